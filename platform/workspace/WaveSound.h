#pragma once

#include <QByteArray>
#include <QString>

namespace qova {

/// A sound in a RIFF/WAVE file: integer PCM of 8, 16, 24 or 32 bits, or 32-bit float.
struct WaveSound
{
    enum class SampleFormat { Unsigned8, Signed16, Signed24, Signed32, Float32 };

    int channels = 0;
    int sampleRate = 0;
    SampleFormat format = SampleFormat::Signed16;
    /// Interleaved little-endian samples, whole frames only.
    QByteArray samples;

    int bytesPerFrame() const;
    qint64 frameCount() const;
    bool isValid() const { return channels > 0 && sampleRate > 0 && !samples.isEmpty(); }

    /// Parses a WAVE file. An invalid sound, and the reason in error, for anything else.
    static WaveSound fromData(const QByteArray &data, QString *error = nullptr);
};

} // namespace qova
