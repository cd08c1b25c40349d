// The PE reader on the stand-in DLLs built from fixture/: what it reads must be
// what the sources put there, and a damaged copy must give an error that names
// the damaged structure.
#include "Deliverables.h"
#include "PeImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Reads each path once and keeps its bytes for the rest of the run, so every test and every damage
// starts from the same copy. A file that can't be read is kept as an empty vector, which pe::read
// then reports as an error instead of the test crashing.
const Bytes& fileBytes (const std::string& path)
{
    // std::map never moves its elements on insert, so references handed out earlier stay valid
    // while later paths are added.
    static std::map<std::string, Bytes> files;
    if (files.count (path) == 0)
        files[path] = pe::readFile (path).value_or (Bytes());
    return files[path];
}

// Assembles width bytes little-endian, from the last byte down: bytes 0x4C, 0x01 at offset give
// 0x014C. Widths up to 4 fit the result. at() throws std::out_of_range when the read runs past the
// end, so a Layout over a short file fails loudly rather than reading garbage.
std::uint32_t readLE (const Bytes& bytes, std::size_t offset, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes.at (offset + std::size_t (i));
    return value;
}

// Stores the low width bytes of value, least significant first, and drops the rest: writing
// 0x1FFFF with width 2 stores 0xFFFF. Like readLE, it throws past the end.
void writeLE (Bytes& bytes, std::size_t offset, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.at (offset + std::size_t (i)) = std::uint8_t (value >> (8 * i));
}

// Widens each char to one UTF-16LE unit with a zero high byte and adds no terminator, so find also
// matches text that is followed by more characters. Only ASCII input gives the right units.
Bytes utf16 (const std::string& ascii)
{
    Bytes units;
    for (const auto c : ascii)
        units.insert (units.end(), { std::uint8_t (c), 0 });
    return units;
}

/** Where the structures of a sound file lie, found by hand so the reader is not its own judge. */
struct Layout
{
    // Members are initialized in declaration order before this body runs, and file is declared
    // first, so every header offset below is already known here. The data directories start 112
    // bytes into a PE32+ optional header (magic 0x20B) and 96 bytes into a PE32 one. Entries are 8
    // bytes each, so +0, +8 and +16 are the export, import and resource entries.
    explicit Layout (const Bytes& fileToUse) : file (fileToUse)
    {
        const auto magic = readLE (file, optionalHeader, 2);
        directories = optionalHeader + (magic == 0x20B ? 112 : 96);
        exportDirectory = tableAt (directories);
        importDirectory = tableAt (directories + 8);
        resourceRoot = tableAt (directories + 16);
    }

    // Walks the 40-byte section headers and maps rva through the first section whose
    // VirtualAddress it lies at or after, within SizeOfRawData bytes. For example, a section at
    // 0x1000 with 0x400 raw bytes stored at file offset 0x600 maps RVA 0x1010 to 0x610. An RVA in
    // no section throws.
    std::size_t fileOffset (std::uint32_t rva) const
    {
        for (auto section = sectionTable; section < sectionTable + 40 * sectionCount; section += 40)
        {
            const auto address = readLE (file, section + 12, 4);
            if (rva >= address && rva - address < readLE (file, section + 16, 4))
                return readLE (file, section + 20, 4) + (rva - address);
        }
        throw std::out_of_range ("RVA outside the sections");
    }

    /** The file offset of what the RVA stored at offset points to. */
    std::size_t tableAt (std::size_t offset) const
    {
        return fileOffset (readLE (file, offset, 4));
    }

    // Gives the offset of the first occurrence of pattern anywhere in the file. The damages that
    // use it rely on that occurrence being inside the structure they mean to spoil.
    std::size_t find (const Bytes& pattern) const
    {
        const auto found = std::search (file.begin(), file.end(), pattern.begin(), pattern.end());
        if (found == file.end())
            throw std::out_of_range ("pattern not in the file");
        return std::size_t (found - file.begin());
    }

    // Reads a NUL-terminated string at the RVA. With no NUL before the end of the file, it takes
    // the rest of the file.
    std::string textAt (std::uint32_t rva) const
    {
        const auto start = file.begin() + std::ptrdiff_t (fileOffset (rva));
        return std::string (start, std::find (start, file.end(), 0));
    }

