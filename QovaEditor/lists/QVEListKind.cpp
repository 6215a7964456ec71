/*
 * Builds the three fixed tables that let one list viewer work on shortcuts, menus or palettes.
 * Each table is a local static, made at the first call of its function and then returned by
 * reference for the rest of the run. Its commands are lambdas without captures, so they can be
 * stored as plain function pointers; each asks for its shared store when it runs, and building a
 * table touches no store. A function that a kind doesn't set stays null, so callers must test it
 * first.
 */
#include "QVEListKind.h"

#include <QVEMenusManager.h>
#include <QVENotifications.h>
#include <QVEPalettesManager.h>
#include <QVEPasteboard.h>
#include <QVEShortcutsManager.h>
#include <QVEStrings.h>
#include <QVMenu.h>
#include <QVPalette.h>
#include <QVShortcut.h>

namespace {

// Keeps the linked objects that are main objects, in the snapshot's order, and drops those of
// other classes. The pointers are plain: the list keeps no object alive.
QList<QVEMainObject *> mainObjects(const QVELinkedObjects &linked)
{
    QList<QVEMainObject *> users;
    for (QVLinkingObject *object : linked.uniqueSnapshot()) {
        if (auto *user = dynamic_cast<QVEMainObject *>(object))
            users.append(user);
    }
    return users;
}

// Must stay first in each table: the list model treats column 0 as the name, both when it compares
// rows and when it decides which sort keys a change affects.
const QVEListColumnView kName {
    QStringLiteral("name"), QStringLiteral("ColonneNom"), QStringLiteral("Name"), false, 220};
const QVEListColumnView kLaunchers {
    QStringLiteral("launchers"), QStringLiteral("ColonneDeclencheurs"), QStringLiteral("Launchers"), false, 170};
const QVEListColumnView kLinks {
    QStringLiteral("links"), QStringLiteral("ColonneUtilisateurs"), QStringLiteral("Used"), true, 50};

// Returns the manager's own type because the commands below call methods such as runShortcutsID()
// on it; the table's store entry hands out the same object as a QVEStore.
QVEShortcutsManager &shortcutsStore()
{
    return QVEShortcutsManager::sharedManager();
}
QVEMenusManager &menusStore()
{
    return QVEMenusManager::sharedManager();
}
QVEPalettesManager &palettesStore()
{
    return QVEPalettesManager::sharedManager();
}

} // namespace

QString QVEListKind::name() const
{
    // Looked up again at each call; the table holds only the key and the default text.
    return QVEStrings::localized(nameKey, nameDefault);
}

int QVEListKind::columnOf(const QString &identifier) const
{
    // The index found is also the model's section number, since headerData() reads the same
    // vector. "launchers" gives 2 for shortcuts and menus but 3 for palettes; "links" gives 3, 3
    // and -1, so callers must handle -1.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].identifier == identifier)
            return int(i);
    }
    return -1;
}

