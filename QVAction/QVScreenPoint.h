#pragma once

#include "QVActionExport.h"

#include <QPoint>
#include <functional>
#include <optional>

class QWidget;

/// Picking a place on the screen, for the plug-ins' editor halves: the user points (in any
/// application) and confirms with Ctrl, while a hint beside the asking window offers Cancel.
///
/// The host installs how it picks (the editor does, with its ScreenPointPicker); with none
/// installed (the engine) every request answers nullopt. Main thread only.
class QVACTION_EXPORT QVScreenPoint
{
public:
    /// Called once, later, on the main thread: the point in global screen coordinates (top left
    /// of the desktop, y downward), or nullopt when the user cancelled or nothing can pick.
    using Done = std::function<void(std::optional<QPoint> point)>;
    using Picker = std::function<void(QWidget *askingWindow, Done done)>;

    /// Asynchronous: returns at once, never calling `done` before it returns.
    static void pickScreenPoint(QWidget *askingWindow, Done done);
    /// The host's picker; null goes back to answering nullopt.
    static void installPicker(Picker picker);
};
