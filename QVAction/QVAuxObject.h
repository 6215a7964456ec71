#pragma once

#include "QVActionExport.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

class QVLinkingObject;

/// What shortcuts, menus, palettes and the lists ask of any object they use: actions,
/// contexts and launchers answer it.
class QVACTION_EXPORT QVAuxObject
{
public:
    virtual ~QVAuxObject();

    virtual QString descriptionValue() const = 0;
    virtual QString typeNameValue() const = 0;
    virtual QImage imageValueWithSize(int size) const = 0;
    virtual QString nameValue() const = 0;
    virtual quint32 IDValue() const = 0;
    virtual QVariantMap dictValue() = 0;
    virtual bool isLinkedToObject(const QVLinkingObject *object) const = 0;
};

/// An object that uses aux objects (a shortcut, a menu, a palette) and can be asked to drop
/// its references to some of them. When it does, it unlinks itself from each
/// (removeLinkedObject), unless its own editing window is open, in which case it keeps them
/// and its editor settles them later.
class QVACTION_EXPORT QVLinkingObject
{
public:
    virtual ~QVLinkingObject();
    virtual void removeAuxObjects(const QList<QVAuxObject *> &objects) = 0;
};
