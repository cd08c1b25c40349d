/*
 * Tests for the processor's published face, without running audio through the kernel: the fourteen
 * parameters in host order with their ids, names, defaults, ranges and display types; the fixed
 * answers the processor gives to JUCE; its single program; the bus layouts it accepts;
 * prepareToPlay; and how the extreme switch rewrites ranges and texts. parameterTable is the
 * expected data, and each row's index is the parameter's host index. The extreme test runs short
 * silent blocks after each switch before it reads the rewritten ranges.
 */
#include <gtest/gtest.h>
#include "helpers/ProcessorHarness.h"

using testhelpers::InspectableProcessor;
using testhelpers::ProcessorHarness;

namespace
{
// One expected parameter. The range, displayType and unit fields are checked only for rows that
// are not switches; switch rows hold zeros there.
struct ParameterRow
{
    const char* id;
    const char* name;
    bool isSwitch;
    float defaultValue;    // normalised
    // Compared exactly as listed. The sensitivity rows run from +10 at 0 to -10 at 1, so 0.5 reads
    // 0.0 dB.
    float minValue, maxValue;
    int displayType;
    const char* unit;
};

// The host index of each parameter is its row: it must never change.
const ParameterRow parameterTable[] = {
    { "cmp_mode", "Compressor mode", false, 1.0f / 9.0f, 0.0f, 1.0f, DisplayType::modes, "" },
    { "thresh", "Threshold", false, 0.8f, -40.0f, 10.0f, DisplayType::signedLinear, "dB" },
    { "ratio", "Ratio", false, 1.0f, 1.0f, 40.0f, DisplayType::ratio, ":1" },
    { "attack", "Attack", false, 0.5f, 0.001001f, 0.5001f, DisplayType::duration, "ms" },
    { "release", "Release", false, 0.5f, 0.002001f, 2.0001f, DisplayType::duration, "ms" },
    { "sensbass", "Sensitivity bass", false, 0.5f, 16.0f, 630.0f, DisplayType::frequency, "Hz" },
    { "senslow", "Sensitivity lows", false, 0.5f, 10.0f, -10.0f, DisplayType::signedLinear, "dB" },
    { "sensmid", "Sensitivity mids", false, 0.5f, 10.0f, -10.0f, DisplayType::signedLinear, "dB" },
    { "senshigh", "Sensitivity highs", false, 0.5f, 10.0f, -10.0f, DisplayType::signedLinear, "dB" },
    { "output", "Output gain", false, 0.5f, 0.0f, 1.0f, DisplayType::cubicGain18, "dB" },
    { "link", "Stereo link", true, 1.0f, 0, 0, 0, "" },
    { "limiter", "Output limiter", true, 0.0f, 0, 0, 0, "" },
    { "listen", "Listen sidechain", true, 0.0f, 0, 0, 0, "" },
    { "extreme", "Extreme mode", true, 0.0f, 0, 0, 0, "" },
};
} // namespace

// Threshold's default 0.8 on its -40 to +10 range gives -40 + 0.8 * 50 = 0 dB, the neutral text
// that the default-text test reads.
TEST (EngineProcessor, PublishesTheFourteenParametersInOrderWithTheirDefaults)
{
    InspectableProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 14);

    for (int i = 0; i < 14; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        // Every parameter must carry an id. Switches must be AudioParameterBool and all the others
        // AudioParameterFloatBrennik, whose ranges are read back below.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), juce::String (row.id));
        EXPECT_EQ (params[i]->getName (100), juce::String (row.name));
        EXPECT_FLOAT_EQ (params[i]->getDefaultValue(), row.defaultValue);
        EXPECT_FLOAT_EQ (params[i]->getValue(), row.defaultValue);
        EXPECT_EQ (withId->getVersionHint(), 0);

        if (row.isSwitch)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (params[i]), nullptr);
            continue;
        }

        auto* own = dynamic_cast<juce::AudioParameterFloatBrennik*> (params[i]);
        ASSERT_NE (own, nullptr);
        EXPECT_EQ (own->minValue.load(), row.minValue);
        EXPECT_EQ (own->maxValue.load(), row.maxValue);
        EXPECT_EQ (own->displayType, row.displayType);
        EXPECT_EQ (own->unit, juce::String (row.unit));
    }
}

