// Drops on the lists and on the contexts outline: validation for each kind of payload, what a
// drop does, the spring-loaded edit that follows the object (not its row), and file names.
#include "ListsFixture.h"

#include "PropertyList.h"
#include "QVContext.h"
#include "QVEContextsManager.h"
#include "QVEContextsOutline.h"
#include "QVEDragSource.h"
#include "QVEListKind.h"
#include "QVEListModel.h"
#include "QVEMenusManager.h"
#include "QVEObjectsViewer.h"
#include "QVEPasteboard.h"
#include "QVEShortcutsManager.h"
#include "QVMenu.h"
#include "QVShortcut.h"
#include "StripedTableView.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QUrl>

using namespace qova::test;
namespace P = QVEPasteboard;

namespace {

// Takes ownership of the raw pointer the pasteboard returns. Without dictionaries the data names
// only its type and key, which is enough for the validation cases; a drop that must create or
// change something is given real dictionaries.
std::unique_ptr<QMimeData> payload(const QString &type, const QString &key, const QVariantList &dictionaries = {})
{
    return std::unique_ptr<QMimeData>(P::mimeDataWithDictionaries(type, key, dictionaries));
}

// Keeps the order of the paths, which matters because a list judges a file drop by its first file.
// The paths need not exist, since fromLocalFile only builds a URL.
std::unique_ptr<QMimeData> files(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// An editor that shows nothing and returns empty edits. It lets a shortcut count as open in a
// window without building one.
class ShortcutWindow : public QVEShortcutEditor
{
public:
    void displayWithShortcut(const std::shared_ptr<QVShortcut> &) override { }
    void abortEditing() override { }
    void makeFront() override { }
    QVariantMap editedRunParametersDict() const override { return {}; }
    QVariantList editedActionsDictArray() const override { return {}; }
};

// Runs one table of cases through validateDrop, which answers with the action the drop would have,
// or IgnoreAction to refuse it. Nothing is dropped here, so the cases share the two lists and do
// not depend on each other's order.
TEST_F(ListsTest, AListValidatesEachKindOfDrop)
{
    // Two shortcuts fill rows 0 and 1, so row 2 in the table below means the space after the last
    // row; the single menu makes row 1 the end of the menus list.
    addShortcut("One");
    addShortcut("Two");
    addMenu("Menu");
    QVEObjectsViewer shortcuts(QVEListKind::shortcuts(), host());
    QVEObjectsViewer menus(QVEListKind::menus(), host());
    shortcuts.showAllObjects();
    menus.showAllObjects();
    // Neither file is written in this test, so the expected answers for the file cases rest on the
    // paths alone.
    const QString text = m_temp.path("notes.txt");
    const QString exchange = m_temp.path("objects.qvex");
    const auto M = Qt::MoveAction, C = Qt::CopyAction, I = Qt::IgnoreAction;
    const struct
    {
        const char *name;
        QVEObjectsViewer &list;
        // The table is const but the data it points to is not, which lets the last case receive
        // its text after the table is built.
        std::shared_ptr<QMimeData> data;
        int row;
        bool onRow;
        // The action the drag itself proposes. IgnoreAction stands for a drag that names no
        // operation, as one from outside the lists does.
        Qt::DropAction source;
        // Shows how the payload decides what a row means. At row 2, past the end, a launcher gets
        // IgnoreAction because it needs an existing row to open, while actions get MoveAction
        // because they become a new shortcut.
        Qt::DropAction expected;
    } cases[] = {
        {"launcher on a row", shortcuts, payload(P::kLauncherType, P::kLauncherKey), 0, true, M, M},
        {"launcher between rows", shortcuts, payload(P::kLauncherType, P::kLauncherKey), 1, false, M, M},
        {"launcher beyond the last row", shortcuts, payload(P::kLauncherType, P::kLauncherKey), 2, false, M, I},
        {"context with Ctrl", shortcuts, payload(P::kContextType, P::kContextKey), 1, true, C, C},
        {"actions between rows", shortcuts, payload(P::kActionType, P::kActionKey), 1, false, I, M},
        {"actions beyond the rows", shortcuts, payload(P::kActionType, P::kActionKey), 2, false, I, M},
        {"actions on a row, from elsewhere", shortcuts, payload(P::kActionType, P::kActionKey), 0, true, I, I},
        {"shortcuts into the shortcuts list", shortcuts, payload(P::kShortcutType, P::kShortcutKey), 1, false, M, I},
        {"shortcuts between menus", menus, payload(P::kShortcutType, P::kShortcutKey), 1, false, M, M},
        {"exchange file first", shortcuts, files({exchange, text}), 0, true, I, M},
        {"exchange file second", shortcuts, files({text, exchange}), 0, true, I, I},
        {"another format", shortcuts, std::shared_ptr<QMimeData>(new QMimeData), 0, true, M, I},
    };
    // Index 11 is the "another format" case, the last of twelve. A case inserted before it shifts
    // the index, and the text would then land on the wrong payload.
    cases[11].data->setText("plain");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.list.validateDrop(c.data.get(), c.row, c.onRow, c.source), c.expected);
    }
}

