// Report descriptors and input reports from outside: the parser must refuse or accept any
// bytes without reading out of bounds, and the decoder must take any report the parsed
// descriptor is then fed. The first two bytes (big-endian) give the descriptor's length, up to
// the 4096 bytes the kernel hands out; the rest are reports.
#include "HidDescriptor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr size_t kHeader = 2;
    constexpr size_t kKernelDescriptorLimit = 4096;
    if (size < kHeader)
        return 0;
    const size_t wanted = std::min<size_t>((size_t(data[0]) << 8) | data[1], kKernelDescriptorLimit);
    const size_t descriptorSize = std::min(wanted, size - kHeader);
    const QByteArray descriptorBytes(reinterpret_cast<const char *>(data + kHeader), qsizetype(descriptorSize));
    const auto descriptor = qova::hid::HidDescriptor::parse(descriptorBytes);
    if (!descriptor)
        return 0;
    qova::hid::HidReportDecoder decoder(*descriptor);
    QByteArray stream(
        reinterpret_cast<const char *>(data + kHeader + descriptorSize), qsizetype(size - kHeader - descriptorSize));
    // As a packet device gives them (the whole rest as one report), then as a byte stream.
    decoder.decode(stream);
    for (const QByteArray &report : decoder.takeReports(stream))
        decoder.decode(report);
    return 0;
}
