// pixsheet: draws every frame of an SLP file as the game draws it, in one
// RGBA PNG sprite sheet.
#include "host/host.h"
#include "pixsheet/program.h"

int main(int argc, char** argv)
{
    return pixform::pixsheet::run_pixsheet(pixform::host::program_arguments(argc, argv));
}
