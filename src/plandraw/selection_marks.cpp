/*
 * Shows the selection by small marks at the reference points of the selected elements. Collectors
 * turn each selection entry into pixel points, the marks are painted into a one-bit world with the
 * window's coordinates, and that world is copied onto the window with exclusive or, so a second
 * identical copy takes the marks off. The world must therefore match what is on the screen: marks
 * are hidden before the selection or the view changes and drawn again afterwards. If there is no
 * world, marks are inverted directly in the window. Dropped entries keep their place in the
 * selection list with kind 0, so positions stay valid during a loop.
 */
#include "plandraw/selection_marks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "base/text_measure.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/sel_state.h"
#include "database/selection.h"
#include "database/stories.h"
#include "base/tools_typesets.h"
#include "dialogs/alerts.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/geom_tolerances.h"
#include "geom/wall_geometry.h"
#include "plandraw/constr_draw.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/story_tests.h"
#include "plandraw/symbol_draw.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "database/edit_rights.h"
#include "windows/extent_services.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace ef = elemfields;

namespace {

constexpr int16_t kMarkAlertList = 708;
constexpr int16_t kMarkAlertIndex = 4;
constexpr int16_t kMarkBoxMargin = 4;
constexpr int32_t kRangeRedrawSpan = 10;   // ShowItemRangeMarks: more than this many apart redraws all
constexpr int32_t kHideManyFlagged = 3;    // DeselectSelEntries: this many flagged items ...
constexpr int32_t kHideManySelected = 11;  // ... of a selection of this many redraw all
constexpr int16_t kGroupMarkCount = 8;

// -1 while the marks are suspended and 0 otherwise; SelMarksShown tests for the -1.
int16_t gMarkState = 0;
int32_t gUpdateCount = 0;
SelFeedbackRec gFeedback{};
SelMarkOptions gOptions{};

// The two mark shapes and, third, the mask shape: the outer outline of the ring, which holds both,
// so that a mark is masked whole even when its element changed style since it was drawn.
tb::RgnHandle gShapes[3] = {nullptr, nullptr, nullptr};
tb::Point gShapeAt[3] = {{0, 0}, {0, 0}, {0, 0}};

std::vector<int16_t> gGroupMarks;  // by top group id: its mark number, 0 not given yet
int16_t gLastGroupMark = 0;

// The list that AddGlobalMarkPt feeds. CollectItem sets it only around the geometry callback, and
// outside that call points sent there are ignored.
MarkPtList* gGlobalList = nullptr;
int32_t* gGlobalCount = nullptr;

CollectElemGeomProc gCollectGeom = nullptr;

// ---- Ports ----

// Saves the current port and device and restores them on leaving.
class PortKeeper {
 public:
  PortKeeper() { tb::GetGWorld(&port_, &device_); }
  ~PortKeeper() { tb::SetGWorld(port_, device_); }
  PortKeeper(const PortKeeper&) = delete;
  PortKeeper& operator=(const PortKeeper&) = delete;

