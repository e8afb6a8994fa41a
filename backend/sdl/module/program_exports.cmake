# Writes the program's dynamic list: exactly the game's symbols the window
# module leaves undefined, which it finds in the program when it is opened.
#   cmake -DNM=nm -DMODULE=bankshot-window.so -DOUT=program_exports.list -P program_exports.cmake
execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} cannot read ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(list "/* Written by the build from ${MODULE}'s undefined symbols. */\n{\n")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " .*" "" name "${line}")
  # The engine's own C++ names; the rest comes from the system's libraries.
  if(name MATCHES "8bankshot")
    string(APPEND list "  ${name};\n")
  endif()
endforeach()
string(APPEND list "};\n")
# Written only when it changes, so the program is not linked again for nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL list)
  file(WRITE ${OUT} "${list}")
endif()