    const Bytes& file;
    // e_lfanew, the file offset of the PE signature. The file header follows the 4-byte signature,
    // and the optional header follows the 20-byte file header.
    std::size_t peHeader = readLE (file, 0x3C, 4);
    std::size_t fileHeader = peHeader + 4;
    std::size_t optionalHeader = peHeader + 24;
    // Adds SizeOfOptionalHeader, so the section table is found even when the optional header has a
    // nonstandard size.
    std::size_t sectionTable = optionalHeader + readLE (file, fileHeader + 16, 2);
    std::size_t sectionCount = readLE (file, fileHeader + 2, 2);
    std::size_t firstSectionData = readLE (file, sectionTable + 20, 4);
    std::size_t directories = 0;
    std::size_t exportDirectory = 0;
    std::size_t importDirectory = 0;
    std::size_t resourceRoot = 0;
};

// The VS_FIXEDFILEINFO signature 0xFEEF04BD in little-endian byte order; it marks where the fixed
// file info starts inside the version resource.
Bytes fixedFileInfoSignature()
{
    return { 0xBD, 0x04, 0xEF, 0xFE };
}

//==============================================================================
/** A stand-in DLL built to match one of the deliverables. */
struct StandIn
{
    const char* name;
    const char* path;
    const modules::Deliverable& expected;
};

const StandIn standIns[] = {
    { "Vst3", BRENNIK_VST3_FIXTURE, modules::vst3x64 },
    { "Vst2", BRENNIK_VST2_FIXTURE, modules::vst2x86 },
};

// Lets gtest print the fixture path, not raw bytes, when it shows a parameter.
void PrintTo (const StandIn& standIn, std::ostream* os)
{
    *os << standIn.path;
}

class StandInDll : public testing::TestWithParam<StandIn>
{
protected:
    // A file the reader rejects stops each test here, so the test bodies may use image without
    // checking result.
    void SetUp() override
    {
        ASSERT_TRUE (result.ok()) << GetParam().path << ": " << result.error;
    }

    // These members must keep this order: result reads bytes, and image refers into result.
    const Bytes& bytes = fileBytes (GetParam().path);
    const pe::ReadResult result = pe::read (bytes);
    const pe::Image& image = result.image;
};

TEST_P (StandInDll, ReadsTheHeaders)
{
    const Layout layout (bytes);
    EXPECT_EQ (image.machine, GetParam().expected.machine);
    EXPECT_EQ (image.pe32Plus, GetParam().expected.pe32Plus);
    // Characteristics is the 16-bit field 18 bytes into the file header.
    EXPECT_EQ (image.characteristics, readLE (bytes, layout.fileHeader + 18, 2));
    EXPECT_TRUE (image.isDll());

    // Clearing only bit 0x2000, in a copy, shows that isDll follows that bit.
    auto withoutDllFlag = bytes;
    writeLE (withoutDllFlag, layout.fileHeader + 18, image.characteristics & ~0x2000u, 2);
    EXPECT_FALSE (pe::read (withoutDllFlag).image.isDll());
}

TEST_P (StandInDll, ReadsEachExportAtItsAddress)
{
    const Layout layout (bytes);
    std::set<std::string> names;
    // Each name in a group must be exported, and its RVA must point at text equal to the group's
    // first name, so all aliases of a group land on the same spot.
    for (const auto& group : GetParam().expected.entryPoints)
    {
        for (const auto& name : group)
        {
            names.insert (name);
            ASSERT_EQ (image.exports.count (name), 1u) << name;
            EXPECT_EQ (layout.textAt (image.exports.at (name)), group.front()) << name;
        }
    }

    // Comparing the whole name sets also catches exports the deliverable does not list.
    std::set<std::string> read;
    for (const auto& entry : image.exports)
        read.insert (entry.first);
    EXPECT_EQ (read, names);
    EXPECT_EQ (image.exportDllName, GetParam().expected.exportDllName);
}

TEST_P (StandInDll, ReadsTheImportedDlls)
{
    // The list is compared as a vector, so the order counts too.
    EXPECT_EQ (image.importedDlls, (std::vector<std::string> { "KERNEL32.dll", "msvcrt.dll" }));
}

TEST_P (StandInDll, ReadsTheVersionResource)
{
    ASSERT_TRUE (image.version.has_value());
    const auto& fixed = image.version->fixed;
    EXPECT_EQ (fixed.fileVersionMS, 0u);
    EXPECT_EQ (fixed.fileVersionLS, GetParam().expected.fileVersionLS);

    const std::string version = GetParam().expected.versionText;
    const std::map<std::string, pe::StringTable> expectedTables {
        { "040904E4", { { "CompanyName", "Brennik" },
                        { "FileDescription", "Brennik Morvek Compressor" },
                        { "FileVersion", version },
                        { "ProductName", "Brennik Morvek Compressor" },
                        { "ProductVersion", version } } }
    };
    EXPECT_EQ (image.version->stringTables, expectedTables);
}

