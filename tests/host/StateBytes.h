#pragma once
// The processor's saved state as the tests write and read it: "VC2!", a
// 32-bit little-endian text length, the settings text, a zero byte.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace statebytes
{
/** The processor's saved form of a text: magic, declared length (the text's
    unless given), the text and a zero byte. */
inline std::string wrap (const std::string& text, long long declaredLength = -1, const char* magic = "VC2!")
{
    const auto length = std::uint32_t (declaredLength < 0 ? (long long) text.size() : declaredLength);
    std::string bytes (magic, 4);
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char ((length >> shift) & 0xFF);
    return bytes + text + '\0';
}

/** A settings text as the processor writes it: declaration, one space, one element. */
inline std::string settingsText (const std::string& attributes, const std::string& tag = "settings")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + attributes + "/>";
}
/** The settings text's length from the header; false when the bytes are too
    short for a header and its zero byte or do not start with "VC2!". */
inline bool readTextLength (const std::vector<std::uint8_t>& bytes, std::uint32_t& length)
{
    if (bytes.size() < 9 || std::memcmp (bytes.data(), "VC2!", 4) != 0)
        return false;
    length = 0;
    for (int i = 0; i < 4; ++i)
        length |= std::uint32_t (bytes[std::size_t (4 + i)]) << (8 * i);
    return true;
}

/** An attribute's value in the settings text, or "<missing>". */
inline std::string attribute (const std::string& text, const std::string& name)
{
    const auto at = text.find (" " + name + "=\"");
    if (at == std::string::npos)
        return "<missing>";
    const auto begin = at + name.size() + 3;
    return text.substr (begin, text.find ('"', begin) - begin);
}
} // namespace statebytes
