/*
 * Tests saving state. The save writes the magic "VC2!", a little-endian text length, XML whose
 * settings element lists every parameter with four decimals and then the remaining entries in key
 * order, and a zero byte. Regex helpers read, replace and list attributes in the saved text, so
 * the date, user and host path can be masked before an exact comparison. Scoped guards change the
 * time zone or the C locale for one test each, to show the date is UTC and numbers keep a point.
 * The last tests cover escaping, NaN from the host, round trips and the host-path helpers.
 */
#include "unit/state_test_support.h"
#include "helpers/Platform.h"
#include <gtest/gtest.h>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <optional>
#include <regex>

using namespace state_test;

namespace
{
    /** The value of an attribute in a saved text. */
    std::string attribute (const std::string& text, const std::string& name)
    {
        std::smatch match;
        // The leading space and the "=" right after the name keep "plugin" from matching inside
        // "pluginversion"; only the first match is returned.
        if (std::regex_search (text, match, std::regex (" " + name + "=\"([^\"]*)\"")))
            return match[1];
        // A marker that no saved value can equal, so a missing attribute fails a comparison.
        return "<missing>";
    }

    std::string withAttribute (std::string text, const std::string& name, const std::string& value)
    {
        // Replaces every occurrence of the attribute, not just the first.
        return std::regex_replace (text, std::regex (" " + name + "=\"[^\"]*\""), " " + name + "=\"" + value + "\"");
    }