TEST_P (StandInDll, ReadsEachFixedFileInfoField)
{
    // The stand-ins hold the deliverables' zeros; distinct numbers show each field's offset.
    auto patched = bytes;
    // Fields are counted in 4-byte words from the signature: word 2 is dwFileVersionMS and word 9
    // is dwFileType, so word 3, at info + 12, gets 0x1003. Word 6, the flags mask, is patched as
    // well but not checked, since FixedFileInfo has no field for it.
    const auto info = Layout (bytes).find (fixedFileInfoSignature());
    for (std::uint32_t field = 2; field < 10; ++field)
        writeLE (patched, info + 4 * field, 0x1000 + field, 4);

    const auto patchedResult = pe::read (patched);
    ASSERT_TRUE (patchedResult.ok()) << patchedResult.error;
    ASSERT_TRUE (patchedResult.image.version.has_value());
    const auto& fixed = patchedResult.image.version->fixed;
    EXPECT_EQ (fixed.fileVersionMS, 0x1002u);
    EXPECT_EQ (fixed.fileVersionLS, 0x1003u);
    EXPECT_EQ (fixed.productVersionMS, 0x1004u);
    EXPECT_EQ (fixed.productVersionLS, 0x1005u);
    EXPECT_EQ (fixed.fileFlags, 0x1007u);
    EXPECT_EQ (fixed.fileOS, 0x1008u);
    EXPECT_EQ (fixed.fileType, 0x1009u);
}

TEST_P (StandInDll, ReadsTheManifest)
{
    ASSERT_TRUE (image.manifest.has_value());
    const auto& source = fileBytes (BRENNIK_FIXTURE_MANIFEST);
    EXPECT_EQ (image.manifest->id, 2u);
    EXPECT_EQ (image.manifest->text, std::string (source.begin(), source.end()));
}

// The name lambda turns each parameter's name into the test suffix, giving names such as
// Fixture/StandInDll.ReadsTheHeaders/Vst3.
INSTANTIATE_TEST_SUITE_P (Fixture, StandInDll, testing::ValuesIn (standIns),
                          [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
/** One way to spoil the 64-bit stand-in, and the structure the error must name. */
struct Damage
{
    const char* name;
    // A substring that the error text must contain.
    const char* reportedIn;
    // Receives the Layout of the undamaged file, so its offsets stay valid even after apply
    // shrinks the bytes.
    void (*apply) (Bytes&, const Layout&);
};

// Offsets into the headers: fileHeader + 2 is NumberOfSections and + 16 is SizeOfOptionalHeader.
// exportDirectory + 24, + 32 and + 36 are NumberOfNames, AddressOfNames and AddressOfNameOrdinals.
// importDirectory + 12 is the first descriptor's Name RVA. resourceRoot + 14 is NumberOfIdEntries,
// and + 20 is the first entry's offset, where 0x80000000 marks a subdirectory at offset zero, the
// root itself. In a version block the key starts 6 bytes after its wLength, so find (key) - 6 is
// that length. NoMzSignature writes the two letters swapped.
const Damage damages[] = {
    { "Empty", "DOS header",
      [] (Bytes& b, const Layout&) { b.clear(); } },
    { "CutInPeHeaderOffset", "DOS header",
      [] (Bytes& b, const Layout&) { b.resize (0x3E); } },
    { "CutInPeSignature", "PE signature",
      [] (Bytes& b, const Layout& l) { b.resize (l.peHeader + 2); } },
    { "CutInFileHeader", "file header",
      [] (Bytes& b, const Layout& l) { b.resize (l.fileHeader + 10); } },
    { "CutInDataDirectories", "optional header",
      [] (Bytes& b, const Layout& l) { b.resize (l.sectionTable - 4); } },
    { "CutInSectionTable", "section table",
      [] (Bytes& b, const Layout& l) { b.resize (l.sectionTable + 60); } },
    { "CutInFirstSectionData", "data of section",
      [] (Bytes& b, const Layout& l) { b.resize (l.firstSectionData + 1); } },
    { "LastByteCut", "data of section",
      [] (Bytes& b, const Layout&) { b.pop_back(); } },
    { "NoMzSignature", "DOS header",
      [] (Bytes& b, const Layout&) { writeLE (b, 0, 0x4D5A, 2); } },
    { "PeHeaderOffsetPastTheEnd", "PE signature",
      [] (Bytes& b, const Layout&) { writeLE (b, 0x3C, 0xFFFFFFF0, 4); } },
    { "UnknownOptionalHeaderMagic", "optional header",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.optionalHeader, 0x107, 2); } },
    { "OptionalHeaderPastTheEnd", "optional header",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.fileHeader + 16, 0xFFFF, 2); } },
    { "SectionCountPastTheEnd", "section table",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.fileHeader + 2, 0xFFFF, 2); } },
    { "SectionDataPastTheEnd", "data of section",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.sectionTable + 20, 0xFFFFFF00, 4); } },
    { "ExportDirectoryOutsideTheSections", "export directory",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.directories, 0x7FFFFF00, 4); } },
    { "ExportNameCountPastItsSection", "export directory",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.exportDirectory + 24, 0xFFFFFFFF, 4); } },
    { "ExportNameOutsideTheSections", "export directory",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.tableAt (l.exportDirectory + 32), 0x7FFFFF00, 4); } },
    { "ExportOrdinalPastTheAddresses", "export directory",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.tableAt (l.exportDirectory + 36), 0x3, 2); } },
    { "ImportNameOutsideTheSections", "import directory",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.importDirectory + 12, 0x7FFFFF00, 4); } },
    { "ResourcesOutsideTheSections", "resources",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.directories + 16, 0x7FFFFF00, 4); } },
    { "ResourceEntryCountPastItsSection", "resources",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.resourceRoot + 14, 0xFFFF, 2); } },
    { "ResourceTypeLeadingBackToTheRoot", "resources",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.resourceRoot + 20, 0x80000000, 4); } },
    { "VersionRootKeyChanged", "version",
      [] (Bytes& b, const Layout& l) { b.at (l.find (utf16 ("VS_VERSION_INFO"))) = 'W'; } },
    { "VersionRootLongerThanTheResource", "version",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.find (utf16 ("VS_VERSION_INFO")) - 6, 0xFFFF, 2); } },
    { "StringFileInfoValuePastItsBlock", "version",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.find (utf16 ("StringFileInfo")) - 4, 0xFFFF, 2); } },
    { "FixedFileInfoSignatureChanged", "version",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.find (fixedFileInfoSignature()), 0, 4); } },
    { "StringBlockShorterThanItsHeader", "version",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.find (utf16 ("CompanyName")) - 6, 4, 2); } },
    { "StringBlockPastItsTable", "version",
      [] (Bytes& b, const Layout& l) { writeLE (b, l.find (utf16 ("ProductVersion")) - 6, 0x400, 2); } },
};

