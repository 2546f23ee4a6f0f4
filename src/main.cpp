// pixform: converts SLP sprite files to 8-bit bitmaps and back.
#include "front/program.h"
#include "host/host.h"

int main(int argc, char** argv) { return pixform::run_program(pixform::host::command_tail(argc, argv)); }
