# corvex_add_test(<name> SOURCES ... [LIBS ...] [GUI] [TIMEOUT s])
#
# One GoogleTest executable, its cases discovered into CTest. Every test gets a private home,
# XDG folders, runtime folder and registry hive folder under the build tree, so tests never
# touch the user's settings, history or caches. GUI tests link the Qt test main
# (QApplication, offscreen by default).
#
# Every such test needs the fixture "real_home": before the first of them the real home's
# state is recorded, after the last it must be unchanged by them (tests real_home_recorded and
# real_home_unchanged; see RealHomeCheck.sh for files other programs share).
include(GoogleTest)

set(CORVEX_REAL_HOME_STATE ${CMAKE_BINARY_DIR}/test-work/real-home.state)

function(corvex_add_real_home_check)
  add_test(NAME real_home_recorded
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/RealHomeCheck.sh record ${CORVEX_REAL_HOME_STATE}
            ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} org.corvex.Corvex)
  set_tests_properties(real_home_recorded PROPERTIES FIXTURES_SETUP real_home)
  add_test(NAME real_home_unchanged
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/RealHomeCheck.sh compare ${CORVEX_REAL_HOME_STATE}
            ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} org.corvex.Corvex)
  set_tests_properties(real_home_unchanged PROPERTIES FIXTURES_CLEANUP real_home)
endfunction()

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
  file(MAKE_DIRECTORY ${work}/runtime ${work}/hives ${work}/home/.config ${work}/home/.local/share
       ${work}/home/.cache)
  file(CHMOD ${work}/runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  # CMake 3.25 splits a ';' list in ENVIRONMENT wrongly: one keyword per variable.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} FIXTURES_REQUIRED real_home
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT "HOME=${work}/home"
    ENVIRONMENT "XDG_CONFIG_HOME=${work}/home/.config"
    ENVIRONMENT "XDG_DATA_HOME=${work}/home/.local/share"
    ENVIRONMENT "XDG_CACHE_HOME=${work}/home/.cache"
    ENVIRONMENT "XDG_RUNTIME_DIR=${work}/runtime"
    # No session bus: nothing a test does reaches the real desktop's.
    ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=${work}/runtime/no-bus"
    ENVIRONMENT "CRVX_HIVE_DIR=${work}/hives"
    ENVIRONMENT "CORVEX_TEST_WORK=${work}"
    ENVIRONMENT "CORVEX_CORPUS_DIR=${CORVEX_CORPUS_DIR}"
    ENVIRONMENT "CORVEX_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
endfunction()
