# Each target sees the headers of its own folders and of the libraries it links, and no others:
# its include root is a folder of the build that holds links to its own source folders only,
# under their names in the tree, so "stamp/run.h" is found by stamp and by what links stamp,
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

# Every pair of layers, both ways. Each entry is a library, a header of it, and the libraries it
# links; a library sees a header of each library it reaches through its links and misses one of
# every other library named, the layers above it and those beside it.
#   chronak_layer_probes("<target> <header> [<linked target>...]"...)
function(chronak_layer_probes)
  set(libraries)
  foreach(entry IN LISTS ARGN)
    separate_arguments(entry)
    list(POP_FRONT entry library header)
    list(APPEND libraries ${library})
    set(header_of_${library} ${header})
    set(links_of_${library} ${entry})
  endforeach()
  foreach(library IN LISTS libraries)
    set(reached)
    set(pending ${links_of_${library}})
    while(pending)
      list(POP_FRONT pending linked)
      if(NOT DEFINED header_of_${linked})
        message(FATAL_ERROR "chronak_layer_probes: ${library} links ${linked}, which has no entry")
      endif()
      if(NOT linked IN_LIST reached)
        list(APPEND reached ${linked})
        list(APPEND pending ${links_of_${linked}})
      endif()
    endwhile()
    if(library IN_LIST reached)
      message(FATAL_ERROR "chronak_layer_probes: ${library} reaches itself through its links")
    endif()
    foreach(other IN LISTS libraries)
      if(other IN_LIST reached)
        chronak_layer_probe(${library} SEES ${header_of_${other}})
      elseif(NOT other STREQUAL library)
        chronak_layer_probe(${library} MISSES ${header_of_${other}})
      endif()
    endforeach()
  endforeach()
endfunction()
