// Opens the plug-in's editor in a plain top-level Win32 window as a Windows
// host does, and checks from the window's pixels that it painted its face.
// Needs a display: under Wine, an X server (the build runs it in Xvfb).
#include "vst3/EditorWindow.h"
#include "vst3/Vst3EditorFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

using namespace Steinberg;
using namespace vst3host;

namespace
{
// Colours of the editor's face as 0xRRGGBB (editor/MorvekCompressorAudioProcessorEditor.cpp).
constexpr std::uint32_t background = 0x586058;
constexpr std::uint32_t titleBar = 0x000000;

/** A window's client area as 0xRRGGBB pixels, row by row from the top. */
struct Picture
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at (int x, int y) const { return pixels[std::size_t (y * width + x)]; }

    /** How many pixels of the rectangle match. */
    template <typename Predicate>
    int count (const RECT& area, Predicate matches) const
    {
        int result = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                result += matches (at (x, y)) ? 1 : 0;
        return result;
    }

    int countOtherThan (std::uint32_t colour, const RECT& area) const
    {
        return count (area, [colour] (std::uint32_t pixel) { return pixel != colour; });
    }
};

/** Copies what the window shows into a top-down 32-bit DIB section. */
Picture capture (HWND window)
{
    RECT client {};
    GetClientRect (window, &client);
    Picture picture;
    picture.width = client.right;
    picture.height = client.bottom;
    if (picture.width <= 0 || picture.height <= 0)
        return picture;

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    HDC source = GetDC (window);
    HDC memory = CreateCompatibleDC (source);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr)
    {
        auto* previous = SelectObject (memory, bitmap);
        BitBlt (memory, 0, 0, picture.width, picture.height, source, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* first = static_cast<const std::uint32_t*> (bits);
        for (std::size_t i = 0; i < std::size_t (picture.width * picture.height); ++i)
            picture.pixels.push_back (first[i] & 0xFFFFFF); // blue in the low byte, alpha dropped
        SelectObject (memory, previous);
        DeleteObject (bitmap);
    }
    DeleteDC (memory);
    ReleaseDC (window, source);
    return picture;
}

/** A pixel far from grey, as in the colour maps of the threshold and time knobs. */
bool isVivid (std::uint32_t pixel)
{
    const int r = int (pixel >> 16), g = int ((pixel >> 8) & 0xFF), b = int (pixel & 0xFF);
    return std::max ({ r, g, b }) - std::min ({ r, g, b }) > 80;
}

/** The knob at a row and column of the editor's grid: 110 x 110 pixels, in
    steps of 110 across and 140 down from (15, 65). */
RECT knobCell (int row, int column)
{
    const int left = 15 + 110 * column, top = 65 + 140 * row;
    return { left, top, left + 110, top + 110 };
}

/** The title bar, the ground, the output meter and the switches. */
void expectFrameMeterAndSwitches (const Picture& picture)
{
    const struct { const char* where; int x, y; std::uint32_t colour; } spots[] = {
        { "title bar, top left", 2, 2, titleBar },
        { "title bar, top right", editorWidth - 3, 2, titleBar },
        { "background, bottom left", 2, editorHeight - 3, background },
        { "background between the knobs and the meters", 577, editorHeight - 3, background },
    };
    for (const auto& s : spots)
        EXPECT_EQ (picture.at (s.x, s.y), s.colour) << s.where;

    // How many pixels of an area are not the colour: at least, below.
    const struct { const char* what; RECT area; std::uint32_t colour; int atLeast, below; } areas[] = {
        { "the title, light text on the black bar", { 0, 0, editorWidth, 26 }, titleBar, 200, 10000 },
        { "the output meter, mostly black, beside the reduction meters", { 650, 40, 690, 390 }, titleBar, 0, 7000 },
        { "inside the listen box, empty", { 36, 339, 44, 347 }, background, 0, 3 },
        { "inside the stereo link box, ticked", { 36, 355, 44, 363 }, background, 8, 64 },
        { "inside the limiter box, empty", { 36, 371, 44, 379 }, background, 0, 3 },
    };
    for (const auto& a : areas)
    {
        const auto count = picture.countOtherThan (a.colour, a.area);
        EXPECT_TRUE (count >= a.atLeast && count < a.below) << a.what << ": " << count << " pixels differ";
    }
}

/** Ten knobs, those with colour maps showing them at their defaults. */
void expectKnobs (const Picture& picture)
{
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 5; ++column)
        {
            const auto cell = knobCell (row, column);
            const auto ground = picture.at (cell.left + 4, cell.bottom - 4);
            EXPECT_GT (picture.countOtherThan (ground, cell), 3000) << "no knob at " << row << ", " << column;
        }

    const struct { const char* knob; int column; bool vivid; } colourMaps[] = {
        { "threshold", 0, true }, { "ratio", 1, false }, { "attack", 2, true }, { "release", 3, true },
    };
    for (const auto& k : colourMaps)
    {
        const auto vivid = picture.count (knobCell (0, k.column), isVivid);
        EXPECT_EQ (vivid > 100, k.vivid) << k.knob << ": " << vivid << " vivid pixels";
    }
}

/** What a blank, black, half-painted or stale editor would not show: the
    face of the defaults with the output meter of a running instance. */
void expectPaintedFace (HWND editor)
{
    ASSERT_NE (editor, nullptr) << "attached() made no window inside the host's";
    const auto picture = capture (editor);
    ASSERT_EQ (picture.width, editorWidth);
    ASSERT_EQ (picture.height, editorHeight);

    expectFrameMeterAndSwitches (picture);
    expectKnobs (picture);

    const std::set<std::uint32_t> colours (picture.pixels.begin(), picture.pixels.end());
    EXPECT_GT (colours.size(), 300u) << "shading and smoothed text give many colours";
}

//==============================================================================
using Vst3Editor = Vst3EditorFixture;

TEST_F (Vst3Editor, TakesAWindowHandleAndHasTheEditorSize)
{
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultTrue);

    ViewRect size;
    ASSERT_EQ (view->getSize (&size), kResultOk);
    EXPECT_EQ (size.getWidth(), editorWidth);
    EXPECT_EQ (size.getHeight(), editorHeight);
}

TEST_F (Vst3Editor, PaintsItsFaceInTheHostWindowAndLeavesWhenRemoved)
{
    // Processing runs before the editor opens, as in a host's session: the
    // output meter shows once the processor has run.
    ASSERT_TRUE (instance->start (2, 48000.0, 512));
    std::vector<float> left (512, 0.25f), right (512, -0.25f);
    float* channels[] = { left.data(), right.data() };
    ASSERT_EQ (instance->process (channels, 512), kResultTrue);

    EditorWindow window (editorWidth, editorHeight);
    ASSERT_TRUE (window.valid());

    ASSERT_EQ (window.attach (*view.get()), kResultOk);
    window.runFor (500);

    // JUCE 7.0.5 flushes repaints on the display's vertical blank, which
    // Wine without a GPU never signals; so the window is painted afresh, as
    // Windows asks when a covered window shows again.
    auto* editor = static_cast<HWND> (window.editor());
    RedrawWindow (editor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    expectPaintedFace (editor);

    EXPECT_EQ (view->removed(), kResultOk);
    window.runFor (50);
    EXPECT_EQ (window.editor(), nullptr) << "the editor's window outlives removed()";
}

} // namespace
