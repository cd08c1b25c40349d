/*
 * Turns the peaks and mean squares that the audio thread gathers into what the meters show.
 * configure resets one meter's ballistics and state. Each update then drains both channels' peaks,
 * lets the bars fall toward them, advances the held peaks and recomputes the readout and RMS in
 * display units before repainting. Both meter types run the same bar and hold steps. They differ
 * in how a hold ends, how the readout's decibels are derived and the factor applied to the RMS.
 */
#include "editor/VuMeter.h"
#include <algorithm>
#include <array>
#include <cmath>

static_assert (std::atomic<float>::is_always_lock_free && std::atomic<std::int32_t>::is_always_lock_free
                   && std::atomic<bool>::is_always_lock_free,
               "meter fields are shared with the audio thread and must never lock");

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    // Readout value for no signal. It lies far below any real level, so the reduction meter's -200
    // dB test screens it out.
    constexpr float silenceDb = -1000.0f;

    // Takes a channel's peak as a display value. The exchange keeps a value fed
    // between reading and clearing for the next update.
    float takeDisplayPeak (std::atomic<float>& peak, float curvePower) noexcept
    {
        // With curvePower 0.3, a peak of 0.5 becomes 0.5^0.3 ≈ 0.812.
        return std::pow (peak.exchange (0.0f, relaxed), curvePower);
    }

    void fallToward (std::atomic<float>& level, float displayPeak, float decayStep) noexcept
    {
        // The bar drops by at most decayStep per update, but never below the new peak or 0. With
        // level 0.5, step 0.01 and peak 0.2 it becomes 0.49; a peak of 0.6 lifts it straight to
        // 0.6.
        level.store (std::max ({ level.load (relaxed) - decayStep, 0.0f, displayPeak }), relaxed);
    }

    double toDecibels (double value, float curvePower) noexcept
    {
        // Undoes the display curve before converting, so 0.812 with power 0.3 returns to amplitude
        // 0.5, about -6.02 dB.
        return 20.0 * std::log10 (std::pow (value, 1.0 / (double) curvePower));
    }

    enum class OnExpiry { holdCurrent, drop };

    // Advances one channel's held value and returns the value the readout
    // uses. A new maximum restarts the hold; a counter already at 0 or below
    // keeps the held value until a later peak reaches it.
    float advanceHold (std::atomic<float>& heldPeak, std::atomic<std::int32_t>& holdCounter,
                       float displayPeak, std::int32_t holdTicks, OnExpiry onExpiry) noexcept
    {
        // Because the test is >=, a peak equal to the held one also restarts the count.
        if (displayPeak >= heldPeak.load (relaxed))
        {
            holdCounter.store (holdTicks, relaxed);
            heldPeak.store (displayPeak, relaxed);
            return displayPeak;
        }

        const auto counter = holdCounter.load (relaxed);

        if (counter <= 0)
            return heldPeak.load (relaxed);

        holdCounter.store (counter - 1, relaxed);

        // With holdTicks 80, the counter set by a new maximum reaches 0 on the 80th update after
        // it. That is about 1.28 s at the editor's 16 ms interval; only then does the branch below
        // run.
        if (counter - 1 > 0)
            return heldPeak.load (relaxed);

        // holdCurrent moves the held value to the current peak. drop clears it to 0, so the next
        // update's peak is a new maximum and restarts the hold.
        const float next = onExpiry == OnExpiry::holdCurrent ? std::max (displayPeak, 0.0f) : 0.0f;
        heldPeak.store (next, relaxed);
        return next;
    }

    // Takes both channels' peaks as display values, lets the bars fall toward
    // them and advances the held values; returns the values the readout uses.
    template <typename Meter>
    std::array<float, 2> advanceBarsAndHolds (Meter& meter, float curvePower, OnExpiry onExpiry) noexcept
    {
        // Loaded once, so both channels use the same settings within one update.
        const float step = meter.decayStep.load (relaxed);
        const float displayPeak[2] { takeDisplayPeak (meter.peak[0], curvePower),
                                     takeDisplayPeak (meter.peak[1], curvePower) };
        const auto ticks = meter.peakHoldTicks.load (relaxed);
        std::array<float, 2> shown {};

        for (int i = 0; i < 2; ++i)
        {
            fallToward (meter.level[i], displayPeak[i], step);
            shown[i] = advanceHold (meter.heldPeak[i], meter.holdCounter[i], displayPeak[i], ticks, onExpiry);
        }

        return shown;
    }
}

