#include "tools/dim_point_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/main_loop.h"
#include "shell/point_input.h"
#include "tools/cursor_snap.h"
#include "tools/input_feedback.h"
#include "tools/input_services.h"
#include "tools/loop_tools.h"
#include "tools/rubber_wall.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int16_t kAngDimTool = 16;
constexpr uint8_t kInputPtKind = 34;
constexpr double kRemovedX = 1e26;
constexpr double kCurvedEps = 0.0001;
// The lists start with a small room and grow one entry at a time.
constexpr int32_t kInitialRoom = 200;
// The kinds every dimension input snaps to; the linear tool adds the wall bodies, the angle tool
// the element edges for its first and third points and arcs for its first.
constexpr uint8_t kPointKinds[] = {1, 3, 5, 8, 10, 11, 13, 15, 22, 25, 27, 29, 32, 34, 39, 44, 45, 52, 55, 56};
constexpr uint8_t kBodyKinds[] = {2, 21};
constexpr uint8_t kEdgeKinds[] = {2, 21, 12, 14, 16, 23, 26};
constexpr uint8_t kArcKind = 28;
// Prompts.
constexpr int16_t kLinPrompts = 521;
constexpr int16_t kCollectPrompt = 15;
constexpr int16_t kPlacePrompt = 16;
constexpr int16_t kAngPrompts = 545;
constexpr int16_t kAngFirstPrompt = 19;
constexpr int16_t kAngPlacePrompt = 22;
// Marks: 13 x 13 pixels about the point.
constexpr int16_t kMarkBefore = 6;
constexpr int16_t kMarkAfter = 7;
// Wall face references: the first face and the other.
constexpr int16_t kFaceA = 10;
constexpr int16_t kFaceB = 20;

struct InputState {
  tb::Handle points = nullptr;     // DimPtEntry: header, then 1..added
  tb::Handle positions = nullptr;  // DimPosEntry: header, then 1..added
  int32_t added = 0;
  int32_t valid = 0;
  bool compacted = false;          // the point list holds the valid points only
  TypeSet savedKinds{};
  bool kindsSaved = false;
  bool havePrev = false;
  tb::Point prevPix{};
  uint32_t prevTick = 0;
};
InputState g;

bool AngleTool() { return BaseTool(ToolCode()) == kAngDimTool; }

void AddKinds(TypeSet* set, const uint8_t* kinds, size_t n) {
  for (size_t i = 0; i < n; ++i) AddToTypeSet(set, kinds[i]);
}

// The mark of a collected point, in XOR: drawn twice it is gone.
void ToggleMark(tb::Point p) {
  const tb::Rect r{static_cast<int16_t>(p.v - kMarkBefore), static_cast<int16_t>(p.h - kMarkBefore),
                   static_cast<int16_t>(p.v + kMarkAfter), static_cast<int16_t>(p.h + kMarkAfter)};
  tb::PenNormal();
  tb::PenMode(tb::patXor);
  tb::FrameRect(&r);
  tb::PenNormal();
}

SnapKey KeyOf(int32_t n) { return SnapKey{kInputPtKind, 0, static_cast<int16_t>(n + 1)}; }

// Makes room for entry n (and one more) of a list; false when memory ran out.
bool ListRoom(tb::Handle h, int32_t entrySize, int32_t n) {
  if (h == nullptr) return false;
  const int64_t want = (int64_t{n} + 2) * entrySize;
  if (want > INT32_MAX) return false;
  if (GetHdlSize(h) >= want) return true;
  return SetHdlSize(h, static_cast<int32_t>(want)) >= want;
}

// The cursor snap of a point with the kinds in force: the hit (kind 0 none); pt and pix move onto
// what was hit.
SelItem SnapAt(Coord* pt, tb::Point* pix) {
  SnapInputs().modelPtValid = true;
  SnapRef ref{};
  SnapCursorPt(pix, pt, nullptr, &PickKinds(), &ref, false, false);
  return SelItem{ref.kind, ref.flag, ref.sub, ref.index};
}

bool SameItem(const SelItem& a, const SelItem& b) { return a.kind == b.kind && a.index == b.index && a.part == b.part; }

