#pragma once

#include <QString>

class QKeyEvent;

/// Turns the key events of a key field into key code values (platform/input's KeyCode.h): the
/// key by its physical position (the event's X11 key code), the modifiers from the X11 state
/// the key was pressed with, plus the numeric-pad and function flags the key itself carries.
///
/// Every window that records hot keys records with it (the launcher editor, the rule panel, the
/// key-press family), so one combination gets one value wherever it is recorded: a rule made
/// for a hot key then really matches it.
class KeyRecorder
{
public:
    enum class Outcome {
        /// `keycode` holds the value to record.
        Recorded,
        /// The second key is removed (Backspace or Delete).
        Cleared,
        /// Tab, Return, Enter or Escape without a modifier: the window's own key handling
        /// takes it (focus, default button, Cancel).
        ToWindow,
        /// A key without a modifier that may not stand alone: nothing is recorded and the
        /// user is told.
        NeedsModifier,
        /// A modifier key on its own, or a key with no virtual key code: nothing happens.
        Ignored,
    };
    struct Result
    {
        Outcome outcome = Outcome::Ignored;
        int keycode = 0;
        bool operator==(const Result &) const = default;
    };

    /// The virtual key code of the event's key, -1 when it has none (or the event carries no
    /// native key code).
    static int virtualKeyOfEvent(const QKeyEvent &event);
    /// The modifier flags held with the key and the key's own numeric-pad / function flags.
    static int flagsOfEvent(const QKeyEvent &event);

    /// A hot key: a function key, a numeric-pad key (or both, the arrows) may stand alone;
    /// otherwise the key with its modifiers (caps lock, shift, control, option, command and
    /// numeric pad; the function flag is kept only alone), and at least one modifier other
    /// than caps lock is needed.
    static Result recordKey(const QKeyEvent &event);
    /// The second key of a two-key launcher: the bare virtual key code, modifiers ignored and
    /// nothing refused; Backspace or Delete clears it.
    static Result recordSecondKey(const QKeyEvent &event);
    /// A key to press again later (the key-press action): every key is taken as it is, Tab,
    /// Return and Escape too and with no modifier needed; the value keeps every modifier flag
    /// (caps lock, shift, control, option, command, numeric pad, function) and the virtual key.
    /// Only a modifier key on its own, or a key with no virtual key code, is ignored.
    static Result recordEveryKey(const QKeyEvent &event);
    /// The label of a recorded key: the character its key types unshifted on the current layout
    /// when that is a code from 33 to 255 other than 127, else the key's name (Space, Tab,
    /// the arrows, the function keys and the characters beyond 255).
    static QString labelForKeycode(int keycode);
};
