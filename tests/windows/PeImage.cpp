/*
 * Reads a PE file's bytes into an Image: machine, PE32+ flag, characteristics, exported names with
 * their function RVAs, imported DLL names, the first version resource and the first manifest
 * resource. Control runs from the DOS header to the PE signature, file header, optional header and
 * section table; each data directory's RVA is then mapped to file bytes through the sections.
 * Every read goes through ByteView, which throws Malformed on any access outside its bytes. within
 * prefixes the name of the structure being read as the error unwinds, and read turns the final
 * message into a result instead of an exception.
 */
#include "PeImage.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pe
{
namespace
{
    // A distinct type, so only reading errors are caught and prefixed; other exceptions pass
    // through unchanged.
    struct Malformed : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    /** Runs one reading step; an error it throws names the structure it was in. */
    template <typename Step>
    auto within (const std::string& structure, Step&& step) -> decltype (step())
    {
        try
        {
            return step();
        }
        catch (const Malformed& e)
        {
            // Nested steps give outermost-first messages, for example "export directory: RVA
            // 0x5000 is in no section's data".
            throw Malformed (structure + ": " + e.what());
        }
    }

    std::string hex (std::uint64_t value)
    {
        // 24 bytes hold "0x", up to 16 hex digits and the NUL.
        char text[24];
        std::snprintf (text, sizeof (text), "0x%llX", static_cast<unsigned long long> (value));
        return text;
    }

    std::uint64_t align4 (std::uint64_t offset)
    {
        // This rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
        return (offset + 3) & ~std::uint64_t (3);
    }

    // This is standard UTF-8 by range. The callers pass at most 0x10FFFF, the largest value a
    // surrogate pair can give, so four bytes suffice.
    void appendUtf8 (std::string& text, std::uint32_t c)
    {
        if (c < 0x80)
        {
            text += char (c);
        }
        else if (c < 0x800)
        {
            text += char (0xC0 | (c >> 6));
            text += char (0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            text += char (0xE0 | (c >> 12));
            text += char (0x80 | ((c >> 6) & 0x3F));
            text += char (0x80 | (c & 0x3F));
        }
        else
        {
            text += char (0xF0 | (c >> 18));
            text += char (0x80 | ((c >> 12) & 0x3F));
            text += char (0x80 | ((c >> 6) & 0x3F));
            text += char (0x80 | (c & 0x3F));
        }
    }

    //==============================================================================
    /** A window on the file's bytes; every read outside it throws. */
    class ByteView
    {
    public:
        ByteView() = default;
        // The view does not own its bytes; the caller's vector must outlive every view and every
        // Image read from it.
        ByteView (const std::uint8_t* start, std::size_t count) : data (start), size (count) {}

        std::size_t length() const { return size; }

        ByteView slice (std::uint64_t offset, std::uint64_t count) const
        {
            // Written as a subtraction so offset + count cannot overflow. For example, size 10,
            // offset 8 and count 4 gives 4 > 2 and throws, while offset 10 with count 0 gives an
            // empty view.
            if (offset > size || count > size - offset)
                throw Malformed ("reaches past the end of its data");
            return { data + offset, std::size_t (count) };
        }

        ByteView from (std::uint64_t offset) const
        {
            // An offset at the end gives an empty view; an offset past it keeps its value and so
            // throws in slice.
            return slice (offset, size - std::min<std::uint64_t> (offset, size));
        }

        std::uint16_t u16 (std::uint64_t offset) const
        {
            const auto b = slice (offset, 2).data;
            // PE fields are little-endian.
            return std::uint16_t (b[0] | (b[1] << 8));
        }

        std::uint32_t u32 (std::uint64_t offset) const
        {
            const auto b = slice (offset, 4).data;
            return std::uint32_t (b[0]) | (std::uint32_t (b[1]) << 8)
                 | (std::uint32_t (b[2]) << 16) | (std::uint32_t (b[3]) << 24);
        }

        bool isZero() const { return std::all_of (data, data + size, [] (auto b) { return b == 0; }); }

        // These are raw bytes with no decoding; embedded NULs are kept.
        std::string bytesAsText() const { return std::string (data, data + size); }

        /** The NUL-terminated text at offset; the NUL must lie in the view. */
        std::string cString (std::uint64_t offset) const
        {
            const auto rest = from (offset);
            // The search stops at the view's end, so a name in a section's last bytes with no NUL
            // throws instead of reading on.
            const auto end = std::find (rest.data, rest.data + rest.size, 0);
            if (end == rest.data + rest.size)
                throw Malformed ("text without an end");
            return std::string (rest.data, end);
        }

        /** The offset just past the UTF-16 NUL of the text starting at offset. */
        std::uint64_t endOfUtf16 (std::uint64_t offset) const
        {
            // A trailing odd byte is never read as half of a unit.
            for (auto unit = offset; unit + 2 <= size; unit += 2)
                if (u16 (unit) == 0)
                    return unit + 2;
            throw Malformed ("text without an end");
        }

        /** UTF-16LE text up to the first NUL or the view's end, as UTF-8; a lone surrogate becomes U+FFFD. */
        std::string utf16AsUtf8() const
        {
            std::string text;
            for (std::size_t unit = 0; unit + 2 <= size; unit += 2)
            {
                std::uint32_t c = u16 (unit);
                if (c == 0)
                    break;
                // A high surrogate followed by a low one combines. For example, D83D DE00 gives
                // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                if (c >= 0xD800 && c < 0xDC00 && unit + 4 <= size)
                {
                    const std::uint32_t low = u16 (unit + 2);
                    if (low >= 0xDC00 && low < 0xE000)
                    {
                        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                        unit += 2;
                    }
                }
                // What is left in the surrogate range is an unpaired high or a stray low
                // surrogate.
                appendUtf8 (text, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
            }
            return text;
        }

    private:
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
    };

    //==============================================================================
    struct Section
    {
        std::uint32_t address = 0;   // RVA
        ByteView data;               // what the file holds of it, as mapped
    };

    /** Finds the file's bytes for an RVA through the section table. */
    class Sections
    {
    public:
        explicit Sections (std::vector<Section> sectionList) : list (std::move (sectionList)) {}

        /** From rva to the end of the section's data that holds it. */
        ByteView from (std::uint32_t rva) const
        {
            for (const auto& section : list)
                if (rva >= section.address && rva - section.address < section.data.length())
                    return section.data.from (rva - section.address);
            throw Malformed ("RVA " + hex (rva) + " is in no section's data");
        }

        /** A table of count items of itemSize bytes; an empty table may have no address. */
        ByteView table (std::uint32_t rva, std::uint32_t count, std::uint32_t itemSize) const
        {
            // count × itemSize is computed in 64 bits, so a large count cannot wrap to a small
            // table.
            return count == 0 ? ByteView() : from (rva).slice (0, std::uint64_t (count) * itemSize);
        }

        std::string cString (std::uint32_t rva) const { return from (rva).cString (0); }

    private:
        std::vector<Section> list;
    };

    //==============================================================================
    enum DirectoryIndex
    {
        // These are the standard positions in the optional header's data-directory array.
        exportDirectory = 0,
        importDirectory = 1,
        resourceDirectory = 2
    };

    struct Headers
    {
        std::uint16_t machine = 0;
        std::uint16_t characteristics = 0;
        bool pe32Plus = false;
        std::vector<std::uint32_t> directoryRvas;

        /** The directory's RVA; 0 when the file has none. */
        std::uint32_t directory (DirectoryIndex index) const
        {
            // An index beyond the directory count reads as absent.
            return std::size_t (index) < directoryRvas.size() ? directoryRvas[index] : 0;
        }
    };

    std::uint32_t peHeaderOffset (ByteView file)
    {
        const auto dosHeader = file.slice (0, 64);
        // e_lfanew, the PE header's offset, sits at 0x3C of the 64-byte DOS header.
        if (dosHeader.u16 (0) != 0x5A4D)
            throw Malformed ("no MZ signature");
        return dosHeader.u32 (0x3C);
    }

    void checkPeSignature (ByteView file, std::uint64_t offset)
    {
        if (file.u32 (offset) != 0x00004550)
            throw Malformed ("no PE signature");
    }

    void readOptionalHeader (ByteView optionalHeader, Headers& headers)
    {
        const auto magic = optionalHeader.u16 (0);
        // 0x10B is PE32 and 0x20B is PE32+, the standard optional-header magics.
        if (magic != 0x10B && magic != 0x20B)
            throw Malformed ("unknown magic " + hex (magic));
        headers.pe32Plus = magic == 0x20B;

        // The loader reads at most sixteen data directories, whatever the count says.
        const std::uint64_t countOffset = headers.pe32Plus ? 108 : 92;
        // NumberOfRvaAndSizes sits 16 bytes later in PE32+ because ImageBase and the four stack
        // and heap sizes there are 8 bytes wide.
        const auto count = std::min<std::uint32_t> (optionalHeader.u32 (countOffset), 16);
        for (std::uint32_t i = 0; i < count; ++i)
            headers.directoryRvas.push_back (optionalHeader.slice (countOffset + 4 + 8 * i, 8).u32 (0));
    }

    Section readSection (ByteView file, ByteView entry)
    {
        // The section header is 40 bytes: name at 0, VirtualSize at 8, VirtualAddress at 12,
        // SizeOfRawData at 16 and PointerToRawData at 20. A full 8-character name has no NUL, and
        // then find gives npos and substr keeps all 8.
        const auto name = entry.slice (0, 8).bytesAsText();
        const auto virtualSize = entry.u32 (8);
        const auto rawSize = entry.u32 (16);
        return within ("data of section " + name.substr (0, name.find ('\0')), [&]
        {
            // Raw data is padded to the file alignment; only the virtual size is mapped.
            const auto raw = file.slice (entry.u32 (20), rawSize);
            // For example, VirtualSize 0x1234 with SizeOfRawData 0x1400 maps 0x1234 bytes. A
            // VirtualSize of 0 falls back to the raw size.
            const auto mapped = virtualSize != 0 ? std::min (virtualSize, rawSize) : rawSize;
            return Section { entry.u32 (12), raw.slice (0, mapped) };
        });
    }

    Sections readSections (ByteView file, std::uint64_t tableOffset, std::uint16_t count)
    {
        const auto table = within ("section table", [&]
        {
            // Zero sections give an empty list, and every later RVA lookup then throws.
            return file.slice (tableOffset, 40 * std::uint64_t (count));
        });
        std::vector<Section> sections;
        for (std::uint16_t i = 0; i < count; ++i)
            sections.push_back (readSection (file, table.slice (40 * std::uint64_t (i), 40)));
        return Sections (std::move (sections));
    }

    //==============================================================================
    void readExports (const Sections& sections, std::uint32_t directoryRva, Image& image)
    {
        if (directoryRva == 0)
            return;

        // In the 40-byte export directory, the Name RVA is at 12, the counts at 20 and 24, and the
        // function, name and ordinal table RVAs at 28, 32 and 36.
        const auto directory = sections.from (directoryRva).slice (0, 40);
        image.exportDllName = sections.cString (directory.u32 (12));

        const auto functionCount = directory.u32 (20);
        const auto nameCount = directory.u32 (24);
        const auto functions = sections.table (directory.u32 (28), functionCount, 4);
        const auto names = sections.table (directory.u32 (32), nameCount, 4);
        const auto ordinals = sections.table (directory.u32 (36), nameCount, 2);

        for (std::uint32_t i = 0; i < nameCount; ++i)
        {
            const auto name = sections.cString (names.u32 (4 * std::uint64_t (i)));
            const auto index = ordinals.u16 (2 * std::uint64_t (i));
            // The ordinal indexes the function table directly, and an index past functionCount
            // throws. Two names that share an index get the same RVA, which is how aliases show. A
            // name that appears twice keeps its last value, and exports with no name are not
            // recorded.
            image.exports[name] = functions.u32 (4 * std::uint64_t (index));
        }
    }

    void readImports (const Sections& sections, std::uint32_t directoryRva, Image& image)
    {
        if (directoryRva == 0)
            return;

        // The list ends with a descriptor without a name.
        const auto descriptors = sections.from (directoryRva);
        // Each import descriptor is 20 bytes with its Name RVA at 12. The loop ends only at a zero
        // name, or by throwing at the end of the section.
        for (std::uint64_t offset = 0;; offset += 20)
        {
            const auto nameRva = descriptors.slice (offset, 20).u32 (12);
            if (nameRva == 0)
                return;
            image.importedDlls.push_back (sections.cString (nameRva));
        }
    }

    //==============================================================================
    constexpr std::uint32_t resourceTypeVersion = 16;
    // These are the standard resource type IDs 16 (version) and 24 (manifest). In a resource
    // directory entry the high bit marks a name offset or a subdirectory.
    constexpr std::uint32_t resourceTypeManifest = 24;
    constexpr std::uint32_t highBit = 0x80000000;

    struct Resource
    {
        std::uint32_t id = 0;   // 0 when named by text
        ByteView data;
    };

    /** The resource tree: type, name and language directories, offsets from its root. */
    class ResourceTree
    {
    public:
        // The tree keeps a reference to sections, so it must not outlive them; readResources keeps
        // both local. root runs from the resource directory's RVA to the end of its section, and
        // every offset inside the tree counts from there.
        ResourceTree (const Sections& sectionsToUse, std::uint32_t rootRva)
            : sections (sectionsToUse), root (sectionsToUse.from (rootRva))
        {
        }

        /** The type's first resource in its first language. */
        std::optional<Resource> first (std::uint32_t type) const
        {
            const auto types = entries (0);
            const auto typeEntry = std::find_if (types.begin(), types.end(),
                                                 [type] (auto e) { return e.nameOrId == type; });
            if (typeEntry == types.end())
                return std::nullopt;

            const auto names = entries (subdirectory (*typeEntry));
            if (names.empty())
                return std::nullopt;

            const auto languages = entries (subdirectory (names.front()));
            if (languages.empty())
                return std::nullopt;

            const auto& name = names.front();
            // A name entry with its high bit set points to text, and is reported as ID 0.
            return Resource { (name.nameOrId & highBit) != 0 ? 0 : name.nameOrId, dataOf (languages.front()) };
        }

    private:
        struct Entry
        {
            std::uint32_t nameOrId;     // high bit: offset of a name
            std::uint32_t target;       // high bit: offset of a subdirectory, else of a data entry
        };

        std::vector<Entry> entries (std::uint32_t directoryOffset) const
        {
            const auto header = root.slice (directoryOffset, 16);
            // The 16-byte header counts named entries at 12 and ID entries at 14. The 8-byte
            // entries follow the header, named ones first.
            const auto count = std::uint64_t (header.u16 (12)) + header.u16 (14);
            const auto table = root.slice (std::uint64_t (directoryOffset) + 16, 8 * count);
            std::vector<Entry> result;
            for (std::uint64_t i = 0; i < count; ++i)
                result.push_back ({ table.u32 (8 * i), table.u32 (8 * i + 4) });
            return result;
        }

        static std::uint32_t subdirectory (Entry entry)
        {
            if ((entry.target & highBit) == 0)
                throw Malformed ("a data entry where a directory belongs");
            // With the flag cleared, what remains is an offset from root.
            return entry.target & ~highBit;
        }

        ByteView dataOf (Entry entry) const
        {
            if ((entry.target & highBit) != 0)
                throw Malformed ("a directory where a data entry belongs");
            const auto dataEntry = root.slice (entry.target, 16);
            const auto size = dataEntry.u32 (4);
            // A data entry holds an image RVA at 0, not an offset from root, and a size at 4. Size
            // 0 gives an empty view without looking up the RVA.
            return size == 0 ? ByteView() : sections.from (dataEntry.u32 (0)).slice (0, size);
        }

        const Sections& sections;
        ByteView root;
    };

    //==============================================================================
    /** A VS_VERSIONINFO node: a key, then at the next 4-byte boundary a value and the children. */
    struct VersionBlock
    {
        std::string key;
        // This is in bytes, already scaled for text values.
        std::uint64_t valueBytes = 0;
        ByteView rest;   // from the value to the block's end

        ByteView value() const { return rest.slice (0, valueBytes); }

        ByteView children() const
        {
            // This check comes before the slice so the error names the block's key.
            if (valueBytes > rest.length())
                throw Malformed ("value of " + key + " reaches past its block");
            // The value is padded to 4 bytes before the children; the min lets a last value with
            // no padding end exactly at the block's end.
            return rest.from (std::min<std::uint64_t> (align4 (valueBytes), rest.length()));
        }

        /** A String's text; read to the block's end, as tools count its length differently. */
        std::string text() const { return rest.utf16AsUtf8(); }
    };

    /** A block starting at a 4-byte boundary of the resource, so alignment counts from its start. */
    VersionBlock readBlock (ByteView block)
    {
        // A block has wLength at 0, wValueLength at 2, wType at 4 and its key from 6.
        const auto keyEnd = block.endOfUtf16 (6);
        const auto isText = block.u16 (4) == 1;
        VersionBlock result;
        result.key = block.slice (6, keyEnd - 6).utf16AsUtf8();
        // For text (wType 1) the length counts 16-bit units, so 6 means 12 bytes.
        result.valueBytes = std::uint64_t (block.u16 (2)) * (isText ? 2 : 1);
        // For example, "VS_VERSION_INFO" and its NUL take 32 bytes from 6, so keyEnd is 38 and the
        // value starts at 40.
        result.rest = block.from (std::min<std::uint64_t> (align4 (keyEnd), block.length()));
        return result;
    }

    std::vector<VersionBlock> blocksIn (ByteView area)
    {
        std::vector<VersionBlock> blocks;
        for (std::uint64_t offset = 0; offset < area.length();)
        {
            // A block too short for its key fails in readBlock, so each step moves on.
            const auto length = area.u16 (offset);
            // Each block's first u16 gives its length; a length past the area throws in slice.
            blocks.push_back (readBlock (area.slice (offset, length)));
            // Blocks start on 4-byte boundaries, so the padding after a block is skipped. An
            // offset rounded past the end ends the loop.
            offset = align4 (offset + length);
        }
        return blocks;
    }

    FixedFileInfo readFixedFileInfo (ByteView value)
    {
        // VS_FIXEDFILEINFO is 52 bytes and opens with the signature 0xFEEF04BD.
        if (value.length() < 52 || value.u32 (0) != 0xFEEF04BD)
            throw Malformed ("no VS_FIXEDFILEINFO");
        // The fields are taken in structure order, skipping the structure version at 4 and the
        // flags mask at 24.
        return { value.u32 (8), value.u32 (12), value.u32 (16), value.u32 (20),
                 value.u32 (28), value.u32 (32), value.u32 (36) };
    }

    VersionInfo readVersionInfo (ByteView data)
    {
        // The root block's length comes from its own first u16.
        const auto root = readBlock (data.slice (0, data.u16 (0)));
        if (root.key != "VS_VERSION_INFO")
            throw Malformed ("root key is \"" + root.key + "\"");

        VersionInfo info;
        info.fixed = readFixedFileInfo (root.value());
        // Only StringFileInfo children are read; other children are skipped. Within each string
        // table, a repeated key keeps its last text.
        for (const auto& child : blocksIn (root.children()))
            if (child.key == "StringFileInfo")
                for (const auto& table : blocksIn (child.children()))
                    for (const auto& string : blocksIn (table.children()))
                        info.stringTables[table.key][string.key] = string.text();
        return info;
    }

    void readResources (const Sections& sections, std::uint32_t directoryRva, Image& image)
    {
        if (directoryRva == 0)
            return;

        const ResourceTree tree (sections, directoryRva);
        // Only the first version resource and the first manifest resource are read. Errors in the
        // version get the prefix "version".
        if (const auto version = tree.first (resourceTypeVersion))
            image.version = within ("version", [&] { return readVersionInfo (version->data); });
        if (const auto manifest = tree.first (resourceTypeManifest))
            image.manifest = Manifest { manifest->id, manifest->data.bytesAsText() };
    }

    //==============================================================================
    Image readImage (ByteView file)
    {
        // The order is forced, since each header's offset comes from the one before it.
        const auto peOffset = within ("DOS header", [&] { return peHeaderOffset (file); });
        within ("PE signature", [&] { checkPeSignature (file, peOffset); });
        const auto fileHeader = within ("file header", [&] { return file.slice (std::uint64_t (peOffset) + 4, 20); });
        // The optional header follows the 4-byte signature and the 20-byte file header. Its size
        // comes from SizeOfOptionalHeader at 16, not from its magic, and the section table starts
        // right after it.
        const auto optionalHeaderOffset = std::uint64_t (peOffset) + 24;
        const auto optionalHeader = within ("optional header", [&]
        {
            return file.slice (optionalHeaderOffset, fileHeader.u16 (16));
        });

        Headers headers;
        // Machine is at 0, NumberOfSections at 2 and Characteristics at 18 of the file header.
        headers.machine = fileHeader.u16 (0);
        headers.characteristics = fileHeader.u16 (18);
        within ("optional header", [&] { readOptionalHeader (optionalHeader, headers); });
        const auto sections = readSections (file, optionalHeaderOffset + optionalHeader.length(), fileHeader.u16 (2));

        Image image;
        image.machine = headers.machine;
        image.pe32Plus = headers.pe32Plus;
        image.characteristics = headers.characteristics;
        within ("export directory", [&] { readExports (sections, headers.directory (exportDirectory), image); });
        within ("import directory", [&] { readImports (sections, headers.directory (importDirectory), image); });
        within ("resources", [&] { readResources (sections, headers.directory (resourceDirectory), image); });
        return image;
    }
} // namespace

ReadResult read (const std::vector<std::uint8_t>& bytes)
{
    try
    {
        // When reading fails, the image is default-built and the error holds the prefixed message.
        return { readImage (ByteView (bytes.data(), bytes.size())), {} };
    }
    catch (const Malformed& e)
    {
        return { {}, e.what() };
    }
}

std::optional<std::vector<std::uint8_t>> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return std::nullopt;
    // istreambuf_iterator copies the raw bytes and skips nothing.
    return std::vector<std::uint8_t> (std::istreambuf_iterator<char> (in), {});
}
} // namespace pe
