/*
 * Draws the editor's text buttons, labels and rotary knobs. Each knob is drawn in layers from one
 * KnobGeometry computed per call: shadowed wide ticks, the coloured value arc, translucent narrow
 * ticks over it, the ring and cap, then the pointer. The arc colours come from colourMaps, keyed
 * by slider address; setSliderColourMap fills it, and drawValueArc reads it, inserting an empty
 * map for a slider it has not seen. Construction changes the default look-and-feel's sans-serif
 * face for the whole process, but only when that face is installed.
 */
#include "editor/BrennikLookAndFeel.h"
#include <cmath>

namespace
{
    const char* const sansSerifFace = "Microsoft Sans Serif";

    /** Where the face is missing, JUCE's FreeType fonts would resolve the
        name to an empty typeface and draw no text at all, so the process
        then keeps JUCE's own default sans-serif face. */
    bool isSansSerifFaceInstalled()
    {
        // The static caches the scan of installed faces, so the scan runs on the first
        // construction only and later instances reuse its answer.
        static const bool installed = juce::Font::findAllTypefaceNames().contains (sansSerifFace);
        return installed;
    }
}

BrennikLookAndFeel::BrennikLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffa0a0a0));

    // Every default font of the process resolves its sans-serif face through
    // the default look-and-feel, not through this one.
    if (isSansSerifFaceInstalled())
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (sansSerifFace);
}

BrennikLookAndFeel::~BrennikLookAndFeel() = default;

void BrennikLookAndFeel::setSliderColourMap (const juce::Slider* slider, ColourMap map)
{
    colourMaps.emplace (slider, std::move (map));
}

//==============================================================================
void BrennikLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool, bool shouldDrawButtonAsDown)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    const int a = juce::jmin (2, w);
    const int b = juce::jmin (2, h);
    // The face is inset by up to 2 px at left and top but keeps the far edges, so a 100 by 30
    // button gets a face at (2, 2) sized 98 by 28. jmin keeps the inset within the button: a
    // 1-pixel-wide button gets a face of zero width, not a negative one.
    const juce::Rectangle<int> face (a, b, w - a, h - b);

    g.setColour (juce::Colour (0xff000000));
    g.fillRect (face);

    const int d = shouldDrawButtonAsDown ? 1 : 0;
    g.setColour (juce::Colour (button.getToggleState() ? 0xff606060 : 0xff484848));
    // The first fill shows as a shadow wherever the moved face leaves it uncovered. Unpressed, the
    // face sits at (0, 0), leaving 2 px right and below. Pressed, it sits at (1, 1), and the
    // shadow narrows to 1 px.
    g.fillRect (face.translated (d - 2, d - 2));
}

juce::Font BrennikLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (fontHeight);
}

void BrennikLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                         bool, bool shouldDrawButtonAsDown)
{
    const int w = button.getWidth();
    const int h = button.getHeight();

    auto font = getTextButtonFont (button, h);
    font.setHeight (font.getHeight() - 3.0f);
    g.setFont (font);
    g.setColour (juce::Colour (button.getToggleState() ? 0xffffffff : 0xffb0b0b0));

    // For a 100 by 24 button: yIndent = min(4, 7) = 4, cornerSize = 12 and fh = round(15 x 0.6) =
    // 9. Each side indent is min(9, 2 + 6) = 8, so the text box is 84 wide and 24 - 8 - 4 = 12
    // high. A side connected to a neighbour divides cornerSize by 4 instead of 2.
    const int yIndent = juce::jmin (4, juce::roundToInt (h * 0.3));
    const int cornerSize = juce::jmin (w, h) / 2;
    const int fh = juce::roundToInt (font.getHeight() * 0.6);
    const int leftIndent = juce::jmin (fh, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fh, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = w - leftIndent - rightIndent;
    const int o = shouldDrawButtonAsDown ? 3 : 1;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent + o, yIndent + o, textWidth, h - 2 * yIndent - 4,
                          juce::Justification::centred, 2, 0.0f);
}

juce::Font BrennikLookAndFeel::getLabelFont (juce::Label& label)
{
    auto font = label.getFont();
    font.setHeight (fontHeight * 0.8f);
    return font;
}

//==============================================================================
float BrennikLookAndFeel::rotaryTickStep (double interval, double minimum, double maximum)
{
    // Interval 1 over 0..10 gives 0.1. A continuous slider (interval 0) gives 0, which falls back
    // to 0.1, and a zero range gives NaN or infinity, which also fall back. The 0.019 floor bounds
    // forEachRotaryTick to about 54 ticks and stops a zero or negative step from looping forever.
    const auto step = (float) (interval / (maximum - minimum));

    if (std::isnan (step) || step < 0.019f || step > 0.79f)
        return 0.1f;

    return step;
}

void BrennikLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    KnobGeometry k;
    k.r = juce::jmin (0.4 * width, 0.4 * height);
    k.cx = x + 0.5 * width;
    k.cy = y + 0.5 * height + 6.0;
    k.t = 0.04 * k.r;
    // For a 100 by 100 area: r = 40, the centre sits 6 px below the middle, t = 1.6 and ticks are
    // 4 long. Every other size in the knob scales with r or t.
    k.tickLength = (float) (0.1 * k.r);

    const float sweep = rotaryEndAngle - rotaryStartAngle;
    const float valueAngle = rotaryStartAngle + sliderPos * sweep;

    // The call order sets the layering: the narrow translucent ticks go over the arc, so they
    // still show through its colour, and the pointer is drawn last, on top.
    drawRotaryTicks (g, slider, rotaryStartAngle, rotaryEndAngle, k, true);
    drawValueArc (g, slider, rotaryStartAngle, sweep, valueAngle, k);
    drawRotaryTicks (g, slider, rotaryStartAngle, rotaryEndAngle, k, false);
    drawRingAndCap (g, k);
    drawPointer (g, valueAngle, k);
}

