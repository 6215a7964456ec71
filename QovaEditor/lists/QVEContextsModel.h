#pragma once

#include <NotificationCenter.h>

#include "QVEGroupedIDsModel.h"

#include <QList>
#include <array>
#include <optional>

/// The contexts grouped by type, as the outlines show them: at the top, a row for all objects
/// (when asked for), then one group row per context type that has contexts, in type order. The
/// universal context's group (type 0) stands for the universal context itself and has no
/// children; the groups of types 1 to 4 hold their contexts sorted by name (ignoring case) and
/// show "name (count)" in bold. Rows hold contexts by ID and ask the store for the rest.
///
/// It follows the contexts store's update codes: 0 (added) and 1 (deleted) insert and remove
/// the rows of those IDs (a group appears with its first context and goes with its last), 2
/// (changed) sorts the groups again keeping selections, 3 (reload) builds everything again. A
/// renamed context's row is redrawn at once and takes its place at the next code 2.
class QVEContextsModel : public QVEGroupedIDsModel
{
    Q_OBJECT

public:
    /// Library: the library's rows (no row of all objects asked for): a "used" column (1) on
    /// context rows and on the universal group, which also shows the universal context's image;
    /// every row selectable; nothing dropped; drags only move.
    enum Option { NoOption = 0, WithAllObjectsRow = 0x1, Library = 0x2 };
    Q_DECLARE_FLAGS(Options, Option)
    enum Role : int {
        /// The context's ID on a context row and on the universal group (quint32).
        ContextIDRole = Qt::UserRole + 1,
        /// A group row's type (-1 the row of all objects, 0 to 4); none on context rows.
        GroupTypeRole,
        /// Whether the row's context is in use (bool); library rows only.
        UsedRole,
    };
    static constexpr int kUsedColumn = 1;
    static constexpr int kAllObjects = -1;
    static constexpr int kTypes = 5;

    explicit QVEContextsModel(Options options = WithAllObjectsRow, QObject *parent = nullptr);
    ~QVEContextsModel() override;

    /// The group type of a group row; nullopt on context rows and invalid indexes.
    std::optional<int> groupType(const QModelIndex &index) const;
    /// The context of a row: the context row's, the universal one for the group of type 0;
    /// nullopt for the other group rows.
    std::optional<quint32> contextID(const QModelIndex &index) const;
    /// The row of a context (the group of type 0 for the universal context); invalid when none.
    QModelIndex indexOfContextID(quint32 id) const;
    QModelIndex groupIndex(int type) const;

    // Patches, as the store's update codes ask them (public for the outlines and tests).
    void addContextsWithID(const QList<quint32> &ids);
    void removeContextsWithID(const QList<quint32> &ids);
    void resortContexts();
    void reloadContexts();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    /// Context rows and the universal group go out as "QVContextPboardType"; a selection holding
    /// another group row gives nothing.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString typeName(int type);

Q_SIGNALS:
    /// One update removed two or more contexts.
    void severalRemoved();

private:
    void updateContexts(const QVariantMap &userInfo);
    void rebuildTop();
    int topRowOfType(int type) const;
    int insertionRow(int type, quint32 id) const;
    void sortGroup(int type);
    std::optional<int> typeOfContext(quint32 id) const;

    Options m_options;
    std::array<QList<quint32>, kTypes> m_groups;
    // The top rows' group types, in order.
    QList<int> m_top;
    qova::ObserverToken m_token;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QVEContextsModel::Options)
