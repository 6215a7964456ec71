#include "KeyRecorder.h"

#include "KeyCode.h"
#include "KeyCodeTable.h"
#include "KeyText.h"

#include <QKeyEvent>

using namespace qova;

namespace {

constexpr int kFunctionAlone = KeyFlag::kFunction;
constexpr int kPadAlone = KeyFlag::kNumericPad;
constexpr int kPadAndFunction = KeyFlag::kNumericPad | KeyFlag::kFunction;
// Caps lock, shift, control, option, command and numeric pad: what a recorded value keeps.
constexpr int kKeptFlags = KeyMask::kModifierKeys | KeyFlag::kNumericPad;
// Shift, control, option, command, numeric pad and function: what counts as a modifier.
constexpr int kCountingFlags = KeyMask::kAllFlags & ~KeyFlag::kCapsLock;

bool isModifierKey(const QKeyEvent &event, int virtualKey)
{
    switch (virtualKey) {
    case VirtualKey::RightCommand:
    case VirtualKey::Command:
    case VirtualKey::Shift:
    case VirtualKey::CapsLock:
    case VirtualKey::Option:
    case VirtualKey::Control:
    case VirtualKey::RightShift:
    case VirtualKey::RightOption:
    case VirtualKey::RightControl:
        return true;
    default:
        break;
    }
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// The keys a dialog answers itself. Enter is the keypad's on this platform; alone it still
// means "OK", as Return does.
bool isWindowKey(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

} // namespace

int KeyRecorder::virtualKeyOfEvent(const QKeyEvent &event)
{
    if (event.nativeScanCode() == 0)
        return -1;
    return KeyCodeTable::virtualKeyForX11Keycode(int(event.nativeScanCode()));
}

int KeyRecorder::flagsOfEvent(const QKeyEvent &event)
{
    const int virtualKey = virtualKeyOfEvent(event);
    const int keyFlags = virtualKey < 0 ? 0 : KeyCodeTable::eventFlagsForVirtualKey(virtualKey);
    return KeyCodeTable::flagsForX11Modifiers(event.nativeModifiers()) | keyFlags;
}

KeyRecorder::Result KeyRecorder::recordKey(const QKeyEvent &event)
{
    const int virtualKey = virtualKeyOfEvent(event);
    if (isModifierKey(event, virtualKey))
        return {Outcome::Ignored, 0};
    const int flags = flagsOfEvent(event);
    if (event.key() == Qt::Key_Enter && (flags & kCountingFlags) == KeyFlag::kNumericPad)
        return {Outcome::ToWindow, 0};
    if (virtualKey < 0)
        return {Outcome::Ignored, 0};
    // Alone means exactly that: with caps lock on, a function key counts as held with a
    // modifier and keeps only caps lock.
    if (flags == kFunctionAlone || flags == kPadAlone || flags == kPadAndFunction)
        return {Outcome::Recorded, virtualKey + flags};
    if (!(flags & kCountingFlags))
        return {isWindowKey(event) ? Outcome::ToWindow : Outcome::NeedsModifier, 0};
    return {Outcome::Recorded, virtualKey + (flags & kKeptFlags)};
}

KeyRecorder::Result KeyRecorder::recordSecondKey(const QKeyEvent &event)
{
    const int virtualKey = virtualKeyOfEvent(event);
    if (isModifierKey(event, virtualKey))
        return {Outcome::Ignored, 0};
    if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete || virtualKey == VirtualKey::Delete
        || virtualKey == VirtualKey::ForwardDelete)
        return {Outcome::Cleared, 0};
    // Tab, Shift+Tab, Return, Enter and Escape alone leave the field as in any dialog (no field
    // traps the keyboard); held with Control, Option or Command they are recorded like any key.
    if (isWindowKey(event) && !(flagsOfEvent(event) & (KeyFlag::kControl | KeyFlag::kOption | KeyFlag::kCommand)))
        return {Outcome::ToWindow, 0};
    if (virtualKey < 0)
        return {Outcome::Ignored, 0};
    return {Outcome::Recorded, virtualKey};
}

KeyRecorder::Result KeyRecorder::recordEveryKey(const QKeyEvent &event)
{
    const int virtualKey = virtualKeyOfEvent(event);
    if (virtualKey < 0 || isModifierKey(event, virtualKey))
        return {Outcome::Ignored, 0};
    return {Outcome::Recorded, (flagsOfEvent(event) & KeyMask::kAllFlags) + virtualKey};
}

QString KeyRecorder::labelForKeycode(int keycode)
{
    const KeyText &text = KeyText::shared();
    // The bare key: its unshifted character, whatever modifiers the value holds.
    const char32_t character = text.asciiForKeycode(keycode & KeyMask::kVirtualKey);
    if (character >= 33 && character <= 255 && character != 127)
        return QString(QChar(char16_t(character)));
    return text.keyStringWithKeycode(keycode & KeyMask::kVirtualKey);
}
