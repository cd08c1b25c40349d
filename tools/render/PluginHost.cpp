/*
 * Hosts one VST3 plug-in for offline rendering. loadVst3 builds an instance and prepares it for
 * stereo in and out. applyAssignments uses findParameter to set normalised values named by ID
 * text, hashed ID or name. renderThrough feeds the input through processBlock in fixed-size blocks
 * and trims the reported latency. loadVst3 must run first: the other functions need a prepared
 * instance, and renderThrough relies on the block size it was prepared with.
 */
#include "render/PluginHost.h"

namespace render
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate, int blockSize,
                                                     juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // Only the first plug-in type found in the bundle is used.
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;

    // Enables every bus, then asks for two inputs and two outputs before prepareToPlay, matching
    // the stereo blocks renderThrough passes.
    instance->enableAllBuses();
    instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

juce::uint32 vst3ParameterId (const juce::String& id)
{
    // A 31-times polynomial hash over the characters, cut to 31 bits; for "ab" it gives 31 * 97 +
    // 98 = 3105.
    juce::uint32 h = 0;
    for (auto c : id)
        h = 31u * h + juce::uint32 (c);
    return h & 0x7FFFFFFFu;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& key)
{
    const auto hashed = juce::String (vst3ParameterId (key));
    const auto bypass = juce::String (juce::uint32 (0x62797073));

    for (auto* parameter : plugin.getParameters())
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        const auto vstId = hosted != nullptr ? hosted->getParameterID() : juce::String();

        // The first parameter that matches in any of these ways wins; the key "byps" also matches
        // one fixed numeric ID.
        if (vstId == hashed || vstId == key || parameter->getName (256).equalsIgnoreCase (key)
            || (key == "byps" && vstId == bypass))
            return parameter;
    }

    return nullptr;
}

bool applyAssignments (juce::AudioPluginInstance& plugin, const juce::StringArray& assignments, juce::String& error)
{
    for (const auto& assignment : assignments)
    {
        // The key is the text before the first "=" and the value everything after it, both
        // trimmed, so "ratio = 0.7" works.
        const auto key = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
        auto* parameter = findParameter (plugin, key);

        if (parameter == nullptr)
        {
            error = "unknown parameter \"" + key + "\"";
            return false;
        }

        // Only digits and dots pass, so signs and exponents fail here, as do values above 1 on the
        // numeric check.
        if (! valueText.containsOnly ("0123456789.") || valueText.isEmpty() || valueText.getDoubleValue() > 1.0)
        {
            error = "value of \"" + key + "\" must be a normalised number from 0 to 1";
            return false;
        }

        parameter->setValueNotifyingHost (valueText.getFloatValue());
    }

    return true;
}

juce::AudioBuffer<float> renderThrough (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                        int blockSize)
{
    const int length = input.getNumSamples();
    // Enough trailing silence to push the delayed end of the signal out.
    const int padded = length + 8 * blockSize;
    juce::AudioBuffer<float> output (2, padded);
    output.clear();

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < padded; start += blockSize)
    {
        const int n = juce::jmin (blockSize, padded - start);
        // The true flag avoids reallocating, so the short final block shrinks the buffer without
        // new memory.
        block.setSize (2, n, false, false, true);
        block.clear();

        for (int ch = 0; ch < 2; ++ch)
        {
            // A mono input feeds both channels from channel 0.
            const int source = juce::jmin (ch, input.getNumChannels() - 1);
            // Past the input's end available is 0 and the block stays silent; on the block that
            // straddles the end only the remaining samples are copied.
            const int available = juce::jlimit (0, n, length - start);
            if (available > 0)
                block.copyFrom (ch, 0, input, source, start, available);
        }

        plugin.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    // Hosts learn of a latency change through a message; let it arrive.
    for (int wait = 0; wait < 30 && plugin.getLatencySamples() == 0; ++wait)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    // The wait above gives up after about 300 ms, so a plug-in reporting no latency costs that
    // delay. The clamp keeps the copy inside the padding, at most 4096 samples for block 512.
    const int latency = juce::jlimit (0, padded - length, plugin.getLatencySamples());
    juce::AudioBuffer<float> aligned (2, length);
    for (int ch = 0; ch < 2; ++ch)
        aligned.copyFrom (ch, 0, output, ch, latency, length);
    return aligned;
}
} // namespace render
