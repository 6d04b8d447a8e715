// The program entry.
#include <cstdio>

#include "platform/emulation/startup.h"

int main(int argc, char** argv) {
  // The layer keeps the arguments: documents named at start reach the program as they were given.
  emu::SetProgramArguments(argc, argv);
  std::fprintf(stderr, "murvidax: the program window is not built yet.\n");
  return 0;
}
