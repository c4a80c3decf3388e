# Run by `cmake --install` and CPack: writes the desktop entry with the installed host's full path
# (a file manager then finds the host whatever the user's PATH), then, for an install onto this
# machine, refreshes the desktop database, whose cache is how GLib-based file managers learn
# which types the entry opens. A package's staging install (DESTDIR) leaves that to the
# package's postinst. Set before: MOVIRA_DESKTOP_TEMPLATE, MOVIRA_BINDIR, MOVIRA_DATADIR.
set(applications "${CMAKE_INSTALL_PREFIX}/${MOVIRA_DATADIR}/applications")
set(entry "$ENV{DESTDIR}${applications}/movira-preview.desktop")
set(MOVIRA_HOST "${CMAKE_INSTALL_PREFIX}/${MOVIRA_BINDIR}/movira-preview-host")
message(STATUS "Installing: ${entry}")
configure_file("${MOVIRA_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")

if("$ENV{DESTDIR}" STREQUAL "")
  find_program(update_desktop_database update-desktop-database)
  if(update_desktop_database)
    execute_process(COMMAND "${update_desktop_database}" -q "${applications}" RESULT_VARIABLE updated)
    if(NOT updated EQUAL 0)
      message(WARNING "update-desktop-database ${applications} failed (${updated}): file managers may not offer the entry")
    endif()
  endif()
endif()
