#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QMenu;
class QVEMainObject;
class QWidget;

/// What the lists and the contexts outline ask of the main window around them. The program
/// fills it in; tests record the calls. Every member may be empty (the call does nothing).
struct QVEListsHost
{
    /// The text above the lists (the number of rows shown).
    std::function<void(const QString &text)> setTopInfoField;
    /// The outline's selection: the current list shows the objects of that context, or all
    /// objects (nullopt).
    std::function<void(std::optional<quint32> contextID)> showObjectsOfContext;
    /// The menu of the objects that use an object (one item each; choosing one opens it).
    std::function<QMenu *(const QList<QVEMainObject *> &users, QWidget *parent)> usersMenu;
};
