#pragma once
// A Linux host's top-level X window, the parent it gives a plug-in's editor,
// and a click inside the editor's window as the X server delivers one. The
// display is the one DISPLAY names (the tests run under Xvfb). Xlib's
// header stays out of the tests' sources: its macros (None, Bool, Status...)
// clash with other headers.

struct _XDisplay;

namespace x11host
{
/** An X window's ID, as Xlib's Window. */
using WindowId = unsigned long;

class HostWindow
{
public:
    /** Opens the display and maps a window with a client area of this size. */
    HostWindow (int width, int height);
    ~HostWindow();

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool valid() const { return window != 0; }

    /** The window's ID, as the editor takes its parent. */
    WindowId id() const { return window; }

    /** The first child window: the editor's, once attached; 0 before. */
    WindowId child() const;

    /** A left button press and release at (x, y) of the editor's window. */
    bool click (int x, int y);

private:
    _XDisplay* display = nullptr;
    WindowId window = 0;
};
} // namespace x11host
