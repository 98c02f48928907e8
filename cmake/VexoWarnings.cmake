# The warning set vexo's own targets build with. CI adds -Werror through
# CXXFLAGS.
#
# vexo_warnings(<target> [HEADER]): HEADER adds the warnings that strict
# projects turn on and that the header meets but vexo's tests do not (they
# compare floats exactly and place vexo types in raw storage):
# -Wfloat-equal, and -Wcast-align=strict (g++) or -Wcast-align (clang++).
# The targets that compile each header alone pass it, so every build that
# uses vexo_warnings checks the header under them.
function(vexo_warnings target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "HEADER" "" "")
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wdouble-promotion)
    if(arg_HEADER)
      target_compile_options(${target} PRIVATE -Wfloat-equal)
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wcast-align=strict)
      else()
        target_compile_options(${target} PRIVATE -Wcast-align)
      endif()
    endif()
  endif()
endfunction()
