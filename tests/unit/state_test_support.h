#pragma once
#include "unit/framework_test_processor.h"
#include <cstring>
#include <string>

namespace state_test
{
    /** JUCE's wrapped XML form around a text, with a chosen declared length. */
    inline std::string wrap (const std::string& text, long long declaredLength = -1, const char* magic = "VC2!")
    {
        const auto length = (uint32_t) (declaredLength < 0 ? (long long) text.size() : declaredLength);
        std::string bytes (magic, 4);

        for (int shift = 0; shift < 32; shift += 8)
            bytes += (char) ((length >> shift) & 0xFF);

        return bytes + text + '\0';
    }

    inline std::string settingsText (const std::string& attributes, const std::string& tag = "settings")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + attributes + "/>";
    }

    inline void restore (juce::AudioProcessor& processor, const std::string& bytes)
    {
        processor.setStateInformation (bytes.data(), (int) bytes.size());
    }

    inline juce::MemoryBlock save (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    /** The text of a saved state, between its header and its zero byte. */
    inline std::string savedText (juce::AudioProcessor& processor)
    {
        const auto block = save (processor);
        return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    }

    inline float valueOf (juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                if (withId->paramID == id)
                    return withId->getValue();

        return -1.0f;
    }
}
