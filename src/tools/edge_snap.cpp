#include "tools/edge_snap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "geom/angles_arcs.h"
#include "geom/intersections.h"
#include "shell/edit_rights.h"
#include "tools/coord_lock.h"
#include "tools/snap_inputs.h"

namespace {

constexpr double kAxisEps = 1e-12;
constexpr double kBoxWiden = 1e-6;
constexpr double kCurvedMin = 0.0001;
constexpr uint8_t kKindCirc = 30;

template <typename T>
const T* Rec(ElemTypeCode type, int32_t index) {
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return nullptr;
  const ElemHead* h = GetElemRec(type, index);
  return h != nullptr && h->state > 0 ? reinterpret_cast<const T*>(h) : nullptr;
}

bool NodePos(int32_t node, Coord* out) {
  const Node* n = Rec<Node>(kNodeType, node);
  if (n == nullptr) return false;
  *out = n->pos;
  return true;
}

// A chord from a to b bent by the signed arc angle; negative angles run the other way round.
int16_t ArcOnChord(Coord a, Coord b, double arcAngle, LineSeg* seg, Circle* circle) {
  seg->beg = a;
  seg->end = b;
  if (std::fabs(arcAngle) < kCurvedMin) return kEdgeStraight;
  Coord centre;
  if (!CalcArcCenter(&a, &b, arcAngle, &centre)) return kEdgeStraight;
  circle->centre = centre;
  circle->radius = std::hypot(a.x - centre.x, a.y - centre.y);
  if (arcAngle < 0) SwapLineSegEnds(seg);
  return kEdgeArc;
}

const PolySubRec* PolyOf(uint8_t kind, int32_t index) {
  switch (kind) {
    case 12: {
      const Ceil* r = Rec<Ceil>(kCeilType, index);
      return r != nullptr ? &r->poly : nullptr;
    }
    case 16: {
      const NewRoof* r = Rec<NewRoof>(kNewRoofType, index);
      return r != nullptr ? &r->poly : nullptr;
    }
    case 18: {
      const Room* r = Rec<Room>(kRoomType, index);
      return r != nullptr ? &r->poly : nullptr;
    }
    case 23: {
      const Hatch* r = Rec<Hatch>(kHatchType, index);
      return r != nullptr ? &r->poly : nullptr;
    }
    default:
      return nullptr;
  }
}

int16_t PolyEdge(const PolySubRec* poly, int16_t sub, LineSeg* seg, Circle* circle) {
  if (poly == nullptr || sub < 1 || sub > GetPolyPointCount(poly->poly)) return kEdgeNone;
  const int32_t next = NextContourVertex(sub, poly->poly);
  Coord a, b;
  if (!GetPolyCoord(poly->poly, sub, &a) || !GetPolyCoord(poly->poly, next, &b)) return kEdgeNone;
  double arcAngle = 0;
  if (const PolyArc* arcs = GetPolyArcs(poly->poly)) {
    const int32_t n = GetPolyArcCount(poly->poly);
    for (int32_t i = 0; i < n; ++i) {
      if (arcs[i].begInd == sub) arcAngle = arcs[i].arcAng;
    }
  }
  return ArcOnChord(a, b, arcAngle, seg, circle);
}

bool InBox(const LineSeg& seg, Coord p) {
  return p.x >= std::min(seg.beg.x, seg.end.x) - kBoxWiden && p.x <= std::max(seg.beg.x, seg.end.x) + kBoxWiden &&
         p.y >= std::min(seg.beg.y, seg.end.y) - kBoxWiden && p.y <= std::max(seg.beg.y, seg.end.y) + kBoxWiden;
}

// On the arc from seg.beg to seg.end about the circle's centre; full circles take every angle.
bool OnArc(const SnapRef& ref, const Circle& circle, const LineSeg& seg, Coord p) {
  if (ref.kind == kKindCirc) return true;
  const double b = CalcAng(&circle.centre, &seg.beg);
  const double e = CalcAng(&circle.centre, &seg.end);
  const double a = CalcAng(&circle.centre, &p);
  return IsAngBetween(b, e, a) || std::fabs(AngDiff(a, b)) < 1e-9 || std::fabs(AngDiff(a, e)) < 1e-9;
}

bool WithinGravity(Coord p, Coord cand) { return SnapPixDist(p, cand) <= SnapInputs().gravity; }

// The nearer to p of the valid points of a two-point result (bits 1 and 2).
bool Nearer(const LineSeg& two, int bits, Coord p, Coord* out) {
  if (bits == 0) return false;
  const bool first = (bits & 1) != 0;
  const bool second = (bits & 2) != 0;
  if (first && second) {
    *out = std::hypot(two.beg.x - p.x, two.beg.y - p.y) <= std::hypot(two.end.x - p.x, two.end.y - p.y) ? two.beg : two.end;
  } else {
    *out = first ? two.beg : two.end;
  }
  return true;
}

// The line a lock holds the cursor on (locks 1, 2, 4, 5); false for the others.
bool LockLine(LineSeg* line) {
  const CoordLockState& l = CoordLockVars();
  switch (l.coordLock) {
    case kLockX:
      *line = LineSeg{{l.lockValue, 0}, {l.lockValue, 1}};
      return true;
    case kLockY:
      *line = LineSeg{{0, l.lockValue}, {1, l.lockValue}};
      return true;
    case kLockAngle:
    case kLockSnapDir:
      *line = LineSeg{l.inputRelRef, {l.inputRelRef.x + l.lockCos, l.inputRelRef.y + l.lockSin}};
      return true;
    default:
      return false;
  }
}

bool StraightCandidate(const LineSeg& e, Coord p, Coord* out) {
  const CoordLockState& l = CoordLockVars();
  const double dx = e.end.x - e.beg.x;
  const double dy = e.end.y - e.beg.y;
  const bool vertical = std::fabs(dx) < kAxisEps;
  const bool horizontal = std::fabs(dy) < kAxisEps;
  switch (l.coordLock) {
    case kLockX:
      if (vertical) {
        *out = Coord{l.lockValue, p.y};
      } else {
        *out = Coord{l.lockValue, e.beg.y + dy * (l.lockValue - e.beg.x) / dx};
      }
      return true;
    case kLockY:
      if (horizontal) {
        *out = Coord{p.x, l.lockValue};
      } else {
        *out = Coord{e.beg.x + dx * (l.lockValue - e.beg.y) / dy, l.lockValue};
      }
      return true;
    case kLockDist: {
      const Circle c{l.inputRelRef, l.lockValue};
      LineSeg two{};
      const bool got = LineCircleInters(&c, &e, &two);
      return got && Nearer(two, 3, p, out);
    }
    case kLockAngle:
    case kLockSnapDir: {
      LineSeg line;
      LockLine(&line);
      return LineLineInters(&e, &line, out);
    }
    default:
      if (vertical && horizontal) return false;
      if (vertical) {
        *out = Coord{e.beg.x, p.y};
      } else if (horizontal) {
        *out = Coord{p.x, e.beg.y};
      } else {
        const double t = ((p.x - e.beg.x) * dx + (p.y - e.beg.y) * dy) / (dx * dx + dy * dy);
        *out = Coord{e.beg.x + t * dx, e.beg.y + t * dy};
      }
      return true;
  }
}

bool CurvedCandidate(const Circle& c, Coord p, Coord* out) {
  const CoordLockState& l = CoordLockVars();
  LineSeg two{};
  LineSeg line;
  if (l.coordLock == kLockDist) {
    const Circle lockCircle{l.inputRelRef, l.lockValue};
    return CircleCircleInters(&c, &lockCircle, &two) && Nearer(two, 3, p, out);
  }
  if (LockLine(&line)) return LineCircleInters(&c, &line, &two) && Nearer(two, 3, p, out);
  const double d = std::hypot(p.x - c.centre.x, p.y - c.centre.y);
  if (d < kAxisEps) return false;
  *out = Coord{c.centre.x + c.radius * (p.x - c.centre.x) / d, c.centre.y + c.radius * (p.y - c.centre.y) / d};
  return true;
}

bool SameSel(const SnapRef& slot, const SelItem& sel) {
  return slot.kind == sel.kind && slot.index == sel.index && slot.sub == sel.part &&
         (slot.kind != 14 || slot.flag == sel.inHole);
}

int16_t ToolOfKind(uint8_t kind) { return KindByteToTool(kind); }

}  // namespace

