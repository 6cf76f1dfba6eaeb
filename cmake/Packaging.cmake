# The Debian package, made by `scripts/package` (cpack -G DEB in the build folder).
find_program(DPKG_PROGRAM dpkg)
if(DPKG_PROGRAM)
  execute_process(COMMAND ${DPKG_PROGRAM} --print-architecture
                  OUTPUT_VARIABLE CORVEX_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  set(CORVEX_DEB_ARCH amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Corvex authors")
set(CPACK_PACKAGE_CONTACT "The Corvex authors <maintainers@corvex.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list, test and extract ZIP archives")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# Debian wants no debugging symbols in the package's binaries.
set(CPACK_STRIP_FILES TRUE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME corvex_${PROJECT_VERSION}_${CORVEX_DEB_ARCH}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CORVEX_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Corvex authors <maintainers@corvex.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://corvex.org/")
# CPack puts the summary above this and indents every line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Corvex opens a ZIP archive and lists its members with a file-type icon,
size, date, packed size and folder. It extracts the selected members, or
all of them, into a folder of your choice, asking before it overwrites a
file and when a member needs a password.

Its own unzip engine reads the common compression methods and both
ZipCrypto and WinZip AES encryption; damaged or hostile archives get a
clear message, and nothing is written outside the chosen folder.")
# Library dependencies come from the binaries; what is loaded as a plug-in or read as data
# (the SVG icon engine, the MIME database, the icon theme the file list uses, the libraries
# the engine loads with the first member or names that need one: ciphers, liblzma, libzstd,
# libbz2, uchardet) is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6svg6, shared-mime-info, hicolor-icon-theme, libssl3, libnettle8, liblzma5, libzstd1, libbz2-1.0, libuchardet0")
# Qt's own texts (file dialog, standard buttons) in the languages the window speaks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "breeze-icon-theme, fonts-wine, qt6-translations-l10n")
# The maintainer script debhelper fills in, without its token (CPack adds nothing there).
file(READ ${CMAKE_SOURCE_DIR}/debian/postrm postrm)
string(REPLACE "#DEBHELPER#\n" "" postrm "${postrm}")
file(WRITE ${CMAKE_BINARY_DIR}/cpack-control/postrm "${postrm}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/cpack-control/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# What debhelper adds to the source package's build: lintian's overrides.
option(CORVEX_DEB_FILES "Install the files only the Debian package has (scripts/package)" OFF)
if(CORVEX_DEB_FILES)
  install(FILES ${CMAKE_SOURCE_DIR}/debian/corvex.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME corvex)
endif()

include(CPack)
