/*
 * Builds a live QMenu from a menu dictionary and ties it to launchers, contexts and, if wanted, a
 * status item. The constructor reads the values, builds the items and links to the contexts last;
 * submenu items stay placeholders until linkToItemObjects() runs, after the whole list is read.
 * Activations are counted, so the status item and launchers change state at the first activation
 * and the last deactivation. Each opening refreshes the items through validateItems().
 * beforeDealloc() undoes the links once, whether the store or the destructor calls it.
 */
#include "QVMenu.h"

#include "QVActionsManager.h"
#include "QVAppl.h"
#include "QVContextsManager.h"
#include "QVFloatingMenu.h"
#include "QVLauncher.h"
#include "QVLaunchersManager.h"
#include "QVMainThread.h"
#include "QVMenusLog.h"
#include "QVMenusManager.h"
#include "QVObjectDictValues.h"
#include "QVShortcut.h"
#include "QVShortcutsManager.h"
#include "QVStatusItem.h"
#include "QVStatusItemManager.h"

#include <Bundle.h>
#include <KeyText.h>
#include <QVAction.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

using namespace QVObjectDictValues;

namespace {

// Tries the TIFF before the PNG; a file that is found but cannot be decoded falls through to the
// next type. A null image means that neither could be used.
QImage bundleImage(const QString &name)
{
    for (const char *type : {"tiff", "png"}) {
        const QString path = qova::Bundle::mainBundle()->pathForResource(name, QString::fromLatin1(type));
        if (!path.isEmpty()) {
            QImage image(path);
            if (!image.isNull())
                return image;
        }
    }
    return {};
}

// The blank image that lines labels and submenus up with items that show an image.
QIcon emptyIcon()
{
    QImage blank(QVMenu::kItemImageSize, QVMenu::kItemImageSize, QImage::Format_ARGB32);
    // A QImage made from a size and format starts with undefined pixels, so it has to be cleared
    // before use.
    blank.fill(Qt::transparent);
    return QIcon(QPixmap::fromImage(blank));
}

// A null image becomes the blank icon instead of no icon, so the item's text keeps its place in
// the column.
QIcon iconOf(const QImage &image)
{
    return image.isNull() ? emptyIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

// The order matters: the name comes first because later log lines quote it, the items must exist
// before a status item is set up from them, and the contexts are linked at the very end, when an
// activation finds the menu complete.
QVMenu::QVMenu(const QVariantMap &dictionary)
{
    const QLoggingCategory &log = lcQVMenus();
    m_name = stringValue(dictionary, "menuname", QStringLiteral("menu"), log);
    const QString where = QStringLiteral("QVMenu '%1'").arg(m_name);
    m_id = idValue(dictionary, "menuID", where, log);
    m_inBar = boolValue(dictionary, "menuinbar", where, log);
    m_imageInBar = boolValue(dictionary, "menuimageinbar", where, log);
    m_nameInBar = boolValue(dictionary, "menunameinbar", where, log);
    const bool showImage = boolValue(dictionary, "menushowimage", where, log);
    const bool showCombo = boolValue(dictionary, "menushowcombo", where, log);

    const QByteArray imageData = dataValue(dictionary, "menuimage", where, log);
    if (!imageData.isEmpty())
        m_image = QImage::fromData(imageData);
    // Null covers both missing data and data that cannot be decoded; only the second is logged,
    // since a menu without an image of its own is normal.
    if (m_image.isNull()) {
        if (!imageData.isEmpty())
            qCWarning(lcQVMenus, "%s: its image cannot be read; the default image is used", qPrintable(where));
        m_image = defaultIcon();
    }
    if (!m_image.isNull() && m_image.width() != kImageSize)
        m_image = m_image.scaled(kImageSize, kImageSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    m_menu = std::make_unique<QMenu>();
    m_menu->setTitle(QVFloatingMenu::itemText(m_name));
    // The lambda holds a bare this. The connection lasts as long as the QMenu, which this object
    // owns, and the class cannot be copied.
    QObject::connect(m_menu.get(), &QMenu::aboutToShow, m_menu.get(), [this] { validateItems(); });
    for (const QVariant &value : listValue(dictionary, "menuitems", where, log)) {
        const QVariantMap item = mapValue(value, "an item", where, log);
        // A missing "menuitemactive" reads as false, so an item has to be marked active to appear.
        if (item.isEmpty() || !boolValue(item, "menuitemactive", where, log))
            continue;
        // Caught for each item, so that one failing item does not stop the rest of the menu from
        // being read.
        try {
            buildItem(item, showImage, showCombo);
        } catch (const std::exception &error) {
            qCWarning(lcQVMenus, "QVMenu %s: an item is left out: %s", qPrintable(m_name), error.what());
        }
    }

    for (quint32 launcherID :
        activeReferenceIDs(dictionary, "menulaunchers", "cutlauncheractive", "cutlauncherID", where, log)) {
        if (auto launcher = QVLaunchersManager::shared().launcherWithID(launcherID))
            m_launchers.push_back(launcher);
    }
    for (const auto &weak : m_launchers) {
        if (auto launcher = weak.lock())
            launcher->addLinkedObject(this);
    }
    m_contextIDs = activeReferenceIDs(dictionary, "menucontexts", "cutcontextactive", "cutcontextID", where, log);

    // Read again while its item stayed in the bar: the item follows the new menu.
    auto &items = QVStatusItemManager::sharedManager();
    // Passing false leaves the tool tip as it was; image, title and click behaviour are taken from
    // the new menu.
    if (items.isStatusItemForID(m_id))
        setUpStatusItem(*items.statusItemForID(m_id), false);

    // Linked last: an active context activates the menu at once.
    QVContextsManager::sharedManager().linkObject(*this, m_contextIDs);
}

// Runs before the members go, so the QActions that beforeDealloc() touches still exist.
QVMenu::~QVMenu()
{
    if (!m_dealt)
        beforeDealloc();
}

// Adds one item to m_menu and records it in m_items. A shortcut or action that cannot be found
// still gives a recorded entry with a "bad" name and no connection, while an unknown type returns
// before anything is added or recorded.
void QVMenu::buildItem(const QVariantMap &item, bool showImage, bool showCombo)
{
    const QLoggingCategory &log = lcQVMenus();
    const QString where = QStringLiteral("QVMenu '%1'").arg(m_name);
    const int type = intValue(item, "menuitemtype", where, log);
    const QVariantMap params = mapValue(item.value(QStringLiteral("menuitemparams")), "\"menuitemparams\"", where, log);
    Item built;
    built.type = ItemType(type);
    switch (type) {
    case SeparatorItem: {
        const QString label = stringValue(params, "menuitemseparatorlabel", where, log);
        if (label.isEmpty()) {
            built.action = m_menu->addSeparator();
        } else {
            // A separator with a label is a disabled text item, so it reads as a heading that
            // cannot be chosen.
            built.action = m_menu->addAction(QVFloatingMenu::itemText(label));
            built.action->setEnabled(false);
            if (showImage)
                built.action->setIcon(emptyIcon());
        }
        break;
    }
    case ShortcutItem: {
        const quint32 id = idValue(params, "menuitemshortcutID", where, log);
        const std::shared_ptr<QVShortcut> shortcut = QVShortcutsManager::sharedManager().shortcutWithID(id);
        if (!shortcut) {
            qCWarning(lcQVMenus, "menuTitleString = nil, kQVMenuItemTypeShortcut {menuitemshortcutID = %u}", id);
            QApplication::beep();
            built.action = m_menu->addAction(QStringLiteral("bad shortcut name"));
            break;
        }
        QString title = QVFloatingMenu::itemText(shortcut->nameValue());
        if (showCombo) {
            // Qt shows the text after a tab in a menu item's shortcut column, so the keys are
            // displayed there without being registered as a QAction shortcut.
            if (const auto keycode = shortcut->keycodeNumOfLauncher()) {
                const QString keys = qova::KeyText::shared().keystrokeStringWithKeycode(*keycode);
                if (!keys.isEmpty())
                    title += QLatin1Char('\t') + keys;
            }
        }
        built.action = m_menu->addAction(title);
        if (showImage)
            built.action->setIcon(iconOf(shortcut->imageValueWithSize(kItemImageSize)));
        // Held weakly, so the menu item does not keep a removed shortcut alive; a click then does
        // nothing.
        std::weak_ptr<QVShortcut> weak = shortcut;
        QObject::connect(built.action, &QAction::triggered, built.action, [weak] {
            // A tray host may choose an item it shows from an older state: only an active
            // shortcut runs.
            if (auto target = weak.lock(); target && target->validateMenuItem())
                target->runObject();
        });
        // validateItems() finds the shortcut again by this property. The "bad shortcut name" entry
        // lacks it and is passed over there.
        built.action->setProperty("qovaShortcutID", id);
        break;
    }
    case ActionItem: {
        const quint32 id = idValue(params, "menuitemactionID", where, log);
        const std::shared_ptr<QVAction> action = QVActionsManager::sharedManager().actionWithID(id);
        if (!action) {
            qCWarning(lcQVMenus, "menuTitleString = nil, kQVMenuItemTypeAction {menuitemactionID = %u}", id);
            QApplication::beep();
            built.action = m_menu->addAction(QStringLiteral("bad name"));
            break;
        }
        built.action = m_menu->addAction(QVFloatingMenu::itemText(action->nameValue()));
        // Kept for validateItems(), which asks the action for its submenu of choices as the menu
        // opens.
        built.target = action;
        if (showImage)
            built.action->setIcon(iconOf(action->imageValueWithSize(kItemImageSize)));
        std::weak_ptr<QVAction> weak = action;
        QObject::connect(built.action, &QAction::triggered, built.action, [weak] {
            if (auto target = weak.lock())
                target->runObject();
        });
        break;
    }
    case SubmenuItem:
        built.submenuID = idValue(params, "menuitemmenuID", where, log);
        // The named menu may come later in the file, so "menu" stands here until
        // linkToItemObjects() sets the real title. It remains if no menu has that ID.
        built.action = m_menu->addAction(QStringLiteral("menu"));
        built.hasImage = showImage;
        if (showImage)
            built.action->setIcon(emptyIcon());
        break;
    default:
        qCInfo(lcQVMenus, "%s: an item of type %d is left out", qPrintable(where), type);
        return;
    }
    m_items.push_back(built);
}

// The static is filled by the first call and later calls share it. A bundled image is returned at
// its own size; the constructor does the scaling.
QImage QVMenu::defaultIcon()
{
    static const QImage icon = [] {
        QImage image = bundleImage(QStringLiteral("QovaButton"));
        if (!image.isNull())
            return image;
        // Drawn when the bundle carries none: a rounded key cap.
        image = QImage(kImageSize, kImageSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x3a, 0x6e, 0xa5));
        painter.setPen(QPen(QColor(0x1f, 0x3f, 0x63), 2));
        // With a size of 32 the rectangle runs from 2 to 30, and the 2 pixel pen reaches from 1 to
        // 31, so the outline is not cut off at the edge.
        painter.drawRoundedRect(QRectF(2, 2, kImageSize - 4, kImageSize - 4), 6, 6);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(18);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, kImageSize, kImageSize), Qt::AlignCenter, QStringLiteral("Q"));
        return image;
    }();
    return icon;
}

