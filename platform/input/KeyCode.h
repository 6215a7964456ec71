#pragma once

// The key code value: one integer that names a key combination in launchers, context rules,
// key-press actions and registered hot keys. Object and exchange files carry it as is, so its
// encoding is fixed: the low 16 bits hold the virtual key code (0 to 127 in practice), a code
// that names a key by its position on the keyboard, the bits above hold the modifier flags.
// A value of 0 means "no key".

namespace qova {

namespace KeyFlag {
constexpr int kCapsLock = 0x10000;
constexpr int kShift = 0x20000;
constexpr int kControl = 0x40000;
constexpr int kOption = 0x80000; // the Alt key
constexpr int kCommand = 0x100000; // the Super (logo) key
constexpr int kNumericPad = 0x200000;
constexpr int kFunction = 0x800000;
} // namespace KeyFlag

namespace KeyMask {
constexpr int kVirtualKey = 0xFFFF;
// The character tables are indexed with the low 7 bits, the key names with the low 8 bits.
constexpr int kCharacterKey = 0x7F;
constexpr int kNameKey = 0xFF;
// Caps lock, shift, control, option and command.
constexpr int kModifierKeys = 0x1F0000;
// Every modifier flag a recorded key may carry.
constexpr int kAllFlags = 0xBF0000;
// Two values name the same combination when they agree here (numeric pad and function ignored).
constexpr int kSameCombination = 0x1FFFFF;
// What is compared with the desktop's own shortcuts: key code and shift, control, option, command.
constexpr int kSystemHotkey = 0x1E007F;
} // namespace KeyMask

// Virtual key codes by physical position (ANSI names, with the ISO and JIS extra keys).
namespace VirtualKey {
enum : int {
    A = 0,
    S = 1,
    D = 2,
    F = 3,
    H = 4,
    G = 5,
    Z = 6,
    X = 7,
    C = 8,
    V = 9,
    IsoSection = 10, // the ISO key left of Z ("<>" on many European keyboards)
    B = 11,
    Q = 12,
    W = 13,
    E = 14,
    R = 15,
    Y = 16,
    T = 17,
    Digit1 = 18,
    Digit2 = 19,
    Digit3 = 20,
    Digit4 = 21,
    Digit6 = 22,
    Digit5 = 23,
    Equal = 24,
    Digit9 = 25,
    Digit7 = 26,
    Minus = 27,
    Digit8 = 28,
    Digit0 = 29,
    RightBracket = 30,
    O = 31,
    U = 32,
    LeftBracket = 33,
    I = 34,
    P = 35,
    Return = 36,
    L = 37,
    J = 38,
    Quote = 39,
    K = 40,
    Semicolon = 41,
    Backslash = 42,
    Comma = 43,
    Slash = 44,
    N = 45,
    M = 46,
    Period = 47,
    Tab = 48,
    Space = 49,
    Grave = 50,
    Delete = 51, // backspace
    Escape = 53,
    RightCommand = 54,
    Command = 55,
    Shift = 56,
    CapsLock = 57,
    Option = 58,
    Control = 59,
    RightShift = 60,
    RightOption = 61,
    RightControl = 62,
    F17 = 64,
    KeypadDecimal = 65,
    KeypadMultiply = 67,
    KeypadPlus = 69,
    KeypadClear = 71,
    VolumeUp = 72,
    VolumeDown = 73,
    Mute = 74,
    KeypadDivide = 75,
    KeypadEnter = 76,
    KeypadMinus = 78,
    F18 = 79,
    F19 = 80,
    KeypadEquals = 81,
    Keypad0 = 82,
    Keypad1 = 83,
    Keypad2 = 84,
    Keypad3 = 85,
    Keypad4 = 86,
    Keypad5 = 87,
    Keypad6 = 88,
    Keypad7 = 89,
    F20 = 90,
    Keypad8 = 91,
    Keypad9 = 92,
    JisYen = 93,
    JisUnderscore = 94,
    JisKeypadComma = 95,
    F5 = 96,
    F6 = 97,
    F7 = 98,
    F3 = 99,
    F8 = 100,
    F9 = 101,
    JisEisu = 102,
    F11 = 103,
    JisKana = 104,
    F13 = 105,
    F16 = 106,
    F14 = 107,
    F10 = 109,
    ContextMenu = 110,
    F12 = 111,
    F15 = 113,
    Help = 114, // the Insert position
    Home = 115,
    PageUp = 116,
    ForwardDelete = 117,
    F4 = 118,
    End = 119,
    F2 = 120,
    PageDown = 121,
    F1 = 122,
    LeftArrow = 123,
    RightArrow = 124,
    DownArrow = 125,
    UpArrow = 126,
};
} // namespace VirtualKey

} // namespace qova
