/*
 * Fills the Window menu from scratch at each update instead of tracking single items. build()
 * creates the menu once; from then on update() runs whenever it is about to show and whenever the
 * title of a watched window changes.
 */
#include "QVEWindowMenu.h"

#include "QVEController.h"
#include "QVEMainWindow.h"

#include <QVEEditingFrame.h>
#include <QVEEditingWindows.h>
#include <QVEStrings.h>

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

QVEWindowMenu::QVEWindowMenu(QVEController &controller)
    : m_controller(controller)
{
}

void QVEWindowMenu::build(QMenuBar *bar)
{
    m_menu = bar->addMenu(QVEStrings::localized(QStringLiteral("MenuFenetre"), QStringLiteral("&Window")));
    // title() returns a copy, so the menu keeps its mnemonic while the accessible name loses it:
    // "&Window" is announced as "Window".
    m_menu->setAccessibleName(m_menu->title().remove(u'&'));
    // The check mark follows the active window, which changes without telling the menu.
    connect(m_menu, &QMenu::aboutToShow, this, &QVEWindowMenu::update);
    update();
}

void QVEWindowMenu::watchWindow(QVEEditingFrame *frame)
{
    // Watching the same frame twice still leaves one connection, so a title change causes one
    // rebuild.
    connect(frame, &QWidget::windowTitleChanged, this, &QVEWindowMenu::update, Qt::UniqueConnection);
}

void QVEWindowMenu::update()
{
    // The pointer is null before build() and again once the menu is destroyed, and a title can
    // change at either time.
    if (!m_menu)
        return;
    m_menu->clear();
    QAction *main = m_menu->addAction(
        QVEStrings::localized(QStringLiteral("FenetrePrincipale"), QStringLiteral("Qova Editor")), this, [this] {
            if (QVEMainWindow *window = m_controller.mainWindow()) {
                window->show();
                window->raise();
                window->activateWindow();
            }
        });
    main->setObjectName(QStringLiteral("mainWindowItem"));
    const QList<QVEEditingFrame *> open = QVEEditingWindows::shared().openWindows();
    if (!open.isEmpty())
        m_menu->addSeparator();
    for (QVEEditingFrame *frame : open) {
        // The frame may be destroyed while its item is still in the menu; the guarded pointer then
        // turns null and the click does nothing.
        QPointer<QVEEditingFrame> target(frame);
        QAction *item = m_menu->addAction(QVEStrings::asWritten(frame->windowTitle()), this, [target] {
            if (target && target->isEdited())
                target->makeFront();
        });
        item->setCheckable(true);
        // A click toggles a checkable item by itself; the rebuild before the next showing sets the
        // mark from the active frame again.
        item->setChecked(QVEEditingWindows::shared().activeFrame() == frame);
    }
}
