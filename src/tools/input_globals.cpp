/*
 * Holds one shared copy of the input globals; the pointer getters hand out the live records, which
 * a reset overwrites in place, so pointers already held stay valid.
 */
#include "tools/input_globals.h"

namespace {

int16_t gInputState = 0;
int16_t gInputKind = 0;
InputRectRec gInputRect{};
SnapGridRec gSnapGrid{};

}  // namespace

int16_t GetInputState() { return gInputState; }
void SetInputState(int16_t state) { gInputState = state; }
int16_t GetInputKind() { return gInputKind; }
void SetInputKind(int16_t kind) { gInputKind = kind; }
InputRectRec* GetInputRect() { return &gInputRect; }
SnapGridRec* GetSnapGrid() { return &gSnapGrid; }

void ResetInputGlobals() {
  gInputState = 0;
  gInputKind = 0;
  gInputRect = InputRectRec{};
  gSnapGrid = SnapGridRec{};
}
