#include "M/store/model_arrays.h"

#include <cstring>

#include "base/memory_blocks.h"

namespace {

// One growable array of fixed-size records in a handle, 1-based (place 0 unused).
struct RecArray {
  tb::Handle hdl;
  int32_t count;
  int32_t capacity;  // places, place 0 included
  int32_t elemSize;
};

enum { kBody, kPgon, kPedg, kEdge, kVert, kVect, kBext, kVoca, kUmat, kArrayKinds };

constexpr int32_t kElemSizes[kArrayKinds] = {sizeof(ModelBody), sizeof(ModelPgon), sizeof(int32_t),
                                             sizeof(ModelEdge), sizeof(ModelVert), sizeof(ModelVect),
                                             sizeof(ModelBext), sizeof(ModelVoca), sizeof(int32_t)};

RecArray gArrays[2][kArrayKinds];  // [0] primary, [1] secondary
bool gSecondaryOn = false;
uint8_t gModelStatus = 0;
int16_t gModelFolderRef = 0;

// A zeroed record handed out for an index outside the array; refilled with zeros on every use so a
// write through an earlier scratch pointer never shows.
alignas(8) char gScratch[sizeof(ModelBody) > sizeof(ModelPgon) ? sizeof(ModelBody) : sizeof(ModelPgon)];

char* Elem(int set, int kind, int32_t ind) {
  RecArray& a = gArrays[set][kind];
  if (ind < 1 || ind > a.count || a.hdl == nullptr) {
    std::memset(gScratch, 0, sizeof gScratch);
    return gScratch;
  }
  return *a.hdl + static_cast<size_t>(ind) * a.elemSize;
}

int CurSet() { return gSecondaryOn ? 1 : 0; }

int32_t Append(int set, int kind, const void* rec) {
  RecArray& a = gArrays[set][kind];
  a.elemSize = kElemSizes[kind];
  if (a.hdl == nullptr) {
    a.hdl = NewHdl(16 * a.elemSize);
    if (a.hdl == nullptr) return kNilHandleCode;
    a.capacity = 16;
    a.count = 0;
  }
  if (a.count >= kMaxModelItems) return kNilHandleCode;
  if (a.count + 1 >= a.capacity) {
    int32_t cap = a.capacity * 2;
    if (SetHdlSize(a.hdl, cap * a.elemSize) != cap * a.elemSize) return kNilHandleCode;
    a.capacity = cap;
  }
  a.count++;
  std::memcpy(*a.hdl + static_cast<size_t>(a.count) * a.elemSize, rec, a.elemSize);
  return a.count;
}

}  // namespace

ModelBody* GetBody(ModelBody** out, int32_t ind) {
  return *out = reinterpret_cast<ModelBody*>(Elem(0, kBody, ind));
}
ModelPgon* GetPgon(ModelPgon** out, int32_t ind) {
  return *out = reinterpret_cast<ModelPgon*>(Elem(0, kPgon, ind));
}
int32_t* GetPedg(int32_t** out, int32_t ind) {
  return *out = reinterpret_cast<int32_t*>(Elem(0, kPedg, ind));
}
ModelEdge* GetEdge(ModelEdge** out, int32_t ind) {
  return *out = reinterpret_cast<ModelEdge*>(Elem(0, kEdge, ind));
}
ModelVert* GetVert(ModelVert** out, int32_t ind) {
  return *out = reinterpret_cast<ModelVert*>(Elem(0, kVert, ind));
}
ModelVect* GetVect(ModelVect** out, int32_t ind) {
  return *out = reinterpret_cast<ModelVect*>(Elem(0, kVect, ind));
}

ModelBody* GetCurBody(ModelBody** out, int32_t ind) {
  return *out = reinterpret_cast<ModelBody*>(Elem(CurSet(), kBody, ind));
}
ModelPgon* GetCurPgon(ModelPgon** out, int32_t ind) {
  return *out = reinterpret_cast<ModelPgon*>(Elem(CurSet(), kPgon, ind));
}
int32_t* GetCurPedg(int32_t** out, int32_t ind) {
  return *out = reinterpret_cast<int32_t*>(Elem(CurSet(), kPedg, ind));
}
ModelEdge* GetCurEdge(ModelEdge** out, int32_t ind) {
  return *out = reinterpret_cast<ModelEdge*>(Elem(CurSet(), kEdge, ind));
}
ModelVert* GetCurVert(ModelVert** out, int32_t ind) {
  return *out = reinterpret_cast<ModelVert*>(Elem(CurSet(), kVert, ind));
}
ModelVect* GetCurVect(ModelVect** out, int32_t ind) {
  return *out = reinterpret_cast<ModelVect*>(Elem(CurSet(), kVect, ind));
}

ModelBext* GetBext(ModelBext** out, int32_t ind) {
  return *out = reinterpret_cast<ModelBext*>(Elem(0, kBext, ind));
}
ModelVoca* GetVoca(ModelVoca** out, int32_t ind) {
  return *out = reinterpret_cast<ModelVoca*>(Elem(0, kVoca, ind));
}
int32_t GetBextNum() { return gArrays[0][kBext].count; }
int32_t GetVocaNum() { return gArrays[0][kVoca].count; }

