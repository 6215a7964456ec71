/*
 * Filters the application's key events before widgets get them and sends some to a table's Edit
 * command or to a key recorder. eventFilter() lets through what is not a key, then repeated
 * deliveries, then tries the focused table for Return and Enter, and last the recorder of the
 * window. Recorders are found through a registry keyed by window, or by the window itself being
 * one.
 */
#include "QVEKeyRouter.h"

#include "QVETableCommands.h"
#include "QVEWidgetRegistry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

QVEKeyRecorder::~QVEKeyRecorder() = default;

namespace {

QVEWidgetRegistry<QVEKeyRecorder> &recorders()
{
    static QVEWidgetRegistry<QVEKeyRecorder> registry;
    return registry;
}

// Gives the recorder only while it wants keys. A watched object that is no widget has no window of
// its own, so the active window stands in.
QVEKeyRecorder *activeRecorder(QObject *watched)
{
    QWidget *window = nullptr;
    if (auto *widget = qobject_cast<QWidget *>(watched))
        window = widget->window();
    if (!window)
        window = QApplication::activeWindow();
    QVEKeyRecorder *recorder = QVEKeyRecorder::recorderOf(window);
    return recorder && recorder->editorWantKeyEvent() ? recorder : nullptr;
}

} // namespace

QVEKeyRecorder *QVEKeyRecorder::recorderOf(QWidget *window)
{
    if (!window)
        return nullptr;
    // A registered recorder wins over the window's own interface.
    if (QVEKeyRecorder *registered = recorders().value(window))
        return registered;
    return dynamic_cast<QVEKeyRecorder *>(window);
}

void QVEKeyRecorder::registerRecorder(QWidget *window, QVEKeyRecorder *recorder)
{
    recorders().insert(window, recorder);
}

void QVEKeyRecorder::unregisterRecorder(QWidget *window)
{
    recorders().remove(window);
}

QVEKeyRouter &QVEKeyRouter::shared()
{
    static QVEKeyRouter router;
    return router;
}

void QVEKeyRouter::install()
{
    // Before the application exists nothing is marked as installed, so a later call can still
    // succeed.
    if (m_installed || !qApp)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

bool QVEKeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // The application sees each key once per receiver up the parent chain; only the first
    // delivery (to the focus widget) is routed.
    if (watched != QApplication::focusWidget() && watched != QApplication::activeWindow()
        && !(QApplication::focusWidget() == nullptr && qobject_cast<QWidget *>(watched)))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);

    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        QAbstractItemView *table = nullptr;
        TableCommandTarget *target = TableCommandTarget::focused(&table);
        // With Edit disabled, the key falls through to the recorder below.
        if (target && table && target->isEnabled(TableCommand::Edit, table)) {
            // The same key comes first as an override, then as a press. The override is only
            // claimed; performing Edit here as well would run it twice.
            if (type == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            target->perform(TableCommand::Edit, table);
            return true;
        }
    }
    if (QVEKeyRecorder *recorder = activeRecorder(watched)) {
        if (type == QEvent::ShortcutOverride) {
            // Accepting the override keeps the menus' shortcuts from taking the key; it then
            // arrives as a key press.
            event->accept();
            return true;
        }
        // Returning true afterwards keeps the key from the focused widget, which would otherwise
        // act on it too.
        recorder->editorKeyEvent(key);
        return true;
    }
    return false;
}
