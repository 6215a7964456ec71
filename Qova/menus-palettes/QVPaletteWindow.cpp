/*
 * Draws and handles a frameless tool window that supplies its own title strip, dragging and close
 * box, since the window system gives it no frame. Mouse presses in the strip start either a drag
 * or a close, and the release completes it. The window does not hide itself: it emits signals, and
 * its owner decides what follows.
 */
#include "QVPaletteWindow.h"

#include <QCloseEvent>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

QVPaletteWindow::QVPaletteWindow(const QString &title, QSize contentSize)
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::NoDropShadowWindowHint)
    , m_title(title)
    , m_content(new QWidget(this))
    , m_contentHeight(contentSize.height())
{
    // Complements the no-focus window flags: showing the palette leaves the user's current window
    // active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(title);
    setMouseTracking(true);
    m_content->setGeometry(0, kTitleHeight, contentSize.width(), contentSize.height());
    // The width is at least 1 pixel, so a palette without items still gets a valid window.
    setFixedSize(std::max(contentSize.width(), 1), expandedHeight());
}

void QVPaletteWindow::setCollapsed(bool collapsed)
{
    // The content widget is neither hidden nor resized; the shorter window merely clips it, so
    // unfolding needs no new layout.
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    // The top edge stays where it is: only the height changes.
    setFixedSize(width(), collapsed ? collapsedHeight() : expandedHeight());
}

// Painting and both hit tests use this rectangle, so the drawn box and the clickable one agree.
QRect QVPaletteWindow::closeBox() const
{
    return QRect(3, 3, kTitleHeight - 6, kTitleHeight - 6);
}

void QVPaletteWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QRect strip(0, 0, width(), kTitleHeight);
    painter.fillRect(strip, palette().color(QPalette::Mid));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(closeBox());
    painter.drawLine(closeBox().topLeft() + QPoint(2, 2), closeBox().bottomRight() - QPoint(2, 2));
    painter.drawLine(closeBox().topRight() + QPoint(-2, 2), closeBox().bottomLeft() + QPoint(2, -2));
    QFont font = painter.font();
    font.setPixelSize(kTitleHeight - 5);
    painter.setFont(font);
    painter.drawText(strip.adjusted(kTitleHeight, 0, -2, 0), Qt::AlignCenter, m_title);
}

void QVPaletteWindow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    Q_EMIT pointerEntered();
}

void QVPaletteWindow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    Q_EMIT pointerExited();
}

void QVPaletteWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || event->position().y() >= kTitleHeight)
        return;
    // A press only arms the close box. The signal comes if the release is also inside it, so
    // sliding off cancels.
    if (closeBox().contains(event->position().toPoint())) {
        m_pressedClose = true;
        return;
    }
    m_dragging = true;
    // Keeps the grabbed point under the pointer: window at (100, 50), press at (130, 55), offset
    // (30, 5); a move to (200, 90) puts the window at (170, 85).
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void QVPaletteWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void QVPaletteWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    if (m_pressedClose && closeBox().contains(event->position().toPoint()))
        Q_EMIT closeClicked();
    m_pressedClose = false;
}

// Ignoring the event keeps the window open until the owner responds to the signal.
void QVPaletteWindow::closeEvent(QCloseEvent *event)
{
    // Closed by the window system: the same as the close box.
    event->ignore();
    Q_EMIT closeClicked();
}
