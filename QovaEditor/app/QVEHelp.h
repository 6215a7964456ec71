#pragma once

#include <QString>

/// The user guide, installed in the engine's bundle beside its default files.
class QVEHelp
{
public:
    /// The guide's folder for the engine at that path; empty when it is not installed.
    static QString helpFolder(const QString &enginePath);
    /// Opens the guide's page of that subject ("tutorial"), else its first page.
    static void showHelpWithSubject(const QString &enginePath, const QString &subject);
};
