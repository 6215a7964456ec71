// The engine half of the mouse family: plays a list of mouse steps (clicks, moves, drags, wheel
// turns, button presses) on the screen or on the front window, through XTest.
#include "MouseShortcutData.h"

#include <PluginExport.h>
#include <QVAction.h>
#include <QVActionRunner.h>
#include <QVFamilyAction.h>
#include <QVRunWait.h>
#include <x11/X11InputPoster.h>
#include <x11/X11WindowTitles.h>

#include <QLoggingCategory>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

Q_LOGGING_CATEGORY(lcMouse, "qova.plugins.mouse")

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The desktop the steps are played on: one connection for posting and one for reading windows,
// shared by every mouse action of the process (each takes turns inside).
qova::X11InputPoster &poster()
{
    static qova::X11InputPoster instance;
    return instance;
}

qova::X11WindowTitles &windows()
{
    static qova::X11WindowTitles instance;
    return instance;
}

// The location a "save" step keeps for a later "restore", of any mouse action and any run;
// (0, 0) until the first save. Both halves in one word, so that a restore never sees half of a
// save made on another thread.
std::atomic<quint64> savedLocation {0};

quint64 packPoint(const QPoint &p)
{
    return (quint64(quint32(p.x())) << 32) | quint32(p.y());
}

QPoint unpackPoint(quint64 v)
{
    return QPoint(int(qint32(quint32(v >> 32))), int(qint32(quint32(v & 0xffffffffu))));
}

QPoint rounded(const QPointF &p)
{
    return QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
}

class MouseShortcut : public QVFamilyAction<MouseShortcutData>
{
public:
    MouseShortcut()
        : QVFamilyAction("MouseShortcut", lcMouse())
    {
    }

    QImage imageValueWithSize(int size) const override
    {
        if (MouseShortcutData::categoryOfAction(m_data.action) == 0)
            return QImage();
        return actionClass()->imageForModelIDWithSize(m_data.action, size);
    }

protected:
    std::optional<QString> runActionFromObject(QVActionRunner &runner) override
    {
        if (MouseShortcutData::categoryOfAction(m_data.action) == 0)
            return std::nullopt;
        return simulateMouseMovements(m_data.movements, m_data.action, runner);
    }

private:
    // Presses the modifier keys released for the steps again, whichever way the run ends.
    struct ModifierState
    {
        ModifierState() { QVAction::restoreModifierState(); }
        ~ModifierState() { QVAction::resetModifierState(); }
    };

    std::optional<QString> simulateMouseMovements(const QList<MouseStep> &steps, int area, QVActionRunner &runner)
    {
        if (area != MouseShortcutData::kModelScreen) {
            QString error;
            if (!windows().activeWindowFrame(&error)) {
                qCWarning(lcMouse, "MouseShortcut simulateMouseMovements: %s", qPrintable(error));
                return text("AssistiveNonValide", "The windows of the desktop cannot be read (%1).").arg(error);
            }
        }
        releaseAllNormalKeys();
        ModifierState modifiers;
        std::optional<QString> result;
        for (const MouseStep &step : steps) {
            if (!runner.canGoRunning())
                break;
            result = performStep(step, area);
            if (result && !runner.canGoRunningAfterError(*result))
                return std::nullopt;
            double pause = step.pause;
            if (pause > 0) {
                if (pause > 3600)
                    qCInfo(lcMouse, "pausing for %f sec", pause);
            } else {
                pause = MouseShortcutData::kDefaultPause;
            }
            // Ends at once when the run is told to stop, so a long pause never holds a stopped
            // shortcut.
            QVRunWait::waitSeconds(runner, pause);
        }
        return result;
    }

