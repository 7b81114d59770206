# Manual pages and the changelog go into the package compressed as Debian wants them: gzip at
# its best compression, without the file's name and time, so the same source gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)

# Installs <file> as <file>.gz into <folder>.
function(chronak_install_compressed file folder)
  get_filename_component(name "${file}" NAME)
  set(compressed "${CMAKE_CURRENT_BINARY_DIR}/compressed/${name}.gz")
  add_custom_command(OUTPUT "${compressed}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/compressed"
    # A gzip that fails halfway leaves no file that looks finished.
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\""
            "${GZIP_PROGRAM}" "${file}" "${compressed}"
    DEPENDS "${file}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "compressed_${name}" target)
  add_custom_target(${target} ALL DEPENDS "${compressed}")
  install(FILES "${compressed}" DESTINATION "${folder}")
endfunction()
