// Collinear edge pieces for vector output (see edge_pieces.h).
#include "views3d/edge_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/user_break.h"
#include "geom/view_clipping.h"
#include "platform/toolbox/memory.h"

namespace {

// Turns the edges of one body into output lines, each carrying a list of visible parameter
// intervals. EpPiecesToProc reads the body's run, marks the near bodies through a grid of boxes,
// loads their vertices and edges, then lets AddPiece join or cut the interval list before the sink
// gets the line. The edge mask carries the result from body to body: an edge joined into one line
// is skipped when its own turn comes. NewEdgeMask must therefore come before the first body and
// FreeEdgeMask after the last. The mask, grid, near list and work buffers are file-wide, so one
// drawing pass can run at a time.
constexpr double kEpEps = 0.00001;
constexpr int16_t kEpFail = -1111;
constexpr uint16_t kEpBodyOut = 0x8000 | 0x4000 | 0x0800;
constexpr uint16_t kEpEdgeHidden = 0x0001;
constexpr uint16_t kEpEdgeShadow = 0x2000;
constexpr uint16_t kEpViewPen1 = 0x0008;
constexpr uint16_t kEpViewSoftEdges = 0x0010;

// ---- Edge mask ----
tb::Handle gEdgeMask = nullptr;
// Highest valid index, inclusive; -1 while there is no mask.
int32_t gEdgeMaskN = -1;

// Index 13 sets bit 5 of byte 1. Without a mask, or outside 0..gEdgeMaskN, the call does nothing.
void EpMarkEdge(int32_t index) {
  if (gEdgeMask == nullptr || index < 0 || index > gEdgeMaskN) return;
  (*gEdgeMask)[index >> 3] = static_cast<char>((*gEdgeMask)[index >> 3] | (1 << (index & 7)));
}

// ---- Near bodies: a grid of the drawn bodies' plan boxes, made once per edge mask ----
struct EpBox {
  double x0, y0, z0, x1, y1, z1;
};
// Selects the box source and the filters in EpBodyBox. It is part of the grid's key, so a grid
// made for one kind is not reused for another.
enum EpIndexKind : int { kEpIndexNone = -1, kEpIndexView = 0, kEpIndexHidden = 1, kEpIndexElev = 2 };

struct EpGrid {
  int kind = kEpIndexNone;
  int32_t bodies = 0;
  const void* model = nullptr;  // the model and its processing pass the grid was made for
  int32_t pass = -1;
  std::vector<EpBox> boxes;    // per body 1..n
  std::vector<uint8_t> drawn;  // per body: passes the near-body filters
  double gx0 = 0, gy0 = 0, cell = 1;
  int32_t nx = 0, ny = 0;
  std::vector<int32_t> cellStart;  // nx * ny + 1 offsets into cellBodies
  std::vector<int32_t> cellBodies;
  std::vector<int32_t> big;    // bodies over too many cells: tried for every body
  std::vector<int32_t> stamp;  // per body: the query that saw it last
  // Raised before each search. Stamps start at 0 and the first search is number 1, so a new grid
  // has no body that looks already seen.
  int32_t query = 0;
};
EpGrid gEpGrid;
std::vector<int32_t> gNearList;
// One byte per body (index 1..n): 1 when its view box comes near the box of the body being drawn.
std::vector<uint8_t> NearBodies;
std::vector<uint8_t> gOnLine;

// A body covering 8 by 8 cells is still entered in each of them; one covering 9 by 8 goes to the
// big list, which keeps cellBodies from swelling.
constexpr int32_t kEpBigCells = 64;

// The box and the near-body filters of body j for an index kind.
bool EpBodyBox(int kind, int32_t j, EpBox* box) {
  ModelBody* bp = nullptr;
  const ModelBody b = *GetCurBody(&bp, j);
  if ((b.status & kEpBodyOut) != 0 || b.edgeFirst < 1 || b.edgeLast < b.edgeFirst) return false;
  // The front elevation has y = -z and the model's y as depth. Negating swaps the limits: a body
  // with z from 0 to 3 gets y from -3 to 0, so box[5] gives the lower bound.
  if (kind == kEpIndexElev) {
    *box = EpBox{b.box[0], -b.box[5], b.box[1], b.box[3], -b.box[2], b.box[4]};
    return true;
  }
  m3d::UBodyRec* up = nullptr;
  const m3d::UBodyRec u = *m3d::GetUBody(&up, j);
  if ((u.status & m3d::kUBodyNoView) != 0) return false;
  if (kind == kEpIndexHidden && (u.hEdgeFirst < 1 || u.hEdgeLast < u.hEdgeFirst)) return false;
  *box = EpBox{u.box[0], u.box[1], u.box[2], u.box[3], u.box[4], u.box[5]};
  return true;
}

// Positions beyond the grid fall into its border cells, for stored boxes and searches alike, so
// both still meet there. The clamp comes before the cast because converting an out-of-range double
// to an integer is undefined. Needs nx of at least 1.
int32_t EpCellX(double x) {
  const double c = std::floor((x - gEpGrid.gx0) / gEpGrid.cell);
  return static_cast<int32_t>(std::clamp(c, 0.0, static_cast<double>(gEpGrid.nx - 1)));
}
int32_t EpCellY(double y) {
  const double c = std::floor((y - gEpGrid.gy0) / gEpGrid.cell);
  return static_cast<int32_t>(std::clamp(c, 0.0, static_cast<double>(gEpGrid.ny - 1)));
}

// Keeps the present grid while kind, body count, model and pass all match; otherwise builds a new
// one. The view kinds read both the model and the view body arrays, so they take the smaller
// count.
bool EpBuildGrid(int kind) {
  EpGrid& g = gEpGrid;
  const int32_t n = kind == kEpIndexElev ? GetCurBodyNum() : std::min(GetCurBodyNum(), m3d::GetUBodyNum());
  const void* model = m3d::CurModel();
  const int32_t pass = m3d::GetPassCounter();
  if (g.kind == kind && g.bodies == n && g.model == model && g.pass == pass) return true;
  g = EpGrid{};
  g.bodies = n;
  g.model = model;
  g.pass = pass;
  // Bodies are numbered from 1, so element 0 stays unused in the per-body arrays.
  g.boxes.assign(static_cast<size_t>(n) + 1, EpBox{});
  g.drawn.assign(static_cast<size_t>(n) + 1, 0);
  g.stamp.assign(static_cast<size_t>(n) + 1, 0);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, span = 0;
  int32_t count = 0;
  for (int32_t j = 1; j <= n; ++j) {
    EpBox b{};
    if (!EpBodyBox(kind, j, &b)) continue;
    // A NaN or infinite bound would spoil the extents and the cell size for every body, so such a
    // body keeps drawn at 0 and enters no cell.
    if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1)) continue;
    g.boxes[static_cast<size_t>(j)] = b;
    g.drawn[static_cast<size_t>(j)] = 1;
    if (count == 0) {
      x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1;
    } else {
      x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0), x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
    }
    span += std::max(b.x1 - b.x0, b.y1 - b.y0);
    ++count;
  }
  // Cells about as large as the typical body, at most about four per body.
  const double w = std::max(x1 - x0, 1e-6), h = std::max(y1 - y0, 1e-6);
  double cell = count > 0 ? std::max(span / count, 1e-6) : 1.0;
  const double maxCells = 4.0 * std::max(count, 1);
  // Four bodies of side 2 spread over 10 by 10 would take 25 cells of size 2, above the cap of 16,
  // so the cell grows to sqrt(100 / 16) = 2.5. Rounding up below may add a few cells beyond the
  // cap.
  if ((w / cell) * (h / cell) > maxCells) cell = std::sqrt(w * h / maxCells);
  g.gx0 = x0 - kEpEps;
  g.gy0 = y0 - kEpEps;
  g.cell = cell;
  // The limit of 65536 keeps the cast in range. If it takes effect, whatever lies further out
  // shares the last cell, which costs time but loses no body.
  g.nx = static_cast<int32_t>(std::min(std::ceil((w + 2 * kEpEps) / cell), 65536.0)) + 1;
  g.ny = static_cast<int32_t>(std::min(std::ceil((h + 2 * kEpEps) / cell), 65536.0)) + 1;
  const size_t cells = static_cast<size_t>(g.nx) * static_cast<size_t>(g.ny);
  g.cellStart.assign(cells + 1, 0);
  // Two passes: count, then fill.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int32_t> fillAt;
    if (pass == 1) {
      // The first pass counted cell c in cellStart[c + 1]. Summing turns counts 2, 0, 3 into
      // offsets 0, 2, 2, 5, so the bodies of cell c stand from cellStart[c] up to, but not
      // including, cellStart[c + 1].
      for (size_t c = 0; c < cells; ++c) g.cellStart[c + 1] += g.cellStart[c];
      g.cellBodies.assign(static_cast<size_t>(g.cellStart[cells]), 0);
      // Separate write positions, one per cell, because cellStart must keep the offsets for the
      // searches.
      fillAt.assign(g.cellStart.begin(), g.cellStart.end() - 1);
    }
    for (int32_t j = 1; j <= n; ++j) {
      if (g.drawn[static_cast<size_t>(j)] == 0) continue;
      const EpBox& b = g.boxes[static_cast<size_t>(j)];
      const int32_t cx0 = EpCellX(b.x0), cx1 = EpCellX(b.x1), cy0 = EpCellY(b.y0), cy1 = EpCellY(b.y1);
      // Both passes must leave out the same bodies, or the fill would overrun the counted space.
      // The list of big bodies is written in the first pass alone, so that none is entered twice.
      if (static_cast<int64_t>(cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kEpBigCells) {
        if (pass == 0) g.big.push_back(j);
        continue;
      }
      for (int32_t cy = cy0; cy <= cy1; ++cy) {
        for (int32_t cx = cx0; cx <= cx1; ++cx) {
          const size_t c = static_cast<size_t>(cy) * static_cast<size_t>(g.nx) + static_cast<size_t>(cx);
          if (pass == 0) {
            ++g.cellStart[c + 1];
          } else {
            g.cellBodies[static_cast<size_t>(fillAt[c]++)] = j;
          }
        }
      }
    }
  }
  // Set last: if memory runs out during the build, kind is still kEpIndexNone and the half-made
  // grid cannot match a later request.
  g.kind = kind;
  return true;
}

