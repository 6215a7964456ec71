#pragma once

#include "SoundOutput.h"
#include "WaveSound.h"

#include <QList>
#include <QPair>

namespace qova::testing {

/// A sound output that keeps what it was asked to play.
class RecordingSoundOutput : public SoundOutput
{
public:
    bool play(const QString &name, const WaveSound &sound) override
    {
        m_played.append({name, sound});
        return true;
    }

    QList<QPair<QString, WaveSound>> played() const { return m_played; }

private:
    QList<QPair<QString, WaveSound>> m_played;
};

} // namespace qova::testing
