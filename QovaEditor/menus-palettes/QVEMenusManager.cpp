#include "QVEMenusManager.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEHooks.h"
#include "QVEMenuEditor.h"
#include "QVENotifications.h"
#include "QVEPasteboard.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "QVMPExport.h"
#include "QVMPLog.h"
#include "QVMPPaste.h"
#include "QVMPStores.h"
#include "QVMenu.h"

#include "NotificationCenter.h"
#include "PropertyList.h"
#include "UndoManager.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QMimeData>

namespace {

QVEMenusManager::EditorFactory &editorFactory()
{
    static QVEMenusManager::EditorFactory factory;
    return factory;
}

QString menuName(const QVariant &dictionary)
{
    return QVEValues::stringValue(QVEValues::mapValue(dictionary).value(QStringLiteral("menuname")));
}

} // namespace

QVEMenusManager &QVEMenusManager::sharedManager()
{
    static QVEMenusManager *store = new QVEMenusManager();
    return *store;
}

QVEMenusManager::QVEMenusManager()
    : QVEStore(QVObjectFiles::Kind::Menus, QStringLiteral("QVEMenusManager"))
{
    QVEStrings::addTable(QStringLiteral("MenusPalettes"));
    registerStore(this);
    // Actions, launchers and contexts given back (by undo, or a reload) come back without
    // users: the menus that name them take their places among those users again.
    const auto settle = [this](const QString &, const QVariantMap &userInfo) {
        const auto what = userInfo.value(QVENotifications::kUpdateActionKey).toInt();
        if (what != QVENotifications::Added && what != QVENotifications::Reload)
            return;
        const auto menus = m_menus;
        for (const auto &menu : menus)
            menu->settleLinks();
    };
    for (const QString &name :
        {QVENotifications::kUpdateActions, QVENotifications::kUpdateLaunchers, QVENotifications::kUpdateContexts})
        qova::NotificationCenter::defaultCenter().addObserver(name, settle, this);
}

QVEMenusManager::~QVEMenusManager() = default;

void QVEMenusManager::setEditorFactory(EditorFactory factory)
{
    editorFactory() = std::move(factory);
}

std::vector<std::shared_ptr<QVMenu>> QVEMenusManager::menusWithContextID(quint32 contextID) const
{
    std::vector<std::shared_ptr<QVMenu>> found;
    for (const auto &menu : m_menus) {
        for (const QVariant &reference : menu->contextsDictArray()) {
            if (QVEValues::idValue(QVEValues::mapValue(reference).value(QStringLiteral("cutcontextID"))) == contextID) {
                found.push_back(menu);
                break;
            }
        }
    }
    return found;
}

std::shared_ptr<QVMenu> QVEMenusManager::objectWithID(quint32 id) const
{
    for (const auto &menu : m_menus)
        if (menu->IDIsEqual(id))
            return menu;
    return nullptr;
}

QVEMainObject *QVEMenusManager::mainObjectWithID(quint32 id) const
{
    return objectWithID(id).get();
}

// ---- Loading and saving ----

void QVEMenusManager::addMenuObject(const QVariantMap &dictionary)
{
    insertMenuObject(dictionary, int(m_menus.size()));
}

void QVEMenusManager::insertMenuObject(const QVariantMap &dictionary, int index)
{
    if (index < 0 || index > int(m_menus.size()) || dictionary.isEmpty()) {
        qCWarning(lcMenusPalettes) << "QVEMenusManager insertMenuObject: no menu at index" << index;
        return;
    }
    m_menus.insert(m_menus.begin() + index, QVMenu::menuWithDictionaryInEditor(dictionary));
}

void QVEMenusManager::setMenus(const QVariantList &dictionaries)
{
    for (const QVariant &dictionary : dictionaries)
        addMenuObject(QVEValues::mapValue(dictionary));
    // Every menu of the file is there now, so submenus later in the file are linked too.
    for (const auto &menu : m_menus)
        menu->linkToItemObjects();
    for (const auto &menu : m_menus)
        if (menu->itemsMakeCycle(menu->itemsDictArray()))
            qCWarning(lcMenusPalettes) << "QVEMenusManager setMenus: menu" << menu->IDValue() << menu->nameValue()
                                       << "leads back to itself through its submenus; its previews stop there";
}