 private:
  tb::CGrafPtr port_ = nullptr;
  tb::GDHandle device_ = nullptr;
};

// The window whose drawing state is live; disposing a window clears it from the selection state.
tb::WindowPtr LiveWindow() { return CurSelState().window; }
int16_t LiveKind() { return CurSelState().kind; }

bool IsEmptyRect(const tb::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Empty rectangles are skipped on either side; otherwise the zero rectangle that stands for
// "nothing" would pull the box out to the origin.
void UniteRect(tb::Rect* into, const tb::Rect& r) {
  if (IsEmptyRect(r)) return;
  if (IsEmptyRect(*into)) {
    *into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

// A colour pixel map is passed under the bitmap type, which CopyBits accepts. The pixels have to
// be locked by PrepSelMarks while the result is in use.
const tb::BitMap* WorldBits() {
  return reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(gFeedback.world));
}

// ---- Shapes ----

tb::RgnHandle RoundRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t oval) {
  tb::RgnHandle rgn = tb::NewRgn();
  if (rgn == nullptr) return nullptr;
  const tb::Rect r{top, left, bottom, right};
  tb::OpenRgn();
  tb::FrameRoundRect(&r, oval, oval);
  tb::CloseRgn(rgn);
  return rgn;
}

// Recording a region needs a port: a small one-bit world stands in when there is none.
void BuildShapes() {
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::GWorldPtr scratch = nullptr;
  if (port == nullptr) {
    const tb::Rect r{0, 0, 16, 16};
    if (tb::NewGWorld(&scratch, 1, &r, nullptr, nullptr, 0) != tb::noErr) return;
    tb::SetGWorld(scratch, nullptr);
  }
  // Rectangles exclude their right and bottom edge, so -3 to 4 is seven pixels centred on the
  // point. The mask shape, -4 to 5, is nine pixels.
  gShapes[0] = RoundRectRgn(-3, -3, 4, 4, 4);
  gShapes[2] = RoundRectRgn(-4, -4, 5, 5, 6);
  tb::RgnHandle outer = RoundRectRgn(-4, -4, 5, 5, 6);
  // Taking five pixels out of nine leaves a ring two pixels wide.
  tb::RgnHandle inner = RoundRectRgn(-2, -2, 3, 3, 4);
  if (outer != nullptr && inner != nullptr) {
    tb::DiffRgn(outer, inner, outer);
    gShapes[1] = outer;
    // The region now belongs to gShapes; clearing the local keeps it from being disposed of just
    // below.
    outer = nullptr;
  }
  if (outer != nullptr) tb::DisposeRgn(outer);
  if (inner != nullptr) tb::DisposeRgn(inner);
  gShapeAt[0] = gShapeAt[1] = gShapeAt[2] = tb::Point{0, 0};
  if (scratch != nullptr) {
    // The former port is made current again before the scratch world goes, so the current port
    // never refers to a disposed world.
    tb::SetGWorld(port, device);
    tb::DisposeGWorld(scratch);
  }
}

// Each shape remembers where it was last moved to and is offset by the difference.
tb::RgnHandle MoveShape(int i, tb::Point pt) {
  // Moving from (10, 10) to (14, 7) offsets the region by 4 and -3. The handle returned is the
  // shared shape itself: the next call moves it, so a caller that needs several positions at once
  // must copy it.
  if (gShapes[i] == nullptr) return nullptr;
  tb::Point& at = gShapeAt[i];
  tb::OffsetRgn(gShapes[i], static_cast<int16_t>(pt.h - at.h), static_cast<int16_t>(pt.v - at.v));
  at = pt;
  return gShapes[i];
}

// ---- Groups and styles ----

int16_t GroupMarkNumber(int32_t topGroup) {
  // Returns 0 for an ungrouped item, else a number from 1 to 8 that stays with the group until
  // ResetGroupMarks. Numbers are given in order of first use, so the ninth group shares 1 with the
  // first.
  if (topGroup <= 0) return 0;
  if (static_cast<size_t>(topGroup) >= gGroupMarks.size()) {
    // Grown to the group id and 100 more entries, so a run of new groups does not grow it each time.
    const int64_t want = int64_t{topGroup} + 100;
    // An id too large for a table falls back to a shared number rather than a huge allocation.
    if (want > INT32_MAX / 2) return 1;
    gGroupMarks.resize(static_cast<size_t>(want), 0);
  }
  int16_t& n = gGroupMarks[static_cast<size_t>(topGroup)];
  if (n == 0) {
    gLastGroupMark = static_cast<int16_t>(gLastGroupMark % kGroupMarkCount + 1);
    n = gLastGroupMark;
  }
  return n;
}

// Packs two facts into one number: bit 0 says that the edit right check returned something other
// than 0, and the rest is the group number. Group 3 with the flag gives 7. GetMarkShape draws a
// ring from 2 upwards, and DrwMark uses bit 0 for the grey pattern.
int16_t MarkStyleOf(const SelItem& item) {
  const int16_t group = GroupMarkNumber(GetSelItemTopGroup(item));
  const int16_t editFlag = CheckSelEditRight(item, 0, false) != 0 ? 1 : 0;
  return static_cast<int16_t>((group << 1) | editFlag);
}

// ---- Point lists ----

void MarkPtMemFailure(int32_t* count) {
  *count = 0;
  // When a point list cannot grow, the selection is given up as a whole: the list is emptied, a
  // suspension is ended and the window is redrawn, instead of trying to erase marks whose points
  // are no longer complete.
  StopAlertInd(kMarkAlertList, kMarkAlertIndex, nullptr, false);
  ClearSelList();
  gMarkState = 0;
  tb::WindowPtr window = LiveWindow();
  if (window != nullptr) RedrawWindow(0, window);
}

// ---- The mark box ----

void AddItemExtent(const SelItem& item, Box* box) {
  const ElemTypeCode type = KindToTypeCode(item.kind);
  if (type == 0) return;
  AddElemExtent(type, item.index, box, false);
}

// The box of the selected elements in pixels, grown by the margin; false when none has an extent.
bool SelBox(tb::Rect* out) {
  // Starts inside out, so the first extent replaces both corners. If nothing is added the minimum
  // stays above the maximum, and the test below reports that there is no box.
  Box box{1e300, 1e300, -1e300, -1e300};
  const int32_t n = SelListCount();
  SelItem item;
  for (int32_t i = 1; i <= n; ++i) {
    if (GetSelItem(i, &item) && item.kind != 0) AddItemExtent(item, &box);
  }
  if (box.xMin > box.xMax || box.yMin > box.yMax) return false;
  BoxToPixRect(out, box.xMin, box.yMin, box.xMax, box.yMax);
  // A negative inset grows the rectangle. Four pixels is how far the ring reaches from its centre,
  // so marks on the edge of an extent are covered.
  tb::InsetRect(out, -kMarkBoxMargin, -kMarkBoxMargin);
  return true;
}

// The box always holds every mark the world holds, so a copy over the box reaches each of them
// whole, whatever the elements' extents say.
void SetMarkBox() {
  tb::Rect box{0, 0, 0, 0};
  const bool any = SelBox(&box);
  gFeedback.box = any ? box : tb::Rect{0, 0, 0, 0};
  // Marks painted earlier may lie outside the present extents, for instance after an element
  // moved, and they still have to be copied off the screen.
  UniteRect(&gFeedback.box, gFeedback.painted);
  gFeedback.boxValid = IsEmptyRect(gFeedback.box) ? 0 : 1;
}

void WidenMarkBox(const tb::Rect& r) {
  UniteRect(&gFeedback.box, r);
  gFeedback.boxValid = IsEmptyRect(gFeedback.box) ? 0 : 1;
}

// The mark box within the world (and so within the window's drawing rectangle).
bool CopyRect(tb::Rect* out) {
  // CopyWorld copies nothing without a valid box, so a mark that is not inside the box would stay
  // on the screen or never reach it.
  if (gFeedback.boxValid == 0 || gFeedback.world == nullptr) return false;
  const tb::Rect bounds = (*tb::GetGWorldPixMap(gFeedback.world))->bounds;
  return tb::SectRect(&gFeedback.box, &bounds, out) != 0;
}

// Opens a drawing step; after true the caller must end it with EndSelMarks. Without a world it
// also succeeds, since the marks are then inverted straight in the window. False means the pixels
// could not be locked and the world must not be touched.
bool PrepSelMarks(bool withBox) {
  if (withBox) SetMarkBox();
  if (gFeedback.world == nullptr) return true;
  return tb::LockPixels(tb::GetGWorldPixMap(gFeedback.world)) != 0;
}

void EndSelMarks() {
  if (gFeedback.world != nullptr) tb::UnlockPixels(tb::GetGWorldPixMap(gFeedback.world));
}

// ---- Drawing ----

void EraseWorld() {
  // Blanks the world and with it the record of what was painted. The screen is not changed, so
  // marks still showing have to be copied off first. The text frame region is left to
  // ClearSelGWorld.
  if (gFeedback.world == nullptr) return;
  PortKeeper keep;
  tb::SetGWorld(gFeedback.world, nullptr);
  tb::BackColor(tb::whiteColor);
  const tb::Rect bounds = (*tb::GetGWorldPixMap(gFeedback.world))->bounds;
  tb::EraseRect(&bounds);
  gFeedback.painted = tb::Rect{0, 0, 0, 0};
}

// Into the current port: paint (the world) or invert (the screen, without a world).
void DrwMark(tb::Point pt, int16_t style) {
  tb::RgnHandle shape = GetMarkShape(style, pt);
  if (shape == nullptr) return;
  // Painting lets overlapping marks merge in the world, and the copy shows their union. Without a
  // world the invert has to be undone by the same call at the same point, so there the pattern is
  // not used.
  if (gFeedback.world != nullptr) {
    tb::PenNormal();
    if ((style & 1) != 0) tb::PenPat(&tb::qd.gray);
    emu::MPaintRgn(shape);
    tb::Rect r;
    tb::GetRegionBounds(shape, &r);
    // Collects the bounds of everything in the world, which SetMarkBox and UpdSelMarks join to the
    // copy box.
    UniteRect(&gFeedback.painted, r);
  } else {
    emu::MInvertRgn(shape);
  }
  tb::PenNormal();
}

// Paints the list's marks into the world (or inverts them on the screen without one).
void DrwMarkList(const MarkPtList& list, int32_t count) {
  if (count <= 0) return;
  PortKeeper keep;
  if (gFeedback.world != nullptr) {
    tb::SetGWorld(gFeedback.world, nullptr);
  } else {
    // Without a world the marks go to the live window, and without a window there is nowhere to
    // draw. PortKeeper restores the caller's port on this return too.
    if (LiveWindow() == nullptr) return;
    tb::SetGWorld(LiveWindow(), nullptr);
  }
  tb::ForeColor(tb::blackColor);
  for (int32_t i = 0; i < count; ++i) DrwMark(GetMarkPt(list, i), list.style);
}

// The union of the list's shapes; null when memory is short.
tb::RgnHandle MaskOf(const MarkPtList& list, int32_t count) {
  tb::RgnHandle mask = tb::NewRgn();
  if (mask == nullptr) return nullptr;
  std::vector<tb::RgnHandle> pieces;
  pieces.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    // The mask uses the nine-pixel shape for each style, so it does not depend on the style that
    // the marks were painted in. The shared shape moves with the next point, hence the copy below.
    tb::RgnHandle shape = MoveShape(2, GetMarkPt(list, i));
    if (shape == nullptr) break;
    tb::RgnHandle copy = tb::NewRgn();
    if (copy == nullptr) break;
    tb::CopyRgn(shape, copy);
    pieces.push_back(copy);
  }
  // The copies are joined in one call and then disposed of; the mask is the caller's to dispose
  // of.
  tb::UnionRgns(pieces.data(), static_cast<int32_t>(pieces.size()), mask);
  for (tb::RgnHandle r : pieces) tb::DisposeRgn(r);
  return mask;
}

// Copies the world onto the window over the mark box with source-xor, through mask when given.
void CopyWorld(tb::RgnHandle mask) {
  tb::Rect r;
  tb::WindowPtr window = LiveWindow();
  if (window == nullptr || !CopyRect(&r)) return;
  PortKeeper keep;
  tb::SetGWorld(window, nullptr);
  // CopyBits colours a one-bit source by the port's foreground and background, so both are set to
  // plain black and white for the exclusive or to work bit by bit.
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  // Source and destination use the same rectangle because the world was made with the window's
  // drawing rectangle as its bounds.
  tb::CopyBits(WorldBits(), tb::GetPortBitMapForCopyBits(window), &r, &r, tb::srcXor, mask);
}

void CopySelFeedback() { CopyWorld(nullptr); }

// Entries whose kind was set to 0 stay in the list, so its length alone does not tell how many
// items are selected.
int32_t LiveItemCount() {
  int32_t live = 0;
  const int32_t n = SelListCount();
  SelItem item;
  for (int32_t i = 1; i <= n; ++i) {
    if (GetSelItem(i, &item) && item.kind != 0) ++live;
  }
  return live;
}

// Adds marks to the world and shows them. It expects the world to hold what is on the screen, or
// to be blank for a lone entry.
void XorSelMarks(const MarkPtList& list, int32_t count) {
  if (count <= 0) return;
  if (gFeedback.world == nullptr) {
    DrwMarkList(list, count);
    return;
  }
  tb::RgnHandle mask = MaskOf(list, count);
  if (mask == nullptr) return;
  tb::Rect maskBox;
  tb::GetRegionBounds(mask, &maskBox);
  // Without this the copy would be cut at the old box, and a mark outside the elements' extents
  // would be shown only in part.
  WidenMarkBox(maskBox);
  // A lone entry has no neighbours in the world, so its marks are painted and copied once.
  if (FindSelEntry(false, true, false) != 0) {
    DrwMarkList(list, count);
    CopyWorld(mask);
  } else {
    // With other entries, the first copy takes off what already shows under the mask, and the
    // second puts old and new marks back together. One copy alone would flip the shared pixels of
    // overlapping marks off.
    CopyWorld(mask);
    DrwMarkList(list, count);
    CopyWorld(mask);
  }
  tb::DisposeRgn(mask);
}

void SetCurElemHilite(int32_t item);

// Takes the marks of items first..last (their points in list) off the screen and out of the world.
void EraseItemMarks(int32_t first, int32_t last, const MarkPtList& list, int32_t count) {
  if (gFeedback.world == nullptr) {
    DrwMarkList(list, count);
    return;
  }
  if (count <= 0) return;
  tb::RgnHandle mask = MaskOf(list, count);
  if (mask == nullptr) return;
  // Clears everything under the mask, the overlapping parts of neighbouring marks included. This
  // has to come before the world is blanked, as its old content is what cancels the screen.
  CopyWorld(mask);
  EraseWorld();
  // The world keeps no record of which item a pixel came from, so the other items are painted
  // again from scratch. The erased item is still in the list here, hence more than one.
  if (LiveItemCount() > 1) {
    MarkPtList other{};
    if (NewMarkPtList(&other)) {
      const int32_t n = SelListCount();
      for (int32_t i = 1; i <= n; ++i) {
        if (i >= first && i <= last) continue;
        int32_t c = 0;
        // All three flags are off: a repaint must not add text frames again, poll the long
        // operation or change the current element.
        CollectSelItemPts(i, &other, &c, false, false, false);
        DrwMarkList(other, c);
      }
      DisposeMarkPtList(&other);
      // Brings back only the pixels of the other marks that the first copy removed under the mask;
      // the rest of the screen was not touched.
      CopyWorld(mask);
    }
  }
  tb::DisposeRgn(mask);
}

// ---- Collectors ----

struct Collector {
  MarkPtList* list;
  int32_t* count;
  void Add(Coord c) const { AddModelMarkPt(c, list, count); }
};

template <typename T>
T RecOf(ElemTypeCode type, int32_t ind) {
  // Hands out a copy of the record, so the collectors do not hold a pointer into the table. The
  // index is not checked here; callers test it with InTable first or rely on CollectItem having
  // done so.
  T rec;
  std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
  return rec;
}

// Tables are indexed from 1, so 0 stands for no element and fails the test.
bool InTable(ElemTypeCode type, int32_t ind) {
  const int32_t n = GetElemCount(type, nullptr, false);
  return ind >= 1 && ind <= n;
}

// The vertices of a polygon: every contour, or only the one holding the picked part when the item
// names a part in a hole. Each contour runs from its start + 1 to its end.
void CollectPolyVertices(const Collector& c, const PolySubRec& sub, const SelItem& item) {
  const int32_t poly = sub.poly;
  const int32_t points = GetPolyPointCount(poly);
  const int32_t contours = GetPolyContourCount(poly);
  const int32_t* ends = GetPolyEnds(poly);
  if (ends == nullptr || contours < 1) return;
  int32_t only = 0;
  if (item.inHole != 0 && item.part > 0) only = GetPolyContourOfVertex(poly, item.part);
  // The list of ends has one entry more than there are contours. With ends 0, 5, 9 the first
  // contour is points 1 to 5 and the second 6 to 9. It is copied first, so the pointer need not
  // stay valid while points are added.
  std::vector<int32_t> endList(static_cast<size_t>(contours) + 1);
  std::memcpy(endList.data(), ends, endList.size() * sizeof(int32_t));
  for (int32_t k = 1; k <= contours; ++k) {
    if (only > 0 && k != only) continue;
    // Both limits are held within the polygon's points, so a wrong end value shortens the run
    // instead of reading past it.
    const int32_t from = std::max<int32_t>(endList[static_cast<size_t>(k - 1)], 0) + 1;
    const int32_t to = std::min(endList[static_cast<size_t>(k)], points);
    Coord p;
    for (int32_t i = from; i <= to; ++i) {
      if (GetPolyCoord(poly, i, &p)) c.Add(p);
    }
  }
}

void AddMidMarks(const Collector& c, Coord a, Coord b, double arcAngle) {
  tb::WindowPtr window = LiveWindow();
  if (window == nullptr) return;
  const tb::Rect view = GetWinDrawRect(window, 0);
  Coord mids[4];
  const int32_t n = CalcWallMidMarks(a, b, arcAngle, view, mids);
  for (int32_t i = 0; i < n; ++i) c.Add(mids[i]);
}

void CollectWall(const Collector& c, int32_t ind) {
  const Wall wall = RecOf<Wall>(kWallType, ind);
  Coord corners[4];
  LineSeg ref{};
  CalcWallCorners(&wall, corners, &ref);
  for (const Coord& p : corners) c.Add(p);
  // The reference line gets marks of its own only when it lies on neither face. With thickness 0.3
  // an offset of -0.1 qualifies, while 0 or -0.3 puts its ends on the corners already marked.
  const bool inside = std::fabs(wall.offset) >= 0.0001 && std::fabs(wall.offset + wall.thick) >= 0.0001;
  if (inside) {
    c.Add(ref.beg);
    c.Add(ref.end);
  }
  // An arc angle below the tolerance is passed as exactly 0, so the wall counts as straight and no
  // centre is computed from a near-zero angle.
  AddMidMarks(c, ref.beg, ref.end, std::fabs(wall.arcAngle) >= 0.0001 ? wall.arcAngle : 0.0);
}

void CollectWall2(const Collector& c, int32_t ind) {
  const Wall2 w = RecOf<Wall2>(kWall2Type, ind);
  // The smaller of the wall's own count and the polygon's is used, and the loop below leaves out
  // the last point of that run.
  const int32_t n = std::min(w.workOutline.pointCount, GetPolyPointCount(w.workOutline.poly));
  Coord p;
  for (int32_t i = 1; i <= n - 1; ++i) {
    if (GetPolyCoord(w.workOutline.poly, i, &p)) c.Add(p);
  }
  const double begOff = ef::Read<double>(&w, ef::kWall2BegOffset);
  const double endOff = ef::Read<double>(&w, ef::kWall2EndOffset);
  const bool inside = std::fabs(begOff) >= 0.0001 && std::fabs(endOff) >= 0.0001;
  // For outline kinds 2 and 3 the ends of the reference line are marked even when it lies on a
  // face.
  if (inside || w.outlineKind == 2 || w.outlineKind == 3) {
    c.Add(w.begC);
    c.Add(w.endC);
  }
  AddMidMarks(c, w.begC, w.endC, std::fabs(w.arcAngle) >= 0.0001 ? w.arcAngle : 0.0);
}

void CollectColu(const Collector& c, int32_t ind) {
  const Colu colu = RecOf<Colu>(kColuType, ind);
  Coord core[4];
  CalcColuCorners(&colu, core, nullptr);
  c.Add(colu.centre);
  for (const Coord& p : core) c.Add(p);
}

void CollectOpening(const Collector& c, int32_t ind, int16_t kind) {
  const ElemTypeCode type = kind == 2 ? kWindType : kDoorType;
  // The opening's corners are computed from its wall, so an opening without a valid wall gets no
  // marks.
  const int32_t wallInd = GetOpeningWall(ind, kind);
  if (!InTable(kWallType, wallInd)) return;
  const Wall wall = RecOf<Wall>(kWallType, wallInd);
  Coord corners[4];
  int16_t n = 0;
  CalcOpeningCorners(ind, &wall, corners, &n, nullptr, kind);
  for (const Coord& p : corners) c.Add(p);
  const Wind opening = RecOf<Wind>(type, ind);
  // The two points of the attached dimension are marked only while doors and windows are
  // displayed.
  if (opening.winDim > 0 && InTable(kWinDimType, opening.winDim) && PlanViewSettings().doorWindowDisplay > 0) {
    Coord p;
    CalcWinDimCoord(opening.winDim, 1, &p);
    c.Add(p);
    CalcWinDimCoord(opening.winDim, 2, &p);
    c.Add(p);
  }
}


void CollectHotspots(const Collector& c, int16_t libKind, int32_t ind) {
  tb::Handle h = NewHdl(0);
  if (h == nullptr) return;
  int32_t n = 0;
  DrwLibPartSymbol(libKind, ind, 0, 1, 0, &n, nullptr, h);  // hotspots only, model coordinates
  const int32_t held = GetHdlSize(h) / static_cast<int32_t>(sizeof(Coord));
  // The count reported is limited to what the handle really holds, so an overstated count cannot
  // read past its end.
  n = std::clamp<int32_t>(n, 0, held);
  for (int32_t i = 0; i < n; ++i) {
    Coord p;
    // The handle is dereferenced afresh for each point, because adding a mark may grow the mark
    // list and move memory.
    std::memcpy(&p, *h + static_cast<size_t>(i) * sizeof(Coord), sizeof p);
    c.Add(p);
  }
  KillHandle(&h);
}

void CollectOldRoof(const Collector& c, int32_t ind) {
  const OldRoof roof = RecOf<OldRoof>(kOldRoofType, ind);
  const int32_t n = GetOldRoofPointCount(&roof);
  tb::Handle a[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!GetNetMemo(roof.pointBlock, &a[0], &a[1], &a[2], &a[3])) return;
  // Outline points that some neighbour list of the net names.
  std::vector<uint8_t> listed(static_cast<size_t>(n) + 1, 0);
  if (a[2] != nullptr) {
    const int32_t m = GetHdlSize(a[2]) / static_cast<int32_t>(sizeof(int16_t));
    for (int32_t i = 0; i < m; ++i) {
      int16_t v;
      std::memcpy(&v, *a[2] + static_cast<size_t>(i) * sizeof v, sizeof v);
      if (v >= 1 && v <= n) listed[static_cast<size_t>(v)] = 1;
    }
  }
  // The memo's handles are needed only for the flags gathered above, so they go before the points
  // are read.
  DisposeHdl4(&a[0], &a[1], &a[2], &a[3]);
  Coord p;
  for (int32_t i = 1; i <= n; ++i) {
    if (listed[static_cast<size_t>(i)] != 0 && GetOldRoofPoint(&roof, i, &p)) c.Add(p);
  }
}

void CollectOldRoofEdge(const Collector& c, const SelItem& item) {
  const OldRoof roof = RecOf<OldRoof>(kOldRoofType, item.index);
  Coord p;
  // For an edge item inHole and part are not a hole flag and a part number but the two end points
  // of the edge.
  if (GetOldRoofPoint(&roof, item.inHole, &p)) c.Add(p);
  if (GetOldRoofPoint(&roof, item.part, &p)) c.Add(p);
}

void CollectNewRoof(const Collector& c, const SelItem& item) {
  const NewRoof roof = RecOf<NewRoof>(kNewRoofType, item.index);
  CollectPolyVertices(c, roof.poly, item);
  if (gShowRoofPivot() != 0) {
    c.Add(roof.pivotBeg);
    c.Add(roof.pivotEnd);
    c.Add(Coord{(roof.pivotBeg.x + roof.pivotEnd.x) / 2, (roof.pivotBeg.y + roof.pivotEnd.y) / 2});
  }
}

// The chain of a dimension from its first element, at most the table's count of steps.
void CollectDim(const Collector& c, int32_t ind) {
  const Dim dim = RecOf<Dim>(kDimType, ind);
  const int32_t n = GetElemCount(kDimElemType, nullptr, false);
  int32_t e = dim.firstDimElem;
  if (e < 1 || e > n) return;
  c.Add(RecOf<DimElem>(kDimElemType, e).pt);
  int32_t last = e;
  // The step limit ends the walk even if the links form a ring; a chain can have no more links
  // than there are elements.
  for (int32_t steps = 0; steps < n; ++steps) {
    const int32_t next = RecOf<DimElem>(kDimElemType, last).nextLink;
    if (next < 1 || next > n) break;
    last = next;
  }
  // A chain of a single element has one mark instead of two on the same spot.
  if (last != e) c.Add(RecOf<DimElem>(kDimElemType, last).pt);
}

void CollectDimElemSegment(const Collector& c, int32_t ind) {
  const DimElem e = RecOf<DimElem>(kDimElemType, ind);
  if (!InTable(kDimType, e.dim) || GetDimRec(e.dim)->state <= 0) return;
  // The mark belongs to the stretch up to the next element, so the last element of a chain has
  // none.
  if (!InTable(kDimElemType, e.nextLink)) return;
  const DimElem next = RecOf<DimElem>(kDimElemType, e.nextLink);
  if (!IsDimInView(ind, 0.0)) return;
  c.Add(Coord{(e.pt.x + next.pt.x) / 2, (e.pt.y + next.pt.y) / 2});
}

void CollectCirc(const Collector& c, const Arc& circ) {
  const double angle = circ.axisAngle;
  const double ratio = circ.axisRatio;
  const double r1 = circ.radius;
  // A ratio of 0 (or one too small to divide by) is a circle.
  const double r2 = std::fabs(ratio) > 1e-9 ? circ.radius / ratio : circ.radius;
  c.Add(circ.centre);
  // Even steps use the radius and odd ones the other half-axis. Radius 10 with ratio 2 and angle 0
  // gives points at distance 10 left and right and 5 above and below the centre.
  for (int k = 0; k < 4; ++k) {
    const double a = angle + k * kPi / 2;
    const double r = (k % 2 == 0) ? r1 : r2;
    c.Add(Coord{circ.centre.x + r * std::cos(a), circ.centre.y + r * std::sin(a)});
  }
}

void CollectSpline(const Collector& c, int32_t ind) {
  const Spline s = RecOf<Spline>(kSplineType, ind);
  tb::Handle pts = nullptr, items = nullptr;
  if (!GetBezierMemo(s.bezier, &pts, &items)) return;
  const int32_t n = pts != nullptr ? GetHdlSize(pts) / static_cast<int32_t>(sizeof(Coord)) : 0;
  const int32_t m = items != nullptr ? GetHdlSize(items) / static_cast<int32_t>(3 * sizeof(double)) : 0;
  for (int32_t i = 0; i < n; ++i) {
    Coord p;
    std::memcpy(&p, *pts + static_cast<size_t>(i) * sizeof p, sizeof p);
    c.Add(p);
    if (i >= m) continue;
    double it[3];  // length before, length after, direction
    std::memcpy(it, *items + static_cast<size_t>(i) * sizeof it, sizeof it);
    const double dx = std::cos(it[2]), dy = std::sin(it[2]);
    // The direction points forwards along the curve, so the handle before the point is subtracted
    // and the one after it is added. A length of 0 means no handle on that side and no second mark
    // on the point.
    if (it[0] > 0.0) c.Add(Coord{p.x - it[0] * dx, p.y - it[0] * dy});
    if (it[1] > 0.0) c.Add(Coord{p.x + it[1] * dx, p.y + it[1] * dy});
  }
  DisposeHdl2(&pts, &items);
}

void CollectCutPlane(const Collector& c, int32_t ind) {
  const CutPlane cp = RecOf<CutPlane>(kCutPlaneType, ind);
  const int32_t n = std::clamp<int32_t>(cp.pointCount, 0, 10);
  if (n < 1) return;
  // Inner vertices have no marks: the segments are marked at their middles, and only the first and
  // last vertex below.
  for (int32_t i = 0; i + 1 < n; ++i) {
    c.Add(Coord{(cp.pts[i].x + cp.pts[i + 1].x) / 2, (cp.pts[i].y + cp.pts[i + 1].y) / 2});
  }
  c.Add(cp.pts[0]);
  c.Add(cp.pts[n - 1]);
  if (gOptions.depthLimitShown != 0) {
    Coord b, e;
    CalcCutPlaneDepthLine(&cp, &b, &e);
    c.Add(Coord{(b.x + e.x) / 2, (b.y + e.y) / 2});
  }
}

// The set's lastCam field serves as its current camera; 0 when the set is not valid.
// SetCurElemHilite and RemoveItemMarks compare against this.
int32_t CurCameraOfSet(int32_t camSet) {
  if (!InTable(kCamSetType, camSet)) return 0;
  return RecOf<CamSet>(kCamSetType, camSet).lastCam;
}

void CollectCamera(const Collector& c, int32_t ind) {
  const Camera cam = RecOf<Camera>(kCameraType, ind);
  const Coord pos{cam.pos.x, cam.pos.y};
  // Model length of one pixel; multiplying by it keeps the marks around a camera at a fixed
  // distance on the screen at any zoom.
  const double mpp = std::fabs(ScreenMapping().scaleH);
  if (cam.kind == 10) {
    c.Add(pos);
    int32_t firstCam = 0;
    const int32_t set = GetCurCamSet();
    if (InTable(kCamSetType, set)) firstCam = RecOf<CamSet>(kCamSetType, set).firstCam;
    // The first camera of the current set has its four marks on the diagonals 20 pixels away and
    // one more at its direction point; the others have theirs on the axes at 15 pixels.
    if (ind != firstCam) {
      for (int k = 0; k < 4; ++k) {
        const double a = k * kPi / 2;
        c.Add(Coord{pos.x + 15 * mpp * std::cos(a), pos.y + 15 * mpp * std::sin(a)});
      }
    } else {
      for (int k = 0; k < 4; ++k) {
        const double a = kPi / 4 + k * kPi / 2;
        c.Add(Coord{pos.x + 20 * mpp * std::cos(a), pos.y + 20 * mpp * std::sin(a)});
      }
      Coord dir;
      CalcCamDirCoord(&dir, &cam);
      c.Add(dir);
    }
    return;
  }
  if (cam.kind == 11) {
    // The position holds the eye's offset from the target in this mode.
    c.Add(Coord{cam.target.x + cam.pos.x, cam.target.y + cam.pos.y});
    c.Add(Coord{cam.target.x, cam.target.y});
    return;
  }
  c.Add(pos);
  c.Add(Coord{cam.target.x, cam.target.y});
  Coord b, e;
  CalcCamLineEnds(&cam, &b, &e, false);
  c.Add(b);
  c.Add(e);
}

void CollectCamSetLink(const Collector& c, const SelItem& item) {
  const CamSet set = RecOf<CamSet>(kCamSetType, item.index);
  int32_t value = 0, n = 0;
  tb::Handle data = nullptr;
  if (!GetLinkMemo(set.link, &value, &n, &data) || data == nullptr) return;
  constexpr int32_t kLinkSize = 32;
  const int32_t held = GetHdlSize(data) / kLinkSize;
  const int32_t k = item.part;
  // The part number counts from 1 and has to lie within both the stated count and the entries the
  // handle really holds.
  if (k >= 1 && k <= std::min(n, held)) {
    Coord p;
    // Entries are 32 bytes long and the point starts at byte 16, so part 2 is read from byte 48.
    std::memcpy(&p, *data + static_cast<size_t>(k - 1) * kLinkSize + 16, sizeof p);
    c.Add(p);
  }
  KillHandle(&data);
}

// While the marks of the whole selection are collected, the frames of its texts are gathered and
// joined to the text-frame region in one balanced union at the end, rather than by one union each
// into a region that grows with every text.
std::vector<tb::RgnHandle>* gFrameBatch = nullptr;

// Takes the frame region (disposed of here or by the batch).
void AddTextFrame(tb::RgnHandle frame) {
  // During a batch the frame now belongs to the vector and is disposed of by JoinTextFrames;
  // otherwise it is joined at once and disposed of here.
  if (gFrameBatch != nullptr) {
    gFrameBatch->push_back(frame);
    return;
  }
  if (gFeedback.textFrames != nullptr) tb::UnionRgn(gFeedback.textFrames, frame, gFeedback.textFrames);
  tb::DisposeRgn(frame);
}

void JoinTextFrames(std::vector<tb::RgnHandle>* frames) {
  if (gFeedback.textFrames != nullptr && !frames->empty()) {
    // The existing region is one of the inputs as well as the result. It has to be taken out again
    // before the loop below, which would otherwise dispose of it with the frames.
    frames->push_back(gFeedback.textFrames);
    tb::UnionRgns(frames->data(), static_cast<int32_t>(frames->size()), gFeedback.textFrames);
    frames->pop_back();
  }
  for (tb::RgnHandle r : *frames) tb::DisposeRgn(r);
  frames->clear();
}

void CollectWord(const Collector& c, int32_t ind, bool addFrame) {
  const Word word = RecOf<Word>(kWordType, ind);
  TextBoxRec box{};
  CalcWordBox(&box, &word, addFrame);
  Coord mid{0, 0};
  for (const Coord& p : box.corners) {
    c.Add(p);
    // Each corner adds a quarter, so the sum is the centre of the box even when the text is
    // turned.
    mid.x += p.x / 4;
    mid.y += p.y / 4;
  }
  c.Add(mid);
  if (box.rgn != nullptr) AddTextFrame(box.rgn);
}

// The 3D window's own collection of construction elements and library parts.
bool Is3DCollectedKind(uint8_t kind) {
  switch (kind) {
    case 1: case 2: case 3: case 21: case 55: case 56: case 4: case 5: case 7: case 8: case 52:
    case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 10: case 39: case 45:
      return true;
    default:
      return false;
  }
}

// The layer whose hidden flag decides for the item.
int16_t ItemLayer(const SelItem& item, ElemTypeCode type, const ElemHead& head) {
  // Notes and openings follow the layer of the element they belong to, so they are hidden together
  // with it.
  if (type == kNoteType) return GetNoteOwnerLayer(item.index);
  if (type == kWindType || type == kDoorType) return GetOpeningWallLayer(type, item.index);
  return head.layer;
}

// Kinds whose element must have the state byte exactly 1.
bool NeedsStateOne(uint8_t kind) {
  return kind == 11 || kind == 12 || (kind >= 15 && kind <= 17) || kind == 22 || kind == 23 || kind == 31;
}

// The entry is emptied and not removed, so the numbers of the entries after it do not shift while
// a caller loops over the list.
void DropItem(int32_t item) {
  SelItem* p = GetSelItemPtr(item);
  if (p != nullptr) p->kind = 0;
}

// ---- Current elements ----

int32_t CurSlab() {
  StoryEntry e{};
  const StoryInfo& info = CurStoryInfo();
  return GetStoryEntry(info, info.current, &e) ? e.slab : 0;
}

// Each element is drawn once in erase mode and once normally. The callers store the new current
// element first, so both drawings already run with the new state. The caller's erase mode is put
// back at the end.
void RedrawCurElem(ElemTypeCode type, int32_t oldInd, int32_t newInd) {
  const uint8_t erase = EraseMode();
  if (oldInd > 0) {
    EraseMode() = 1;
    DrwElem(type, oldInd);
    EraseMode() = 0;
    DrwElem(type, oldInd);
  }
  if (newInd > 0) {
    EraseMode() = 1;
    DrwElem(type, newInd);
    EraseMode() = 0;
    DrwElem(type, newInd);
  }
  EraseMode() = erase;
}

// Makes the item the current slab, spline or camera, depending on its kind. An item that is
// already current returns early, which avoids a needless redraw each time the marks are refreshed.
void SetCurElemHilite(int32_t item) {
  if (LiveKind() == 27) return;
  SelItem it;
  if (!GetSelItem(item, &it) || it.kind == 0) return;
  StoryInfo& info = CurStoryInfo();
  switch (it.kind) {
    case 11:
    case 12: {
      const int32_t old = CurSlab();
      if (old == it.index) return;
      StoryEntry e{};
      if (!GetStoryEntry(info, info.current, &e)) return;
      e.slab = it.index;
      // The changed entry is a local copy, so it has to be written back before the redraw.
      PutStoryEntry(info, info.current, e);
      RedrawCurElem(kCeilType, old, it.index);
      return;
    }
    case 9:
    case 44: {
      const int32_t old = info.markSpline;
      if (old == it.index) return;
      info.markSpline = it.index;
      RedrawCurElem(kSplineType, old, it.index);
      return;
    }
    case kSelKindCamera: {
      const int32_t set = GetCurCamSet();
      if (!InTable(kCamSetType, set)) return;
      const int32_t old = CurCameraOfSet(set);
      if (old == it.index) return;
      int32_t cam = it.index;
      SetCamSetField(set, 1222, &cam);
      RedrawCurElem(kCameraType, old, it.index);
      return;
    }
    default:
      return;
  }
}

// Marks dependent views for update when a model-bearing item loses its selection.
void NoteSelKindChange(uint8_t kind) {
  // The list is read in pairs of first and last kind, so a single kind is written twice, as in 21,
  // 21. Kind 4 falls in the second table's 1 to 5 but in no range of the first.
  auto in = [kind](std::initializer_list<int> ranges) {
    const int* r = ranges.begin();
    for (size_t i = 0; i + 1 < ranges.size(); i += 2) {
      if (kind >= r[i] && kind <= r[i + 1]) return true;
    }
    return false;
  };
  FoundViewsRec& views = FoundViews();
  if (views.planState == 3 && views.planUpdate == 0 &&
      in({1, 3, 10, 17, 21, 21, 39, 39, 52, 52, 55, 56})) {
    views.planUpdate = 1;
  }
  // The displays are checked one by one, and only one in state 2 that is not yet flagged is
  // changed.
  for (int i = 0; i < 3; ++i) {
    if (views.displayState[i] == 2 && views.displayUpdate[i] == 0 &&
        in({1, 5, 7, 8, 10, 17, 21, 23, 39, 39, 52, 52, 55, 56})) {
      views.displayUpdate[i] = 1;
    }
  }
}

// Fills the list with the points of one entry and sets its mark style. The count starts at 0 on
// each call, so a list can be reused from item to item. Collecting also tidies the selection:
// entries whose element is gone, dead or hidden are dropped on the way, which makes the call more
// than a query.
void CollectItem(int32_t item, MarkPtList* list, int32_t* count, bool addFrame, bool poll, bool current) {
  *count = 0;
  if (item < 1 || item > SelListCount()) return;
  if (poll) CheckLongOper();
  SelItem it;
  if (!GetSelItem(item, &it) || it.kind == 0) return;
  const Collector c{list, count};
  const ElemTypeCode type = KindToTypeCode(it.kind);
  list->style = 0;
  if (type != 0) {
    // This test comes before any record is read, since RecOf does not check its index.
    if (!InTable(type, it.index)) {
      DropItem(item);
      return;
    }
    ElemHead head;
    std::memcpy(&head, GetElemRec(type, it.index), sizeof head);
    // For the kinds named in NeedsStateOne a state such as 2 already counts as dead, while for the
    // others any positive state is alive.
    const bool dead = NeedsStateOne(it.kind) ? head.state != 1 : head.state <= 0;
    const int16_t layer = ItemLayer(it, type, head);
    const bool hidden = gOptions.showHiddenLayers == 0 && (GetLayerFlags(layer) & 1) != 0;
    if (dead || hidden) {
      DropItem(item);
      return;
    }
    // The style travels with the list, because DrwMarkList paints all points of an item alike.
    list->style = MarkStyleOf(it);
    if (LiveKind() == 27 && Is3DCollectedKind(it.kind)) {
      // In the 3D window these kinds get their points from the installed callback, which sends
      // them through AddGlobalMarkPt. Without 3D input or a callback the entry stays selected but
      // has no marks.
      if (!Is3DInput() || gCollectGeom == nullptr) return;
      SetGlobalMarkList(list, count);
      const int16_t err = gCollectGeom(type, it.index, 4);
      SetGlobalMarkList(nullptr, nullptr);
      // A failed collection may have added some points already, so the count is reset and the
      // entry dropped.
      if (err != 0) {
        *count = 0;
        DropItem(item);
      }
      return;
    }
  }
  switch (it.kind) {
    case 1: case 2: case 3: CollectWall(c, it.index); break;
    case 21: case 55: case 56: CollectWall2(c, it.index); break;
    case 52: CollectColu(c, it.index); break;
    case 4: case 5: CollectOpening(c, it.index, 2); break;
    case 7: case 8: CollectOpening(c, it.index, 1); break;
    case 10: CollectHotspots(c, 3, it.index); break;
    case 39: CollectHotspots(c, 4, it.index); break;
    case kSelKindVirtSy: CollectHotspots(c, 5, it.index); break;
    case 18: case 33: case 47: {
      // With fill order 1 only the hotspots of the room's symbol are marked, not the polygon's
      // vertices.
      if (gRoomFillOrder() != 1) CollectPolyVertices(c, RecOf<Room>(kRoomType, it.index).poly, it);
      CollectHotspots(c, 6, it.index);
      break;
    }
    case 11: case 12: CollectPolyVertices(c, RecOf<Ceil>(kCeilType, it.index).poly, it); break;
    case 13: CollectOldRoof(c, it.index); break;
    case 14: CollectOldRoofEdge(c, it); break;
    case 15: case 16: case 17: CollectNewRoof(c, it); break;
    case 22: case 23: CollectPolyVertices(c, RecOf<Hatch>(kHatchType, it.index).poly, it); break;
    case 20: CollectDim(c, it.index); break;
    case kSelKindDimElem2: CollectDimElemSegment(c, it.index); break;
    case kSelKindDimElem: c.Add(RecOf<DimElem>(kDimElemType, it.index).pt); break;
    case 35: c.Add(RecOf<LevDim>(kLevDimType, it.index).pt); break;
    case 50: c.Add(RecOf<ElDim>(kElDimType, it.index).pt); break;
    case 53: {
      const RadDim r = RecOf<RadDim>(kRadDimType, it.index);
      c.Add(r.pt1);
      c.Add(r.pt2);
      if (r.hasPt4 != 0) c.Add(r.pt3);
      break;
    }
    case 19: case 46: {
      const AngDim a = RecOf<AngDim>(kAngDimType, it.index);
      Coord l1, l2;
      GetAngDimLegs(&a, &l1, &l2);
      c.Add(l1);
      c.Add(l2);
      c.Add(a.textPt);
      break;
    }
    case 36: c.Add(RecOf<Note>(kNoteType, it.index).pos); break;
    case 40: {
      const Label l = RecOf<Label>(kLabelType, it.index);
      // A label on a door or window has no marks while these are not displayed.
      if ((l.ownerKind == kWindType || l.ownerKind == kDoorType) && PlanViewSettings().doorWindowDisplay <= 0) break;
      c.Add(l.pointerPt1);
      c.Add(l.elbow);
      c.Add(l.pointerPt2);
      break;
    }
    case 54: CollectWord(c, it.index, addFrame); break;
    case 25: case 26: {
      const Line l = RecOf<Line>(kLineType, it.index);
      c.Add(l.beg);
      c.Add(l.end);
      c.Add(Coord{(l.beg.x + l.end.x) / 2, (l.beg.y + l.end.y) / 2});
      break;
    }
    case 27: case 28: {
      const Arc a = RecOf<Arc>(kArcType, it.index);
      c.Add(a.centre);
      c.Add(a.beg);
      c.Add(a.end);
      break;
    }
    case 29: case 30: CollectCirc(c, RecOf<Circ>(kCircType, it.index)); break;
    case 9: case 44: CollectSpline(c, it.index); break;
    case 31: {
      Coord corners[4];
      const PictObj p = RecOf<PictObj>(kPictObjType, it.index);
      GetPictObjCorners(&p, corners);
      for (const Coord& q : corners) c.Add(q);
      break;
    }
    case 32: c.Add(RecOf<Hot>(kHotType, it.index).pt); break;
    case 6: case kSelKindCutPlane: CollectCutPlane(c, it.index); break;
    case kSelKindCamera: CollectCamera(c, it.index); break;
    case kSelKindCamSet: CollectCamSetLink(c, it); break;
    default: break;  // 24, 34, 41, 42 and the marquee point (43) have no marks here
  }
  // Done after the points are collected, and only when the caller asks for it, because it redraws
  // elements on the plan.
  if (current && (it.kind == 11 || it.kind == 12 || it.kind == 9 || it.kind == 44 || it.kind == kSelKindCamera)) {
    SetCurElemHilite(item);
  }
}

}  // namespace

