#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace render
{
/** Loads a VST3 bundle through JUCE's hosting classes. Must run on the
    message thread. Returns null and fills `error` when it cannot. */
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate, int blockSize,
                                                     juce::String& error);

/** JUCE's VST3 identifier of a parameter ID text ("thresh" and so on). */
juce::uint32 vst3ParameterId (const juce::String& id);

/** Finds a parameter by its ID text, its VST3 number or its name (any case). */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& key);

/** Sets "id=value" assignments (normalised values 0..1). Returns false and
    fills `error` at the first one that does not apply. */
bool applyAssignments (juce::AudioPluginInstance& plugin, const juce::StringArray& assignments, juce::String& error);

/** Renders `input` (mono or stereo) through the plug-in in blocks and returns
    the stereo output of the same length, with the plug-in's reported latency
    removed. The plug-in must be prepared for the block size. */
juce::AudioBuffer<float> renderThrough (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                        int blockSize);
} // namespace render
