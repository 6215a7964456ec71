/*
 * Ties a tree of one store's objects to the two channels that store speaks on. A posted
 * notification carries an update code and IDs, which update() turns into calls on the row patches
 * the subclass supplies; a signal for a single object merely redraws its row and leaves the
 * structure alone. The remaining functions give the subclasses shared headers, font, marks and
 * spoken text.
 */
#include "QVEStoreTreeModel.h"

#include <QVEImages.h>
#include <QVENotifications.h>
#include <QVEStoreSignals.h>
#include <QVEStrings.h>

namespace N = QVENotifications;

QVEStoreTreeModel::~QVEStoreTreeModel()
{
    // The observer's lambda captures this, so it has to be unregistered before the object goes.
    qova::NotificationCenter::defaultCenter().removeObserver(this);
}

void QVEStoreTreeModel::followStore(const QString &notification, QVEStoreSignals *rowSignals)
{
    m_token = qova::NotificationCenter::defaultCenter().addObserver(
        notification,
        [this](const QString &, const QVariantMap &userInfo) {
            QList<quint32> ids;
            for (const QVariant &id : userInfo.value(N::kUpdateParameterKey).toList())
                ids << id.toUInt();
            // A notification without an action code reads as -1, which matches no case in update()
            // and so changes nothing.
            update(userInfo.value(N::kUpdateActionKey, -1).toInt(), ids);
        },
        this);
    connect(rowSignals, &QVEStoreSignals::objectChanged, this, [this](quint32 id) {
        const QModelIndex changed = indexOfID(id);
        if (changed.isValid())
            Q_EMIT dataChanged(changed, changed.siblingAtColumn(columnCount() - 1));
    });
}

void QVEStoreTreeModel::update(int code, const QList<quint32> &ids)
{
    switch (code) {
    case N::Added:
        addIDs(ids);
        break;
    case N::Deleted:
        removeIDs(ids);
        // Counts the IDs in the update, not the rows actually found: two IDs announce a multiple
        // removal even if one was not shown.
        if (ids.size() >= 2)
            Q_EMIT severalRemoved();
        break;
    case N::Changed:
        resortRows();
        break;
    case N::Reload:
        reloadRows();
        break;
    default:
        break;
    }
}

QVariant QVEStoreTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QVEStrings::localized(QStringLiteral("ColonneNom"), QStringLiteral("Name"));
    case 1:
        return QVEStrings::localized(QStringLiteral("ColonneUtilise"), QStringLiteral("Used"));
    default:
        return QVEStrings::localized(QStringLiteral("ColonneValide"), QStringLiteral("Valid"));
    }
}

QFont QVEStoreTreeModel::boldFont()
{
    QFont bold;
    bold.setBold(true);
    return bold;
}

QIcon QVEStoreTreeModel::markIcon(bool on, const QString &onName)
{
    return QVEImages::iconWithName(on ? onName : QStringLiteral("uncheck"));
}

QString QVEStoreTreeModel::usedText(bool used)
{
    return used ? tr("used") : tr("not used");
}
