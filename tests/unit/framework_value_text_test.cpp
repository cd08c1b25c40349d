/*
 * Checks AudioParameterFloatBrennik::formatValue and formatDuration against exact expected
 * strings. The cases cover a table over display types given as raw integers, the named slots of a
 * mode parameter, the largest-whole-unit rule for durations, and the byte limits on unit and slot
 * text. Each row builds a fresh parameter, so no state passes between rows, and every failure
 * message names the row's inputs.
 */
#include "framework/AudioParameterFloatBrennik.h"
#include <gtest/gtest.h>

using juce::AudioParameterFloatBrennik;

TEST (FrameworkValueText, TextByDisplayType)
{
    // type is a raw display-type number, min and max are the parameter bounds, and x is the
    // normalised value given to formatValue.
    struct Case { int type; float min, max; const char* unit; float x; const char* expected; };
    // Types 6, 7 and 13 expect geometric interpolation between the bounds. For example, 20..20000
    // at 0.5 is sqrt(20 x 20000) ≈ 632 Hz, and 0.001001..0.5001 at 0.5 is about 0.0224 s, shown as
    // 22 ms. Types 0, 1 and 11 are linear: 0..29 at 0.5 is 14.5.
    const Case cases[] = {
        { 2, 0, 1, "%", 0.0f, "0 %" },
        { 2, 0, 1, "%", 0.005f, "1 %" }, // 0.005 x 100 is 0.5 in single precision
        { 2, 0, 1, "%", 0.5f, "50 %" },
        { 2, 0, 1, "%", 1.0f, "100 %" },
        { 3, -20, 20, "dB", 0.0f, "OFF" },
        { 3, -20, 20, "dB", 0.5f, "-15.0 dB" },
        { 3, -20, 20, "dB", 1.0f, "+20.0 dB" },
        { 4, 0, 1, "dB", 0.0f, "OFF" },
        { 4, 0, 1, "dB", 0.5f, "-8.1 dB" },
        { 4, 0, 1, "dB", 1.0f, "+10.0 dB" },
        { 5, 0, 1, "dB", 0.0f, "OFF" },
        { 5, 0, 1, "dB", 0.25f, "-18.1 dB" },
        { 5, 0, 1, "dB", 0.5f, "+0.0 dB" },
        { 5, 0, 1, "dB", 1.0f, "+18.1 dB" },
        { 6, 16, 630, "Hz", 0.0f, "16.0 Hz" },
        { 6, 16, 630, "Hz", 0.5f, "100 Hz" },
        { 6, 16, 630, "Hz", 1.0f, "630 Hz" },
        { 6, 20, 20000, "Hz", 0.5f, "632 Hz" },
        { 6, 20, 20000, "Hz", 0.7f, "2.5 kHz" },
        { 6, 20, 20000, "Hz", 0.9f, "10.0 kHz" },
        { 6, 20, 20000, "Hz", 1.0f, "20 kHz" },
        { 6, 0.03f, 20000, "Hz", 0.0f, "33 sec" }, // below 0.3 Hz: the period
        { 6, 0.03f, 20000, "Hz", 0.1f, "8 sec" },
        { 6, 0, 20000, "Hz", 0.0f, "0 Hz" },       // a zero bound gives no frequency
        { 7, 0.1f, 100, "Hz", 0.0f, "0.10 Hz" },
        { 7, 0.1f, 100, "Hz", 0.5f, "3.2 Hz" },
        { 7, 0.1f, 100, "Hz", 1.0f, "100 Hz" },
        { 7, -1, 100, "Hz", 0.5f, "0 Hz" },        // not a number
        { 8, 0, 1, "", 0.5f, "+7.5 " },
        { 9, 0, 1, "oct", 0.0f, "0.1 oct" },
        { 9, 0, 1, "oct", 0.5f, "1.3 oct" },
        { 9, 0, 1, "oct", 1.0f, "5.0 oct" },
        { 11, -40, 10, "dB", 0.0f, "-40 dB" },
        { 11, -40, 10, "dB", 0.5f, "-15 dB" },
        { 11, -40, 10, "dB", 0.8f, "  0 dB" },
        { 11, -40, 10, "dB", 1.0f, "+10 dB" },
        { 11, -5, 5, "dB", 0.0f, "-5.0 dB" },
        { 11, -5, 5, "dB", 0.5f, "  0.0 dB" },
        { 11, -5, 5, "dB", 1.0f, "+5.0 dB" },
        { 11, 10, -10, "dB", 0.0f, "+10.0 dB" }, // a falling range always takes one decimal
        { 11, 10, -10, "dB", 0.5f, "  0.0 dB" },
        { 11, 10, -10, "dB", 0.51f, "-0.2 dB" },
        { 11, 10, -10, "dB", 1.0f, "-10.0 dB" },
        { 12, 1, 40, ":1", 0.0f, "1.0:1" },
        { 12, 1, 40, ":1", 0.5f, "3.2:1" },
        { 12, 1, 40, ":1", 0.9f, "13:1" },
        { 12, 1, 40, ":1", 1.0f, "40:1" },
        { 12, 0, 0, ":1", 0.5f, "0.0:1" },       // both bounds 0
        { 13, 0.001001f, 0.5001f, "ms", 0.0f, "1 ms" },
        { 13, 0.001001f, 0.5001f, "ms", 0.5f, "22 ms" },
        { 13, 0.001001f, 0.5001f, "ms", 1.0f, "500 ms" },
        { 13, 0.002001f, 2.0001f, "ms", 1.0f, "2 sec" },
        { 13, 0.00005001f, 0.5001f, "ms", 0.0f, "50 micros" },
        { 13, 0, 1, "ms", 0.0f, "0 ms" },         // not above 0
        { 1, 0, 1, "", 0.5f, "0.5 " },
        { 1, 0, 100, "ms", 0.5f, "50 ms" },
        { 0, -2, 2, "", 0.0f, "-2.00 " },
        { 0, -2, 2, "", 0.5f, "+0.00 " },
        { 14, -5, 5, "", 0.5f, "+0.0 " },
        { 0, 0, 29, "", 0.5f, "14.5 " },         // 29 itself takes one decimal
        { 0, 0, 30, "", 0.5f, "15 " },
        { 0, 0, 2.9f, "", 0.5f, "1.45 " },       // 2.9 itself takes two decimals
    };

    for (const auto& c : cases)
    {
        // The table has no labels, so the streamed message is the only way to tell which row
        // failed.
        AudioParameterFloatBrennik p ("p", "P", c.min, c.max, 0.0f, c.type, c.unit);
        EXPECT_EQ (p.formatValue (c.x), c.expected)
            << "type " << c.type << ", range " << c.min << ".." << c.max << ", x " << c.x;
    }
}