int32_t GetBodyNum() { return gArrays[0][kBody].count; }
int32_t GetPgonNum() { return gArrays[0][kPgon].count; }
int32_t GetPedgNum() { return gArrays[0][kPedg].count; }
int32_t GetEdgeNum() { return gArrays[0][kEdge].count; }
int32_t GetVertNum() { return gArrays[0][kVert].count; }
int32_t GetVectNum() { return gArrays[0][kVect].count; }
int32_t GetCurBodyNum() { return gArrays[CurSet()][kBody].count; }
int32_t GetCurPgonNum() { return gArrays[CurSet()][kPgon].count; }
int32_t GetCurPedgNum() { return gArrays[CurSet()][kPedg].count; }
int32_t GetCurEdgeNum() { return gArrays[CurSet()][kEdge].count; }
int32_t GetCurVertNum() { return gArrays[CurSet()][kVert].count; }
int32_t GetCurVectNum() { return gArrays[CurSet()][kVect].count; }

void ResetModel3D() {
  for (auto& set : gArrays) {
    for (RecArray& a : set) {
      if (a.hdl != nullptr) DisposeHdl(a.hdl);
      a = RecArray{};
    }
  }
  gSecondaryOn = false;
  gModelStatus = 0;
}

void SetSecondaryArrays(bool on) { gSecondaryOn = on; }
bool HasSecondaryArrays() { return gSecondaryOn; }

int32_t AddModelBody(bool secondary, const ModelBody* body) { return Append(secondary, kBody, body); }
int32_t AddModelPgon(bool secondary, const ModelPgon* pgon) { return Append(secondary, kPgon, pgon); }
int32_t AddModelPedg(bool secondary, int32_t value) { return Append(secondary, kPedg, &value); }
int32_t AddModelEdge(bool secondary, const ModelEdge* edge) { return Append(secondary, kEdge, edge); }
int32_t AddModelVert(bool secondary, double x, double y, double z) {
  ModelVert v{x, y, z};
  return Append(secondary, kVert, &v);
}
int32_t AddModelVect(bool secondary, double x, double y, double z) {
  ModelVect v{x, y, z};
  return Append(secondary, kVect, &v);
}

int32_t AddModelBext(const ModelBext* bext) { return Append(0, kBext, bext); }
int32_t AddModelVoca(const ModelVoca* voca) { return Append(0, kVoca, voca); }

namespace {

int16_t CutBack(int kind, int32_t n) {
  RecArray& a = gArrays[0][kind];
  if (n < 0 || n > a.count) return kNilHandleCode;
  a.count = n;
  return 0;
}

}  // namespace

int16_t SetBodyNum(int32_t n) { return CutBack(kBody, n); }
int16_t SetBextNum(int32_t n) { return CutBack(kBext, n); }
int16_t SetVocaNum(int32_t n) { return CutBack(kVoca, n); }
int16_t SetPgonNum(int32_t n) { return CutBack(kPgon, n); }
int16_t SetPedgNum(int32_t n) { return CutBack(kPedg, n); }
int16_t SetEdgeNum(int32_t n) { return CutBack(kEdge, n); }
int16_t SetVertNum(int32_t n) { return CutBack(kVert, n); }
int16_t SetVectNum(int32_t n) { return CutBack(kVect, n); }

bool ModelHasRoom(int32_t bodies, int32_t pgons, int32_t pedgs, int32_t edges, int32_t verts, int32_t vects) {
  const int32_t want[] = {bodies, pgons, pedgs, edges, verts, vects};
  for (int k = kBody; k <= kVect; k++) {
    if (want[k] < 0 || want[k] > kMaxModelItems - gArrays[0][k].count) return false;
  }
  return true;
}

int32_t GetUMATNum() { return gArrays[0][kUmat].count; }
int32_t GetUMATKey(int32_t ind) { return *reinterpret_cast<int32_t*>(Elem(0, kUmat, ind)); }
int32_t FindUsedMaterial(int32_t key) {
  for (int32_t i = 1; i <= GetUMATNum(); i++) {
    if (GetUMATKey(i) == key) return i;
  }
  return 0;
}
int32_t AddUsedMaterial(int32_t key) { return Append(0, kUmat, &key); }

uint8_t GetModelStatus() { return gModelStatus; }
void SetModelStatus(uint8_t status) { gModelStatus = status; }
int16_t GetModelFolderRef() { return gModelFolderRef; }
void SetModelFolderRef(int16_t folderRef) { gModelFolderRef = folderRef; }

int32_t SetEdgePgons(int32_t pgon, int32_t edgeBase, int32_t count, const int32_t* entries,
                     GetEdgeProc getEdge) {
  if (pgon < 0 || count <= 0 || entries == nullptr) return kNilHandleCode;
  int32_t full = 0;
  for (int32_t i = 0; i < count; i++) {
    int32_t e = entries[i];
    if (e == 0) continue;
    ModelEdge* edge;
    getEdge(&edge, edgeBase + (e < 0 ? -e : e));
    if (edge->pgon1 < 0) {
      edge->pgon1 = pgon;
    } else if (edge->pgon1 != pgon) {
      if (edge->pgon2 < 0) {
        edge->pgon2 = pgon;
      } else if (edge->pgon2 != pgon) {
        full++;
      }
    }
  }
  return full;
}

int32_t FindPgonOfEdge(int32_t edge, int32_t firstPgon, int32_t count, int32_t skip,
                       GetPgonProc getPgon, GetPedgProc getPedg, int32_t pedgBase) {
  int32_t want = edge < 0 ? -edge : edge;
  for (int32_t k = 0; k < count; k++) {
    if (k == skip) continue;
    ModelPgon* pg;
    getPgon(&pg, firstPgon + k);
    int32_t first = pg->pedgFirst, last = pg->pedgLast;
    for (int32_t j = first; j <= last; j++) {
      int32_t* pe;
      getPedg(&pe, pedgBase + j);
      int32_t v = *pe < 0 ? -*pe : *pe;
      if (v == want && want != 0) return k;
    }
  }
  return -1;
}
