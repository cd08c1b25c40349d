// The manifest comparison: the shipped manifest and the stand-ins' pass, and
// every change to it that Windows' side-by-side loader would refuse (or read
// differently) gives a difference that names what changed.
#include "Deliverables.h"
#include "Manifest.h"
#include "PeImage.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::string fileText (const std::string& path)
{
    // An unreadable file gives an empty string, which the tests assert against before comparing.
    const auto bytes = pe::readFile (path).value_or (std::vector<std::uint8_t>());
    return std::string (bytes.begin(), bytes.end());
}

const std::string& shipped()
{
    // The file is read once, on first use, and every test shares the text.
    static const auto text = fileText (BRENNIK_MODULE_MANIFEST);
    return text;
}

std::string joined (const std::vector<std::string>& lines)
{
    std::string text;
    // Each line ends in a newline, so no differences joins to "" and a failed EXPECT_EQ prints
    // every line. It also lets an expected piece end with "\n" to match only a whole line.
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

std::vector<std::string> differencesFromExpected (const std::string& text)
{
    // This uses the same description the built modules are checked against.
    return manifest::differences (text, modules::commonControls6Manifest);
}

TEST (Manifest, ShippedManifestIsExactlyTheExpectedOne)
{
    ASSERT_FALSE (shipped().empty()) << "cannot read " << BRENNIK_MODULE_MANIFEST;
    EXPECT_EQ (joined (differencesFromExpected (shipped())), "");
}

TEST (Manifest, StandInManifestIsExactlyTheExpectedOne)
{
    // Other sibling order and line breaks: the loader reads neither.
    const auto text = fileText (BRENNIK_FIXTURE_MANIFEST);
    ASSERT_FALSE (text.empty());
    EXPECT_EQ (joined (differencesFromExpected (text)), "");
}

TEST (Manifest, ParseGivesEveryElementWithNamespaceAndAttributes)
{
    const auto parsed = manifest::parse (shipped());
    ASSERT_TRUE (parsed.ok()) << parsed.error;
    // Eight matches the eight elements of the expected manifest. The checks below rely on the
    // shipped file's document order: the identity comes last and the fifth element is in the v3
    // namespace.
    ASSERT_EQ (parsed.elements.size(), 8u);
    const auto& identity = parsed.elements.back();
    EXPECT_EQ (identity.path, "assembly/dependency/dependentAssembly/assemblyIdentity");
    EXPECT_EQ (identity.xmlNamespace, modules::asmV1);
    EXPECT_EQ (identity.attributes.size(), 6u);
    EXPECT_EQ (parsed.elements[4].xmlNamespace, modules::asmV3) << parsed.elements[4].path;
}

//==============================================================================
/** One change to the shipped manifest and the pieces of the differences it must
    give; none when Windows reads the changed manifest as the same one. */
struct Change
{
    const char* name;
    // Edits are applied in order, each to the text that the earlier ones left.
    std::vector<std::pair<std::string, std::string>> edits;   // each replaces its first text once
    // These are substrings that must each appear in the joined differences; when the list is empty
    // there must be no differences at all.
    std::vector<std::string> expected;
};

// Google Test prints a parameter with this, so a failure names the change instead of dumping its
// bytes.
void PrintTo (const Change& change, std::ostream* os) { *os << change.name; }

// Edits that use this need the shipped manifest to write the opening tag exactly this way;
// otherwise the test stops at its ASSERT_NE.
const std::string v3Open = "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">";

// In trustInfoNamespace, dropping xmlns puts trustInfo in the root's default namespace, asm.v1. In
// identityOutsideItsParent, the second piece ends in "\n" so it matches its own line and not the
// start of "no element assembly/dependency/dependentAssembly/assemblyIdentity", which the same
// edit also gives. letterCase expects two lines because attribute names compare exactly. The last
// group holds edits that change only syntax, so each must give no difference.
const Change changes[] = {
    // Each identity attribute: Windows looks the assembly up by all of them.
    { "token", { { "publicKeyToken=\"6595b64144ccf1df\"", "publicKeyToken=\"6595b64144ccf1de\"" } },
      { "assemblyIdentity: publicKeyToken is \"6595b64144ccf1de\", not \"6595b64144ccf1df\"" } },
    { "type", { { "type=\"win32\"", "type=\"win64\"" } }, { "assemblyIdentity: type is \"win64\"" } },
    { "name", { { "name=\"Microsoft.Windows.Common-Controls\"", "name=\"Microsoft.Windows.Common-Control\"" } },
      { "assemblyIdentity: name is \"Microsoft.Windows.Common-Control\"" } },
    { "version", { { "version=\"6.0.0.0\"", "version=\"5.82.0.0\"" } }, { "assemblyIdentity: version is \"5.82.0.0\"" } },
    { "architecture", { { "processorArchitecture=\"*\"", "processorArchitecture=\"amd64\"" } },
      { "assemblyIdentity: processorArchitecture is \"amd64\"" } },
    { "language", { { "language=\"*\"", "language=\"en-us\"" } }, { "assemblyIdentity: language is \"en-us\"" } },
    { "tokenMissing", { { "publicKeyToken=\"6595b64144ccf1df\"", "" } },
      { "assemblyIdentity: no publicKeyToken (expected \"6595b64144ccf1df\")" } },
    { "languageMissing", { { " language=\"*\"", "" } }, { "assemblyIdentity: no language" } },
    { "extraAttribute", { { "language=\"*\"", "language=\"*\" culture=\"neutral\"" } },
      { "assemblyIdentity: unexpected culture=\"neutral\"" } },
    { "attributeInNamespace", { { "language=\"*\"", "language=\"*\" xmlns:x=\"urn:x\" x:type=\"win32\"" } },
      { "assemblyIdentity: unexpected {urn:x}type=\"win32\"" } },
    { "duplicateAttribute", { { "language=\"*\"", "language=\"*\" language=\"*\"" } }, { "duplicate attribute" } },
    { "letterCase", { { "publicKeyToken=", "PublicKeyToken=" } },
      { "assemblyIdentity: no publicKeyToken", "assemblyIdentity: unexpected PublicKeyToken" } },
    // The execution level.
    { "level", { { "level=\"asInvoker\"", "level=\"requireAdministrator\"" } },
      { "requestedExecutionLevel: level is \"requireAdministrator\", not \"asInvoker\"" } },
    { "uiAccess", { { "uiAccess=\"false\"", "uiAccess=\"true\"" } }, { "requestedExecutionLevel: uiAccess is \"true\"" } },
    { "uiAccessMissing", { { " uiAccess=\"false\"", "" } }, { "requestedExecutionLevel: no uiAccess" } },
    // Namespaces and nesting.
    { "rootNamespace", { { "urn:schemas-microsoft-com:asm.v1\"", "urn:schemas-microsoft-com:asm.v2\"" } },
      { "assembly is in namespace \"urn:schemas-microsoft-com:asm.v2\", not \"urn:schemas-microsoft-com:asm.v1\"" } },
    { "trustInfoNamespace", { { v3Open, "<trustInfo>" } },
      { "assembly/trustInfo is in namespace \"urn:schemas-microsoft-com:asm.v1\"" } },
    { "unboundPrefix", { { v3Open, "<asmv3:trustInfo>" }, { "</trustInfo>", "</asmv3:trustInfo>" } },
      { "unbound prefix" } },
    { "identityOutsideItsParent", { { "<dependentAssembly>", "" }, { "</dependentAssembly>", "" } },
      { "unexpected element assembly/dependency/assemblyIdentity",
        "no element assembly/dependency/dependentAssembly\n" } },
    { "secondIdentity", { { "<dependentAssembly>", "<dependentAssembly><assemblyIdentity type=\"win32\" name=\"Other\"/>" } },
      { "assembly/dependency/dependentAssembly/assemblyIdentity appears 2 times" } },
    { "secondDependency", { { "<dependency>", "<dependency/><dependency>" } }, { "assembly/dependency appears 2 times" } },
    { "extraElement", { { "<dependency>", "<file name=\"a.dll\"/><dependency>" } }, { "unexpected element assembly/file" } },
    { "text", { { "<dependency>", "x<dependency>" } }, { "text \"x\" in assembly" } },
    { "documentType", { { "<assembly ", "<!DOCTYPE assembly><assembly " } }, { "document type declaration" } },
    { "cut", { { "</assembly>", "" } }, { "not readable XML" } },
    { "manifestVersion", { { " manifestVersion=\"1.0\"", "" } }, { "assembly: no manifestVersion" } },
    // Changes the loader does not see.
    { "attributeOrder", { { "type=\"win32\" name=\"Microsoft.Windows.Common-Controls\"",
                            "name=\"Microsoft.Windows.Common-Controls\" type=\"win32\"" } }, {} },
    { "singleQuotes", { { "level=\"asInvoker\"", "level='asInvoker'" } }, {} },
    { "comment", { { "<dependency>", "<!-- Common Controls 6 --><dependency>" } }, {} },
    { "prefixedNamespace", { { v3Open, "<asmv3:trustInfo xmlns:asmv3=\"urn:schemas-microsoft-com:asm.v3\" "
                                       "xmlns=\"urn:schemas-microsoft-com:asm.v3\">" },
                             { "</trustInfo>", "</asmv3:trustInfo>" } }, {} },
};

// An empty fixture, needed only so TEST_P can take a Change parameter.
class ManifestChange : public testing::TestWithParam<Change>
{
};

TEST_P (ManifestChange, GivesTheDifferencesThatNameIt)
{
    const auto& change = GetParam();
    // Each case edits its own copy of the shared text.
    auto text = shipped();
    for (const auto& [from, to] : change.edits)
    {
        // Only the first occurrence is replaced.
        const auto at = text.find (from);
        // If the shipped manifest is rewritten so that an edit no longer applies, the case fails
        // here instead of passing on unchanged text.
        ASSERT_NE (at, std::string::npos) << "the shipped manifest has no " << from;
        text.replace (at, from.size(), to);
    }

    const auto found = joined (differencesFromExpected (text));
    if (change.expected.empty())
    {
        EXPECT_EQ (found, "") << text;
    }
    // Lines beyond the expected pieces are allowed, since one change can cause several
    // differences.
    for (const auto& piece : change.expected)
    {
        EXPECT_NE (found.find (piece), std::string::npos) << "no \"" << piece << "\" in:\n" << found << text;
    }
}

INSTANTIATE_TEST_SUITE_P (Shipped, ManifestChange, testing::ValuesIn (changes),
                          [] (const auto& instance) { return std::string (instance.param.name); });
} // namespace
