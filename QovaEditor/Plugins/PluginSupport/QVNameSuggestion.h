#pragma once

#include <QVAction.h>

#include <QGuiApplication>

/// Holding Ctrl while an action is made, pasted or changed inverts the user's name-suggestion
/// switches.
inline bool QVSuggestionKeyHeld()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

/// Whether a new or pasted action takes the family's suggested name.
inline bool QVSuggestNameForNew()
{
    return QVAction::suggestNameNew() != QVSuggestionKeyHeld();
}

/// Whether a changed parameter renames the action to the family's suggestion.
inline bool QVSuggestNameForModified()
{
    return QVAction::suggestNameModified() != QVSuggestionKeyHeld();
}
