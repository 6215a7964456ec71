#pragma once

#include <QList>
#include <QString>

namespace qova {

// Types keys into whatever window has the keyboard focus, as if they came from the keyboard.
//
// Modifier keys the user still holds (the hot key that started the typing, typically) are let
// go before a character or key is typed and pressed again after, so they neither change the
// typed keys nor stay released. A character the current layout cannot type posts nothing and
// is reported as a failure.
//
// Any thread may call; one typing call runs at a time. Typing sleeps 0.02 s between the keys
// of a dead-key sequence and after each key code value, so prefer a worker thread for text.
class KeyTyper
{
public:
    virtual ~KeyTyper() = default;

    // Types one character with the keystrokes of the current keyboard layout: the key with
    // shift and the third-level shift (AltGr) as needed, or a dead key and then the keystroke
    // that completes it. False (and the reason) when the layout has no keystrokes for it or a
    // key could not be posted; nothing at all is posted for a character the layout lacks.
    virtual bool typeCharacter(char32_t character, QString *error = nullptr) = 0;

    // Presses the modifiers of a key code value (command, shift, option, control, in that
    // order), presses the key, releases it 0.02 s later and releases the modifiers in reverse
    // order: how a key that a hot key took is handed on to the focused application. The caps
    // lock flag is ignored (the lock keeps its state, which the key was pressed under anyway);
    // the numeric pad and function flags only describe the key. False (and the reason) when the
    // value names no key of this keyboard.
    virtual bool typeKeycode(int keycodeValue, QString *error = nullptr) = 0;

    // One character given as a byte of ISO 8859-1.
    bool typeAsciiChar(char character, QString *error = nullptr)
    {
        return typeCharacter(char32_t(static_cast<unsigned char>(character)), error);
    }

    // Every character of the text in turn; stops at the first one that cannot be typed.
    bool typeText(const QString &text, QString *error = nullptr)
    {
        for (char32_t character : text.toUcs4()) {
            if (!typeCharacter(character, error))
                return false;
        }
        return true;
    }
};

} // namespace qova