// ---- State ----

void SuspendSelMarks() { gMarkState = -1; }
void ResumeSelMarks() { gMarkState = 0; }
int16_t GetSelMarkState() { return gMarkState; }
bool SelMarksShown() { return gMarkState != -1; }
SelMarkOptions& GetSelMarkOptions() { return gOptions; }
SelFeedbackRec& CurSelFeedback() { return gFeedback; }
void SetCollectElemGeomProc(CollectElemGeomProc proc) { gCollectGeom = proc; }

void ResetGroupMarks() {
  gGroupMarks.clear();
  gLastGroupMark = 0;
}

int32_t GetSelMarkUpdateCount() { return gUpdateCount; }

// Resets the state, the options, the callback and the group numbers, but leaves the shapes and the
// feedback world alone, as these have their own dispose calls.
void ResetSelMarks() {
  gMarkState = 0;
  gUpdateCount = 0;
  gOptions = SelMarkOptions{};
  gCollectGeom = nullptr;
  gGlobalList = nullptr;
  gGlobalCount = nullptr;
  ResetGroupMarks();
}

// ---- Shapes ----

void InitSelMarkShapes() {
  // Frees shapes from an earlier call first, so it can be repeated without losing regions.
  DisposeSelMarkShapes();
  BuildShapes();
}