// Stretches to a square without keeping proportions; a size of zero or less gives a null image.
QImage QVMenu::imageValueWithSize(int size) const
{
    if (m_image.isNull() || size <= 0)
        return {};
    return m_image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Gives the IDs as read, including 0 for a missing one and those whose link was refused as a
// cycle.
QList<quint32> QVMenu::submenuIDs() const
{
    QList<quint32> ids;
    for (const Item &item : m_items) {
        if (item.type == SubmenuItem)
            ids.append(item.submenuID);
    }
    return ids;
}

// Needs the complete menu list, because it looks up each submenu by ID. Title and icon are set
// before the cycle check, so a refused item still shows which menu it names.
void QVMenu::linkToItemObjects()
{
    auto &store = QVMenusManager::sharedManager();
    for (Item &item : m_items) {
        if (item.type != SubmenuItem)
            continue;
        QVMenu *submenu = store.menuWithID(item.submenuID);
        if (!submenu)
            continue;
        item.action->setText(QVFloatingMenu::itemText(submenu->name()));
        if (item.hasImage)
            item.action->setIcon(iconOf(submenu->imageValueWithSize(kItemImageSize)));
        QList<quint32> cycle;
        // Checked before the link is noted. If menu 1 already shows menu 2, an item of menu 2
        // naming menu 1 gives the path 2, 1, 2 and is refused.
        if (store.wouldCloseCycle(m_id, item.submenuID, &cycle)) {
            QStringList names;
            for (quint32 id : cycle) {
                const QVMenu *menu = store.menuWithID(id);
                names << QStringLiteral("'%1' (%2)").arg(menu ? menu->name() : QString(), QString::number(id));
            }
            qCWarning(lcQVMenus,
                "QVMenu linkToItemObjects: the menus %s contain each other; the item of '%s' in '%s' "
                "opens no submenu",
                qPrintable(names.join(QStringLiteral(" > "))), qPrintable(submenu->name()), qPrintable(m_name));
            // Stays disabled, since validateItems() does not touch submenu items.
            item.action->setEnabled(false);
            continue;
        }
        // QAction does not take ownership: the QMenu still belongs to the other QVMenu, which is
        // why beforeDealloc() takes it off again.
        item.action->setMenu(submenu->menuValue());
        // Noted at once, so that the checks for the following items and menus count this link.
        store.noteSubmenuLink(m_id, item.submenuID);
    }
}

// Called as the menu opens and before runObject() pops it up. An action without a submenu to offer
// is left as it is; separators and submenu items need no refresh.
void QVMenu::validateItems()
{
    auto &shortcuts = QVShortcutsManager::sharedManager();
    for (const Item &item : m_items) {
        if (item.type == ActionItem) {
            const auto target = item.target.lock();
            auto submenu = target ? target->validateMenuItem() : std::nullopt;
            // The function is replaced inside the shared object that the triggered lambda also
            // holds, so a submenu kept below still runs the newest choice handler.
            if (!submenu)
                continue;
            *item.choose = std::move(submenu->choose);
            QMenu *old = item.action->menu();
            // Unchanged choices keep their entries: a tray host that read them chooses by them.
            if (old && QVFloatingMenu::showsItems(old, submenu->items))
                continue;
            QMenu *built = QVFloatingMenu::buildMenu(submenu->items, m_menu.get());
            built->setTitle(item.action->text());
            // An entry that opens a further menu is not a choice itself; for the others the number
            // stored as the action's data is passed on.
            QObject::connect(built, &QMenu::triggered, built, [choose = item.choose](QAction *chosen) {
                if (*choose && !chosen->menu())
                    (*choose)(chosen->data().toInt());
            });
            item.action->setMenu(built);
            // Deleted only after the item points to the new menu, and from the event loop, so a
            // signal the old menu may be sending can finish first.
            if (old)
                old->deleteLater();
            continue;
        }
        if (item.type != ShortcutItem)
            continue;
        const QVariant id = item.action->property("qovaShortcutID");
        if (!id.isValid())
            continue;
        // Looked up anew at each opening, so a shortcut that has left the store disables its item.
        const auto shortcut = shortcuts.shortcutWithID(id.toUInt());
        item.action->setEnabled(shortcut && shortcut->validateMenuItem());
    }
}

// Counts activations, since several contexts may hold the menu active. Two activations followed by
// two deactivations give 1, 2, 1, 0: the item is shown at the first and hidden at the last.
void QVMenu::setObjectActivated(bool activated)
{
    if (!ensureMainThread(
            lcQVMenus(), "QVMenu setObjectActivated", [this, activated] { setObjectActivated(activated); }))
        return;
    if (activated) {
        if (m_activatedCount++ != 0)
            return;
        // Set before the launchers are activated, because runObject() refuses to run while it is
        // false.
        m_isActivated = true;
        showStatusItem();
        for (const auto &weak : m_launchers) {
            if (auto launcher = weak.lock())
                launcher->activateObject(this);
        }
        return;
    }
    // A deactivation without a matching activation is ignored, so the count cannot go below zero.
    if (m_activatedCount < 1)
        return;
    if (m_activatedCount-- != 1)
        return;
    m_isActivated = false;
    hideStatusItem();
    for (const auto &weak : m_launchers) {
        if (auto launcher = weak.lock())
            launcher->deactivateObject(this);
    }
}

void QVMenu::runObject()
{
    if (!ensureMainThread(lcQVMenus(), "QVMenu runObject", [this] { runObject(); }))
        return;
    // A run that was queued from another thread may arrive after the menu was deactivated; it then
    // does nothing.
    if (!m_isActivated)
        return;
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVMenus, "QVMenu runObject %s", qPrintable(description()));
    validateItems();
    QVFloatingMenu::popUp(m_menu.get());
}

