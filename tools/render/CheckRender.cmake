# Runs brennik-render on a generated demo with a compressing setting and
# checks that it succeeds and that the output RMS is below the input RMS.
# Arguments: RENDER (the tool), PLUGIN_BINARY_DIR (Contents/<arch> of the
# bundle), WORK_DIR.
get_filename_component(contents "${PLUGIN_BINARY_DIR}" DIRECTORY)
get_filename_component(bundle "${contents}" DIRECTORY)
file(MAKE_DIRECTORY "${WORK_DIR}")

execute_process(
    COMMAND "${RENDER}" --plugin "${bundle}" --generate "${WORK_DIR}/in.wav" --seconds 2
            --out "${WORK_DIR}/out.wav" thresh=0.3 ratio=1
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
message("${output}${errors}")

if(NOT result EQUAL 0)
    message(FATAL_ERROR "brennik-render failed with ${result}")
endif()
if(NOT EXISTS "${WORK_DIR}/out.wav")
    message(FATAL_ERROR "no output file")
endif()

string(REGEX MATCH "in: +peak [0-9.]+ \\([^)]*\\) +rms ([0-9.]+)" _ "${output}")
set(rms_in "${CMAKE_MATCH_1}")
string(REGEX MATCH "out: +peak [0-9.]+ \\([^)]*\\) +rms ([0-9.]+)" _ "${output}")
set(rms_out "${CMAKE_MATCH_1}")

if(rms_in STREQUAL "" OR rms_out STREQUAL "")
    message(FATAL_ERROR "levels missing from the output")
endif()
# if(LESS) compares the two texts as real numbers.
if(NOT rms_out LESS rms_in)
    message(FATAL_ERROR "output RMS ${rms_out} is not below input RMS ${rms_in}")
endif()
if(NOT rms_out GREATER 0.001)
    message(FATAL_ERROR "output is silent")
endif()