// Calls acceptDrop directly and checks the shared managers afterwards, since a drop changes the
// stores rather than the list it lands on. The steps build on each other: the counts and the
// exported shortcut depend on the drops before them.
TEST_F(ListsTest, DropsMakeObjectsAndImportExchangeFiles)
{
    auto &shortcutsStore = QVEShortcutsManager::sharedManager();
    const quint32 one = addShortcut("One");
    QVEObjectsViewer shortcuts(QVEListKind::shortcuts(), host());
    QVEObjectsViewer menus(QVEListKind::menus(), host());
    shortcuts.showAllObjects();
    menus.showAllObjects();

    // Actions between rows: one new shortcut holding them.
    const QVariantMap action {{"actionname", "Beep"}, {"actionclass", "QVAction"}, {"actionID", 0u},
        {"actiondata", QVariantMap {{"Action", 1}}}};
    // The store held only "One", so a single new shortcut brings the count to 2, however many
    // actions are dropped together.
    EXPECT_TRUE(shortcuts.acceptDrop(payload(P::kActionType, P::kActionKey, {action}).get(), 1, false));
    EXPECT_EQ(shortcutsStore.objectCount(), 2);
    // Shortcuts between the menus' rows: one new menu of them.
    const auto shortcutDict = shortcutsStore.objectWithID(one)->dictValue();
    // The menus list is still empty, so row 0 is both its start and its end, and the drop there
    // must still make a menu.
    EXPECT_TRUE(menus.acceptDrop(payload(P::kShortcutType, P::kShortcutKey, {shortcutDict}).get(), 0, false));
    ASSERT_EQ(QVEMenusManager::sharedManager().objectCount(), 1);
    // The new menu must refer to the stored shortcut, not just hold a copy of its dictionary: the
    // original now reports that it is used.
    EXPECT_TRUE(shortcutsStore.objectWithID(one)->isUsed());
    // A launcher adds nothing: the row's editor opens instead.
    EXPECT_FALSE(shortcuts.acceptDrop(payload(P::kLauncherType, P::kLauncherKey).get(), 0, true));

    // Exchange files: only those are imported, in order.
    QString error;
    // Exports a real shortcut, so the import below reads what the program itself writes. The error
    // text is kept for the assertion message.
    const QByteArray bytes = qova::PropertyList::toData(
        shortcutsStore.exportDataForShortcutsID({one}), qova::PropertyList::Format::Xml, &error);
    ASSERT_FALSE(bytes.isEmpty()) << qPrintable(error);
    const QString exchange = m_temp.path("objects.qvex");
    const QString text = m_temp.path("notes.txt");
    // Each QFile closes at the end of its turn of the loop, so the bytes are on disk before the
    // drop reads them.
    for (const auto &[path, content] : {std::pair {exchange, bytes}, std::pair {text, QByteArray("notes")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const int before = shortcutsStore.objectCount();
    // The file lands on the menus list yet adds a shortcut: the file's content, not the list under
    // the pointer, decides which store grows. "One" still exists, so the import adds an object (2
    // becomes 3) instead of replacing it.
    EXPECT_TRUE(menus.acceptDrop(files({exchange, text}).get(), 0, true));
    EXPECT_EQ(shortcutsStore.objectCount(), before + 1);
    // Without an exchange file among the paths there is nothing to import, and the drop reports
    // false.
    EXPECT_FALSE(menus.acceptDrop(files({text}).get(), 0, true));
    EXPECT_TRUE(m_host->alerts.isEmpty()) << qPrintable(m_host->alerts.join('\n'));
}

// Each validateDrop call plays the part of one drag move over a row, which starts or restarts the
// wait for the spring-loaded edit. The signal spy then shows which object was asked for and how
// often.
TEST_F(ListsTest, ARestingDragOpensTheEditorOfTheObjectItRestedOn)
{
    const quint32 first = addShortcut("A");
    const quint32 second = addShortcut("B");
    QVEObjectsViewer viewer(QVEListKind::shortcuts(), host());
    viewer.showAllObjects();
    QSignalSpy edits(&viewer, &QVEObjectsViewer::springLoadedEdit);
    const auto launcher = payload(P::kLauncherType, P::kLauncherKey);

    // Resting on A's row; the list is sorted again before the second ends: A's editor opens, once.
    viewer.validateDrop(launcher.get(), 0, true, Qt::MoveAction);
    // Renaming "A" to "Z" sorts it behind "B", so the row under the resting drag changes its
    // object while the wait is running.
    QVEShortcutsManager::sharedManager().objectWithID(first)->setNameValue("Z");
    // Proves that the list really was sorted again. Otherwise the check below would pass even if
    // the edit followed the row.
    ASSERT_EQ(*viewer.model()->objectIDAtRow(0), second);
    ASSERT_TRUE(edits.wait(5000));
    // The wait above ends at the first signal; this extra time would let a second one show up.
    QTest::qWait(300);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.first().first().toUInt(), first);

    // Moved on before the second ended: only the last row rested on opens.
    edits.clear();
    // After the rename row 0 is "B" and row 1 is the first shortcut, so moving from row 0 to row 1
    // must open the first.
    viewer.validateDrop(launcher.get(), 0, true, Qt::MoveAction);
    QTest::qWait(200);
    viewer.validateDrop(launcher.get(), 1, true, Qt::MoveAction);
    ASSERT_TRUE(edits.wait(5000));
    // A full period more, so that a wait left over from row 0 would have fired by now and raised
    // the count to 2.
    QTest::qWait(QVEObjectsViewer::kSpringLoadedMs + 300);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.first().first().toUInt(), first);

    // Leaving the list before the second ends opens nothing.
    edits.clear();
    viewer.validateDrop(launcher.get(), 0, true, Qt::MoveAction);
    // Must cancel the pending wait. The time allowed afterwards is longer than the spring-loaded
    // period, so a wait still running would be counted.
    viewer.dragExited();
    QTest::qWait(QVEObjectsViewer::kSpringLoadedMs + 300);
    EXPECT_EQ(edits.size(), 0);
}

// Follows two shortcuts through a series of drops, each starting from the contexts the last one
// left. Expected lists are in ID order because contextsOf sorts them, which relies on contexts
// being numbered in the order they are made here.
TEST_F(ListsTest, ObjectsDroppedOnAContextMoveOrCopyThere)
{
    const quint32 universal = addContext(0, "Everywhere");
    const quint32 a = addContext(1, "A");
    const quint32 b = addContext(1, "B");
    const quint32 s1 = addShortcut("S1", {a});
    const quint32 s2 = addShortcut("S2", {a});
    const quint32 menu = addMenu("M", {a});
    auto &store = QVEShortcutsManager::sharedManager();
    // Copies the dictionaries as they are at the time of the call. A payload kept for later still
    // describes the old contexts after a drop has changed the stored objects.
    const auto dragged = [&](QList<quint32> ids) {
        QVariantList dictionaries;
        for (quint32 id : ids)
            dictionaries << store.objectWithID(id)->dictValue();
        return payload(P::kShortcutType, P::kShortcutKey, dictionaries);
    };
    QVEContextsOutline outline(host());
    QVEContextsModel &model = *outline.model();
    outline.connectViewer();
    // The shown context is the one a move takes objects out of, so it has to be set before the
    // drops. It is also refused as a target.
    outline.showContextWithID(a);
    const auto M = Qt::MoveAction, C = Qt::CopyAction, I = Qt::IgnoreAction;

    const auto both = dragged({s1, s2});
    EXPECT_EQ(outline.validateDrop(both.get(), model.indexOfContextID(b), true, M), M);
    EXPECT_EQ(outline.validateDrop(both.get(), model.indexOfContextID(b), true, C), C);
    EXPECT_EQ(outline.validateDrop(both.get(), model.indexOfContextID(b), true, I), I) << "from elsewhere";
    EXPECT_EQ(outline.validateDrop(both.get(), model.indexOfContextID(b), false, M), I) << "between contexts";
    EXPECT_EQ(outline.validateDrop(both.get(), model.indexOfContextID(a), true, M), I) << "the shown context";
    EXPECT_EQ(outline.validateDrop(both.get(), model.groupIndex(1), true, M), I) << "a type group";
    EXPECT_EQ(outline.validateDrop(both.get(), model.index(0, 0), true, M), I) << "all objects";
    // Unlike the other type groups, the universal group stands for a context itself, so it accepts
    // objects directly.
    EXPECT_EQ(outline.validateDrop(both.get(), model.groupIndex(0), true, M), M) << "the universal group";

    // A move: both gain B and lose A, and B is shown.
    ASSERT_TRUE(outline.acceptDrop(both.get(), model.indexOfContextID(b), M));
    EXPECT_EQ(contextsOf(s1), QList<quint32> {b});
    EXPECT_EQ(contextsOf(s2), QList<quint32> {b});
    EXPECT_EQ(outline.selectedContextID(), b);
    // A copy (Ctrl): they gain A and keep B, which stays shown.
    ASSERT_TRUE(outline.acceptDrop(both.get(), model.indexOfContextID(a), C));
    // The payload was made when S1 was in A alone. Keeping B as well shows that the drop works on
    // the stored shortcut and not on the contexts written in the payload.
    EXPECT_EQ(contextsOf(s1), QList<quint32>({a, b}));
    EXPECT_EQ(outline.selectedContextID(), b);
    // With all objects shown a move only adds.
    outline.outline()->selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::ClearAndSelect);
    // No single context is shown, so there is nothing to remove: S2 goes from A and B to the
    // universal context, A and B.
    ASSERT_TRUE(outline.acceptDrop(dragged({s2}).get(), model.groupIndex(0), M));
    EXPECT_EQ(contextsOf(s2), QList<quint32>({universal, a, b}));

    // Shortcuts and menus offered together: only the shortcuts change.
    auto mixed = dragged({s1});
    // Adds the menu's format to the same data. The temporary payload lives until the end of the
    // statement, and data() returns the bytes by value, so nothing dangles.
    mixed->setData(P::kMenuType,
        payload(P::kMenuType, P::kMenuKey, {QVEMenusManager::sharedManager().objectWithID(menu)->dictValue()})
            ->data(P::kMenuType));
    outline.showContextWithID(a);
    ASSERT_TRUE(outline.acceptDrop(mixed.get(), model.groupIndex(0), M));
    // With A shown, the move takes S1 from A and B to the universal context and B. The menu,
    // offered in the same data, keeps its one context.
    EXPECT_EQ(contextsOf(s1), QList<quint32>({universal, b}));
    EXPECT_EQ(QVEMenusManager::sharedManager().objectWithID(menu)->contextsDictArray().size(), 1);

    // An object whose window is open keeps its contexts: a drop of it alone would do nothing.
    const auto window = std::make_shared<ShortcutWindow>();
    store.objectWithID(s1)->editInEditor(window);
    EXPECT_EQ(outline.validateDrop(dragged({s1}).get(), model.indexOfContextID(b), true, M), I);
    // One shortcut that can change is enough for the drop to be accepted, even though S1 is held
    // by its window.
    EXPECT_EQ(outline.validateDrop(dragged({s1, s2}).get(), model.indexOfContextID(b), true, M), M);
    // Ends the edit while the window still exists, and leaves no open object in the shared store.
    store.objectWithID(s1)->releaseEditor();
}

