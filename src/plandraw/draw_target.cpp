#include "plandraw/draw_target.h"

namespace {

uint8_t gTarget = 0;
uint8_t gExtentPass = 0;
uint8_t gRecord = 0;
uint8_t gRemove = 0;

}  // namespace

uint8_t& gDrawTarget() { return gTarget; }
uint8_t& ExtentPassFlag() { return gExtentPass; }
uint8_t& gRecording() { return gRecord; }
uint8_t& gRemoving() { return gRemove; }

void ResetDrawTarget() {
  gTarget = 0;
  gExtentPass = 0;
  gRecord = 0;
  gRemove = 0;
}
