#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <functional>

class QVEEditingFrame;

namespace qova {
class UndoManager;
}

/// The open editing windows of the program, for the Window menu, the Edit menu's undo and the
/// key routing, and the program's settings of the frame (animation, the rows windows zoom from).
class QVEEditingWindows : public QObject
{
    Q_OBJECT

public:
    static QVEEditingWindows &shared();

    /// The open windows, in opening order.
    QList<QVEEditingFrame *> openWindows() const;
    /// The active editing window, if the active window is one.
    QVEEditingFrame *activeFrame() const;
    /// The undo manager of the active editing window; null when none is active.
    qova::UndoManager *activeUndoManager() const;

    /// Off: windows appear and go without the zoom (the preference, and tests).
    bool dontAnimate() const { return m_dontAnimate; }
    void setDontAnimate(bool on) { m_dontAnimate = on; }
    /// The screen point of an object's row in the main window's list, (0, 0) when not shown.
    QPoint locationOfObject(const void *object) const;
    void setLocationOfObject(std::function<QPoint(const void *object)> location);
    /// The main window's frame on the screen (decorations included); empty when it is not shown.
    QRect mainWindowFrame() const;
    void setMainWindowFrame(std::function<QRect()> frame);

Q_SIGNALS:
    /// A window was opened or closed; its title changes come through QWidget::windowTitleChanged.
    void windowOpened(QVEEditingFrame *frame);
    void windowClosed(QVEEditingFrame *frame);

private:
    friend class QVEEditingFrame;
    QVEEditingWindows() = default;
    void add(QVEEditingFrame *frame);
    void remove(QVEEditingFrame *frame);

    QList<QPointer<QVEEditingFrame>> m_windows;
    std::function<QPoint(const void *)> m_location;
    std::function<QRect()> m_mainFrame;
    bool m_dontAnimate = false;
};