bool DimPointInputNear(tb::Point a, tb::Point b, int32_t d) { return std::abs(a.h - b.h) <= d && std::abs(a.v - b.v) <= d; }

void RemovePoint(int32_t n) { RemoveDimPoint(n); }

// The two points of an edge, with the references of its ends.
bool AddEdgeEnds(const SelItem& hit) {
  const int32_t code = int32_t{hit.kind} | (int32_t{hit.inHole} << 8) |
                       static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(hit.part)) << 16);
  LineSeg seg{};
  uint8_t isArc = 0;
  ElemEdge edge{};
  GetElemEdge(false, &seg, code, hit.index, nullptr, &isArc, &edge);
  const bool line = hit.kind == 26;
  const SelItem begRef = line ? SelItem{25, 0, 1, hit.index} : SelItem{};
  const SelItem endRef = line ? SelItem{25, 0, 2, hit.index} : SelItem{};
  return AddDimPoint(seg.beg, CoordToPt(seg.beg), begRef) && AddDimPoint(seg.end, CoordToPt(seg.end), endRef);
}

// The two face points of a wall: the face midpoints of a straight wall, the faces' points on the
// click's radius of a curved one.
bool AddFacePoints(uint8_t kind, int32_t ind, Coord begin, Coord end, double arcAngle, Coord click,
                   Coord faceA, Coord faceB) {
  if (std::fabs(arcAngle) > kCurvedEps) {
    Coord centre{};
    if (CalcArcCenter(&begin, &end, arcAngle, &centre)) {
      const double d = DistCoord(&centre, &click);
      const double ang = d > kCurvedEps ? CalcAng(&centre, &click) : 0.0;
      PolarCoord(&centre, &faceA, DistCoord(&centre, &faceA), ang);
      PolarCoord(&centre, &faceB, DistCoord(&centre, &faceB), ang);
    }
  }
  return AddDimPoint(faceA, CoordToPt(faceA), SelItem{kind, 0, kFaceA, ind}) &&
         AddDimPoint(faceB, CoordToPt(faceB), SelItem{kind, 0, kFaceB, ind});
}

// The face midpoints a straight wall would have; a curved wall's faces lie at the same distances
// from the reference line, which is what the radial points need.
Coord CurvedFaceMid(Coord b, Coord e, double arcAngle, double offset) {
  Coord centre{};
  if (!CalcArcCenter(&b, &e, arcAngle, &centre)) return b;
  const double r = DistCoord(&centre, &b);
  // The left normal of a counter-clockwise arc points to its centre.
  const double faceR = arcAngle > 0 ? r - offset : r + offset;
  Coord out{};
  PolarCoord(&centre, &out, faceR, CalcAng(&centre, &b));
  return out;
}

bool AddWallPoints(const SelItem& hit, Coord click, tb::Point pixel) {
  if (hit.index < 1 || hit.index > GetElemCount(kWallType, nullptr, false)) return AddDimPoint(click, pixel, SelItem{});
  if (AngleTool()) return AddEdgeEnds(hit);
  Wall w;
  std::memcpy(&w, GetWallRec(hit.index), sizeof w);
  const int32_t nodes = GetElemCount(kNodeType, nullptr, false);
  if (w.begNode < 1 || w.begNode > nodes || w.endNode < 1 || w.endNode > nodes) return AddDimPoint(click, pixel, SelItem{});
  Node b, e;
  ReadNodeRec(w.begNode, &b);
  ReadNodeRec(w.endNode, &e);
  Coord faceA{}, faceB{};
  if (std::fabs(w.arcAngle) > kCurvedEps) {
    faceA = CurvedFaceMid(b.pos, e.pos, w.arcAngle, w.offset);
    faceB = CurvedFaceMid(b.pos, e.pos, w.arcAngle, w.offset + w.thick);
  } else {
    GetWallFaceMid(hit.index, 0, &faceA);
    GetWallFaceMid(hit.index, 1, &faceB);
  }
  return AddFacePoints(2, hit.index, b.pos, e.pos, w.arcAngle, click, faceA, faceB);
}

