// The document action that opens the front file manager window's selection, against real file
// managers (Thunar, PCManFM) on a private X server under openbox, with the accessibility bus their
// toolkits start on the test's private session bus. The items are selected with XTest keys in
// Thunar's list view and PCManFM's icon view; a fixture desktop entry records the documents it is
// asked to open.
#include "../engine/EngineEndToEnd.h"
#include "ThreadedActionRun.h"
#include "support/TempDir.h"

#include <AtSpiFileManager.h>
#include <Bundle.h>
#include <ClassRegistry.h>
#include <FileManagerView.h>
#include <KeyCode.h>
#include <QVAction.h>
#include <QVUtility.h>
#include <x11/X11WindowTitles.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros

using namespace qova;
using namespace qova::test;

namespace {

QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The file managers: Thunar (GTK 3) in its list view, a table; PCManFM (GTK 2, which publishes its
// tree when the desktop asks for the accessibility modules) and Caja (GTK 3) in their icon views.
enum class FileManager { Thunar, PCManFM, Caja };
constexpr FileManager kFileManagers[] = {FileManager::Thunar, FileManager::PCManFM, FileManager::Caja};
const struct
{
    const char *name;
    const char *program;
    const char *option;
} kPrograms[] = {{"Thunar", "thunar", nullptr}, {"PCManFM", "pcmanfm", nullptr}, {"Caja", "caja", "--no-desktop"}};
const char *nameOf(FileManager manager)
{
    return kPrograms[int(manager)].name;
}

// The desktop all tests share: openbox, both file managers showing the fixture folder, and the
// fixture application the documents open with.
class Desktop
{
public:
    static Desktop &shared()
    {
        static Desktop desktop;
        return desktop;
    }
    bool ready() const { return m_ready; }
    QString notReady() const { return m_why; }
    QString folder() const { return m_dir.path(QStringLiteral("fixture")); }
    QString recordFile() const { return m_dir.path(QStringLiteral("opened.txt")); }
    QString dataHome() const { return m_dir.path(QStringLiteral("data")); }
    QStringList opened() const { return linesOf(recordFile()); }
    // The items' names, in the given order, as one text to compare.
    std::string names(const QStringList &paths) const
    {
        QStringList names;
        for (const QString &path : paths)
            names.append(path.startsWith(folder() + QLatin1Char('/')) ? path.mid(folder().size() + 1) : path);
        return names.join(QLatin1Char('|')).toStdString();
    }
    // The names of the documents opened once count were (each opening is a program of its own,
    // writing in any order), sorted, after a moment for any more to show.
    std::string openedNames(qsizetype count) const
    {
        (void)QTest::qWaitFor([&] { return opened().size() >= count; }, 30000);
        QTest::qWait(300);
        QStringList sorted = opened();
        sorted.sort();
        return names(sorted);
    }
    void clearOpened() const { QFile::remove(recordFile()); }
    qint64 pid(FileManager manager = FileManager::Thunar) const { return process(manager).processId(); }

    // Brings the file manager's window to the front and selects all of its folder, or nothing.
    bool select(bool all, FileManager manager = FileManager::Thunar)
    {
        if (!front(manager))
            return false;
        keys(XK_a, {XK_Control_L});
        // Nothing: Caja's way is to invert all.
        if (!all)
            keys(manager == FileManager::Caja ? XK_i : XK_a, {XK_Control_L, XK_Shift_L});
        const qsizetype wanted = all ? QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() : 0;
        return QTest::qWaitFor(
            [&] {
                const auto view = AtSpiFileManager::viewOfWindow(pid(manager), QString());
                return view && view->selectedPaths.size() == wanted;
            },
            20000);
    }
    // The file manager's window is the active one.
    bool front(FileManager manager)
    {
        const quint32 window = windowOf(pid(manager));
        if (!window)
            return false;
        m_keyboard.focus(window);
        return QTest::qWaitFor(
            [&] {
                const auto active = m_windows.activeWindow();
                return active && active->pid == pid(manager);
            },
            10000);
    }
    XTestKeyboard &keyboard() { return m_keyboard; }
    void screenshot(const QString &name) const
    {
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(folder + QStringLiteral("/document-selection-%1.png").arg(name));
    }

private:
    Desktop()
    {
        m_dir.writeFile(QStringLiteral("fixture/alpha.txt"), "alpha\n");
        m_dir.writeFile(QStringLiteral("fixture/beta two.txt"), "beta\n");
        QDir().mkpath(m_dir.path(QStringLiteral("fixture/sub folder")));
        // Links are taken for what they lead to: a document opens by the link, a folder does not.
        QFile::link(QStringLiteral("alpha.txt"), m_dir.path(QStringLiteral("fixture/link to alpha")));
        QFile::link(QStringLiteral("sub folder"), m_dir.path(QStringLiteral("fixture/link to sub")));
        // The fixture application, the default one for text, appending what it is given.
        const QString recorder = m_dir.writeFile(QStringLiteral("bin/record"),
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(recordFile()).toUtf8());
        QFile::setPermissions(recorder, QFile::permissions(recorder) | QFile::ExeOwner);
        m_dir.writeFile(QStringLiteral("data/applications/qova-recorder.desktop"),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Qova Recorder\nExec=%1 %F\n")
                .arg(recorder)
                .toUtf8());
        // Thunar's settings (read by its settings daemon, which the private bus starts with the
        // test's own folders): the list view.
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        QDir().mkpath(config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml"));
        QFile settings(config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/thunar.xml"));
        if (!settings.open(QIODevice::WriteOnly))
            return;
        settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channel name=\"thunar\" version=\"1.0\">\n"
                       "  <property name=\"last-view\" type=\"string\" value=\"ThunarDetailsView\"/>\n"
                       "  <property name=\"misc-single-click\" type=\"bool\" value=\"false\"/>\n</channel>\n");
        settings.close();
        QFile(config + QStringLiteral("/mimeapps.list")).remove();
        QFile mimeapps(config + QStringLiteral("/mimeapps.list"));
        if (!mimeapps.open(QIODevice::WriteOnly))
            return;
        mimeapps.write("[Default Applications]\ntext/plain=qova-recorder.desktop\n");
        mimeapps.close();
        qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());

        m_wm.setProgram(QStringLiteral("openbox"));
        m_wm.setArguments({QStringLiteral("--sm-disable")});
        m_wm.start();
        if (!m_wm.waitForStarted(10000) || !QTest::qWaitFor([&] { return bool(m_windows.activeWindow()); }, 10000))
            return;
        QTest::qWait(1000);
        // PCManFM's toolkit publishes its tree only with the modules a desktop with accessibility on
        // asks for.
        QProcessEnvironment gtk2 = QProcessEnvironment::systemEnvironment();
        gtk2.insert(QStringLiteral("GTK_MODULES"), QStringLiteral("gail:atk-bridge"));
        process(FileManager::PCManFM).setProcessEnvironment(gtk2);
        m_ready = true;
        for (FileManager manager : kFileManagers) {
            QProcess &program = process(manager);
            program.setProgram(QLatin1String(kPrograms[int(manager)].program));
            QStringList arguments;
            if (kPrograms[int(manager)].option)
                arguments.append(QLatin1String(kPrograms[int(manager)].option));
            program.setArguments(arguments << folder());
            program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            program.start();
            // Its window and its accessible tree are there, listing the folder.
            m_ready = m_ready && program.waitForStarted(10000)
                && QTest::qWaitFor(
                    [&] {
                        QString why;
                        const auto view = AtSpiFileManager::viewOfWindow(pid(manager), QString(), &why);
                        m_why = QStringLiteral("%1: %2").arg(QLatin1String(nameOf(manager)), why);
                        return view && view->folder == folder();
                    },
                    60000);
        }
    }
    ~Desktop()
    {
        for (QProcess *process : {&m_managers[0], &m_managers[1], &m_managers[2], &m_wm}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }

    QProcess &process(FileManager manager) { return m_managers[std::size_t(manager)]; }
    const QProcess &process(FileManager manager) const { return m_managers[std::size_t(manager)]; }
    quint32 windowOf(qint64 pid)
    {
        const auto clients = m_windows.clientWindows();
        if (!clients)
            return 0;
        for (const TitledWindow &window : *clients) {
            if (window.pid == pid)
                return window.window;
        }
        return 0;
    }
    void keys(KeySym key, const QList<KeySym> &modifiers)
    {
        for (KeySym modifier : modifiers)
            m_keyboard.key(modifier, true);
        m_keyboard.key(key, true);
        m_keyboard.key(key, false);
        for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
            m_keyboard.key(*it, false);
    }

    TempDir m_dir;
    QProcess m_wm;
    std::array<QProcess, std::size(kFileManagers)> m_managers;
    X11WindowTitles m_windows;
    XTestKeyboard m_keyboard;
    bool m_ready = false;
    QString m_why;
};

// A runner that answers the action's failures as the test says and keeps them.
class DecidingRunner : public RecordingRunner
{
public:
    explicit DecidingRunner(bool goOn)
        : m_goOn(goOn)
    {
    }
    bool canGoRunningAfterError(const QString &error) override
    {
        std::lock_guard lock(m_errorsMutex);
        m_errors.append(error);
        return m_goOn;
    }
    QStringList errors() const
    {
        std::lock_guard lock(m_errorsMutex);
        return m_errors;
    }

private:
    bool m_goOn;
    mutable std::mutex m_errorsMutex;
    QStringList m_errors;
};

// A runner told to stop after its first answers: the run's check before each item.
class StoppingRunner : public RecordingRunner
{
public:
    explicit StoppingRunner(int goes)
        : m_goes(goes)
    {
    }
    bool canGoRunning() override { return m_goes.fetch_sub(1) > 0; }

private:
    std::atomic<int> m_goes;
};

std::optional<QString> runSelection(const QString &application, const std::shared_ptr<RecordingRunner> &runner)
{
    const auto action
        = QVAction::actionWithDictionaryInLauncher({{QStringLiteral("actionclass"), QStringLiteral("DocumentShortcut")},
            {QStringLiteral("actionname"), QStringLiteral("selection")},
            {QStringLiteral("actiondata"), QVariantMap {{"Action", 5}, {"AppName", application}}}});
    if (!action)
        return QStringLiteral("<no action>");
    std::thread thread([action, runner] { action->runActionFromObjectInThread(runner); });
    const bool ended = QTest::qWaitFor([&] { return runner->reported.load(); }, 60000);
    thread.join();
    return ended ? runner->error() : QStringLiteral("<no report>");
}

class DocumentSelection : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!ClassRegistry::shared().classNamed(QStringLiteral("DocumentShortcut"))) {
            QString error;
            ASSERT_TRUE(
                Bundle::bundleWithPath(QStringLiteral(QOVA_ENGINE_PLUGINS "/DocumentShortcut.bundle"))->load(&error))
                << qPrintable(error);
        }
        QVHostServices::install(QVUtility::sharedUtility());
    }
    static void TearDownTestSuite() { QVHostServices::install(nullptr); }
    void SetUp() override
    {
        ASSERT_TRUE(Desktop::shared().ready()) << qPrintable(Desktop::shared().notReady());
        Desktop::shared().clearOpened();
    }
};

