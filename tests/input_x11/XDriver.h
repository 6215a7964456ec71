#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct xcb_connection_t;

namespace qova::test {

// A second client of the private X server: plays the keyboard through XTest, holds grabs of its
// own, and reads and changes the server's keyboard state, all from outside the code under test.
class XDriver
{
public:
    XDriver();
    ~XDriver();
    bool isValid() const;

    // The first key code that carries the keysym, 0 when none.
    int keycodeForKeysym(uint32_t keysym);
    int keycodeForVirtualKey(int virtualKey);

    void key(int keycode, bool down);
    void tap(int keycode);
    // Presses the keys in order and releases them in reverse.
    void chord(const QList<int> &keycodes);
    // Waits until the server has handled everything sent.
    void sync();

    // The locked modifiers of the core keyboard, and the modifier that num lock sets.
    unsigned lockedModifiers();
    unsigned numLockModifier();
    // Caps lock and num lock as asked, by tapping their keys.
    void setLocks(bool capsLock, bool numLock);
    bool isKeyDown(int keycode);

    // A grab of this client's own (the "other program").
    bool grabKey(int keycode, unsigned modifiers);
    void ungrabKey(int keycode, unsigned modifiers);
    // Moves num lock to another modifier (Mod2 .. Mod5) in the core modifier map.
    bool moveNumLockTo(unsigned modifier);

    // Runs setxkbmap against the private server.
    static bool setLayout(const QString &layout, const QString &variant = {});

private:
    xcb_connection_t *m_xcb = nullptr;
    uint32_t m_root = 0;
};

} // namespace qova::test
