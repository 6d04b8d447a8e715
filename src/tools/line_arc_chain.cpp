/*
 * Builds chains of lines, arcs and walls, either from points the user enters or from the outline
 * of an element that was clicked. InputLineArcChain runs the interactive chain: it carries the
 * current point and a tangent point from piece to piece, and each new piece is made by
 * NewLineOrArc or NewChainWall. TraceElemWithLines takes the outline from ElemContour and passes
 * it to MakeContourLines, which uses NewLineOrArc too. A record that cannot be had sets the shared
 * memory flag, which stops both loops and also suppresses the closing arrow and the done sound.
 * Auto group and tool step are opened and closed in pairs around the making of pieces, except for
 * the roof tool's chain, which opens neither.
 */
#include "tools/line_arc_chain.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "base/sounds.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/circle_constructions.h"
#include "plandraw/draw_target.h"
#include "settings/default_settings.h"
#include "shell/point_input.h"
#include "tools/arc_tool.h"
#include "tools/elem_contour.h"
#include "tools/input_services.h"
#include "tools/line_services.h"
#include "tools/snap_dirs.h"
#include "tools/tool_records.h"
#include "windows/prompt_stack.h"
#include "tools/tool_dispatch.h"
#include "tools/wall_make.h"
#include "tools/wall_tool.h"

namespace {

// Serves both as a distance per axis in SamePoint and as the smallest sweep that makes an arc in
// MakeContourLines, so changing it moves both limits.
constexpr double kLineArcChainEps = 0.0001;
constexpr int16_t kLineTool = 21;
constexpr int16_t kArcTool = 22;
constexpr int16_t kDoneSound = 4;
constexpr int16_t kWallTool = 3;
constexpr int16_t kRoofTool = 11;

// Compares on screen rather than in the model, so how far apart two points must be depends on the
// zoom. The chain takes a click on the current point's pixel as its end.
bool SamePixel(const Coord& a, const Coord& b) {
  const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  return pa.h == pb.h && pa.v == pb.v;
}

// The chain's prompts (list, first item, second item) by tool.
void ChainPrompts(int16_t tool, int16_t* list, int16_t* first, int16_t* second) {
  if (tool == kWallTool) {
    *list = 545, *first = 9, *second = 10;
  } else if (tool == kRoofTool) {
    *list = 545, *first = 14, *second = 15;
  } else {
    *list = 522, *first = 35, *second = 36;
  }
}

bool SamePoint(const Coord& a, const Coord& b) { return std::fabs(a.x - b.x) < kLineArcChainEps && std::fabs(a.y - b.y) < kLineArcChainEps; }

// The first entry with a matching begin index wins. A null list or a missing entry gives 0, which
// MakeContourLines reads as a straight piece.
double ArcOfPiece(const std::vector<PolyArc>* arcs, int32_t i) {
  if (arcs == nullptr) return 0.0;
  for (const PolyArc& a : *arcs) {
    if (a.begInd == i) return a.arcAng;
  }
  return 0.0;
}

// Whether the outline of the element a hit names is closed.
bool OutlineClosed(const SelItem& hit) {
  const int16_t kind = ContourKind(hit.kind);
  switch (kind) {
    case 11: case 13: case 15: case 22: case 29: case 47: return true;
    case kContourSpline: {
      const ElemHead* rec = hit.index >= 1 && hit.index <= GetElemCount(kSplineType, nullptr, false)
                                ? GetElemRec(kSplineType, hit.index) : nullptr;
      if (rec == nullptr) return false;
      Spline s;
      std::memcpy(&s, rec, sizeof s);
      return s.bytes104[0] != 0;
    }
    case kContourWall2Face1: {
      const ElemHead* rec = hit.index >= 1 && hit.index <= GetElemCount(kWall2Type, nullptr, false)
                                ? GetElemRec(kWall2Type, hit.index) : nullptr;
      if (rec == nullptr) return false;
      Wall2 w;
      std::memcpy(&w, rec, sizeof w);
      return w.outlineKind == 2 || w.outlineKind == 3;
    }
    default: return false;
  }
}

constexpr int16_t kArrowField = 1201;  // SetLineField / SetArcField: the Arrow record's index
constexpr int8_t kBegArrowBit = 1;
constexpr int8_t kEndArrowBit = 2;

}  // namespace

