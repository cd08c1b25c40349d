# 32-bit x86 build on a 64-bit Debian host (multiarch i386 libraries).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

# SSE2 arithmetic keeps single and double precision results identical to the
# 64-bit build; x87 extended precision would change them. 64-bit file offsets
# and inode numbers: without them readdir fails on file systems with large
# inode numbers, and JUCE finds no fonts (the editor would draw no text).
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/lib/i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# This kernel cannot run 32-bit programs natively; tests run under qemu.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /)
