#include "plandraw/draw_target.h"

namespace {

uint8_t gTarget = 0;
uint8_t gExtentPass = 0;

}  // namespace

uint8_t& gDrawTarget() { return gTarget; }
uint8_t& ExtentPassFlag() { return gExtentPass; }

void ResetDrawTarget() {
  gTarget = 0;
  gExtentPass = 0;
}
