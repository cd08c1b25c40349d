/*
 * Keeps a list of programs, each a name and a string of XML attributes. Selecting one wraps its
 * attributes in a settings element, parses it, turns it into a binary block and passes that to
 * setStateInformation. lastAppliedProgram keeps a repeated selection from being applied again.
 */
#include "framework/AudioProcessorBrennik.h"

namespace juce
{

void AudioProcessorBrennik::ensureProgramList()
{
    // The count and name getters run this first, so the list always holds at least one entry: a
    // program named Default with empty attributes.
    if (programs.empty())
        programs.emplace_back ("Default", String());
}

int AudioProcessorBrennik::getNumPrograms()
{
    ensureProgramList();
    return jmax (1, (int) programs.size());
}

int AudioProcessorBrennik::getCurrentProgram()
{
    return currentProgram;
}

const String AudioProcessorBrennik::getProgramName (int index)
{
    ensureProgramList();
    return isPositiveAndBelow (index, (int) programs.size()) ? programs[(size_t) index].first : String();
}

void AudioProcessorBrennik::changeProgramName (int, const String&)
{
    ensureProgramList();
}

void AudioProcessorBrennik::setCurrentProgram (int index)
{
    currentProgram = index;

    // A change while an update is pending is dropped, not queued.
    if (needsUpdate.load (std::memory_order_acquire))
        return;

    // The index is already stored above, even when nothing is applied here.
    if (getNumPrograms() <= 1 || currentProgram == lastAppliedProgram)
        return;

    if (! isPositiveAndBelow (currentProgram, (int) programs.size()))
        return;

    lastAppliedProgram = currentProgram;

    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <settings "
                      + programs[(size_t) currentProgram].second + " />";

    // A program whose attributes do not parse is not applied.
    if (const auto settings = parseXML (text))
    {
        copyXmlToBinary (*settings, stateBlock);
        setStateInformation (stateBlock.getData(), (int) stateBlock.getSize());
    }
}

} // namespace juce
