// The shortcut's editing window in process with the real stores: working
// copies, OK and Cancel, the lists' steps and titles, the stores' updates and
// substitutions, paste and drop.
#include "EditorCoreFixture.h"
#include "TestActionClass.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVECustomImageView.h"
#include "QVEEditingWindows.h"
#include "QVEImages.h"
#include "QVELaunchersManager.h"
#include "QVEModelsManager.h"
#include "QVENotifications.h"
#include "QVEPasteboard.h"
#include "QVERunParamsEditor.h"
#include "QVEShortcutEditorWindow.h"
#include "QVEShortcutLists.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVLauncher.h"
#include "QVShortcut.h"

#include "ClassRegistry.h"
#include "NotificationCenter.h"
#include "UndoManager.h"
#include "support/LogCapture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace qova::test;

namespace {

class EditorWindows : public TestWindowServices
{
public:
    std::shared_ptr<QVEShortcutEditor> newShortcutEditor() override
    {
        auto window = QVEShortcutEditorWindow::make();
        opened << window;
        return window;
    }
    QList<std::weak_ptr<QVEShortcutEditorWindow>> opened;
};

QString title(const char *key, const QStringList &arguments)
{
    return QVEStrings::format(QString::fromLatin1(key), QString(), arguments);
}

class ShortcutEditorTest : public EditorCoreTest
{
protected:
    void SetUp() override
    {
        EditorCoreTest::SetUp();
        registerTestStoreActionClass();
        QVEEditingWindows::shared().setDontAnimate(true);
        m_editors = std::make_shared<EditorWindows>();
        QVEWindowServices::install(m_editors);
        contexts().setContexts({QVContext::newDataForType(QVContext::Universal),
            QVContext::newDataForType(QVContext::AppFrontmost), QVContext::newDataForType(QVContext::AppRunning)});
    }
    void TearDown() override
    {
        QGuiApplication::clipboard()->clear();
        QVEModelsManager::sharedManager().clear();
        EditorCoreTest::TearDown();
    }
    static QVEActionsManager &actions() { return QVEActionsManager::sharedManager(); }
    static QVEShortcutsManager &shortcuts() { return QVEShortcutsManager::sharedManager(); }
    static QVELaunchersManager &launchers() { return QVELaunchersManager::sharedManager(); }
    static QVEContextsManager &contexts() { return QVEContextsManager::sharedManager(); }

    // Actions named a, b, c... of the test family.
    static QList<quint32> storedActions(const QString &names)
    {
        QVariantList models;
        for (qsizetype i = 0; i < names.size(); ++i)
            models << QVariantMap {{"modelclass", QString::fromLatin1(TestStoreActionClass::kName)}, {"modelID", 1}};
        QList<quint32> ids;
        const QVariantList made = actions().newActionsWithModels(models);
        for (qsizetype i = 0; i < made.size(); ++i) {
            const quint32 id = made.at(i).toMap().value("actionID").toUInt();
            actions().actionWithID(id)->setNameValue(QString(names.at(i)));
            ids << id;
        }
        return ids;
    }
    static QList<quint32> storedLaunchers(int count)
    {
        QList<quint32> ids;
        for (int i = 0; i < count; ++i) {
            QVariantMap data = QVLauncher::datasForType(QVLauncher::HotKey).first().toMap();
            QVariantMap params = data.value("launcherparams").toMap();
            params.insert("launcherkeycode", 0x40000 + i + 1);
            data.insert("launcherparams", params);
            ids << launchers().newLauncherWithDict(data)->IDValue();
        }
        return ids;
    }
    static std::shared_ptr<QVShortcut> storedShortcut(
        const QList<quint32> &actionIDs, const QList<quint32> &launcherIDs = {}, const QList<quint32> &contextIDs = {0})
    {
        QVariantList dicts;
        for (quint32 id : actionIDs)
            dicts << actions().actionWithID(id)->dictValue();
        QVariantMap data = QVShortcut::newDataWithActionsDict(dicts);
        QVariantList launcherRefs, contextRefs;
        for (quint32 id : launcherIDs)
            launcherRefs << QVariantMap {{"cutlauncherID", id}, {"cutlauncheractive", true}};
        for (quint32 id : contextIDs)
            contextRefs << QVariantMap {{"cutcontextID", id}, {"cutcontextactive", true}};
        data.insert("cutlaunchers", launcherRefs);
        data.insert("cutcontexts", contextRefs);
        data.insert("cutname", "Typed name");
        shortcuts().addShortcutObject(data);
        return shortcuts().objectWithID(data.value("cutID").toUInt());
    }
    std::shared_ptr<QVEShortcutEditorWindow> open(const std::shared_ptr<QVShortcut> &shortcut)
    {
        shortcuts().editObjectsID({shortcut->IDValue()});
        endEvent();
        auto window = std::dynamic_pointer_cast<QVEShortcutEditorWindow>(shortcut->editor());
        EXPECT_TRUE(window);
        return window;
    }
    static QString names(const QVEAuxRefList *list)
    {
        QString text;
        for (int row = 0; row < list->count(); ++row)
            text += list->auxAt(row)->nameValue();
        return text;
    }
    static QStringList actionNames(const std::shared_ptr<QVShortcut> &shortcut)
    {
        QStringList list;
        for (const QVariant &ref : shortcut->actionsDictArray())
            list << actions().actionWithID(ref.toMap().value("cutactionID").toUInt())->nameValue();
        return list;
    }

