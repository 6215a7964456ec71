/*
 * Keeps the store of menus: the general work is inherited from QVMPManager, which is configured by
 * the table in menusKind(). What is added here concerns menus as containers of other menus.
 * Loading links submenus once all the menus exist, and menus added later are linked again to the
 * menus that use them. The commands copy menus by ID to the clipboard or pop one up at the
 * pointer.
 */
#include "QVEMenusManager.h"

#include "QVEMenuEditor.h"
#include "QVENotifications.h"
#include "QVEPasteboard.h"
#include "QVEValues.h"
#include "QVMPLog.h"
#include "QVMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>

namespace {

// Built on the first call and kept for the whole run, so the reference given to the base
// constructor stays valid. The designated initialisers must follow the order in which Kind
// declares its fields; a new entry cannot go just anywhere.
const QVMPManager<QVMenu, QVEMenuEditor>::Kind &menusKind()
{
    static const QVMPManager<QVMenu, QVEMenuEditor>::Kind kind {
        .file = QVObjectFiles::Kind::Menus,
        .className = "QVEMenusManager",
        .noun = "menu",
        .insertName = "insertMenuObject",
        .dictArrayName = "menusDictArray",
        .addName = "addMenus",
        .idKey = QStringLiteral("menuID"),
        .nameKey = QStringLiteral("menuname"),
        .notification = QVENotifications::kUpdateMenus,
        .addPlural = {QStringLiteral("AnnulerAjouterMenus"), QStringLiteral("Add %1 Menus")},
        .addSingular = {QStringLiteral("AnnulerAjouterMenu"), QStringLiteral("Add Menu \"%1\"")},
        .duplicatePlural = {QStringLiteral("AnnulerDupliquerMenus"), QStringLiteral("Duplicate %1 Menus")},
        .duplicateSingular = {QStringLiteral("AnnulerDupliquerMenusOne"), QStringLiteral("Duplicate Menu")},
        .deletePlural = {QStringLiteral("AnnulerSupprimerMenus"), QStringLiteral("Delete %1 Menus")},
        .deleteSingular = {QStringLiteral("AnnulerSupprimerMenu"), QStringLiteral("Delete Menu \"%1\"")},
        .exportTitle = {QStringLiteral("ExporterMenus"), QStringLiteral("Export Menus")},
        .notExported = {QStringLiteral("MenusPasExportes"), QStringLiteral("The menus were not exported.")},
        .exportedKey = QStringLiteral("exportedmenus"),
        .make = &QVMenu::menuWithDictionaryInEditor,
        .nextID = &QVMenu::nextMenuID,
        .currentID = &QVMenu::currentMenuID,
        .setNextID = &QVMenu::setNextMenuID,
    };
    return kind;
}

} // namespace

QVEMenusManager &QVEMenusManager::sharedManager()
{
    // Created on first use and never deleted, so it can still be reached while other static
    // objects are destroyed at exit.
    static QVEMenusManager *store = new QVEMenusManager();
    return *store;
}

QVEMenusManager::QVEMenusManager()
    : QVMPManager(menusKind())
{
}

QVEMenusManager::~QVEMenusManager() = default;

// Sets the static defaults of QVMenu and goes through none of the menus already in the store.
void QVEMenusManager::applyPreferences(const QVariantMap &preferences)
{
    const auto flag = [&](const char *key) {
        return QVEValues::boolValue(preferences.value(QString::fromLatin1(key)));
    };
    QVMenu::setDefaultInBar(flag("MEMenuInBar"));
    QVMenu::setDefaultImageInBar(flag("MEMenuImageInBar"));
    QVMenu::setDefaultNameInBar(flag("MEMenuNameInBar"));
    QVMenu::setDefaultShowImage(flag("MEMenuShowImage"));
    QVMenu::setDefaultShowCombo(flag("MEMenuShowCombo"));
}

void QVEMenusManager::setObjects(const QVariantList &dictionaries)
{
    // Linking needs a second pass. If menu 3 contains menu 7 and comes first in the file, menu 7
    // does not exist yet while menu 3 is being read.
    QVMPManager::setObjects(dictionaries);
    // Every menu of the file is there now, so submenus later in the file are linked too.
    for (const auto &menu : objects())
        menu->linkToItemObjects();
    // A cycle found here is only logged; the menu stays in the store with its items unchanged.
    for (const auto &menu : objects())
        if (menu->itemsMakeCycle(menu->itemsDictArray()))
            qCWarning(lcMenusPalettes) << "QVEMenusManager setMenus: menu" << menu->IDValue() << menu->nameValue()
                                       << "leads back to itself through its submenus; its previews stop there";
}

void QVEMenusManager::didAddObjects(const std::vector<std::shared_ptr<QVMenu>> &added)
{
    // A menu given back by undo may be the submenu of menus already in the store (a cascade
    // restores the submenu after its parent): they are among its users again.
    for (const auto &menu : added) {
        for (const auto &user : objects()) {
            // Only menus that were in the store before this addition are handled here; those that
            // arrived in the same batch are skipped as users.
            if (std::find(added.begin(), added.end(), user) != added.end())
                continue;
            // If stored menu 5 lists submenu 9 and menu 9 comes back, menu 5 is linked to it
            // again. The loop does not stop at the first match, so a submenu listed twice is
            // linked twice.
            for (quint32 submenu : user->submenuIDs())
                if (submenu == menu->IDValue())
                    menu->addLinkedObject(user.get());
        }
    }
}

// ---- Commands ----

QMimeData *QVEMenusManager::copyMenusID(const QList<quint32> &ids) const
{
    return QVEPasteboard::mimeDataWithDictionaries(
        QVEPasteboard::kMenuType, QVEPasteboard::kMenuKey, exportDataForMenusID(ids));
}

void QVEMenusManager::copyMenusIDToClipboard(const QList<quint32> &ids) const
{
    // The clipboard takes ownership of the data, so it must not be deleted or reused here.
    QApplication::clipboard()->setMimeData(copyMenusID(ids));
}

QMenu *QVEMenusManager::runMenusID(const QList<quint32> &ids)
{
    if (ids.isEmpty())
        return nullptr;
    // Only the first ID is used, as one menu can pop up at the pointer; further IDs are ignored.
    // An empty list or an unknown ID gives nullptr.
    const auto menu = objectWithID(ids.first());
    if (!menu)
        return nullptr;
    QMenu *preview = menu->menuValue();
    // The preview deletes itself when closed, so this relies on menuValue() giving a menu that
    // nothing else keeps, and the returned pointer is good only while it is open.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // QMenu::popup keeps the whole menu on the screen that holds the point.
    preview->popup(QCursor::pos());
    return preview;
}
