#pragma once

#include "QVEMainObject.h"
#include "QVEObjectEditing.h"
#include "QVObjectFiles.h"

#include <QImage>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QVAction;
class QVEShortcutEditor;

/// The editor's model of one shortcut: a named, ordered list of action references, with the
/// launchers that start it, the contexts in which it is active, its run parameters and its icon.
///
/// Shortcut dictionary: "cutID" (quint32), "cutname", "cutimage" (TIFF data, empty = no own
/// icon), "cutactions" ({"cutactionID", "cutactionactive", "cutactionrunparams",
/// "cutactionresultparams"}), "cutlaunchers" ({"cutlauncherID", "cutlauncheractive"}),
/// "cutcontexts" ({"cutcontextID", "cutcontextactive"}), "cutrunparams" ({"runrepeatnum",
/// "runrepeatpause"}) and "cuteditorrect". Keys the editor does not know are kept as read.
///
/// The shortcut is in the linked-object list of every action, launcher and context it refers
/// to (found by ID in their stores), once per reference; menus and palettes that show it link
/// themselves to it.
///
/// Main thread only.
class QVShortcut : public QVEMainObject,
                   public QVEObjectEditing<QVEShortcutEditor>,
                   public std::enable_shared_from_this<QVShortcut>
{
public:
    /// Reads the dictionary and links the shortcut to the objects it names.
    static std::shared_ptr<QVShortcut> shortcutWithDictionaryInEditor(const QVariantMap &dictionary);
    ~QVShortcut() override;
    QVShortcut(const QVShortcut &) = delete;
    QVShortcut &operator=(const QVShortcut &) = delete;

    // ---- Class ----
    static int objectIndex() { return 4; }
    static QString newNameValue();
    static quint32 nextShortcutID();
    static quint32 currentShortcutID();
    static void setNextShortcutID(quint32 id);
    static void setRunParamsDict(const QVariantMap &params);
    static void setActionsRunParamsDict(const QVariantMap &params);
    static void setActionsResultParamsDict(const QVariantMap &params);
    static void setCopyActions(bool on);
    static bool copyActions();
    static QVariantMap newRunParams();
    static QVariantMap newActionsRunParams();
    static QVariantMap newActionsResultParams();
    /// {"cutactionID", "cutactionactive": true, the default run and result parameters}.
    static QVariantMap newActionRefDictWithActionDict(const QVariantMap &action);
    static QImage defaultIcon();
    /// New shortcut dictionaries, each taking the next ID.
    static QVariantMap newData();
    static QVariantMap newDataWithActionsDict(const QVariantList &actions);
    static QVariantMap newDataWithActionsDictContextsDict(const QVariantList &actions, const QVariantList &contexts);
    static QVariantMap newDataWithContextsDict(const QVariantList &contexts);
    static QVariantMap newDataWithLaunchersDict(const QVariantList &launchers);

    // ---- Fields ----
    QVariantMap dictValue() const override { return m_dict; }
    quint32 IDValue() const override { return m_id; }
    bool IDIsEqual(quint32 id) const { return m_id == id; }
    QString nameValue() const override { return m_name; }
    void setNameValue(const QString &name);
    QImage imageValue() const { return m_image; }
    QImage imageValueWithSize(int size) const;
    void setImageValue(const QImage &image);
    QVariantList actionsDictArray() const { return m_actions; }
    QVariantList launchersDictArray() const { return m_launchers; }
    QVariantList contextsDictArray() const override { return m_contexts; }
    /// Replace a reference array: unlink from the old references' objects, link to the new.
    void setActionsDictArray(const QVariantList &references);
    void setLaunchersDictArray(const QVariantList &references);
    void setContextsDictArray(const QVariantList &references);
    QVariantMap runParametersDict() const { return m_runParams; }
    void setRunParametersDict(const QVariantMap &params);
    QRectF editorRect() const { return m_editorRect; }
    void setEditorRect(const QRectF &rect);
    bool isNew() const { return m_isNew; }
    void setIsNew(bool isNew) { m_isNew = isNew; }

    // ---- Users (menus and palettes) ----
    const QVELinkedObjects &linkedObjects() const { return m_linked; }
    bool isUsed() const { return !m_linked.isEmpty(); }
    void addLinkedObject(QVLinkingObject *object) { m_linked.add(object); }
    void removeLinkedObject(QVLinkingObject *object) { m_linked.remove(object); }
    bool isLinkedToObject(const QVLinkingObject *object) const { return m_linked.contains(object); }

    // ---- References ----
    /// The first action reference at or after start naming the dictionary's "actionID"; -1 when
    /// none.
    int indexOfActionWithDict(const QVariantMap &action, int start) const;
    void replaceActionDict(const QVariantMap &oldAction, const QVariantMap &newAction) override;
    void replaceLauncherDict(const QVariantMap &oldReference, const QVariantMap &newReference) override;
    void replaceContextDict(const QVariantMap &oldReference, const QVariantMap &newReference) override;
    /// Drops at most one reference per object (nothing while the editor is open).
    void removeAuxObjects(const QList<QVAuxObject *> &objects) override;
    void addAuxObjects(const QList<QVAuxObject *> &objects) override;
    /// Makes the actions, launchers or contexts (kind) that the references name count the
    /// shortcut among their users once per reference again: those with the given IDs, or all
    /// when none are given. An object given back by undo or a reload comes back without users.
    void settleLinks(QVObjectFiles::Kind kind, const QSet<quint32> &ids = {});

    // ---- Deletion ----
    /// Only a shortcut that no menu or palette uses; asking shows why not.
    bool canDeleteWithMessage(bool ask);
    /// Unlinks from actions, launchers and contexts; with aux, deletes the actions and
    /// launchers that nothing else uses.
    void willDeleteWithAuxObjects(bool aux);
    /// What willDeleteWithAuxObjects does but the deletion of the other objects: with aux, the
    /// IDs of the actions and launchers it names are added to the lists, for the caller to delete
    /// in one batch (those that something else still uses stay).
    void unlinkForDeletion(bool aux, QList<quint32> &actionIDs, QList<quint32> &launcherIDs);

    // ---- List values ----
    QString linkNameValue() const;
    QString commandsValue() const;
    QImage commandsImageValue(int size = 16) const;
    QString contextsValue() const;
    QImage contextsImageValue() const;
    QString launchersValue() const;
    QImage launchersImageValue() const;
    /// The columns of the shortcuts list, in this order.
    enum ListColumn : int { NameColumn, CommandsColumn, LaunchersColumn, LinksColumn };
    static const std::vector<QVEListColumn> &listColumns();
    QVEListCell listCell(int column, bool withImage = true) const override;
    /// The key code value of the first hot-key launcher.
    std::optional<int> keycodeNumOfLauncher() const;

    // ---- Editing ----
    void editInEditor(const std::shared_ptr<QVEShortcutEditor> &editor);
    void releaseEditor();
    bool isEditing() const override { return bool(m_editor); }
    /// The stored dictionary, with the open editor's run parameters and action references.
    QVariantMap editedDictValue() const;
    bool editorWantKeyEvent();
    void editorKeyEvent(QKeyEvent *event);

    // ---- Test ----
    /// {"exportedshortcuts": the dictionary, "exportedactions": the actions it names} as the
    /// engine's tester reads it.
    QVariantMap testPayload() const;
    /// Sends the test to the engine (an alert when the engine does not run).
    void test();
    void testEditedObject() { test(); }

private:
    QVShortcut() = default;
    void read(const QVariantMap &dictionary);
    void linkReferences(const QVariantList &references, int kind, bool link);
    /// Tells the lists, when the shortcut is in its store.
    void changed() const;

    QVariantMap m_dict;
    quint32 m_id = 0;
    QString m_name;
    QImage m_image;
    QVariantList m_actions;
    QVariantList m_launchers;
    QVariantList m_contexts;
    QVariantMap m_runParams;
    QRectF m_editorRect;
    QVELinkedObjects m_linked;
    bool m_isNew = false;
};
