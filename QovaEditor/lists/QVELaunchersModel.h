#pragma once

#include <NotificationCenter.h>

#include "QVEGroupedIDsModel.h"

#include <QList>
#include <array>
#include <optional>

/// The launchers of the library grouped by type: one group row per launcher type that has
/// launchers, in type order, "type name (count)" in bold with the type's image, over its
/// launchers sorted by name (ignoring case). Column 1 shows whether a launcher is in use. Rows
/// hold launchers by ID and ask the store for the rest.
///
/// It follows the launchers store's update codes: 0 (added) and 1 (deleted) insert and remove
/// the rows of those IDs (a group appears with its first launcher and goes with its last), 2
/// (changed) sorts the groups again keeping selections, 3 (reload) builds everything again.
/// A deletion of two or more IDs is announced by severalRemoved().
class QVELaunchersModel : public QVEGroupedIDsModel
{
    Q_OBJECT

public:
    enum Role : int {
        /// The launcher's ID on a launcher row (quint32).
        LauncherIDRole = Qt::UserRole + 1,
        /// A group row's launcher type; none on launcher rows.
        GroupTypeRole,
        /// Whether the row's object is in use (bool); none on group rows.
        UsedRole,
    };
    static constexpr int kTypes = 8;
    static constexpr int kNameColumn = 0;
    static constexpr int kUsedColumn = 1;

    explicit QVELaunchersModel(QObject *parent = nullptr);
    ~QVELaunchersModel() override;

    std::optional<int> groupType(const QModelIndex &index) const;
    std::optional<quint32> launcherID(const QModelIndex &index) const;
    QModelIndex indexOfLauncherID(quint32 id) const;
    QModelIndex groupIndex(int type) const;

    void addLaunchersWithID(const QList<quint32> &ids);
    void removeLaunchersWithID(const QList<quint32> &ids);
    void resortLaunchers();
    void reloadLaunchers();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    /// Launcher rows go out as "QVLauncherPboardType"; a selection holding a group row gives
    /// nothing.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::IgnoreAction; }

    static QString typeName(int type);

Q_SIGNALS:
    /// One update removed two or more launchers.
    void severalRemoved();

private:
    void updateLaunchers(const QVariantMap &userInfo);
    void rebuildTop();
    void sortGroup(int type);
    int insertionRow(int type, quint32 id) const;
    std::optional<int> typeOfLauncher(quint32 id) const;

    std::array<QList<quint32>, kTypes> m_groups;
    QList<int> m_top;
    qova::ObserverToken m_token;
};
