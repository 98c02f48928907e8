# The warning set vexo's own targets build with. CI adds -Werror through
# CXXFLAGS.
function(vexo_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wdouble-promotion)
  endif()
endfunction()
