/*
 * Finds the preferences folder and the objects folder, fills both with default files, and reads
 * and writes the property list of one kind of object at a time. A constant table ties each kind to
 * its file name and array key, and the paths for testing, copying, reading and writing are built
 * from it. resolveFolders must run before its objectsPath can be used: it settles the preferences
 * first, because they decide which folder holds the objects. No changeable state is kept between
 * calls, so the files on disk are all that one call leaves for the next.
 */
#include "QVObjectFiles.h"

#include "QVActionLog.h"
#include "QVHostServices.h"

#include "Folders.h"
#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <optional>

using qova::Folders;
using qova::PropertyList;

namespace {

// Both strings are turned into QString as Latin-1, so the literals must stay within that character
// set.
struct KindInfo
{
    const char *fileName;
    const char *arrayKey;
};

// The rows are found by the number of the Kind, so they must stand in the order in which the enum
// declares its values. Two swapped rows would make one kind read and write the other's file. A
// larger kKindCount without a new row would still compile and leave null pointers in the last
// entry.
constexpr KindInfo kKindInfo[QVObjectFiles::kKindCount] = {
    {"Actions.plist", "actionsarray"},
    {"Contexts.plist", "contextsarray"},
    {"Launchers.plist", "launchersarray"},
    {"Shortcuts.plist", "shortcutsarray"},
    {"Menus.plist", "menusarray"},
    {"Palettes.plist", "palettesarray"},
};

// The index is not checked: kind must be one of the six declared values.
const KindInfo &info(QVObjectFiles::Kind kind)
{
    return kKindInfo[static_cast<int>(kind)];
}

// A whole number that fits an object ID, or nothing.
std::optional<quint32> idNumber(const QVariant &value)
{
    // The stored type decides, not what the value could be converted to: the string "12", the real
    // 12.0 and a boolean all give nothing.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: {
        const qint64 n = value.toLongLong();
        // Both ends are tested before narrowing, because quint32 would turn -1 into 4294967295 and
        // 4294967296 into 0, which are valid IDs of other objects.
        if (n < 0 || n > qint64(std::numeric_limits<quint32>::max()))
            return std::nullopt;
        return quint32(n);
    }
    case QMetaType::ULongLong:
    case QMetaType::UInt: {
        // Read as unsigned, so a number above the signed 64-bit range meets the limit test as the
        // large value it is. No test for negative numbers is needed here.
        const quint64 n = value.toULongLong();
        if (n > std::numeric_limits<quint32>::max())
            return std::nullopt;
        return quint32(n);
    }
    default:
        return std::nullopt;
    }
}

QString localized(const QVObjectFiles::FolderOptions &options, const char *key, const char *english)
{
    const QString k = QString::fromLatin1(key);
    const QString e = QString::fromUtf8(english);
    // The caller's own string table comes first; the host is asked only when no function was
    // given.
    if (options.localize)
        return options.localize(k, e);
    return QVHostServices::current()->localizedHostString(k, e);
}

