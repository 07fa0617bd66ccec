# What the Debian package carries beside the program, for Debian's checks
# (lintian, appstreamcli validate, desktop-file-validate): the copyright
# file made from LICENSE, the Debian changelog, the manual page, the
# AppStream metadata and the desktop entry under the program's id, and the
# package's own fields. Included from app/qt, where the program is built;
# `cpack -G DEB` in the build folder makes the package.
#
# The id, the home page and the maintainer's address are the project's own
# to set (for a fork or a distribution's build: -DVESPERON_...=...).
set(VESPERON_HOMEPAGE "https://vesperon.org" CACHE STRING "The project's home page")
set(VESPERON_MAINTAINER "The Vesperon developers <developers@vesperon.org>" CACHE STRING
  "The Debian package's maintainer, name <address>")
set(VESPERON_SCREENSHOT_URL "${VESPERON_HOMEPAGE}/screenshots/screenshot-linux.png" CACHE STRING
  "Where software centres load the screenshot of the window (docs/screenshot-linux.png) from")
# The Debian revision of this packaging of the version in project().
set(VESPERON_DEBIAN_REVISION 1)
set(VESPERON_DEBIAN_VERSION ${PROJECT_VERSION}-${VESPERON_DEBIAN_REVISION})

set(VESPERON_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(VESPERON_PACKAGE_FILES ${CMAKE_CURRENT_BINARY_DIR}/package)
set(VESPERON_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vesperon)

# debian/copyright in the machine-readable format: the copyright line and
# the permission notice of LICENSE (MIT, which Debian calls Expat), each
# line of the text indented, each empty one a lone dot.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(VESPERON_COPYRIGHT "")
set(VESPERON_LICENSE_TEXT "")
set(in_text FALSE)
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(VESPERON_COPYRIGHT "${CMAKE_MATCH_1}")
    set(in_text TRUE)
  elseif(in_text)
    if(line STREQUAL "")
      string(APPEND VESPERON_LICENSE_TEXT " .\n")
    else()
      string(APPEND VESPERON_LICENSE_TEXT " ${line}\n")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" VESPERON_LICENSE_TEXT "${VESPERON_LICENSE_TEXT}")
string(STRIP "${VESPERON_LICENSE_TEXT}" VESPERON_LICENSE_TEXT)
string(PREPEND VESPERON_LICENSE_TEXT " ")
if(VESPERON_COPYRIGHT STREQUAL "" OR VESPERON_LICENSE_TEXT STREQUAL " ")
  message(FATAL_ERROR "LICENSE has no copyright line or no permission notice")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
configure_file(${VESPERON_PACKAGING_DIR}/debian/copyright.in ${VESPERON_PACKAGE_FILES}/copyright @ONLY)
configure_file(${VESPERON_PACKAGING_DIR}/debian/changelog.in ${VESPERON_PACKAGE_FILES}/changelog.Debian @ONLY)
set(VERSION ${PROJECT_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/docs/vesperon.1 ${VESPERON_PACKAGE_FILES}/vesperon.1 @ONLY)
configure_file(${VESPERON_PACKAGING_DIR}/metainfo.xml.in
  ${VESPERON_PACKAGE_FILES}/${VESPERON_APP_ID}.metainfo.xml @ONLY)

# Compressed as Debian wants them: at the highest level, with no name or
# time stamp in the header, so the package is the same from build to build.
find_program(VESPERON_GZIP gzip REQUIRED)
set(compressed "")
foreach(name changelog.Debian vesperon.1)
  add_custom_command(
    OUTPUT ${VESPERON_PACKAGE_FILES}/${name}.gz
    COMMAND ${VESPERON_GZIP} -9 -n -c ${VESPERON_PACKAGE_FILES}/${name} > ${VESPERON_PACKAGE_FILES}/${name}.gz
    DEPENDS ${VESPERON_PACKAGE_FILES}/${name}
    COMMENT "Compressing ${name} for the package"
    VERBATIM)
  list(APPEND compressed ${VESPERON_PACKAGE_FILES}/${name}.gz)
endforeach()
add_custom_target(vesperon_package_files ALL DEPENDS ${compressed})

install(FILES ${VESPERON_RESOURCES_DIR}/vesperon.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  RENAME ${VESPERON_APP_ID}.desktop)
install(FILES ${VESPERON_PACKAGE_FILES}/${VESPERON_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VESPERON_PACKAGE_FILES}/vesperon.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VESPERON_PACKAGE_FILES}/copyright ${VESPERON_PACKAGE_FILES}/changelog.Debian.gz
  DESTINATION ${VESPERON_PACKAGE_DOCDIR})
install(FILES ${VESPERON_PACKAGING_DIR}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME vesperon)

set(CPACK_PACKAGE_NAME vesperon)
set(CPACK_PACKAGE_VENDOR "The Vesperon developers")
set(CPACK_PACKAGE_CONTACT "${VESPERON_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VESPERON_DEBIAN_REVISION})
set(CPACK_PACKAGE_HOMEPAGE_URL "${VESPERON_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shutdown your system on a specific time.")
set(CPACK_PACKAGE_DESCRIPTION
  "Vesperon shuts the computer down, or restarts it, at a moment you choose:
a calendar date and time of day, or a delay in hours, minutes and seconds.
One window counts the time left down once a second, and a tray icon hides
and shows it. Ten minutes and one minute before, a desktop notification
warns, and in the last minute a small countdown window stays above the
others; each warning offers Cancel and Postpone 10 minutes. While
something is armed the computer does not fall asleep on its own.
.
When the time is up, Vesperon asks systemd-logind to power off or reboot,
which closes every program.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's Tahoma (DesignFonts.h); the libraries' packages are added to it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-wine)
set(CPACK_STRIP_FILES ON)
# The same bytes from every build of one commit: xz has no time stamp, and
# the times in the package are the last commit's (PackageTime.cmake).
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_VESPERON_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${VESPERON_PACKAGING_DIR}/PackageTime.cmake")
include(CPack)
