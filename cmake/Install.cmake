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

set(CPACK_PACKAGE_NAME movira)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Media-preview player for recovered audio and video files")
set(CPACK_PACKAGE_CONTACT "Movira developers <movira@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The shared libraries the programs link, as dpkg-shlibdeps finds them, and the fonts the skin's
# faces resolve to: nothing needed only to build or test.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
include(CPack)
