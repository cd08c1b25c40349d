#pragma once

#include "engine/MorvekCompressorAudioProcessor.h"
#include <initializer_list>
#include <vector>

namespace testhelpers
{

/** The processor with the base's rate and oversampling factor readable. */
struct InspectableProcessor : MorvekCompressorAudioProcessor
{
    using MorvekCompressorAudioProcessor::oversamplingFactor;
    using MorvekCompressorAudioProcessor::sampleRate;
};

/** The mode parameter's normalised value for a compressor mode index (0..9). */
constexpr float modeValue (int mode) { return (float) mode / 9.0f; }

/** Block sizes that do not divide the usual buffer lengths evenly. */
inline const std::vector<int> unevenBlocks { 37, 128, 5, 301, 64 };

/**
    A processor set up and driven the way a host drives it: rate and block
    size first, then prepareToPlay(), then processBlock() in blocks of varying
    length. Parameters are set by ID with setValueNotifyingHost(), like host
    automation.
*/
class ProcessorHarness
{
public:
    /** @param hostRate     the host's sample rate in Hz (0 leaves it unset)
        @param numChannels  1 for a mono layout, 2 for stereo
        @param prepare      false skips prepareToPlay(), leaving the factor at 1 */
    explicit ProcessorHarness (double hostRate, int numChannels = 2, bool prepare = true)
    {
        if (numChannels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            processor.setBusesLayout (mono);
        }

        processor.setRateAndBufferSizeDetails (hostRate, maxBlockSize);

        if (prepare)
            processor.prepareToPlay (hostRate, maxBlockSize);
    }

    /** The parameter with this ID; fails the test (and returns the first) when absent. */
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getParameterID() == id)
                    return *ranged;

        ADD_FAILURE() << "no parameter " << id;
        return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[0]);
    }

    /** Sets a normalised value as host automation does. */
    void set (const juce::String& id, float normalisedValue)
    {
        parameter (id).setValueNotifyingHost (normalisedValue);
    }

    /** Processes the buffer in place in consecutive blocks whose lengths cycle
        through blockSizes. */
    void process (juce::AudioBuffer<float>& buffer, const std::vector<int>& blockSizes = unevenBlocks)
    {
        forEachBlock (buffer, blockSizes, [this] (juce::AudioBuffer<float>& block)
                      { processor.processBlock (block, midi); });
    }

    /** The same through the bypass path. */
    void processBypassed (juce::AudioBuffer<float>& buffer, const std::vector<int>& blockSizes = unevenBlocks)
    {
        forEachBlock (buffer, blockSizes, [this] (juce::AudioBuffer<float>& block)
                      { processor.processBlockBypassed (block, midi); });
    }

    /** Processes numSamples of silence and returns the output. */
    juce::AudioBuffer<float> processSilence (int numSamples)
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), numSamples);
        buffer.clear();
        process (buffer);
        return buffer;
    }

    /** Host samples for a duration at this harness's rate. */
    int samplesFor (double seconds) const { return (int) (seconds * processor.getSampleRate()); }

    static constexpr int maxBlockSize = 512;

    InspectableProcessor processor;
    juce::MidiBuffer midi;

private:
    template <typename Fn>
    static void forEachBlock (juce::AudioBuffer<float>& buffer, const std::vector<int>& blockSizes, Fn&& fn)
    {
        size_t next = 0;

        for (int start = 0; start < buffer.getNumSamples();)
        {
            const int length = std::min (blockSizes[next++ % blockSizes.size()], buffer.getNumSamples() - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            fn (block);
            start += length;
        }
    }
};

} // namespace testhelpers