bool AddWall2Points(const SelItem& hit, Coord click, tb::Point pixel) {
  if (hit.index < 1 || hit.index > GetElemCount(kWall2Type, nullptr, false)) return AddDimPoint(click, pixel, SelItem{});
  Wall2 w;
  std::memcpy(&w, GetWall2Rec(hit.index), sizeof w);
  // Polygon outlines and the angle tool take the clicked outline edge.
  if (w.outlineKind >= 2 || AngleTool()) return AddEdgeEnds(hit);
  Coord faceA{}, faceB{};
  if (std::fabs(w.arcAngle) > kCurvedEps) {
    const double offs = (w.begOffset + w.endOffset) / 2.0, thick = (w.begThick + w.endThick) / 2.0;
    faceA = CurvedFaceMid(w.begC, w.endC, w.arcAngle, offs);
    faceB = CurvedFaceMid(w.begC, w.endC, w.arcAngle, offs + thick);
  } else {
    GetWall2FaceMid(hit.index, 0, &faceA);
    GetWall2FaceMid(hit.index, 1, &faceB);
  }
  return AddFacePoints(21, hit.index, w.begC, w.endC, w.arcAngle, click, faceA, faceB);
}

bool AddArcPoints(const SelItem& hit, Coord click, tb::Point pixel) {
  if (hit.index < 1 || hit.index > GetElemCount(kArcType, nullptr, false)) return AddDimPoint(click, pixel, SelItem{});
  Arc a;
  std::memcpy(&a, GetArcRec(hit.index), sizeof a);
  return AddDimPoint(a.beg, CoordToPt(a.beg), SelItem{27, 0, 2, hit.index}) &&
         AddDimPoint(a.centre, CoordToPt(a.centre), SelItem{27, 0, 1, hit.index}) &&
         AddDimPoint(a.end, CoordToPt(a.end), SelItem{27, 0, 3, hit.index});
}

// Back to no input: lists gone, counts 0.
void ResetState() {
  if (g.points != nullptr) DisposeHdl(g.points);
  if (g.positions != nullptr) DisposeHdl(g.positions);
  g = InputState{};
}

}  // namespace

// The polygon buffer keeps the slots of removed points, by which the marks and registrations are
// withdrawn at the end.
void CompactDimPoints() {
  DimPtEntry* p = reinterpret_cast<DimPtEntry*>(*g.points);
  DimPosEntry* q = reinterpret_cast<DimPosEntry*>(*g.positions);
  const std::vector<Coord>& slots = SnapInputs().inputPts;
  int32_t kept = 0;
  for (int32_t n = 1; n <= g.added && static_cast<size_t>(n) <= slots.size(); ++n) {
    if (slots[static_cast<size_t>(n - 1)].x >= kRemovedDimPt) continue;
    ++kept;
    p[kept] = p[n];
    q[kept] = q[n];
  }
  g.compacted = true;
  g.valid = kept;
}

bool RemoveDimPoint(int32_t n) {
  std::vector<Coord>& pts = SnapInputs().inputPts;
  if (g.compacted || n < 1 || n > g.added || static_cast<size_t>(n) > pts.size() ||
      pts[static_cast<size_t>(n - 1)].x >= kRemovedDimPt) {
    return false;
  }
  const tb::Point pix = CoordToPt(pts[static_cast<size_t>(n - 1)]);
  ToggleMark(pix);
  RemoveSnapPoint(pix, KeyOf(n), 1);
  pts[static_cast<size_t>(n - 1)].x = kRemovedX;
  --g.valid;
  return true;
}

bool BeginDimPoints() {
  ResetState();
  g.savedKinds = PickKinds();
  g.kindsSaved = true;
  SnapInputs().dimInputOn = true;
  SnapInputs().inputPts.clear();
  SetDimSnapKinds(0);
  g.points = NewHdlClear(kInitialRoom);
  g.positions = NewHdlClear(kInitialRoom);
  if (g.points == nullptr || g.positions == nullptr) {
    EndDimInput();
    return false;
  }
  return true;
}