const QVEListKind &QVEListKind::shortcuts()
{
    // The lambda is called on the spot, so kind holds the finished table. C++ runs this once, even
    // when two threads make the first call together.
    static const QVEListKind kind = [] {
        QVEListKind k;
        k.identifier = 1;
        k.nameKey = QStringLiteral("Raccourcis");
        k.nameDefault = QStringLiteral("Shortcuts");
        // The return type has to be written out: deduced, it would be the manager by value, and
        // the lambda would not convert to the pointer type.
        k.store = []() -> QVEStore & {
            return shortcutsStore();
        };
        k.updateNotification = QVENotifications::kUpdateShortcuts;
        k.columns = {kName,
            {QStringLiteral("commands"), QStringLiteral("ColonneCommandes"), QStringLiteral("Actions"), false, 200},
            kLaunchers, kLinks};
        k.runTitleKey = QStringLiteral("Tester");
        k.runTitleDefault = QStringLiteral("Test");
        k.edit = [](const QList<quint32> &ids) {
            shortcutsStore().editObjectsID(ids);
        };
        k.run = [](const QList<quint32> &ids) {
            shortcutsStore().runShortcutsID(ids);
        };
        k.duplicate = [](const QList<quint32> &ids) {
            shortcutsStore().duplicateShortcutsID(ids);
        };
        k.exportObjects = [](const QList<quint32> &ids) {
            shortcutsStore().exportShortcutsID(ids);
        };
        k.clear = [](const QList<quint32> &ids, bool aux) {
            // The flags are bare booleans, so swapping two would still compile. aux is the third
            // argument here and for menus, but the second for palettes, whose delete takes one
            // flag fewer.
            shortcutsStore().delShortcutsID(ids, true, aux, false);
        };
        k.copy = [](const QList<quint32> &ids) {
            return shortcutsStore().copyShortcutsID(ids);
        };
        k.pasteTypes = {QVEPasteboard::kActionType};
        k.paste = [](const QMimeData *clipboard) {
            shortcutsStore().pastePasteboard(clipboard);
        };
        // Only a missing list takes the second branch; a list that is present but empty still goes
        // to newShortcutWithContexts().
        k.newObject = [](const std::optional<QVariantList> &contexts) {
            if (contexts)
                shortcutsStore().newShortcutWithContexts(*contexts);
            else
                shortcutsStore().newShortcut();
        };
        // An object of another class makes the cast null and gives an empty list.
        k.users = [](const QVEMainObject &object) {
            const auto *shortcut = dynamic_cast<const QVShortcut *>(&object);
            return shortcut ? mainObjects(shortcut->linkedObjects()) : QList<QVEMainObject *>();
        };
        k.makesMenusOfRows = true;
        k.dragType = QVEPasteboard::kShortcutType;
        k.dragKey = QVEPasteboard::kShortcutKey;
        // Each format listed here needs its function. Shortcuts are not listed, so
        // newFromShortcuts can stay null for this kind.
        k.objectTypes = {QVEPasteboard::kActionType};
        k.newFromActions = [](const QVariantList &actions) {
            shortcutsStore().newShortcutWithActions(actions);
        };
        return k;
    }();
    return kind;
}

const QVEListKind &QVEListKind::menus()
{
    static const QVEListKind kind = [] {
        QVEListKind k;
        k.identifier = 2;
        k.nameKey = QStringLiteral("Menus");
        k.nameDefault = QStringLiteral("Menus");
        k.store = []() -> QVEStore & {
            return menusStore();
        };
        k.updateNotification = QVENotifications::kUpdateMenus;
        k.columns
            = {kName, {QStringLiteral("items"), QStringLiteral("ColonneElements"), QStringLiteral("Items"), false, 200},
                kLaunchers, kLinks,
                {QStringLiteral("inBar"), QStringLiteral("ColonneBarre"), QStringLiteral("In Bar"), true, 50}};
        k.runTitleKey = QStringLiteral("Previsualiser");
        k.runTitleDefault = QStringLiteral("Preview");
        k.edit = [](const QList<quint32> &ids) {
            menusStore().editObjectsID(ids);
        };
        k.run = [](const QList<quint32> &ids) {
            menusStore().runMenusID(ids);
        };
        k.duplicate = [](const QList<quint32> &ids) {
            menusStore().duplicateMenusID(ids);
        };
        k.exportObjects = [](const QList<quint32> &ids) {
            menusStore().exportMenusID(ids);
        };
        k.clear = [](const QList<quint32> &ids, bool aux) {
            menusStore().delMenusID(ids, true, aux, false);
        };
        k.copy = [](const QList<quint32> &ids) {
            return menusStore().copyMenusID(ids);
        };
        k.pasteTypes = {QVEPasteboard::kShortcutType, QVEPasteboard::kActionType};
        k.paste = [](const QMimeData *clipboard) {
            menusStore().pastePasteboard(clipboard);
        };
        k.newObject = [](const std::optional<QVariantList> &contexts) {
            if (contexts)
                menusStore().newMenuWithContexts(*contexts);
            else
                menusStore().newMenu();
        };
        k.users = [](const QVEMainObject &object) {
            const auto *menu = dynamic_cast<const QVMenu *>(&object);
            return menu ? mainObjects(menu->linkedObjects()) : QList<QVEMainObject *>();
        };
        k.dragType = QVEPasteboard::kMenuType;
        k.dragKey = QVEPasteboard::kMenuKey;
        // The same two formats as pasteTypes but the other way round: here actions have to come
        // first.
        k.objectTypes = {QVEPasteboard::kActionType, QVEPasteboard::kShortcutType};
        k.newFromActions = [](const QVariantList &actions) {
            menusStore().newMenuWithActions(actions);
        };
        k.newFromShortcuts = [](const QVariantList &shortcuts) {
            menusStore().newMenuWithShortcuts(shortcuts);
        };
        return k;
    }();
    return kind;
}

