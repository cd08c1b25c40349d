# Dependencies of the Windows cross builds (cmake/toolchain-mingw-*.cmake).
include(JuceConfigFile)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    include("${BRENNIK_JUCE_CONFIG}")
else()
    # JUCE 7.0.5 replaces __uuidof for 32-bit MinGW, whose own __uuidof then
    # clashes with it. The system's modules stay untouched: this build uses a
    # patched copy inside its build tree.
    set(_modules "${CMAKE_BINARY_DIR}/juce-modules")
    set(_patch "${PROJECT_SOURCE_DIR}/cmake/juce-mingw32-uuidof.patch")
    file(SHA1 "${_patch}" _patch_hash)
    if(NOT EXISTS "${_modules}/.patched-${_patch_hash}")
        file(REMOVE_RECURSE "${_modules}")
        file(COPY "/usr/share/juce/modules/" DESTINATION "${_modules}")
        execute_process(COMMAND patch -p1 --quiet -i "${_patch}"
            WORKING_DIRECTORY "${_modules}" RESULT_VARIABLE _patch_result)
        if(NOT _patch_result EQUAL 0)
            message(FATAL_ERROR "could not apply ${_patch} to the copy of JUCE's modules")
        endif()
        file(TOUCH "${_modules}/.patched-${_patch_hash}")
    endif()

    # The package's config file with its module folder replaced by the copy.
    get_filename_component(_config_dir "${BRENNIK_JUCE_CONFIG}" DIRECTORY)
    file(READ "${BRENNIK_JUCE_CONFIG}" _config)
    string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${_config_dir}" _config "${_config}")
    string(REPLACE "/usr/share/juce/modules" "${_modules}" _config "${_config}")
    file(WRITE "${CMAKE_BINARY_DIR}/JUCEConfigPatched.cmake" "${_config}")
    include("${CMAKE_BINARY_DIR}/JUCEConfigPatched.cmake")
endif()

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
