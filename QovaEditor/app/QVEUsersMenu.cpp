/*
 * Builds the menu of the objects that use another one, and opens the editing window of the one
 * chosen. Titles and icons are gathered in two lists parallel to the objects and sorted as a list
 * of indexes, so one index reaches title, icon and object alike. Each item keeps only a kind and
 * an ID, which its action hands to the manager of that kind. editObject() makes the same choice of
 * manager directly from a live object.
 */
#include "QVEUsersMenu.h"

#include <QVEMainObject.h>
#include <QVEMenusManager.h>
#include <QVEPalettesManager.h>
#include <QVEShortcutsManager.h>
#include <QVEStrings.h>
#include <QVMenu.h>
#include <QVPalette.h>
#include <QVShortcut.h>

#include <QAction>
#include <QMenu>

QList<int> QVEUsersMenu::usersMenuOrder(const QStringList &titles)
{
    // An insertion sort over indexes, leaving the titles where they are. The strict comparison
    // stops at the first equal title, which puts the later one ahead: "b", "A", "a" gives 0, then
    // 1 0, then 2 1 0.
    QList<int> order;
    for (int i = 0; i < titles.size(); ++i) {
        int at = 0;
        while (at < order.size() && titles.at(order.at(at)).compare(titles.at(i), Qt::CaseInsensitive) < 0)
            ++at;
        order.insert(at, i);
    }
    return order;
}

QMenu *QVEUsersMenu::menuForObjects(const QList<QVEMainObject *> &objects, QWidget *parent)
{
    if (objects.isEmpty())
        return nullptr;
    QStringList titles;
    QList<QImage> images;
    // Each branch must add exactly one title and one image, or the indexes used below would point
    // at another object's entry.
    for (QVEMainObject *object : objects) {
        if (auto *shortcut = dynamic_cast<QVShortcut *>(object)) {
            titles << shortcut->linkNameValue();
            images << shortcut->imageValueWithSize(16);
        } else if (auto *menu = dynamic_cast<QVMenu *>(object)) {
            titles << menu->linkNameValue();
            images << menu->imageValueWithSize(16);
        } else if (auto *palette = dynamic_cast<QVPalette *>(object)) {
            titles << palette->linkNameValue();
            images << palette->imageValueWithSize(16);
        } else {
            titles << object->nameValue();
            images << QImage();
        }
    }
    auto *menu = new QMenu(parent);
    menu->setAccessibleName(QVEStrings::text("Utilisateurs", "Used By"));
    for (int index : usersMenuOrder(titles)) {
        QAction *item = menu->addAction(QVEStrings::asWritten(titles.at(index)));
        item->setProperty("accessibleName", titles.at(index));
        if (!images.at(index).isNull())
            item->setIcon(QIcon(QPixmap::fromImage(images.at(index))));
        const quint32 id = objects.at(index)->IDValue();
        QVEMainObject *object = objects.at(index);
        // The kind is settled while the object is certainly alive, so the action needs no cast
        // later. An object of kind 0 is listed, but choosing it opens nothing.
        const int kind = dynamic_cast<QVShortcut *>(object) ? 1
            : dynamic_cast<QVMenu *>(object)                ? 2
            : dynamic_cast<QVPalette *>(object)             ? 3
                                                            : 0;
        // The object is found again by its ID when chosen: the menu may outlive it.
        QObject::connect(item, &QAction::triggered, menu, [kind, id] {
            if (kind == 1)
                QVEShortcutsManager::sharedManager().editObjectsID({id});
            else if (kind == 2)
                QVEMenusManager::sharedManager().editObjectsID({id});
            else if (kind == 3)
                QVEPalettesManager::sharedManager().editObjectsID({id});
        });
    }
    return menu;
}

void QVEUsersMenu::editObject(QVEMainObject *object)
{
    if (!object)
        return;
    if (dynamic_cast<QVShortcut *>(object))
        QVEShortcutsManager::sharedManager().editObjectsID({object->IDValue()});
    else if (dynamic_cast<QVMenu *>(object))
        QVEMenusManager::sharedManager().editObjectsID({object->IDValue()});
    else if (dynamic_cast<QVPalette *>(object))
        QVEPalettesManager::sharedManager().editObjectsID({object->IDValue()});
}
