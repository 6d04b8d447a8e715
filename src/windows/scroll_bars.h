// The scroll bars and bottom bar of plan-type, text and picture windows.
//
// Plan-type windows (kinds 20-24): the bars run from 0 to 20000 and tell where the shown model
// rectangle lies in the scroll area (view rectangle 1), which is the drawing's extent with a margin.
// A click in a bar scrolls the window's pixels at once and collects the uncovered strips in an update
// region; the redraw after the scroll (DoZoomKey) pushes the scroll target on the zoom history and
// draws only that region.
//
// Image windows (kinds 27, 28, 30, 31): the bar values are pixel offsets into the stored picture.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kScrollBarMax = 20000;

// Plan-type windows.
void SetScrollBars(const Box* shown, tb::GrafPtr window);
// Tracks a click at a local point in the current plan-type window's controls; the result code (13-20
// or 0) that the event loop turns into its next input.
int16_t TrackWinControls(tb::WindowPtr window, tb::Point point);
void ScrollActionProc(tb::ControlHandle control, int16_t part);
// Shows or hides the running input's feedback in the window's port, clipped to its content (the
// clip and port come back afterwards): the input polygon when polygon is set, else the marquee.
void SetFeedbackInWin(tb::WindowPtr window, bool polygon, bool on);
// What a scroll leaves for the redraw after it: the target rectangle, the count of nested scrolls and
// the update region collected while scrolling (nil when none).
Box& ScrollTarget();
int16_t& NestedScrollCount();
tb::RgnHandle ScrollUpdateRgn();
void DisposeScrollUpdateRgn();
// The pixel steps of the arrows and of the page parts (a fraction of the drawing area).
void SetScrollSteps(int16_t arrowPixels, double pageFraction);

// Layout of the bars and the bottom controls; false when the window has no control list or lacks
// one of the two bars.
bool LayoutWinBars(tb::WindowPtr window, int16_t winClass);
// After a size change: the layout, then per class the image bars (4) or the controls drawn (1).
void ResizeWinByClass(tb::WindowPtr window, int16_t winClass);

// Image windows.
void SetImageWinBars(tb::WindowPtr window, const tb::Rect* pictRect);
void FitImageBars(tb::WindowPtr window);
void DrawImageContent(tb::WindowPtr window, tb::PicHandle picture, const tb::Rect* rect);
void DrawImageWin(tb::WindowPtr window);
void TrackImageWinScroll(tb::Point globalPoint);
// Scrolls an image window by the least amount (as far as its bars reach) that brings a rectangle of
// local pixels into its content; a rectangle larger than the content shows its top-left part. The
// picture and the marquee move together; only the uncovered bands are drawn. A point is a rectangle
// one pixel wide and high.
void ScrollWinTo(tb::WindowPtr window, const tb::Rect& target);
// The same for the marquee's pixel rectangle; nothing while no marquee is drawn.
void ScrollWinToMarquee(tb::WindowPtr window);
void FitImageWinToPict(tb::WindowPtr window);

// Back to the start state (no target, no nested scroll, no region, the standard steps).
void ResetScrollBars();
