// Menus and palettes made from a selection in the other stores, and the defaults that new menus
// and palettes take from "Preferences.plist".
#include "MenusPalettesFixture.h"

#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEFiles.h"
#include "QVELaunchersManager.h"
#include "QVEMenusManager.h"
#include "QVEPalettesManager.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVMenu.h"
#include "QVPalette.h"

#include "PropertyList.h"
#include "UndoManager.h"

#include <QDir>
#include <functional>

namespace qova::test {
namespace {

// Runs the commands that build a menu or palette out of objects selected in the actions,
// shortcuts, contexts and launchers stores, then checks the defaults that new menus and palettes
// pick up from a preferences file. The commands sit in one table and share one loop, so each of
// them is held to the same checks on contents, contexts, editor, undo and redo. The stores are
// shared managers and what one pass makes stays in them for the next, so counts and IDs are read
// afresh before each command. Expected lists are compared as plain IDs, pulled out of the stored
// dictionaries by one helper.
class CommandsTest : public MenusPalettesTest
{
protected:
    // The base fixture is set up first, then the objects are loaded. The tests count on this data:
    // objects with the IDs 0 and 2 in the source stores, a context 1, and at least one menu and
    // one palette.
    void SetUp() override
    {
        MenusPalettesTest::SetUp();
        loadObjects(fixtureFolder(QStringLiteral("xml")));
    }
    static QVEStore &store(bool palette)
    {
        // Both branches are cast to the common base because the conditional operator finds no
        // shared type for two sibling classes. The casts are to references, so the caller works on
        // the manager itself and not on a copy.
        return palette ? static_cast<QVEStore &>(QVEPalettesManager::sharedManager())
                       : static_cast<QVEStore &>(QVEMenusManager::sharedManager());
    }
    // The IDs a list of items or references names under the key, in order.
    static QList<quint32> namedIDs(const QVariant &list, const QString &key)
    {
        // One ID comes out for each element, so the result also shows length, order and
        // duplicates. An element that has the key nowhere gives 0, the same as a real ID 0, so a
        // lone {0} is weaker proof than {2, 0}.
        QList<quint32> ids;
        for (const QVariant &element : list.toList()) {
            // References name the ID at their top level, items in their parameters.
            const QVariantMap map = element.toMap();
            // The top-level value is only the starting point: a nested map holding the key
            // replaces it. An item like {parameters: {menuitemactionID: 2}} has nothing at the
            // top, so id starts invalid and becomes 2 in the loop.
            QVariant id = map.value(key);
            for (const QVariant &inner : map)
                if (inner.toMap().contains(key))
                    id = inner.toMap().value(key);
            ids << id.toUInt();
        }
        return ids;
    }
};

// Each command hands the objects found, in the order of the IDs, to the menus or palettes
// store: one new object, open in its editor, as one titled step that undoes and redoes.
TEST_F(CommandsTest, NewMenusAndPalettesOfASelectionInAnotherStore)
{
    // 2 comes before 0 so that a command that sorted its IDs would fail, and 99 stands for an ID
    // that is not found. Each command must therefore give {2, 0}: the order kept, the missing one
    // dropped without spoiling the rest.
    const QList<quint32> selection {2, 0, 99};
    // Only the menu of shortcuts is given these contexts, so it alone expects {1}. The palette of
    // shortcuts passes std::nullopt instead and expects context 0, which tells the two cases
    // apart.
    const QVariantList inEditor {QVEContextsManager::sharedManager().contextWithID(1)->dictValue()};
    const struct
    {
        const char *name;
        bool palette;
        std::function<void(const QList<quint32> &)> run;
        const char *list; // key of the dictionary that names the selection
        const char *idKey;
        // For the two commands on contexts the selection itself becomes the object's contexts, so
        // this repeats {2, 0} and the list key is the same as the contexts key.
        QList<quint32> contexts; // the new object's contexts
    } commands[] = {
        {"menu of actions", false, [](auto ids) { QVEActionsManager::sharedManager().newMenuWithActionsID(ids); },
            "menuitems", "menuitemactionID", {0}},
        {"palette of actions", true, [](auto ids) { QVEActionsManager::sharedManager().newPaletteWithActionsID(ids); },
            "paletteitems", "paletteitemactionID", {0}},
        {"menu of shortcuts in a context", false,
            [&](auto ids) { QVEShortcutsManager::sharedManager().newMenuWithShortcutsIDContexts(ids, inEditor); },
            "menuitems", "menuitemshortcutID", {1}},
        {"palette of shortcuts", true,
            [](auto ids) { QVEShortcutsManager::sharedManager().newPaletteWithShortcutsIDContexts(ids, std::nullopt); },
            "paletteitems", "paletteitemshortcutID", {0}},
        {"menu of contexts", false, [](auto ids) { QVEContextsManager::sharedManager().newMenuWithContextsID(ids); },
            "menucontexts", "cutcontextID", {2, 0}},
        {"palette of contexts", true,
            [](auto ids) { QVEContextsManager::sharedManager().newPaletteWithContextsID(ids); }, "palettecontexts",
            "cutcontextID", {2, 0}},
        {"menu of launchers", false, [](auto ids) { QVELaunchersManager::sharedManager().newMenuWithLaunchersID(ids); },
            "menulaunchers", "cutlauncherID", {0}},
        {"palette of launchers", true,
            [](auto ids) { QVELaunchersManager::sharedManager().newPaletteWithLaunchersID(ids); }, "palettelaunchers",
            "cutlauncherID", {0}},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command.name);
        QVEStore &target = store(command.palette);
        const QString prefix = command.palette ? "palette" : "menu";
        const int before = target.objectCount();
        const size_t editors = command.palette ? m_paletteEditors.size() : m_menuEditors.size();
        // Read before the command runs, because this is the ID the new object will take. If it is
        // 7, the object is found under 7 and the counter then stands at 8.
        const quint32 id = target.currentObjectID();
        command.run(selection);
        endEvent();
        ASSERT_EQ(target.objectCount(), before + 1);
        QVEMainObject *made = target.mainObjectWithID(id);
        ASSERT_NE(made, nullptr);
        // The dictionary is copied here, and the title below too, because the undo takes the
        // object out of the store. Nothing after the undo goes through the made pointer; the
        // object is looked up again by its ID.
        const QVariantMap dict = made->dictValue();
        EXPECT_EQ(namedIDs(dict.value(command.list), command.idKey), QList<quint32>({2, 0}));
        EXPECT_EQ(namedIDs(dict.value(prefix + "contexts"), "cutcontextID"), command.contexts);
        EXPECT_EQ(command.palette ? m_paletteEditors.size() : m_menuEditors.size(), editors + 1);
        const QString title = QVEStrings::format(
            command.palette ? QStringLiteral("AnnulerAjouterPalette") : QStringLiteral("AnnulerAjouterMenu"), QString(),
            {made->nameValue()});
        EXPECT_EQ(target.undoManager()->undoActionName(), title);

        // The newest editor, at the back of its list, belongs to the object just made. Its hold is
        // released before the undo, so that undo and redo act on an object that is not being
        // edited.
        if (command.palette)
            m_paletteEditors.back()->palette->releaseEditor();
        else
            m_menuEditors.back()->menu->releaseEditor();
        ASSERT_TRUE(target.undoManager()->undo());
        EXPECT_EQ(target.objectCount(), before);
        EXPECT_EQ(target.undoManager()->redoActionName(), title);
        ASSERT_TRUE(target.undoManager()->redo());
        // Redo has to bring the object back under its old ID with the same list, since other
        // objects may refer to it by that ID.
        ASSERT_NE(target.mainObjectWithID(id), nullptr);
        EXPECT_EQ(target.mainObjectWithID(id)->dictValue().value(command.list), dict.value(command.list));

        // Nothing found, nothing made: no object, no step, no ID taken.
        command.run({99});
        // This runs after the redo, so the made object still counts: the total stays at before + 1
        // and the next free ID at id + 1. The unchanged undo title shows that no empty step was
        // pushed on top.
        endEvent();
        EXPECT_EQ(target.objectCount(), before + 1);
        EXPECT_EQ(target.currentObjectID(), id + 1);
        EXPECT_EQ(target.undoManager()->undoActionName(), title);
    }
}

// New menus and palettes take the menus' and palettes' keys of "Preferences.plist", as new
// shortcuts take theirs; the menus and palettes already there keep their values.
TEST_F(CommandsTest, NewMenusAndPalettesTakeTheirDefaultsFromThePreferences)
{
    // Each key here has a lower-case partner in the object's dictionary, checked further down:
    // MEMenuInBar ends up as menuinbar, PAPaletteItemsInWidth as paletteitemsinwidth. A key added
    // here needs its partner added to the lists below.
    const QVariantMap preferences {{"MEMenuInBar", true}, {"MEMenuImageInBar", false}, {"MEMenuNameInBar", true},
        {"MEMenuShowImage", true}, {"MEMenuShowCombo", true}, {"PAPaletteShowActive", true},
        {"PAPaletteLocationOrigin", 2}, {"PAPaletteLocation", "{120, 40}"}, {"PAPaletteTitleOutside", true},
        {"PAPaletteOutsideTransparency", 30}, {"PAPaletteItemsInWidth", 3}, {"PAPaletteItemsType", 5},
        {"PAPaletteItemsImageSize", 24}, {"PAPaletteItemsFontSize", 13}};
    ASSERT_TRUE(QDir().mkpath(m_temp.path("config/Qova")));
    // The file has to be in place before the preferences are applied, and the folder before the
    // file. Both steps are asserted, since without the file the checks on defaults would mean
    // nothing.
    ASSERT_TRUE(PropertyList::writeFile(m_temp.path("config/Qova/Preferences.plist"), preferences));
    QVEFiles::shared().forgetFolders();
    auto &menus = QVEMenusManager::sharedManager();
    auto &palettes = QVEPalettesManager::sharedManager();
    // Taken before applyPreferences(), so the comparison at the end covers both the applying and
    // the making of new objects.
    const QVariantMap menuBefore = menus.allMenusArray().front()->dictValue();
    const QVariantMap paletteBefore = palettes.allPalettesArray().front()->dictValue();
    QVEFiles::shared().applyPreferences();

    menus.newMenu();
    palettes.newPalette();
    // The new object is expected at the back of the list and the loaded one at the front, which is
    // why the defaults are checked on back() and the untouched values on front().
    const QVariantMap menu = menus.allMenusArray().back()->dictValue();
    const QVariantMap palette = palettes.allPalettesArray().back()->dictValue();
    for (const auto &[key, value] : std::initializer_list<std::pair<const char *, QVariant>> {{"menuinbar", true},
             {"menuimageinbar", false}, {"menunameinbar", true}, {"menushowimage", true}, {"menushowcombo", true}})
        EXPECT_EQ(menu.value(key), value) << key;
    // Values are compared in their property list form, as they would be stored, and not as
    // QVariants. The streamed key names the failing entry, because EXPECT_TRUE alone would not
    // tell which one differed.
    for (const auto &[key, value] : std::initializer_list<std::pair<const char *, QVariant>> {
             {"paletteshowactive", true}, {"palettelocationorigin", 2}, {"palettelocation", "{120, 40}"},
             {"palettetitleoutside", true}, {"paletteoutsidetransparency", 30}, {"paletteitemsinwidth", 3},
             {"paletteitemstype", 5}, {"paletteitemsimagesize", 24}, {"paletteitemsfontsize", 13}})
        EXPECT_TRUE(PropertyList::toData(palette.value(key)) == PropertyList::toData(value)) << key;
    EXPECT_EQ(menus.allMenusArray().front()->dictValue(), menuBefore);
    EXPECT_EQ(palettes.allPalettesArray().front()->dictValue(), paletteBefore);
    QVEFiles::shared().forgetFolders();
}

} // namespace
} // namespace qova::test