    std::shared_ptr<EditorWindows> m_editors;
};

} // namespace

// OK writes the window's copies back and has the stores tell their lists in the
// order contexts, launchers, shortcuts, actions; the window then lets the
// shortcut go.
TEST_F(ShortcutEditorTest, OKWritesTheCopiesBackAndPostsTheUpdatesInOrder)
{
    const auto ids = storedActions("abc");
    const auto shortcut = storedShortcut(ids, storedLaunchers(1));
    const auto window = open(shortcut);
    ASSERT_TRUE(window);
    EXPECT_EQ(names(window->actionsList()), "abc");
    EXPECT_EQ(window->launchersList()->count(), 1);
    EXPECT_EQ(window->contextsList()->count(), 1);
    EXPECT_EQ(window->windowTitle(), title("TitreRaccourci", {"Typed name"}));

    window->actionsList()->moveEntries(QVERowMove::dropAbove({2}, 0));
    window->nameField()->setText("Renamed");
    window->modifyName();
    endEvent();
    qova::UndoManager *undo = shortcut->undoManager();
    EXPECT_EQ(undo->undoActionName(), title("AnnulerModifierNomRaccourci", {"Renamed"}));
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(window->nameField()->text(), "Typed name");
    ASSERT_TRUE(undo->redo());
    EXPECT_EQ(window->windowTitle(), title("TitreRaccourci", {"Renamed"}));
    // Nothing reaches the shortcut before OK.
    EXPECT_EQ(actionNames(shortcut), (QStringList {"a", "b", "c"}));
    EXPECT_EQ(shortcut->nameValue(), "Typed name");
    // The engine's test takes the window's actions.
    EXPECT_EQ(shortcut->editedDictValue().value("cutactions").toList(), window->actionsList()->references());

    QStringList posted;
    auto &center = qova::NotificationCenter::defaultCenter();
    for (const QString &name : {QVENotifications::kUpdateContexts, QVENotifications::kUpdateLaunchers,
             QVENotifications::kUpdateShortcuts, QVENotifications::kUpdateActions})
        center.addObserver(
            name, [&posted](const QString &n, const QVariantMap &) { posted << n; }, &posted);
    window->stopEditing();
    ASSERT_FALSE(window->isEdited());
    center.removeObserver(&posted);
    EXPECT_EQ(posted,
        (QStringList {QVENotifications::kUpdateContexts, QVENotifications::kUpdateLaunchers,
            QVENotifications::kUpdateShortcuts, QVENotifications::kUpdateActions}));
    EXPECT_EQ(actionNames(shortcut), (QStringList {"c", "a", "b"}));
    EXPECT_EQ(shortcut->nameValue(), "Renamed");
    EXPECT_FALSE(shortcut->imageValue().isNull());
    EXPECT_FALSE(shortcut->editor());
    EXPECT_FALSE(window->isVisible());
    // The window's steps went with it.
    EXPECT_FALSE(undo->canUndo());
}

