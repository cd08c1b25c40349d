// The VST 2.4 interface comes from Debian's fst-dev headers; JUCE looks for it
// under the classic SDK path, so this file mostly forwards to them.
#pragma once

// FST does not know the numbers of some opcodes JUCE uses and gives them
// made-up ones (100000 plus a line number): a host's call with the real
// number would never reach JUCE's handler (the bypass, the tail size...), and
// JUCE's calls to the host would carry a number no host knows (the latency
// change...). Park FST's names and give these opcodes their VST 2.4 numbers.
#define effSetBypass fstUnnumberedSetBypass
#define effGetTailSize fstUnnumberedGetTailSize
#define effKeysRequired fstUnnumberedKeysRequired
#define effGetNumMidiInputChannels fstUnnumberedGetNumMidiInputChannels
#define effGetNumMidiOutputChannels fstUnnumberedGetNumMidiOutputChannels
#define audioMasterIOChanged fstUnnumberedIOChanged
#define audioMasterVendorSpecific fstUnnumberedVendorSpecific
#define audioMasterUpdateDisplay fstUnnumberedUpdateDisplay
#include <pluginterfaces/fst/aeffect.h>
#undef effSetBypass
#undef effGetTailSize
#undef effKeysRequired
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels
#undef audioMasterIOChanged
#undef audioMasterVendorSpecific
#undef audioMasterUpdateDisplay

// Of FST's own enumeration types, as JUCE stores some of them.
constexpr t_fstPluginOpcode effSetBypass = t_fstPluginOpcode (44);
constexpr t_fstPluginOpcode effGetTailSize = t_fstPluginOpcode (52);
constexpr t_fstPluginOpcode effKeysRequired = t_fstPluginOpcode (57);
constexpr t_fstPluginOpcode effGetNumMidiInputChannels = t_fstPluginOpcode (78);
constexpr t_fstPluginOpcode effGetNumMidiOutputChannels = t_fstPluginOpcode (79);
constexpr t_fstHostOpcode audioMasterIOChanged = t_fstHostOpcode (13);
constexpr t_fstHostOpcode audioMasterVendorSpecific = t_fstHostOpcode (35);
constexpr t_fstHostOpcode audioMasterUpdateDisplay = t_fstHostOpcode (42);

// Their neighbours, whose numbers FST does know.
static_assert (effGetEffectName == effSetBypass + 1 && effCanDo == effGetTailSize - 1
                   && effGetVstVersion == effKeysRequired + 1
                   && effSetProcessPrecision == effGetNumMidiInputChannels - 1,
               "VST 2.4 effect opcode numbering");
static_assert (audioMasterSizeWindow == audioMasterIOChanged + 2
                   && audioMasterGetVendorVersion == audioMasterVendorSpecific - 1
                   && audioMasterBeginEdit == audioMasterUpdateDisplay + 1,
               "VST 2.4 host opcode numbering");
