#include "X11ClientList.h"

#include <QSysInfo>

#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace qova {

namespace {

struct ConnectionCloser
{
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

template<typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 1, uint16_t(qstrlen(name)), name);
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

std::optional<QList<qint64>> X11ClientList::clientPids(const QByteArray &displayName, QString *error)
{
    const auto fail = [error](const QString &reason) -> std::optional<QList<qint64>> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (name.isEmpty())
        return fail(QStringLiteral("no X display (DISPLAY is not set)"));

    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection(xcb_connect(name.constData(), &screenNumber));
    xcb_connection_t *c = connection.get();
    if (xcb_connection_has_error(c))
        return fail(QStringLiteral("cannot open the X display \"%1\"").arg(QString::fromLocal8Bit(name)));

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return fail(QStringLiteral("the X display \"%1\" has no screen %2")
                        .arg(QString::fromLocal8Bit(name))
                        .arg(screenNumber));
    const xcb_window_t root = screens.data->root;

    // Atoms are only looked up: when nobody ever made them, no window manager lists anything.
    const xcb_atom_t clientList = internAtom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = internAtom(c, "_NET_WM_PID");
    QList<qint64> pids;
    if (clientList == XCB_ATOM_NONE || wmPid == XCB_ATOM_NONE)
        return pids;

    XcbReply<xcb_get_property_reply_t> listReply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1u << 16), nullptr));
    if (!listReply || listReply->format != 32 || listReply->type != XCB_ATOM_WINDOW)
        return pids;
    const int count = xcb_get_property_value_length(listReply.get()) / 4;
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(listReply.get()));

    // Ask for every window's properties first, then read the answers: one round trip in all.
    // A window destroyed meanwhile answers an error that only that request sees.
    std::vector<xcb_get_property_cookie_t> pidCookies(static_cast<size_t>(count));
    std::vector<xcb_get_property_cookie_t> machineCookies(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        pidCookies[size_t(i)] = xcb_get_property(c, 0, windows[i], wmPid, XCB_ATOM_CARDINAL, 0, 1);
        machineCookies[size_t(i)]
            = xcb_get_property(c, 0, windows[i], XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 0, 256);
    }
    const QByteArray thisMachine = QSysInfo::machineHostName().toLocal8Bit();
    for (int i = 0; i < count; ++i) {
        xcb_generic_error_t *pidError = nullptr;
        xcb_generic_error_t *machineError = nullptr;
        XcbReply<xcb_get_property_reply_t> pidReply(xcb_get_property_reply(c, pidCookies[size_t(i)], &pidError));
        XcbReply<xcb_get_property_reply_t> machineReply(
            xcb_get_property_reply(c, machineCookies[size_t(i)], &machineError));
        std::free(pidError);
        std::free(machineError);
        if (!pidReply || pidReply->format != 32 || xcb_get_property_value_length(pidReply.get()) < 4)
            continue;
        if (machineReply && machineReply->format == 8) {
            QByteArray machine(static_cast<const char *>(xcb_get_property_value(machineReply.get())),
                xcb_get_property_value_length(machineReply.get()));
            while (machine.endsWith('\0'))
                machine.chop(1);
            if (!machine.isEmpty() && machine != thisMachine)
                continue;
        }
        const quint32 pid = *static_cast<const quint32 *>(xcb_get_property_value(pidReply.get()));
        if (pid > 0)
            pids.append(qint64(pid));
    }
    return pids;
}

} // namespace qova
