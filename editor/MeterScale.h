#pragma once
#include <array>
#include <cstddef>

/** The dB scales of the level meters: which labels a meter of a given size
    shows, in drawing order. */
namespace MeterScale
{
    /** A list of entries of which a meter draws the first count. */
    template <typename Entry, std::size_t N>
    struct LabelSet
    {
        const std::array<Entry, N>* entries;
        std::size_t first;

        const Entry* begin() const noexcept { return entries->data() + first; }
        const Entry* end() const noexcept   { return entries->data() + N; }
        std::size_t size() const noexcept   { return N - first; }
    };

    /** Output meter label values in dB, in drawing order; -10000 is "-inf". */
    inline constexpr std::array<float, 11> outputLabels { 6.0f, -3.0f, 3.0f, -6.0f, -20.0f, -50.0f,
                                                          -12.0f, -30.0f, 8.0f, 0.0f, -10000.0f };

    /** The output meter's labels for a scale length q in pixels: all eleven
        above 350, fewer on shorter meters, down to 8, 0 and -inf. */
    inline LabelSet<float, 11> outputLabelsFor (float q) noexcept
    {
        const std::size_t first = q > 350.0f ? 0 : q > 120.0f ? 2 : q > 90.0f ? 6 : 8;
        return { &outputLabels, first };
    }

    /** A reduction meter label: its text and its place on the scale, a
        single-precision value near 1 - 10^(dB/20) (0 at the top). */
    struct ReductionLabel
    {
        const char* text;
        float position;
    };

    inline constexpr std::array<ReductionLabel, 12> reductionLabels { {
        { "-30 dB", 0.968377f },
        { "-4 dB", 0.369043f },
        { "-5 dB", 0.43765903f },
        { "-1 dB", 0.10874897f },
        { "-2 dB", 0.20567203f },
        { "-9 dB", 0.645187f },
        { "-3 dB", 0.292054f },
        { "-6 dB", 0.49881297f },
        { "-20 dB", 0.9f },
        { "-12 dB", 0.748811f },
        { "0 dB", 0.0f },
        { "-inf", 1.0f },
    } };

    /** The reduction meter's labels for a scale length s in pixels: all
        twelve above 400, down to "0 dB" and "-inf" at 70 or less. */
    inline LabelSet<ReductionLabel, 12> reductionLabelsFor (int s) noexcept
    {
        const std::size_t first = s > 400 ? 0 : s > 270 ? 1 : s > 150 ? 3 : s > 100 ? 6 : s > 70 ? 9 : 10;
        return { &reductionLabels, first };
    }
}
