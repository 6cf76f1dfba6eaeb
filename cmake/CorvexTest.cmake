# corvex_add_test(<name> SOURCES ... [LIBS ...] [GUI] [TIMEOUT s])
#
# One GoogleTest executable, its cases discovered into CTest. Every test gets a private
# runtime folder and registry hive folder under the build tree, so tests never touch the
# user's settings. GUI tests link the Qt test main (QApplication, offscreen by default).
include(GoogleTest)

function(corvex_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE corvex_gui_test_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gmock GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  set(work ${CMAKE_BINARY_DIR}/test-work/${name})
  file(MAKE_DIRECTORY ${work}/runtime ${work}/hives)
  file(CHMOD ${work}/runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  # CMake 3.25 splits a ';' list in ENVIRONMENT wrongly: one keyword per variable.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT "XDG_RUNTIME_DIR=${work}/runtime"
    ENVIRONMENT "CRVX_HIVE_DIR=${work}/hives"
    ENVIRONMENT "CORVEX_TEST_WORK=${work}"
    ENVIRONMENT "CORVEX_CORPUS_DIR=${CORVEX_CORPUS_DIR}"
    ENVIRONMENT "CORVEX_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
endfunction()
