// Restores arbitrary bytes as a saved state: the restore must not crash, hang
// or leave a parameter outside 0..1, and what it accepted must save and
// restore again with the same values.
#include "unit/framework_test_processor.h"
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    void checkParametersInRange (const juce::AudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            const float value = parameter->getValue();
            check (value >= 0.0f && value <= 1.0f);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    FrameworkTestProcessor processor;
    processor.processSilence (2, 1);
    processor.setStateInformation (data, (int) size);

    check (processor.needsUpdate);
    checkParametersInRange (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    FrameworkTestProcessor copy;
    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    checkParametersInRange (copy);

    const auto& original = processor.getParameters();
    const auto& restored = copy.getParameters();

    // Four decimals: half a unit of the fourth decimal, plus the float
    // rounding of both values (0.11105f is just above 0.11105 and saves as 0.1111).
    const float tolerance = 0.00005f + 2.0f * std::numeric_limits<float>::epsilon();

    for (int i = 0; i < original.size(); ++i)
        check (std::abs (original[i]->getValue() - restored[i]->getValue()) <= tolerance);

    return 0;
}
