#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace qova {

/// Every key and button the user presses or releases, whichever window has the keyboard and
/// whichever program grabbed it (an open menu of another application does): the input
/// extension's raw events on the root window, read through an X connection of its own. Nothing
/// is grabbed or held back. Events arrive on the thread that made the object (its event loop).
class X11RawInput : public QObject
{
    Q_OBJECT
public:
    /// An empty display name means $DISPLAY.
    explicit X11RawInput(QByteArray displayName = {}, QObject *parent = nullptr);
    ~X11RawInput() override;

    /// false, with the reason in error(), when the display or its input extension (2.2 or later:
    /// raw events despite grabs) cannot be reached; no event comes then.
    bool isWatching() const { return m_watching; }
    QString error() const { return m_error; }
    /// Emits now the events of every key and button the display took before this call (one round
    /// trip to the display).
    void catchUp();

Q_SIGNALS:
    /// key: the virtual key code of our key-code values (36 Return, 76 the keypad's Enter,
    /// 53 Escape), -1 for a key it has none for.
    void keyChanged(int key, bool pressed);
    /// button: 1 left, 2 middle, 3 right, 4 to 7 the wheel.
    void buttonChanged(int button, bool pressed);

private:
    void readEvents();

    struct Connection;
    std::unique_ptr<Connection> m_c;
    QSocketNotifier *m_notifier = nullptr;
    bool m_watching = false;
    QString m_error;
};

} // namespace qova
