/*
 * Connects the lists, the contexts outline and the library window to the controller by way of
 * closures. Each list host asks for the main window at the moment of use, so the lists can be
 * built before that window exists. The library is made on demand, and the display, state and
 * restore hooks share one pointer to it.
 */
#include "QVEMainLists.h"

#include "QVEController.h"
#include "QVEMainWindow.h"
#include "QVEShellServices.h"

#include <QVEContextsOutline.h>
#include <QVELibrary.h>
#include <QVELists.h>
#include <QVEMainViewer.h>
#include <QVEObjectsViewer.h>

#include <QMenu>
#include <QPointer>

// The window function is kept and called anew each time; while it answers null, the host's calls
// do nothing.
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
        // No ID means no single context is chosen, so every object is shown.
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
    // The closures below hold this plain pointer, so the controller must outlive their use.
    QVEController *shell = &controller;
    const QVELists lists = QVELists::create(mainWindowListsHost([shell] { return shell->mainWindow(); },
        [shell](
            const QList<QVEMainObject *> &users, QWidget *parent) { return shell->menuForObjects(users, parent); }));
    controller.setViewers(lists.contexts, {lists.lists[0], lists.lists[1], lists.lists[2]});

    // The library window, made when first shown or when its saved state comes back; it goes
    // with the controller.
    auto made = std::make_shared<QPointer<QVELibrary>>();
    // The closure is copied into two hooks. They share the QPointer through the shared_ptr; with a
    // QPointer of its own, each copy would make its own library.
    auto library = [shell, made]() -> QVELibrary * {
        // Also true again after the window has been destroyed, so the next use makes a new one.
        if (!*made) {
            auto *window = new QVELibrary(mainWindowListsHost([shell] { return shell->mainWindow(); },
                [shell](const QList<QVEMainObject *> &users, QWidget *parent) {
                    return shell->menuForObjects(users, parent);
                }));
            // The window is the connection's context as well: if it is destroyed first, the
            // connection goes with it and nothing is deleted twice.
            QObject::connect(shell, &QObject::destroyed, window, [window] { delete window; });
            *made = window;
        }
        return *made;
    };
    QVEShellServices::LibraryWindow &hooks = controller.shellServices()->library;
    hooks.display = [library](int tab) {
        library()->display(tab);
    };
    // Nothing to save of a library never made: the saved state stays as it was read.
    hooks.state = [made]() -> QVariantMap {
        return *made ? (*made)->libraryPref() : QVariantMap();
    };
    hooks.restore = [library](const QVariantMap &state) {
        library()->setLibraryPref(state);
    };
}