void DisposeSelMarkShapes() {
  for (tb::RgnHandle& s : gShapes) {
    if (s != nullptr) tb::DisposeRgn(s);
    s = nullptr;
  }
}

// Style 0 and 1 give the solid mark and higher ones the ring. The region stays owned here and
// moves with the next request for the same shape, so it must be used at once and not disposed of.
tb::RgnHandle GetMarkShape(int16_t style, tb::Point pt) { return MoveShape(style >= 2 ? 1 : 0, pt); }

// ---- Feedback world ----

int16_t InitSelFeedback(tb::WindowPtr window) {
  // The record is overwritten, not freed, so an earlier world and region must have been disposed
  // of before this call.
  gFeedback = SelFeedbackRec{};
  gMarkState = 0;
  ClearSelList();
  gFeedback.textFrames = tb::NewRgn();
  const tb::Rect r = GetWinDrawRect(window, 0);
  // Without a window or with an empty drawing area there is no world, and that is not an error:
  // marks are then inverted in the window.
  if (window == nullptr || IsEmptyRect(r)) return 0;
  // One bit per pixel is enough for marks, and taking the window's drawing rectangle as bounds
  // lets points and copies use window coordinates unchanged.
  const tb::OSErr err = tb::NewGWorld(&gFeedback.world, 1, &r, nullptr, nullptr, 0);
  if (err != tb::noErr) {
    gFeedback.world = nullptr;
    return err;
  }
  {
    PortKeeper keep;
    tb::SetGWorld(gFeedback.world, nullptr);
    tb::ClipRect(&r);
  }
  ClearSelGWorld();
  return 0;
}