// Cancel keeps the stored shortcut as it was; a new shortcut cancelled is
// deleted.
TEST_F(ShortcutEditorTest, CancelKeepsTheOldAndDeletesANewShortcut)
{
    const auto ids = storedActions("ab");
    const auto shortcut = storedShortcut(ids);
    auto window = open(shortcut);
    window->actionsList()->moveEntries(QVERowMove::dropAbove({1}, 0));
    window->abortEditing();
    EXPECT_EQ(actionNames(shortcut), (QStringList {"a", "b"}));
    EXPECT_FALSE(shortcut->editor());
    EXPECT_TRUE(shortcuts().objectWithID(shortcut->IDValue()));

    // Opening again makes a new window; opening twice brings the open one to the
    // front.
    window = open(shortcut);
    shortcuts().editObjectsID({shortcut->IDValue()});
    EXPECT_EQ(m_editors->opened.size(), 2);
    EXPECT_EQ(shortcut->editor(), window);
    window->abortEditing();

    const auto fresh = storedShortcut(ids);
    fresh->setIsNew(true);
    window = open(fresh);
    const quint32 id = fresh->IDValue();
    window->close(); // the window manager's close is Cancel
    EXPECT_FALSE(shortcuts().objectWithID(id));
    EXPECT_FALSE(fresh->editor());
}

// The stale references: an undo that would bring back a row of a
// deleted action, and a paste of rows copied before the deletion, never add an
// empty row.
TEST_F(ShortcutEditorTest, StaleReferencesNeverBecomeRows)
{
    const auto ids = storedActions("abc");
    const auto shortcut = storedShortcut(ids);
    const auto window = open(shortcut);
    QVEActionRefList *list = window->actionsList();
    list->removeEntries({1}, 1);
    endEvent();
    actions().delActionsID({ids[1]}, true, false);
    endEvent();
    LogCapture log;
    ASSERT_TRUE(shortcut->undoManager()->undo());
    EXPECT_EQ(names(list), "ac");
    EXPECT_TRUE(log.contains("is no longer stored; its row is left out"));

    list->selectRow(0);
    window->actionsTable()->selectionModel()->select(
        list->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->perform(TableCommand::Copy, window->actionsTable());
    actions().delActionsID({ids[0]}, true, false); // "a" goes: its row goes as one step
    endEvent();
    EXPECT_EQ(names(list), "c");
    list->selectRow(0);
    window->perform(TableCommand::Paste, window->actionsTable());
    endEvent();
    EXPECT_EQ(names(list), "cc");
    for (int row = 0; row < list->count(); ++row)
        EXPECT_TRUE(list->auxAt(row));
    window->stopEditing();
    ASSERT_FALSE(window->isEdited());
    EXPECT_EQ(actionNames(shortcut), (QStringList {"c", "c"}));
}

// The shortcut takes the name of its one action only when an update removed
// rows; an unrelated update (another window's OK) keeps the name the user
// typed. A substituted action takes all its rows with fresh references.
TEST_F(ShortcutEditorTest, UpdatesAndSubstitutionsOfActions)
{
    const auto ids = storedActions("abx");
    const auto shortcut = storedShortcut({ids[0], ids[1]});
    const auto window = open(shortcut);
    window->nameField()->setText("Mine");
    window->modifyName();
    actions().updateActions(); // nothing removed
    EXPECT_EQ(window->nameField()->text(), "Mine");
    actions().delActionsID({ids[1]}, true, false);
    EXPECT_EQ(names(window->actionsList()), "a");
    EXPECT_EQ(window->nameField()->text(), "a");

    // Three rows of one action, one of them inactive with its own parameters.
    QVEActionRefList *list = window->actionsList();
    list->addEntries({list->referenceAt(0), list->referenceAt(0)}, false, {1, 2}, 2);
    QVariantMap odd = list->referenceAt(1);
    odd.insert("cutactionactive", false);
    odd.insert("cutactionrunparams", QVariantMap {{"runrepeatnum", 4}});
    list->replaceReference(1, odd);
    actions().substituteAction(actions().actionWithID(ids[0]), actions().actionWithID(ids[2]), false);
    EXPECT_EQ(names(list), "xxx");
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list->referenceAt(row),
            QVShortcut::newActionRefDictWithActionDict(actions().actionWithID(ids[2])->dictValue()));
    window->abortEditing();
}

