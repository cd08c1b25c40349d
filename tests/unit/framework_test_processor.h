/*
 * Builds a processor on the AudioProcessorBrennik base that carries the plug-in's parameter set,
 * so tests can run blocks through processBlock and see what the base's block loop does. The
 * overrides log each call the base makes. updateParameters logs the frame count at which it ran,
 * and processStereoSample counts each frame, can store it, and scales it by gain. beginBlock logs
 * block sizes, and parameterValueChanged counts calls before passing them to the base. The
 * using-declarations republish base members in the public section so tests can assert on them.
 * LatencyReportCounter is a processor listener that counts only notifications flagged as latency
 * changes.
 */
#pragma once
#include "framework/AudioParameterFloatBrennik.h"
#include "framework/AudioProcessorBrennik.h"
#include <functional>
#include <limits>
#include <vector>

/** A processor on the framework base that records what the block loop hands
    it and exposes the base's state to the tests. Its parameters carry the
    plug-in's real IDs, kinds and defaults, so its saved state has the
    plug-in's layout. */
class FrameworkTestProcessor : public juce::AudioProcessorBrennik
{
public:
    /* Each layout builds both buses with the third argument true, so they start enabled; the
       constructor defaults to the stereo one. */
    static BusesProperties stereoBuses()
    {
        return BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }

    static BusesProperties monoBuses()
    {
        return BusesProperties().withInput ("Input", juce::AudioChannelSet::mono(), true)
                                .withOutput ("Output", juce::AudioChannelSet::mono(), true);
    }

