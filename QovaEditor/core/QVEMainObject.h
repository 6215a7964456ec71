#pragma once

#include "QVAuxObject.h"
#include "QVEStore.h"

#include <QImage>
#include <QVariant>

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

/// One column of a list of main objects: its identifier ("name", "commands", ...), whether the
/// list sorts on it, and whether it shows other objects.
struct QVEListColumn
{
    QString identifier;
    bool sortable = true;
    /// The column shows other objects (the actions, launchers, items or users of the object), so
    /// it changes when those do.
    bool showsOthers = true;
};

/// What a list shows of one object in one column: the text (without the list's own spacing),
/// the image (null for none) and the key the list sorts on (null when the column does not sort).
struct QVEListCell
{
    QString text;
    QImage image;
    QVariant sortKey;
    /// The editor image the cell shows, when it is one ("usedobject"): views draw it as an icon,
    /// sharp at every scale, in place of image.
    QString imageName;
    /// The same image drawn at two pixels per point (32 x 32 for a 16-point image), when the
    /// object has it: views show both as one icon, sharp at 100 % and 200 %.
    QImage doubleImage;

    /// A column of text that sorts on its text; image(size) is called only when the image is
    /// asked, at 16 and 32 pixels.
    template<typename Image>
    static QVEListCell textCell(const QString &text, bool withImage, Image &&image)
    {
        if (!withImage)
            return {text, QImage(), text};
        return {text, image(16), text, {}, image(32)};
    }
    /// The users column: "usedobject" when something uses the object, else "uncheck"; no sort.
    static QVEListCell usersCell(bool used, bool withImage);
};

/// A main object of the editor: a shortcut, a menu or a palette. It uses actions, launchers and
/// contexts (it is in their linked-object lists, once per reference) and the stores ask it to
/// drop or re-point those references when one of them is deleted or substituted.
///
/// References are the stored dictionaries: {"cutlauncherID", "cutlauncheractive"} and
/// {"cutcontextID", "cutcontextactive"} for launchers and contexts, the object's own form for
/// actions. While the object's own editing window is open it leaves its references alone: the
/// window settles them when the Substitute… notification arrives.
///
/// Every kind answers its list's columns (its store's listColumns(), by position) through
/// listCell(), so that one list model serves every kind.
class QVEMainObject : public QVLinkingObject, public QVEStoreMembership
{
public:
    ~QVEMainObject() override;

    virtual quint32 IDValue() const = 0;
    virtual QString nameValue() const = 0;
    virtual QVariantMap dictValue() const = 0;
    /// Appends references to the given launchers, contexts and actions (see each class).
    virtual void addAuxObjects(const QList<QVAuxObject *> &objects) = 0;
    /// The context references.
    virtual QVariantList contextsDictArray() const = 0;
    /// Every reference to the old action now names the new one (action dictionaries).
    virtual void replaceActionDict(const QVariantMap &oldAction, const QVariantMap &newAction) = 0;
    /// The first launcher reference equal to oldReference becomes newReference.
    virtual void replaceLauncherDict(const QVariantMap &oldReference, const QVariantMap &newReference) = 0;
    /// The first context reference equal to oldReference becomes newReference.
    virtual void replaceContextDict(const QVariantMap &oldReference, const QVariantMap &newReference) = 0;
    /// After an import: link to the shortcuts, actions and submenus the items name (menus).
    virtual void linkToItemObjects() { }
    /// Whether the object's own editing window is open.
    virtual bool isEditing() const = 0;
    /// The cell of the column at that position of the store's listColumns(); an empty cell for
    /// a position outside them. Without the image when withImage is false (sorting, filtering).
    virtual QVEListCell listCell(int column, bool withImage = true) const = 0;
};

/// The list of objects that use an action, launcher, context or shortcut: plain observers in
/// the order they linked themselves, one entry per reference (duplicates kept).
class QVELinkedObjects
{
public:
    void add(QVLinkingObject *object) { m_objects.append(object); }
    /// Removes the first occurrence, if any.
    void remove(QVLinkingObject *object) { m_objects.removeOne(object); }
    bool contains(const QVLinkingObject *object) const
    {
        return object && m_objects.contains(const_cast<QVLinkingObject *>(object));
    }
    bool isEmpty() const { return m_objects.isEmpty(); }
    int size() const { return int(m_objects.size()); }
    const QList<QVLinkingObject *> &list() const { return m_objects; }
    /// Each object once, in the order of their first link.
    QList<QVLinkingObject *> uniqueSnapshot() const;

private:
    QList<QVLinkingObject *> m_objects;
};
