#pragma once

#include <QString>
#include <QVariantList>

/// The undo titles of pasting shortcuts or actions, which makes a new menu or palette of them.
namespace QVMPPaste {

/// "Paste Shortcut "name"" for one, "Paste %1 Shortcuts" for more, empty for none.
QString shortcutsUndoTitle(const QVariantList &shortcuts);
/// "Paste Action "name"" for one, "Paste %1 Actions" for more, empty for none.
QString actionsUndoTitle(const QVariantList &actions);

} // namespace QVMPPaste