// Copies one default file when the destination has none; false when the destination still
// has none afterwards.
bool copyWhenMissing(const QString &source, const QString &destination, const QString &logPrefix)
{
    if (QFileInfo::exists(destination))
        return true;
    // QFile::copy does not overwrite, so a file that another program makes after the test above is
    // kept as well.
    QFile file(source);
    if (!file.copy(destination)) {
        qCWarning(lcQVAction, "%s cannot copy %s to %s: %s", qPrintable(logPrefix), qPrintable(source),
            qPrintable(destination), qPrintable(file.errorString()));
        return false;
    }
    // Installed resources may be read-only; the user's copy must not be.
    QFile::setPermissions(destination, QFile::permissions(destination) | QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// Gives true without a log line when the folder, or a link to one, is already there, so the log
// names only folders really made. resolveFolders goes on after a failure, which then shows up as
// files missing from the folder.
bool makeFolder(const QString &path, Folders::Create how, const QString &logPrefix)
{
    if (QFileInfo(path).isDir())
        return true;
    QString error;
    if (!Folders::createFolder(path, how, &error)) {
        qCWarning(
            lcQVAction, "%s cannot create folder %s: %s", qPrintable(logPrefix), qPrintable(path), qPrintable(error));
        return false;
    }
    qCInfo(lcQVAction, "%s Created folder: %s", qPrintable(logPrefix), qPrintable(path));
    return true;
}

} // namespace

const std::array<QVObjectFiles::Kind, QVObjectFiles::kKindCount> &QVObjectFiles::kinds()
{
    static const std::array<Kind, kKindCount> order
        = {Kind::Actions, Kind::Contexts, Kind::Launchers, Kind::Shortcuts, Kind::Menus, Kind::Palettes};
    return order;
}

// Differs from kinds() only in that Contexts and Shortcuts change places. It sets the order of the
// copies and of the names in the log line about missing files.
const std::array<QVObjectFiles::Kind, QVObjectFiles::kKindCount> &QVObjectFiles::copyOrder()
{
    static const std::array<Kind, kKindCount> order
        = {Kind::Actions, Kind::Shortcuts, Kind::Launchers, Kind::Contexts, Kind::Menus, Kind::Palettes};
    return order;
}

QString QVObjectFiles::fileName(Kind kind)
{
    return QString::fromLatin1(info(kind).fileName);
}

QString QVObjectFiles::arrayKey(Kind kind)
{
    return QString::fromLatin1(info(kind).arrayKey);
}

QString QVObjectFiles::filePath(const QString &folder, Kind kind)
{
    return QDir(folder).filePath(fileName(kind));
}

QStringList QVObjectFiles::missingObjectFiles(const QString &folder)
{
    QStringList missing;
    // Only existence counts here: an empty or damaged file is present, and is neither reported nor
    // replaced by a default. Whether the content is usable is found out by readObjectFile.
    for (Kind kind : copyOrder()) {
        if (!QFileInfo::exists(filePath(folder, kind)))
            missing << fileName(kind);
    }
    return missing;
}

qint64 QVObjectFiles::bytesReadAtStart()
{
    // Which of the two folders holds the objects is in the preferences, read later: the larger
    // of the two stands for both.
    qint64 largest = 0;
    for (Folders::Domain domain : {Folders::Domain::User, Folders::Domain::Local}) {
        const QString folder = Folders::preferencesFolder(domain);
        qint64 bytes = 0;
        for (Kind kind : kinds())
            bytes += std::max<qint64>(0, QFileInfo(filePath(folder, kind)).size());
        // The sizes are summed per folder and then compared: 40,000 bytes in one folder and 90,000
        // in the other give 90,000, not 130,000.
        largest = std::max(largest, bytes);
    }
    return largest;
}

bool QVObjectFiles::objectsExistAtPath(const QString &folder, const QString &logPrefix)
{
    const QStringList missing = missingObjectFiles(folder);
    if (missing.isEmpty())
        return true;
    qCInfo(lcQVAction, "%s NO objectsExistAtPath %s - missing %s", qPrintable(logPrefix), qPrintable(folder),
        qPrintable(missing.join(QStringLiteral(", "))));
    return false;
}

// The destination folder must exist already, since copying a file does not create it.
void QVObjectFiles::copyObjectsFromResourcesPath(const QString &from, const QString &to)
{
    for (Kind kind : copyOrder())
        copyWhenMissing(filePath(from, kind), filePath(to, kind), QStringLiteral("QVObjectFiles"));
}

namespace {

// The property-list name of a value's type with its article, for log lines a user reads beside the file.
QString plistTypeName(const QVariant &value)
{
    // Called only for elements that are not dictionaries, so a dictionary needs no case of its
    // own. Types without a case fall through to Qt's own type name.
    switch (value.typeId()) {
    case QMetaType::QString:
        return QStringLiteral("a string");
    case QMetaType::Bool:
        return QStringLiteral("a boolean");
    case QMetaType::Double:
        return QStringLiteral("a real");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QStringLiteral("an integer");
    case QMetaType::QByteArray:
        return QStringLiteral("data");
    case QMetaType::QDateTime:
        return QStringLiteral("a date");
    case QMetaType::QVariantList:
        return QStringLiteral("an array");
    default:
        return QStringLiteral("a %1").arg(QString::fromLatin1(value.typeName()));
    }
}

} // namespace

QVObjectFiles::ReadResult QVObjectFiles::readObjectFile(const QString &folder, Kind kind, StrayElements stray)
{
    ReadResult result;
    result.path = filePath(folder, kind);
    const QFileInfo fileInfo(result.path);
    // exists() follows links, so a link whose target is gone looks like no file. The second test
    // keeps it from counting as Missing: it goes on to the regular-file test and ends as
    // Unreadable.
    if (!fileInfo.exists() && !fileInfo.isSymLink()) {
        result.status = ReadResult::Status::Missing;
        return result;
    }
    // Clears what was already gathered, so that the array is empty unless the status is Ok. If
    // element 2 is refused, elements 0 and 1 are in the array by then and must go.
    auto fail = [&result](const QString &error) {
        result.status = ReadResult::Status::Unreadable;
        result.error = error;
        result.array.clear();
        result.nextID = 0;
        return result;
    };
    // Opening a FIFO blocks until a writer comes, and a device may never end: only regular
    // files (or links to them) are object files.
    if (!fileInfo.isFile())
        return fail(QStringLiteral("%1: not a regular file").arg(result.path));

    bool ok = false;
    QString error;
    const QVariantMap dictionary = PropertyList::readDictionaryFile(result.path, &ok, &error);
    if (!ok)
        return fail(error.isEmpty() ? QStringLiteral("%1: not a property-list dictionary").arg(result.path) : error);

    const QString key = arrayKey(kind);
    const auto array = dictionary.constFind(key);
    // An absent key is no error and leaves the array empty; a key with a value of another type is
    // one.
    if (array != dictionary.constEnd()) {
        if (array->typeId() != QMetaType::QVariantList)
            return fail(QStringLiteral("%1: \"%2\" is not an array").arg(result.path, key));
        const QVariantList list = array->toList();
        result.array.reserve(list.size());
        // The index in the messages counts from zero: "element 2" is the third one in the file.
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).typeId() == QMetaType::QVariantMap) {
                result.array.append(list.at(i));
                continue;
            }
            if (stray == StrayElements::Refuse)
                return fail(
                    QStringLiteral("%1: element %2 of \"%3\" is not a dictionary").arg(result.path).arg(i).arg(key));
            result.skippedElements.append(QStringLiteral("element %1 of \"%2\" is %3, not a dictionary")
                                              .arg(i)
                                              .arg(key, plistTypeName(list.at(i))));
        }
    }

    // The counter is checked after the array, so an unusable counter makes the whole file
    // unreadable even when its objects are good. An absent counter leaves 0.
    const auto nextID = dictionary.constFind(QString::fromLatin1(kNextIDKey));
    if (nextID != dictionary.constEnd()) {
        const std::optional<quint32> n = idNumber(*nextID);
        if (!n)
            return fail(QStringLiteral("%1: \"nextID\" is not a number from 0 to 4294967295").arg(result.path));
        result.nextID = *n;
    }
    result.status = ReadResult::Status::Ok;
    return result;
}