int32_t SnapPixDist(Coord a, Coord b) {
  const double scale = std::fabs(ScreenMapping().scaleH);
  const double d = std::hypot(a.x - b.x, a.y - b.y);
  if (scale < 1e-300) return d < kAxisEps ? 0 : INT32_MAX;
  return RoundL(d / scale);
}

void SwapLineSegEnds(LineSeg* seg) { std::swap(seg->beg, seg->end); }

void MakeSnapArcEdge(const Circle* circle, const LineSeg* seg, ElemEdge* edge) {
  std::memset(edge, 0, sizeof *edge);
  edge->centre = circle->centre;
  edge->radius = circle->radius;
  edge->begPt = seg->beg;
  edge->endPt = seg->end;
  edge->begAng = CalcAng(&circle->centre, &seg->beg);
  edge->endAng = CalcAng(&circle->centre, &seg->end);
}

int16_t GetSnapEdge(const SnapRef& ref, LineSeg* seg, Circle* circle) {
  *seg = LineSeg{};
  *circle = Circle{};
  switch (ref.kind) {
    case 2: {
      const Wall* w = Rec<Wall>(kWallType, ref.index);
      Coord a, b;
      if (w == nullptr || !NodePos(w->begNode, &a) || !NodePos(w->endNode, &b)) return kEdgeNone;
      return ArcOnChord(a, b, w->arcAngle, seg, circle);
    }
    case 12:
    case 16:
    case 18:
    case 23:
      return PolyEdge(PolyOf(ref.kind, ref.index), ref.sub, seg, circle);
    case 21: {
      const Wall2* w = Rec<Wall2>(kWall2Type, ref.index);
      if (w == nullptr) return kEdgeNone;
      return ArcOnChord(w->begC, w->endC, w->arcAngle, seg, circle);
    }
    case 26: {
      const Line* l = Rec<Line>(kLineType, ref.index);
      if (l == nullptr) return kEdgeNone;
      *seg = LineSeg{l->beg, l->end};
      return kEdgeStraight;
    }
    case 28: {
      const Arc* a = Rec<Arc>(kArcType, ref.index);
      if (a == nullptr) return kEdgeNone;
      *circle = Circle{a->centre, a->radius};
      *seg = LineSeg{a->beg, a->end};
      return kEdgeArc;
    }
    case kKindCirc: {
      const Circ* c = Rec<Circ>(kCircType, ref.index);
      if (c == nullptr) return kEdgeNone;
      *circle = Circle{c->centre, c->radius};
      *seg = LineSeg{c->beg, c->end};
      return kEdgeArc;
    }
    default:
      return kEdgeNone;
  }
}

