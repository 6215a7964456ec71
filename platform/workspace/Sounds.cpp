/*
 * Turns a sound name into playback: loadedSound() finds or decodes the sound, and output() picks
 * where it goes. The two fixed sounds take the same path and drop the answer. Callers share the
 * cache, which a mutex guards, and the chosen output, which is an atomic pointer.
 */
#include "Sounds.h"

#include "WaveSound.h"
#include "WorkspaceLog.h"
#include "linux/AlsaSoundOutput.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace qova {

namespace {

// Borrowed, not owned: nothing here deletes it, so it must outlive its use. Null selects the ALSA
// output.
std::atomic<SoundOutput *> g_output {nullptr};

SoundOutput &output()
{
    if (SoundOutput *chosen = g_output.load())
        return *chosen;
    static AlsaSoundOutput system;
    return system;
}

// Each sound is decoded once and kept: the sounds are short and played often.
const WaveSound *loadedSound(const QString &name)
{
    static QMutex lock;
    static QHash<QString, WaveSound> sounds;
    QMutexLocker locker(&lock);
    auto found = sounds.constFind(name);
    // Failures are cached too: a missing or damaged name is logged once, then answers null without
    // opening the resource again.
    if (found != sounds.constEnd())
        return found->isValid() ? &*found : nullptr;
    QFile file(QStringLiteral(":/qova/sounds/%1.wav").arg(name));
    WaveSound sound;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcWorkspace) << "playSoundNamed: no sound named" << name;
    } else {
        QString error;
        sound = WaveSound::fromData(file.readAll(), &error);
        if (!sound.isValid())
            qCWarning(lcWorkspace).noquote() << "playSoundNamed: damaged sound" << name << error;
    }
    auto inserted = sounds.insert(name, sound);
    return inserted->isValid() ? &*inserted : nullptr;
}

} // namespace

bool Sounds::playSoundNamed(const QString &name)
{
    const WaveSound *sound = loadedSound(name);
    if (!sound)
        return false;
    return output().play(name, *sound);
}

void Sounds::playClicSound()
{
    playSoundNamed(QStringLiteral("clic"));
}

void Sounds::playFailSound()
{
    playSoundNamed(QStringLiteral("fail"));
}

void Sounds::setOutput(SoundOutput *output)
{
    g_output.store(output);
}

} // namespace qova
