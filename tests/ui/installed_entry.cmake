# Installs the build into a fresh prefix and starts the desktop program the way the installed
# desktop entry says, under a virtual X server; checks the icon, the man page and the completions.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(entry ${PREFIX}/share/applications/tremoline.desktop)
foreach(installed ${entry} ${PREFIX}/share/icons/hicolor/scalable/apps/tremoline.svg ${PREFIX}/bin/tremoline
        ${PREFIX}/bin/tremoline-desktop ${PREFIX}/share/man/man1/tremoline.1
        ${PREFIX}/share/bash-completion/completions/tremoline ${PREFIX}/share/zsh/vendor-completions/_tremoline
        ${PREFIX}/share/tremoline/strings)
  if(NOT EXISTS ${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed entry is not valid: ${out}")
endif()
file(STRINGS ${entry} exec REGEX "^Exec=")
string(REGEX REPLACE "^Exec=" "" exec "${exec}")
string(REPLACE "%f" "" exec "${exec}")
separate_arguments(command UNIX_COMMAND "${exec}")
list(POP_FRONT command program)
# Qt warns without a runtime folder of the user's own; every warning is fatal here.
set(runtime ${PREFIX}-runtime)
file(MAKE_DIRECTORY ${runtime})
file(CHMOD ${runtime} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${PREFIX}/bin:$ENV{PATH}" QT_FATAL_WARNINGS=1
                  XDG_RUNTIME_DIR=${runtime}
                  ${XVFB_RUN} -a -s "-screen 0 1440x900x24" ${PREFIX}/bin/${program} ${command} --quit-after-start
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT out MATCHES "tremoline-desktop started: Tremoline")
  message(FATAL_ERROR "the installed program did not start (${status}): ${out} ${err}")
endif()
message(STATUS "${out}")