void DisposeSelFeedback() {
  if (gFeedback.world != nullptr) tb::DisposeGWorld(gFeedback.world);
  if (gFeedback.textFrames != nullptr) tb::DisposeRgn(gFeedback.textFrames);
  DisposeSelListHdl();
  gFeedback = SelFeedbackRec{};
}

void ResizeSelGWorld(tb::WindowPtr window) {
  const tb::Rect r = GetWinDrawRect(window, 0);
  if (IsEmptyRect(r)) return;
  if (gFeedback.world == nullptr) {
    if (tb::NewGWorld(&gFeedback.world, 1, &r, nullptr, nullptr, 0) != tb::noErr) gFeedback.world = nullptr;
  } else {
    tb::GWorldPtr w = gFeedback.world;
    // UpdateGWorld reports errors as a flag in its result. When it fails, the old world is given
    // up and a new one tried; if that fails too, drawing goes on without a world.
    if ((tb::UpdateGWorld(&w, 1, &r, nullptr, nullptr, 0) & tb::gwFlagErr) != 0) {
      tb::DisposeGWorld(gFeedback.world);
      gFeedback.world = nullptr;
      if (tb::NewGWorld(&gFeedback.world, 1, &r, nullptr, nullptr, 0) != tb::noErr) gFeedback.world = nullptr;
    } else {
      // The update may have replaced the world, so the pointer it hands back is the one to keep.
      gFeedback.world = w;
    }
  }
  if (gFeedback.world != nullptr) {
    // The new pixels are white: the world is blank over the whole new rectangle, strips included.
    PortKeeper keep;
    tb::SetGWorld(gFeedback.world, nullptr);
    tb::ClipRect(&r);
    tb::BackColor(tb::whiteColor);
    tb::EraseRect(&r);
  }
  // Nothing is painted any more and the old box has lost its meaning, so nothing is copied until
  // the marks are collected again.
  gFeedback.painted = tb::Rect{0, 0, 0, 0};
  gFeedback.boxValid = 0;
  if (gFeedback.textFrames != nullptr) tb::SetEmptyRgn(gFeedback.textFrames);
}

