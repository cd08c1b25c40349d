// Forwards JUCE's classic VST 2.4 include to Debian's fst-dev headers.
#pragma once
#include <pluginterfaces/fst/aeffectx.h>
