#include "PropertyList.h"

#include "MallocPtr.h"
#include "PropertyListReading.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTimeZone>

#include <plist/plist.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qova {

namespace {

// plist_from_xml/plist_from_bin take a 32-bit length; far below that, nothing we keep is
// anywhere near this size, and a larger file is damage rather than data.
constexpr qsizetype kMaxBytes = 256 * 1024 * 1024;

using plistdetail::kPlistEpochOffset;
using plistdetail::SharedTexts;

struct PlistFree
{
    void operator()(void *node) const
    {
        if (node)
            plist_free(node);
    }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// ---------------------------------------------------------------------------------------------
// Guards in front of libplist. Its parsers recurse once per nesting level and trust the
// offsets of a binary file, so a deeply nested or damaged input would crash the process
// rather than fail. We check the shape ourselves and only hand over input that is sound.

// Binary ("bplist00"): validates the trailer, the offset table, every object's extent, every
// reference, the key types of dictionaries, the nesting depth, cycles, and how much the
// object graph expands to (shared references could otherwise make a small file explode into
// gigabytes of nodes).
class BinaryChecker
{
public:
    explicit BinaryChecker(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(quint64(bytes.size()))
    {
    }

    QString check()
    {
        constexpr quint64 kHeader = 8;
        constexpr quint64 kTrailer = 32;
        if (m_size < kHeader + 1 + kTrailer)
            return QStringLiteral("truncated binary property list");
        if (std::memcmp(m_data, "bplist00", 8) != 0)
            return QStringLiteral("unsupported binary property list version");
        const uchar *trailer = m_data + m_size - kTrailer;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_numObjects = readBE(trailer + 8, 8);
        const quint64 root = readBE(trailer + 16, 8);
        m_tableOffset = readBE(trailer + 24, 8);
        const quint64 tableEnd = m_size - kTrailer;
        if (!validIntSize(m_offsetSize) || !validIntSize(m_refSize))
            return QStringLiteral("bad offset or reference size in binary property list");
        if (m_numObjects == 0 || root >= m_numObjects)
            return QStringLiteral("bad object count or root object in binary property list");
        if (m_tableOffset < kHeader + 1 || m_tableOffset > tableEnd
            || m_numObjects > (tableEnd - m_tableOffset) / m_offsetSize)
            return QStringLiteral("truncated or bad offset table in binary property list");
        m_objects.resize(m_numObjects);
        for (quint64 k = 0; k < m_numObjects; ++k) {
            const quint64 off = readBE(m_data + m_tableOffset + k * m_offsetSize, m_offsetSize);
            if (off < kHeader || off >= m_tableOffset)
                return QStringLiteral("object offset out of range in binary property list");
            m_objects[k].offset = off;
        }
        m_budget = std::max<quint64>(64ull * 1024 * 1024, 8 * m_size);
        QString error;
        if (!visit(root, 1, &error))
            return error;
        return {};
    }

private:
    enum class State : quint8 { Unvisited, InProgress, Done };
    struct Object
    {
        quint64 offset = 0;
        State state = State::Unvisited;
        int height = 0;
        quint64 weight = 0; // bytes the object expands to, saturated at the budget
    };
    struct Header
    {
        uchar type = 0;
        quint64 count = 0; // element count or payload length, depending on type
        quint64 payload = 0; // offset of the payload
    };

    static bool validIntSize(quint64 n) { return n == 1 || n == 2 || n == 4 || n == 8; }

    static quint64 readBE(const uchar *p, quint64 n)
    {
        quint64 v = 0;
        for (quint64 k = 0; k < n; ++k)
            v = (v << 8) | p[k];
        return v;
    }

    bool fits(quint64 at, quint64 length) const { return at <= m_tableOffset && length <= m_tableOffset - at; }

    // Reads an object's marker and its element count (which may follow as an integer object).
    bool readHeader(quint64 offset, Header *h, QString *error) const
    {
        const uchar marker = m_data[offset];
        h->type = marker >> 4;
        quint64 info = marker & 0x0f;
        quint64 at = offset + 1;
        const bool counted = h->type == 0x4 || h->type == 0x5 || h->type == 0x6 || h->type == 0xA || h->type == 0xD;
        if (counted && info == 0x0f) {
            if (!fits(at, 1)) {
                *error = QStringLiteral("truncated object in binary property list");
                return false;
            }
            const uchar intMarker = m_data[at];
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0f) > 3) {
                *error = QStringLiteral("bad object length in binary property list");
                return false;
            }
            const quint64 bytes = quint64(1) << (intMarker & 0x0f);
            if (!fits(at + 1, bytes)) {
                *error = QStringLiteral("truncated object in binary property list");
                return false;
            }
            info = readBE(m_data + at + 1, bytes);
            at += 1 + bytes;
        }
        h->count = info;
        h->payload = at;
        return true;
    }

