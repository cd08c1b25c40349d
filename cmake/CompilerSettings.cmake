# Numerics must be identical in every build: no fused multiply-add, no fast math.
add_compile_options(-ffp-contract=off -fno-fast-math)

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Warnings apply to this project's own sources only, not to JUCE's modules.
set(BRENNIK_WARNING_FLAGS -Wall -Wextra -Wshadow -Wno-unused-parameter)

# Sanitizer builds of the test suite: BRENNIK_SANITIZE=address,undefined or thread.
set(BRENNIK_SANITIZE "" CACHE STRING "Sanitizers for the whole build")
if(BRENNIK_SANITIZE)
    add_compile_options(-fsanitize=${BRENNIK_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${BRENNIK_SANITIZE})
endif()
