/*
 * Keeps a path and a reference to the same item in step. read() loads both from the working data,
 * bestPath() weighs them against what exists now, and commit() replaces both. bestPath() works on
 * the loaded members, so read() or commit() has to come first.
 */
#include "QVFileReference.h"

#include <QVAction.h>

#include <QFileInfo>
#include <QStandardPaths>

QVFileReference::QVFileReference(Form form, QString pathKey, QString referenceKey)
    : m_form(form)
    , m_pathKey(std::move(pathKey))
    , m_referenceKey(std::move(referenceKey))
{
}

void QVFileReference::read(const QVariantMap &data)
{
    const QVariant path = data.value(m_pathKey);
    const QVariant reference = data.value(m_referenceKey);
    // The exact type is tested because toString() would turn a stored number 12 into the path
    // "12".
    m_path = path.typeId() == QMetaType::QString ? path.toString() : QString();
    m_reference = reference.typeId() == QMetaType::QByteArray ? reference.toByteArray() : QByteArray();
}

bool QVFileReference::existsAt(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString QVFileReference::applicationNamed(const QString &name)
{
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    // "Mail.app" becomes "Mail", looked up first as "Mail.desktop" and then as the program "Mail".
    QString id = name;
    if (id.endsWith(QLatin1String(".app")))
        id.chop(4);
    const QString entryName = id.endsWith(QLatin1String(".desktop")) ? id : id + QStringLiteral(".desktop");
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entryName);
    if (!entry.isEmpty())
        return entry;
    return QStandardPaths::findExecutable(id);
}

QString QVFileReference::bestPath(QVariantMap &workingData)
{
    const auto host = QVAction::host();
    const QString resolved = m_reference.isEmpty() ? QString() : host->pathForFSRef(m_reference);
    if (existsAt(m_path)) {
        if (resolved == m_path)
            return m_path;
        // Another item now lies at the stored path: it wins over where the reference leads.
        m_reference = host->FSRefForPath(m_path);
        workingData.insert(m_referenceKey, m_reference);
        return m_path;
    }
    // The item has moved: neither m_path nor the reference changes, so the next call resolves it
    // again.
    if (!resolved.isEmpty())
        return resolved;
    switch (m_form) {
    case Form::File:
        m_reference = host->FSRefForPath(m_path);
        workingData.insert(m_referenceKey, m_reference);
        return m_path;
    case Form::Folder:
        return m_path;
    case Form::Application: {
        const QString found = applicationNamed(QFileInfo(m_path).fileName());
        if (found.isEmpty())
            return m_path;
        // Only the member takes the found path; workingData keeps the old one, which a later
        // read() brings back.
        m_path = found;
        m_reference = host->FSRefForPath(found);
        workingData.insert(m_referenceKey, m_reference);
        return found;
    }
    }
    return m_path;
}

void QVFileReference::commit(const QString &path, QVariantMap &workingData)
{
    m_path = path;
    // An empty path stores empty values under both keys rather than removing them.
    m_reference = path.isEmpty() ? QByteArray() : QVAction::host()->FSRefForPath(path);
    workingData.insert(m_pathKey, m_path);
    workingData.insert(m_referenceKey, m_reference);
}