QVariantList QVEMenusManager::menusDictArray() const
{
    QVariantList dictionaries;
    for (const auto &menu : m_menus) {
        if (menu->contextsDictArray().isEmpty())
            qCInfo(lcMenusPalettes) << "QVEMenusManager menusDictArray: menu" << menu->IDValue() << menu->nameValue()
                                    << "has no context: saved, inactive in the engine";
        dictionaries.append(menu->dictValue());
    }
    return dictionaries;
}

quint32 QVEMenusManager::currentObjectID() const
{
    return QVMenu::currentMenuID();
}

void QVEMenusManager::setNextObjectID(quint32 id)
{
    QVMenu::setNextMenuID(id);
}

quint32 QVEMenusManager::nextObjectID()
{
    return QVMenu::nextMenuID();
}

void QVEMenusManager::removeAllObjects()
{
    const auto menus = m_menus;
    for (const auto &menu : menus)
        menu->willDeleteWithAuxObjects(false);
    m_menus.clear();
}

// ---- Creating ----

void QVEMenusManager::addMenus(const QVariantList &dictionaries, bool withNewID, bool isUndo)
{
    if (refuseWhenReadOnly("addMenus"))
        return;
    QList<quint32> ids;
    std::vector<std::shared_ptr<QVMenu>> added;
    for (const QVariant &value : dictionaries) {
        QVariantMap dictionary = QVEValues::mapValue(value);
        if (withNewID)
            dictionary.insert(QStringLiteral("menuID"), QVEValues::idVariant(QVMenu::nextMenuID()));
        const size_t before = m_menus.size();
        addMenuObject(dictionary);
        if (m_menus.size() == before)
            continue;
        const auto menu = m_menus.back();
        menu->linkToItemObjects();
        ids.append(menu->IDValue());
        added.push_back(menu);
        if (!isUndo)
            menu->setIsNew(true);
    }
    // A menu given back by undo may be the submenu of menus already in the store (a cascade
    // restores the submenu after its parent): they are among its users again.
    for (const auto &menu : added) {
        for (const auto &user : m_menus) {
            if (std::find(added.begin(), added.end(), user) != added.end())
                continue;
            for (quint32 submenu : user->submenuIDs())
                if (submenu == menu->IDValue())
                    menu->addLinkedObject(user.get());
        }
    }
    undoManager()->registerUndoWithTarget(this, [this, ids] { delMenusID(ids, false, false, true); });
    if (isUndo) {
        updateMenus();
        return;
    }
    setUndoTitle(countedTitle(QStringLiteral("AnnulerAjouterMenus"), QStringLiteral("Add %1 Menus"),
        QStringLiteral("AnnulerAjouterMenu"), QStringLiteral("Add Menu \"%1\""), int(dictionaries.size()),
        dictionaries.isEmpty() ? QString() : menuName(dictionaries.first())));
    editObjectsID(ids);
    updateMenus();
}

void QVEMenusManager::showNewMenu()
{
    if (const auto menu = objectWithID(QVMenu::currentMenuID() - 1))
        QVEWindowServices::current()->showMainObject(menu.get());
}

void QVEMenusManager::newMenu()
{
    addMenus({QVMenu::newData()}, false, false);
    showNewMenu();
}

void QVEMenusManager::newMenuWithActions(const QVariantList &actions)
{
    addMenus({QVMenu::newDataWithActionsDict(actions)}, false, false);
    showNewMenu();
}

void QVEMenusManager::newMenuWithShortcuts(const QVariantList &shortcuts)
{
    addMenus({QVMenu::newDataWithShortcutsDict(shortcuts)}, false, false);
    showNewMenu();
}

void QVEMenusManager::newMenuWithShortcuts(const QVariantList &shortcuts, const QVariantList &contexts)
{
    addMenus({QVMenu::newDataWithShortcutsDict(shortcuts, contexts)}, false, false);
    showNewMenu();
}

void QVEMenusManager::newMenuWithContexts(const QVariantList &contexts)
{
    addMenus({QVMenu::newDataWithContextsDict(contexts)}, false, false);
    showNewMenu();
}