TEST (EngineProcessor, MemberPointersMatchTheParameterRows)
{
    InspectableProcessor p;
    const juce::AudioProcessorParameter* expected[] = {
        p.modeParam, p.thresholdParam, p.ratioParam, p.attackParam, p.releaseParam,
        p.sensBassParam, p.sensLowsParam, p.sensMidsParam, p.sensHighsParam, p.outputParam,
        p.linkParam, p.limiterParam, p.listenParam, p.extremeParam
    };

    // The member pointers must be the same objects, in the same order, as the host list.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (p.getParameters()[i], expected[i]) << parameterTable[i].id;
}

TEST (EngineProcessor, ModeParameterNamesItsFirstTwoStepsOnly)
{
    InspectableProcessor p;
    // Ten steps cover modes 0 to 9, so step k sits at k/9. The mode default of 1/9 is step 1,
    // "Hard".
    EXPECT_EQ (p.modeParam->getNumSteps(), 10);
    EXPECT_EQ (p.modeParam->getModeNames(), (std::vector<std::string> { "Soft", "Hard" }));
    EXPECT_EQ (p.modeParam->getText (0.0f, 100), "Soft");
    EXPECT_EQ (p.modeParam->getText (1.0f / 9.0f, 100), "Hard");
    // Steps from 2 upward have no name and read as an empty text.
    EXPECT_EQ (p.modeParam->getText (2.0f / 9.0f, 100), "");
}

TEST (EngineProcessor, DefaultTextsReadAsTheirNeutralValues)
{
    InspectableProcessor p;
    EXPECT_EQ (p.thresholdParam->getText (0.8f, 100), "  0 dB");
    EXPECT_EQ (p.sensLowsParam->getText (0.5f, 100), "  0.0 dB");
    EXPECT_EQ (p.outputParam->getText (0.5f, 100), "+0.0 dB");
    // Ratio's default is the top of its range, 1.0 normalised, which reads 40:1.
    EXPECT_EQ (p.ratioParam->getText (1.0f, 100), "40:1");
}

TEST (EngineProcessor, AnswersJucesFixedQuestions)
{
    InspectableProcessor p;
    EXPECT_EQ (p.getName(), "Brennik Morvek Compressor");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (EngineProcessor, HasOneUnnamedProgramThatCannotChange)
{
    InspectableProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    // Selecting program 3 is ignored, and the current program stays 0.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.changeProgramName (0, "Renamed");

    // Renaming is ignored, and every index, including 1 and 5 beyond the single program, reads an
    // empty name.
    for (int index : { 0, 1, 5 })
        EXPECT_TRUE (p.getProgramName (index).isEmpty()) << index;
}

TEST (EngineProcessor, SupportsMatchingMonoOrStereoMainBusesOnly)
{
    using Set = juce::AudioChannelSet;
    const Set none;

    struct Case
    {
        Set input, output;
        bool withInput, withOutput, secondOutput;
        bool expected;
        const char* reason;
    };

    // Accepted only where input and output are the same mono or stereo set. An extra 7.1 output
    // bus is ignored, because only the main buses count.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true, true, false, true, "stereo to stereo" },
        { Set::mono(), Set::mono(), true, true, false, true, "mono to mono" },
        { Set::mono(), Set::stereo(), true, true, false, false, "mono in, stereo out" },
        { Set::stereo(), Set::mono(), true, true, false, false, "stereo in, mono out" },
        { none, Set::stereo(), true, true, false, false, "disabled input" },
        { Set::stereo(), Set::stereo(), false, true, false, false, "no input bus" },
        { Set::stereo(), Set::stereo(), true, false, false, false, "no output bus" },
        { Set::create5point1(), Set::create5point1(), true, true, false, false, "5.1" },
        { Set::stereo(), Set::stereo(), true, true, true, true, "a second output bus is ignored" },
    };

    InspectableProcessor p;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;

        if (c.withInput)
            layout.inputBuses.add (c.input);

        if (c.withOutput)
            layout.outputBuses.add (c.output);

        if (c.secondOutput)
            layout.outputBuses.add (Set::create7point1());

        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.expected) << c.reason;
    }
}