    std::string attributeNames (const std::string& savedText)
    {
        // Starting at the element skips the version and encoding of the XML declaration.
        const auto text = savedText.substr (savedText.find ("<settings"));
        std::string names;
        const std::regex pattern (" ([^ =]+)=\"");

        for (auto it = std::sregex_iterator (text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
            names += (*it)[1].str() + ",";

        return names;
    }
}

TEST (StateSave, FreshProcessorSavesItsDefaultsExactly)
{
    FrameworkTestProcessor processor;
    const auto block = save (processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    const auto text = savedText (processor);

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string ((const char*) bytes, 4), "VC2!");
    const uint32_t length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    // The block is 4 bytes of magic, 4 of length, the text and 1 zero byte, so the length is the
    // size minus 9.
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto date = attribute (text, "date_modified");
    // Calendar date and time to the second, marked Z for UTC.
    EXPECT_TRUE (std::regex_match (date, std::regex (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << date;
    EXPECT_EQ (attribute (text, "username"), testhelpers::currentUserName());
    EXPECT_EQ (attribute (text, "daw"),
               juce::AudioProcessorBrennik::hostPathTail (
                   juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName()));

    // Masks the three values that depend on the clock, the user and the host, so the rest can be
    // compared exactly.
    auto stable = withAttribute (text, "date_modified", "D");
    stable = withAttribute (stable, "username", "U");
    stable = withAttribute (stable, "daw", "W");

    // Parameters come first in their fixed order, then the other entries alphabetically;
    // samplerate is 0 because no rate has been set.
    EXPECT_EQ (stable,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <settings cmp_mode=\"0.1111\" thresh=\"0.8000\""
               " ratio=\"1.0000\" attack=\"0.5000\" release=\"0.5000\" sensbass=\"0.5000\" senslow=\"0.5000\""
               " sensmid=\"0.5000\" senshigh=\"0.5000\" output=\"0.5000\" link=\"1.0000\" limiter=\"0.0000\""
               " listen=\"0.0000\" extreme=\"0.0000\" date_modified=\"D\" daw=\"W\""
               " plugin=\"Brennik Morvek Compressor\" pluginversion=\"325\" samplerate=\"0\" username=\"U\"/>");
}

TEST (StateSave, ForeignEntriesFollowTheParametersInKeyOrder)
{
    FrameworkTestProcessor processor;
    restore (processor, wrap (settingsText ("zzz=\"1\" pluginw=\"2\" aaa=\"3\" Zed=\"4\" THRESH=\"5\" thresh=\"0.5\"")));

    // Byte order puts THRESH and Zed before aaa, and pluginversion before pluginw ('v' < 'w'); the
    // map's thresh entry appears only once, among the parameters.
    EXPECT_EQ (attributeNames (savedText (processor)),
               "cmp_mode,thresh,ratio,attack,release,sensbass,senslow,sensmid,senshigh,output,"
               "link,limiter,listen,extreme,"
               "THRESH,Zed,aaa,date_modified,daw,plugin,pluginversion,pluginw,samplerate,username,zzz,");

    restore (processor, wrap (settingsText ("")));
    EXPECT_EQ (attribute (savedText (processor), "zzz"), "<missing>") << "an accepted restore replaces them";
}

TEST (StateSave, ParameterNamedInTheSettingsMapSavesItsCurrentValue)
{
    // A restore puts the parameter attributes into the map too; a later
    // change must not be overwritten by the value that was loaded.
    FrameworkTestProcessor processor;
    restore (processor, wrap (settingsText ("thresh=\"0.1\" ratio=\"0.2\"")));
    // ratio is left alone, so it saves the 0.2 the restore gave it.
    processor.getParameters()[1]->setValueNotifyingHost (0.7f);

    const auto text = savedText (processor);
    EXPECT_EQ (attribute (text, "thresh"), "0.7000") << text;
    EXPECT_EQ (attribute (text, "ratio"), "0.2000") << text;
}

namespace
{
    /** Sets an environment variable for one scope and restores it. */
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment (const char* nameToSet, const char* value) : name (nameToSet)
        {
            // The old value is copied because the pointer getenv returns may not survive a later
            // change to the environment.
            if (const char* old = std::getenv (name))
                previous = old;
            testhelpers::setEnvironment (name, value);
            // Makes the C library's time functions re-read TZ after the change.
            testhelpers::reloadTimeZone();
        }

        ~ScopedEnvironment()
        {
            // Passes nullptr when the variable was unset before, rather than leaving an empty
            // value.
            testhelpers::setEnvironment (name, previous.has_value() ? previous->c_str() : nullptr);
            testhelpers::reloadTimeZone();
        }

    private:
        const char* name;
        std::optional<std::string> previous;
    };

    /** Sets the C library's locale for one scope and restores it. */
    class ScopedLocale
    {
    public:
        // setlocale's returned name is copied into a string because a later setlocale call may
        // overwrite it.
        explicit ScopedLocale (const char* name) : previous (std::setlocale (LC_ALL, nullptr))
        {
            // setlocale returns null and changes nothing when the locale isn't installed; active
            // records which happened.
            active = std::setlocale (LC_ALL, name) != nullptr;
        }

        ~ScopedLocale() { std::setlocale (LC_ALL, previous.c_str()); }

        bool active = false;

    private:
        std::string previous;
    };
}

TEST (StateSave, DateIsUtcWhateverTheLocalZone)
{
    // Five and a half hours east of UTC; a POSIX zone rule, no zone database needed.
    const ScopedEnvironment zone ("TZ", "XST-05:30");

    FrameworkTestProcessor processor;
    const std::time_t before = std::time (nullptr);
    const auto date = attribute (savedText (processor), "date_modified");
    const std::time_t after = std::time (nullptr);

    std::tm broken {};
    char utcMark[2] = {};
    // %1[Z] only matches a literal Z, so a date without the UTC mark converts 6 fields, not 7.
    ASSERT_EQ (std::sscanf (date.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%1[Z]", &broken.tm_year, &broken.tm_mon,
                            &broken.tm_mday, &broken.tm_hour, &broken.tm_min, &broken.tm_sec, utcMark), 7)
        << date;
    // Converts to struct tm's convention of years since 1900 and months from 0.
    broken.tm_year -= 1900;
    broken.tm_mon -= 1;
    const std::time_t saved = testhelpers::utcCalendarTime (broken);

    // time() has whole-second resolution and the saved date is truncated to seconds, so the bounds
    // are inclusive.
    EXPECT_GE (saved, before) << date;
    EXPECT_LE (saved, after) << date;
}

TEST (StateSave, ValuesKeepTheirPointUnderACommaLocale)
{
    // A host may switch the C library to its user's locale; German writes 0,2500.
    const ScopedLocale german (testhelpers::commaLocaleName);
    ASSERT_TRUE (german.active) << testhelpers::commaLocaleName
                                << " is not installed (tools/install-deps.sh generates it)";
    // Confirms the locale really writes a comma before relying on it.
    ASSERT_STREQ (std::localeconv()->decimal_point, ",");

    FrameworkTestProcessor source;
    source.getParameters()[1]->setValueNotifyingHost (0.25f);
    const auto text = savedText (source);
    EXPECT_EQ (attribute (text, "thresh"), "0.2500") << text;

    FrameworkTestProcessor target;
    restore (target, wrap (text));
    EXPECT_EQ (valueOf (target, "thresh"), 0.25f);
    EXPECT_EQ (valueOf (target, "output"), 0.5f) << "every parameter reloads, none as 0";
}

TEST (StateSave, ForeignValuesAreEscaped)
{
    FrameworkTestProcessor processor;
    processor.setSetting ("note", juce::String::fromUTF8 ("a\"b&c<d>e^f`g\th\ni\xc3\xa9j'k"));

    // Quote, ampersand and angle brackets become named entities; ^, `, tab, newline and non-ASCII
    // é become decimal references; the apostrophe stays as it is.
    EXPECT_EQ (attribute (savedText (processor), "note"),
               "a&quot;b&amp;c&lt;d&gt;e&#94;f&#96;g&#9;h&#10;i&#233;j'k");
}

TEST (StateSave, TwoSavesDifferAtMostInTheDate)
{
    FrameworkTestProcessor processor;
    processor.getParameters()[2]->setValueNotifyingHost (0.123456f);
    processor.setSetting ("colour", "blue");

    // Masking the date leaves the two saves identical, including the six-decimal parameter rounded
    // to four.
    const auto first = withAttribute (savedText (processor), "date_modified", "D");
    const auto second = withAttribute (savedText (processor), "date_modified", "D");
    EXPECT_EQ (first, second);
}

TEST (StateSave, NotANumberFromTheHostNeverReachesTheSave)
{
    FrameworkTestProcessor processor;
    auto* thresh = processor.getParameters()[1];
    thresh->setValueNotifyingHost (0.25f);
    // The NaN is ignored, so thresh keeps 0.25.
    thresh->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    const auto text = savedText (processor);
    EXPECT_EQ (attribute (text, "thresh"), "0.2500");
    EXPECT_EQ (juce::String (text).indexOfIgnoreCase ("nan"), -1) << text;
}

TEST (StateSave, RoundTripKeepsEveryValueToFourDecimals)
{
    FrameworkTestProcessor source;
    // A fixed seed gives the same values on every run.
    juce::Random random (1234);

    for (auto* parameter : source.getParameters())
        parameter->setValue (random.nextFloat());

    const auto block = save (source);
    FrameworkTestProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());

    for (int i = 0; i < source.getParameters().size(); ++i)
        EXPECT_NEAR (target.getParameters()[i]->getValue(), source.getParameters()[i]->getValue(), 0.00005)
            << "parameter " << i;
}

TEST (StateSave, DefaultModeSurvivesTheRoundTrip)
{
    FrameworkTestProcessor source;
    const auto block = save (source);
    FrameworkTestProcessor target;
    target.modeParam->setValue (0.0f);
    target.setStateInformation (block.getData(), (int) block.getSize());

    // Exact equality: parsing "0.1111" gives the same float as the default, which is mode index 1.
    EXPECT_EQ (target.modeParam->getValue(), 0.1111f);
    EXPECT_EQ (target.modeParam->getModeIndex(), 1);
}

TEST (StateSave, SaveReplacesTheBlockAndWritesTheHostRate)
{
    FrameworkTestProcessor processor;
    // 5000 zero bytes already in the block; a size of length + 9 afterwards shows the save
    // replaced them rather than appending.
    juce::MemoryBlock block (5000, true);
    processor.getStateInformation (block);

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    EXPECT_EQ (block.getSize(), length + 9);

    processor.setRateAndBufferSizeDetails (44100.9, 512);
    // 44100.9 is written as 44100.
    EXPECT_EQ (attribute (savedText (processor), "samplerate"), "44100") << "truncated toward zero";
}

TEST (StateSave, HostPathTail)
{
    struct Case { const char* path; const char* expected; };
    // Paths split on / and \, and the tail is joined with /: two pieces keep one, three or four
    // keep two, five or six keep three, and a single piece gives nothing.
    const Case cases[] = {
        { "", "" },
        { "host", "" },
        { "p0/p1", "p1" },
        { "p0/p1/p2", "p1/p2" },
        { "p0/p1/p2/p3", "p2/p3" },
        { "p0/p1/p2/p3/p4", "p2/p3/p4" },
        { "p0/p1/p2/p3/p4/p5", "p3/p4/p5" },
        { "D:\\Audio\\Host\\host.exe", "Host/host.exe" },
        { "\\\\server\\share\\dir\\host.exe", "share/dir/host.exe" }, // six pieces, two empty
        { "/usr/bin/host", "bin/host" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (juce::AudioProcessorBrennik::hostPathTail (c.path), c.expected) << c.path;
}

TEST (StateSave, SplitPath)
{
    using Pieces = std::vector<std::string>;
    struct Case { const char* path; Pieces expected; };
    // Empty pieces between separators and before a leading one are kept, but a trailing separator
    // adds none; an empty path gives no pieces.
    const Case cases[] = {
        { "", {} },
        { "/", { "" } },
        { "a//b", { "a", "", "b" } },
        { "/a", { "", "a" } },
        { "a/", { "a" } },
        { "a/b/c", { "a", "b", "c" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (juce::AudioProcessorBrennik::splitPath (c.path), c.expected) << c.path;
}
