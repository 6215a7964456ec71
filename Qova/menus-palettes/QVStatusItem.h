#pragma once

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

/// One item of the panel's tray as the engine sets it up: an image, a title, a tooltip, and
/// either a menu or a single action that activating the item triggers. A backend shows it
/// (a StatusNotifierItem on the session bus, or a plain tray icon) and follows changed().
/// Main thread.
class QVStatusItem : public QObject
{
    Q_OBJECT

public:
    QVStatusItem(quint32 menuID, QObject *parent = nullptr);

    quint32 menuID() const { return m_menuID; }
    bool variableLength() const { return m_variableLength; }
    QImage image() const { return m_image; }
    QString title() const { return m_title; }
    QString toolTip() const { return m_toolTip; }
    QMenu *menu() const { return m_menu; }
    QAction *singleAction() const { return m_singleAction; }

    void setVariableLength(bool variable);
    void setImage(const QImage &image);
    void setTitle(const QString &title);
    void setToolTip(const QString &toolTip);
    /// The item shows this menu (null: none).
    void setMenu(QMenu *menu);
    /// Activating the item triggers this action (null: none); it then has no menu.
    void setSingleAction(QAction *action);

    /// The user activated the item (a click): a single-item button triggers its action.
    void activate();

Q_SIGNALS:
    void changed();
    void menuChanged();

private:
    quint32 m_menuID;
    bool m_variableLength = false;
    QImage m_image;
    QString m_title;
    QString m_toolTip;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_singleAction;
};
