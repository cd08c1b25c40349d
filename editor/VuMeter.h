#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <cmath>
#include <cstdint>

/*  Level meters. The audio thread accumulates a peak and a running mean
    square per channel through feed() and resets the meter through
    configure(); the message thread turns them into bars, held peaks and a
    readout once per timer tick through update(), and draws them.

    Fields touched by both threads are relaxed atomics: each stands alone and
    no two of them need to be seen consistently. Fields only the message
    thread touches (rms, decibels, updated) are plain.
*/

/** Accumulates one frame into both channels' peaks (largest |value|) and
    running mean squares (value^2 * weight + decay * previous). Audio thread;
    its single writer, so relaxed loads and stores suffice. Inline: it runs
    once per frame.
*/
inline void accumulateMeterFrame (std::atomic<float> (&peak)[2], std::atomic<float> (&meanSquare)[2],
                                  const std::atomic<float>& weight, const std::atomic<float>& decay,
                                  float left, float right) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const float w = weight.load (relaxed);
    const float d = decay.load (relaxed);
    const float values[2] { left, right };

    for (int i = 0; i < 2; ++i)
    {
        const float magnitude = std::abs (values[i]);

        if (magnitude > peak[i].load (relaxed))
            peak[i].store (magnitude, relaxed);

        meanSquare[i].store (values[i] * values[i] * w + d * meanSquare[i].load (relaxed), relaxed);
    }
}

/** Output level meter for two channels (0 = left, 1 = right). Display values
    are amplitudes raised to curvePower; scale maps them to fractions of the
    bar's length.
*/
class VuMeter : public juce::Component
{
public:
    VuMeter() = default;
    ~VuMeter() override = default;

    /** Sets the ballistics for a frame rate and clears peaks, mean squares,
        bars and held values. Audio thread.

        @param fs  the rate feed() is called at, in Hz (positive)
    */
    void configure (float fs) noexcept;

    /** Accumulates one frame of output samples. Audio thread. */
    void feed (float left, float right) noexcept
    {
        accumulateMeterFrame (peak, meanSquare, meanSquareWeight, meanSquareDecay, left, right);
    }

    /** Advances bars, held peaks, readout and RMS by one display step, takes
        and clears the peaks, then repaints. Message thread.
    */
    void update();

    /** Draws the meter at its bounds into the editor's graphics. */
    void draw (juce::Graphics& g);

    /** Draws one scale mark and its label. */
    void drawScaleLabel (juce::Graphics& g, float d, int x, int baseY,
                         float scaleLength, float width, int height);

    std::atomic<float> decayStep { 0.02f };          // bar fall per update
    std::atomic<float> curvePower { 1.0f / 3.0f };   // amplitude -> display value
    std::atomic<float> scale { 1.0f };               // display value -> bar fraction
    std::atomic<std::int32_t> peakHoldTicks { 200 }; // updates a held peak stays
    std::atomic<float> meanSquareWeight { 0.00001f };
    std::atomic<float> meanSquareDecay { 0.99999f };
    std::atomic<float> meanSquare[2] { 0.0f, 0.0f };
    std::atomic<float> peak[2] { 0.0f, 0.0f };       // largest |value| since last update
    float rms[2] { 0.0f, 0.0f };                     // display units
    std::atomic<float> level[2] { 0.0f, 0.0f };      // peak bar, display units
    std::atomic<float> heldPeak[2] { 0.0f, 0.0f };   // display units
    float decibels = 0.0f;                           // -1000 stands for silence
    std::atomic<std::int32_t> holdCounter[2] { 0, 0 };
    bool updated = false;
    std::atomic<bool> enabled { false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeter)
};

/** Gain-reduction meter for two channels, fed with 1 - gain per channel
    (0 = no reduction). Display values are the reductions themselves.
*/
class VuMeterReduction : public juce::Component
{
public:
    VuMeterReduction() = default;
    ~VuMeterReduction() override = default;

    /** Sets the ballistics for a frame rate and clears peaks and held values;
        bars, mean squares and hold counters carry on. Audio thread.

        @param fs  the rate feed() is called at, in Hz (positive)
    */
    void configure (float fs) noexcept;

    /** Accumulates one frame of reductions. Audio thread. */
    void feed (float left, float right) noexcept
    {
        accumulateMeterFrame (peak, meanSquare, meanSquareWeight, meanSquareDecay, left, right);
    }

    /** Advances bars, held values, readout and RMS by one display step, takes
        and clears the peaks, then repaints. Message thread.
    */
    void update();

    /** Draws the meter at its bounds into the editor's graphics. */
    void draw (juce::Graphics& g);

    /** Maps a reduction to a distance along the bar, in pixels. */
    float levelToPixels (float value, float length, float offset);

    std::atomic<float> decayStep { 0.02f };
    std::atomic<float> curvePower { 1.0f };
    std::atomic<std::int32_t> peakHoldTicks { 50 };
    std::atomic<float> meanSquareWeight { 0.00001f };
    std::atomic<float> meanSquareDecay { 0.99999f };
    std::atomic<float> meanSquare[2] { 0.0f, 0.0f };
    std::atomic<float> peak[2] { 0.0f, 0.0f };
    float rms[2] { 0.0f, 0.0f };
    std::atomic<float> level[2] { 0.0f, 0.0f };
    std::atomic<float> heldPeak[2] { 0.0f, 0.0f };
    float decibels = 0.0f;   // gain of the largest held reduction; -1000 when it is 0 or below
    std::atomic<std::int32_t> holdCounter[2] { 0, 0 };
    bool updated = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeterReduction)
};
