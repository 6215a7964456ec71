/*
 * Assembles engine bundles that can be run, presses modifier keys on the X server, reads whole
 * folders into memory and runs child programs for the tests. The path of a bundle made here leads
 * to a program that a test can hand to ChildProcess, which sets up the process, starts it and
 * gathers its output in m_output. Waiting is done by polling through QTest::qWaitFor, so the event
 * loop of the test keeps turning while a child starts, prints or ends.
 */
#include "EngineFixture.h"
#include "support/TiedProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace qova::test {

namespace {

// An older file at the target goes first because QFile::copy does not overwrite. The execute bits
// are added to the permissions of the source, and both steps must succeed for true.
bool copyExecutable(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to)
        && QFile::setPermissions(to, QFile::permissions(from) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

} // namespace

QString makeEngineBundle(const QString &folder, bool withEditor, EngineProgram program)
{
    const QString built = QStringLiteral(QOVA_ENGINE_BUNDLE);
    const QString bundle = QDir(folder).filePath(QStringLiteral("Qova.app"));
    const QString contents = bundle + QStringLiteral("/Contents");
    QDir().mkpath(contents + QStringLiteral("/MacOS"));
    QFile::copy(built + QStringLiteral("/Contents/Info.plist"), contents + QStringLiteral("/Info.plist"));
    // A folder the build does not have is passed over, so the bundle gets no dangling link.
    for (const char *linked : {"Frameworks", "Resources", "PlugIns"}) {
        const QString target = built + QStringLiteral("/Contents/") + QLatin1String(linked);
        if (QFileInfo::exists(target))
            QFile::link(target, contents + QLatin1Char('/') + QLatin1String(linked));
    }
    // The program is copied, not linked: the engine finds its bundle from where it runs.
#ifdef QOVA_BUILD_DIR
    const QString testBuild = QStringLiteral(QOVA_BUILD_DIR "/tests/qova_test_engine");
#else
    const QString testBuild;
#endif
    // The test build is taken only when it is asked for and its file exists; otherwise the program
    // of the built bundle is copied. Either way the copy is named Qova.
    const QString engine = program == EngineProgram::TestBuild && QFileInfo::exists(testBuild)
        ? testBuild
        : built + QStringLiteral("/Contents/MacOS/Qova");
    copyExecutable(engine, contents + QStringLiteral("/MacOS/Qova"));
    if (withEditor)
        copyExecutable(QStringLiteral(QOVA_ENGINE_PEER), standInPath(bundle));
    return bundle;
}

QString standInPath(const QString &bundle)
{
    return bundle + QStringLiteral("/Contents/MacOS/Qova Editor.app/Contents/MacOS/Qova Editor");
}

// The keys stay down on the server after this connection closes, so a call with true needs a later
// call with false.
bool holdOptionAndControl(bool down)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
    XTestFakeKeyEvent(display, control, down ? True : False, 0);
    XTestFakeKeyEvent(display, alt, down ? True : False, 0);
    // Waits until the server has handled both key events, before the connection goes away.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

// Relative keys let snapshots of one folder at two moments be compared directly. Hidden files
// count; empty folders leave no trace.
QMap<QString, QByteArray> snapshotFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

ChildProcess::ChildProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    // Like the environment, the merged channel mode counts only when it is set before start().
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    tieToThisProcess(m_process);
    m_process.start(program, arguments);
    m_process.waitForStarted(10000);
}

ChildProcess::~ChildProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Each read drains the process, so the bytes are kept and decoded as a whole; a character split
// between two reads still comes out right.
QString ChildProcess::output()
{
    m_output += m_process.readAll();
    return QString::fromUtf8(m_output);
}

// Searches everything printed since the start, so text that came before the call ends the wait at
// once.
bool ChildProcess::waitForOutput(const QString &text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return output().contains(text); }, timeoutMs);
}

bool ChildProcess::waitForExit(int timeoutMs)
{
    const bool ended = QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    // Moves what the process printed just before its end into m_output.
    output();
    return ended;
}

qint64 ChildProcess::pid() const
{
    return m_process.processId();
}

bool ChildProcess::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

// A process ended by a signal gives -1, so it cannot pass for a normal exit with 0.
int ChildProcess::exitCode() const
{
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

} // namespace qova::test
