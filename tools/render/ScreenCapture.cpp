/*
 * Two X11 helpers that use no JUCE types. One prepares the default display for JUCE when no window
 * manager runs; the other copies part of the root window into packed 32-bit pixels. The capture
 * opens and closes its own connection on each call. The preparing function opens one connection on
 * its first call and keeps it for the life of the process.
 */
#include "render/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace render
{
namespace
{
    /** Scales a pixel's channel, selected by its mask, to 0..255. */
    std::uint32_t channel (unsigned long pixel, unsigned long mask)
    {
        // An empty mask reads as 0, since the loop below would never end.
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        // Example: a 5-bit mask 0xF800 gives shift 11 and maximum 31, so a full 31 scales to 255.
        const unsigned long maximum = mask >> shift;
        return std::uint32_t (((pixel & mask) >> shift) * 255 / maximum);
    }
} // namespace

bool prepareDisplayWithoutWindowManager()
{
    // Opened on the first call only; later calls reuse it, and a failed open keeps returning
    // false.
    static Display* keptOpen = XOpenDisplay (nullptr);
    if (keptOpen == nullptr)
        return false;

    const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                            "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                            "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_ALLOWED_ACTIONS",
                            "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE", "_MOTIF_WM_HINTS" };
    for (auto* name : names)
        XInternAtom (keptOpen, name, False);
    // Waits until the server has handled every request, so the atoms exist before returning.
    XSync (keptOpen, False);
    return true;
}

bool captureScreenArea (int x, int y, int width, int height, std::vector<std::uint32_t>& pixels)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    XSync (display, False);
    XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, unsigned (width), unsigned (height),
                               AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        XCloseDisplay (display);
        return false;
    }

    // Row-major with width * height entries; the size_t products keep large areas from overflowing
    // int.
    pixels.resize (std::size_t (width) * std::size_t (height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const auto pixel = XGetPixel (image, column, row);
            // Alpha is forced opaque, and each channel is rescaled to 8 bits whatever the screen
            // depth.
            pixels[std::size_t (row) * std::size_t (width) + std::size_t (column)] =
                0xFF000000u | (channel (pixel, image->red_mask) << 16) | (channel (pixel, image->green_mask) << 8)
                | channel (pixel, image->blue_mask);
        }

    XDestroyImage (image);
    XCloseDisplay (display);
    return true;
}
} // namespace render
