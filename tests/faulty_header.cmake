# vexo_faulty_header(<dir> <name> FIND REPLACE [FIND REPLACE ...]) writes
# include/math3d.hpp into <dir>/math3d.hpp with each FIND text replaced by
# its REPLACE text. Configuring fails if a FIND text is missing, so a fault
# can never silently vanish when the header changes; <name> names the
# faults in that message.
function(vexo_faulty_header dir name)
  set(header ${PROJECT_SOURCE_DIR}/include/math3d.hpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} text)
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "${name}: FIND and REPLACE texts must come in pairs")
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} find)
    list(GET pairs ${j} replace)
    string(FIND "${text}" "${find}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: text not found in math3d.hpp: ${find}")
    endif()
    string(REPLACE "${find}" "${replace}" text "${text}")
  endforeach()
  file(WRITE ${dir}/math3d.hpp "${text}")
endfunction()
