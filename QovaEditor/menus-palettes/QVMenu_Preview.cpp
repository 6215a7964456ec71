// The preview of a menu: a real pop-up menu built from the items as the user will get it.
#include "QVMenu.h"

#include "KeyCodeTable.h"
#include "KeyText.h"
#include "QVAction.h"
#include "QVEImages.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVMPLog.h"
#include "QVMPStores.h"
#include "QVShortcut.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>

namespace {

QIcon iconOf(const QImage &image)
{
    return QIcon(QPixmap::fromImage(image));
}

// The key of a key-code value as Qt names it: the character it types, or a named key (F1,
// Return, arrows...); Qt::Key_unknown when Qt has no name for it.
Qt::Key qtKeyForKeycode(int keycodeValue)
{
    const QString name = qova::KeyText::shared().keyStringWithKeycode(keycodeValue & 0xFFFF);
    if (name.size() == 1)
        return Qt::Key(name.at(0).toUpper().unicode());
    const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    if (!sequence.isEmpty())
        return sequence[0].key();
    if (const auto *entry = qova::KeyCodeTable::entryForVirtualKey(keycodeValue & 0xFFFF)) {
        const QKeySequence fromTable = QKeySequence::fromString(QString::fromLatin1(entry->name));
        if (!fromTable.isEmpty())
            return fromTable[0].key();
    }
    return Qt::Key_unknown;
}

void setKeyEquivalent(QAction *entry, int keycodeValue)
{
    // The modifier mask is the value without its seven low bits; a value of 0 gives neither a
    // key nor modifiers.
    const int mask = keycodeValue & ~127;
    entry->setProperty("keyEquivalentModifierMask", mask);
    if (keycodeValue == 0)
        return;
    const QString keyText = qova::KeyText::shared().keyStringWithKeycode(keycodeValue);
    entry->setProperty("keyEquivalent", keyText);
    const Qt::Key key = qtKeyForKeycode(keycodeValue);
    if (key != Qt::Key_unknown) {
        entry->setShortcut(QKeySequence(QKeyCombination(qova::KeyCodeTable::qtModifiersForFlags(mask), key)));
        entry->setShortcutVisibleInContextMenu(true);
    } else {
        // No Qt name for the key: show the text the desktop gives it.
        entry->setText(entry->text() + u'\t' + qova::KeyText::shared().keystrokeStringWithKeycode(keycodeValue));
    }
}

} // namespace

QMenu *QVMenu::menuWithItemsDict(const QVariantList &items, bool showImage, bool showCombo)
{
    QSet<quint32> chain;
    return buildMenu(items, showImage, showCombo, chain);
}

QMenu *QVMenu::menuValue() const
{
    QSet<quint32> chain {m_id};
    return buildMenu(m_items, m_showImage, m_showCombo, chain);
}

QMenu *QVMenu::buildMenu(const QVariantList &items, bool showImage, bool showCombo, QSet<quint32> &chain)
{
    auto *menu = new QMenu;
    for (const QVariant &value : items) {
        const QVariantMap entry = QVEValues::mapValue(value);
        if (!QVEValues::boolValue(entry.value(QStringLiteral("menuitemactive"))))
            continue;
        const QVariantMap params = QVEValues::mapValue(entry.value(QStringLiteral("menuitemparams")));
        switch (int(QVEValues::intValue(entry.value(QStringLiteral("menuitemtype"))))) {
        case ShortcutItem: {
            const auto id = QVEValues::idValue(params.value(QStringLiteral("menuitemshortcutID")));
            const auto shortcut = id ? QVMPStores::shortcut(*id) : nullptr;
            if (!shortcut) {
                qCDebug(lcMenusPalettes) << "QVMenu menuWithItemsDict: no shortcut" << (id ? *id : 0)
                                         << "- item left out";
                break;
            }
            QAction *action = menu->addAction(QVEStrings::asWritten(shortcut->nameValue()), menu, &QVMenu::doNothing);
            if (showImage)
                action->setIcon(iconOf(shortcut->imageValueWithSize(16)));
            if (showCombo)
                if (const auto keycode = QVMPStores::keycodeNumOfLauncher(*shortcut))
                    setKeyEquivalent(action, *keycode);
            break;
        }
        case ActionItem: {
            const auto id = QVEValues::idValue(params.value(QStringLiteral("menuitemactionID")));
            const auto object = id ? QVMPStores::action(*id) : nullptr;
            if (!object) {
                qCDebug(lcMenusPalettes) << "QVMenu menuWithItemsDict: no action" << (id ? *id : 0)
                                         << "- item left out";
                break;
            }
            QAction *action = menu->addAction(QVEStrings::asWritten(object->nameValue()), menu, &QVMenu::doNothing);
            if (showImage)
                action->setIcon(iconOf(object->imageValueWithSize(16)));
            break;
        }
        case SubmenuItem: {
            const auto id = QVEValues::idValue(params.value(QStringLiteral("menuitemmenuID")));
            const auto submenu = id ? QVMPStores::menu(*id) : nullptr;
            if (!submenu) {
                qCDebug(lcMenusPalettes) << "QVMenu menuWithItemsDict: no menu" << (id ? *id : 0) << "- item left out";
                break;
            }
            QAction *action = menu->addAction(QVEStrings::asWritten(submenu->nameValue()));
            if (showImage)
                action->setIcon(iconOf(submenu->imageValueWithSize(16)));
            if (chain.contains(*id)) {
                // A damaged file chains this menu back into itself: show it, but do not open it again.
                action->setEnabled(false);
                break;
            }
            chain.insert(*id);
            QMenu *built = buildMenu(submenu->m_items, submenu->m_showImage, submenu->m_showCombo, chain);
            chain.remove(*id);
            built->setParent(menu, built->windowFlags());
            built->setTitle(submenu->nameValue());
            action->setMenu(built);
            break;
        }
        case SeparatorItem: {
            const QString label = QVEValues::stringValue(params.value(QStringLiteral("menuitemseparatorlabel")));
            if (label.isEmpty()) {
                menu->addSeparator();
                break;
            }
            QAction *action = menu->addAction(label);
            action->setEnabled(false);
            if (showImage)
                action->setIcon(iconOf(QVEImages::imageWithName(QStringLiteral("empty"))));
            break;
        }
        default:
            break;
        }
    }
    return menu;
}