// Names the case in gtest's output instead of printing its function pointer.
void PrintTo (const Damage& damage, std::ostream* os)
{
    *os << damage.name;
}

class DamagedImage : public testing::TestWithParam<Damage>
{
};

// The damage is computed from the sound file and applied to a copy, so the cached bytes stay
// intact for the next case. The error only has to contain reportedIn; the rest of its wording is
// free.
TEST_P (DamagedImage, IsAnErrorNamingTheStructure)
{
    const auto& sound = fileBytes (BRENNIK_VST3_FIXTURE);
    auto damaged = sound;
    GetParam().apply (damaged, Layout (sound));

    const auto result = pe::read (damaged);
    EXPECT_FALSE (result.ok());
    EXPECT_NE (result.error.find (GetParam().reportedIn), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P (Fixture, DamagedImage, testing::ValuesIn (damages),
                          [] (const auto& instance) { return std::string (instance.param.name); });

TEST (PeImage, ReadsVersionStringsAsUtf8)
{
    // "Brennik" becomes e-acute, a surrogate pair, a lone surrogate and "nik".
    auto patched = fileBytes (BRENNIK_VST3_FIXTURE);
    // The first UTF-16 occurrence of this text must be the CompanyName value. In UTF-8, the
    // e-acute becomes two bytes, the surrogate pair becomes one four-byte sequence, and the
    // unpaired low surrogate becomes U+FFFD, encoded in three bytes.
    const auto company = Layout (patched).find (utf16 ("Brennik"));
    const std::uint16_t units[] = { 0x00E9, 0xD83C, 0xDFB5, 0xDC00 };
    for (std::size_t i = 0; i < std::size (units); ++i)
        writeLE (patched, company + 2 * i, units[i], 2);

    const auto result = pe::read (patched);
    ASSERT_TRUE (result.ok()) << result.error;
    ASSERT_TRUE (result.image.version.has_value());
    EXPECT_EQ (result.image.version->stringTables.at ("040904E4").at ("CompanyName"),
               "\xC3\xA9" "\xF0\x9F\x8E\xB5" "\xEF\xBF\xBD" "nik");
}

TEST (PeImage, AnElfFileIsNotAPeImage)
{
    // On Linux /proc/self/exe is the running test binary, an ELF file, so the reader must stop at
    // its first check, the MZ signature.
    const auto result = pe::read (fileBytes ("/proc/self/exe"));
    EXPECT_NE (result.error.find ("no MZ signature"), std::string::npos) << result.error;
}
} // namespace
