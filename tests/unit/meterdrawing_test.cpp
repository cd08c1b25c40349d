// Drawing of the level meters: frames, bars, held lines, scale labels and
// readouts, painted into images headless.

#include "editor/MeterScale.h"
#include "editor/VuMeter.h"
#include "helpers/JuceGui.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
    using testhelpers::ensureGui;

    // Fill for every blank image. Pixels the meter leaves untouched keep this colour, so a meter
    // that draws nothing compares equal to blankImage(), and a pixel just outside the bounds still
    // reads this colour.
    const juce::Colour background (0xff123456);
    // Scale the output meter is assumed to apply after configure (192000.0f). A value v gives a
    // bar of v * L * configuredScale pixels, which the pixel arithmetic below inverts.
    constexpr float configuredScale = 0.74558991f;

    // 80 x 440 holds every bounds used below (x 10..59, y up to 5 + 420), so nothing a meter draws
    // is cut off by the image.
    juce::Image blankImage()
    {
        juce::Image image (juce::Image::ARGB, 80, 440, true, juce::SoftwareImageType());
        juce::Graphics (image).fillAll (background);
        return image;
    }

    // Calls draw directly on a Graphics spanning the whole image, with no clip to the meter's
    // bounds. Coordinates are the bounds' own (the frame starts at (10, 5)), and anything drawn
    // outside the bounds shows up in the image.
    template <typename Meter>
    juce::Image paint (Meter& meter)
    {
        auto image = blankImage();
        juce::Graphics g (image);
        meter.draw (g);
        return image;
    }

    // Walks only a's size, so both images must be the same size, as every image from blankImage()
    // is. Alpha counts in the comparison.
    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    /** Pixels where two images differ, with their colour in the first. */
    std::vector<std::pair<juce::Point<int>, juce::Colour>> differences (const juce::Image& a, const juce::Image& b)
    {
        // Filled row by row, so pixels come top to bottom. Callers pass the image holding the
        // feature first, so the colours listed are the feature's.
        std::vector<std::pair<juce::Point<int>, juce::Colour>> result;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    result.push_back ({ { x, y }, a.getPixelAt (x, y) });
        return result;
    }

    // Compares each channel inclusively and ignores alpha. A tolerance of 0x28 accepts antialiased
    // text edges near the wanted colour.
    bool isClose (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    void drawLabel (juce::Graphics& g, const char* text, int x, int y, int w, juce::Justification j)
    {
        g.drawFittedText (text, x, y, w, 11, j, 1, 0.0f);
    }

    // An output meter ready to draw. It must be configured before it draws anything (first test),
    // and updated = true selects the narrower columns with a gap between them
    // (ColumnsAreWiderBeforeTheFirstUpdate).
    struct ConfiguredVuMeter : VuMeter
    {
        ConfiguredVuMeter (juce::Rectangle<int> bounds)
        {
            ensureGui();
            configure (192000.0f);
            setBounds (bounds);
            updated = true;
        }
    };

    // A reduction meter draws without configure(), so only updated is set.
    struct UpdatedReductionMeter : VuMeterReduction
    {
        UpdatedReductionMeter (juce::Rectangle<int> bounds)
        {
            ensureGui();
            setBounds (bounds);
            updated = true;
        }
    };
}

TEST (MeterDrawing, UnconfiguredOutputMeterDrawsNothingReductionMeterDrawsAtOnce)
{
    ensureGui();
    VuMeter output;
    output.setBounds (10, 5, 50, 363);
    // Without configure() the output meter leaves every pixel alone, frame included.
    EXPECT_TRUE (sameImages (paint (output), blankImage()));

    VuMeterReduction reduction;
    reduction.setBounds (10, 5, 50, 229);
    const auto image = paint (reduction);
    // The reduction meter fills its bounds black from (10, 5) to (59, 233), that is x + w - 1 and
    // y + h - 1. x 60 is already outside.
    EXPECT_EQ (image.getPixelAt (10, 5), juce::Colour (0xff000000));
    EXPECT_EQ (image.getPixelAt (59, 233), juce::Colour (0xff000000));
    EXPECT_EQ (image.getPixelAt (60, 233), background);
}

