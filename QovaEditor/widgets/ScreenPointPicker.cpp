/*
 * Runs one pick on two timers: start() shows the hint and sets both going, poll() reads the keys
 * and decides, and blink() swaps the application's icon. A confirmed point and cancel() both pass
 * through finish() before they emit, so the timers are stopped and the icon is restored by the
 * time a receiver runs. m_picking turns away late polls and second endings, and m_done keeps a
 * finished picker from starting again.
 */
#include "ScreenPointPicker.h"

#include "QVEWidgetsLog.h"

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <Sounds.h>
#include <x11/X11HeldKeysReader.h>

namespace {

ScreenPointPicker::Environment &installedEnvironment()
{
    static ScreenPointPicker::Environment environment;
    return environment;
}

// Fills the gaps in a copy, so the installed environment keeps its null members and each picker
// gets defaults of its own.
ScreenPointPicker::Environment currentEnvironment()
{
    ScreenPointPicker::Environment environment = installedEnvironment();
    if (!environment.pointer)
        environment.pointer = [] {
            return QCursor::pos();
        };
    if (!environment.keys)
        environment.keys = std::make_shared<qova::X11HeldKeysReader>();
    if (!environment.clickSound)
        environment.clickSound = [] {
            qova::Sounds::playClicSound();
        };
    if (environment.blinkIcon.isNull())
        environment.blinkIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion);
    return environment;
}

} // namespace

void ScreenPointPicker::installEnvironment(Environment environment)
{
    // A picker copies its environment when constructed, so a change here reaches only pickers made
    // later.
    installedEnvironment() = std::move(environment);
}

ScreenPointPicker::ScreenPointPicker(
    QWidget *askingWindow, const QString &title, const QString &message, const QString &cancelText)
    : m_askingWindow(askingWindow)
    , m_title(title)
    , m_message(message)
    , m_cancelText(cancelText)
    , m_environment(currentEnvironment())
{
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(kPollMs);
    connect(m_pollTimer, &QTimer::timeout, this, &ScreenPointPicker::poll);
    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setInterval(kBlinkMs);
    connect(m_blinkTimer, &QTimer::timeout, this, &ScreenPointPicker::blink);
}

ScreenPointPicker::~ScreenPointPicker()
{
    // Destroyed while picking, the picker still restores the icon and closes the hint, but emits
    // neither signal.
    if (m_picking)
        finish();
}

QWidget *ScreenPointPicker::hintWindow() const
{
    return m_hint;
}

void ScreenPointPicker::start()
{
    if (m_picking || m_done)
        return;
    m_picking = true;

    // A tool window of the asking window: it stays above it and goes with it, and it does not
    // take the focus from the application the user points into.
    m_hint = new QWidget(m_askingWindow, Qt::Tool | Qt::WindowStaysOnTopHint);
    // Closing also deletes the hint; m_hint is a guarded pointer and turns null once the window is
    // gone.
    m_hint->setAttribute(Qt::WA_DeleteOnClose);
    m_hint->setWindowTitle(m_title);
    m_hint->setAccessibleName(m_title);
    auto *layout = new QVBoxLayout(m_hint);
    auto *label = new QLabel(m_message, m_hint);
    label->setWordWrap(true);
    label->setAccessibleName(m_message);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(m_hint);
    QPushButton *cancelButton = buttons->addButton(m_cancelText, QDialogButtonBox::RejectRole);
    cancelButton->setAccessibleName(m_cancelText);
    connect(cancelButton, &QPushButton::clicked, this, &ScreenPointPicker::cancel);
    layout->addWidget(buttons);
    m_hint->setMinimumWidth(320);
    m_hint->show();

    // Must be kept before the first blink() replaces it, since finish() restores this icon
    // whichever phase the blinking is in.
    m_keptIcon = QApplication::windowIcon();
    // blink() flips the flag before using it, so starting from false shows the blink icon at once,
    // not after the first interval.
    m_showingBlinkIcon = false;
    blink();
    m_blinkTimer->start();
    m_pollTimer->start();
    // Ctrl already held: the place is taken at once, without a wait, yet after start() returns
    // (the caller hears of it the same way whenever it comes).
    QTimer::singleShot(0, this, &ScreenPointPicker::poll);
}

void ScreenPointPicker::poll()
{
    // The zero-delay call queued by start() can arrive after a cancel, when nothing may be read or
    // emitted any more.
    if (!m_picking)
        return;
    QString error;
    const std::optional<qova::HeldKeysReader::State> keys = m_environment.keys->read(&error);
    if (!keys) {
        // The hint's Cancel still ends picking; say once why Ctrl is not seen.
        if (!m_readFailureLogged)
            qCWarning(lcEditorWidgets, "ScreenPointPicker poll: cannot read the held keys: %s", qPrintable(error));
        m_readFailureLogged = true;
        return;
    }
    // Escape is tested before Ctrl, so with both held the pick is given up.
    if (keys->escape) {
        cancel();
        return;
    }
    if (!keys->control)
        return;
    // The pointer is read right after the keys, before windows close and rise, so the point
    // belongs to the moment of the Ctrl press that was seen.
    const QPoint point = m_environment.pointer();
    finish();
    m_environment.clickSound();
    // The editor comes to the front, the asking window last so that it keeps the focus.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && window != m_askingWindow && !(window->windowFlags() & Qt::Popup))
            window->raise();
    }
    if (m_askingWindow) {
        m_askingWindow->window()->raise();
        m_askingWindow->window()->activateWindow();
    }
    Q_EMIT picked(point);
}

void ScreenPointPicker::cancel()
{
    // A second cancel, or one after a confirmed point, does nothing, so picked() and cancelled()
    // exclude each other.
    if (!m_picking)
        return;
    finish();
    Q_EMIT cancelled();
}

// The flags change first, so a poll() or cancel() that comes in while the rest is being undone
// finds no pick to end. deleteLater() only queues the deletion, which lets the callers go on using
// the picker and emit their signal afterwards.
void ScreenPointPicker::finish()
{
    m_picking = false;
    m_done = true;
    m_pollTimer->stop();
    m_blinkTimer->stop();
    QApplication::setWindowIcon(m_keptIcon);
    if (m_hint)
        m_hint->close();
    deleteLater();
}

void ScreenPointPicker::blink()
{
    m_showingBlinkIcon = !m_showingBlinkIcon;
    QApplication::setWindowIcon(m_showingBlinkIcon ? m_environment.blinkIcon : m_keptIcon);
}