TEST_F(DocumentSelection, TheFileManagerTellsItsFolderAndSelection)
{
    Desktop &desktop = Desktop::shared();
    const QString f = desktop.folder() + QLatin1Char('/');
    for (FileManager manager : kFileManagers) {
        SCOPED_TRACE(nameOf(manager));
        ASSERT_TRUE(desktop.select(true, manager));
        desktop.screenshot(QStringLiteral("%1-all-selected").arg(QLatin1String(nameOf(manager))));
        const auto view = AtSpiFileManager::viewOfWindow(desktop.pid(manager), QString());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->folder, desktop.folder());
        // In the view's order: both list folders first.
        EXPECT_EQ(desktop.names(view->selectedPaths), "link to sub|sub folder|alpha.txt|beta two.txt|link to alpha");
        ASSERT_TRUE(desktop.select(false, manager));
    }
    QString error;
    EXPECT_FALSE(AtSpiFileManager::viewOfWindow(QCoreApplication::applicationPid() + 1000000, QString(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DocumentSelection, OpensTheSelectedDocumentsOneByOneAndPassesOverTheFolders)
{
    Desktop &desktop = Desktop::shared();
    for (FileManager manager : kFileManagers) {
        SCOPED_TRACE(nameOf(manager));
        desktop.clearOpened();
        ASSERT_TRUE(desktop.select(true, manager));
        EXPECT_EQ(runSelection(QString(), std::make_shared<RecordingRunner>()), std::nullopt);
        EXPECT_EQ(desktop.openedNames(3), "alpha.txt|beta two.txt|link to alpha");
    }
}

TEST_F(DocumentSelection, EachFailureGoesToTheRunnerWhichSaysWhetherToGoOn)
{
    Desktop &desktop = Desktop::shared();
    ASSERT_TRUE(desktop.select(true));
    for (const bool goOn : {true, false}) {
        SCOPED_TRACE(goOn ? "go on" : "stop");
        auto runner = std::make_shared<DecidingRunner>(goOn);
        // Both ways the action itself reports nothing: the runner has shown the failures.
        EXPECT_EQ(runSelection(QStringLiteral("No Such Application"), runner), std::nullopt);
        const QStringList errors = runner->errors();
        ASSERT_EQ(errors.size(), goOn ? 3 : 1) << qPrintable(errors.join('\n'));
        EXPECT_TRUE(errors.first().contains(QLatin1String("No Such Application")));
    }
    EXPECT_TRUE(desktop.opened().isEmpty());
}

TEST_F(DocumentSelection, AStoppedRunOpensNothingMore)
{
    Desktop &desktop = Desktop::shared();
    ASSERT_TRUE(desktop.select(true));
    // The run is asked before each item: the two folders, then each document.
    const struct
    {
        int goes;
        std::string opened;
    } cases[] = {{0, ""}, {3, "alpha.txt"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.goes);
        desktop.clearOpened();
        // Stopped, it says nothing, not even that nothing was opened.
        EXPECT_EQ(runSelection(QString(), std::make_shared<StoppingRunner>(c.goes)), std::nullopt);
        EXPECT_EQ(desktop.openedNames(c.opened.empty() ? 0 : 1), c.opened);
    }
}

TEST_F(DocumentSelection, NothingSelectedOrNoFileManagerInFront)
{
    Desktop &desktop = Desktop::shared();
    ASSERT_TRUE(desktop.select(false));
    // The folder alone is not a document.
    EXPECT_EQ(runSelection(QString(), std::make_shared<RecordingRunner>()),
        QStringLiteral("None of the selected items is a document."));

    // A window that is no file manager in front.
    QWidget other;
    other.setWindowTitle(QStringLiteral("not a file manager"));
    other.resize(200, 100);
    other.show();
    X11WindowTitles windows;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            desktop.keyboard().focus(other.winId());
            const auto active = windows.activeWindow();
            return active && active->pid == QCoreApplication::applicationPid();
        },
        10000));
    EXPECT_EQ(runSelection(QString(), std::make_shared<RecordingRunner>()),
        QStringLiteral("The front window is not a file manager window that tells which items are selected in it."));
    EXPECT_TRUE(desktop.opened().isEmpty());
}