// Works after the fact because which piece is the last is known only when the input ends; the
// pieces themselves are made without an end arrow.
void GiveChainEndArrow(int16_t tool, int32_t lastInd, bool lastIsArc, bool lastReversed, int32_t pieces) {
  const Arrow& set = tool == kArcTool ? ToolDefaults().arcArrow : ToolDefaults().lineArrow;
  if (pieces < 1 || lastInd == 0 || (set.head.state & kEndArrowBit) == 0) return;
  const ElemTypeCode type = lastIsArc ? kArcType : kLineType;
  if (lastInd > GetElemCount(type, nullptr, false)) return;
  // The new Arrow record replaces the old one completely, so a single piece must ask for its begin
  // arrow again or it would lose it.
  const bool withBeg = pieces == 1 && (set.head.state & kBegArrowBit) != 0;
  const Arrow arrows = ArrowsAskedFor(set, withBeg, true);
  int32_t old = 0;
  if (lastIsArc) {
    Arc a;
    std::memcpy(&a, GetElemRec(kArcType, lastInd), sizeof a);
    old = a.arrow;
  } else {
    Line l;
    std::memcpy(&l, GetElemRec(kLineType, lastInd), sizeof l);
    old = l.arrow;
  }
  // The piece has to be erased while its record still names the old arrow, otherwise that arrow's
  // drawing would be left out of the erasure. The flag is put back to its former value, not simply
  // cleared.
  const uint8_t savedRemoving = gRemoving();
  gRemoving() = 1;
  DrawElem(type, lastInd);
  gRemoving() = savedRemoving;
  const int32_t arrow = NewArrowFromLine(&arrows, lastIsArc && lastReversed);
  // On failure the arrow field stays as it was, so the piece is drawn again below with the arrow
  // it had.
  if (arrow == 0) {
    SetMemFullFlag();
  } else {
    if (lastIsArc) SetArcField(lastInd, kArrowField, &arrow);
    else SetLineField(lastInd, kArrowField, &arrow);
    // The arrow it had was made with it in this command and was never logged on its own.
    if (old >= 1 && old <= GetElemCount(kArrowType, nullptr, false)) {
      std::memset(GetElemRec(kArrowType, old), 0, sizeof(Arrow));
    }
  }
  DrawNewElem(type, lastInd);
}


// When reversed, only the two points change places; the arrow flags are passed on in the order of
// the chain, and the flag after them tells NewArc about the exchange.
int32_t NewLineOrArc(Coord centre, Coord from, Coord to, bool begArrow, bool endArrow, bool reversed, bool isArc,
                     bool arcTool, bool roof) {
  if (SamePoint(from, to)) return 0;
  if (isArc) {
    return reversed ? NewArc(centre, to, from, begArrow, endArrow, true, roof)
                    : NewArc(centre, from, to, begArrow, endArrow, false, roof);
  }
  return NewLineFromPts(&from, &to, begArrow, endArrow, arcTool, roof);
}

// The exchange happens before the kind is chosen, so it would turn a straight wall round as well;
// InputLineArcChain asks for it only with clockwise arcs.
int32_t NewChainWall(Coord centre, Coord from, Coord to, bool reversed, bool isArc) {
  if (SamePoint(from, to)) return 0;
  if (reversed) std::swap(from, to);
  const int32_t ind = isArc ? MakeArcWall(centre, from, to, false) : NewWallFromSeg(&from, &to, 0.0, false);
  if (ind != 0) DrawNewWall(ind, true);
  return ind;
}

