# JUCE from Debian's juce-modules-source package, with this project's fixes.
# The system's modules stay untouched: each build copies them into its build
# tree, applies the patches named in BRENNIK_JUCE_PATCHES (files in cmake/)
# and includes the package's config file with its module folder replaced by
# the copy.
file(GLOB _juce_config "/usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake")
if(NOT _juce_config)
    message(FATAL_ERROR "JUCE's CMake package (juce-modules-source) is not installed")
endif()
list(GET _juce_config 0 _juce_config)

set(_modules "${CMAKE_BINARY_DIR}/juce-modules")
set(_stamp_text "")
foreach(_patch IN LISTS BRENNIK_JUCE_PATCHES)
    file(SHA1 "${PROJECT_SOURCE_DIR}/cmake/${_patch}" _hash)
    string(APPEND _stamp_text "${_patch} ${_hash}\n")
    # The next build after an edit of a patch configures again, which
    # applies the edited patch to a fresh copy.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/${_patch}")
endforeach()
set(_stamp "${_modules}/.brennik-patches")
if(EXISTS "${_stamp}")
    file(READ "${_stamp}" _applied)
else()
    set(_applied "<none>")
endif()

if(NOT _applied STREQUAL _stamp_text)
    file(REMOVE_RECURSE "${_modules}")
    file(COPY "/usr/share/juce/modules/" DESTINATION "${_modules}")
    foreach(_patch IN LISTS BRENNIK_JUCE_PATCHES)
        execute_process(COMMAND patch -p1 --quiet -i "${PROJECT_SOURCE_DIR}/cmake/${_patch}"
            WORKING_DIRECTORY "${_modules}" RESULT_VARIABLE _result)
        if(NOT _result EQUAL 0)
            message(FATAL_ERROR "could not apply cmake/${_patch} to the copy of JUCE's modules")
        endif()
    endforeach()
    file(WRITE "${_stamp}" "${_stamp_text}")
endif()

get_filename_component(_config_dir "${_juce_config}" DIRECTORY)
file(READ "${_juce_config}" _config)
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${_config_dir}" _config "${_config}")
string(REPLACE "/usr/share/juce/modules" "${_modules}" _config "${_config}")
file(WRITE "${CMAKE_BINARY_DIR}/JUCEConfigPatched.cmake" "${_config}")
include("${CMAKE_BINARY_DIR}/JUCEConfigPatched.cmake")
