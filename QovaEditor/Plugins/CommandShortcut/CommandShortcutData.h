#pragma once

#include <QVActionClass.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

/// The parameters of a command action ("actiondata"), shared by both halves of the family.
/// Model 1 runs the command text "Source"; model 2 runs the text of the file "Path" (with its
/// file reference "FSRef"); both may ask to run in a terminal window ("InTerminal").
struct CommandShortcutData
{
    static constexpr int kFamily = 1010;
    static constexpr int kModelText = 1;
    static constexpr int kModelFile = 2;

    int action = 0;
    QString source;
    QString path;
    QByteArray fsRef;
    bool inTerminal = false;

    /// Reads the keys of the model's category; wrong types read as empty and are listed in
    /// problems.
    static CommandShortcutData fromActionData(const QVariantMap &data, QStringList *problems = nullptr);

    /// 1 for model 1, 2 for model 2, 0 for any other.
    static int categoryOfAction(int model);
    /// The action data of a new action of the model with that command text or command file.
    static QVariantMap dataForAction(int model, const QString &commandText, const QString &commandFile);

    /// Where the command file is now: the stored path when something is there, else where the
    /// file reference leads, else the stored path.
    QString bestPath() const;

    /// The words of a command text that holds nothing a shell would interpret: words of plain
    /// characters (letters, digits and "_-.,/:+@%", "=" after the first word) between blanks,
    /// the first word naming no builtin or reserved word of the shell. The program they name
    /// then gets the arguments the shell would give it. nullopt for any other text, which only
    /// the shell can run.
    static std::optional<QStringList> wordsWithoutShell(const QString &text);
};

/// The class operations of the command family, the same in both halves. Each half supplies
/// createInstance() with its own CommandShortcut.
class CommandShortcutClass : public QVActionClass
{
public:
    CommandShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return CommandShortcutData::kFamily; }
    QList<int> modelsID() const override;
    int categoryOfAction(int model) const override { return CommandShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
    /// Text and files: text gives model 1; local files whose targets are all text files give
    /// models 1 (their text) and 2 (the file itself); anything else nothing.
    std::optional<QStringList> pasteboardTypes() const override;
    QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const override;
    QVariantList newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const override;

    /// The suggested name: "ActionName1", or "ActionName2" with the file's name without its
    /// extension; empty for any other model.
    QString nameForActionCommandFile(int model, const QString &commandFile) const;
};
