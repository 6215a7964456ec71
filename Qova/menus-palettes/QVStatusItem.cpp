/*
 * Holds the state of one tray item and signals changes, so that whatever displays it can redraw; a
 * menu and a single action exclude each other.
 */
#include "QVStatusItem.h"

#include <QAction>
#include <QMenu>

QVStatusItem::QVStatusItem(quint32 menuID, QObject *parent)
    : QObject(parent)
    , m_menuID(menuID)
{
}

void QVStatusItem::setVariableLength(bool variable)
{
    if (m_variableLength == variable)
        return;
    m_variableLength = variable;
    Q_EMIT changed();
}

// Images are not compared, so setting the same one again still signals a change.
void QVStatusItem::setImage(const QImage &image)
{
    m_image = image;
    Q_EMIT changed();
}

void QVStatusItem::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void QVStatusItem::setToolTip(const QString &toolTip)
{
    if (m_toolTip == toolTip)
        return;
    m_toolTip = toolTip;
    Q_EMIT changed();
}

void QVStatusItem::setMenu(QMenu *menu)
{
    m_menu = menu;
    // Only a real menu displaces the single action; passing null leaves the action in place.
    if (menu)
        m_singleAction = nullptr;
    Q_EMIT menuChanged();
}

void QVStatusItem::setSingleAction(QAction *action)
{
    m_singleAction = action;
    if (action)
        m_menu = nullptr;
    Q_EMIT menuChanged();
}

void QVStatusItem::activate()
{
    // A disabled action is not triggered, and one that has been deleted reads as null here.
    if (m_singleAction && m_singleAction->isEnabled())
        m_singleAction->trigger();
}