    std::optional<QString> performStep(const MouseStep &step, int area)
    {
        const QPoint point(step.x, step.y);
        const bool onScreen = area == MouseShortcutData::kModelScreen;
        switch (step.type) {
        case MouseStep::Click:
            return mouseClick();
        case MouseStep::RightClick:
            return mouseRightClick();
        case MouseStep::DoubleClick:
            return mouseDoubleClick();
        case MouseStep::MoveTo:
            return onScreen ? mouseMoveToOnScreen(point, step.origin) : mouseToOnFrontWindow(point, step.origin, false);
        case MouseStep::SaveLocation:
            return mouseSaveLocation();
        case MouseStep::RestoreLocation:
            return mouseRestoreLocation();
        case MouseStep::DragTo:
            return onScreen ? mouseDragToOnScreen(point, step.origin) : mouseToOnFrontWindow(point, step.origin, true);
        case MouseStep::WheelUp:
            return mouseWheel(step.wheel);
        case MouseStep::MoveBy:
            return mouseMoveRelative(point);
        case MouseStep::WheelDown:
            return mouseWheel(-step.wheel);
        case MouseStep::PressLeft:
            qCInfo(lcMouse) << "press mouse down:" << step.stored;
            return mousePressLeft();
        case MouseStep::ReleaseLeft:
            return mouseReleaseLeft();
        case MouseStep::PressRight:
            return mousePressRight();
        case MouseStep::ReleaseRight:
            return mouseReleaseRight();
        case MouseStep::DragBy:
            return mouseDragRelative(point);
        default:
            return std::nullopt;
        }
    }

    // ---- Primitives ----

    static bool button(int number, bool down)
    {
        QString error;
        if (poster().postButton(number, down, &error))
            return true;
        qCWarning(lcMouse, "MouseShortcut: button %d %s: %s", number, down ? "down" : "up", qPrintable(error));
        return false;
    }

    static bool moveTo(const QPoint &point)
    {
        QString error;
        if (poster().movePointer(point, &error))
            return true;
        qCWarning(lcMouse, "MouseShortcut: move to (%d, %d): %s", point.x(), point.y(), qPrintable(error));
        return false;
    }

    static std::optional<QString> failed(bool ok, const char *error)
    {
        return ok ? std::nullopt : std::optional<QString>(QString::fromLatin1(error));
    }

    static std::optional<QString> mousePressLeft() { return failed(button(1, true), "mousePressLeft error"); }
    static std::optional<QString> mouseReleaseLeft() { return failed(button(1, false), "mouseReleaseLeft error"); }
    static std::optional<QString> mousePressRight() { return failed(button(3, true), "mousePressRight error"); }
    static std::optional<QString> mouseReleaseRight() { return failed(button(3, false), "mouseReleaseRight error"); }

    static std::optional<QString> mouseClick()
    {
        const bool down = button(1, true);
        const bool up = button(1, false);
        return failed(down && up, "mouseClick error");
    }

    static std::optional<QString> mouseRightClick()
    {
        const bool down = button(3, true);
        const bool up = button(3, false);
        return failed(down && up, "mouseRightClick error");
    }

    static std::optional<QString> mouseDoubleClick()
    {
        for (int i = 0; i < 2; ++i) {
            button(1, true);
            button(1, false);
        }
        return std::nullopt;
    }

    static QPoint mousePoint()
    {
        QString error;
        const std::optional<QPoint> location = poster().pointerLocation(&error);
        if (!location) {
            qCWarning(lcMouse, "MouseShortcut mousePoint: %s", qPrintable(error));
            return QPoint();
        }
        return *location;
    }

    // Points on the screen are measured from a corner of the main screen, the monitor palettes
    // show on, not of the root window that spans every monitor.
    static QPoint fromScreenCorner(const QPoint &point, int origin)
    {
        QString error;
        const std::optional<QRect> screen = poster().mainScreen(&error);
        if (!screen)
            qCWarning(lcMouse, "MouseShortcut: the main screen: %s", qPrintable(error));
        const QRect main = screen.value_or(QRect());
        return main.topLeft()
            + rounded(MouseShortcutData::pointOnScreenForPointOnScreen(QPointF(point), origin, QSizeF(main.size())));
    }

    // ---- Moves and drags ----

