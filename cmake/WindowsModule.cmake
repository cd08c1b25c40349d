# What a Windows module carries beyond JUCE's wrapper: the version resource
# and manifest, and an export table named after the deliverable.
#
#   brennik_windows_module(<format target>
#       DLL_NAME "<name>.dll" FILE_VERSION "<a>.<b>" EXPORTS <entry>...)
#
# FILE_VERSION is the text of FileVersion and ProductVersion; the fixed file
# version is 0.0.<a>.<b>. An entry may be "alias=name".
function(brennik_windows_module target)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
        return()
    endif()
    cmake_parse_arguments(ARG "" "DLL_NAME;FILE_VERSION" "EXPORTS" ${ARGN})

    set(BRENNIK_FILE_VERSION "${ARG_FILE_VERSION}")
    string(REPLACE "." "," _numbers "${ARG_FILE_VERSION}")
    set(BRENNIK_FILE_VERSION_NUMBERS "0,0,${_numbers}")
    set(BRENNIK_MANIFEST "${PROJECT_SOURCE_DIR}/targets/module.manifest")
    set(_rc "${CMAKE_CURRENT_BINARY_DIR}/${target}-resource.rc")
    configure_file("${PROJECT_SOURCE_DIR}/targets/module-resource.rc.in" "${_rc}" @ONLY)

    set(_def "LIBRARY \"${ARG_DLL_NAME}\"\nEXPORTS\n")
    foreach(_entry IN LISTS ARG_EXPORTS)
        string(APPEND _def "    ${_entry}\n")
    endforeach()
    file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${target}.def" "${_def}")

    # Resources must sit in the module itself: nothing would pull them out of
    # the shared-code library.
    target_sources(${target} PRIVATE "${_rc}" "${CMAKE_CURRENT_BINARY_DIR}/${target}.def")
    set_source_files_properties("${_rc}" PROPERTIES OBJECT_DEPENDS "${BRENNIK_MANIFEST}")
endfunction()
