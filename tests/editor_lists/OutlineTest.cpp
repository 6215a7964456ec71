// The contexts outline over the real contexts store: the tree's shape, its patches for each of
// the store's update codes (no rebuild but for a reload), the selection it announces, its
// commands and its add control.
#include "ListsFixture.h"

#include "QVContext.h"
#include "QVEContextsManager.h"
#include "QVEContextsOutline.h"
#include "QVEPasteboard.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>

using namespace qova::test;

namespace {

QStringList tree(const QAbstractItemModel &model, const QModelIndex &parent = {})
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        QString text = index.data().toString();
        if (index.data(Qt::FontRole).value<QFont>().bold())
            text = "*" + text + "*";
        rows << (parent.isValid() ? "  " + text : text);
        rows << tree(model, index);
    }
    return rows;
}

TEST_F(ListsTest, TheOutlineGroupsContextsByTypeAndPatchesItsRows)
{
    auto &store = QVEContextsManager::sharedManager();
    addContext(0, "Everywhere");
    addContext(2, "zeta");
    const quint32 alpha = addContext(2, "Alpha");
    QVEContextsOutline outline(host());
    QVEContextsModel &model = *outline.model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(
        tree(model), QStringList({"All Objects", "Universal", "*Application Not in Front (2)*", "  Alpha", "  zeta"}));
    EXPECT_FALSE(model.flags(model.groupIndex(2)).testFlag(Qt::ItemIsSelectable));
    EXPECT_TRUE(model.flags(model.groupIndex(0)).testFlag(Qt::ItemIsSelectable));
    // Dragged out: the contexts' dictionaries in row order (the universal one for its group); a
    // type group among the rows gives no drag.
    const QModelIndex zetaRow = model.index(1, 0, model.groupIndex(2));
    std::unique_ptr<QMimeData> out(model.mimeData({zetaRow, model.groupIndex(0)}));
    ASSERT_NE(out, nullptr);
    const auto dragged
        = QVEPasteboard::dictionariesFromMimeData(out.get(), QVEPasteboard::kContextType, QVEPasteboard::kContextKey);
    ASSERT_TRUE(dragged);
    ASSERT_EQ(dragged->size(), 2);
    EXPECT_EQ(dragged->at(0).toMap().value("contextname").toString(), "Everywhere");
    EXPECT_EQ(dragged->at(1).toMap().value("contextname").toString(), "zeta");
    EXPECT_EQ(std::unique_ptr<QMimeData>(model.mimeData({zetaRow, model.groupIndex(2)})), nullptr);

    outline.connectViewer();
    ASSERT_TRUE(outline.showContextWithID(alpha));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);

    // 0: a context of a type whose group was empty brings its group, then one into a group.
    QVariantMap mail = QVContext::newDataForType(3);
    mail["contextname"] = "Mail";
    store.addContexts({mail}, true);
    QVariantMap beta = QVContext::newDataForType(2);
    beta["contextname"] = "Beta";
    store.addContexts({beta}, true);
    EXPECT_EQ(tree(model),
        QStringList({"All Objects", "Universal", "*Application Not in Front (3)*", "  Alpha", "  Beta", "  zeta",
            "*Application Running (1)*", "  Mail"}));
    EXPECT_EQ(inserted.size(), 2);
    // 1: removed from its group, and the group goes with its last context.
    store.delContextsID({beta["contextID"].toUInt(), mail["contextID"].toUInt()}, true);
    EXPECT_EQ(
        tree(model), QStringList({"All Objects", "Universal", "*Application Not in Front (2)*", "  Alpha", "  zeta"}));
    EXPECT_EQ(removed.size(), 2);
    // 2: a rename takes its sorted place; the selected context stays selected.
    store.contextWithID(alpha)->setNameValue("zzz");
    store.updateContexts();
    EXPECT_EQ(
        tree(model), QStringList({"All Objects", "Universal", "*Application Not in Front (2)*", "  zeta", "  zzz"}));
    EXPECT_EQ(layouts.size(), 1);
    EXPECT_EQ(outline.selectedContextID(), alpha);
    EXPECT_EQ(resets.size(), 0) << "codes 0 to 2 patch the rows";
    // 3: everything again, the groups open and the selection announced.
    m_announced.clear();
    store.reloadContexts();
    EXPECT_EQ(resets.size(), 1);
    EXPECT_TRUE(outline.outline()->isExpanded(model.groupIndex(2)));
}

TEST_F(ListsTest, TheOutlineAnnouncesItsSelectionAndAnswersItsCommands)
{
    const quint32 universal = addContext(0, "Everywhere");
    const quint32 mail = addContext(1, "Mail");
    QVEContextsOutline outline(host());
    QTreeView *tree = outline.outline();
    QVEContextsModel &model = *outline.model();
    outline.connectViewer();

    const struct
    {
        QModelIndex row;
        std::optional<quint32> announced;
        bool deletable;
        bool copies;
    } cases[] = {
        {model.index(0, 0), std::nullopt, false, false},
        {model.groupIndex(0), universal, false, true},
        {model.indexOfContextID(mail), mail, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row.data().toString().toStdString());
        m_announced.clear();
        tree->selectionModel()->setCurrentIndex(c.row, QItemSelectionModel::ClearAndSelect);
        ASSERT_EQ(m_announced.size(), 1);
        EXPECT_EQ(m_announced.first(), c.announced);
        EXPECT_EQ(outline.selectedContextID(), c.announced);
        EXPECT_EQ(outline.deleteButton()->isEnabled(), c.deletable);
        EXPECT_EQ(outline.isEnabled(TableCommand::Copy, tree), c.copies);
        EXPECT_EQ(outline.isEnabled(TableCommand::Edit, tree), c.copies);
        EXPECT_EQ(outline.isEnabled(TableCommand::Cut, tree), c.deletable);
        EXPECT_FALSE(outline.isEnabled(TableCommand::Paste, tree));
    }
    // Cut deletes and leaves the clipboard as it was.
    auto *kept = new QMimeData;
    kept->setText("kept");
    QApplication::clipboard()->setMimeData(kept);
    outline.perform(TableCommand::Cut, tree);
    EXPECT_EQ(QVEContextsManager::sharedManager().contextWithID(mail), nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    EXPECT_EQ(model.rowCount(), 2);

    // The add control: a second universal context is refused by the store, another type is
    // added and selected.
    outline.addObject(0);
    EXPECT_EQ(m_host->alerts.size(), 1);
    outline.addObject(4);
    EXPECT_EQ(model.rowCount(), 3);
    const auto selected = outline.selectedContextID();
    ASSERT_TRUE(selected);
    EXPECT_EQ(QVEContextsManager::sharedManager().contextWithID(*selected)->contextType(), 4);
}

} // namespace
