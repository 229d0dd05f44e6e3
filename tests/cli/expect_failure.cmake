cmake_policy(SET CMP0053 NEW)
# Runs COMMAND (a list) and expects the exit status EXPECT_STATUS and a standard error holding the
# text EXPECT_ERROR.
execute_process(COMMAND ${COMMAND} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL EXPECT_STATUS)
  message(FATAL_ERROR "exit status ${result}, expected ${EXPECT_STATUS}: ${errors}")
endif()
string(FIND "${errors}" "${EXPECT_ERROR}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "standard error does not name '${EXPECT_ERROR}': ${errors}")
endif()
