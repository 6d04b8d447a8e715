// What the 3D engine's start, quit and progress counts need of the 3D views' drawing-method switch
// (views3d/view_methods.h), through a table the application fills at start-up: the 3D views lie
// beside the model, not below it. Until it is filled the entries are neutral: the flags start as
// nothing, the quit does nothing, no pass is planned (pass code 0, result the code, text 12, report 1)
// and the passes take no steps.
#pragma once

#include <cstdint>

struct ViewMethodProcs {
  void (*initFlags)();
  void (*quit)();
  void (*planPasses)(int16_t code, bool flag, int16_t* pass, int16_t* result, int16_t* text, int16_t* report);
  int32_t (*countPassSteps)(int16_t code, bool a, bool b, bool c);
};
// Nil entries (or nil) take the neutral ones.
void SetViewMethodProcs(const ViewMethodProcs* procs);
const ViewMethodProcs& ViewMethods();
