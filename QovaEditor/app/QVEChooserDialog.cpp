/*
 * Shows the candidates as rows of icon and title, with the description of the current row below.
 * Row numbers tie the parts together: row n of the table is entry n of the candidate list, both
 * for the description and for the choice. Moving through the table refreshes the description, and
 * accepting copies the selected candidate for the caller to read once the dialog has closed.
 */
#include "QVEChooserDialog.h"

#include "QVEAppLog.h"

#include <ClassRegistry.h>
#include <QVActionClass.h>
#include <QVEStrings.h>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Finds the plug-in class named by the candidate's "modelclass". Callers test the result, since a
// candidate may name a class that is not found.
std::shared_ptr<QVActionClass> classOf(const QVariantMap &candidate)
{
    return qova::ClassRegistry::shared().classNamedAs<QVActionClass>(
        candidate.value(QStringLiteral("modelclass")).toString());
}

} // namespace

// Appends one row per candidate, even when its class or icon is missing. Skipping one would shift
// the later rows against m_candidates and make the dialog return the wrong model.
QVEChooserDialog::QVEChooserDialog(const QVariantList &candidates, QWidget *parent)
    : QDialog(parent)
    , m_candidates(candidates)
    , m_model(new QStandardItemModel(this))
    , m_table(new QTableView(this))
    , m_info(new QLabel(this))
{
    setWindowTitle(QVEStrings::localized(QStringLiteral("ChoisirModele"), QStringLiteral("Choose a Model")));
    setAccessibleName(windowTitle());
    setModal(true);

    m_model->setColumnCount(2);
    for (const QVariant &value : candidates) {
        const QVariantMap candidate = value.toMap();
        // Stays without a picture when there is no class or the image is null; the title still
        // identifies the row.
        auto *image = new QStandardItem;
        if (const auto cls = classOf(candidate)) {
            // The whole drawing: the view scales it to its icon size at the screen's pixels per point.
            const QImage icon = cls->imageForModelIDWithSize(candidate.value(QStringLiteral("modelID")).toInt(), 0);
            if (!icon.isNull())
                image->setData(QIcon(QPixmap::fromImage(icon)), Qt::DecorationRole);
        }
        image->setEditable(false);
        auto *title = new QStandardItem(candidate.value(QStringLiteral("modeltitle")).toString());
        title->setEditable(false);
        // The model takes ownership of both items.
        m_model->appendRow({image, title});
    }
    m_table->setModel(m_model);
    m_table->setAccessibleName(QVEStrings::localized(QStringLiteral("ModelesPossibles"), QStringLiteral("Models")));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_info->setAccessibleName(
        QVEStrings::localized(QStringLiteral("DescriptionModele"), QStringLiteral("Description")));
    m_info->setWordWrap(true);
    m_info->setMinimumHeight(40);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(buttons->button(QDialogButtonBox::Ok)->text());
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(buttons->button(QDialogButtonBox::Cancel)->text());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_table, &QTableView::doubleClicked, this, &QDialog::accept);
    // Has to follow setModel(), which gives the view a new selection model; a connection made
    // earlier would not see the changes in this one.
    connect(
        m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &QVEChooserDialog::showDescription);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_info);
    layout->addWidget(buttons);
    resize(360, 280);

    if (!candidates.isEmpty())
        m_table->selectRow(0);
    // Needed for an empty list, where no row becomes current and no signal arrives; the
    // description is then set to empty text.
    showDescription();
}

// With three candidates, rows 0 to 2 are looked up, while 3 and -1 give an empty string. -1 is
// what an invalid index reports when the table has no current row.
QString QVEChooserDialog::descriptionOfRow(int row) const
{
    if (row < 0 || row >= m_candidates.size())
        return {};
    const QVariantMap candidate = m_candidates.at(row).toMap();
    const auto cls = classOf(candidate);
    return cls ? cls->descriptionOfModelID(candidate.value(QStringLiteral("modelID")).toInt()) : QString();
}

void QVEChooserDialog::showDescription()
{
    m_info->setText(descriptionOfRow(m_table->currentIndex().row()));
}

// Goes by the selection, not the current row: a Ctrl-click can clear the selection and leave the
// row current. The dialog then still closes as accepted, but chosen() is nullopt, so callers must
// test it.
void QVEChooserDialog::accept()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (!rows.isEmpty() && rows.first().row() < m_candidates.size())
        m_chosen = m_candidates.at(rows.first().row()).toMap();
    else
        m_chosen.reset();
    // Comes last because it ends the dialog, after which the caller reads m_chosen.
    QDialog::accept();
}
