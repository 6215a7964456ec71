#pragma once

#include "KeyTyper.h"
#include "KeyboardLayout.h"

#include <QList>
#include <QString>
#include <memory>
#include <mutex>

namespace qova {

// A key typer for tests: records what it is asked to type, with the keystrokes a layout gives
// for each character, instead of posting anything. Like the real typer it refuses a character
// the layout cannot type and a key code value that names no key. Any thread may call.
class FakeKeyTyper : public KeyTyper
{
public:
    struct Typed
    {
        char32_t character = 0; // 0 for a key code value
        int keycodeValue = 0; // 0 for a character
        // The character's keystrokes (empty for a key code value).
        std::optional<CharacterKeystrokes> keystrokes;
        bool operator==(const Typed &) const = default;
    };

    // Without a layout, the US layout (libxkbcommon's default names).
    explicit FakeKeyTyper(std::shared_ptr<const KeyboardLayout> layout = {});

    bool typeCharacter(char32_t character, QString *error = nullptr) override;
    bool typeKeycode(int keycodeValue, QString *error = nullptr) override;

    QList<Typed> typed() const;
    // The characters typed so far, in order.
    QString typedText() const;
    QList<int> typedKeycodes() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const KeyboardLayout> m_layout;
    QList<Typed> m_typed;
};

} // namespace qova
