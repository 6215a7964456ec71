/*
 * Maps the two D-Bus interfaces of a tray item onto one QVStatusNotifierItem: property reads
 * become calls to its getters or fixed answers, and bus method calls land in the slots. Each
 * adaptor has a QVBusCallHolder as its Qt parent, so a slot can pass the context of the running
 * call to QVBusCaller before it touches the owner. Updates travel the other way: the owner emits
 * its signals, the adaptors repeat them, and Qt sends these out on the bus. The adaptors keep no
 * item or menu state of their own.
 */
#pragma once

#include "QVStatusNotifierItem.h"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QStringList>

/// The object that carries the adaptors of one exported path: Qt's bus layer hands the context
/// of a call made through an adaptor to the adaptor's parent.
class QVBusCallHolder : public QObject, public QDBusContext
{
    Q_OBJECT

public:
    using QObject::QObject;
};

/// The org.kde.StatusNotifierItem interface of one status item. Its methods obey only the
/// engine's own Unix user (QVBusCaller).
class QVSniAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QVSniPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(QVSniPixmapList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(QVSniPixmapList AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(QVSniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ label)
    Q_PROPERTY(QString IconThemePath READ emptyName)

public:
    QVSniAdaptor(QVBusCallHolder *holder, QVStatusNotifierItem &owner);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString title() const { return m_owner.title(); }
    // Fixed, so an item counts as active for as long as it exists; it leaves the tray when its bus
    // name is released.
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    // Left empty because the picture travels as pixels in IconPixmap, not as the name of a theme
    // icon.
    QString iconName() const { return QString(); }
    QVSniPixmapList iconPixmap() const { return m_owner.iconPixmap(); }
    QString emptyName() const { return QString(); }
    QVSniPixmapList noPixmaps() const { return {}; }
    QVSniToolTip toolTip() const { return m_owner.toolTip(); }
    // False for an item with a single action, which tells the host to call Activate on a click;
    // true tells it to open the menu itself.
    bool itemIsMenu() const { return m_owner.itemIsMenu(); }
    // Must be the path under which the owner exports the menu object, hence the shared constant.
    QDBusObjectPath menu() const { return QDBusObjectPath(QVStatusNotifierItem::kMenuPath); }
    QString label() const { return m_owner.label(); }

public Q_SLOTS:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString &orientation);

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString &status);
    void XAyatanaNewLabel(const QString &label, const QString &guide);

private:
    // The context describes a call only while Qt is dispatching it, so the slots check it at once,
    // before any queued work.
    const QDBusContext &call() const { return *m_holder; }

    QVBusCallHolder *m_holder;
    QVStatusNotifierItem &m_owner;
};

/// The com.canonical.dbusmenu interface of one status item's menu, every method that tray hosts
/// call. Its methods obey only the engine's own Unix user (QVBusCaller).
class QVDBusMenuAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    QVDBusMenuAdaptor(QVBusCallHolder *holder, QVStatusNotifierItem &owner);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    // Qt's bus layer sends the return value first and the non-const reference as the second
    // result, so the reply is revision, then layout.
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames, QVDBusMenuLayoutItem &layout);
    QList<QVDBusMenuItemProperties> GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames);
    QDBusVariant GetProperty(int id, const QString &name);
    void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp);
    QList<int> EventGroup(const QList<QVDBusMenuEvent> &events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors);

Q_SIGNALS:
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    const QDBusContext &call() const { return *m_holder; }

    QVBusCallHolder *m_holder;
    QVStatusNotifierItem &m_owner;
};
