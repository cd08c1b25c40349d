// Checks a built Windows module without Windows: what the loader needs (machine,
// DLL flag, only system DLLs imported), what a host looks up (entry points) and
// what Explorer and the loader read from its resources (version, manifest).
//
//   windows_module_check [gtest flags] --module=PATH --kind=vst3-x64|vst2-x86
#include "Deliverables.h"
#include "Manifest.h"
#include "PeImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using modules::Deliverable;

// The key of the StringFileInfo table the checks read; strings stored under any other key make
// VersionStringsNameTheProduct fail.
constexpr const char* stringTableKey = "040904E4";

// What a MinGW build against msvcrt may import: DLLs every Windows has.
const char* const systemDlls[] = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comdlg32.dll", "comctl32.dll", "imm32.dll", "shlwapi.dll", "version.dll",
    "winmm.dll", "ws2_32.dll", "wsock32.dll", "wininet.dll", "rpcrt4.dll", "dxgi.dll",
    "d2d1.dll", "dwrite.dll", "opengl32.dll", "msvcrt.dll",
};

// Casting through unsigned char keeps std::tolower defined for bytes above 0x7F.
std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return char (std::tolower (c)); });
    return text;
}

// The import name is lowercased before the lookup, so "KERNEL32.dll" matches; the list entries
// must therefore be lowercase.
bool isSystemDll (const std::string& name)
{
    return std::find (std::begin (systemDlls), std::end (systemDlls), lowerCase (name)) != std::end (systemDlls);
}

std::vector<std::pair<std::string, std::string>> expectedStrings (const Deliverable& d)
{
    return { { "CompanyName", "Brennik" },
             { "FileDescription", "Brennik Morvek Compressor" },
             { "ProductName", "Brennik Morvek Compressor" },
             { "FileVersion", d.versionText },
             { "ProductVersion", d.versionText } };
}

//==============================================================================
const Deliverable* deliverable = nullptr;
// Both of these are set by readArguments in main before RUN_ALL_TESTS, and every test reads them.
std::string modulePath;

// The file is read and parsed once, on the first call, and all tests share the result. An
// unreadable file becomes a result whose error says so, which each test's SetUp then reports.
// modulePath must be set before that first call.
const pe::ReadResult& module()
{
    static const auto result = []
    {
        const auto bytes = pe::readFile (modulePath);
        return bytes ? pe::read (*bytes) : pe::ReadResult { {}, "cannot read the file" };
    }();
    return result;
}

class WindowsModule : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module().ok()) << modulePath << ": " << module().error;
    }

    static const pe::Image& image() { return module().image; }
    static const Deliverable& expected() { return *deliverable; }
};

// A missing entry gives nullopt, so EXPECT_EQ against a plain value fails and prints the gap
// instead of throwing.
std::optional<std::uint32_t> exportAddress (const pe::Image& image, const std::string& name)
{
    const auto found = image.exports.find (name);
    return found != image.exports.end() ? std::optional<std::uint32_t> (found->second) : std::nullopt;
}

std::optional<std::string> lookUp (const pe::StringTable& table, const std::string& key)
{
    const auto found = table.find (key);
    return found != table.end() ? std::optional<std::string> (found->second) : std::nullopt;
}

//==============================================================================
TEST_F (WindowsModule, IsADllForItsMachine)
{
    EXPECT_EQ (image().machine, expected().machine);
    EXPECT_EQ (image().pe32Plus, expected().pe32Plus);
    EXPECT_TRUE (image().isDll());
}

TEST_F (WindowsModule, ExportsTheHostEntryPoints)
{
    for (const auto& group : expected().entryPoints)
    {
        for (const auto& name : group)
        {
            const auto address = exportAddress (image(), name);
            EXPECT_TRUE (address.has_value()) << "no export " << name;
            // The first name of each group is its reference, and every other name must resolve to
            // the same RVA. A missing name is already reported above, so it is not compared.
            if (address.has_value() && name != group.front())
            {
                EXPECT_EQ (address, exportAddress (image(), group.front())) << name << " is not at " << group.front();
            }
        }
    }
}

TEST_F (WindowsModule, ExportDirectoryNamesTheFile)
{
    EXPECT_EQ (image().exportDllName, expected().exportDllName);
}

TEST_F (WindowsModule, ImportsWindowsSystemDllsOnly)
{
    // An empty import list passes.
    for (const auto& dll : image().importedDlls)
        EXPECT_TRUE (isSystemDll (dll)) << "imports " << dll << ", which Windows does not ship";
}

TEST_F (WindowsModule, VersionStringsNameTheProduct)
{
    ASSERT_TRUE (image().version.has_value()) << "no version resource";
    const auto& tables = image().version->stringTables;
    const auto table = tables.find (stringTableKey);
    ASSERT_NE (table, tables.end()) << "no string table " << stringTableKey;

    for (const auto& [key, value] : expectedStrings (expected()))
        EXPECT_EQ (lookUp (table->second, key), value) << key;
}

TEST_F (WindowsModule, FixedVersionInfo)
{
    ASSERT_TRUE (image().version.has_value()) << "no version resource";
    const auto& fixed = image().version->fixed;
    // Every field except fileVersionLS must be zero.
    EXPECT_EQ (fixed.fileVersionMS, 0u);
    EXPECT_EQ (fixed.fileVersionLS, expected().fileVersionLS);
    EXPECT_EQ (fixed.productVersionMS, 0u);
    EXPECT_EQ (fixed.productVersionLS, 0u);
    EXPECT_EQ (fixed.fileFlags, 0u);
    EXPECT_EQ (fixed.fileOS, 0u);
    EXPECT_EQ (fixed.fileType, 0u);
}

TEST_F (WindowsModule, ManifestIsExactlyTheExpectedOne)
{
    ASSERT_TRUE (image().manifest.has_value()) << "no manifest resource";
    EXPECT_EQ (image().manifest->id, modules::dllManifestId);

    const auto& text = image().manifest->text;
    for (const auto& difference : manifest::differences (text, expected().manifestElements))
        ADD_FAILURE() << "manifest: " << difference;
    // HasFailure counts every failure in this test, the id check included, so the whole manifest
    // text is printed once to show what was compared.
    if (HasFailure())
        std::cerr << text << '\n';
}

// Returns nullptr for an unknown kind, which readArguments turns into a usage error.
const Deliverable* deliverableOfKind (const std::string& kind)
{
    for (const auto* d : modules::all)
        if (kind == d->kind)
            return d;
    return nullptr;
}

void printUsage()
{
    std::cerr << "usage: windows_module_check [gtest flags] --module=PATH --kind=KIND\nKIND is one of:";
    for (const auto* d : modules::all)
        std::cerr << ' ' << d->kind;
    std::cerr << '\n';
}

/** --module and --kind from what gtest left of the command line; false if one is missing or unknown. */
bool readArguments (int argc, char** argv)
{
    // Runs on what InitGoogleTest left, so gtest's own flags are already gone. Any other argument
    // is rejected, and a repeated flag replaces the earlier value.
    const std::string moduleFlag = "--module=", kindFlag = "--kind=";
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind (moduleFlag, 0) == 0)
            modulePath = arg.substr (moduleFlag.size());
        else if (arg.rfind (kindFlag, 0) == 0)
            deliverable = deliverableOfKind (arg.substr (kindFlag.size()));
        else
            return false;
    }
    return ! modulePath.empty() && deliverable != nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    // Exit status 2 marks a usage error, kept apart from the result RUN_ALL_TESTS returns.
    if (! readArguments (argc, argv))
    {
        printUsage();
        return 2;
    }
    return RUN_ALL_TESTS();
}
