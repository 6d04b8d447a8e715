#include "geom/polygon_cut.h"

#include <cmath>

#include "geom/cut_chains.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"

double SubArcAng(const Coord* centre, const Coord* p1, const Coord* p2, double arcAng) {
  double d = CalcAng(centre, p2) - CalcAng(centre, p1);
  if (d * arcAng < 0.0) d += arcAng > 0.0 ? kTwoPi : -kTwoPi;
  if (d > kTwoPi) d -= kTwoPi;
  if (d < -kTwoPi) d += kTwoPi;
  return d;
}

namespace {

constexpr double kKeptSlack = 0.00001;

// Numbered error texts of the cut (list 2005): item 1 a crossing out of order, with where it was
// found; item 15 memory short (155); item 16 a polygon that cannot be cut as it is, with what was
// wrong: 156 its contours or arcs do not fit its points, 157 the cut's chains could not be joined,
// 158 they could not be assembled into polygons. The last must not send the user to free memory.
constexpr int16_t kErrOrder = 1;
constexpr int16_t kErrMemory = 15;
constexpr int16_t kErrMalformed = 16;
constexpr int32_t kMemoryShort = 155;
constexpr int32_t kBadPolygon = 156;
constexpr int32_t kBadChains = 157;
constexpr int32_t kBadAssembly = 158;
void ReportCutError(int16_t item, int32_t number) { ReportError(item, number); }


// Whether a ray from the centre in direction ang meets the arc that leaves at begAng and sweeps
// arcAng.
bool ArcPassesAng(double begAng, double arcAng, double ang) {
  double rel = ang - begAng;
  if (arcAng > 0.0) {
    while (rel < 0.0) rel += kTwoPi;
    while (rel >= kTwoPi) rel -= kTwoPi;
    return rel <= arcAng;
  }
  while (rel > 0.0) rel -= kTwoPi;
  while (rel <= -kTwoPi) rel += kTwoPi;
  return rel >= arcAng;
}

// Widens the box by the extent of an arc: the box of its end points and, for each axis direction the
// arc passes, the circle's extreme in that direction.
void AddArcBounds(Box* box, const Coord* centre, const Coord* beg, double arcAng, double radius) {
  double begAng = CalcAng(centre, beg);
  const double dirs[4] = {0.0, kHalfPi, kPi, kPi + kHalfPi};
  for (double d : dirs) {
    if (!ArcPassesAng(begAng, arcAng, d)) continue;
    Coord p{centre->x + radius * std::cos(d), centre->y + radius * std::sin(d)};
    AddCoordToBox(box, &p);
  }
}

struct ArcGeom {
  bool isArc;
  double arcAng;
  Coord centre;
  double radius;
  ElemEdge edge;  // the arc as an element edge, for the point-on-arc test
};

ArcGeom MakeArcGeom(const Coord* beg, const Coord* end, double arcAng) {
  ArcGeom g{};
  g.isArc = true;
  g.arcAng = arcAng;
  CalcArcCenter(beg, end, arcAng, &g.centre);
  g.radius = DistCoord(&g.centre, beg);
  g.edge.centre = g.centre;
  g.edge.radius = g.radius;
  g.edge.begPt = *beg;
  g.edge.endPt = *end;
  g.edge.begAng = CalcAng(&g.centre, beg);
  g.edge.endAng = CalcAng(&g.centre, end);
  g.edge.clockwise = arcAng < 0.0 ? 1 : 0;
  return g;
}

struct CutLine {
  double a, b, c;
  double Side(const Coord& p) const { return a * p.x + b * p.y - c; }
};

// The two points where the arc's circle meets the line; false when it does not.
bool CircleLinePoints(const ArcGeom& g, const CutLine& ln, LineSeg* out2) {
  double sc = ln.Side(g.centre);
  Coord foot{g.centre.x - sc * ln.a, g.centre.y - sc * ln.b};
  LineSeg line{foot, {foot.x - ln.b, foot.y + ln.a}};
  Circle circle{g.centre, g.radius};
  return LineCircleInters(&circle, &line, out2);
}

bool Near(const Coord& p, const Coord& q) {
  return std::fabs(p.x - q.x) < kKeptSlack && std::fabs(p.y - q.y) < kKeptSlack;
}

// The crossing of an arc edge that crosses the line once, and the sweep of its kept piece.
void ArcCrossOnce(const ArcGeom& g, const CutLine& ln, const Coord& beg, const Coord& end, bool leaving,
                  Coord* x, double* sweep) {
  LineSeg pts;
  bool found = CircleLinePoints(g, ln, &pts);
  bool on1 = found && IsCoordOnArc(&g.edge, &pts.beg);
  bool on2 = found && IsCoordOnArc(&g.edge, &pts.end);
  const Coord& keptEnd = leaving ? beg : end;
  if (on1 && !Near(pts.beg, keptEnd)) {
    *x = pts.beg;
  } else if (on2) {
    *x = pts.end;
  } else if (on1) {
    *x = pts.beg;
  } else {
    *x = beg;
    *sweep = g.arcAng;
    return;
  }
  *sweep = leaving ? SubArcAng(&g.centre, &beg, x, g.arcAng) : SubArcAng(&g.centre, x, &end, g.arcAng);
}

// Both points where the arc crosses the line, in their order along the arc; false when not both lie
// on the arc (or, with both ends kept, when the arc's middle does not reach the removed side).
bool ArcCrossTwice(const ArcGeom& g, const CutLine& ln, const Coord& beg, bool bothKept, Coord* first,
                   Coord* second) {
  LineSeg pts;
  if (!CircleLinePoints(g, ln, &pts)) return false;
  if (!IsCoordOnArc(&g.edge, &pts.beg) || !IsCoordOnArc(&g.edge, &pts.end)) return false;
  if (bothKept) {
    Coord mid;
    RotCoordAround(&g.centre, &beg, &mid, std::sin(g.arcAng / 2.0), std::cos(g.arcAng / 2.0));
    if (ln.Side(mid) < 0.0) return false;
  }
  ElemEdge part = g.edge;
  part.endPt = pts.end;
  part.endAng = CalcAng(&g.centre, &pts.end);
  bool sameAsBeg = pts.end.x == beg.x && pts.end.y == beg.y;
  if (!sameAsBeg && IsCoordOnArc(&part, &pts.beg)) {
    *first = pts.beg;
    *second = pts.end;
  } else {
    *first = pts.end;
    *second = pts.beg;
  }
  return true;
}

// The working arrays of the walk: output points with their maps and chain entries, and arc pieces.
struct Walk {
  Coord* co;
  int32_t* em;
  int32_t* vm;
  int32_t* chain;
  int32_t m;
  int32_t cap;
  PolyArc* arcs;
  int32_t nArcs;
  int32_t arcCap;
  bool overflow;

