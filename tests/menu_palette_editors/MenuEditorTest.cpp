// The menu's editing window in process with the real stores: the tray boxes' rule with undo and
// titles, paste by the first type present, the items' undo steps (separators, moves), cycles
// refused when items are added and at OK, items looked up by type and ID, OK and Cancel.
#include "EditorWindowsFixture.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEEditingWindows.h"
#include "QVEItemsList.h"
#include "QVELaunchersManager.h"
#include "QVEMenuEditorWindow.h"
#include "QVEMenusManager.h"
#include "QVEModelsManager.h"
#include "QVENotifications.h"
#include "QVEPasteboard.h"
#include "QVERowMove.h"
#include "QVERunParamsEditor.h"
#include "QVEShortcutLists.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVLauncher.h"
#include "QVMenu.h"
#include "QVShortcut.h"

#include "NotificationCenter.h"
#include "UndoManager.h"
#include "support/LogCapture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTableView>

using namespace qova::test;

namespace {

class MenuEditorTest : public EditorFactoryTest<QVEMenusManager, QVEMenuEditorWindow>
{
protected:
    static std::shared_ptr<QVMenu> storedMenu(const QString &name, const QVariantList &items = {})
    {
        QVariantMap data = QVMenu::newData();
        data.insert("menuname", name);
        data.insert("menuitems", items);
        menus().addMenuObject(data);
        return menus().objectWithID(data.value("menuID").toUInt());
    }
    std::shared_ptr<QVEMenuEditorWindow> open(const std::shared_ptr<QVMenu> &menu)
    {
        menus().editObjectsID({menu->IDValue()});
        endEvent();
        auto window = std::dynamic_pointer_cast<QVEMenuEditorWindow>(menu->editor());
        EXPECT_TRUE(window);
        return window;
    }
    // The rows as "type:name" (s shortcut, a action, m menu, - separator).
    static QString rows(const QVEItemsList *list)
    {
        QStringList out;
        for (int row = 0; row < list->count(); ++row) {
            const auto item = list->itemAt(row);
            const char *type[] = {"-", "s", "a", "m"};
            out << QString::fromLatin1(type[item->type]) + ":" + item->name();
        }
        return out.join(' ');
    }
};

} // namespace

// The setter keeps the tray box ticked only with its icon or name box, enables those two only
// while it is ticked, and its undo puts every box back; the boxes' own clicks title their steps.
TEST_F(MenuEditorTest, TheTrayRuleForEveryCombinationWithUndoAndTitles)
{
    const auto menu = storedMenu("Tray");
    const auto window = open(menu);
    ASSERT_TRUE(window);
    qova::UndoManager *undo = menu->undoManager();
    struct Case
    {
        bool inBar, image, name;
    };
    const Case cases[] = {{false, false, false}, {false, false, true}, {false, true, false}, {false, true, true},
        {true, false, false}, {true, false, true}, {true, true, false}, {true, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("in %1 image %2 name %3").arg(c.inBar).arg(c.image).arg(c.name).toStdString());
        window->setValues("Tray", c.inBar, c.image, c.name, true, false, false, "Step");
        endEvent();
        const bool shown = c.inBar && (c.image || c.name);
        EXPECT_EQ(window->inBarCheck()->isChecked(), shown);
        EXPECT_EQ(window->imageInBarCheck()->isChecked(), shown && c.image);
        EXPECT_EQ(window->nameInBarCheck()->isChecked(), shown && c.name);
        EXPECT_EQ(window->imageInBarCheck()->isEnabled(), shown);
        EXPECT_EQ(window->nameInBarCheck()->isEnabled(), shown);
        EXPECT_TRUE(window->showImageCheck()->isChecked());
        EXPECT_EQ(undo->undoActionName(), "Step");
        ASSERT_TRUE(undo->undo());
        EXPECT_FALSE(window->inBarCheck()->isChecked());
        EXPECT_FALSE(window->imageInBarCheck()->isChecked());
        EXPECT_FALSE(window->imageInBarCheck()->isEnabled());
        EXPECT_FALSE(window->showImageCheck()->isChecked());
    }

    // A click on the tray box ticks the icon box with it; unticking the icon box, the last of
    // the two, takes the tray box off too. Each step is titled by its box and new state.
    window->inBarCheck()->click();
    endEvent();
    EXPECT_TRUE(window->inBarCheck()->isChecked());
    EXPECT_TRUE(window->imageInBarCheck()->isChecked());
    EXPECT_FALSE(window->nameInBarCheck()->isChecked());
    EXPECT_EQ(undo->undoActionName(), text("AnnulerInBar1", "Show in Tray"));
    window->imageInBarCheck()->click();
    endEvent();
    EXPECT_FALSE(window->inBarCheck()->isChecked());
    EXPECT_FALSE(window->imageInBarCheck()->isEnabled());
    EXPECT_EQ(undo->undoActionName(), text("AnnulerImageInBar0", "Hide Icon from Tray"));
    ASSERT_TRUE(undo->undo());
    EXPECT_TRUE(window->inBarCheck()->isChecked());
    EXPECT_TRUE(window->imageInBarCheck()->isChecked());
    ASSERT_TRUE(undo->undo());
    EXPECT_FALSE(window->inBarCheck()->isChecked());
    // Nothing reaches the menu before OK.
    EXPECT_FALSE(menu->inBar());
}

