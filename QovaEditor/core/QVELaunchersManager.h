#pragma once

#include "QVEStore.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <vector>

class QMimeData;
class QVLauncher;

/// The editor's store of launchers ("Launchers.plist"): finds them by ID and by equality,
/// reuses an equal launcher instead of making a second one, adds, deletes and substitutes them
/// with undo, copies and exports them, and lists the hot keys that clash with the desktop's.
class QVELaunchersManager : public QVEStore
{
public:
    static QVELaunchersManager &sharedManager();
    ~QVELaunchersManager() override;

    const std::vector<std::shared_ptr<QVLauncher>> &allLaunchersArray() const { return m_launchers; }
    std::shared_ptr<QVLauncher> launcherWithID(quint32 id) const;
    /// The launcher at a row of the store; null (and a log line) outside.
    std::shared_ptr<QVLauncher> objectAtRow(int row) const;
    std::shared_ptr<QVLauncher> launcherWithTypeWithParams(int type, const QVariantMap &params) const;
    std::vector<std::shared_ptr<QVLauncher>> launchersOfType(int type) const;
    std::vector<std::shared_ptr<QVLauncher>> unusedLaunchers() const;
    std::vector<std::shared_ptr<QVLauncher>> launchersNotValid() const;

    QVariantList launchersDictArray() const;
    void setLaunchers(const QVariantList &dictionaries);
    void addLauncherObject(const QVariantMap &dictionary);
    void insertLauncherObject(const QVariantMap &dictionary, int index);

    /// The equal launcher when there is one, else a new one (marked new, editor opened).
    std::shared_ptr<QVLauncher> newLauncherWithDict(const QVariantMap &dictionary);
    void addLaunchers(const QVariantList &dictionaries, bool isUndo);
    void delLaunchersID(const QList<quint32> &ids, bool withMessage, bool isUndo);
    void substituteLauncher(
        const std::shared_ptr<QVLauncher> &oldLauncher, const std::shared_ptr<QVLauncher> &newLauncher, bool deleteOld);
    void editLaunchersID(const QList<quint32> &ids);
    QMimeData *copyLaunchersID(const QList<quint32> &ids) const;
    QVariantList exportDataForLaunchersID(const QList<quint32> &ids) const;
    bool exportLaunchersID(const QList<quint32> &ids);
    void newShortcutWithLaunchersID(const QList<quint32> &ids);
    /// A new menu (palette) shown by the found launchers, in the order of the IDs.
    /// The launchers library's order: names compared ignoring case (-1, 0, 1).
    static int sortLaunchersNameAscending(const QVLauncher &a, const QVLauncher &b);
    void newMenuWithLaunchersID(const QList<quint32> &ids);
    void newPaletteWithLaunchersID(const QList<quint32> &ids);

    /// Each type with its variants, as the new-launcher menu lists them: {"title", "type",
    /// "variants": [launcher dictionaries]}; a type with one variant is picked directly.
    QVariantList launchersMenuEntries() const;
    /// The names of the hot-key launchers that the desktop's own shortcuts hide, ", " between.
    QString labelOfConflictingKeyBasedLaunchers() const;

    void updateLaunchersWithDictionary(const QVariantMap &userInfo);
    void updateLaunchers();
    void reloadLaunchers();

    // QVEStore
    QVariantList dictArrayForFile() override { return launchersDictArray(); }
    void setObjectsFromFile(const QVariantList &dictionaries) override { setLaunchers(dictionaries); }
    quint32 currentObjectID() const override;
    void setNextObjectID(quint32 id) override;
    quint32 nextObjectID() override;
    int objectCount() const override { return int(m_launchers.size()); }
    void removeAllObjects() override;
    void addObjectDictionary(const QVariantMap &dictionary) override { addLauncherObject(dictionary); }
    void postReload() override { reloadLaunchers(); }
    int rowOfObjectID(quint32 id) const override;
    std::optional<quint32> objectIDAtRow(int row) const override;

private:
    QVELaunchersManager();
    /// addLaunchers, the launchers put at those rows when given (one per dictionary, ascending).
    void addLaunchersAt(const QVariantList &dictionaries, bool isUndo, const QList<int> &rows);

    std::vector<std::shared_ptr<QVLauncher>> m_launchers;
    QVEIDIndex m_index;
};
