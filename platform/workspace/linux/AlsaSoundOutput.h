#pragma once

#include "SoundOutput.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

namespace qova {

/// Plays through ALSA's PCM device "default" (which desktop sound servers, PipeWire or
/// PulseAudio, take over) on worker threads of its own.
class AlsaSoundOutput : public SoundOutput
{
public:
    explicit AlsaSoundOutput(QByteArray device = "default");
    ~AlsaSoundOutput() override;

    bool play(const QString &name, const WaveSound &sound) override;

    /// Plays on the calling thread until the sound has been handed to the device. False, with
    /// the reason in error, when there is no audio output or it fails.
    bool playBlocking(const WaveSound &sound, QString *error = nullptr) const;

    /// Waits for the sounds being played (for tests and for the end of the program).
    bool waitForDone(int msecs = -1);

private:
    QByteArray m_device;
    QThreadPool m_pool;
    QMutex m_lock;
    QSet<QString> m_playing;
};

} // namespace qova
