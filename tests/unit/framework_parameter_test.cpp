/*
 * Checks the framework's float and bool parameters: normalised defaults, mode lists and mode
 * indices, default units per display type, polling for changes, host text, a rewritable display
 * range and the rejection of NaN. ranged builds a parameter with a display range of 0 to 10 whose
 * default is given already normalised, and modes builds one whose default comes from a slot index
 * together with a list of names. Host-facing storage is always the normalised 0 to 1 value, while
 * minValue and maxValue affect only how it is displayed.
 */
#include "framework/AudioParameterBoolBrennik.h"
#include "framework/AudioParameterFloatBrennik.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using juce::AudioParameterFloatBrennik;

namespace
{
    std::unique_ptr<AudioParameterFloatBrennik> ranged (float defaultValue, int type = DisplayType::linear,
                                                        std::string unit = {})
    {
        // The default is passed already normalised: 0.8 is stored as 0.8, not as 0.8 of the 0 to
        // 10 range.
        return std::make_unique<AudioParameterFloatBrennik> ("p", "Param", 0.0f, 10.0f, defaultValue, type, unit);
    }

    std::unique_ptr<AudioParameterFloatBrennik> modes (int defaultIndex, int numSteps,
                                                       std::vector<std::string> names = { "Soft", "Hard" })
    {
        // The default index is turned into a normalised value as index / (numSteps - 1).
        return std::make_unique<AudioParameterFloatBrennik> ("m", "Mode", 0.0f, 1.0f, defaultIndex, names, numSteps);
    }
}

TEST (FrameworkParameter, RangedParameterIsNormalisedWithItsDefault)
{
    auto p = ranged (0.8f);

    EXPECT_EQ (p->getDefaultValue(), 0.8f);
    EXPECT_EQ (p->getDefault(), 0.8f);
    EXPECT_EQ (p->getValue(), 0.8f);
    EXPECT_EQ (p->get(), 0.8f) << "the stored value is the normalised value";
    EXPECT_EQ (p->getNormalisableRange().start, 0.0f);
    EXPECT_EQ (p->getNormalisableRange().end, 1.0f);
    EXPECT_EQ (p->getNormalisableRange().interval, 0.0f);
    EXPECT_EQ (p->getNumSteps(), 0);
    EXPECT_EQ (p->minValue, 0.0f);
    // The display range stays in minValue and maxValue, apart from the 0 to 1 normalisable range.
    EXPECT_EQ (p->maxValue, 10.0f);
    EXPECT_EQ (p->paramID, "p");
    EXPECT_EQ (p->getName (100), "Param");
    EXPECT_EQ (p->getLabel(), "");
}

TEST (FrameworkParameter, ModeListDefaultsFromTheDefaultIndex)
{
    struct Case { int defaultIndex, numSteps; float expected; const char* why; };
    const Case cases[] = {
        { 1, 10, 1.0f / 9.0f, "index over steps minus one, in single precision" },
        { 3, 1, 0.0f, "one slot: always 0" },
        { 3, 0, 0.0f, "no slots: always 0" },
        { 0, 2, 0.0f, "first slot" },
        { 1, 2, 1.0f, "last slot" },
    };

    for (const auto& c : cases)
    {
        auto p = modes (c.defaultIndex, c.numSteps);
        EXPECT_EQ (p->getDefaultValue(), c.expected) << c.why;
        EXPECT_EQ (p->getValue(), c.expected) << c.why;
        EXPECT_EQ (p->displayType, DisplayType::modes) << c.why;
        EXPECT_EQ (p->unit, "") << c.why;
    }
}

