corvex_add_test(fileicons_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/IconKeyForFileTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/FileIconsInternalTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/cImageListTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/FileIconsTestSupport.h
  LIBS corvex_fileicons
  GUI TIMEOUT 60)
