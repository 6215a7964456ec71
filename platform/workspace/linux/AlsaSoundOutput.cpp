/*
 * Plays decoded sounds through ALSA on a small thread pool. play() marks the name as playing and
 * queues a task; the task runs playBlocking(), logs a failure and clears the mark. The set of
 * names is shared between callers and workers under m_lock, while each playback opens and closes a
 * device handle of its own.
 */
#include "AlsaSoundOutput.h"

#include "WaveSound.h"
#include "WorkspaceLog.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace qova {

namespace {

// ALSA writes its own complaints to stderr; they belong in our log, at debug level, since the
// answer of each call is logged where it matters.
void alsaErrorHandler(const char *file, int line, const char *function, int err, const char *fmt, ...)
{
    Q_UNUSED(file);
    Q_UNUSED(line);
    char text[512];
    va_list args;
    va_start(args, fmt);
    // Longer messages are cut to the buffer, with the terminating zero kept.
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    qCDebug(lcWorkspace) << "ALSA:" << function << text << (err ? snd_strerror(err) : "");
}

snd_pcm_format_t alsaFormat(WaveSound::SampleFormat format)
{
    switch (format) {
    case WaveSound::SampleFormat::Unsigned8:
        return SND_PCM_FORMAT_U8;
    case WaveSound::SampleFormat::Signed16:
        return SND_PCM_FORMAT_S16_LE;
    case WaveSound::SampleFormat::Signed24:
        // Three packed bytes per sample, matching the 24-bit samples of a WAVE file; the plain S24
        // format would expect four.
        return SND_PCM_FORMAT_S24_3LE;
    case WaveSound::SampleFormat::Signed32:
        return SND_PCM_FORMAT_S32_LE;
    case WaveSound::SampleFormat::Float32:
        return SND_PCM_FORMAT_FLOAT_LE;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

} // namespace

AlsaSoundOutput::AlsaSoundOutput(QByteArray device)
    : m_device(std::move(device))
{
    // The handler is global to the process, so one installation serves every instance.
    static std::once_flag quietAlsa;
    std::call_once(quietAlsa, [] { snd_lib_error_set_handler(alsaErrorHandler); });
    // Two sounds can play at once; a third waits in the queue with its name already marked as
    // playing.
    m_pool.setMaxThreadCount(2);
}

AlsaSoundOutput::~AlsaSoundOutput()
{
    // Tasks use m_lock and m_playing, which are destroyed before m_pool, so they must finish here
    // first.
    m_pool.waitForDone();
}

bool AlsaSoundOutput::waitForDone(int msecs)
{
    return m_pool.waitForDone(msecs);
}

bool AlsaSoundOutput::play(const QString &name, const WaveSound &sound)
{
    {
        QMutexLocker locker(&m_lock);
        // Test and insert share one lock, so two callers cannot both start the same name.
        if (m_playing.contains(name))
            return false;
        m_playing.insert(name);
    }
    // The task holds its own copy of the sound, so the caller's reference need not outlive this
    // call.
    m_pool.start([this, name, sound] {
        QString error;
        if (!playBlocking(sound, &error))
            qCInfo(lcWorkspace).noquote() << "play" << name << "sound: no audio output:" << error;
        QMutexLocker locker(&m_lock);
        m_playing.remove(name);
    });
    return true;
}

bool AlsaSoundOutput::playBlocking(const WaveSound &sound, QString *error) const
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!sound.isValid())
        return fail(QStringLiteral("empty sound"));
    snd_pcm_t *pcm = nullptr;
    // Opened without blocking so a device held by another program fails at once instead of
    // keeping a worker waiting.
    int rc = snd_pcm_open(&pcm, m_device.constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (rc < 0)
        return fail(QStringLiteral("ALSA device \"%1\": %2")
                        .arg(QString::fromLocal8Bit(m_device), QString::fromLocal8Bit(snd_strerror(rc))));
    // Once the device is open, each exit goes through here so the handle is closed; an empty
    // reason means success.
    const auto closeWith = [pcm, &fail](const QString &reason) {
        snd_pcm_close(pcm);
        return reason.isEmpty() ? true : fail(reason);
    };
    // Back to blocking mode, so that writes wait for room in the buffer instead of failing when it
    // is full.
    rc = snd_pcm_nonblock(pcm, 0);
    if (rc >= 0)
        rc = snd_pcm_set_params(pcm, alsaFormat(sound.format), SND_PCM_ACCESS_RW_INTERLEAVED, uint(sound.channels),
            uint(sound.sampleRate), 1, 200000);
    if (rc < 0)
        return closeWith(QStringLiteral("cannot set up \"%1\": %2")
                             .arg(QString::fromLocal8Bit(m_device), QString::fromLocal8Bit(snd_strerror(rc))));

    const char *data = sound.samples.constData();
    snd_pcm_uframes_t left = snd_pcm_uframes_t(sound.frameCount());
    int recoveries = 0;
    while (left > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, data, left);
        if (written < 0) {
            // Recovery covers underruns and suspends. The count runs over the whole sound: four
            // recoveries are allowed, and the fifth failed write gives up.
            if (++recoveries > 4 || snd_pcm_recover(pcm, int(written), 1) < 0)
                return closeWith(
                    QStringLiteral("cannot write to \"%1\": %2")
                        .arg(QString::fromLocal8Bit(m_device), QString::fromLocal8Bit(snd_strerror(int(written)))));
            continue;
        }
        // A write may be partial and counts frames: 100 frames of 16-bit stereo move the pointer
        // 400 bytes.
        data += written * sound.bytesPerFrame();
        left -= snd_pcm_uframes_t(written);
    }
    // Waits for the buffered end of the sound, which closing at once would cut off.
    snd_pcm_drain(pcm);
    return closeWith({});
}

} // namespace qova
