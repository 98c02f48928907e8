# cmake -DBINARY_DIR=<tree> -DPROGRAMS=<target,...> -DDIRECTORY=<dir> -P build_and_run.cmake
# Builds the targets in the tree, then runs each program from DIRECTORY and
# fails with the first that fails.
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target ${PROGRAMS}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building ${PROGRAMS} failed")
endif()
foreach(program ${PROGRAMS})
  execute_process(COMMAND ${DIRECTORY}/${program} --gtest_brief=1 RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} failed")
  endif()
endforeach()
