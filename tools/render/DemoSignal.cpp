/*
 * Synthesises a two-channel test buffer sample by sample: a decaying thump at the start of each
 * 0.5 s beat, a noise burst decaying from each off-beat and a steady 220 Hz sine. The two channels
 * differ only in their noise draws. The fixed Random seed makes every call with the same rate and
 * length return the same samples.
 */
#include "render/DemoSignal.h"

#include <cmath>

namespace render
{
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds)
{
    const auto numSamples = juce::jmax (1, juce::roundToInt (sampleRate * seconds));
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random noise (0x42726e6b);

    const double beat = 0.5; // seconds
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = double (i) / sampleRate;
        const double sinceBeat = std::fmod (t, beat);
        const double sinceOffBeat = std::fmod (t + beat * 0.5, beat);

        // The phase is 2π·(55t + 40(1 − e^(−30t))/30), so the pitch falls from 95 Hz at the beat
        // toward 55 Hz.
        const double thump = 0.8 * std::exp (-sinceBeat * 12.0)
                             * std::sin (juce::MathConstants<double>::twoPi * (55.0 * sinceBeat + 40.0 * (1.0 - std::exp (-sinceBeat * 30.0)) / 30.0));
        const double hiss = 0.35 * std::exp (-sinceOffBeat * 40.0);
        const double tone = 0.08 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t);

        const auto left = float (thump + tone + hiss * (2.0 * noise.nextDouble() - 1.0));
        const auto right = float (thump + tone + hiss * (2.0 * noise.nextDouble() - 1.0));
        buffer.setSample (0, i, left);
        buffer.setSample (1, i, right);
    }

    return buffer;
}
} // namespace render
