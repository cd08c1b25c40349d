#include "engine/OnePoleLowPass.h"

void OnePoleLowPass::setCutoff (float sampleRate, float cutoff) noexcept
{
    constexpr double maxWeight = 1.88;

    float c = (cutoff * 6.0f) / sampleRate;

    if ((double) c > maxWeight)
    {
        inputWeight = 1.88f;
        feedback = 1.0f - 1.88f;
        return;
    }

    // Negative cutoffs, and a degenerate 0/0, leave the sidechain unfiltered.
    if (! (c >= 0.0f))
        c = 0.0f;

    inputWeight = c;
    feedback = 1.0f - c;
}
