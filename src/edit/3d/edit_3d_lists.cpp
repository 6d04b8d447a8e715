/*
 * Works from a list of entries made out of the selection. A single listed element is outlined by
 * itself and several by their common box; both end in one routine that writes a prism into the
 * shared coordinate buffers. The resize moves to the floor plan window with a temporary set of
 * selection flags, changes the records in one undo step and then puts flags and window back.
 * Entries carry their selection position and a slot for a new index, through which the selection
 * is brought up to date after a command.
 */
#include "edit/3d/edit_3d_lists.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/standin_calls.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "edit/3d/hotspots_3d.h"
#include "edit/3d/repeat_xform_3d.h"
#include "edit/edit_xform.h"
#include "edit/resize_command.h"
#include "edit/xform_selection.h"
#include "geom/elem_ref_points.h"
#include "geom/vectors3d.h"
#include "geom/wall_geometry.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"

namespace {

// Stands in all three coordinates of a point that separates two pieces of an outline, so no real
// point may reach it.
constexpr double kBreak = 1.1e25;
constexpr double kStart = 1e16;

bool Live(ElemTypeCode type, int32_t ind) {
  return ind >= 1 && ind <= CountOf(type) && GetElemRec(type, ind)->state > 0;
}

template <class T>
T Read(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

// Keeps the 3D and the plan buffer in step by writing point i to both. Positions count from 0 and
// must lie below the total passed to AllocCoordBufs, as nothing is checked here.
void PutPoint(int32_t i, const Coord3D& p) {
  std::memcpy(*CoordDirBuf() + static_cast<size_t>(i) * kCoordDirEntrySize, &p, sizeof p);
  const Coord plan{p.x, p.y};
  std::memcpy(*CoordBuf() + static_cast<size_t>(i) * sizeof(Coord), &plan, sizeof plan);
}

// A plane is held as nx*x + ny*y + nz*z = d, so with the normal (0, 0, 1) d is simply the
// elevation.
Plane3D Horizontal(double z) { return Plane3D{0.0, 0.0, 1.0, z}; }

// The first contour of a POLY block without its closing point.
std::vector<Coord> FirstContour(const PolySubRec& poly) {
  std::vector<Coord> out;
  const Coord* pts = poly.poly > 0 ? GetPolyCoords(poly.poly) : nullptr;
  const int32_t* ends = poly.poly > 0 ? GetPolyEnds(poly.poly) : nullptr;
  const int32_t n = poly.poly > 0 ? GetPolyPointCount(poly.poly) : 0;
  if (pts == nullptr || ends == nullptr || n < 1) return out;
  int32_t last = ends[1];
  if (last < 1 || last > n) last = n;
  for (int32_t i = 1; i <= last; ++i) out.push_back(pts[i]);
  // The prism builder closes its rings itself, so the repeated point has to go: a square stored as
  // five points comes out as four.
  if (out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y) out.pop_back();
  return out;
}

// The outline of one listed element in the 3D window: its plan points lifted to its bottom
// elevation, with its height. False when the element has none.
bool WallOutline3D(int32_t ind) {
  const Wall w = Read<Wall>(kWallType, ind);
  Coord c[4];
  CalcWallCorners(&w, c, nullptr);
  return BuildPrismOutline(c, 4, Horizontal(GetStoryLevel(w.head.story) + w.bottom), w.height);
}

bool Wall2Outline3D(int32_t ind) {
  const Wall2 w = Read<Wall2>(kWall2Type, ind);
  const std::vector<Coord> pts = FirstContour(w.baseOutline);
  if (pts.empty()) return false;
  return BuildPrismOutline(pts.data(), static_cast<int32_t>(pts.size()),
                           Horizontal(GetStoryLevel(w.head.story) + w.bottom), w.height);
}

// The base is stacked up from the wall: with the story at 3.0, the wall's bottom at 0.1 and a sill
// of 0.9 the outline starts at 4.0. Without a live wall there is none.
bool OpeningOutline3D(ElemTypeCode type, int32_t ind) {
  const int32_t wall = type == kWindType ? GetWindWall(ind) : GetDoorWall(ind);
  if (!Live(kWallType, wall)) return false;
  const Wall w = Read<Wall>(kWallType, wall);
  const Wind o = Read<Wind>(type, ind);
  Coord c[4];
  int16_t count = 0;
  Coord reveal[8];
  CalcOpeningCorners(ind, &w, c, &count, reveal, type == kWindType ? 2 : 1);
  const double z = GetStoryLevel(w.head.story) + o.sillHeight + w.bottom;
  return BuildPrismOutline(c, 4, Horizontal(z), o.height);
}

bool ObjOutline3D(ElemTypeCode type, int32_t ind) {
  Coord c[4];
  if (!GetVisObjCorners(ind, type == kLightType ? 4 : 3, c)) return false;
  const Symb s = Read<Symb>(type, ind);
  return BuildPrismOutline(c, 4, Horizontal(GetStoryLevel(s.head.story) + s.elev), 0.0);
}

bool ColuOutline3D(int32_t ind) {
  const Colu col = Read<Colu>(kColuType, ind);
  Coord core[4], c[4];
  if (!CalcColuCorners(&col, core, c)) return false;
  return BuildPrismOutline(c, 4, Horizontal(GetStoryLevel(col.head.story) + col.bottom), col.height);
}

// A slab: its first contour at its top, the vertical edges down to its underside.
bool CeilOutline3D(int32_t ind) {
  const Ceil s = Read<Ceil>(kCeilType, ind);
  const std::vector<Coord> pts = FirstContour(s.poly);
  if (pts.empty()) return false;
  // The negative height makes the second ring lie below the first: a top at 3.0 and a thickness of
  // 0.2 put it at 2.8.
  return BuildPrismOutline(pts.data(), static_cast<int32_t>(pts.size()),
                           Horizontal(GetStoryLevel(s.head.story) + s.elev), -s.thick);
}

// An old roof gets no outline: the command then ends without input.
bool OldRoofOutline3D(int32_t) { return false; }

// A new roof: the first contour of its polygon on the roof's plane, which holds the pivot line at the
// story level + the pivot height and rises at the slope angle towards the roof's side (side 1: the
// left of the pivot line from its begin to its end). No plane without a pivot direction, or for a
// slope at or beyond the vertical.
bool NewRoofOutline3D(int32_t ind) {
  const NewRoof r = Read<NewRoof>(kNewRoofType, ind);
  const std::vector<Coord> pts = FirstContour(r.poly);
  if (pts.empty()) return false;
  double ux = r.pivotEnd.x - r.pivotBeg.x, uy = r.pivotEnd.y - r.pivotBeg.y;
  const double len = std::hypot(ux, uy);
  const double slope = r.slopeAngle * (M_PI / 180.0);
  // Written as negated comparisons so that a NaN fails as well. The cosine becomes the plane's nz,
  // which must not vanish if a height is to be found for each plan point.
  if (!(len > 1e-9) || !std::isfinite(slope) || !(std::cos(slope) > 1e-6)) return false;
  ux /= len;
  uy /= len;
  const double k = r.side > 0 ? 1.0 : -1.0;
  // For a pivot line along +x, side 1 and 45 degrees the normal is (0, -0.707, 0.707), so z grows
  // by 1 for each 1 in y, to the left of the line.
  Plane3D plane{k * std::sin(slope) * uy, -k * std::sin(slope) * ux, std::cos(slope), 0.0};
  const double pivotZ = GetStoryLevel(r.head.story) + r.pivotHeight;
  // Puts the pivot's begin on the plane; the normal is perpendicular to the pivot's direction, so
  // the rest of the line lies on it too.
  plane.d = plane.nx * r.pivotBeg.x + plane.ny * r.pivotBeg.y + plane.nz * pivotZ;
  if (!std::isfinite(plane.d)) return false;
  return BuildPrismOutline(pts.data(), static_cast<int32_t>(pts.size()), plane, 0.0);
}

bool OneOutline(const Edit3DEntry& e) {
  const ElemTypeCode type = static_cast<ElemTypeCode>(e.type);
  if (!Live(type, e.index)) return false;
  switch (type) {
    case kWallType: return WallOutline3D(e.index);
    case kWall2Type: return Wall2Outline3D(e.index);
    case kWindType:
    case kDoorType: return OpeningOutline3D(type, e.index);
    case kSymbType:
    case kLightType: return ObjOutline3D(type, e.index);
    case kColuType: return ColuOutline3D(e.index);
    case kCeilType: return CeilOutline3D(e.index);
    case kOldRoofType: return OldRoofOutline3D(e.index);
    case kNewRoofType: return NewRoofOutline3D(e.index);
    default: return false;
  }
}

}  // namespace

// Both results are cleared first. When the list is built but the box test fails, the answer is
// false with the handle already in *list, and it then belongs to the caller.
bool CollectEdit3DList(int32_t* count, tb::Handle* list, Box3D* box) {
  if (count == nullptr || list == nullptr) return false;
  *count = 0;
  *list = nullptr;
  std::vector<Edit3DEntry> entries;
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item) || item.kind == 0) continue;
    const ElemTypeCode type = KindToTypeCode(item.kind);
    if (type == 0 || GetSelFlagsOfType(type, nullptr) == nullptr || !IsElemSelFlagged(type, item.index)) continue;
    entries.push_back(Edit3DEntry{static_cast<int16_t>(type), 1, item.index, pos, 0});
  }
  if (entries.empty()) return false;
  tb::Handle h = NewHdlClear(static_cast<int32_t>(entries.size() * sizeof(Edit3DEntry)));
  if (h == nullptr) return false;
  std::memcpy(*h, entries.data(), entries.size() * sizeof(Edit3DEntry));
  *list = h;
  *count = static_cast<int32_t>(entries.size());
  if (box == nullptr) return true;
  *box = Box3D{kStart, kStart, -kStart, -kStart, kStart, -kStart};
  for (const Edit3DEntry& e : entries) GetElem3DBox(static_cast<ElemTypeCode>(e.type), e.index, box, nullptr);
  return box->xMin < kStart && box->yMin < kStart && box->zMin < kStart && box->xMax > -kStart &&
         box->yMax > -kStart && box->zMax > -kStart;
}

