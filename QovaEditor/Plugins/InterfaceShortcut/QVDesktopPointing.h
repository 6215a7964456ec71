#pragma once

// What the interface, window and menu-item families share while the user points at another
// application: the window icon blinking, the red frame around an element, and the offer to turn
// the desktop's accessibility on. One source, compiled into each of those plug-ins.

#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

/// Blinks the icon of a window between an image and its own icon every second, on the main
/// thread's timer, until stopped; stopping (or destroying it) puts the window's icon back.
class QVIconBlinker : public QObject
{
public:
    explicit QVIconBlinker(QObject *parent = nullptr);
    ~QVIconBlinker() override;
    /// Starts with the image shown.
    void start(QWidget *window, const QImage &image);
    void stop();
    bool isBlinking() const { return m_timer.isActive(); }

private:
    void toggle();

    QTimer m_timer;
    QPointer<QWidget> m_window;
    QIcon m_kept;
    QIcon m_image;
    bool m_showingImage = false;
};

/// A frameless window above the others that the pointer goes through, shaped to a 2 px red line
/// (no compositor needed): drawn around an element of another application.
class QVElementFrame : public QWidget
{
public:
    QVElementFrame();
    /// Shows the line along the inside of rect (screen coordinates).
    void showAt(const QRect &rect);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

/// The desktop's accessibility is off: an alert says so and its first button turns it on.
/// Answers whether it was turned on.
bool QVOfferAccessibility(const QString &title, const QString &message, const QString &turnOn, const QString &cancel);
