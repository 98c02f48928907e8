# Runs PROGRAM and fails unless its standard output equals the file EXPECTED
# byte for byte, its standard error is empty, and its exit status is
# EXPECTED_STATUS. A NaN's sign is the hardware's, so "-nan" is read as "nan".
execute_process(COMMAND ${PROGRAM}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ ${EXPECTED} want)
string(REPLACE "-nan" "nan" out "${out}")
set(ok TRUE)
if(NOT out STREQUAL want)
  message("standard output differs from ${EXPECTED}\n--- got\n${out}--- want\n${want}---")
  set(ok FALSE)
endif()
if(NOT err STREQUAL "")
  message("unexpected standard error:\n${err}")
  set(ok FALSE)
endif()
if(NOT status STREQUAL EXPECTED_STATUS)
  message("exit status ${status}, want ${EXPECTED_STATUS}")
  set(ok FALSE)
endif()
if(NOT ok)
  message(FATAL_ERROR "report mismatch")
endif()
