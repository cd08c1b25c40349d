// Drawing of the level meters into the editor's graphics, at each meter's
// bounds. Drawing only reads the meters' fields.

#include "editor/VuMeter.h"
#include "editor/MeterScale.h"
#include <cmath>
#include <cstdio>

namespace
{
    /** The two channel columns of a meter, inside a 1-pixel frame. */
    struct MeterColumns
    {
        float left[2];
        float width[2];
    };

    // Splits the box into two columns inside a 1-pixel frame with a 1-pixel gap. For width 20,
    // colW = floor(9.5 - 1) = 8, so the columns start at x+1 and x+10 with widths 8 and 9; an even
    // width gives the right column the spare pixel. Before the first update the left column is 2
    // pixels wider.
    MeterColumns columnsOf (juce::Rectangle<int> b, bool updated)
    {
        const int w1 = b.getWidth() - 1;
        const int colW = (int) std::floor (w1 / 2.0 - 1.0);
        const int extra0 = updated ? 0 : 2;
        const int extra1 = (b.getWidth() % 2 != 0) ? 0 : 1;

        return { { (float) (b.getX() + 1), (float) (b.getX() + colW + 2) },
                 { (float) (colW + extra0), (float) (colW + extra1) } };
    }

    void drawText (juce::Graphics& g, const char* text, int x, int y, int width, int height,
                   juce::Justification justification)
    {
        // The text always fits on a single line in the given box.
        g.drawFittedText (juce::String::fromUTF8 (text), x, y, width, height, justification, 1, 0.0f);
    }

    /** Fills a meter's black box; false, drawing nothing, when the bounds
        leave no room for a bar (less than 2 px wide or 3 px high). */
    bool fillMeterBox (juce::Graphics& g, juce::Rectangle<int> b)
    {
        if (b.getWidth() - 1 < 1 || b.getHeight() - 2 < 1)
            return false;

        g.setColour (juce::Colour (0xff000000));
        g.fillRect (b);
        return true;
    }
}

//==============================================================================
void VuMeter::draw (juce::Graphics& g)
{
    const auto b = getBounds();
    const int x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    // Two pixels go to the top and bottom frame.
    const int lengthPixels = h - 2;

    // Before configure has enabled the meter, not even the box is filled.
    if (! enabled.load (std::memory_order_relaxed) || ! fillMeterBox (g, b))
        return;

    const auto columns = columnsOf (b, updated);
    const float bottom = (float) (y + h - 1);
    const float length = (float) lengthPixels;
    const float meterScale = scale.load (std::memory_order_relaxed);
    float lower[2];

    for (int i = 0; i < 2; ++i)
    {
        // The display value times scale is the fraction of the bar filled. With length 100, level
        // 0.6 and scale 1, the top sits 60 px above the bottom. Clamping keeps louder signals
        // inside the box.
        const float levelTop = bottom - juce::jlimit (0.0f, length, length * level[i].load (std::memory_order_relaxed) * meterScale);
        const float rmsTop = bottom - juce::jlimit (0.0f, length, length * rms[i] * meterScale);
        // A smaller y is higher, so the peak bar counts as taller when its top is at or above the
        // RMS top.
        const bool peakIsTaller = rmsTop >= levelTop;
        const float upper = peakIsTaller ? levelTop : rmsTop;
        lower[i] = peakIsTaller ? rmsTop : levelTop;

        // The band between the two tops takes one colour when the peak bar reaches higher and
        // another when the RMS bar does.
        g.setColour (juce::Colour (peakIsTaller ? 0xff587000 : 0xff183000));
        g.fillRect (juce::Rectangle<float> (columns.left[i], upper, columns.width[i], juce::jmax (lower[i] - upper, 0.0f)));
    }

    g.setColour (juce::Colour (0xff709800));

    // Below the lower of the two tops both bars overlap, and that part is drawn in a single common
    // colour.
    for (int i = 0; i < 2; ++i)
        g.fillRect (juce::Rectangle<float> (columns.left[i], lower[i], columns.width[i], bottom - lower[i]));

    g.setColour (juce::Colour (0xffff4000));
    float held = -1.0f;

    for (int i = 0; i < 2; ++i)
    {
        const float value = heldPeak[i].load (std::memory_order_relaxed);

        // Held values of 0.1 display units or less draw no mark and give no readout.
        if ((double) value > 0.1)
        {
            // The 2 px offset keeps the 2-pixel mark off the bottom edge. With length 100, value
            // 0.5 and scale 1, its top sits 0.5 × 98 + 2 = 51 px up.
            const float pos = juce::jlimit (0.0f, length, value * (length - 2.0f) * meterScale + 2.0f);
            g.fillRect (juce::Rectangle<float> (columns.left[i], bottom - pos, columns.width[i], 2.0f));
            // Keeps the larger held value that was drawn, for the readout; -1 means none was
            // drawn.
            held = juce::jmax (held, value);
        }
    }

    const float scaleLength = length - 5.5f;
    const int baseY = y + h - 10;
    g.setFont (11.0f);
    g.setColour (juce::Colour (0xffffffff));

    // Draws one label for each value returned for this scale length.
    for (const float d : MeterScale::outputLabelsFor (scaleLength))
        drawScaleLabel (g, d, x, baseY, scaleLength, (float) (w - 1), 11);

    if (held >= 0.0f)
    {
        char text[50];
        // Signed with two decimals, for example +1.50 dB or -6.02 dB.
        std::snprintf (text, sizeof (text), "%+.2f dB", (double) decibels);
        // Readouts at or above 0 dB print in a second colour.
        g.setColour (juce::Colour (decibels < 0.0f ? 0xffbbff00 : 0xffff3010));
        const float pos = juce::jlimit (0.0f, scaleLength, scaleLength * held * meterScale);
        // The text sits 17 px above the held position, but never closer than 3 px to the box's
        // top.
        const int top = juce::jmax (y + 3, (int) (bottom - 9.0f - pos - 8.0f));
        drawText (g, text, x + 2, top, w - 3, 11, juce::Justification::left);
    }
}

