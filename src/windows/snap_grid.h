// The snap grid: a screen-space index of what was last drawn in a plan window, so that cursor
// snapping reads only the cells near the cursor instead of the whole plan.
//
// The window's drawing rectangle is cut into 36 columns by 20 rows of cells (row-major, cell = row x
// 36 + column). While the plan is drawn on screen the element drawers register:
// - points, with their pixel position, in one block of point entries with a span of slots per cell
//   (the 721 cell headers, the last one an end marker);
// - segments, circles and arcs, as bare element references in the seven segment slots of every cell
//   the drawn figure crosses (the seventh slot is overwritten when the first six are taken); the
//   geometry is read back from the element record when a snap needs it.
//
// Each drawing window owns its three stores (SnapGridStores); the window context points the module at
// the stores of the window whose context is current (SelectSnapGrid). The pixel-to-cell mapping is one
// record for the whole program (the SnapGridMap handle, made at start-up), recomputed by
// SetSnapGridRect whenever a window's context is made current.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/tools_typesets.h"
#include "database/sel_item.h"
#include "geom/elem_edge.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// The element reference of both stores, laid out as a selection-list entry: item kind 1..57 (0 marks
// an empty slot), a flag byte carried along, the point or edge number and the 1-based element index.
struct SnapRef {
  uint8_t kind;
  uint8_t flag;
  int16_t sub;
  int32_t index;
};
static_assert(sizeof(SnapRef) == sizeof(SelItem) && offsetof(SnapRef, flag) == offsetof(SelItem, inHole) &&
              offsetof(SnapRef, sub) == offsetof(SelItem, part) && offsetof(SnapRef, index) == offsetof(SelItem, index));

// A registered point: where it was drawn (window pixels, v first) and what it belongs to.
struct SnapPointEntry {
  int16_t v;
  int16_t h;
  SnapRef ref;
};
static_assert(sizeof(SnapPointEntry) == 12 && offsetof(SnapPointEntry, ref) == 4);

// A cell's span in the point array: entries first .. first + count - 1, slots first .. first + capacity - 1.
struct SnapCellHdr {
  int32_t first;
  int32_t count;
  int32_t capacity;
};
static_assert(sizeof(SnapCellHdr) == 12);

// The pixel-to-cell mapping of the grid rectangle (all zero for an empty rectangle).
struct SnapGridMapRec {
  double colsPerPix;
  double rowsPerPix;
  double pixPerCol;
  double pixPerRow;
  tb::Rect rect;
};
static_assert(sizeof(SnapGridMapRec) == 40 && offsetof(SnapGridMapRec, rect) == 32);

constexpr int16_t kSnapCols = 36;
constexpr int16_t kSnapRows = 20;
constexpr int32_t kSnapCells = kSnapCols * kSnapRows;          // 720 cells, header 720 the end marker
constexpr int32_t kSnapCellSlots = 7;                          // initial point slots and segment slots per cell
constexpr int32_t kSnapPointsInit = (kSnapCells + 1) * kSnapCellSlots;  // 5047
constexpr int32_t kSnapSegSlots = kSnapCells * kSnapCellSlots;         // 5040
constexpr int32_t kSnapGrowBy = 200;
constexpr int32_t kSnapBorrowReach = 20;
constexpr double kSnapColFactor = 0.027777777777777776;  // 1/36 as stored
constexpr double kSnapRowFactor = 0.05;

// Item kinds of the lines, arcs and circles whose references the database drops with the element.
constexpr uint8_t kSnapKindLine = 26;
constexpr uint8_t kSnapKindArc = 28;
constexpr uint8_t kSnapKindCirc = 30;

// The point array, the cell headers and the segment table of one drawing window.
struct SnapGridStores {
  tb::Handle points = nullptr;
  tb::Handle cells = nullptr;
  tb::Handle segs = nullptr;
};

