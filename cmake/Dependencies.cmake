# JUCE from Debian's juce-modules-source package.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    include(WindowsDependencies)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
    find_package(JUCE CONFIG REQUIRED)
    find_package(GTest REQUIRED)
else()
    # The package's version file rejects 32-bit configurations, so its config
    # file is included directly; the modules themselves are plain sources.
    include(JuceConfigFile)
    include("${BRENNIK_JUCE_CONFIG}")
    find_package(GTest REQUIRED)
endif()
