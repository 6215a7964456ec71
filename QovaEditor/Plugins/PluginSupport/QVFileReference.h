#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

/// A chosen file, folder or application as a family stores it: a path beside a file reference
/// (data that follows the item when it is moved or renamed, empty when the path names nothing).
/// bestPath() decides where the item is now and keeps the reference in step; it may renew the
/// reference in the working data (so a save writes it) but never the stored path, which only
/// the family's commit changes.
class QVFileReference
{
public:
    enum class Form {
        /// A file: the path wins while something is there; when nothing is anywhere, the
        /// reference is rebuilt from the path (so it becomes empty).
        File,
        /// A folder: as a file, but a reference that leads nowhere is kept as it is.
        Folder,
        /// An application: as a folder, and when neither leads anywhere, an application of the
        /// same name is searched for (a desktop entry of that id, else a program in PATH) and
        /// taken as the path.
        Application,
    };

    /// pathKey and referenceKey name the entries of the working data ("Path" / "FSRef",
    /// "AppPath" / "AppFSRef").
    QVFileReference(Form form, QString pathKey, QString referenceKey);

    /// Reads the stored path and reference from the data (wrong types read as empty).
    void read(const QVariantMap &data);
    QString storedPath() const { return m_path; }
    QByteArray storedReference() const { return m_reference; }

    /// Where the item is now (see Form); may renew the reference in workingData.
    QString bestPath(QVariantMap &workingData);
    /// The path and a fresh reference, as a commit writes them.
    void commit(const QString &path, QVariantMap &workingData);

    /// Whether something exists at the path (a symbolic link only when it leads somewhere).
    static bool existsAt(const QString &path);
    /// The application of that name: a desktop entry whose id is the name (or name.desktop),
    /// else a program of that name in PATH; empty when none.
    static QString applicationNamed(const QString &name);

private:
    Form m_form;
    QString m_pathKey;
    QString m_referenceKey;
    QString m_path;
    QByteArray m_reference;
};
