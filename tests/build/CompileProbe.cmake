cmake_minimum_required(VERSION 3.25)
# Compiles a file holding one #include with a layer's flags and checks that it compiles, or that
# the compiler refuses exactly the expected header (not found, or a header that stops the compile).
#   -DCOMPILER=... -DSTANDARD=-std=c++20 -DFLAGS=<file of flags> -DSOURCE=<file to write>
#   -DIMPLICIT=<the compiler's own include folders, left out of the flags as the build does>
#   -DSOURCE_ROOT=<src/: a header of ours named in quotes must exist there, so that a refusal
#                  means it is out of sight, not gone>
#   -DHEADER=<"name" or <name>> -DEXPECT=compiles|<refused header>
if(HEADER MATCHES "^\"(.*)\"$")
  set(ours ${SOURCE_ROOT}/${CMAKE_MATCH_1})
  if(NOT EXISTS ${ours})
    message(FATAL_ERROR "${ours} does not exist: name a header that does")
  endif()
endif()
file(STRINGS ${FLAGS} lines)
set(flags ${STANDARD})
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^-I" "" folder "${line}")
  if(NOT line MATCHES "^-I" OR NOT folder IN_LIST IMPLICIT)
    list(APPEND flags ${line})
  endif()
endforeach()
file(WRITE ${SOURCE} "#include ${HEADER}\n")
execute_process(COMMAND ${COMPILER} ${flags} -fsyntax-only ${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)

if(EXPECT STREQUAL "compiles")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "#include ${HEADER} should compile with these flags:\n${flags}\n${out}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "#include ${HEADER} compiled, but ${EXPECT} must not be visible here:\n${flags}")
endif()
string(REPLACE "." "\\." expected "${EXPECT}")
if(NOT out MATCHES "${expected}'? file not found|${expected}: No such file|<${expected}> is a third-party header")
  message(FATAL_ERROR "#include ${HEADER} failed, but not by refusing ${EXPECT}:\n${out}")
endif()
