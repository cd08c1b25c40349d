# JUCE from Debian's juce-modules-source package.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    find_package(JUCE CONFIG REQUIRED)
else()
    # The package's version file rejects 32-bit configurations, so its config
    # file is included directly; the modules themselves are plain sources.
    file(GLOB _juce_config "/usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake")
    list(GET _juce_config 0 _juce_config)
    include("${_juce_config}")
endif()

find_package(GTest REQUIRED)
