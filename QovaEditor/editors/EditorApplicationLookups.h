#pragma once

#include "ApplicationMenuButton.h"

#include <QVEHooks.h>

/// The editor's own windows find applications and their icons through the editor's services
/// (which tests replace), not the plug-ins' host.
inline QImage editorIconImageForPath(const QString &path, int size)
{
    return QVEWindowServices::current()->iconImageForPath(path, size);
}

inline void useEditorLookups(ApplicationMenuButton *button)
{
    button->setLookups([](const QString &name) { return QVEWindowServices::current()->applicationPathForName(name); },
        editorIconImageForPath);
}

inline QIcon editorIconForExecutable(const QString &path)
{
    return ApplicationMenuButton::iconForExecutable(path, editorIconImageForPath);
}