    bool addWeight(quint64 *total, quint64 more) const
    {
        *total = (more > m_budget - std::min(*total, m_budget)) ? m_budget + 1 : *total + more;
        return *total <= m_budget;
    }

    bool visit(quint64 index, int depth, QString *error)
    {
        Object &obj = m_objects[index];
        if (obj.state == State::InProgress) {
            *error = QStringLiteral("object refers to itself in binary property list");
            return false;
        }
        if (obj.state == State::Done) {
            if (depth - 1 + obj.height > PropertyList::kMaxDepth) {
                *error = QStringLiteral("nesting deeper than %1 levels").arg(PropertyList::kMaxDepth);
                return false;
            }
            return true;
        }
        if (depth > PropertyList::kMaxDepth) {
            *error = QStringLiteral("nesting deeper than %1 levels").arg(PropertyList::kMaxDepth);
            return false;
        }
        obj.state = State::InProgress;
        constexpr quint64 kNodeWeight = 32;
        Header h;
        if (!readHeader(obj.offset, &h, error))
            return false;
        const quint64 info = m_data[obj.offset] & 0x0f;
        quint64 weight = kNodeWeight;
        int height = 1;
        auto truncated = [&] {
            *error = QStringLiteral("truncated object in binary property list");
            return false;
        };
        switch (h.type) {
        case 0x0:
            if (info != 0x8 && info != 0x9) {
                *error = QStringLiteral("unsupported object type in binary property list");
                return false;
            }
            break;
        case 0x1: // integer of 1, 2, 4, 8 or 16 bytes
            if (info > 4) {
                *error = QStringLiteral("bad integer size in binary property list");
                return false;
            }
            if (!fits(h.payload, quint64(1) << info))
                return truncated();
            break;
        case 0x2: // real of 4 or 8 bytes
            if (info != 2 && info != 3) {
                *error = QStringLiteral("bad real size in binary property list");
                return false;
            }
            if (!fits(h.payload, quint64(1) << info))
                return truncated();
            break;
        case 0x3: { // date: 8-byte real, seconds since 2001
            if (info != 3) {
                *error = QStringLiteral("bad date in binary property list");
                return false;
            }
            if (!fits(h.payload, 8))
                return truncated();
            const quint64 bits = readBE(m_data + h.payload, 8);
            double seconds;
            std::memcpy(&seconds, &bits, sizeof seconds);
            // The library keeps dates as 32-bit seconds and converts without a range check.
            if (!std::isfinite(seconds) || seconds < -2147483648.0 || seconds >= 2147483648.0) {
                *error = QStringLiteral("date out of range in binary property list");
                return false;
            }
            break;
        }
        case 0x4: // data
            if (!fits(h.payload, h.count))
                return truncated();
            weight += h.count;
            break;
        case 0x5: // ASCII string
            if (!fits(h.payload, h.count))
                return truncated();
            // libplist hands strings out as C strings and aborts on one with a NUL inside.
            if (std::memchr(m_data + h.payload, 0, h.count)) {
                *error = QStringLiteral("string holds a NUL character in binary property list");
                return false;
            }
            weight += h.count;
            break;
        case 0x6: // UTF-16 string
            if (h.count > (m_tableOffset - std::min(h.payload, m_tableOffset)) / 2 || !fits(h.payload, 2 * h.count))
                return truncated();
            for (quint64 k = 0; k < h.count; ++k) {
                if (m_data[h.payload + 2 * k] == 0 && m_data[h.payload + 2 * k + 1] == 0) {
                    *error = QStringLiteral("string holds a NUL character in binary property list");
                    return false;
                }
            }
            weight += 3 * h.count;
            break;
        case 0xA:
        case 0xD: {
            const quint64 refs = h.type == 0xD ? 2 : 1;
            if (h.count > (m_tableOffset - std::min(h.payload, m_tableOffset)) / (refs * m_refSize))
                return truncated();
            for (quint64 k = 0; k < refs * h.count; ++k) {
                const quint64 ref = readBE(m_data + h.payload + k * m_refSize, m_refSize);
                if (ref >= m_numObjects) {
                    *error = QStringLiteral("reference out of range in binary property list");
                    return false;
                }
                const bool isKey = h.type == 0xD && k < h.count;
                if (isKey) {
                    const uchar keyType = m_data[m_objects[ref].offset] >> 4;
                    if (keyType != 0x5 && keyType != 0x6) {
                        *error = QStringLiteral("dictionary key is not a string in binary property list");
                        return false;
                    }
                }
                if (!visit(ref, depth + 1, error))
                    return false;
                const Object &child = m_objects[ref];
                height = std::max(height, child.height + 1);
                if (!addWeight(&weight, child.weight)) {
                    *error = QStringLiteral("binary property list expands beyond any sensible size");
                    return false;
                }
            }
            break;
        }
        default:
            *error = QStringLiteral("unsupported object type in binary property list");
            return false;
        }
        obj.state = State::Done;
        obj.height = height;
        obj.weight = std::min(weight, m_budget + 1);
        if (obj.weight > m_budget) {
            *error = QStringLiteral("binary property list expands beyond any sensible size");
            return false;
        }
        return true;
    }

