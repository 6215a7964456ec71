#pragma once

#include "QVEStoreTreeModel.h"

#include <QImage>
#include <QList>
#include <memory>
#include <optional>
#include <vector>

/// The actions of the library in three levels: the action families that have models (in
/// alphabetical order of their names, "name (count)" in bold with the family's image), the
/// models of each family (by title, "title (count)" in italics), and each model's actions (by
/// name, with their images). Families and models without actions are hidden; an action whose
/// class has no model in the catalogue is not shown. Columns 1 and 2 show whether an action is
/// in use and whether it is valid.
///
/// It follows the actions store's update codes like the other library trees
/// (QVEStoreTreeModel). The catalogue is read only when the tree is built.
class QVEActionsLibraryModel : public QVEStoreTreeModel
{
    Q_OBJECT

public:
    enum Role : int {
        ActionIDRole = Qt::UserRole + 1,
        /// The family ID of a family row.
        FamilyIDRole,
        /// The model catalogue entry of a model row (QVariantMap).
        ModelEntryRole,
        UsedRole,
        ValidRole,
    };
    static constexpr int kNameColumn = 0;
    static constexpr int kUsedColumn = 1;
    static constexpr int kValidColumn = 2;

    explicit QVEActionsLibraryModel(QObject *parent = nullptr);

    enum class RowKind { None, Family, Model, Action };
    RowKind rowKind(const QModelIndex &index) const;
    std::optional<quint32> objectID(const QModelIndex &index) const override;
    QModelIndex indexOfID(quint32 id) const override;
    std::optional<quint32> actionID(const QModelIndex &index) const { return objectID(index); }
    QModelIndex indexOfActionID(quint32 id) const { return indexOfID(id); }

    void addIDs(const QList<quint32> &ids) override;
    void removeIDs(const QList<quint32> &ids) override;
    void resortRows() override;
    void reloadRows() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    /// Action rows go out as "QVActionPboardType"; a selection holding a family or model row
    /// gives nothing.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::IgnoreAction; }

private:
    struct Family;
    struct Model
    {
        Family *family = nullptr;
        QVariantMap entry;
        QString className;
        int modelID = 0;
        QList<quint32> actions;
    };
    struct Family
    {
        int familyID = 0;
        QString name;
        std::vector<std::unique_ptr<Model>> models;
        int count = 0;
    };

    QList<Family *> shownFamilies() const;
    static QList<Model *> shownModels(const Family *family);
    QModelIndex familyIndex(const Family *family) const;
    QModelIndex modelIndex(const Model *model) const;
    Model *modelOfAction(quint32 id, qsizetype *row = nullptr) const;
    Model *modelFor(const QString &className, int modelID) const;
    static void sortModel(Model *model);

    std::vector<std::unique_ptr<Family>> m_families;
};
