#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <map>

/**
    The editor's look: rotary knobs with ticks, a colour-map value arc, a
    shadowed ring, a bevelled cap and a pointer; flat text buttons with a
    2-pixel shadow; 14.4-pixel labels. Constructing one makes "Microsoft Sans
    Serif" the default sans-serif face of JUCE's default look-and-feel, for
    the whole process.
*/
class BrennikLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Colour of the value arc per stop: key is the stop as a proportion of
        the rotary sweep (0 = start angle, 1 = end angle); each segment takes
        the colour of the stop that ends it. */
    using ColourMap = std::map<float, juce::Colour>;

    BrennikLookAndFeel();
    ~BrennikLookAndFeel() override;

    /** Keeps a colour map for a slider, unless that slider already has one
        (a slider drawn before it got a map keeps its empty one). */
    void setSliderColourMap (const juce::Slider* slider, ColourMap map);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The label's own font at 0.8 of fontHeight (14.4 px). */
    juce::Font getLabelFont (juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** The tick spacing for a slider range as a proportion of the sweep: the
        interval's share of the range when it lies within 0.019..0.79, else 0.1. */
    static float rotaryTickStep (double interval, double minimum, double maximum);

    /** Calls fn (proportion) for every tick, from 0 in steps of tickStep
        (accumulated in single precision) while not above 1.01. */
    template <typename Fn>
    static void forEachRotaryTick (float tickStep, Fn&& fn)
    {
        for (float sum = 0.0f; sum <= 1.01f; sum += tickStep)
            fn (sum);
    }

    /** Height of the text-button font; labels use 0.8 of it. */
    const float fontHeight = 18.0f;

private:
    struct KnobGeometry
    {
        double r, t, cx, cy;
        double tickLength;
    };

    void drawRotaryTicks (juce::Graphics& g, const juce::Slider& slider, float startAngle, float endAngle,
                          const KnobGeometry& k, bool wide);
    void drawValueArc (juce::Graphics& g, const juce::Slider& slider, float startAngle, float sweep,
                       float valueAngle, const KnobGeometry& k);
    static void drawRingAndCap (juce::Graphics& g, const KnobGeometry& k);
    static void drawPointer (juce::Graphics& g, float valueAngle, const KnobGeometry& k);

    std::map<const juce::Slider*, ColourMap> colourMaps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrennikLookAndFeel)
};
