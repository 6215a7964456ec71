#pragma once

#include "KeyboardLayout.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <mutex>

class QSocketNotifier;

namespace qova {

// The keyboard layout of an X server's core keyboard, read with libxkbcommon-x11 over a
// connection of its own. It listens for the server's keymap and group changes (setxkbmap, a
// layout switch) and builds the tables again on the next layout() after one; in a thread with
// Qt's event loop it also notices them by itself and says so with layoutChanged().
// Any thread may call layout().
class X11KeyboardLayoutSource : public QObject
{
    Q_OBJECT

public:
    // An empty display name means $DISPLAY.
    explicit X11KeyboardLayoutSource(const QByteArray &displayName = {}, QObject *parent = nullptr);
    ~X11KeyboardLayoutSource() override;

    // False when the server cannot be reached or lacks XKB; layout() then gives the empty layout.
    bool isValid() const;
    QString errorString() const;

    // The current tables, rebuilt first when the server announced a change since the last call.
    std::shared_ptr<const KeyboardLayout> layout();

    // Waits for the server to answer a request, so every change made before this call has been
    // announced, then takes the announcements in. Returns true when the tables were rebuilt.
    bool sync();

    // Counts the builds: a caller that keeps derived state (hot-key grabs) compares it.
    quint64 generation() const;

Q_SIGNALS:
    void layoutChanged();

private:
    struct Connection;

    bool takeEvents(); // requires m_mutex
    void rebuild(); // requires m_mutex
    void onSocketActivated();
    void announceChange();

    mutable std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
    QSocketNotifier *m_notifier = nullptr;
    QString m_error;
    std::shared_ptr<const KeyboardLayout> m_layout;
    quint64 m_generation = 0;
};

} // namespace qova