// The stores in use: those of the current window context, or the module's own until a context selects
// some. SelectSnapGrid(nullptr) goes back to the module's own.
SnapGridStores& CurSnapGrid();
void SelectSnapGrid(SnapGridStores* stores);
// Disposes the stores (the current ones without an argument).
void DisposeSnapGrid(SnapGridStores* stores = nullptr);

// Hands the selection state its snap grid procedures: a new window's drawing state gets stores of its
// own (the stores in use belong to the window whose context was stored before), a window that takes
// another's drawing state forgets them, and a disposed state disposes its own.
void InstallSnapGridSelProcs();

// The mapping for a rectangle; width or height not above 0 zeroes it. Nothing happens without a map
// handle of the record's size.
void SetSnapGridRect(const tb::Rect* rect);
const SnapGridMapRec* GetSnapGridMap();  // null without a usable map handle
// The handle of the mapping record, made at the program's start and disposed at its end.
bool NewSnapGridMap();
void DisposeSnapGridMap();
tb::Handle SnapGridMap();
// Allocates the current stores (cleared; earlier ones disposed) and resets them for rect (none: an
// empty rectangle until SetSnapGridRect). False when memory ran out (the stores are then left empty).
bool InitSnapGrid(const tb::Rect* rect = nullptr);
// The mapping, empty point cells and empty segment slots: the start of every full redraw.
void ResetSnapGrid(const tb::Rect* rect);
// Header i gets first 7i, count 0, capacity 7; the point array goes back to 5047 entries.
void EmptySnapPointCells();

int16_t SnapGridRow(int16_t v);  // clamped to 0..19
int16_t SnapGridCol(int16_t h);  // clamped to 0..35

// The key of a point: kind, flag byte and point number of its SnapRef.
struct SnapKey {
  uint8_t kind;
  uint8_t flag;
  int16_t sub;
};

// Registers a point drawn at pt (nothing while printing, capturing a picture or drawing off screen,
// or outside the grid rectangle). No duplicate test.
void AddSnapPoint(tb::Point pt, SnapKey key, int32_t index);
// Registers n points of one element in turn, as n calls of AddSnapPoint would.
void AddSnapPoints(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index);
// Removes from pt's cell every entry of the same kind, index and point number.
void RemoveSnapPoint(tb::Point pt, SnapKey key, int32_t index);
// A drawn segment with pixel ends p1, p2 and model ends c1, c2: its reference in every cell it crosses.
void AddSnapSegment(tb::Point p1, tb::Point p2, Coord c1, Coord c2, SnapRef ref);
// A drawn line's points and segment in one call: AddSnapPoints(pts, keys, n, index) and then
// AddSnapSegment(p1, p2, c1, c2, ref), with what both look up looked up once.
void AddSnapLine(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index, tb::Point p1, tb::Point p2, Coord c1,
                 Coord c2, SnapRef ref);
// A drawn line as AddSnapLine takes it (up to three points).
struct SnapLineIn {
  tb::Point pts[3];
  SnapKey keys[3];
  int32_t n;
  int32_t index;
  tb::Point p1, p2;
  Coord c1, c2;
  SnapRef ref;
};
// n drawn lines in turn, as n calls of AddSnapLine would register them.
void AddSnapLines(const SnapLineIn* lines, int32_t n);

// The lines of a run of line drawing, registered together: up to kSize lines are kept and registered
// when the batch is full, flushed or ends, and before any other call of this module (so that what is
// registered or read in between, or a reset or other stores, find them registered in turn).
class SnapLineBatch {
 public:
  static constexpr int32_t kSize = 64;
  SnapLineBatch() = default;
  SnapLineBatch(const SnapLineBatch&) = delete;
  SnapLineBatch& operator=(const SnapLineBatch&) = delete;
  ~SnapLineBatch() { Flush(); }

