#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>
#include <memory>
#include <mutex>
#include <optional>

namespace qova {

// Posts pointer events and key releases on an X server through the XTest extension, as if they
// came from the user's mouse and keyboard, over an XCB connection of its own (a refused request
// is an answer, never an X error that ends the process).
//
// Nothing here grabs or disables the user's devices: on X11 a client cannot hold back the
// physical mouse and keyboard without grabbing them, which would take them from the whole
// desktop if the program stopped half-way. Events of the user's devices still arrive meanwhile.
//
// Any thread may call; calls take turns. The connection is opened at the first call and again
// after it was lost.
class X11InputPoster
{
public:
    // An empty display name means $DISPLAY.
    explicit X11InputPoster(QByteArray displayName = {});
    ~X11InputPoster();
    X11InputPoster(const X11InputPoster &) = delete;
    X11InputPoster &operator=(const X11InputPoster &) = delete;

    // The pointer's position in root coordinates.
    std::optional<QPoint> pointerLocation(QString *error = nullptr);
    // The modifier keys held now (Shift, Control, Alt, Meta), whichever window has the keyboard:
    // the pointer query's key state.
    std::optional<Qt::KeyboardModifiers> heldModifiers(QString *error = nullptr);
    // The main screen in root coordinates: RandR's primary monitor, else its first monitor, else
    // (no RandR) the whole root window.
    std::optional<QRect> mainScreen(QString *error = nullptr);

    // Moves the pointer to a point in root coordinates.
    bool movePointer(const QPoint &point, QString *error = nullptr);
    // Presses or releases a button where the pointer is: 1 left, 2 middle, 3 right, 4 and 5 the
    // wheel up and down.
    bool postButton(int button, bool down, QString *error = nullptr);
    // A wheel turn of one line: a press and a release of button 4 (up) or 5 (down).
    bool postWheelLine(bool up, QString *error = nullptr);

    // Lets go of every key the keyboard state shows down except the modifier keys (shift,
    // control, alt, super and the locks). A key that a physical keyboard holds stays down for
    // the server: XTest can release only what XTest pressed.
    bool releaseNormalKeys(QString *error = nullptr);

    // Lets go of the modifier keys held now, so that posted events carry no modifier, and
    // remembers them; nested calls share one release (a count). Locks are left as they are.
    void releaseModifiers();
    // Ends one releaseModifiers(); the last end presses again each released modifier that is
    // still meant to be held: one a physical keyboard holds now, or one that was held by XTest
    // alone (another program's synthetic press, whose release will come from that program).
    void restoreModifiers();
    // The modifier keys (X key codes) released and not yet restored.
    QList<int> releasedModifiers() const;

private:
    struct Connection;

    bool ensureConnected(QString *error);
    bool checkAll(const char *what, QString *error);
    QString lost() const;

    QByteArray m_displayName;
    mutable std::mutex m_mutex;
    std::unique_ptr<Connection> m_c;
    int m_releaseDepth = 0;
    struct Held
    {
        int keycode;
        bool physical;
    };
    QList<Held> m_released;
};

} // namespace qova
