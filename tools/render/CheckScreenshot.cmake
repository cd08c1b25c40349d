# Opens the editor of the built VST3 module in a real window under Xvfb,
# plays a demo for a second and checks the saved PNG: 700 x 400 pixels.
# Arguments: XVFB_RUN, RENDER, PLUGIN_BINARY_DIR, WORK_DIR.
get_filename_component(contents "${PLUGIN_BINARY_DIR}" DIRECTORY)
get_filename_component(bundle "${contents}" DIRECTORY)
file(MAKE_DIRECTORY "${WORK_DIR}")
set(png "${WORK_DIR}/editor.png")
file(REMOVE "${png}")

execute_process(
    COMMAND "${XVFB_RUN}" -a -s "-screen 0 1024x768x24"
            "${RENDER}" --plugin "${bundle}" --generate "${WORK_DIR}/demo.wav" --seconds 1
            --show 1 --screenshot "${png}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
message("${output}${errors}")

if(NOT result EQUAL 0)
    message(FATAL_ERROR "brennik-render --screenshot failed with ${result}")
endif()
if(NOT EXISTS "${png}")
    message(FATAL_ERROR "no screenshot written")
endif()

# PNG header: signature, IHDR chunk; width and height are big-endian at 16 and 20.
file(READ "${png}" header HEX LIMIT 24)
string(SUBSTRING "${header}" 0 16 signature)
string(SUBSTRING "${header}" 32 16 size)
if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "not a PNG file")
endif()
if(NOT size STREQUAL "000002bc00000190")
    message(FATAL_ERROR "screenshot is not 700 x 400 (IHDR size ${size})")
endif()
