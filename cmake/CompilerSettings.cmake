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
# Line tables are all a sanitizer's report needs.
set(BRENNIK_SANITIZE "" CACHE STRING "Sanitizers for the whole build")
if(BRENNIK_SANITIZE)
    add_compile_options(-fsanitize=${BRENNIK_SANITIZE} -fno-omit-frame-pointer -g1)
    add_link_options(-fsanitize=${BRENNIK_SANITIZE})
endif()

# The Windows modules stop the host at once when a function's stack buffer
# has been overrun, instead of running on with a damaged stack: canaries in
# every function with a local array, checked through libssp, which the
# toolchains' -static links in. The engine benchmark shows no cost.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    add_compile_options(-fstack-protector-strong)
    add_link_options(-fstack-protector-strong)
endif()
