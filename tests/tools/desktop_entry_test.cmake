# Installs the build into a temporary prefix and asks GLib, as a file manager does, which
# applications open each of a handful of media types, with data folders of the test's own (the
# prefix's share/ before the system's MIME database): the installed entry is offered for every
# one of them, also under the types' other names, and not for a type that is not media.
# cmake -DBUILD_DIR=<build> -P desktop_entry_test.cmake
set(prefix ${BUILD_DIR}/installed-entry-test)
file(REMOVE_RECURSE ${prefix})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()

set(applications ${prefix}/share/applications)
file(READ ${applications}/movira-preview.desktop entry)
string(FIND "${entry}" "Exec=\"${prefix}/bin/movira-preview-host\" --desktop %f\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the entry does not start the installed host by its path:\n${entry}")
endif()
# Written by the database refresh that the install ran.
if(NOT EXISTS ${applications}/mimeinfo.cache)
  message(FATAL_ERROR "the install did not refresh the desktop database in ${applications}")
endif()
file(READ ${applications}/mimeinfo.cache cache)
string(FIND "${cache}" "video/mp4=movira-preview.desktop;" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the desktop database does not list the entry for video/mp4:\n${cache}")
endif()

file(MAKE_DIRECTORY ${prefix}/home)
# The installed host is not on PATH: the entry names it by its path.
set(environment XDG_DATA_HOME=${prefix}/home XDG_DATA_DIRS=${prefix}/share:/usr/share
    XDG_CONFIG_HOME=${prefix}/home XDG_CONFIG_DIRS=${prefix}/etc)
# The common types, then two by another name the MIME database knows them by.
foreach(type video/mp4 video/x-matroska video/webm video/x-msvideo video/quicktime video/mpeg video/mp2t
             video/x-ms-wmv video/3gpp audio/mpeg audio/x-wav audio/flac audio/ogg audio/x-opus+ogg audio/aac
             audio/mp4 audio/AMR audio/x-ms-wma video/x-ms-asf audio/wav)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} gio mime ${type}
                  OUTPUT_VARIABLE answer ERROR_VARIABLE answer RESULT_VARIABLE asked)
  if(NOT asked EQUAL 0 OR NOT answer MATCHES "Registered applications:[\n\t ]+movira-preview.desktop")
    message(FATAL_ERROR "gio mime ${type} does not offer the entry (${asked}):\n${answer}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} gio mime text/plain OUTPUT_VARIABLE answer
                ERROR_VARIABLE answer)
if(answer MATCHES "movira-preview")
  message(FATAL_ERROR "gio mime text/plain offers the entry:\n${answer}")
endif()
file(REMOVE_RECURSE ${prefix})
