#pragma once
// Reads what the Windows loader and a host see of a PE module (PE32 or PE32+)
// from its bytes: machine, DLL flag, exports, imports, the version resource and
// the manifest. Plain C++, so the Windows modules can be checked on the Linux
// build machine. Every read is bounds-checked: a damaged file gives an error.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pe
{
constexpr std::uint16_t machineI386 = 0x014C;
constexpr std::uint16_t machineAmd64 = 0x8664;

/** The fields of VS_FIXEDFILEINFO that say what the file is. */
struct FixedFileInfo
{
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
};

/** One StringFileInfo table: key -> value, both UTF-8. */
using StringTable = std::map<std::string, std::string>;

/** VS_VERSIONINFO: the fixed file info and the string tables by their key ("040904E4"). */
struct VersionInfo
{
    FixedFileInfo fixed;
    std::map<std::string, StringTable> stringTables;
};

/** An RT_MANIFEST resource; id is 0 when the resource is named by text. */
struct Manifest
{
    std::uint32_t id = 0;
    std::string text;
};

struct Image
{
    std::uint16_t machine = 0;
    bool pe32Plus = false;
    std::uint16_t characteristics = 0;
    std::string exportDllName;
    std::map<std::string, std::uint32_t> exports;   // name -> RVA
    std::vector<std::string> importedDlls;
    std::optional<VersionInfo> version;             // the first RT_VERSION resource
    std::optional<Manifest> manifest;               // the first RT_MANIFEST resource

    bool isDll() const { return (characteristics & 0x2000) != 0; }
};

/** The image, or why the bytes are not a readable PE module. */
struct ReadResult
{
    Image image;
    std::string error;

    bool ok() const { return error.empty(); }
};

ReadResult read (const std::vector<std::uint8_t>& bytes);

/** A whole file's bytes; nothing when it can't be read. */
std::optional<std::vector<std::uint8_t>> readFile (const std::string& path);
} // namespace pe
