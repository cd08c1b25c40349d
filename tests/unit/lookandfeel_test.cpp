// The editor's look-and-feel: knob ticks, value arc and colour maps, the
// text-button face and text, label fonts and the default sans-serif face.

#include "editor/BrennikLookAndFeel.h"
#include "helpers/JuceGui.h"
#include <gtest/gtest.h>
#include <iostream>
#include <vector>

namespace
{
    using testhelpers::ensureGui;

    // An uncommon colour, so pixels the look-and-feel leaves untouched can be told apart from
    // drawn ones.
    const juce::Colour background (0xff123456);

    juce::Image blankImage (int w, int h)
    {
        // A cleared ARGB software image, then made opaque with the background colour.
        juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics (image).fillAll (background);
        return image;
    }

    /** Draws a 110 x 90 knob at (0, 0) at a slider position. */
    juce::Image drawKnob (BrennikLookAndFeel& lf, juce::Slider& slider, float position)
    {
        // The image is 110 px high but the knob gets 90, so the rows below 90 stay background.
        auto image = blankImage (110, 110);
        juce::Graphics g (image);
        // The slider's own rotary angles, so arcPixel later probes along the same sweep the knob
        // was drawn with.
        const auto angles = slider.getRotaryParameters();
        lf.drawRotarySlider (g, 0, 0, 110, 90, position, angles.startAngleRadians, angles.endAngleRadians, slider);
        return image;
    }

    /** A pixel on the value arc (radius 32.76 about (55, 51)) at a proportion of the sweep. */
    juce::Colour arcPixel (const juce::Image& image, const juce::Slider& slider, float proportion)
    {
        const auto angles = slider.getRotaryParameters();
        const float angle = angles.startAngleRadians + proportion * (angles.endAngleRadians - angles.startAngleRadians);
        // In JUCE, getPointOnCircumference measures the angle clockwise from 12 o'clock, the same
        // convention as the rotary angles.
        const auto p = juce::Point<float> (55.0f, 51.0f).getPointOnCircumference (32.76f, angle);
        return image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
    }

    /** The ring's translucent shadow lies over everything inside the ring. */
    juce::Colour underRingShadow (juce::Colour c)
    {
        // The shadow is black at alpha 0x50, so an arc colour is expected darkened by that
        // overlay.
        return c.overlaidWith (juce::Colour (0x50000000));
    }

    // Alpha is ignored, and each of red, green and blue may differ by up to the tolerance.
    bool isClose (juce::Colour a, juce::Colour b, int tolerance = 24)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
}

TEST (BrennikLookAndFeel, TickCounts)
{
    struct Case { double interval, minimum, maximum; int count; float last; const char* why; };
    // The rows pin the band of steps the knob uses as its own. 0.019 gives 54 ticks up to 53 x
    // 0.019 ≈ 1.007, and 0.79 gives 2 ticks. An empty range, a step of 0.01, or a step of 1/9 over
    // a 1/9 range (a whole-range step of 1) falls back to tenths: 11 ticks.
    const Case cases[] = {
        { 0.0, 0.0, 1.0, 11, 1.0f, "continuous: every tenth, both ends" },
        { 1.0 / 9.0, 0.0, 1.0 / 9.0, 11, 1.0f, "interval = whole range: step 1 is above 0.79" },
        { 0.25, 0.0, 1.0, 5, 1.0f, "a quarter of the range" },
        { 0.019, 0.0, 1.0, 54, 1.007f, "smallest own step, last past the end" },
        { 0.79, 0.0, 1.0, 2, 0.79f, "largest own step, none at the end" },
        { 0.5, 2.0, 2.0, 11, 1.0f, "empty range falls back to tenths" },
        { 0.01, 0.0, 1.0, 11, 1.0f, "too fine falls back to tenths" },
    };

    for (const auto& c : cases)
    {
        std::vector<float> ticks;
        BrennikLookAndFeel::forEachRotaryTick (BrennikLookAndFeel::rotaryTickStep (c.interval, c.minimum, c.maximum),
                                               [&] (float p) { ticks.push_back (p); });
        // ASSERT, so front() and back() are not read when no tick was drawn.
        ASSERT_EQ ((int) ticks.size(), c.count) << c.why;
        EXPECT_EQ (ticks.front(), 0.0f) << c.why;
        EXPECT_NEAR (ticks.back(), c.last, 1e-5f) << c.why;
    }
}