// The argument order matters with withZ, as only bodies ending below a are dropped: with a.z0 = 5
// a box with z1 = 3 fails, while one far above a passes.
bool EpNearTo(const EpBox& a, const EpBox& b, bool withZ) {
  if (b.x0 - kEpEps > a.x1 || b.x1 + kEpEps < a.x0) return false;
  if (b.y0 - kEpEps > a.y1 || b.y1 + kEpEps < a.y0) return false;
  return !withZ || b.z1 + kEpEps >= a.z0;
}

// Collects the near bodies in gNearList and flags them in NearBodies. The old flags are cleared
// through the old list, so the cost follows the size of the last result, not the number of bodies.
// A body that fails its own filters gives an empty list and still returns true.
bool EpMarkNear(int kind, int32_t body, int32_t from, int32_t last, bool withZ) {
  for (int32_t j : gNearList) {
    if (j >= 0 && static_cast<size_t>(j) < NearBodies.size()) NearBodies[static_cast<size_t>(j)] = 0;
  }
  gNearList.clear();
  EpBox b{};
  if (!EpBodyBox(kind, body, &b)) return true;
  EpBuildGrid(kind);
  EpGrid& g = gEpGrid;
  // The stamps and boxes reach only to g.bodies, so a larger last must not get through.
  last = std::min(last, g.bodies);
  if (NearBodies.size() < static_cast<size_t>(g.bodies) + 1) NearBodies.assign(static_cast<size_t>(g.bodies) + 1, 0);
  // A body entered in several cells is met several times; the new number lets consider() test it
  // once per search.
  const int32_t q = ++g.query;
  auto consider = [&](int32_t j) {
    if (j < from || j > last || g.stamp[static_cast<size_t>(j)] == q) return;
    g.stamp[static_cast<size_t>(j)] = q;
    if (EpNearTo(b, g.boxes[static_cast<size_t>(j)], withZ)) gNearList.push_back(j);
  };
  if (g.nx > 0 && g.ny > 0) {
    // Widened by the same tolerance EpNearTo uses, so a neighbour just across a cell border is
    // still found.
    const int32_t cx0 = EpCellX(b.x0 - kEpEps), cx1 = EpCellX(b.x1 + kEpEps);
    const int32_t cy0 = EpCellY(b.y0 - kEpEps), cy1 = EpCellY(b.y1 + kEpEps);
    for (int32_t cy = cy0; cy <= cy1; ++cy) {
      for (int32_t cx = cx0; cx <= cx1; ++cx) {
        const size_t c = static_cast<size_t>(cy) * static_cast<size_t>(g.nx) + static_cast<size_t>(cx);
        for (int32_t i = g.cellStart[c]; i < g.cellStart[c + 1]; ++i) consider(g.cellBodies[static_cast<size_t>(i)]);
      }
    }
  }
  for (int32_t j : g.big) consider(j);
  // Cells and the big list deliver bodies in grid order. Sorting gives the ascending order
  // GetNearBodies promises and makes joining independent of the cell layout.
  std::sort(gNearList.begin(), gNearList.end());
  for (int32_t j : gNearList) NearBodies[static_cast<size_t>(j)] = 1;
  return true;
}

