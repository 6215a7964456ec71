// A stand-in for the terminal the user types in: one ordinary top-level window, managed and
// focused as the user's terminal would be, that prints "focus" once it has the keyboard focus, then
// "key <keycode>" for each key pressed and "button <n>" for each mouse button pressed in it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

int main(int argc, char **argv)
{
    const int width = argc > 1 ? std::atoi(argv[1]) : 640;
    const int height = argc > 2 ? std::atoi(argv[2]) : 480;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel,
        XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, uint16_t(width), uint16_t(height), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "terminal";
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(std::strlen(title)), title);
    xcb_map_window(c, w);
    xcb_flush(c);
    bool focused = false;
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        switch (event->response_type & 0x7f) {
        case XCB_EXPOSE:
            // As a terminal the user clicked into: it has the keyboard focus.
            if (!focused) {
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
                xcb_flush(c);
            }
            break;
        case XCB_FOCUS_IN:
            if (!focused)
                std::printf("focus\n");
            focused = true;
            break;
        case XCB_KEY_PRESS:
            std::printf("key %u\n", unsigned(reinterpret_cast<xcb_key_press_event_t *>(event)->detail));
            break;
        case XCB_BUTTON_PRESS:
            std::printf("button %u\n", unsigned(reinterpret_cast<xcb_button_press_event_t *>(event)->detail));
            break;
        default:
            break;
        }
        std::fflush(stdout);
        std::free(event);
    }
    return 0;
}