// Checks first how a file's name becomes a context name, then which targets take files, and last
// the context that a drop makes.
TEST_F(ListsTest, FilesDroppedOnATypeGroupBecomeContexts)
{
    addContext(0, "Everywhere");
    addContext(2, "Existing");
    QVEContextsOutline outline(host());
    QVEContextsModel &model = *outline.model();
    outline.connectViewer();

    QDir().mkpath(m_temp.path("Projects"));
    // A directory with the .app suffix: its context name loses the suffix, while the plain
    // directory beside it keeps its whole name.
    QDir().mkpath(m_temp.path("Safari.app"));
    const QString entry = m_temp.path("org.example.Editor.desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The expected name is "gedit": the env wrapper and its LANG=C assignment are passed over, the
    // directory is cut off, and the Name entry is not used.
    file.write("[Desktop Entry]\nName=Text Editor\nType=Application\nExec=env LANG=C /usr/bin/gedit %U\n");
    file.close();
    // An entry that starts its program through a link (as Debian's alternatives do) names the
    // program the link leads to, as the context editor does; an entry of another type is a file.
    QDir().mkpath(m_temp.path("bin dir"));
    const QString program = m_temp.path("bin dir/vim.gtk3");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    // Makes the script executable, as a program that a desktop entry starts would be.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    ASSERT_TRUE(QFile::link(program, m_temp.path("bin dir/gvim")));
    const QString linked = m_temp.path("gvim.desktop");
    QFile linkedFile(linked);
    ASSERT_TRUE(linkedFile.open(QIODevice::WriteOnly));
    // The quotes keep the path whole, as its directory has a space in its name. QString's arg
    // replaces only the numbered %1, so the %F field code stays in the entry.
    linkedFile.write(QStringLiteral("[Desktop Entry]\nName=GVim\nType=Application\nExec=\"%1\" -f %F\n")
                         .arg(m_temp.path("bin dir/gvim"))
                         .toUtf8());
    linkedFile.close();
    const QString site = m_temp.path("site.desktop");
    QFile siteFile(site);
    ASSERT_TRUE(siteFile.open(QIODevice::WriteOnly));
    siteFile.write("[Desktop Entry]\nName=Site\nType=Link\nURL=https://example.org\n");
    siteFile.close();
    const struct
    {
        QString path;
        QString name;
    } names[] = {{m_temp.path("Safari.app"), "Safari"}, {m_temp.path("Projects"), "Projects"}, {entry, "gedit"},
        {linked, "vim.gtk3"}, {site, "site.desktop"}, {"/usr/bin/env", "env"}, {m_temp.path("notes.txt"), "notes.txt"}};
    for (const auto &n : names)
        EXPECT_EQ(QVEContextsOutline::contextNameForFile(n.path), n.name) << qPrintable(n.path);

    const auto apps = files({m_temp.path("Safari.app"), "/Applications/Mail.app"});
    // Files make contexts only on a type group other than the universal one. The three refusals
    // are all objects, the universal group and an existing context.
    EXPECT_EQ(outline.validateDrop(apps.get(), model.index(0, 0), true, Qt::IgnoreAction), Qt::IgnoreAction);
    EXPECT_EQ(outline.validateDrop(apps.get(), model.groupIndex(0), true, Qt::IgnoreAction), Qt::IgnoreAction);
    const QModelIndex existing = model.index(0, 0, model.groupIndex(2));
    EXPECT_EQ(outline.validateDrop(apps.get(), existing, true, Qt::IgnoreAction), Qt::IgnoreAction);
    // Checks only that the drop is accepted, not which action is answered.
    ASSERT_NE(outline.validateDrop(apps.get(), model.groupIndex(2), false, Qt::IgnoreAction), Qt::IgnoreAction);
    ASSERT_TRUE(outline.acceptDrop(apps.get(), model.groupIndex(2), Qt::CopyAction));
    const auto made = QVEContextsManager::sharedManager().contextsOfType(2);
    // One context existed, so the two dropped applications are expected to add just one, found at
    // the back as the newest.
    ASSERT_EQ(made.size(), 2u);
    const auto safari = made.back();
    EXPECT_EQ(safari->nameValue(), "Safari");
    EXPECT_EQ(safari->paramsDict().value("contextactivatedapplication").toString(), "Safari");
    // The outline must show the new context too, not only the manager: the group now has two rows.
    EXPECT_EQ(model.rowCount(model.groupIndex(2)), 2);
}

} // namespace
