#pragma once
// VST 2.4 opcodes that FST knows only by made-up numbers: a host sends, and
// takes, the real ones.
#include <pluginterfaces/fst/aeffectx.h>

namespace vst2host
{
/** The bypass call, the one before effGetEffectName. */
constexpr int setBypassOpcode = 44;
static_assert (effGetEffectName == setBypassOpcode + 1, "VST 2.4 opcode numbering");

/** The effect's word that its inputs, outputs or latency changed, two before
    audioMasterSizeWindow. */
constexpr int ioChangedOpcode = 13;
static_assert (audioMasterSizeWindow == ioChangedOpcode + 2, "VST 2.4 opcode numbering");
} // namespace vst2host