void EpDropGrid() {
  gEpGrid = EpGrid{};
  gNearList.clear();
  NearBodies.clear();
}

}  // namespace

// ---- Edge mask ----

int16_t NewEdgeMask(int32_t n) {
  // Also drops the grid, so each new mask starts with freshly read boxes. If the allocation below
  // fails, the state stays that of no mask.
  FreeEdgeMask();
  if (n < 0) return kEpFail;
  // Indices 0..n need n + 1 bits: n = 7 gives 2 bytes, one to spare, and n = 8 gives the 2 it
  // needs.
  gEdgeMask = tb::NewHandleClear(static_cast<tb::Size>((n + 1) / 8 + 1));
  if (gEdgeMask == nullptr) return kEpFail;
  gEdgeMaskN = n;
  return 0;
}

void FreeEdgeMask() {
  if (gEdgeMask != nullptr) tb::DisposeHandle(gEdgeMask);
  gEdgeMask = nullptr;
  gEdgeMaskN = -1;
  EpDropGrid();
}

// Without a mask, or for an index outside it, the answer is false, so the edge counts as not yet
// output.
bool EdgeMasked(int32_t index) {
  if (gEdgeMask == nullptr || index < 0 || index > gEdgeMaskN) return false;
  return ((*gEdgeMask)[index >> 3] & (1 << (index & 7))) != 0;
}

// ---- Near bodies ----

