#pragma once

#include "QVERowMove.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractItemView;
class QMimeData;

namespace qova {
class UndoManager;
}

/// One list of an editing window (the actions, launchers and contexts of a shortcut, the items
/// of a menu or palette, the rules of a context) as two parallel arrays: the reference
/// dictionaries the edited object stores, and the objects they name. Row i of the table shows
/// reference i with object i; both arrays always have the same count and never hold an empty
/// entry. References are replaced, never changed in place.
///
/// It is the table's item model: every change reaches the view as inserted, removed or changed
/// rows, never as a reset. The three changes (add, remove, move) are undoable steps on the
/// edited object's undo manager (setUndoManager), each registering its inverse tagged with the
/// list, so closing the window (or destroying the list) drops them all. After each step the
/// rows the step names are selected in the attached view (setView).
///
/// Stale data: a reference (or a whole-object dictionary) whose object the store no longer
/// holds is never inserted. It is left out with a log line, the other rows of the step go in,
/// and the step's inverse undoes exactly what went in. A row outside the list is logged and
/// answers nothing; it never aborts.
///
/// A subclass says how references find their objects (objectOfReference, objectOfDictionary,
/// referenceOfDictionary) and what the columns show (columnCount, data). A list without
/// objects (context rules) leaves objectOfReference as it is: every reference then stands for
/// itself.
///
/// Main thread only.
class QVEEditingList : public QAbstractTableModel
{
    Q_OBJECT
public:
    /// A localized undo title (or other text): the key's format with "%1"... filled, the
    /// default format when the key has no text.
    using Formatter = std::function<QString(const QString &key, const QString &defaultFormat, const QStringList &)>;
    struct TitleKey
    {
        QString key;
        QString defaultFormat;
    };
    /// The undo titles of the list's own steps: one row (takes the object's name) and several
    /// rows (takes their number).
    struct Titles
    {
        TitleKey addOne, addMany;
        TitleKey removeOne, removeMany;
        TitleKey moveOne, moveMany;
    };
    /// How the list reads its dictionaries.
    struct Keys
    {
        /// The object's ID in a reference ("cutactionID", "cutlauncherID", "cutcontextID").
        QString referenceID;
        /// The active flag of a reference ("cutactionactive"...); empty when it has none.
        QString referenceActive;
        /// The object's ID in a whole-object dictionary ("actionID", "launcherID", "contextID").
        QString objectID;
    };

    QVEEditingList(const Keys &keys, const Titles &titles, QObject *parent = nullptr);
    ~QVEEditingList() override;

    // ---- Set-up ----
    /// The undo manager of the edited object; the list's steps are registered there. Null: the
    /// steps are done but not undoable.
    void setUndoManager(qova::UndoManager *undoManager);
    qova::UndoManager *undoManager() const;
    /// The table that shows the list: it gets the selection after each step.
    void setView(QAbstractItemView *view);
    QAbstractItemView *view() const;
    /// Localizes the titles (default: the default formats).
    void setFormatter(Formatter formatter);
    /// Fills the list with references (the window's working copy): no undo, stale references
    /// left out.
    void setReferences(const QVariantList &references);
    /// Drops the list's steps from the undo manager (the window closes).
    void dropUndoSteps();

    // ---- Queries ----
    int count() const { return int(m_references.size()); }
    /// The references as the list holds them now, in order (the value written back at OK).
    QVariantList references() const;
    /// Empty (logged) for a row outside the list.
    QVariantMap referenceAt(int row) const;
    std::shared_ptr<void> objectAt(int row) const;
    template<typename T>
    std::shared_ptr<T> objectAt(int row) const
    {
        return std::static_pointer_cast<T>(objectAt(row));
    }
    /// The first row whose reference names the ID; -1 when none. A list whose rows name objects
    /// of several kinds answers for the kind that substitutions and "listed once" concern.
    int indexOfID(quint32 id) const { return indexOfIDFrom(id, 0); }
    /// The same from a row on.
    virtual int indexOfIDFrom(quint32 id, int from) const;
    /// The ID a reference names (0 when it has none).
    virtual quint32 idOfReference(const QVariantMap &reference) const;
    quint32 idOfDictionary(const QVariantMap &dictionary) const;
    /// The view's selected row (its current row when selected, else the last selected row);
    /// -1 when none or without a view.
    int selectedRow() const;
    /// The view's selected rows, ascending.
    QList<int> selectedRows() const;
    /// The name shown for a reference's object in titles; empty when the object is gone.
    QString nameOfReference(const QVariantMap &reference) const;
    QString nameOfDictionary(const QVariantMap &dictionary) const;
    /// Formats with the list's formatter.
    QString format(const TitleKey &title, const QStringList &arguments) const;