TEST (EngineProcessor, PrepareToPlaySelectsFactorFourAndRequestsAnUpdateWhateverItIsGiven)
{
    const std::pair<double, int> calls[] = { { 44100.0, 512 }, { 192000.0, 4096 } };

    for (auto [rate, blockSize] : calls)
    {
        // The third argument leaves the harness unprepared, so oversamplingFactor starts at 1
        // here.
        ProcessorHarness h (48000.0, 2, false);
        EXPECT_EQ (h.processor.oversamplingFactor, 1);
        h.processSilence (64); // lets the start-up updates run out
        ASSERT_FALSE (h.processor.needsUpdate.load());

        // Whatever rate and block size are given, the factor becomes 4 and an update is requested.
        h.processor.prepareToPlay (rate, blockSize);
        EXPECT_EQ (h.processor.oversamplingFactor, 4) << rate;
        EXPECT_TRUE (h.processor.needsUpdate.load()) << rate;
    }
}

TEST (EngineProcessor, ExtremeSwitchRewritesTheDisplayRangesAndTexts)
{
    struct Case
    {
        const char* id;
        float x;
        const char* textOff;
        const char* textOn;
    };

    // Only the ends and the midpoint are checked. Extreme lowers attack and release minima and
    // doubles the sensitivity spans, while the maxima and the midpoint read the same in both
    // settings.
    const Case cases[] = {
        { "attack", 0.0f, "1 ms", "50 micros" },
        { "attack", 1.0f, "500 ms", "500 ms" },
        { "release", 0.0f, "2 ms", "200 micros" },
        { "release", 1.0f, "2 sec", "2 sec" },
        { "senslow", 0.0f, "+10.0 dB", "+20.0 dB" },
        { "sensmid", 1.0f, "-10.0 dB", "-20.0 dB" },
        { "senshigh", 0.0f, "+10.0 dB", "+20.0 dB" },
        { "senshigh", 0.5f, "  0.0 dB", "  0.0 dB" },
    };

    ProcessorHarness h (48000.0);
    auto textsMatch = [&] (bool on)
    {
        for (const auto& c : cases)
            EXPECT_EQ (h.parameter (c.id).getText (c.x, 100), on ? c.textOn : c.textOff)
                << c.id << " at " << c.x << (on ? ", extreme on" : ", extreme off");
    };

    h.processSilence (16);
    textsMatch (false);

    h.set ("extreme", 1.0f);
    // The ranges are checked only after a short silent run, once the switch has been processed.
    h.processSilence (16);
    // Extreme lowers attack's minimum from 1 ms to 50 µs, release's from 2 ms to 200 µs, and
    // widens the mids' maximum from -10 to -20 dB.
    EXPECT_EQ (h.processor.attackParam->minValue.load(), 0.00005001f);
    EXPECT_EQ (h.processor.releaseParam->minValue.load(), 0.0002001f);
    EXPECT_EQ (h.processor.sensMidsParam->maxValue.load(), -20.0f);
    textsMatch (true);

    h.set ("extreme", 0.0f);
    h.processSilence (16);
    // Switching extreme off restores the original minima and maxima exactly.
    EXPECT_EQ (h.processor.attackParam->minValue.load(), 0.001001f);
    EXPECT_EQ (h.processor.sensMidsParam->maxValue.load(), -10.0f);
    textsMatch (false);
}
