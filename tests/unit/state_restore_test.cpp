/*
 * Tests restoring state from bytes laid out as wrap builds them: a four-byte magic, a
 * little-endian 32-bit text length, the XML text and a zero byte. The table runs each input
 * through a fresh processor whose parameters all start at 0.3 and whose settings map holds a
 * marker. It then checks whether the map was replaced, what thresh became, and that every
 * parameter stays within 0 to 1. Every restore, accepted or not, leaves an update pending. Further
 * tests replay stored binary inputs, check what enters the settings map, that listeners stay
 * quiet, and that nesting depth is bounded.
 */
#include "framework/XmlParseGuard.h"
#include "unit/state_test_support.h"
#include <gtest/gtest.h>

using namespace state_test;

namespace
{
    constexpr float before = 0.3f; // every parameter's value before a restore

    struct RestoreCase
    {
        const char* why;
        std::string bytes;
        bool accepted;     // the settings map was replaced
        float thresh;      // "thresh" afterwards
    };

    // Builds a complete wrapped blob around a settings element with the given attributes.
    std::string settings (const std::string& attributes) { return wrap (settingsText (attributes)); }

    std::vector<RestoreCase> restoreCases()
    {
        const auto valid = settingsText ("thresh=\"0.25\"");
        std::string manyTags;
        // 300 copies of "<a/>", 1200 bytes, used as siblings and inside a comment.
        for (int i = 0; i < 300; ++i)
            manyTags += "<a/>";

        // The settings text in the UTF-8 case is 25 bytes, so a length of 26 stops between the two
        // bytes of é. In the zero-byte case, 31 bytes is those 25, the zero, "junk" and the
        // literal's own terminator. In the cut-text case, 6 characters and the trailing zero are
        // removed. For the parameter the first of two equal names wins, while the settings map
        // keeps the later one.
        return {
            { "empty data", {}, false, before },
            { "header only", wrap ("").substr (0, 8), false, before },
            { "eight bytes and the zero byte, length 0", wrap (""), false, before },
            { "wrong magic", wrap (valid, -1, "VC3!"), false, before },
            { "declared length 0", wrap (valid, 0), false, before },
            { "declared length with the top bit set", wrap (valid, 0x80000010LL), false, before },
            { "declared length past the data", wrap (valid, 100000), true, 0.25f },
            { "text cut short", wrap (valid.substr (0, valid.size() - 6), 100000).substr (0, 8 + valid.size() - 6),
              false, before },
            { "plain XML without the wrapper", valid, false, before },
            { "root with another tag", wrap (settingsText ("thresh=\"0.25\"", "preset")), false, before },
            { "not XML at all", wrap ("settings thresh=0.25"), false, before },
            { "text that is not UTF-8", wrap ("<settings thresh=\"0.25\" a=\"\x93\xff\xff\xff\xff\xff\"/>"),
              false, before },
            { "a UTF-8 sequence cut by the declared length", wrap ("<settings thresh=\"0.25\"/>\xc3\xa9", 26),
              false, before },
            { "a processing instruction in an element's content, then text (the parser loops for ever)",
              wrap ("<settings thresh=\"0.25\"><a/>x<?pi?>y</settings>"), false, before },
            { "a processing instruction opening the content, then text",
              wrap ("<settings thresh=\"0.25\"><?pi?> <!-- c --> text</settings>"), false, before },
            { "processing instructions before, inside and after the element, each followed by markup",
              wrap ("<?xml version=\"1.0\"?><?app x?> <settings thresh=\"0.25\"><?pi?><a/>t<?pi?><b/></settings><?end?>"),
              true, 0.25f },
            { "a document type declaration with an internal subset",
              wrap ("<!DOCTYPE settings [<!ENTITY v \"0.5\">]><settings thresh=\"&v;\"/>"), false, before },
            { "a document type declaration without an internal subset",
              wrap ("<?xml version=\"1.0\"?><!DOCTYPE settings SYSTEM \"settings.dtd\"><settings thresh=\"0.25\"/>"),
              true, 0.25f },
            { "comments and character data inside are fine",
              wrap ("<settings thresh=\"0.25\"><!-- c --><![CDATA[<d>]]></settings>"), true, 0.25f },
            { "300 sibling elements", wrap ("<settings thresh=\"0.25\">" + manyTags + "</settings>"), true, 0.25f },
            { "300 '<' in a comment", wrap ("<settings thresh=\"0.25\"><!--" + manyTags + "--></settings>"),
              true, 0.25f },
            { "a hex character reference at the end of the text", wrap ("<settings thresh=\"0.25\">&#x"),
              false, before },
            { "a hex character reference at the end of markup an entity expands to",
              wrap ("<settings thresh=\"0.25\">&<a>&#x41;</settings>"), false, before },
            { "markup an entity expands to is otherwise parsed",
              wrap ("<settings thresh=\"0.25\">&<a b='1'><!-- c --></a>;</settings>"), true, 0.25f },
            { "a decimal character reference whose semicolon comes later",
              wrap ("<settings thresh=\"0.25\" a=\"&#6\" b=\";\"/>"), true, 0.25f },
            { "a hex character reference stopped short inside the text",
              wrap ("<settings thresh=\"0.25\" a=\"&#x41\" b=\"/>"), true, 0.25f },
            { "complete character references are fine", wrap ("<settings thresh=\"0.25\" a=\"&#65;&#xe9;\"/>"),
              true, 0.25f },
            { "complete character references with many digits",
              wrap ("<settings thresh=\"0.25\" a=\"&#000000000000000065;&#x00000000000041;\"/>"), true, 0.25f },
            { "a zero byte ends the text", wrap (std::string ("<settings thresh=\"0.25\"/>\0junk", 31)),
              true, 0.25f },
            { "upper-case root", wrap (settingsText ("thresh=\"0.25\"", "SETTINGS")), true, 0.25f },
            { "mixed-case root", wrap (settingsText ("thresh=\"0.25\"", "Settings")), true, 0.25f },
            { "a plain value", settings ("thresh=\"0.25\""), true, 0.25f },
            { "not a number reads as 0", settings ("thresh=\"abc\""), true, 0.0f },
            { "an empty value reads as 0", settings ("thresh=\"\""), true, 0.0f },
            { "above 1 is clamped", settings ("thresh=\"1.5\""), true, 1.0f },
            { "below 0 is clamped", settings ("thresh=\"-0.2\""), true, 0.0f },
            { "NaN becomes 0", settings ("thresh=\"nan\""), true, 0.0f },
            { "infinity becomes 1", settings ("thresh=\"inf\""), true, 1.0f },
            { "minus infinity becomes 0", settings ("thresh=\"-INF\""), true, 0.0f },
            { "leading number with trailing text", settings ("thresh=\"  0.75dB\""), true, 0.75f },
            { "exponent form", settings ("thresh=\"5e-1\""), true, 0.5f },
            { "huge exponent", settings ("thresh=\"1e400\""), true, 1.0f },
            { "missing attribute keeps the value", settings ("ratio=\"0.1\""), true, before },
            { "other letter case is not the parameter", settings ("THRESH=\"0.9\""), true, before },
            { "the first of two equal names wins", settings ("thresh=\"0.1\" thresh=\"0.9\""), true, 0.1f },
            { "no attributes at all", settings (""), true, before },
            { "another product's state is accepted",
              settings ("plugin=\"Other\" pluginversion=\"1\" thresh=\"0.6\""), true, 0.6f },
            { "children and text are not looked at",
              wrap ("<settings thresh=\"0.4\"><child thresh=\"0.9\"/>text</settings>"), true, 0.4f },
        };
    }
}

