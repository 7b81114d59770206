/*
 * Passes the command line to RunChronak and returns its result as exit code.
 */
#include "frontend/qt/chronak_main.h"

int main(int argc, char** argv)
{
    return chronak::qt::RunChronak(argc, argv);
}
