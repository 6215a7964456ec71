/*
 * Helpers for pointing at another application, independent of each other and sharing no state. The
 * blinker swaps a window's icon on a timer and uses that timer's activity as its only running
 * flag. The frame cuts its window down to an outline at each resize, and the offer turns an
 * alert's answer into a change of the accessibility setting.
 */
#include "QVDesktopPointing.h"

#include <Accessibility.h>
#include <QVHostServices.h>

#include <QPainter>
#include <QPixmap>
#include <QRegion>

QVIconBlinker::QVIconBlinker(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &QVIconBlinker::toggle);
}

QVIconBlinker::~QVIconBlinker()
{
    stop();
}

void QVIconBlinker::start(QWidget *window, const QImage &image)
{
    // Puts the previous icon back first; otherwise a restart could keep the blinking image as the
    // window's own icon.
    stop();
    if (!window)
        return;
    m_window = window->window();
    m_kept = m_window->windowIcon();
    m_image = QIcon(QPixmap::fromImage(image));
    // toggle() flips this to true, so the image shows at once and not a second later.
    m_showingImage = false;
    toggle();
    m_timer.start();
}

void QVIconBlinker::stop()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    if (m_window)
        m_window->setWindowIcon(m_kept);
}

void QVIconBlinker::toggle()
{
    if (!m_window) {
        m_timer.stop();
        return;
    }
    m_showingImage = !m_showingImage;
    m_window->setWindowIcon(m_showingImage ? m_image : m_kept);
}

QVElementFrame::QVElementFrame()
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
            | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMinimumSize(10, 10);
    setWindowTitle(QStringLiteral("Element frame"));
    setAccessibleName(QStringLiteral("Frame around the element"));
}

void QVElementFrame::showAt(const QRect &rect)
{
    // Widens small elements to at least 10 by 10 from the top left corner: 4 by 30 becomes 10 by
    // 30.
    setGeometry(rect.normalized().united(QRect(rect.topLeft(), QSize(10, 10))));
    show();
    raise();
}

void QVElementFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the line belongs to the window: the element stays visible and clickable inside it.
    setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(2, 2, -2, -2))));
}

void QVElementFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills everything; the mask leaves only the line visible.
    painter.fillRect(rect(), Qt::red);
}

bool QVOfferAccessibility(const QString &title, const QString &message, const QString &turnOn, const QString &cancel)
{
    if (QVHostServices::current()->runAlertPanel(title, message, turnOn, cancel) != QVHostServices::AlertFirstButton)
        return false;
    return qova::Accessibility::current()->setEnabled(true);
}