    static BusesProperties monoInStereoOutBuses()
    {
        return BusesProperties().withInput ("Input", juce::AudioChannelSet::mono(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }

    explicit FrameworkTestProcessor (const BusesProperties& buses = stereoBuses())
        : AudioProcessorBrennik (buses)
    {
        using Param = juce::AudioParameterFloatBrennik;
        /* The pointer is kept in modeParam while addParameter hands ownership to the processor.
           The default 1 is a slot index: the knob tests expect it as 1/9 normalised, which is one
           step on a ten-slot grid. */
        addParameter (modeParam = new Param ("cmp_mode", "Compressor mode", 0.0f, 1.0f, 1, { "Soft", "Hard" }, 10));
        /* Defaults of the continuous parameters are normalised 0..1 values, not values in the
           unit. For example, 0.8 of -40..10 dB is -40 + 0.8 x 50 = 0 dB. */
        addParameter (new Param ("thresh", "Threshold", -40.0f, 10.0f, 0.8f, DisplayType::signedLinear, "dB"));
        addParameter (new Param ("ratio", "Ratio", 1.0f, 40.0f, 1.0f, DisplayType::ratio, ":1"));
        /* Bounds are in seconds, so 0.001001..0.5001 is about 1 ms to 500 ms. */
        addParameter (new Param ("attack", "Attack", 0.001001f, 0.5001f, 0.5f, DisplayType::duration, "ms"));
        addParameter (new Param ("release", "Release", 0.002001f, 2.0001f, 0.5f, DisplayType::duration, "ms"));
        addParameter (new Param ("sensbass", "Sensitivity bass", 16.0f, 630.0f, 0.5f, DisplayType::frequency, "Hz"));
        /* Minimum above maximum: the three sensitivity bands have a falling range. */
        addParameter (new Param ("senslow", "Sensitivity lows", 10.0f, -10.0f, 0.5f, DisplayType::signedLinear, "dB"));
        addParameter (new Param ("sensmid", "Sensitivity mids", 10.0f, -10.0f, 0.5f, DisplayType::signedLinear, "dB"));
        addParameter (new Param ("senshigh", "Sensitivity highs", 10.0f, -10.0f, 0.5f, DisplayType::signedLinear, "dB"));
        addParameter (new Param ("output", "Output gain", 0.0f, 1.0f, 0.5f, DisplayType::cubicGain18, "dB"));
        /* Switches use version 0 parameter IDs, and their defaults are plain bools rather than
           normalised values. */
        addParameter (new juce::AudioParameterBool (juce::ParameterID ("link", 0), "Stereo link", true));
        addParameter (new juce::AudioParameterBool (juce::ParameterID ("limiter", 0), "Output limiter", false));
        addParameter (new juce::AudioParameterBool (juce::ParameterID ("listen", 0), "Listen sidechain", false));
        addParameter (new juce::AudioParameterBool (juce::ParameterID ("extreme", 0), "Extreme mode", false));
        /* Raised only after every parameter has been added. */
        needsUpdate = true;
    }

    const juce::String getName() const override { return "Framework test"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    /* Stores framesProcessed at the moment of each update. An entry of 0 means the update ran
       before any frame; an entry of 512 means it ran after 512 frames in all blocks so far. */
    void updateParameters() override
    {
        ++updateCalls;
        updateFrames.push_back (framesProcessed);

        /* onUpdate is optional, so an empty std::function is never called. */
        if (onUpdate)
            onUpdate();
    }

    /* The base calls this once per frame. With gain 1 the output equals the input, so tests can
       compare output with input directly. */
    StereoSample processStereoSample (StereoSample input) override
    {
        ++framesProcessed;

        /* Stores one element per frame; clear recordInputs for long runs so the vector stays
           small. */
        if (recordInputs)
            inputs.push_back (input);

        return { input.left * gain, input.right * gain };
    }

    /* Only the frame count is logged; the buffer is ignored. */
    void beginBlock (juce::AudioBuffer<float>&, int numFrames) override
    {
        beginBlockFrames.push_back (numFrames);
    }

    void parameterValueChanged (int index, float value) override
    {
        ++listenerCalls;
        /* Forwarding keeps the base's own listener handling; without it, tests would only see the
           count. */
        AudioProcessorBrennik::parameterValueChanged (index, value);
    }

    /** Runs one block through processBlock. */
    void process (juce::AudioBuffer<float>& buffer)
    {
        /* Empty MIDI: the processor neither accepts nor produces MIDI. */
        juce::MidiBuffer midi;
        processBlock (buffer, midi);
    }

    /** Runs a block of silence of the given shape. */
    void processSilence (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        /* A newly constructed AudioBuffer's samples are not guaranteed to be zero, so it is
           cleared before the block. */
        buffer.clear();
        process (buffer);
    }

    juce::AudioParameterFloatBrennik* modeParam = nullptr;

    int updateCalls = 0;
    /* Total frames across every block since construction; it is never reset. */
    long long framesProcessed = 0;
    std::vector<long long> updateFrames;
    std::vector<int> beginBlockFrames;
    std::vector<StereoSample> inputs;
    /* On by default, so every frame is stored unless a test turns this off. */
    bool recordInputs = true;
    float gain = 1.0f;
    int listenerCalls = 0;
    std::function<void()> onUpdate;

    using AudioProcessorBrennik::builtOversamplingFactor;
    using AudioProcessorBrennik::currentProgram;
    using AudioProcessorBrennik::lastAppliedProgram;
    using AudioProcessorBrennik::listenersRegistered;
    using AudioProcessorBrennik::maxBlockSize;
    using AudioProcessorBrennik::oversampler;
    using AudioProcessorBrennik::oversamplingFactor;
    using AudioProcessorBrennik::programs;
    using AudioProcessorBrennik::sampleRate;
    using AudioProcessorBrennik::settingsMap;
    using AudioProcessorBrennik::stateBlock;
    using AudioProcessorBrennik::updateCounter;
};

/** Counts the latency reports a processor sends to its host. */
struct LatencyReportCounter : juce::AudioProcessorListener
{
    int reports = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    /* Other processor changes, such as parameter info or program changes, are ignored. Only
       details with latencyChanged set add to reports. */
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++reports;
    }
};
