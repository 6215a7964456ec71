/*
 * Tracks the open editing frames without owning them: the QPointer entries turn null when a frame
 * is deleted. The active frame comes from Qt's active window, not from this list, and geometry
 * comes from callbacks set at run time, with fixed fallbacks until then.
 */
#include "QVEEditingWindows.h"

#include "QVEEditingFrame.h"

#include <QApplication>

QVEEditingWindows &QVEEditingWindows::shared()
{
    // Never deleted, so it outlives static destruction at exit.
    static QVEEditingWindows *windows = new QVEEditingWindows;
    return *windows;
}

QList<QVEEditingFrame *> QVEEditingWindows::openWindows() const
{
    QList<QVEEditingFrame *> open;
    for (const auto &frame : m_windows)
        if (frame)
            open << frame.data();
    return open;
}

QVEEditingFrame *QVEEditingWindows::activeFrame() const
{
    QVEEditingFrame *frame = QVEEditingFrame::frameOf(QApplication::activeWindow());
    // A frame that is still the active window after closeFrame() no longer counts, so its undo
    // manager isn't offered.
    return frame && frame->isEdited() ? frame : nullptr;
}

qova::UndoManager *QVEEditingWindows::activeUndoManager() const
{
    QVEEditingFrame *frame = activeFrame();
    return frame ? frame->undoManager() : nullptr;
}

QPoint QVEEditingWindows::locationOfObject(const void *object) const
{
    return m_location ? m_location(object) : QPoint(0, 0);
}

void QVEEditingWindows::setLocationOfObject(std::function<QPoint(const void *)> location)
{
    m_location = std::move(location);
}

QRect QVEEditingWindows::mainWindowFrame() const
{
    return m_mainFrame ? m_mainFrame() : QRect();
}

void QVEEditingWindows::setMainWindowFrame(std::function<QRect()> frame)
{
    m_mainFrame = std::move(frame);
}

void QVEEditingWindows::add(QVEEditingFrame *frame)
{
    for (const auto &open : std::as_const(m_windows))
        if (open == frame)
            return;
    // Appended before the signal, so slots already find it in openWindows().
    m_windows.append(frame);
    Q_EMIT windowOpened(frame);
}

void QVEEditingWindows::remove(QVEEditingFrame *frame)
{
    for (qsizetype i = 0; i < m_windows.size(); ++i) {
        if (m_windows.at(i).data() == frame || m_windows.at(i).isNull()) {
            const bool wasFrame = m_windows.at(i).data() == frame;
            // Stepping back rechecks this index: in [null, frame], removing entry 0 moves frame to
            // 0, which is visited next. Null entries go without a signal.
            m_windows.removeAt(i--);
            if (wasFrame)
                Q_EMIT windowClosed(frame);
        }
    }
}
