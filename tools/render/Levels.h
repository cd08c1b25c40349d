#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

namespace render
{
/** Peak and RMS over every channel of a buffer, linear full-scale units. */
struct Levels
{
    double peak = 0.0;
    double rms = 0.0;

    static Levels of (const juce::AudioBuffer<float>& buffer)
    {
        Levels levels;
        double sum = 0.0;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const double x = buffer.getSample (ch, i);
                levels.peak = juce::jmax (levels.peak, std::abs (x));
                sum += x * x;
            }
        const auto count = double (buffer.getNumChannels()) * double (buffer.getNumSamples());
        levels.rms = count > 0.0 ? std::sqrt (sum / count) : 0.0;
        return levels;
    }

    /** One line: peak and RMS, linear and in dBFS. */
    juce::String describe() const
    {
        return "peak " + juce::String (peak, 6) + " (" + juce::String (juce::Decibels::gainToDecibels (peak), 2)
             + " dBFS)  rms " + juce::String (rms, 6) + " (" + juce::String (juce::Decibels::gainToDecibels (rms), 2)
             + " dBFS)";
    }
};
} // namespace render
