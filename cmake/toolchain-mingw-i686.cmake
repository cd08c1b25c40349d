# Windows (i686) cross build with Debian's MinGW-w64 compilers, posix
# thread model (JUCE uses std::thread). Everything is linked statically, so
# a module imports Windows system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BRENNIK_MINGW_TRIPLET i686-w64-mingw32)

set(CMAKE_C_COMPILER ${BRENNIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRENNIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BRENNIK_MINGW_TRIPLET}-windres)

include("${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake")
