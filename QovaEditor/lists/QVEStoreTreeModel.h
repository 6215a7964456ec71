#pragma once

#include <NotificationCenter.h>

#include <QAbstractItemModel>
#include <QFont>
#include <QIcon>
#include <QList>
#include <optional>

class QVEStoreSignals;

/// The base of the library's trees and the contexts outline: a tree of one store's objects by
/// ID that follows the store's update codes. 0 (added) and 1 (deleted) patch the rows of those
/// IDs, 2 (changed) sorts again keeping selections, 3 (reload) builds everything again; a
/// deletion of two or more IDs is announced by severalRemoved(). An object the store says
/// changed has its row redrawn, every column.
class QVEStoreTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    using QAbstractItemModel::QAbstractItemModel;
    ~QVEStoreTreeModel() override;

    /// The object a row stands for; nullopt on rows that stand for none.
    virtual std::optional<quint32> objectID(const QModelIndex &index) const = 0;
    /// The row of an object; invalid when the tree does not show it.
    virtual QModelIndex indexOfID(quint32 id) const = 0;

    // Patches, as the store's update codes ask them.
    virtual void addIDs(const QList<quint32> &ids) = 0;
    virtual void removeIDs(const QList<quint32> &ids) = 0;
    virtual void resortRows() = 0;
    virtual void reloadRows() = 0;

    /// The header of the library's columns: "Name", "Used", "Valid".
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    /// One update removed two or more objects.
    void severalRemoved();

protected:
    /// Follows the store that posts `notification` and owns `rowSignals`; call once, from the
    /// subclass's constructor, before building the rows.
    void followStore(const QString &notification, QVEStoreSignals *rowSignals);
    /// What an update with these codes does; a subclass may log before it.
    virtual void update(int code, const QList<quint32> &ids);

    static QFont boldFont();
    /// The used (or valid) mark: `onName` when on, the hollow ring when off.
    static QIcon markIcon(bool on, const QString &onName = QStringLiteral("usedobject"));
    /// What a screen reader says of a used mark.
    static QString usedText(bool used);

private:
    qova::ObserverToken m_token;
};
