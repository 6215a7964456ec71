// Report descriptors and input reports from outside: the parser must refuse or accept any
// bytes without reading out of bounds, and the decoder must take any report the parsed
// descriptor is then fed. The first byte splits the input into a descriptor and reports.
#include "HidDescriptor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t descriptorSize = std::min<size_t>(data[0], size - 1);
    const QByteArray descriptorBytes(reinterpret_cast<const char *>(data + 1), qsizetype(descriptorSize));
    const auto descriptor = qova::hid::HidDescriptor::parse(descriptorBytes);
    if (!descriptor)
        return 0;
    qova::hid::HidReportDecoder decoder(*descriptor);
    QByteArray stream(reinterpret_cast<const char *>(data + 1 + descriptorSize), qsizetype(size - 1 - descriptorSize));
    // As a packet device gives them (the whole rest as one report), then as a byte stream.
    decoder.decode(stream);
    for (const QByteArray &report : decoder.takeReports(stream))
        decoder.decode(report);
    return 0;
}
