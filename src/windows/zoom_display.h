// The scale, zoom and size read-outs of the bottom bar: the zoom record of plan-type windows (kinds
// 20-24) with the drawing scale and zoom percentage their controls show, and the zoom record of
// picture windows (kinds 30, 31) with the picture and view rectangles, the numbers in the size box and
// the rendering time.
//
// Every call does nothing for a nil window, a window without the record or control it needs, or a
// kind outside its list. Controls are drawn at once through RedrawWinControl.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

// The zoom record of kinds 20-24.
struct PlanZoomRec {
  double lastWidth;    // width of the shown rectangle when the scroll bars were last set
  double lastHeight;   // its height
  Box lastExtent;      // the extent the scroll bars were last computed from
  int32_t scaleShown;  // the scale whose text the scale control shows
  int16_t scaleStyle;  // the length unit code the scale text is made for
  int16_t scaleStyleBuilt;  // the style the scale control was built with
  float zoom;          // the zoom percentage (-1 until first computed)
  float zoomShown;     // the percentage the zoom control shows
};
static_assert(sizeof(PlanZoomRec) == 64);

// The zoom record of kinds 30 and 31.
struct PictZoomRec {
  int16_t sizeShownH;  // the numbers the size box shows
  int16_t sizeShownV;
  int32_t seconds;     // kind 30: the rendering time in whole seconds
  tb::Rect pictRect;   // (0, 0, height, width) of the picture
  tb::Rect viewRect;   // (0, 0, height, width) of the area the window shows
};
static_assert(sizeof(PictZoomRec) == 24);

// Control slots of a window's controls record.
constexpr int16_t kVertBarSlot = 0;
constexpr int16_t kHorzBarSlot = 1;
constexpr int16_t kZoomButtonSlot = 2;  // picture windows: the size box
constexpr int16_t kBarExtraSlot = 3;
constexpr int16_t kZoomCtlSlot = 4;
constexpr int16_t kScaleCtlSlot = 5;
constexpr int16_t kOptionPopupSlot = 6;

// The zoom record of a window (nil when it has none or is of another family).
PlanZoomRec* GetPlanZoomRec(tb::WindowPtr window);
PictZoomRec* GetPictZoomRec(tb::WindowPtr window);

// Allocates the window's cleared zoom record: 64 bytes for kinds 20-24 (scale style from the
// working length unit, zoom -1), 24 bytes for kinds 30 and 31, nothing for other kinds. The memory
// error code.
int16_t NewWinZoomRec(int16_t kind, tb::WindowPtr window);

// The text of a scale 1:N: a standard scale gets its item of menu 1956, any other "1:%ld".
void SetScalePopup(int32_t scale, char* text);
// The text of an item of a 'MENU' resource of the national file (empty when missing). out holds 256
// bytes.
void GetResMenuItemText(int16_t menuId, int16_t item, char* out);
// The drawing scale a plan-type window shows (its database's, or the default scale).
int32_t GetWinScale(tb::WindowPtr window);
// Makes the scale control of a plan-type window show its scale in the style (a length unit code).
void UpdScaleControl(tb::WindowPtr window, int16_t style);
// Sets the scale of the windows of a kind (scale <= 0 keeps it) and refreshes their scale controls.
void SetWinsScale(int16_t kind, int32_t scale, int16_t style);

// Recomputes the zoom percentage of the window from its drawing rectangle and shown model rectangle.
void UpdZoomFromRect(const tb::Rect* pixels, const Box* model, tb::GrafPtr window);
void ShowZoomPercent(tb::WindowPtr window, float zoom);
// The zoom control's text of a percentage (out holds 32 bytes).
void FormatZoomPercent(float zoom, char* out);

// Draws one control of the window at once, clipped to the port rectangle.
void RedrawWinControl(tb::Handle controls, int16_t slot, tb::WindowPtr window);

// Picture windows.
void SetPictWinRects(tb::WindowPtr window, const tb::Rect* viewRect, const tb::Rect* pictRect);
void GetPictWinRects(tb::WindowPtr window, tb::Rect* viewRect, tb::Rect* pictRect);
void SetPictSizeText(tb::WindowPtr window, int16_t h, int16_t v);
void ShowPictWinSize(tb::WindowPtr window);
void ShowPictPixelInfo(tb::WindowPtr window, int16_t h, int16_t v, bool global);
// The rendering time of kind-30 windows: the start tick of a rendering (0: none), the whole seconds
// since then, and the mark 301 of a rendering that counts as long.
void SetRenderClockStart(uint32_t tick);
void SetRenderSeconds(tb::WindowPtr window);
void MarkRenderTime(tb::WindowPtr window);
// The seconds a kind-30 window's rendering took (0 without a record).
int32_t GetRenderSeconds(tb::WindowPtr window);
