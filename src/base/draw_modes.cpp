/*
 * Holds the draw target and mode flags as single bytes. The reference accessors let callers read
 * and set the byte itself, so a change is seen at the next read anywhere. CurDrawModes hands out a
 * copy instead, which later changes do not reach.
 */
#include "base/draw_modes.h"

namespace {

uint8_t gTarget = 0;
uint8_t gExtentPass = 0;
uint8_t gRecord = 0;
uint8_t gRemove = 0;
uint8_t gInterrupted = 0;
uint8_t gAborted = 0;
uint8_t gPlot = 0;
uint8_t gPrint = 0;
uint8_t gToPicture = 0;
uint8_t gMini = 0;

}  // namespace

uint8_t& gDrawTarget() { return gTarget; }
// The values must follow the member order of DrawModes, where extentPass comes last.
DrawModes CurDrawModes() { return DrawModes{gTarget, gRecord, gRemove, gPlot, gPrint, gToPicture, gMini, gExtentPass}; }
bool IsScreenTarget() { return gTarget == kTargetScreen || gTarget == kTargetScreenAlt; }
uint8_t& ExtentPassFlag() { return gExtentPass; }
uint8_t& gRecording() { return gRecord; }
uint8_t& gRemoving() { return gRemove; }
uint8_t& gDrawInterrupted() { return gInterrupted; }
uint8_t& gOpAborted() { return gAborted; }
uint8_t& gPlotPass() { return gPlot; }
uint8_t& gPrinting() { return gPrint; }
uint8_t& gDrawToPicture() { return gToPicture; }
// Target 1 fails here although IsScreenTarget accepts it.
bool IsSnapRegistrationPass() { return (gTarget | gPrint | gToPicture) == 0; }
uint8_t& gMiniature() { return gMini; }
bool IsPictureCapture() { return gToPicture != 0; }
void SetPictureCapture(bool on) { gToPicture = on ? 1 : 0; }

void ResetDrawModes() {
  gTarget = 0;
  gExtentPass = 0;
  gRecord = 0;
  gRemove = 0;
  gInterrupted = 0;
  gAborted = 0;
  gPlot = 0;
  gPrint = 0;
  gToPicture = 0;
  gMini = 0;
}
