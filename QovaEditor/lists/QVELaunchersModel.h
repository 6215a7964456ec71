#pragma once

#include "QVEGroupedIDsModel.h"

/// The launchers of the library grouped by type: one group row per launcher type that has
/// launchers, in type order, "type name (count)" in bold with the type's image, over its
/// launchers sorted by name (ignoring case). Column 1 shows whether a launcher is in use. Rows
/// hold launchers by ID and ask the store for the rest; the store's update codes patch them
/// (QVEGroupedIDsModel).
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

    std::optional<quint32> launcherID(const QModelIndex &index) const { return objectID(index); }
    QModelIndex indexOfLauncherID(quint32 id) const { return indexOfID(id); }

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    /// Launcher rows go out as "QVLauncherPboardType"; a selection holding a group row gives
    /// nothing.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::IgnoreAction; }

    static QString typeName(int type);

protected:
    std::optional<int> storedType(quint32 id) const override;
    QList<quint32> storedIDs() const override;
    bool nameLess(quint32 a, quint32 b) const override;
};