// All old items are emptied before the first new one is added, so the stored positions are used
// while the selection list still has the order they were taken from. An entry with no new index is
// merely deselected.
void ReselectEdit3DList(tb::Handle list, int32_t count) {
  const int32_t n = Edit3DCount(count, list);
  for (int32_t i = 0; i < n; ++i) {
    const Edit3DEntry e = Edit3DEntryAt(list, i);
    if (SelItem* item = e.pos >= 1 && e.pos <= SelListCount() ? GetSelItemPtr(e.pos) : nullptr) item->kind = 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    const Edit3DEntry e = Edit3DEntryAt(list, i);
    if (e.newIndex != 0) AddSelEntry(TypeCodeToKind(static_cast<ElemTypeCode>(e.type)), e.newIndex, 1);
  }
}

bool BuildPrismOutline(const Coord* points, int32_t n, const Plane3D& plane, double height) {
  if (points == nullptr || n < 1 || n > 32767) return false;
  const bool flat = std::fabs(height) < 0.00001;
  // The two rings take n + 1 points each, the n - 1 other vertical edges three each, and a final
  // break one: 5n in all. For n = 4 that is 5 + 5 + 9 + 1 = 20.
  const int32_t total = flat ? n : 5 * n;
  if (!AllocCoordBufs(total)) return false;
  std::vector<Coord3D> low(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) CoordOnPlane3D(&points[i], &plane, &low[static_cast<size_t>(i)]);
  auto high = [&](int32_t i) {
    Coord3D p = low[static_cast<size_t>(i)];
    p.z += height;
    return p;
  };
  const Coord3D brk{kBreak, kBreak, kBreak};
  int32_t at = 0;
  for (int32_t i = 0; i < n; ++i) PutPoint(at++, low[static_cast<size_t>(i)]);
  if (flat) return true;
  // Closing the bottom ring here also leads the line from point 0 up to the top ring, which draws
  // the first vertical edge; the loop over the others therefore begins at 1.
  PutPoint(at++, low[0]);
  for (int32_t i = 0; i < n; ++i) PutPoint(at++, high(i));
  PutPoint(at++, high(0));
  for (int32_t m = 1; m < n; ++m) {
    PutPoint(at++, brk);
    PutPoint(at++, low[static_cast<size_t>(m)]);
    PutPoint(at++, high(m));
  }
  PutPoint(at++, brk);
  return at == total;
}

