# Settings shared by the two MinGW-w64 toolchain files, which name the
# system and the processor.
set(BRENNIK_MINGW_TRIPLET ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${BRENNIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRENNIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BRENNIK_MINGW_TRIPLET}-windres)

# SSE2 arithmetic in the 32-bit build too: x87 extended precision would give
# other results than the 64-bit build.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
    set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
endif()

# No MinGW runtime DLL beside the modules: libgcc, libstdc++ and winpthread
# are linked in. The plug-in modules ship without symbols.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -s")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -s")

# libpng and libjpeg-turbo built for this target by tools/build-windows-libs.sh.
# Their cache folder is the one that script uses.
if(DEFINED ENV{BRENNIK_WINDOWS_LIBS_CACHE})
    set(_libs_cache "$ENV{BRENNIK_WINDOWS_LIBS_CACHE}")
else()
    set(_libs_cache "$ENV{HOME}/.cache/brennik/windows-libs")
endif()
set(BRENNIK_WINDOWS_LIBS "${_libs_cache}/${BRENNIK_MINGW_TRIPLET}"
    CACHE PATH "Static libraries built for this Windows target")

set(CMAKE_FIND_ROOT_PATH "/usr/${BRENNIK_MINGW_TRIPLET}" "${BRENNIK_WINDOWS_LIBS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
