/*
 * Checks the reading of WAV data, the playing of sounds by name and the output through ALSA.
 * Helpers build WAV bytes in memory or load the program's own sounds, and the parsed result goes
 * to an output that records it or to ALSA devices that need no sound card. The output used by
 * Sounds is shared state, so the test that replaces it must also take it away again.
 */
#include "Sounds.h"
#include "WaveSound.h"
#include "linux/AlsaSoundOutput.h"
#include "support/LogCapture.h"
#include "testing/RecordingSoundOutput.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

using qova::AlsaSoundOutput;
using qova::Sounds;
using qova::WaveSound;
using qova::test::LogCapture;
using qova::testing::RecordingSoundOutput;

namespace {

// WAV numbers are little-endian, and converting them explicitly gives the same bytes on every
// host.
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
// For example 44100, which is hexadecimal AC44, becomes the bytes 44 AC 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A negative declared size means the true length of the samples; any other value is written as it
// is, so that the header can promise more than follows. For 16-bit stereo at 44100 the format
// holds 4 bytes a frame and 176400 bytes a second.
QByteArray wave(quint16 formatTag, quint16 channels, quint32 rate, quint16 bits, const QByteArray &samples,
    qint64 declaredDataSize = -1)
{
    const QByteArray fmt = le16(formatTag) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8)
        + le16(channels * bits / 8) + le16(bits);
    // The extra chunk has an odd length of 3, and its padding byte is not counted in that length.
    // A reader that forgets the padding would look for the data chunk one byte too early.
    const QByteArray body = "WAVE" + QByteArray("fmt ") + le32(quint32(fmt.size())) + fmt + "LIST" + le32(3)
        + QByteArray("abc\0", 4) + "data" + le32(quint32(declaredDataSize < 0 ? samples.size() : declaredDataSize))
        + samples;
    return "RIFF" + le32(quint32(body.size())) + body;
}

// A missing resource gives empty data, which the reader refuses as an invalid sound.
QByteArray resource(const char *name)
{
    QFile file(QStringLiteral(":/qova/sounds/%1.wav").arg(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WaveSound, ReadsPcmAndRefusesTheRest)
{
    // Sixteen bytes make 4 frames of 16-bit stereo, 16 of 8-bit mono or 4 of 32-bit float. In the
    // truncated case 10 bytes are left although 1000 are declared: two whole frames of 4 bytes
    // count and the last 2 bytes are dropped. The hand-written data is given with its length
    // because it contains zero bytes.
    const QByteArray four(16, '\x01');
    const struct
    {
        const char *name;
        QByteArray data;
        bool valid;
        qint64 frames;
    } cases[] = {
        {"16-bit stereo (odd chunk padded)", wave(1, 2, 44100, 16, four), true, 4},
        {"8-bit mono", wave(1, 1, 8000, 8, four), true, 16},
        {"float", wave(3, 1, 48000, 32, four), true, 4},
        {"truncated data keeps whole frames", wave(1, 2, 44100, 16, four.left(10), 1000), true, 2},
        {"empty", QByteArray(), false, 0},
        {"not RIFF", QByteArray("RIFX\0\0\0\0WAVE", 12), false, 0},
        {"ADPCM", wave(2, 1, 8000, 4, four), false, 0},
        {"no samples", wave(1, 1, 8000, 16, QByteArray()), false, 0},
        {"absurd rate", wave(1, 1, 5, 16, four), false, 0},
        {"no format", QByteArray("RIFF\x0c\0\0\0WAVEdata\0\0\0\0", 20), false, 0},
        {"fmt runs past the end", QByteArray("RIFF\x0c\0\0\0WAVEfmt \xff\xff\xff\x0f", 20), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const WaveSound sound = WaveSound::fromData(c.data, &error);
        EXPECT_EQ(sound.isValid(), c.valid);
        EXPECT_EQ(sound.frameCount(), c.frames);
        // A message must be set for refused data and only then.
        EXPECT_EQ(error.isEmpty(), c.valid);
    }
}

TEST(Sounds, ClicAndFailPlayTheirOwnSounds)
{
    RecordingSoundOutput output;
    Sounds::setOutput(&output);
    Sounds::playClicSound();
    Sounds::playFailSound();
    LogCapture log;
    // An unknown name must not reach the output, which is why two sounds are expected below and
    // not three.
    EXPECT_FALSE(Sounds::playSoundNamed(QStringLiteral("no-such-sound")));
    // The output is a local object, so it is taken away before the first ASSERT, which could leave
    // the test early.
    Sounds::setOutput(nullptr);

    ASSERT_EQ(output.played().size(), 2);
    EXPECT_EQ(output.played().at(0).first, QStringLiteral("clic"));
    EXPECT_EQ(output.played().at(1).first, QStringLiteral("fail"));
    for (const auto &[name, sound] : output.played()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(sound.isValid());
        // The number of frames ties each recorded name to the sound file of that name.
        EXPECT_EQ(sound.frameCount(),
            WaveSound::fromData(resource(name == QLatin1String("clic") ? "clic" : "fail")).frameCount());
    }
    EXPECT_TRUE(log.contains(QStringLiteral("no sound named")));
}

TEST(AlsaSoundOutput, PlaysThroughAnAlsaDevice)
{
    const WaveSound clic = WaveSound::fromData(resource("clic"));
    ASSERT_TRUE(clic.isValid());
    // ALSA's null device takes the samples like a sound card and throws them away.
    AlsaSoundOutput null("null");
    QString error;
    EXPECT_TRUE(null.playBlocking(clic, &error)) << error.toStdString();
    // Played through the same object, which must be ready for another sound after the first.
    EXPECT_TRUE(null.playBlocking(WaveSound::fromData(resource("fail")), &error)) << error.toStdString();
}

TEST(AlsaSoundOutput, NoAudioOutputIsLoggedWithoutMakingTheCallerWait)
{
    const WaveSound clic = WaveSound::fromData(resource("clic"));
    AlsaSoundOutput missing("qova_no_such_device");
    QString error;
    // The blocking form hands the failure to its caller, with the device named in the message.
    EXPECT_FALSE(missing.playBlocking(clic, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("qova_no_such_device"))) << error.toStdString();

    LogCapture log;
    // This form reports success although the device does not exist, because the caller does not
    // wait for it to be opened. The failure shows only in the log, so the test must wait for the
    // work to finish before reading it.
    EXPECT_TRUE(missing.play(QStringLiteral("clic"), clic));
    ASSERT_TRUE(missing.waitForDone(10000));
    EXPECT_TRUE(log.contains(QStringLiteral("no audio output"))) << log.lines().join('\n').toStdString();
}

} // namespace