const QVEListKind &QVEListKind::palettes()
{
    static const QVEListKind kind = [] {
        QVEListKind k;
        k.identifier = 3;
        k.nameKey = QStringLiteral("Palettes");
        k.nameDefault = QStringLiteral("Palettes");
        k.store = []() -> QVEStore & {
            return palettesStore();
        };
        k.updateNotification = QVENotifications::kUpdatePalettes;
        // kLinks is left out, in step with users, which is never set below; adding one calls for
        // the other.
        k.columns = {kName,
            {QStringLiteral("showActive"), QStringLiteral("ColonneActifs"), QStringLiteral("Show Active"), false, 90},
            {QStringLiteral("itemsType"), QStringLiteral("ColonneBoutons"), QStringLiteral("Buttons"), true, 70},
            kLaunchers,
            {QStringLiteral("items"), QStringLiteral("ColonneElements"), QStringLiteral("Items"), false, 200}};
        k.runTitleKey = QStringLiteral("Previsualiser");
        k.runTitleDefault = QStringLiteral("Preview");
        k.edit = [](const QList<quint32> &ids) {
            palettesStore().editObjectsID(ids);
        };
        k.run = [](const QList<quint32> &ids) {
            palettesStore().runPalettesID(ids);
        };
        k.duplicate = [](const QList<quint32> &ids) {
            palettesStore().duplicatePalettesID(ids);
        };
        k.exportObjects = [](const QList<quint32> &ids) {
            palettesStore().exportPalettesID(ids);
        };
        // Nothing uses a palette: the store never asks.
        k.clear = [](const QList<quint32> &ids, bool aux) {
            palettesStore().delPalettesID(ids, aux, false);
        };
        // copy is not set for this kind while paste is: the list takes objects from the clipboard
        // but puts no palettes on it.
        k.pasteTypes = {QVEPasteboard::kShortcutType, QVEPasteboard::kActionType};
        k.paste = [](const QMimeData *clipboard) {
            palettesStore().pastePasteboard(clipboard);
        };
        k.newObject = [](const std::optional<QVariantList> &contexts) {
            if (contexts)
                palettesStore().newPaletteWithContexts(*contexts);
            else
                palettesStore().newPalette();
        };
        k.dragType = QVEPasteboard::kPaletteType;
        k.dragKey = QVEPasteboard::kPaletteKey;
        k.objectTypes = {QVEPasteboard::kActionType, QVEPasteboard::kShortcutType};
        k.newFromActions = [](const QVariantList &actions) {
            palettesStore().newPaletteWithActions(actions);
        };
        // Goes with kShortcutType in objectTypes; without it that format would be accepted with a
        // null function behind it.
        k.newFromShortcuts = [](const QVariantList &shortcuts) {
            palettesStore().newPaletteWithShortcuts(shortcuts);
        };
        return k;
    }();
    return kind;
}
