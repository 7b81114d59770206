# The Windows program as a user gets it: a portable zip (program, help page, German read-me) and
# an installer made with NSIS. Both are built with the program. The program is stripped: the
# build's debug information stays in the build tree.
#
# Staging, zip and installer hang off one target: with the Makefile generator every target that
# lists a custom command's output gets its own copy of the rule, and two copies of the staging
# rule running side by side under -j trip over each other's half-written files.
#
#   chronak_windows_packages(PROGRAM <target> HELP <file>)
function(chronak_windows_packages)
  cmake_parse_arguments(ARG "" "PROGRAM;HELP" "" ${ARGN})
  set(package_dir ${CMAKE_BINARY_DIR}/package)
  set(stage ${package_dir}/Chronak)
  set(readme ${package_dir}/LIESMICH.txt)
  configure_file(${PROJECT_SOURCE_DIR}/res/windows/LIESMICH.txt ${readme} @ONLY NEWLINE_STYLE CRLF)
  get_filename_component(help_name ${ARG_HELP} NAME)
  set(files Chronak.exe ${help_name} LIESMICH.txt)

  set(staged ${stage}/Chronak.exe ${stage}/${help_name} ${stage}/LIESMICH.txt)
  add_custom_command(OUTPUT ${staged}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_STRIP} -o ${stage}/Chronak.exe $<TARGET_FILE:${ARG_PROGRAM}>
    COMMAND ${CMAKE_COMMAND} -E copy ${ARG_HELP} ${readme} ${stage}
    DEPENDS ${ARG_PROGRAM} ${ARG_HELP} ${readme}
    COMMENT "Staging the Windows program for its packages")

  set(zip ${CMAKE_BINARY_DIR}/Chronak-${PROJECT_VERSION}-win64.zip)
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${package_dir} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip Chronak
    DEPENDS ${staged}
    COMMENT "Packing ${zip}")

  find_program(MAKENSIS makensis)
  if(NOT MAKENSIS)
    message(STATUS "makensis not found (package nsis): no Windows installer")
    add_custom_target(windows_packages ALL DEPENDS ${zip})
    set(CHRONAK_INSTALLER "" PARENT_SCOPE)
    return()
  endif()
  set(CHRONAK_INSTALLER ${CMAKE_BINARY_DIR}/Chronak-${PROJECT_VERSION}-Setup.exe)
  set(CHRONAK_ICON ${PROJECT_SOURCE_DIR}/res/icons/chronak.ico)
  set(CHRONAK_COPYRIGHT "")
  # The maker as the dialog's link names it.
  set(CHRONAK_PUBLISHER "Chronak")
  set(CHRONAK_WEB_PAGE "https://chronak.example")
  set(CHRONAK_INSTALL_FILES "")
  set(CHRONAK_UNINSTALL_FILES "")
  foreach(file ${files})
    string(APPEND CHRONAK_INSTALL_FILES "  File \"${stage}/${file}\"\n")
    string(APPEND CHRONAK_UNINSTALL_FILES "  Delete \"$INSTDIR\\${file}\"\n")
  endforeach()
  set(script ${package_dir}/chronak.nsi)
  configure_file(${PROJECT_SOURCE_DIR}/res/windows/chronak.nsi.in ${script} @ONLY)
  add_custom_command(OUTPUT ${CHRONAK_INSTALLER}
    COMMAND ${MAKENSIS} -V2 -NOCD ${script}
    DEPENDS ${staged} ${script} ${CHRONAK_ICON}
    COMMENT "Building ${CHRONAK_INSTALLER}")
  add_custom_target(windows_packages ALL DEPENDS ${zip} ${CHRONAK_INSTALLER})
  set(CHRONAK_INSTALLER ${CHRONAK_INSTALLER} PARENT_SCOPE)
endfunction()