TEST (FrameworkParameter, ModeListKeepsStepsAndNamesApart)
{
    auto p = modes (1, 10);

    EXPECT_EQ (p->getNumSteps(), 10);
    // The step count and the names are separate, so ten steps can sit alongside only two names.
    EXPECT_EQ (p->getModeNames(), (std::vector<std::string> { "Soft", "Hard" }));
    EXPECT_FALSE (p->isDiscrete()) << "hosts see a continuous parameter";
    const juce::AudioProcessorParameter& asJuce = *p;
    // Called through the JUCE base class, getNumSteps gives JUCE's default count rather than 10,
    // so hosts do not see the mode steps.
    EXPECT_EQ (asJuce.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
    EXPECT_EQ (p->getModeIndex(), 1);
}

TEST (FrameworkParameter, ModeIndexForValue)
{
    struct Case { int numSteps; float value; int expected; const char* why; };
    const Case cases[] = {
        { 10, 0.5f, 5, "4.5 rounds away from zero" },
        { 10, 0.0f, 0, "first slot" },
        { 10, 1.0f, 9, "last slot" },
        { 10, 0.05f, 0, "0.45 rounds down" },
        { 10, 0.06f, 1, "0.54 rounds up" },
        { 1, 0.9f, 0, "a single slot is always slot 0" },
        { 0, 0.9f, 0, "no slots is always slot 0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (modes (0, c.numSteps)->getModeIndexForValue (c.value), c.expected) << c.why;

    auto plain = ranged (0.5f);
    for (float v : { 0.0f, 0.5f, 1.0f })
        EXPECT_EQ (plain->getModeIndexForValue (v), 0) << "a ranged parameter has no modes";

    auto noSteps = modes (0, 1);
    // Even a value set through the host path yields slot 0 when there is only one slot.
    noSteps->setValueNotifyingHost (0.9f);
    EXPECT_EQ (noSteps->getModeIndex(), 0);
}

TEST (FrameworkParameter, UnitFollowsTheDisplayTypeWhenNoneIsGiven)
{
    struct Case { int type; const char* expected; };
    // Only types 2, 4, 5, 6, 9 and 12 get a default unit; the others, including 0 and 14 on either
    // side, get none.
    const Case cases[] = {
        { 1, "" }, { 2, "%" }, { 3, "" }, { 4, "dB" }, { 5, "dB" }, { 6, "Hz" }, { 7, "" },
        { 8, "" }, { 9, "oct" }, { 10, "" }, { 11, "" }, { 12, ":1" }, { 13, "" }, { 0, "" }, { 14, "" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ranged (0.5f, c.type)->unit, c.expected) << "display type " << c.type;
        // A unit passed to the constructor replaces the default for every display type.
        EXPECT_EQ (ranged (0.5f, c.type, "ms")->unit, "ms") << "a given unit wins, type " << c.type;
    }
}

TEST (FrameworkParameter, RangedParameterWithModeTypeHasNoNames)
{
    auto p = ranged (0.5f, DisplayType::modes);

    for (float v : { 0.0f, 0.5f, 1.0f })
        EXPECT_EQ (p->formatValue (v), "Modes not set!");
}

TEST (FrameworkParameter, PollReportsEachChangeOnce)
{
    auto p = ranged (0.25f);

    // The first poll always reports a change, which lets the first reader pick up the initial
    // value.
    EXPECT_TRUE (p->hasChangedSinceLastPoll()) << "first poll after construction";
    EXPECT_FALSE (p->hasChangedSinceLastPoll());

    p->setValueNotifyingHost (0.75f);
    EXPECT_TRUE (p->hasChangedSinceLastPoll());
    EXPECT_FALSE (p->hasChangedSinceLastPoll());
    // The poll records the value it reported, and later polls compare against that value.
    EXPECT_EQ (p->lastPolledValue, 0.75f);
}

TEST (FrameworkParameter, HostTextIsFormatValueWhateverTheMaximumLength)
{
    auto p = std::make_unique<AudioParameterFloatBrennik> ("t", "Threshold", -40.0f, 10.0f, 0.8f,
                                                           DisplayType::signedLinear, "dB");

    for (int maximumLength : { 2, 8, 1024 })
        EXPECT_EQ (p->getText (0.0f, maximumLength), "-40 dB") << "length " << maximumLength;

    // The current 0.8 maps to -40 + 0.8 · 50 = 0, formatted as "  0 dB" with leading spaces.
    EXPECT_EQ (p->getCurrentValueAsText(), "  0 dB");
}

TEST (FrameworkParameter, DisplayRangeCanBeRewrittenAndReadBack)
{
    auto p = std::make_unique<AudioParameterFloatBrennik> ("a", "Attack", 0.001001f, 0.5001f, 0.5f,
                                                           DisplayType::duration, "ms");
    EXPECT_EQ (p->formatValue (1.0f), "500 ms");

    // minValue and maxValue can be changed after construction, and formatValue reads the new
    // values; normalised 1 then shows the new maximum.
    p->minValue = 0.0001f;
    p->maxValue = 2.0f;
    const float readBack = p->maxValue;

    EXPECT_EQ (readBack, 2.0f);
    EXPECT_EQ (p->formatValue (1.0f), "2 sec");
}

TEST (FrameworkParameter, NotANumberKeepsTheCurrentValue)
{
    // JUCE's VST2 and VST3 wrappers pass a host's NaN straight to the parameter.
    const float quiet = std::numeric_limits<float>::quiet_NaN();
    const float signalling = std::numeric_limits<float>::signaling_NaN();

    struct Case { const char* path; std::function<void (AudioParameterFloatBrennik&)> send; };
    const Case cases[] = {
        { "setValue, as the wrappers' process path reaches it",
          [=] (AudioParameterFloatBrennik& p) { static_cast<juce::AudioProcessorParameter&> (p).setValue (quiet); } },
        { "setValueNotifyingHost, as the wrappers' controller paths call it",
          [=] (AudioParameterFloatBrennik& p) { p.setValueNotifyingHost (quiet); } },
        { "a negative NaN", [=] (AudioParameterFloatBrennik& p) { p.setValue (-quiet); } },
        { "a signalling NaN", [=] (AudioParameterFloatBrennik& p) { p.setValue (signalling); } },
        { "assignment of a real value",
          [=] (AudioParameterFloatBrennik& p) { static_cast<juce::AudioParameterFloat&> (p) = quiet; } },
    };

    for (const auto& c : cases)
    {
        auto p = ranged (0.8f);
        // A real value is stored first so there is a known value that the NaN must leave in place.
        p->setValue (0.3f);
        c.send (*p);

        EXPECT_EQ (p->getValue(), 0.3f) << c.path;
        EXPECT_EQ (p->get(), 0.3f) << c.path;

        // NaN must not lock the parameter, so an ordinary value sent afterwards still takes
        // effect.
        p->setValue (0.6f);
        EXPECT_EQ (p->getValue(), 0.6f) << c.path << ": a number after the NaN is stored";
    }
}

TEST (FrameworkParameter, NotANumberKeepsASwitchAsItWas)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { bool defaultOn; float before; const char* why; };
    const Case cases[] = {
        { true, 1.0f, "on stays on" },
        { true, 0.0f, "off stays off, whatever the default" },
        { false, 1.0f, "on stays on, whatever the default" },
        { false, 0.0f, "off stays off" },
    };

    for (const auto& c : cases)
    {
        // { "sw", 0 } is a JUCE ParameterID with a version hint of 0.
        juce::AudioParameterBoolBrennik p ({ "sw", 0 }, "Switch", c.defaultOn);
        auto& parameter = static_cast<juce::AudioProcessorParameter&> (p);
        parameter.setValue (c.before);

        parameter.setValue (nan);             // the wrappers' process path
        EXPECT_EQ (parameter.getValue(), c.before) << c.why;
        p.setValueNotifyingHost (nan);        // the controller paths
        EXPECT_EQ (parameter.getValue(), c.before) << c.why;
        // get() reports on for stored values of 0.5 and above, so the switch state matches the
        // value it kept.
        EXPECT_EQ (p.get(), c.before >= 0.5f) << c.why;

        parameter.setValue (1.0f - c.before);
        EXPECT_EQ (parameter.getValue(), 1.0f - c.before) << c.why << ": a number after the NaN is stored";
    }
}