// Locks the pixels itself, so it can be called outside a PrepSelMarks step. The frame region is
// emptied even when there is no world.
void ClearSelGWorld() {
  if (gFeedback.textFrames != nullptr) tb::SetEmptyRgn(gFeedback.textFrames);
  if (gFeedback.world == nullptr) return;
  tb::PixMapHandle pm = tb::GetGWorldPixMap(gFeedback.world);
  tb::LockPixels(pm);
  EraseWorld();
  tb::UnlockPixels(pm);
}

void InstallSelFeedbackProcs() {
  // The present table is read and only three entries are replaced, so the other hooks stay
  // installed.
  SelStateProcs procs = GetSelStateProcs();
  procs.newSelFeedback = [](WinRef window) { InitSelFeedback(window); };
  // Unlike DisposeSelFeedback this hook leaves the selection list's handle alone.
  procs.disposeSelFeedback = [] {
    if (gFeedback.world != nullptr) tb::DisposeGWorld(gFeedback.world);
    if (gFeedback.textFrames != nullptr) tb::DisposeRgn(gFeedback.textFrames);
    gFeedback = SelFeedbackRec{};
  };
  procs.clearSelGWorld = [] { ClearSelGWorld(); };
  SetSelStateProcs(procs);
}

// ---- Point lists ----

