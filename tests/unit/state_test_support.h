/*
 * Helpers for processor-state tests: restore or save a processor's state as bytes, get the saved
 * state's text without its 8 leading bytes and one trailing byte, and read a parameter's current
 * value by its ID.
 */
#pragma once
#include "host/StateBytes.h"
#include "unit/framework_test_processor.h"
#include <cstring>
#include <string>

namespace state_test
{
    using statebytes::wrap;
    using statebytes::settingsText;

    inline void restore (juce::AudioProcessor& processor, const std::string& bytes)
    {
        /* setStateInformation takes an int size, so the string's length is narrowed here. */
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
        /* This drops the first 8 bytes and the last byte. For example, a 20-byte block gives the
           11 bytes from offset 8. */
        return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    }

    inline float valueOf (juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                if (withId->paramID == id)
                    return withId->getValue();

        /* No parameter has this ID. getValue gives normalised values in 0 to 1, so -1 cannot be
           taken for a real value. */
        return -1.0f;
    }
}
