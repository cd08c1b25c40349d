#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <cmath>

namespace juce
{

/**
    JUCE's switch parameter, except that a not-a-number from the host keeps
    the value it had. JUCE's VST2 and VST3 wrappers pass a host's NaN on, and
    AudioParameterBool's private setter stores whatever it gets; the change
    hook that follows every store puts the last number back, so a NaN never
    stays in the parameter, in the engine's view of it or in a saved state.
*/
class AudioParameterBoolBrennik : public AudioParameterBool
{
public:
    AudioParameterBoolBrennik (const ParameterID& id, const String& parameterName, bool defaultOn)
        : AudioParameterBool (id, parameterName, defaultOn, AudioParameterBoolAttributes()),
          lastNumber (defaultOn ? 1.0f : 0.0f)
    {
    }

protected:
    void valueChanged (bool) override
    {
        auto& parameter = static_cast<AudioProcessorParameter&> (*this); // JUCE's setter is private here
        const float stored = parameter.getValue();

        if (std::isnan (stored))
            parameter.setValue (lastNumber.load (std::memory_order_relaxed)); // comes back here with a number
        else
            lastNumber.store (stored, std::memory_order_relaxed);
    }

private:
    std::atomic<float> lastNumber;
};

} // namespace juce
