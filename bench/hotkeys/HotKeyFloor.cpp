// The floor of hot key to command: a bare X client with one passive grab of Control-Alt-L on
// the root window that, at each press, spawns the program on its command line directly.
//
//   hotkey_floor <program> [argument ...]
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [argument ...]\n", argv[0]);
        return 2;
    }
    std::signal(SIGCHLD, SIG_IGN); // the children are never waited for
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Window root = DefaultRootWindow(display);
    XGrabKey(
        display, XKeysymToKeycode(display, XK_l), ControlMask | Mod1Mask, root, True, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != KeyPress)
            continue;
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0)
            std::perror(argv[1]);
    }
}
