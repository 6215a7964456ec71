#pragma once

#include "QVEHooks.h"
#include "QVHostServices.h"
#include "support/TempDir.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

class QWidget;

namespace qova::test {

// Host services of a test: alerts are recorded and answered with a chosen button; the engine
// never runs.
class RecordingHost : public QVHostServices
{
public:
    int runAlertPanel(const QString &title, const QString &message, const QString &button1, const QString &button2,
        const QString &button3) override;
    bool isProcessLaunchedWithPathName(const QString &) override { return engineRunning; }
    QString localizedHostString(const QString &, const QString &defaultValue) override { return defaultValue; }

    QStringList alerts; // "title | message"
    int answer = AlertFirstButton;
    bool engineRunning = false;
};

// Window services of a test: the applications it names exist, with a plain icon.
class TestWindowServices : public QVEWindowServices
{
public:
    QString applicationPathForName(const QString &name) override
    {
        return applications.contains(name) ? QStringLiteral("/opt/test/") + name : QString();
    }
    QImage iconImageForPath(const QString &, int size) override
    {
        QImage icon(size, size, QImage::Format_ARGB32);
        icon.fill(Qt::darkCyan);
        return icon;
    }
    std::optional<QString> saveExchangeFilePath(const QString &, const QString &proposedName) override
    {
        proposed << proposedName;
        return savePath.isEmpty() ? std::nullopt : std::optional<QString>(savePath);
    }
    // The wait for a file read: the user cancels at once when told to, else it waits.
    bool waitForWork(const QString &title, const QString &text, QVEWork &work) override
    {
        waits << text;
        if (cancelWork)
            return false;
        return QVEWindowServices::waitForWork(title, text, work);
    }
    QStringList applications {QStringLiteral("TestApp")};
    QString savePath;
    QStringList proposed;
    QStringList waits;
    bool cancelWork = false;
};

// Every editor-core test starts with empty stores, counters at 0, its own folders and the built
// editor bundle's string table.
class EditorCoreTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Lets the event loop close the undo manager's per-event groups: one user command per step.
    static void endEvent();
    static void resetStores();
    QString objectsFolder() const { return m_temp.path("config/Qova"); }
    // Object files holding only the universal context, so that a start of the program's shell
    // reads no action of a plug-in the test does not load.
    void writeEmptyObjectFiles();
    // Activates a window and waits until it is the active one.
    static void activate(QWidget *window);

    TempDir m_temp;
    std::unique_ptr<ScopedEnv> m_config;
    std::unique_ptr<ScopedEnv> m_local;
    std::shared_ptr<RecordingHost> m_host;
    std::shared_ptr<TestWindowServices> m_windows;
};

} // namespace qova::test
