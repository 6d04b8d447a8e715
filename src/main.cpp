// The program entry.
#include "shell/app/program_entry.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
