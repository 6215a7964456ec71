#pragma once

#include <QList>
#include <QVariantMap>
#include <memory>
#include <optional>

class QVAction;
class QVContext;
class QVLauncher;
class QVMenu;
class QVShortcut;

/// The other stores of the editor as menus and palettes reach them: lookups by ID and the
/// silent deletions of a cascade. Every lookup answers null for an ID that names nothing.
namespace QVMPStores {

std::shared_ptr<QVShortcut> shortcut(quint32 id);
std::shared_ptr<QVAction> action(quint32 id);
std::shared_ptr<QVLauncher> launcher(quint32 id);
std::shared_ptr<QVContext> context(quint32 id);
std::shared_ptr<QVMenu> menu(quint32 id);

/// The universal context's dictionary ({"contextID": 0, ...} when the store has none).
QVariantMap universalContextDict();

/// Silent deletions, each without a question and without an undo title of its own: only
/// objects that nothing uses any more go.
void deleteActionSilently(quint32 id);
void deleteShortcutWithAuxObjects(quint32 id);
void deleteLauncherSilently(quint32 id);

/// The export data of one shortcut: {"exportedshortcuts", "exportedactions", "exportedcontexts",
/// "exportedlaunchers"} (the last three only when not empty).
QVariantMap exportDataForShortcut(quint32 id);

/// The key-code value of the shortcut's first hot-key launcher, if it has one.
std::optional<int> keycodeNumOfLauncher(const QVShortcut &shortcut);

} // namespace QVMPStores