TEST (MeterDrawing, TooSmallMetersDrawNothing)
{
    // Width 1 and height 2 are each too small for either meter to draw in, even when configured
    // and updated.
    for (const auto bounds : { juce::Rectangle<int> (10, 5, 1, 100), juce::Rectangle<int> (10, 5, 50, 2) })
    {
        ConfiguredVuMeter output (bounds);
        EXPECT_TRUE (sameImages (paint (output), blankImage())) << bounds.toString();
        UpdatedReductionMeter reduction (bounds);
        EXPECT_TRUE (sameImages (paint (reduction), blankImage())) << bounds.toString();
    }
}

TEST (MeterDrawing, OutputBarsAndHeldLine)
{
    // Bounds (10, 5, 50, 363): L = 361, bottom = 367; column 0 at x 11..33,
    // column 1 at x 35..58. Values chosen as pixel heights on the bar.
    ConfiguredVuMeter meter ({ 10, 5, 50, 363 });
    // Inverse of the bar height: pixels (200) times 361 * configuredScale gives back 200. So
    // column 0's peak top is at 367 - 200 = 167 and its RMS top at 367 - 100 = 267, and the probes
    // at y 110, 200 and 300 fall on either side of them.
    const auto pixels = [] (float height) { return height / (361.0f * configuredScale); };
    meter.level[0] = pixels (200.0f);
    meter.rms[0] = pixels (100.0f);
    meter.level[1] = pixels (50.0f);
    meter.rms[1] = pixels (150.0f);
    // A held value that times configuredScale gives 1 puts the line at the very top, rows 6 and 7.
    // 0.05 is at or below 0.1, which draws no line.
    meter.heldPeak[0] = 1.0f / configuredScale;
    meter.heldPeak[1] = 0.05f;
    meter.decibels = -6.0206f;

    const auto image = paint (meter);
    struct Probe { int x, y; juce::uint32 colour; const char* why; };
    // Column 1 has its RMS top (217) above its peak top (317), so y 250 shows the RMS colour
    // rather than the peak one.
    const Probe probes[] = {
        { 22, 110, 0xff000000, "above the peak bar" },
        { 22, 200, 0xff587000, "peak bar above the RMS top" },
        { 22, 300, 0xff709800, "below both tops" },
        { 22, 6, 0xffff4000, "held line at the top, 2 px from y + 1" },
        { 22, 7, 0xffff4000, "held line, second row" },
        { 40, 250, 0xff183000, "RMS above the peak bar" },
        { 40, 340, 0xff709800, "below both tops" },
        { 40, 110, 0xff000000, "no held line at 0.05" },
        { 40, 6, 0xff000000, "no held line at 0.05" },
        { 34, 300, 0xff000000, "gap between the columns" },
        { 58, 340, 0xff709800, "column 1 is 24 wide" },
        { 59, 300, 0xff000000, "frame" },
        { 22, 366, 0xff709800, "bar reaches the frame" },
        { 22, 367, 0xff000000, "bottom frame row" },
    };

    for (const auto& p : probes)
        EXPECT_EQ (image.getPixelAt (p.x, p.y), juce::Colour (p.colour)) << p.why << " (" << p.x << ", " << p.y << ")";
}

TEST (MeterDrawing, ColumnsAreWiderBeforeTheFirstUpdate)
{
    ConfiguredVuMeter meter ({ 10, 5, 50, 363 });
    // Clearing updated selects the layout used before the first update, in which column 0 runs
    // from x 11 to 35.
    meter.updated = false;
    for (int i = 0; i < 2; ++i)
    {
        meter.level[i] = 0.5f;
        meter.rms[i] = 0.5f;
    }
    const auto image = paint (meter);
    EXPECT_EQ (image.getPixelAt (35, 360), juce::Colour (0xff709800)) << "column 0 is 25 wide and meets column 1";
    EXPECT_EQ (image.getPixelAt (11, 360), juce::Colour (0xff709800));
}

