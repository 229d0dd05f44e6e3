cmake_policy(SET CMP0053 NEW)
# Runs COMMAND (a list) and compares its standard output with the file GOLDEN, after replacing the
# text of ROOT (a build folder) with "{ROOT}". A difference fails the test; the output is written to
# ACTUAL for a look or for updating the golden file.
execute_process(COMMAND ${COMMAND} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "command failed (${result}): ${errors}")
endif()
if(ROOT)
  string(REPLACE "${ROOT}" "{ROOT}" output "${output}")
endif()
file(READ ${GOLDEN} expected)
if(NOT output STREQUAL expected)
  file(WRITE ${ACTUAL} "${output}")
  message(FATAL_ERROR "output differs from ${GOLDEN}; written to ${ACTUAL}")
endif()
