#include "QVFloatingMenu.h"

#include "QVMenusLog.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

const char kPaletteButtonProperty[] = "qovaPaletteButton";

QPointer<QMenu> s_openMenu;

void closePrevious(QMenu *next)
{
    if (s_openMenu && s_openMenu != next && s_openMenu->isVisible()) {
        qCInfo(lcQVMenus, "QVFloatingMenu: closing the floating menu still open for a new one");
        s_openMenu->close();
    }
    s_openMenu = next;
}

constexpr int kGrabRetryMs = 20;
constexpr int kGrabTries = 500;

// Qt takes the keyboard and the pointer for a pop-up menu as it opens it. A menu opened by a hot
// key opens while that key is down, when the key's own passive grab is still active: the menu's
// grab fails, and under a window manager the keys and clicks then go to the focused application
// and the menu stays open. The menu tries again until its grab holds (the key is released) or it
// closes.
void takeInput(QMenu *menu)
{
    QWindow *window = menu->windowHandle();
    if (!window)
        return;
    auto grab = [window = QPointer<QWindow>(window)] {
        return window && window->setKeyboardGrabEnabled(true) && window->setMouseGrabEnabled(true);
    };
    if (grab())
        return;
    auto *timer = new QTimer(menu);
    timer->setInterval(kGrabRetryMs);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, menu, [menu, timer, tries, grab] {
        if (!menu->isVisible()) {
            timer->deleteLater();
        } else if (grab()) {
            timer->deleteLater();
        } else if (++*tries >= kGrabTries) {
            qCWarning(lcQVMenus, "QVFloatingMenu: the menu cannot take the keyboard and the pointer");
            timer->deleteLater();
        }
    });
    QObject::connect(menu, &QMenu::aboutToHide, timer, &QObject::deleteLater);
    timer->start();
}

constexpr const char *kImageKeyProperty = "qovaImageKey";

size_t imageKey(const QImage &image)
{
    return image.isNull() ? 0 : qHashBits(image.constBits(), size_t(image.sizeInBytes()), size_t(image.width()));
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
            QMenu *sub = menu->addMenu(QVFloatingMenu::itemText(item.title));
            addItems(sub, item.submenu);
            action = sub->menuAction();
        } else {
            action = menu->addAction(QVFloatingMenu::itemText(item.title));
            action->setData(item.tag);
        }
        if (!item.image.isNull())
            action->setIcon(QIcon(QPixmap::fromImage(item.image)));
        action->setProperty(kImageKeyProperty, QVariant::fromValue(imageKey(item.image)));
        action->setEnabled(item.enabled);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

} // namespace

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
    return pointer;
}

void QVFloatingMenu::popUp(QMenu *menu)
{
    if (!menu)
        return;
    closePrevious(menu);
    menu->popup(menuPoint());
    takeInput(menu);
}

void QVFloatingMenu::exec(QMenu *menu)
{
    if (!menu)
        return;
    closePrevious(menu);
    // Tries once the menu is shown, inside its own event loop.
    QTimer::singleShot(0, menu, [menu] {
        if (menu->isVisible())
            takeInput(menu);
    });
    menu->exec(menuPoint());
}

QMenu *QVFloatingMenu::buildMenu(const QList<QVHostServices::FloatingMenuItem> &items, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    addItems(menu, items);
    return menu;
}

bool QVFloatingMenu::showsItems(const QMenu *menu, const QList<QVHostServices::FloatingMenuItem> &items)
{
    const QList<QAction *> actions = menu->actions();
    if (actions.size() != items.size())
        return false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto &item = items.at(i);
        const QAction *action = actions.at(i);
        if (action->isSeparator() != item.separator)
            return false;
        if (item.separator)
            continue;
        if (action->text() != itemText(item.title) || action->isEnabled() != item.enabled
            || action->isChecked() != item.checked
            || action->property(kImageKeyProperty).value<size_t>() != imageKey(item.image))
            return false;
        if (item.submenu.isEmpty() ? action->menu() || action->data().toInt() != item.tag
                                   : !action->menu() || !showsItems(action->menu(), item.submenu))
            return false;
    }
    return true;
}

QString QVFloatingMenu::itemText(const QString &name)
{
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString QVFloatingMenu::nameOfItem(const QString &itemText)
{
    return itemText.section(QLatin1Char('\t'), 0, 0).replace(QStringLiteral("&&"), QStringLiteral("&"));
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
