/*
 * Writes a group of model bodies to a cache stream, places them by a transformation, and later
 * reads the stream back as further bodies. The stream holds bodies, Bexts, vertices, vectors,
 * edges, polygon-edge references and polygons, in that order, with ranges counted from 0 within
 * the group and materials named by origin. LoadInstanceBodies rebuilds everything from it, while
 * LoadSharedInstanceBodies takes only vertices and vectors and borrows the rest from bodies
 * already in the model. Both work on private copies and join the model through AppendCachedBodies.
 * The cache hooks must be set before a store or load.
 */
#include "scripthost/instance_bodies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/body_ranges.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "base/big_arrays.h"
#include "base/fail_code.h"
#include "scripthost/model_builder.h"

namespace {

constexpr int16_t kRead = 1;

// Empty until SetInstanceCacheHooks is called, and again after a null argument; writing or loading
// any bodies then gives -1111.
InstanceCacheHooks gHooks{};

bool Dead(const ModelBody& b) { return (b.status & kBodyDeleted) != 0 || b.type == m3d::kTypePlaceholder; }

// A body sharing the polygons of another (0x2000 without 0x1000) keeps them as they are.
bool SharesPgons(const ModelBody& b) {
  // Both bits together mark the body that owns the shared ranges, as LoadSharedInstanceBodies sets
  // them, so an owner still counts as having polygons of its own and can be flipped.
  return (b.status & m3d::kBodySharesRanges) != 0 && (b.status & m3d::kBodyRangesShared) == 0;
}

bool Mirrors(const Transf* tr) { return tr != nullptr && (tr->status & kTransfMirror) != 0; }
bool Moves(const Transf* tr) { return tr != nullptr && (tr->status & kTransfIdentity) == 0; }

// Whether the 1-based position p of a body's vertex range is an auxiliary vertex of its texture axes.
bool Auxiliary(const ModelBext& bext, int32_t p) {
  // A reference is the negated position within the body: -3 names its third vertex.
  for (int32_t r : bext.coorRef) {
    if (r == -p) return true;
  }
  return false;
}

// The box of the vertices that are not auxiliary; false when there is none.
template <typename GetV>
bool BoxOf(int32_t n, const ModelBext& bext, GetV vert, float box[6]) {
  // Starting from opposite infinities lets the first counted vertex set both ends of every axis.
  // The limits are kept as doubles and narrowed to float only at the end.
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  bool any = false;
  for (int32_t p = 1; p <= n; ++p) {
    if (Auxiliary(bext, p)) continue;
    const ModelVert v = vert(p);
    const double c[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
    any = true;
  }
  if (!any) return false;
  for (int k = 0; k < 3; ++k) {
    box[k] = static_cast<float>(lo[k]);
    box[3 + k] = static_cast<float>(hi[k]);
  }
  return true;
}

int16_t Write(const void* bytes, int64_t size) {
  // An empty write succeeds even without a writer; a block beyond 32 bits is refused, since the
  // hook takes a 32-bit size.
  if (size <= 0) return 0;
  if (gHooks.cacheWrite == nullptr || size > INT32_MAX) return kFail;
  return gHooks.cacheWrite(bytes, static_cast<int32_t>(size));
}

// A cached body keeps the origin of each model material (its genfrom), which the model it is loaded
// into maps back.
int32_t Global(int16_t iumat) {
  // 0 stands for no material or one without a record.
  const m3d::UmatRec* r = iumat > 0 ? m3d::GetUMAT(nullptr, iumat) : nullptr;
  return r != nullptr ? r->genfrom : 0;
}

// The highest pen a cached pen-coloured material may name.
constexpr int32_t kLastCachedPen = 255;

}  // namespace

void SetInstanceCacheHooks(const InstanceCacheHooks* hooks) { gHooks = hooks != nullptr ? *hooks : InstanceCacheHooks{}; }

// Counts can only be lowered: a negative number or one not below the current count leaves that
// array alone, so a caller can cut some arrays and keep others.
void TruncateModel(int32_t bodies, int32_t verts, int32_t vects, int32_t edges, int32_t pedgs, int32_t pgons) {
  if (bodies >= 0 && bodies < GetBodyNum()) {
    SetBodyNum(bodies);
    // The Bext and Voca arrays may hold fewer entries than there are bodies, so each is compared
    // with its own count and never lengthened here.
    if (bodies < GetBextNum()) SetBextNum(bodies);
    if (bodies < GetVocaNum()) SetVocaNum(bodies);
  }
  if (verts >= 0 && verts < GetVertNum()) SetVertNum(verts);
  if (vects >= 0 && vects < GetVectNum()) SetVectNum(vects);
  if (edges >= 0 && edges < GetEdgeNum()) SetEdgeNum(edges);
  if (pedgs >= 0 && pedgs < GetPedgNum()) SetPedgNum(pedgs);
  if (pgons >= 0 && pgons < GetPgonNum()) SetPgonNum(pgons);
}

void DropReadModelData(const m3d::RangeSet& before) {
  TruncateModel(before.body, before.vert, before.vect, before.edge, before.pedg, before.pgon);
}

// Finds for each item kind the smallest span that covers all living bodies of the group. Bodies
// with vertices 11..18 and 19..30 give first 11 and count 20. Items of other bodies lying between
// them would fall inside the span too.
void GetBodyRangeCounts(int32_t firstBody, int32_t lastBody, InstanceRanges* out) {
  *out = InstanceRanges{};
  if (lastBody < firstBody) return;
  int32_t first[5] = {}, last[5] = {};
  bool started = false;
  for (int32_t i = std::max(firstBody, 1); i <= lastBody && i <= GetBodyNum(); ++i) {
    ModelBody* p = nullptr;
    const ModelBody b = *GetBody(&p, i);
    if (Dead(b)) continue;
    const int32_t f[5] = {b.vertFirst, b.vectFirst, b.edgeFirst, b.pedgFirst, b.pgonFirst};
    const int32_t l[5] = {b.vertLast, b.vectLast, b.edgeLast, b.pedgLast, b.pgonLast};
    for (int k = 0; k < 5; ++k) {
      // The first living body sets all five spans even when some of its ranges are empty, which is
      // why the test below also accepts a first of 0 or less. An empty range followed by 5..9 thus
      // gives 5..9.
      if (!started) {
        first[k] = f[k];
        last[k] = l[k];
        continue;
      }
      if (f[k] > 0 && (first[k] <= 0 || f[k] < first[k])) first[k] = f[k];
      if (f[k] > 0 && l[k] > last[k]) last[k] = l[k];
    }
    started = true;
  }
  auto count = [&](int k) { return first[k] > 0 && last[k] >= first[k] ? last[k] - first[k] + 1 : 0; };
  *out = InstanceRanges{first[0] > 0 ? first[0] : 0, count(0), first[1] > 0 ? first[1] : 0, count(1),
                        first[2] > 0 ? first[2] : 0, count(2), first[3] > 0 ? first[3] : 0, count(3),
                        first[4] > 0 ? first[4] : 0, count(4)};
}

// Has to stay in step with the records StoreInstanceBodies writes, one Bext per body included. The
// sum is 64-bit so that callers can compare it with INT32_MAX before they narrow any offset.
int64_t InstanceStreamBytes(const InstanceCounts& c) {
  return int64_t{c.bodies} * (sizeof(ModelBody) + sizeof(ModelBext)) + int64_t{c.verts} * sizeof(ModelVert) +
         int64_t{c.vects} * sizeof(ModelVect) + int64_t{c.edges} * sizeof(ModelEdge) + int64_t{c.pedgs} * 4 +
         int64_t{c.pgons} * sizeof(ModelPgon);
}

// Writes the group as it stands before placement, then moves it in the model. With noBodies
// nothing is written, but the bodies are still placed. The counts stay zero unless the whole
// stream was written, so a caller can tell a complete stream from a broken one.
int16_t StoreInstanceBodies(int32_t firstBody, int32_t lastBody, const Transf* tr, bool noBodies,
                            InstanceCounts* counts) {
  if (counts != nullptr) *counts = InstanceCounts{};
  firstBody = std::max(firstBody, 1);
  lastBody = std::min(lastBody, GetBodyNum());
  int16_t err = 0;
  if (!noBodies && lastBody >= firstBody) {
    InstanceRanges r{};
    GetBodyRangeCounts(firstBody, lastBody, &r);
    // The order of kinds here must match that of f and l below, since all three are indexed by the
    // same k.
    const int32_t base[5] = {r.pgonFirst, r.pedgFirst, r.edgeFirst, r.vertFirst, r.vectFirst};
    bool leading = true;
    for (int32_t i = firstBody; i <= lastBody && err == 0; ++i) {
      ModelBody* p = nullptr;
      ModelBody b = *GetBody(&p, i);
      const bool dead = Dead(b);
      int32_t* f[5] = {&b.pgonFirst, &b.pedgFirst, &b.edgeFirst, &b.vertFirst, &b.vectFirst};
      int32_t* l[5] = {&b.pgonLast, &b.pedgLast, &b.edgeLast, &b.vertLast, &b.vectLast};
      for (int k = 0; k < 5; ++k) {
        // Ranges become relative to the group's span: with a base of 11, the range 19..30 is
        // written as 8..19.
        if (dead || *f[k] <= 0 || base[k] <= 0) {
          *f[k] = *l[k] = -1;  // an empty range (a deleted body keeps none)
        } else {
          *f[k] -= base[k];
          *l[k] -= base[k];
        }
      }
      // b is a copy, so the origin goes to the stream while the model body keeps its own material
      // number.
      if (!dead) b.iumat = static_cast<int16_t>(Global(b.iumat));
      // The leading run of bodies sharing an earlier body's items: that body is not in the group.
      if (leading && SharesPgons(b)) b.status = static_cast<uint16_t>(b.status & ~m3d::kBodySharesRanges);
      else leading = false;
      err = Write(&b, sizeof b);
    }
    // Bexts follow as a block of their own after all the bodies, because the loaders read each
    // kind as one contiguous array.
    for (int32_t i = firstBody; i <= lastBody && err == 0; ++i) {
      ModelBext* p = nullptr;
      ModelBext e = *GetBext(&p, i);
      e.gpgon = 0;
      err = Write(&e, sizeof e);
    }
    m3d::SetVertAccess(r.vertFirst, r.vertFirst + r.vertCount - 1, kRead);
    m3d::SetVectAccess(r.vectFirst, r.vectFirst + r.vectCount - 1, kRead);
    m3d::SetEdgeAccess(r.edgeFirst, r.edgeFirst + r.edgeCount - 1, kRead);
    m3d::SetPedgAccess(r.pedgFirst, r.pedgFirst + r.pedgCount - 1, kRead);
    m3d::SetPgonAccess(r.pgonFirst, r.pgonFirst + r.pgonCount - 1, kRead);
    // The arrays (WriteModelArrays): vertices, vectors, edges, polygon-edge references, polygons.
    for (int32_t i = 0; i < r.vertCount && err == 0; ++i) {
      ModelVert* p = nullptr;
      err = Write(GetVert(&p, r.vertFirst + i), sizeof(ModelVert));
    }
    for (int32_t i = 0; i < r.vectCount && err == 0; ++i) {
      ModelVect* p = nullptr;
      err = Write(GetVect(&p, r.vectFirst + i), sizeof(ModelVect));
    }
    for (int32_t i = 0; i < r.edgeCount && err == 0; ++i) {
      ModelEdge* p = nullptr;
      err = Write(GetEdge(&p, r.edgeFirst + i), sizeof(ModelEdge));
    }
    for (int32_t i = 0; i < r.pedgCount && err == 0; ++i) {
      int32_t* p = nullptr;
      err = Write(GetPedg(&p, r.pedgFirst + i), 4);
    }
    for (int32_t i = 0; i < r.pgonCount && err == 0; ++i) {
      ModelPgon* p = nullptr;
      // Changed in a copy as well: the model's polygon keeps its material number and its extra
      // field.
      ModelPgon g = *GetPgon(&p, r.pgonFirst + i);
      g.iumat = static_cast<int16_t>(Global(g.iumat));
      g.extra = 0;
      err = Write(&g, sizeof g);
    }
    // Deleted bodies are counted too, since each has a body and a Bext record in the stream, and
    // LoadSharedInstanceBodies pairs bodies by position.
    if (err == 0 && counts != nullptr) {
      *counts = InstanceCounts{lastBody - firstBody + 1, r.vertCount, r.vectCount, r.edgeCount, r.pedgCount, r.pgonCount};
    }
  }
  // The bodies are placed whatever the writer answered.
  for (int32_t i = firstBody; i <= lastBody; ++i) PlaceBody(i, tr);
  return err;
}

// Moves one body in place: vertices first, then vectors, the box and, for a mirror, the polygon
// direction. A null or identity transformation changes nothing, not even the box. Calling it twice
// moves the body twice.
void PlaceBody(int32_t body, const Transf* tr) {
  if (!Moves(tr) || body < 1 || body > GetBodyNum()) return;
  ModelBody* p = nullptr;
  ModelBody b = *GetBody(&p, body);
  if (Dead(b) || b.vertLast == kFail || b.vectLast == kFail) return;
  const int32_t nVert = b.vertFirst > 0 ? b.vertLast - b.vertFirst + 1 : 0;
  for (int32_t i = 0; i < nVert && b.vertFirst + i <= GetVertNum(); ++i) {
    ModelVert* v = nullptr;
    GetVert(&v, b.vertFirst + i);
    TransfCoord3D(tr, &v->x, &v->y, &v->z);
  }
  // A transformation with a unit matrix only shifts, and a shift leaves directions as they are.
  if ((tr->status & kTransfUnitMatrix) == 0 && b.vectFirst > 0) {
    for (int32_t i = b.vectFirst; i <= b.vectLast && i <= GetVectNum(); ++i) {
      ModelVect* v = nullptr;
      GetVect(&v, i);
      TransfVect3D(tr, &v->x, &v->y, &v->z);
    }
  }
  // Needs the moved vertices, and stands before the return below so that bodies sharing polygons
  // get a new box too.
  CalcStoredBodyBox(body);
  if (SharesPgons(b)) return;
  // A mirror turns the polygons inside out, so their direction is reversed. Borrowed polygons have
  // been left out above, as flipping them would also turn the body that owns them.
  if (Mirrors(tr) && b.pgonFirst > 0) FlipPgons(b.pgonFirst, b.pgonLast, b.pedgFirst);
}

void CalcStoredBodyBox(int32_t body) {
  if (body < 1 || body > GetBodyNum()) return;
  ModelBody* p = nullptr;
  const ModelBody b = *GetBody(&p, body);
  // The whole vertex range must lie inside the array, otherwise the old box stays.
  if (b.vertFirst < 1 || b.vertLast < b.vertFirst || b.vertLast > GetVertNum()) return;
  ModelBext* pe = nullptr;
  const ModelBext bext = body <= GetBextNum() ? *GetBext(&pe, body) : ModelBext{};
  float box[6];
  const bool hasBox = BoxOf(b.vertLast - b.vertFirst + 1, bext, [&](int32_t pos) {
    ModelVert* v = nullptr;
    return *GetVert(&v, b.vertFirst + pos - 1);
  }, box);
  // A body of auxiliary vertices only keeps its box as it was.
  if (hasBox) std::memcpy(GetBody(&p, body)->box, box, sizeof box);
}

// Turns a cached origin into a material number of the current model. A negative origin names a
// pen, so -7 asks for the material of pen 7; a positive one is passed on as the origin itself.
// Outside -255..32767, and for 0, the answer is -1111, so callers test for a result above 0.
int32_t MapCachedMaterial(int32_t global) {
  if (global == 0 || global > INT16_MAX || global < -kLastCachedPen) return kFail;
  int16_t out = 0;
  const int16_t r = global < 0 ? m3d::ResolveCutMaterial(static_cast<int16_t>(-global), 0, &out)
                               : m3d::ResolveCutMaterial(1, static_cast<int16_t>(global), &out);
  return r == 0 && out > 0 ? out : kFail;
}

// Moves, mirrors, checks and renumbers everything in private vectors and appends it in the last
// call, so an early return leaves the model's body and item arrays as they were.
int16_t LoadInstanceBodies(const InstanceCounts& c, const Transf* tr) {
  if (c.bodies < 0 || c.verts < 0 || c.vects < 0 || c.edges < 0 || c.pedgs < 0 || c.pgons < 0) return kFail;
  if (c.bodies == 0) return 0;
  // With the whole stream within INT32_MAX, no offset or block size loses bits when take narrows
  // it to 32 bits.
  if (gHooks.cacheDataAt == nullptr || InstanceStreamBytes(c) > INT32_MAX) return kFail;
  // The eight blocks of the stream, copied out of the cached data.
  int64_t at = 0;
  // Reads the next block at the running offset, with the element size taken from the vector's
  // type. The calls must therefore follow the order of the stream.
  auto take = [&](auto* vec, int32_t n) -> bool {
    using T = typename std::remove_reference_t<decltype(*vec)>::value_type;
    const int64_t bytes = int64_t{n} * static_cast<int64_t>(sizeof(T));
    vec->resize(static_cast<size_t>(n));
    if (bytes > 0) {
      const void* src = gHooks.cacheDataAt(static_cast<int32_t>(at), static_cast<int32_t>(bytes));
      if (src == nullptr) return false;
      std::memcpy(vec->data(), src, static_cast<size_t>(bytes));
    }
    at += bytes;
    return true;
  };
  std::vector<ModelBody> bodies;
  std::vector<ModelBext> bexts;
  std::vector<ModelVert> verts;
  std::vector<ModelVect> vects;
  std::vector<ModelEdge> edges;
  std::vector<int32_t> pedgs;
  std::vector<ModelPgon> pgons;
  if (!take(&bodies, c.bodies) || !take(&bexts, c.bodies) || !take(&verts, c.verts) || !take(&vects, c.vects) ||
      !take(&edges, c.edges) || !take(&pedgs, c.pedgs) || !take(&pgons, c.pgons)) {
    return kFail;
  }
  for (ModelPgon& g : pgons) {
    const int32_t m = MapCachedMaterial(g.iumat);
    // A polygon whose material cannot be mapped, an origin of 0 included, ends the load with -1,
    // unlike the -1111 of the other failures here.
    if (m <= 0) return -1;
    g.iumat = static_cast<int16_t>(m);
    g.extra = 0;
  }
  for (ModelVert& v : verts) {
    if (Moves(tr)) TransfCoord3D(tr, &v.x, &v.y, &v.z);
  }
  if (Moves(tr) && (tr->status & kTransfUnitMatrix) == 0) {
    for (ModelVect& v : vects) TransfVect3D(tr, &v.x, &v.y, &v.z);
  }
  // A range of the stream (0-based first and last) that lies inside its block, or empty (-1).
  auto inside = [](int32_t first, int32_t last, size_t n) {
    return first >= 0 && last >= first && static_cast<size_t>(last) < n;
  };
  for (ModelBody& b : bodies) {
    if (Dead(b)) continue;
    // Tested before the mirror step and the box calculation, which use these ranges to index the
    // vectors.
    if ((b.vertFirst >= 0 && !inside(b.vertFirst, b.vertLast, verts.size())) ||
        (b.pgonFirst >= 0 && !inside(b.pgonFirst, b.pgonLast, pgons.size())) ||
        (b.pedgFirst >= 0 && !inside(b.pedgFirst, b.pedgLast, pedgs.size()))) {
      return kFail;
    }
    // The ranges still count from 0 here; the loop further down raises them by one, so the mirror
    // step has to stay ahead of it.
    if (Mirrors(tr) && !SharesPgons(b) && b.pgonFirst >= 0 && b.pedgFirst >= 0) {
      // Each polygon reversed in the cached data: its normal negated, each contour of its edge
      // references (0 between contours) reversed and negated.
      for (int32_t k = b.pgonFirst; k <= b.pgonLast; ++k) {
        ModelPgon& g = pgons[static_cast<size_t>(k)];
        g.ivect = -g.ivect;
        // A polygon's edge references are numbered within its body: with the body's at 40, a
        // polygon's 4..8 are entries 44..48 of the block.
        const int64_t from = int64_t{b.pedgFirst} + g.pedgFirst, to = int64_t{b.pedgFirst} + g.pedgLast;
        if (from < 0 || to < from || to >= static_cast<int64_t>(pedgs.size())) return kFail;
        // Each round handles one contour and steps over the 0 behind it. The references 3, 5, -7,
        // 0, 2, 4 become 7, -5, -3, 0, -4, -2: the separator keeps its place and the contours keep
        // their order.
        for (int64_t s = from; s <= to;) {
          int64_t e = s;
          while (e <= to && pedgs[static_cast<size_t>(e)] != 0) ++e;
          std::reverse(pedgs.begin() + s, pedgs.begin() + e);
          for (int64_t i = s; i < e; ++i) pedgs[static_cast<size_t>(i)] = -pedgs[static_cast<size_t>(i)];
          s = e + 1;
        }
      }
    }
  }
  for (size_t i = 0; i < bodies.size(); ++i) {
    ModelBody& b = bodies[i];
    const bool dead = Dead(b);
    if (!dead && b.vertFirst >= 0) {
      float box[6];
      const int32_t n = b.vertLast - b.vertFirst + 1;
      // The cached box belongs to the unplaced body, so it is measured again from the moved
      // vertices. BoxOf counts positions from 1 and the vector from 0, hence the -1.
      if (BoxOf(n, bexts[i], [&](int32_t pos) { return verts[static_cast<size_t>(b.vertFirst + pos - 1)]; }, box)) {
        std::memcpy(b.box, box, sizeof box);
      }
    }
    // 0-based ranges of the stream become the 1-based ones of the append; empty ones 0.
    int32_t* f[5] = {&b.pgonFirst, &b.pedgFirst, &b.edgeFirst, &b.vertFirst, &b.vectFirst};
    int32_t* l[5] = {&b.pgonLast, &b.pedgLast, &b.edgeLast, &b.vertLast, &b.vectLast};
    // The range 0..7 becomes 1..8. This shift comes after the box, which still reads b.vertFirst
    // as counting from 0.
    for (int k = 0; k < 5; ++k) {
      if (*f[k] < 0 || dead) {
        *f[k] = 0;
        *l[k] = -1;
      } else {
        *f[k] += 1;
        *l[k] += 1;
      }
    }
    // Unlike a polygon, a body may have no material, and its 0 is kept.
    if (!dead && b.iumat != 0) {
      const int32_t m = MapCachedMaterial(b.iumat);
      if (m <= 0) return -1;
      b.iumat = static_cast<int16_t>(m);
    }
  }
  return AppendCachedBodies(c.bodies, bodies.data(), bexts.data(), c.pgons, pgons.data(), c.pedgs, pedgs.data(),
                            c.edges, edges.data(), c.verts, verts.data(), c.vects, vects.data(), 0, nullptr);
}

// Appends arrays whose ranges count from 1 within the arrays themselves, then lets
// RemapAppendedBodies fit them to the model with the counts taken beforehand. The result is 0, or
// -1111 with the arrays cut back to their former lengths.
int16_t AppendCachedBodies(int32_t nBody, const ModelBody* bodies, const ModelBext* bexts, int32_t nPgon,
                           const ModelPgon* pgons, int32_t nPedg, const int32_t* pedgs, int32_t nEdge,
                           const ModelEdge* edges, int32_t nVert, const ModelVert* verts, int32_t nVect,
                           const ModelVect* vects, int16_t pen, m3d::RangeSet* before) {
  m3d::AppendOffsets off{};
  // Must be read before the append: the counts serve both as the offsets for the remapping and as
  // the lengths to cut back to on failure.
  m3d::GetModelCounts(&off.before);
  off.rtxt = m3d::GetRTXTNum();
  if (before != nullptr) *before = off.before;
  const int16_t r = m3d::AppendModelArrays(nBody, bodies, nPgon, pgons, nPedg, pedgs, nEdge, edges, nVert, verts,
                                           nVect, vects, nBody, bexts, 0, nullptr);
  if (r != 0) {
    // A failure part way leaves what was appended: cut it off again.
    DropReadModelData(off.before);
    return kFail;
  }
  m3d::CountsRec counts{};
  counts.body = nBody;
  counts.pgon = nPgon;
  counts.pedg = nPedg;
  counts.edge = nEdge;
  counts.vert = nVert;
  counts.vect = nVect;
  m3d::RemapAppendedBodies(off, counts, pen, nullptr, 0, nullptr, 0);
  return 0;
}

// Makes copies of the model bodies firstBody..lastBody that have vertices and vectors of their
// own, read from the stream and moved by tr, but use the model bodies' polygons, polygon-edge
// references and edges. modelTr is the transformation the model bodies were placed with. The
// stream must describe the same bodies in the same order.
int16_t LoadSharedInstanceBodies(int32_t firstBody, int32_t lastBody, const InstanceCounts& c, const Transf* tr,
                                 const Transf* modelTr) {
  if (c.bodies < 0 || c.verts < 0 || c.vects < 0) return kFail;
  if (c.bodies == 0) return 0;
  // The group must match the stream body for body; the difference is taken in 64 bits so that it
  // cannot overflow.
  if (firstBody < 1 || lastBody > GetBodyNum() || int64_t{lastBody} - firstBody + 1 != c.bodies) return kFail;
  // The model's polygons face the way its placement left them: a copy that mirrors otherwise would
  // show them inside out, so it gets polygons of its own.
  if (Mirrors(tr) != Mirrors(modelTr)) return LoadInstanceBodies(c, tr);
  if (gHooks.cacheDataAt == nullptr || InstanceStreamBytes(c) > INT32_MAX) return kFail;
  // The bodies, Bexts, vertices and vectors lead the stream.
  std::vector<ModelBody> cached(static_cast<size_t>(c.bodies));
  std::vector<ModelVert> verts(static_cast<size_t>(c.verts));
  std::vector<ModelVect> vects(static_cast<size_t>(c.vects));
  const int64_t bodyBytes = int64_t{c.bodies} * sizeof(ModelBody);
  // The offsets step over the cached Bexts, which are not read: the copies take theirs from the
  // model bodies.
  const int64_t vertAt = bodyBytes + int64_t{c.bodies} * sizeof(ModelBext);
  const int64_t vectAt = vertAt + int64_t{c.verts} * sizeof(ModelVert);
  auto copy = [](void* dst, int64_t at, int64_t bytes) {
    if (bytes <= 0) return true;
    const void* src = gHooks.cacheDataAt(static_cast<int32_t>(at), static_cast<int32_t>(bytes));
    if (src == nullptr) return false;
    std::memcpy(dst, src, static_cast<size_t>(bytes));
    return true;
  };
  if (!copy(cached.data(), 0, bodyBytes) || !copy(verts.data(), vertAt, vectAt - vertAt) ||
      !copy(vects.data(), vectAt, int64_t{c.vects} * sizeof(ModelVect))) {
    return kFail;
  }
  if (Moves(tr)) {
    for (ModelVert& v : verts) TransfCoord3D(tr, &v.x, &v.y, &v.z);
    if ((tr->status & kTransfUnitMatrix) == 0) {
      for (ModelVect& v : vects) TransfVect3D(tr, &v.x, &v.y, &v.z);
    }
  }
  std::vector<ModelBody> bodies(cached.size());
  std::vector<ModelBext> bexts(cached.size());
  for (size_t i = 0; i < cached.size(); ++i) {
    const int32_t index = firstBody + static_cast<int32_t>(i);
    ModelBody* p = nullptr;
    const ModelBody model = *GetBody(&p, index);
    ModelBext* pe = nullptr;
    bexts[i] = index <= GetBextNum() ? *GetBext(&pe, index) : ModelBext{};
    ModelBody& b = bodies[i];
    // A body dead on either side still takes a place as an empty, deleted one, so that the i-th
    // copy goes on matching the i-th model body in the loop after the append.
    if (Dead(model) || Dead(cached[i])) {
      b = ModelBody{};
      b.status = kBodyDeleted;
      b.type = m3d::kTypePlaceholder;
      b.pgonLast = b.pedgLast = b.edgeLast = b.vertLast = b.vectLast = -1;
      bexts[i] = ModelBext{};
      continue;
    }
    const ModelBody& cb = cached[i];
    // The cached vertex and vector ranges (0-based in the stream, -1 empty) become 1-based.
    auto rebase = [](int32_t first, int32_t last, size_t n, int32_t* f, int32_t* l) {
      if (first < 0) {
        *f = 0;
        *l = -1;
        return true;
      }
      // A range that is reversed or runs past its block refuses the whole load.
      if (last < first || static_cast<size_t>(last) >= n) return false;
      *f = first + 1;
      *l = last + 1;
      return true;
    };
    // The copy starts as the model body, so its material and other fields come from the model;
    // only the vertex and vector ranges, the status and the box are replaced.
    b = model;
    if (!rebase(cb.vertFirst, cb.vertLast, verts.size(), &b.vertFirst, &b.vertLast) ||
        !rebase(cb.vectFirst, cb.vectLast, vects.size(), &b.vectFirst, &b.vectLast)) {
      return kFail;
    }
    // The same topology needs as many vertices and vectors as the model body has.
    if (b.vertLast - b.vertFirst != model.vertLast - model.vertFirst ||
        b.vectLast - b.vectFirst != model.vectLast - model.vectFirst) {
      return kFail;
    }
    // The copy is marked as a borrower. The owner's bit is cleared because the model body may
    // already carry it from an earlier copy.
    b.status = static_cast<uint16_t>((model.status & ~m3d::kBodyRangesShared) | m3d::kBodySharesRanges);
    // Appended with no polygons, polygon edges or edges of their own; the model body's are set after.
    b.pgonFirst = b.pedgFirst = b.edgeFirst = 0;
    b.pgonLast = b.pedgLast = b.edgeLast = -1;
    if (b.vertFirst > 0) {
      float box[6];
      // b.vertFirst already counts from 1 here, unlike in LoadInstanceBodies, so one more is taken
      // off to index the vector.
      if (BoxOf(b.vertLast - b.vertFirst + 1, bexts[i], [&](int32_t pos) {
            return verts[static_cast<size_t>(b.vertFirst - 1 + pos - 1)];
          }, box)) {
        std::memcpy(b.box, box, sizeof box);
      }
    }
  }
  m3d::RangeSet before{};
  const int16_t r = AppendCachedBodies(c.bodies, bodies.data(), bexts.data(), 0, nullptr, 0, nullptr, 0, nullptr,
                                       c.verts, verts.data(), c.vects, vects.data(), 0, &before);
  if (r != 0) return r;
  // The model bodies' ranges are already numbers within the whole model, so they are put into the
  // copies only after the append has renumbered its own. Dead pairs keep their empty ranges.
  for (size_t i = 0; i < bodies.size(); ++i) {
    const int32_t index = firstBody + static_cast<int32_t>(i);
    ModelBody* p = nullptr;
    ModelBody* model = GetBody(&p, index);
    if (Dead(*model) || (bodies[i].status & kBodyDeleted) != 0) continue;
    // The first copy turns the model body into an owner by setting both bits. A body that already
    // shares keeps its bits, so one that is itself a borrower does not become an owner of polygons
    // it only uses.
    if ((model->status & m3d::kBodySharesRanges) == 0) {
      model->status = static_cast<uint16_t>(model->status | m3d::kBodySharesRanges | m3d::kBodyRangesShared);
    }
    const ModelBody m = *model;
    // The append placed the copies right behind the earlier bodies: with 12 before it, the first
    // copy is body 13.
    ModelBody* q = GetBody(&p, before.body + 1 + static_cast<int32_t>(i));
    q->pgonFirst = m.pgonFirst;
    q->pgonLast = m.pgonLast;
    q->pedgFirst = m.pedgFirst;
    q->pedgLast = m.pedgLast;
    q->edgeFirst = m.edgeFirst;
    q->edgeLast = m.edgeLast;
    auto n = [](int32_t f, int32_t l) { return f > 0 && l >= f ? l - f + 1 : 0; };
    // The append was given no polygons, references or edges, so the borrowed ones are reported
    // here; an empty range counts as 0.
    m3d::CountBodyItems(n(m.pgonFirst, m.pgonLast), n(m.pedgFirst, m.pedgLast), n(m.edgeFirst, m.edgeLast));
  }
  return 0;
}

// Puts the body count into the first element of record, if there is one, and opens the whole Voca
// array for reading and writing when it has entries.
void NoteBodyCount(int32_t* record) {
  if (record != nullptr) record[0] = GetBodyNum();
  if (GetVocaNum() > 0) m3d::SetVocaAccess(1, GetVocaNum(), kBigArrReadWrite);
}

int16_t SetBodyAttrLongs(int32_t ind, int32_t a, int32_t b) { return m3d::SetBodyAttrValues(ind, a, b); }

void CloseBodyAttrArray() {
  BigArray* a = m3d::PrimArr(m3d::kArrVoca);
  if (a == nullptr) return;
  // The access is reset while the array's file is still open, and the file is closed after that.
  m3d::ResetVocaAccess();
  CloseBigArrFile(a);
}

void ResetBuildTotals() { m3d::ClearBuildTotals(); }
