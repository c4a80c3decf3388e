# `cmake --install` puts the player, the preview host and the desktop entry that previews a file
# with them under the prefix; `cpack -G DEB` packs the same into a Debian package.
include(GNUInstallDirs)

# The player is started by the host, never by the user: it lives beside the host's libraries.
install(TARGETS Movira.exe RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/movira)
install(TARGETS movira-preview-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "set(MOVIRA_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/movira-preview.desktop.in\")
set(MOVIRA_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(MOVIRA_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake)

# The package's Maintainer field: whoever builds it says who they are through git, or sets it.
set(maintainer "Movira developers <movira-developers@localhost>")
find_package(Git QUIET)
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} config user.name WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} config user.email WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(name AND email)
    set(maintainer "${name} <${email}>")
  endif()
endif()
set(MOVIRA_PACKAGE_MAINTAINER "${maintainer}" CACHE STRING
    "The Debian package's Maintainer field, \"Name <address>\" (default: git's user.name and user.email)")

configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/movira)

set(CPACK_PACKAGE_NAME movira)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Media-preview player for recovered audio and video files")
set(CPACK_PACKAGE_CONTACT "${MOVIRA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MOVIRA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs without their symbols (the player is 14 MB with them).
set(CPACK_STRIP_FILES ON)
# The host runs a private X server when there is no display.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xvfb)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/debian/postinst;${PROJECT_SOURCE_DIR}/packaging/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The shared libraries the programs link, as dpkg-shlibdeps finds them, and the fonts the skin's
# faces resolve to: nothing needed only to build or test.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
include(CPack)
