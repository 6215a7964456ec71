/*
 * Keeps a lazily read copy of the preferences dictionary and writes it back whole. The accessors
 * and both writers go through read(), which loads the file once and, when that fails, leaves an
 * empty dictionary and tries to set a copy aside. writeValues() refuses to write while a damaged
 * file has no surviving copy, and it updates the cached values only after the write has succeeded.
 */
#include "QVEPreferencesFile.h"

#include "QVEFiles.h"
#include "QVEditorLog.h"

#include <PropertyList.h>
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
    // Set before the attempt, so a missing or damaged file is not tried again at each call;
    // reload() clears it.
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
        qCWarning(lcEditorFiles, "QVEPreferencesFile: %s cannot be read (%s); a copy is kept as %s", qPrintable(file),
            qPrintable(error), qPrintable(m_keptAside));
    else
        qCWarning(lcEditorFiles, "QVEPreferencesFile: %s cannot be read (%s), nor copied aside", qPrintable(file),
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
    // Works on a copy: if the write fails, m_values still holds what was read.
    QVariantMap values = m_values;
    values.insert(key, value);
    return writeValues(values);
}

bool QVEPreferencesFile::writeValues(const QVariantMap &values, QString *error)
{
    read();
    const QString file = path();
    // The copy is looked for again at each write, since it may have been removed after read() made
    // it.
    if (m_damaged && (m_keptAside.isEmpty() || !QFileInfo::exists(m_keptAside))) {
        // The user's other settings would be lost with nothing kept: leave the file alone.
        const QString reason = QStringLiteral("%1 is damaged and could not be kept aside").arg(file);
        qCWarning(lcEditorFiles, "QVEPreferencesFile: %s; nothing is written", qPrintable(reason));
        if (error)
            *error = reason;
        return false;
    }
    QString reason;
    if (!qova::PropertyList::writeFile(file, values, &reason)) {
        qCWarning(lcEditorFiles, "QVEPreferencesFile: cannot write %s: %s", qPrintable(file), qPrintable(reason));
        if (error)
            *error = reason;
        return false;
    }
    m_values = values;
    // The file now holds good data, so later writes no longer depend on the copy.
    m_damaged = false;
    return true;
}
