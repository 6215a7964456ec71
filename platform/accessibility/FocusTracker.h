#pragma once

#include <QLoggingCategory>
#include <QRect>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcQovaAccessibility)

namespace qova {

/// Follows which interface element of the user's applications has the keyboard focus and
/// answers where it is on the screen. Main thread.
class FocusTracker
{
public:
    virtual ~FocusTracker();
    /// The focused element's rectangle in screen pixels; nothing when no application tells
    /// (the desktop's accessibility is off, the element has no extent, or it went away).
    virtual std::optional<QRect> focusedElementRect() = 0;
    /// The process that owns the focused element, when known (0 otherwise).
    virtual qint64 focusedElementPid() = 0;
};

} // namespace qova
