/*
 * Smooths a stereo control value in two stages: a Butterworth low-pass, redesigned per channel
 * when its cutoff moves, then a slew limiter. setCutoff() only records the values, and
 * processStereo() designs and filters them.
 */
#include "engine/SmoothingFilter.h"
#include <algorithm>
#include <cmath>

namespace
{
    constexpr double redesignThresholdHz = 0.01;
    constexpr double unlimitedSlew = 1.0e20;

    // Moves at most step towards target without overshooting: from 0 towards 1 with step 0.3, it
    // gives 0.3.
    double slewToward (double current, double target, double step) noexcept
    {
        if (current < target)
            return std::min (current + step, target);

        if (current > target)
            return std::max (current - step, target);

        return current;
    }
}

void SmoothingFilter::setCutoff (double newCutoff, double newRate) noexcept
{
    cutoff = newCutoff;
    rate = newRate;
    // Just under half the rate, so the design cutoff stays below Nyquist.
    cutoffLimit = rate * 0.499f;
}

void SmoothingFilter::processStereo (double& left, double& right) noexcept
{
    const double effectiveCutoff = std::min (cutoff, cutoffLimit);

    for (int ch = 0; ch < 2; ++ch)
    {
        // A channel is redesigned on the first call, after a reset request, or when the cutoff
        // moves by more than 0.01 Hz.
        if (callCount == 0 || resetPending
            || std::abs (effectiveCutoff - lastDesignedCutoff[ch]) > redesignThresholdHz)
        {
            if (resetPending)
            {
                // The sections and their state are cleared only on a reset; a plain cutoff change
                // keeps the filter's running state.
                sections[ch] = {};
                sectionState[ch] = {};
            }

            lastDesignedCutoff[ch] = effectiveCutoff;
            designButterworthLowPass (effectiveCutoff, 1.0 / rate, order, sections[ch], sectionCount[ch]);
        }
    }

    ++callCount;
    resetPending = false;

    if (rampCallsLeft > 0)
    {
        const auto n = --rampCallsLeft;
        // The step shrinks as the countdown falls; on the last ramp call it becomes unlimited, so
        // the output then follows the filter directly.
        const double step = n == 0 ? unlimitedSlew : (double) n * rampFactor / (rate * rate);
        slewStep[0] = slewStep[1] = step;
    }

    double* values[2] { &left, &right };

    for (int ch = 0; ch < 2; ++ch)
    {
        const double filtered = processButterworthSections (*values[ch], sectionCount[ch],
                                                            sections[ch], sectionState[ch]);
        smoothedValue[ch] = slewToward (smoothedValue[ch], filtered, slewStep[ch]);
        *values[ch] = smoothedValue[ch];
    }
}
