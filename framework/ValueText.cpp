/*
 * Turns a normalised parameter value into display text. formatValue copies the unit into a 20-byte
 * buffer cut at a UTF-8 boundary and reads the range once. It then picks a mapping and number
 * format by displayType and prints into a 50-byte TextBuffer, leaving other types to formatLinear.
 * Very low frequencies and positive durations go to formatDuration, which names the count of the
 * largest time unit that fits.
 */
#include "framework/AudioParameterFloatBrennik.h"
#include <array>
#include <climits>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
    constexpr size_t unitBufferSize = 20; // a unit of at most 19 bytes
    constexpr size_t textBufferSize = 50; // a text of at most 49 bytes

    // One row of the duration table: its length in seconds and its singular and plural labels,
    // each with a leading space.
    struct TimeUnit
    {
        double seconds;
        const char* one;
        const char* many;
    };

    constexpr std::array<TimeUnit, 8> timeUnits { {
        { 31536000.0, " year", " years" },
        { 2592000.0, " month", " months" },
        { 86400.0, " day", " days" },
        { 3600.0, " hour", " hours" },
        { 60.0, " minute", " minutes" },
        { 1.0, " sec", " sec" },
        { 0.001, " ms", " ms" },
        { 0.000001, " micros", " micros" },
    } };

    /** Length of the longest prefix of text, at most limit bytes, that does not
        end inside a UTF-8 sequence. */
    size_t utf8PrefixLength (const char* text, size_t limit) noexcept
    {
        // Past the limit, the cut moves back while the first dropped byte is a continuation byte,
        // so a sequence straddling the cut is dropped whole; e.g. a two-byte character at bytes 18
        // and 19 with limit 19 gives 18.
        size_t length = std::strlen (text);

        if (length <= limit)
            return length;

        length = limit;

        while (length > 0 && (static_cast<unsigned char> (text[length]) & 0xC0) == 0x80)
            --length;

        return length;
    }

    /** A bounded printf target; what does not fit is cut at a character boundary. */
    struct TextBuffer
    {
        std::array<char, textBufferSize> chars {};

        __attribute__ ((format (printf, 2, 3))) void print (const char* format, ...) noexcept
        {
            va_list args;
            va_start (args, format);
            std::vsnprintf (chars.data(), chars.size(), format, args);
            va_end (args);
            chars[utf8PrefixLength (chars.data(), chars.size() - 1)] = 0;
        }

        std::string str() const { return std::string (chars.data()); }
    };

    /** exp (ln min + (ln max - ln min) x), in single precision. */
    float exponentialSpread (float minimum, float maximum, float x) noexcept
    {
        // x = 0 gives minimum and x = 1 maximum; e.g. 20 to 20000 at x = 0.5 gives about 632.5,
        // the geometric mean.
        const float logMin = std::log (minimum);
        return std::exp (logMin + (std::log (maximum) - logMin) * x);
    }

    int roundedToInt (float value) noexcept
    {
        const float rounded = std::roundf (value);
        // Out-of-range values become 0, and so does NaN, for which both comparisons are false.
        return (rounded >= (float) INT_MIN && rounded < (float) INT_MAX) ? (int) rounded : 0;
    }
}

//==============================================================================
std::string formatDuration (double seconds)
{
    double rest = seconds;

    for (const auto& timeUnit : timeUnits)
    {
        // Each unit's whole count is taken off rest, even a zero one, but only the first nonzero
        // count is reported; e.g. 90 seconds is 0 down to hours, then 1 minute, and the other 30
        // seconds are dropped.
        const double count = std::floor (rest / timeUnit.seconds);
        rest = rest - count * timeUnit.seconds;

        if (count == 0.0 || std::isnan (count))
            continue;

        // Counts beyond int range are pinned to INT_MAX or INT_MIN instead of being cast, which
        // would be undefined.
        const int whole = (count >= (double) INT_MIN && count <= (double) INT_MAX) ? (int) count
                                                                                   : (count > 0.0 ? INT_MAX : INT_MIN);
        return std::to_string (whole) + (whole == 1 ? timeUnit.one : timeUnit.many);
    }

    // Below one microsecond (or not positive): nothing fits a whole unit.
    return "0 micros";
}

