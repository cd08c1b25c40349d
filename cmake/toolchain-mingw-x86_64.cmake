# Windows (x86_64) cross build with Debian's MinGW-w64 compilers, posix
# thread model (JUCE uses std::thread). Everything is linked statically, so
# a module imports Windows system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include("${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake")

# Test programs run under Wine, in a prefix of this build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh" "${CMAKE_BINARY_DIR}/wine")