  // What AddSnapLine(pts, keys, 3, index, pts[0], pts[1], c1, c2, ref) registers: a line's ends and
  // middle and its segment.
  void Add(const tb::Point (&pts)[3], const SnapKey (&keys)[3], int32_t index, Coord c1, Coord c2, SnapRef ref) {
    if (n_ == 0) NotePending();
    SnapLineIn& l = lines_[n_];
    for (int i = 0; i < 3; ++i) {
      l.pts[i] = pts[i];
      l.keys[i] = keys[i];
    }
    l.n = 3;
    l.index = index;
    l.p1 = pts[0];
    l.p2 = pts[1];
    l.c1 = c1;
    l.c2 = c2;
    l.ref = ref;
    if (++n_ == kSize) Flush();
  }
  void Flush();

 private:
  void NotePending();

  SnapLineIn lines_[kSize];
  int32_t n_ = 0;
};

void AddSnapCircle(const Circle& circle, SnapRef ref);
// A drawn arc from its centre, begin and end points (counter-clockwise from begin to end).
void AddSnapArc(const ElemEdge& edge, SnapRef ref);
// A drawn circle's or arc's points and outline in one call: AddSnapPoints(pts, keys, n, index) and
// then AddSnapCircle(circle, ref) or AddSnapArc(edge, ref), the arc's angles read from the edge
// (begAng and endAng CalcAng of the centre and the begin and end points, as the drawer has them).
void AddSnapCircleElem(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index, const Circle& circle,
                       SnapRef ref);
void AddSnapArcElem(const tb::Point* pts, const SnapKey* keys, int32_t n, int32_t index, const ElemEdge& edge, SnapRef ref);
// A drawn segment as AddSnapSegment takes it.
struct SnapSegIn {
  tb::Point p1, p2;
  Coord c1, c2;
  SnapRef ref;
};
// n drawn segments in turn, as n calls of AddSnapSegment would register them.
void AddSnapSegments(const SnapSegIn* segs, int32_t n);
// A drawn outline's points and edges in one call: AddSnapPoints(pts, keys, nPts, index) and then
// AddSnapSegments(segs, nSegs), the environment of the registration looked at once for both.
void AddSnapPointsAndSegments(const tb::Point* pts, const SnapKey* keys, int32_t nPts, int32_t index,
                              const SnapSegIn* segs, int32_t nSegs);
// The snap points of a window (kind 5) or door (kind 8) drawn in a wall: the four corners (0..3), the
// middle of corners 0 and 1 (4) and, with 5 or more jamb points, six of them (21..26). Registered
// while recording, removed while removing, nothing otherwise.
void AddOpeningSnapPoints(int32_t index, int16_t kind, const Coord corners[4], int16_t count, const Coord* jambs);

// Registration calls log what they are given and the grid takes it in, in order, when anything first
// reads, resets or otherwise touches the grid (a reset drops an unread log): the grid then holds what
// registering at once would have put there. Off, every call registers at once (for tests that compare
// both); switching settles the grid first.
void SetSnapRegistrationDeferred(bool on);
bool IsSnapRegistrationDeferred();

// Segment slots equal to the whole reference are emptied.
void ForgetSnapElem(SnapRef ref);
// Slots of the same kind and flag bytes and index lose those two bytes.
void ForgetSnapElem16(SnapRef ref);
// Slots of the same kind byte and index lose their kind byte.
void ForgetSnapElemKind(SnapRef ref);

// Read access: point entry n, cell header k (0..720), the seven segment slots of a cell (0..719).
// Null when the stores are missing or the number is out of range.
SnapPointEntry* SnapPointAt(int32_t n);
int32_t SnapPointCapacity();  // entries the point array holds
const SnapCellHdr* SnapCellAt(int32_t k);
const SnapRef* SnapCellSegs(int32_t cell);
// Continues a scan of cell (row, col) at *pos and returns the next entry of a kind in kinds whose
// element is live (and, with editableOnly, may be edited), or null at the cell's end.
const SnapPointEntry* NextSnapPoint(int16_t row, int16_t col, const TypeSet* kinds, int32_t* pos, bool editableOnly);
bool IsSnapElemLive(int16_t kind, int32_t index);
