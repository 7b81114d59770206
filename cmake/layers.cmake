# Each target sees the headers of its own folders and of the libraries it links, and no others:
# its include root is a folder of the build that holds links to its own source folders only,
# under their names in the tree, so "stamp/commands.h" is found by stamp and by what links stamp,
# and by nothing below it.
#   chronak_layer(<target> <source folder>...)
function(chronak_layer target)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# A source compiled with a target's own include path and definitions: one that includes a header
# of a layer the target does not link fails for the missing header, and for nothing else.
#   chronak_layer_probe(<target> SEES|MISSES <header>)
function(chronak_layer_probe target expectation header)
  string(MAKE_C_IDENTIFIER "${header}" header_name)
  set(name layers.${target}.${expectation}.${header_name})
  set(probe ${CMAKE_CURRENT_BINARY_DIR}/layer_probes/${target}_${header_name}.cpp)
  file(CONFIGURE OUTPUT ${probe} CONTENT "#include \"@header@\"\n" @ONLY)
  set(includes $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  set(definitions $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  add_test(NAME ${name}
    COMMAND ${CMAKE_CXX_COMPILER} ${CMAKE_CXX20_STANDARD_COMPILE_OPTION} -fsyntax-only
            "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
            "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>"
            ${probe}
    COMMAND_EXPAND_LISTS)
  if(expectation STREQUAL "MISSES")
    string(REPLACE "." "\\." pattern "${header}")
    # GCC's words and clang's.
    set_tests_properties(${name} PROPERTIES
      PASS_REGULAR_EXPRESSION "${pattern}(: No such file or directory|' file not found)")
  elseif(NOT expectation STREQUAL "SEES")
    message(FATAL_ERROR "chronak_layer_probe: SEES or MISSES, not ${expectation}")
  endif()
endfunction()
