/*
 * Keeps a keyboard layout table in step with an X server by listening for XKB events on a private
 * connection. Reading events only marks the tables as out of date; a rebuild clears the mark,
 * fetches the keymap and the active group from the server and puts a new layout in place of the
 * old. layout(), sync() and the socket notifier each take the events and rebuild under m_mutex.
 * They announce the change only after releasing it, because the mutex is not recursive and a slot
 * that calls layout() directly would deadlock.
 */
#include "X11KeyboardLayoutSource.h"

#include "InputLog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <cstdlib>
#include <xcb/xcb.h>
// The XKB protocol header names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace qova {

struct X11KeyboardLayoutSource::Connection
{
    xcb_connection_t *xcb = nullptr;
    xkb_context *context = nullptr;
    uint8_t xkbEventBase = 0;
    int32_t deviceId = -1;
    // The group of the last successful build. takeEvents() compares state events with it, so only
    // rebuild() may change it.
    unsigned group = 0;
    bool dirty = true;

    // Also runs for a half-built connection when the constructor returns early, hence the two
    // checks.
    ~Connection()
    {
        if (context)
            xkb_context_unref(context);
        if (xcb)
            xcb_disconnect(xcb);
    }
};

namespace {

// What a layout change sends: a new keyboard (other key codes), a new map (setxkbmap), and the
// group state (switching between the layouts of a multi-layout keymap).
bool selectKeyboardEvents(xcb_connection_t *xcb, int32_t deviceId)
{
    const uint16_t events
        = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP
        | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS
        | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details {};
    // Each affect mask names the bits to alter and its partner the values they get; equal masks
    // switch these details on and leave the others alone.
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = XCB_XKB_STATE_PART_GROUP_STATE;
    details.stateDetails = XCB_XKB_STATE_PART_GROUP_STATE;
    // The checked form brings a refusal back to this call; unchecked, it would turn up later in
    // the event queue as an error.
    const xcb_void_cookie_t cookie = xcb_xkb_select_events_aux_checked(
        xcb, xcb_xkb_device_spec_t(deviceId), events, 0, 0, mapParts, mapParts, &details);
    xcb_generic_error_t *error = xcb_request_check(xcb, cookie);
    if (error) {
        free(error);
        return false;
    }
    return true;
}

} // namespace

// The connection moves into m_connection only after every setup step has succeeded. A null
// m_connection therefore marks an invalid source, and m_layout then stays the empty layout.
X11KeyboardLayoutSource::X11KeyboardLayoutSource(const QByteArray &displayName, QObject *parent)
    : QObject(parent)
    , m_layout(KeyboardLayout::empty())
{
    auto connection = std::make_unique<Connection>();
    int screen = 0;
    connection->xcb = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screen);
    if (!connection->xcb || xcb_connection_has_error(connection->xcb)) {
        m_error = QStringLiteral("cannot connect to the X display \"%1\"")
                      .arg(QString::fromLocal8Bit(displayName.isEmpty() ? qgetenv("DISPLAY") : displayName));
        qCInfo(lcInput) << "X11KeyboardLayoutSource:" << m_error;
        return;
    }
    if (!xkb_x11_setup_xkb_extension(connection->xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &connection->xkbEventBase, nullptr)) {
        m_error = QStringLiteral("the X server has no usable XKB extension");
        qCWarning(lcInput) << "X11KeyboardLayoutSource:" << m_error;
        return;
    }
    connection->deviceId = xkb_x11_get_core_keyboard_device_id(connection->xcb);
    // Events are selected before the first keymap is read, so a change that falls between the two
    // is announced and not lost.
    if (connection->deviceId < 0 || !selectKeyboardEvents(connection->xcb, connection->deviceId)) {
        m_error = QStringLiteral("cannot follow the X server's core keyboard");
        qCWarning(lcInput) << "X11KeyboardLayoutSource:" << m_error;
        return;
    }
    connection->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!connection->context) {
        m_error = QStringLiteral("cannot create an XKB context");
        return;
    }
    m_connection = std::move(connection);
    {
        std::lock_guard lock(m_mutex);
        rebuild();
    }
    // Only a thread with an event loop can watch the socket; elsewhere the changes are
    // found on demand.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection->xcb), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11KeyboardLayoutSource::onSocketActivated);
    }
}

X11KeyboardLayoutSource::~X11KeyboardLayoutSource()
{
    // The notifier must go while the socket is still open. Left to QObject's child cleanup, it
    // would outlive m_connection, since members are destroyed before the base class.
    delete m_notifier;
    m_notifier = nullptr;
}

