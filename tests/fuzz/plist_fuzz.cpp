// Property-list reader on arbitrary bytes: never crashes, every refusal has a reason, whatever
// it accepts can be written in both forms and read back, and XML it accepts reads to the same
// values as libplist's reading of it, wherever libplist reads it too. Whatever it accepts, our
// XML writer writes so that libplist reads back the same values.
#include "PropertyList.h"
#include "PropertyListReading.h"
#include "XmlCharacters.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

enum class Compare {
    Read, // our reading against libplist's reading of the same text
    Written, // exact, -0 apart from 0
};

// Equal in type and value all the way down (QVariant's == converts between numeric types), NaN
// equal to NaN.
bool same(const QVariant &ours, const QVariant &library, Compare how = Compare::Read)
{
    if (ours.typeId() != library.typeId())
        return false;
    switch (ours.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap x = ours.toMap();
        const QVariantMap y = library.toMap();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            if (!same(it.value(), y.value(it.key()), how))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList x = ours.toList();
        const QVariantList y = library.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype k = 0; k < x.size(); ++k) {
            if (!same(x[k], y[k], how))
                return false;
        }
        return true;
    }
    case QMetaType::QDateTime:
        // libplist reads a date it cannot parse (one with tabs or line breaks around it, say)
        // as 1970-01-01; ours reads the date. What we write, it must read.
        return ours == library || (how == Compare::Read && library.toDateTime().toSecsSinceEpoch() == 0);
    case QMetaType::Double: {
        const double x = ours.toDouble();
        const double y = library.toDouble();
        if (std::isnan(x))
            return std::isnan(y);
        return x == y && (how == Compare::Read || std::signbit(x) == std::signbit(y));
    }
    default:
        return ours == library;
    }
}

// What the XML form keeps of a value: whole seconds of dates (rounded down), and text as UTF-8
// holds it (a lone surrogate of a binary file's text becomes U+FFFD).
QVariant asWrittenInXml(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QVariantMap map;
        const QVariantMap original = value.toMap();
        for (auto it = original.cbegin(); it != original.cend(); ++it)
            map.insert(qova::withXmlCharacters(it.key()), asWrittenInXml(it.value()));
        return map;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &item : value.toList())
            list.append(asWrittenInXml(item));
        return list;
    }
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch();
        return QDateTime::fromMSecsSinceEpoch(ms - ((ms % 1000) + 1000) % 1000, Qt::UTC);
    }
    case QMetaType::QString:
        return qova::withXmlCharacters(value.toString());
    default:
        return value;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const QVariant value = qova::PropertyList::fromData(bytes, &error);
    if (!value.isValid()) {
        if (error.isEmpty())
            __builtin_trap(); // a refusal must say why
        return 0;
    }
    // Compared on <plist> documents of elements and text: libplist decodes damaged base64
    // loosely (dropping bytes), nests the values of a document without <plist> into each
    // other, and reads damaged comments, declarations, CDATA sections and attributes in ways of
    // its own that no sound file relies on.
    const QByteArray body = QByteArray(bytes).replace("<plist version=\"1.0\">", "<plist>");
    if (body.trimmed().startsWith("<plist") && !body.contains("<data") && !body.contains("<!") && !body.contains("<?")
        && !body.contains('"')) {
        const QVariant library = qova::plistdetail::readXmlWithLibrary(bytes, &error);
        if (library.isValid() && !same(value, library))
            __builtin_trap(); // both read it, to different values
    }
    // Our XML writing of it, read by libplist and by us, gives the same values.
    const QByteArray xml = qova::PropertyList::toData(value, qova::PropertyList::Format::Xml, &error);
    if (xml.isEmpty())
        __builtin_trap();
    const QVariant expected = asWrittenInXml(value);
    if (!same(qova::plistdetail::readXmlWithLibrary(xml, &error), expected, Compare::Written))
        __builtin_trap(); // libplist reads back something else
    if (!same(qova::PropertyList::fromData(xml, &error), expected, Compare::Written))
        __builtin_trap(); // we read back something else
    for (auto format : {qova::PropertyList::Format::Xml, qova::PropertyList::Format::Binary}) {
        const QByteArray written = qova::PropertyList::toData(value, format, &error);
        if (written.isEmpty())
            __builtin_trap(); // what was read must be writable
        if (!qova::PropertyList::fromData(written, &error).isValid())
            __builtin_trap(); // and readable again
    }
    return 0;
}