TEST (StateRestore, TableOfStates)
{
    for (const auto& c : restoreCases())
    {
        FrameworkTestProcessor processor;
        // Clears the update left pending from construction, so the later needsUpdate check shows
        // the restore raised it.
        processor.processSilence (2, 1);

        for (auto* parameter : processor.getParameters())
            parameter->setValue (before);

        processor.setSetting ("marker", "kept");
        ASSERT_FALSE (processor.needsUpdate);

        restore (processor, c.bytes);

        EXPECT_TRUE (processor.needsUpdate) << c.why;
        EXPECT_FLOAT_EQ (valueOf (processor, "thresh"), c.thresh) << c.why;
        // The marker disappears exactly when the restore was accepted and the map replaced.
        EXPECT_EQ (processor.settingsMap.count ("marker") == 0, c.accepted) << c.why;

        for (auto* parameter : processor.getParameters())
        {
            // No input, even a rejected one, leaves a parameter outside 0 to 1.
            EXPECT_GE (parameter->getValue(), 0.0f) << c.why;
            EXPECT_LE (parameter->getValue(), 1.0f) << c.why;
        }
    }
}

TEST (StateRestore, FuzzFindingsStayFixed)
{
    // Inputs the restore fuzzer found; each once crashed or misbehaved.
    const char* findings[] = {
        // Broken UTF-8 made JUCE's parser read past the end of the text.
        "VkMyIT4AAAA8P3htbCB2ZXJzaW9uPaIxLjAiIGVuY29kaW5nPSJVVEYtOCI/PiA8U0VUVEk+IDxTRVRUSU6T//////////////////////9TIHJhIi8+AA==",
        // The same, after an attribute without quotes.
        "VkMyIVIAAAA8c2V0dGdpIG5zdGhyZXNoPSIwLjQiPjxjaGlsZCBhc2Vuc2xvdz0tLTw/eG1sIHZlcnNpb249IjEuMCIgZW5jbmRnaW89IlVURi02Ij8+NiI/PgA=",
        // A hex character reference cut short made JUCE's parser read past the text.
        "VkMyIVIAAAA8c2V0dEluZ3MgdGhyZXNoPSIwLjQiPjxjaGlsZCBhPSIxIiM+dGUtPHNldHRJbmdzIHRocmVjaD0iMC40Ij48Y2hpbGQgYT0iMSIjPnQmI3hlLXgtTjRqdWNlMjlBdWRpb1Byb2Nlc3NvclBhcmFtZQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ1kaW5nPSJVVEYtOCI/PiA8c2V0dDYiPz4A",
        // A processing instruction between texts inside an element made it loop forever.
        "VkMyIVIAAAA8c2V0dGluZ3MgdGhyZXNoPSIwLjQiPjxjaGlsZCBhPSIxIiM+dGUtLTw/eG1sIHZlcnNpb249IjEuMCIgZW5jb2Rpbmc9IlVURi02Ij8+NiI/PgA=",
        // A complete hex reference inside an entity name that JUCE parses as
        // markup: the entity ends at the reference's semicolon, so the parser
        // read past the end of its copy of the name.
        "VkMyISwAAAA8c2V0dGluZ3MgdGhyZXNoPSIwLjQiPiY8YT4mI3g0MTs8L3NldHRpbmdzPgA=",
    };

    // Each stored input is decoded and passed straight to setStateInformation, not through wrap,
    // so its header bytes are tested as stored.
    for (const char* base64 : findings)
    {
        juce::MemoryOutputStream decoded;
        ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, base64));

        FrameworkTestProcessor processor;
        processor.setStateInformation (decoded.getData(), (int) decoded.getDataSize());

        // These inputs have no expected values; the checks are that the restore returns, raises
        // the update and leaves every parameter in range.
        EXPECT_TRUE (processor.needsUpdate);
        for (auto* parameter : processor.getParameters())
            EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << base64;
    }
}

