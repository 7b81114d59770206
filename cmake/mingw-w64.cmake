# Cross build for 64-bit Windows with Debian's mingw-w64. The posix-thread compilers are named
# explicitly: the win32-thread ones lack std::mutex, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CHRONAK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CHRONAK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CHRONAK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${CHRONAK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CHRONAK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Without -static the programs still import libwinpthread-1.dll; a Windows machine has none.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The loader itself: /usr/bin/wine warns about a missing wine32 on every start.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
