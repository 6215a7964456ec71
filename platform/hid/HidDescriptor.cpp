/*
 * Parses a USB HID report descriptor into elements with bit positions, then decodes input reports
 * into value changes. parse() walks the items once: global items set lasting state, local items
 * collect usages for the next main item, and an input item combines both into elements while
 * moving its report's bit offset on. A refused item ends the parse with no partial result. The
 * decoder holds one last value per element, in the same order as the descriptor's elements.
 * takeReports() cuts a byte stream into whole reports that decode() can then read.
 */
#include "HidDescriptor.h"

#include <algorithm>
#include <vector>

namespace qova::hid {

namespace {

// Limits that no real device comes near; a descriptor beyond them is damaged or hostile.
constexpr quint32 kMaxReportSize = 32;
constexpr quint32 kMaxReportCount = 4096;
// Bounds one report of one kind (input, output or feature), summed over its items.
constexpr quint32 kMaxReportBits = 8 * 4096;
constexpr int kMaxElements = 8192;
// Bounds how many usages a single main item can gather, so that a range of a few bytes cannot
// expand without limit.
constexpr quint32 kMaxUsageRange = 0x10000;
constexpr int kMaxPushDepth = 16;
constexpr int kMaxCollectionDepth = 64;

// The two type bits of an item's prefix. The fourth value, 3, is reserved and refused by parse().
enum ItemType { Main = 0, Global = 1, Local = 2 };

// State that lasts from item to item until changed. Push saves it whole and pop restores it whole,
// including the report ID.
struct GlobalState
{
    quint32 usagePage = 0;
    qint32 logicalMinimum = 0;
    qint32 logicalMaximum = 0;
    // The maximum's bits read without sign, for the common descriptors that write 255 in one
    // byte while meaning it unsigned.
    quint32 logicalMaximumUnsigned = 0;
    quint32 reportSize = 0;
    quint32 reportCount = 0;
    quint8 reportId = 0;
};

// State for the next main item only; parse() clears it at each main item, collections included, so
// usages do not leak into a later one. The range ends are optional because 0 is a valid usage.
struct LocalState
{
    QList<quint32> usages; // page in the high 16 bits when the item gave one
    std::optional<quint32> usageMinimum;
    std::optional<quint32> usageMaximum;
    bool minimumHasPage = false;
    bool maximumHasPage = false;
};

// Sign-extends from the item's own width: 0x81 is -127 in one byte but 129 in two. An item without
// data has raw 0 and gives 0.
qint32 signedValue(quint32 raw, int size)
{
    switch (size) {
    case 1:
        return qint8(raw);
    case 2:
        return qint16(raw);
    default:
        return qint32(raw);
    }
}

// A four-byte usage carries its own page in the high half; a shorter one gets the given page. Page
// 0x01 with value 0x30 gives 0x00010030.
quint32 fullUsage(quint32 value, int size, quint32 page)
{
    return size == 4 ? value : ((page & 0xFFFF) << 16) | (value & 0xFFFF);
}

} // namespace

std::optional<HidDescriptor> HidDescriptor::parse(const QByteArray &bytes, QString *error)
{
    auto refuse = [error](const QString &reason) -> std::optional<HidDescriptor> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (bytes.isEmpty())
        return refuse(QStringLiteral("empty report descriptor"));

    HidDescriptor result;
    GlobalState global;
    QList<GlobalState> stack;
    LocalState local;
    int depth = 0;
    // Output and feature sizes are only tallied for the size limit and are not kept in the result.
    QHash<quint8, quint32> outputBits, featureBits;
    // Incremented before use, so cookies start at 1 and follow the order of m_elements;
    // elementWithCookie() relies on this.
    quint32 cookie = 0;

    const auto *data = reinterpret_cast<const quint8 *>(bytes.constData());
    const qsizetype length = bytes.size();
    qsizetype pos = 0;
    while (pos < length) {
        const quint8 prefix = data[pos];
        if (prefix == 0xFE) {
            // A long item: its data size, then its tag, then the data. None is defined; skip it.
            if (pos + 2 >= length)
                return refuse(QStringLiteral("long item at byte %1 runs past the end").arg(pos));
            const qsizetype size = data[pos + 1];
            if (pos + 3 + size > length)
                return refuse(QStringLiteral("long item at byte %1 runs past the end").arg(pos));
            pos += 3 + size;
            continue;
        }
        // Size code 3 means four bytes. Prefix 0x75, for example, splits into size 1, type 1
        // (global) and tag 7, the report size.
        const int size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (pos + 1 + size > length)
            return refuse(
                QStringLiteral("item 0x%1 at byte %2 runs past the end").arg(prefix, 2, 16, QLatin1Char('0')).arg(pos));
        // Data bytes are little-endian: 0xFF 0x7F reads as 0x7FFF. An item without data leaves 0.
        quint32 raw = 0;
        for (int i = 0; i < size; ++i)
            raw |= quint32(data[pos + 1 + i]) << (8 * i);
        // Kept for the messages below, since pos moves on to the next item before this one is
        // handled.
        const qsizetype itemPos = pos;
        pos += 1 + size;

        if (type == Global) {
            switch (tag) {
            case 0x0:
                global.usagePage = raw;
                if (raw > 0xFFFF)
                    return refuse(
                        QStringLiteral("usage page 0x%1 at byte %2 is out of range").arg(raw, 0, 16).arg(itemPos));
                break;
            case 0x1:
                global.logicalMinimum = signedValue(raw, size);
                break;
            case 0x2:
                global.logicalMaximum = signedValue(raw, size);
                global.logicalMaximumUnsigned = raw;
                break;
            case 0x7:
                global.reportSize = raw;
                if (raw > kMaxReportSize)
                    return refuse(QStringLiteral("report size %1 at byte %2 is above %3 bits")
                                      .arg(raw)
                                      .arg(itemPos)
                                      .arg(kMaxReportSize));
                break;
            case 0x8:
                // ID 0 is refused because it stands for the single unnumbered report of a
                // descriptor without report IDs.
                if (raw == 0 || raw > 0xFF)
                    return refuse(QStringLiteral("report ID %1 at byte %2 is not allowed").arg(raw).arg(itemPos));
                global.reportId = quint8(raw);
                result.m_usesReportIds = true;
                break;
            case 0x9:
                global.reportCount = raw;
                if (raw > kMaxReportCount)
                    return refuse(QStringLiteral("report count %1 at byte %2 is too large").arg(raw).arg(itemPos));
                break;
            case 0xA:
                if (stack.size() >= kMaxPushDepth)
                    return refuse(QStringLiteral("push at byte %1 nests too deep").arg(itemPos));
                stack.append(global);
                break;
            case 0xB:
                if (stack.isEmpty())
                    return refuse(QStringLiteral("pop at byte %1 without a push").arg(itemPos));
                global = stack.takeLast();
                break;
            default: // physical range, unit, exponent: not needed
                break;
            }
            continue;
        }

        if (type == Local) {
            switch (tag) {
            case 0x0:
                if (local.usages.size() >= int(kMaxUsageRange))
                    return refuse(QStringLiteral("too many usages at byte %1").arg(itemPos));
                // A listed usage takes the page in force at this point; a later page item does not
                // change it. The ends of a range get theirs only at the main item.
                local.usages.append(fullUsage(raw, size, global.usagePage));
                break;
            case 0x1:
                local.usageMinimum = raw;
                local.minimumHasPage = size == 4;
                break;
            case 0x2:
                local.usageMaximum = raw;
                local.maximumHasPage = size == 4;
                break;
            default: // designators, strings, delimiters: not needed
                break;
            }
            continue;
        }

        if (type != Main)
            return refuse(QStringLiteral("reserved item type at byte %1").arg(itemPos));

        // Usages of this main item: the listed ones, then the range.
        QList<quint32> usages = local.usages;
        if (local.usageMinimum || local.usageMaximum) {
            if (!local.usageMinimum || !local.usageMaximum)
                return refuse(QStringLiteral("usage range without its %1 before byte %2")
                                  .arg(QLatin1String(local.usageMinimum ? "maximum" : "minimum"))
                                  .arg(itemPos));
            // fullUsage() only distinguishes size 4 from the rest, so 2 stands here for every
            // shorter size.
            const quint32 first = fullUsage(*local.usageMinimum, local.minimumHasPage ? 4 : 2, global.usagePage);
            const quint32 last = fullUsage(*local.usageMaximum, local.maximumHasPage ? 4 : 2, global.usagePage);
            if (last < first)
                return refuse(QStringLiteral("usage maximum below its minimum before byte %1").arg(itemPos));
            // Checked before expanding, so the loop below adds a bounded number of entries. Ends
            // on different pages also fail here when they lie 0x10000 or more apart.
            if (last - first >= kMaxUsageRange || usages.size() + qsizetype(last - first) >= qsizetype(kMaxUsageRange))
                return refuse(QStringLiteral("usage range before byte %1 is too large").arg(itemPos));
            // Stops on equality instead of testing u <= last: with last at 0xFFFFFFFF the counter
            // would wrap to 0 and the loop would not end.
            for (quint32 u = first;; ++u) {
                usages.append(u);
                if (u == last)
                    break;
            }
        }
        // Cleared before the switch, so the early breaks below cannot leave usages behind for the
        // next main item.
        local = LocalState();

        switch (tag) {
        case 0xA: // collection
            if (++depth > kMaxCollectionDepth)
                return refuse(QStringLiteral("collections nest too deep at byte %1").arg(itemPos));
            // The first application collection (type 1) that has a usage names the device's
            // primary usage; later ones do not replace it. Usage 0x00010006 gives page 1, usage 6.
            if (raw == 1 && result.m_primaryUsagePage == 0 && result.m_primaryUsage == 0 && !usages.isEmpty()) {
                result.m_primaryUsagePage = usages.first() >> 16;
                result.m_primaryUsage = usages.first() & 0xFFFF;
            }
            break;
        case 0xC: // end of collection
            if (--depth < 0)
                return refuse(QStringLiteral("end of collection at byte %1 without a collection").arg(itemPos));
            break;
        case 0x8: // input
        case 0x9: // output
        case 0xB: { // feature
            // Each kind of report has its own layout, so bits are counted separately per kind and,
            // within it, per report ID.
            auto &bitsTable = tag == 0x8 ? result.m_inputBits : tag == 0x9 ? outputBits : featureBits;
            quint32 &bits = bitsTable[global.reportId];
            // The size and count limits alone would still allow 32 * 4096 = 131072 bits for one
            // item, so the running total is checked as well.
            const quint64 itemBits = quint64(global.reportSize) * global.reportCount;
            if (bits + itemBits > kMaxReportBits)
                return refuse(QStringLiteral("report %1 grows beyond %2 bytes at byte %3")
                                  .arg(global.reportId)
                                  .arg(kMaxReportBits / 8)
                                  .arg(itemPos));
            // The item starts where the previous one of the same report ended. The total moves on
            // before the exits below, because padding takes up room too: three 1-bit buttons and 5
            // constant bits put the next field at bit 8.
            const quint32 offset = bits;
            bits += quint32(itemBits);
            const bool constant = raw & 0x01;
            const bool variable = raw & 0x02;
            if (tag != 0x8 || constant || global.reportSize == 0 || global.reportCount == 0)
                break;
            qint32 minimum = global.logicalMinimum;
            qint32 maximum = global.logicalMaximum;
            // A maximum of 255 written in one byte reads as -1. With a minimum of 0 that is below
            // the minimum, so the unsigned reading, 255, is used, capped to fit a qint32.
            if (minimum >= 0 && maximum < minimum)
                maximum = qint32(std::min<quint32>(global.logicalMaximumUnsigned, 0x7FFFFFFF));
            auto add = [&](HidElement element) {
                element.cookie = ++cookie;
                element.minimum = minimum;
                element.maximum = maximum;
                element.isRelative = raw & 0x04;
                element.reportId = global.reportId;
                result.m_elements.append(element);
            };
            if (variable) {
                if (usages.isEmpty())
                    break;
                for (quint32 i = 0; i < global.reportCount; ++i) {
                    // When there are more fields than usages, the last usage repeats: usages 0x30
                    // and 0x31 with a count of 3 give 0x30, 0x31, 0x31.
                    const quint32 usage = usages.at(std::min<qsizetype>(i, usages.size() - 1));
                    HidElement element;
                    element.usagePage = usage >> 16;
                    element.usage = usage & 0xFFFF;
                    element.bitOffset = offset + i * global.reportSize;
                    element.bitSize = global.reportSize;
                    add(element);
                    if (result.m_elements.size() > kMaxElements)
                        return refuse(QStringLiteral("more than %1 elements").arg(kMaxElements));
                }
            } else {
                // An array's fields hold the numbers of the active usages instead of one value per
                // usage. So each usage becomes an on/off element, and all of them share the item's
                // offset, size and count.
                for (qsizetype i = 0; i < usages.size(); ++i) {
                    // Usage 0 in an array names an empty slot, not a control.
                    if ((usages.at(i) & 0xFFFF) == 0)
                        continue;
                    HidElement element;
                    element.usagePage = usages.at(i) >> 16;
                    element.usage = usages.at(i) & 0xFFFF;
                    element.bitOffset = offset;
                    element.bitSize = global.reportSize;
                    element.isArray = true;
                    // The number a field holds while this usage is active. Skipped usages still
                    // count: with minimum 0 and usages 0 to 101, usage 4 gets 4. Computed in 64
                    // bits, as the sum can exceed a qint32.
                    element.arrayIndex = qint64(minimum) + i;
                    element.reportCount = global.reportCount;
                    add(element);
                    if (result.m_elements.size() > kMaxElements)
                        return refuse(QStringLiteral("more than %1 elements").arg(kMaxElements));
                }
            }
            break;
        }
        default:
            return refuse(
                QStringLiteral("unknown main item 0x%1 at byte %2").arg(prefix, 2, 16, QLatin1Char('0')).arg(itemPos));
        }
    }
    // A negative depth was refused on the way, so only collections left open can show up here.
    if (depth != 0)
        return refuse(QStringLiteral("%1 collection(s) not closed at the end").arg(depth));
    if (!stack.isEmpty())
        return refuse(QStringLiteral("push without a pop at the end"));
    return result;
}

// Looks up by position, cookie - 1, so no search is needed; cookie 0 or one past the end gives
// null. The pointer leads into this descriptor's own list and is valid only as long as that list
// is.
const HidElement *HidDescriptor::elementWithCookie(quint32 cookie) const
{
    if (cookie >= 1 && cookie <= quint32(m_elements.size()) && m_elements.at(cookie - 1).cookie == cookie)
        return &m_elements.at(cookie - 1);
    return nullptr;
}

int HidDescriptor::inputReportLength(quint8 reportId) const
{
    const auto it = m_inputBits.constFind(reportId);
    if (it == m_inputBits.cend())
        return 0;
    // Rounds up to whole bytes and adds the leading ID byte if IDs are used: 12 bits take 2 bytes,
    // or 3 with an ID. Callers treat 0 as an unknown report.
    return int((it.value() + 7) / 8) + (m_usesReportIds ? 1 : 0);
}

// The size is read from m_descriptor because the parameter has already been moved from;
// m_descriptor must therefore be declared before m_values. Values start at 0, so the first report
// yields changes only for elements that are not 0.
HidReportDecoder::HidReportDecoder(HidDescriptor descriptor)
    : m_descriptor(std::move(descriptor))
    , m_values(m_descriptor.elements().size(), 0)
{
}

// Forgets the last values without reporting any change; a control still held is reported again by
// the next report that contains it.
void HidReportDecoder::reset()
{
    std::fill(m_values.begin(), m_values.end(), 0);
}

namespace {

// Bit 0 is the lowest bit of the first byte, and fields may cross bytes: offset 4, size 8 takes
// the high half of byte 0 as its low four bits and the low half of byte 1 above them. There is no
// bounds check; decode() verifies the report length first.
quint32 bitsAt(const quint8 *data, quint32 offset, quint32 size)
{
    quint64 value = 0;
    for (quint32 i = 0; i < size; ++i) {
        const quint32 bit = offset + i;
        if (data[bit / 8] & (1u << (bit % 8)))
            value |= quint64(1) << i;
    }
    return quint32(value);
}

// Copies the field's top bit into the bits above it: 0xF8 in 8 bits becomes -8. Sizes 0 and 32
// leave early, as the shifts below would be undefined for them.
qint32 extend(quint32 raw, quint32 size, bool isSigned)
{
    if (!isSigned || size == 0 || size >= 32)
        return qint32(raw);
    if (raw & (1u << (size - 1)))
        return qint32(raw | ~((1u << size) - 1));
    return qint32(raw);
}

} // namespace

QList<HidElementChange> HidReportDecoder::decode(const QByteArray &report, QString *error)
{
    QList<HidElementChange> changes;
    if (report.isEmpty())
        return changes;
    quint8 id = 0;
    // Element offsets count from the first byte after the report ID.
    qsizetype start = 0;
    if (m_descriptor.usesReportIds()) {
        id = quint8(report.at(0));
        start = 1;
    }
    const int length = m_descriptor.inputReportLength(id);
    if (length == 0) {
        if (error)
            *error = QStringLiteral("unknown input report %1").arg(id);
        return changes;
    }
    // Checked before any field is read, which keeps bitsAt() inside the data. A longer report is
    // accepted and its extra bytes are ignored; a refused one leaves the last values untouched.
    if (report.size() < length) {
        if (error)
            *error = QStringLiteral("input report %1 has %2 bytes, %3 expected").arg(id).arg(report.size()).arg(length);
        return changes;
    }
    const auto *data = reinterpret_cast<const quint8 *>(report.constData()) + start;
    const QList<HidElement> &elements = m_descriptor.elements();
    std::vector<qint64> held;
    // The offset is enough to identify an array item: only one report's elements get this far, and
    // an item that yields elements takes at least one bit, so no two share an offset.
    quint32 heldOffset = 0;
    bool heldValid = false;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const HidElement &element = elements.at(i);
        if (element.reportId != id)
            continue;
        // A field is signed exactly when its logical minimum is negative.
        const bool isSigned = element.minimum < 0;
        qint32 value = 0;
        if (element.isArray) {
            // The usages of one array item share its fields: read them once per item.
            if (!heldValid || heldOffset != element.bitOffset) {
                held.clear();
                for (quint32 field = 0; field < element.reportCount; ++field)
                    held.push_back(extend(bitsAt(data, element.bitOffset + field * element.bitSize, element.bitSize),
                        element.bitSize, isSigned));
                // Sorted for the binary search below. Fields 4, 0, 0 become 0, 0, 4, and the
                // element whose arrayIndex is 4 reads 1.
                std::sort(held.begin(), held.end());
                heldOffset = element.bitOffset;
                heldValid = true;
            }
            value = std::binary_search(held.cbegin(), held.cend(), element.arrayIndex) ? 1 : 0;
        } else {
            value = extend(bitsAt(data, element.bitOffset, element.bitSize), element.bitSize, isSigned);
        }
        // A relative value is a movement, not a state: it is reported whenever it is not 0 and is
        // not stored, so two reports of 5 give two changes.
        if (element.isRelative) {
            if (value != 0)
                changes.append({element.cookie, value});
            continue;
        }
        // Absolute values are reported only when they differ from the last report. The index runs
        // in step with the descriptor's elements.
        if (value != m_values.at(i)) {
            m_values[i] = value;
            changes.append({element.cookie, value});
        }
    }
    return changes;
}

// Removes the whole reports from the front of the buffer and leaves an incomplete tail there, so
// the caller can append more bytes and call again.
QList<QByteArray> HidReportDecoder::takeReports(QByteArray &buffer, QString *error) const
{
    QList<QByteArray> reports;
    while (!buffer.isEmpty()) {
        const quint8 id = m_descriptor.usesReportIds() ? quint8(buffer.at(0)) : 0;
        const int length = m_descriptor.inputReportLength(id);
        // Without a known length the start of the next report cannot be found, so the rest of the
        // buffer is dropped. Reports already cut off are still returned.
        if (length == 0) {
            if (error)
                *error = QStringLiteral("unknown input report %1; %2 bytes dropped").arg(id).arg(buffer.size());
            buffer.clear();
            break;
        }
        if (buffer.size() < length)
            break;
        reports.append(buffer.left(length));
        buffer.remove(0, length);
    }
    return reports;
}

} // namespace qova::hid
