# Installs into a scratch prefix and checks that the desktop finds everything it needs.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected
  bin/Chronak
  bin/chronak-stamp
  share/man/man1/chronak-stamp.1
  share/chronak/Chronak.html
  share/applications/chronak.desktop
  share/metainfo/chronak.metainfo.xml
  share/icons/hicolor/16x16/apps/chronak.png
  share/icons/hicolor/32x32/apps/chronak.png
  share/icons/hicolor/48x48/apps/chronak.png
  share/icons/hicolor/128x128/apps/chronak.png
  share/icons/hicolor/scalable/apps/chronak.svg)
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/chronak.desktop" entry)
foreach(line "Name=Chronak" "Exec=Chronak" "Icon=chronak" "Categories=Utility;")
  string(FIND "${entry}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
file(READ "${PREFIX}/share/metainfo/chronak.metainfo.xml" metainfo)
string(FIND "${metainfo}" "<release version=\"1.0.0.1\"" at)
if(at LESS 0)
  message(FATAL_ERROR "the metainfo lacks release 1.0.0.1")
endif()
file(READ "${PREFIX}/share/man/man1/chronak-stamp.1" manual)
string(FIND "${manual}" ".TH CHRONAK-STAMP 1" at)
if(at LESS 0)
  message(FATAL_ERROR "the manual page of chronak-stamp has no title line")
endif()
file(REMOVE_RECURSE "${PREFIX}")
