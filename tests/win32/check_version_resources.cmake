# The version block and the manifest of a Windows program, read back from the program itself,
# carry the project's version: four numbers, as Windows writes them.
#   cmake -DWINDRES=<windres> -DPROGRAM=<exe> -DVERSION=<x.y.z[.w]> -P check_version_resources.cmake
execute_process(COMMAND "${WINDRES}" -i "${PROGRAM}" -O rc
                OUTPUT_VARIABLE script ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${WINDRES} cannot read the resources of ${PROGRAM}: ${errors}")
endif()
string(REPLACE "." ";" parts "${VERSION}")
list(LENGTH parts count)
while(count LESS 4)
  list(APPEND parts 0)
  math(EXPR count "${count} + 1")
endwhile()
list(JOIN parts ", " listed)
list(JOIN parts "." dotted)
foreach(expected
    "FILEVERSION ${listed}\n"
    "PRODUCTVERSION ${listed}\n"
    "VALUE \"FileVersion\", \"${listed}\""
    "VALUE \"ProductVersion\", \"${listed}\""
    "name=\"\"Chronak\"\" version=\"\"${dotted}\"\"")
  string(FIND "${script}" "${expected}" at)
  if(at LESS 0)
    string(REGEX MATCHALL "[^\n]*([Vv]ersion|VERSION)[^\n]*" found "${script}")
    list(JOIN found "\n" found)
    message(FATAL_ERROR "${PROGRAM} lacks '${expected}'; its version lines:\n${found}")
  endif()
endforeach()
message(STATUS "${PROGRAM}: version ${dotted}")
