#include "FileKinds.h"

#include "WorkspaceLog.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace qova {

namespace {

constexpr char kRefMagic[4] = {'Q', 'V', 'F', 'R'};
constexpr quint8 kRefVersion = 1;
// A renamed item is looked for among this many entries of its folder at most.
constexpr int kRenameSearchLimit = 10000;

QString withoutTrailingSlash(const QString &path)
{
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return path.left(path.size() - 1);
    return path;
}

bool isExecutableFile(const QByteArray &native, const struct stat &st)
{
    return S_ISREG(st.st_mode) && ::access(native.constData(), X_OK) == 0;
}

} // namespace

int FileKinds::typeForPath(const QString &path)
{
    const QString p = withoutTrailingSlash(path);
    if (p.isEmpty())
        return Missing;
    const QByteArray native = QFile::encodeName(p);
    struct stat target
    {
    };
    // A link that leads nowhere counts as nothing, as for any other path that cannot be reached.
    if (::stat(native.constData(), &target) != 0)
        return Missing;
    if (isExecutableFile(native, target))
        return Application;
    if (S_ISREG(target.st_mode) && p.endsWith(QLatin1String(".desktop")) && isApplicationDesktopEntry(p))
        return Application;
    struct stat own
    {
    };
    if (::lstat(native.constData(), &own) != 0)
        return Missing;
    if (S_ISLNK(own.st_mode))
        return SymbolicLink;
    if (S_ISDIR(own.st_mode))
        return Folder;
    return File;
}

int FileKinds::typeForTargetPath(const QString &path)
{
    const int kind = typeForPath(path);
    if (kind == SymbolicLink || kind == Alias)
        return typeForPath(targetPath(path));
    return kind;
}

QString FileKinds::targetPath(const QString &path)
{
    const int kind = typeForPath(path);
    if (kind == SymbolicLink) {
        const QString resolved = QFileInfo(withoutTrailingSlash(path)).canonicalFilePath();
        // The link may vanish between the two looks; the path itself is the neutral answer.
        return resolved.isEmpty() ? path : resolved;
    }
    if (kind == Alias)
        return resolveAliasPath(path);
    return path;
}

QString FileKinds::resolveAliasPath(const QString &path)
{
    return path;
}

QByteArray FileKinds::FSRefForPath(const QString &path)
{
    const QString p = withoutTrailingSlash(path);
    if (p.isEmpty())
        return {};
    const QString canonical = QFileInfo(p).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(canonical).constData(), &st) != 0)
        return {};
    QByteArray ref;
    QDataStream out(&ref, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out.writeRawData(kRefMagic, sizeof kRefMagic);
    out << kRefVersion << quint64(st.st_dev) << quint64(st.st_ino) << QFile::encodeName(canonical);
    return ref;
}

QString FileKinds::pathForFSRef(const QByteArray &ref)
{
    if (ref.size() < int(sizeof kRefMagic) || !ref.startsWith(QByteArray(kRefMagic, sizeof kRefMagic)))
        return {};
    QDataStream in(ref);
    in.setVersion(QDataStream::Qt_6_0);
    in.skipRawData(sizeof kRefMagic);
    quint8 version = 0;
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray native;
    in >> version >> device >> inode >> native;
    if (in.status() != QDataStream::Ok || !in.atEnd() || version != kRefVersion || !native.startsWith('/')
        || native.contains('\0')) {
        qCDebug(lcWorkspace) << "pathForFSRef: not a file reference";
        return {};
    }
    struct stat st
    {
    };
    if (::stat(native.constData(), &st) == 0 && quint64(st.st_dev) == device && quint64(st.st_ino) == inode)
        return withoutTrailingSlash(QFile::decodeName(native));
    // Renamed within its folder: the same item under another name there.
    const QString folder = QFileInfo(QFile::decodeName(native)).absolutePath();
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (int looked = 0; it.hasNext() && looked < kRenameSearchLimit; ++looked) {
        const QString candidate = it.next();
        if (::stat(QFile::encodeName(candidate).constData(), &st) == 0 && quint64(st.st_dev) == device
            && quint64(st.st_ino) == inode)
            return withoutTrailingSlash(candidate);
    }
    return {};
}

bool FileKinds::isTextFileAtPath(const QString &path)
{
    static const QStringList kTextExtensions = {QStringLiteral("txt"), QStringLiteral("rtf"), QStringLiteral("rtfd")};
    // Files here carry no type code, so the extension is the only clue; users write it in
    // either case.
    const QString file = withoutTrailingSlash(path);
    if (kTextExtensions.contains(QFileInfo(file).suffix(), Qt::CaseInsensitive))
        return true;
    // Beyond those, what the desktop's type database takes as plain text by name or content.
    const QFileInfo info(file);
    if (!info.isFile())
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    return type.isValid() && type.inherits(QStringLiteral("text/plain"));
}

QStringList FileKinds::textFileGlobs()
{
    QStringList globs {QStringLiteral("*.txt"), QStringLiteral("*.rtf"), QStringLiteral("*.rtfd")};
    for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
        if (type.inherits(QStringLiteral("text/plain")))
            globs.append(type.globPatterns());
    }
    globs.removeDuplicates();
    return globs;
}

QString FileKinds::desktopEntryValue(const QString &path, const QByteArray &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (line.startsWith('[')) {
            if (inMainGroup)
                break;
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.startsWith('#'))
            continue;
        const int equal = line.indexOf('=');
        if (equal > 0 && line.left(equal).trimmed() == key)
            return QString::fromUtf8(line.mid(equal + 1).trimmed());
    }
    return {};
}

bool FileKinds::isApplicationDesktopEntry(const QString &path)
{
    return desktopEntryValue(path, "Type") == QLatin1String("Application");
}

} // namespace qova
