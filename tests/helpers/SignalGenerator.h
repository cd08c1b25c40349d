#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>

namespace testhelpers
{

/** A stereo (or mono) buffer of a sine at the given frequency and peak
    amplitude; the right channel is scaled by rightScale. */
inline juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double sampleRate,
                                          double frequency, float amplitude, float rightScale = 1.0f)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
        buffer.setSample (0, i, v);

        if (numChannels > 1)
            buffer.setSample (1, i, v * rightScale);
    }

    return buffer;
}

/** Uniform white noise in [-amplitude, amplitude], the same for every seed. */
inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float amplitude, juce::int64 seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

/** The buffers one after the other (same channel count). */
inline juce::AudioBuffer<float> concatenate (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& second)
{
    juce::AudioBuffer<float> result (first.getNumChannels(), first.getNumSamples() + second.getNumSamples());

    for (int ch = 0; ch < result.getNumChannels(); ++ch)
    {
        result.copyFrom (ch, 0, first, ch, 0, first.getNumSamples());
        result.copyFrom (ch, first.getNumSamples(), second, ch, 0, second.getNumSamples());
    }

    return result;
}

} // namespace testhelpers
