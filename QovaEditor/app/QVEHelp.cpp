#include "QVEHelp.h"

#include "QVEAppLog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString QVEHelp::helpFolder(const QString &enginePath)
{
    if (enginePath.isEmpty())
        return {};
    // The guide lies in the engine bundle's resources, beside the default files.
    const QString folder = QFileInfo(enginePath).absolutePath() + QStringLiteral("/../Resources/Help");
    return QFileInfo::exists(folder + QStringLiteral("/index.html")) ? QDir::cleanPath(folder) : QString();
}

void QVEHelp::showHelpWithSubject(const QString &enginePath, const QString &subject)
{
    const QString folder = helpFolder(enginePath);
    if (folder.isEmpty()) {
        qCInfo(
            lcEditorApp, "QVEController showHelpWithSubject %s: the user guide is not installed", qPrintable(subject));
        return;
    }
    // A page of that name when the guide has one (the tutorial), else the guide's first page.
    QString page = folder + QStringLiteral("/") + subject.toLower() + QStringLiteral(".html");
    if (subject.isEmpty() || subject.contains(u'/') || !QFileInfo::exists(page))
        page = folder + QStringLiteral("/index.html");
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        qCWarning(lcEditorApp, "QVEController showHelpWithSubject: no program opens %s", qPrintable(page));
}
