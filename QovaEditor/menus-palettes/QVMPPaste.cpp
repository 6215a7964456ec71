/*
 * Builds the undo title of a paste from the pasted dictionaries alone, without asking a store.
 */
#include "QVMPPaste.h"

#include "QVEStrings.h"
#include "QVEValues.h"

namespace QVMPPaste {

QString shortcutsUndoTitle(const QVariantList &shortcuts)
{
    // A single shortcut is named from its own dictionary; from two on the title gives just the
    // number, as in "Paste 2 Shortcuts".
    if (shortcuts.size() == 1)
        return QVEStrings::format(QStringLiteral("AnnulerCollerRaccourci"), QStringLiteral("Paste Shortcut \"%1\""),
            {QVEValues::stringValue(QVEValues::mapValue(shortcuts.first()).value(QStringLiteral("cutname")))});
    if (shortcuts.size() > 1)
        return QVEStrings::format(QStringLiteral("AnnulerCollerRaccourcis"), QStringLiteral("Paste %1 Shortcuts"),
            {QString::number(shortcuts.size())});
    return {};
}

QString actionsUndoTitle(const QVariantList &actions)
{
    // Same choice as for shortcuts, but an action's dictionary has its name under a different key.
    if (actions.size() == 1)
        return QVEStrings::format(QStringLiteral("AnnulerCollerAction"), QStringLiteral("Paste Action \"%1\""),
            {QVEValues::stringValue(QVEValues::mapValue(actions.first()).value(QStringLiteral("actionname")))});
    if (actions.size() > 1)
        return QVEStrings::format(QStringLiteral("AnnulerCollerActions"), QStringLiteral("Paste %1 Actions"),
            {QString::number(actions.size())});
    return {};
}

} // namespace QVMPPaste
