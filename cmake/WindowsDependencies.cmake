# Dependencies of the Windows cross builds (cmake/toolchain-mingw-*.cmake).
# libpng and libjpeg-turbo from tools/build-windows-libs.sh, zlib from
# libz-mingw-w64-dev; all static.
foreach(_lib png16 jpeg)
    if(NOT EXISTS "${BRENNIK_WINDOWS_LIBS}/lib/lib${_lib}.a")
        message(FATAL_ERROR "lib${_lib}.a is missing in ${BRENNIK_WINDOWS_LIBS}: run tools/build-windows-libs.sh")
    endif()
endforeach()
add_library(brennik_windows_image_libs INTERFACE)
target_include_directories(brennik_windows_image_libs SYSTEM INTERFACE "${BRENNIK_WINDOWS_LIBS}/include")
target_link_libraries(brennik_windows_image_libs INTERFACE
    "${BRENNIK_WINDOWS_LIBS}/lib/libpng16.a"
    "${BRENNIK_WINDOWS_LIBS}/lib/libjpeg.a"
    "/usr/${BRENNIK_MINGW_TRIPLET}/lib/libz.a")

enable_language(RC)

# GoogleTest from Debian's source package, built for this target.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()
