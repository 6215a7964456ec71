/*
 * Translates between the stored map of a command action and its typed fields, and builds new
 * actions from a model number, dropped files or pasted text. The model number steers this: it
 * picks the keys read or written, the name proposed and the pasteboard content accepted. New maps
 * come from dataForAction(), whose keys fromActionData() reads back, so the two must change
 * together. For a paste, modelsIDForPasteboard() decides which models fit, and
 * newDatasWithPasteboardForAction() repeats that test before building anything. A separate
 * splitter tells whether a command text can do without a shell.
 */
#include "CommandShortcutData.h"

#include <QVAction.h>
#include <QVActionData.h>
#include <QVDroppedFiles.h>
#include <QVNameSuggestion.h>

#include <QFileInfo>
#include <QMimeData>
#include <QSet>
#include <QUrl>

namespace {
const QString kAction = QStringLiteral("Action");
const QString kSource = QStringLiteral("Source");
const QString kPath = QStringLiteral("Path");
const QString kFSRef = QStringLiteral("FSRef");
const QString kInTerminal = QStringLiteral("InTerminal");
} // namespace

CommandShortcutData CommandShortcutData::fromActionData(const QVariantMap &data, QStringList *problems)
{
    const QVActionData reader(data, problems);
    CommandShortcutData d;
    d.action = int(reader.integer(kAction));
    switch (categoryOfAction(d.action)) {
    case 1:
        d.source = reader.string(kSource);
        d.inTerminal = reader.boolean(kInTerminal);
        break;
    case 2:
        d.path = reader.string(kPath);
        d.fsRef = reader.data(kFSRef);
        d.inTerminal = reader.boolean(kInTerminal);
        break;
    // An unknown model, say 7, keeps its number in action while the other fields stay at their
    // defaults and none of their keys is read.
    default:
        break;
    }
    return d;
}

int CommandShortcutData::categoryOfAction(int model)
{
    // For models 1 and 2 the category equals the model number; the editor half relies on this when
    // it compares a category with kModelText or kModelFile.
    return model == kModelText ? 1 : model == kModelFile ? 2 : 0;
}

QVariantMap CommandShortcutData::dataForAction(int model, const QString &commandText, const QString &commandFile)
{
    switch (model) {
    case kModelText:
        return {{kAction, kModelText}, {kSource, commandText}, {kInTerminal, false}};
    case kModelFile:
        // An empty file gets an empty reference without asking the host; newDataForAction() starts
        // a file action this way.
        return {{kAction, kModelFile}, {kPath, commandFile},
            {kFSRef, commandFile.isEmpty() ? QByteArray() : QVAction::host()->FSRefForPath(commandFile)},
            {kInTerminal, false}};
    default:
        return {};
    }
}

QString CommandShortcutData::bestPath() const
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        return path;
    if (!fsRef.isEmpty()) {
        const QString moved = QVAction::host()->pathForFSRef(fsRef);
        if (!moved.isEmpty())
            return moved;
    }
    // Nothing was found, so the result may be empty or name a file that does not exist; callers
    // must still check it.
    return path;
}

CommandShortcutClass::CommandShortcutClass()
    : QVActionClass(QStringLiteral("CommandShortcut"), QStringLiteral("QVAction"))
{
}

QList<int> CommandShortcutClass::modelsID() const
{
    return {CommandShortcutData::kModelText, CommandShortcutData::kModelFile};
}

QString CommandShortcutClass::nameOfImageForModelID(int model) const
{
    return CommandShortcutData::categoryOfAction(model) ? QStringLiteral("command.tiff") : QString();
}

QString CommandShortcutClass::nameForActionCommandFile(int model, const QString &commandFile) const
{
    switch (model) {
    case CommandShortcutData::kModelText:
        return localizedString(QStringLiteral("ActionName1"));
    case CommandShortcutData::kModelFile:
        // completeBaseName() cuts at the last dot only, so /x/build.old.sh gives "build.old"; with
        // no file the placeholder is filled with empty text.
        return localizedString(QStringLiteral("ActionName2"))
            .arg(commandFile.isEmpty() ? QString() : QFileInfo(commandFile).completeBaseName());
    default:
        return QString();
    }
}

QVariantMap CommandShortcutClass::newDataForAction(int model) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), CommandShortcutData::dataForAction(model, QString(), QString()));
    const QString name = nameForActionCommandFile(model, QString());
    // An unknown model has an empty name, so it gets no proposed name, and its action data is an
    // empty map.
    if (QVSuggestNameForNew() && !name.isEmpty())
        dict.insert(QStringLiteral("actionname"), name);
    return dict;
}

std::optional<QStringList> CommandShortcutClass::pasteboardTypes() const
{
    return QStringList {QStringLiteral("text/plain"), QStringLiteral("text/uri-list")};
}

QList<int> CommandShortcutClass::modelsIDForPasteboard(const QMimeData *pasteboard) const
{
    // Files first: a file manager's drag also carries the paths as text.
    if (const auto files = QVDroppedFiles(pasteboard)) {
        const auto host = QVAction::host();
        // A single file whose target is not text rejects the whole drop; the remaining files are
        // not offered on their own.
        for (const QString &file : *files) {
            if (!host->isTextFileAtPath(host->targetPath(file)))
                return {};
        }
        return modelsID();
    }
    if (pasteboard && pasteboard->hasText())
        return {CommandShortcutData::kModelText};
    return {};
}

