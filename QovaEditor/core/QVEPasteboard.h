#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class QMimeData;

/// The editor's private pasteboard types: QMimeData formats named as the types are, each
/// holding an XML property list {<key>: [dictionaries]}.
namespace QVEPasteboard {

inline const QString kActionType = QStringLiteral("QVActionPboardType");
inline const QString kShortcutType = QStringLiteral("QVShortcutPboardType");
inline const QString kContextType = QStringLiteral("QVContextPboardType");
inline const QString kLauncherType = QStringLiteral("QVLauncherPboardType");
inline const QString kPaletteType = QStringLiteral("QVPalettePboardType");
inline const QString kMenuType = QStringLiteral("QVMenuPboardType");
inline const QString kModelType = QStringLiteral("QVModelPboardType");

inline const QString kActionKey = QStringLiteral("QVActionDicts");
inline const QString kShortcutKey = QStringLiteral("QVShortcutDicts");
inline const QString kContextKey = QStringLiteral("QVContextDicts");
inline const QString kLauncherKey = QStringLiteral("QVLauncherDicts");
inline const QString kPaletteKey = QStringLiteral("QVPaletteDicts");
inline const QString kMenuKey = QStringLiteral("QVMenuDicts");
inline const QString kModelKey = QStringLiteral("QVModelDicts");

/// New mime data (owned by the caller) with the type as its only format.
QMimeData *mimeDataWithDictionaries(const QString &type, const QString &key, const QVariantList &dictionaries);
/// The dictionaries under key of the type's property list; nullopt (logged) when the data does
/// not hold the type, or it is not such a property list. Elements that are not dictionaries are
/// left out with a log line.
std::optional<QVariantList> dictionariesFromMimeData(const QMimeData *data, const QString &type, const QString &key);
/// The file's MIME type of exchange files.
inline const QString kExchangeMimeType = QStringLiteral("application/x-qova-exchange");

} // namespace QVEPasteboard
