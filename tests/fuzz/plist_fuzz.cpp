// Property-list reader on arbitrary bytes: never crashes, every refusal has a reason, whatever
// it accepts can be written in both forms and read back, and XML it accepts reads to the same
// values as libplist's reading of it, wherever libplist reads it too.
#include "PropertyList.h"
#include "PropertyListReading.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Equal in type and value all the way down (QVariant's == converts between numeric types).
bool same(const QVariant &ours, const QVariant &library)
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
            if (!same(it.value(), y.value(it.key())))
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
            if (!same(x[k], y[k]))
                return false;
        }
        return true;
    }
    case QMetaType::QDateTime:
        // libplist reads a date it cannot parse (one with tabs or line breaks around it, say)
        // as 1970-01-01; ours reads the date.
        return ours == library || library.toDateTime().toSecsSinceEpoch() == 0;
    case QMetaType::Double:
        return ours.toDouble() == library.toDouble() || (std::isnan(ours.toDouble()) && std::isnan(library.toDouble()));
    default:
        return ours == library;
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
    for (auto format : {qova::PropertyList::Format::Xml, qova::PropertyList::Format::Binary}) {
        const QByteArray written = qova::PropertyList::toData(value, format, &error);
        if (written.isEmpty())
            __builtin_trap(); // what was read must be writable
        if (!qova::PropertyList::fromData(written, &error).isValid())
            __builtin_trap(); // and readable again
    }
    return 0;
}
