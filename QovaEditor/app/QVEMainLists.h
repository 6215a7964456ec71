#pragma once

#include <QVEListsHost.h>

#include <functional>

class QVEController;
class QVEMainWindow;

/// Gives the controller the main window's real lists and contexts outline, tied to its main
/// window (the count above the lists, the outline's selection, the users menu). Called before
/// finishLaunching().
void installMainLists(QVEController &controller);

/// The lists' host for the main window that `window` answers at each call (null before it
/// exists), with the users menu `usersMenu` makes.
QVEListsHost mainWindowListsHost(std::function<QVEMainWindow *()> window,
    std::function<QMenu *(const QList<QVEMainObject *> &, QWidget *)> usersMenu);
