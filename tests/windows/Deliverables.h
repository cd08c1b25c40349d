#pragma once
// What each Windows deliverable must be, as a PE file: shared by the check of
// the built modules and by the reader's tests on their stand-ins.
#include "Manifest.h"
#include "PeImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace modules
{
constexpr const char* asmV1 = "urn:schemas-microsoft-com:asm.v1";
constexpr const char* asmV3 = "urn:schemas-microsoft-com:asm.v3";

// The manifest of both modules, whole: run with the caller's rights, and bind
// Windows' Common Controls 6. The side-by-side loader finds that assembly by
// all six identity attributes; one wrong value and the module does not load.
inline const std::vector<manifest::Element> commonControls6Manifest = {
    { "assembly", asmV1, { { "manifestVersion", "1.0" } } },
    { "assembly/trustInfo", asmV3, {} },
    { "assembly/trustInfo/security", asmV3, {} },
    { "assembly/trustInfo/security/requestedPrivileges", asmV3, {} },
    { "assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel", asmV3,
      { { "level", "asInvoker" }, { "uiAccess", "false" } } },
    { "assembly/dependency", asmV1, {} },
    { "assembly/dependency/dependentAssembly", asmV1, {} },
    { "assembly/dependency/dependentAssembly/assemblyIdentity", asmV1,
      { { "type", "win32" },
        { "name", "Microsoft.Windows.Common-Controls" },
        { "version", "6.0.0.0" },
        { "processorArchitecture", "*" },
        { "publicKeyToken", "6595b64144ccf1df" },
        { "language", "*" } } },
};

// A DLL's manifest is resource 2: the loader reads no other for a DLL.
constexpr std::uint32_t dllManifestId = 2;

struct Deliverable
{
    const char* kind;
    std::uint16_t machine;
    bool pe32Plus;
    const char* exportDllName;
    std::vector<std::vector<std::string>> entryPoints;   // the names of one group share an address
    const char* versionText;
    std::uint32_t fileVersionLS;
    const std::vector<manifest::Element>& manifestElements;
};

inline const Deliverable vst3x64 { "vst3-x64", pe::machineAmd64, true, "Brennik Morvek Compressor.dll",
                                   { { "GetPluginFactory" }, { "InitDll" }, { "ExitDll" } },
                                   "325.325", (325u << 16) | 325u, commonControls6Manifest };

inline const Deliverable vst2x86 { "vst2-x86", pe::machineI386, false, "Brennik Morvek Compressor 32bit.dll",
                                   { { "VSTPluginMain", "main" } },
                                   "28.325", (28u << 16) | 325u, commonControls6Manifest };

inline const Deliverable* const all[] = { &vst3x64, &vst2x86 };
} // namespace modules
