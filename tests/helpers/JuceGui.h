#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testhelpers
{

/** Sets JUCE's GUI up on first use and keeps it for the whole run: JUCE's
    GUI singletons are not meant to be torn down and built again inside one
    process. Call it before creating any component. */
inline void ensureGui()
{
    static auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (gui);
}

/** Text checks need an installed font; the 32-bit build run under
    emulation may find none (its font-folder scan can come back empty). */
inline bool canDrawText()
{
    return ! juce::Font::findAllTypefaceNames().isEmpty();
}

} // namespace testhelpers
