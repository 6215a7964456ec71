#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace qova::test {

// Which engine program a test bundle runs: the test build (alerts answered from
// QOVA_TEST_ALERT_ANSWERS) or the program exactly as it ships.
enum class EngineProgram { TestBuild, Shipped };

// A copy of the built engine bundle in folder: its own Contents/MacOS (the engine's program and,
// when withEditor, the editor stand-in as "Qova Editor.app/Contents/MacOS/Qova Editor"), the
// rest linked to the build. Answers the bundle's path.
QString makeEngineBundle(const QString &folder, bool withEditor, EngineProgram program = EngineProgram::TestBuild);
// The editor stand-in's program inside such a bundle.
QString standInPath(const QString &bundle);

// Presses (or releases) the left Control and Alt keys on the X server of $DISPLAY with XTest.
bool holdOptionAndControl(bool down);

// Every file below folder (relative path -> bytes).
QMap<QString, QByteArray> snapshotFiles(const QString &folder);

// A program run by a test, its output (stdout and stderr together) gathered as it comes.
class ChildProcess
{
public:
    ChildProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    ~ChildProcess();

    bool waitForOutput(const QString &text, int timeoutMs = 15000);
    bool waitForExit(int timeoutMs = 15000);
    QString output();
    qint64 pid() const;
    bool isRunning() const;
    int exitCode() const;
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace qova::test
