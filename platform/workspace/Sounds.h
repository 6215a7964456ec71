#pragma once

#include <QString>

namespace qova {

class SoundOutput;

/// The program's short sounds ("clic" when something is done, "fail" when it went wrong),
/// read once from the library's resources and played without waiting.
class Sounds
{
public:
    static void playClicSound();
    static void playFailSound();

    /// Plays ":/qova/sounds/<name>.wav". False (and a log line) when there is no such sound,
    /// or when it was not started (see SoundOutput::play()).
    static bool playSoundNamed(const QString &name);

    /// The output sounds go to; nullptr goes back to the system's (ALSA "default").
    static void setOutput(SoundOutput *output);
};

} // namespace qova