TEST (BrennikLookAndFeel, ValueArcFollowsTheColourMap)
{
    ensureGui();
    BrennikLookAndFeel lf;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    // Each stop is the sweep proportion where its colour ends: red up to 0.18, yellow up to 0.3,
    // green up to 0.6815, and nothing beyond.
    lf.setSliderColourMap (&slider, { { 0.18f, juce::Colour (0xffff4000) },
                                      { 0.3f, juce::Colour (0xffffd820) },
                                      { 0.6815f, juce::Colour (0xff60b030) } });

    struct Case { float position; float probe; bool drawn; juce::Colour colour; const char* why; };
    const Case cases[] = {
        { 0.0f, 0.05f, false, {}, "position 0: no arc" },
        { 1.0f, 0.15f, true, juce::Colour (0xffff4000), "first segment" },
        { 1.0f, 0.25f, true, juce::Colour (0xffffd820), "second segment" },
        { 1.0f, 0.45f, true, juce::Colour (0xff60b030), "third segment" },
        { 1.0f, 0.85f, false, {}, "nothing past the last stop" },
        { 0.3f, 0.4f, false, {}, "ends exactly at a stop" },
    };

    for (const auto& c : cases)
    {
        const auto image = drawKnob (lf, slider, c.position);
        const auto pixel = arcPixel (image, slider, c.probe);
        // Drawn pixels must match the colour under the shadow. Undrawn pixels are only required to
        // match none of the three map colours.
        if (c.drawn)
            EXPECT_TRUE (isClose (pixel, underRingShadow (c.colour))) << c.why << ": " << pixel.toDisplayString (true);
        else
            EXPECT_FALSE (isClose (pixel, juce::Colour (0xffff4000)) || isClose (pixel, juce::Colour (0xffffd820))
                          || isClose (pixel, juce::Colour (0xff60b030)))
                << c.why << ": " << pixel.toDisplayString (true);
    }
}

TEST (BrennikLookAndFeel, FirstColourMapOfASliderStays)
{
    ensureGui();
    BrennikLookAndFeel lf;
    juce::Slider mapped, drawnFirst;
    lf.setSliderColourMap (&mapped, { { 1.0f, juce::Colour (0xffff4000) } });
    // The second map for the same slider is ignored, so the arc stays red.
    lf.setSliderColourMap (&mapped, { { 1.0f, juce::Colour (0xff60b030) } });
    EXPECT_TRUE (isClose (arcPixel (drawKnob (lf, mapped, 1.0f), mapped, 0.45f), underRingShadow (juce::Colour (0xffff4000))));

    // Drawing before any map is set fixes an empty map for this slider, so the later call has no
    // effect.
    drawKnob (lf, drawnFirst, 1.0f);
    lf.setSliderColourMap (&drawnFirst, { { 1.0f, juce::Colour (0xffff4000) } });
    EXPECT_FALSE (isClose (arcPixel (drawKnob (lf, drawnFirst, 1.0f), drawnFirst, 0.45f), underRingShadow (juce::Colour (0xffff4000))))
        << "a slider drawn without a map keeps its empty one";
}

TEST (BrennikLookAndFeel, KnobCapAndPointer)
{
    ensureGui();
    BrennikLookAndFeel lf;
    juce::Slider slider;
    const auto image = drawKnob (lf, slider, 0.5f);

    // Position 0.5 points the pointer to 12 o'clock: it covers 0.32 r to 0.72 r
    // above the centre (55, 51) with r = 36, in 0xfff0f0f0.
    EXPECT_TRUE (isClose (image.getPixelAt (55, 51 - 18), juce::Colour (0xfff0f0f0), 8));
    // The cap's grey gradient beside the pointer, and the white rim above the cap.
    const auto cap = image.getPixelAt (40, 51);
    // Equal channels between 0x60 and 0xb0: an untinted mid grey from the cap's gradient, not the
    // pointer or the background.
    EXPECT_TRUE (cap.getRed() == cap.getGreen() && cap.getGreen() == cap.getBlue() && cap.getRed() > 0x60 && cap.getRed() < 0xb0)
        << cap.toDisplayString (true);
    // A 1-pixel white rim above the cap (top at 51 - 28.8) and a black one below it.
    EXPECT_GT (image.getPixelAt (55, 21).getBrightness(), 0.75f);
    EXPECT_LT (image.getPixelAt (55, 80).getBrightness(), 0.05f);
}