  int32_t Emit(const Coord& p, int32_t edgeMap, int32_t vertexMap, bool exit) {
    if (m + 1 >= cap) {
      overflow = true;
      return m;
    }
    m++;
    co[m] = p;
    em[m] = edgeMap;
    vm[m] = vertexMap;
    chain[m] = exit ? -m : m;
    return m;
  }
  void AddArc(int32_t beg, double sweep) {
    if (std::fabs(sweep) < kAreaEps) return;
    if (nArcs >= arcCap) {
      overflow = true;
      return;
    }
    arcs[nArcs++] = PolyArc{beg, beg + 1, sweep};
  }
};

struct Pending {
  bool have;
  Coord pt;
};

void WalkContour(int32_t first, int32_t end, const PolyOut* in, const double* side, const CutLine& ln,
                 Walk* w) {
  bool e = true, inside = true;
  Pending pend{false, {0.0, 0.0}};
  int32_t firstOut = 0;
  auto emitPending = [&]() {
    if (pend.have) w->Emit(pend.pt, 0, 0, true);
    pend.have = false;
  };
  auto emitFirstOr = [&](const Coord& p, int32_t em, int32_t vm) {
    int32_t idx = w->Emit(p, em, vm, false);
    if (e) {
      firstOut = idx;
      e = false;
    }
    return idx;
  };
  for (int32_t j = first; j < end; j++) {
    const Coord& pj = in->coords[j];
    const Coord& pk = in->coords[j + 1];
    bool keptJ = side[j] <= kKeptSlack, keptK = side[j + 1] <= kKeptSlack;
    int32_t ai = FindPolyArc(in->nArcs, in->arcs, j);
    ArcGeom g{};
    if (ai >= 0) g = MakeArcGeom(&pj, &pk, in->arcs[ai].arcAng);
    int32_t emj = in->edgeMap[j], vmj = in->vertexMap[j];

    if (keptJ && keptK) {
      Coord x1, x2;
      if (g.isArc && ArcCrossTwice(g, ln, pj, true, &x1, &x2)) {
        int32_t idx = emitFirstOr(pj, emj, vmj);
        w->AddArc(idx, SubArcAng(&g.centre, &pj, &x1, g.arcAng));
        w->Emit(x1, 0, 0, true);
        int32_t ix2 = w->Emit(x2, emj, 0, false);
        w->AddArc(ix2, SubArcAng(&g.centre, &x2, &pk, g.arcAng));
      } else {
        int32_t idx = emitFirstOr(pj, emj, vmj);
        if (g.isArc) w->AddArc(idx, g.arcAng);
      }
    } else if (keptJ) {
      Coord x;
      double sweep = 0.0;
      if (g.isArc) {
        ArcCrossOnce(g, ln, pj, pk, true, &x, &sweep);
      } else {
        double sr = side[j + 1], sk = side[j];
        double t = sr / (sr - sk);
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        x = Coord{pk.x + t * (pj.x - pk.x), pk.y + t * (pj.y - pk.y)};
      }
      int32_t idx = emitFirstOr(pj, emj, vmj);
      if (g.isArc) w->AddArc(idx, sweep);
      if (!inside) ReportCutError(kErrOrder, 14);
      pend = Pending{true, x};
      inside = false;
    } else if (keptK) {
      Coord y;
      double sweep = 0.0;
      if (g.isArc) {
        ArcCrossOnce(g, ln, pj, pk, false, &y, &sweep);
      } else {
        double sr = side[j], sk = side[j + 1];
        double t = sr / (sr - sk);
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        y = Coord{pj.x + t * (pk.x - pj.x), pj.y + t * (pk.y - pj.y)};
      }
      int32_t idx;
      if (e) {
        idx = emitFirstOr(y, emj, 0);
      } else {
        if (inside) ReportCutError(kErrOrder, 24);
        emitPending();
        idx = w->Emit(y, emj, 0, false);
      }
      inside = true;
      if (g.isArc) w->AddArc(idx, sweep);
    } else if (g.isArc) {
      Coord y, x;
      if (ArcCrossTwice(g, ln, pj, false, &y, &x)) {
        int32_t idx;
        if (e) {
          idx = emitFirstOr(y, emj, 0);
        } else {
          emitPending();
          idx = w->Emit(y, emj, 0, false);
        }
        w->AddArc(idx, SubArcAng(&g.centre, &y, &x, g.arcAng));
        pend = Pending{true, x};
        inside = false;
      }
    }
  }
  if (!inside) emitPending();
  if (!e) {
    int32_t closing = w->Emit(w->co[firstOut], w->em[firstOut], w->vm[firstOut], false);
    w->chain[closing] = 0;
  }
}

template <typename T>
T* NewArray(int32_t n) {
  return reinterpret_cast<T*>(NewBlock(n * static_cast<int32_t>(sizeof(T))));
}

void Release(void* p) {
  if (p != nullptr) DisposeBlock(static_cast<tb::Ptr>(p));
}

// Contour ends that rise within the points, and arcs on existing edges: a polygon that breaks these
// would make the walk read outside its arrays.
bool IsPolyConsistent(const PolyOut* in, int32_t nContours) {
  if (in->contourEnds == nullptr || in->coords == nullptr || in->edgeMap == nullptr ||
      in->vertexMap == nullptr || in->contourEnds[0] != 0) {
    return false;
  }
  for (int32_t i = 1; i <= nContours; i++) {
    if (in->contourEnds[i] <= in->contourEnds[i - 1] || in->contourEnds[i] > in->nPoints) return false;
  }
  if (in->nArcs < 0 || (in->nArcs > 0 && in->arcs == nullptr)) return false;
  for (int32_t k = 0; k < in->nArcs; k++) {
    if (in->arcs[k].begInd < 1 || in->arcs[k].begInd >= in->nPoints) return false;
  }
  return true;
}

}  // namespace

