// The engine's answers about the desktop, read from a private X server on which the test plays
// the window manager for two stand-in applications, and pauses of the real plug-in waiting on
// them while the main thread serves the engine's workspace events.
#include "../workspace_apps/TestApplication.h"
#include "../workspace_apps/WindowManagerDouble.h"
#include "support/TempDir.h"

#include <ApplicationWatcher.h>
#include <Bundle.h>
#include <ClassRegistry.h>
#include <QVAction.h>
#include <QVActionRunner.h>
#include <QVUtility.h>
#include <QVWorkspaceEvents.h>

#include <QTest>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using qova::test::TempDir;
using qova::test::TestApplication;
using qova::test::WindowManagerDouble;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Records the one report of a run; stopped when the test ends.
class Runner : public QVActionRunner
{
public:
    void setActionTerminatesWithoutError(const std::shared_ptr<QVAction> &) override { report(std::nullopt); }
    void setErrorWhenRunning(const QString &error, const std::shared_ptr<QVAction> &) override { report(error); }
    bool canGoRunning() override { return !stopped; }
    bool canGoRunningAfterError(const QString &) override { return false; }
    quint64 addStopHandler(StopHandler) override { return 0; }
    void removeStopHandler(quint64) override { }

    std::atomic<bool> stopped {false};
    std::atomic<bool> reported {false};
    std::optional<QString> error() const
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    void report(const std::optional<QString> &error)
    {
        std::lock_guard lock(m_mutex);
        m_error = error;
        reported = true;
    }
    mutable std::mutex m_mutex;
    std::optional<QString> m_error;
};

// A pause action on a thread of its own, as the engine runs it.
struct PauseRun
{
    std::shared_ptr<Runner> runner = std::make_shared<Runner>();
    std::thread thread;

    explicit PauseRun(const QVariantMap &data)
    {
        const auto action = QVAction::actionWithDictionaryInLauncher(
            {{QStringLiteral("actionclass"), QStringLiteral("PauseShortcut")}, {QStringLiteral("actiondata"), data}});
        EXPECT_TRUE(action);
        if (action)
            thread = std::thread([action, r = runner] { action->runActionFromObjectInThread(r); });
    }
    ~PauseRun()
    {
        runner->stopped = true;
        // The worker may be waiting for the main thread: serve it while it ends.
        (void)QTest::qWaitFor([this] { return runner->reported.load(); }, 5000);
        if (thread.joinable())
            thread.join();
    }
    // Whether the run reported within the time, the main thread's event loop running meanwhile.
    bool ended(int ms)
    {
        return QTest::qWaitFor([this] { return runner->reported.load(); }, ms);
    }
};

void setTitle(WindowManagerDouble &wm, quint32 window, const QByteArray &property, const QByteArray &type,
    const QByteArray &title)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, wm.atom(property.constData()), wm.atom(type.constData()), 8,
        quint32(title.size()), title.constData());
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

} // namespace

TEST(PauseDesktop, EngineReadsTheFrontApplicationAndWindowTitlesAndPausesWaitOnThem)
{
    QString error;
    if (!qova::ClassRegistry::shared().classNamed(QStringLiteral("PauseShortcut"))) {
        ASSERT_TRUE(
            qova::Bundle::bundleWithPath(QStringLiteral(QOVA_ENGINE_PLUGINS "/PauseShortcut.bundle"))->load(&error))
            << qPrintable(error);
    }

    WindowManagerDouble wm;
    ASSERT_TRUE(wm.isValid());
    TempDir dir;
    // Stand-in applications with one window each.
    TestApplication mail(dir.path(QStringLiteral("PauseMail")));
    TestApplication notes(dir.path(QStringLiteral("PauseNotes")));
    const quint32 mailWindow = mail.start().value(0);
    const quint32 notesWindow = notes.start().value(0);
    ASSERT_TRUE(mailWindow && notesWindow);
    // A title in UTF-8 as toolkits set it; one only in the old Latin-1 property.
    setTitle(wm, mailWindow, "_NET_WM_NAME", "UTF8_STRING", QStringLiteral("Posteingang – Grüße").toUtf8());
    setTitle(wm, mailWindow, "WM_NAME", "STRING", "Posteingang");
    setTitle(wm, notesWindow, "WM_NAME", "STRING", QStringLiteral("Café").toLatin1());

    auto utility = QVUtility::sharedUtility();
    // Before the engine's workspace events exist, the applications cannot be told.
    EXPECT_FALSE(utility->frontApplicationName());

    QVWorkspaceEvents::Services services;
    services.watcher = std::make_shared<qova::ApplicationWatcher>();
    QVWorkspaceEvents::install(std::make_shared<QVWorkspaceEvents>(std::move(services)));
    QVHostServices::install(utility);

    wm.publish({mailWindow, notesWindow});
    wm.setActive(mailWindow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return utility->frontApplicationName() == QStringLiteral("PauseMail"); }, 5000));
    const auto running = utility->runningApplicationNames();
    ASSERT_TRUE(running);
    EXPECT_TRUE(running->contains(QStringLiteral("PauseMail")) && running->contains(QStringLiteral("PauseNotes")));

    const auto front = utility->frontWindow();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->id, mailWindow);
    EXPECT_EQ(front->title, QStringLiteral("Posteingang – Grüße"));
    EXPECT_EQ(front->applicationName, QStringLiteral("PauseMail"));
    const auto windows = utility->openWindows();
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 2);
    EXPECT_EQ(windows->at(1).id, notesWindow);
    EXPECT_EQ(windows->at(1).title, QStringLiteral("Café"));
    EXPECT_EQ(windows->at(1).applicationName, QStringLiteral("PauseNotes"));

    {
        SCOPED_TRACE("an application wait asks the main thread while it waits");
        PauseRun run({{"Action", 6}, {"Application", "PauseNotes"}});
        EXPECT_FALSE(run.ended(600));
        wm.setActive(notesWindow);
        EXPECT_TRUE(run.ended(5000));
        EXPECT_FALSE(run.runner->error()) << qPrintable(*run.runner->error());
    }
    {
        SCOPED_TRACE("a title wait sees the front window's title change");
        PauseRun run({{"Action", 12}, {"Title", "café au"}, {"IgnoreCase", true}});
        EXPECT_FALSE(run.ended(600));
        setTitle(wm, notesWindow, "_NET_WM_NAME", "UTF8_STRING", "CAFÉ au lait");
        EXPECT_TRUE(run.ended(5000));
        EXPECT_FALSE(run.runner->error()) << qPrintable(*run.runner->error());
    }
    {
        SCOPED_TRACE("the inverted window wait ends when the application shows none");
        PauseRun run({{"Action", 9}, {"InvertCondition", true}});
        EXPECT_FALSE(run.ended(600));
        wm.publish({mailWindow});
        wm.setActive(mailWindow);
        EXPECT_TRUE(run.ended(5000));
        EXPECT_FALSE(run.runner->error()) << qPrintable(*run.runner->error());
    }

    QVHostServices::install(nullptr);
    QVWorkspaceEvents::install(nullptr);
}
