// Forwards JUCE's classic VST 2.4 include to Debian's fst-dev headers, with
// the opcode numbers mended in aeffect.h.
#pragma once
#include "aeffect.h"
#include <pluginterfaces/fst/aeffectx.h>