TEST (StateRestore, AcceptedStateReplacesTheSettingsMap)
{
    FrameworkTestProcessor processor;
    processor.setSetting ("marker", "kept");
    // The empty-valued entry is left out of the map, and for the repeated colour the later value
    // is kept.
    restore (processor, settings ("thresh=\"0.5\" THRESH=\"0.9\" colour=\"blue\" empty=\"\" colour=\"red\""));

    const std::map<juce::String, juce::String> expected {
        { "THRESH", "0.9" },  // not a parameter ID: a foreign entry
        { "colour", "red" },  // the later of two equal names
        { "thresh", "0.5" },  // parameters enter too; the next save drops them
    };
    EXPECT_EQ (processor.settingsMap, expected);
}

TEST (StateRestore, RestoreDoesNotNotifyTheListeners)
{
    FrameworkTestProcessor processor;
    processor.processSilence (2, 1);
    restore (processor, settings ("thresh=\"0.1\" ratio=\"0.2\""));

    // The restore sets values without notifying listeners, so it raises the update itself.
    EXPECT_EQ (processor.listenerCalls, 0);
    EXPECT_TRUE (processor.needsUpdate) << "the restore requests the update itself";
}

TEST (StateRestore, DeeplyNestedTextIsRejectedWithoutExhaustingTheStack)
{
    const auto nested = [] (int depth)
    {
        std::string open, close;
        // Each level adds one <a> element whose attribute value contains "/>", closed in reverse
        // order.
        for (int i = 0; i < depth; ++i) { open += "<a q=\"/>\">"; close += "</a>"; }
        return wrap ("<settings thresh=\"0.7\">" + open + close + "</settings>");
    };

    FrameworkTestProcessor processor;
    // maxXmlNestingDepth − 1 levels of <a> inside the root still parse.
    restore (processor, nested (juce::maxXmlNestingDepth - 1));
    EXPECT_FLOAT_EQ (valueOf (processor, "thresh"), 0.7f) << "nesting up to the bound is accepted";

    // Resets thresh to 0.2, so a rejected restore shows as the value staying at 0.2.
    restore (processor, settings ("thresh=\"0.2\""));
    restore (processor, nested (juce::maxXmlNestingDepth));
    EXPECT_FLOAT_EQ (valueOf (processor, "thresh"), 0.2f) << "one level more is rejected";

    restore (processor, settings ("thresh=\"0.2\""));
    // 200000 levels, far past the bound.
    restore (processor, nested (200000));
    EXPECT_FLOAT_EQ (valueOf (processor, "thresh"), 0.2f) << "absurd nesting is rejected";
}