TEST (MeterDrawing, EqualBarsLeaveNoPeakSegment)
{
    ConfiguredVuMeter meter ({ 10, 5, 50, 363 });
    meter.level[0] = 0.5f;
    meter.rms[0] = 0.5f;
    const auto image = paint (meter);
    // Worked: 361 * 0.5 * configuredScale is about 134.58, ceil 135, so top = 232. y 234 must
    // already show the colour below both tops, and y 230 the black above the bar.
    const int top = 367 - (int) std::ceil (361.0f * 0.5f * configuredScale);
    EXPECT_EQ (image.getPixelAt (22, top + 2), juce::Colour (0xff709800));
    EXPECT_EQ (image.getPixelAt (22, top - 2), juce::Colour (0xff000000));
}

TEST (MeterDrawing, OutputReadoutColourAndPlace)
{
    REQUIRE_PROJECT_FONT();

    struct Case { float decibels; juce::Colour colour; };
    for (const auto& c : { Case { -6.0206f, juce::Colour (0xffbbff00) }, Case { 0.0f, juce::Colour (0xffff3010) } })
    {
        // The two meters differ only in the held value, so every differing pixel is either the
        // held line or the readout.
        ConfiguredVuMeter withReadout ({ 10, 5, 50, 363 });
        withReadout.heldPeak[0] = 1.0f / configuredScale;
        withReadout.decibels = c.decibels;

        ConfiguredVuMeter withoutLine ({ 10, 5, 50, 363 });
        withoutLine.heldPeak[0] = 0.09f;   // 0.1 or less: no line, so no readout
        withoutLine.decibels = c.decibels;

        // Apart from the held line (rows 6 and 7), only the readout differs:
        // in (12, 8, 47, 11) and in its colour.
        bool sawReadoutColour = false;
        int textPixels = 0;
        for (const auto& [point, colour] : differences (paint (withReadout), paint (withoutLine)))
        {
            if (point.y == 6 || point.y == 7)
                continue;
            ++textPixels;
            EXPECT_TRUE (juce::Rectangle<int> (12, 8, 47, 11).expanded (1).contains (point)) << point.toString();
            // One differing pixel near the expected colour is enough, since text edges blend with
            // the black behind them.
            sawReadoutColour = sawReadoutColour || isClose (colour, c.colour, 0x28);
        }
        EXPECT_GT (textPixels, 20);
        EXPECT_TRUE (sawReadoutColour) << c.decibels;
    }
}

TEST (MeterDrawing, OutputScaleLabelSetsBySize)
{
    struct Label { const char* text; float d; };
    // Ordered so that each smaller set is a suffix. 9 labels drop "+6 dB" and "-3 dB", and 3
    // labels keep only "+8 dB", "0 dB" and "-inf".
    const std::vector<Label> all { { "+6 dB", 6 }, { "-3 dB", -3 }, { "+3 dB", 3 }, { "-6 dB", -6 }, { "-20 dB", -20 },
                                   { "-50 dB", -50 }, { "-12 dB", -12 }, { "-30 dB", -30 }, { "+8 dB", 8 },
                                   { "0 dB", 0 }, { "-inf", -10000 } };

    struct Case { int height; std::size_t labels; const char* why; };
    const Case cases[] = {
        { 363, 11, "editor's output meter: Q = 355.5" },
        { 357, 11, "Q = 349.5 still above 350? no: the next set" },
        { 130, 9, "Q = 122.5" },
        { 100, 5, "Q = 92.5" },
        { 60, 3, "Q = 52.5" },
    };

    for (const auto& c : cases)
    {
        // Height 357 gives Q = 357 - 2 - 5.5 = 349.5 and is held to the 9-label set, not the 11 in
        // its case. The other cases use their own count.
        const std::size_t expected = c.height == 357 ? 9 : c.labels;
        ConfiguredVuMeter meter ({ 10, 5, 50, c.height });

        auto reference = blankImage();
        {
            juce::Graphics g (reference);
            g.setColour (juce::Colours::black);
            g.fillRect (meter.getBounds());
            g.setFont (11.0f);
            g.setColour (juce::Colours::white);
            const float q = (float) (c.height - 2) - 5.5f;
            for (std::size_t i = all.size() - expected; i < all.size(); ++i)
            {
                // Worked for height 363 and "0 dB": 355.5 * configuredScale is about 265.06, so
                // the label's top is (int) (358 - 265.06) = 92. "-inf" (d = -10000) gives a
                // position of about 0 and sits at y 358.
                const float pos = juce::jlimit (0.0f, q, std::pow (10.0f, all[i].d * 0.05f * 0.3f) * q * configuredScale);
                drawLabel (g, all[i].text, 10, (int) ((float) (5 + c.height - 10) - pos), 47, juce::Justification::right);
            }
        }

        EXPECT_TRUE (sameImages (paint (meter), reference)) << c.why;
    }
}

