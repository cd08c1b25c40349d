#pragma once
// What a host must see of the plug-in: names, codes and the parameter set.
// Shared by the VST3 and the VST 2.4 host-level tests, which link no JUCE.
#include <cstdint>

namespace identity
{
constexpr const char* pluginName = "Brennik Morvek Compressor";
constexpr const char* vendor = "Brennik";
constexpr const char* website = "https://www.brennik.audio";
constexpr const char* versionText = "1.0.0";
constexpr std::int32_t versionCode = 0x10000;

/** Four characters packed with the first one in the top byte. */
constexpr std::uint32_t fourCC (const char (&c)[5])
{
    return (std::uint32_t (std::uint8_t (c[0])) << 24) | (std::uint32_t (std::uint8_t (c[1])) << 16)
         | (std::uint32_t (std::uint8_t (c[2])) << 8) | std::uint32_t (std::uint8_t (c[3]));
}

constexpr std::uint32_t manufacturerCode = fourCC ("Brnk");
constexpr std::uint32_t pluginCode = fourCC ("Q7mv");

struct Parameter
{
    const char* id;
    const char* name;
    float defaultValue;     // normalised
    std::uint32_t vst3Id;   // JUCE's hash of the ID text, top bit cleared
    const char* defaultText;
};

/** The fourteen parameters in host index order. */
constexpr Parameter parameters[] = {
    { "cmp_mode", "Compressor mode",   1.0f / 9.0f, 0x76A84CFC, "Hard" },
    { "thresh",   "Threshold",         0.8f,        0x4BE1103C, "  0 dB" },
    { "ratio",    "Ratio",             1.0f,        0x0674500B, "40:1" },
    { "attack",   "Attack",            0.5f,        0x2C1EEE48, "22 ms" },
    { "release",  "Release",           0.5f,        0x41012807, "63 ms" },
    { "sensbass", "Sensitivity bass",  0.5f,        0x4B3432F6, "100 Hz" },
    { "senslow",  "Sensitivity lows",  0.5f,        0x760A185D, "  0.0 dB" },
    { "sensmid",  "Sensitivity mids",  0.5f,        0x760A1B51, "  0.0 dB" },
    { "senshigh", "Sensitivity highs", 0.5f,        0x4B3709B9, "  0.0 dB" },
    { "output",   "Output gain",       0.5f,        0x44111901, "+0.0 dB" },
    { "link",     "Stereo link",       1.0f,        0x0032AFFA, "On" },
    { "limiter",  "Output limiter",    0.0f,        0x0A7F55A8, "Off" },
    { "listen",   "Listen sidechain",  0.0f,        0x3E490DC7, "Off" },
    { "extreme",  "Extreme mode",      0.0f,        0x3232ECAC, "Off" },
};

constexpr int numParameters = int (sizeof (parameters) / sizeof (parameters[0]));

/** JUCE's VST3 parameter identifier of an ID text. */
constexpr std::uint32_t vst3ParameterId (const char* id)
{
    std::uint32_t h = 0;
    for (; *id != 0; ++id)
        h = 31u * h + std::uint32_t (std::uint8_t (*id));
    return h & 0x7FFFFFFFu;
}

static_assert (vst3ParameterId ("thresh") == 0x4BE1103C, "top bit of the raw hash is cleared");
static_assert (vst3ParameterId ("byps") == 0x002E609A, "the bypass ID is not this hash");
} // namespace identity
