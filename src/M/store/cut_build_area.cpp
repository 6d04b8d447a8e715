/*
 * Keeps a static area in which bodies are built, and copies bodies between it, the primary arrays
 * and the working copy. Writers and copiers are templates over a sink that stands for one array
 * set; the cutters reach them through source and target tables. A body grows in a BodyCtx: its
 * items are appended in consecutive runs, then a Finish call writes the body record and its Bext.
 * Copies likewise append the ranges first and store the record second. The area, the scratch
 * records and gCurSlot are shared static state, so building two bodies alternately would mix their
 * runs.
 */
#include "M/store/cut_build_area.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

#include "M/store/body_ops.h"
#include "M/store/body_ranges.h"
#include "M/store/model_access.h"
#include "M/store/model_store.h"
#include "base/big_arrays.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"

namespace m3d {

namespace {

// The failure result of the appenders and copies. Valid indexes start at 1 and valid offsets at 0,
// so callers can test the sign.
constexpr int16_t kFail = -1111;
constexpr int16_t kDeletedBodyType = 30100;

// The static build area; element 0 of every array is unused so that indexes are 1-based.
struct Area {
  // Set only after all seven arrays have their filler element. While it is false, lookups give
  // scratch records and appends fail.
  bool live = false;
  std::vector<ModelBody> body;
  std::vector<ModelPgon> pgon;
  std::vector<int32_t> pedg;
  std::vector<ModelEdge> edge;
  std::vector<ModelVert> vert;
  std::vector<ModelVect> vect;
  std::vector<ModelBext> bext;
};
Area gArea;

// Zeroed records handed out for an index outside an array; refilled before each use.
ModelBody gScratchBody;
ModelPgon gScratchPgon;
int32_t gScratchPedg;
ModelEdge gScratchEdge;
ModelVert gScratchVert;
ModelVect gScratchVect;
ModelBext gScratchBext;

// A write through the scratch pointer is lost, and the next miss of the same kind clears it. A
// pointer into the array holds only until the next append to that array, which may move its
// elements.
template <class T>
T* At(std::vector<T>& v, int32_t ind, T* scratch) {
  if (gArea.live && ind >= 1 && static_cast<size_t>(ind) < v.size()) return &v[static_cast<size_t>(ind)];
  *scratch = T{};
  return scratch;
}

// Because of the filler element the new index is size - 1 after the append, and the first item
// pushed gets 1. The writers therefore take a result of 0 or less as failure.
template <class T>
int32_t Push(std::vector<T>& v, const T& rec) {
  if (!gArea.live || v.size() >= static_cast<size_t>(kMaxModelItems)) return kFail;
  try {
    v.push_back(rec);
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  return static_cast<int32_t>(v.size() - 1);
}

// Only the two ends are kept, so a body's items of one kind must be appended without another
// body's items between them. A first of 0 or less means that the range is still empty.
void Extend(BodyRange* r, int32_t ind) {
  if (r->first <= 0) r->first = ind;
  r->last = ind;
}

// ---- Sinks: appending and cutting back one set of arrays ----

struct StaticSink {
  // Each appender gives the new index, or -1111 when the area is not live, the array is full or
  // memory is short.
  static int32_t Body(const ModelBody& b) { return Push(gArea.body, b); }
  static int32_t Bext(const ModelBext& b) { return Push(gArea.bext, b); }
  static int32_t Pgon(const ModelPgon& p) { return Push(gArea.pgon, p); }
  static int32_t Pedg(int32_t v) { return Push(gArea.pedg, v); }
  static int32_t Edge(const ModelEdge& e) { return Push(gArea.edge, e); }
  static int32_t Vert(double x, double y, double z) { return Push(gArea.vert, ModelVert{x, y, z}); }
  static int32_t Vect(double x, double y, double z) { return Push(gArea.vect, ModelVect{x, y, z}); }
  static ModelVert* GetVert(ModelVert** out, int32_t ind) { return GetStaticVert(out, ind); }
  // Keeps the first n items of each array (n < 0: leave it).
  static void Cut(const RangeSet& keep) {
    auto cut = [](auto& v, int32_t n) {
      // The filler element adds one: keeping 40 items leaves a size of 41. A shorter array is left
      // alone, since resize would otherwise pad it with zeroed items.
      if (n >= 0 && static_cast<size_t>(n) + 1 < v.size()) v.resize(static_cast<size_t>(n) + 1);
    };
    cut(gArea.pgon, keep.pgon);
    cut(gArea.pedg, keep.pedg);
    cut(gArea.edge, keep.edge);
    cut(gArea.vert, keep.vert);
    cut(gArea.vect, keep.vect);
  }
};

// The current body a result replaces (0: results are appended).
int32_t gCurSlot = 0;

int32_t CurBextCount() {
  const BigArray* a = CurArr(kArrBext);
  return a != nullptr ? a->count : 0;
}

// The flag true sends an append to the current arrays. A body or Bext goes to gCurSlot when that
// names an existing body and is appended otherwise; the other kinds are appended whatever the slot
// says.
struct CurrentSink {
  static int32_t Body(const ModelBody& b) {
    if (gCurSlot >= 1 && gCurSlot <= GetCurBodyNum()) {
      ModelBody* p;
      *GetCurBody(&p, gCurSlot) = b;
      return gCurSlot;
    }
    return AddModelBody(true, &b);
  }
  static int32_t Bext(const ModelBext& b) {
    if (gCurSlot >= 1 && gCurSlot <= GetCurBodyNum()) {
      ModelBext* p;
      // Bext records of the working copy follow its bodies; a missing one is appended up to the slot.
      while (CurBextCount() < gCurSlot) {
        const ModelBext zero{};
        if (AddCurBext(&zero) <= 0) return kFail;
      }
      *GetCurBext(&p, gCurSlot) = b;
      return gCurSlot;
    }
    return AddCurBext(&b);
  }
  static int32_t Pgon(const ModelPgon& p) { return AddModelPgon(true, &p); }
  static int32_t Pedg(int32_t v) { return AddModelPedg(true, v); }
  static int32_t Edge(const ModelEdge& e) { return AddModelEdge(true, &e); }
  static int32_t Vert(double x, double y, double z) { return ::AddModelVert(true, x, y, z); }
  static int32_t Vect(double x, double y, double z) { return ::AddModelVect(true, x, y, z); }
  static ModelVert* GetVert(ModelVert** out, int32_t ind) { return GetCurVert(out, ind); }
  static ModelPgon* GetPgon(int32_t ind) {
    ModelPgon* p;
    return GetCurPgon(&p, ind);
  }
  static RangeSet Counts() {
    return RangeSet{GetCurBodyNum(), GetCurPgonNum(), GetCurPedgNum(), GetCurEdgeNum(), GetCurVertNum(), GetCurVectNum()};
  }
  static void Cut(const RangeSet& keep) {
    // TruncateCurrent gets a count for each kind, so the kinds that are to stay are given their
    // present count. Taking the minimum keeps a request from raising a count. keep.body is not
    // looked at.
    RangeSet set{GetCurBodyNum(), GetCurPgonNum(), GetCurPedgNum(), GetCurEdgeNum(), GetCurVertNum(), GetCurVectNum()};
    if (keep.pgon >= 0) set.pgon = std::min(set.pgon, keep.pgon);
    if (keep.pedg >= 0) set.pedg = std::min(set.pedg, keep.pedg);
    if (keep.edge >= 0) set.edge = std::min(set.edge, keep.edge);
    if (keep.vert >= 0) set.vert = std::min(set.vert, keep.vert);
    if (keep.vect >= 0) set.vect = std::min(set.vect, keep.vect);
    TruncateCurrent(set);
  }
};

// The same operations with the flag false, for the primary arrays. No slot applies here: bodies
// and Bexts are appended, and StoreRecordTo overwrites existing ones itself.
struct PrimarySink {
  static int32_t Body(const ModelBody& b) { return AddModelBody(false, &b); }
  static int32_t Bext(const ModelBext& b) { return AddModelBext(&b); }
  static int32_t Pgon(const ModelPgon& p) { return AddModelPgon(false, &p); }
  static int32_t Pedg(int32_t v) { return AddModelPedg(false, v); }
  static int32_t Edge(const ModelEdge& e) { return AddModelEdge(false, &e); }
  static int32_t Vert(double x, double y, double z) { return ::AddModelVert(false, x, y, z); }
  static int32_t Vect(double x, double y, double z) { return ::AddModelVect(false, x, y, z); }
  static ModelVert* GetVert(ModelVert** out, int32_t ind) { return ::GetVert(out, ind); }
  static ModelPgon* GetPgon(int32_t ind) {
    ModelPgon* p;
    return ::GetPgon(&p, ind);
  }
  static RangeSet Counts() {
    return RangeSet{GetBodyNum(), GetPgonNum(), GetPedgNum(), GetEdgeNum(), GetVertNum(), GetVectNum()};
  }
  // Counts are only lowered: a negative or larger number leaves its kind as it is.
  static void Cut(const RangeSet& keep) {
    if (keep.pgon >= 0 && keep.pgon < GetPgonNum()) SetPgonNum(keep.pgon);
    if (keep.pedg >= 0 && keep.pedg < GetPedgNum()) SetPedgNum(keep.pedg);
    if (keep.edge >= 0 && keep.edge < GetEdgeNum()) SetEdgeNum(keep.edge);
    if (keep.vert >= 0 && keep.vert < GetVertNum()) SetVertNum(keep.vert);
    if (keep.vect >= 0 && keep.vect < GetVectNum()) SetVectNum(keep.vect);
  }
};

// ---- Writers of the body under construction ----

template <class S>
int32_t Fail(BodyCtx* ctx) {
  // The mark stays on the context, so a caller can go on appending and find out at the end: the
  // Finish calls refuse a marked body.
  ctx->status |= kCtxFailed;
  return kFail;
}

template <class S>
int32_t WVert(BodyCtx* ctx, double x, double y, double z) {
  // The result is the vertex number that edges use, counted from 0 within the body: with
  // vert.first at 41, the vertex stored at 43 gets 2. The subtraction has to follow Extend,
  // because the first vertex sets vert.first.
  const int32_t i = S::Vert(x, y, z);
  if (i <= 0) return Fail<S>(ctx);
  Extend(&ctx->vert, i);
  return i - ctx->vert.first;
}

// The vector's 0-based offset within the body; refused below a squared length of 0.00001 (nothing
// appended, the body not marked); a length off 1 by more than 0.00001 is normalised.
template <class S>
int32_t WVect(BodyCtx* ctx, double x, double y, double z) {
  const double q = x * x + y * y + z * z;
  // The negated form refuses a NaN as well.
  if (!(q >= kCutTol)) return kFail;
  // q is the squared length, so a vector is stored as given when its length is within about
  // 0.000005 of 1.
  if (q < 0.99999 || q > 1.00001) {
    const double k = 1.0 / std::sqrt(q);
    x *= k;
    y *= k;
    z *= k;
  }
  const int32_t i = S::Vect(x, y, z);
  if (i <= 0) return Fail<S>(ctx);
  Extend(&ctx->vect, i);
  return i - ctx->vect.first;
}

// The cutters number a body's vectors from 1 (a polygon's signed normal reference).
template <class S>
int32_t WVectNumber(BodyCtx* ctx, double x, double y, double z) {
  // The number carries a sign, which 0 could not, hence the count from 1: offset 0 becomes 1,
  // while -1111 passes through unchanged.
  const int32_t k = WVect<S>(ctx, x, y, z);
  return k >= 0 ? k + 1 : k;
}

// A negative vertex is refused; only the static area's body is then marked failed.
template <class S>
int32_t WEdge(BodyCtx* ctx, int16_t colour, int32_t v1, int32_t v2, int32_t pgon1, int32_t pgon2, uint16_t status) {
  if (v1 < 0 || v2 < 0) return std::is_same_v<S, StaticSink> ? Fail<S>(ctx) : kFail;
  // The offset returned counts from 0, but a polygon's list names the edge by offset + 1, with a
  // minus sign when it is walked from v2 to v1.
  const int32_t i = S::Edge(ModelEdge{status, colour, v1, v2, pgon1, pgon2});
  if (i <= 0) return Fail<S>(ctx);
  Extend(&ctx->edge, i);
  return i - ctx->edge.first;
}

// A polygon without polygon edges gets the empty range (1, 0).
template <class S>
int32_t WPgon(BodyCtx* ctx, int16_t iumat, int32_t irtxt, int32_t ivect, int32_t id, uint16_t status, int32_t n,
              const int32_t* list) {
  // The entries are appended before the polygon, so a polygon record exists only once its whole
  // list is stored. After a failure halfway the entries stay counted in ctx->pedg, and dropping
  // the body removes them.
  if (n < 0 || (n > 0 && list == nullptr)) return Fail<S>(ctx);
  int32_t firstPedg = 0;
  for (int32_t k = 0; k < n; k++) {
    const int32_t i = S::Pedg(list[k]);
    if (i <= 0) return Fail<S>(ctx);
    if (k == 0) firstPedg = i;
    Extend(&ctx->pedg, i);
  }
  ModelPgon p{};
  p.status = status;
  p.iumat = iumat;
  p.irtxt = irtxt;
  p.ivect = ivect;
  // The range is relative to the body's first polygon edge: with pedg.first at 101 and the list
  // stored from 106 on, four entries give 5 to 8. CopyRangesTo can thus copy it unchanged.
  p.pedgFirst = n > 0 ? firstPedg - ctx->pedg.first : 1;
  p.pedgLast = n > 0 ? p.pedgFirst + n - 1 : 0;
  p.gpgonId = id;
  const int32_t i = S::Pgon(p);
  if (i <= 0) return Fail<S>(ctx);
  Extend(&ctx->pgon, i);
  return i - ctx->pgon.first;
}

// Runs after the last append, since it takes the ranges in ctx as final and reads the stored
// vertices for the box. The status is an argument because the Finish calls pass it without the
// sharing bits.
template <class S>
int16_t WPutBody(BodyCtx* ctx, uint16_t status, const ModelBext* bext) {
  ModelBody b{};
  b.status = status;
  b.type = ctx->type;
  b.irtxt = ctx->irtxt;
  b.color = ctx->color;
  b.iumat = ctx->iumat;
  const int32_t nv = RangeCount(ctx->vert);
  for (int k = 0; k < 3; k++) {
    // Starting from opposite extremes lets the first vertex set all six values. A body without
    // vertices gets a zero box instead.
    b.box[k] = nv > 0 ? 1e30f : 0.0f;
    b.box[k + 3] = nv > 0 ? -1e30f : 0.0f;
  }
  for (int32_t i = 0; i < nv; i++) {
    ModelVert* v;
    const ModelVert p = *S::GetVert(&v, ctx->vert.first + i);
    const double c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; k++) {
      b.box[k] = std::min(b.box[k], static_cast<float>(c[k]));
      b.box[k + 3] = std::max(b.box[k + 3], static_cast<float>(c[k]));
    }
  }
  b.pgonFirst = ctx->pgon.first;
  b.pgonLast = ctx->pgon.last;
  b.pedgFirst = ctx->pedg.first;
  b.pedgLast = ctx->pedg.last;
  b.edgeFirst = ctx->edge.first;
  b.edgeLast = ctx->edge.last;
  b.vertFirst = ctx->vert.first;
  b.vertLast = ctx->vert.last;
  b.vectFirst = ctx->vect.first;
  b.vectLast = ctx->vect.last;
  // The Bext is written only when the body record succeeded, which keeps the two arrays in step.
  if (S::Body(b) <= 0 || S::Bext(*bext) <= 0) {
    ctx->status |= kCtxFailed;
    return kFail;
  }
  return 0;
}

// The number of items in front of the range, as Cut wants it: a range from 41 on gives 40. An
// empty range gives -1, which leaves that kind alone.
int32_t KeepBefore(const BodyRange& r) { return r.first > 0 ? r.first - 1 : -1; }

template <class S>
void WDropVerts(BodyCtx* ctx) {
  // The cut removes everything from the body's first vertex to the end of the array, so no other
  // body's vertices may follow. Edges that name these vertices are not touched.
  S::Cut(RangeSet{-1, -1, -1, -1, KeepBefore(ctx->vert), -1});
  ctx->vert = BodyRange{0, -1};
}

template <class S>
void WDropBody(BodyCtx* ctx) {
  // The body has to be the last one in each of the five arrays, for the same reason as in
  // WDropVerts. The failed mark in ctx->status survives, so the same context cannot be finished
  // afterwards unless it is reset.
  S::Cut(RangeSet{-1, KeepBefore(ctx->pgon), KeepBefore(ctx->pedg), KeepBefore(ctx->edge), KeepBefore(ctx->vert),
                  KeepBefore(ctx->vect)});
  ctx->pgon = ctx->pedg = ctx->edge = ctx->vert = ctx->vect = BodyRange{0, -1};
}

// ---- Copying one body between array sets ----

// The record of a body in the destination (nil outside it). A current body beyond the working copy's
// records is not there: the copy appends it.
template <class S>
ModelBody* BodyAt(int32_t index);
template <class S>
ModelBext* BextAt(int32_t index);

template <>
ModelBody* BodyAt<PrimarySink>(int32_t index) {
  ModelBody* p;
  return index >= 1 && index <= GetBodyNum() ? GetBody(&p, index) : nullptr;
}
template <>
ModelBext* BextAt<PrimarySink>(int32_t index) {
  ModelBext* p;
  return index >= 1 && index <= GetBextNum() ? GetBext(&p, index) : nullptr;
}
template <>
ModelBody* BodyAt<CurrentSink>(int32_t index) {
  ModelBody* p;
  return index >= 1 && index <= GetCurBodyNum() ? GetCurBody(&p, index) : nullptr;
}
template <>
ModelBext* BextAt<CurrentSink>(int32_t index) {
  ModelBext* p;
  return index >= 1 && index <= CurBextCount() ? GetCurBext(&p, index) : nullptr;
}

// A copy of a polygon's extra data under a new index (0 when it has none or its data is gone), so
// that freeing one copy's data leaves the other's.
int32_t CopyPgonExtra(int32_t extra) {
  if (extra == 0) return 0;
  tb::Handle h = GetPgonExtra(extra);
  // HandToHand replaces h by a handle to a copy, which is this function's to dispose of if
  // NewPgonExtra refuses it. Any failure gives 0: the polygon is then copied without extra data
  // and the body's copy goes on.
  if (h == nullptr || tb::HandToHand(&h) != tb::noErr) return 0;
  const int32_t k = NewPgonExtra(h);
  if (k == 0) DisposeHdl(h);
  return k;
}

// Appends items first..last of one kind through one(i) (the new index or <= 0 on failure) and gives
// the appended range; an empty source range appends nothing and gives (0, -1).
template <class One>
bool CopyRange(int32_t first, int32_t last, One&& one, BodyRange* out) {
  *out = BodyRange{0, -1};
  // Covers both forms of an empty range, (0, -1) and (1, 0).
  if (first <= 0 || last < first) return true;
  for (int32_t i = first; i <= last; i++) {
    const int32_t k = one(i);
    // out already names the items appended so far, so that the caller can clean them up.
    if (k <= 0) return false;
    if (i == first) out->first = k;
    out->last = k;
  }
  return true;
}

// Copies the items of one body and fills ctx from its records, but writes no body record; that is
// left to StoreRecordTo. Polygon list ranges and the vertex numbers of edges are relative to the
// body, so they are copied as they are.
template <class S>
int16_t CopyRangesTo(const CutSource& src, int32_t index, BodyCtx* ctx) {
  ModelBody* bp;
  const ModelBody b = *src.body(&bp, index);
  ModelBext* xp;
  const ModelBext x = *src.bext(&xp, index);
  // Taken before the first append, as the state to return to if any kind fails.
  const RangeSet before = S::Counts();
  *ctx = BodyCtx{};
  // The copy has items of its own, so the sharing bits go. The deleted bit travels in
  // ctx->deleted, and StoreRecordTo sets it again.
  ctx->status = static_cast<uint16_t>(b.status & ~(kBodySharesRanges | kBodyRangesShared | kBodyDeleted));
  ctx->deleted = (b.status & kBodyDeleted) != 0;
  ctx->type = b.type;
  ctx->irtxt = b.irtxt;
  ctx->color = b.color;
  ctx->iumat = b.iumat;
  ctx->pgon = ctx->pedg = ctx->edge = ctx->vert = ctx->vect = BodyRange{0, -1};
  ctx->gpgon = x.gpgon;
  ctx->gpedg = x.gpedg;
  ctx->gedge = x.gedge;
  for (int k = 0; k < 4; k++) ctx->coorRef[k] = x.coorRef[k];
  ctx->wrap = x.wrap;
  // Copied polygons carry absolute polygon numbers: the destination record's offset is 0.
  bool ok = CopyRange(
      b.pgonFirst, b.pgonLast,
      [&](int32_t i) {
        ModelPgon* p;
        ModelPgon pg = *src.pgon(&p, i);
        // Number 3 under an offset of 200 is copied as 203. StoreRecordTo writes a Bext whose
        // offset is zero, so the number still reads as 203.
        pg.gpgonId += x.gpgon;
        pg.extra = CopyPgonExtra(pg.extra);
        const int32_t k = S::Pgon(pg);
        // This polygon did not get into ctx->pgon, so the clean-up after a failure would not reach
        // its data.
        if (k <= 0) FreePgonExtra(pg.extra);
        return k;
      },
      &ctx->pgon);
  ok = ok && CopyRange(
                 b.pedgFirst, b.pedgLast,
                 [&](int32_t i) {
                   int32_t* p;
                   return S::Pedg(*src.pedg(&p, i));
                 },
                 &ctx->pedg);
  ok = ok && CopyRange(
                 b.edgeFirst, b.edgeLast,
                 [&](int32_t i) {
                   ModelEdge* p;
                   return S::Edge(*src.edge(&p, i));
                 },
                 &ctx->edge);
  ok = ok && CopyRange(
                 b.vertFirst, b.vertLast,
                 [&](int32_t i) {
                   ModelVert* p;
                   const ModelVert v = *src.vert(&p, i);
                   return S::Vert(v.x, v.y, v.z);
                 },
                 &ctx->vert);
  ok = ok && CopyRange(
                 b.vectFirst, b.vectLast,
                 [&](int32_t i) {
                   ModelVect* p;
                   const ModelVect v = *src.vect(&p, i);
                   return S::Vect(v.x, v.y, v.z);
                 },
                 &ctx->vect);
  if (!ok) {
    // What a failed copy appended goes again, with the data of the polygons it copied.
    for (int32_t i = 0; i < RangeCount(ctx->pgon); i++) FreePgonExtra(S::GetPgon(ctx->pgon.first + i)->extra);
    // The cut has to follow the loop, which still reads the copied polygons.
    S::Cut(before);
    ctx->pgon = ctx->pedg = ctx->edge = ctx->vert = ctx->vect = BodyRange{0, -1};
    return kFail;
  }
  return 0;
}

template <class S>
int32_t StoreRecordTo(int32_t index, const BodyCtx& ctx) {
  ModelBody b{};
  if (index > 0) {
    // Starting from the old record keeps what ctx does not carry, such as the box.
    if (const ModelBody* old = BodyAt<S>(index)) b = *old;
  }
  b.status = static_cast<uint16_t>(ctx.status & ~(kBodySharesRanges | kBodyRangesShared));
  if (ctx.deleted) b.status |= kBodyDeleted;
  b.type = ctx.type;
  b.irtxt = ctx.irtxt;
  b.color = ctx.color;
  b.iumat = ctx.iumat;
  b.pgonFirst = ctx.pgon.first;
  b.pgonLast = ctx.pgon.last;
  b.pedgFirst = ctx.pedg.first;
  b.pedgLast = ctx.pedg.last;
  b.edgeFirst = ctx.edge.first;
  b.edgeLast = ctx.edge.last;
  b.vertFirst = ctx.vert.first;
  b.vertLast = ctx.vert.last;
  b.vectFirst = ctx.vect.first;
  b.vectLast = ctx.vect.last;
  // A fresh Bext: the number offsets, real type and flags are zero. KeepBextType puts the last two
  // back when a whole body is copied.
  ModelBext x{};
  x.wrap = ctx.wrap;
  for (int k = 0; k < 4; k++) x.coorRef[k] = ctx.coorRef[k];
  // An index beyond the last body falls through to the append, so the result can differ from
  // index; a caller that needs a fixed place has to compare them.
  if (index > 0 && BodyAt<S>(index) != nullptr) {
    *BodyAt<S>(index) = b;
    // A missing Bext record of the working copy is appended up to the body.
    while (BextAt<S>(index) == nullptr) {
      const ModelBext zero{};
      if (S::Bext(zero) <= 0) return kFail;
    }
    *BextAt<S>(index) = x;
    return index;
  }
  const int32_t ib = S::Body(b);
  const int32_t ix = ib > 0 ? S::Bext(x) : kFail;
  // Body and Bext are looked up by one number, so they must land at the same index.
  return ib > 0 && ix == ib ? ib : kFail;
}

const CutSource kStaticSource{GetStaticBody, GetStaticPgon, GetStaticPedg, GetStaticEdge,
                              GetStaticVert, GetStaticVect, GetStaticBext};
const CutSource kPrimarySource{GetBody, GetPgon, GetPedg, GetEdge, GetVert, GetVect, GetBext};
// Entries are matched by position. The vector writer in both target tables is WVectNumber, which
// counts from 1.
const CutTarget kStaticTarget{WPutBody<StaticSink>, WPgon<StaticSink>, WEdge<StaticSink>,
                              WVert<StaticSink>,    WVectNumber<StaticSink>, WDropVerts<StaticSink>,
                              WDropBody<StaticSink>, GetStaticPgon,    GetStaticPedg,
                              GetStaticEdge,         GetStaticVert,    GetStaticVect};
const CutTarget kCurrentTarget{WPutBody<CurrentSink>, WPgon<CurrentSink>, WEdge<CurrentSink>,
                               WVert<CurrentSink>,    WVectNumber<CurrentSink>, WDropVerts<CurrentSink>,
                               WDropBody<CurrentSink>, GetCurPgon,        GetCurPedg,
                               GetCurEdge,             GetCurVert,        GetCurVect};

}  // namespace

// ---- The static build area ----

int16_t InitBuildArea() {
  // Starting over discards the bodies the area held, and pointers into it become invalid.
  FreeBuildArea();
  try {
    gArea.body.assign(1, ModelBody{});
    gArea.pgon.assign(1, ModelPgon{});
    gArea.pedg.assign(1, 0);
    gArea.edge.assign(1, ModelEdge{});
    gArea.vert.assign(1, ModelVert{});
    gArea.vect.assign(1, ModelVect{});
    gArea.bext.assign(1, ModelBext{});
  } catch (const std::bad_alloc&) {
    FreeBuildArea();
    return kFail;
  }
  gArea.live = true;
  return 0;
}

void FreeBuildArea() { gArea = Area{}; }
bool HasBuildArea() { return gArea.live; }
int32_t GetStaticBodyNum() { return gArea.live ? static_cast<int32_t>(gArea.body.size()) - 1 : 0; }

// These getters give a record for any index: outside the area it is the zeroed scratch record, so
// a caller that must tell the difference has to check the index itself.
ModelBody* GetStaticBody(ModelBody** out, int32_t ind) { return *out = At(gArea.body, ind, &gScratchBody); }
ModelPgon* GetStaticPgon(ModelPgon** out, int32_t ind) { return *out = At(gArea.pgon, ind, &gScratchPgon); }
int32_t* GetStaticPedg(int32_t** out, int32_t ind) { return *out = At(gArea.pedg, ind, &gScratchPedg); }
ModelEdge* GetStaticEdge(ModelEdge** out, int32_t ind) { return *out = At(gArea.edge, ind, &gScratchEdge); }
ModelVert* GetStaticVert(ModelVert** out, int32_t ind) { return *out = At(gArea.vert, ind, &gScratchVert); }
ModelVect* GetStaticVect(ModelVect** out, int32_t ind) { return *out = At(gArea.vect, ind, &gScratchVect); }
ModelBext* GetStaticBext(ModelBext** out, int32_t ind) { return *out = At(gArea.bext, ind, &gScratchBext); }

const CutSource& StaticCutSource() { return kStaticSource; }
const CutTarget& StaticCutTarget() { return kStaticTarget; }
const CutSource& PrimaryCutSource() { return kPrimarySource; }
const CutTarget& CurrentCutTarget() { return kCurrentTarget; }

// ---- Appenders of the static area and the current arrays ----

int32_t AddStaticPgon(int16_t iumat, int32_t irtxt, int32_t id, int32_t ivect, int32_t nPedg, const int32_t* values,
                      int16_t status, BodyCtx* ctx) {
  // The public order is id before ivect, while WPgon takes ivect before id. Both are int32_t, so
  // the compiler would not notice a mix-up.
  return WPgon<StaticSink>(ctx, iumat, irtxt, ivect, id, static_cast<uint16_t>(status), nPedg, values);
}
int32_t AddCurPgon(int16_t iumat, int32_t irtxt, int32_t id, int32_t ivect, int32_t nPedg, const int32_t* values,
                   int16_t status, BodyCtx* ctx) {
  return WPgon<CurrentSink>(ctx, iumat, irtxt, ivect, id, static_cast<uint16_t>(status), nPedg, values);
}

int32_t AddStaticEmptyPgon(int16_t iumat, int16_t status, BodyCtx* ctx) {
  ModelPgon p{};
  p.status = static_cast<uint16_t>(status);
  p.iumat = iumat;
  // The empty range here is (0, -1), where WPgon writes (1, 0). Both read as empty, since last
  // lies below first.
  p.pedgFirst = 0;
  p.pedgLast = -1;
  const int32_t i = StaticSink::Pgon(p);
  if (i <= 0) return Fail<StaticSink>(ctx);
  Extend(&ctx->pgon, i);
  return i - ctx->pgon.first;
}

int32_t AddStaticEdge(int16_t color, int32_t v1, int32_t v2, int32_t pgon1, int32_t pgon2, int16_t status,
                      BodyCtx* ctx) {
  return WEdge<StaticSink>(ctx, color, v1, v2, pgon1, pgon2, static_cast<uint16_t>(status));
}
int32_t AddCurEdge(int16_t color, int32_t v1, int32_t v2, int32_t pgon1, int32_t pgon2, int16_t status, BodyCtx* ctx) {
  return WEdge<CurrentSink>(ctx, color, v1, v2, pgon1, pgon2, static_cast<uint16_t>(status));
}

int32_t AddStaticVert(BodyCtx* ctx, double x, double y, double z) { return WVert<StaticSink>(ctx, x, y, z); }
int32_t AddCurVert(BodyCtx* ctx, double x, double y, double z) { return WVert<CurrentSink>(ctx, x, y, z); }
// These two give the vector's offset from 0, unlike the vector entry of the target tables. For a
// polygon's ivect, 1 has to be added.
int32_t AddStaticVect(BodyCtx* ctx, double x, double y, double z) { return WVect<StaticSink>(ctx, x, y, z); }
int32_t AddCurVect(BodyCtx* ctx, double x, double y, double z) { return WVect<CurrentSink>(ctx, x, y, z); }

void DropStaticBody(BodyCtx* ctx) { WDropBody<StaticSink>(ctx); }
void DropCurBody(BodyCtx* ctx) { WDropBody<CurrentSink>(ctx); }
void DropStaticVerts(BodyCtx* ctx) { WDropVerts<StaticSink>(ctx); }
void DropCurVerts(BodyCtx* ctx) { WDropVerts<CurrentSink>(ctx); }

namespace {

// The Bext a finished body gets: its number offsets, wrapping and texture axes.
ModelBext BextOfCtx(const BodyCtx& ctx) {
  ModelBext x{};
  x.gpgon = ctx.gpgon;
  x.gpedg = ctx.gpedg;
  x.gedge = ctx.gedge;
  x.wrap = ctx.wrap;
  for (int k = 0; k < 4; k++) x.coorRef[k] = ctx.coorRef[k];
  return x;
}

// A body with vertices but no vectors, edges or polygons names them by the empty range (1, 0).
void MarkEmptyKinds(BodyCtx* ctx) {
  // A first of 0 means that the kind never received an item. Polygon edges are not in the list
  // below and keep (0, -1), and a body that failed or has no vertices is left as it is.
  if ((ctx->status & kCtxFailed) != 0 || RangeCount(ctx->vert) < 1) return;
  for (BodyRange* r : {&ctx->vect, &ctx->edge, &ctx->pgon}) {
    if (r->first == 0) *r = BodyRange{1, 0};
  }
}

}  // namespace

// Appends another area body on each successful call, in contrast to StoreStaticBody, which
// rewrites the last one. It belongs after the last append, since ranges and box are taken as they
// stand.
int16_t FinishStaticBody(BodyCtx* ctx) {
  if (ctx == nullptr || (ctx->status & kCtxFailed) != 0) return kFail;
  MarkEmptyKinds(ctx);
  const ModelBext x = BextOfCtx(*ctx);
  return WPutBody<StaticSink>(ctx, static_cast<uint16_t>(ctx->status & ~(kBodySharesRanges | kBodyRangesShared)), &x);
}

int16_t FinishCurBody(BodyCtx* ctx, int32_t index) {
  // The body must already exist in the working copy; a higher index is refused, not appended.
  if (ctx == nullptr || (ctx->status & kCtxFailed) != 0 || index < 1 || index > GetCurBodyNum()) return kFail;
  MarkEmptyKinds(ctx);
  const ModelBext x = BextOfCtx(*ctx);
  const int32_t slot = gCurSlot;
  // CurrentSink writes to the slot, so the slot points at index for this one call and is put back
  // on success and failure alike.
  gCurSlot = index;
  const int16_t r =
      WPutBody<CurrentSink>(ctx, static_cast<uint16_t>(ctx->status & ~(kBodySharesRanges | kBodyRangesShared)), &x);
  gCurSlot = slot;
  return r;
}

int32_t StoreStaticBody(int32_t key, const BodyCtx* ctx) {
  if (ctx == nullptr || !gArea.live) return kFail;
  const BodyRange* rs[5] = {&ctx->pgon, &ctx->pedg, &ctx->edge, &ctx->vert, &ctx->vect};
  // A range can hold the -1111 of an append that failed. Such a context is refused before anything
  // is written.
  for (const BodyRange* r : rs) {
    if (r->first == kFail || r->last == kFail) return kFail;
  }
  ModelBody b{};
  b.status = static_cast<uint16_t>((ctx->status & ~(kBodySharesRanges | kBodyRangesShared)) | kBodyTemporary);
  b.type = ctx->type;
  // key takes the place of ctx->irtxt, which is not stored.
  b.irtxt = key;
  b.color = ctx->color;
  b.iumat = ctx->iumat;
  b.pgonFirst = ctx->pgon.first;
  b.pgonLast = ctx->pgon.last;
  b.pedgFirst = ctx->pedg.first;
  b.pedgLast = ctx->pedg.last;
  b.edgeFirst = ctx->edge.first;
  b.edgeLast = ctx->edge.last;
  b.vertFirst = ctx->vert.first;
  b.vertLast = ctx->vert.last;
  b.vectFirst = ctx->vect.first;
  b.vectLast = ctx->vect.last;
  const ModelBext x = BextOfCtx(*ctx);
  // The area's last body is rewritten (it keeps its box); an empty area gets its first body.
  const int32_t n = GetStaticBodyNum();
  if (n >= 1) {
    // No vertices are read here, so the box has to be carried over from the old record. The first
    // body of an empty area gets a zero box.
    std::copy(std::begin(gArea.body[static_cast<size_t>(n)].box), std::end(gArea.body[static_cast<size_t>(n)].box),
              b.box);
    gArea.body[static_cast<size_t>(n)] = b;
    gArea.bext[static_cast<size_t>(n)] = x;
    return n;
  }
  const int32_t ib = StaticSink::Body(b);
  const int32_t ix = ib > 0 ? StaticSink::Bext(x) : kFail;
  return ib > 0 && ix == ib ? ib : kFail;
}

int16_t DuplicateBuildRanges(int32_t pgonFrom, int32_t nPgon, int32_t pedgFrom, int32_t nPedg, int32_t edgeFrom,
                             int32_t nEdge, int32_t vertFrom, int32_t nVert) {
  if (!gArea.live) return kFail;
  // Each range is checked against its array before anything of it is appended.
  auto dup = [](auto& v, int32_t from, int32_t n) -> bool {
    // An empty range counts as done, so a caller can leave out a kind by passing a count of 0.
    if (n <= 0) return true;
    // With 10 items the size is 11: from 8 on, three items pass (8 + 3 = 11) and four do not. The
    // sum is taken in 64 bits so that it cannot overflow.
    if (from < 1 || static_cast<int64_t>(from) + n > static_cast<int64_t>(v.size())) return false;
    for (int32_t i = 0; i < n; i++) {
      const auto rec = v[static_cast<size_t>(from + i)];
      if (Push(v, rec) <= 0) return false;
    }
    return true;
  };
  // The kinds are handled in turn up to the first refusal. What was appended before it stays in
  // the arrays.
  const bool ok = dup(gArea.pgon, pgonFrom, nPgon) && dup(gArea.pedg, pedgFrom, nPedg) &&
                  dup(gArea.edge, edgeFrom, nEdge) && dup(gArea.vert, vertFrom, nVert);
  return ok ? 0 : kFail;
}

// Copies entries of the primary arrays into the area and gives the area index of the first one. No
// context is extended, so the caller has to note the range itself.
int32_t CopyPedgsToStatic(int32_t from, int32_t n) {
  if (!gArea.live || n <= 0 || from < 1 || static_cast<int64_t>(from) + n - 1 > GetPedgNum()) return kFail;
  int32_t first = 0;
  for (int32_t i = 0; i < n; i++) {
    int32_t* p;
    const int32_t k = StaticSink::Pedg(*GetPedg(&p, from + i));
    if (k <= 0) return kFail;
    if (i == 0) first = k;
  }
  return first;
}

void ReverseStaticContours(int32_t first, int32_t last) {
  // first and last are absolute indexes in the area. An empty range is passed over, which
  // ReverseStaticPgons relies on for polygons without a list.
  if (!gArea.live || first < 1 || last < first || static_cast<size_t>(last) >= gArea.pedg.size()) return;
  ReverseContours(last - first + 1, &gArea.pedg[static_cast<size_t>(first)]);
}

void ReverseStaticPgons(int32_t from, int32_t to, int32_t pedgBase) {
  // to may be the result of an append that failed; then there is nothing to turn.
  if (!gArea.live || to == kFail) return;
  for (int32_t i = std::max(from, 1); i <= to && static_cast<size_t>(i) < gArea.pgon.size(); i++) {
    ModelPgon& pg = gArea.pgon[static_cast<size_t>(i)];
    // Normal reference and contours turn together, so that the winding keeps agreeing with the
    // normal. A second call over the same polygons restores the sign.
    pg.ivect = -pg.ivect;
    // The polygon's range is relative to its body: pedgBase 101 with 5 to 8 gives 106 to 109.
    ReverseStaticContours(pedgBase + pg.pedgFirst, pedgBase + pg.pedgLast);
  }
}

// ---- Copies ----

void SetCurrentBodySlot(int32_t body) { gCurSlot = body; }

// The first half of a copy: it appends the items and fills ctx, and StoreBodyRecord has to follow
// to make them a body. A caller can change ctx between the two, as CopyStaticToPrimary does with
// the type.
int16_t CopyBodyRanges(BodyDest dst, int32_t index, bool fromStatic, BodyCtx* ctx) {
  const CutSource& src = fromStatic ? kStaticSource : kPrimarySource;
  const int32_t n = fromStatic ? GetStaticBodyNum() : GetBodyNum();
  if (ctx == nullptr) return kFail;
  if (index < 1 || index > n) {
    *ctx = BodyCtx{};
    // Empty ranges, so that a caller that goes on to count or drop finds no items.
    ctx->pgon = ctx->pedg = ctx->edge = ctx->vert = ctx->vect = BodyRange{0, -1};
    return kFail;
  }
  return dst == BodyDest::kCurrent ? CopyRangesTo<CurrentSink>(src, index, ctx)
                                   : CopyRangesTo<PrimarySink>(src, index, ctx);
}

int32_t StoreBodyRecord(int32_t index, const BodyCtx* ctx, BodyDest dst) {
  if (ctx == nullptr || CurModel() == nullptr) return kFail;
  // The record goes where index says, whatever body the cutters' writer replaces next.
  const int32_t slot = gCurSlot;
  // With slot 0, CurrentSink appends when StoreRecordTo finds no body at index, instead of
  // overwriting the body that the slot names.
  gCurSlot = 0;
  const int32_t r =
      dst == BodyDest::kCurrent ? StoreRecordTo<CurrentSink>(index, *ctx) : StoreRecordTo<PrimarySink>(index, *ctx);
  gCurSlot = slot;
  return r;
}

void CopyBodyBox(BodyDest dst, int32_t dstIndex, int32_t srcIndex, bool fromStatic) {
  ModelBody* sp;
  const ModelBody s = fromStatic ? *GetStaticBody(&sp, srcIndex) : *GetBody(&sp, srcIndex);
  // The context has no box, so a copied body takes the box of its source. A destination that does
  // not exist is passed over.
  ModelBody* d = dst == BodyDest::kCurrent ? BodyAt<CurrentSink>(dstIndex) : BodyAt<PrimarySink>(dstIndex);
  if (d != nullptr) std::copy(std::begin(s.box), std::end(s.box), d->box);
}

namespace {

// The real type and flags of the source Bext, which the copied record does not carry, go with the
// body (a body of type 30200 is read through its real type).
void KeepBextType(BodyDest dst, int32_t dstIndex, int32_t srcIndex, bool fromStatic) {
  ModelBext* xp;
  const ModelBext s = fromStatic ? *GetStaticBext(&xp, srcIndex) : *GetBext(&xp, srcIndex);
  ModelBext* d = dst == BodyDest::kCurrent ? BextAt<CurrentSink>(dstIndex) : BextAt<PrimarySink>(dstIndex);
  if (d == nullptr) return;
  d->realType = s.realType;
  d->flags = s.flags;
}

// Copies body src (primary, or the area's) into dst at index (0 or less: appended) with its box:
// the destination index, or -1111.
int32_t CopyWholeBody(BodyDest dst, int32_t index, int32_t src, bool fromStatic, BodyCtx* ctx) {
  BodyCtx own;
  if (ctx == nullptr) ctx = &own;
  // The order matters: the record needs the new ranges, and box and type can be set only in a
  // record that exists. If storing the record fails, the copied items stay appended, and taking
  // them back is left to the caller.
  if (CopyBodyRanges(dst, src, fromStatic, ctx) != 0) return kFail;
  const int32_t at = StoreBodyRecord(index, ctx, dst);
  if (at <= 0) return kFail;
  CopyBodyBox(dst, at, src, fromStatic);
  KeepBextType(dst, at, src, fromStatic);
  return at;
}

}  // namespace

int16_t CopyBodyToCurrent(int32_t body, BodyCtx* ctx) {
  if (body < 1 || body > GetBodyNum()) return kFail;
  // The body keeps its number: body 5 replaces body 5 of the working copy, or is appended when the
  // copy has fewer bodies.
  return CopyWholeBody(BodyDest::kCurrent, body, body, false, ctx) > 0 ? 0 : kFail;
}

int16_t CopyStaticToCurrent(int32_t body, BodyCtx* ctx) {
  const int32_t n = GetStaticBodyNum();
  if (n < 1) return kFail;
  // The source is the area's last body. The argument body is only the destination, with 0 or less
  // to append.
  return CopyWholeBody(BodyDest::kCurrent, body, n, true, ctx) > 0 ? 0 : kFail;
}

int16_t CopyStaticRanges(BodyCtx* ctx) {
  const int32_t n = GetStaticBodyNum();
  if (n < 1) return kFail;
  return CopyBodyRanges(BodyDest::kPrimary, n, true, ctx);
}

int32_t StorePrimaryRecord(const BodyCtx* ctx) { return StoreBodyRecord(0, ctx, BodyDest::kPrimary); }

int16_t CopyStaticToPrimary(int16_t type) {
  const int32_t n = GetStaticBodyNum();
  if (n < 1) return kFail;
  BodyCtx ctx;
  if (CopyStaticRanges(&ctx) != 0) return kFail;
  // Set between the two halves so that the record is written with it. The real type in the Bext
  // still comes from the area's body.
  ctx.type = type;
  const int32_t at = StorePrimaryRecord(&ctx);
  if (at <= 0) return kFail;
  CopyBodyBox(BodyDest::kPrimary, at, n, true);
  KeepBextType(BodyDest::kPrimary, at, n, true);
  return 0;
}

int16_t CopyBodyToCurrentSlot(int32_t index) {
  if (CurModel() == nullptr || !HasSecondary() || index < 1 || index > GetBodyNum()) return kFail;
  // The copy lands at the body's own index: the working copy holds the bodies before it, none after.
  if (GetCurBodyNum() != index - 1) return kFail;
  const RangeSet cur{GetCurBodyNum(), GetCurPgonNum(), GetCurPedgNum(), GetCurEdgeNum(), GetCurVertNum(),
                     GetCurVectNum()};
  // The whole body: its polygons, edges, vertices and vectors into the working copy's arrays, its
  // record with ranges into them, its box and its Bext's type.
  if (CopyWholeBody(BodyDest::kCurrent, index, index, false, nullptr) != index) {
    // The counts were taken before the copy, so this also removes items that were appended before
    // the record failed.
    TruncateCurrent(cur);
    return kFail;
  }
  return 0;
}

int16_t AddBexts(int32_t n) {
  if (CurModel() == nullptr) return kFail;
  const ModelBext zx{};
  for (int32_t i = 0; i < n; i++) {
    // The zeroed Bexts go to the primary arrays. A count of 0 or less succeeds without appending,
    // and those added before a failure stay.
    if (AddModelBext(&zx) <= 0) return kFail;
  }
  return 0;
}

// With index -1 a new body is made; with an existing index that body is emptied and given the
// type, and elemType is not used. The result is the body's index or -1111.
int32_t NewCurBody(int32_t index, int16_t type, int16_t elemType) {
  if (CurModel() == nullptr) return kFail;
  const bool secondary = HasSecondary();
  if (index == -1) {
    const RangeSet cur{GetCurBodyNum(), GetCurPgonNum(), GetCurPedgNum(), GetCurEdgeNum(), GetCurVertNum(),
                       GetCurVectNum()};
    // The primary counts are noted before the first append, so that a failure can lower them
    // again.
    const int32_t nBody = GetBodyNum(), nBext = GetBextNum(), nVoca = GetVocaNum();
    const ModelBody zb{};
    const ModelBext zx{};
    // One record in each parallel array, all at the same index; a disagreement takes them all back.
    index = AddModelBody(secondary, &zb);
    bool ok = index > 0 && AddCurBext(&zx) == index;
    // When a working copy exists, the primary arrays get a record as well. The chain stops at the
    // first array that answers with a different index.
    if (secondary) ok = ok && AddModelBody(false, &zb) == index && AddModelBext(&zx) == index;
    ok = ok && AddBodyAttrsN(1) == index && SetBodyElemType(index, elemType) == 0;
    if (!ok) {
      if (secondary) TruncateCurrent(cur);
      if (GetBodyNum() > nBody) SetBodyNum(nBody);
      if (GetBextNum() > nBext) SetBextNum(nBext);
      if (GetVocaNum() > nVoca) SetVocaNum(nVoca);
      return kFail;
    }
  } else if (index < 1 || index > GetCurBodyNum()) {
    return kFail;
  }
  ModelBody b{};
  b.type = type;
  // The firsts are 0 from the initialiser, so all five ranges become (0, -1), an empty range that
  // Extend can start from.
  b.pgonLast = b.pedgLast = b.edgeLast = b.vertLast = b.vectLast = -1;
  ModelBody* p;
  *GetCurBody(&p, index) = b;
  ModelBext* x = BextAt<CurrentSink>(index);
  while (x == nullptr) {
    const ModelBext zero{};
    if (AddCurBext(&zero) <= 0) return kFail;
    x = BextAt<CurrentSink>(index);
  }
  *x = ModelBext{};
  // The primary body of the same number is emptied too, if there is one.
  if (secondary && index <= GetBodyNum()) *GetBody(&p, index) = b;
  return index;
}

int16_t ClearCurBody(int32_t body) {
  ModelBody b{};
  b.status = kBodyDeleted;
  b.type = kDeletedBodyType;
  b.pgonLast = b.pedgLast = b.edgeLast = b.vertLast = b.vectLast = -1;
  ModelBext x{};
  // The primary Bext of that number is carried over, offsets included. Without one the Bext is
  // zeroed.
  if (body >= 1 && body <= GetBextNum()) {
    ModelBext* p;
    x = *GetBext(&p, body);
  }
  // A body outside the working copy's range is appended instead of replaced. Afterwards the slot
  // is 0, not what it was before the call.
  SetCurrentBodySlot(body);
  const bool ok = CurrentSink::Body(b) > 0 && CurrentSink::Bext(x) > 0;
  SetCurrentBodySlot(0);
  return ok ? 0 : kFail;
}

// ---- Polygon helpers ----

namespace {

// One run of non-zero entries in an edge list. pts stays empty until ContourPoints appends to it,
// and a list with a single contour never needs it.
struct Contour {
  int32_t from, to;  // list positions, to exclusive
  double area;       // signed, about the polygon normal
  std::vector<Coord3D> pts;
};

// The start point of each entry of the contour, in the body under construction.
bool ContourPoints(const CutTarget& dst, const BodyCtx& ctx, const int32_t* list, Contour* c) {
  const int32_t nEdge = RangeCount(ctx.edge), nVert = RangeCount(ctx.vert);
  for (int32_t k = c->from; k < c->to; k++) {
    const int32_t e = std::abs(list[k]);
    // Refuses 0 as well as numbers beyond the body's edges, so the getter is asked only for edges
    // of this body.
    if (e < 1 || e > nEdge) return false;
    ModelEdge* ep;
    const ModelEdge edge = *dst.edge(&ep, ctx.edge.first + e - 1);
    // Entry -3 names the edge at offset 2, walked from v2 to v1, so its start point is v2.
    const int32_t v = list[k] > 0 ? edge.v1 : edge.v2;
    if (v < 0 || v >= nVert) return false;
    ModelVert* vp;
    const ModelVert p = *dst.vert(&vp, ctx.vert.first + v);
    c->pts.push_back(Coord3D{p.x, p.y, p.z});
  }
  return true;
}

// Twice the signed area of the contour about the normal (Newell's sum).
double SignedArea(const std::vector<Coord3D>& pts, Coord3D n) {
  // The unit square (0,0), (1,0), (1,1), (0,1) with normal (0,0,1) gives z = 2, twice its area;
  // walked the other way it gives -2. The sign tells outer contours from holes, and the factor
  // does not matter when areas are compared.
  double x = 0, y = 0, z = 0;
  for (size_t i = 0; i < pts.size(); i++) {
    const Coord3D& a = pts[i];
    const Coord3D& b = pts[(i + 1) % pts.size()];
    x += (a.y - b.y) * (a.z + b.z);
    y += (a.z - b.z) * (a.x + b.x);
    z += (a.x - b.x) * (a.y + b.y);
  }
  return x * n.x + y * n.y + z * n.z;
}

// True when p lies inside the contour, both projected along the normal's largest axis.
bool InsideContour(const std::vector<Coord3D>& pts, Coord3D p, Coord3D n) {
  const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  auto u = [&](const Coord3D& q) { return ax >= ay && ax >= az ? q.y : q.x; };
  auto v = [&](const Coord3D& q) { return az >= ax && az >= ay ? q.y : q.z; };
  bool in = false;
  const double pu = u(p), pv = v(p);
  // Starts with the closing side from the last point to the first, so pts must not be empty. The
  // caller has already refused contours with fewer than two points.
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    const double ui = u(pts[i]), vi = v(pts[i]), uj = u(pts[j]), vj = v(pts[j]);
    // Counts the sides crossed in the direction of growing u; an odd number means inside. For the
    // unit square and (0.5, 0.5) only the side at 1 counts. A side with equal v at both ends fails
    // the first test, so the division never meets a zero.
    if ((vi > pv) != (vj > pv) && pu < (uj - ui) * (pv - vi) / (vj - vi) + ui) in = !in;
  }
  return in;
}

}  // namespace

