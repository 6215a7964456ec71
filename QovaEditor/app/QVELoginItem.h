#pragma once

#include <QString>
#include <QStringList>

/// The engine as a login item: an XDG autostart desktop entry
/// ($XDG_CONFIG_HOME/autostart/org.qova.Qova.desktop) whose Exec runs the engine's program.
///
/// An entry counts as the engine's when the program its Exec runs is named "Qova" (another copy
/// of the engine in another folder counts too) and it is not Hidden; a user's entry hides the
/// system entry of the same file name ($XDG_CONFIG_DIRS/autostart). Removing deletes the user's
/// entries and masks a system one with a user entry of its name that says Hidden=true.
class QVELoginItem
{
public:
    /// The user's autostart folder.
    static QString userFolder();
    /// The system's autostart folders, most important first.
    static QStringList systemFolders();
    static QString entryPath();

    static bool isLoginItem();
    /// Writes the entry for that program (atomically); false and the reason when it cannot.
    static bool addLoginItem(const QString &enginePath, QString *error = nullptr);
    static bool removeLoginItem(QString *error = nullptr);
};
