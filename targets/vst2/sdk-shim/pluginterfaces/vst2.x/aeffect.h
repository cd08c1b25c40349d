// The VST 2.4 interface comes from Debian's fst-dev headers; JUCE looks for it
// under the classic SDK path, so this file only forwards to them.
#pragma once
#include <pluginterfaces/fst/aeffect.h>