bool TestSnapEdge(const SnapRef& ref, const TypeSet* kinds, bool editableOnly, Coord point, Coord* out) {
  if (ref.kind == 0 || (kinds != nullptr && !InTypeSet(kinds, ref.kind)) || !IsSnapElemLive(ref.kind, ref.index)) {
    return false;
  }
  if (editableOnly) {
    SelItem item;
    std::memcpy(&item, &ref, sizeof item);
    if (CheckSelEditRight(item, 1, false) != 0) return false;
  }
  LineSeg seg;
  Circle circle;
  const int16_t shape = GetSnapEdge(ref, &seg, &circle);
  Coord cand;
  if (shape == kEdgeStraight) {
    if (!StraightCandidate(seg, point, &cand) || !InBox(seg, cand)) return false;
  } else if (shape == kEdgeArc || shape == kEdgeEllipse) {
    if (!CurvedCandidate(circle, point, &cand) || !OnArc(ref, circle, seg, cand)) return false;
  } else {
    return false;
  }
  const int16_t gravity = SnapInputs().gravity;
  if (gravity >= 0) {
    if (!WithinGravity(point, cand)) return false;
  } else if (ref.kind != 2 || std::fabs(cand.x - point.x) >= kAxisEps || std::fabs(cand.y - point.y) >= kAxisEps) {
    return false;
  }
  *out = cand;
  return true;
}

bool FindSnapEdge(int16_t row, int16_t col, const TypeSet* kinds, Coord point, Coord* out, int16_t* slot,
                  bool preferSel, bool editableOnly) {
  const SnapRef* slots = SnapCellSegs(row * kSnapCols + col);
  if (slots == nullptr || row < 0 || row >= kSnapRows || col < 0 || col >= kSnapCols) return false;
  const SnapInputState& in = SnapInputs();
  int16_t start = 0;
  SelItem sel{};
  const int32_t selPos = GetLastSelInd();
  const bool preference = (preferSel || in.dimInputOn || in.capsLock || ToolCode() == 1) && in.gravity > 0 &&
                          selPos > 0 && GetSelItem(selPos, &sel);
  if (preference) {
    for (int16_t i = 0; i < kSnapCellSlots; ++i) {
      if (preferSel) {
        if (slots[i].index == sel.index && ToolOfKind(slots[i].kind) == ToolOfKind(sel.kind) &&
            TestSnapEdge(slots[i], kinds, editableOnly, point, out)) {
          *slot = i;
          return true;
        }
      } else if (SameSel(slots[i], sel)) {
        start = static_cast<int16_t>((i + 1) % kSnapCellSlots);
        break;
      }
    }
  }
  for (int16_t n = 0; n < kSnapCellSlots; ++n) {
    const int16_t i = static_cast<int16_t>((start + n) % kSnapCellSlots);
    if (TestSnapEdge(slots[i], kinds, editableOnly, point, out)) {
      *slot = i;
      return true;
    }
  }
  return false;
}

