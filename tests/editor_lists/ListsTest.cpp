// The lists over the real stores: search and sort (matches only, ties by name), header clicks,
// the count above the list, selections kept by object ID across the stores' changes and restored
// from the window state, the commands of each kind, the users column and rows out of range.
#include "ListsFixture.h"

#include "QVContext.h"
#include "QVEContextsManager.h"
#include "QVEListKind.h"
#include "QVEListModel.h"
#include "QVEMenusManager.h"
#include "QVEObjectListModel.h"
#include "QVEObjectsViewer.h"
#include "QVEPalettesManager.h"
#include "QVEPasteboard.h"
#include "QVEShortcutsManager.h"
#include "QVMenu.h"
#include "QVShortcut.h"
#include "StripedTableView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTest>

#include <algorithm>

using namespace qova::test;

namespace {

TEST_F(ListsTest, SearchShowsTheMatchesInTheOrderOfTheSortColumn)
{
    for (const char *name : {"xAB", "b", "Abc"})
        addShortcut(name);
    QVEObjectsViewer viewer(QVEListKind::shortcuts(), host());
    QAbstractItemModelTester tester(viewer.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    viewer.connectViewer();
    viewer.showAllObjects();
    const struct
    {
        const char *search;
        int column;
        Qt::SortOrder order;
        QStringList rows;
    } cases[] = {
        {"", 0, Qt::AscendingOrder, {"Abc", "b", "xAB"}},
        {"ab", 0, Qt::AscendingOrder, {"Abc", "xAB"}},
        {"ab", 0, Qt::DescendingOrder, {"xAB", "Abc"}},
        {"zz", 0, Qt::AscendingOrder, {}},
        // Equal values in the sort column: by name ignoring case, reversed when descending.
        {"AB", 1, Qt::AscendingOrder, {"Abc", "xAB"}},
        {"AB", 1, Qt::DescendingOrder, {"xAB", "Abc"}},
        {"", 1, Qt::DescendingOrder, {"xAB", "b", "Abc"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.search) + " column " + std::to_string(c.column));
        QVariantMap selection = viewer.selectionDict();
        selection["sortidentifier"] = QVEListKind::shortcuts().columns[size_t(c.column)].identifier;
        selection["sortorder"] = c.order == Qt::AscendingOrder ? -1 : 1;
        viewer.setSelectionDict(selection);
        viewer.showObjectsNameContains(c.search);
        EXPECT_EQ(shownNames(viewer), c.rows);
        EXPECT_EQ(viewer.model()->rowCount(), c.rows.size());
        EXPECT_EQ(m_topInfo.constLast(), QStringLiteral("%1 elements").arg(c.rows.size()));
    }
}

// A sorted list keeps what each row sorts by between sorts; rows taken out and put back in
// scattered runs (a deletion and its undo) must move those keys with their rows, or the rows put
// back are sorted in among the wrong names.
TEST_F(ListsTest, ASortedListStaysInOrderThroughScatteredDeletionsAndTheirUndo)
{
    QStringList names;
    QList<quint32> ids;
    for (int i = 0; i < 60; ++i) {
        names << QStringLiteral("n%1").arg((i * 37) % 60, 2, 10, QChar('0'));
        ids << addShortcut(names.constLast());
    }
    QVEObjectsViewer viewer(QVEListKind::shortcuts(), host());
    QAbstractItemModelTester tester(viewer.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    viewer.connectViewer();
    viewer.showAllObjects();
    const auto sorted = [](QStringList list, Qt::SortOrder order) {
        list.sort();
        if (order == Qt::DescendingOrder)
            std::reverse(list.begin(), list.end());
        return list;
    };
    auto &store = QVEShortcutsManager::sharedManager();
    for (int column : {0, 1}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(QStringLiteral("column %1, order %2").arg(column).arg(int(order)).toStdString());
            QVariantMap selection = viewer.selectionDict();
            selection["sortidentifier"] = QVEListKind::shortcuts().columns[size_t(column)].identifier;
            selection["sortorder"] = order == Qt::AscendingOrder ? -1 : 1;
            viewer.setSelectionDict(selection);
            ASSERT_EQ(shownNames(viewer), sorted(names, order));

            // Every third row and a run of four, taken out at once and put back by the undo.
            QList<quint32> gone;
            QStringList left = names;
            for (int i = 59; i >= 0; --i) {
                if (i % 3 == 1 || (i >= 20 && i < 24)) {
                    gone << ids[i];
                    left.removeAt(i);
                }
            }
            store.delShortcutsID(gone, false, false, false);
            EXPECT_EQ(shownNames(viewer), sorted(left, order));
            store.undoManager()->undo();
            EXPECT_EQ(shownNames(viewer), sorted(names, order));
            store.undoManager()->redo();
            EXPECT_EQ(shownNames(viewer), sorted(left, order));
            store.undoManager()->undo();
            EXPECT_EQ(shownNames(viewer), sorted(names, order));
        }
    }
}

TEST_F(ListsTest, HeaderClicksToggleTheOrderOrChooseTheSortColumn)
{
    addShortcut("One");
    QVEObjectsViewer viewer(QVEListKind::shortcuts(), host());
    QHeaderView *header = viewer.table()->horizontalHeader();
    const auto sort = [&] {
        EXPECT_EQ(header->sortIndicatorSection(), viewer.sortColumnIndex());
        EXPECT_EQ(header->sortIndicatorOrder(), viewer.sortOrder());
        const QVariantMap selection = viewer.selectionDict();
        return QStringLiteral("%1 %2").arg(selection["sortidentifier"].toString(), selection["sortorder"].toString());
    };
    // A new list sorts on its first column, ascending.
    EXPECT_EQ(sort(), "name -1");
    viewer.headerClicked(0);
    EXPECT_EQ(sort(), "name 1");
    viewer.headerClicked(0);
    EXPECT_EQ(sort(), "name -1");
    viewer.headerClicked(0);
    viewer.headerClicked(2);
    EXPECT_EQ(sort(), "launchers -1");
    // The users column does not sort.
    viewer.headerClicked(3);
    EXPECT_EQ(sort(), "launchers -1");
}

TEST_F(ListsTest, TheSelectedObjectStaysSelectedByItsID)
{
    auto &store = QVEShortcutsManager::sharedManager();
    addShortcut("Beta");
    const quint32 delta = addShortcut("Delta");
    const quint32 gamma = addShortcut("Gamma");
    QVEObjectsViewer viewer(QVEListKind::shortcuts(), host());
    QAbstractItemModelTester tester(viewer.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    viewer.connectViewer();
    viewer.showAllObjects();
    viewer.selectIDs({delta});
    ASSERT_EQ(viewer.selectedIDs(), QList<quint32> {delta});

    addShortcut("Alpha");
    EXPECT_EQ(viewer.selectedIDs(), QList<quint32> {delta}) << "after an insertion above";
    store.objectWithID(gamma)->setNameValue("Aardvark");
    EXPECT_EQ(shownNames(viewer), QStringList({"Aardvark", "Alpha", "Beta", "Delta"}));
    EXPECT_EQ(viewer.selectedIDs(), QList<quint32> {delta}) << "after a rename moved another row";
    // The store read again (a revert): the rows reset, then the update notification.
    const QVariantList saved = store.shortcutsDictArray();
    store.removeAllObjects();
    store.setShortcuts(saved);
    store.updateShortcuts();
    EXPECT_EQ(viewer.selectedIDs(), QList<quint32> {delta}) << "after the store was read again";

    // Saved with the window's state, and restored in another list; the context and the search
    // are the window's to set again, and an unknown sort column sorts on the first one.
    QVariantMap state = viewer.selectionDict();
    EXPECT_EQ(state["selectedids"].toList(), QVariantList {QVariant::fromValue(delta)});
    state["sortidentifier"] = "nothing";
    state["sortorder"] = 1;
    state["selectiontype"] = 3;
    state["selectionstring"] = "zz";
    QVEObjectsViewer restored(QVEListKind::shortcuts(), host());
    restored.setSelectionDict(state);
    restored.showAllObjects();
    EXPECT_EQ(restored.selectedIDs(), QList<quint32> {delta});
    EXPECT_EQ(restored.sortColumnIndex(), 0);
    EXPECT_EQ(restored.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(restored.selectionDict()["selectiontype"].toInt(), 0);
    EXPECT_EQ(restored.selectionDict()["selectionstring"].toString(), "");
    EXPECT_EQ(restored.model()->rowCount(), 4);

    // Hidden by the search, then deleted: nothing is selected.
    viewer.showObjectsNameContains("zz");
    EXPECT_TRUE(viewer.selectedIDs().isEmpty());
    viewer.showObjectsNameContains("");
    viewer.selectIDs({delta});
    store.delShortcutsID({delta}, false, false, false);
    EXPECT_TRUE(viewer.selectedIDs().isEmpty());
}

TEST_F(ListsTest, AListShowsOneContextOrAllObjects)
{
    ASSERT_EQ(addContext(0, "Universal"), 0u);
    const quint32 mail = addContext(1, "Mail");
    addShortcut("Everywhere");
    addShortcut("In Mail", {mail});
    addShortcut("Both", {0, mail});
    QVEObjectsViewer viewer(QVEListKind::shortcuts(), host());
    // The saved selection ("In Mail") waits for a showing that holds it: the universal context
    // shown first at start does not use it up.
    const quint32 inMail = *QVEShortcutsManager::sharedManager().objectIDAtRow(1);
    viewer.setSelectionDict({{"selectedids", QVariantList {QVariant::fromValue(inMail)}}});
    viewer.showObjectsWithContextID(0);
    EXPECT_TRUE(viewer.selectedIDs().isEmpty());
    viewer.showObjectsWithContextID(mail);
    EXPECT_EQ(shownNames(viewer), QStringList({"Both", "In Mail"}));
    EXPECT_EQ(viewer.selectedIDs(), QList<quint32> {inMail});
    viewer.showObjectsWithContextID(0);
    EXPECT_EQ(shownNames(viewer), QStringList({"Both", "Everywhere"}));
    viewer.showAllObjects();
    EXPECT_EQ(viewer.model()->rowCount(), 3);
    // Where an editing window grows from: the shown row of that very object, else nothing.
    auto &store = QVEShortcutsManager::sharedManager();
    QVShortcut *everywhere = store.objectWithID(*viewer.model()->objectIDAtRow(1)).get();
    EXPECT_TRUE(viewer.locationOfObject(everywhere));
    EXPECT_TRUE(viewer.locationOfObject(static_cast<QVEMainObject *>(everywhere)));
    EXPECT_FALSE(viewer.locationOfObject(QVEContextsManager::sharedManager().contextWithID(mail).get()))
        << "another kind";
    viewer.showObjectsNameContains("Both");
    EXPECT_FALSE(viewer.locationOfObject(everywhere)) << "hidden by the search";
    viewer.showObjectsNameContains("");
    // A row outside the shown rows, and an index left from before a removal, give nothing.
    EXPECT_EQ(viewer.model()->objectAtRow(3), nullptr);
    const QModelIndex stale = viewer.model()->objects()->index(2, 0);
    QVEShortcutsManager::sharedManager().delShortcutsID({2}, false, false, false);
    EXPECT_FALSE(viewer.model()->objects()->data(stale).isValid());
    EXPECT_EQ(viewer.model()->rowCount(), 2);
}

TEST_F(ListsTest, EachKindEnablesItsCommands)
{
    addShortcut("Shortcut");
    addMenu("Menu");
    QVEPalettesManager::sharedManager().newPalette();
    endEvent();
    const struct
    {
        const QVEListKind &kind;
        bool copies;
        bool pastesShortcuts;
        QString runTitle;
    } cases[] = {{QVEListKind::shortcuts(), true, false, "Test"}, {QVEListKind::menus(), true, true, "Preview"},
        {QVEListKind::palettes(), false, true, "Preview"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind.nameDefault.toStdString());
        QVEObjectsViewer viewer(c.kind, host());
        QAbstractItemView *table = viewer.table();
        viewer.showAllObjects();
        ASSERT_EQ(viewer.model()->rowCount(), 1);
        EXPECT_FALSE(viewer.isEnabled(TableCommand::Edit, table)) << "nothing selected";
        viewer.selectIDs({*viewer.model()->objectIDAtRow(0)});
        for (TableCommand command : {TableCommand::Edit, TableCommand::Run, TableCommand::Duplicate,
                 TableCommand::Export, TableCommand::Clear, TableCommand::ClearStructure})
            EXPECT_TRUE(viewer.isEnabled(command, table)) << int(command);
        EXPECT_FALSE(viewer.isEnabled(TableCommand::Cut, table));
        EXPECT_EQ(viewer.isEnabled(TableCommand::Copy, table), c.copies);
        EXPECT_EQ(viewer.runTitle(table), c.runTitle);

        QApplication::clipboard()->setMimeData(
            QVEPasteboard::mimeDataWithDictionaries(QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey, {}));
        EXPECT_EQ(viewer.isEnabled(TableCommand::Paste, table), c.pastesShortcuts);
        QApplication::clipboard()->setMimeData(
            QVEPasteboard::mimeDataWithDictionaries(QVEPasteboard::kActionType, QVEPasteboard::kActionKey, {}));
        EXPECT_TRUE(viewer.isEnabled(TableCommand::Paste, table));

        // Duplicate, then delete the selection (nothing uses it: no question) with Delete, or
        // Backspace, as Clear does.
        viewer.perform(TableCommand::Duplicate, table);
        endEvent();
        EXPECT_EQ(viewer.model()->rowCount(), 2);
        viewer.selectIDs({*viewer.model()->objectIDAtRow(0), *viewer.model()->objectIDAtRow(1)});
        QTest::keyClick(table, &c.kind == &QVEListKind::shortcuts() ? Qt::Key_Delete : Qt::Key_Backspace);
        endEvent();
        EXPECT_EQ(viewer.model()->rowCount(), 0);
        EXPECT_TRUE(m_host->alerts.isEmpty()) << qPrintable(m_host->alerts.join('\n'));
    }
}

TEST_F(ListsTest, TheUsersColumnOpensTheMenuOfTheUsersFromItsImageOnly)
{
    const quint32 used = addShortcut("Used");
    addShortcut("Unused");
    const auto shortcut = QVEShortcutsManager::sharedManager().objectWithID(used);
    QVEMenusManager::sharedManager().setMenus({QVMenu::newDataWithShortcutsDict({shortcut->dictValue()})});
    ASSERT_TRUE(shortcut->isUsed());

    QList<QVEMainObject *> asked;
    QVEListsHost withMenu = host();
    withMenu.usersMenu = [&asked](const QList<QVEMainObject *> &users, QWidget *parent) {
        asked = users;
        return new QMenu(parent);
    };
    QVEObjectsViewer viewer(QVEListKind::shortcuts(), withMenu);
    viewer.showAllObjects();
    viewer.table()->resize(700, 200);
    viewer.table()->show();
    const int links = QVEListKind::shortcuts().columnOf("links");
    const auto cell = [&](quint32 id) {
        return viewer.table()->visualRect(viewer.model()->index(viewer.model()->rowOfObjectID(id), links));
    };
    EXPECT_EQ(
        viewer.model()->index(viewer.model()->rowOfObjectID(used), links).data(Qt::DecorationRole).isNull(), false);
    std::unique_ptr<QMenu> menu(viewer.usersMenuAt(cell(used).center()));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first()->IDValue(), QVEMenusManager::sharedManager().allMenusArray().front()->IDValue());
    EXPECT_EQ(viewer.usersMenuAt(cell(used).topLeft() + QPoint(1, 1)), nullptr) << "beside the image";
    EXPECT_EQ(viewer.usersMenuAt(cell(used + 1).center()), nullptr) << "nothing uses it";
    EXPECT_EQ(viewer.usersMenuAt(viewer.table()->visualRect(viewer.model()->index(0, 0)).center()), nullptr)
        << "another column";
}

// A list draws an object's image from its 32-pixel rendering on a screen of two pixels per
// point: one-pixel stripes stay stripes instead of a 16-pixel copy blown up to grey.
TEST_F(ListsTest, ObjectImagesStaySharpAtTwoPixelsPerPoint)
{
    QImage stripes(32, 32, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    const quint32 id = addShortcut("Striped");
    QVEShortcutsManager::sharedManager().objectWithID(id)->setImageValue(stripes);
    QVEObjectsViewer viewer(QVEListKind::shortcuts(), host());
    viewer.showAllObjects();
    const QVariant decoration
        = viewer.model()
              ->index(viewer.model()->rowOfObjectID(id), QVEListKind::shortcuts().columnOf("name"))
              .data(Qt::DecorationRole);
    ASSERT_EQ(decoration.typeId(), QMetaType::QIcon);
    const QImage drawn = decoration.value<QIcon>().pixmap(QSize(16, 16), 2.0).toImage();
    ASSERT_EQ(drawn.size(), QSize(32, 32));
    EXPECT_EQ(qGray(drawn.pixel(0, 5)), 255);
    EXPECT_EQ(qGray(drawn.pixel(1, 5)), 0) << "the stripes were smoothed away";
    EXPECT_EQ(decoration.value<QIcon>().pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
}

} // namespace
