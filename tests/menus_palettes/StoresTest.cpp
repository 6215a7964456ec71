// The menus and palettes stores: creating, pasting, duplicating, deleting and exporting with
// titled undo steps and update notifications.
#include "MenusPalettesFixture.h"

#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEHooks.h"
#include "QVEImporter.h"
#include "QVEMenusManager.h"
#include "QVENotifications.h"
#include "QVEPalettesManager.h"
#include "QVEPasteboard.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVMenu.h"
#include "QVPalette.h"
#include "QVShortcut.h"

#include "PropertyList.h"
#include "UndoManager.h"

#include <QMimeData>

namespace qova::test {
namespace {

// The main window and the save panel of a test.
class RecordingWindows : public QVEWindowServices
{
public:
    // A call without an object is recorded as 0xFFFFFFFF, so it shows up in the list and is not
    // mistaken for ID 0, which the fixture uses.
    void showMainObject(QVEMainObject *object) override { shown << (object ? object->IDValue() : 0xFFFFFFFF); }
    // Records what the panel would have shown and answers with the path the test has set.
    std::optional<QString> saveExchangeFilePath(const QString &title, const QString &proposedName) override
    {
        titles << title;
        names << proposedName;
        return path;
    }
    QList<quint32> shown;
    QStringList titles;
    QStringList names;
    // No value means that the user cancelled the panel.
    std::optional<QString> path;
};

// Loads the fixture objects and installs the recording windows for each test. The stores are the
// shared managers, so what a test does to them acts on the same objects the program's own code
// reaches.
class StoresTest : public MenusPalettesTest
{
protected:
    void SetUp() override
    {
        MenusPalettesTest::SetUp();
        QVEWindowServices::install(m_windows);
        loadObjects(fixtureFolder(QStringLiteral("xml")));
    }
    void TearDown() override
    {
        MenusPalettesTest::TearDown();
        // Comes after the base class has torn down, so the window services stay installed until
        // then.
        QVEWindowServices::install(nullptr);
    }
    // Each ID must belong to a loaded shortcut, because the object is used without a check.
    static QVariantList shortcutDicts(std::initializer_list<quint32> ids)
    {
        QVariantList dicts;
        for (quint32 id : ids)
            dicts << QVEShortcutsManager::sharedManager().objectWithID(id)->dictValue();
        return dicts;
    }

