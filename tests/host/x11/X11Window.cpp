#include "x11/X11Window.h"

#include <X11/Xlib.h>

static_assert (sizeof (x11host::WindowId) == sizeof (::Window), "Xlib's window IDs");

namespace x11host
{
namespace
{
    /** Xlib's own handler ends the process on any error. Hosts install their
        own, and the module relies on that: under Xvfb, without a window
        manager, JUCE sets a property whose atom does not exist. */
    int ignoreError (::Display*, XErrorEvent*) { return 0; }
} // namespace

HostWindow::HostWindow (int width, int height)
{
    XSetErrorHandler (ignoreError);
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    const auto screen = DefaultScreen (display);
    window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, (unsigned) width, (unsigned) height,
                                  0, BlackPixel (display, screen), BlackPixel (display, screen));
    XMapWindow (display, window);
    XSync (display, False);
}

HostWindow::~HostWindow()
{
    if (display == nullptr)
        return;
    if (window != 0)
        XDestroyWindow (display, window);
    XCloseDisplay (display);
}

x11host::WindowId HostWindow::child() const
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window first = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && count > 0)
        first = children[0];
    if (children != nullptr)
        XFree (children);
    return first;
}

bool HostWindow::click (int x, int y)
{
    const auto target = child();
    if (target == 0)
        return false;

    XEvent event {};
    auto& button = event.xbutton;
    button.display = display;
    button.window = target;
    button.root = DefaultRootWindow (display);
    button.time = CurrentTime;
    button.x = x;
    button.y = y;
    ::Window ignored = 0;
    XTranslateCoordinates (display, target, button.root, x, y, &button.x_root, &button.y_root, &ignored);
    button.button = Button1;
    button.same_screen = True;

    // The state is that before the event: no button held for the press, the
    // left one for the release.
    button.type = ButtonPress;
    button.state = 0;
    XSendEvent (display, target, True, ButtonPressMask, &event);
    button.type = ButtonRelease;
    button.state = Button1Mask;
    XSendEvent (display, target, True, ButtonReleaseMask, &event);
    XSync (display, False);
    return true;
}
} // namespace x11host
