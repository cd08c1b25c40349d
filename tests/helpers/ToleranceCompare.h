#pragma once

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>

namespace testhelpers
{

/** Passes when |actual - expected| <= relative * |expected| (+ absolute). */
inline ::testing::AssertionResult nearRelative (double actual, double expected, double relative, double absolute = 0.0)
{
    const double allowed = relative * std::abs (expected) + absolute;

    if (std::abs (actual - expected) <= allowed)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual << " differs from " << expected << " by more than " << allowed;
}

/** Largest |sample| of the buffer from a sample index on, over all channels. */
inline float peakFrom (const juce::AudioBuffer<float>& buffer, int startSample = 0)
{
    float peak = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = startSample; i < buffer.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (buffer.getSample (ch, i)));

    return peak;
}

/** True when every sample is finite. */
inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

/** True when both buffers hold the same bits. */
inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

} // namespace testhelpers