bool NewMarkPtList(MarkPtList* list) {
  *list = MarkPtList{};
  // The list knows only its capacity; the number of points in use is kept by the caller in a
  // separate count.
  list->pts = NewHdlClear(kMarkPtGrow * static_cast<int32_t>(sizeof(tb::Point)));
  if (list->pts == nullptr) return false;
  list->capacity = kMarkPtGrow;
  return true;
}

void DisposeMarkPtList(MarkPtList* list) {
  KillHandle(&list->pts);
  list->capacity = 0;
}

tb::Point GetMarkPt(const MarkPtList& list, int32_t i) {
  tb::Point p{0, 0};
  // The index counts from 0 and is checked against the capacity, not against the points in use, so
  // the caller must stay below its own count.
  if (list.pts == nullptr || i < 0 || i >= list.capacity) return p;
  std::memcpy(&p, *list.pts + static_cast<size_t>(i) * sizeof p, sizeof p);
  return p;
}

void AddMarkPt(MarkPtList* list, int32_t* count, tb::Point pt) {
  tb::WindowPtr window = LiveWindow();
  if (window == nullptr || list == nullptr || list->pts == nullptr) return;
  // Points outside the window's port are dropped here, so the count can be lower than the number
  // of points a collector sent, and may be 0.
  if (!tb::PtInRect(pt, &window->portRect)) return;
  const int32_t n = *count + 1;
  if (n > list->capacity) {
    constexpr int32_t kPt = sizeof(tb::Point);
    // Grows by a whole block to keep resizing rare; when memory is short it tries for just the one
    // entry needed before giving up.
    int32_t grown = list->capacity + kMarkPtGrow;
    if (SetHandleSizeErr(list->pts, grown * kPt) != 0) {
      grown = list->capacity + 1;
      if (SetHandleSizeErr(list->pts, grown * kPt) != 0) {
        MarkPtMemFailure(count);
        return;
      }
    }
    list->capacity = grown;
  }
  // The handle is dereferenced after the resize, which may have moved the block. The count goes up
  // last, once the point is stored.
  std::memcpy(*list->pts + static_cast<size_t>(n - 1) * sizeof pt, &pt, sizeof pt);
  *count = n;
}

void AddModelMarkPt(Coord c, MarkPtList* list, int32_t* count) {
  // A point is vertical first, then horizontal, so y comes before x.
  AddMarkPt(list, count, tb::Point{YToPix(c.y), XToPix(c.x)});
}

void SetGlobalMarkList(MarkPtList* list, int32_t* count) {
  gGlobalList = list;
  gGlobalCount = count;
}

void AddGlobalMarkPt(tb::Point pt) {
  if (gGlobalList != nullptr && gGlobalCount != nullptr) AddMarkPt(gGlobalList, gGlobalCount, pt);
}

