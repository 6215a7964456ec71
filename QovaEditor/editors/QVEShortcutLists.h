#pragma once

#include "QVEEditingList.h"

#include <QString>
#include <functional>
#include <memory>

class QMimeData;
class QVAuxObject;

/// The pasteboard types of the editing windows' rows: references, as the tables copy, cut and
/// drag them.
namespace QVERefPasteboard {
inline const QString kCutActionType = QStringLiteral("QVCutActionPboardType");
inline const QString kCutActionKey = QStringLiteral("QVCutActionDicts");
inline const QString kLauncherRefType = QStringLiteral("QVLauncherRefPboardType");
inline const QString kLauncherRefKey = QStringLiteral("QVLauncherRefDicts");
inline const QString kContextRefType = QStringLiteral("QVContextRefPboardType");
inline const QString kContextRefKey = QStringLiteral("QVContextRefDicts");
} // namespace QVERefPasteboard

/// A list of references to actions, launchers or contexts of an editing window: the objects
/// are the stores' (as QVAuxObject), found by ID. The same class serves the launchers and the
/// contexts of every editing window that has them; the actions list adds its own columns.
///
/// As the table's model it shows an "active" check box (a click flips it without undo) and the
/// object's name with its icon, and it drags and drops: rows leave as references under the
/// kind's reference type; a drop of those references from the same table moves the rows (copies
/// them when the drag copies), from anywhere else copies them; a drop of whole objects (the
/// library's type) adds them with new references. Launchers and contexts are never listed twice:
/// those already listed only select their rows.
class QVEAuxRefList : public QVEEditingList
{
    Q_OBJECT
public:
    struct Kind
    {
        Keys keys;
        Titles titles;
        /// Copy and drop titles of references ("AnnulerCopierLanceur", ...), paste and cut.
        TitleKey copyOne, copyMany, pasteOne, pasteMany, cut;
        /// Reference type and key; whole-object type and key.
        QString refType, refKey, objectType, objectKey;
        /// The store's object of that ID; null when none.
        std::function<std::shared_ptr<QVAuxObject>(quint32 id)> objectWithID;
        /// A new reference for a whole-object dictionary.
        std::function<QVariantMap(const QVariantMap &dictionary)> newReference;
        /// Whether an object may be listed more than once (actions).
        bool allowsDuplicates = false;
        /// The name of a whole-object dictionary ("contextname"), when the dictionary names it;
        /// empty: the store's object's name.
        QString dictionaryNameKey;
    };
    static Kind launchersKind();
    static Kind contextsKind();

    explicit QVEAuxRefList(const Kind &kind, QObject *parent = nullptr);
    const Kind &kind() const { return m_kind; }
    std::shared_ptr<QVAuxObject> auxAt(int row) const { return objectAt<QVAuxObject>(row); }

    // ---- Clipboard ----
    /// Copies and removes the selected rows; the step is titled with the selected row's name.
    bool cutSelected();
    /// Whether the data holds one of the kind's types.
    bool canPaste(const QMimeData *data) const;
    /// Pastes references (first) or whole objects after the selected row; false when nothing
    /// was added.
    bool paste(const QMimeData *data);
    /// The rows of a pasteboard, references or whole objects (real), never listed ones twice
    /// unless the kind allows it; inserted at row with the given titles.
    bool insertFromMimeData(const QMimeData *data, int row, bool pasting);

    // ---- Item model ----
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    bool canDropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) const override;
    bool dropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;

    /// The columns: "active" and "name" first; the actions list adds its own after them.
    enum Column { ActiveColumn, NameColumn, FirstOwnColumn };
    /// The column's identifier ("active", "name", "step", ...).
    virtual QString columnIdentifier(int column) const;

Q_SIGNALS:
    /// A drop of whole objects arrived (the window comes to the front).
    void objectsDropped();

protected:
    std::shared_ptr<void> objectOfReference(const QVariantMap &reference) const override;
    QVariantMap referenceOfDictionary(const QVariantMap &dictionary) const override;
    QString nameOfObject(const std::shared_ptr<void> &object, const QVariantMap &reference) const override;
    QString nameOfWholeDictionary(const QVariantMap &dictionary) const override;

private:
    Kind m_kind;
};

/// The actions list of a shortcut editor: the step, repeat, pause and result columns, the
/// duplicate command, the run and result parameters of a row.
class QVEActionRefList : public QVEAuxRefList
{
    Q_OBJECT
public:
    enum ActionColumn { StepColumn = FirstOwnColumn, RepeatColumn, PauseColumn, SuccessColumn, FailureColumn };
    static Kind actionsKind();

    explicit QVEActionRefList(QObject *parent = nullptr);

    /// The row's text in the "repeat" column: "Infini", "1 Fois", "n Fois".
    static QString repeatText(const QVariantMap &runParams);
    /// The row's text in the "pause" column: "0.0 Seconde".
    static QString pauseText(const QVariantMap &runParams);
    /// What a double-click in the column does: the parameters panel, the action's editor, or
    /// nothing.
    enum class DoubleClick { Parameters, EditAction, Nothing };
    static DoubleClick doubleClickOfColumn(int column);

    /// Replaces the rows' actions by stored copies, keeping each row's flag and parameters
    /// (the store's own undo step; none here).
    void substituteWithCopies(const QList<int> &rows);
    /// The panel for the row's run and result parameters; not undoable. False when cancelled
    /// or outside the list.
    bool editRunResultParametersAt(int row);

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QString columnIdentifier(int column) const override;
};