void BrennikLookAndFeel::drawValueArc (juce::Graphics& g, const juce::Slider& slider, float startAngle,
                                       float sweep, float valueAngle, const KnobGeometry& k)
{
    // A slider drawn without a map keeps an empty one from now on.
    const auto& map = colourMaps[&slider];
    const auto radius = (float) (k.r - 2.25 * k.t);
    const juce::PathStrokeType stroke ((float) (0.18 * k.r));
    float previous = startAngle;

    // Stops come in ascending order. Each segment runs from the previous end to the stop's angle,
    // clipped at the value. With stops 0.1, 0.3 and 0.7 and the value at 0.5, three segments are
    // drawn, the last ending at 0.5; previous then equals the value, so later stops draw nothing.
    // An empty map, or an end angle below the start, draws no arc.
    for (const auto& [stop, colour] : map)
    {
        const float end = juce::jmin (startAngle + stop * sweep, valueAngle);

        if (previous < valueAngle)
        {
            juce::Path arc;
            arc.addCentredArc ((float) k.cx, (float) k.cy, radius, radius, 0.0f, previous, end, true);
            g.setColour (colour);
            g.strokePath (arc, stroke);
            previous = end;
        }
    }
}

void BrennikLookAndFeel::drawRotaryTicks (juce::Graphics& g, const juce::Slider& slider, float startAngle,
                                          float endAngle, const KnobGeometry& k, bool wide)
{
    const float step = rotaryTickStep (slider.getInterval(), slider.getMinimum(), slider.getMaximum());
    const auto halfWidth = (float) ((wide ? 0.707 : 0.4) * k.t);
    // The rectangle starts r - t above the origin. Rotating it about the origin and then
    // translating it to (cx, cy) puts it at the tick's angle around the knob.
    const juce::Rectangle<float> tick (-halfWidth, (float) -(k.r - k.t), halfWidth, (float) k.tickLength);
    const juce::DropShadow shadow (juce::Colour (0x40ffffff), juce::jmax (1, (int) (0.1 * k.t)),
                                   { 0, (int) (0.25 * k.t) });

    forEachRotaryTick (step, [&] (float proportion)
    {
        const float angle = startAngle + proportion * (endAngle - startAngle);
        juce::Path path;
        path.addRectangle (tick);
        path.applyTransform (juce::AffineTransform::rotation (angle).translated ((float) k.cx, (float) k.cy));

        if (wide)
        {
            shadow.drawForPath (g, path);
            g.setColour (juce::Colour (0xff000000));
        }
        else
        {
            g.setColour (juce::Colour (0x50000000));
        }

        g.fillPath (path);
    });
}

void BrennikLookAndFeel::drawRingAndCap (juce::Graphics& g, const KnobGeometry& k)
{
    const auto r = k.r;
    const auto t = k.t;

    juce::Path ring;
    ring.addEllipse ((float) (k.cx - 1.02 * r), (float) (k.cy - 1.02 * r), (float) (2.04 * r), (float) (2.04 * r));
    g.setColour (juce::Colour (0xff000000));
    g.strokePath (ring, juce::PathStrokeType ((float) (0.5 * t)));
    juce::DropShadow (juce::Colour (0x50000000), juce::jmax (1, (int) (0.5 * t)), { 0, -(int) t })
        .drawForPath (g, ring);

    const juce::Rectangle<float> cap ((float) (k.cx - 0.8 * r), (float) (k.cy - 0.8 * r),
                                      (float) (1.6 * r), (float) (1.6 * r));
    juce::Path capShape;
    capShape.addEllipse (cap);
    juce::DropShadow (juce::Colour (0xff000000), juce::jmax (1, (int) t), { 0, (int) t })
        .drawForPath (g, capShape);

    // 1-pixel white rim above the cap, black rim below.
    g.setColour (juce::Colour (0xffffffff));
    g.fillEllipse (cap.translated (0.0f, -1.0f));
    g.setColour (juce::Colour (0xff000000));
    g.fillEllipse (cap.translated (0.0f, 1.0f));

    // The final true makes the gradient radial: centred 0.6 r above the cap's centre, it reaches
    // its outer colour r + 0.1 below. Drawn last, this fill covers all but the 1-pixel rims.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa0a0a0), (float) k.cx, (float) (k.cy - 0.6 * r),
                                             juce::Colour (0xff707070), (float) k.cx, (float) (k.cy + r + 0.1),
                                             true));
    g.fillEllipse (cap);
}

void BrennikLookAndFeel::drawPointer (juce::Graphics& g, float valueAngle, const KnobGeometry& k)
{
    const auto r = k.r;
    const auto t = k.t;

    juce::Path pointer;
    // Before rotation the pointer is 3t wide and centred on x = 0, spanning 0.8 r - 2t to 0.4 r -
    // 2t above the centre. For r = 40 and t = 1.6 that is 28.8 to 12.8 px, inside the cap's 32-px
    // radius.
    pointer.addRectangle ((float) (-1.5 * t), (float) (2.0 * t - 0.8 * r), (float) (3.0 * t), (float) (0.4 * r));
    pointer.applyTransform (juce::AffineTransform::rotation (valueAngle).translated ((float) k.cx, (float) k.cy));

    juce::DropShadow (juce::Colour (0xff000000), juce::jmax (1, (int) (0.5 * t)), { 0, (int) t })
        .drawForPath (g, pointer);
    g.setColour (juce::Colour (0xfff0f0f0));
    g.fillPath (pointer);
}