namespace juce
{

std::string AudioParameterFloatBrennik::formatValue (float x) const
{
    std::array<char, unitBufferSize> unitChars {};
    const auto unitUtf8 = unit.toStdString();
    // The buffer starts zeroed and at most 19 bytes are copied, so u is always terminated and
    // never ends in half a character.
    std::memcpy (unitChars.data(), unitUtf8.c_str(), utf8PrefixLength (unitUtf8.c_str(), unitBufferSize - 1));
    const char* u = unitChars.data();

    // Read once each: the audio thread may rewrite the range meanwhile.
    const float minV = minValue.load (std::memory_order_relaxed);
    const float maxV = maxValue.load (std::memory_order_relaxed);

    TextBuffer text;

    switch (displayType)
    {
        case DisplayType::percent:
            text.print ("%d %s", (int) std::round ((double) (x * 100.0f)), u);
            break;

        case DisplayType::cubic:
            if (x > 0.0f)
            {
                // The cube scales the range: -60 to 0 at x = 0.5 gives 60 × 0.125 - 60 = -52.5.
                const double cube = (double) x * (double) x * (double) x;
                text.print ("%+.1f %s", (double) (maxV - minV) * cube + (double) minV, u);
            }
            else
            {
                text.print ("OFF");
            }
            break;

        case DisplayType::cubicGain10:
        case DisplayType::cubicGain18:
            if (x > 0.0f)
            {
                const double cube = (double) x * (double) x * (double) x;
                // The scale sets the top: at x = 1, 20 log10 3.162278 prints +10.0 and 20 log10 8
                // prints +18.1.
                const double scale = displayType == DisplayType::cubicGain10 ? 3.162278 : 8.0;
                text.print ("%+.1f %s", 20.0 * std::log10 (cube * scale), u);
            }
            else
            {
                text.print ("OFF");
            }
            break;

        case DisplayType::frequency:
        {
            const double f = (double) exponentialSpread (minV, maxV, x);

            // Below 0.3 the period is shown instead, so 0.01 becomes formatDuration (100), 1
            // minute; above 1000 a k precedes the unit, so 2500 prints 2.5 k.
            if (f == 0.0 || std::isnan (f)) text.print ("0 %s", u);
            else if (f < 0.3)               return formatDuration (1.0 / f);
            else if (f < 3.0)               text.print ("%.2f %s", f, u);
            else if (f < 30.0)              text.print ("%.1f %s", f, u);
            else if (f <= 1000.0)           text.print ("%.0f %s", f, u);
            else if (f <= 19000.0)          text.print ("%.1f k%s", f * 0.001, u);
            else                            text.print ("%.0f k%s", f * 0.001, u);
            break;
        }

        case DisplayType::logarithmic:
        {
            const double f = (double) exponentialSpread (minV, maxV, x);

            if (f == 0.0 || std::isnan (f)) text.print ("0 %s", u);
            else if (f < 3.0)               text.print ("%.2f %s", f, u);
            else if (f < 30.0)              text.print ("%.1f %s", f, u);
            else                            text.print ("%.0f %s", f, u);
            break;
        }

        case DisplayType::bipolar15:
            text.print ("%+.01f %s", (double) (x * 15.0f), u);
            break;

        case DisplayType::octaves:
            // x = 0 gives 0.1 and x = 1 gives 5.0.
            text.print ("%.01f %s", (double) (x * x) * 4.9 + 0.1, u);
            break;

        case DisplayType::modes:
        {
            const int slot = getModeIndexForValue (x);

            // A slot outside modeNames prints nothing, leaving an empty text.
            if (modeNames.empty())
                text.print ("Modes not set!");
            else if (slot >= 0 && (size_t) slot < modeNames.size())
                text.print ("%s", modeNames[(size_t) slot].c_str());
            break;
        }

        case DisplayType::signedLinear:
        {
            const float span = maxV - minV;
            const float v = minV + span * x;

            // Spans of 11 or more print whole signed numbers, with zero padded by spaces instead
            // of a sign; e.g. -12 to 12 at x = 0.5 gives two spaces and 0.
            if (span >= 11.0f)
            {
                const int n = roundedToInt (v);

                if (n != 0) text.print ("%+d %s", n, u);
                else        text.print ("  0 %s", u);
            }
            else
            {
                if (std::fabs (v) >= 0.1f) text.print ("%+.1f %s", (double) v, u);
                else                       text.print ("  0.0 %s", u);
            }
            break;
        }

        case DisplayType::ratio:
        {
            // The bounds' reciprocals are interpolated by sqrt x and inverted back, and a zero
            // bound counts as reciprocal 0; e.g. 1 to 20 at x = 0.25 gives h = 0.525 and r ≈ 1.9,
            // printed with no space before the unit.
            const double a = minV == 0.0f ? 0.0 : 1.0 / (double) minV;
            const double b = maxV == 0.0f ? 0.0 : 1.0 / (double) maxV;
            const double h = (double) std::sqrt (x) * (b - a) + a;
            const double r = (h == 0.0 || std::isnan (h)) ? 0.0 : 1.0 / h;

            text.print (r < 10.0 ? "%.1f%s" : "%.0f%s", r, u);
            break;
        }

        case DisplayType::duration:
        {
            const float f = exponentialSpread (minV, maxV, x);

            // E.g. 7200 prints 2 hours; a zero, negative or NaN spread prints 0.
            if (f > 0.0f) return formatDuration ((double) f);
            text.print ("0 %s", u);
            break;
        }

        default:
            // Every type not listed above, DisplayType::linear among them, goes to formatLinear
            // with the same range snapshot.
            return formatLinear (x, minV, maxV, u);
    }

    return text.str();
}

std::string AudioParameterFloatBrennik::formatLinear (float x, float minV, float maxV, const char* u) const
{
    TextBuffer text;

    // A plain 0 to 1 range is clamped and shown with one decimal.
    if (minV == 0.0f && maxV == 1.0f)
    {
        text.print ("%.01f %s", (double) jlimit (0.0f, 1.0f, x), u);
        return text.str();
    }

    const double v = (double) (minV + (maxV - minV) * x);
    const bool sign = minV < 0.0f;

    // Decimals drop as the top grows: above 29 none, above 2.9 one, else two. A negative minimum
    // forces a sign, so -48 to 48 at x = 0.75 prints +24.
    if (displayType == DisplayType::linear || maxV > 29.0f)
        text.print (sign ? "%+.0f %s" : "%.0f %s", v, u);
    else if (maxV > 2.9f)
        text.print (sign ? "%+.01f %s" : "%.01f %s", v, u);
    else
        text.print (sign ? "%+.02f %s" : "%.02f %s", v, u);

    return text.str();
}

} // namespace juce
