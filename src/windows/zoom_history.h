// The zoom history of the context window and the view commands that change the shown rectangle:
// fit to the drawing, zoom in and out with a rectangle, pan, actual size, the redraw after a scroll
// (the zoom keys), a change of scale and the display of a stored view.
//
// The history is up to 20 model rectangles: entry 0 the base (normally the fit-to-extent rectangle),
// the last one the rectangle shown. It lives in the live view (windows/view_contexts.h) and is kept
// in step with the context window's view state, which the window transform reads. Every command ends
// by pushing its rectangle and redrawing the window (redraw kind 6); a rectangle equal to the top
// pushes nothing and draws nothing.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

// Pushes a rectangle; false when it equals the top within 1e-12 on every side. A full history drops
// entry 1 and keeps entry 0.
bool PushZoomRect(const Box& rect);
// Previous zoom: the history drops its top entry unless it holds only one; the rectangle below is
// shown. False when there was nothing to drop.
bool PopZoomRect();
// First zoom: a copy of entry 0 pushed (false when it is the top already).
bool PushFirstZoomRect();
// The history's count and entries (0-based).
int16_t ZoomHistoryLength();
Box ZoomHistoryEntry(int16_t index);
// The top of the history replaced by the extent of the drawing.
void FitViewToExtent();
// The extent with the reserved areas of the shared project; pushed when asked (the result).
bool ZoomToExtent(bool test, Box* out, bool push);
// After an edit: shows the extent when the view does not hold the drawing or is far too large.
void ZoomToFitIfNeeded(bool force, bool redraw);
// The rectangle that shows the plan at 100 % around the centre of the shown rectangle.
void GetActualSizeRect(Box* out);
// The history becomes one entry: the drawing's top-left corner at 100 %.
void ShowActualSizeAtTop();
// The history becomes one entry: the whole drawing (its extent), shown at the next redraw.
void ShowWholeDrawingOnly();
// Keeps the plan's size on screen when the drawing scale changes from 1:oldScale to 1:newScale.
void ZoomForScaleChange(int32_t oldScale, int32_t newScale);
// Shows a stored view's rectangle; true when it was pushed (and the window redrawn).
bool ShowViewRect(const Box& rect);
// Inverted frames stepping from one pixel rectangle to the other (to nil: the drawing area).
void AnimateZoomRect(const tb::Rect* from, const tb::Rect* to);
// The interactive zoom (6 zoom in, 7 zoom out) and pan commands.
void DoZoomCommand(int16_t cmd);
void DoPanCommand();
// The rectangle of a zoom from the user's input; true when R holds one.
bool GetZoomRectInput(int16_t cmd, tb::Rect* out);
// The redraw after a scroll or zoom key (input states 46 and 47, whose numbers are the keys '.' and
// '/'): the scroll target is pushed and the collected region redrawn.
void DoZoomKey(tb::WindowPtr window, int16_t key);
// At start-up: no zoom point pending and no drawn box (the first extent is computed afresh).
void InitExtentsModule();
// A model point the next zoom is centred on (set by the key handling of the tools).
void SetPendingZoomPoint(const Coord& point);
bool IsZoomPointPending();
