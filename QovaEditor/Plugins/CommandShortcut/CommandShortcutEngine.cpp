// The engine half of the command family: runs the command text (or the command file's text)
// with the POSIX shell, in the background or in the desktop's terminal emulator.
//
// In the background the action lasts as long as the command, which a stop of its shortcut ends
// with everything it started. In a terminal the action is done once the terminal has started:
// the terminal lives on its own, shows the command's output and its exit status, and stays
// open until the user closes it.
#include "CommandShortcutData.h"

#include <PluginExport.h>
#include <QVAction.h>
#include <QVActionRunner.h>
#include <QVChildProcess.h>
#include <QVFamilyAction.h>

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcCommand, "qova.plugins.command")

namespace {

class CommandShortcut : public QVFamilyAction<CommandShortcutData>
{
public:
    CommandShortcut()
        : QVFamilyAction("CommandShortcut", lcCommand())
    {
    }
    bool isValid() const override
    {
        return m_data.action != CommandShortcutData::kModelFile || QFileInfo::exists(m_data.bestPath());
    }
    QString notValidString() const override
    {
        return isValid() ? QString()
                         : text("CommandNonValide", "The command file %1 cannot be found.").arg(m_data.bestPath());
    }

protected:
    std::optional<QString> runActionFromObject(QVActionRunner &runner) override;

private:
    /// The shell and its arguments, or nullopt and the error text.
    std::optional<QStringList> shellCommand(QString *error) const;
    /// The terminal emulator's command line that runs the arguments and then waits for the user,
    /// or nullopt and the error.
    std::optional<QStringList> terminalCommand(const QStringList &arguments, QString *error) const;
    std::optional<QString> runInTerminal(const QStringList &command) const;
    std::optional<QString> describeFailure(const QVChildOutcome &outcome) const;
    /// The "PWD" the shell would give a program it starts: the working folder's path where the
    /// engine's "PWD" does not name it; empty when the engine's own holds.
    static QByteArray pwdOfShell();
};

QByteArray CommandShortcut::pwdOfShell()
{
    // The shell keeps an inherited "PWD" that names the working folder, else sets it to the
    // folder's path.
    const QByteArray pwd = qgetenv("PWD");
    struct stat named;
    struct stat here;
    if (pwd.startsWith('/') && ::stat(pwd.constData(), &named) == 0 && ::stat(".", &here) == 0
        && named.st_dev == here.st_dev && named.st_ino == here.st_ino)
        return {};
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder))
        return {};
    return QByteArray(folder);
}

