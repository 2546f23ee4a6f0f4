// pixfix: puts frames saved by any image editor back into the game's 8-bit
// palette form that pixform /B reads.
#include "host/host.h"
#include "pixfix/program.h"

int main(int argc, char** argv)
{
    return pixform::pixfix::run_pixfix(pixform::host::program_arguments(argc, argv));
}