bool BuildOutline3D(const Box3D& box, int32_t n, tb::Handle list) {
  // A single element that has no outline gives false and does not fall back to the box.
  if (n == 1 && Edit3DCount(n, list) == 1) return OneOutline(Edit3DEntryAt(list, 0));
  if (n < 1) return false;
  const Coord c[4] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
  return BuildPrismOutline(c, 4, Horizontal(box.zMin), box.zMax - box.zMin);
}

bool Resize3DInPlan(int16_t undoName, int32_t n, tb::Handle list) {
  const WinRef plan = FindWin(kFloorPlanWinKind);
  if (plan == nullptr) return false;
  const WinRef caller = DbWinRef();
  const bool other = caller != nullptr && caller != plan;
  if (other) {
    // The order matters in both directions: the context being left is stored before the other is
    // loaded, or its current state would be lost.
    StoreWinContext(caller);
    LoadWinContext(plan, false);
  }
  // The flag ends the loop below and decides the result, so an earlier shortage must not linger in
  // it.
  ClearMemFullFlag();
  const bool wasLogging = IsUndoLogging();
  SetUndoLogging(true);
  SelFlags saved{};
  SaveSelFlags(&saved);
  // Empties the current handles once they are saved, so that the temporary set made next, and
  // disposed at the end, is apart from the one to be restored.
  for (tb::Handle& h : CurSelFlags().flags) h = nullptr;
  BegUndoStep(undoName);
  if (NewSelFlags() != 0) SetMemFullFlag();
  if (MemFullFlag() == 0) SelectEdit3DList(n, list);
  MarkUndoStepDirty();
  const EditXform& xf = CurEditXform();
  const Coord from = xf.centre;
  const Coord to{xf.centre.x + xf.vector.x, xf.centre.y + xf.vector.y};
  const int32_t entries = Edit3DCount(n, list);
  for (int32_t i = 0; i < entries && MemFullFlag() == 0; ++i) {
    const Edit3DEntry e = Edit3DEntryAt(list, i);
    const ElemTypeCode type = static_cast<ElemTypeCode>(e.type);
    if (!Live(type, e.index)) continue;
    bool notDone = false;
    switch (type) {
      case kWallType: ResizeWall(e.index, from, to); break;
      case kWall2Type: ResizeWall2(e.index, from, to); break;
      // Openings are handled inside their wall with the resize code and are not given the two
      // points.
      case kWindType: XformOpeningInWall(e.index, GetWindWall(e.index), 2, false, true, kXformResize, &notDone); break;
      case kDoorType: XformOpeningInWall(e.index, GetDoorWall(e.index), 1, false, true, kXformResize, &notDone); break;
      case kSymbType: ResizeSymbKind(e.index, 3, from, to); break;
      case kLightType: ResizeSymbKind(e.index, 4, from, to); break;
      default: break;  // slabs, roofs and columns keep their shape
    }
  }
  const bool ok = MemFullFlag() == 0;
  EndUndoStep(undoName);
  DisposeSelFlags();
  RestoreSelFlags(saved);
  SetUndoLogging(wasLogging);
  if (other) {
    StoreWinContext(plan);
    LoadWinContext(caller, false);
  }
  return ok;
}

void Rebuild3DWindow() { RecordStandInCall("Rebuild3DWindow"); }
