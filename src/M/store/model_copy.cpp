#include "M/store/model_copy.h"

#include <cstring>
#include <new>

#include "M/store/model_arrays.h"
#include "M/store/model_files.h"
#include "M/store/model_textures.h"
#include "base/big_arrays.h"
#include "base/dyn_arrays.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"

namespace m3d {

namespace {


constexpr ModelArrSlot kRecordArrays[] = {
    {"Body", 6, [](Model3D* m) { return &m->prim[kArrBody]; }},
    {"Pgon", 7, [](Model3D* m) { return &m->prim[kArrPgon]; }},
    {"Pedg", 8, [](Model3D* m) { return &m->prim[kArrPedg]; }},
    {"Edge", 9, [](Model3D* m) { return &m->prim[kArrEdge]; }},
    {"Vert", 10, [](Model3D* m) { return &m->prim[kArrVert]; }},
    {"Vect", 11, [](Model3D* m) { return &m->prim[kArrVect]; }},
    {"Bext", 12, [](Model3D* m) { return &m->prim[kArrBext]; }},
    {"Voca", 13, [](Model3D* m) { return &m->prim[kArrVoca]; }},
    {"rBody", 21, [](Model3D* m) { return &m->rBody; }},
    {"rVect", 22, [](Model3D* m) { return &m->rVect; }},
    {"uBody", 23, [](Model3D* m) { return &m->uBody; }},
    {"uPgon", 24, [](Model3D* m) { return &m->uPgon; }},
    {"uEdge", 25, [](Model3D* m) { return &m->uEdge; }},
    {"uVert", 26, [](Model3D* m) { return &m->uVert; }},
    {"hEdge", 27, [](Model3D* m) { return &m->hEdge; }},
    {"hVert", 28, [](Model3D* m) { return &m->hVert; }},
    {"ohPgon", 29, [](Model3D* m) { return &m->ohPgon; }},
    {"ohPver", 30, [](Model3D* m) { return &m->ohPver; }},
    {"chPgon", 31, [](Model3D* m) { return &m->chPgon; }},
    {"chPver", 32, [](Model3D* m) { return &m->chPver; }},
    {"hePgo", 33, [](Model3D* m) { return &m->hePgo; }},
    {"heTri", 34, [](Model3D* m) { return &m->heTri; }},
};

constexpr ModelArrSlot kSecondaryArrays[kSecondaryArrs] = {
    {"sBody", 14, [](Model3D* m) { return m->sec[kArrBody]; }},
    {"sPgon", 15, [](Model3D* m) { return m->sec[kArrPgon]; }},
    {"sPedg", 16, [](Model3D* m) { return m->sec[kArrPedg]; }},
    {"sEdge", 17, [](Model3D* m) { return m->sec[kArrEdge]; }},
    {"sVert", 18, [](Model3D* m) { return m->sec[kArrVert]; }},
    {"sVect", 19, [](Model3D* m) { return m->sec[kArrVect]; }},
    {"sBext", 20, [](Model3D* m) { return m->sec[kArrBext]; }},
};

// The lists of the record, each replaced by a copy of the source's.
constexpr DynArr Model3D::*kLists[] = {&Model3D::lights, &Model3D::textures,   &Model3D::ufil,    &Model3D::umat,
                                       &Model3D::fides,  &Model3D::bodyRanges, &Model3D::colours, &Model3D::ulght};

bool Made(const BigArray* a) { return a != nullptr && a->elemSize != 0; }

// Gives every polygon of the array its own copy of its extra data under a new index (0 when it has
// none, or when memory is short: the data is a cache made again on demand).
void OwnPgonExtras(BigArray* pgons) {
  if (!Made(pgons) || pgons->count < 1) return;
  SetBigArrRange(pgons, 1, pgons->count, kBigArrReadWrite);
  for (int32_t i = 1; i <= pgons->count; i++) {
    auto* pg = static_cast<ModelPgon*>(GetBigArrElem(pgons, i));
    if (pg->extra == 0) continue;
    tb::Handle h = GetPgonExtra(pg->extra);
    int32_t k = 0;
    if (h != nullptr && tb::HandToHand(&h) == tb::noErr && h != nullptr) {
      k = NewPgonExtra(h);
      if (k == 0) DisposeHdl(h);
    }
    static_cast<ModelPgon*>(GetBigArrElem(pgons, i))->extra = k;
  }
  SetBigArrRange(pgons, -1, -2, kBigArrRead);
}

// Frees the extra data of every polygon of the array and clears their indices: the array is about to
// be replaced, and its indices must not outlive it.
void DropPgonExtras(BigArray* pgons) {
  if (!Made(pgons) || pgons->count < 1) return;
  SetBigArrRange(pgons, 1, pgons->count, kBigArrReadWrite);
  for (int32_t i = 1; i <= pgons->count; i++) {
    auto* pg = static_cast<ModelPgon*>(GetBigArrElem(pgons, i));
    if (pg->extra == 0) continue;
    FreePgonExtra(pg->extra);
    pg->extra = 0;
  }
  SetBigArrRange(pgons, -1, -2, kBigArrRead);
}

RtxtRec* TextureAt(DynArr* list, int32_t i) {
  return reinterpret_cast<RtxtRec*>(*list->hdl + static_cast<size_t>(i) * static_cast<size_t>(list->elemSize));
}

bool IsTextureList(const DynArr& list) { return list.hdl != nullptr && list.elemSize == kTextureRecBytes; }

void DisposeTexturePixels(DynArr* list) {
  if (!IsTextureList(*list)) return;
  for (int32_t i = 1; i <= list->count; i++) {
    RtxtRec* t = TextureAt(list, i);
    if (t->pixels != nullptr) DisposeHdl(t->pixels);
    t->pixels = nullptr;
  }
}

// A copy of the list in *out (a list without a block copies as one without a block); 0 or -1111.
int16_t DupList(const DynArr& src, DynArr* out) {
  *out = src;
  out->hdl = nullptr;
  if (src.hdl == nullptr) return 0;
  tb::Handle h = src.hdl;
  if (tb::HandToHand(&h) != tb::noErr || h == nullptr) return kFail;
  out->hdl = h;
  return 0;
}

// The working copy's headers of the target: made when the source has a working copy (the target's
// own kept), disposed when it has none. 0 or -1111.
int16_t MatchSecondaryHeaders(Model3D* dst, const Model3D* src) {
  const bool want = src->sec[0] != nullptr;
  if (!want) {
    if (dst->sec[0] == nullptr) return 0;
    DropPgonExtras(dst->sec[kArrPgon]);
    for (BigArray*& a : dst->sec) {
      if (a == nullptr) continue;
      if (Made(a) || a->block != nullptr) DisposeBigArr(a);
      delete a;
      a = nullptr;
    }
    for (int k = 0; k < kPrimaryArrs; k++) dst->cur[k] = &dst->prim[k];
    dst->flags &= static_cast<uint16_t>(~kModelSecondary);
    return 0;
  }
  for (BigArray*& a : dst->sec) {
    if (a != nullptr) continue;
    a = new (std::nothrow) BigArray{};
    if (a == nullptr) return kFail;
  }
  for (int k = 0; k < kSecondaryArrs; k++) dst->cur[k] = dst->sec[k];
  dst->cur[kArrVoca] = &dst->prim[kArrVoca];
  dst->flags |= kModelSecondary;
  return 0;
}

int16_t CopyArr(const ModelArrSlot& slot, Model3D* dst, Model3D* src) {
  BigArray* to = slot.of(dst);
  BigArray* from = slot.of(src);
  if (to == nullptr || from == nullptr) return kFail;
  const int16_t err = CopyBigArr(to, dst->folderRef, from, slot.nameIdx);
  if (err != 0) return err;
  // An array held in memory took the source's record whole; a later spill goes to the target's folder.
  to->folderRef = dst->folderRef;
  if (Made(to)) CloseBigArrFile(to);
  return 0;
}

void CopyHeader(Model3D* dst, const Model3D* src) {
  std::memcpy(dst->runWords, src->runWords, sizeof dst->runWords);
  std::memcpy(dst->dataWords, src->dataWords, sizeof dst->dataWords);
  std::memcpy(dst->text, src->text, sizeof dst->text);
  dst->deletedCount = src->deletedCount;
  std::memcpy(dst->thirdBox, src->thirdBox, sizeof dst->thirdBox);
  std::memcpy(dst->redrawBox, src->redrawBox, sizeof dst->redrawBox);
  dst->stamp = src->stamp;
  dst->bodyStart = src->bodyStart;
  dst->flags = src->flags;
  std::memcpy(dst->box, src->box, sizeof dst->box);
  std::memcpy(dst->limits, src->limits, sizeof dst->limits);
  dst->bodyMark = src->bodyMark;
  dst->passCounter = src->passCounter;
}

}  // namespace

std::span<const ModelArrSlot> ModelRecordArrays() { return kRecordArrays; }
std::span<const ModelArrSlot> ModelSecondaryArrays() { return kSecondaryArrays; }

int16_t CopyModelToEntry(int16_t index, bool toDisk) {
  Model3D* src = CurModel();
  const int16_t source = GetCurModelIndex();
  // Everything is checked before anything is touched: a refused copy changes nothing.
  if (src == nullptr || index == source || index < 0 || index >= GetModelCount()) return kFail;
  Model3D* dst = GetModelEntry(index);
  if (dst == nullptr || dst == src) return kFail;

  if (toDisk) {
    const int16_t err = SaveModelArrays();
    if (err != 0) return err;
    CloseModelFiles();
  }
  ResetModelAccess();

  // The target's polygons give up their extra data before their arrays are replaced.
  DropPgonExtras(&dst->prim[kArrPgon]);
  for (const ModelArrSlot& slot : kRecordArrays) {
    const int16_t err = CopyArr(slot, dst, src);
    if (err != 0) return err;
  }
  OwnPgonExtras(&dst->prim[kArrPgon]);
  // The copy's current hidden-line polygon set is its own, the one the source has current.
  const bool clipped = src->hPgon == &src->chPgon;
  dst->hPgon = clipped ? &dst->chPgon : &dst->ohPgon;
  dst->hPver = clipped ? &dst->chPver : &dst->ohPver;

  if (MatchSecondaryHeaders(dst, src) != 0) return kFail;
  if (src->sec[0] != nullptr) {
    DropPgonExtras(dst->sec[kArrPgon]);
    for (const ModelArrSlot& slot : kSecondaryArrays) {
      const int16_t err = CopyArr(slot, dst, src);
      if (err != 0) return err;
    }
    OwnPgonExtras(dst->sec[kArrPgon]);
  }

  for (DynArr Model3D::*list : kLists) {
    DynArr copy{};
    if (DupList(src->*list, &copy) != 0) return kFail;
    if (list == &Model3D::textures) {
      DisposeTexturePixels(&(dst->*list));
      // The pixels stay the source's: the copy reads its own when it is rendered.
      if (IsTextureList(copy)) {
        for (int32_t i = 1; i <= copy.count; i++) {
          RtxtRec* t = TextureAt(&copy, i);
          if (t->pixels != nullptr) t->status |= kRtxtNoPixels;
          t->pixels = nullptr;
        }
      }
    }
    FreeDynArr(&(dst->*list));
    dst->*list = copy;
  }
  DisposeModelPalette(dst);

  CopyHeader(dst, src);

  if (toDisk) {
    if (SelectModel(index, false) != 0) return kFail;
    PageOutModel(-1, nullptr);
    WriteModelSnapshot();
    if (SelectModel(source, false) != 0) return kFail;
  }
  return 0;
}

}  // namespace m3d
