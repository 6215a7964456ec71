#pragma once

#include <QString>

namespace qova {

struct WaveSound;

/// Backend contract: plays a sound on the desktop's audio without making the caller wait.
class SoundOutput
{
public:
    virtual ~SoundOutput() = default;
    /// Starts playing the sound (named for the log and to avoid stacking the same sound) and
    /// returns at once. False when it was not started: the same sound is still playing.
    /// Failures of the audio output itself are logged where they happen.
    virtual bool play(const QString &name, const WaveSound &sound) = 0;
};

} // namespace qova
