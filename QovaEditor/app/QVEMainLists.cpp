#include "QVEMainLists.h"

#include "QVEController.h"
#include "QVEMainWindow.h"

#include <QVEContextsOutline.h>
#include <QVELists.h>
#include <QVEMainViewer.h>
#include <QVEObjectsViewer.h>

#include <QMenu>

QVEListsHost mainWindowListsHost(std::function<QVEMainWindow *()> window,
    std::function<QMenu *(const QList<QVEMainObject *> &, QWidget *)> usersMenu)
{
    QVEListsHost host;
    host.setTopInfoField = [window](const QString &text) {
        if (QVEMainWindow *main = window())
            main->setTopInfoField(text);
    };
    // Nothing before the window's first tab selection: no list is current yet.
    host.showObjectsOfContext = [window](std::optional<quint32> contextID) {
        QVEMainWindow *main = window();
        QVEMainViewer *list = main ? main->currentViewer() : nullptr;
        if (!list)
            return;
        if (contextID)
            list->showObjectsWithContextID(*contextID);
        else
            list->showAllObjects();
    };
    host.usersMenu = std::move(usersMenu);
    return host;
}

void installMainLists(QVEController &controller)
{
    QVEController *shell = &controller;
    const QVELists lists = QVELists::create(mainWindowListsHost([shell] { return shell->mainWindow(); },
        [shell](
            const QList<QVEMainObject *> &users, QWidget *parent) { return shell->menuForObjects(users, parent); }));
    controller.setViewers(lists.contexts, {lists.lists[0], lists.lists[1], lists.lists[2]});
}
