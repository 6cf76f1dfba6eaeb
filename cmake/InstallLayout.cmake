# Where an installed Corvex keeps its files, relative to the install prefix.
#
# The engine library is private to the program: it goes into lib/<multiarch>/corvex, off the
# system's library path, and the program finds it relative to its own executable, so the
# installed tree works under any prefix.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CORVEX_INSTALL_ENGINEDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/corvex")
else()
  set(CORVEX_INSTALL_ENGINEDIR "lib/corvex")
endif()
set(CORVEX_INSTALL_DATADIR "${CMAKE_INSTALL_DATAROOTDIR}/corvex")
set(CORVEX_INSTALL_TRANSLATIONSDIR "${CORVEX_INSTALL_DATADIR}/translations")
set(CORVEX_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/corvex")
file(RELATIVE_PATH CORVEX_ENGINE_FROM_BINDIR
     "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${CORVEX_INSTALL_ENGINEDIR}")

# The program loads its engine by full path; no run path is needed once installed (and
# Debian's policy wants none).
set(CMAKE_INSTALL_RPATH "")