    const uchar *m_data;
    quint64 m_size;
    quint64 m_offsetSize = 0;
    quint64 m_refSize = 0;
    quint64 m_numObjects = 0;
    quint64 m_tableOffset = 0;
    quint64 m_budget = 0;
    std::vector<Object> m_objects;
};

// ---------------------------------------------------------------------------------------------
// libplist nodes <-> Qt values

QVariant fromNode(plist_t node, int depth, QString *error, SharedTexts &texts)
{
    if (depth > PropertyList::kMaxDepth) {
        setError(error, QStringLiteral("nesting deeper than %1 levels").arg(PropertyList::kMaxDepth));
        return {};
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return QVariant(v != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        if (v <= uint64_t(std::numeric_limits<qint64>::max()))
            return QVariant(qint64(v));
        // libplist keeps every integer as 64 unsigned bits and remembers only whether it was
        // read as a signed (8-byte) or an unsigned (16-byte) number: "-1" in XML and an
        // 8-byte 0xFF..FF in binary are the same signed node, while XML
        // "18446744073709551615" and a 16-byte binary integer are unsigned nodes. Comparing
        // with a node freshly made as signed tells the two apart, so a negative number reads
        // back as the two's-complement qint64 it was written as, and only a genuinely huge
        // unsigned number becomes a quint64.
        const PlistPtr probe(plist_new_uint(v));
        if (plist_compare_node_value(node, probe.get()))
            return QVariant(qint64(v));
        return QVariant(quint64(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return QVariant(v);
    }
    case PLIST_STRING: {
        // Up to the first NUL, as the text is a C string to libplist.
        uint64_t length = 0;
        const char *raw = plist_get_string_ptr(node, &length);
        return QVariant(raw ? texts.text(raw, qsizetype(std::strlen(raw))) : QString(QLatin1String("")));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *raw = plist_get_data_ptr(node, &length);
        if (!raw || length == 0)
            return QVariant(QByteArray(""));
        return QVariant(QByteArray(raw, qsizetype(length)));
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist splits the stored seconds into a whole part truncated towards zero and the
        // fraction's magnitude, so before 2001 the fraction counts backwards. (Within the last
        // second of 2000 the sign is lost altogether; nothing we store lies there.) The
        // magnitude is itself truncated to microseconds: a fraction written as .805 may come
        // back as 804999. Rounding it to the nearest millisecond gives back what was written, so
        // a date read and written unchanged keeps its value through any number of rewrites.
        const qint64 fraction = (qint64(usec) + 500) / 1000;
        const qint64 ms = (kPlistEpochOffset + qint64(sec)) * 1000 + (sec < 0 ? -fraction : fraction);
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        list.reserve(qsizetype(size));
        for (uint32_t k = 0; k < size; ++k) {
            QVariant item = fromNode(plist_array_get_item(node, k), depth + 1, error, texts);
            if (!item.isValid())
                return {};
            list.append(std::move(item));
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        const MallocPtr<char> iterOwner(static_cast<char *>(it));
        while (true) {
            char *rawKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &rawKey, &value);
            const MallocPtr<char> key(rawKey);
            if (!value)
                break;
            QVariant item = fromNode(value, depth + 1, error, texts);
            if (!item.isValid())
                return {};
            map.insert(rawKey ? texts.text(rawKey, qsizetype(std::strlen(rawKey))) : QString(), std::move(item));
        }
        return QVariant(map);
    }
    case PLIST_UID:
        setError(error, QStringLiteral("unsupported value of type UID"));
        return {};
    default:
        setError(error, QStringLiteral("unsupported value"));
        return {};
    }
}

bool hasNul(const QByteArray &utf8)
{
    return utf8.indexOf('\0') >= 0;
}

QString typeName(const QVariant &value)
{
    const char *name = value.metaType().name();
    return name ? QString::fromLatin1(name) : QStringLiteral("invalid");
}

// libplist makes every integer node a signed 8-byte one; an unsigned number above INT64_MAX
// needs the unsigned (16-byte) form, which the library only creates when it parses one.
plist_t newUnsignedNode(quint64 v)
{
    const QByteArray xml = "<plist version=\"1.0\"><integer>" + QByteArray::number(v) + "</integer></plist>";
    plist_t node = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &node);
    return node;
}

// The binary form; XML is written by our own writer.
PlistPtr toNode(const QVariant &value, int depth, QString *error)
{
    if (depth > PropertyList::kMaxDepth) {
        setError(error, QStringLiteral("nesting deeper than %1 levels").arg(PropertyList::kMaxDepth));
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return PlistPtr(plist_new_bool(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        return PlistPtr(plist_new_uint(uint64_t(value.toLongLong())));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const quint64 v = value.toULongLong();
        if (v <= quint64(std::numeric_limits<qint64>::max()))
            return PlistPtr(plist_new_uint(v));
        PlistPtr node(newUnsignedNode(v));
        if (!node)
            setError(error, QStringLiteral("cannot store the integer %1").arg(v));
        return node;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return PlistPtr(plist_new_real(value.toDouble()));
    case QMetaType::QString: {
        const QByteArray utf8 = value.toString().toUtf8();
        if (hasNul(utf8)) {
            setError(error, QStringLiteral("a string holds a NUL character"));
            return {};
        }
        return PlistPtr(plist_new_string(utf8.constData()));
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return PlistPtr(plist_new_data(bytes.constData(), uint64_t(bytes.size())));
    }
    case QMetaType::QDateTime: {
        qint64 sec = 0;
        qint64 ms = 0;
        QString problem;
        if (!plistdetail::splitDate(value.toDateTime(), &sec, &ms, &problem)) {
            setError(error, problem);
            return {};
        }
        const qint64 usec = ms * 1000;
        return PlistPtr(plist_new_date(int32_t(sec), int32_t(usec)));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        PlistPtr array(plist_new_array());
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            PlistPtr child = toNode(item, depth + 1, error);
            if (!child)
                return {};
            plist_array_append_item(array.get(), child.release());
        }
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PlistPtr dict(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QByteArray key = it.key().toUtf8();
            if (hasNul(key)) {
                setError(error, QStringLiteral("a dictionary key holds a NUL character"));
                return {};
            }
            PlistPtr child = toNode(it.value(), depth + 1, error);
            if (!child)
                return {};
            plist_dict_set_item(dict.get(), key.constData(), child.release());
        }
        return dict;
    }
    default:
        setError(error, QStringLiteral("a value of type %1 has no property-list form").arg(typeName(value)));
        return {};
    }
}

// The value of a tree the library read (null when it could not), which is then freed.
QVariant rootValue(plist_t root, QString *error)
{
    const PlistPtr owner(root);
    if (!root) {
        setError(error, QStringLiteral("not a property list or damaged"));
        return {};
    }
    SharedTexts texts;
    return fromNode(root, 1, error, texts);
}

QVariant parse(const QByteArray &bytes, QString *error)
{
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("empty file"));
        return {};
    }
    if (bytes.size() > kMaxBytes) {
        setError(error, QStringLiteral("too large to be a property list (%1 bytes)").arg(bytes.size()));
        return {};
    }
    if (!bytes.startsWith("bplist")) {
        // XML never holds a NUL character; refusing one keeps every reader's C-string
        // handling and the byte length in agreement.
        if (bytes.contains('\0')) {
            setError(error, QStringLiteral("not a property list (NUL byte in XML text)"));
            return {};
        }
        return plistdetail::readXml(bytes, error);
    }
    const QString problem = BinaryChecker(bytes).check();
    if (!problem.isEmpty()) {
        setError(error, problem);
        return {};
    }
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    return rootValue(root, error);
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= size_t(n);
    }
    return true;
}