QVariantList CommandShortcutClass::newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const
{
    if (!modelsIDForPasteboard(pasteboard).contains(model))
        return {};
    const bool named = QVSuggestNameForNew();
    auto newAction = [&](const QString &commandText, const QString &commandFile) {
        QVariantMap dict = newDataForClass();
        dict.insert(QStringLiteral("actiondata"), CommandShortcutData::dataForAction(model, commandText, commandFile));
        if (named)
            dict.insert(QStringLiteral("actionname"), nameForActionCommandFile(model, commandFile));
        return QVariant(dict);
    };
    QVariantList actions;
    if (const auto files = QVDroppedFiles(pasteboard)) {
        const auto host = QVAction::host();
        // Each file becomes its own action: three files give three. Model 1 copies the target's
        // text now, so later changes to the file don't reach the action; model 2 keeps the dropped
        // path itself, not its target.
        for (const QString &file : *files) {
            if (model == CommandShortcutData::kModelText)
                actions << newAction(host->stringWithPath(host->targetPath(file)), QString());
            else
                actions << newAction(QString(), file);
        }
        return actions;
    }
    // Without dropped files the test at the top passes only through the hasText() branch, so here
    // the model is kModelText and the pasteboard is not null.
    actions << newAction(pasteboard->text(), QString());
    return actions;
}

std::optional<QStringList> CommandShortcutData::wordsWithoutShell(const QString &text)
{
    // The builtins and reserved words of the POSIX shell, of dash and of bash: such a first word
    // means something else to the shell than the program of that name (or there is none).
    static const QSet<QString> shellWords {QStringLiteral("."), QStringLiteral(":"), QStringLiteral("["),
        QStringLiteral("[["), QStringLiteral("]]"), QStringLiteral("alias"), QStringLiteral("bg"),
        QStringLiteral("bind"), QStringLiteral("break"), QStringLiteral("builtin"), QStringLiteral("caller"),
        QStringLiteral("case"), QStringLiteral("cd"), QStringLiteral("chdir"), QStringLiteral("command"),
        QStringLiteral("compgen"), QStringLiteral("complete"), QStringLiteral("compopt"), QStringLiteral("continue"),
        QStringLiteral("coproc"), QStringLiteral("declare"), QStringLiteral("dirs"), QStringLiteral("disown"),
        QStringLiteral("do"), QStringLiteral("done"), QStringLiteral("echo"), QStringLiteral("elif"),
        QStringLiteral("else"), QStringLiteral("enable"), QStringLiteral("esac"), QStringLiteral("eval"),
        QStringLiteral("exec"), QStringLiteral("exit"), QStringLiteral("export"), QStringLiteral("false"),
        QStringLiteral("fc"), QStringLiteral("fg"), QStringLiteral("fi"), QStringLiteral("for"),
        QStringLiteral("function"), QStringLiteral("getopts"), QStringLiteral("hash"), QStringLiteral("help"),
        QStringLiteral("history"), QStringLiteral("if"), QStringLiteral("in"), QStringLiteral("jobs"),
        QStringLiteral("kill"), QStringLiteral("let"), QStringLiteral("local"), QStringLiteral("logout"),
        QStringLiteral("mapfile"), QStringLiteral("popd"), QStringLiteral("printf"), QStringLiteral("pushd"),
        QStringLiteral("pwd"), QStringLiteral("read"), QStringLiteral("readarray"), QStringLiteral("readonly"),
        QStringLiteral("return"), QStringLiteral("select"), QStringLiteral("set"), QStringLiteral("shift"),
        QStringLiteral("shopt"), QStringLiteral("source"), QStringLiteral("suspend"), QStringLiteral("test"),
        QStringLiteral("then"), QStringLiteral("time"), QStringLiteral("times"), QStringLiteral("trap"),
        QStringLiteral("true"), QStringLiteral("type"), QStringLiteral("typeset"), QStringLiteral("ulimit"),
        QStringLiteral("umask"), QStringLiteral("unalias"), QStringLiteral("unset"), QStringLiteral("until"),
        QStringLiteral("wait"), QStringLiteral("while")};
    QStringList words;
    QString word;
    for (const QChar c : text) {
        // A run of blanks ends a word once and adds no empty ones: "ls  -l" gives "ls" and "-l".
        if (c == u' ' || c == u'\t') {
            if (!word.isEmpty())
                words << std::exchange(word, QString());
            continue;
        }
        // "=" makes an assignment of a first word; "%" is a job of "kill" or "fg", builtins.
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || QStringView(u"_-.,/:+@%").contains(c) || (c == u'=' && !words.isEmpty())
            || (c.unicode() > 0x7f && c.isLetterOrNumber());
        // One such character rejects the whole text, be it a quote, "$", "*" or a line break.
        // Since words is still empty during the first word, "A=1 make" stops at "=", while "make
        // A=1" gives two words.
        if (!plain)
            return std::nullopt;
        word += c;
    }
    if (!word.isEmpty())
        words << word;
    // Only the first word is compared, and exactly: "echo hi" is left to the shell, "/bin/echo hi"
    // is split. Empty or blank text ends here too.
    if (words.isEmpty() || shellWords.contains(words.first()))
        return std::nullopt;
    return words;
}