bool X11KeyboardLayoutSource::isValid() const
{
    // Needs no lock: m_connection and m_error are written only in the constructor.
    return m_connection != nullptr;
}

QString X11KeyboardLayoutSource::errorString() const
{
    return m_error;
}

// Successful builds alone count: the first one makes it 1, and a keymap that cannot be read leaves
// it as it was.
quint64 X11KeyboardLayoutSource::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

// The result is a snapshot. A later rebuild replaces m_layout and does not touch the tables a
// caller still holds.
std::shared_ptr<const KeyboardLayout> X11KeyboardLayoutSource::layout()
{
    bool changed = false;
    std::shared_ptr<const KeyboardLayout> current;
    {
        std::lock_guard lock(m_mutex);
        if (m_connection && takeEvents()) {
            rebuild();
            changed = true;
        }
        current = m_layout;
    }
    if (changed)
        announceChange();
    return current;
}

bool X11KeyboardLayoutSource::sync()
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_connection)
            return false;
        // The focus itself does not matter. The server answers in order, so once the reply is
        // read, the events sent before it are in XCB's queue.
        xcb_get_input_focus_reply_t *reply
            = xcb_get_input_focus_reply(m_connection->xcb, xcb_get_input_focus(m_connection->xcb), nullptr);
        free(reply);
        if (takeEvents()) {
            rebuild();
            changed = true;
        }
    }
    if (changed)
        announceChange();
    return changed;
}

// Empties the queue without blocking and returns whether a rebuild is due. A burst of ten map
// events thus costs one rebuild, not ten.
bool X11KeyboardLayoutSource::takeEvents()
{
    Connection &c = *m_connection;
    if (xcb_connection_has_error(c.xcb)) {
        // The server went away: keep the last tables rather than losing every character.
        return false;
    }
    while (xcb_generic_event_t *event = xcb_poll_for_event(c.xcb)) {
        // The top bit marks events another client sent with SendEvent; without it, 162 reads as
        // 34, a mapping notice.
        const uint8_t type = event->response_type & 0x7F;
        if (type == c.xkbEventBase) {
            // Every XKB event carries its own kind in the byte after the type.
            const uint8_t xkbType = reinterpret_cast<const uint8_t *>(event)[1];
            if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
                c.dirty = true;
            } else if (xkbType == XCB_XKB_STATE_NOTIFY) {
                const auto *state = reinterpret_cast<const xcb_xkb_state_notify_event_t *>(event);
                // A state event for the group already in use needs no new tables. Going from group
                // 0 to 1 and back within one drain still marks them, as c.group stays 0 until the
                // rebuild.
                if (unsigned(state->group) != c.group)
                    c.dirty = true;
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            c.dirty = true;
        }
        free(event);
    }
    return c.dirty;
}

void X11KeyboardLayoutSource::rebuild()
{
    Connection &c = *m_connection;
    c.dirty = false;
    // A new keyboard may come with a new device.
    const int32_t deviceId = xkb_x11_get_core_keyboard_device_id(c.xcb);
    if (deviceId >= 0 && deviceId != c.deviceId) {
        c.deviceId = deviceId;
        // The event selection belongs to one device, so a new device needs its own.
        selectKeyboardEvents(c.xcb, deviceId);
    }
    xkb_keymap *keymap = xkb_x11_keymap_new_from_device(c.context, c.xcb, c.deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        qCWarning(lcInput) << "X11KeyboardLayoutSource: cannot read the server's keymap; keeping the previous one";
        return;
    }
    // Group 0 stands in when the server's state cannot be read.
    unsigned group = 0;
    if (xkb_state *state = xkb_x11_state_new_from_device(keymap, c.xcb, c.deviceId)) {
        group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_unref(state);
    }
    c.group = group;
    m_layout = KeyboardLayout::fromXkbKeymap(keymap, group);
    xkb_keymap_unref(keymap);
    ++m_generation;
    qCDebug(lcInput) << "X11KeyboardLayoutSource: keyboard layout" << m_layout->name() << "group" << group;
}

void X11KeyboardLayoutSource::onSocketActivated()
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        // The socket also wakes for events that change nothing here; no signal follows then.
        if (m_connection && takeEvents()) {
            rebuild();
            changed = true;
        }
    }
    if (changed)
        announceChange();
}

// Call without m_mutex held. The signal is emitted in the thread this object lives in: at once
// when called there, otherwise through that thread's event loop.
void X11KeyboardLayoutSource::announceChange()
{
    if (QThread::currentThread() == thread())
        Q_EMIT layoutChanged();
    else
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT layoutChanged(); }, Qt::QueuedConnection);
}

} // namespace qova
