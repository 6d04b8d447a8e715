#include "geom/polygon_orient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"

int32_t FindPolyArc(int32_t nArcs, const PolyArc* arcs, int32_t begInd) {
  if (arcs == nullptr) return -1;
  for (int32_t k = 0; k < nArcs; k++) {
    if (arcs[k].begInd == begInd) return k;
  }
  return -1;
}

double ContourOrientSum(int32_t first, int32_t end, const Coord* coords, int32_t nArcs,
                        const PolyArc* arcs) {
  double r = 0.0;
  for (int32_t i = first; i <= end; i++) {
    int32_t p = i == first ? end : i - 1;
    r += (coords[i].x - coords[p].x) * (coords[i].y + coords[p].y);
  }
  for (int32_t k = 0; k < nArcs; k++) {
    const PolyArc& arc = arcs[k];
    if (arc.begInd < first || arc.begInd >= end) continue;
    Coord centre;
    CalcArcCenter(&coords[arc.begInd], &coords[arc.begInd + 1], arc.arcAng, &centre);
    double radius = DistCoord(&centre, &coords[arc.begInd]);
    r -= radius * radius * (arc.arcAng - std::sin(arc.arcAng));
  }
  return r;
}

// The edge map value of a point whose contour is reversed: the edge leaving it now is the one that
// arrived at it before, which began one point earlier (the contour's last edge for its first point).
static int32_t ReversedEdgeMap(int32_t value, int32_t first, int32_t end) {
  int32_t v = value - 1;
  return v < first ? end - 1 : v;
}

static void ReverseContour(int32_t first, int32_t end, Coord* coords, int32_t nArcs, PolyArc* arcs,
                           int32_t* edgeMap, int32_t* vertexMap) {
  int32_t e = end - first + 1;
  for (int32_t k = 0; k < e / 2; k++) {
    int32_t lo = first + k, hi = end - k;
    Coord t = coords[lo];
    coords[lo] = coords[hi];
    coords[hi] = t;
    if (edgeMap != nullptr) {
      int32_t oldLo = edgeMap[lo], oldHi = edgeMap[hi];
      edgeMap[lo] = ReversedEdgeMap(oldHi, first, end);
      edgeMap[hi] = ReversedEdgeMap(oldLo, first, end);
    }
    if (vertexMap != nullptr) {
      int32_t oldLo = vertexMap[lo];
      vertexMap[lo] = -vertexMap[hi];
      vertexMap[hi] = -oldLo;
    }
  }
  if (e % 2 == 1) {
    int32_t mid = first + e / 2;
    if (edgeMap != nullptr) edgeMap[mid] = ReversedEdgeMap(edgeMap[mid], first, end);
    if (vertexMap != nullptr) vertexMap[mid] = -vertexMap[mid];
  }
  // The edge that began at j now begins at first + end - 1 - j and runs the other way.
  for (int32_t k = 0; k < nArcs; k++) {
    PolyArc& arc = arcs[k];
    if (arc.begInd < first || arc.begInd >= end) continue;
    arc.begInd = first + end - 1 - arc.begInd;
    arc.endInd = arc.begInd + 1;
    arc.arcAng = -arc.arcAng;
  }
}

int16_t NormPolyOrient(int32_t nContours, const int32_t* contourEnds, int32_t /*nPoints*/,
                       Coord* coords, int32_t nArcs, PolyArc* arcs, int32_t* edgeMap,
                       int32_t* vertexMap) {
  for (int32_t i = 1; i <= nContours; i++) {
    int32_t first = contourEnds[i - 1] + 1, end = contourEnds[i];
    if (end < first) return 4;
    double r = ContourOrientSum(first, end, coords, nArcs, arcs);
    if (std::fabs(r) < kAreaEps) return 4;
    bool reverse = i == 1 ? r > 0.0 : r <= 0.0;
    if (reverse) ReverseContour(first, end, coords, nArcs, arcs, edgeMap, vertexMap);
  }
  return 0;
}

static int32_t AbsInd(int32_t v) { return v < 0 ? -v : v; }

// The points of a chain: entries 1 .. n - 1, ending early at a 0.
static int32_t ChainPoints(int32_t n, const int32_t* chain) {
  int32_t k = 0;
  while (k < n - 1 && chain[k + 1] != 0) k++;
  return k;
}