// A paste, from whichever table has the focus, takes the first of the eight types present.
TEST_F(MenuEditorTest, PasteTakesTheFirstTypePresent)
{
    const auto ids = storedActions("a");
    const auto shortcut = storedShortcut("S", {ids[0]});
    const auto other = storedMenu("Other");
    const auto launcher = QVELaunchersManager::sharedManager().newLauncherWithDict(
        QVLauncher::datasForType(QVLauncher::HotKey).first().toMap());
    ASSERT_TRUE(launcher);
    const auto menu = storedMenu("Edited");
    const auto window = open(menu);
    ASSERT_TRUE(window);
    const QVariantMap itemDict = QVMenu::newItemDictWithActionDict(actions().actionWithID(ids[0])->dictValue());
    const QVariantMap action = actions().actionWithID(ids[0])->dictValue();
    const QVariantMap launcherRef {{"cutlauncherID", launcher->IDValue()}, {"cutlauncheractive", true}};
    const QVariantMap contextRef {{"cutcontextID", 0}, {"cutcontextactive", true}};
    struct Case
    {
        const char *name;
        QList<std::pair<QString, QVariantMap>> contents;
        QString items; // the items' rows after the paste
        int launchers, contexts;
        QString title;
    };
    const Case cases[] = {
        {"items before actions", {{QVEPasteboard::kActionType, action}, {"QVMenuItemPboardType", itemDict}}, "a:a", 0,
            1, text("AnnulerCollerElementsOne", "Paste Item")},
        {"actions before shortcuts",
            {{QVEPasteboard::kShortcutType, shortcut->dictValue()}, {QVEPasteboard::kActionType, action}}, "a:a", 0, 1,
            text("AnnulerCollerAction", "Paste Action %1", {"a"})},
        {"shortcuts before menus",
            {{QVEPasteboard::kMenuType, other->dictValue()}, {QVEPasteboard::kShortcutType, shortcut->dictValue()}},
            "s:S", 0, 1, text("AnnulerCollerRaccourci", "Paste Shortcut %1", {"S"})},
        {"menus before launchers",
            {{QVERefPasteboard::kLauncherRefType, launcherRef}, {QVEPasteboard::kMenuType, other->dictValue()}},
            "m:Other", 0, 1, text("AnnulerCollerMenu", "Paste Menu %1", {"Other"})},
        {"launchers before contexts",
            {{QVERefPasteboard::kContextRefType, contextRef}, {QVERefPasteboard::kLauncherRefType, launcherRef}}, "", 1,
            1, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setClipboard(c.contents);
        // From the contexts table: the type on the clipboard, not the table, decides.
        ASSERT_TRUE(window->isEnabled(TableCommand::Paste, window->contextsTable()));
        window->perform(TableCommand::Paste, window->contextsTable());
        endEvent();
        EXPECT_EQ(rows(window->itemsList()), c.items);
        EXPECT_EQ(window->launchersList()->count(), c.launchers);
        EXPECT_EQ(window->contextsList()->count(), c.contexts);
        if (!c.title.isEmpty()) {
            EXPECT_EQ(menu->undoManager()->undoActionName(), c.title);
        }
        ASSERT_TRUE(menu->undoManager()->undo());
        EXPECT_EQ(window->itemsList()->count(), 0);
        EXPECT_EQ(window->launchersList()->count(), 0);
    }
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(window->isEnabled(TableCommand::Paste, window->itemsTable()));
}

// A new separator is an undo step of its own: inserted above a row an earlier step added, the
// two undo in turn and each takes its own row. Moves keep separators and undo back.
TEST_F(MenuEditorTest, SeparatorsAndMovesAreUndoneRowByRow)
{
    const auto ids = storedActions("ab");
    const auto menu = storedMenu("Items");
    const auto window = open(menu);
    ASSERT_TRUE(window);
    QVEItemsList *list = window->itemsList();
    qova::UndoManager *undo = menu->undoManager();
    list->addItemsAt({QVMenu::newItemDictWithActionDict(actions().actionWithID(ids[0])->dictValue())}, 0);
    endEvent();
    window->itemsTable()->clearSelection();
    ASSERT_TRUE(list->addSeparator());
    endEvent();
    EXPECT_EQ(rows(list), "-: a:a");
    EXPECT_EQ(undo->undoActionName(), text("AnnulerAjouterElementsOne", "Add Item"));
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(rows(list), "a:a");
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(rows(list), "");
    ASSERT_TRUE(undo->redo());
    ASSERT_TRUE(undo->redo());
    EXPECT_EQ(rows(list), "-: a:a");

    // The separator dragged below the action within the table: a move, and its undo.
    list->addItemsAt({QVMenu::newItemDictWithActionDict(actions().actionWithID(ids[1])->dictValue())}, 2);
    endEvent();
    QMimeData *drag = list->mimeData({list->index(0, QVEItemsList::NameColumn)});
    ASSERT_TRUE(list->dropMimeData(drag, Qt::MoveAction, 2, 0, {}));
    endEvent();
    EXPECT_EQ(rows(list), "a:a -: a:b");
    EXPECT_EQ(undo->undoActionName(), text("AnnulerDeplacerElementsOne", "Move Item"));
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(rows(list), "-: a:a a:b");
    // The same rows dropped as a copy name the same objects.
    ASSERT_TRUE(list->dropMimeData(drag, Qt::CopyAction, 3, 0, {}));
    endEvent();
    EXPECT_EQ(rows(list), "-: a:a a:b -:");
    EXPECT_EQ(undo->undoActionName(), text("AnnulerCopierElementsOne", "Copy Item"));
    delete drag;

    // A drop of none of the table's types is refused.
    QMimeData plain;
    plain.setText("x");
    EXPECT_FALSE(list->dropMimeData(&plain, Qt::CopyAction, 0, 0, {}));
}

// The separator's label goes to the separator the panel was opened on, wherever its row is
// once the panel closes; a cancelled panel changes nothing.
TEST_F(MenuEditorTest, TheSeparatorLabelFollowsItsSeparator)
{
    const auto ids = storedActions("a");
    const auto menu = storedMenu("Labels",
        {QVMenu::newSeparatorItemDict(),
            QVMenu::newItemDictWithActionDict(actions().actionWithID(ids[0])->dictValue())});
    const auto window = open(menu);
    ASSERT_TRUE(window);
    QVEItemsList *list = window->itemsList();
    QVEModalPanel::setRunner([&](QDialog *panel) {
        // Meanwhile a row goes in above the separator.
        list->addItemsAt({QVMenu::newSeparatorItemDict("Above")}, 0);
        panel->findChild<QLineEdit *>()->setText("Tools");
        return int(QDialog::Accepted);
    });
    window->editItemAtIndex(0);
    EXPECT_EQ(rows(list), "-:Above -:Tools a:a");
    QVEModalPanel::setRunner([](QDialog *panel) {
        panel->findChild<QLineEdit *>()->setText("Ignored");
        return int(QDialog::Rejected);
    });
    window->editItemAtIndex(1);
    EXPECT_EQ(rows(list), "-:Above -:Tools a:a");
    // The label reaches the menu at OK; the preview shows it as a titled entry.
    window->stopEditing();
    const QVariantList items = menu->itemsDictArray();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(1).toMap().value("menuitemparams").toMap().value("menuitemseparatorlabel"), "Tools");
}

