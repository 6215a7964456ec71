#include "QVFloatingMenu.h"

#include "QVMenusLog.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QWidget>

#include <mutex>

namespace {

const char kPaletteButtonProperty[] = "qovaPaletteButton";

std::mutex s_locatorMutex;
QVFloatingMenu::FocusLocator s_locator;
QPointer<QMenu> s_openMenu;

QVFloatingMenu::FocusLocator locator()
{
    std::lock_guard lock(s_locatorMutex);
    return s_locator;
}

void closePrevious(QMenu *next)
{
    if (s_openMenu && s_openMenu != next && s_openMenu->isVisible()) {
        qCInfo(lcQVMenus, "QVFloatingMenu: closing the floating menu still open for a new one");
        s_openMenu->close();
    }
    s_openMenu = next;
}

void addItems(QMenu *menu, const QList<QVHostServices::FloatingMenuItem> &items)
{
    for (const auto &item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = nullptr;
        if (!item.submenu.isEmpty()) {
            QMenu *sub = menu->addMenu(item.title);
            addItems(sub, item.submenu);
            action = sub->menuAction();
        } else {
            action = menu->addAction(item.title);
            action->setData(item.tag);
        }
        if (!item.image.isNull())
            action->setIcon(QIcon(QPixmap::fromImage(item.image)));
        action->setEnabled(item.enabled);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

} // namespace

void QVFloatingMenu::setFocusLocator(FocusLocator locator)
{
    std::lock_guard lock(s_locatorMutex);
    s_locator = std::move(locator);
}

QPoint QVFloatingMenu::menuPoint()
{
    const QPoint pointer = QCursor::pos();
    // Over one of our palette buttons the menu belongs to the button: it opens at its corner.
    for (QWidget *widget = QApplication::widgetAt(pointer); widget; widget = widget->parentWidget()) {
        if (widget->property(kPaletteButtonProperty).toBool())
            return widget->mapToGlobal(QPoint(0, widget->height())) + QPoint(2, 2);
        if (widget->isWindow())
            break;
    }
    if (auto locate = locator()) {
        if (const auto focused = locate(); focused && focused->isValid()) {
            // Under the focused element, where a typed text would appear.
            return QPoint(focused->left() + 2, focused->bottom() + 2);
        }
    }
    return pointer;
}

void QVFloatingMenu::popUp(QMenu *menu)
{
    if (!menu)
        return;
    closePrevious(menu);
    menu->popup(menuPoint());
}

void QVFloatingMenu::exec(QMenu *menu)
{
    if (!menu)
        return;
    closePrevious(menu);
    menu->exec(menuPoint());
}

QMenu *QVFloatingMenu::buildMenu(const QList<QVHostServices::FloatingMenuItem> &items, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    addItems(menu, items);
    return menu;
}

QMenu *QVFloatingMenu::openMenu()
{
    return s_openMenu && s_openMenu->isVisible() ? s_openMenu.data() : nullptr;
}

void QVFloatingMenu::markPaletteButton(QWidget *button)
{
    if (button)
        button->setProperty(kPaletteButtonProperty, true);
}
