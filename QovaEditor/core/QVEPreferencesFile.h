#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

/// "Preferences.plist" of the preferences folder, as the editor reads and writes it: the one
/// reader and writer of that file in the editor (the stores' defaults, the preferences window,
/// the windows' places).
///
/// Read once at the first need. A file that exists but cannot be read is copied aside
/// ("Preferences.plist.damaged", then ".damaged-2" and so on: no earlier copy is replaced) and
/// logged before anything may write a new one; its values then
/// read as missing. Writes go through a temporary file renamed into place, so the old file is
/// never deleted first, and keep every key that the writer does not set.
///
/// Main thread only.
class QVEPreferencesFile
{
public:
    static QVEPreferencesFile &shared();

    /// The file read (settable for tests; empty: the preferences folder's).
    QString path() const;
    void setPath(const QString &path);
    /// Forgets what was read: the next call reads the file again.
    void reload();

    QVariantMap values();
    /// The value of the key; invalid when missing.
    QVariant getValueForKey(const QString &key);
    /// Sets the key and writes the file; false (logged) when it could not be written.
    bool setValueForKey(const QVariant &value, const QString &key);
    /// Replaces the whole dictionary with one write (the preferences window's OK: it passes the
    /// dictionary it read with its own keys replaced, so others' keys stay). False (and the
    /// reason) when it could not be written; what was read stays then.
    bool writeValues(const QVariantMap &values, QString *error = nullptr);
    /// Whether the file read was damaged (and kept aside).
    bool wasDamaged() const { return m_damaged; }

private:
    QVEPreferencesFile() = default;
    void read();

    QString m_path;
    QVariantMap m_values;
    bool m_read = false;
    bool m_damaged = false;
    QString m_keptAside;
};
