/*
 * Extends and checks the body under construction: it finds or appends vectors and edges, builds
 * polygons from signed edge numbers, ties polygons to edges, and turns and classifies the result.
 * Edge numbers are 1-based within the body, negative when walked backwards, and 0 separates
 * contours. Adders that compute a normal go from it to a new or shared vector, then the polygon
 * record, then the edges' references. Two cached tables speed the searches and must be forgotten
 * when entries change in place. Orientation and status read the edges' polygon references, so
 * linking comes first.
 */
#include "M/store/body_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "M/store/model_access.h"
#include "M/store/model_store.h"
#include "base/fail_code.h"
#include "geom/model_polygons.h"
#include "geom/planes_matrices.h"

namespace m3d {

namespace {

// Both the comparison tolerance and the cell width of the vector table. Components closer than
// this fall in the same or in neighbouring cells, which is why a lookup visits just one cell to
// either side; the two uses must stay equal.
constexpr double kVectTol = 1e-6;
// Below this many vectors a scan is as fast as the table.
constexpr int32_t kScanLimit = 32;

// Marks the body and yields the error code in one expression. AddTriangle3V and AddGeneralPgon
// refuse a marked body at once.
int32_t Fail(BodyCtx* ctx) {
  ctx->status |= kCtxFailed;
  return kFail;
}

// Returns a copy, so the coordinates stay usable whatever later array calls do to the pointer.
ModelVert Vert(int32_t ind) {
  ModelVert* v;
  return *GetVert(&v, ind);
}

ModelEdge Edge(int32_t ind) {
  ModelEdge* e;
  return *GetEdge(&e, ind);
}

bool Equal(const ModelVect& v, double x, double y, double z) {
  return std::fabs(v.x - x) < kVectTol && std::fabs(v.y - y) < kVectTol && std::fabs(v.z - z) < kVectTol;
}
bool Opposite(const ModelVect& v, double x, double y, double z) {
  return std::fabs(v.x + x) < kVectTol && std::fabs(v.y + y) < kVectTol && std::fabs(v.z + z) < kVectTol;
}

// ---- The vector table: quantised direction -> vector indexes in index order ----

int64_t Cell(double c) { return static_cast<int64_t>(std::floor(c / kVectTol)); }

// Different cells may share a key. That merely mixes their index lists, because FindVect compares
// the stored vector itself before it accepts a candidate.
uint64_t Key(int64_t a, int64_t b, int64_t c) {
  return static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(b) * 0xC2B2AE3D27D4EB4Full ^
         static_cast<uint64_t>(c) * 0x165667B19E3779F9ull;
}

// Describes one run of vectors, starting at first, in one array of one model. Indexes first to
// done have been entered, and each cell lists them in ascending order, which lets FindVect stop
// early.
struct VectTable {
  const Model3D* model = nullptr;
  const BigArray* arr = nullptr;
  int32_t first = 0;
  int32_t done = 0;  // last index entered
  std::unordered_map<uint64_t, std::vector<int32_t>> cells;
};
VectTable gVects[2];  // primary, current

BodyWalkPoll gWalkPoll = nullptr;

// True when the installed poll asks the walk to stop.
bool WalkStopped() { return gWalkPoll != nullptr && gWalkPoll(); }

// ---- The edge table: vertex pair -> edge indexes in index order ----

struct EdgeTable {
  const Model3D* model = nullptr;
  int32_t first = 0;
  int32_t done = 0;
  std::unordered_map<uint64_t, std::vector<int32_t>> pairs;
};
EdgeTable gEdges;

// The smaller vertex goes into the upper half, so both directions of an edge meet in one entry:
// (7, 3) and (3, 7) both become 3 above and 7 below. The direction is told apart afterwards from
// the edge itself.
uint64_t PairKey(int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  return static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 | static_cast<uint32_t>(b);
}

bool RefreshVects(VectTable* t, bool current, int32_t first) {
  BigArray* a = current ? CurArr(kArrVect) : PrimArr(kArrVect);
  if (a == nullptr) return false;
  // The table is kept while it still describes the same run and is emptied otherwise. An array
  // shorter than done has lost entries that the cells still list, so that also starts it afresh.
  if (t->model != CurModel() || t->arr != a || t->first != first || t->done > a->count) {
    t->cells.clear();
    t->model = CurModel();
    t->arr = a;
    t->first = first;
    t->done = first - 1;
  }
  try {
    // Enters just what was appended since the last call: with done at 140 and 150 vectors in the
    // array, 141 to 150 are read. Advancing done after each entry keeps it true to the cells.
    for (int32_t i = t->done + 1; i <= a->count; i++) {
      ModelVect* v;
      current ? GetCurVect(&v, i) : GetVect(&v, i);
      t->cells[Key(Cell(v->x), Cell(v->y), Cell(v->z))].push_back(i);
      t->done = i;
    }
  } catch (const std::bad_alloc&) {
    // Without a model the next call rebuilds from nothing, so a half-filled table is never
    // searched; the caller scans instead.
    t->model = nullptr;
    return false;
  }
  return true;
}

// The answer is a 1-based number relative to first, negative for an opposite vector. With first
// 101, a match at 104 gives 4, and an opposite one there gives 101 - 104 - 1 = -4. The lowest
// matching index wins, a rule the table search has to reproduce.
int32_t ScanVects(int32_t first, int32_t start, int32_t last, double x, double y, double z, bool current,
                  bool opposite) {
  for (int32_t i = start; i <= last; i++) {
    ModelVect* p;
    current ? GetCurVect(&p, i) : GetVect(&p, i);
    const ModelVect v = *p;
    if (Equal(v, x, y, z)) return i - first + 1;
    if (opposite && Opposite(v, x, y, z)) return first - i - 1;
  }
  return 0;
}

}  // namespace

// nullptr removes the poll, and the walks then run to their end. When the poll answers true,
// LinkEdgePgons, OrientBodyPgons and CalcBodyStatus stop walking and return in their normal way
// with what they have so far.
void SetBodyWalkPoll(BodyWalkPoll poll) { gWalkPoll = poll; }

// The tables notice a changed model, start or a shorter range, but not vectors or edge ends
// altered in place, nor entries dropped and refilled to the same count between two lookups. Call
// this after such a change.
void ForgetBodyIndexes() {
  for (VectTable& t : gVects) {
    t.cells.clear();
    t.model = nullptr;
  }
  gEdges.pairs.clear();
  gEdges.model = nullptr;
}

// The unit normal at corner b, as the cross product of the sides b to c and b to a. For a (0, 0,
// 0), b (1, 0, 0), c (1, 1, 0) it is (0, 0, 1): a counterclockwise turn points towards the viewer.
// The outputs stay untouched on failure.
int16_t CalcCornerNormal(int32_t a, int32_t b, int32_t c, double* x, double* y, double* z) {
  const ModelVert pa = Vert(a), pb = Vert(b), pc = Vert(c);
  double u[3] = {pc.x - pb.x, pc.y - pb.y, pc.z - pb.z};
  double v[3] = {pa.x - pb.x, pa.y - pb.y, pa.z - pb.z};
  const double lu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const double lv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // The limit is on squared lengths, so a side must measure at least 1e-10. The negated comparison
  // also refuses a NaN.
  if (!(lu >= 1e-20) || !(lv >= 1e-20)) return kFail;
  // Sides of very unequal length are evened out before the product is tested against its limit. A
  // positive factor does not turn the normal; with lu 100 and lv 1, v is multiplied by 10.
  if (lu > 10 * lv || lv > 10 * lu) {
    const double k = std::sqrt(lu / lv);
    for (double& c2 : v) c2 *= k;
  }
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double ln = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  if (!(ln >= 1e-20)) return kFail;
  const double l = std::sqrt(ln);
  *x = n[0] / l;
  *y = n[1] / l;
  *z = n[2] / l;
  return 0;
}

// The normal is Newell's sum over the whole first contour rather than the cross product at its first
// corner that gives one: a concave contour whose first corner is reflex would get a reversed normal.
int16_t CalcPolyNormal(int32_t vertFirst, int32_t edgeFirst, int32_t edgeCount, int32_t count, const int32_t* values,
                       double* x, double* y, double* z) {
  *x = 0;
  *y = 0;
  *z = 1;
  // The sum's length is twice the contour's area. A counterclockwise unit square at z = 0 collects
  // nz = 2 from its top edge, (1 - 0) * (1 + 1), and 0 from the other three, so the normal is (0,
  // 0, 1).
  double nx = 0, ny = 0, nz = 0;
  // Stops at the first separator, so holes, which run the other way or not, have no say in the
  // normal.
  for (int32_t i = 0; i < count && values[i] != 0; i++) {
    const int32_t e = std::abs(values[i]);
    if (e > edgeCount) return kFail;
    const ModelEdge edge = Edge(edgeFirst + e - 1);
    const int32_t from = values[i] > 0 ? edge.v1 : edge.v2, to = values[i] > 0 ? edge.v2 : edge.v1;
    if (from < 0 || to < 0) return kFail;
    const ModelVert p = Vert(vertFirst + from), q = Vert(vertFirst + to);
    nx += (p.y - q.y) * (p.z + q.z);
    ny += (p.z - q.z) * (p.x + q.x);
    nz += (p.x - q.x) * (p.y + q.y);
  }
  const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A contour without area is refused, and the outputs then keep the (0, 0, 1) set at the start.
  if (!(l > 1e-10)) return kFail;
  *x = nx / l;
  *y = ny / l;
  *z = nz / l;
  return 0;
}

namespace {

int32_t FindVect(int32_t first, int32_t start, int32_t last, double x, double y, double z, bool current,
                 bool opposite) {
  if (start > last || CurModel() == nullptr) return 0;
  VectTable& t = gVects[current ? 1 : 0];
  // The table serves searches that begin at first; its lists would offer earlier indexes to one
  // that starts later. With first 1, a last of 32 is still scanned and 33 uses the table. Failing
  // memory also leads to the scan, which gives the same answer.
  if (start != first || last - start < kScanLimit || !RefreshVects(&t, current, first)) {
    return ScanVects(first, start, last, x, y, z, current, opposite);
  }
  // Candidates lie in the cells next to the vector's own and to its negation's; the smallest index
  // that really is equal or opposite is the one a scan would meet first.
  int32_t best = 0, result = 0;
  // The second round, with sign -1, looks around the negated vector, where opposite ones are
  // stored. Without opposite the loop ends after the first round.
  for (int sign = 1; sign >= (opposite ? -1 : 1); sign -= 2) {
    const int64_t cx = Cell(sign * x), cy = Cell(sign * y), cz = Cell(sign * z);
    for (int64_t dx = -1; dx <= 1; dx++) {
      for (int64_t dy = -1; dy <= 1; dy++) {
        for (int64_t dz = -1; dz <= 1; dz++) {
          auto it = t.cells.find(Key(cx + dx, cy + dy, cz + dz));
          if (it == t.cells.end()) continue;
          for (int32_t i : it->second) {
            // The table covers the array to its end, while the caller's range may stop sooner.
            // Lists ascend, so the first index past last ends this one.
            if (i > last) break;
            // A hit from another cell already lies lower, and later entries of this list can only
            // be higher.
            if (best != 0 && i >= best) break;
            ModelVect* p;
            current ? GetCurVect(&p, i) : GetVect(&p, i);
            const ModelVect v = *p;
            if (Equal(v, x, y, z)) {
              best = i;
              result = i - first + 1;
            } else if (opposite && Opposite(v, x, y, z)) {
              best = i;
              result = first - i - 1;
            }
          }
        }
      }
    }
  }
  return result;
}

}  // namespace

// Accepts an opposite vector too, and the signed result can serve directly as a polygon's vector
// reference: -4 is the fourth vector turned round. 0 means none was found.
int32_t FindVect3D(int32_t first, int32_t start, int32_t last, double x, double y, double z, bool current) {
  return FindVect(first, start, last, x, y, z, current, true);
}

// Leaves opposite vectors out, so the result is a positive number or 0.
int32_t FindEqualVect3D(int32_t first, int32_t start, int32_t last, double x, double y, double z, bool current) {
  return FindVect(first, start, last, x, y, z, current, false);
}

int32_t SetEdgePgonsPrimary(int32_t pgon, int32_t edgeBase, int32_t count, const int32_t* values) {
  SetArrMode(kArrEdge, false, kBigArrReadWrite);
  int32_t r = ::SetEdgePgons(pgon, edgeBase, count, values, GetEdge);
  SetArrMode(kArrEdge, false, kBigArrReadWrite);
  return r;
}

// References of -2 and below become -1, while real polygon numbers stay. LinkEdgePgons fills just
// those below -1, so it has to run before this if the links are wanted.
void ResetEdgePgons(GetEdgeProc getEdge, const BodyCtx* ctx) {
  for (int32_t i = 0; i < RangeCount(ctx->edge); i++) {
    ModelEdge* e;
    getEdge(&e, ctx->edge.first + i);
    if (e->pgon1 < -1) e->pgon1 = -1;
    if (e->pgon2 < -1) e->pgon2 = -1;
  }
}

// Here e counts from 0, whereas the polygon-edge lists count from 1, hence the added 1.
int32_t FindOtherEdgePgon(const BodyCtx* ctx, int32_t excluded, int32_t e) {
  return FindPgonOfEdge(e + 1, ctx->pgon.first, RangeCount(ctx->pgon), excluded, GetPgon, GetPedg, ctx->pedg.first);
}

// One pass over the polygon-edge lists finds, for each edge, the first two polygons naming it: the
// polygon FindOtherEdgePgon meets first, and the one it meets when it skips that one.
bool LinkEdgePgons(const BodyCtx* ctx) {
  const int32_t ne = RangeCount(ctx->edge), np = RangeCount(ctx->pgon);
  std::vector<int32_t> first, second;
  try {
    first.assign(static_cast<size_t>(ne), -1);
    second.assign(static_cast<size_t>(ne), -1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t p = 0; p < np && !WalkStopped(); p++) {
    ModelPgon* pg;
    GetPgon(&pg, ctx->pgon.first + p);
    const int32_t from = pg->pedgFirst, to = pg->pedgLast;
    for (int32_t j = from; j <= to; j++) {
      int32_t* v;
      GetPedg(&v, ctx->pedg.first + j);
      const int32_t e = std::abs(*v) - 1;
      // A separator gives -1 here and is passed over, as is a number beyond the body's edges.
      if (e < 0 || e >= ne) continue;
      // An edge that one polygon names twice, as along a seam, fills first alone; second waits for
      // a different polygon.
      if (first[static_cast<size_t>(e)] < 0) {
        first[static_cast<size_t>(e)] = p;
      } else if (second[static_cast<size_t>(e)] < 0 && first[static_cast<size_t>(e)] != p) {
        second[static_cast<size_t>(e)] = p;
      }
    }
  }
  // With first 3 and second 8, skipping 3 gives 8 and skipping anything else gives 3.
  auto other = [&](int32_t e, int32_t skip) {
    const size_t i = static_cast<size_t>(e);
    return first[i] != skip ? first[i] : second[i];
  };
  bool all = true;
  SetArrMode(kArrEdge, false, kBigArrReadWrite);
  for (int32_t e = 0; e < ne; e++) {
    ModelEdge* edge;
    GetEdge(&edge, ctx->edge.first + e);
    // A reference below -1 names no polygon: it is found like the -2 of a new edge.
    if (edge->pgon1 < -1) edge->pgon1 = other(e, edge->pgon2);
    // Uses pgon1 as it was just filled, so the two sides get different polygons. If both were -2
    // and polygons 3 and 8 name the edge, they become 3 and 8; if polygon 3 alone names it, pgon2
    // becomes -1.
    if (edge->pgon2 < -1) edge->pgon2 = other(e, edge->pgon1);
    all = all && edge->pgon1 >= 0 && edge->pgon2 >= 0;
  }
  return all;
}

namespace {

// Follows the scheme of RefreshVects, but stops at the body's last edge instead of the array's
// end. The table stores vertex pairs and no polygon references, so linking polygons does not
// outdate it.
bool RefreshEdges(const BodyCtx* ctx) {
  BigArray* a = PrimArr(kArrEdge);
  if (a == nullptr || ctx->edge.first <= 0) return false;
  EdgeTable& t = gEdges;
  if (t.model != CurModel() || t.first != ctx->edge.first || t.done > ctx->edge.last) {
    t.pairs.clear();
    t.model = CurModel();
    t.first = ctx->edge.first;
    t.done = t.first - 1;
  }
  try {
    for (int32_t i = t.done + 1; i <= ctx->edge.last; i++) {
      const ModelEdge e = Edge(i);
      t.pairs[PairKey(e.v1, e.v2)].push_back(i);
      t.done = i;
    }
  } catch (const std::bad_alloc&) {
    t.model = nullptr;
    return false;
  }
  return true;
}

// The signed 1-based number of the first edge of the body from a to b (positive) or b to a (negative)
// whose second side is free; 0 when none.
int32_t FindFreeSide(const BodyCtx* ctx, int32_t a, int32_t b) {
  if (RangeCount(ctx->edge) == 0) return 0;
  if (RefreshEdges(ctx)) {
    auto it = gEdges.pairs.find(PairKey(a, b));
    // A refreshed table holds every edge of the body, so a missing pair needs no scan.
    if (it == gEdges.pairs.end()) return 0;
    for (int32_t i : it->second) {
      const ModelEdge e = Edge(i);
      // The side is read from the edge at each search, because it changes after the edge was
      // entered.
      if (e.pgon2 >= 0) continue;
      if (e.v1 == a && e.v2 == b) return i - ctx->edge.first + 1;
      if (e.v1 == b && e.v2 == a) return -(i - ctx->edge.first + 1);
    }
    return 0;
  }
  // Without memory for the table, the same test runs over the edges in index order and finds the
  // same edge.
  for (int32_t i = ctx->edge.first; i <= ctx->edge.last; i++) {
    const ModelEdge e = Edge(i);
    if (e.pgon2 >= 0) continue;
    if (e.v1 == a && e.v2 == b) return i - ctx->edge.first + 1;
    if (e.v1 == b && e.v2 == a) return -(i - ctx->edge.first + 1);
  }
  return 0;
}

// The body's vector for normal (x, y, z): an equal or opposite one when the body has vectors, else a
// new one; its signed 1-based number, or -1111.
int32_t ShareOrAddVect(BodyCtx* ctx, double x, double y, double z, int32_t* made) {
  if (RangeCount(ctx->vect) > 0) {
    const int32_t found = FindVect3D(ctx->vect.first, ctx->vect.first, ctx->vect.last, x, y, z, false);
    if (found != 0) return found;
  }
  const int32_t rel = AddPrimVect(ctx, x, y, z);
  if (rel < 0) return Fail(ctx);
  if (made != nullptr) ++*made;
  // AddPrimVect counts from 0, references count from 1, and 0 is left to mean no vector.
  return rel + 1;
}

}  // namespace

// Corners are 0-based vertices of the body, and an edge with a free second side is reused.
// Triangle (0, 1, 2) makes edges 1, 2 and 3; (2, 1, 3) after it walks edge 2 backwards as -2 and
// adds only edges 4 and 5, so newEdges is 2. In build mode 0 just the edges are made.
int16_t AddTriangle3V(int16_t material, int32_t a, int32_t b, int32_t c, int32_t* newEdges, int32_t* newVects,
                      BodyCtx* ctx) {
  *newEdges = 0;
  *newVects = 0;
  if ((ctx->status & kCtxFailed) != 0) return kFail;
  const int32_t nv = RangeCount(ctx->vert);
  const int32_t v[3] = {a, b, c};
  // Checked before anything is appended, so a bad corner leaves no stray vector or edge behind.
  for (int32_t x : v) {
    if (x < 0 || x >= nv) return static_cast<int16_t>(Fail(ctx));
  }
  const bool pgons = ctx->buildMode != 0;
  int32_t vect = 0;
  if (pgons) {
    const ModelVert p = Vert(ctx->vert.first + a), q = Vert(ctx->vert.first + b), r = Vert(ctx->vert.first + c);
    const double u[3] = {q.x - p.x, q.y - p.y, q.z - p.z}, w[3] = {r.x - p.x, r.y - p.y, r.z - p.z};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area is refused here with nothing appended and without marking the body
    // as failed.
    if (!(l > 1e-10)) return kFail;
    vect = ShareOrAddVect(ctx, n[0] / l, n[1] / l, n[2] / l, newVects);
    if (vect == kFail) return kFail;
  }
  int32_t refs[3];
  for (int k = 0; k < 3; k++) {
    const int32_t from = v[k], to = v[(k + 1) % 3];
    refs[k] = FindFreeSide(ctx, from, to);
    if (refs[k] != 0) continue;
    // Both sides start at -1, the value the loop at the end looks for when it enters the polygon.
    const int32_t rel = AddPrimEdge(ctx->color, from, to, -1, -1, 1, ctx);
    if (rel < 0) return kFail;
    refs[k] = rel + 1;
    ++*newEdges;
  }
  if (!pgons) return 0;
  const int32_t p = AddPrimPgon(material, 0, 0, vect, 3, refs, 0, ctx);
  if (p < 0) return kFail;
  SetArrMode(kArrEdge, false, kBigArrReadWrite);
  for (int32_t r : refs) {
    ModelEdge* e;
    GetEdge(&e, ctx->edge.first + std::abs(r) - 1);
    // The polygon takes the first free side: pgon1 on a new edge, pgon2 on one that a neighbour
    // already uses.
    if (e->pgon1 == -1) {
      e->pgon1 = p;
    } else if (e->pgon2 == -1) {
      e->pgon2 = p;
    }
  }
  return 0;
}

namespace {

// e moved away from zero by offset.
int32_t Offset(int32_t e, int32_t offset) { return e > 0 ? e + offset : e < 0 ? e - offset : 0; }

// Links the polygon at rel (0-based within the body) into the edges its values name.
void LinkNewPgon(const BodyCtx* ctx, int32_t rel, int32_t n, const int32_t* values) {
  // The base is the index before the body's first edge, because the values count from 1: with the
  // first edge at 201, value 1 is edge 200 + 1.
  if (n > 0) SetEdgePgonsPrimary(rel, ctx->edge.first - 1, n, values);
}

// The values name edges of the body only.
bool ValuesInBody(const BodyCtx* ctx, int32_t n, const int32_t* values) {
  const int32_t ne = RangeCount(ctx->edge);
  for (int32_t i = 0; i < n; i++) {
    // Comparing both signs avoids taking the absolute value of the smallest integer, which would
    // overflow. Separators pass.
    if (values[i] > ne || values[i] < -ne) return false;
  }
  return true;
}

}  // namespace

// The edge numbers are local to a part whose edges follow edgeOffset others. With an offset of 12,
// 3 becomes 15, -3 becomes -15 and 0 stays 0, so direction survives the shift. No edge is linked
// to the polygon here.
int32_t AddTriPgon(int16_t iumat, int32_t edgeOffset, int32_t e1, int32_t e2, int32_t e3, int32_t ivect,
                   int16_t status, int32_t* bodyFirstPedg, int32_t* bodyLastPedg, int32_t* bodyFirstPgon,
                   int32_t* newPgon) {
  const int32_t values[3] = {Offset(e1, edgeOffset), Offset(e2, edgeOffset), Offset(e3, edgeOffset)};
  return AddModelPgon(iumat, 0, ivect, 3, values, status, bodyFirstPedg, bodyLastPedg, bodyFirstPgon, newPgon);
}

int32_t AddQuadPgon(int16_t iumat, int32_t edgeOffset, int32_t e1, int32_t e2, int32_t e3, int32_t e4, int32_t ivect,
                    int16_t status, int32_t* bodyFirstPedg, int32_t* bodyLastPedg, int32_t* bodyFirstPgon,
                    int32_t* newPgon) {
  const int32_t values[4] = {Offset(e1, edgeOffset), Offset(e2, edgeOffset), Offset(e3, edgeOffset),
                             Offset(e4, edgeOffset)};
  return AddModelPgon(iumat, 0, ivect, 4, values, status, bodyFirstPedg, bodyLastPedg, bodyFirstPgon, newPgon);
}

// The polygon gets a vector of its own even when the body has an equal one. Values outside the
// body, or a contour without a normal, mark the body failed, where AddPgonSharedVect just skips
// the polygon.
int32_t AddPgonNewVect(int16_t iumat, int32_t n, const int32_t* values, bool test, int16_t pgonStatus,
                       BodyCtx* ctx) {
  if (n < 3 || values == nullptr) return 0;
  if (!ValuesInBody(ctx, n, values)) return Fail(ctx);
  double x, y, z;
  if (CalcPolyNormal(ctx->vert.first, ctx->edge.first, RangeCount(ctx->edge), n, values, &x, &y, &z) != 0)
    return Fail(ctx);
  const int32_t rel = AddPrimVect(ctx, x, y, z);
  if (rel < 0) return kFail;
  int32_t ivect = rel + 1;
  if (n > 3 && test) {
    const int16_t r = CheckPgonOrient(ctx->vect.first - 1, ivect, ctx->edge.first - 1, ctx->vert.first, n, values,
                                      false, false, GetEdge, GetVert, GetVect);
    // The stored vector stays as computed; the sign of the reference alone turns the normal.
    if (r >= 1 && r <= 3) ivect = -ivect;
  }
  const int32_t p = AddPrimPgon(iumat, 0, 0, ivect, n, values, pgonStatus, ctx);
  if (p < 0) return kFail;
  // Linking comes last because the polygon's number is known only once it is appended.
  LinkNewPgon(ctx, p, n, values);
  return p;
}

// An unusable list is skipped with 0 and leaves the body valid, so 0 does not tell whether a
// polygon was added. AddFan relies on this to pass over triangles without area.
int16_t AddPgonSharedVect(int16_t iumat, int32_t n, const int32_t* values, bool share, int16_t pgonStatus,
                          BodyCtx* ctx) {
  if (n < 3 || values == nullptr || !ValuesInBody(ctx, n, values)) return 0;
  double x, y, z;
  if (CalcPolyNormal(ctx->vert.first, ctx->edge.first, RangeCount(ctx->edge), n, values, &x, &y, &z) != 0) return 0;
  int32_t ivect = 0;
  if (share && RangeCount(ctx->vect) > 0) {
    ivect = FindVect3D(ctx->vect.first, ctx->vect.first, ctx->vect.last, x, y, z, false);
  }
  if (ivect == 0) {
    const int32_t rel = AddPrimVect(ctx, x, y, z);
    if (rel < 0) return kFail;
    ivect = rel + 1;
  }
  const int32_t p = AddPrimPgon(iumat, 0, 0, ivect, n, values, pgonStatus, ctx);
  if (p < 0) return kFail;
  LinkNewPgon(ctx, p, n, values);
  return 0;
}

// Writes one triple for each value, separators included, so out needs room for n and positions
// match those in values. Value -5 on an edge from 2 to 7 becomes {-5, 7, 2}: the ends stand in
// walking order.
int16_t ListPgonEdges(const BodyCtx* ctx, int32_t n, const int32_t* values, EdgeTriple* out) {
  const int32_t ne = RangeCount(ctx->edge);
  for (int32_t i = 0; i < n; i++) {
    const int32_t v = values[i];
    if (v == 0) {
      out[i] = EdgeTriple{0, 0, 0};
      continue;
    }
    if (v > ne || v < -ne) return kFail;
    const ModelEdge e = Edge(ctx->edge.first + std::abs(v) - 1);
    out[i] = v > 0 ? EdgeTriple{v, e.v1, e.v2} : EdgeTriple{v, e.v2, e.v1};
  }
  return 0;
}

// The sign tells how to walk from first to second. With {-5, 7, 2} in the list, whose edge runs
// from 2 to 7, the search for 2 to 7 gives 5 and for 7 to 2 gives -5.
int32_t FindEdgeInList(int32_t first, int32_t second, const EdgeTriple* list, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    const EdgeTriple& t = list[i];
    if (t.edge == 0) continue;
    // A triple walks its edge from `from` to `to`: the edge's own direction is the sign of its number.
    const int32_t e = std::abs(t.edge);
    const int32_t v1 = t.edge > 0 ? t.from : t.to, v2 = t.edge > 0 ? t.to : t.from;
    if (v1 == first && v2 == second) return e;
    if (v1 == second && v2 == first) return -e;
  }
  return 0;
}

namespace {

// A non-planar contour of n values (no separators) as a fan of triangles from the start of its first
// edge: triangle k runs over the reversed previous diagonal (the first edge for k = 0), edge k + 1 and
// a new diagonal back to the start (the last edge for the last triangle). Diagonals are new edges of
// status 2 with both sides -2, found again through the edge list for the triangle that follows.
int32_t AddFan(int16_t iumat, int32_t n, const int32_t* values, int16_t pgonStatus, bool share, BodyCtx* ctx) {
  std::vector<EdgeTriple> list;
  try {
    list.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  if (ListPgonEdges(ctx, n, values, list.data()) != 0) return Fail(ctx);
  ctx->status |= 0x0002;
  const int32_t s = list[0].from;
  int32_t pieces = 0;
  // n edges give n - 2 triangles: a contour of 5 makes 3 triangles and needs 2 diagonals.
  for (int32_t k = 0; k + 2 < n; k++) {
    // Sides: start -> a (first edge or reversed diagonal), a -> b (edge k + 1), b -> start.
    const int32_t a = list[static_cast<size_t>(k)].to, b = list[static_cast<size_t>(k + 1)].to;
    int32_t tri[3];
    // The diagonal was stored running from a to the start, so it comes back negative here.
    // Neighbouring triangles thus walk it in opposite directions, which keeps their orientation
    // alike.
    tri[0] = k == 0 ? values[0] : FindEdgeInList(s, a, list.data(), static_cast<int32_t>(list.size()));
    tri[1] = values[k + 1];
    if (k + 3 == n) {
      tri[2] = values[n - 1];
    } else {
      // The list also holds the contour's own edges, so one that already joins b to the start is
      // used instead of a duplicate.
      tri[2] = FindEdgeInList(b, s, list.data(), static_cast<int32_t>(list.size()));
      if (tri[2] == 0) {
        const int32_t rel = AddPrimEdge(ctx->color, b, s, -2, -2, 2, ctx);
        if (rel < 0) return kFail;
        tri[2] = rel + 1;
        try {
          list.push_back(EdgeTriple{rel + 1, b, s});
        } catch (const std::bad_alloc&) {
          return Fail(ctx);
        }
      }
    }
    if (tri[0] == 0) return Fail(ctx);
    if (AddPgonSharedVect(iumat, 3, tri, share, static_cast<int16_t>(pgonStatus | 2), ctx) != 0) return Fail(ctx);
    pieces++;
  }
  return pieces;
}

}  // namespace

// Returns how many polygons were made: 1 for a planar one, the number of triangles for a fanned
// one, 0 when it is dropped, or -1111. The first contour alone decides plane and normal; n counts
// separators and holes as well.
int32_t AddGeneralPgon(int16_t iumat, int32_t n, const int32_t* values, int32_t hint, int16_t pgonStatus, bool share,
                       BodyCtx* ctx) {
  if (n < 3 || values == nullptr) return 0;
  if ((ctx->status & kCtxFailed) != 0) return kFail;
  if (!ValuesInBody(ctx, n, values)) return Fail(ctx);
  int32_t outline = 0;
  while (outline < n && values[outline] != 0) outline++;
  double x = 0, y = 0, z = 1;
  bool planar = true;
  // Three corners always lie in one plane, so a triangle skips the planarity test and needs just
  // its normal.
  if (n > 3) {
    std::vector<double> xs, ys, zs;
    std::vector<EdgeTriple> list;
    try {
      xs.resize(static_cast<size_t>(outline));
      ys.resize(static_cast<size_t>(outline));
      zs.resize(static_cast<size_t>(outline));
      list.resize(static_cast<size_t>(outline));
    } catch (const std::bad_alloc&) {
      return Fail(ctx);
    }
    if (ListPgonEdges(ctx, outline, values, list.data()) != 0) return Fail(ctx);
    const int32_t nv = RangeCount(ctx->vert);
    for (int32_t i = 0; i < outline; i++) {
      const int32_t v = list[static_cast<size_t>(i)].from;
      if (v < 0 || v >= nv) return Fail(ctx);
      const ModelVert p = Vert(ctx->vert.first + v);
      xs[static_cast<size_t>(i)] = p.x;
      ys[static_cast<size_t>(i)] = p.y;
      zs[static_cast<size_t>(i)] = p.z;
    }
    bool degenerate = false;
    double d = 0;
    if (CalcPolyPlane(outline, xs.data(), ys.data(), zs.data(), &planar, &degenerate, &x, &y, &z, &d) != 0)
      return Fail(ctx);
    // A degenerate outline is dropped without failing the body.
    if (degenerate) return 0;
  } else if (CalcPolyNormal(ctx->vert.first, ctx->edge.first, RangeCount(ctx->edge), n, values, &x, &y, &z) != 0) {
    return 0;
  }
  if (!planar) {
    // Only a single contour can be fanned; a warped polygon with holes is dropped.
    if (outline != n) return 0;
    return AddFan(iumat, n, values, pgonStatus, share, ctx);
  }
  // The vector is chosen in order: the caller's hint if it fits, then an equal or opposite one
  // when sharing is allowed, then a new one. A fitting hint is used even without share.
  int32_t ivect = 0;
  if (hint != 0 && std::abs(hint) <= RangeCount(ctx->vect)) {
    double hx, hy, hz;
    GetPgonNormal(ctx->vect.first, hint, &hx, &hy, &hz);
    const double cx = hy * z - hz * y, cy = hz * x - hx * z, cz = hx * y - hy * x;
    // The cross product alone would also accept an opposite hint, so the dot product rules that
    // out. For unit normals the squared sine must stay below 0.00001, an angle of about 0.18
    // degrees.
    if (hx * x + hy * y + hz * z >= 0 && cx * cx + cy * cy + cz * cz < 0.00001) ivect = hint;
  }
  if (ivect == 0 && share && RangeCount(ctx->vect) > 0) {
    ivect = FindVect3D(ctx->vect.first, ctx->vect.first, ctx->vect.last, x, y, z, false);
  }
  if (ivect == 0) {
    const int32_t rel = AddPrimVect(ctx, x, y, z);
    if (rel < 0) return kFail;
    ivect = rel + 1;
  }
  const int16_t status = static_cast<int16_t>(
      pgonStatus | ClassifyPgon(n, values, ctx->edge.first - 1, ctx->vert.first, GetEdge, GetVert));
  const int32_t p = AddPrimPgon(iumat, 0, 0, ivect, n, values, status, ctx);
  if (p < 0) return kFail;
  LinkNewPgon(ctx, p, n, values);
  return 1;
}

namespace {
constexpr int16_t kChainPgonSmooth = 0x0002;
}  // namespace

// Gives each edge of a chain, numbered from 0 in the body, a polygon that lists no edges and is
// tied to it through the edge's references alone. Three edges with polygons 10, 11 and 12 end up
// with sides (10, 11), (11, 12) and (12, 10).
int16_t MakeEdgeChainPgons(int32_t first, int32_t last, BodyCtx* ctx) {
  const int32_t ne = RangeCount(ctx->edge);
  if (first < 0 || last < first || last >= ne) return kFail;
  if (ctx->buildMode == 0) return 0;
  const ModelEdge lastEdge = Edge(ctx->edge.first + last);
  const ModelEdge firstEdge = Edge(ctx->edge.first + first);
  // The first edge's plane is spanned with the chain's end; a closed chain ends where it starts, so
  // the last edge's start is taken instead (as every later edge takes the previous edge's start).
  const ModelVert chainEnd = Vert(ctx->vert.first + lastEdge.v2), chainStart = Vert(ctx->vert.first + firstEdge.v1);
  const bool closed = lastEdge.v2 == firstEdge.v1 ||
                      (chainEnd.x == chainStart.x && chainEnd.y == chainStart.y && chainEnd.z == chainStart.z);
  ModelVert prev = closed ? Vert(ctx->vert.first + lastEdge.v1) : chainEnd;
  for (int32_t i = first; i <= last; i++) {
    ModelEdge* ep;
    GetEdge(&ep, ctx->edge.first + i);
    // The first edge gets the extra bit 0x0004 and the last 0x0008; a chain of one edge counts as
    // first.
    ep->status |= i == first ? 0x0006 : i == last ? 0x000A : 0x0002;
    const ModelEdge e = *ep;
    const ModelVert pa = Vert(ctx->vert.first + e.v1), pb = Vert(ctx->vert.first + e.v2);
    const double u[3] = {pb.x - pa.x, pb.y - pa.y, pb.z - pa.z}, w[3] = {prev.x - pa.x, prev.y - pa.y, prev.z - pa.z};
    double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(l > 1e-10)) {
      // A straight run spans no plane: a normal square to the edge serves, so that a chain of
      // collinear edges still gets its polygons.
      const double ax = std::fabs(u[0]) < std::fabs(u[2]) ? 1.0 : 0.0, az = 1.0 - ax;
      // The cross product of the edge with the x axis if its x part is smaller than its z part,
      // else with the z axis. The chosen axis is never parallel to an edge that has length: (0, 0,
      // 2) gives (0, 2, 0).
      n[0] = u[1] * az;
      n[1] = u[2] * ax - u[0] * az;
      n[2] = -u[1] * ax;
      l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (!(l > 1e-10)) return static_cast<int16_t>(Fail(ctx));  // a zero-length edge
    }
    const int32_t vect = ShareOrAddVect(ctx, n[0] / l, n[1] / l, n[2] / l, nullptr);
    if (vect == kFail) return kFail;
    // The chain's polygons are facets of one curved surface between soft edges: they smooth.
    const int32_t p = AddPrimPgon(0, 0, 0, vect, 0, nullptr, kChainPgonSmooth, ctx);
    if (p < 0) return kFail;
    GetEdge(&ep, ctx->edge.first + i);
    ep->pgon1 = p;
    // The previous edge's second side is this polygon; for the first edge the last one's.
    GetEdge(&ep, ctx->edge.first + (i == first ? last : i - 1));
    ep->pgon2 = p;
    // The next edge starts where this one ends: its plane is spanned with this edge's start (the
    // end would coincide with the next edge's start and span nothing).
    prev = pa;
  }
  return 0;
}

// Spreads the direction of a starting polygon to its neighbours across shared edges. It does
// nothing when the body has status bit 0x0001, fewer than 6 edges or fewer than 2 polygons. A
// negative edge side ends the spread there.
int16_t OrientBodyPgons(BodyCtx* ctx) {
  const int32_t ne = RangeCount(ctx->edge), np = RangeCount(ctx->pgon);
  if ((ctx->status & 0x0001) != 0 || ne < 6 || np < 2) return 0;
  std::vector<uint8_t> visited;
  std::vector<int8_t> mark;
  // The polygons of each edge, from the edges' own references; the walk follows them.
  try {
    visited.assign(static_cast<size_t>(np), 0);
    mark.assign(static_cast<size_t>(ne), 0);
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  auto pedgOf = [&](int32_t p, std::vector<int32_t>* out) {
    ModelPgon* pg;
    GetPgon(&pg, ctx->pgon.first + p);
    const int32_t from = pg->pedgFirst, to = pg->pedgLast;
    out->clear();
    for (int32_t j = from; j <= to; j++) {
      int32_t* v;
      GetPedg(&v, ctx->pedg.first + j);
      out->push_back(*v);
    }
  };
  auto markPgon = [&](const std::vector<int32_t>& values) {
    for (int32_t v : values) {
      const int32_t e = std::abs(v) - 1;
      if (e < 0 || e >= ne) continue;
      int8_t& m = mark[static_cast<size_t>(e)];
      // The mark is 1 or -1 after one walk, signed by its direction, and 2 or 4 in size after
      // more. A size of 1 therefore means that exactly one walk has used the edge so far.
      m = m == 0 ? static_cast<int8_t>(v > 0 ? 1 : -1) : static_cast<int8_t>(std::clamp(m * 2, -4, 4));
    }
  };
  std::vector<int32_t> values;
  std::vector<int32_t> open;  // edges walked by exactly one visited polygon, to look at
  SetArrMode(kArrPgon, false, kBigArrReadWrite);
  SetArrMode(kArrPedg, false, kBigArrReadWrite);
  // Each round starts a piece not reached from earlier ones. Its first polygon keeps its
  // direction, and separate pieces are not compared with each other.
  for (int32_t seed = 0; seed < np; seed++) {
    if (visited[static_cast<size_t>(seed)]) continue;
    visited[static_cast<size_t>(seed)] = 1;
    pedgOf(seed, &values);
    markPgon(values);
    for (int32_t v : values) {
      if (v != 0) open.push_back(std::abs(v) - 1);
    }
    while (!open.empty()) {
      if (WalkStopped()) return 0;
      const int32_t e = open.back();
      open.pop_back();
      if (e < 0 || e >= ne) continue;
      const int8_t m = mark[static_cast<size_t>(e)];
      // An edge can be pushed more than once; by the time it is popped again its mark may show
      // that both sides are done.
      if (m != 1 && m != -1) continue;
      const ModelEdge edge = Edge(ctx->edge.first + e);
      int32_t next = -1;
      for (int32_t p : {edge.pgon1, edge.pgon2}) {
        if (p < 0) continue;
        if (p >= np) return kFail;
        if (!visited[static_cast<size_t>(p)]) {
          next = p;
          break;
        }
      }
      if (next < 0) continue;
      pedgOf(next, &values);
      int32_t named = 0;
      for (int32_t v : values) {
        if (std::abs(v) == e + 1) {
          named = v;
          break;
        }
      }
      if (named == 0) return kFail;
      // Two polygons that face the same way walk their common edge in opposite directions. Equal
      // signs mean the neighbour is turned; its values are then read again so that the marks
      // record the new direction.
      if ((named > 0) == (m > 0)) {
        ReverseBodyPgons(ctx->pgon.first + next, ctx->pgon.first + next, ctx->pedg.first);
        pedgOf(next, &values);
      }
      visited[static_cast<size_t>(next)] = 1;
      markPgon(values);
      for (int32_t v : values) {
        if (v != 0) open.push_back(std::abs(v) - 1);
      }
    }
  }
  return 0;
}

// A body is closed (0x0001) when each edge has two polygons and no polygon carries 0x0001. A side
// still at -2 counts as missing, so run LinkEdgePgons first. The other bits report soft items
// (0x0002), differing edge colours (0x0200) and differing materials (0x0400).
uint16_t CalcBodyStatus(const BodyCtx* ctx) {
  uint16_t s = 0;
  bool closed = true;
  int32_t pen = 100, mat = -1;
  for (int32_t i = 0; i < RangeCount(ctx->edge) && !WalkStopped(); i++) {
    const ModelEdge e = Edge(ctx->edge.first + i);
    if (e.pgon1 < 0 || e.pgon2 < 0) closed = false;
    if ((e.status & 0x0002) != 0) s |= 0x0002;
    // Comparing with the previous edge is enough, since a mixture must change somewhere along the
    // row. The starting value keeps the first edge from counting as a change.
    if (pen != 100 && e.color != pen) s |= 0x0200;
    pen = e.color;
  }
  for (int32_t i = 0; i < RangeCount(ctx->pgon); i++) {
    ModelPgon* pg;
    const ModelPgon p = *GetPgon(&pg, ctx->pgon.first + i);
    if ((p.status & 0x0001) != 0) closed = false;
    if ((p.status & 0x0002) != 0) s |= 0x0002;
    if (mat != -1 && p.iumat != mat) s |= 0x0400;
    mat = p.iumat;
  }
  if (closed) s |= 0x0001;
  return s;
}

void FixEmptyRanges(BodyCtx* ctx) {
  if (ctx->color == 0) ctx->color = 1;
  for (BodyRange* r : {&ctx->pgon, &ctx->pedg, &ctx->edge, &ctx->vect}) {
    // (1, 0) is still empty but starts at a valid index. The vertex range is left as it is.
    if (r->first == 0) *r = BodyRange{1, 0};
  }
}

// Works on a copy of the absolute range first to last and writes it back whole. An empty or
// outlying range, or failing memory, leaves the entries untouched.
void ReversePedgContours(int32_t first, int32_t last) {
  if (first < 1 || last < first || last > GetPedgNum()) return;
  std::vector<int32_t> values;
  try {
    values.resize(static_cast<size_t>(last - first + 1));
  } catch (const std::bad_alloc&) {
    return;
  }
  BigArray* a = PrimArr(kArrPedg);
  if (GetBigArrItems(values.data(), a, first, last - first + 1) != 0) return;
  ReverseContours(static_cast<int32_t>(values.size()), values.data());
  PutBigArrItems(a, first, values.data(), last - first + 1);
}

// Reverses each contour in place and keeps the separators where they are: {1, 2, 3, 0, 4, 5}
// becomes {-3, -2, -1, 0, -5, -4}. The end of the list closes the last contour like a separator.
void ReverseContours(int32_t n, int32_t* values) {
  int32_t start = 0;
  for (int32_t i = 0; i <= n; i++) {
    if (i < n && values[i] != 0) continue;
    // lo may meet hi, so that the middle value of an odd contour is negated too.
    for (int32_t lo = start, hi = i - 1; lo <= hi; lo++, hi--) {
      const int32_t x = values[lo];
      values[lo] = -values[hi];
      values[hi] = -x;
    }
    start = i + 1;
  }
}

void ReverseBodyPgons(int32_t from, int32_t to, int32_t pedgBase) {
  if (to == kFail) return;
  for (int32_t i = std::max(from, 1); i <= to && i <= GetPgonNum(); i++) {
    ModelPgon* pg;
    GetPgon(&pg, i);
    // Normal and contours are turned together, so they still agree afterwards. pedgBase is the
    // absolute index of the body's first polygon edge, to which the polygon's own 0-based range is
    // added.
    pg->ivect = -pg->ivect;
    const int32_t a = pedgBase + pg->pedgFirst, b = pedgBase + pg->pedgLast;
    ReversePedgContours(a, b);
  }
}

}  // namespace m3d