void QVEMenusManager::newMenuWithLaunchers(const QVariantList &launchers)
{
    addMenus({QVMenu::newDataWithLaunchersDict(launchers)}, false, false);
    showNewMenu();
}

// ---- Commands ----

void QVEMenusManager::pastePasteboard(const QMimeData *pasteboard)
{
    if (!pasteboard)
        return;
    if (pasteboard->hasFormat(QVEPasteboard::kShortcutType))
        pasteShortcutsWithPasteboard(pasteboard);
    else if (pasteboard->hasFormat(QVEPasteboard::kActionType))
        pasteActionsWithPasteboard(pasteboard);
}

void QVEMenusManager::pasteShortcutsWithPasteboard(const QMimeData *pasteboard)
{
    const auto shortcuts = QVEPasteboard::dictionariesFromMimeData(
        pasteboard, QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey);
    if (!shortcuts)
        return;
    newMenuWithShortcuts(*shortcuts);
    if (!shortcuts->isEmpty())
        setUndoTitle(QVMPPaste::shortcutsUndoTitle(*shortcuts));
}

void QVEMenusManager::pasteActionsWithPasteboard(const QMimeData *pasteboard)
{
    const auto actions
        = QVEPasteboard::dictionariesFromMimeData(pasteboard, QVEPasteboard::kActionType, QVEPasteboard::kActionKey);
    if (!actions)
        return;
    newMenuWithActions(*actions);
    if (!actions->isEmpty())
        setUndoTitle(QVMPPaste::actionsUndoTitle(*actions));
}

QMimeData *QVEMenusManager::copyMenusID(const QList<quint32> &ids) const
{
    return QVEPasteboard::mimeDataWithDictionaries(
        QVEPasteboard::kMenuType, QVEPasteboard::kMenuKey, exportDataForMenusID(ids));
}

void QVEMenusManager::copyMenusIDToClipboard(const QList<quint32> &ids) const
{
    QApplication::clipboard()->setMimeData(copyMenusID(ids));
}

void QVEMenusManager::duplicateMenusID(const QList<quint32> &ids)
{
    const QString copy = QVEStrings::localized(QStringLiteral("Copie"), QStringLiteral("Copy"));
    QVariantList copies;
    for (quint32 id : ids) {
        if (const auto menu = objectWithID(id)) {
            QVariantMap dictionary = menu->dictValue();
            dictionary.insert(QStringLiteral("menuname"), menu->nameValue() + u' ' + copy);
            copies.append(dictionary);
        }
    }
    if (copies.isEmpty())
        return;
    addMenus(copies, true, false);
    setUndoTitle(QVEStrings::format(QStringLiteral("AnnulerDupliquerMenus"), QStringLiteral("Duplicate %1 Menus"),
        {QString::number(copies.size())}));
}

void QVEMenusManager::delMenusID(const QList<quint32> &ids, bool withMessage, bool auxObjects, bool isUndo)
{
    QVariantList removed;
    for (quint32 id : ids) {
        const auto menu = objectWithID(id);
        // A chain of submenus that leads back to a menu being deleted must not delete it twice.
        if (!menu || menu->isBeingDeleted() || !menu->canDeleteWithMessage(withMessage))
            continue;
        menu->willDeleteWithAuxObjects(auxObjects);
        removed.append(menu->dictValue());
        const auto at = std::find(m_menus.begin(), m_menus.end(), menu);
        if (at != m_menus.end())
            m_menus.erase(at);
    }
    if (removed.isEmpty())
        return;
    undoManager()->registerUndoWithTarget(this, [this, removed] { addMenus(removed, false, true); });
    if (!isUndo)
        setUndoTitle(countedTitle(QStringLiteral("AnnulerSupprimerMenus"), QStringLiteral("Delete %1 Menus"),
            QStringLiteral("AnnulerSupprimerMenu"), QStringLiteral("Delete Menu \"%1\""), int(removed.size()),
            menuName(removed.first())));
    updateMenus();
}

QMenu *QVEMenusManager::runMenusID(const QList<quint32> &ids)
{
    if (ids.isEmpty())
        return nullptr;
    const auto menu = objectWithID(ids.first());
    if (!menu)
        return nullptr;
    QMenu *preview = menu->menuValue();
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // QMenu::popup keeps the whole menu on the screen that holds the point.
    preview->popup(QCursor::pos());
    return preview;
}

