#include "framework/AudioParameterFloatBrennik.h"
#include <climits>
#include <cmath>

namespace juce
{

namespace
{
    float defaultForModeIndex (int defaultIndex, int steps) noexcept
    {
        return steps > 1 ? (float) defaultIndex / (float) (steps - 1) : 0.0f;
    }

    /** The unit a display type shows when the creator gives none. */
    std::string unitForDisplayType (int type)
    {
        switch (type)
        {
            case DisplayType::percent:     return "%";
            case DisplayType::cubicGain10:
            case DisplayType::cubicGain18: return "dB";
            case DisplayType::frequency:   return "Hz";
            case DisplayType::octaves:     return "oct";
            case DisplayType::ratio:       return ":1";
            default:                       return {};
        }
    }

    /** JUCE's 0..1 range with identity mapping, except that a NaN (which JUCE's
        VST2 and VST3 wrappers pass through from the host) maps to the value
        already stored: every setter goes through this conversion, so a NaN
        never reaches the DSP or a saved state. */
    NormalisableRange<float> normalisedRange (const AudioParameterFloatBrennik* parameter)
    {
        return NormalisableRange<float> (
            0.0f, 1.0f,
            [parameter] (float, float, float proportion) { return std::isnan (proportion) ? parameter->get() : proportion; },
            [] (float, float, float value) { return value; });
    }

    AudioParameterFloatAttributes textAttributes (const AudioParameterFloatBrennik* parameter)
    {
        // JUCE's maximum length is ignored on purpose: texts are never shortened.
        return AudioParameterFloatAttributes().withStringFromValueFunction (
            [parameter] (float value, int) { return String::fromUTF8 (parameter->formatValue (value).c_str()); });
    }
}

//==============================================================================
AudioParameterFloatBrennik::AudioParameterFloatBrennik (String id, String parameterName, float minimum, float maximum,
                                                        float normalisedDefault, int type, std::string unitText)
    : AudioParameterFloat (ParameterID (id, 0), parameterName, normalisedRange (this),
                           normalisedDefault, textAttributes (this))
{
    displayType = type;
    minValue = minimum;
    maxValue = maximum;
    numSteps = 0;
    setUnit (unitText.empty() ? unitForDisplayType (type) : unitText);

    static_cast<AudioProcessorParameter&> (*this).setValue (normalisedDefault); // JUCE's setter
    sendValueChangedMessageToListeners (normalisedDefault);
    defaultValue = normalisedDefault;
}

AudioParameterFloatBrennik::AudioParameterFloatBrennik (String id, String parameterName, float minimum, float maximum,
                                                        int defaultIndex, std::vector<std::string> names, int steps)
    : AudioParameterFloat (ParameterID (id, 0), parameterName, normalisedRange (this),
                           defaultForModeIndex (defaultIndex, steps), textAttributes (this))
{
    const float normalisedDefault = defaultForModeIndex (defaultIndex, steps);

    displayType = DisplayType::modes;
    minValue = minimum;
    maxValue = maximum;
    numSteps = steps;
    modeNames = std::move (names);

    static_cast<AudioProcessorParameter&> (*this).setValue (normalisedDefault); // JUCE's setter
    sendValueChangedMessageToListeners (normalisedDefault);
    defaultValue = normalisedDefault;
}

AudioParameterFloatBrennik::~AudioParameterFloatBrennik() = default;

//==============================================================================
int AudioParameterFloatBrennik::getModeIndexForValue (float normalisedValue) const noexcept
{
    if (displayType != DisplayType::modes || numSteps <= 1)
        return 0;

    const float slot = std::roundf ((float) (numSteps - 1) * normalisedValue);

    // NaN or out-of-range values would not convert to int.
    if (! (slot >= (float) INT_MIN && slot < (float) INT_MAX))
        return 0;

    return (int) slot;
}

int AudioParameterFloatBrennik::getModeIndex() const noexcept
{
    return getModeIndexForValue (get());
}

std::vector<std::string> AudioParameterFloatBrennik::getModeNames() const
{
    return modeNames;
}

void AudioParameterFloatBrennik::setUnit (std::string text)
{
    unit = String::fromUTF8 (text.c_str());
}

} // namespace juce