// Temporary file in the target's folder, written, fsync'd, given the old file's permissions,
// renamed over the target, and the folder synced so the rename itself survives a power cut.
// Until the rename the old file is untouched; a crash leaves at worst a stray hidden
// temporary file beside it, never a partial target, and the next start removes that one
// (PropertyList::removeStaleTemporaryFiles).
//
// The temporary file is locked (flock) from its creation until it has its final name: the lock
// is what tells a cleaner that a writer is alive, and the kernel drops it when the writer dies.
bool writeAtomically(const QString &path, const QByteArray &bytes, QString *reason)
{
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        target = info.symLinkTarget();
    const QFileInfo targetInfo(target);
    const QString dir = targetInfo.absolutePath();
    const QByteArray dirName = QFile::encodeName(dir);
    const QByteArray finalName = QFile::encodeName(targetInfo.absoluteFilePath());

    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = dirName + "/." + QFile::encodeName(targetInfo.fileName()) + '.'
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            *reason = QStringLiteral("cannot create a temporary file in %1: %2").arg(dir, errnoText(errno));
            return false;
        }
        if (fd < 0)
            continue;
        // A cleaner may have taken the new file for a dead writer's between the open and the
        // lock: then it is gone from the folder, and a fresh name is taken. Where the file system
        // has no locks the write goes on unguarded.
        int locked;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        *reason = QStringLiteral("cannot create a temporary file in %1").arg(dir);
        return false;
    }
    auto fail = [&](const QString &what) {
        const int err = errno;
        ::unlink(tempName.constData());
        ::close(fd);
        *reason = QStringLiteral("%1: %2").arg(what, errnoText(err));
        return false;
    };
    if (!writeAll(fd, bytes.constData(), size_t(bytes.size())))
        return fail(QStringLiteral("cannot write"));
    struct stat old;
    if (::stat(finalName.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        return fail(QStringLiteral("cannot set permissions"));
    if (::fsync(fd) != 0)
        return fail(QStringLiteral("cannot flush to disk"));
    if (::rename(tempName.constData(), finalName.constData()) != 0)
        return fail(QStringLiteral("cannot replace the file"));
    // Closed (and unlocked) only once the temporary name is gone; what it held is on the disk.
    ::close(fd);
    const int dirFd = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd); // best effort: the new file is in place either way
        ::close(dirFd);
    }
    return true;
}

