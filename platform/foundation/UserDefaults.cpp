/*
 * Keeps one QSettings INI file per program behind a mutex, with registered in-memory values as
 * fallback. The setters go through setObject(), which wraps lists for storage; the getters go
 * through lookup(), which asks the file first, unwraps, and falls back on the registered map. Each
 * typed getter then converts what it got, since a scalar comes back from the file as text. One
 * shared instance, with its own mutex, serves the whole process and is replaced, but never
 * destroyed, when the program name changes.
 */
#include "UserDefaults.h"

#include "Folders.h"
#include "FoundationLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <VariantTypes.h>
#include <optional>
#include <vector>

namespace qova {

namespace {

// QSettings writes a list of several plain values as comma-separated text, which comes back
// as strings (and an empty list as nothing); a list of one element is kept as a typed blob.
// So every list goes in wrapped in a one-element list, and comes out unwrapped.
QVariant wrapForStorage(const QVariant &value)
{
    // A string list becomes a QVariantList here, so both list types come back as the same type.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return QVariantList {QVariant(value.toList())};
    return value;
}

QVariant unwrapFromStorage(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QVariantList) {
        const QVariantList outer = stored.toList();
        // The list {1, 2} is stored as {{1, 2}} and its inner list is returned; an empty list is
        // stored as {{}} and comes back empty rather than absent. Anything not of this shape is
        // returned as it stands.
        if (outer.size() == 1 && outer.front().typeId() == QMetaType::QVariantList)
            return outer.front();
        return stored;
    }
    if (stored.typeId() == QMetaType::QStringList) // written by hand: "a, b, c"
        return stored.toList();
    return stored;
}

// Tries a whole number first, then a real one such as "2.5" or "1e3". Empty or other text gives
// nullopt, so callers can tell it from a real 0.
std::optional<double> numberFromText(const QString &text)
{
    bool ok = false;
    const QString t = text.trimmed();
    const qint64 i = t.toLongLong(&ok);
    if (ok)
        return double(i);
    const double d = t.toDouble(&ok);
    if (ok)
        return d;
    return std::nullopt;
}

// Guards the three variables below. It is separate from each object's m_mutex, which guards that
// object's settings and registered values.
QMutex g_sharedMutex;
std::unique_ptr<UserDefaults> g_shared;
QString g_sharedName;
// Former shared objects stay here until the process ends, because shared() hands out references
// that callers may still hold.
std::vector<std::unique_ptr<UserDefaults>> g_retired;

} // namespace

UserDefaults::UserDefaults(const QString &programName)
    : m_programName(programName)
{
    const QString file = fileForProgram(programName);
    QString problem;
    // The folder has to exist before QSettings can write the file. A failure is only logged and
    // construction goes on, so registered values still answer.
    Folders::createFolder(Folders::domainFolder(Folders::Domain::User) + QLatin1Char('/') + QLatin1String(kFolderName),
        Folders::Create::WithParents, &problem);
    if (!problem.isEmpty())
        qCWarning(lcFoundation) << "UserDefaults: cannot make the folder:" << problem;
    m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (m_settings->status() == QSettings::FormatError) {
        // What could be parsed is kept, but the next write replaces the file: keep it whole.
        QString aside = file + QStringLiteral(".damaged");
        // QFile::copy does not overwrite, so an earlier ".damaged" copy is kept and this one gets
        // a UTC time suffix down to the millisecond.
        if (QFile::exists(aside))
            aside += QLatin1Char('-') + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        if (QFile::copy(file, aside))
            qCWarning(lcFoundation) << "UserDefaults: damaged file" << file << "copied to" << aside;
        else
            qCWarning(lcFoundation) << "UserDefaults: damaged file" << file << "could not be copied aside";
    } else if (m_settings->status() == QSettings::AccessError) {
        qCWarning(lcFoundation) << "UserDefaults: cannot read" << file;
    }
}

UserDefaults::~UserDefaults() = default; // QSettings writes what is pending

QString UserDefaults::fileForProgram(const QString &programName)
{
    return Folders::domainFolder(Folders::Domain::User) + QLatin1Char('/') + QLatin1String(kFolderName)
        + QLatin1Char('/') + programName + QStringLiteral(".conf");
}

