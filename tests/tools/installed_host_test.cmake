# Installs the build into a temporary prefix and previews a generated file with the installed
# host, as the desktop entry does: the player beside it plays a temporary copy, the close button
# ends the preview, and the user's file is still there afterwards.
# cmake -DBUILD_DIR=<build> -DMEDIA=<file> -P installed_host_test.cmake
set(prefix ${BUILD_DIR}/installed-host-test)
file(REMOVE_RECURSE ${prefix})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()

set(host ${prefix}/bin/movira-preview-host)
set(player ${prefix}/libexec/movira/Movira.exe)
set(entry ${prefix}/share/applications/movira-preview.desktop)
foreach(file ${host} ${player} ${entry})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

file(READ ${entry} desktop)
foreach(line "Name=Preview with Movira" "Exec=\"${host}\" --desktop %f")
  if(NOT desktop MATCHES "${line}")
    message(FATAL_ERROR "the desktop entry lacks ${line}:\n${desktop}")
  endif()
endforeach()

# The user's own file, which a preview must never delete.
set(userFile "${prefix}/my clip.mp4")
file(COPY_FILE ${MEDIA} ${userFile})
file(MAKE_DIRECTORY ${prefix}/runtime)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY XDG_RUNTIME_DIR=${prefix}/runtime SDL_AUDIODRIVER=dummy
          ${host} --desktop --close-after 3 ${userFile}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 60)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed host ended with ${result}")
endif()
foreach(event "launched ${player}" "result: 0 closed" "file: removed by the player")
  string(FIND "${output}" "${event}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the host did not report: ${event}")
  endif()
endforeach()
if(NOT EXISTS ${userFile})
  message(FATAL_ERROR "the preview deleted the user's file")
endif()
file(REMOVE_RECURSE ${prefix})