// A menu that is the edited one, or leads back to it, is refused when it is added; items that
// another window's OK made into a cycle are refused at OK, and the window keeps them.
TEST_F(MenuEditorTest, CyclesAreRefusedWhenAddedAndAtOK)
{
    const auto first = storedMenu("First");
    const auto second = storedMenu("Second", {QVMenu::newItemDictWithMenuDict(first->dictValue())});
    const auto window = open(first);
    ASSERT_TRUE(window);
    const QString alert = text("ImpossibleAjouterMenu", "The menu cannot be added") + " | "
        + text("MenuMenuEdite", "A menu cannot contain itself, directly or through its submenus.");
    for (const auto &candidate : {first, second}) {
        SCOPED_TRACE(candidate->nameValue().toStdString());
        m_host->alerts.clear();
        setClipboard({{QVEPasteboard::kMenuType, candidate->dictValue()}});
        EXPECT_FALSE(window->pastePasteboard(QGuiApplication::clipboard()->mimeData()));
        auto *drop = QVEPasteboard::mimeDataWithDictionaries(
            QVEPasteboard::kMenuType, QVEPasteboard::kMenuKey, {candidate->dictValue()});
        EXPECT_TRUE(window->itemsList()->dropMimeData(drop, Qt::CopyAction, 0, 0, {}));
        delete drop;
        EXPECT_EQ(window->itemsList()->count(), 0);
        EXPECT_EQ(m_host->alerts, (QStringList {alert, alert}));
    }
    window->abortEditing();

    // Two windows: each takes the other as its submenu; the second OK would close a cycle.
    const auto a = storedMenu("A");
    const auto b = storedMenu("B");
    const auto windowA = open(a);
    const auto windowB = open(b);
    ASSERT_TRUE(windowA && windowB);
    windowA->itemsList()->addItemsAt({QVMenu::newItemDictWithMenuDict(b->dictValue())}, 0);
    windowB->itemsList()->addItemsAt({QVMenu::newItemDictWithMenuDict(a->dictValue())}, 0);
    m_host->alerts.clear();
    windowA->stopEditing();
    EXPECT_FALSE(windowA->isEdited());
    EXPECT_EQ(a->submenuIDs(), (QList<quint32> {b->IDValue()}));
    windowB->stopEditing();
    EXPECT_TRUE(windowB->isEdited());
    EXPECT_EQ(m_host->alerts, (QStringList {alert}));
    EXPECT_EQ(rows(windowB->itemsList()), "m:A");
    EXPECT_TRUE(b->submenuIDs().isEmpty());
}

