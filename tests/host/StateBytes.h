#pragma once
// Reading the processor's saved state as both host tests see it: "VC2!", a
// 32-bit little-endian text length, the settings text, a zero byte.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace statebytes
{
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