    // ---- Primitives: no undo, no selection ----
    /// Inserts the reference and its object at the row; false (logged) when its object is gone
    /// or the row lies outside 0 ... count.
    bool insertReference(const QVariantMap &reference, int row);
    /// Inserts the object of a whole-object dictionary with a new reference made for it.
    bool insertDictionary(const QVariantMap &dictionary, int row);
    /// Replaces the reference of a row (its object stays); false (logged) outside the list.
    bool replaceReference(int row, const QVariantMap &reference);
    /// Replaces both of a row; false (logged) outside the list or with a null object.
    bool replaceRow(int row, const QVariantMap &reference, const std::shared_ptr<void> &object);

    // ---- Undoable steps ----
    /// Inserts the i-th dictionary at the i-th row (rows read on the growing list; rows left
    /// by stale dictionaries close up), whole-object dictionaries when real. Selects the rows
    /// and then row selectAfter. Titles "add" unless isUndo. Returns the rows inserted.
    QList<int> addEntries(
        const QVariantList &dictionaries, bool real, const QList<int> &rows, int selectAfter, bool isUndo = false);
    /// Removes the rows (any order; outside rows logged and skipped); selects selectAfter,
    /// lowered by the rows removed above it and kept inside the list. Titles "remove" unless
    /// isUndo. Returns the references removed, in ascending row order.
    QVariantList removeEntries(const QList<int> &rows, int selectAfter, bool isUndo = false);
    /// The row move (QVERowMove); selects the moved rows. Titles "move" unless isUndo. False
    /// (logged, nothing changed) when the move does not fit the list.
    bool moveEntries(const QVERowMove &move, bool isUndo = false);
    /// Names the step just registered (cut, paste and copy titles replace the list's own).
    void setUndoTitle(const QString &title);

    // ---- Steps built on them ----
    /// Removes the selected rows (nothing without a selection); selects after the selected row.
    bool removeSelectedEntries();
    /// The row's active flag, read as setActiveColumn() says (a missing flag reads false).
    bool isActiveAt(int row) const;
    /// Flips the active flag of a row (a missing flag reads false); not undoable. False
    /// (logged) outside the list.
    bool invertActiveAt(int row);
    /// Flips every selected row's flag; false when none is selected.
    bool invertActiveOfSelected();
    /// Selects the row alone and scrolls to it; a row outside the list is ignored.
    void selectRow(int row);
    /// Removes, as one undoable step, every row whose object the store no longer holds;
    /// selects after the selected row. Returns the number removed.
    int removeStaleEntries();
    /// Every row that names oldID is removed, and when a replacement dictionary is given, its
    /// object takes the same row with a new reference (two undoable steps per row). Returns
    /// the rows touched.
    QList<int> substitute(quint32 oldID, const QVariantMap &replacement = {});
    /// The dictionaries not listed yet (by ID); the rows of those listed are selected, in
    /// order. For paste and drop of launchers and contexts, which are never listed twice.
    QVariantList withoutListed(const QVariantList &dictionaries, bool real);

