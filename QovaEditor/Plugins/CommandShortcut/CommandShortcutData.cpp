#include "CommandShortcutData.h"

#include <QVAction.h>
#include <QVActionData.h>

#include <QFileInfo>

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
    default:
        break;
    }
    return d;
}

int CommandShortcutData::categoryOfAction(int model)
{
    return model == kModelText ? 1 : model == kModelFile ? 2 : 0;
}

QVariantMap CommandShortcutData::dataForAction(int model, const QString &commandText, const QString &commandFile)
{
    switch (model) {
    case kModelText:
        return {{kAction, kModelText}, {kSource, commandText}, {kInTerminal, false}};
    case kModelFile:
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
    if (QVAction::suggestNameNew() && !name.isEmpty())
        dict.insert(QStringLiteral("actionname"), name);
    return dict;
}
