// What the 3D engine's start, quit and progress counts need of the 3D views' drawing-method switch
// (views3d/view_methods.h), through a table the application fills at start-up: the 3D views lie
// beside the model, not below it. Until it is filled the entries are neutral: the flags start as
// nothing, the quit does nothing, no pass is planned (pass code 0, result the code, text 12, report 1),
// the passes take no steps, the view is not fitted and the hidden-line drawing answers -1111.
#pragma once

#include <cstdint>

struct ViewMethodProcs {
  void (*initFlags)();
  void (*quit)();
  void (*planPasses)(int16_t code, bool flag, int16_t* pass, int16_t* result, int16_t* text, int16_t* report);
  int32_t (*countPassSteps)(int16_t code, bool a, bool b, bool c);
  // Fits the 3D view's image mapping to the projected model of a w x h image (reset: a new base
  // entry; frameFlag: a perspective shows its view frame; widen: room for the origin marks) unless
  // the fitted mapping is within the tolerance of the current one.
  void (*fitProjView)(int16_t w, int16_t h, bool reset, bool frameFlag, bool widen);
  // The hidden-line or shaded drawing of the projected model with the view method; negative on
  // failure (-2222 when the user stopped it). Until the hidden-line passes fill it: -1111.
  int16_t (*runHiddenDriver)(int16_t method, int16_t a, uint8_t flag, int16_t b, int16_t c, bool timed);
  // The progress state of the 3D drawing.
  void (*setProgressState)(int16_t state);
};
// Nil entries (or nil) take the neutral ones.
void SetViewMethodProcs(const ViewMethodProcs* procs);
const ViewMethodProcs& ViewMethods();