namespace {

// The grid and the lists are standard containers: a memory shortage while they grow leaves no
// near bodies (the body is then not drawn in pieces) instead of ending the program.
bool EpMarkNearSafe(int kind, int32_t body, int32_t from, int32_t last, bool withZ) {
  try {
    return EpMarkNear(kind, body, from, last, withZ);
  } catch (const std::bad_alloc&) {
    // The lists may be half filled at this point; emptying them makes the next call build
    // everything again.
    EpDropGrid();
    return false;
  }
}

}  // namespace

bool MarkNearBodiesXY(bool hiddenLine, int32_t body, int32_t last) {
  return EpMarkNearSafe(hiddenLine ? kEpIndexHidden : kEpIndexView, body, body, last, false);
}

bool MarkNearBodiesXYZ(bool hiddenLine, int32_t body, int32_t last) {
  return EpMarkNearSafe(hiddenLine ? kEpIndexHidden : kEpIndexView, body, 1, last, true);
}

bool MarkNearBodiesElev(int32_t body, int32_t last) { return EpMarkNearSafe(kEpIndexElev, body, body, last, false); }

// Refers to the shared list itself, so the next mark call or FreeEdgeMask changes what the caller
// holds.
const std::vector<int32_t>& GetNearBodies() { return gNearList; }

bool IsNearBody(int32_t j) {
  return j >= 0 && static_cast<size_t>(j) < NearBodies.size() && NearBodies[static_cast<size_t>(j)] != 0;
}

// ---- Piece lists ----

void StartPieceList(int16_t pen, PieceList* list) {
  list->pen = pen;
  list->tBeg.assign(1, 0.0);
  list->tEnd.assign(1, 1.0);
}

// The ends may come in either order and may lie outside 0..1, so joining can lengthen the line:
// [0, 1] with 1..1.5 of the same pen becomes [0, 1.5]. Both branches keep the stretches sorted and
// tBeg and tEnd equally long.
bool AddPiece(int16_t pen, PieceList* list, bool merge, double t1, double t2, bool* merged) {
  const double lo = std::min(t1, t2), hi = std::max(t1, t2);
  std::vector<double>& b = list->tBeg;
  std::vector<double>& e = list->tEnd;
  if (pen == list->pen && merge) {
    *merged = true;
    // Every stretch that overlaps or touches [lo, hi] within eps joins it.
    size_t first = 0;
    while (first < b.size() && e[first] < lo - kEpEps) ++first;
    // The stretches first..end-1 are those that meet the new one. When there are none, first is
    // the place that keeps the list sorted.
    size_t end = first;
    while (end < b.size() && b[end] <= hi + kEpEps) ++end;
    if (end == first) {
      if (static_cast<int16_t>(b.size()) >= kMaxJoinedPieces) {
        *merged = false;
        // The list is full. With *merged false the caller leaves the edge unmarked, so it can
        // still go out as its own line.
        return false;
      }
      b.insert(b.begin() + static_cast<ptrdiff_t>(first), lo);
      e.insert(e.begin() + static_cast<ptrdiff_t>(first), hi);
      return false;
    }
    // Adding 0.5..2.5 to [0, 1] and [2, 3] spans both: the result is [0, 3], held in the first
    // slot, and the rest of the run is erased.
    const double nb = std::min(lo, b[first]), ne = std::max(hi, e[end - 1]);
    b[first] = nb;
    e[first] = ne;
    b.erase(b.begin() + static_cast<ptrdiff_t>(first) + 1, b.begin() + static_cast<ptrdiff_t>(end));
    e.erase(e.begin() + static_cast<ptrdiff_t>(first) + 1, e.begin() + static_cast<ptrdiff_t>(end));
    return false;
  }
  *merged = false;
  if (b.empty()) return true;
  // The tolerance keeps slivers at the two outer ends, shorter than 0.00001, from surviving as
  // stretches.
  if (lo <= b.front() + kEpEps && hi >= e.back() - kEpEps) return true;
  // Cut [lo, hi] out: stretches inside go, those reaching in are shortened, one holding it splits.
  for (size_t i = 0; i < b.size();) {
    if (e[i] <= lo || b[i] >= hi) {
      ++i;
      continue;
    }
    // Cutting 0.3..0.6 out of [0, 1] leaves [0, 0.3] and [0.6, 1]. The index moves past both
    // halves, as the right one begins at hi.
    if (b[i] < lo && e[i] > hi) {
      b.insert(b.begin() + static_cast<ptrdiff_t>(i) + 1, hi);
      // The old end has to be copied to the right half before e[i] is shortened to lo.
      e.insert(e.begin() + static_cast<ptrdiff_t>(i) + 1, e[i]);
      e[i] = lo;
      i += 2;
    } else if (b[i] < lo) {
      e[i] = lo;
      ++i;
    } else if (e[i] > hi) {
      b[i] = hi;
      ++i;
    } else {
      // The index stays, because the next stretch has moved into this place.
      b.erase(b.begin() + static_cast<ptrdiff_t>(i));
      e.erase(e.begin() + static_cast<ptrdiff_t>(i));
    }
  }
  return b.empty();
}