    QVEMenusManager &menus = QVEMenusManager::sharedManager();
    QVEPalettesManager &palettes = QVEPalettesManager::sharedManager();
    std::shared_ptr<RecordingWindows> m_windows = std::make_shared<RecordingWindows>();
};

TEST_F(StoresTest, PastingShortcutsMakesOneObjectOpenInItsEditor)
{
    std::unique_ptr<QMimeData> three(QVEPasteboard::mimeDataWithDictionaries(
        QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey, shortcutDicts({0, 1, 2})));
    // The same data goes to both stores. The test keeps ownership of it, so the second paste can
    // read it again.
    menus.pastePasteboard(three.get());
    palettes.pastePasteboard(three.get());
    // The fixture has four menus and two palettes, and three pasted shortcuts add one object to
    // each store, not three.
    ASSERT_EQ(menus.allMenusArray().size(), 5u);
    ASSERT_EQ(palettes.allPalettesArray().size(), 3u);
    const auto menu = menus.allMenusArray().back();
    const auto palette = palettes.allPalettesArray().back();
    EXPECT_EQ(menu->itemsDictArray().size(), 3);
    EXPECT_EQ(palette->itemsDictArray().size(), 3);
    EXPECT_TRUE(menu->isNew() && palette->isNew());
    // Checked as an assertion because the next line reads the first editor.
    ASSERT_EQ(m_menuEditors.size(), 1u);
    EXPECT_EQ(m_menuEditors.front()->menu, menu);
    EXPECT_EQ(m_paletteEditors.size(), 1u);
    EXPECT_EQ(m_windows->shown, (QList<quint32> {menu->IDValue(), palette->IDValue()}));
    // The title is built from the same localised text as the store's, with the number of pasted
    // shortcuts filled in, so the test does not depend on the language.
    const QString pasted = QVEStrings::format(QStringLiteral("AnnulerCollerRaccourcis"), QString(), {"3"});
    EXPECT_TRUE(pasted.contains('3'));
    EXPECT_EQ(menus.undoManager()->undoActionName(), pasted);
    EXPECT_EQ(palettes.undoManager()->undoActionName(), pasted);
    // One notification for the whole paste, not one for each shortcut in it.
    EXPECT_EQ(posted(QVENotifications::kUpdateMenus), 1);
    EXPECT_EQ(posted(QVENotifications::kUpdatePalettes), 1);

    // Ends the event that holds the paste, so that the paste is a finished step before undo is
    // called.
    endEvent();
    menu->releaseEditor();
    ASSERT_TRUE(menus.undoManager()->undo());
    EXPECT_EQ(menus.allMenusArray().size(), 4u);
    // Main, Tools and the pasted palette still use it; the undone menu no longer does.
    EXPECT_EQ(QVEShortcutsManager::sharedManager().objectWithID(2)->linkedObjects().size(), 3);

    // An empty array still makes one object, named by its addition; an action pasted alone
    // names the step with its name; other data is ignored.
    std::unique_ptr<QMimeData> none(
        QVEPasteboard::mimeDataWithDictionaries(QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey, {}));
    palettes.pastePasteboard(none.get());
    EXPECT_EQ(palettes.allPalettesArray().back()->itemsDictArray().size(), 0);
    EXPECT_EQ(palettes.undoManager()->undoActionName(),
        QVEStrings::format(
            QStringLiteral("AnnulerAjouterPalette"), QString(), {palettes.allPalettesArray().back()->nameValue()}));
    // Pastes another kind of data into the same store: the item comes from an action, and the
    // step's title shows that action's name where the shortcuts gave a number.
    std::unique_ptr<QMimeData> action(QVEPasteboard::mimeDataWithDictionaries(QVEPasteboard::kActionType,
        QVEPasteboard::kActionKey, QVariantList {QVEActionsManager::sharedManager().actionWithID(1)->dictValue()}));
    menus.pastePasteboard(action.get());
    EXPECT_EQ(menus.undoManager()->undoActionName(),
        QVEStrings::format(QStringLiteral("AnnulerCollerAction"), QString(), {QStringLiteral("Say hello")}));
    QMimeData text;
    text.setText("nothing of ours");
    // Taken just before the paste of plain text, since the pastes above have already changed the
    // number of menus.
    const size_t count = menus.allMenusArray().size();
    menus.pastePasteboard(&text);
    EXPECT_EQ(menus.allMenusArray().size(), count);
}

TEST_F(StoresTest, DuplicatesAreNamedCopiesUnderNewIDs)
{
    menus.duplicateMenusID({1});
    // ID 99 does not exist. It is passed over, and the step's title counts the two copies made,
    // not the three IDs asked for.
    palettes.duplicatePalettesID({0, 1, 99});
    const auto copy = menus.allMenusArray().back();
    const auto tools = menus.objectWithID(1);
    // A copy's name is the old name, a space and the localised word, so the expected names are put
    // together in the same way.
    const QString copied = u' ' + QVEStrings::localized(QStringLiteral("Copie"));
    EXPECT_EQ(copy->nameValue(), "Tools" + copied);
    // The fixture's menus use the IDs 0 to 3, so the first free one is 4.
    EXPECT_EQ(copy->IDValue(), 4u);
    // The item dictionaries are the same, IDs included, so a copy refers to the same shortcuts and
    // submenus as its source instead of having its own.
    EXPECT_EQ(copy->itemsDictArray(), tools->itemsDictArray());
    EXPECT_EQ(copy->contextsDictArray(), tools->contextsDictArray());
    EXPECT_TRUE(copy->isNew());
    EXPECT_EQ(menus.undoManager()->undoActionName(),
        QVEStrings::format(QStringLiteral("AnnulerDupliquerMenusOne"), QString(), {}));
    ASSERT_EQ(palettes.allPalettesArray().size(), 4u);
    EXPECT_EQ(palettes.allPalettesArray()[2]->nameValue(), "Tool palette" + copied);
    EXPECT_EQ(palettes.allPalettesArray()[3]->nameValue(), "Loose" + copied);
    EXPECT_EQ(palettes.allPalettesArray()[3]->IDValue(), 3u);
    EXPECT_EQ(m_paletteEditors.size(), 2u);
    EXPECT_EQ(palettes.undoManager()->undoActionName(),
        QVEStrings::format(QStringLiteral("AnnulerDupliquerPalettes"), QString(), {"2"}));
    // The copy of a palette keeps the keys this editor does not know.
    EXPECT_TRUE(palettes.allPalettesArray()[2]->dictValue().contains("palettefuture"));

    const size_t before = menus.allMenusArray().size();
    // When no ID is known, nothing is added.
    menus.duplicateMenusID({99});
    EXPECT_EQ(menus.allMenusArray().size(), before);
}

TEST_F(StoresTest, DeletingSkipsUsedMenusAndUndoRestoresUnderTheOldIDs)
{
    // Menu 1 is in use as a submenu and stays, with one alert; menu 3 goes. The step is therefore
    // titled for a single menu, with the name of the one that was deleted.
    menus.delMenusID({1, 3}, true, false, false);
    EXPECT_NE(menus.objectWithID(1), nullptr); // main's submenu
    EXPECT_EQ(menus.objectWithID(3), nullptr);
    EXPECT_EQ(m_host->alerts.size(), 1);
    EXPECT_EQ(menus.undoManager()->undoActionName(),
        QVEStrings::format(QStringLiteral("AnnulerSupprimerMenu"), QString(), {"Men\u00fc \u2603"}));
    EXPECT_EQ(posted(QVENotifications::kUpdateMenus), 1);
    endEvent();

    // Held before the deletion, so that its users can be looked at after the palettes have gone.
    const auto backup = QVEShortcutsManager::sharedManager().objectWithID(0);
    palettes.delPalettesID({0, 1}, false, false);
    EXPECT_TRUE(palettes.allPalettesArray().empty());
    EXPECT_EQ(palettes.undoManager()->undoActionName(),
        QVEStrings::format(QStringLiteral("AnnulerSupprimerPalettes"), QString(), {"2"}));
    endEvent();
    ASSERT_TRUE(palettes.undoManager()->undo());
    ASSERT_EQ(palettes.allPalettesArray().size(), 2u);
    EXPECT_EQ(palettes.allPalettesArray()[0]->IDValue(), 0u);
    // A palette brought back by undo is not new: it returns under its old ID and no editor opens
    // for it.
    EXPECT_FALSE(palettes.allPalettesArray()[0]->isNew());
    EXPECT_EQ(m_paletteEditors.size(), 0u);
    ASSERT_TRUE(palettes.undoManager()->redo());
    EXPECT_TRUE(palettes.allPalettesArray().empty());
    // Deleting a palette this way leaves the shortcuts in its items in their own store.
    EXPECT_NE(QVEShortcutsManager::sharedManager().objectWithID(0), nullptr);
    EXPECT_EQ(backup->linkedObjects().size(), 1); // only main now

    // Nothing deleted: no step, no notification.
    const int updates = posted(QVENotifications::kUpdateMenus);
    // An unknown ID must not send an update, so the count is compared with the one taken just
    // before.
    menus.delMenusID({99}, true, true, false);
    EXPECT_EQ(posted(QVENotifications::kUpdateMenus), updates);
}

// A menu made by the user enters the store at once and is marked as new; closing its editor
// without saving takes it out again.
TEST_F(StoresTest, CancelOfANewMenuDeletesIt)
{
    menus.newMenuWithContexts({});
    ASSERT_EQ(m_menuEditors.size(), 1u);
    // Keeps the object alive, so its ID and its editor can still be read after the store has let
    // it go.
    const auto menu = m_menuEditors.front()->menu;
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->contextsDictArray().isEmpty());
    menu->closeEditor();
    EXPECT_EQ(menus.objectWithID(menu->IDValue()), nullptr);
    EXPECT_EQ(menu->editor(), nullptr);
}

TEST_F(StoresTest, ExportWritesTheMenusAndWhatTheyUseEachOnce)
{
    const QVariantMap data = menus.exportFileDataForMenusID({0});
    // Lists one value from each dictionary of a section. A section that is absent gives an empty
    // list.
    const auto names = [&data](const char *section, const char *key) {
        QStringList found;
        for (const QVariant &dictionary : data.value(section).toList())
            found << dictionary.toMap().value(key).toString();
        return found;
    };
    EXPECT_EQ(names("exportedmenus", "menuname"), QStringList {"Main"}); // not its submenu
    EXPECT_EQ(names("exportedcontexts", "contextname"), (QStringList {"Everywhere", "In the editor"}));
    // "Say hello" is an item and Mail's action: once.
    EXPECT_EQ(names("exportedactions", "actionname"), (QStringList {"Say hello", "Open terminal"}));
    // Inactive items are exported too.
    EXPECT_EQ(names("exportedshortcuts", "cutname"), (QStringList {"Backup", "Plain", "Mail"}));
    EXPECT_EQ(data.value("exportedlaunchers").toList().size(), 3);

    const QVariantMap loose = palettes.exportFileDataForPalettesID({1});
    // Sections with nothing in them are left out of the file altogether, not written as empty
    // lists.
    EXPECT_FALSE(loose.contains("exportedcontexts"));
    EXPECT_FALSE(loose.contains("exportedshortcuts"));

    // Through the save panel, into a file; a write that fails tells the user.
    m_windows->path = m_temp.path("menus.qvex");
    // Two menus are exported through one panel, which proposes the name of the first.
    ASSERT_TRUE(menus.exportMenusID({0, 1}));
    EXPECT_EQ(m_windows->names, QStringList {"Main"});
    const QVariant written = PropertyList::readFile(*m_windows->path);
    EXPECT_EQ(written.toMap().value("exportedmenus").toList().size(), 2);
    // The folder does not exist, so the write fails after the panel has given a path: the export
    // returns false and shows one alert.
    m_windows->path = m_temp.path("missing/folder/palettes.qvex");
    EXPECT_FALSE(palettes.exportPalettesID({0}));
    ASSERT_EQ(m_host->alerts.size(), 1);
    EXPECT_TRUE(m_host->alerts.first().contains("palettes could not be exported"));
    // Cancelling the panel also makes the export return false.
    m_windows->path.reset();
    EXPECT_FALSE(menus.exportMenusID({0}));
}

TEST_F(StoresTest, AnExportedMenuAndPaletteImportBackLinked)
{
    QVariantMap file = menus.exportFileDataForMenusID({0});
    // Puts the palette's section beside the menu's, so that a single import brings in both. The
    // shortcut in the palette's first item must be among those exported with the menu, or its link
    // could not be restored.
    file.insert("exportedpalettes", palettes.exportFileDataForPalettesID({0}).value("exportedpalettes"));
    const QByteArray bytes = PropertyList::toData(file);
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    // Counted before the import, both for the number of shortcuts added and for the check of their
    // IDs below.
    const size_t shortcutsBefore = shortcuts.allShortcutsArray().size();

    const auto result = QVEImporter::sharedImporter().importFromData(bytes, "menus.qvex");
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    ASSERT_EQ(menus.allMenusArray().size(), 5u);
    ASSERT_EQ(palettes.allPalettesArray().size(), 3u);
    const auto menu = menus.allMenusArray().back();
    const auto palette = palettes.allPalettesArray().back();
    EXPECT_EQ(menu->nameValue(), QStringLiteral("Main"));
    // The original menu still has ID 0, so the imported one must have been given another.
    EXPECT_NE(menu->IDValue(), 0u);
    // The imported shortcuts are new objects, and the imported menu and palette are among their
    // users; the submenu, not exported, is left out.
    EXPECT_EQ(shortcuts.allShortcutsArray().size(), shortcutsBefore + 3);
    EXPECT_TRUE(menu->submenuIDs().isEmpty());
    for (const QVariant &item : menu->itemsDictArray()) {
        const QVariantMap params = item.toMap().value("menuitemparams").toMap();
        // Only items of this type carry a shortcut ID; the parameters of the others use different
        // keys.
        if (item.toMap().value("menuitemtype").toInt() == QVMenu::ShortcutItem) {
            const auto shortcut = shortcuts.objectWithID(params.value("menuitemshortcutID").toUInt());
            ASSERT_NE(shortcut, nullptr);
            // If the fixture's n shortcuts have the IDs 0 to n - 1, a new one is n or higher. A
            // lower ID would mean that the item still points to an old shortcut.
            EXPECT_GE(shortcut->IDValue(), shortcutsBefore);
            EXPECT_TRUE(shortcut->linkedObjects().contains(menu.get()));
        }
    }
    const auto first = palette->itemsDictArray().first().toMap().value("paletteitemparams").toMap();
    EXPECT_TRUE(
        shortcuts.objectWithID(first.value("paletteitemshortcutID").toUInt())->linkedObjects().contains(palette.get()));
    // A key the editor does not know must survive both the export and the import.
    EXPECT_TRUE(palette->dictValue().contains("palettefuture"));
}

TEST_F(StoresTest, CopiedMenusCarryTheirDictionaries)
{
    // The unknown ID 99 is passed over, and the rest keep the order asked for, so menu 3 comes
    // before menu 0.
    std::unique_ptr<QMimeData> copied(menus.copyMenusID({3, 99, 0}));
    const auto dicts
        = QVEPasteboard::dictionariesFromMimeData(copied.get(), QVEPasteboard::kMenuType, QVEPasteboard::kMenuKey);
    // There is no value when the data holds nothing of the requested type.
    ASSERT_TRUE(dicts.has_value());
    ASSERT_EQ(dicts->size(), 2);
    EXPECT_EQ(dicts->at(0).toMap().value("menuname").toString(), QStringLiteral("Men\u00fc \u2603"));
    // Finds objects by a context they are linked to: two menus and one palette of the fixture use
    // context 0.
    EXPECT_EQ(menus.menusWithContextID(0).size(), 2u);
    EXPECT_EQ(palettes.palettesWithContextID(0).size(), 1u);
}

} // namespace
} // namespace qova::test