bool IsChainInside(int32_t nA, const int32_t* chainA, int32_t nB, const int32_t* chainB,
                   const Coord* coords, int32_t nArcs, const PolyArc* arcs) {
  int32_t na = ChainPoints(nA, chainA);
  int32_t nb = ChainPoints(nB, chainB);
  if (nb < 1) return true;
  for (int32_t i = 1; i <= na; i++) {
    const Coord& t = coords[AbsInd(chainA[i])];
    double sum = 0.0;
    bool verdict = true;
    for (int32_t j = 1; j <= nb && verdict; j++) {
      int32_t vj = AbsInd(chainB[j]);
      int32_t vp = AbsInd(chainB[j == 1 ? nb : j - 1]);
      Coord v{coords[vj].x - t.x, coords[vj].y - t.y};
      double lv = std::hypot(v.x, v.y);
      if (lv < kAreaEps) {
        verdict = false;
        break;
      }
      Coord c{coords[vp].x - t.x, coords[vp].y - t.y};
      double lc = std::hypot(c.x, c.y);
      if (lc >= kAreaEps) {
        c.x /= lc;
        c.y /= lc;
      }
      double x = (c.x * v.x + c.y * v.y) / lv;
      if (x > 1.0) x = 1.0;
      if (x < -0.99999) {
        verdict = false;
        break;
      }
      double a = std::acos(x);
      if (c.x * v.y - c.y * v.x < 0.0) a = -a;
      // An arc edge that passes around T on its far side turns the step the other way round.
      int32_t k = FindPolyArc(nArcs, arcs, vp);
      if (k >= 0) {
        double ang = arcs[k].arcAng;
        if (a < 0.0 && ang > 0.0 && -2.0 * a > kTwoPi - ang) a += kTwoPi;
        if (a > 0.0 && ang < 0.0 && 2.0 * a > ang + kTwoPi) a -= kTwoPi;
      }
      sum += a;
    }
    if (!verdict) continue;
    if (std::fabs(sum) < 0.1) return false;
    if (std::fabs(sum) > kTwoPi - 0.1) return true;
  }
  return true;
}

void AppendChain(int32_t n, const int32_t* chain, const Coord* coords, int32_t nArcs,
                 const PolyArc* arcs, const int32_t* edgeMap, const int32_t* vertexMap, PolyOut* out) {
  for (int32_t k = 1; k <= n; k++) {
    int32_t src = AbsInd(chain[k == n ? 1 : k]);
    int32_t dst = ++out->nPoints;
    out->coords[dst] = coords[src];
    if (out->edgeMap != nullptr) out->edgeMap[dst] = edgeMap != nullptr ? edgeMap[src] : src;
    if (out->vertexMap != nullptr) out->vertexMap[dst] = vertexMap != nullptr ? vertexMap[src] : src;
    if (k == n) break;
    int32_t a = FindPolyArc(nArcs, arcs, src);
    if (a >= 0 && out->arcs != nullptr) {
      out->arcs[out->nArcs++] = PolyArc{dst, dst + 1, arcs[a].arcAng};
    }
  }
}

namespace {

struct ChainRec {
  int32_t start;   // list position of the chain's first entry
  int32_t length;  // points
  int32_t parent;  // -1 none, -2 emitted
  Box box;         // of the chain's points
};

// Whether a's box lies within b's (with a little slack): a chain outside that box cannot be inside b
// when the chains have no arc edges, whose bulges reach beyond their points.
bool BoxWithin(const Box& a, const Box& b) {
  constexpr double kSlack = 1e-9;
  return a.xMin >= b.xMin - kSlack && a.xMax <= b.xMax + kSlack && a.yMin >= b.yMin - kSlack &&
         a.yMax <= b.yMax + kSlack;
}

// The chain as AppendChain and IsChainInside take it: chain[1] is its first entry.
const int32_t* ChainBase(const int32_t* list, const ChainRec& c) { return list + c.start - 1; }

void EmitContour(const int32_t* list, const ChainRec& c, const Coord* coords, int32_t nArcs,
                 const PolyArc* arcs, const int32_t* edgeMap, const int32_t* vertexMap,
                 PolyOut* out) {
  AppendChain(c.length + 1, ChainBase(list, c), coords, nArcs, arcs, edgeMap, vertexMap, out);
  out->nContours++;
  out->contourEnds[out->nContours] = out->nPoints;
}

void EndPolygon(PolyOut* out) {
  out->nPolys++;
  out->polyEnds[out->nPolys] = out->nContours;
}

}  // namespace

