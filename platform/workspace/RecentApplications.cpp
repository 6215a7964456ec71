#include "RecentApplications.h"

#include "WorkspaceLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace qova {

namespace {

const QLatin1String kBookmarkNamespace("http://www.freedesktop.org/standards/desktop-bookmarks");

// The program of an "exec" attribute such as "'gedit %u'" or "\"/opt/x/bin/x\" %f".
QString programOfExec(QString exec)
{
    exec = exec.trimmed();
    if (exec.size() >= 2 && exec.startsWith(QLatin1Char('\'')) && exec.endsWith(QLatin1Char('\'')))
        exec = exec.mid(1, exec.size() - 2);
    const QStringList words = QProcess::splitCommand(exec);
    return words.isEmpty() ? QString() : words.first();
}

QString resolveProgram(const QString &program)
{
    if (program.isEmpty())
        return {};
    if (program.startsWith(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.canonicalFilePath() : QString();
    }
    // A relative path with a folder in it is not looked up in PATH, as a shell would not.
    if (program.contains(QLatin1Char('/')))
        return {};
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
}

} // namespace

QString RecentApplications::defaultListPath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QLatin1String("/.local/share");
    return dataHome + QLatin1String("/recently-used.xbel");
}

QStringList RecentApplications::recentAppPathArray(const QString &listPath)
{
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists())
            qCInfo(lcWorkspace) << "recentAppPathArray: cannot read" << listPath << file.errorString();
        return {};
    }
    QStringList paths;
    QStringList unresolved;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // <bookmark:application name="..." exec="..."/> inside each bookmark's metadata.
        if (xml.name() != QLatin1String("application") || xml.namespaceUri() != kBookmarkNamespace
            || !xml.attributes().hasAttribute(QLatin1String("exec")))
            continue;
        const QString exec = xml.attributes().value(QLatin1String("exec")).toString();
        const QString path = resolveProgram(programOfExec(exec));
        if (path.isEmpty()) {
            if (!unresolved.contains(exec)) {
                unresolved.append(exec);
                qCInfo(lcWorkspace).noquote() << "recentAppPathArray: cannot find the program of" << exec;
            }
            continue;
        }
        if (!paths.contains(path))
            paths.append(path);
    }
    if (xml.hasError())
        qCWarning(lcWorkspace).noquote() << "recentAppPathArray: damaged list" << listPath << "line" << xml.lineNumber()
                                         << xml.errorString();
    return paths;
}

} // namespace qova