// ---- The drawers ----

namespace {

struct EpVert {
  double x, y, z;
};

// One path of the drawing pass: where the lines of a body, their vertices and mask bits are.
struct EpPath {
  bool hidden;     // hEdge/hVert, else the model's edges through uVert
  bool elevation;  // wireframe path: model vertices in the front elevation
  bool shadow;
  uint16_t viewFlags;
};

struct EpEdge {
  int32_t index;  // hEdge index, or the current Edge index
  int32_t mask;   // its bit in the edge mask
  uint16_t status;
  int16_t penWord;
  int32_t v1, v2;  // vertex offsets within the body's vertex run
  int32_t tag;     // hidden-line source tag
};

// The defaults describe an empty run, which is what EpRunOf returns for a body that its path
// cannot draw. Callers must test ok before using the ranges.
struct EpBodyRun {
  int32_t edgeFirst = 0, edgeLast = -1;
  int32_t vertFirst = 0, vertLast = -1;  // uVert/hVert indices, or the current Vert indices in elevation
  int32_t edgeMaskOffset = 0;
  int32_t modelVertBase = 0;  // the body's first vertex (wireframe path)
  double midDepth = 0.0;
  bool ok = false;
};

// Picks the arrays for the path: hEdge and hVert for hidden lines, model edges with model vertices
// in elevation, model edges with projected vertices otherwise. The upper ends are limited to the
// entries in use, which can leave a run empty.
EpBodyRun EpRunOf(const EpPath& p, int32_t j) {
  EpBodyRun r;
  ModelBody* bp = nullptr;
  const ModelBody b = *GetCurBody(&bp, j);
  m3d::UBodyRec* up = nullptr;
  const m3d::UBodyRec u = *m3d::GetUBody(&up, j);
  if (p.hidden) {
    if ((u.status & m3d::kUBodyNoView) != 0 || u.hEdgeFirst < 1 || u.hEdgeLast < u.hEdgeFirst) return r;
    r.edgeFirst = u.hEdgeFirst;
    r.edgeLast = std::min(u.hEdgeLast, m3d::GetHEdgeNum());
    r.vertFirst = u.hVertFirst;
    r.vertLast = std::min(u.hVertLast, m3d::GetHVertNum());
    r.midDepth = (static_cast<double>(u.box[2]) + u.box[5]) / 2;
  } else {
    if (b.edgeFirst < 1 || b.edgeLast < b.edgeFirst || b.vertFirst < 1 || b.vertLast < b.vertFirst) return r;
    r.edgeFirst = b.edgeFirst;
    r.edgeLast = std::min(b.edgeLast, GetCurEdgeNum());
    r.modelVertBase = b.vertFirst;
    if (p.elevation) {
      r.vertFirst = b.vertFirst;
      r.vertLast = std::min(b.vertLast, GetCurVertNum());
      // Without view data the offset stays 0 and the model's own edge index serves as the mask
      // index.
      if ((u.status & m3d::kUBodyNoView) == 0 && j <= m3d::GetUBodyNum()) r.edgeMaskOffset = u.edgeOffset;
      r.midDepth = (static_cast<double>(b.box[1]) + b.box[4]) / 2;
    } else {
      if ((u.status & m3d::kUBodyNoView) != 0) return r;
      // Model vertex indices are shifted into the projected array: vertices 11..18 with vertOffset
      // 20 are found at 31..38.
      r.vertFirst = b.vertFirst + u.vertOffset;
      r.vertLast = std::min(b.vertLast + u.vertOffset, m3d::GetUVertNum());
      r.edgeMaskOffset = u.edgeOffset;
      r.midDepth = (static_cast<double>(u.box[2]) + u.box[5]) / 2;
    }
  }
  r.ok = r.edgeLast >= r.edgeFirst && r.vertLast >= r.vertFirst;
  return r;
}

EpEdge EpEdgeOf(const EpPath& p, const EpBodyRun& r, int32_t index) {
  EpEdge e{};
  e.index = index;
  if (p.hidden) {
    m3d::HEdge* hp = nullptr;
    const m3d::HEdge h = *m3d::GetHEdge(&hp, index);
    e.mask = index;
    e.status = h.status;
    e.penWord = h.pen;
    // Hidden-line edges hold indices into the whole hVert array, so the start of the run is taken
    // off. Model edges below are already counted from the body's first vertex.
    e.v1 = h.v1 - r.vertFirst;
    e.v2 = h.v2 - r.vertFirst;
    e.tag = h.tag;
    return e;
  }
  ModelEdge* ep = nullptr;
  const ModelEdge m = *GetCurEdge(&ep, index);
  e.mask = index + r.edgeMaskOffset;
  e.status = m.status;
  e.penWord = m.color;
  e.v1 = m.v1;
  e.v2 = m.v2;
  e.tag = index;
  return e;
}

// The offset must lie within the run; EpEdgeShown checks this for an edge's ends before they are
// read here.
EpVert EpVertOf(const EpPath& p, const EpBodyRun& r, int32_t offset) {
  const int32_t i = r.vertFirst + offset;
  if (p.hidden) {
    m3d::HVert* hp = nullptr;
    const m3d::HVert* v = m3d::GetHVert(&hp, i);
    return EpVert{v->x, v->y, v->z};
  }
  // The same turn as in EpBodyBox: y is the negated model z, and depth is the model y.
  if (p.elevation) {
    ModelVert* vp = nullptr;
    const ModelVert* v = GetCurVert(&vp, i);
    return EpVert{v->x, -v->z, v->y};
  }
  m3d::UVertRec* up = nullptr;
  const m3d::UVertRec* v = m3d::GetUVert(&up, i);
  return EpVert{v->x, v->y, v->z};
}

// Whether the line of edge e is drawn at all (filters of the drawers, not the pen filter).
bool EpEdgeShown(const EpPath& p, const EpEdge& e, const EpBodyRun& r) {
  if (EdgeMasked(e.mask) || (e.status & kEpEdgeHidden) != 0) return false;
  const int32_t n = r.vertLast - r.vertFirst;
  if (e.v1 < 0 || e.v2 < 0 || e.v1 > n || e.v2 > n) return false;
  // Bit 0x2 of the projected edge's word hides it unless the view shows soft edges. That word
  // belongs to the projected path, so elevation and hidden lines skip the test.
  if (!p.hidden && !p.elevation && (p.viewFlags & kEpViewSoftEdges) == 0) {
    int16_t* w = nullptr;
    if ((*m3d::GetUEdge(&w, e.mask) & 0x2) != 0) return false;
  }
  return true;
}

// The view's single-pen flag wins over everything, then a shadow contour when shadow is on, then
// the edge's own pen.
int16_t EpPenOf(const EpPath& p, const EpEdge& e) {
  if ((p.viewFlags & kEpViewPen1) != 0) return 1;
  if (p.hidden) {
    if (p.shadow && (e.penWord & m3d::kHEdgeShadowPen) != 0) return 1;
    // The shadow mark shares the word with the pen number and has to be removed, or pens would not
    // compare equal.
    return static_cast<int16_t>(e.penWord & ~m3d::kHEdgeShadowPen);
  }
  if (p.shadow && (e.status & kEpEdgeShadow) != 0) return 1;
  return e.penWord;
}

// Catches edges seen end-on, which shrink to a point and have no direction to measure parameters
// along.
bool EpTooShort(double x1, double y1, double x2, double y2) {
  return std::fabs(x2 - x1) <= kEpEps && std::fabs(y2 - y1) <= kEpEps;
}

PieceList gEpList;
// Tells EpPiecesSafe whether a begun body still owes its endBody call.
bool gEpBodyBegun = false;

// A near body's run, vertices and edges, read once per drawn body.
struct EpNearData {
  int32_t body = 0;
  EpBodyRun run;
  std::vector<EpVert> verts;
  std::vector<EpEdge> edges;  // the lines the drawers show, mask aside
  std::vector<int16_t> pens;
};
std::vector<EpNearData> gEpNear;
// Only the first gEpNearCount entries of gEpNear belong to the present body. The rest are kept so
// that their buffers can be reused.
size_t gEpNearCount = 0;

// edges and pens run in parallel, so an edge that is not shown is left out of both.
void EpLoadNear(const EpPath& p, int32_t j, const EpBodyRun& r, EpNearData* d) {
  d->body = j;
  d->run = r;
  const int32_t nv = r.vertLast - r.vertFirst + 1;
  d->verts.resize(static_cast<size_t>(nv));
  for (int32_t v = 0; v < nv; ++v) d->verts[static_cast<size_t>(v)] = EpVertOf(p, r, v);
  d->edges.clear();
  d->pens.clear();
  for (int32_t ki = r.edgeFirst; ki <= r.edgeLast; ++ki) {
    const EpEdge k = EpEdgeOf(p, r, ki);
    if (!EpEdgeShown(p, k, r)) continue;
    d->edges.push_back(k);
    d->pens.push_back(EpPenOf(p, k));
  }
}

void EpPiecesToProc(const EpPath& p, int32_t body, int32_t bodyCount, int16_t type, bool perBodyLayer, double xOff,
                    double yOff, const Box* clipBox, int16_t penFilter, const EdgePiecesSink& sink, bool section,
                    bool openings) {
  if (sink.pieces == nullptr || body < 1) return;
  // Every line would get pen 1, so a filter for a higher pen can match none.
  if ((p.viewFlags & kEpViewPen1) != 0 && penFilter > 1) return;
  const bool junction = type == m3d::kTypeNoBox;
  PieceBodyAttrs attrs{0, 0, -1, 0};
  bool haveAttrs = false;
  if (sink.bodyAttrs != nullptr && !junction) haveAttrs = sink.bodyAttrs(sink.ctx, body, &attrs);
  // Puts the defaults back in case the callback wrote to the record before it returned false.
  if (!haveAttrs) attrs = PieceBodyAttrs{0, 0, -1, 0};
  // The section rule applies to walls and the two other kinds only.
  if (haveAttrs && attrs.elemKind != 1 && attrs.elemKind != 6 && attrs.elemKind != 8) section = false;
  const EpBodyRun run = EpRunOf(p, body);
  if (!run.ok) return;
  const int32_t last = std::min(bodyCount, GetCurBodyNum());
  bool nearOk = false;
  if (p.elevation) {
    nearOk = MarkNearBodiesElev(body, last);
  } else if (p.hidden && p.shadow) {
    nearOk = MarkNearBodiesXYZ(true, body, last);
  } else {
    nearOk = MarkNearBodiesXY(p.hidden, body, last);
  }
  // Leaves before beginBody, so no endBody is due.
  if (!nearOk) return;
  // The compared bodies, in ascending order, with what is read of them.
  gEpNearCount = 0;
  for (int32_t j : GetNearBodies()) {
    // Without per-body layers, only this body and later ones take part. With them, earlier bodies
    // may cut the line too, though the list holds such bodies only after MarkNearBodiesXYZ.
    if (j < (perBodyLayer ? 1 : body)) continue;
    const EpBodyRun jr = j == body ? run : EpRunOf(p, j);
    if (!jr.ok) continue;
    if (gEpNear.size() <= gEpNearCount) gEpNear.emplace_back();
    EpLoadNear(p, j, jr, &gEpNear[gEpNearCount++]);
  }
  if (sink.beginBody != nullptr) sink.beginBody(sink.ctx, body, haveAttrs ? &attrs : nullptr, section, openings);
  gEpBodyBegun = true;
  const int16_t baseLayer = perBodyLayer && haveAttrs ? attrs.layer : 0;
  for (int32_t ei = run.edgeFirst; ei <= run.edgeLast; ++ei) {
    if (CheckInterrupt(false)) break;
    const EpEdge e = EpEdgeOf(p, run, ei);
    if (!EpEdgeShown(p, e, run)) continue;
    int32_t elemId = haveAttrs ? attrs.elemId : -1;
    if (sink.edgeRule != nullptr &&
        !sink.edgeRule(sink.ctx, body, p.hidden ? e.tag : e.index, section, openings, &elemId)) {
      continue;
    }
    const int16_t pen = EpPenOf(p, e);
    // Tested on the line alone. Edges of other pens stay in the near data, so they still cut the
    // lines that pass the filter.
    if (penFilter > 0 && pen != penFilter) continue;
    int16_t layer = baseLayer;
    // A junction body has no record of its own, so the layer comes from the record each edge
    // names; the tag's sign is dropped, so -5 and 5 both name record 5.
    if (p.hidden && junction && perBodyLayer && sink.bodyAttrs != nullptr && e.tag != 1) {
      PieceBodyAttrs rec{};
      if (sink.bodyAttrs(sink.ctx, e.tag < 0 ? -e.tag : e.tag, &rec)) layer = rec.layer;
    }
    const EpVert a = EpVertOf(p, run, e.v1), b = EpVertOf(p, run, e.v2);
    double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    if (EpTooShort(x1, y1, x2, y2)) continue;
    // The ends are clipped in place, so 0..1 runs along the clipped part from here on. The depths
    // in a and b stay those of the whole edge.
    if (clipBox != nullptr && ClipSegToBox(clipBox, &x1, &y1, &x2, &y2)) continue;
    StartPieceList(pen, &gEpList);
    const double dx = x2 - x1, dy = y2 - y1;
    // The value tested below is distance times line length, hence the tolerance scaled by length.
    // For a line from (0, 0) to (10, 0), the point (3, 0.000005) gives 0.00005 against a tolerance
    // of 0.0001 and counts as on the line.
    const double c = dy * x1 - dx * y1;
    const double tol = std::hypot(dx, dy) * kEpEps;
    // Dividing by the larger component keeps the parameter accurate on steep and flat lines. With
    // x running from 2 to 6, a point at x = 5 gets 5/4 - 2/4 = 0.75.
    const bool byX = std::fabs(dy) < std::fabs(dx);
    auto param = [&](double x, double y) { return byX ? x / dx - x1 / dx : y / dy - y1 / dy; };
    bool nothingLeft = false;
    for (size_t n = 0; n < gEpNearCount && !nothingLeft; ++n) {
      if (CheckInterrupt(false)) break;
      const EpNearData& d = gEpNear[n];
      const int32_t j = d.body;
      // The vertices of j on the line.
      const size_t nv = d.verts.size();
      gOnLine.assign(nv, 0);
      bool any = false;
      for (size_t v = 0; v < nv; ++v) {
        const EpVert& q = d.verts[v];
        if (std::fabs(q.y * dx - q.x * dy + c) <= tol) {
          gOnLine[v] = 1;
          any = true;
        }
      }
      // The edge's own ends count as on the line whatever rounding, for instance after clipping,
      // made of them.
      if (j == body) {
        gOnLine[static_cast<size_t>(e.v1)] = 1;
        gOnLine[static_cast<size_t>(e.v2)] = 1;
        any = true;
      }
      if (!any) continue;
      for (size_t ki = 0; ki < d.edges.size(); ++ki) {
        const EpEdge& k = d.edges[ki];
        // In the body itself only the edges after the line's own.
        if (j == body && k.index <= ei) continue;
        // Asked again here, since lines output after the near data was loaded may have marked this
        // edge.
        if (EdgeMasked(k.mask)) continue;
        // With both ends on the line the whole edge lies on it; one end alone is merely a crossing
        // or a touch.
        if (gOnLine[static_cast<size_t>(k.v1)] == 0 || gOnLine[static_cast<size_t>(k.v2)] == 0) continue;
        const EpVert& ka = d.verts[static_cast<size_t>(k.v1)];
        const EpVert& kb = d.verts[static_cast<size_t>(k.v2)];
        double kx1 = ka.x, ky1 = ka.y, kx2 = kb.x, ky2 = kb.y;
        if (EpTooShort(kx1, ky1, kx2, ky2)) {
          EpMarkEdge(k.mask);
          continue;
        }
        if (perBodyLayer) {
          // Depth: a stretch wholly behind the line does not cut it; one wholly in front does.
          const double kLo = std::min(ka.z, kb.z), kHi = std::max(ka.z, kb.z);
          const double eLo = std::min(a.z, b.z), eHi = std::max(a.z, b.z);
          // Greater z is in front. A line at z 2..4 ignores a stretch at 0..1 and is cut by one at
          // 5..6. Where the ranges overlap, as with 3..5, the body with the greater middle depth
          // wins, and on a tie the higher body number; the body's own edges therefore cut.
          if (eLo > kHi) continue;
          if (!(eHi < kLo) && !(d.run.midDepth > run.midDepth || (d.run.midDepth == run.midDepth && j >= body))) {
            continue;
          }
        }
        if (clipBox != nullptr && ClipSegToBox(clipBox, &kx1, &ky1, &kx2, &ky2)) continue;
        bool merged = false;
        // With per-body layers nothing is joined, because one line can carry only one layer and
        // element id. A stretch of the same pen is then cut out as well.
        if (AddPiece(d.pens[ki], &gEpList, !perBodyLayer, param(kx1, ky1), param(kx2, ky2), &merged)) {
          nothingLeft = true;
          break;
        }
        // From now on this edge is skipped as a line of its own, in this body and in later ones.
        if (merged) EpMarkEdge(k.mask);
      }
    }
    if (nothingLeft) continue;
    const PieceLineAttrs line{pen, layer, elemId};
    // The offsets are added only here, so clipping and comparing work in the coordinates of the
    // view. A negative result ends the edge loop, but endBody below is still called.
    if (sink.pieces(sink.ctx, &line, gEpList.Count(), x1 + xOff, y1 + yOff, x2 + xOff, y2 + yOff, gEpList.tBeg.data(),
                    gEpList.tEnd.data()) < 0) {
      break;
    }
  }
  // Cleared before the call, so that a memory failure inside endBody does not make EpPiecesSafe
  // report the end twice.
  gEpBodyBegun = false;
  if (sink.endBody != nullptr) sink.endBody(sink.ctx, body);
}

// A memory shortage while the lists grow ends the body's output (its end still reported).
void EpPiecesSafe(const EpPath& p, int32_t body, int32_t bodyCount, int16_t type, bool perBodyLayer, double xOff,
                  double yOff, const Box* clipBox, int16_t penFilter, const EdgePiecesSink& sink, bool section,
                  bool openings) {
  gEpBodyBegun = false;
  try {
    EpPiecesToProc(p, body, bodyCount, type, perBodyLayer, xOff, yOff, clipBox, penFilter, sink, section, openings);
  } catch (const std::bad_alloc&) {
    // A failure before beginBody returned leaves the flag false, and the sink then gets no
    // unmatched end.
    if (gEpBodyBegun && sink.endBody != nullptr) sink.endBody(sink.ctx, body);
    gEpBodyBegun = false;
  }
}

}  // namespace

void HLinePiecesToProc(int32_t body, int32_t bodyCount, int16_t type, bool perBodyLayer, bool shadow, double xOff,
                       double yOff, const Box* clipBox, int16_t penFilter, const EdgePiecesSink& sink, bool section,
                       bool openings) {
  const EpPath p{true, false, shadow, GetView3DFlags()};
  EpPiecesSafe(p, body, bodyCount, type, perBodyLayer, xOff, yOff, clipBox, penFilter, sink, section, openings);
}

void WirePiecesToProc(int32_t body, int32_t bodyCount, int16_t type, bool perBodyLayer, bool shadow, double xOff,
                      double yOff, const Box* clipBox, int16_t penFilter, const EdgePiecesSink& sink, bool section,
                      bool openings, bool elevation) {
  const EpPath p{false, elevation, shadow, GetView3DFlags()};
  EpPiecesSafe(p, body, bodyCount, type, perBodyLayer, xOff, yOff, clipBox, penFilter, sink, section, openings);
}
