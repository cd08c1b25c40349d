# JUCE's modules with the project's fixes (cmake/JuceModules.cmake):
# - a VST3 state whose private-data section claims more bytes than the data
#   hold made the wrapper read outside them;
# - 32-bit MinGW brings its own __uuidof, which JUCE 7.0.5 replaces;
# - the wrappers allocated on the audio thread: the VST3 wrapper copied a
#   channel mapping on every block, the VST 2.4 wrapper made its buffers for
#   outputs that share one host buffer on the first such block, and both
#   wrappers' thread-local "in parameter changed callback" flags allocated on
#   a thread's first use;
# - the FIR oversampling stage summed one output at a time and shifted its
#   whole delay line for every sample: it now sums a chunk of outputs side by
#   side, each in the same order as before, so the results keep their bits.
set(BRENNIK_JUCE_PATCHES juce-vst3-private-data-size.patch juce-realtime-safe-wrappers.patch
    juce-fir-oversampling-chunks.patch)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    list(APPEND BRENNIK_JUCE_PATCHES juce-mingw32-uuidof.patch)
endif()
include(JuceModules)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    include(WindowsDependencies)
else()
    find_package(GTest REQUIRED)
endif()