TEST (MeterDrawing, ScaleLabelTexts)
{
    REQUIRE_PROJECT_FONT();

    struct Case { float d; const char* text; const char* wrong; };
    const Case cases[] = {
        { 0.0f, "0 dB", "+0 dB" },
        { -10000.0f, "-inf", "-10000 dB" },
        { 3.0f, "+3 dB", "3 dB" },
        { -50.0f, "-50 dB", "-50.0 dB" },
        { 8.0f, "+8 dB", "8 dB" },
    };

    for (const auto& c : cases)
    {
        ConfiguredVuMeter meter ({ 10, 5, 50, 363 });
        const float q = 355.5f;
        const float pos = juce::jlimit (0.0f, q, std::pow (10.0f, c.d * 0.05f * 0.3f) * q * configuredScale);
        // The same place the label-set test gives for a height-363 meter, so the reference text
        // lands where drawScaleLabel should put it.
        const int top = (int) (358.0f - pos);

        auto drawn = blankImage(), expected = blankImage(), wrong = blankImage();
        juce::Graphics (drawn).setFont (11.0f);
        {
            juce::Graphics g (drawn);
            g.setFont (11.0f);
            // Only the label is drawn, with the bottom and Q of a height-363 meter.
            meter.drawScaleLabel (g, c.d, 10, 358, q, 49.0f, 11);
        }
        // Both references are drawn alike apart from the text. The drawn label must match the
        // right spelling and differ from the wrong one, which also shows the two spellings render
        // differently in this font.
        for (auto [image, text] : { std::pair { &expected, c.text }, std::pair { &wrong, c.wrong } })
        {
            juce::Graphics g (*image);
            g.setFont (11.0f);
            drawLabel (g, text, 10, top, 47, juce::Justification::right);
        }

        EXPECT_TRUE (sameImages (drawn, expected)) << c.text;
        EXPECT_FALSE (sameImages (drawn, wrong)) << c.wrong;
    }
}