// Contexts: the last one stays; launchers can be emptied.
TEST_F(ShortcutEditorTest, TheLastContextStays)
{
    const auto shortcut = storedShortcut(storedActions("a"), storedLaunchers(2), {0, 1, 2});
    const auto window = open(shortcut);
    QVEAuxRefList *contextsList = window->contextsList();
    QTableView *table = window->contextsTable();
    table->selectAll();
    EXPECT_FALSE(window->removeSelectedContexts());
    EXPECT_EQ(contextsList->count(), 3);
    EXPECT_EQ(m_host->alerts.size(), 1);
    window->perform(TableCommand::Cut,
        table); // the references still reach the clipboard
    EXPECT_EQ(contextsList->count(), 3);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QVERefPasteboard::kContextRefType));
    contextsList->removeEntries({0, 1}, 0);
    EXPECT_EQ(contextsList->count(), 1);

    window->launchersTable()->selectAll();
    window->perform(TableCommand::Clear, window->launchersTable());
    EXPECT_EQ(window->launchersList()->count(), 0);
    EXPECT_FALSE(window->removeButton(window->launchersTable())->isEnabled());
    window->abortEditing();
}

// Launchers are never listed twice: paste and drop select the listed ones and
// add the others.
TEST_F(ShortcutEditorTest, PasteAndDropAddOnlyUnlistedLaunchers)
{
    const auto launcherIDs = storedLaunchers(5);
    const auto shortcut
        = storedShortcut(storedActions("a"), {launcherIDs[0], launcherIDs[1], launcherIDs[2], launcherIDs[3]});
    const auto window = open(shortcut);
    QVEAuxRefList *list = window->launchersList();
    endEvent();
    // References to A (unlisted) and B (listed at row 3).
    QGuiApplication::clipboard()->setMimeData(
        QVEPasteboard::mimeDataWithDictionaries(QVERefPasteboard::kLauncherRefType, QVERefPasteboard::kLauncherRefKey,
            {QVariantMap {{"cutlauncherID", launcherIDs[4]}, {"cutlauncheractive", false}},
                QVariantMap {{"cutlauncherID", launcherIDs[3]}, {"cutlauncheractive", true}}}));
    ASSERT_TRUE(window->isEnabled(TableCommand::Paste, window->launchersTable()));
    EXPECT_FALSE(window->isEnabled(TableCommand::Paste, window->contextsTable()));
    EXPECT_FALSE(window->isEnabled(TableCommand::Duplicate, window->launchersTable()));
    window->perform(TableCommand::Paste, window->launchersTable());
    endEvent();
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->indexOfID(launcherIDs[4]), 4);
    EXPECT_EQ(list->referenceAt(4).value("cutlauncheractive"),
        false); // its own flag
    const QString added = launchers().launcherWithID(launcherIDs[4])->nameValue();
    EXPECT_EQ(
        shortcut->undoManager()->undoActionName(), list->format(QVEAuxRefList::launchersKind().pasteOne, {added}));
    ASSERT_TRUE(shortcut->undoManager()->undo());
    EXPECT_EQ(list->count(), 4);

    // Only listed ones: their rows are selected, no step.
    QGuiApplication::clipboard()->setMimeData(
        QVEPasteboard::mimeDataWithDictionaries(QVERefPasteboard::kLauncherRefType, QVERefPasteboard::kLauncherRefKey,
            {QVariantMap {{"cutlauncherID", launcherIDs[3]}}}));
    ASSERT_TRUE(shortcut->undoManager()->canRedo());
    window->perform(TableCommand::Paste, window->launchersTable());
    endEvent();
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->selectedRow(), 3);
    EXPECT_TRUE(shortcut->undoManager()->canRedo()); // no new step came
    std::unique_ptr<QMimeData> listed(QVEPasteboard::mimeDataWithDictionaries(QVEPasteboard::kLauncherType,
        QVEPasteboard::kLauncherKey, {launchers().launcherWithID(launcherIDs[1])->dictValue()}));
    EXPECT_TRUE(list->dropMimeData(listed.get(), Qt::CopyAction, 0, 0, {}));
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->selectedRow(), 1);

    // A drag that holds none of the table's types is refused at validation.
    QMimeData foreign;
    foreign.setText("text");
    EXPECT_FALSE(list->canDropMimeData(&foreign, Qt::CopyAction, 0, 0, {}));
    EXPECT_FALSE(list->dropMimeData(&foreign, Qt::CopyAction, 0, 0, {}));
    window->abortEditing();
}

