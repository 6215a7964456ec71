/*
 * Builds the data, names and images of sound actions, and makes new actions from scratch or from
 * pasteboard files. The category steers it: 1 carries a path and its reference, 2 only the model,
 * and 0 gives empty data and no name. Both ways of making an action end in newData(), which gives
 * them the same layout.
 */
#include "SoundShortcutData.h"

#include "SoundFolders.h"

#include <QVAction.h>
#include <QVNameSuggestion.h>
#include <QVPasteboardFiles.h>

#include <QFileInfo>

int SoundShortcutData::categoryOfAction(int model)
{
    switch (model) {
    case 1:
        return 1;
    case 10:
    case 11:
    case 12:
    case 14:
        return 2;
    default:
        return 0;
    }
}

QVariantMap SoundShortcutData::dataForAction(int model, const QString &path)
{
    switch (categoryOfAction(model)) {
    case 1:
        // The host is asked for a reference only when there is a path; an action made by
        // newDataForAction() has none yet and gets empty bytes.
        return {{"Action", model}, {"Path", path},
            {"FSRef", path.isEmpty() ? QByteArray() : QVAction::host()->FSRefForPath(path)}};
    case 2:
        return {{"Action", model}};
    default:
        return {};
    }
}

SoundShortcutClass::SoundShortcutClass()
    : QVActionClass(QStringLiteral("SoundShortcut"), QStringLiteral("QVAction"))
{
}

QString SoundShortcutClass::nameOfImageForModelID(int model) const
{
    switch (model) {
    case 1:
        return QStringLiteral("sound.tiff");
    case 10:
    // Model 14 has no image of its own and shares the one of model 10.
    case 14:
        return QStringLiteral("soundup.png");
    case 11:
        return QStringLiteral("sounddown.png");
    case 12:
        return QStringLiteral("soundmute.png");
    default:
        return {};
    }
}

QString SoundShortcutClass::nameForAction(int model, const QString &path) const
{
    const auto english = [model] {
        switch (model) {
        case 1:
            return "Play %1";
        case 10:
            return "Volume Up";
        case 11:
            return "Volume Down";
        case 12:
            return "Mute";
        // Reached by model 14 alone, since unhandled models return before this is called.
        default:
            return "Volume";
        }
    };
    const int category = SoundShortcutData::categoryOfAction(model);
    if (category == 0)
        return {};
    const QString format = localizedString(QStringLiteral("ActionName%1").arg(model), QString::fromLatin1(english()));
    // Only the file model's text has a place for a name: "/a/bell.ogg" gives "Play bell", and an
    // empty path leaves the place blank.
    return category == 1 ? format.arg(path.isEmpty() ? QString() : QFileInfo(path).completeBaseName()) : format;
}

QVariantMap SoundShortcutClass::newData(int model, const QString &path, bool suggest) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), SoundShortcutData::dataForAction(model, path));
    if (suggest && SoundShortcutData::categoryOfAction(model) != 0)
        dict.insert(QStringLiteral("actionname"), nameForAction(model, path));
    return dict;
}

QVariantMap SoundShortcutClass::newDataForAction(int model) const
{
    return newData(model, QString(), QVSuggestNameForNew());
}

std::optional<QStringList> SoundShortcutClass::pasteboardTypes() const
{
    return QStringList {QVPasteboardFiles::filesType()};
}

QList<int> SoundShortcutClass::modelsIDForPasteboard(const QMimeData *pasteboard) const
{
    const QStringList files = QVPasteboardFiles::files(pasteboard);
    // Without this test an empty pasteboard would pass the loop below and be offered as a sound.
    if (files.isEmpty())
        return {};
    for (const QString &file : files) {
        // One file that is not a sound refuses the whole set.
        if (!SoundFolders::isSoundFile(QVAction::host()->targetPath(file)))
            return {};
    }
    return {SoundShortcutData::kModelFile};
}

QVariantList SoundShortcutClass::newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const
{
    if (model != SoundShortcutData::kModelFile)
        return {};
    // Asked once, so all actions of one paste are named, or left unnamed, alike.
    const bool suggest = QVSuggestNameForNew();
    QVariantList actions;
    // Each file as given, not followed through links.
    for (const QString &file : QVPasteboardFiles::files(pasteboard))
        actions << newData(model, file, suggest);
    return actions;
}
