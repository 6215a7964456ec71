#include "QVEMainLists.h"

#include "QVEController.h"
#include "QVEMainWindow.h"

#include <QVEContextsOutline.h>
#include <QVELists.h>
#include <QVEMainViewer.h>
#include <QVEObjectsViewer.h>

#include <QMenu>

void installMainLists(QVEController &controller)
{
    QVEController *shell = &controller;
    QVEListsHost host;
    host.setTopInfoField = [shell](const QString &text) {
        if (QVEMainWindow *window = shell->mainWindow())
            window->setTopInfoField(text);
    };
    // Nothing before the window's first tab selection: no list is current yet.
    host.showObjectsOfContext = [shell](std::optional<quint32> contextID) {
        QVEMainWindow *window = shell->mainWindow();
        QVEMainViewer *list = window ? window->currentViewer() : nullptr;
        if (!list)
            return;
        if (contextID)
            list->showObjectsWithContextID(*contextID);
        else
            list->showAllObjects();
    };
    host.usersMenu = [shell](const QList<QVEMainObject *> &users, QWidget *parent) {
        return shell->menuForObjects(users, parent);
    };
    const QVELists lists = QVELists::create(host);
    controller.setViewers(lists.contexts, {lists.lists[0], lists.lists[1], lists.lists[2]});
}
