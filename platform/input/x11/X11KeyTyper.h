#pragma once

#include "KeyTyper.h"
#include "KeyboardLayout.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

namespace qova {

class X11KeyboardLayoutSource;

// Typing on an X server through the XTest extension, over an XCB connection of its own (so a
// failing request is an answer, never an X error that ends the process).
//
// Before typing it reads which modifier keys are down (the server's key map) and lets them go;
// after typing it presses them again. A locked caps lock is unlocked around a character, so the
// layout's keystroke gives the character asked for, and locked again after.
class X11KeyTyper : public KeyTyper
{
public:
    using LayoutProvider = std::function<std::shared_ptr<const KeyboardLayout>()>;

    // An empty display name means $DISPLAY. Without a layout provider the typer follows the
    // server's own keyboard layout.
    explicit X11KeyTyper(const QByteArray &displayName = {}, LayoutProvider layoutProvider = {});
    ~X11KeyTyper() override;

    // False when the server cannot be reached or lacks XTest; typing then fails with the reason.
    bool isValid() const;
    QString errorString() const;

    bool typeCharacter(char32_t character, QString *error = nullptr) override;
    bool typeKeycode(int keycodeValue, QString *error = nullptr) override;

private:
    struct Connection;
    class Session;

    bool fail(const char *function, const QString &why, QString *error) const;

    std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<X11KeyboardLayoutSource> m_ownLayoutSource;
    LayoutProvider m_layoutProvider;
    QString m_error;
};

} // namespace qova
