// Selection marks: the small marks drawn at the characteristic points of every selected element.
//
// Marks are drawn with exclusive-or, so drawing a mark twice removes it. Each drawing window keeps a
// one-bit feedback world as large as its drawing rectangle that holds exactly the marks shown on the
// screen; toggling many marks then takes one CopyBits of that world (source-xor) over the mark box,
// the box of the selected elements in pixels. Small changes (a few items) are drawn item by item
// through a mask made of the items' mark shapes, so other marks under the mask stay as they were.
//
// The invariant every operation keeps while marks are shown: over the mark box, the screen equals
// the drawing without marks exclusive-or the feedback world. A full redraw of the window draws no
// marks; ClearSelGWorld then UpdSelMarks bring the invariant back.
//
// The selection list itself is the database's (database/selection.h); this module collects the mark
// points of each item, draws and erases the marks and keeps the view's current slab, camera and
// spline in step with the last selected item.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// The mark state: -1 suspended, 0 shown.
void SuspendSelMarks();
void ResumeSelMarks();
int16_t GetSelMarkState();
bool SelMarksShown();

// The two mark shapes (start-up and quit).
void InitSelMarkShapes();
void DisposeSelMarkShapes();
// Shape 0 (style 0 or 1) or 1 (grouped elements), moved to pt; null before InitSelMarkShapes.
tb::RgnHandle GetMarkShape(int16_t style, tb::Point pt);

// The selection feedback of the context window: the one-bit world, the region of the frames of the
// selected text blocks and the mark box. Saved and restored with the window's context.
struct SelFeedbackRec {
  tb::GWorldPtr world;       // null when it could not be made: marks are then inverted on the screen
  tb::RgnHandle textFrames;  // frames of the selected text blocks
  uint8_t boxValid;          // the mark box holds a box
  uint8_t rsv[3];
  tb::Rect box;              // the mark box (window pixels)
  tb::Rect painted;          // the bounds of the marks painted into the world since it was last erased
};
SelFeedbackRec& CurSelFeedback();

// Clears the selection globals, empties the selection list and makes the text-frame region and the
// one-bit world of the window's drawing rectangle (clipped to it, erased). Returns the world's error.
int16_t InitSelFeedback(tb::WindowPtr window);
void DisposeSelFeedback();
// After the window changed size: the world takes the new drawing rectangle (pixels not kept; when
// the old rectangle lies inside the new one the new strips are erased), the text frames are emptied.
void ResizeSelGWorld(tb::WindowPtr window);
// Empties the text-frame region and erases the world.
void ClearSelGWorld();
// Installs InitSelFeedback, DisposeSelFeedback and ClearSelGWorld as the selection state's
// feedback procedures (each new drawing state gets its own feedback).
void InstallSelFeedbackProcs();

// A list of mark points (window pixels) with the style of the element they belong to:
// (group mark number << 1) | edit flag.
struct MarkPtList {
  int32_t capacity;  // points
  tb::Handle pts;    // capacity tb::Point
  int16_t style;
};
constexpr int32_t kMarkPtGrow = 256;
// Room for 256 points, cleared; false when memory is short.
bool NewMarkPtList(MarkPtList* list);
void DisposeMarkPtList(MarkPtList* list);
// Adds a point when a window's drawing state is live and the point lies in that window's port
// rectangle. A failure to grow runs the memory failure (alert, selection cleared, window redrawn)
// and sets count to 0.
void AddMarkPt(MarkPtList* list, int32_t* count, tb::Point pt);
void AddModelMarkPt(Coord c, MarkPtList* list, int32_t* count);
// The list and count that the 3D point collection adds to (through AddGlobalMarkPt); null to end.
void SetGlobalMarkList(MarkPtList* list, int32_t* count);
void AddGlobalMarkPt(tb::Point pt);
// The points of list 0 .. count - 1.
tb::Point GetMarkPt(const MarkPtList& list, int32_t i);

// Collects the mark points of selection item `item` into list (count is set). With addFrame a text
// block's frame is added to the text-frame region; with poll the long-operation check runs first;
// with current a slab or spline item becomes the view's current one. Dead items, and items on a
// hidden layer, are dropped from the selection (kind 0).
void CollectSelItemPts(int32_t item, MarkPtList* list, int32_t* count, bool addFrame, bool poll, bool current);
// The middle marks along a reference line from a to b (pixels) bent by arcAngle (radians; straight
// below 0.0001); view is the window's drawing rectangle. At most 4 points go to out; the number is
// returned.
int32_t CalcWallMidMarks(Coord a, Coord b, double arcAngle, const tb::Rect& view, Coord out[4]);

// Putting marks on the screen and taking them off. newBox recomputes the mark box first.
void ClearSelMarks(bool newBox = true);  // all marks off, the selection emptied
void UpdSelMarks(bool newBox = true);    // all marks drawn afresh
void HideSelMarks(bool newBox = false);  // all marks off, the selection kept
void FlushSelMarks(bool newBox = false); // HideSelMarks, then ClearSelGWorld
void ShowItemMarks(int32_t item);
void ShowItemRangeMarks(int32_t first, int32_t last);
// Forgets an item's text frame and current-element role and empties it (kind 0); its marks must be
// off the screen already.
void RemoveItemMarks(int32_t item);
// Takes the item's marks off and empties it.
void DeselectSelEntry(int32_t item);
// The same for every item whose byte in flags (count + 1 bytes; byte 0 unused) is set.
void DeselectSelEntries(tb::Handle flags);
// Drops the selected objects, lamps, slabs and roofs that do not show on the current story.
void DropHiddenSelItems();
// Redraws the marks of the selection item that holds the element (kind tag CAME, CEIL or SPLN).
void RedrawCurElemMarks(tb::OSType kindTag, int32_t ind);
// Numbers given to top groups for their ring marks (1..8, round robin); cleared here.
void ResetGroupMarks();

// Options of the collectors that no drawer keeps yet (the roof pivot lines are the construction
// drawers' gShowRoofPivot, the room order the redraw's gRoomFillOrder).
struct SelMarkOptions {
  uint8_t showHiddenLayers;  // elements on hidden layers are drawn (their items are kept)
  uint8_t depthLimitShown;   // section markers show their depth line
};
SelMarkOptions& GetSelMarkOptions();

// The 3D point collection of the element editing (mode 4), for walls, Wall2, openings, columns,
// slabs, roofs and library parts while the live window is the 3D window; until it is there the
// hook is null and these kinds collect nothing in the 3D window. Returns an error, 0 on success.
using CollectElemGeomProc = int16_t (*)(ElemTypeCode type, int32_t ind, int16_t mode);
void SetCollectElemGeomProc(CollectElemGeomProc proc);

// Back to the start state (tests): state 0, no group numbers, default options and hooks.
void ResetSelMarks();
// A probe for tests of the callers: how often UpdSelMarks ran while marks were shown.
int32_t GetSelMarkUpdateCount();
