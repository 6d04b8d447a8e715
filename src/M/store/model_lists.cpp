/*
 * Creates, fills, empties and frees the current model's lists of materials, fills, fill bytes,
 * lights and textures. InitModelLists must run before anything can be appended, because List()
 * hands out a list only when it has a block and the expected record size; otherwise counts read as
 * 0 and appends fail. Materials and fills grow by one zeroed record through AppendRecord, while
 * fill bytes are appended in bulk. The two fill lists are tied by position: the index AddFIDES
 * returns is what a fill record keeps as its dataStart.
 */
#include "M/store/model_lists.h"

#include <cstring>

#include "M/store/model_lights.h"
#include "M/store/model_textures.h"
#include "base/dyn_arrays.h"
#include "base/fail_code.h"

namespace m3d {

namespace {

constexpr int32_t kListStep = 10;
constexpr int32_t kFillDataStep = 1000;

// The list of the current model, when it was made with records of this size.
DynArr* List(DynArr Model3D::*which, int32_t elemSize) {
  Model3D* m = CurModel();
  if (m == nullptr || (m->*which).elemSize != elemSize || (m->*which).hdl == nullptr) return nullptr;
  return &(m->*which);
}
DynArr* Materials() { return List(&Model3D::umat, kMaterialRecBytes); }
DynArr* Fills() { return List(&Model3D::ufil, kFillRecBytes); }
DynArr* FillData() { return List(&Model3D::fides, 1); }

int32_t CountOf(const DynArr* a) { return a != nullptr ? a->count : 0; }

// Appends one zeroed record; its index, or -1111 when the list is full or cannot grow.
int32_t AppendRecord(DynArr* a) {
  // The limit is the largest int16_t, which is why the callers can narrow the index, and
  // GetUMATNum and GetUFILNum the count, without loss.
  if (a == nullptr || a->count >= kMaxListEntries) return kFail;
  const int32_t i = NewDynArrItem(a);
  if (i < 1) return kFail;
  std::memset(DynArrItemPtr(a, i), 0, static_cast<size_t>(a->elemSize));
  return i;
}

}  // namespace

int16_t InitModelLists() {
  Model3D* m = CurModel();
  if (m == nullptr) return kFail;
  const struct {
    DynArr* list;
    int32_t step, elemSize;
  } lists[] = {{&m->lights, kListStep, kLightRecBytes},
               {&m->textures, kListStep, kTextureRecBytes},
               {&m->ufil, kListStep, kFillRecBytes},
               {&m->umat, kListStep, kMaterialRecBytes},
               {&m->fides, kFillDataStep, 1}};
  for (const auto& l : lists) {
    // Makes the call repeatable: after a failure part of the way through, a second call skips the
    // lists that have a block and tries the rest.
    if (l.list->hdl != nullptr) continue;  // made already
    if (InitDynArr(l.list, l.step, l.elemSize) != 0) return kFail;
  }
  return 0;
}

void FreeModelLists() {
  Model3D* m = CurModel();
  if (m == nullptr) return;
  // The pixel handles are held in the texture records, so they must be released before the list
  // block that holds them is freed.
  FreeAllRtxtPixels();
  for (DynArr* a : {&m->lights, &m->textures, &m->ufil, &m->umat, &m->fides}) FreeDynArr(a);
}

void EmptyModelLists() {
  Model3D* m = CurModel();
  if (m == nullptr) return;
  FreeAllRtxtPixels();
  // Only the counts drop to 0. The blocks stay, so appends work again at once without
  // InitModelLists.
  for (DynArr* a : {&m->lights, &m->textures, &m->ufil, &m->umat, &m->fides}) a->count = 0;
}

int16_t GetUMATNum() { return static_cast<int16_t>(CountOf(Materials())); }
int16_t GetUFILNum() { return static_cast<int16_t>(CountOf(Fills())); }
int32_t GetFIDESNum() { return CountOf(FillData()); }

int16_t AddUMAT(const UmatRec* rec) {
  if (rec == nullptr) return kFail;
  const UmatRec copy = *rec;  // rec may point into the list, which may move as it grows
  DynArr* a = Materials();
  const int32_t i = AppendRecord(a);
  if (i < 1) return kFail;
  std::memcpy(DynArrItemPtr(a, i), &copy, sizeof copy);
  return static_cast<int16_t>(i);
}

int16_t AddUFIL(int16_t source, const char* name, int32_t dataStart, int32_t dataLength) {
  UfilRec r{};
  if (name != nullptr) {
    // The search stops after 31 bytes, so a longer name is never read to its end. A 40-character
    // name gives n = 31, and the last byte of r.name keeps the 0 from the initialiser.
    const void* end = std::memchr(name, 0, sizeof r.name - 1);
    const size_t n = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - name) : sizeof r.name - 1;
    std::memcpy(r.name, name, n);
  }
  r.source = source;
  r.dataStart = dataStart;
  r.dataLength = dataLength;
  DynArr* a = Fills();
  const int32_t i = AppendRecord(a);
  if (i < 1) return kFail;
  std::memcpy(DynArrItemPtr(a, i), &r, sizeof r);
  return static_cast<int16_t>(i);
}

int32_t AddFIDES(int32_t n, const void* bytes) {
  DynArr* a = FillData();
  if (a == nullptr || n <= 0 || bytes == nullptr) return kFail;
  // Taken before the append moves the count. With 200 bytes present, adding 50 returns 201 and the
  // new bytes are 201 to 250. The entry limit of the record lists is not applied here.
  const int32_t first = a->count + 1;
  if (AppendDynArrItems(a, bytes, n) != 0) return kFail;
  return first;
}

UmatRec* GetUMAT(UmatRec** out, int32_t index) {
  const DynArr* a = Materials();
  UmatRec* r = a != nullptr && index >= 1 && index <= a->count ? reinterpret_cast<UmatRec*>(DynArrItemPtr(a, index))
                                                                : nullptr;
  // A miss stores nil too, so the caller's variable does not keep a pointer from an earlier fetch.
  if (out != nullptr) *out = r;
  return r;
}

UfilRec* GetUFIL(UfilRec** out, int32_t index) {
  const DynArr* a = Fills();
  UfilRec* r = a != nullptr && index >= 1 && index <= a->count ? reinterpret_cast<UfilRec*>(DynArrItemPtr(a, index))
                                                                : nullptr;
  if (out != nullptr) *out = r;
  return r;
}

char* GetFIDES(char** out, int32_t index) {
  const DynArr* a = FillData();
  char* r = a != nullptr && index >= 1 && index <= a->count ? DynArrItemPtr(a, index) : nullptr;
  if (out != nullptr) *out = r;
  return r;
}

int32_t GetModelListBytes() {
  // The sum is formed in 64 bits because the fill bytes alone can come near the 32-bit limit; a
  // larger total is held at INT32_MAX. Two lights, one material and 300 fill bytes give 128 + 100
  // + 300 = 528.
  const int64_t bytes = int64_t{kLightRecBytes} * GetLGHTNum() + int64_t{kFillRecBytes} * GetUFILNum() +
                        int64_t{kMaterialRecBytes} * GetUMATNum() + int64_t{kTextureFileBytes} * GetRTXTNum() +
                        GetFIDESNum();
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

}  // namespace m3d
