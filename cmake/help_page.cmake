# The help page of a system, made at build time from the shared page res/help/Chronak.html.in and
# the system's own parts (res/help/<system>.parts.html) by res/help/make_help_page.cmake.
#   chronak_help_page(SYSTEM Linux|Windows OUTPUT <file>)
function(chronak_help_page)
  cmake_parse_arguments(ARG "" "SYSTEM;OUTPUT" "" ${ARGN})
  set(help ${PROJECT_SOURCE_DIR}/res/help)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DSHARED=${help}/Chronak.html.in -DPARTS=${help}/${ARG_SYSTEM}.parts.html
            -DVERSION=${PROJECT_VERSION} -DOUTPUT=${ARG_OUTPUT} -P ${help}/make_help_page.cmake
    DEPENDS ${help}/Chronak.html.in ${help}/${ARG_SYSTEM}.parts.html ${help}/make_help_page.cmake
    COMMENT "Making the ${ARG_SYSTEM} help page ${ARG_OUTPUT}")
endfunction()