// ".<name>.<random>.tmp", the name writeAtomically gives its temporary files.
bool isTemporaryNameOf(const QString &entry, const QStringList &fileNames)
{
    if (!entry.startsWith(u'.') || !entry.endsWith(QLatin1String(".tmp")))
        return false;
    for (const QString &name : fileNames) {
        if (name.isEmpty() || !QStringView(entry).mid(1).startsWith(name + u'.'))
            continue;
        const qsizetype length = entry.size() - name.size() - 6;
        if (length <= 0)
            continue;
        const QStringView random = QStringView(entry).mid(name.size() + 2, length);
        bool base36 = true;
        for (const QChar c : random)
            base36 = base36 && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'));
        if (base36)
            return true;
    }
    return false;
}

} // namespace

QVariant plistdetail::readXmlWithLibrary(const QByteArray &bytes, QString *error)
{
    // A private copy: the library reads up to a terminating NUL.
    const QByteArray text(bytes.constData(), bytes.size());
    plist_t root = nullptr;
    plist_from_xml(text.constData(), uint32_t(text.size()), &root);
    return rootValue(root, error);
}

QVariant PropertyList::fromData(const QByteArray &bytes, QString *error)
{
    try {
        return parse(bytes, error);
    } catch (const std::exception &e) {
        setError(error, QStringLiteral("cannot read: %1").arg(QString::fromLocal8Bit(e.what())));
        return {};
    }
}

