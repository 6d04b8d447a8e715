/*
 * Keeps the end procedure in one pointer that is never null, so EndProgram can call it without a
 * check.
 */
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace {

void ExitProcess(int status) {
  std::fflush(nullptr);
  std::exit(status);
}

FatalEndProc gEndProc = ExitProcess;

}  // namespace

void EndProgram(int status) { gEndProc(status); }

FatalEndProc SetFatalEndProc(FatalEndProc proc) {
  FatalEndProc old = gEndProc == ExitProcess ? nullptr : gEndProc;
  gEndProc = proc != nullptr ? proc : ExitProcess;
  return old;
}
