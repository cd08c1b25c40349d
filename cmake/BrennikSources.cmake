# The plug-in's own code: one set of sources that every format target uses,
# so that what the tests exercise is what ships.
file(GLOB BRENNIK_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/framework/*.cpp"
    "${PROJECT_SOURCE_DIR}/engine/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/*.cpp")

set(BRENNIK_WEBSITE "https://www.brennik.audio")

# Settings both deliverables share; each target folder adds its format.
function(brennik_add_plugin target)
    cmake_parse_arguments(ARG "" "PRODUCT_NAME;FORMAT" "" ${ARGN})
    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_PRODUCT_NAME}"
        PLUGIN_NAME "Brennik Morvek Compressor"
        DESCRIPTION "Brennik Morvek Compressor"
        COMPANY_NAME "Brennik"
        COMPANY_WEBSITE "${BRENNIK_WEBSITE}"
        COMPANY_EMAIL ""
        PLUGIN_MANUFACTURER_CODE Brnk
        PLUGIN_CODE Q7mv
        VERSION 1.0.0
        FORMATS ${ARG_FORMAT}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        VST3_CATEGORIES Fx Dynamics
        VST2_CATEGORY kPlugCategEffect
        COPY_PLUGIN_AFTER_BUILD FALSE)

    target_sources(${target} PRIVATE ${BRENNIK_SOURCES})
    # Warnings for our own sources only: JUCE's module sources share the target.
    # A source property holds in the folder that makes the target, so name it.
    set_source_files_properties(${BRENNIK_SOURCES} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "${BRENNIK_WARNING_FLAGS}")
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_definitions(${target} PUBLIC
        BRENNIK_WEBSITE="${BRENNIK_WEBSITE}"
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_FLAC=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_processors
            juce::juce_gui_basics
            juce::juce_dsp
        PUBLIC
            juce::juce_recommended_config_flags)
    if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
        # GetUserNameW for the saved state; the image libraries JUCE's
        # graphics code expects from the system.
        target_link_libraries(${target} PRIVATE advapi32 brennik_windows_image_libs)
    endif()
endfunction()

# Lets a test, benchmark or tool use the plug-in's shared-code target (JUCE
# included) without compiling JUCE's modules a second time.
function(brennik_use_shared_code target)
    target_link_libraries(${target} PRIVATE ${BRENNIK_SHARED_CODE})
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:${BRENNIK_SHARED_CODE},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:${BRENNIK_SHARED_CODE},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_config_flags)
endfunction()