std::optional<QStringList> CommandShortcut::shellCommand(QString *error) const
{
    const QString sh = QStringLiteral("sh");
    if (m_data.action == CommandShortcutData::kModelText)
        return QStringList {sh, QStringLiteral("-c"), m_data.source};
    if (m_data.action != CommandShortcutData::kModelFile) {
        *error = text("CommandModelUnknown", "This command action is of an unknown kind (%1).").arg(m_data.action);
        return std::nullopt;
    }
    const QString path = m_data.bestPath();
    if (path.isEmpty()) {
        *error = text("CommandNoFile", "No command file was chosen.");
        return std::nullopt;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = text("CommandFileMissing", "The command file %1 cannot be found.").arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (info.isDir() && info.suffix().compare(QStringLiteral("rtfd"), Qt::CaseInsensitive) != 0) {
        *error = text("CommandFileUnreadable", "The command file %1 cannot be read: %2.")
                     .arg(path, QStringLiteral("it is a folder"));
        return std::nullopt;
    }
    if (!info.isDir() && !file.open(QIODevice::ReadOnly)) {
        *error = text("CommandFileUnreadable", "The command file %1 cannot be read: %2.").arg(path, file.errorString());
        return std::nullopt;
    }
    file.close();
    // Styled text is turned into its plain text by the host; a plain file is read by the shell
    // itself, so its size is not limited by the argument list.
    const QString suffix = info.suffix().toLower();
    if (suffix == QStringLiteral("rtf") || suffix == QStringLiteral("rtfd"))
        return QStringList {sh, QStringLiteral("-c"), host()->stringWithPath(path)};
    return QStringList {sh, path};
}

namespace {

// How a terminal emulator is told the program it runs (the rest of its command line): the
// option that comes before it, or none.
struct TerminalKind
{
    const char *program;
    const char *execOption;
};

// The desktop's default terminal first (Debian's alternative), then the terminals of the common
// desktops, then the plain X terminals.
constexpr TerminalKind kKnownTerminals[] = {
    {"x-terminal-emulator", "-e"},
    {"gnome-terminal", "--"},
    {"konsole", "-e"},
    {"xfce4-terminal", "-x"},
    {"mate-terminal", "-x"},
    {"terminator", "-x"},
    {"qterminal", "-e"},
    {"alacritty", "-e"},
    {"kitty", nullptr},
    {"foot", nullptr},
    {"xterm", "-e"},
    {"uxterm", "-e"},
    {"urxvt", "-e"},
    {"st", "-e"},
};

QStringList execOptionOf(const QString &program)
{
    const QString name = QFileInfo(program).fileName();
    for (const TerminalKind &kind : kKnownTerminals) {
        if (name == QLatin1String(kind.program))
            return kind.execOption ? QStringList {QString::fromLatin1(kind.execOption)} : QStringList();
    }
    // The convention of x-terminal-emulator, which most terminals follow.
    return {QStringLiteral("-e")};
}

// Runs "$@" (after two texts), then shows its exit status and waits for Return, so that the
// window keeps the output in view. The texts and the command are arguments, never part of the
// script.
const char kTerminalScript[] = "ended=$1; close=$2; shift 2; \"$@\"; status=$?; "
                               "printf '\\n%s %s. %s ' \"$ended\" \"$status\" \"$close\"; read -r _ || true";

} // namespace

std::optional<QStringList> CommandShortcut::terminalCommand(const QStringList &arguments, QString *error) const
{
    // The user's own choice first ($TERMINAL, which may carry options), then the desktop's
    // default terminal and the known ones.
    QStringList terminal = QProcess::splitCommand(qEnvironmentVariable("TERMINAL"));
    if (!terminal.isEmpty() && QStandardPaths::findExecutable(terminal.first()).isEmpty()) {
        qCWarning(lcCommand,
            "CommandShortcut run: TERMINAL names %s, which cannot be found; trying the known terminals",
            qPrintable(terminal.first()));
        terminal.clear();
    }
    if (terminal.isEmpty()) {
        for (const TerminalKind &kind : kKnownTerminals) {
            if (!QStandardPaths::findExecutable(QString::fromLatin1(kind.program)).isEmpty()) {
                terminal = {QString::fromLatin1(kind.program)};
                break;
            }
        }
    }
    if (terminal.isEmpty()) {
        *error
            = text("CommandNoTerminal", "No terminal emulator was found: install x-terminal-emulator or set TERMINAL.");
        return std::nullopt;
    }
    return terminal + execOptionOf(terminal.first())
        + QStringList {QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(kTerminalScript),
            QStringLiteral("qova-command"), text("CommandTerminalEnded", "The command ended with exit status"),
            text("CommandTerminalClose", "Press Return to close this window.")}
    + arguments;
}

std::optional<QString> CommandShortcut::runInTerminal(const QStringList &command) const
{
    qCDebug(lcCommand, "CommandShortcut run: %s opens %s", qPrintable(nameValue()), qPrintable(command.first()));
    const QString name = nameValue();
    const QString terminal = command.first();
    const QVChildOutcome started = QVChildProcess::startDetached(command, [name, terminal](const QVChildOutcome &end) {
        if (end.kind == QVChildOutcome::Kind::Exited && end.exitStatus == 0)
            return;
        qCWarning(lcCommand, "CommandShortcut: the terminal %s of %s ended with %s %d", qPrintable(terminal),
            qPrintable(name), end.kind == QVChildOutcome::Kind::Exited ? "exit status" : "signal",
            end.kind == QVChildOutcome::Kind::Exited ? end.exitStatus : end.signal);
    });
    if (started.kind != QVChildOutcome::Kind::Started)
        return text("CommandTerminalNotStarted", "The terminal %1 could not be started: %2.")
            .arg(terminal, started.reason);
    return std::nullopt;
}

std::optional<QString> CommandShortcut::describeFailure(const QVChildOutcome &outcome) const
{
    using Kind = QVChildOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Exited:
        if (outcome.exitStatus == 0)
            return std::nullopt;
        return text("CommandExitStatus", "The command ended with exit status %1.").arg(outcome.exitStatus);
    case Kind::Signalled:
        return text("CommandSignal", "The command was ended by signal %1 (%2).")
            .arg(outcome.signal)
            .arg(QString::fromLocal8Bit(strsignal(outcome.signal)));
    case Kind::Stopped:
        return text("CommandStopped", "The command was ended because its shortcut was stopped.");
    case Kind::Started:
        return std::nullopt;
    case Kind::FailedToStart:
        return text("CommandNotStarted", "The command could not be started: %1.").arg(outcome.reason);
    case Kind::Lost:
        return text("CommandLost", "The end of the command could not be learnt: %1.").arg(outcome.reason);
    }
    return std::nullopt;
}