QVariant PropertyList::readFile(const QString &path, QString *error)
{
    // Only a regular file is read. The open does not wait (a FIFO without a writer would block
    // it until someone writes), and the kind is taken from the open descriptor, so a file
    // swapped after a check is never the one read.
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        setError(error,
            QStringLiteral("%1: cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(openError))));
        return {};
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        setError(error, QStringLiteral("%1: cannot be read: not a regular file").arg(path));
        return {};
    }
    if (info.st_size > kMaxBytes) {
        ::close(fd);
        setError(error, QStringLiteral("%1: too large to be a property list").arg(path));
        return {};
    }
    // Read straight into one buffer of the size the file has, with a cap: the file may still
    // grow while it is read. One byte more than its size is asked for, to notice that it grew.
    QByteArray bytes;
    int readError = 0;
    try {
        qsizetype capacity = std::min<qsizetype>(qsizetype(info.st_size) + 1, kMaxBytes + 1);
        bytes.resize(capacity);
        qsizetype filled = 0;
        while (true) {
            if (filled == capacity) {
                if (capacity > kMaxBytes)
                    break;
                capacity = std::min<qsizetype>(capacity * 2, kMaxBytes + 1);
                bytes.resize(capacity);
            }
            const ssize_t got = ::read(fd, bytes.data() + filled, size_t(capacity - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                readError = errno;
            if (got <= 0)
                break;
            filled += got;
        }
        bytes.truncate(filled);
    } catch (const std::exception &) {
        ::close(fd);
        setError(error, QStringLiteral("%1: out of memory").arg(path));
        return {};
    }
    ::close(fd);
    if (bytes.size() > kMaxBytes) {
        setError(error, QStringLiteral("%1: too large to be a property list").arg(path));
        return {};
    }
    if (readError != 0) {
        setError(error,
            QStringLiteral("%1: cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(readError))));
        return {};
    }
    QString reason;
    QVariant value = fromData(bytes, &reason);
    if (!value.isValid())
        setError(error, QStringLiteral("%1: %2").arg(path, reason));
    return value;
}

QVariantMap PropertyList::readDictionaryFile(const QString &path, bool *ok, QString *error)
{
    if (ok)
        *ok = false;
    const QVariant value = readFile(path, error);
    if (!value.isValid())
        return {};
    if (value.typeId() != QMetaType::QVariantMap) {
        const QString kind
            = value.typeId() == QMetaType::QVariantList ? QStringLiteral("an array") : QStringLiteral("a single value");
        setError(error, QStringLiteral("%1: the top level is %2, not a dictionary").arg(path, kind));
        return {};
    }
    if (ok)
        *ok = true;
    return value.toMap();
}

QByteArray PropertyList::toData(const QVariant &value, Format format, QString *error)
{
    try {
        if (format == Format::Xml)
            return plistdetail::writeXml(value, error);
        PlistPtr root = toNode(value, 1, error);
        if (!root)
            return {};
        char *raw = nullptr;
        uint32_t length = 0;
        plist_to_bin(root.get(), &raw, &length);
        if (!raw) {
            setError(error, QStringLiteral("cannot serialise the value"));
            return {};
        }
        QByteArray bytes(raw, qsizetype(length));
        plist_to_bin_free(raw);
        return bytes;
    } catch (const std::exception &e) {
        setError(error, QStringLiteral("cannot serialise: %1").arg(QString::fromLocal8Bit(e.what())));
        return {};
    }
}

bool PropertyList::writeFileIfChanged(const QString &path, const QVariant &value, QString *error, bool *unchanged)
{
    if (unchanged)
        *unchanged = false;
    QByteArray before;
    if (QFileInfo(path).isFile()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            before = file.readAll();
    }
    QString reason;
    QByteArray bytes;
    try {
        bytes = plistdetail::writeXml(value, &reason, before.size() + before.size() / 8 + 4096);
    } catch (const std::exception &e) {
        reason = QStringLiteral("cannot serialise: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("%1: %2").arg(path, reason));
        return false;
    }
    if (bytes == before) {
        if (unchanged)
            *unchanged = true;
        return true;
    }
    if (!writeAtomically(path, bytes, &reason)) {
        setError(error, QStringLiteral("%1: %2").arg(path, reason));
        return false;
    }
    return true;
}

int PropertyList::removeStaleTemporaryFiles(const QString &folder, const QStringList &fileNames)
{
    int removed = 0;
    const QStringList entries = QDir(folder).entryList(
        {QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        if (!isTemporaryNameOf(entry, fileNames))
            continue;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(entry));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A writer holds its lock until its file has its final name: a file that can be locked
        // belongs to a writer that died. One of another user is never touched.
        struct stat held;
        struct stat named;
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0
            && named.st_dev == held.st_dev && named.st_ino == held.st_ino && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

bool PropertyList::writeFile(const QString &path, const QVariant &value, QString *error, Format format)
{
    QString reason;
    const QByteArray bytes = toData(value, format, &reason);
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("%1: %2").arg(path, reason));
        return false;
    }
    if (!writeAtomically(path, bytes, &reason)) {
        setError(error, QStringLiteral("%1: %2").arg(path, reason));
        return false;
    }
    return true;
}

} // namespace qova
