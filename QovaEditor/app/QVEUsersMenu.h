#pragma once

#include <QList>
#include <QStringList>

class QMenu;
class QVEMainObject;
class QWidget;

/// The "used by" menu: the objects that use one, each opening its editing window.
class QVEUsersMenu
{
public:
    /// One item per object, ascending by title (case-insensitive; an equal title arriving later
    /// goes first); null for none.
    static QMenu *menuForObjects(const QList<QVEMainObject *> &objects, QWidget *parent = nullptr);
    /// The order in which titles arriving in this order are shown.
    static QList<int> usersMenuOrder(const QStringList &titles);
    /// Opens the object's editing window.
    static void editObject(QVEMainObject *object);
};
