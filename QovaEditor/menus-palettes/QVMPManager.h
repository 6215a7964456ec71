#pragma once

#include "QVEStore.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class QVEMenuEditor;
class QVEPaletteEditor;
class QVMenu;
class QVPalette;

/// What the menus store and the palettes store share: the objects in store order, loading and
/// saving, new objects (empty, of shortcuts, actions, contexts or launchers) opened in their
/// editing windows, paste, duplicate, delete and export with undo on the store's own undo
/// manager, and the notification after each command. Object is QVMenu or QVPalette, Editor
/// its editing window; each store gives the keys, texts and ID counter of its kind.
///
/// Main thread only.
template<typename Object, typename Editor>
class QVMPManager : public QVEStore
{
public:
    using EditorFactory = std::function<std::shared_ptr<Editor>()>;
    /// The keys, texts and class functions of one kind of object.
    struct Kind
    {
        struct Text
        {
            QString key;
            QString defaultText;
        };
        QVObjectFiles::Kind file;
        /// The store's class name, the object's noun and the store's method names for log lines.
        const char *className;
        const char *noun;
        const char *insertName;
        const char *dictArrayName;
        const char *addName;
        QString idKey;
        QString nameKey;
        QString notification;
        /// Undo titles: plural, then singular.
        Text addPlural, addSingular;
        Text duplicatePlural, duplicateSingular;
        Text deletePlural, deleteSingular;
        /// The export panel's title, the alert when the export failed, and the exchange file's key.
        Text exportTitle, notExported;
        QString exportedKey;
        std::shared_ptr<Object> (*make)(const QVariantMap &dictionary);
        quint32 (*nextID)();
        quint32 (*currentID)();
        void (*setNextID)(quint32 id);
    };

    ~QVMPManager() override;

    /// How editing windows are made (the windows layer installs it; none: no window opens).
    static void setEditorFactory(EditorFactory factory);
    /// Whether an editing window can be opened (the windows layer has installed its factory).
    static bool hasEditorFactory();

    std::shared_ptr<Object> objectWithID(quint32 id) const;
    /// The object at a row of the store; null (and a log line) outside.
    std::shared_ptr<Object> objectAtRow(int row) const;
    /// Opens (or brings to the front) the editing window of each object.
    void editObjectsID(const QList<quint32> &ids);

    // ---- Paste ----
    void pastePasteboard(const QMimeData *pasteboard);
    void pasteShortcutsWithPasteboard(const QMimeData *pasteboard);
    void pasteActionsWithPasteboard(const QMimeData *pasteboard);

    // QVEStore
    QVariantList dictArrayForFile() override { return objectsDictArray(); }
    void setObjectsFromFile(const QVariantList &dictionaries) override { setObjects(dictionaries); }
    quint32 currentObjectID() const override;
    void setNextObjectID(quint32 id) override;
    quint32 nextObjectID() override;
    int objectCount() const override { return int(m_objects.size()); }
    void removeAllObjects() override;
    void addObjectDictionary(const QVariantMap &dictionary) override { addObject(dictionary); }
    void postReload() override { updateObjects(); }
    QVEMainObject *mainObjectWithID(quint32 id) const override;
    int rowOfObjectID(quint32 id) const override;
    std::optional<quint32> objectIDAtRow(int row) const override;
    QVEMainObject *mainObjectAtRow(int row) const override;
    const std::vector<QVEListColumn> &listColumns() const override;
    bool newObjectWith(Source source, const QVariantList &dictionaries,
        const std::optional<QVariantList> &contexts = std::nullopt) override;

protected:
    explicit QVMPManager(const Kind &kind);

    const std::vector<std::shared_ptr<Object>> &objects() const { return m_objects; }
    std::vector<std::shared_ptr<Object>> objectsWithContextID(quint32 contextID) const;

    // ---- Loading and saving ----
    void addObject(const QVariantMap &dictionary);
    void insertObject(const QVariantMap &dictionary, int index);
    virtual void setObjects(const QVariantList &dictionaries);
    QVariantList objectsDictArray() const;

    // ---- Commands ----
    /// Adds the objects (under new IDs with withNewID); outside undo they are new and their
    /// editing windows open.
    void addObjects(const QVariantList &dictionaries, bool withNewID, bool isUndo);
    /// After addObjects() put the objects in the store, before it registers the undo.
    virtual void didAddObjects(const std::vector<std::shared_ptr<Object>> &added) { Q_UNUSED(added); }
    /// Adds a new object's data, opens its editing window and shows it in the lists.
    void addNewObject(const QVariantMap &data);
    void duplicateObjectsID(const QList<quint32> &ids);
    /// Objects that refuse (with the message when withMessage) or are already being deleted stay.
    void deleteObjectsID(const QList<quint32> &ids, bool withMessage, bool auxObjects, bool isUndo);
    QVariantList exportDataForObjectsID(const QList<quint32> &ids) const;
    /// The exchange file's dictionary of the objects and what they use.
    QVariantMap exportFileDataForObjectsID(const QList<quint32> &ids) const;
    /// Save panel, then the exchange file; false when cancelled or the write failed (alert).
    bool exportObjectsID(const QList<quint32> &ids);
    void updateObjects();

private:
    static EditorFactory &editorFactory();

    const Kind &m_kind;
    std::vector<std::shared_ptr<Object>> m_objects;
    QVEIDIndex m_index;
};

extern template class QVMPManager<QVMenu, QVEMenuEditor>;
extern template class QVMPManager<QVPalette, QVEPaletteEditor>;