// Chooses marks along a wall's reference line by its length in pixels: none below 50, the middle
// below 200, the three quarter points below the view's diagonal, and for longer walls up to four
// points that lie in view.
int32_t CalcWallMidMarks(Coord a, Coord b, double arcAngle, const tb::Rect& view, Coord out[4]) {
  const double mpp = std::fabs(ScreenMapping().scaleH);
  if (!(mpp > 0.0)) return 0;
  const bool curved = std::fabs(arcAngle) >= 0.0001;
  const double chord = std::hypot(b.x - a.x, b.y - a.y);
  Coord centre{0, 0};
  double radius = 0.0, begAng = 0.0;
  double len = chord / mpp;
  if (curved) {
    if (!CalcArcCenter(&a, &b, arcAngle, &centre)) return 0;
    // Half the chord is the radius times the sine of half the angle. A chord of 10 over a quarter
    // turn gives a radius of about 7.07.
    radius = chord / (2.0 * std::sin(std::fabs(arcAngle) / 2.0));
    begAng = std::atan2(a.y - centre.y, a.x - centre.x);
    len = radius / mpp * std::fabs(arcAngle);
  }
  auto at = [&](double t) {
    if (!curved) return Coord{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    // The signed angle is used here, so the points follow the side the wall bends to; the length
    // above takes the absolute value.
    const double ang = begAng + arcAngle * t;
    return Coord{centre.x + radius * std::cos(ang), centre.y + radius * std::sin(ang)};
  };
  // Negated so that a length that is not a number also ends here.
  if (!(len >= 50.0)) return 0;
  if (len < 200.0) {
    out[0] = at(0.5);
    return 1;
  }
  const double diag = std::hypot(static_cast<double>(view.right - view.left), static_cast<double>(view.bottom - view.top));
  if (len < diag) {
    out[0] = at(0.25);
    out[1] = at(0.5);
    out[2] = at(0.75);
    return 3;
  }
  if (!(diag > 0.0)) return 0;
  // Spaces the candidates about a quarter of the diagonal apart. In a view with diagonal 1000 a
  // wall of 2500 pixels gets 10 steps, so points 1 to 9 are tried at 250-pixel intervals. The cap
  // keeps the conversion to an integer and the loop within bounds at extreme zoom.
  const double steps = std::min(len * 4.0 / diag, 1e6);
  const int32_t n = static_cast<int32_t>(steps);
  int32_t found = 0;
  // The scan starts at end a and stops at the fourth hit, so the points nearest to a win when more
  // are in view.
  for (int32_t k = 1; k < n && found < 4; ++k) {
    const Coord p = at(static_cast<double>(k) / n);
    const double h = XToPixReal(p.x), v = YToPixReal(p.y);
    if (h >= view.left && h < view.right && v >= view.top && v < view.bottom) out[found++] = p;
  }
  return found;
}

void CollectSelItemPts(int32_t item, MarkPtList* list, int32_t* count, bool addFrame, bool poll, bool current) {
  CollectItem(item, list, count, addFrame, poll, current);
}

// ---- Marks on and off the screen ----

// The input tools' DeselectAll is this routine under its own name: one routine drops the selection.
void ClearSelMarks(bool newBox) {
  if (GetLastSelInd() == 0) {
    if (SelListCount() > 0) ClearSelList();  // only emptied entries: no marks to take off
    return;
  }
  // The frames of selected texts go with the selection, even when the marks are suspended and
  // nothing is drawn.
  if (gFeedback.textFrames != nullptr) tb::SetEmptyRgn(gFeedback.textFrames);
  if (SelMarksShown() && PrepSelMarks(newBox)) {
    const int32_t single = FindSelEntry(false, true, false);
    MarkPtList list{};
    if (single != 0 && NewMarkPtList(&list)) {
      int32_t count = 0;
      CollectSelItemPts(single, &list, &count, false, false, false);
      EraseItemMarks(single, single, list, count);
      DisposeMarkPtList(&list);
    } else {
      // The screen has to be cleaned before the world is cleared, because the copy cancels the
      // marks with what the world still holds.
      CopySelFeedback();
      ClearSelGWorld();
    }
    EndSelMarks();
  }
  // Emptied only now: collecting the points of a lone item above still needs its entry.
  ClearSelList();
  if (LiveKind() == 20) {
    FoundViewsRec& views = FoundViews();
    for (uint8_t& u : views.displayUpdate) u = 1;
  }
  // No group is marked any more, so the next selection starts again at number 1.
  ResetGroupMarks();
}

// Builds the world anew from the selection and adds the marks to the screen. It does not take old
// marks off, so these must already be gone, through HideSelMarks or a repaint of the window;
// otherwise the exclusive or would erase them where they coincide.
void UpdSelMarks(bool newBox) {
  if (!SelMarksShown()) return;
  // Counted before the test for an empty selection, so the number tells how often an update was
  // asked for while shown, not how often marks were drawn.
  ++gUpdateCount;
  if (GetLastSelInd() == 0) return;
  if (!PrepSelMarks(newBox)) return;
  MarkPtList list{};
  if (!NewMarkPtList(&list)) {
    EndSelMarks();
    return;
  }
  StartLongOper(60, true);
  EraseWorld();
  const int32_t single = FindSelEntry(false, true, false);
  int32_t count = 0;
  if (single != 0) {
    CollectSelItemPts(single, &list, &count, true, true, true);
    XorSelMarks(list, count);
  } else {
    const int32_t n = SelListCount();
    std::vector<tb::RgnHandle> frames;
    gFrameBatch = &frames;
    for (int32_t i = 1; i <= n; ++i) {
      // Only the last position may become the current element, so a large selection does not
      // redraw the current slab or spline once for each item.
      CollectSelItemPts(i, &list, &count, true, true, i == n);
      DrwMarkList(list, count);
    }
    // The pointer refers to a local vector, so it is cleared before the frames are joined and
    // before the function returns.
    gFrameBatch = nullptr;
    JoinTextFrames(&frames);
    // The box was set before anything was painted; marks outside the extents are known only now
    // and have to be inside it for the copy.
    WidenMarkBox(gFeedback.painted);
    CopySelFeedback();
  }
  EndLongOper();
  DisposeMarkPtList(&list);
  EndSelMarks();
}

// Takes the marks off the screen and keeps the selection. For several items a second copy of the
// unchanged world does it; for a lone item the world is blanked as well.
void HideSelMarks(bool newBox) {
  if (GetLastSelInd() == 0 || !SelMarksShown()) return;
  if (!PrepSelMarks(newBox)) return;
  const int32_t single = FindSelEntry(false, true, false);
  MarkPtList list{};
  if (single != 0 && NewMarkPtList(&list)) {
    int32_t count = 0;
    CollectSelItemPts(single, &list, &count, false, false, false);
    EraseItemMarks(single, single, list, count);
    DisposeMarkPtList(&list);
  } else {
    CopySelFeedback();
  }
  EndSelMarks();
}

// Hiding comes first, since clearing the world would lose the pattern needed to take the marks off
// the screen.
void FlushSelMarks(bool newBox) {
  HideSelMarks(newBox);
  ClearSelGWorld();
}

void ShowItemMarks(int32_t item) {
  if (item < 1 || item > SelListCount()) return;
  MarkPtList list{};
  if (!NewMarkPtList(&list)) return;
  int32_t count = 0;
  // Collected before asking whether marks are shown, so the text frame and the current element are
  // kept up to date even while the marks are suspended.
  CollectSelItemPts(item, &list, &count, true, false, item == GetLastSelInd());
  if (SelMarksShown() && PrepSelMarks(true)) {
    XorSelMarks(list, count);
    EndSelMarks();
  }
  DisposeMarkPtList(&list);
}

void ShowItemRangeMarks(int32_t first, int32_t last) {
  if (last < first) return;
  // Items 1 to 11 are still shown one by one; with 1 to 12 the difference is 11 and the whole
  // selection is redrawn once.
  if (last - first > kRangeRedrawSpan) {
    HideSelMarks();
    UpdSelMarks();
    return;
  }
  StartLongOper(60, true);
  for (int32_t i = first; i <= last; ++i) ShowItemMarks(i);
  EndLongOper();
}

// Does the bookkeeping for an item that leaves the selection and then empties its entry. It does
// not touch the mark pixels, so those must be erased or hidden beforehand, while the entry can
// still be collected.
void RemoveItemMarks(int32_t item) {
  SelItem it;
  if (!GetSelItem(item, &it) || it.kind == 0) return;
  if (it.kind == 54 && gFeedback.textFrames != nullptr && InTable(kWordType, it.index)) {
    const Word word = RecOf<Word>(kWordType, it.index);
    TextBoxRec box{};
    CalcWordBox(&box, &word, true);
    if (box.rgn != nullptr) {
      // Cuts the text's frame, computed anew from its record, out of the joined region, since the
      // region does not remember the single frames.
      tb::DiffRgn(gFeedback.textFrames, box.rgn, gFeedback.textFrames);
      tb::DisposeRgn(box.rgn);
    }
  }
  StoryInfo& info = CurStoryInfo();
  // An item that is the current slab, spline or camera stops being so. The stored value is cleared
  // before the redraw, which is then given only the old element.
  if ((it.kind == 11 || it.kind == 12) && CurSlab() == it.index) {
    StoryEntry e{};
    if (GetStoryEntry(info, info.current, &e)) {
      e.slab = 0;
      PutStoryEntry(info, info.current, e);
      RedrawCurElem(kCeilType, it.index, 0);
    }
  } else if ((it.kind == 9 || it.kind == 44) && info.markSpline == it.index) {
    info.markSpline = 0;
    RedrawCurElem(kSplineType, it.index, 0);
  } else if (it.kind == kSelKindCamera && CurCameraOfSet(GetCurCamSet()) == it.index) {
    int32_t none = 0;
    SetCamSetField(GetCurCamSet(), 2222, &none);
    RedrawCurElem(kCameraType, it.index, 0);
  }
  // Needs the item's kind, so it comes before the entry is emptied.
  NoteSelKindChange(it.kind);
  DropItem(item);
}

void DeselectSelEntry(int32_t item) {
  if (item < 1 || item > SelListCount()) return;
  MarkPtList list{};
  if (SelMarksShown() && NewMarkPtList(&list)) {
    int32_t count = 0;
    // The points are collected while the entry is still live; after RemoveItemMarks it would give
    // none.
    CollectSelItemPts(item, &list, &count, false, false, false);
    if (PrepSelMarks(false)) {
      EraseItemMarks(item, item, list, count);
      EndSelMarks();
    }
    DisposeMarkPtList(&list);
  }
  // Runs whether or not marks are shown, so the selection changes even while they are suspended or
  // memory for the list is short.
  RemoveItemMarks(item);
}

void DeselectSelEntries(tb::Handle flags) {
  if (flags == nullptr) return;
  const int32_t size = GetHdlSize(flags);
  // Byte i stands for item i and byte 0 is not used, so a handle of 13 bytes covers items 1 to 12.
  const int32_t n = std::min(SelListCount(), size - 1);
  int32_t flagged = 0;
  for (int32_t i = 1; i <= n; ++i) flagged += (*flags)[i] != 0 ? 1 : 0;
  if (flagged == 0) return;
  // Each single removal repaints the marks of the remaining items. Three flagged out of 11 are
  // therefore handled with one hide and one redraw, while two flagged, or three out of 10, go one
  // by one.
  if (flagged >= kHideManyFlagged && SelListCount() >= kHideManySelected) {
    HideSelMarks();
    for (int32_t i = 1; i <= n; ++i) {
      if ((*flags)[i] != 0) RemoveItemMarks(i);
    }
    UpdSelMarks();
    return;
  }
  StartLongOper(60, true);
  for (int32_t i = 1; i <= n; ++i) {
    if ((*flags)[i] != 0) DeselectSelEntry(i);
  }
  EndLongOper();
}

void DropHiddenSelItems() {
  const int16_t story = CurStoryInfo().current;
  const int32_t n = SelListCount();
  for (int32_t i = 1; i <= n; ++i) {
    SelItem it;
    // Dropping an entry's group can empty entries further on. The list is read afresh at each
    // step, so these are skipped.
    if (!GetSelItem(i, &it) || it.kind == 0) continue;
    bool shown = true;
    switch (it.kind) {
      case 10: shown = IsLibElemOnStory(it.index, 3, story); break;
      case 39: shown = IsLibElemOnStory(it.index, 4, story); break;
      case 11: case 12: shown = IsCeilOnStory(it.index, story); break;
      case 13: case 14: shown = IsOldRoofOnStory(it.index, story); break;
      case 15: case 16: case 17: shown = IsNewRoofOnStory(it.index, story); break;
      default: break;
    }
    // Kinds without a story test above stay selected. An item that is not on the story takes its
    // group along.
    if (!shown) DeselectEntryGroup(i);
  }
}

void RedrawCurElemMarks(tb::OSType kindTag, int32_t ind) {
  // The unused second place stays 0; it cannot match, since emptied entries are skipped before the
  // comparison.
  uint8_t kinds[2] = {0, 0};
  if (kindTag == tb::FourCC("CAME")) {
    kinds[0] = kSelKindCamera;
  } else if (kindTag == tb::FourCC("CEIL")) {
    kinds[0] = 11;
    kinds[1] = 12;
  } else if (kindTag == tb::FourCC("SPLN")) {
    kinds[0] = 9;
    kinds[1] = 44;
  } else {
    return;
  }
  const int32_t n = SelListCount();
  for (int32_t i = 1; i <= n; ++i) {
    SelItem it;
    if (!GetSelItem(i, &it) || it.index != ind || it.kind == 0) continue;
    if (it.kind != kinds[0] && it.kind != kinds[1]) continue;
    MarkPtList list{};
    if (!NewMarkPtList(&list)) return;
    int32_t count = 0;
    // Erases without changing the current element or the text frames; ShowItemMarks below then
    // collects the points again and paints them anew.
    CollectSelItemPts(i, &list, &count, false, false, false);
    if (SelMarksShown() && PrepSelMarks(false)) {
      EraseItemMarks(i, i, list, count);
      EndSelMarks();
    }
    DisposeMarkPtList(&list);
    ShowItemMarks(i);
    // Only the first matching entry is redrawn.
    return;
  }
}
