#pragma once
// What each Windows deliverable must be, as a PE file: shared by the check of
// the built modules and by the reader's tests on their stand-ins.
#include "PeImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace modules
{
struct Deliverable
{
    const char* kind;
    std::uint16_t machine;
    bool pe32Plus;
    const char* exportDllName;
    std::vector<std::vector<std::string>> entryPoints;   // the names of one group share an address
    const char* versionText;
    std::uint32_t fileVersionLS;
};

inline const Deliverable vst3x64 { "vst3-x64", pe::machineAmd64, true, "Brennik Morvek Compressor.dll",
                                   { { "GetPluginFactory" }, { "InitDll" }, { "ExitDll" } },
                                   "325.325", (325u << 16) | 325u };

inline const Deliverable vst2x86 { "vst2-x86", pe::machineI386, false, "Brennik Morvek Compressor 32bit.dll",
                                   { { "VSTPluginMain", "main" } },
                                   "28.325", (28u << 16) | 325u };

inline const Deliverable* const all[] = { &vst3x64, &vst2x86 };
} // namespace modules
