# cmake -DFORBIDDEN=regex -DPROGRAMS="a;b" -P CheckLinks.cmake
# Fails when a program loads a library it must not (ldd lists what the dynamic loader maps).
foreach(program ${PROGRAMS})
  execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE libraries RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd ${program} failed")
  endif()
  string(REGEX MATCHALL "[^\n]*(${FORBIDDEN})[^\n]*" found "${libraries}")
  if(found)
    string(REPLACE ";" "\n" found "${found}")
    message(FATAL_ERROR "${program} loads libraries it must not:\n${found}")
  endif()
  message(STATUS "${program}: none of ${FORBIDDEN}")
endforeach()
