// Where element drawing goes and how: the draw target and the drawing-mode bytes. The drawing layer
// sets them; the system services read them too (the pen colour, the print state, text fonts).
//
// Every byte here is a global of the drawing (0 = off). Every pass that changes the target or a flag
// for its own work saves and restores it.
#pragma once

#include <cstdint>

// Draw target codes (gDrawTarget).
enum : uint8_t {
  kTargetScreen = 0,       // the current port, screen mode 0
  kTargetScreenAlt = 1,    // the current port, screen mode 1; pictures, plots and prints use it too
  kTargetWallOutline = 2,  // nothing drawn: the wall outline is computed for its geometry
  kTargetModelPrims = 3,   // model primitives of the element conversion
  kTargetExport = 4,       // the DXF/DWG export: lines and fills become export primitives
  kTargetPagemonde = 5,    // the Pagemonde drawing writer
  kTargetNone = 6,         // no output
  kTargetLibPart = 7,      // the 2D lines of a library part made from a window's contents
  kTargetLtSample = 8,     // drawn like the screen (line-type sample pictures)
  kTargetQzl = 9,          // the QZL script writer
  kTargetDump = 10,        // the plan dump
};

uint8_t& gDrawTarget();
// Target 0 or 1. Both are treated alike everywhere in plan drawing except in the wall drawer.
bool IsScreenTarget();

// The drawing-mode bytes and the target read together, for drawers that test several of them for
// every element or line (one call instead of one per byte). Valid until a flag is set again.
struct DrawModes {
  uint8_t target;
  uint8_t recording;
  uint8_t removing;
  uint8_t plotting;
  uint8_t printing;
  uint8_t toPicture;
  uint8_t miniature;
  uint8_t extentPass;
  bool Screen() const { return target == kTargetScreen || target == kTargetScreenAlt; }  // IsScreenTarget
};
static_assert(sizeof(DrawModes) == 8);
DrawModes CurDrawModes();

// Drawing-mode flags.
uint8_t& gRecording();        // drawers write display-list records, snap points, widen the drawn box
uint8_t& gRemoving();         // drawers draw white and take their records and snap points back
uint8_t& gDrawInterrupted();  // a drawer met a user break: the next plan redraw is a full one
uint8_t& gOpAborted();        // memory or output failed: drawing loops skip every further element
uint8_t& gPlotPass();         // plotting: draw only what ActivePen accepts; no cull, no size tests
uint8_t& gPrinting();         // a window is being printed
uint8_t& gDrawToPicture();    // drawing into a picture: no grow icon, grid or user origin
// Target 0 while neither printing nor capturing a picture: the one pass that registers snap points
// and segments (one call for the snap grid's test of every registration).
bool IsSnapRegistrationPass();
uint8_t& gMiniature();        // the whole plan into an offscreen miniature
uint8_t& ExtentPassFlag();    // the drawers only measure the extent of what they would draw

// The picture-capture flag (gDrawToPicture): set while drawing is recorded into a picture instead of
// shown.
bool IsPictureCapture();
void SetPictureCapture(bool on);

// The screen target, no extent pass, every flag off.
void ResetDrawModes();
