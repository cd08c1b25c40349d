# Checks that the build system of BUILD_DIR runs CMake again when any of the
# FILES (a list) changes: each is among the dependencies of its rerun rule.
# Usage: cmake -DBUILD_DIR=... "-DFILES=a;b" -P CheckConfigureDepends.cmake
if(EXISTS "${BUILD_DIR}/CMakeFiles/Makefile.cmake")
    # Unix Makefiles: set(CMAKE_MAKEFILE_DEPENDS "..." ...)
    file(READ "${BUILD_DIR}/CMakeFiles/Makefile.cmake" _rules)
    string(REGEX MATCH "set\\(CMAKE_MAKEFILE_DEPENDS[^)]*\\)" _depends "${_rules}")
elseif(EXISTS "${BUILD_DIR}/build.ninja")
    # Ninja: build build.ninja ...: RERUN_CMAKE ... | dependencies
    file(READ "${BUILD_DIR}/build.ninja" _rules)
    string(REGEX MATCH "build build\\.ninja[^\n]*RERUN_CMAKE[^\n]*(\\$\n[^\n]*)*" _depends "${_rules}")
else()
    message(FATAL_ERROR "no Makefile or Ninja build system in ${BUILD_DIR}")
endif()

if(NOT _depends)
    message(FATAL_ERROR "no rule that runs CMake again in ${BUILD_DIR}")
endif()

set(_missing "")
foreach(_file IN LISTS FILES)
    string(FIND "${_depends}" "${_file}" _at)
    if(_at EQUAL -1)
        list(APPEND _missing "${_file}")
    endif()
endforeach()

if(_missing)
    message(FATAL_ERROR "an edit of these files does not configure the build again: ${_missing}")
endif()
list(LENGTH FILES _count)
message(STATUS "all ${_count} files configure the build again when edited")
