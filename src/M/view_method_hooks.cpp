/*
 * Holds the table of drawing-method functions through which the 3D engine reaches the 3D views,
 * with a neutral function behind each entry, so a caller of ViewMethods needs no null checks.
 */
#include "M/view_method_hooks.h"

namespace {

void NoFlags() {}
void NoQuit() {}
void NoPasses(int16_t code, bool, int16_t* pass, int16_t* result, int16_t* text, int16_t* report) {
  *pass = 0;
  *result = code;
  *text = 12;
  *report = 1;
}
int32_t NoSteps(int16_t, bool, bool, bool) { return 0; }
void NoFit(int16_t, int16_t, bool, bool, bool) {}
int16_t NoHiddenDriver(int16_t, int16_t, uint8_t, int16_t, int16_t, bool) { return -1111; }
void NoProgressState(int16_t) {}

// The entries are matched by position. initFlags and quit have the same type, so swapping them
// would compile unnoticed.
constexpr ViewMethodProcs kNeutral{NoFlags, NoQuit, NoPasses, NoSteps, NoFit, NoHiddenDriver, NoProgressState};
ViewMethodProcs gProcs = kNeutral;

}  // namespace

void SetViewMethodProcs(const ViewMethodProcs* procs) {
  // A later call replaces the whole table: entries it leaves null go back to neutral.
  gProcs = kNeutral;
  if (procs == nullptr) return;
  if (procs->initFlags != nullptr) gProcs.initFlags = procs->initFlags;
  if (procs->quit != nullptr) gProcs.quit = procs->quit;
  if (procs->planPasses != nullptr) gProcs.planPasses = procs->planPasses;
  if (procs->countPassSteps != nullptr) gProcs.countPassSteps = procs->countPassSteps;
  if (procs->fitProjView != nullptr) gProcs.fitProjView = procs->fitProjView;
  if (procs->runHiddenDriver != nullptr) gProcs.runHiddenDriver = procs->runHiddenDriver;
  if (procs->setProgressState != nullptr) gProcs.setProgressState = procs->setProgressState;
}

const ViewMethodProcs& ViewMethods() { return gProcs; }