std::optional<QString> CommandShortcut::runActionFromObject(QVActionRunner &runner)
{
    QString error;
    std::optional<QStringList> command = shellCommand(&error);
    if (command && m_data.inTerminal)
        command = terminalCommand(*command, &error);
    if (!command)
        return error;
    if (!runner.canGoRunning())
        return text("CommandStopped", "The command was ended because its shortcut was stopped.");
    if (m_data.inTerminal)
        return runInTerminal(*command);

    QVChildOutcome outcome;
    // A plain command line starts without the shell, as the shell would have started it: the
    // same arguments, environment and working folder. Only a program that cannot be started goes
    // on to the shell, which says why as the user knows it (or runs a script without "#!").
    const std::optional<QStringList> words = m_data.action == CommandShortcutData::kModelText
        ? CommandShortcutData::wordsWithoutShell(m_data.source)
        : std::nullopt;
    // The log line waits until the program is on its way: writing it costs more than starting it.
    auto logStart = [this](const QStringList &arguments, const char *how) {
        return [this, &arguments, how] {
            qCDebug(lcCommand, "CommandShortcut run: %s runs %s%s", qPrintable(nameValue()),
                qPrintable(arguments.join(QLatin1Char(' '))), how);
        };
    };
    if (words) {
        QVChildProcess::Options options;
        options.pwd = pwdOfShell();
        options.started = logStart(*words, " without a shell");
        outcome = QVChildProcess::run(*words, runner, options);
    }
    if (!words || outcome.kind == QVChildOutcome::Kind::FailedToStart) {
        QVChildProcess::Options options;
        options.started = logStart(*command, "");
        outcome = QVChildProcess::run(*command, runner, options);
    }
    // The output is not the action's result; it only helps to find out why a command misbehaves.
    if (outcome.outputSize > 0)
        qCDebug(lcCommand, "CommandShortcut run: output of %s (%lld bytes%s):\n%s", qPrintable(nameValue()),
            outcome.outputSize, outcome.outputSize > outcome.output.size() ? ", the beginning" : "",
            outcome.output.constData());
    return describeFailure(outcome);
}

} // namespace

std::shared_ptr<QVAction> CommandShortcutClass::createInstance() const
{
    return std::make_shared<CommandShortcut>();
}

QOVA_REGISTER_PLUGIN(CommandShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<CommandShortcutClass>());
}