int32_t AssembleCutPolys(int32_t nExits, int32_t listCount, const int32_t* chainList,
                       const Coord* coords, int32_t nArcs, const PolyArc* arcs,
                       const int32_t* edgeMap, const int32_t* vertexMap, PolyOut* out) {
  if (listCount < 3 || chainList[1] == 0) return kNilHandleCode;
  int32_t j = 0;
  for (int32_t p = 1; p <= listCount; p++) {
    if (chainList[p] == 0) j++;
  }
  if (chainList[listCount] != 0) j++;  // a last chain without its end mark
  auto* table = reinterpret_cast<ChainRec*>(NewBlock(static_cast<int32_t>((j + 1) * sizeof(ChainRec))));
  if (table == nullptr) return kNilHandleCode;
  int32_t nChains = 0;
  for (int32_t p = 1; p <= listCount;) {
    if (chainList[p] == 0) {
      p++;
      continue;
    }
    int32_t s = p;
    const Coord& first = coords[AbsInd(chainList[p])];
    Box box{first.x, first.y, first.x, first.y};
    while (p <= listCount && chainList[p] != 0) {
      const Coord& c = coords[AbsInd(chainList[p])];
      box.xMin = std::min(box.xMin, c.x), box.yMin = std::min(box.yMin, c.y);
      box.xMax = std::max(box.xMax, c.x), box.yMax = std::max(box.yMax, c.y);
      p++;
    }
    table[nChains++] = ChainRec{s, p - s, -1, box};
  }

  int32_t result;
  auto emit = [&](const ChainRec& c) {
    EmitContour(chainList, c, coords, nArcs, arcs, edgeMap, vertexMap, out);
  };
  auto inside = [&](const ChainRec& a, const ChainRec& b) {
    if (nArcs == 0 && !BoxWithin(a.box, b.box)) return false;
    return IsChainInside(a.length + 1, ChainBase(chainList, a), b.length + 1, ChainBase(chainList, b),
                         coords, nArcs, arcs);
  };
  if (nChains == 1) {
    emit(table[0]);
    EndPolygon(out);
    result = 1;
  } else if (nExits < 2) {
    for (int32_t k = 0; k < nChains; k++) emit(table[k]);
    EndPolygon(out);
    result = nChains;
  } else if (nChains == 2) {
    if (inside(table[1], table[0])) {
      emit(table[0]);
      emit(table[1]);
      EndPolygon(out);
      result = 1;
    } else {
      emit(table[0]);
      EndPolygon(out);
      emit(table[1]);
      EndPolygon(out);
      result = 2;
    }
  } else {
    // Without arcs only the chains whose boxes start within m's box along x can lie inside m: they
    // are found in the chains sorted by the left of their boxes, so that many side-by-side pieces
    // (a comb cut across its teeth) are not each tested against all the others.
    std::vector<int32_t> byLeft(static_cast<size_t>(nChains));
    for (int32_t k = 0; k < nChains; k++) byLeft[static_cast<size_t>(k)] = k;
    std::sort(byLeft.begin(), byLeft.end(), [&](int32_t a, int32_t b) { return table[a].box.xMin < table[b].box.xMin; });
    for (int32_t m = 0; m < nChains; m++) {
      if (table[m].parent != -1) continue;
      size_t from = 0, to = byLeft.size();
      if (nArcs == 0) {
        const double lo = table[m].box.xMin - 1e-9, hi = table[m].box.xMax + 1e-9;
        from = static_cast<size_t>(std::lower_bound(byLeft.begin(), byLeft.end(), lo, [&](int32_t k, double x) {
                                     return table[k].box.xMin < x;
                                   }) - byLeft.begin());
        to = from;
        while (to < byLeft.size() && table[byLeft[to]].box.xMin <= hi) to++;
      }
      for (size_t i = from; i < to; i++) {
        const int32_t v = byLeft[i];
        if (v == m || table[v].parent != -1) continue;
        if (inside(table[v], table[m])) table[v].parent = m;
      }
    }
    // Nesting is one level deep: a chain that holds holes is an outline itself.
    for (int32_t k = 0; k < nChains; k++) {
      if (table[k].parent >= 0) table[table[k].parent].parent = -1;
    }
    // Each outline's holes in the order of the list, linked so that emitting them is linear.
    std::vector<int32_t> firstHole(static_cast<size_t>(nChains), -1), nextHole(static_cast<size_t>(nChains), -1);
    for (int32_t v = nChains - 1; v >= 0; v--) {
      const int32_t m = table[v].parent;
      if (m < 0) continue;
      nextHole[static_cast<size_t>(v)] = firstHole[static_cast<size_t>(m)];
      firstHole[static_cast<size_t>(m)] = v;
    }
    result = 0;
    for (int32_t m = 0; m < nChains; m++) {
      if (table[m].parent != -1) continue;
      emit(table[m]);
      table[m].parent = -2;
      for (int32_t v = firstHole[static_cast<size_t>(m)]; v >= 0; v = nextHole[static_cast<size_t>(v)]) emit(table[v]);
      EndPolygon(out);
      result++;
    }
  }
  DisposeBlock(reinterpret_cast<tb::Ptr>(table));
  return result;
}