void VuMeter::drawScaleLabel (juce::Graphics& g, float d, int x, int baseY,
                              float scaleLength, float width, int height)
{
    char text[50];

    // The negated test also catches NaN, which is labelled -inf as well.
    if (! (d >= -1000.0f))
        std::snprintf (text, sizeof (text), "-inf");
    else if (d > -0.0001f && d < 0.0001f)
        std::snprintf (text, sizeof (text), "0 dB");
    else
        std::snprintf (text, sizeof (text), "%+.0f dB", (double) d);

    // Converts decibels to amplitude, then applies the display curve and scale. With power 0.3 and
    // scale 1, -6 dB lands at 10^(-0.3 × 0.3) ≈ 0.81 of scaleLength.
    const float pos = juce::jlimit (0.0f, scaleLength,
                                    std::pow (10.0f, d * 0.05f * curvePower.load (std::memory_order_relaxed))
                                        * scaleLength * scale.load (std::memory_order_relaxed));

    // Placed upward from baseY and right-aligned, so higher levels sit higher.
    drawText (g, text, x, (int) ((float) baseY - pos), (int) (width - 2.0f), height, juce::Justification::right);
}

//==============================================================================
float VuMeterReduction::levelToPixels (float value, float length, float offset)
{
    // Returns the distance from the top at which the reduction bar ends. Value 0.25 with power 1,
    // length 100 and offset 0 gives 75, so the bar filled from the top is 25 px.
    const float pixels = std::pow (1.0f - value, curvePower.load (std::memory_order_relaxed)) * (length - offset) + offset;

    // The negated test also catches NaN, which pow returns for a reduction above 1 with a
    // fractional power. Both NaN and negative results become 0.
    if (! (pixels >= 0.0f))
        return 0.0f;

    return juce::jmin (pixels, length);
}

void VuMeterReduction::draw (juce::Graphics& g)
{
    const auto b = getBounds();
    const int x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const int lengthPixels = h - 2;

    if (! fillMeterBox (g, b))
        return;

    const auto columns = columnsOf (b, updated);
    const float bottom = (float) (y + h - 1);
    const float length = (float) lengthPixels;
    const float top = (float) (y + 1);

    g.setColour (juce::Colour (0xff007098));

    // Bars grow down from the top by the reduction. The peak bar is drawn first and the RMS bar
    // over it.
    for (int i = 0; i < 2; ++i)
        g.fillRect (juce::Rectangle<float> (columns.left[i], top, columns.width[i],
                                            length - levelToPixels (level[i].load (std::memory_order_relaxed), length, 0.0f)));

    g.setColour (juce::Colour (0x4080c0ff));

    for (int i = 0; i < 2; ++i)
        g.fillRect (juce::Rectangle<float> (columns.left[i], top, columns.width[i],
                                            length - levelToPixels (rms[i], length, 0.0f)));

    g.setColour (juce::Colour (0xffff0040));
    float held = -1.0f;

    for (int i = 0; i < 2; ++i)
    {
        const float value = heldPeak[i].load (std::memory_order_relaxed);

        // Only held reductions between 0.01 and 0.97 get a mark; the readout depends on the same
        // limits.
        if ((double) value > 0.01 && (double) value < 0.97)
        {
            // Measured up from the bottom with the (1 - value) mapping and a 2 px offset. A value
            // of 0.25 with length 100 gives 0.75 × 98 + 2 = 75.5 px up.
            g.fillRect (juce::Rectangle<float> (columns.left[i], bottom - levelToPixels (value, length, 2.0f) - 1.5f,
                                                columns.width[i], 2.0f));
            held = juce::jmax (held, value);
        }
    }

    const int scaleLength = h - 12;
    const float scalePixels = (float) scaleLength;
    const float power = curvePower.load (std::memory_order_relaxed);
    g.setFont (11.0f);
    g.setColour (juce::Colour (0xffffffff));

    for (const auto& label : MeterScale::reductionLabelsFor (scaleLength))
    {
        // Label positions are fractions of the scale measured down from the top, bent by the same
        // curve as the bars.
        const float pos = juce::jlimit (0.0f, scalePixels, std::pow (label.position, power) * scalePixels);
        // "-inf" sits one pixel higher, so it stays inside the box.
        const int labelTop = label.position == 1.0f ? y + scaleLength : (int) ((float) (y + 1) + pos);
        drawText (g, label.text, x, labelTop, (int) ((float) (w - 1) - 2.0f), 11, juce::Justification::right);
    }

    // The -200 dB test skips the silence value stored for a reduction of 1 or more.
    if (held >= 0.0f && decibels > -200.0f)
    {
        char text[50];
        std::snprintf (text, sizeof (text), "%+.1f dB", (double) decibels);
        g.setColour (juce::Colour (decibels < 0.0f ? 0xffe0e0e0 : 0xffff3010));
        // Held values near the bottom of the scale would put the text below
        // the meter, where its own repaints never clear it.
        const int lowestTop = y + h - 11;
        // Passing 1 - held through levelToPixels gives held^power of the scale. With power 1, held
        // 0.25 and a 100 px scale, the text sits 25 + 8 px below the box's inner top.
        const int placedTop = (int) ((float) (y + 1) + levelToPixels (1.0f - held, scalePixels, 0.0f) + 8.0f);
        const int readoutTop = juce::jmax (y + 3, juce::jmin (lowestTop, placedTop));
        drawText (g, text, x + 2, readoutTop, w - 3, 11, juce::Justification::left);
    }
}
