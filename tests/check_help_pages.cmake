# Each system's help page says what holds on that system and nothing that holds only on the
# other: a table of lines, each to be found on one page and on the other not.
#   cmake -DLINUX_PAGE=<page> -DWINDOWS_PAGE=<page> -DVERSION=<version> -P check_help_pages.cmake
file(READ "${LINUX_PAGE}" linux)
file(READ "${WINDOWS_PAGE}" windows)
set(failures "")
# Collapses line breaks, so that a line of the table may span the page's lines.
function(one_line text out)
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
one_line("${linux}" linux)
one_line("${windows}" windows)
# system|text
set(rows
  "Linux|Zeitpunkt als Änderungs- und Zugriffszeit (zur Erstellungszeit siehe unten)"
  "Linux|<code>~/.local/state/chronak</code>"
  "Linux|<h2>Erstellungszeit unter Linux</h2>"
  "Linux|<code>user.DOSATTRIB</code>"
  "Linux|Symbolische Verknüpfungen werden als sie selbst gestempelt"
  "Linux|<h3>Aufnahmedatum (<code>--from-photo</code>)</h3>"
  "Windows|Zeitpunkt als Erstellungs-, Änderungs- und Zugriffszeit."
  "Windows|alle drei Zeiten (Erstellung, Änderung, letzter Zugriff) auf 100 Nanosekunden genau"
  "Windows|<code>%LOCALAPPDATA%\\Chronak</code>"
  "Windows|<h2>Installieren und Entfernen</h2>"
  "Windows|<code>Chronak-${VERSION}-Setup.exe</code>"
  "Windows|<code>Chronak-${VERSION}-win64.zip</code>"
  "Windows|<code>Uninstall.exe /S /REMOVERUNS</code>"
  "Windows|Das Datums- und das Uhrzeitfeld sind die von Windows selbst"
)
foreach(row IN LISTS rows)
  string(FIND "${row}" "|" bar)
  string(SUBSTRING "${row}" 0 ${bar} system)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${row}" ${bar} -1 text)
  if(system STREQUAL "Linux")
    set(own "${linux}")
    set(other "${windows}")
    set(other_system Windows)
  else()
    set(own "${windows}")
    set(other "${linux}")
    set(other_system Linux)
  endif()
  string(FIND "${own}" "${text}" at)
  if(at EQUAL -1)
    list(APPEND failures "the ${system} page lacks: ${text}")
  endif()
  string(FIND "${other}" "${text}" at)
  if(NOT at EQUAL -1)
    list(APPEND failures "the ${other_system} page says what holds on ${system}: ${text}")
  endif()
endforeach()
# Neither page leaves a part unfilled; the Windows page names nothing of Linux, and the Linux page
# none of the Windows program's folders and packages (it may name Windows, as Samba's clients).
foreach(page linux windows)
  if("${${page}}" MATCHES "@[a-zA-Z_]+@")
    list(APPEND failures "the ${page} page has an unfilled part: ${CMAKE_MATCH_0}")
  endif()
endforeach()
if(windows MATCHES "Linux|~/")
  list(APPEND failures "the Windows page names Linux: ${CMAKE_MATCH_0}")
endif()
if(linux MATCHES "LOCALAPPDATA|Setup\\.exe|win64\\.zip")
  list(APPEND failures "the Linux page names Windows: ${CMAKE_MATCH_0}")
endif()
list(LENGTH rows count)
if(failures)
  foreach(failure IN LISTS failures)
    message("FAILED: ${failure}")
  endforeach()
  message(FATAL_ERROR "help pages: ${count} lines checked on both")
endif()
message("help pages: ${count} lines checked on both, each on its own system's page only")