namespace {

// Removes n points starting at index from: later points, both maps and arcs move down, arcs that began
// at removed points go, later contour ends are lowered.
void RemovePoints(PolyOut* p, int32_t from, int32_t n) {
  int32_t tail = p->nPoints - (from + n - 1);
  if (tail > 0) {
    std::memmove(&p->coords[from], &p->coords[from + n], tail * sizeof(Coord));
    if (p->edgeMap != nullptr) std::memmove(&p->edgeMap[from], &p->edgeMap[from + n], tail * sizeof(int32_t));
    if (p->vertexMap != nullptr) std::memmove(&p->vertexMap[from], &p->vertexMap[from + n], tail * sizeof(int32_t));
  }
  p->nPoints -= n;
  int32_t kept = 0;
  for (int32_t k = 0; k < p->nArcs; k++) {
    PolyArc arc = p->arcs[k];
    if (arc.begInd >= from && arc.begInd < from + n) continue;
    if (arc.begInd >= from + n) {
      arc.begInd -= n;
      arc.endInd = arc.begInd + 1;
    }
    p->arcs[kept++] = arc;
  }
  p->nArcs = kept;
  for (int32_t c = 1; c <= p->nContours; c++) {
    if (p->contourEnds[c] >= from + n) {
      p->contourEnds[c] -= n;
    } else if (p->contourEnds[c] >= from) {
      p->contourEnds[c] = from - 1;
    }
  }
}

void RemoveContour(PolyOut* p, int32_t c) {
  int32_t first = p->contourEnds[c - 1] + 1, end = p->contourEnds[c];
  if (end >= first) RemovePoints(p, first, end - first + 1);
  for (int32_t k = c; k < p->nContours; k++) p->contourEnds[k] = p->contourEnds[k + 1];
  p->nContours--;
  for (int32_t k = 1; k <= p->nPolys; k++) {
    if (p->polyEnds[k] >= c) p->polyEnds[k]--;
  }
}

bool SamePointEps(const Coord& a, const Coord& b) {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) < kAreaEps;
}

}  // namespace

void CleanCutPolys(PolyOut* p) {
  for (int32_t poly = p->nPolys; poly >= 1; poly--) {
    for (int32_t c = p->polyEnds[poly]; c > p->polyEnds[poly - 1]; c--) {
      int32_t i = p->contourEnds[c - 1] + 1;
      while (i < p->contourEnds[c]) {
        if (SamePointEps(p->coords[i], p->coords[i + 1])) {
          RemovePoints(p, i, 1);
        } else {
          i++;
        }
      }
      int32_t first = p->contourEnds[c - 1] + 1, end = p->contourEnds[c];
      int32_t entries = end - first + 1;
      bool keep = entries >= 4;
      if (entries == 3) {
        keep = FindPolyArc(p->nArcs, p->arcs, first) >= 0 || FindPolyArc(p->nArcs, p->arcs, first + 1) >= 0;
      }
      if (!keep) RemoveContour(p, c);
    }
    if (p->polyEnds[poly] == p->polyEnds[poly - 1]) {
      for (int32_t k = poly; k < p->nPolys; k++) p->polyEnds[k] = p->polyEnds[k + 1];
      p->nPolys--;
    }
  }
}
