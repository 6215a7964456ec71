#pragma once

#include "QVEMainObject.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

/// What a menu and a palette share: a dictionary kept whole (keys the object does not know,
/// and the exact types of the values it does not change, are written back as read), a name,
/// a list of items naming shortcuts and actions (and, in a menu, submenus), launcher and
/// context references and the rectangle of its editing window.
///
/// While the object exists it is among the users of each shortcut, action and submenu its
/// items name and each launcher and context it references, once per reference, active or not.
/// While its own editing window is open it leaves its references alone (see QVEMainObject).
///
/// Main thread only.
class QVMPObject : public QVEMainObject
{
public:
    /// The keys of one kind of object's dictionary and items. A kind without separators or
    /// submenus leaves their keys empty: items of those types are then kept as read, unlinked
    /// and unnamed.
    struct Keys
    {
        QString id;
        QString name;
        QString items;
        QString launchers;
        QString contexts;
        QString editorRect;
        QString itemType;
        QString itemActive;
        QString itemParams;
        QString shortcutID;
        QString actionID;
        QString submenuID;
        QString separatorLabel;
        /// The image of the lists for a first item that names nothing (empty: the null image).
        QString unnamedItemImage;
    };

    ~QVMPObject() override;
    QVMPObject(const QVMPObject &) = delete;
    QVMPObject &operator=(const QVMPObject &) = delete;

    // ---- Fields ----
    QVariantMap dictValue() const override { return m_dict; }
    quint32 IDValue() const override { return m_id; }
    bool IDIsEqual(quint32 id) const { return m_id == id; }
    QString nameValue() const override { return m_name; }
    QVariantList itemsDictArray() const { return m_items; }
    QVariantList launchersDictArray() const { return m_launchers; }
    QVariantList contextsDictArray() const override { return m_contexts; }
    QRectF editorRect() const { return m_editorRect; }
    bool isNew() const { return m_isNew; }
    void setIsNew(bool isNew) { m_isNew = isNew; }
    /// Set while the store deletes the object, so that a chain of submenus leading back to it
    /// never deletes it twice.
    bool isBeingDeleted() const { return m_beingDeleted; }

    // ---- Texts and images of the lists ----
    /// "None", the first item's link name, or "%1 and %2 items".
    QString itemsValue() const;
    QImage itemsImageValue(int size = 16) const;
    QString contextsValue() const;
    QImage contextsImageValue() const;
    QString launchersValue() const;
    QImage launchersImageValue() const;

    // ---- Setters (the editor registers their undo) ----
    void setNameValue(const QString &name);
    void setEditorRect(const QRectF &rect);
    void setLaunchersDictArray(const QVariantList &references);
    void setContextsDictArray(const QVariantList &references);

    // ---- Links ----
    void replaceActionDict(const QVariantMap &oldAction, const QVariantMap &newAction) override;
    void replaceLauncherDict(const QVariantMap &oldReference, const QVariantMap &newReference) override;
    void replaceContextDict(const QVariantMap &oldReference, const QVariantMap &newReference) override;
    /// The IDs the action (shortcut) items name, in item order.
    QList<quint32> actionItemIDs() const;
    QList<quint32> shortcutItemIDs() const;
    /// The first action item at or after start naming the action; -1 when none.
    qsizetype indexOfActionWithDict(const QVariantMap &action, qsizetype start) const;
    void addAuxObjects(const QList<QVAuxObject *> &objects) override;
    void removeAuxObjects(const QList<QVAuxObject *> &objects) override;
    /// Makes every object the lists name count the object among its users exactly once per
    /// reference. References are kept while the editing window is open, whatever is deleted
    /// meanwhile, and an object given back by undo comes back without users: the stores settle
    /// the links when the window closes and when objects come back.
    void settleLinks();

protected:
    /// The item types menus and palettes share the numbers of.
    enum : int { kSeparatorItem = 0, kShortcutItem = 1, kActionItem = 2, kSubmenuItem = 3 };

    explicit QVMPObject(const Keys &keys);

    /// Reads the shared values of the dictionary and links the launcher and context references;
    /// the items are read but not linked.
    void readShared(const QVariantMap &dictionary);
    /// An active item of the type naming the value under the parameter key.
    static QVariantMap itemDict(const Keys &keys, int type, const QString &key, const QVariant &value);
    int itemType(const QVariant &item) const;
    QVariant itemParam(const QVariant &item, const QString &key) const;
    std::optional<quint32> itemObjectID(const QVariant &item, const QString &key) const;
    /// The IDs the items of the type name under the parameter key, in item order.
    QList<quint32> itemIDs(int type, const QString &key) const;
    /// After a setter: tells the lists, when the object is in its store.
    virtual void changed() const = 0;
    /// Stores the items and moves the links from the old items to the new ones.
    void replaceItems(const QVariantList &items);
    /// Adds the object to (link) or removes it from the users of what each item names.
    void linkItems(const QVariantList &items, bool link);
    /// The first step of a deletion: marks the object as being deleted and unlinks it from what
    /// its items name; with aux, offers those shortcuts, actions and submenus to their stores
    /// for a silent deletion.
    void unlinkItemsForDeletion(bool aux);

    QVariantMap m_dict;
    quint32 m_id = 0;
    QString m_name;
    QVariantList m_items;
    QVariantList m_launchers;
    QVariantList m_contexts;
    QRectF m_editorRect;
    bool m_isNew = false;
    bool m_beingDeleted = false;

private:
    /// Calls visit with the shortcut, action or submenu the item names, when its store has it.
    template<typename Visit>
    void visitItemObject(const QVariant &item, Visit &&visit) const;

    const Keys &m_keys;
};
