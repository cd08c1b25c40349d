#pragma once

namespace juce
{

/** The ranges the block loop holds each input frame to before the processor
    sees it. Infinities go to the nearer bound; NaN goes to the lower bound. */
struct InputClamp
{
    static constexpr float leftLow = -30.0f;
    static constexpr float rightLow = -20.0f;
    static constexpr float high = 20.0f;

    /** Left channel, and the single channel of a mono processor: [-30, 20]. */
    static float left (float x) noexcept { return clamp (x, leftLow); }

    /** Right channel: [-20, 20]. */
    static float right (float x) noexcept { return clamp (x, rightLow); }

    static float clamp (float x, float low) noexcept
    {
        if (! (x >= low)) // below the range, or NaN
            return low;

        return x > high ? high : x;
    }
};

} // namespace juce
