# The warning set vexo's own targets build with; VEXO_WERROR makes them errors.
function(vexo_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wdouble-promotion
      $<$<BOOL:${VEXO_WERROR}>:-Werror>)
  endif()
endfunction()