bool QVObjectFiles::writeObjectFile(
    const QString &folder, Kind kind, const QVariantList &array, quint32 nextID, QString *error)
{
    // The new file replaces the old one in a single rename: a write that fails leaves the old
    // file as it was, never a missing or half-written one. A file that already holds the same
    // objects and counter is left alone: a save rewrites only the kinds that changed.
    QVariantMap dictionary;
    // Stored as an unsigned number, so IDs above 2147483647 do not turn negative. idNumber accepts
    // signed and unsigned integers when the file is read again.
    dictionary.insert(QString::fromLatin1(kNextIDKey), QVariant::fromValue(nextID));
    // These two keys are the whole dictionary handed on: other top-level keys of an existing file
    // are not carried over by this method.
    dictionary.insert(arrayKey(kind), array);
    QString why;
    if (!PropertyList::writeFileIfChanged(filePath(folder, kind), dictionary, &why)) {
        qCWarning(lcQVAction, "QVObjectFiles cannot write %s: %s", qPrintable(filePath(folder, kind)), qPrintable(why));
        if (error)
            *error = why;
        return false;
    }
    return true;
}

// Works in a fixed order: user folder, preferences file, choice of the objects folder, then the
// object files. Failures along the way are logged and do not stop it, so a result with both paths
// is always returned.
QVObjectFiles::ResolvedFolders QVObjectFiles::resolveFolders(const FolderOptions &options)
{
    ResolvedFolders result;
    const QString &prefix = options.logPrefix;

    // The user's configuration folder may itself be missing on a fresh account.
    result.prefsPath = Folders::preferencesFolder(Folders::Domain::User);
    makeFolder(result.prefsPath, Folders::Create::WithParents, prefix);

    const QString prefsFile = QDir(result.prefsPath).filePath(QString::fromLatin1(kPreferencesFileName));
    // Must come before the reading below, so that a first run already follows the default
    // preferences.
    copyWhenMissing(QDir(options.resourcesPath).filePath(QString::fromLatin1(kPreferencesFileName)), prefsFile, prefix);

    bool ok = false;
    const QVariantMap preferences = PropertyList::readDictionaryFile(prefsFile, &ok);
    const QVariant allUsers = preferences.value(QString::fromLatin1(kAllUsersKey));
    // A boolean as the preferences window writes it, or a number as a hand-edited file may hold.
    switch (allUsers.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // Without a readable file the answer is false. A number counts as on unless it is zero.
        result.allUsers = ok && allUsers.toBool();
        break;
    // An absent key and a string both end here. QVariant would convert strings such as "1" or
    // "YES" to true, so they are kept away from toBool().
    default:
        result.allUsers = false;
        break;
    }

    // The all-users folder is made only inside an existing local domain folder: the engine never
    // creates system folders on the way.
    result.objectsPath = result.allUsers ? Folders::preferencesFolder(Folders::Domain::Local) : result.prefsPath;
    makeFolder(
        result.objectsPath, result.allUsers ? Folders::Create::LastComponent : Folders::Create::WithParents, prefix);

    // One missing file out of six is enough to enter, so the callback can also run long after the
    // first start. Files that exist are kept by copyWhenMissing.
    if (!objectsExistAtPath(result.objectsPath, prefix)) {
        if (options.onFirstRunCopy)
            options.onFirstRunCopy();
        for (Kind kind : copyOrder())
            copyWhenMissing(filePath(options.resourcesPath, kind), filePath(result.objectsPath, kind), prefix);

        // Tested again after the copying, and with missingObjectFiles so that the missing names
        // are not logged a second time. Five files out of six still mean falling back. Without all
        // users there is no other folder to turn to, and the path stays as it is.
        if (result.allUsers && !missingObjectFiles(result.objectsPath).isEmpty()) {
            const QString title
                = localized(options, "UnableAllUsersObjects", "The objects shared by all users cannot be used");
            const QString message = localized(options, "ObjectsNotExist",
                "The objects folder shared by all users does not exist and cannot be created or filled. Your own "
                "objects are used instead.");
            const QString button = localized(options, "OK", "OK");
            qCWarning(lcQVAction, "%s all-users objects folder %s cannot be used, using %s", qPrintable(prefix),
                qPrintable(result.objectsPath), qPrintable(result.prefsPath));
            if (options.showAlert)
                options.showAlert(title, message, button);
            else
                QVHostServices::current()->runAlertPanel(title, message, button);
            // Changed only after the warning, which names both folders. allUsers stays true, so
            // together with fellBackToUser a caller can tell this case from a user who never asked
            // for sharing.
            result.objectsPath = result.prefsPath;
            result.fellBackToUser = true;
            // The user folder may never have held objects and is filled in the same way, but
            // onFirstRunCopy is not called a second time.
            if (!objectsExistAtPath(result.objectsPath, prefix)) {
                for (Kind kind : copyOrder())
                    copyWhenMissing(filePath(options.resourcesPath, kind), filePath(result.objectsPath, kind), prefix);
            }
        }
    }
    return result;
}