int16_t EdgeSpecialPt(int16_t row, int16_t col, int16_t slot, Coord point, Coord* out) {
  const SnapInputState& in = SnapInputs();
  if (!in.furtherPoint || in.pointInputKind == 9) return kSnapOnEdge;
  const SnapRef* slots = SnapCellSegs(row * kSnapCols + col);
  if (slots == nullptr || slot < 0 || slot >= kSnapCellSlots) return kSnapOnEdge;
  const SnapRef& ref = slots[slot];
  const Coord from = CoordLockVars().inputRefCoord;
  LineSeg seg;
  Circle circle;
  const int16_t shape = GetSnapEdge(ref, &seg, &circle);
  if (shape == kEdgeStraight) {
    const double dx = seg.end.x - seg.beg.x;
    const double dy = seg.end.y - seg.beg.y;
    const bool vertical = std::fabs(dx) < kAxisEps;
    const bool horizontal = std::fabs(dy) < kAxisEps;
    if (vertical && horizontal) return kSnapOnEdge;
    Coord foot;
    if (vertical) {
      foot = Coord{seg.beg.x, from.y};
    } else if (horizontal) {
      foot = Coord{from.x, seg.beg.y};
    } else {
      const double t = ((from.x - seg.beg.x) * dx + (from.y - seg.beg.y) * dy) / (dx * dx + dy * dy);
      foot = Coord{seg.beg.x + t * dx, seg.beg.y + t * dy};
    }
    if (WithinGravity(point, foot)) {
      *out = foot;
      return kSnapPerpendicular;
    }
    return kSnapOnEdge;
  }
  if (shape != kEdgeArc && shape != kEdgeEllipse) return kSnapOnEdge;
  auto tryTwo = [&](const LineSeg& two, bool got) {
    if (!got) return false;
    for (const Coord& c : {two.beg, two.end}) {
      if (WithinGravity(point, c) && OnArc(ref, circle, seg, c)) {
        *out = c;
        return true;
      }
    }
    return false;
  };
  LineSeg two{};
  const LineSeg toCentre{from, circle.centre};
  if (std::hypot(from.x - circle.centre.x, from.y - circle.centre.y) >= kAxisEps &&
      tryTwo(two, LineCircleInters(&circle, &toCentre, &two))) {
    return kSnapPerpendicular;
  }
  // Tangent points: on the circle whose diameter runs from the reference point to the centre.
  const Circle thales{{(from.x + circle.centre.x) / 2, (from.y + circle.centre.y) / 2},
                      std::hypot(from.x - circle.centre.x, from.y - circle.centre.y) / 2};
  if (thales.radius >= kAxisEps && tryTwo(two, CircleCircleInters(&circle, &thales, &two))) return kSnapTangent;
  return kSnapOnEdge;
}

bool EdgeIntersectPt(int16_t row, int16_t col, int16_t slot, Coord point, Coord* out) {
  const SnapRef* slots = SnapCellSegs(row * kSnapCols + col);
  if (slots == nullptr || slot < 0 || slot >= kSnapCellSlots) return false;
  const SnapRef& a = slots[slot];
  LineSeg segA;
  Circle circA;
  const int16_t shapeA = GetSnapEdge(a, &segA, &circA);
  if (shapeA != kEdgeStraight && shapeA != kEdgeArc && shapeA != kEdgeEllipse) return false;
  const bool curvedA = shapeA != kEdgeStraight;
  for (int16_t i = 0; i < kSnapCellSlots; ++i) {
    const SnapRef& b = slots[i];
    if (i == slot || b.kind == 0 || (b.kind == a.kind && b.index == a.index)) continue;
    if (!IsSnapElemLive(b.kind, b.index)) continue;
    LineSeg segB;
    Circle circB;
    const int16_t shapeB = GetSnapEdge(b, &segB, &circB);
    if (shapeB != kEdgeStraight && shapeB != kEdgeArc && shapeB != kEdgeEllipse) continue;
    const bool curvedB = shapeB != kEdgeStraight;
    LineSeg two{};
    int bits = 0;
    if (!curvedA && !curvedB) {
      bits = SegSegInters(&segA, &segB, &two.beg) ? 1 : 0;
    } else if (curvedA && curvedB) {
      bits = CircleCircleInters(&circA, &circB, &two) ? 3 : 0;
    } else {
      const Circle& c = curvedA ? circA : circB;
      const LineSeg& s = curvedA ? segB : segA;
      bits = SegCircleInters(&c, &s, &two);
    }
    for (int k = 0; k < 2; ++k) {
      if ((bits & (1 << k)) == 0) continue;
      const Coord c = k == 0 ? two.beg : two.end;
      if (!WithinGravity(point, c)) continue;
      if (curvedA && !OnArc(a, circA, segA, c)) continue;
      if (curvedB && !OnArc(b, circB, segB, c)) continue;
      *out = c;
      return true;
    }
  }
  return false;
}
