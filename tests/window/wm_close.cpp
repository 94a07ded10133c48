// Asks a window to close the way a window manager's close button does:
// a WM_DELETE_WINDOW client message (xdotool can only destroy or kill).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 2) return fprintf(stderr, "uso: wm_close <ventana>\n"), 2;
    Display *d = XOpenDisplay(nullptr);
    if (!d) return fprintf(stderr, "wm_close: sin pantalla\n"), 1;
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = Window(strtoul(argv[1], nullptr, 0));
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, ev.xclient.window, False, NoEventMask, &ev);
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}