namespace {

// The pieces of the line inside the polygon: in a re-paired chain list each exit crossing is followed
// (cyclically within its chain) by the entry crossing where the boundary comes back.
void SendCutSegments(int32_t count, const int32_t* list, const Coord* co, const CutSegSink* sink) {
  int32_t start = 1;
  for (int32_t p = 1; p <= count; p++) {
    if (list[p] == 0) {
      start = p + 1;
      continue;
    }
    if (list[p] > 0) continue;
    const int32_t q = p + 1 <= count && list[p + 1] != 0 ? p + 1 : start;
    if (q == p || list[q] == 0) continue;
    const int32_t to = list[q] < 0 ? -list[q] : list[q];
    sink->proc(sink->v1, sink->v2, sink->v3, sink->v4, &co[-list[p]], &co[to]);
  }
}

}  // namespace

int16_t CutPolyByLine(const double* line, const PolyOut* in, PolyOut* out, const CutSegSink* sink) {
  int32_t nC = in->nContours;
  if (in->nPolys >= 1 && in->polyEnds != nullptr && in->polyEnds[1] < nC) nC = in->polyEnds[1];
  if (nC > kCutMaxContours || in->nPoints > kCutMaxPoints) return kCutRefusedLimits;
  if (nC < 1 || !IsPolyConsistent(in, nC)) {
    ReportCutError(kErrMalformed, kBadPolygon);
    return kNilHandleCode;
  }
  const CutLine ln{line[0], line[1], line[2]};
  const int32_t n = in->nPoints;

  double* side = NewArray<double>(n + 1);
  if (side == nullptr) {
    ReportCutError(kErrMemory, kMemoryShort);
    return kNilHandleCode;
  }
  bool someKept = false, allKept = true;
  for (int32_t i = 1; i <= n; i++) {
    side[i] = ln.Side(in->coords[i]);
    if (side[i] <= kKeptSlack) someKept = true;
    if (side[i] > kKeptSlack) allKept = false;
  }
  for (int32_t k = 0; k < in->nArcs; k++) {
    const PolyArc& arc = in->arcs[k];
    ArcGeom g = MakeArcGeom(&in->coords[arc.begInd], &in->coords[arc.begInd + 1], arc.arcAng);
    double sc = ln.Side(g.centre);
    if (sc - g.radius < kKeptSlack) someKept = true;
    if (sc + g.radius > kKeptSlack) allKept = false;
  }
  if (!someKept || allKept) {
    Release(side);
    *out = *in;
    if (!someKept) {
      out->nPolys = out->nContours = out->nPoints = out->nArcs = 0;
      return kCutNoneKept;
    }
    return kCutAllKept;
  }

  // Each edge gives at most three points (an arc with both ends kept whose bulge crosses the line),
  // and each contour a pending exit and its closing point; each arc at most two pieces.
  const int32_t cap = 3 * n + 2 * nC + 4;
  const int32_t endsCap = cap / 2 + 2;
  const int32_t arcCap = 4 * (in->nArcs + 1);
  Walk w{};
  w.co = NewArray<Coord>(cap);
  w.em = NewArray<int32_t>(cap);
  w.vm = NewArray<int32_t>(cap);
  w.chain = NewArray<int32_t>(cap);
  w.arcs = NewArray<PolyArc>(arcCap);
  w.cap = cap;
  w.arcCap = arcCap;
  PolyOut res{};
  res.polyEnds = NewArray<int32_t>(endsCap);
  res.contourEnds = NewArray<int32_t>(endsCap);
  res.coords = NewArray<Coord>(cap);
  res.arcs = NewArray<PolyArc>(arcCap);
  res.edgeMap = NewArray<int32_t>(cap);
  res.vertexMap = NewArray<int32_t>(cap);
  auto releaseWork = [&]() {
    Release(side);
    Release(w.co);
    Release(w.em);
    Release(w.vm);
    Release(w.chain);
    Release(w.arcs);
  };
  auto releaseOut = [&]() {
    Release(res.polyEnds);
    Release(res.contourEnds);
    Release(res.coords);
    Release(res.arcs);
    Release(res.edgeMap);
    Release(res.vertexMap);
  };
  if (w.co == nullptr || w.em == nullptr || w.vm == nullptr || w.chain == nullptr ||
      w.arcs == nullptr || res.polyEnds == nullptr || res.contourEnds == nullptr ||
      res.coords == nullptr || res.arcs == nullptr || res.edgeMap == nullptr ||
      res.vertexMap == nullptr) {
    releaseWork();
    releaseOut();
    ReportCutError(kErrMemory, kMemoryShort);
    return kNilHandleCode;
  }

  for (int32_t c = 1; c <= nC; c++) {
    WalkContour(in->contourEnds[c - 1] + 1, in->contourEnds[c], in, side, ln, &w);
  }
  int32_t listCount = w.m;
  int32_t nExits = 0, nEnds = 0;
  // What went wrong, when something did: memory, or chains that do not hold together.
  int32_t failure = w.overflow || listCount + 2 > cap ? kBadChains : 0;
  if (failure == 0 && NeedsCutRepair2D(listCount, w.chain, &nExits, &nEnds)) {
    uint8_t flag = 0;
    bool byX = std::fabs(ln.a) <= std::fabs(ln.b);
    // With room for the list, the join fails only for memory.
    if (RepairConcaveCut2D(cap, &listCount, &w.chain, w.co, nExits, nEnds, &flag,
                      byX ? ComparePt2DX : ComparePt2DY, byX ? SortCrossX : SortCrossY,
                      byX ? CompareCutSeg2DX : CompareCutSeg2DY) != 0) {
      failure = kMemoryShort;
    }
  }
  if (failure == 0 && sink != nullptr && sink->proc != nullptr) SendCutSegments(listCount, w.chain, w.co, sink);
  res.polyEnds[0] = 0;
  res.contourEnds[0] = 0;
  if (failure == 0 && listCount >= 3) {
    // A list that starts with a chain end holds no chain to assemble; with a sound list the
    // assembly fails only for memory.
    if (w.chain[1] == 0) {
      failure = kBadAssembly;
    } else if (AssembleCutPolys(nExits, listCount, w.chain, w.co, w.nArcs, w.arcs, w.em, w.vm, &res) < 0) {
      failure = kMemoryShort;
    }
  }
  releaseWork();
  if (failure != 0) {
    releaseOut();
    ReportCutError(failure == kMemoryShort ? kErrMemory : kErrMalformed, failure);
    return kNilHandleCode;
  }
  *out = res;
  return kCutMade;
}

