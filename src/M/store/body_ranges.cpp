#include "M/store/body_ranges.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "M/store/body_build.h"
#include "M/store/body_ops.h"
#include "M/store/model_store.h"

namespace m3d {

namespace {

constexpr int32_t kFail = -1111;

ModelBody BodyAt(BigArray* a, int32_t i) { return *static_cast<ModelBody*>(GetBigArrElem(a, i)); }

bool InUse(int32_t first, int32_t last) { return first > 0 && last >= first; }

void CountsIn(BigArray* bodies, int32_t index, RangeSet* set) {
  if (bodies == nullptr || index > bodies->count) return;
  index = std::max(index, 0);
  *set = RangeSet{index, 0, 0, 0, 0, 0};
  // Each kind: the last element of the highest living body at or below index that has one.
  bool found[5] = {};
  int32_t* out[5] = {&set->pgon, &set->pedg, &set->edge, &set->vert, &set->vect};
  for (int32_t i = index; i >= 1; i--) {
    const ModelBody b = BodyAt(bodies, i);
    if ((b.status & kBodyDeleted) != 0) continue;
    const int32_t first[5] = {b.pgonFirst, b.pedgFirst, b.edgeFirst, b.vertFirst, b.vectFirst};
    const int32_t last[5] = {b.pgonLast, b.pedgLast, b.edgeLast, b.vertLast, b.vectLast};
    bool all = true;
    for (int k = 0; k < 5; k++) {
      if (!found[k] && InUse(first[k], last[k])) {
        *out[k] = last[k];
        found[k] = true;
      }
      all = all && found[k];
    }
    if (all) break;
  }
}

int16_t TruncateSet(bool current, const RangeSet& set) {
  Model3D* m = CurModel();
  if (m == nullptr) return kFail;
  BigArray* arr[8];
  for (int k = 0; k < kPrimaryArrs; k++) arr[k] = current ? m->cur[k] : &m->prim[k];
  const int32_t want[8] = {set.body, set.pgon, set.pedg, set.edge, set.vert, set.vect, set.body, set.body};
  const int n = current ? 7 : 8;  // the current variant has no Voca of its own
  for (int k = 0; k < n; k++) {
    if (want[k] < 0 || want[k] > arr[k]->count) return kFail;
  }
  for (int k = 0; k < n; k++) SetBigArrSize(arr[k], want[k], want[k]);
  ForgetBodyIndexes();
  return 0;
}

}  // namespace

void DeleteBody(int32_t index, int32_t end, bool, int16_t mode) {
  if (CurModel() == nullptr || index < 1 || index > GetBodyNum()) return;
  if (mode == 0) SetBodyElemKey(index, 0);
  SetBigArrRange(PrimArr(kArrBody), index, std::max(index, std::min(end, GetBodyNum())), kBigArrReadWrite);
  ModelBody* b;
  GetBody(&b, index);
  if (mode == 2) {
    b->status &= static_cast<uint16_t>(~kBodyDeleted);
  } else {
    b->status |= kBodyDeleted;
  }
  if (HasSecondary() && index <= GetCurBodyNum()) {
    GetCurBody(&b, index);
    if (mode == 2) {
      b->status &= static_cast<uint16_t>(~kBodyDeleted);
    } else {
      b->status |= kBodyDeleted;
    }
  }
  ForgetPrevBody(index);
}

void ClearBody(int32_t index) {
  if (index < 1 || index > GetBodyNum()) return;
  ModelBody* b;
  GetBody(&b, index);
  b->status = kBodyDeleted;
  b->type = kTypePlaceholder;
  b->pgonFirst = b->pedgFirst = b->edgeFirst = b->vertFirst = b->vectFirst = 0;
  b->pgonLast = b->pedgLast = b->edgeLast = b->vertLast = b->vectLast = -1;
  ForgetPrevBody(index);
}

int32_t FirstFreeBody() {
  for (int32_t i = GetBodyNum(); i >= 1; i--) {
    ModelBody* b;
    if ((GetBody(&b, i)->status & kBodyDeleted) == 0) return i + 1;
  }
  return 1;
}

void CountsUpTo(int32_t index, RangeSet* set) { CountsIn(PrimArr(kArrBody), index, set); }
void CurCountsUpTo(int32_t index, RangeSet* set) { CountsIn(CurArr(kArrBody), index, set); }

int16_t TruncatePrimary(const RangeSet& set) { return TruncateSet(false, set); }
int16_t TruncateCurrent(const RangeSet& set) { return TruncateSet(true, set); }

int16_t TruncateFromBody(int32_t index) {
  if (index <= 0 || index > GetBodyNum()) return 0;
  RangeSet prim{}, cur{};
  CountsUpTo(index - 1, &prim);
  const bool secondary = HasSecondary();
  if (secondary) {
    if (index - 1 > GetCurBodyNum()) return kFail;
    CurCountsUpTo(index - 1, &cur);
  }
  if (TruncatePrimary(prim) != 0) return kFail;
  if (secondary && TruncateCurrent(cur) != 0) return kFail;
  if (GetPrevBody() >= index) ForgetPrevBody(GetPrevBody());
  return 0;
}

void DropLastBody(bool withAttrs) {
  const int32_t n = GetBodyNum();
  if (n < 1) return;
  ModelBody* p;
  const ModelBody b = *GetBody(&p, n);
  SetBodyNum(n - 1);
  if (GetBextNum() >= n) SetBextNum(n - 1);
  if (withAttrs && GetVocaNum() >= n) SetVocaNum(n - 1);
  if (InUse(b.pgonFirst, b.pgonLast)) SetPgonNum(std::min(b.pgonFirst - 1, GetPgonNum()));
  if (InUse(b.pedgFirst, b.pedgLast)) SetPedgNum(std::min(b.pedgFirst - 1, GetPedgNum()));
  if (InUse(b.edgeFirst, b.edgeLast)) SetEdgeNum(std::min(b.edgeFirst - 1, GetEdgeNum()));
  if (InUse(b.vertFirst, b.vertLast)) SetVertNum(std::min(b.vertFirst - 1, GetVertNum()));
  if (InUse(b.vectFirst, b.vectLast)) SetVectNum(std::min(b.vectFirst - 1, GetVectNum()));
  ForgetPrevBody(n);
  ForgetBodyIndexes();
}

void GetModelCounts(RangeSet* set) {
  *set = RangeSet{GetBodyNum(), GetPgonNum(), GetPedgNum(), GetEdgeNum(), GetVertNum(), GetVectNum()};
  if (!(IsSlotPresent(12) || IsSlotPresent(15))) return;
  CountsUpTo(std::min(GetBodyMark(), GetBodyNum()), set);
}

void ShiftBodyRanges(int32_t from, int32_t to, int32_t dPgon, int32_t dPedg, int32_t dEdge, int32_t dVert,
                     int32_t dVect) {
  for (int32_t i = std::max(from, 1); i <= to && i <= GetBodyNum(); i++) {
    ModelBody* b;
    GetBody(&b, i);
    if ((b->status & kBodyDeleted) != 0) continue;
    struct R {
      int32_t* f;
      int32_t* l;
      int32_t d;
    } rs[5] = {{&b->pgonFirst, &b->pgonLast, dPgon},
               {&b->pedgFirst, &b->pedgLast, dPedg},
               {&b->edgeFirst, &b->edgeLast, dEdge},
               {&b->vertFirst, &b->vertLast, dVert},
               {&b->vectFirst, &b->vectLast, dVect}};
    for (R& r : rs) {
      if (!InUse(*r.f, *r.l)) continue;
      *r.f += r.d;
      *r.l += r.d;
    }
  }
}

void CountBodyElements(bool all, int32_t* nPgon, int32_t* nEdge, int32_t* nVert) {
  *nPgon = *nEdge = *nVert = 0;
  const int32_t last = all ? GetCurBodyNum() : std::min(GetLastBody(), GetCurBodyNum());
  for (int32_t i = 1; i <= last; i++) {
    ModelBody* p;
    const ModelBody b = *GetCurBody(&p, i);
    if (InUse(b.pgonFirst, b.pgonLast)) *nPgon += b.pgonLast - b.pgonFirst + 1;
    if (InUse(b.edgeFirst, b.edgeLast)) *nEdge += b.edgeLast - b.edgeFirst + 1;
    if (InUse(b.vertFirst, b.vertLast)) *nVert += b.vertLast - b.vertFirst + 1;
  }
}

int32_t ModelDataBytes() {
  const int64_t bytes = int64_t{GetBodyNum()} * (76 + 36 + 24) + int64_t{GetPgonNum()} * 28 +
                        int64_t{GetPedgNum()} * 4 + int64_t{GetEdgeNum()} * 20 +
                        (int64_t{GetVertNum()} + GetVectNum()) * 24 + int64_t{GetUMATNum()} * 100;
  return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

int32_t CountsRecordBytes(const CountsRec& r) {
  const int64_t words = 25 * (int64_t{r.umat} + r.body) + 15 * int64_t{r.rtxt} + 5 * int64_t{r.edge} +
                        6 * (int64_t{r.vert} + r.vect) + 9 * int64_t{r.bext} + 16 * int64_t{r.lght} +
                        7 * int64_t{r.pgon} + 11 * int64_t{r.ufil} + r.pedg;
  return static_cast<int32_t>(std::min<int64_t>(4 * words + r.fidesBytes, INT32_MAX));
}

void FillModelCounts(CountsRec* rec) {
  std::memset(rec, 0, sizeof *rec);
  rec->kind = 4012;
  RangeSet s{};
  GetModelCounts(&s);
  rec->body = s.body;
  rec->pgon = s.pgon;
  rec->pedg = s.pedg;
  rec->edge = s.edge;
  rec->vert = s.vert;
  rec->vect = s.vect;
  rec->bext = s.body;
  rec->umat = GetUMATNum();
}

namespace {

bool RangeInside(int32_t first, int32_t last, int32_t n) {
  if (first <= 0) return last < first || last <= 0;  // empty: (0, -1) or (1, 0)
  if (last < first) return last == first - 1;
  return last <= n;
}

int32_t Len(int32_t first, int32_t last) { return first > 0 && last >= first ? last - first + 1 : 0; }

// Every reference of every appended body lies inside what was appended and inside its own body.
bool AppendedBodiesSound(int32_t nBody, const ModelBody* bodies, int32_t nPgon, const ModelPgon* pgons,
                         int32_t nPedg, const int32_t* pedgs, int32_t nEdge, const ModelEdge* edges, int32_t nVert,
                         int32_t nVect, const ModelBext* bexts) {
  for (int32_t i = 0; i < nBody; i++) {
    const ModelBody& b = bodies[i];
    if (!RangeInside(b.pgonFirst, b.pgonLast, nPgon) || !RangeInside(b.pedgFirst, b.pedgLast, nPedg) ||
        !RangeInside(b.edgeFirst, b.edgeLast, nEdge) || !RangeInside(b.vertFirst, b.vertLast, nVert) ||
        !RangeInside(b.vectFirst, b.vectLast, nVect)) {
      return false;
    }
    const int32_t bp = Len(b.pgonFirst, b.pgonLast), bpe = Len(b.pedgFirst, b.pedgLast);
    const int32_t be = Len(b.edgeFirst, b.edgeLast), bv = Len(b.vertFirst, b.vertLast);
    const int32_t bn = Len(b.vectFirst, b.vectLast);
    for (int32_t p = 0; p < bp; p++) {
      const ModelPgon& pg = pgons[b.pgonFirst - 1 + p];
      const bool noEdges = pg.pedgLast < pg.pedgFirst;
      if (!noEdges && (pg.pedgFirst < 0 || pg.pedgLast >= bpe)) return false;
      if (std::abs(static_cast<int64_t>(pg.ivect)) > bn) return false;
    }
    for (int32_t j = 0; j < bpe; j++) {
      if (std::abs(static_cast<int64_t>(pedgs[b.pedgFirst - 1 + j])) > be) return false;
    }
    for (int32_t e = 0; e < be; e++) {
      const ModelEdge& ed = edges[b.edgeFirst - 1 + e];
      if (ed.v1 < 0 || ed.v1 >= bv || ed.v2 < 0 || ed.v2 >= bv) return false;
      if (ed.pgon1 >= bp || ed.pgon2 >= bp || ed.pgon1 < -2 || ed.pgon2 < -2) return false;
    }
    for (int32_t r : bexts[i].coorRef) {
      if (std::abs(static_cast<int64_t>(r)) > bv) return false;
    }
  }
  return true;
}

template <typename T>
int16_t AppendRecords(ModelArr kind, int32_t n, const T* recs) {
  if (n <= 0) return 0;
  BigArray* a = PrimArr(kind);
  if (n > GetModelItemCeiling() - a->count) return kFail;
  int32_t first = 0;
  if (AddBigArrItems(a, n, &first) != 0) return kFail;
  return PutBigArrItems(a, first, recs, n) == 0 ? 0 : kFail;
}

}  // namespace

int16_t AppendModelArrays(int32_t nBody, const ModelBody* bodies, int32_t nPgon, const ModelPgon* pgons,
                          int32_t nPedg, const int32_t* pedgs, int32_t nEdge, const ModelEdge* edges, int32_t nVert,
                          const ModelVert* verts, int32_t nVect, const ModelVect* vects, int32_t nBext,
                          const ModelBext* bexts, int32_t, const void*) {
  if (nBody < 0) return 0;
  if (CurModel() == nullptr || nBext != nBody || nPgon < 0 || nPedg < 0 || nEdge < 0 || nVert < 0 || nVect < 0) {
    return kFail;
  }
  if ((nBody > 0 && (bodies == nullptr || bexts == nullptr)) || (nPgon > 0 && pgons == nullptr) ||
      (nPedg > 0 && pedgs == nullptr) || (nEdge > 0 && edges == nullptr) || (nVert > 0 && verts == nullptr) ||
      (nVect > 0 && vects == nullptr)) {
    return kFail;
  }
  if (!AppendedBodiesSound(nBody, bodies, nPgon, pgons, nPedg, pedgs, nEdge, edges, nVert, nVect, bexts)) {
    return kFail;
  }
  const int32_t firstBody = GetBodyNum() + 1;
  if (AppendRecords(kArrBody, nBody, bodies) != 0) return kFail;
  for (int32_t i = 0; i < nBody; i++) {
    if (AddBodyAttrs(firstBody + i) < 0) return kFail;
  }
  if (GetBextNum() + 1 != firstBody || AppendRecords(kArrBext, nBext, bexts) != 0) return kFail;
  if (AppendRecords(kArrVert, nVert, verts) != 0 || AppendRecords(kArrVect, nVect, vects) != 0 ||
      AppendRecords(kArrEdge, nEdge, edges) != 0 || AppendRecords(kArrPedg, nPedg, pedgs) != 0) {
    return kFail;
  }
  const int32_t firstPgon = GetPgonNum() + 1;
  if (AppendRecords(kArrPgon, nPgon, pgons) != 0) return kFail;
  // Extra data never comes with records from a file or a cache: an index there would name memory.
  for (int32_t i = firstPgon; i <= GetPgonNum(); i++) {
    ModelPgon* pg;
    GetPgon(&pg, i)->extra = 0;
  }
  return 0;
}

void RemapAppendedBodies(const AppendOffsets& off, const CountsRec& counts, int16_t color, const int16_t* matMap,
                         int32_t nMat, const int32_t* texMap, int32_t nTex) {
  auto mapMat = [&](int16_t k) -> int16_t {
    if (matMap == nullptr || nMat <= 0) return k;
    return k >= 1 && k <= nMat ? matMap[k - 1] : matMap[0];
  };
  const int32_t firstBody = off.before.body + 1;
  for (int32_t i = firstBody; i < firstBody + counts.body && i <= GetBodyNum(); i++) {
    ModelBody* b;
    GetBody(&b, i);
    struct R {
      int32_t* f;
      int32_t* l;
      int32_t d;
    } rs[5] = {{&b->pgonFirst, &b->pgonLast, off.before.pgon},
               {&b->pedgFirst, &b->pedgLast, off.before.pedg},
               {&b->edgeFirst, &b->edgeLast, off.before.edge},
               {&b->vertFirst, &b->vertLast, off.before.vert},
               {&b->vectFirst, &b->vectLast, off.before.vect}};
    for (R& r : rs) {
      if (*r.f <= 0) continue;
      *r.f += r.d;
      *r.l += r.d;
    }
    if (color > 0) b->color = color;
    b->iumat = mapMat(b->iumat);
  }
  for (int32_t i = off.before.pgon + 1; i <= off.before.pgon + counts.pgon && i <= GetPgonNum(); i++) {
    ModelPgon* p;
    GetPgon(&p, i);
    p->iumat = mapMat(p->iumat);
    if (p->irtxt <= 0) continue;
    if (p->irtxt == 1 || texMap == nullptr) {
      p->irtxt += off.rtxt;
    } else if (p->irtxt - 2 < nTex) {
      p->irtxt = texMap[p->irtxt - 2];
    }
  }
  if (color > 0) {
    for (int32_t i = off.before.edge + 1; i <= off.before.edge + counts.edge && i <= GetEdgeNum(); i++) {
      ModelEdge* e;
      GetEdge(&e, i)->color = color;
    }
  }
}

void TransformBodyElems(int32_t vertFrom, int32_t vertTo, int32_t vectFrom, int32_t vectTo, const Transf* tr) {
  if (tr == nullptr || (tr->status & kTransfIdentity) != 0 || vertTo == kFail || vectTo == kFail) return;
  for (int32_t i = std::max(vertFrom, 1); i <= vertTo && i <= GetVertNum(); i++) {
    ModelVert* v;
    GetVert(&v, i);
    TransfCoord3D(tr, &v->x, &v->y, &v->z);
  }
  if ((tr->status & kTransfUnitMatrix) != 0) return;
  for (int32_t i = std::max(vectFrom, 1); i <= vectTo && i <= GetVectNum(); i++) {
    ModelVect* v;
    GetVect(&v, i);
    TransfVect3D(tr, &v->x, &v->y, &v->z);
  }
}

}  // namespace m3d
