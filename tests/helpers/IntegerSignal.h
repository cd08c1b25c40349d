#pragma once
// A stereo test input that every build computes to the same bits: integer
// arithmetic and single IEEE operations only, no maths library. Shared by the
// golden vectors and the renders that compare the modules with each other.
// No JUCE, so that the hosts of the built modules can use it.
#include <cstdint>
#include <cstdlib>

namespace testhelpers
{
/** One sample of a fast triangle (different per channel), a slow one for the
    sidechain high-pass and the bass band, and a little noise; the peak is
    about level. */
inline float integerSignalSample (long index, int channel, float level)
{
    const auto triangle = [index] (int period)
    {
        const int phase = (int) (index % period);
        return (float) std::abs (4 * phase - 2 * period) / (float) period - 1.0f;
    };

    std::uint32_t h = (std::uint32_t) (index * 2 + channel) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    const float noise = (float) ((std::int32_t) (h >> 8) - (1 << 23)) / (float) (1 << 23);

    const float fast = triangle (channel == 0 ? 96 : 71);
    const float slow = triangle (channel == 0 ? 1100 : 830);
    return level * (0.5f * fast + 0.3f * slow + 0.2f * noise);
}
} // namespace testhelpers