    static std::optional<QString> mouseMoveToOnScreen(const QPoint &point, int origin)
    {
        return failed(moveTo(fromScreenCorner(point, origin)), "mouseMoveToOnScreen error");
    }

    static std::optional<QString> mouseMoveRelative(const QPoint &offset)
    {
        moveTo(mousePoint() + offset);
        return std::nullopt;
    }

    static std::optional<QString> mouseSaveLocation()
    {
        savedLocation = packPoint(mousePoint());
        return std::nullopt;
    }

    static std::optional<QString> mouseRestoreLocation()
    {
        moveTo(unpackPoint(savedLocation.load()));
        return std::nullopt;
    }

    static std::optional<QString> mouseDragToOnScreen(const QPoint &point, int origin)
    {
        drag(fromScreenCorner(point, origin));
        return std::nullopt;
    }

    static std::optional<QString> mouseDragRelative(const QPoint &offset)
    {
        drag(mousePoint() + offset);
        return std::nullopt;
    }

    // Left button down at the pointer, moves of at most 32 to 64 pixels along the longer axis
    // no faster than one every 0.03 s, and the button up at the target: applications that watch
    // the motion see a drag rather than a jump.
    static void drag(const QPoint &target)
    {
        const QPoint start = mousePoint();
        const double dx = target.x() - start.x();
        const double dy = target.y() - start.y();
        const int ax = int(std::fabs(dx));
        const int ay = int(std::fabs(dy));
        const int n = std::max(ax, ay) / 32;
        moveTo(start);
        button(1, true);
        std::this_thread::sleep_for(100ms);
        for (int i = 0; i <= n; ++i) {
            const Clock::time_point t0 = Clock::now();
            // With no step (a short drag) the one intermediate event is at the start.
            const QPointF at = n == 0 ? QPointF(start) : QPointF(start.x() + i * dx / n, start.y() + i * dy / n);
            moveTo(rounded(at));
            while (Clock::now() - t0 < 30ms)
                std::this_thread::sleep_for(10ms);
        }
        moveTo(target);
        button(1, false);
    }

    // Moves or drags to a point given from a corner of the front window (the desktop's active
    // window), read afresh at each step.
    std::optional<QString> mouseToOnFrontWindow(const QPoint &point, int origin, bool dragging)
    {
        QString error;
        const std::optional<qova::WindowFrame> front = windows().activeWindowFrame(&error);
        if (!front || front->window == 0) {
            if (!front)
                qCWarning(lcMouse, "MouseShortcut: the front window: %s", qPrintable(error));
            return text("FenetreNonValide", "There is no front window to play the mouse step on.");
        }
        const QRectF rect = front->frame.isNull() ? MouseShortcutData::failureRect() : QRectF(front->frame);
        const QPointF target = MouseShortcutData::pointOnScreenForPointOnWindow(QPointF(point), rect, origin);
        // A window whose rectangle cannot be read, or a point left of the screen: nothing moves.
        if (target.x() < 0)
            return std::nullopt;
        if (dragging)
            drag(rounded(target));
        else
            moveTo(rounded(target));
        return std::nullopt;
    }

    static std::optional<QString> mouseWheel(int lines)
    {
        for (int i = 0; i < std::abs(lines); ++i) {
            QString error;
            if (!poster().postWheelLine(lines > 0, &error))
                qCWarning(lcMouse, "MouseShortcut mouseWheel: %s", qPrintable(error));
        }
        return std::nullopt;
    }

    // Keys still held when the steps start (the hot key's own key, typically) would change what
    // the clicks do; the modifier keys are left to the modifier state.
    static void releaseAllNormalKeys()
    {
        QString error;
        if (!poster().releaseNormalKeys(&error))
            qCWarning(lcMouse, "MouseShortcut releaseAllNormalKeys: %s", qPrintable(error));
    }
};

} // namespace

std::shared_ptr<QVAction> MouseShortcutClass::createInstance() const
{
    return std::make_shared<MouseShortcut>();
}

QOVA_REGISTER_PLUGIN(MouseShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<MouseShortcutClass>());
}