int32_t AddPgonContours(const CutTarget& dst, BodyCtx* ctx, int16_t iumat, int32_t irtxt, int32_t ivect, int32_t id,
                        uint16_t status, Coord3D normal, int32_t n, const int32_t* list, int32_t* first) {
  *first = -1;
  // Gives the number of polygons made. They are appended in one run, so *first and that number
  // name them all.
  std::vector<Contour> cs;
  try {
    int32_t from = 0;
    // k runs up to n in order to close the last contour. 1 2 3 0 4 5 6 gives positions 0 to 3 and
    // 4 to 7, while doubled or trailing separators give no contour.
    for (int32_t k = 0; k <= n; k++) {
      if (k == n || list[k] == 0) {
        if (k > from) cs.push_back(Contour{from, k, 0.0, {}});
        from = k + 1;
      }
    }
    if (cs.empty()) return kFail;
    // A single contour needs no geometry, so its points are not looked up. Separators around it
    // are left out of the polygon.
    if (cs.size() == 1) {
      const int32_t p = dst.addPgon(ctx, iumat, irtxt, ivect, id, status, cs[0].to - cs[0].from, list + cs[0].from);
      if (p < 0) return kFail;
      *first = p;
      return 1;
    }
    for (Contour& c : cs) {
      if (!ContourPoints(dst, *ctx, list, &c) || c.pts.size() < 2) return kFail;
      c.area = SignedArea(c.pts, normal);
    }
    std::vector<size_t> outer;
    for (size_t i = 0; i < cs.size(); i++) {
      // A contour that runs counterclockwise about the normal is an outer one. An area of zero or
      // less makes it a hole.
      if (cs[i].area > 0) outer.push_back(i);
    }
    // Only holes, or a single outer contour: the list stays one polygon.
    std::vector<std::vector<int32_t>> lists;
    if (outer.size() <= 1) {
      lists.emplace_back(list, list + n);
    } else {
      lists.resize(outer.size());
      for (size_t o = 0; o < outer.size(); o++) {
        const Contour& c = cs[outer[o]];
        lists[o].assign(list + c.from, list + c.to);
      }
      for (size_t i = 0; i < cs.size(); i++) {
        if (cs[i].area > 0) continue;
        // The smallest outer contour that holds the hole's first point takes it.
        size_t best = 0;
        // -1 stands for none found yet. A hole that no outer contour holds stays with the first
        // one, since best is still 0.
        double bestArea = -1;
        for (size_t o = 0; o < outer.size(); o++) {
          const Contour& c = cs[outer[o]];
          if (InsideContour(c.pts, cs[i].pts[0], normal) && (bestArea < 0 || c.area < bestArea)) {
            best = o;
            bestArea = c.area;
          }
        }
        // The separator goes in front of each hole, so these lists neither start nor end with one.
        lists[best].push_back(0);
        lists[best].insert(lists[best].end(), list + cs[i].from, list + cs[i].to);
      }
    }
    int32_t made = 0;
    for (const std::vector<int32_t>& l : lists) {
      // The pieces share ivect, id and status, so they can be told apart only by their offsets.
      const int32_t p = dst.addPgon(ctx, iumat, irtxt, ivect, id, status, static_cast<int32_t>(l.size()), l.data());
      if (p < 0) return kFail;
      if (made++ == 0) *first = p;
    }
    return made;
  } catch (const std::bad_alloc&) {
    return kFail;
  }
}

int32_t FindPgonWithEdge(const CutTarget& dst, const BodyCtx& ctx, int32_t edge, int32_t firstPgon, int32_t count,
                         int32_t skip) {
  // A body without polygons, or a search over none, gives -1 and not -1111.
  if (ctx.pgon.first <= 0 || firstPgon < 0 || count < 1) return -1;
  // firstPgon is an offset within the body, while the search starts at an absolute index.
  // ctx.pedg.first goes along because the polygons' list ranges are relative.
  return FindPgonOfEdge(edge, ctx.pgon.first + firstPgon, count, skip, dst.pgon, dst.pedg, ctx.pedg.first);
}

}  // namespace m3d