int32_t MakeContourLines(int32_t n, const Coord* points, const std::vector<PolyArc>* arcs, bool closed,
                         int16_t tool) {
  if (points == nullptr || n < 2) return 0;
  // Four points give four pieces when closed, the last running from point 3 to point 0 through the
  // modulo below, and three when open. If a closed outline repeats its first point at the end, the
  // closing piece has no length and is skipped.
  const int32_t pieces = closed ? n : n - 1;
  int32_t made = 0;
  for (int32_t i = 0; i < pieces && MemFullFlag() == 0; ++i) {
    const Coord& from = points[i];
    const Coord& to = points[(i + 1) % n];
    if (SamePoint(from, to)) continue;  // a repeated point makes no piece
    const double a = ArcOfPiece(arcs, i);
    const bool isArc = std::fabs(a) > kLineArcChainEps;
    Coord centre{0.0, 0.0};
    // A piece whose centre cannot be found is left out without setting the memory flag, and the
    // tracing goes on with the next one.
    if (isArc && !CalcArcCenter(&from, &to, a, &centre)) continue;
    // A negative sweep means the piece runs clockwise; since arcs are stored counter-clockwise,
    // its ends are exchanged.
    const int32_t ind = NewLineOrArc(centre, from, to, false, false, a < 0.0, isArc, tool == kArcTool, false);
    // Coinciding points were skipped above, so 0 here means that no record could be had.
    if (ind == 0) {
      SetMemFullFlag();
      break;
    }
    LogElemChange(isArc ? kArcChange : kLineChange, ind);
    ++made;
  }
  return made;
}

int32_t InputLineArcChain(Coord start, int16_t tool, std::vector<int32_t>* roofList) {
  const bool roof = tool == kRoofTool;
  int16_t list = 0, first = 0, second = 0;
  ChainPrompts(tool, &list, &first, &second);
  // The first tangent: from the start towards the second point.
  PushPrompt(list, first, 0);
  ToggleInputSnapPoint(&start, true);
  Coord tangentPt = start;
  SnapInfo snap{};
  const bool gotTangent =
      InputPointFrom(start, &tangentPt, SnapInfo{}, &snap, nullptr) != 0 && !SamePixel(tangentPt, start);
  ToggleInputSnapPoint(nullptr, true);
  PopPrompt();
  // Leaves before the group and the tool step are opened, so there is nothing to close on this
  // path.
  if (!gotTangent) return 0;
  // For a roof the pieces are not logged here, so no step is opened; the same test at the end
  // keeps the calls paired.
  if (!roof) {
    BeginAutoGroup(0, 0, true);
    BeginToolStep(ToolCode());
  }
  PushPrompt(list, second, 1);
  int32_t made = 0, lastInd = 0;
  bool lastIsArc = false, lastReversed = false;
  Coord p = start;
  while (MemFullFlag() == 0) {
    AddGuideLine(tangentPt, p, nullptr, nullptr, true, false, 0);
    SetInputIndicators(0, 1);
    ToggleInputSnapPoint(&p, true);
    Coord next = p;
    const bool got = InputPointFrom(p, &next, SnapInfo{}, &snap, nullptr) != 0 && !SamePixel(next, p);
    ToggleInputSnapPoint(nullptr, true);
    ClearGuideLines();
    if (!got) break;
    // The segment P -> N tangent to the line T P at P: an arc, or straight when N lies on that line.
    const Coord prev{2.0 * p.x - tangentPt.x, 2.0 * p.y - tangentPt.y};
    Coord centre{};
    bool curved = false, ccw = true;
    const TangentArcInput in{prev, p, next, nullptr, &ccw};
    // P and the tangent point are unchanged here, so the user is simply asked for the next point
    // again.
    if (!TangentArcCenter(&curved, &centre, &in)) continue;  // no segment through this point
    const bool isArc = curved;
    int32_t ind = 0;
    if (tool == kWallTool) {
      // A curved wall turning clockwise is made with its reference side flipped for the time, so
      // that its body stays on the same side of the chain as the pieces before it.
      uint8_t& refKind = Wall2Switch() != 0 ? ToolDefaults().wall2.refKind : ToolDefaults().wall.refKind;
      const bool flip = isArc && !ccw;
      if (flip) refKind ^= 1;
      ind = NewChainWall(centre, p, next, isArc && !ccw, isArc);
      if (flip) refKind ^= 1;
    } else {
      // The first piece alone gets a begin arrow. The end arrow is withheld from all of them and
      // added by GiveChainEndArrow.
      ind = NewLineOrArc(centre, p, next, made == 0, false, isArc && !ccw, isArc, tool == kArcTool, roof);
      if (ind != 0) {
        if (roof) {
          if (roofList != nullptr) roofList->push_back(isArc ? ind : -ind);
        } else {
          LogElemChange(isArc ? kArcChange : kLineChange, ind);
        }
      }
    }
    if (ind == 0) {
      SetMemFullFlag();
      break;
    }
    ++made;
    lastInd = ind;
    lastIsArc = isArc;
    lastReversed = isArc && !ccw;
    // The next tangent point lies ahead of N on the piece's end tangent.
    if (isArc) {
      // The end tangent is the radius turned by a quarter, to the left for a counter-clockwise
      // piece and to the right for a clockwise one. With the centre at (0, 0) and N at (10, 0),
      // the next tangent point is (10, 10) or (10, -10).
      const Coord radial{next.x - centre.x, next.y - centre.y};
      tangentPt = ccw ? Coord{next.x - radial.y, next.y + radial.x} : Coord{next.x + radial.y, next.y - radial.x};
    } else {
      // N plus the piece's own vector: from (0, 0) to (4, 0) the next tangent point is (8, 0).
      tangentPt = Coord{2.0 * next.x - p.x, 2.0 * next.y - p.y};
    }
    p = next;
  }
  SetInputIndicators(0, 0);
  PopPrompt();
  // Has to come before the tool step ends, so that the exchanged arrow belongs to the same command
  // as the pieces. After a memory failure the chain stays without its end arrow.
  if ((tool == kLineTool || tool == kArcTool) && MemFullFlag() == 0) {
    GiveChainEndArrow(tool, lastInd, lastIsArc, lastReversed, made);
  }
  if (!roof) {
    EndAutoGroup();
    EndToolStep(ToolCode());
  }
  return made;
}

