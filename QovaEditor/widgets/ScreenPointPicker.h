#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace qova {
class HeldKeysReader;
}

/// Lets the user point at a place on the screen, in any application, and confirm it with Ctrl.
///
/// A small hint window (a child of the asking window) says what to do and offers Cancel. Every
/// 0.1 s a timer reads the pointer and asks the X server which keys are held (no grab: the
/// other applications keep the keyboard and mouse). Ctrl confirms, at once when it is already
/// held as picking starts; Escape or Cancel gives up. Meanwhile the editor's windows keep
/// working and the application's icon blinks once a second. On confirmation the click sound
/// plays and the editor's windows come to the front.
///
/// Each picker is used once: picked() or cancelled() is emitted exactly once, after which the
/// picker deletes itself later. Main thread only.
class ScreenPointPicker : public QObject
{
    Q_OBJECT

public:
    /// Where the picker reads the desktop. Tests install their own; the defaults are the X
    /// server's held keys, QCursor::pos(), the platform's click sound and a question icon.
    struct Environment
    {
        std::function<QPoint()> pointer;
        std::shared_ptr<qova::HeldKeysReader> keys;
        std::function<void()> clickSound;
        /// Shown in place of the application's icon while picking.
        QIcon blinkIcon;
    };
    /// Replaces the parts of the environment that are set (null members keep the defaults);
    /// an empty Environment goes back to the defaults.
    static void installEnvironment(Environment environment);

    /// The texts are the caller's, already localized.
    ScreenPointPicker(QWidget *askingWindow, const QString &title, const QString &message, const QString &cancelText);
    ~ScreenPointPicker() override;

    /// Shows the hint and starts reading; confirms at once (from the event loop) when Ctrl is
    /// already held.
    void start();
    bool isPicking() const { return m_picking; }
    /// The hint window while picking (null before start() and after the end).
    QWidget *hintWindow() const;

    /// The poll interval and the icon's blink period.
    static constexpr int kPollMs = 100;
    static constexpr int kBlinkMs = 1000;

public Q_SLOTS:
    /// Ends picking without a point (the hint's Cancel, Escape).
    void cancel();
    /// One reading of the pointer and the keys (the timer's; tests may call it).
    void poll();

Q_SIGNALS:
    /// The pointer's position in global screen coordinates (top left of the desktop, y downward).
    void picked(QPoint point);
    void cancelled();

private:
    void finish();
    void blink();

    QPointer<QWidget> m_askingWindow;
    QPointer<QWidget> m_hint;
    QString m_title;
    QString m_message;
    QString m_cancelText;
    QTimer *m_pollTimer = nullptr;
    QTimer *m_blinkTimer = nullptr;
    QIcon m_keptIcon;
    bool m_showingBlinkIcon = false;
    bool m_picking = false;
    bool m_done = false;
    bool m_readFailureLogged = false;
    Environment m_environment;
};
