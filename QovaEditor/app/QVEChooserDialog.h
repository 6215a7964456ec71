#pragma once

#include <QDialog>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class QLabel;
class QStandardItemModel;
class QTableView;

/// The model chooser: a table of the (plug-in class, model) pairs that can make actions from
/// foreign data, with the selected model's description under it. A double-click chooses.
class QVEChooserDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QVEChooserDialog(const QVariantList &candidates, QWidget *parent = nullptr);

    /// The chosen candidate after accept(); nullopt when cancelled or nothing was selected.
    std::optional<QVariantMap> chosen() const { return m_chosen; }
    /// The description shown for a row (empty outside the list).
    QString descriptionOfRow(int row) const;
    QTableView *table() const { return m_table; }
    QLabel *infoField() const { return m_info; }

    void accept() override;

private:
    void showDescription();

    QVariantList m_candidates;
    QStandardItemModel *m_model;
    QTableView *m_table;
    QLabel *m_info;
    std::optional<QVariantMap> m_chosen;
};
