/*
 * Hands the command line to RunChronak and exits with its result.
 */
#include "app/chronak_main.h"

int main(int argc, char** argv)
{
    return chronak::RunChronak(argc, argv);
}
