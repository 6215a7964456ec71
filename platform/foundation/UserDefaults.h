#pragma once

#include <QMutex>
#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

namespace qova {

/// A program's own small settings (debug switches, window states, first-run flags), kept
/// apart from the product's preferences and object files.
///
/// Stored as an INI file "<user domain folder>/qova-defaults/<program>.conf", e.g.
/// ~/.config/qova-defaults/Qova Editor.conf (see Folders for the user domain folder). It is
/// deliberately not a folder named "qova" or "Qova": on a file system that ignores case that
/// would be the preferences folder itself.
///
/// Values: maps and lists keep their element types (they are stored as Qt variant blobs);
/// booleans, numbers and strings are stored as plain text so that a user can switch a debug
/// key on by hand ("debugTraceRun=true"). A scalar read back from the file is therefore its
/// text: read scalars with the typed getters, which convert. A value of another type than
/// asked answers the neutral value (false, 0, empty), never fails. Values registered with
/// registerDefaults() answer for keys the file does not hold.
///
/// A file that cannot be parsed is copied aside ("<file>.damaged") before anything is
/// written over it. Thread-safe: worker threads read the debug switches.
class UserDefaults
{
public:
    static constexpr const char *kFolderName = "qova-defaults";

    explicit UserDefaults(const QString &programName);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    /// The file the defaults of programName live in (read from the environment now).
    static QString fileForProgram(const QString &programName);

    /// The host names its program once at start; shared() then answers that program's
    /// defaults. Before that, shared() uses the application name. A later call with another
    /// name makes a new shared object (references to the former one stay valid).
    static void setSharedProgramName(const QString &programName);
    static UserDefaults &shared();

    QString programName() const;
    QString fileName() const;

    /// Fallback values for keys the file does not hold; not written to the file.
    void registerDefaults(const QVariantMap &defaults);

    /// Invalid QVariant when the key is absent (and not registered).
    QVariant objectForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;

    /// Sets the value; an invalid QVariant removes the key.
    void setObject(const QVariant &value, const QString &key);
    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    void setDouble(double value, const QString &key);
    void removeObject(const QString &key);

    /// Writes pending changes and reads changes made by others. False (and logged) when the
    /// file could not be written or read.
    bool synchronize();

private:
    QVariant lookup(const QString &key) const;

    QString m_programName;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
    mutable QMutex m_mutex;
};

} // namespace qova
