// The program entry.
#include <cstdio>

int main(int, char**) {
  std::fprintf(stderr, "murvidax: the program window is not built yet.\n");
  return 0;
}