// An action and a shortcut of the same number: deleting the action takes only its item, as one
// undoable step, and undo brings no row back without its object.
TEST_F(MenuEditorTest, AnActionAndAShortcutOfOneNumberAreToldApart)
{
    const auto ids = storedActions("ab");
    const auto shortcut = storedShortcut("S", {ids[1]});
    ASSERT_EQ(shortcut->IDValue(), ids[0]);
    const auto menu = storedMenu("Mixed",
        {QVMenu::newItemDictWithShortcutDict(shortcut->dictValue()),
            QVMenu::newItemDictWithActionDict(actions().actionWithID(ids[0])->dictValue()),
            QVMenu::newSeparatorItemDict()});
    const auto window = open(menu);
    ASSERT_TRUE(window);
    QVEItemsList *list = window->itemsList();
    EXPECT_EQ(list->indexOfItem(QVEItemsList::ShortcutItem, ids[0]), 0);
    EXPECT_EQ(list->indexOfItem(QVEItemsList::ActionItem, ids[0]), 1);
    EXPECT_EQ(list->indexOfID(ids[0]), 1);

    actions().delActionsID({ids[0]}, false, false);
    endEvent();
    EXPECT_EQ(rows(list), "s:S -:");
    EXPECT_EQ(menu->undoManager()->undoActionName(), text("AnnulerSupprimerElementsOne", "Remove Item"));
    LogCapture log;
    ASSERT_TRUE(menu->undoManager()->undo());
    EXPECT_EQ(rows(list), "s:S -:");
    EXPECT_TRUE(log.contains("left out"));

    // An action substituted by another takes its item's row.
    const auto c = storedActions("c");
    list->addItemsAt({QVMenu::newItemDictWithActionDict(actions().actionWithID(ids[1])->dictValue())}, 1);
    qova::NotificationCenter::defaultCenter().post(QVENotifications::kSubstituteAction,
        {{QVENotifications::kWhatKey, ids[1]}, {QVENotifications::kWithKey, c[0]}});
    EXPECT_EQ(rows(list), "s:S a:c -:");

    // An item of an unknown type stays out with a log line.
    QVariantMap strange = QVMenu::newSeparatorItemDict();
    strange.insert("menuitemtype", 9);
    list->addItemsAt({strange}, 0);
    EXPECT_TRUE(log.contains("unsupported item type"));
    EXPECT_EQ(list->count(), 3);
}

