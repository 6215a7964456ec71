#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

/// The local notifications by which the editor's stores tell the lists and editing windows what
/// changed. All are posted on qova::NotificationCenter::defaultCenter() from the main thread.
///
/// "Update…" of actions, launchers and contexts carry {"updateaction": int, "updateparameter":
/// list of IDs (quint32) or a null QVariant}; those of shortcuts, menus and palettes carry no
/// userInfo. "Substitute…" carry {"what": old ID} and, when the object was replaced rather than
/// deleted, "with": the new ID (both quint32).
namespace QVENotifications {

inline const QString kUpdateActions = QStringLiteral("UpdateActionsNotification");
inline const QString kUpdateLaunchers = QStringLiteral("UpdateLaunchersNotification");
inline const QString kUpdateContexts = QStringLiteral("UpdateContextsNotification");
inline const QString kUpdateShortcuts = QStringLiteral("UpdateShortcutsNotification");
inline const QString kUpdateMenus = QStringLiteral("UpdateMenusNotification");
inline const QString kUpdatePalettes = QStringLiteral("UpdatePalettesNotification");
inline const QString kSubstituteAction = QStringLiteral("SubstituteActionNotification");
inline const QString kSubstituteLauncher = QStringLiteral("SubstituteLauncherNotification");
inline const QString kSubstituteContext = QStringLiteral("SubstituteContextNotification");

inline const QString kUpdateActionKey = QStringLiteral("updateaction");
inline const QString kUpdateParameterKey = QStringLiteral("updateparameter");
inline const QString kWhatKey = QStringLiteral("what");
inline const QString kWithKey = QStringLiteral("with");

/// Values of "updateaction".
enum UpdateAction : int { Added = 0, Deleted = 1, Changed = 2, Reload = 3 };

/// IDs as a property-list array of unsigned numbers.
inline QVariantList idList(const QList<quint32> &ids)
{
    QVariantList list;
    list.reserve(ids.size());
    for (quint32 id : ids)
        list.append(QVariant::fromValue(id));
    return list;
}

/// {"updateaction": action, "updateparameter": ids}; no IDs given gives the null parameter.
inline QVariantMap updateInfo(UpdateAction action, const QVariant &ids = QVariant())
{
    return {{kUpdateActionKey, int(action)}, {kUpdateParameterKey, ids}};
}

} // namespace QVENotifications
