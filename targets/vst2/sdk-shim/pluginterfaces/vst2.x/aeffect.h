// The VST 2.4 interface comes from Debian's fst-dev headers; JUCE looks for it
// under the classic SDK path, so this file mostly forwards to them.
#pragma once

// FST does not know the number of the bypass opcode and gives it a made-up
// one (100000 plus a line number), so a host's bypass call (44) would never
// reach JUCE's handler. Park FST's name and give the opcode its real number.
#define effSetBypass fstUnnumberedSetBypass
#include <pluginterfaces/fst/aeffect.h>
#undef effSetBypass

enum { effSetBypass = 44 };
