// The window system's drawing globals that the system services read and update: the drawing scale,
// the view state (view box and drawn box), the kinds of the drawing windows, their zoom histories,
// and the main screen. The screen mapping itself is the record of base/screen_mapping.h.
//
// The Window Manager is not built yet: drawing windows are ports registered here with their kind, so
// that the mapping code can tell a 3D, picture or plan window from the others.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "base/screen_mapping.h"

// The drawing scale of the plan: 1:scale, and the metres of model per millimetre of paper
// (scale * 0.001).
struct DrawScaleRec {
  int32_t scale;
  double mPerMM;
};

// The visible model box of the current window and the box of what has been drawn since the last
// reset (valid only while drawnBoxValid is set).
struct ViewStateRec {
  Box viewBox;
  Box drawnBox;
  uint8_t drawnBoxValid;
};

// Window kinds the drawing code tells apart.
constexpr int16_t kWinKindDialog = 1;
constexpr int16_t kWinKindOther = 2;
constexpr int16_t kWinKindPlan = 20;
constexpr int16_t kWinKind3D = 27;
constexpr int16_t kWinKind3DLinked = 28;
constexpr int16_t kWinKindPicture = 30;
constexpr int16_t kWinKindPicture2 = 31;

DrawScaleRec* GetDrawScale();
// Sets the scale denominator and the metres per paper millimetre that follow from it.
void SetDrawScale(int32_t scale);
ViewStateRec* GetViewState();
void ResetDrawnBox();  // the drawn box holds nothing

// Drawing windows. A port registered with its kind; unknown ports answer kWinKindOther.
void RegisterDrawWin(tb::GrafPtr win, int16_t kind);
void UnregisterDrawWin(tb::GrafPtr win);
int16_t GetWinKind(tb::GrafPtr win);
// The first window of the kind, or null.
tb::GrafPtr FindDrawWinPort(int16_t kind);
// The zoom history of a window: boxes pushed as the user zooms; the last one is the current zoom.
void PushZoomBox(tb::GrafPtr win, const Box& box);
bool GetLastZoomBox(tb::GrafPtr win, Box* box);

// The rectangle of the main screen and its size (640 x 480 until a screen says otherwise).
void GetMainScreenRect(tb::Rect* rect, int16_t* width, int16_t* height);
void SetMainScreenRect(const tb::Rect& rect);

// Back to the start state: one model unit per pixel, scale 1:100, empty view state, no windows, the
// default screen.
void ResetScreenServices();
