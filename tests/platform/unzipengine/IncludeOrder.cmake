# cmake -DENGINE=<engine folder> -DOUTSIDE="<folder>;..." -P IncludeOrder.cmake
#
# Fails when an include in the engine runs against its stages: every stage includes only the
# stages below it (system < directory < decode < crypto < read < write < extract, list <
# Engine.cpp), nothing inside decode/ but the dispatcher's own source includes the dispatcher,
# and engine headers are named by their path from the engine's root wherever they are
# included (the folders in OUTSIDE: the engine's tests, fuzz harnesses and benchmarks).
cmake_minimum_required(VERSION 3.20)

set(stages system directory decode crypto read write extract list)
set(rank_system 0)
set(rank_directory 1)
set(rank_decode 2)
set(rank_crypto 3)
set(rank_read 4)
set(rank_write 5)
set(rank_extract 6)
set(rank_list 6)
set(rank_root 7)

set(faults "")

# The stage of a path relative to the engine's root ("root" for the files at the root).
function(stage_of path out)
  string(REGEX MATCH "^[^/]+/" first "${path}")
  string(REGEX REPLACE "/$" "" first "${first}")
  if(first STREQUAL "" OR NOT first IN_LIST stages)
    set(${out} root PARENT_SCOPE)
  else()
    set(${out} ${first} PARENT_SCOPE)
  endif()
endfunction()

# The quoted includes of a file, one list entry each.
function(includes_of file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ENGINE}" "${ENGINE}/*.h" "${ENGINE}/*.cpp")
foreach(source IN LISTS sources)
  stage_of("${source}" from)
  includes_of("${ENGINE}/${source}" names)
  foreach(name IN LISTS names)
    if(name STREQUAL "crvxzip10.h")
      continue()  # the public interface, which every stage may speak
    endif()
    if(NOT EXISTS "${ENGINE}/${name}" OR name MATCHES "^\\.")
      list(APPEND faults "${source}: \"${name}\" is no path from the engine's root")
      continue()
    endif()
    stage_of("${name}" to)
    if(to STREQUAL "root")
      list(APPEND faults "${source}: \"${name}\" is no stage's header")
    elseif(NOT from STREQUAL to AND NOT rank_${to} LESS rank_${from})
      list(APPEND faults "${source} (${from}) includes \"${name}\" (${to}), which is not below it")
    endif()
    if(name STREQUAL "decode/Decoder.h" AND from STREQUAL "decode"
       AND NOT source STREQUAL "decode/Decoder.cpp")
      list(APPEND faults "${source}: includes the dispatcher it is a part of (use decode/Stream.h)")
    endif()
  endforeach()
endforeach()

# Outside the engine: its headers by their path from the engine's root, the public header as
# the program spells it.
file(GLOB_RECURSE engine_headers RELATIVE "${ENGINE}" "${ENGINE}/*.h")
set(engine_names "")
foreach(header IN LISTS engine_headers)
  get_filename_component(base "${header}" NAME)
  list(APPEND engine_names "${base}")
endforeach()
foreach(folder IN LISTS OUTSIDE)
  file(GLOB_RECURSE sources "${folder}/*.h" "${folder}/*.cpp")
  foreach(source IN LISTS sources)
    includes_of("${source}" names)
    foreach(name IN LISTS names)
      get_filename_component(base "${name}" NAME)
      if(name MATCHES "^\\.")
        list(APPEND faults "${source}: \"${name}\" climbs up")
      elseif(name MATCHES "^platform/unzipengine/" AND NOT name STREQUAL "platform/unzipengine/crvxzip10.h")
        list(APPEND faults "${source}: \"${name}\" is not named from the engine's root")
      elseif(NOT name MATCHES "/" AND base IN_LIST engine_names)
        list(APPEND faults "${source}: \"${name}\" is a bare engine header name")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the engine's stages:\n  ${text}")
endif()
message(STATUS "Engine includes follow the stages")