    // ---- The rows on the pasteboard and in drags ----
    /// The pasteboard type the rows' references travel under, as one property-list dictionary
    /// {key: [references]}; empty when the list has none.
    QString pasteboardType() const { return m_pasteboardType; }
    QString pasteboardKey() const { return m_pasteboardKey; }
    /// The references of the rows, in the given order (rows out of range are left out).
    QVariantList entriesAt(const QList<int> &rows) const;
    /// The entries as pasteboard data of this list's type.
    QMimeData *mimeDataWithEntries(const QVariantList &entries) const;
    QMimeData *mimeDataOfRows(const QList<int> &rows) const { return mimeDataWithEntries(entriesAt(rows)); }
    /// The entries a pasteboard holds in this list's type; nullopt (and a log line) when it holds
    /// none or damaged data. Elements that are not dictionaries are left out.
    std::optional<QVariantList> entriesFromMimeData(const QMimeData *data) const;
    /// Copies the selected rows' references; false without a selection.
    bool copySelected();
    /// The rows of the last drag that started in this list.
    const QList<int> &draggedRows() const { return m_dragged; }

    // ---- Item model ----
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// A drag of the rows the indexes touch, in row order, marked as this list's own.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    /// Rows go only through the list's steps. After a drag that moved rows within the list, the
    /// view "removes" the dragged rows (removeRows, or cells cleared with an empty value through
    /// setData): that changes nothing, the move has already put them in place.
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;
    /// Rows drag and take drops; the active column's cells are check boxes.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Only the active column's check box, clicked, flips the row's flag; an empty value (a view
    /// clearing dragged cells) changes nothing.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    /// A step added rows (count of rows that went in), removed rows or moved rows: the owner
    /// updates its buttons and icons.
    void entriesAdded(int count);
    void entriesRemoved(int count);
    void entriesMoved();
    /// A reference changed without undo (active flag, parameters).
    void referenceChanged(int row);

protected:
    /// The object a reference names; null when the store no longer holds it. The default: a
    /// list without objects, where each reference stands for itself.
    virtual std::shared_ptr<void> objectOfReference(const QVariantMap &reference) const;
    /// The object of a whole-object dictionary (by its ID); null when gone. Default: the
    /// object of referenceOfDictionary().
    virtual std::shared_ptr<void> objectOfDictionary(const QVariantMap &dictionary) const;
    /// A new reference for a whole-object dictionary (active, default parameters).
    virtual QVariantMap referenceOfDictionary(const QVariantMap &dictionary) const;
    /// The object's name for titles.
    virtual QString nameOfObject(const std::shared_ptr<void> &object, const QVariantMap &reference) const;
    /// A whole-object dictionary's name for titles (default: its object's name).
    virtual QString nameOfWholeDictionary(const QVariantMap &dictionary) const;

    void applySelection(const QList<int> &rows, int current);

    /// Sets the pasteboard type and key of the rows (subclasses, once).
    void setPasteboard(const QString &type, const QString &key);
    /// The row a drop lands at: above the row it is dropped on, at the end below the last row.
    int dropRowOf(int row, const QModelIndex &parent) const;
    /// Whether a drop is a drag of this list's own rows moving them: then moveDroppedRows().
    bool isOwnMove(const QMimeData *data, Qt::DropAction action) const;
    /// Moves the rows of this list's drag above the drop row, as one step.
    bool moveDroppedRows(int dropRow);

    /// How a stored flag reads ("YES", 1, true...).
    using FlagReader = bool (*)(const QVariant &value);
    /// The column that shows each row's active flag as a check box, and how the flag reads.
    void setActiveColumn(int column, FlagReader readFlag);
    /// The cell of the active flag's check box: its state, and "active" or "inactive" read out.
    QVariant activeCell(int row, int role) const;

private:
    void registerInverse(std::function<void()> inverse);

    Keys m_keys;
    Titles m_titles;
    Formatter m_formatter;
    QPointer<qova::UndoManager> m_undoManager;
    QPointer<QAbstractItemView> m_view;
    QVariantList m_references;
    std::vector<std::shared_ptr<void>> m_objects;
    QString m_pasteboardType;
    QString m_pasteboardKey;
    mutable QList<int> m_dragged;
    int m_activeColumn = -1;
    FlagReader m_readFlag = nullptr;
};
