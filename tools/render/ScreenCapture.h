#pragma once
// Kept free of JUCE so that X11's names do not meet JUCE's.
#include <cstdint>
#include <vector>

namespace render
{
/** On an X server without a window manager (Xvfb) nobody has created the
    window-manager atoms that JUCE looks up only if they exist, and JUCE then
    sends requests with a null atom. Creates them and keeps this connection
    open so that the server does not reset. Returns false without a display. */
bool prepareDisplayWithoutWindowManager();

/** Reads a rectangle of the X server's root window (what is on screen,
    child windows included) as 0xAARRGGBB pixels, row by row. Returns false
    when no display can be opened or the area is off screen. */
bool captureScreenArea (int x, int y, int width, int height, std::vector<std::uint32_t>& pixels);
} // namespace render