// The engine from its bundle, a hot key whose shortcut opens the selection.
class DocumentSelectionEngine : public EngineEndToEnd
{
};

TEST_F(DocumentSelectionEngine, AHotKeyOpensTheSelectedDocuments)
{
    Desktop &desktop = Desktop::shared();
    ASSERT_TRUE(desktop.ready());
    desktop.clearOpened();
    EngineObjects objects;
    const quint32 launcher
        = objects.launcher(0, {{"launcherkeycode", KeyFlag::kControl | KeyFlag::kOption | VirtualKey::O}});
    objects.shortcut(QStringLiteral("selection"),
        {QVariantMap {{"actionclass", "DocumentShortcut"}, {"actiondata", QVariantMap {{"Action", 5}}}}},
        {{launcher, true}});
    writeObjects(objects);
    m_temp.writeFile(
        QStringLiteral("config/mimeapps.list"), "[Default Applications]\ntext/plain=qova-recorder.desktop\n");
    startEngine({{QStringLiteral("XDG_DATA_HOME"), desktop.dataHome()}});
    desktop.keyboard().settleFirstKey();
    ASSERT_TRUE(desktop.select(true));

    desktop.keyboard().combo(XK_o);
    EXPECT_EQ(desktop.openedNames(3), "alpha.txt|beta two.txt|link to alpha") << qPrintable(m_engine->output());
}

} // namespace
