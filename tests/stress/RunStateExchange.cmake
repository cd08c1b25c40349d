# Saves states in one module and checks them in the other, both ways.
# Arguments: SAVER and CHECKER (command lines split at spaces, emulator included),
# WORK_DIR, COUNT and SEED; SAVER2/CHECKER2 give the opposite direction.
function(exchange saver_line checker_line file)
    separate_arguments(saver UNIX_COMMAND "${saver_line}")
    separate_arguments(checker UNIX_COMMAND "${checker_line}")
    execute_process(COMMAND ${saver} dump "${file}" ${COUNT} ${SEED} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "saving states failed (${result}): ${saver}")
    endif()
    execute_process(COMMAND ${checker} check "${file}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "restoring states failed (${result}): ${checker}, seed ${SEED}")
    endif()
endfunction()

file(MAKE_DIRECTORY "${WORK_DIR}")
exchange("${SAVER}" "${CHECKER}" "${WORK_DIR}/forward.states")
if(DEFINED SAVER2)
    exchange("${SAVER2}" "${CHECKER2}" "${WORK_DIR}/backward.states")
endif()