// The slot index is x times (count - 1). With ten slots, 1/9 is slot 1 and 1.0 is slot 9. Slots
// past the end of the name list give empty text.
TEST (FrameworkValueText, ModeNames)
{
    struct Case { float x; const char* expected; const char* why; };
    const Case cases[] = {
        { 0.0f, "Soft", "slot 0" },
        { 1.0f / 9.0f, "Hard", "slot 1" },
        { 2.0f / 9.0f, "", "slot 2 has no name" },
        { 1.0f, "", "slot 9 has no name" },
    };

    // Two names for ten slots, with default slot 1.
    AudioParameterFloatBrennik p ("m", "Mode", 0.0f, 1.0f, 1, { "Soft", "Hard" }, 10);

    for (const auto& c : cases)
        EXPECT_EQ (p.formatValue (c.x), c.expected) << c.why;

    // With no names at all, every slot shows a fixed warning instead of empty text.
    AudioParameterFloatBrennik unnamed ("m", "Mode", 0.0f, 1.0f, 0, {}, 10);
    EXPECT_EQ (unnamed.formatValue (0.0f), "Modes not set!");
}

// formatDuration picks the largest unit with at least one whole count and drops the fraction. For
// example, 150 s is 2.5 minutes, shown as 2 minutes, and 400 days is about 1.1 of a 365-day year,
// shown as 1 year.
TEST (FrameworkValueText, DurationUsesTheLargestWholeUnit)
{
    struct Case { double seconds; const char* expected; const char* why; };
    const Case cases[] = {
        { 1.5, "1 sec", "smaller units are dropped" },
        { 0.25, "250 ms", "" },
        { 90.0, "1 minute", "singular name" },
        { 150.0, "2 minutes", "plural name" },
        { 3600.0, "1 hour", "" },
        { 172800.0, "2 days", "" },
        { 400.0 * 86400.0, "1 year", "365-day years" },
        { 45.0 * 86400.0, "1 month", "30-day months" },
        { 0.000001, "1 micros", "" },
        { 0.35, "349 ms", "the quotient lies just below 350" },
        { 2.0, "2 sec", "seconds have one name" },
        { 0.0000004, "0 micros", "below the smallest unit" },
    };

    // formatDuration takes seconds as a double, unlike formatValue, which takes a normalised
    // float.
    for (const auto& c : cases)
        EXPECT_EQ (formatDuration (c.seconds), c.expected) << c.seconds << " s " << c.why;
}

// The unit text is capped at 19 bytes and a slot name at 49 bytes, counted in UTF-8 bytes rather
// than characters.
TEST (FrameworkValueText, OverlongUnitAndTextAreCutAtTheirLimits)
{
    AudioParameterFloatBrennik longUnit ("p", "P", 0.0f, 100.0f, 0.0f, DisplayType::linear,
                                         "abcdefghijklmnopqrstuvwxyz");
    // 0..100 linear at 0.5 gives "50", then a space, then only the first 19 of the 26 unit
    // letters.
    EXPECT_EQ (longUnit.formatValue (0.5f), "50 abcdefghijklmnopqrs") << "19 bytes of unit";

    const std::string longName (80, 'n');
    AudioParameterFloatBrennik longMode ("m", "Mode", 0.0f, 1.0f, 0, { longName }, 2);
    // The 80-byte name loses everything past its 49th byte.
    EXPECT_EQ (longMode.formatValue (0.0f), std::string (49, 'n')) << "49 bytes of text";

    // A cut never splits a UTF-8 sequence: 18 ASCII bytes then a 2-byte character.
    AudioParameterFloatBrennik utf8Unit ("p", "P", 0.0f, 100.0f, 0.0f, DisplayType::linear,
                                         std::string (18, 'u') + "\xc2\xb5" "s");
    // Keeping the 2-byte character would make 20 bytes, over the 19-byte limit. So the cut falls
    // before it, and the "s" after it goes too.
    EXPECT_EQ (utf8Unit.formatValue (0.0f), "0 " + std::string (18, 'u'));
}
