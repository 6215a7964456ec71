/*
 * Decodes a WAVE file held in memory into a WaveSound. fromData() walks the chunks, takes the
 * layout from "fmt " and the bytes from "data", then maps tag and bit depth to a sample format.
 * The frame helpers depend on channels and format, so both must be set before the samples are cut
 * to whole frames.
 */
#include "WaveSound.h"

#include <QtEndian>

namespace qova {

namespace {

constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;
constexpr quint16 kFormatExtensible = 0xFFFE;

int bytesPerSample(WaveSound::SampleFormat format)
{
    switch (format) {
    case WaveSound::SampleFormat::Unsigned8:
        return 1;
    case WaveSound::SampleFormat::Signed16:
        return 2;
    case WaveSound::SampleFormat::Signed24:
        return 3;
    case WaveSound::SampleFormat::Signed32:
    case WaveSound::SampleFormat::Float32:
        return 4;
    }
    return 0;
}

} // namespace

int WaveSound::bytesPerFrame() const
{
    return channels * bytesPerSample(format);
}

qint64 WaveSound::frameCount() const
{
    const int frame = bytesPerFrame();
    // A sound without channels has a frame size of 0, so this test avoids dividing by zero.
    return frame > 0 ? samples.size() / frame : 0;
}

WaveSound WaveSound::fromData(const QByteArray &data, QString *error)
{
    const auto fail = [error](const char *reason) {
        if (error)
            *error = QString::fromLatin1(reason);
        return WaveSound();
    };
    // The 12-byte header is "RIFF", a size that is not checked here, and "WAVE".
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return fail("not a RIFF/WAVE file");

    WaveSound sound;
    bool haveFormat = false;
    int bitsPerSample = 0;
    quint16 formatTag = 0;
    qsizetype pos = 12;
    while (pos + 8 <= data.size()) {
        const QByteArray id = data.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + pos + 4);
        const qsizetype body = pos + 8;
        // The loop condition keeps body within the data, so the subtraction cannot go negative.
        if (qsizetype(size) > data.size() - body) {
            // A data chunk cut short (a truncated file) still holds whole frames worth playing.
            if (id != "data")
                return fail("chunk runs past the end of the file");
        }
        const qsizetype available = qMin<qsizetype>(size, data.size() - body);
        if (id == "fmt ") {
            if (available < 16)
                return fail("format chunk too short");
            // Fields by offset: tag at 0, channels at 2, sample rate at 4, bits per sample at 14.
            // The byte rate and block size between them are not read.
            const char *f = data.constData() + body;
            formatTag = qFromLittleEndian<quint16>(f);
            sound.channels = qFromLittleEndian<quint16>(f + 2);
            sound.sampleRate = int(qFromLittleEndian<quint32>(f + 4));
            bitsPerSample = qFromLittleEndian<quint16>(f + 14);
            // The extensible layout keeps the real tag in the first two bytes of its subformat
            // field, at offset 24, hence the minimum of 26 bytes.
            if (formatTag == kFormatExtensible && available >= 26)
                formatTag = qFromLittleEndian<quint16>(f + 24);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return fail("data chunk before the format chunk");
            sound.samples = data.mid(body, available);
            break;
        }
        // Chunks are padded to even length: a 5-byte body starting at 20 puts the next chunk at
        // 26, not 25.
        pos = body + qsizetype(size) + (size & 1);
    }
    if (!haveFormat)
        return fail("no format chunk");
    if (formatTag == kFormatPcm && bitsPerSample == 8)
        sound.format = SampleFormat::Unsigned8;
    else if (formatTag == kFormatPcm && bitsPerSample == 16)
        sound.format = SampleFormat::Signed16;
    else if (formatTag == kFormatPcm && bitsPerSample == 24)
        sound.format = SampleFormat::Signed24;
    else if (formatTag == kFormatPcm && bitsPerSample == 32)
        sound.format = SampleFormat::Signed32;
    else if (formatTag == kFormatFloat && bitsPerSample == 32)
        sound.format = SampleFormat::Float32;
    else
        return fail("unsupported sample format");
    if (sound.channels < 1 || sound.channels > 8 || sound.sampleRate < 1000 || sound.sampleRate > 384000)
        return fail("unsupported channel count or sample rate");
    // Drops a partial last frame: 4002 bytes of 16-bit stereo hold 1000 frames of 4 bytes, so 4000
    // bytes stay.
    sound.samples.truncate(sound.frameCount() * sound.bytesPerFrame());
    if (sound.samples.isEmpty())
        return fail("no samples");
    return sound;
}

} // namespace qova
