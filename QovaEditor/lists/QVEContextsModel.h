#pragma once

#include "QVEGroupedIDsModel.h"

/// The contexts grouped by type, as the outlines show them: at the top, a row for all objects
/// (when asked for), then one group row per context type that has contexts, in type order. The
/// universal context's group (type 0) stands for the universal context itself and has no
/// children; the groups of types 1 to 4 hold their contexts sorted by name (ignoring case) and
/// show "name (count)" in bold. Rows hold contexts by ID and ask the store for the rest; the
/// store's update codes patch them (QVEGroupedIDsModel). A renamed context's row is redrawn at
/// once and takes its place at the next code 2.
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
    static constexpr int kTypes = 5;

    explicit QVEContextsModel(Options options = WithAllObjectsRow, QObject *parent = nullptr);

    /// The context of a row: the context row's, the universal one for the group of type 0;
    /// nullopt for the other group rows.
    std::optional<quint32> contextID(const QModelIndex &index) const { return objectID(index); }
    /// The row of a context (the group of type 0 for the universal context); invalid when none.
    QModelIndex indexOfContextID(quint32 id) const { return indexOfID(id); }

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    /// Context rows and the universal group go out as "QVContextPboardType"; a selection holding
    /// another group row gives nothing.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

    static QString typeName(int type);

protected:
    void update(int code, const QList<quint32> &ids) override;
    std::optional<int> storedType(quint32 id) const override;
    QList<quint32> storedIDs() const override;
    bool nameLess(quint32 a, quint32 b) const override;

private:
    Options m_options;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QVEContextsModel::Options)
