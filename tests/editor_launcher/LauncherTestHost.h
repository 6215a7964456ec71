#pragma once

#include "EditorCoreFixture.h"

#include <QStringList>

namespace qova::test {

// The host of the launcher and context editor tests: alerts recorded and answered in turn, the
// editor's counted hot-key switch, and the applications the desktop would list.
class LauncherTestHost : public RecordingHost
{
public:
    int runAlertPanel(const QString &title, const QString &message, const QString &button1, const QString &button2,
        const QString &button3) override
    {
        if (!answers.isEmpty())
            answer = answers.takeFirst();
        return RecordingHost::runAlertPanel(title, message, button1, button2, button3);
    }
    void deactivateKeyCombo() override { ++holds; }
    void activateKeyCombo() override { --holds; }
    QStringList launchedAppPathArray() override { return running; }
    QStringList recentAppPathArray() override { return recent; }
    std::optional<QString> getApplicationFromPath(const QString &path) override
    {
        chooserStarts << path;
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    }

    QList<int> answers;
    int holds = 0;
    QStringList running;
    QStringList recent;
    QString chosen;
    QStringList chooserStarts;
};

} // namespace qova::test