QVariantList QVEMenusManager::exportDataForMenusID(const QList<quint32> &ids) const
{
    QVariantList dictionaries;
    for (quint32 id : ids)
        if (const auto menu = objectWithID(id))
            dictionaries.append(menu->dictValue());
    return dictionaries;
}

QVariantMap QVEMenusManager::exportFileDataForMenusID(const QList<quint32> &ids) const
{
    QVMPExport gathered;
    std::vector<std::shared_ptr<QVMenu>> menus;
    for (quint32 id : ids)
        if (const auto menu = objectWithID(id))
            menus.push_back(menu);
    for (const auto &menu : menus)
        for (const QVariant &reference : menu->contextsDictArray())
            if (const auto context = QVMPStores::context(
                    QVEValues::idOr0(QVEValues::mapValue(reference).value(QStringLiteral("cutcontextID")))))
                gathered.addContext(context->dictValue());
    for (const auto &menu : menus)
        for (const QVariant &reference : menu->launchersDictArray())
            if (const auto launcher = QVMPStores::launcher(
                    QVEValues::idOr0(QVEValues::mapValue(reference).value(QStringLiteral("cutlauncherID")))))
                gathered.addLauncher(launcher->dictValue());
    const auto itemID = [](const QVariant &item, const char *key) {
        return QVEValues::idValue(QVEValues::mapValue(QVEValues::mapValue(item).value(QStringLiteral("menuitemparams")))
                                      .value(QLatin1String(key)));
    };
    const auto typeOf = [](const QVariant &item) {
        return QVEValues::intValue(QVEValues::mapValue(item).value(QStringLiteral("menuitemtype")));
    };
    for (const auto &menu : menus)
        for (const QVariant &item : menu->itemsDictArray())
            if (typeOf(item) == QVMenu::ActionItem)
                if (const auto id = itemID(item, "menuitemactionID"))
                    if (const auto action = QVMPStores::action(*id))
                        gathered.addAction(action->dictValue());
    // Submenus are not followed: a submenu goes only when its own ID is asked for.
    for (const auto &menu : menus)
        for (const QVariant &item : menu->itemsDictArray())
            if (typeOf(item) == QVMenu::ShortcutItem)
                if (const auto id = itemID(item, "menuitemshortcutID"))
                    if (QVMPStores::shortcut(*id))
                        gathered.addShortcutExport(QVMPStores::exportDataForShortcut(*id));
    return gathered.fileData(QStringLiteral("exportedmenus"), exportDataForMenusID(ids));
}

bool QVEMenusManager::exportMenusID(const QList<quint32> &ids)
{
    if (ids.isEmpty())
        return false;
    const auto first = objectWithID(ids.first());
    const auto path = QVEWindowServices::current()->saveExchangeFilePath(
        QVEStrings::localized(QStringLiteral("ExporterMenus"), QStringLiteral("Export Menus")),
        first ? first->nameValue() : QString());
    if (!path)
        return false;
    QString error;
    if (qova::PropertyList::writeFile(*path, exportFileDataForMenusID(ids), &error))
        return true;
    qCWarning(lcMenusPalettes, "QVEMenusManager export to %s failed: %s", qPrintable(*path), qPrintable(error));
    QVHostServices::current()->runAlertPanel(
        QVEStrings::localized(QStringLiteral("ErreurFichier"), QStringLiteral("File error")),
        QVEStrings::localized(QStringLiteral("MenusPasExportes"), QStringLiteral("The menus were not exported.")),
        QVEStrings::localized(QStringLiteral("OK"), QStringLiteral("OK")));
    return false;
}

void QVEMenusManager::editObjectsID(const QList<quint32> &ids)
{
    for (quint32 id : ids) {
        const auto menu = objectWithID(id);
        if (!menu || menu->edit())
            continue;
        if (!editorFactory()) {
            qCDebug(lcMenusPalettes) << "QVEMenusManager editObjectsID: no menu editor installed, menu" << id;
            continue;
        }
        if (auto editor = editorFactory()())
            menu->editInEditor(editor);
    }
}

void QVEMenusManager::updateMenus()
{
    post(QVENotifications::kUpdateMenus);
}
