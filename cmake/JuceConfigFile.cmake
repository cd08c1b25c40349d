# The config file of Debian's JUCE package, for builds that include it
# directly instead of through find_package.
file(GLOB _juce_config "/usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake")
if(NOT _juce_config)
    message(FATAL_ERROR "JUCE's CMake package (juce-modules-source) is not installed")
endif()
list(GET _juce_config 0 BRENNIK_JUCE_CONFIG)
unset(_juce_config)