void SetDimSnapKinds(int32_t pointCount) {
  TypeSet& set = PickKinds();
  EmptyTypeSet(&set);
  AddKinds(&set, kPointKinds, std::size(kPointKinds));
  if (!AngleTool()) {
    AddKinds(&set, kBodyKinds, std::size(kBodyKinds));
    return;
  }
  if (pointCount == 0 || pointCount == 2) AddKinds(&set, kEdgeKinds, std::size(kEdgeKinds));
  if (pointCount == 0) AddToTypeSet(&set, kArcKind);
}

int32_t DimPointCount() { return g.compacted ? g.valid : g.added; }
int32_t DimValidCount() { return g.valid; }

DimPtEntry* DimPointAt(int32_t n) {
  if (g.points == nullptr || n < 1 || n > DimPointCount()) return nullptr;
  return reinterpret_cast<DimPtEntry*>(*g.points) + n;
}

DimPosEntry* DimPosAt(int32_t n) {
  if (g.positions == nullptr || n < 1 || n > DimPointCount()) return nullptr;
  return reinterpret_cast<DimPosEntry*>(*g.positions) + n;
}

bool AddDimPoint(Coord pt, tb::Point pixel, const SelItem& ref) {
  const int32_t n = g.added + 1;
  if (!ListRoom(g.points, sizeof(DimPtEntry), n) || !ListRoom(g.positions, sizeof(DimPosEntry), n)) {
    EndDimInput();
    return false;
  }
  g.added = n;
  ++g.valid;
  reinterpret_cast<DimPtEntry*>(*g.points)[n] = DimPtEntry{ref.kind, ref.inHole, ref.part, ref.index, pt};
  reinterpret_cast<DimPosEntry*>(*g.positions)[n] = DimPosEntry{};
  SnapInputs().inputPts.push_back(pt);
  ToggleMark(pixel);
  AddSnapPoint(pixel, KeyOf(n), 1);
  return true;
}

bool AddElemDimPoints(Coord click, tb::Point pixel, const SelItem& hit) {
  switch (hit.kind) {
    case kInputPtKind:
      if (hit.part >= 2 && hit.part <= g.added + 1) RemovePoint(hit.part - 1);
      return true;
    case 2: return AddWallPoints(hit, click, pixel);
    case 21: return AddWall2Points(hit, click, pixel);
    case 12:
    case 14:
    case 16:
    case 23:
    case 26:
      return AddEdgeEnds(hit);
    case kArcKind: return AddArcPoints(hit, click, pixel);
    case 44:
      if (hit.part > 9999) return AddDimPoint(click, pixel, SelItem{});
      return AddDimPoint(click, pixel, hit);
    default: return AddDimPoint(click, pixel, hit);
  }
}

void EndDimInput() {
  // The rubber band the point input left on the screen (drawn in invert mode: drawing it again
  // erases it), before the input kind it was drawn for is reset.
  if (IsRubberShown()) DrawRubberShape(nullptr, nullptr, true, false);
  const std::vector<Coord> slots = SnapInputs().inputPts;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].x >= kRemovedDimPt) continue;
    const tb::Point pix = CoordToPt(slots[i]);
    ToggleMark(pix);
    RemoveSnapPoint(pix, KeyOf(static_cast<int32_t>(i) + 1), 1);
  }
  if (g.kindsSaved) PickKinds() = g.savedKinds;
  SetInputIndicators(0, 0);
  SnapInputs().dimInputOn = false;
  SnapInputs().inputPts.clear();
  PointInputKind() = 0;
  ResetState();
}

uint8_t WaitNextDimPoint(Coord* pt, bool* finished) {
  if (finished != nullptr) *finished = false;
  const bool angle = AngleTool();
  if (angle && g.valid >= 4) return 0;
  if (angle) PushPrompt(kAngPrompts, static_cast<int16_t>(kAngFirstPrompt + std::min<int32_t>(g.valid, 2)), 0);
  Coord p{};
  SnapInfo snap{};
  const uint8_t done = GetInputPoint(&p, &snap);
  if (angle) PopPrompt();
  if (done == 0) return 0;
  const tb::Point pix = CoordToPt(p);
  // The time the button went down, not the time the click is handled: drawing the previous point's
  // mark may take longer than the double-click time.
  const uint32_t now = LoopState().mouseDownTicks;
  const bool dbl = g.havePrev && pix.h == g.prevPix.h && pix.v == g.prevPix.v && now - g.prevTick <= tb::GetDblTime();
  g.havePrev = true;
  g.prevPix = pix;
  g.prevTick = now;
  if (finished != nullptr) *finished = dbl;
  if (pt != nullptr) *pt = p;
  return 1;
}