void UserDefaults::setSharedProgramName(const QString &programName)
{
    QMutexLocker lock(&g_sharedMutex);
    // Naming the same program again keeps the object, with its registered defaults. This also
    // holds for an object that shared() made earlier under the application name.
    if (g_shared && g_sharedName == programName)
        return;
    if (g_shared)
        g_retired.push_back(std::move(g_shared));
    g_sharedName = programName;
    g_shared = std::make_unique<UserDefaults>(programName);
}

UserDefaults &UserDefaults::shared()
{
    QMutexLocker lock(&g_sharedMutex);
    // Reached only when shared() is used before setSharedProgramName(). Naming another program
    // later retires this object, and values registered on it are not carried over.
    if (!g_shared) {
        g_sharedName = QCoreApplication::applicationName();
        qCWarning(lcFoundation) << "UserDefaults shared: no program named yet, using" << g_sharedName;
        g_shared = std::make_unique<UserDefaults>(g_sharedName);
    }
    return *g_shared;
}

QString UserDefaults::programName() const
{
    // Needs no lock: the name is set in the constructor and not changed afterwards.
    return m_programName;
}

QString UserDefaults::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}

// Merges into what is already registered: a key registered twice takes the later value, and other
// keys stay.
void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

// The file's value wins over the registered one. The lock covers only the fetch; the typed getters
// convert their own copy after it is released.
QVariant UserDefaults::lookup(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QVariant stored = m_settings->value(key);
    if (stored.isValid())
        return unwrapFromStorage(stored);
    return m_registered.value(key);
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    return lookup(key);
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant v = lookup(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumberVariant(v))
        return v.toDouble() != 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("yes"))
            return true;
        // Other text counts as true only if it is a number other than 0: "1" and "0.5" are true,
        // "0" and "on" are false.
        const auto n = numberFromText(t);
        return n && *n != 0.0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant v = lookup(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    // The cast drops the fraction, so 2.9 gives 2. The text "2.9", as the same value reads after a
    // reload, also gives 2 below.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return qint64(v.toDouble());
    if (isNumberVariant(v))
        return v.toLongLong();
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        bool ok = false;
        // Parsed directly as an integer because numberFromText() goes through double, which is
        // exact only up to 2^53: 9007199254740993 would come back as 9007199254740992.
        const qint64 i = t.toLongLong(&ok);
        if (ok)
            return i;
        const auto n = numberFromText(t);
        return n ? qint64(*n) : 0;
    }
    return 0;
}

double UserDefaults::doubleForKey(const QString &key) const
{
    const QVariant v = lookup(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (isNumberVariant(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString)
        return numberFromText(v.toString()).value_or(0.0);
    return 0.0;
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant v = lookup(key);
    // Booleans and numbers are turned into text, so the answer is the same before and after the
    // value has been through the file. Lists and maps give an empty string.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::Bool || isNumberVariant(v))
        return v.toString();
    return {};
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant v = lookup(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant v = lookup(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    // Must come before the lock: removeObject() takes m_mutex itself, and a QMutex locked twice by
    // one thread deadlocks.
    if (!value.isValid()) {
        removeObject(key);
        return;
    }
    QMutexLocker lock(&m_mutex);
    m_settings->setValue(key, wrapForStorage(value));
}

void UserDefaults::setBool(bool value, const QString &key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setInteger(qint64 value, const QString &key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setDouble(double value, const QString &key)
{
    setObject(QVariant(value), key);
}

// Once the key is gone from the file, a registered value for it answers again. QSettings also
// removes keys nested below it, such as "key/child".
void UserDefaults::removeObject(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_settings->remove(key);
}

bool UserDefaults::synchronize()
{
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
    // A format error stays reported after the damaged file was read (and copied aside); only
    // an access error means the values did not reach the disk.
    if (m_settings->status() == QSettings::AccessError) {
        qCWarning(lcFoundation) << "UserDefaults synchronize: cannot write" << m_settings->fileName();
        return false;
    }
    return true;
}

} // namespace qova
