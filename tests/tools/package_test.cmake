# Builds the Debian package into a temporary folder and looks inside: stripped programs, the
# maintainer of the build's setting, xvfb suggested, a copyright file, the scripts that refresh the
# desktop database, and an entry that starts the packaged host by its path.
# cmake -DBUILD_DIR=<build> -DMAINTAINER=<field> -P package_test.cmake
set(folder ${BUILD_DIR}/package-test)
file(REMOVE_RECURSE ${folder})

execute_process(COMMAND cpack -G DEB -B ${folder} WORKING_DIRECTORY ${BUILD_DIR}
                RESULT_VARIABLE packed OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB package ${folder}/movira_*_amd64.deb)
if(NOT packed EQUAL 0 OR NOT package)
  message(FATAL_ERROR "cpack failed (${packed}):\n${output}")
endif()

function(expect what text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what} does not match '${pattern}':\n${text}")
  endif()
endfunction()

execute_process(COMMAND dpkg-deb -f ${package} OUTPUT_VARIABLE control)
string(REPLACE "+" "\\+" maintainer "${MAINTAINER}")
expect("the control file" "${control}" "\nMaintainer: ${maintainer}\n")
expect("the control file" "${control}" "\nSuggests: xvfb\n")
execute_process(COMMAND dpkg-deb -I ${package} OUTPUT_VARIABLE info)
expect("the control archive" "${info}" " postinst +#!/bin/sh")
expect("the control archive" "${info}" " postrm +#!/bin/sh")

execute_process(COMMAND dpkg-deb -x ${package} ${folder}/root)
set(root ${folder}/root)
if(NOT EXISTS ${root}/usr/share/doc/movira/copyright)
  message(FATAL_ERROR "the package has no usr/share/doc/movira/copyright")
endif()
if(EXISTS ${root}/usr/share/applications/mimeinfo.cache)
  message(FATAL_ERROR "the package carries a desktop database cache, which belongs to the system")
endif()
file(READ ${root}/usr/share/applications/movira-preview.desktop entry)
expect("the packaged entry" "${entry}" "\nExec=\"/usr/bin/movira-preview-host\" --desktop %f\n")
foreach(program usr/bin/movira-preview-host usr/libexec/movira/Movira.exe)
  execute_process(COMMAND file -b ${root}/${program} OUTPUT_VARIABLE kind)
  if(NOT kind MATCHES ", stripped" OR kind MATCHES "not stripped")
    message(FATAL_ERROR "${program} is not stripped: ${kind}")
  endif()
endforeach()
file(REMOVE_RECURSE ${folder})
