#pragma once

// Include last: Xlib's macros (None, Bool, KeyPress) collide with names in Qt's headers.
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace qova::test {

// Keys pressed through XTest on the test's own connection to the X server of $DISPLAY.
class XTestKeyboard
{
public:
    XTestKeyboard()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~XTestKeyboard()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XTestKeyboard(const XTestKeyboard &) = delete;
    XTestKeyboard &operator=(const XTestKeyboard &) = delete;
    bool isValid() const { return m_display; }

    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, sym), down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void modifiers(bool down)
    {
        if (down) {
            key(XK_Control_L, true);
            key(XK_Alt_L, true);
        } else {
            key(XK_Alt_L, false);
            key(XK_Control_L, false);
        }
    }
    // Control-Alt-letter, held for holdMs.
    void combo(KeySym letter, int holdMs = 30)
    {
        modifiers(true);
        key(letter, true);
        QTest::qWait(holdMs);
        key(letter, false);
        modifiers(false);
    }
    void toggleLock(KeySym lock)
    {
        key(lock, true);
        key(lock, false);
    }
    void focus(Window window)
    {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }
    // The first XTest key on a fresh server switches the keyboard the server follows, which is
    // a keyboard change: a running engine makes its grabs again. A Shift tap lets that happen
    // before the presses that count.
    void settleFirstKey()
    {
        key(XK_Shift_L, true);
        key(XK_Shift_L, false);
        QTest::qWait(500);
    }

private:
    Display *m_display;
};

} // namespace qova::test