int16_t SplitPolyByLine(const PolyOut* in, double a, double b, double c, PolyOut* out) {
  if (in->nPoints <= 0) {
    *out = *in;
    return kCutNothingLeft;
  }
  // The last point closes the last contour and repeats a point already counted.
  Box box;
  SetBox(&box, in->coords[1].x, in->coords[1].y, in->coords[1].x, in->coords[1].y);
  for (int32_t i = 2; i < in->nPoints; i++) AddCoordToBox(&box, &in->coords[i]);
  for (int32_t k = 0; k < in->nArcs; k++) {
    const PolyArc& arc = in->arcs[k];
    if (arc.begInd < 1 || arc.begInd >= in->nPoints) continue;
    ArcGeom g = MakeArcGeom(&in->coords[arc.begInd], &in->coords[arc.begInd + 1], arc.arcAng);
    AddArcBounds(&box, &g.centre, &in->coords[arc.begInd], arc.arcAng, g.radius);
  }
  const double line[3] = {a, b, c};
  uint8_t allOut = 0, allIn = 0;
  PreclassifyBox2D(1, line, &box, &allOut, &allIn);
  if (allOut != 0) {
    *out = *in;
    out->nPolys = out->nContours = out->nPoints = out->nArcs = 0;
    return kCutNothingLeft;
  }
  if (allIn != 0) {
    *out = *in;
    return kCutSomethingLeft;
  }
  PolyOut res{};
  int16_t r = CutPolyByLine(line, in, &res);
  if (r < 0) {
    // Refused: the element stays as it was, and the caller is told why.
    *out = *in;
    return r;
  }
  if (res.polyEnds != in->polyEnds) Release(in->polyEnds);
  if (res.contourEnds != in->contourEnds) Release(in->contourEnds);
  if (res.coords != in->coords) Release(in->coords);
  if (res.arcs != in->arcs) Release(in->arcs);
  if (res.edgeMap != in->edgeMap) Release(in->edgeMap);
  if (res.vertexMap != in->vertexMap) Release(in->vertexMap);
  CleanCutPolys(&res);
  *out = res;
  return res.nContours == 0 ? kCutNothingLeft : kCutSomethingLeft;
}