// Within a table a drag moves (or copies when it copies); into another window's
// table it copies the rows with their flags and parameters.
TEST_F(ShortcutEditorTest, DragsMoveWithinATableAndCopyIntoAnother)
{
    const auto ids = storedActions("abcd");
    const auto one = open(storedShortcut(ids, storedLaunchers(1)));
    const auto other = open(storedShortcut({ids[0]}));
    QVEActionRefList *list = one->actionsList();
    QVariantMap special = list->referenceAt(1);
    special.insert("cutactionactive", false);
    list->replaceReference(1, special);

    std::unique_ptr<QMimeData> drag(list->mimeData({list->index(0, 1), list->index(1, 1)}));
    EXPECT_TRUE(list->dropMimeData(drag.get(), Qt::MoveAction, 3, 0, {}));
    EXPECT_EQ(names(list), "cabd");
    EXPECT_EQ(list->selectedRows(), (QList<int> {1, 2}));
    // The same drag copying (Ctrl held).
    drag.reset(list->mimeData({list->index(1, 1), list->index(2, 1)}));
    EXPECT_TRUE(list->dropMimeData(drag.get(), Qt::CopyAction, 4, 0, {}));
    EXPECT_EQ(names(list), "cabdab");
    EXPECT_EQ(one->editedShortcut()->undoManager()->undoActionName(),
        list->format(QVEActionRefList::actionsKind().copyMany, {"2"}));
    // Into the other window: always a copy, with the rows' own flags.
    EXPECT_TRUE(other->actionsList()->dropMimeData(drag.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(names(other->actionsList()), "aba");
    EXPECT_EQ(names(list), "cabdab");
    EXPECT_EQ(other->actionsList()->referenceAt(1).value("cutactionactive"), false);
    // A launcher dragged from one window into the other is copied.
    QVEAuxRefList *launchersList = one->launchersList();
    drag.reset(launchersList->mimeData({launchersList->index(0, 1)}));
    EXPECT_TRUE(other->launchersList()->dropMimeData(drag.get(), Qt::MoveAction, -1, 0, {}));
    EXPECT_EQ(other->launchersList()->count(), 1);
    EXPECT_EQ(launchersList->count(), 1);
    one->abortEditing();
    other->abortEditing();
}

// Clicks and double-clicks of the actions table: "active" flips without undo,
// the parameters columns open the panel, the step and name columns the action's
// window.
TEST_F(ShortcutEditorTest, ActiveFlagsAndDoubleClicksByColumn)
{
    const auto window = open(storedShortcut(storedActions("ab")));
    QVEActionRefList *list = window->actionsList();
    endEvent();
    EXPECT_TRUE(list->setData(list->index(0, QVEAuxRefList::ActiveColumn), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(list->referenceAt(0).value("cutactionactive").toBool());
    EXPECT_FALSE(list->setData(list->index(0, QVEAuxRefList::ActiveColumn), QVariant(), Qt::CheckStateRole));
    EXPECT_FALSE(window->editedShortcut()->undoManager()->canUndo());
    using Click = QVEActionRefList::DoubleClick;
    const std::pair<int, Click> columns[] = {{QVEActionRefList::StepColumn, Click::EditAction},
        {QVEAuxRefList::NameColumn, Click::EditAction}, {QVEAuxRefList::ActiveColumn, Click::Nothing},
        {QVEActionRefList::RepeatColumn, Click::Parameters}, {QVEActionRefList::PauseColumn, Click::Parameters},
        {QVEActionRefList::SuccessColumn, Click::Parameters}, {QVEActionRefList::FailureColumn, Click::Parameters}};
    for (const auto &[column, click] : columns) {
        EXPECT_EQ(QVEActionRefList::doubleClickOfColumn(column), click) << column;
        EXPECT_EQ(list->columnIdentifier(column).isEmpty(), false);
    }
    EXPECT_EQ(QVEActionRefList::repeatText({{"runrepeatnum", -1}}), QVEStrings::localized("Infini", "until stopped"));
    EXPECT_TRUE(QVEActionRefList::repeatText({}).startsWith("1 "));
    EXPECT_TRUE(QVEActionRefList::repeatText({{"runrepeatnum", 3}}).startsWith("3 "));
    window->abortEditing();
}

// The "+" menus: disabled headings ("New...", the families) over items that add after the selected
// row, and "Show Library" last, on the matching tab; a launcher already listed only selects its
// row; a second universal context is refused by its store and nothing is added.
TEST_F(ShortcutEditorTest, AddMenusAddAfterTheSelectedRow)
{
    const auto ids = storedActions("ab");
    QVEModelsManager::sharedManager().addClass(
        qova::ClassRegistry::shared().classNamedAs<QVActionClass>(QString::fromLatin1(TestStoreActionClass::kName)));
    const auto window = open(storedShortcut(ids, storedLaunchers(1)));
    QMenu *menu = window->addActionButton()->menu();
    ASSERT_GE(menu->actions().size(), 4);
    EXPECT_FALSE(menu->actions().first()->isEnabled()); // "New..."
    EXPECT_TRUE(menu->actions().last()->isEnabled()); // the library
    EXPECT_EQ(menu->actions().last()->objectName(), "AfficherBibliotheque2");
    EXPECT_EQ(window->addLauncherButton()->menu()->actions().last()->objectName(), "AfficherBibliotheque1");
    EXPECT_EQ(window->addContextButton()->menu()->actions().last()->objectName(), "AfficherBibliotheque3");
    QStringList headings;
    for (QAction *item : menu->actions())
        if (!item->isEnabled() && !item->isSeparator())
            headings << item->text();
    EXPECT_GE(headings.size(), 2); // New..., the test family
    QAction *model = nullptr;
    for (QAction *item : menu->actions())
        if (item->isEnabled() && !model)
            model = item;
    ASSERT_TRUE(model);

    QVEActionRefList *list = window->actionsList();
    list->selectRow(0);
    model->trigger();
    endEvent();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->auxAt(1)->IDValue(), QVAction::currentActionID() - 1);
    EXPECT_EQ(list->selectedRow(), 1);

    // The launcher template equal to the listed launcher: its row is selected, nothing added.
    window->launchersList()->selectRow(-1);
    window->newLauncherFromTemplate(
        launchers().launcherWithID(window->launchersList()->auxAt(0)->IDValue())->dictValue());
    EXPECT_EQ(window->launchersList()->count(), 1);
    EXPECT_EQ(window->launchersList()->selectedRow(), 0);

    window->newContextOfType(QVContext::Universal);
    EXPECT_EQ(window->contextsList()->count(), 1);
    EXPECT_EQ(m_host->alerts.size(), 1);
    window->newContextOfType(QVContext::AppNotRunning);
    EXPECT_EQ(window->contextsList()->count(), 2);
    window->abortEditing();
}

// The store deletes the shortcut while its window waits in the run-parameters panel: the window
// ends without writing anything and is deleted only after its own call has returned.
TEST_F(ShortcutEditorTest, AShortcutDeletedWhileItsWindowRunsAStepEndsTheWindowLater)
{
    const auto shortcut = storedShortcut(storedActions("a"));
    const quint32 id = shortcut->IDValue();
    QPointer<QVEShortcutEditorWindow> window = open(shortcut).get();
    ASSERT_TRUE(window);
    QPushButton *button = nullptr;
    for (QPushButton *candidate : window->findChildren<QPushButton *>())
        if (candidate->accessibleName() == "Edit run parameters")
            button = candidate;
    ASSERT_TRUE(button);
    bool stillThere = false;
    QVEModalPanel::setRunner([&](QDialog *dialog) {
        shortcuts().delShortcutsID({id}, false, false, false);
        stillThere = bool(window);
        auto &panel = static_cast<QVERunParamsEditor &>(*dialog);
        panel.timesField()->setText("4");
        panel.stopPanel();
        return dialog->result();
    });
    button->click();
    QVEModalPanel::setRunner(nullptr);
    EXPECT_TRUE(stillThere);
    EXPECT_FALSE(shortcuts().objectWithID(id));
    EXPECT_FALSE(shortcut->editor());
    EXPECT_NE(shortcut->runParametersDict().value("runrepeatnum").toInt(), 4);
    ASSERT_TRUE(window); // not inside its own call
    EXPECT_FALSE(window->isEdited());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

// The icon: the first action given to an empty list gives its image, a second one does not; an
// empty well at OK stores the "default" image.
TEST_F(ShortcutEditorTest, TheIconFollowsTheFirstActionAndAnEmptyWellStoresTheDefault)
{
    const auto ids = storedActions("ab");
    const auto shortcut = storedShortcut({});
    const auto window = open(shortcut);
    QImage marked(32, 32, QImage::Format_ARGB32);
    marked.fill(Qt::red);
    window->iconWell()->setImage(marked);
    QVEActionRefList *list = window->actionsList();
    list->addEntries({actions().actionWithID(ids[0])->dictValue()}, true, {0}, 0);
    const QImage first = window->iconImage();
    EXPECT_NE(first, marked);
    EXPECT_EQ(first.size(), QSize(32, 32));
    window->iconWell()->setImage(marked);
    list->addEntries({actions().actionWithID(ids[1])->dictValue()}, true, {1}, 1);
    EXPECT_EQ(window->iconImage(), marked);

    window->iconWell()->setImage(QImage());
    window->stopEditing();
    ASSERT_FALSE(window->isEdited());
    EXPECT_EQ(shortcut->imageValue().convertToFormat(QImage::Format_ARGB32),
        QVEImages::imageWithName("default").convertToFormat(QImage::Format_ARGB32));
}

// The context menu of a table: a right click on a row that is not selected selects it alone, the
// menu key the current row; the menu offers the table's commands, the actions-only ones only in
// the actions table.
TEST_F(ShortcutEditorTest, TheContextMenuSelectsTheClickedRowAndOffersTheTablesCommands)
{
    const auto window = open(storedShortcut(storedActions("abc"), storedLaunchers(1)));
    QTableView *table = window->actionsTable();
    window->show();
    window->actionsList()->selectRow(2);
    const QPoint onFirst = table->visualRect(window->actionsList()->index(0, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, onFirst, table->viewport()->mapToGlobal(onFirst));
    std::unique_ptr<QMenu> menu(window->contextMenu(&event, table));
    ASSERT_TRUE(menu);
    EXPECT_EQ(window->actionsList()->selectedRows(), QList<int> {0});
    QStringList enabled;
    for (QAction *item : menu->actions())
        if (item->isEnabled())
            enabled << item->text();
    EXPECT_EQ(enabled.size(), 9) << qPrintable(enabled.join(", ")); // all but Paste
    std::unique_ptr<QMenu> launchersMenu(window->contextMenu(&event, window->launchersTable()));
    EXPECT_EQ(launchersMenu->actions().size(), 6);

    // The menu key acts on the current row, wherever the position it comes with falls (the
    // table's own coordinates put the second row's centre on the first row, under the header).
    table->selectionModel()->setCurrentIndex(window->actionsList()->index(1, 1), QItemSelectionModel::NoUpdate);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, onFirst, table->viewport()->mapToGlobal(onFirst));
    std::unique_ptr<QMenu> keyMenu(window->contextMenu(&key, table));
    ASSERT_TRUE(keyMenu);
    EXPECT_EQ(window->actionsList()->selectedRows(), QList<int> {1});
    window->abortEditing();
}