//==============================================================================
void VuMeter::configure (float fs) noexcept
{
    // At fs 48000 the weight is about 1.04e-5. The mean square then follows the signal with a time
    // constant of 1/weight = 2·fs frames, which is two seconds.
    const float weight = (1.0f / fs) * 0.5f;
    meanSquareWeight.store (weight, relaxed);
    meanSquareDecay.store (1.0f - weight, relaxed);

    peakHoldTicks.store (80, relaxed);
    decayStep.store (0.01f, relaxed);
    curvePower.store (0.3f, relaxed);
    // One unit in the last place above (10^(-8.5/20))^0.3: +8.5 dB fills the bar.
    scale.store (0x1.7dbdf6p-1f, relaxed);

    for (int i = 0; i < 2; ++i)
    {
        meanSquare[i].store (0.0f, relaxed);
        peak[i].store (0.0f, relaxed);
        level[i].store (0.0f, relaxed);
        heldPeak[i].store (0.0f, relaxed);
        // With heldPeak at 0, the first update's non-negative peak counts as a new maximum and
        // rewrites this counter anyway.
        holdCounter[i].store (1, relaxed);
    }

    // Set last. draw paints nothing for this meter until configure has run at least once.
    enabled.store (true, relaxed);
}

void VuMeter::update()
{
    // Recorded for columnsOf, which gives the left column 2 extra pixels until the first update.
    updated = true;

    const float power = curvePower.load (relaxed);
    const auto shown = advanceBarsAndHolds (*this, power, OnExpiry::holdCurrent);

    const float loudest = std::max (shown[0], shown[1]);
    // The louder channel's value drives the readout. Zero has no logarithm, so it reads as
    // silence.
    decibels = loudest > 0.0f ? (float) toDecibels (loudest, power) : silenceDb;

    for (int i = 0; i < 2; ++i)
        rms[i] = std::pow (std::sqrt (2.0f * meanSquare[i].load (relaxed)), power);

    repaint();
}

//==============================================================================
void VuMeterReduction::configure (float fs) noexcept
{
    // Three times the output meter's weight, so at 48000 Hz the time constant is fs/1.5 frames,
    // about 0.67 s. curvePower is not set here and keeps its default of 1.
    const float weight = (1.0f / fs) * 1.5f;
    meanSquareWeight.store (weight, relaxed);
    meanSquareDecay.store (1.0f - weight, relaxed);

    peakHoldTicks.store (60, relaxed);
    decayStep.store (0.03f, relaxed);

    for (int i = 0; i < 2; ++i)
    {
        peak[i].store (0.0f, relaxed);
        heldPeak[i].store (0.0f, relaxed);
    }
}

void VuMeterReduction::update()
{
    updated = true;

    const float power = curvePower.load (relaxed);
    const auto shown = advanceBarsAndHolds (*this, power, OnExpiry::drop);

    // The readout shows the gain still applied. A held reduction of 0.5 with power 1 leaves gain
    // 0.5, about -6.02 dB; a reduction of 1 or more reads as silence.
    const double remainingGain = 1.0 - (double) std::max (shown[0], shown[1]);
    decibels = remainingGain > 0.0 ? (float) toDecibels (remainingGain, power) : silenceDb;

    for (int i = 0; i < 2; ++i)
        rms[i] = std::pow (std::sqrt (meanSquare[i].load (relaxed)), power);

    repaint();
}