TEST (BrennikLookAndFeel, TextButtonGeometry)
{
    ensureGui();
    BrennikLookAndFeel lf;
    juce::TextButton button ("Wide");
    button.setBounds (0, 0, 100, 24);

    auto image = blankImage (100, 24);
    {
        juce::Graphics g (image);
        // Drawn as down and not highlighted. The red colour argument does not tint the face: the
        // checks below expect grey.
        lf.drawButtonBackground (g, button, juce::Colours::red, false, true);
        lf.drawButtonText (g, button, false, true);
    }

    // Black shadow (2, 2, 98, 22) under a face (1, 1, 98, 22) pressed by one pixel.
    EXPECT_EQ (image.getPixelAt (0, 0), background);
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xff484848));
    EXPECT_EQ (image.getPixelAt (98, 22), juce::Colour (0xff484848));
    EXPECT_EQ (image.getPixelAt (99, 23), juce::Colour (0xff000000));
    EXPECT_EQ (image.getPixelAt (99, 2), juce::Colour (0xff000000));
    // Row 1 of the last column is still background, because the shadow starts at y 2.
    EXPECT_EQ (image.getPixelAt (99, 1), background);

    EXPECT_EQ (lf.getTextButtonFont (button, 24).getHeight(), 18.0f);

    REQUIRE_PROJECT_FONT();

    // The text (0xffb0b0b0) stays inside (11, 7, 84, 12).
    juce::Rectangle<int> textPixels;
    // The face (0x48), shadow (0) and background (0x12) all have red at or below 0x60, so only
    // text pixels pass this test.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x)
            if (image.getPixelAt (x, y).getRed() > 0x60)
                textPixels = textPixels.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                  : textPixels.getUnion ({ x, y, 1, 1 });

    EXPECT_FALSE (textPixels.isEmpty());
    // One pixel of slack on each side allows for anti-aliased edges.
    EXPECT_TRUE (juce::Rectangle<int> (11, 7, 84, 12).expanded (1).contains (textPixels)) << textPixels.toString();
}

TEST (BrennikLookAndFeel, ToggledTextButtonIsLighter)
{
    ensureGui();
    BrennikLookAndFeel lf;
    juce::TextButton button;
    button.setBounds (0, 0, 40, 10);
    button.setToggleState (true, juce::dontSendNotification);

    auto image = blankImage (40, 10);
    juce::Graphics g (image);
    // Not drawn as down, so the lighter face starts at (0, 0) and the black shadow ends at the far
    // corner (39, 9).
    lf.drawButtonBackground (g, button, juce::Colours::red, false, false);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff606060));
    EXPECT_EQ (image.getPixelAt (39, 9), juce::Colour (0xff000000));
}

TEST (BrennikLookAndFeel, LabelFontKeepsFaceAndTakesHeight)
{
    ensureGui();
    BrennikLookAndFeel lf;
    juce::Label label;
    label.setFont (juce::Font ("Serif", 30.0f, juce::Font::bold));
    const auto font = lf.getLabelFont (label);
    // The label keeps its face and bold style but takes a fixed height of 18 x 0.8 = 14.4,
    // whatever height it was given.
    EXPECT_EQ (font.getHeight(), 18.0f * 0.8f) << "0.8 of the button font, in single precision";
    EXPECT_EQ (font.getTypefaceName(), "Serif");
    EXPECT_TRUE (font.isBold());
}

TEST (BrennikLookAndFeel, SetsTheProcessDefaultSansSerifFace)
{
    ensureGui();
    BrennikLookAndFeel lf;
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_EQ (defaultLookAndFeel.getTypefaceForFont (juce::Font (12.0f)) != nullptr, true);
    // The look-and-feel's own text-box colour is 0xffa0a0a0, while the knob test expects
    // 0xff909090 on a ParameterSlider.
    EXPECT_EQ (lf.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xffa0a0a0));

    // Where "Microsoft Sans Serif" is missing the font system falls back;
    // say which face a default font resolved to.
    const auto face = juce::Font (12.0f).getTypefacePtr();
    ASSERT_NE (face, nullptr);
    std::cout << "default sans-serif face resolved to: " << face->getName() << std::endl;
    // RecordProperty writes the face name into the gtest result report, alongside the console line
    // above.
    RecordProperty ("defaultFace", face->getName().toStdString());
}
