#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QMimeData;

/// Files dropped on the editor or opened with it, taken together when they come within half a
/// second: exchange files (".qvex") are imported, other files go to the model chooser and
/// become actions of the model the user picks. The batch is decided by its first file.
///
/// Also the catalogue menu's command: a new shortcut holding one new action of a model.
///
/// Main thread only.
class QVEFileDrops : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBatchMs = 500;
    static QVEFileDrops &shared();

    /// Adds a file to the batch; the first one of a batch schedules its handling.
    void addFileDrop(const QString &path);
    /// Handles the batch now (what the timer does).
    void flush();
    /// The paths waiting.
    QStringList waiting() const { return m_paths; }

    /// The catalogue menu's item: one new action of the entry's model and a new shortcut holding
    /// it, limited to the main window's selected context when there is one.
    void addObject(const QVariantMap &modelEntry);

    /// The chooser's answer for the data: nullopt without asking when no model can use it.
    static std::optional<QVariantMap> modelForPasteboard(const QMimeData *pasteboard);

private:
    QVEFileDrops() = default;
    QStringList m_paths;
};
