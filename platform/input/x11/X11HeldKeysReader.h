#pragma once

#include "HeldKeysReader.h"

#include <QByteArray>

struct xcb_connection_t;

namespace qova {

// Asks the X server for its key map (which keys are down) and for the keyboard mapping (which
// key codes carry Control and Escape now, so a changed layout is followed). Its own XCB
// connection is opened at the first call and again after it was lost.
class X11HeldKeysReader : public HeldKeysReader
{
public:
    // An empty display name means $DISPLAY.
    explicit X11HeldKeysReader(QByteArray displayName = {});
    ~X11HeldKeysReader() override;
    X11HeldKeysReader(const X11HeldKeysReader &) = delete;
    X11HeldKeysReader &operator=(const X11HeldKeysReader &) = delete;

    std::optional<State> read(QString *error = nullptr) override;

private:
    bool ensureConnected(QString *error);

    QByteArray m_displayName;
    xcb_connection_t *m_xcb = nullptr;
};

} // namespace qova
