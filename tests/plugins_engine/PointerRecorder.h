#pragma once

// Windows of a test that record the pointer as the X server delivers it.
#include <QList>
#include <QPoint>
#include <cstdlib>
#include <ostream>
#include <xcb/xcb.h>

namespace qova::test {

// What a window of the test saw: a motion, a button press or a button release, where the
// pointer was on the screen, the button, the modifier state and the server's time.
struct Event
{
    char kind; // 'M', 'P' or 'R'
    int x;
    int y;
    int button;
    unsigned state;
    quint32 time;
};

inline bool operator==(const Event &a, const Event &b)
{
    return a.kind == b.kind && a.x == b.x && a.y == b.y && a.button == b.button && a.time == b.time;
}

inline std::ostream &operator<<(std::ostream &os, const Event &e)
{
    return os << e.kind << e.button << '@' << e.x << ',' << e.y;
}

// A full-screen window below everything, and windows the test places, all listening to the
// pointer. Their events are read after a round trip, when the server has delivered them.
class PointerRecorder
{
public:
    PointerRecorder()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        window(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    }
    ~PointerRecorder() { xcb_disconnect(m_c); }

    // A mapped window at the rectangle; with a parent, placed inside it.
    quint32 window(int x, int y, int width, int height, quint32 parent = 0)
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        const uint32_t values[] = {1,
            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
                | XCB_EVENT_MASK_BUTTON_MOTION};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, parent ? parent : m_root, int16_t(x), int16_t(y),
            uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
            XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_c, w);
        sync();
        return w;
    }
    void destroy(quint32 w)
    {
        xcb_destroy_window(m_c, w);
        sync();
    }

    // Everything delivered so far, and forgets it.
    QList<Event> take()
    {
        sync();
        QList<Event> events;
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
            switch (e->response_type & 0x7f) {
            case XCB_MOTION_NOTIFY: {
                const auto *m = reinterpret_cast<xcb_motion_notify_event_t *>(e);
                events.append({'M', m->root_x, m->root_y, 0, m->state, m->time});
                break;
            }
            case XCB_BUTTON_PRESS:
            case XCB_BUTTON_RELEASE: {
                const auto *b = reinterpret_cast<xcb_button_press_event_t *>(e);
                const char kind = (e->response_type & 0x7f) == XCB_BUTTON_PRESS ? 'P' : 'R';
                events.append({kind, b->root_x, b->root_y, b->detail, b->state, b->time});
                break;
            }
            default:
                break;
            }
            std::free(e);
        }
        return events;
    }

    static QList<Event> buttons(const QList<Event> &events)
    {
        QList<Event> result;
        for (const Event &e : events)
            if (e.kind != 'M')
                result.append(e);
        return result;
    }
    static QList<QPoint> motions(const QList<Event> &events)
    {
        QList<QPoint> result;
        for (const Event &e : events)
            if (e.kind == 'M')
                result.append(QPoint(e.x, e.y));
        return result;
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t *m_c;
    xcb_window_t m_root;
};

} // namespace qova::test
