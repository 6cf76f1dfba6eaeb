# Builds with sanitizers, each in a build folder of its own (scripts/test --sanitize):
#   -DCORVEX_SANITIZE=address,undefined   every target with ASan and UBSan
#   -DCORVEX_SANITIZE=thread              every target with ThreadSanitizer
#   -DCORVEX_FUZZ=ON                      (clang) the libFuzzer harnesses in fuzz/, everything
#                                         instrumented for coverage with ASan and UBSan
set(CORVEX_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined or thread")
option(CORVEX_FUZZ "Build the libFuzzer harnesses in fuzz/ (clang only)" OFF)

if(CORVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CORVEX_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(CORVEX_SANITIZE "address,undefined" CACHE STRING "" FORCE)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(CORVEX_SANITIZE)
  add_compile_options(-fsanitize=${CORVEX_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${CORVEX_SANITIZE})
  if(CORVEX_SANITIZE MATCHES "undefined")
    # A finding stops the test instead of scrolling past.
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
