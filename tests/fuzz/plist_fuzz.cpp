// Property-list reader on arbitrary bytes: never crashes, every refusal has a reason, and
// whatever it accepts can be written in both forms and read back.
#include "PropertyList.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>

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
    for (auto format : {qova::PropertyList::Format::Xml, qova::PropertyList::Format::Binary}) {
        const QByteArray written = qova::PropertyList::toData(value, format, &error);
        if (written.isEmpty())
            __builtin_trap(); // what was read must be writable
        if (!qova::PropertyList::fromData(written, &error).isValid())
            __builtin_trap(); // and readable again
    }
    return 0;
}