// OK refuses an empty name, then writes the six values, the items and both lists back and
// has the stores tell their lists in order; Cancel of a new menu deletes it.
TEST_F(MenuEditorTest, OKWritesBackAndCancelDeletesANewMenu)
{
    const auto ids = storedActions("a");
    const auto menu = storedMenu("Before");
    const auto window = open(menu);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), text("TitreMenu", "Menu: %1", {"Before"}));
    window->itemsList()->addItemsAt(
        {QVMenu::newItemDictWithActionDict(actions().actionWithID(ids[0])->dictValue())}, 0);
    window->itemsList()->selectRow(0);
    window->perform(TableCommand::SetImageToObject, window->itemsTable());
    window->setValues("After", true, false, true, false, true, false, "Step");
    window->nameField()->setText("");
    m_host->alerts.clear();
    window->stopEditing();
    EXPECT_TRUE(window->isEdited());
    EXPECT_EQ(m_host->alerts.size(), 1);
    window->nameField()->setText("After");

    QStringList posted;
    auto &center = qova::NotificationCenter::defaultCenter();
    const QStringList order {QVENotifications::kUpdateContexts, QVENotifications::kUpdateLaunchers,
        QVENotifications::kUpdateShortcuts, QVENotifications::kUpdateActions, QVENotifications::kUpdateMenus};
    for (const QString &name : order)
        center.addObserver(
            name, [&posted](const QString &n, const QVariantMap &) { posted << n; }, &posted);
    window->stopEditing();
    center.removeObserver(&posted);
    EXPECT_FALSE(window->isEdited());
    EXPECT_EQ(posted, order);
    EXPECT_EQ(menu->nameValue(), "After");
    EXPECT_TRUE(menu->inBar());
    EXPECT_FALSE(menu->imageInBar());
    EXPECT_TRUE(menu->nameInBar());
    EXPECT_TRUE(menu->showCombo());
    EXPECT_EQ(menu->actionItemIDs(), (QList<quint32> {ids[0]}));
    EXPECT_EQ(menu->contextsDictArray().size(), 1);
    EXPECT_FALSE(menu->editor());

    menus().newMenu();
    endEvent();
    const auto fresh = menus().allMenusArray().back();
    ASSERT_TRUE(fresh->isNew());
    const auto freshWindow = std::dynamic_pointer_cast<QVEMenuEditorWindow>(fresh->editor());
    ASSERT_TRUE(freshWindow);
    const quint32 id = fresh->IDValue();
    freshWindow->abortEditing();
    EXPECT_FALSE(menus().objectWithID(id));
}

// Test pops up the working items, unsaved changes included, with the boxes' current states.
TEST_F(MenuEditorTest, TestPopsUpTheWorkingItems)
{
    const auto ids = storedActions("ab");
    const auto menu
        = storedMenu("Test", {QVMenu::newItemDictWithActionDict(actions().actionWithID(ids[0])->dictValue())});
    const auto window = open(menu);
    ASSERT_TRUE(window);
    window->itemsList()->addItemsAt(
        {QVMenu::newItemDictWithActionDict(actions().actionWithID(ids[1])->dictValue())}, 1);
    QPointer<QMenu> popup = window->test();
    ASSERT_TRUE(popup);
    QStringList titles;
    for (QAction *action : popup->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList {"a", "b"}));
    popup->close();
}