bool DimPointInput(Coord click, Coord* placement) {
  if (!BeginDimPoints()) return false;
  const bool angle = AngleTool();
  SetInputIndicators(1, 0);
  if (!angle) PushPrompt(kLinPrompts, kCollectPrompt, 0);
  ClearSelList();

  const int32_t reach = 2 * std::max<int16_t>(SnapInputs().gravity, 0);
  // The click in hand: where it was given, where it snapped to and what it hit.
  Coord raw = click;
  Coord at = click;
  tb::Point rawPix = CoordToPt(click), pix = rawPix;
  SelItem hit{};
  bool haveClick = LoopTools().clickMethod != 2;
  if (haveClick) hit = SnapAt(&at, &pix);
  g.prevPix = rawPix;
  g.prevTick = LoopState().mouseDownTicks;
  g.havePrev = haveClick;
  // A hit whose place holds other coincident items: the one shown as the selection entry.
  bool candidate = false;
  SelItem candHit{};
  Coord candAt{};
  tb::Point candPix{};
  uint8_t result = 1;
  bool finished = false;
  for (;;) {
    bool ok = true;
    if (haveClick) {
      bool handled = false;
      if (candidate) {
        if (hit.kind != 0 && hit.kind != kInputPtKind && DimPointInputNear(rawPix, candPix, reach)) {
          candHit = hit;
          candAt = at;
          ClearSelList();
          AppendSelEntry(hit.kind, hit.index, hit.part);
          handled = true;
        } else {
          candidate = false;
          ClearSelList();
          ok = AddElemDimPoints(candAt, CoordToPt(candAt), candHit);
        }
      }
      if (ok && !handled) {
        if (hit.kind == kInputPtKind) {
          ok = AddElemDimPoints(at, pix, hit);
        } else if (hit.kind == 0) {
          ok = AddDimPoint(at, pix, SelItem{});
        } else {
          // Snapping again at the same place with the hit selected steps on to a coincident item:
          // when there is none, the hit's points are taken at once.
          ClearSelList();
          AppendSelEntry(hit.kind, hit.index, hit.part);
          Coord again = raw;
          tb::Point againPix = rawPix;
          const SelItem second = SnapAt(&again, &againPix);
          if (SameItem(second, hit)) {
            ClearSelList();
            ok = AddElemDimPoints(at, pix, hit);
          } else {
            candidate = true;
            candHit = hit;
            candAt = at;
            candPix = rawPix;
          }
        }
      }
    }
    if (!ok) return false;  // memory ran out: the input was ended
    SetDimSnapKinds(g.valid);
    if (finished || (angle && g.valid >= 4)) break;
    Coord p{};
    result = WaitNextDimPoint(&p, &finished);
    if (result == 0) break;
    if (finished) {
      haveClick = false;
      if (candidate) {
        candidate = false;
        ClearSelList();
        if (!AddElemDimPoints(candAt, CoordToPt(candAt), candHit)) return false;
      }
      continue;
    }
    raw = at = p;
    rawPix = pix = CoordToPt(p);
    hit = SnapAt(&at, &pix);
    haveClick = true;
  }
  ClearSelList();
  if (!angle) PopPrompt();
  if (result == 0 || g.valid < (angle ? 4 : 2)) {
    EndDimInput();
    return false;
  }

  PushPrompt(angle ? kAngPrompts : kLinPrompts, angle ? kAngPlacePrompt : kPlacePrompt, 0);
  SetFeedbackCursors(30, 8, 11, 14, 17, 20);
  PickKinds() = g.savedKinds;
  Coord place{};
  SnapInfo snap{};
  const uint8_t placed = GetInputPoint(&place, &snap);
  PopPrompt();
  if (placed == 0) {
    EndDimInput();
    return false;
  }
  CompactDimPoints();
  if (placement != nullptr) *placement = place;
  return true;
}