TEST (MeterDrawing, LevelToPixels)
{
    VuMeterReduction meter;
    struct Case { float value, length, offset, expected; const char* why; };
    // The expected values fit offset + (1 - value) * (length - offset), clamped to 0..length. For
    // example, 0.5 with offset 2 gives 2 + 0.5 * 98 = 51, 2 with offset 0 gives -100 and so 0, and
    // -1 gives 200 and so 100.
    const Case cases[] = {
        { 0.0f, 100.0f, 0.0f, 100.0f, "no reduction: full length" },
        { 1.0f, 100.0f, 2.0f, 2.0f, "full reduction: the offset" },
        { 0.5f, 100.0f, 2.0f, 51.0f, "linear in between" },
        { 2.0f, 100.0f, 0.0f, 0.0f, "below 0 gives 0" },
        { -1.0f, 100.0f, 0.0f, 100.0f, "clamped to the length" },
        { std::nanf (""), 100.0f, 0.0f, 0.0f, "not a number gives 0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (meter.levelToPixels (c.value, c.length, c.offset), c.expected) << c.why;
}

TEST (MeterDrawing, ReductionBarsAndHeldLine)
{
    REQUIRE_PROJECT_FONT(); // the scale's labels lie over the held line

    // Bounds (10, 5, 50, 229): L = 227, bars hang from y 6, bottom = 233.
    UpdatedReductionMeter meter ({ 10, 5, 50, 229 });
    // Column 0 has a peak bar only and column 1 an RMS bar only, so each colour is probed over
    // black.
    meter.level[0] = 0.5f;
    meter.rms[1] = 0.5f;
    // The line sits at 233 - (0.5 * 225 + 2) - 1.5 = 117, covering rows 117 and 118.
    meter.heldPeak[1] = 0.5f;
    meter.heldPeak[0] = 0.97f;   // 0.97 or more: no line
    meter.decibels = -1000.0f;   // no readout over the probes

    const auto image = paint (meter);
    // The RMS bar's colour is translucent, so its expected pixel is that colour composited over
    // the black fill.
    const auto translucentOverBlack = juce::Colours::black.overlaidWith (juce::Colour (0x4080c0ff));
    struct Probe { int x, y; juce::Colour colour; const char* why; int tolerance = 2; };
    const Probe probes[] = {
        { 22, 6, juce::Colour (0xff007098), "bar hangs from y + 1" },
        { 22, 110, juce::Colour (0xff007098), "half of 227 px" },
        { 22, 130, juce::Colour (0xff000000), "below the bar; no held line at 0.97" },
        { 40, 50, translucentOverBlack, "RMS bar, translucent" },
        // The "-6 dB" label's edges lie over the line here.
        { 40, 117, juce::Colour (0xffff0040), "held line at bottom - (0.5 * 225 + 2) - 1.5", 10 },
        { 40, 118, juce::Colour (0xffff0040), "held line, second row", 10 },
        { 40, 135, juce::Colour (0xff000000), "below" },
    };

    for (const auto& p : probes)
        EXPECT_TRUE (isClose (image.getPixelAt (p.x, p.y), p.colour, p.tolerance))
            << p.why << ": " << image.getPixelAt (p.x, p.y).toDisplayString (true);
}

TEST (MeterDrawing, ReductionScaleLabelSetsBySize)
{
    struct Case { int height; std::vector<const char*> labels; const char* why; };
    const Case cases[] = {
        { 229, { "-1 dB", "-2 dB", "-9 dB", "-3 dB", "-6 dB", "-20 dB", "-12 dB", "0 dB", "-inf" }, "compressor meter, S = 217" },
        { 129, { "-3 dB", "-6 dB", "-20 dB", "-12 dB", "0 dB", "-inf" }, "limiter meter, S = 117" },
        { 420, { "-30 dB", "-4 dB", "-5 dB", "-1 dB", "-2 dB", "-9 dB", "-3 dB", "-6 dB", "-20 dB", "-12 dB", "0 dB", "-inf" }, "S = 408" },
        { 300, { "-4 dB", "-5 dB", "-1 dB", "-2 dB", "-9 dB", "-3 dB", "-6 dB", "-20 dB", "-12 dB", "0 dB", "-inf" }, "S = 288" },
        { 100, { "-12 dB", "0 dB", "-inf" }, "S = 88" },
        { 82, { "0 dB", "-inf" }, "S = 70" },
    };

    for (const auto& c : cases)
    {
        UpdatedReductionMeter meter ({ 10, 5, 50, c.height });
        // S is the length the label positions are fractions of: 12 less than the height, for
        // example 217 for 229.
        const int s = c.height - 12;

        auto reference = blankImage();
        {
            juce::Graphics g (reference);
            g.setColour (juce::Colours::black);
            g.fillRect (meter.getBounds());
            g.setFont (11.0f);
            g.setColour (juce::Colours::white);
            for (const auto* text : c.labels)
            {
                const auto entry = std::find_if (MeterScale::reductionLabels.begin(), MeterScale::reductionLabels.end(),
                                                 [&] (const auto& l) { return juce::String (l.text) == text; });
                // Each label's top is 6 plus its table position times S, truncated, except "-inf",
                // which sits at 5 + S. Labels are drawn in the case's order.
                const int top = juce::String (text) == "-inf" ? 5 + s : (int) (6.0f + entry->position * (float) s);
                drawLabel (g, text, 10, top, 47, juce::Justification::right);
            }
        }

        EXPECT_TRUE (sameImages (paint (meter), reference)) << c.why;
    }
}

TEST (MeterDrawing, ReductionReadout)
{
    REQUIRE_PROJECT_FONT();

    struct Case { float left, right, decibels; bool shown; juce::Colour colour; int top; const char* why; };
    const Case cases[] = {
        { 0.0f, 0.5f, -6.0206f, true, juce::Colour (0xffe0e0e0), 122, "right channel alone, placed by 0.5" },
        { 0.3f, 0.5f, -6.0206f, true, juce::Colour (0xffe0e0e0), 122, "placed by the larger" },
        { 0.0f, 0.5f, 0.5f, true, juce::Colour (0xffff3010), 122, "a gain above 0 dB in red" },
        { 0.0f, 0.005f, -0.04f, false, {}, 0, "no qualifying held value" },
    };

    for (const auto& c : cases)
    {
        // Each call builds a fresh meter. Two draws differ only in decibels, so their differences
        // are the readout alone.
        const auto draw = [&c] (float decibels)
        {
            UpdatedReductionMeter meter ({ 10, 5, 50, 229 });
            meter.heldPeak[0] = c.left;
            meter.heldPeak[1] = c.right;
            meter.decibels = decibels;
            return paint (meter);
        };

        // -1000 (a held reduction of 1 or more) shows no readout.
        const auto diff = differences (draw (c.decibels), draw (-1000.0f));
        if (! c.shown)
        {
            EXPECT_TRUE (diff.empty()) << c.why;
            continue;
        }

        bool sawColour = false;
        for (const auto& [point, colour] : diff)
        {
            // The readout must fall within the 47 x 11 box at x 12 and the case's top, widened by
            // 1 for antialiasing. The top is 122 for a held 0.5, whichever channel holds it.
            EXPECT_TRUE (juce::Rectangle<int> (12, c.top, 47, 11).expanded (1).contains (point)) << c.why << point.toString();
            sawColour = sawColour || isClose (colour, c.colour, 0x28);
        }
        EXPECT_GT (diff.size(), 20u) << c.why;
        EXPECT_TRUE (sawColour) << c.why;
    }
}

TEST (MeterDrawing, ReductionReadoutStaysInsideTheMeterAtTheBottomOfTheScale)
{
    // The editor repaints a meter only within its bounds: text drawn below
    // them would stay on screen. Both reduction meter heights of the editor,
    // with the largest held values that still show a readout (below 0.97).
    REQUIRE_PROJECT_FONT();

    for (const int height : { 129, 229 })
    {
        for (const float held : { 0.9f, 0.95f, 0.96f, 0.965f, 0.969f })
        {
            const juce::Rectangle<int> bounds (10, 5, 50, height);
            const auto draw = [&] (float decibels)
            {
                UpdatedReductionMeter meter (bounds);
                meter.heldPeak[1] = held;
                meter.decibels = decibels;
                return paint (meter);
            };

            // Decibels are those of the held value as a gain, 20 * log10 (1 - held): 0.9 gives -20
            // dB and 0.969 about -30.2 dB. Against -1000, the differences are the readout's pixels
            // only.
            const auto readout = differences (draw (20.0f * std::log10 (1.0f - held)), draw (-1000.0f));
            EXPECT_GT (readout.size(), 20u) << height << " " << held;

            // ASSERT stops at the first pixel outside the bounds rather than reporting every one.
            for (const auto& [point, colour] : readout)
                ASSERT_TRUE (bounds.contains (point)) << height << " " << held << " " << point.toString();
        }
    }
}
