/*
 * Keeps the preferences dictionary in memory and reads it from disk at the first need. Both
 * getters and the setter go through read(), which does its work once until reload() or setPath()
 * clears the state. An unreadable file is copied aside and treated as empty, and that copy decides
 * whether setValueForKey() may later replace the file.
 */
#include "QVEPreferencesFile.h"

#include "QVEAppLog.h"

#include <PropertyList.h>
#include <QVEFiles.h>
#include <QVObjectFiles.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

QVEPreferencesFile &QVEPreferencesFile::shared()
{
    static QVEPreferencesFile file;
    return file;
}

QString QVEPreferencesFile::path() const
{
    if (!m_path.isEmpty())
        return m_path;
    return QDir(QVEFiles::shared().prefsPathForDataType(0))
        .filePath(QString::fromLatin1(QVObjectFiles::kPreferencesFileName));
}

void QVEPreferencesFile::setPath(const QString &path)
{
    m_path = path;
    reload();
}

void QVEPreferencesFile::reload()
{
    m_read = false;
    m_damaged = false;
    m_keptAside.clear();
    m_values.clear();
}

void QVEPreferencesFile::read()
{
    if (m_read)
        return;
    // Set before the file is looked at, so a missing file counts as read too: the values stay
    // empty and the disk is not tried again until reload().
    m_read = true;
    const QString file = path();
    if (!QFileInfo::exists(file))
        return;
    bool ok = false;
    QString error;
    m_values = qova::PropertyList::readDictionaryFile(file, &ok, &error);
    if (ok)
        return;
    m_values.clear();
    m_damaged = true;
    m_keptAside = QVEFiles::copyDamagedAside(file);
    if (!m_keptAside.isEmpty())
        qCWarning(lcEditorApp, "QVEPreferencesFile: %s cannot be read (%s); a copy is kept as %s", qPrintable(file),
            qPrintable(error), qPrintable(m_keptAside));
    else
        qCWarning(lcEditorApp, "QVEPreferencesFile: %s cannot be read (%s), nor copied aside", qPrintable(file),
            qPrintable(error));
}

QVariantMap QVEPreferencesFile::values()
{
    read();
    return m_values;
}

QVariant QVEPreferencesFile::getValueForKey(const QString &key)
{
    read();
    return m_values.value(key);
}

bool QVEPreferencesFile::setValueForKey(const QVariant &value, const QString &key)
{
    read();
    const QString file = path();
    // The copy must still exist at the moment of writing, because the write replaces the damaged
    // file with only the values known here.
    if (m_damaged && (m_keptAside.isEmpty() || !QFileInfo::exists(m_keptAside))) {
        // The user's other settings would be lost with nothing kept: leave the file alone.
        qCWarning(lcEditorApp, "QVEPreferencesFile: %s is damaged and could not be kept aside; %s is not written",
            qPrintable(file), qPrintable(key));
        return false;
    }
    // The change goes into a copy that becomes m_values only after the write succeeds, so a failed
    // write leaves memory and file in agreement.
    QVariantMap values = m_values;
    values.insert(key, value);
    QString error;
    if (!qova::PropertyList::writeFile(file, values, &error)) {
        qCWarning(lcEditorApp, "QVEPreferencesFile: cannot write %s: %s", qPrintable(file), qPrintable(error));
        return false;
    }
    m_values = values;
    m_damaged = false;
    return true;
}
