/*
 * Passes the Windows entry point on to RunChronak and returns its result.
 */
#include <windows.h>

#include "frontend/win32/chronak_main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return chronak::win32::RunChronak();
}