void ArcToolLineArcChain(Coord click, int16_t tool) { InputLineArcChain(click, tool, nullptr); }

void InstallLineArcChain() {
  ArcChainRoutines().inputLineArcChain = ArcToolLineArcChain;
  ArcChainRoutines().traceElemWithLines = TraceElemWithLines;
}

void TraceElemWithLines(int16_t tool) {
  // Other tools are turned away before the group, the step and the cursor are opened, so each of
  // these has its closing call on every path below.
  if (tool != kLineTool && tool != kArcTool) return;
  const SelItem hit = CursorHit();
  BeginAutoGroup(0, 0, true);
  BeginToolStep(tool);
  PushCursor(kBusyCursorKind);
  std::vector<Coord> points;
  std::vector<PolyArc> arcs;
  // With the line tool the list stays null, so ArcOfPiece gives 0 throughout and the outline is
  // followed with straight pieces only.
  std::vector<PolyArc>* arcList = tool == kArcTool ? &arcs : nullptr;
  const SnapRef ref{hit.kind, hit.inHole, hit.part, hit.index};
  const bool closed = OutlineClosed(hit);
  int32_t made = 0;
  const int32_t n = ElemContour(&points, arcList, false, ref, true);
  if (n > 0) made = MakeContourLines(n, points.data(), arcList, closed, tool);
  PopCursor();
  // A single piece makes no sound, and neither does a tracing cut short by the memory flag.
  if (made > 1 && MemFullFlag() == 0) PlaySnd(kDoneSound);
  EndAutoGroup();
  EndToolStep(tool);
}
