# Renders the cases with the reference module into FILE, then has the checked
# module render them and compare bit for bit.
# Arguments: REFERENCE and CHECKER (command lines split at spaces, emulator
# included) and FILE.
separate_arguments(reference UNIX_COMMAND "${REFERENCE}")
separate_arguments(checker UNIX_COMMAND "${CHECKER}")
execute_process(COMMAND ${reference} render "${FILE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "rendering the reference failed (${result}): ${REFERENCE}")
endif()
execute_process(COMMAND ${checker} check "${FILE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the renders differ from the reference's (${result}): ${CHECKER}")
endif()
