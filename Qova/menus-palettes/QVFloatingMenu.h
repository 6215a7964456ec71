#pragma once

#include <QVHostServices.h>

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QMenu;
class QWidget;

/// Where and how the engine pops its floating menus up (main thread only).
///
/// The place is the corner of the palette button under the pointer when there is one, else the
/// pointer. The menu takes the keyboard and the pointer as any pop-up menu does, also while the
/// hot key that opened it is still held. One floating menu is open at a time: a new one closes
/// the one still open.
class QVFloatingMenu
{
public:
    /// Where the next floating menu goes, in global screen pixels.
    static QPoint menuPoint();

    /// Shows the menu at menuPoint() and returns at once; the menu's actions fire when chosen.
    static void popUp(QMenu *menu);
    /// Shows the menu at menuPoint() and returns when it closes (a nested event loop).
    static void exec(QMenu *menu);

    /// A new menu (owned by the caller) built from item descriptions; each choosable item's
    /// action carries its tag as data.
    static QMenu *buildMenu(const QList<QVHostServices::FloatingMenuItem> &items, QWidget *parent = nullptr);
    /// Whether a menu made by buildMenu() shows exactly these items (titles, images, states, tags).
    static bool showsItems(const QMenu *menu, const QList<QVHostServices::FloatingMenuItem> &items);

    /// The text of a menu item that shows the name as written ("&" is no keyboard accelerator).
    static QString itemText(const QString &name);
    /// The name an item made with itemText() shows (without a key equivalent after a tab).
    static QString nameOfItem(const QString &itemText);

    /// The menu now open, if any.
    static QMenu *openMenu();

    /// Marks a button as a palette button: a floating menu asked for over it opens at its corner.
    static void markPaletteButton(QWidget *button);
};
