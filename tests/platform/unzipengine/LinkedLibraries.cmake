# cmake -DENGINE_LIBRARY=<libcrvxzip10.so> -DOBJDUMP=<objdump> -DLOADED="<soname>;..." -P LinkedLibraries.cmake
#
# Fails when the engine library names one of the libraries it loads on first use
# (system/SharedLibrary.h) as one it needs: the loader would then map and relocate it at the
# start of every process that loads the engine, the cost loading it later saves.
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND "${OBJDUMP}" -p "${ENGINE_LIBRARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read ${ENGINE_LIBRARY}")
endif()
string(REGEX MATCHALL "NEEDED +[^ \n]+" needed "${dump}")
string(REGEX REPLACE "NEEDED +" "" needed "${needed}")
if(NOT needed)
  message(FATAL_ERROR "${ENGINE_LIBRARY} names no library it needs: not what objdump -p shows")
endif()
set(faults "")
foreach(soname IN LISTS LOADED)
  if(soname IN_LIST needed)
    list(APPEND faults "${soname}")
  endif()
endforeach()
if(faults)
  list(JOIN faults ", " faults)
  message(FATAL_ERROR "${ENGINE_LIBRARY} needs ${faults}, which it is to load on first use only")
endif()
message(STATUS "needed: ${needed}")
