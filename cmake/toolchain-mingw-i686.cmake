# Windows (i686) cross build with Debian's MinGW-w64 compilers, posix
# thread model (JUCE uses std::thread). Everything is linked statically, so
# a module imports Windows system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
include("${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake")