QString QVMenu::description() const
{
    // The three-argument arg() replaces the places in one pass, so a name containing "%1" is not
    // expanded again.
    return QStringLiteral("QVMenu (%1) { COID %2, Name:'%3' }")
        .arg(QString::number(quintptr(this), 16), QString::number(m_id), m_name);
}

void QVMenu::showStatusItem()
{
    auto &items = QVStatusItemManager::sharedManager();
    // An existing item is left alone; the constructor has already adapted it if the menu was read
    // again.
    if (!m_inBar || items.isStatusItemForID(m_id))
        return;
    setUpStatusItem(*items.statusItemForID(m_id), true);
}

// A menu of exactly one item that is not a separator becomes a direct button with that item's
// image and name. Otherwise, also with no items, the status item shows this menu's own image and
// name and opens it.
void QVMenu::setUpStatusItem(QVStatusItem &item, bool setToolTip) const
{
    item.setVariableLength(m_nameInBar);
    QAction *single = nullptr;
    int count = 0;
    for (const Item &built : m_items) {
        ++count;
        single = built.action;
    }
    if (count == 1 && single && !single->isSeparator()) {
        item.setImage(m_imageInBar ? single->icon().pixmap(kItemImageSize).toImage() : QImage());
        const QString title = QVFloatingMenu::nameOfItem(single->text());
        item.setTitle(m_nameInBar ? title : QString());
        // The tool tip gives the name only where the bar does not show it already.
        if (setToolTip && !m_nameInBar)
            item.setToolTip(title);
        item.setSingleAction(single);
        return;
    }
    item.setImage(m_imageInBar ? imageValueWithSize(kItemImageSize) : QImage());
    item.setTitle(m_nameInBar ? m_name : QString());
    if (setToolTip && !m_nameInBar)
        item.setToolTip(m_name);
    item.setMenu(m_menu.get());
}

void QVMenu::hideStatusItem()
{
    auto &items = QVStatusItemManager::sharedManager();
    if (items.isStatusItemForID(m_id))
        items.removeStatusItemForID(m_id);
}

// The first call does the work and later ones return, so the store may call it and the destructor
// still comes after. It does not call hideStatusItem() itself; a menu read again under the same ID
// takes over an item that stayed.
void QVMenu::beforeDealloc()
{
    if (m_dealt)
        return;
    m_dealt = true;
    // Needs the activation flag as it was, so the flag is cleared further down.
    releaseLaunchers(m_launchers, m_isActivated);
    m_launchers.clear();
    QVContextsManager::sharedManager().unlinkObject(*this, m_contextIDs);
    m_isActivated = false;
    m_activatedCount = 0;
    // Other menus may show this one as a submenu: they let go of it first.
    for (const Item &item : m_items) {
        // Detaches the submenus this menu shows, which belong to other QVMenu objects.
        if (item.type == SubmenuItem && item.action)
            item.action->setMenu(nullptr);
    }
}
