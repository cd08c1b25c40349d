#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <string>
#include <vector>

/** Text rule codes of AudioParameterFloatBrennik::displayType. */
namespace DisplayType
{
    enum : int
    {
        linear = 1,        // min + (max - min) x, decimals from the range
        percent = 2,       // 100 x as a whole number
        cubic = 3,         // min + (max - min) x^3, "OFF" at 0
        cubicGain10 = 4,   // 20 log10 (3.162278 x^3) dB, "OFF" at 0
        cubicGain18 = 5,   // 20 log10 (8 x^3) dB, "OFF" at 0
        frequency = 6,     // exponential min..max, kHz above 1000, period below 0.3
        logarithmic = 7,   // exponential min..max
        bipolar15 = 8,     // 15 x with a sign
        octaves = 9,       // 4.9 x^2 + 0.1
        modes = 10,        // the name of the mode slot
        signedLinear = 11, // min + (max - min) x with a sign
        ratio = 12,        // 1 / (1/min + sqrt (x) (1/max - 1/min))
        duration = 13      // exponential min..max seconds, as a time span
    };
}

/** A time span in seconds as a whole count of the largest unit that fits
    ("1 minute", "250 ms", "3 years"); smaller units are dropped. Values
    below one microsecond (and non-positive ones) give "0 micros". */
std::string formatDuration (double seconds);

namespace juce
{
namespace DisplayType = ::DisplayType;
using ::formatDuration;

/**
    A parameter whose JUCE value is always the normalised 0..1 value; the
    display range, unit, display type and mode names shape only its text.
    Users map the normalised value to physical units themselves.
*/
class AudioParameterFloatBrennik : public AudioParameterFloat
{
public:
    /** A continuous parameter. minValue/maxValue are the displayed values at
        0 and 1 (may be descending), defaultValue is normalised, unit is UTF-8
        of at most 19 bytes; an empty unit takes the display type's own. */
    AudioParameterFloatBrennik (String id, String parameterName, float minValue, float maxValue,
                                float defaultValue, int displayType, std::string unit);

    /** A mode parameter (display type 10) of numSteps slots, named by
        modeNames (slot 0 first; there may be fewer names than slots). */
    AudioParameterFloatBrennik (String id, String parameterName, float minValue, float maxValue,
                                int defaultIndex, std::vector<std::string> modeNames,
                                int numSteps);

    ~AudioParameterFloatBrennik() override;

    // JUCE's float parameter hides these; callers use them directly (the
    // normalised value, the default, the raw setter that notifies nobody).
    using AudioProcessorParameter::getValue;
    using AudioProcessorParameter::setValue;
    using AudioProcessorParameter::getDefaultValue;
    using AudioProcessorParameter::getText;

    /** The text of a normalised value by displayType; never shortened. */
    std::string formatValue (float normalisedValue) const;

    /** True when the value differs from the one recorded at the last poll that
        reported a change (true on the first call); a NaN on either side counts
        as unchanged. Audio thread only; inline, it runs once per frame. */
    bool hasChangedSinceLastPoll() noexcept
    {
        const float current = get();

        if (! (current < lastPolledValue || current > lastPolledValue))
            return false;

        lastPolledValue = current;
        return true;
    }

    /** The mode slot of a normalised value: roundf ((numSteps - 1) x) for a mode
        parameter with more than one slot, else 0. */
    int getModeIndexForValue (float normalisedValue) const noexcept;

    /** The mode slot of the current value. */
    int getModeIndex() const noexcept;

    /** A copy of the slot names (allocates). */
    std::vector<std::string> getModeNames() const;

    // Deliberately not JUCE's const getNumSteps(): hosts must keep seeing a
    // continuous parameter, so this one only serves the knob's set-up.
   #if defined (__clang__)
    #pragma clang diagnostic push
    #pragma clang diagnostic ignored "-Woverloaded-virtual"
   #endif
    /** The number of mode slots (0 for a ranged parameter). */
    int getNumSteps() noexcept { return numSteps; }
   #if defined (__clang__)
    #pragma clang diagnostic pop
   #endif

    /** The normalised default. */
    float getDefault() const noexcept { return defaultValue; }

    /** Replaces the unit text (UTF-8). */
    void setUnit (std::string text);

    int displayType = DisplayType::linear;
    float defaultValue = 0.0f;
    float lastPolledValue = -1e20f;
    int numSteps = 0;

    /** Display range; rewritten by the audio thread, read wherever text is made. */
    std::atomic<float> minValue { 0.0f };
    std::atomic<float> maxValue { 1.0f };

    std::vector<std::string> modeNames;
    String unit;

private:
    std::string formatLinear (float x, float minV, float maxV, const char* unitText) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioParameterFloatBrennik)
};

} // namespace juce
