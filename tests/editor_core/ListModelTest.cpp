// The list model over a store, driven by the store's row signals: at 10,000 shortcuts an
// insertion, a removal, a rename and an undo each touch only their rows, and a selection of
// another row follows its object.
#include "EditorCoreFixture.h"

#include "QVEObjectListModel.h"
#include "QVEShortcutsManager.h"
#include "QVShortcut.h"

#include "UndoManager.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

using namespace qova::test;

namespace {

class ListModelTest : public EditorCoreTest
{
protected:
    static QVEShortcutsManager &shortcuts() { return QVEShortcutsManager::sharedManager(); }
    static void fill(int count)
    {
        QVariantList dictionaries;
        for (int i = 0; i < count; ++i) {
            QVariantMap shortcut = QVShortcut::newData();
            shortcut.insert("cutname", QStringLiteral("Shortcut %1").arg(i, 5, 10, QChar('0')));
            dictionaries << shortcut;
        }
        shortcuts().setShortcuts(dictionaries);
    }
};

// The rows each signal named, as "first-last".
QStringList spans(const QSignalSpy &spy)
{
    QStringList found;
    for (const QList<QVariant> &arguments : spy)
        found << QStringLiteral("%1-%2").arg(arguments.at(1).toInt()).arg(arguments.at(2).toInt());
    return found;
}

QStringList changedRows(const QSignalSpy &spy)
{
    QStringList found;
    for (const QList<QVariant> &arguments : spy)
        found << QStringLiteral("%1-%2")
                     .arg(arguments.at(0).toModelIndex().row())
                     .arg(arguments.at(1).toModelIndex().row());
    return found;
}

TEST_F(ListModelTest, EachCommandTouchesOnlyItsRowsAndTheSelectionFollowsItsObject)
{
    constexpr int kCount = 10000;
    fill(kCount);
    QVEObjectListModel model(&shortcuts());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), kCount);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "commands");

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QItemSelectionModel selection(&model);
    const quint32 selectedID = shortcuts().objectAtRow(5000)->IDValue();
    selection.select(model.index(5000, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const auto selectedRowHoldsItsObject = [&] {
        const QModelIndexList rows = selection.selectedRows();
        return rows.size() == 1 && rows.first().data(QVEObjectListModel::ObjectIDRole).toUInt() == selectedID
            && rows.first().row() == model.rowOfObjectID(selectedID);
    };

    // Insertion: one new row at the end.
    shortcuts().newShortcut();
    endEvent();
    EXPECT_EQ(spans(inserted), QStringList {"10000-10000"});
    EXPECT_EQ(model.rowCount(), kCount + 1);
    EXPECT_TRUE(selectedRowHoldsItsObject());

    // Removal of a row above the selection: that row alone, the selection moves up with its object.
    const quint32 removedID = shortcuts().objectAtRow(10)->IDValue();
    shortcuts().delShortcutsID({removedID}, false, false, false);
    endEvent();
    EXPECT_EQ(spans(removed), QStringList {"10-10"});
    EXPECT_EQ(model.rowOfObjectID(removedID), -1);
    EXPECT_TRUE(selectedRowHoldsItsObject());
    EXPECT_EQ(selection.selectedRows().first().row(), 4999);

    // Rename: that row's cells only, read again through the model.
    const auto renamed = shortcuts().objectAtRow(20);
    renamed->setNameValue(QStringLiteral("Renamed"));
    EXPECT_EQ(changedRows(changed), QStringList {"20-20"});
    EXPECT_EQ(model.index(20, 0).data().toString(), "Renamed");
    EXPECT_EQ(model.index(20, 0).data(QVEObjectListModel::SortKeyRole).toString(), "Renamed");

    // Undo of the removal: the shortcut comes back as one inserted row, at the row it had.
    inserted.clear();
    ASSERT_TRUE(shortcuts().undoManager()->undo());
    EXPECT_EQ(spans(inserted), QStringList {"10-10"});
    EXPECT_GE(model.rowOfObjectID(removedID), 0);
    EXPECT_TRUE(selectedRowHoldsItsObject());

    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(layouts.count(), 0);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ListModelTest, AStaleIndexGivesAnEmptyValue)
{
    fill(3);
    QVEObjectListModel model(&shortcuts());
    const QModelIndex stale = model.index(2, 1);
    ASSERT_TRUE(stale.data().isValid());
    shortcuts().delShortcutsID(
        {shortcuts().objectAtRow(0)->IDValue(), shortcuts().objectAtRow(1)->IDValue()}, false, false, false);
    EXPECT_FALSE(model.data(stale).isValid());
    EXPECT_EQ(shortcuts().objectAtRow(1), nullptr);
    EXPECT_EQ(shortcuts().objectIDAtRow(-1), std::nullopt);
    // The store emptied (a revert) is the one change that resets the list.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    shortcuts().removeAllObjects();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
