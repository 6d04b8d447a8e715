/*
 * Owns the table of 3D models and the pointer to the current one, on which the array, slot, stamp
 * and texture functions act. NewModelEntry builds a record with its scratch folder, arrays and
 * lists and makes it current; SelectModel switches with a flush and a build reset, while the Visit
 * functions switch without either. A model can carry a working copy of its arrays: BeginSecondary
 * redirects cur[] to it, and EndSecondary or FoldStepIntoPrimary brings its contents back into the
 * primary arrays. Polygons refer to extra data by an index into one side table shared by the
 * models, so each path that drops or moves polygons must settle who owns those entries.
 */
#include "M/store/model_store.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/body_ops.h"
#include "M/store/model_arrays.h"
#include "M/store/model_files.h"
#include "M/store/model_lists.h"
#include "M/store/model_textures.h"
#include "M/store/temp_arrays.h"
#include "M/store/view_arrays.h"
#include "base/dyn_arrays.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"

namespace m3d {

namespace {


ModelStoreHooks gHooks{};
std::vector<Model3D*> gTable;  // entry per model index, nil when absent
int16_t gCurIndex = 0;
Model3D* gCur = nullptr;
ModelPaletteProc gDisposeProc = nullptr;
ModelCopyProc gCopyProc = nullptr;
bool gBigArrInMemory = true;
int32_t gCeiling = kMaxModelItems;

// The model that a visit loop must return to; DisposeCurModel clears an entry whose model it
// deletes, so no freed pointer is kept here.
struct VisitSlot {
  int16_t index;
  Model3D* model;
};
VisitSlot gVisit[2] = {};

// These copies are shared by the models, so a restore writes whatever was saved last, even if
// another model was current then.
int16_t gSlotCopyData[kModelSlots], gSlotCopyRun[kModelSlots];
int16_t gViewCopy[5];

// The texture list put aside by UseTemporaryTextures, and the model it belongs to.
DynArr gSavedTextures{};
Model3D* gTexturesOwner = nullptr;

// Side table of polygon extra data; entry 0 is never used.
std::vector<tb::Handle> gPgonExtras(1, nullptr);

constexpr int16_t kElemSize[kPrimaryArrs] = {sizeof(ModelBody), sizeof(ModelPgon), sizeof(int32_t),
                                             sizeof(ModelEdge), sizeof(ModelVert), sizeof(ModelVect),
                                             sizeof(ModelBext), sizeof(ModelVoca)};
// Capacities of the primary arrays at multiplier 1 (the main model is made with 5).
constexpr int32_t kBaseCapacity[kPrimaryArrs] = {20, 600, 2400, 1200, 1200, 400, 20, 20};
// Capacities of the secondary arrays (Body and Bext are copies).
constexpr int32_t kSecondaryCapacity[kSecondaryArrs] = {20, 600, 2400, 1200, 1200, 400, 20};
// Name items (string list 10000) of the primary, secondary and render arrays.
constexpr int16_t kPrimaryItem = 6;
// The eight primary arrays take items 6 to 13 and the seven secondary ones 14 to 20, so a new
// array kind would shift these starts.
constexpr int16_t kSecondaryItem = 14;
constexpr int16_t kRBodyItem = 21;
constexpr int16_t kRVectItem = 22;
constexpr int32_t kRVectCapacity = 1200;

// Slots are numbered from 1 and stored at slot - 1. Slot 13 is refused: reading it gives 0 and
// writing it does nothing.
bool SlotHasStorage(int16_t slot) { return slot >= 1 && slot <= kModelSlots && slot != 13; }

void PointCurrentAtPrimary(Model3D* m) {
  for (int k = 0; k < kPrimaryArrs; k++) m->cur[k] = &m->prim[k];
}

// The box alternates minimum and maximum per axis, so an empty model gets 0 to 1 on x, y and z.
void SetEmptyBox(double box[6]) {
  for (int i = 0; i < 6; i++) box[i] = (i % 2 == 0) ? 0.0 : 1.0;
}

// Zeroing the record makes a second call harmless and leaves elemSize 0, which the memory services
// read as an array that was not made.
void DisposeArr(BigArray* a) {
  if (a->block != nullptr || a->win != nullptr || a->fileRef != 0) DisposeBigArr(a);
  std::memset(a, 0, sizeof *a);
}

// Everything the record owns, the record excepted.
void DisposeRecordArrays(Model3D* m) {
  for (BigArray& a : m->prim) DisposeArr(&a);
  DisposeArr(&m->rBody);
  DisposeArr(&m->rVect);
  FreeDynArr(&m->colours);
  // The list, view and texture routines work on the current model, so m stands in as current until
  // they are done.
  Model3D* was = gCur;
  gCur = m;
  FreeModelLists();
  DisposeViewArrays();
  if (gTexturesOwner == m) {
    // The model's own textures, put aside for a temporary list, go with their pixels.
    m->textures = gSavedTextures;
    gSavedTextures = DynArr{};
    gTexturesOwner = nullptr;
    FreeAllRtxtPixels();
    FreeDynArr(&m->textures);
  }
  gCur = was;
  PointCurrentAtPrimary(m);
  // The palette goes back through the procedure given to InitModelStore, and the pointer is
  // cleared so that it is not handed back twice.
  if (gDisposeProc != nullptr) gDisposeProc(m->palette);
  m->palette = nullptr;
}

// Null entries are skipped, so this also clears up a set that BeginSecondary could only partly
// allocate. Pointing cur[] back at the primary arrays is essential, as it would otherwise still
// name the deleted ones.
void DisposeSecondaryOf(Model3D* m) {
  for (int k = 0; k < kSecondaryArrs; k++) {
    if (m->sec[k] == nullptr) continue;
    DisposeArr(m->sec[k]);
    delete m->sec[k];
    m->sec[k] = nullptr;
  }
  m->flags &= static_cast<uint16_t>(~kModelSecondary);
  PointCurrentAtPrimary(m);
}

// Makes a zeroed record with its arrays and lists; nil when any cannot be had (all released then).
// The record is current while its parts are made (they are made for the current model and in its
// scratch folder); the model current before is current again afterwards.
Model3D* NewModel3D(int16_t index) {
  Model3D* m = new (std::nothrow) Model3D;
  if (m == nullptr) return nullptr;
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  PointCurrentAtPrimary(m);
  Model3D* was = gCur;
  gCur = m;
  // The chain stops at the first failure. The folder must come first because InitModelBigArr
  // copies its reference into the arrays. Model 0 uses multiplier 5, so its Body array starts with
  // room for 20 * 5 = 100 records.
  const bool ok = NewModelFolder(index) == 0 && NewPrimaryArrays(index == 0 ? 5 : 1) == 0 &&
                  InitModelLists() == 0 && NewViewArrays() == 0 && InitDynArr(&m->colours, 20, 8) == 0;
  // Clearing up happens while m is still current, since DeleteModelFolder takes no model argument.
  if (!ok) {
    DisposeRecordArrays(m);
    DeleteModelFolder();
  }
  gCur = was;
  if (!ok) {
    delete m;
    return nullptr;
  }
  SetEmptyBox(m->box);
  return m;
}

// Index and pointer change together, because DisposeCurModel clears the table entry at gCurIndex
// for the model in gCur.
void MakeCurrent(int16_t index, Model3D* m) {
  gCurIndex = index;
  gCur = m;
}

// The working copy's Body records from index from on are copies of the primary ones, whose ranges
// name the primary arrays; in the working copy's own arrays they would name another body's items.
// Until a body is copied or cut into the working copy its ranges are empty.
void EmptyCopiedRanges(BigArray* bodies, int32_t from) {
  from = std::max(from, 1);
  if (bodies == nullptr || bodies->count < from) return;
  SetBigArrRange(bodies, from, bodies->count, kBigArrReadWrite);
  for (int32_t i = from; i <= bodies->count; i++) {
    auto* b = static_cast<ModelBody*>(GetBigArrElem(bodies, i));
    // A first of 0 with a last of -1 is the empty range that FirstOfKind recognises.
    b->pgonFirst = b->pedgFirst = b->edgeFirst = b->vertFirst = b->vectFirst = 0;
    b->pgonLast = b->pedgLast = b->edgeLast = b->vertLast = b->vectLast = -1;
  }
  // Giving up the access range lets the release routines take this array's pages again.
  SetBigArrRange(bodies, -1, -2, kBigArrRead);
}

// Build state is global, not per model, so NewModelEntry and SelectModel reset it after changing
// the current model.
void ResetAfterSelect() {
  SetBuildMode(2);
  ResetBuildCounters();
  SetBodyAttrs(0, 0, 0, 0, 0, 0, 0);
}

}  // namespace

void SetModelStoreHooks(const ModelStoreHooks* hooks) { gHooks = hooks != nullptr ? *hooks : ModelStoreHooks{}; }
// With a hook installed its answer is returned; otherwise the error goes to the global ReportError
// and the answer is -1111.
int16_t ReportStoreError(int16_t item, int32_t number) {
  if (gHooks.reportError != nullptr) return gHooks.reportError(item, number);
  ::ReportError(item, number);
  return -1111;
}

const ModelStoreHooks& GetModelStoreHooks() { return gHooks; }

int16_t ModelElemSize(ModelArr kind) { return kElemSize[kind]; }
// Multiplier 5 gives 600 * 5 = 3000 polygons; a multiplier of 0 or less gives a token capacity of
// 2 for any kind.
int32_t ModelArrCapacity(ModelArr kind, int16_t multiplier) {
  return multiplier > 0 ? kBaseCapacity[kind] * multiplier : 2;
}

// Adds up capacity times element size for the primary arrays, whether or not the data is in
// memory. The product is formed in 64 bits so that large capacities do not overflow.
int64_t GetModelArrMem() {
  if (gCur == nullptr) return 0;
  int64_t bytes = 0;
  for (const BigArray& a : gCur->prim) bytes += int64_t{std::max(0, a.capacity)} * std::max<int16_t>(0, a.elemSize);
  return bytes;
}

void SetBigArrInMemory(bool inMemory) { gBigArrInMemory = inMemory; }
void GetBigArrInMemory(uint8_t* inMemory) { *inMemory = gBigArrInMemory ? 1 : 0; }

int16_t InitModelBigArr(BigArray* arr, int32_t capacity, int16_t elemSize, int16_t nameIdx, bool inMemory) {
  int16_t err = InitBigArr(arr, capacity, elemSize, nameIdx, inMemory);
  // The scratch file, made when the array first spills, goes into the current model's folder.
  if (!inMemory && gCur != nullptr && gCur->folderRef != 0) arr->folderRef = gCur->folderRef;
  return err;
}

// Needs a current model. On failure the arrays already made stay in the record, and the caller
// disposes them, as NewModel3D does.
int16_t NewPrimaryArrays(int16_t multiplier) {
  Model3D* m = gCur;
  if (m == nullptr) return kFail;
  for (int k = 0; k < kPrimaryArrs; k++) {
    const int32_t n = ModelArrCapacity(static_cast<ModelArr>(k), multiplier);
    if (InitModelBigArr(&m->prim[k], n, kElemSize[k], static_cast<int16_t>(kPrimaryItem + k), gBigArrInMemory) != 0) {
      return kFail;
    }
  }
  return 0;
}

int16_t NewSecondaryArrays() {
  Model3D* m = gCur;
  if (m == nullptr) return kFail;
  for (int k = 0; k < kSecondaryArrs; k++) {
    // cur[] must already name separate arrays: filling it while it still pointed at the primary
    // ones would overwrite them.
    if (m->cur[k] == nullptr || m->cur[k] == &m->prim[k]) return kFail;
  }
  for (int k = 0; k < kSecondaryArrs; k++) {
    const auto item = static_cast<int16_t>(kSecondaryItem + k);
    int16_t err;
    // Body and Bext are copied so that bodies keep their numbers in the working copy; the element
    // arrays start empty.
    if (k == kArrBody || k == kArrBext) {
      err = CopyBigArr(m->cur[k], m->folderRef, &m->prim[k], item);
    } else {
      err = InitModelBigArr(m->cur[k], kSecondaryCapacity[k], kElemSize[k], item, gBigArrInMemory);
    }
    if (err != 0) return kFail;
  }
  return 0;
}

int16_t NewRenderArrays(int32_t n) {
  Model3D* m = gCur;
  // The upper limit on n keeps the n + 1 elements of rBody within kMaxModelItems.
  if (m == nullptr || n < 0 || n >= kMaxModelItems) return kFail;
  if (InitModelBigArr(&m->rVect, kRVectCapacity, sizeof(ModelVect), kRVectItem, gBigArrInMemory) != 0) return kFail;
  return InitModelBigArr(&m->rBody, n + 1, 8, kRBodyItem, gBigArrInMemory) != 0 ? kFail : 0;
}

void SetModelItemCeiling(int32_t items) { gCeiling = std::clamp(items, 1, kMaxModelItems); }
int32_t GetModelItemCeiling() { return gCeiling; }

// ---- The model table ----

int16_t InitModelStore(ModelPaletteProc disposeProc, ModelCopyProc copyProc, bool inMemory) {
  // The old models go before the new procedures are stored, so their palettes are disposed by the
  // procedure they were made under.
  ReleaseModelStore();
  gDisposeProc = disposeProc;
  gCopyProc = copyProc;
  SetBigArrInMemory(inMemory);
  if (AllocTempArrs() != 0) return kFail;
  return NewModelEntry(0);
}

void ReleaseModelStore() {
  // Going from the highest index down keeps model 0 until the end, because dropping the current
  // model otherwise falls back on it.
  for (int16_t i = static_cast<int16_t>(gTable.size()) - 1; i >= 0; i--) {
    if (gTable[static_cast<size_t>(i)] != nullptr) DropModel(i);
  }
  gTable.clear();
  gTable.shrink_to_fit();
  gCur = nullptr;
  gCurIndex = 0;
  gVisit[0] = gVisit[1] = VisitSlot{};
}

int16_t NewModelEntry(int16_t index) {
  ResetBuildToggle();
  if (index < 0 || index > kMaxModelIndex) return kFail;
  if (index == 0) {
    // A new main model starts a new table of four entries; models still in the old one go first.
    ReleaseModelStore();
    gTable.assign(4, nullptr);
  }
  // The table grows with null entries, so indexes between the old end and the new model read as
  // absent.
  if (static_cast<size_t>(index) >= gTable.size()) gTable.resize(static_cast<size_t>(index) + 1, nullptr);
  Model3D* m = NewModel3D(index);
  // On failure the entry stays null, and NewModel3D has already put the earlier current model
  // back.
  if (m == nullptr) return kFail;
  gTable[static_cast<size_t>(index)] = m;
  MakeCurrent(index, m);
  ResetAfterSelect();
  NewModelSnapshot();
  // Slot 17 sits at index 16. It starts complete for the main model and absent for the others.
  m->dataWords[17 - 1] = index == 0 ? kSlotComplete : kSlotAbsent;
  return 0;
}

// Answers 0 on success, -2222 when the model is absent and create is false, and kFail for a
// negative index or a failed creation. Selecting the model that is already current skips the flush
// but still resets the build state.
int16_t SelectModel(int16_t index, bool create) {
  if (index < 0) return kFail;
  // The old model's dirty pages go to its scratch files, so only the current model needs memory.
  if (gCur != nullptr && index != gCurIndex) {
    for (BigArray& a : gCur->prim) FlushBigArr(&a);
    CloseModelFiles();
  }
  if (static_cast<size_t>(index) >= gTable.size()) {
    if (!create) return -2222;
    try {
      gTable.resize(static_cast<size_t>(index) + 1, nullptr);
    } catch (const std::bad_alloc&) {
      return kFail;
    }
  }
  if (gTable[static_cast<size_t>(index)] == nullptr) {
    if (!create) return -2222;
    if (NewModelEntry(index) != 0 || gTable.empty() || gTable[static_cast<size_t>(index)] == nullptr) {
      // After a failed creation model 0 becomes current if it exists, so the caller may end up on
      // a different model than before.
      if (!gTable.empty() && gTable[0] != nullptr) MakeCurrent(0, gTable[0]);
      return kFail;
    }
  }
  MakeCurrent(index, gTable[static_cast<size_t>(index)]);
  ResetAfterSelect();
  return 0;
}

void DropModel(int16_t index) {
  if (index < 0 || static_cast<size_t>(index) >= gTable.size() || gTable[static_cast<size_t>(index)] == nullptr) {
    return;
  }
  if (index == gCurIndex && gCur != nullptr) {
    // DisposeCurModel clears the table entry and gCur, so a fallback has to be selected
    // afterwards.
    DisposeCurModel();
    // Dropping model 0 leaves no current model: the accessors then answer zeroed records.
    if (index != 0) SelectModel(0, true);
    return;
  }
  int16_t was = gCurIndex;
  Model3D* wasModel = gCur;
  // Disposal works on the current model only, so the one to drop is made current for a moment. If
  // none was current before, none is afterwards.
  MakeCurrent(index, gTable[static_cast<size_t>(index)]);
  DisposeCurModel();
  if (wasModel != nullptr) MakeCurrent(was, wasModel);
}

int16_t GetModelCount() { return static_cast<int16_t>(gTable.size()); }
int16_t GetCurModelIndex() { return gCurIndex; }
Model3D* CurModel() { return gCur; }
Model3D* GetModelEntry(int16_t index) {
  return index >= 0 && static_cast<size_t>(index) < gTable.size() ? gTable[static_cast<size_t>(index)] : nullptr;
}
void DisposeModelPalette(Model3D* m) {
  if (m == nullptr || m->palette == nullptr) return;
  if (gDisposeProc != nullptr) gDisposeProc(m->palette);
  m->palette = nullptr;
}

// Drives a loop over the other models: with four entries, call it with 4 to remember the current
// model, then with 0 to 3, then with -1 to return. Nothing is flushed or reset, so a build in
// progress keeps its state.
int16_t VisitModel(int16_t index) {
  int16_t count = GetModelCount();
  if (index == count) {
    gVisit[0] = VisitSlot{gCurIndex, gCur};
    return 0;
  }
  if (index == -1) {
    if (gCur != gVisit[0].model) MakeCurrent(gVisit[0].index, gVisit[0].model);
    return -1;
  }
  // The remembered model is skipped here, which lets the caller deal with it last. An index equal
  // to count was handled above, so the table access stays in bounds.
  if (index < 0 || index > count || index == gVisit[0].index) return 0;
  Model3D* m = gTable[static_cast<size_t>(index)];
  if (m == nullptr) return 0;
  MakeCurrent(index, m);
  return 1;
}

// Uses its own remembered entry, so this loop can run inside a VisitModel loop. Unlike VisitModel
// it also visits the remembered model, and it answers 1 for -1.
int16_t VisitModelAlso(int16_t index) {
  int16_t count = GetModelCount();
  if (index == count) {
    gVisit[1] = VisitSlot{gCurIndex, gCur};
    return 0;
  }
  if (index == -1) {
    if (gCur != gVisit[1].model) MakeCurrent(gVisit[1].index, gVisit[1].model);
    return 1;
  }
  if (index < 0 || index > count) return 0;
  Model3D* m = gTable[static_cast<size_t>(index)];
  if (m == nullptr) return 0;
  MakeCurrent(index, m);
  return 1;
}

void ClearModel(bool withAttrs) {
  Model3D* m = gCur;
  if (m == nullptr) return;
  // The working copy goes first, while its polygons can still be read to free their extra data.
  DisposeSecondary(false);
  ResetModelHeader();
  m->flags = 0;
  m->bodyMark = 0;
  m->status = 0;
  // This must precede emptying the arrays, because the polygons hold the only indexes to their
  // extra data that this code can follow.
  FreePgonData();
  for (BigArray& a : m->prim) EmptyBigArr(&a, true);
  EmptyModelLists();
  EmptyViewArrays();
  DisposeArr(&m->rBody);
  DisposeArr(&m->rVect);
  SetEmptyBox(m->box);
  ForgetBodyIndexes();
  ResetBuildCounters();
  SetBodyAttrs(0, 0, 0, 0, 0, 0, 0);
  // ResetModelHeader has zeroed the slot words, so slot 17 is written after it.
  m->dataWords[17 - 1] = withAttrs ? kSlotComplete : kSlotAbsent;
}

void DisposeCurModel() {
  Model3D* m = gCur;
  if (m == nullptr) return;
  // The order matters: extra data is found through the polygons, the arrays go before the folder
  // of their scratch files, and the folder call needs the model to be current still.
  FreePgonData();
  DisposeSecondary(false);
  DisposeModelArrays();
  DeleteModelFolder();
  if (static_cast<size_t>(gCurIndex) < gTable.size()) gTable[static_cast<size_t>(gCurIndex)] = nullptr;
  // A visit loop that remembered this model would otherwise make a deleted record current at its
  // end.
  for (VisitSlot& v : gVisit) {
    if (v.model == m) v = VisitSlot{};
  }
  delete m;
  gCur = nullptr;
  ForgetBodyIndexes();
}

void DisposeModelArrays() {
  if (gCur != nullptr) DisposeRecordArrays(gCur);
}

int16_t NullModelProc(int32_t, BodyCtx*) { return 0; }
ModelCopyProc GetModelCopyProc() { return gCopyProc; }

// Purges arrays that are not held wholly in memory and have no access range, the primary ones
// first. A negative limit means no limit; otherwise the last purge may overshoot it. The only
// failure is having no current model.
int16_t PageOutModel(int32_t limit, int32_t* freed) {
  int32_t total = 0;
  if (freed != nullptr) *freed = 0;
  if (gCur == nullptr) return kFail;
  BigArray* arrs[kPrimaryArrs + kSecondaryArrs];
  int n = 0;
  for (BigArray& a : gCur->prim) arrs[n++] = &a;
  for (BigArray* a : gCur->sec) {
    if (a != nullptr) arrs[n++] = a;
  }
  for (int i = 0; i < n && (limit < 0 || total < limit); i++) {
    BigArray* a = arrs[i];
    if (a->state != kBigArrInMemory && a->accLast < a->accFirst) total += PurgeBigArr(a, false);
  }
  if (freed != nullptr) *freed = total;
  return 0;
}

void PageOutAllArrays() { PageOutModel(-1, nullptr); }

// ---- Header words ----

int16_t GetModelSlot(int16_t slot) {
  return gCur != nullptr && SlotHasStorage(slot) ? gCur->dataWords[slot - 1] : 0;
}

void SetModelSlot(int16_t slot, int16_t value) {
  if (gCur == nullptr || !SlotHasStorage(slot)) return;
  gCur->dataWords[slot - 1] = value;
  // Only completion records a stamp, and slots 7 and 8 share one, so completing either refreshes
  // both.
  if (value != kSlotComplete) return;
  if (slot == 3) gCur->stampSlot3 = gCur->stamp;
  if (slot == 7 || slot == 8) gCur->stampSlots78 = gCur->stamp;
  if (slot == 10) gCur->stampSlot10 = gCur->stamp;
}

int16_t GetSlotRun(int16_t slot) { return gCur != nullptr && SlotHasStorage(slot) ? gCur->runWords[slot - 1] : 0; }
void SetSlotRun(int16_t slot, int16_t value) {
  if (gCur != nullptr && SlotHasStorage(slot)) gCur->runWords[slot - 1] = value;
}

// Bits 2 and 3 mean present: a word of 5 passes because 5 & 0xC is 4, while 3 gives 0 and does
// not.
bool IsSlotPresent(int16_t slot) { return (GetModelSlot(slot) & 0xC) != 0; }

// Only slots 8 and 10 can answer false here; any other slot counts as old.
bool IsSlotStampOld(int16_t slot) {
  if (gCur == nullptr) return true;
  int64_t field;
  if (slot == 8) {
    field = gCur->stampSlots78;
  } else if (slot == 10) {
    field = gCur->stampSlot10;
  } else {
    return true;
  }
  // The test is against the previous stamp, so one change is tolerated. A slot completed at 200 is
  // not old after the stamp moves to 300, since prevStamp is 200, but it is old once the stamp
  // moves to 400 and prevStamp is 300.
  return field == 0 || field < gCur->prevStamp;
}

void ClearSlot3Stamp() {
  if (gCur != nullptr) gCur->stampSlot3 = 0;
}
bool IsSlot3StampCurrent() {
  return gCur != nullptr && gCur->stampSlot3 >= gCur->prevStamp;
}

// Both buffers must be able to hold the record's whole word arrays; without a current model they
// are left untouched.
void SaveModelSlots(int16_t* dataCopy, int16_t* runCopy) {
  if (gCur == nullptr) return;
  std::memcpy(dataCopy, gCur->dataWords, sizeof gCur->dataWords);
  std::memcpy(runCopy, gCur->runWords, sizeof gCur->runWords);
}

void RestoreModelSlots(const int16_t* dataCopy, const int16_t* runCopy) {
  if (gCur == nullptr) return;
  std::memcpy(gCur->dataWords, dataCopy, sizeof gCur->dataWords);
  std::memcpy(gCur->runWords, runCopy, sizeof gCur->runWords);
}

void SaveRestoreSlots(bool save) {
  if (gCur == nullptr) return;
  if (save) {
    SaveModelSlots(gSlotCopyData, gSlotCopyRun);
    return;
  }
  // Slots 12, 14 and 15 keep their present values through a restore. They are written into the
  // saved copy first, which therefore changes too.
  for (int16_t s : {12, 14, 15}) {
    gSlotCopyData[s - 1] = gCur->dataWords[s - 1];
    gSlotCopyRun[s - 1] = gCur->runWords[s - 1];
  }
  RestoreModelSlots(gSlotCopyData, gSlotCopyRun);
}

void ClearViewSlots() {
  if (gCur == nullptr) return;
  // Clears both the data and the run words of slots 7 to 11, whereas the save and restore below
  // cover the data words alone.
  for (int s = 7; s <= 11; s++) gCur->dataWords[s - 1] = gCur->runWords[s - 1] = 0;
}
void SaveViewSlots() {
  // Index 6 is slot 7, and the five words of gViewCopy reach to slot 11.
  if (gCur != nullptr) std::memcpy(gViewCopy, &gCur->dataWords[6], sizeof gViewCopy);
}
void RestoreViewSlots() {
  if (gCur != nullptr) std::memcpy(&gCur->dataWords[6], gViewCopy, sizeof gViewCopy);
}

void ResetModelHeader() {
  if (gCur == nullptr) return;
  std::memset(gCur->runWords, 0, sizeof gCur->runWords);
  std::memset(gCur->dataWords, 0, sizeof gCur->dataWords);
  std::memset(gCur->text, 0, sizeof gCur->text);
  gCur->deletedCount = 0;
  // This moves the present stamp into prevStamp instead of clearing both.
  SetModelStamp(0);
  gCur->bodyStart = 1;
}

bool HasSecondary() { return TestModelFlags(kModelSecondary); }
void SetSecondaryFlag(bool on) { on ? SetModelFlags(kModelSecondary) : ClearModelFlags(kModelSecondary); }
bool GetModelFlag() { return TestModelFlags(kModelFlag); }
void SetModelFlag(bool on) { on ? SetModelFlags(kModelFlag) : ClearModelFlags(kModelFlag); }
// True when at least one bit of the mask is set, so a mask of several flags does not test for all
// of them.
bool TestModelFlags(uint16_t mask) { return gCur != nullptr && (gCur->flags & mask) != 0; }
void SetModelFlags(uint16_t mask) {
  if (gCur != nullptr) gCur->flags |= mask;
}
void ClearModelFlags(uint16_t mask) {
  if (gCur != nullptr) gCur->flags &= static_cast<uint16_t>(~mask);
}

int32_t GetPassCounter() { return gCur != nullptr ? gCur->passCounter : 0; }
void CountModelPass() {
  if (gCur != nullptr) gCur->passCounter++;
}
void ClearPassCounter() {
  if (gCur != nullptr) gCur->passCounter = 0;
}

int32_t GetBodyStart() { return gCur != nullptr ? gCur->bodyStart : 0; }
void SetBodyStart(int32_t n) {
  if (gCur != nullptr) gCur->bodyStart = n;
}

void GetModelText(char* dst, int32_t* len) {
  // On entry len is the room in dst, and on return the number of bytes copied. No terminator is
  // added.
  if (gCur == nullptr || dst == nullptr || len == nullptr) return;
  *len = std::clamp(*len, 0, kModelTextBytes);
  std::memcpy(dst, gCur->text, static_cast<size_t>(*len));
}

void SetModelText(const char* src, int32_t len) {
  if (gCur == nullptr || src == nullptr) return;
  len = std::clamp(len, 0, kModelTextBytes);
  // The field is zeroed first so that a shorter text leaves nothing of the old one behind.
  std::memset(gCur->text, 0, sizeof gCur->text);
  std::memcpy(gCur->text, src, static_cast<size_t>(len));
}

void ClearDeletedCount() {
  if (gCur != nullptr) gCur->deletedCount = 0;
}
void CountDeletedBody() {
  if (gCur != nullptr) gCur->deletedCount++;
}
int32_t GetDeletedCount() { return gCur != nullptr ? gCur->deletedCount : 0; }

// Each call shifts the old stamp into prevStamp, even when the value is unchanged, so a second
// call with the same stamp makes both equal.
void SetModelStamp(int64_t stamp) {
  if (gCur == nullptr) return;
  gCur->prevStamp = gCur->stamp;
  gCur->stamp = stamp;
}
int64_t GetModelStamp() { return gCur != nullptr ? gCur->stamp : 0; }

void ClearModelStamps() {
  for (size_t i = 0; i < gTable.size(); i++) {
    // Models 1 and 2 keep their stamps; GetOldestStamp leaves them out as well.
    if (gTable[i] == nullptr || i == 1 || i == 2) continue;
    gTable[i]->stamp = gTable[i]->prevStamp = 0;
  }
}

void GetOldestStamp(int64_t* oldest, int64_t* current) {
  *oldest = *current = 0;
  if (gCur == nullptr) return;
  // Besides reading stamps, this call clears the current model's redraw box, so read the box
  // before calling.
  std::memset(gCur->redrawBox, 0, sizeof gCur->redrawBox);
  *current = gCur->stamp;
  if (!gTable.empty() && gTable[0] != nullptr) *oldest = gTable[0]->stamp;
  for (size_t i = 3; i < gTable.size(); i++) {
    if (gTable[i] == nullptr || gTable[i]->stamp == 0) continue;
    // A stamp of 0 counts as unset. With 50 in model 0, 0 in model 3 and 30 in model 4, the answer
    // is 30; if model 0 has 0, the first stamp set in a later model takes its place.
    if (*oldest == 0 || gTable[i]->stamp < *oldest) {
      *oldest = gTable[i]->stamp;
    }
  }
}

// Looks at models 1 and 2 too, unlike the search for the oldest; 0 means no model has a stamp.
int64_t GetNewestStamp() {
  int64_t newest = 0;
  for (const Model3D* m : gTable) {
    if (m != nullptr) newest = std::max(newest, m->stamp);
  }
  return newest;
}

void GetModelBox(double* xmin, double* xmax, double* ymin, double* ymax, double* zmin, double* zmax) {
  // These defaults match SetEmptyBox, so having no current model looks the same as an empty one.
  double b[6] = {0, 1, 0, 1, 0, 1};
  if (gCur != nullptr) std::memcpy(b, gCur->box, sizeof b);
  *xmin = b[0];
  *xmax = b[1];
  *ymin = b[2];
  *ymax = b[3];
  *zmin = b[4];
  *zmax = b[5];
}

// Limits and the redraw box are passed as min x, y, z then max x, y, z and kept per axis.
void SetModelLimits(const double box[6]) {
  if (gCur == nullptr) return;
  // An input of 1, 2, 3, 4, 5, 6 is stored as 1, 4, 2, 5, 3, 6.
  for (int a = 0; a < 3; a++) {
    gCur->limits[2 * a] = box[a];
    gCur->limits[2 * a + 1] = box[a + 3];
  }
}
void GetModelLimits(double box[6]) {
  // Without a current model the six values are still written, as zeros.
  for (int a = 0; a < 3; a++) {
    box[a] = gCur != nullptr ? gCur->limits[2 * a] : 0;
    box[a + 3] = gCur != nullptr ? gCur->limits[2 * a + 1] : 0;
  }
}
void SetRedrawBox(const double box[6]) {
  if (gCur == nullptr) return;
  for (int a = 0; a < 3; a++) {
    gCur->redrawBox[2 * a] = box[a];
    gCur->redrawBox[2 * a + 1] = box[a + 3];
  }
}
void GetRedrawBox(double box[6]) {
  for (int a = 0; a < 3; a++) {
    box[a] = gCur != nullptr ? gCur->redrawBox[2 * a] : 0;
    box[a + 3] = gCur != nullptr ? gCur->redrawBox[2 * a + 1] : 0;
  }
}

// Remembers how many primary bodies there are now; bodies added later lie above the mark.
void MarkBodies() {
  if (gCur != nullptr) gCur->bodyMark = gCur->prim[kArrBody].count;
}
int32_t GetBodyMark() { return gCur != nullptr ? gCur->bodyMark : 0; }

int32_t GetLastBody() {
  if (gCur == nullptr) return 0;
  // While slot 12 or 15 is present, bodies above the mark are left out of the answer, so the mark
  // must have been set beforehand.
  if (IsSlotPresent(12) || IsSlotPresent(15)) return gCur->bodyMark;
  return gCur->prim[kArrBody].count;
}

// ---- Arrays ----

BigArray* PrimArr(ModelArr kind) { return gCur != nullptr ? &gCur->prim[kind] : nullptr; }
// Names the working copy's array while there is one, else the primary array, so callers should
// fetch it again after a working copy begins or ends.
BigArray* CurArr(ModelArr kind) { return gCur != nullptr ? gCur->cur[kind] : nullptr; }

// ---- Secondary arrays ----

int16_t BeginSecondary() {
  Model3D* m = gCur;
  if (m == nullptr) return kFail;
  // An existing working copy is left as it is and counts as success.
  if (m->sec[0] != nullptr) return 0;
  bool ok = true;
  for (int k = 0; k < kSecondaryArrs && ok; k++) {
    m->sec[k] = new (std::nothrow) BigArray{};
    ok = m->sec[k] != nullptr;
    // NewSecondaryArrays fills the arrays through cur[] and refuses primary ones, so the
    // redirection must come first.
    if (ok) m->cur[k] = m->sec[k];
  }
  if (!ok || NewSecondaryArrays() != 0) {
    DisposeSecondaryOf(m);
    return kFail;
  }
  EmptyCopiedRanges(m->sec[kArrBody], 1);
  // The flag is raised only once the set is whole; on failure cur[] already points back at the
  // primary arrays.
  m->flags |= kModelSecondary;
  return 0;
}

// Brings the working copy level with the primary bodies from bodyStart on, or begins it when there
// is none. fresh tells the caller that the copy was started anew.
int16_t SyncSecondary(bool* fresh) {
  Model3D* m = gCur;
  if (m == nullptr) return kFail;
  if (m->bodyStart <= 0) m->bodyStart = 1;
  if (m->sec[0] == nullptr) {
    *fresh = true;
    return BeginSecondary();
  }
  *fresh = false;
  // With 12 primary bodies and bodyStart 10, the records 10 to 12 are appended, so n is 3.
  int32_t n = m->prim[kArrBody].count - m->bodyStart + 1;
  if (n <= 0) return 0;
  // Taken before the append, so that only the new records lose their ranges below and earlier
  // bodies keep theirs.
  const int32_t first = m->sec[kArrBody]->count + 1;
  if (AppendBigArrItems(m->sec[kArrBody], &m->prim[kArrBody], m->bodyStart, n) != 0 ||
      AppendBigArrItems(m->sec[kArrBext], &m->prim[kArrBext], m->bodyStart, n) != 0) {
    // A failed append could leave Body and Bext with different lengths, so the copy is dropped and
    // begun again from body 1. The caller gets kFail along with fresh set.
    DisposeSecondary(false);
    BeginSecondary();
    m->bodyStart = 1;
    *fresh = true;
    return kFail;
  }
  EmptyCopiedRanges(m->sec[kArrBody], first);
  return 0;
}

namespace {

void FreeExtrasOf(BigArray* pgons, int32_t from, bool dispose);

// The body's first index of a kind, 0 when its range of that kind is empty ((0, -1) or (1, 0)).
int32_t FirstOfKind(const ModelBody& b, int k) {
  const int32_t f[5] = {b.pgonFirst, b.pedgFirst, b.edgeFirst, b.vertFirst, b.vectFirst};
  const int32_t l[5] = {b.pgonLast, b.pedgLast, b.edgeLast, b.vertLast, b.vectLast};
  return f[k] > 0 && l[k] >= f[k] ? f[k] : 0;
}

// This order must match the range arrays in FirstOfKind and FoldStepIntoPrimary, which use the
// same index k.
constexpr ModelArr kElemKinds[5] = {kArrPgon, kArrPedg, kArrEdge, kArrVert, kArrVect};

// The first element of the generation step (bodies a..count) in each element kind (polygons, polygon
// edges, edges, vertices, vectors) of one set of arrays: body a's first index when above 0, else the
// first index above 0 among the following bodies that are not deleted; 0 for a kind that no body of
// the step uses. Both sets are scanned alike, so that the fold finds the same step in each.
void StepFirsts(BigArray* bodies, int32_t a, int32_t firsts[5]) {
  for (int k = 0; k < 5; k++) firsts[k] = 0;
  if (bodies == nullptr || a < 1 || a > bodies->count) return;
  SetBigArrRange(bodies, a, bodies->count, kBigArrRead);
  // Counts the kinds already settled, so the scan can stop once it has five.
  int found = 0;
  for (int32_t i = a; i <= bodies->count && found < 5; i++) {
    const ModelBody b = *static_cast<const ModelBody*>(GetBigArrElem(bodies, i));
    // Body a takes part even when deleted; only the later ones are skipped for that.
    if (i > a && (b.status & kBodyDeleted) != 0) continue;
    for (int k = 0; k < 5; k++) {
      // The first hit per kind stays: if bodies 10 to 12 have polygon starts 0, 41 and 55, the
      // answer for polygons is 41.
      if (firsts[k] != 0 || FirstOfKind(b, k) <= 0) continue;
      firsts[k] = FirstOfKind(b, k);
      found++;
    }
  }
  SetBigArrRange(bodies, -1, -2, kBigArrRead);
}

// Cuts an array back to n elements (nothing when it holds no more).
void CutArr(BigArray* a, int32_t n) {
  if (a != nullptr && n >= 0 && a->count > n) SetBigArrSize(a, n, n);
}

}  // namespace

// Makes the working copy the model by moving its arrays into the primary ones. Arrays without a
// secondary counterpart stay as they are.
void EndSecondary() {
  Model3D* m = gCur;
  if (m == nullptr || m->sec[0] == nullptr) return;
  // The primary polygons are replaced by the working copy's, which hold their own copies of any extra
  // data: the primary ones' data goes with them.
  FreeExtrasOf(&m->prim[kArrPgon], 1, true);
  for (int k = 0; k < kSecondaryArrs; k++) {
    MoveBigArr(&m->prim[k], m->sec[k]);
    DisposeArr(m->sec[k]);
    delete m->sec[k];
    m->sec[k] = nullptr;
  }
  PointCurrentAtPrimary(m);
  m->flags &= static_cast<uint16_t>(~kModelSecondary);
  // Done after cur[] points at the primary arrays again, which now hold the working copy's
  // contents.
  RecalcModelBox();
  SetModelSlot(1, kSlotDue);
}

// Replaces the bodies from bodyStart on in the primary arrays, with their elements, by those of
// the working copy, then shifts the element ranges to the new places. Earlier bodies are not
// touched. With disposeAfter the working copy goes; otherwise it is cut back to the earlier
// bodies.
void FoldStepIntoPrimary(bool disposeAfter) {
  Model3D* m = gCur;
  if (m == nullptr || m->sec[0] == nullptr) return;
  if (m->bodyStart <= 0) m->bodyStart = 1;
  const int32_t a = m->bodyStart;
  BigArray* sBody = m->sec[kArrBody];
  BigArray* sBext = m->sec[kArrBext];
  // If either side has no body at bodyStart or beyond, there is no step to exchange and the
  // primary arrays stay unchanged.
  if (sBody->count < a || m->prim[kArrBody].count < a) {
    if (disposeAfter) DisposeSecondary(true);
    return;
  }
  // The starts on both sides must be read before any cut, since cutting removes the body records
  // that hold them.
  int32_t pf[5], sf[5];
  StepFirsts(&m->prim[kArrBody], a, pf);
  StepFirsts(sBody, a, sf);
  // The step's primary bodies give way to the working copy's (whose polygons own copies of the data).
  if (pf[0] > 0) FreeExtrasOf(&m->prim[kArrPgon], pf[0], true);
  CutArr(&m->prim[kArrBody], a - 1);
  CutArr(&m->prim[kArrBext], a - 1);
  for (int k = 0; k < 5; k++) {
    BigArray* arr = &m->prim[kElemKinds[k]];
    // A kind that the old step used is cut back to just before it; a kind it did not use has its
    // new elements placed after the present end.
    if (pf[k] > 0) {
      CutArr(arr, pf[k] - 1);
    } else {
      pf[k] = arr->count + 1;
    }
  }
  const int32_t nBody = sBody->count - a + 1;
  // Bext may be shorter than Body, so this count can be 0 or less and is tested before use.
  const int32_t nBext = std::min(sBext->count, sBody->count) - a + 1;
  bool ok = AppendBigArrItems(&m->prim[kArrBody], sBody, a, nBody) == 0;
  if (ok && nBext > 0) ok = AppendBigArrItems(&m->prim[kArrBext], sBext, a, nBext) == 0;
  // A body of the working copy without its Bext yet gets a zeroed one, so that the two stay parallel.
  const ModelBext zero{};
  while (ok && m->prim[kArrBext].count < m->prim[kArrBody].count) {
    int32_t at = 0;
    ok = AddBigArrItems(&m->prim[kArrBext], 1, &at) == 0;
    if (ok) std::memcpy(GetBigArrElem(&m->prim[kArrBext], at), &zero, sizeof zero);
  }
  // Suppose edges start at 81 in the primary step and at 61 in the working one, which has 75. The
  // primary array is cut to 80, and the 15 edges 61 to 75 land at 81 to 95.
  for (int k = 0; k < 5 && ok; k++) {
    BigArray* from = m->sec[kElemKinds[k]];
    if (sf[k] > 0 && from->count >= sf[k]) {
      ok = AppendBigArrItems(&m->prim[kElemKinds[k]], from, sf[k], from->count - sf[k] + 1) == 0;
    }
  }
  // The bodies name their elements at their new places.
  BigArray* pBody = &m->prim[kArrBody];
  if (pBody->count >= a) {
    SetBigArrRange(pBody, a, pBody->count, kBigArrReadWrite);
    for (int32_t i = a; i <= pBody->count; i++) {
      auto* b = static_cast<ModelBody*>(GetBigArrElem(pBody, i));
      if ((b->status & kBodyDeleted) != 0) continue;
      int32_t* f[5] = {&b->pgonFirst, &b->pedgFirst, &b->edgeFirst, &b->vertFirst, &b->vectFirst};
      int32_t* l[5] = {&b->pgonLast, &b->pedgLast, &b->edgeLast, &b->vertLast, &b->vectLast};
      for (int k = 0; k < 5; k++) {
        // Empty ranges keep their marker values. In the edge example the shift is 81 - 61 = 20, so
        // a body with edges 61 to 65 now names 81 to 85.
        if (sf[k] <= 0 || *f[k] <= 0 || *l[k] < *f[k]) continue;
        *f[k] += pf[k] - sf[k];
        *l[k] += pf[k] - sf[k];
      }
    }
    SetBigArrRange(pBody, -1, -2, kBigArrRead);
  }
  ForgetBodyIndexes();
  if (disposeAfter) {
    // The appended polygons carry the same extra indexes, so the data is kept: freeing it here
    // would take it from the primary polygons.
    DisposeSecondary(true);
    return;
  }
  // The working copy keeps the earlier bodies; the polygons of the step now belong to the primary
  // arrays, data and all.
  CutArr(sBody, a - 1);
  CutArr(sBext, a - 1);
  for (int k = 0; k < 5; k++) {
    if (sf[k] > 0) CutArr(m->sec[kElemKinds[k]], sf[k] - 1);
  }
}

// Undoes the present step in the working copy alone, leaving the primary arrays as they were.
// Unlike the cut after a fold, it frees the extra data, because no polygon was handed over.
void TruncateSecondary() {
  Model3D* m = gCur;
  if (m == nullptr || m->sec[0] == nullptr) return;
  if (m->bodyStart <= 0) m->bodyStart = 1;
  const int32_t a = m->bodyStart;
  if (m->sec[kArrBody]->count < a) return;
  int32_t sf[5];
  StepFirsts(m->sec[kArrBody], a, sf);
  // The step's polygons of the working copy own their data: it goes with them.
  if (sf[0] > 0) FreeExtrasOf(m->sec[kArrPgon], sf[0], true);
  CutArr(m->sec[kArrBody], a - 1);
  CutArr(m->sec[kArrBext], a - 1);
  for (int k = 0; k < 5; k++) {
    // Cutting at the step's first element relies on its elements lying behind those of earlier
    // bodies in each array.
    if (sf[k] > 0) CutArr(m->sec[kElemKinds[k]], sf[k] - 1);
  }
  ForgetBodyIndexes();
}

// Pass true only when the working copy's polygons have passed to the primary arrays; with false
// their extra data is freed too.
void DisposeSecondary(bool keepPgonData) {
  Model3D* m = gCur;
  if (m == nullptr) return;
  if (m->sec[0] != nullptr && !keepPgonData) FreeCurPgonData();
  DisposeSecondaryOf(m);
}

// ---- Textures ----

int32_t GetRTXTNum() { return gCur != nullptr ? gCur->textures.count : 0; }

void* GetRTXT(int32_t i) {
  if (gCur == nullptr || i < 1 || i > gCur->textures.count || gCur->textures.hdl == nullptr) return nullptr;
  // Textures are numbered from 1 and record i lies i records into the block. The address is read
  // through the handle on each call, so fetch it again after the list grows.
  return *gCur->textures.hdl + static_cast<size_t>(i) * kTextureRecBytes;
}

int32_t AddRTXT(const void* rec) {
  // The size test also turns away a list that was not set up, whose record size is still 0.
  if (gCur == nullptr || gCur->textures.elemSize != kTextureRecBytes) return kFail;
  if (gCur->textures.count >= kMaxListEntries) return kFail;
  const int32_t i = NewDynArrItem(&gCur->textures);
  if (i < 1) return kFail;
  void* at = GetRTXT(i);
  if (rec != nullptr) {
    std::memcpy(at, rec, kTextureRecBytes);
  } else {
    std::memset(at, 0, kTextureRecBytes);
  }
  return i;
}

// Switching on puts the model's list aside and installs an empty one, which the loadTextures hook
// may fill; switching off frees the temporary list and brings the old one back.
int16_t UseTemporaryTextures(bool on) {
  Model3D* m = gCur;
  if (m == nullptr) return kFail;
  if (on) {
    if (gTexturesOwner != nullptr) return kFail;  // one temporary list at a time
    DynArr fresh{};
    if (InitDynArr(&fresh, 10, kTextureRecBytes) != 0) {
      FreeDynArr(&fresh);
      return kFail;
    }
    gSavedTextures = m->textures;
    m->textures = fresh;
    // The owner is recorded before the hook runs, so a nested request is refused and the saved
    // list is not overwritten.
    gTexturesOwner = m;
    if (gHooks.loadTextures != nullptr) gHooks.loadTextures();
    return 0;
  }
  // Switching off from a model that does not own the temporary list changes nothing and still
  // answers 0.
  if (gTexturesOwner != m) return 0;
  // The pixels go while the list that describes them is still in place.
  FreeAllRtxtPixels();
  FreeDynArr(&m->textures);
  m->textures = gSavedTextures;
  // The saved record is cleared because the model holds the list again, and two holders could free
  // it twice.
  gSavedTextures = DynArr{};
  gTexturesOwner = nullptr;
  return 0;
}

// ---- Polygon extra data ----

int32_t NewPgonExtra(tb::Handle data) {
  // 0 means no extra data, both in a polygon and as the answer for a null handle or a failed
  // growth; the caller then still holds the handle.
  if (data == nullptr) return 0;
  for (size_t i = 1; i < gPgonExtras.size(); i++) {
    // The lowest free entry is reused: with 1 and 3 taken and 2 empty, the answer is 2. An index
    // kept after its entry was freed could thus come to name other data.
    if (gPgonExtras[i] == nullptr) {
      gPgonExtras[i] = data;
      return static_cast<int32_t>(i);
    }
  }
  try {
    gPgonExtras.push_back(data);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return static_cast<int32_t>(gPgonExtras.size() - 1);
}

tb::Handle GetPgonExtra(int32_t index) {
  if (index < 1 || static_cast<size_t>(index) >= gPgonExtras.size()) return nullptr;
  return gPgonExtras[static_cast<size_t>(index)];
}

// Only the table entry is emptied; a polygon that names this index must have its extra field
// cleared by the caller.
void FreePgonExtra(int32_t index) {
  if (index < 1 || static_cast<size_t>(index) >= gPgonExtras.size()) return;
  tb::Handle& h = gPgonExtras[static_cast<size_t>(index)];
  if (h != nullptr) DisposeHdl(h);
  h = nullptr;
}

namespace {

// Clears the extra data of polygons from the given index to the end. With dispose the handles are
// released; without it the entries are just emptied and the handles live on for whoever holds
// them.
void FreeExtrasOf(BigArray* pgons, int32_t from, bool dispose) {
  from = std::max(from, 1);
  if (pgons == nullptr || pgons->count < from) return;
  SetBigArrRange(pgons, from, pgons->count, kBigArrReadWrite);
  for (int32_t i = from; i <= pgons->count; i++) {
    auto* pg = static_cast<ModelPgon*>(GetBigArrElem(pgons, i));
    if (pg->extra == 0) continue;
    if (pg->extra > 0 && static_cast<size_t>(pg->extra) < gPgonExtras.size()) {
      tb::Handle& h = gPgonExtras[static_cast<size_t>(pg->extra)];
      if (dispose && h != nullptr) DisposeHdl(h);
      h = nullptr;
    }
    // The index is cleared along with the entry, so the polygon cannot pick up data that later
    // takes the same place.
    pg->extra = 0;
  }
  SetBigArrRange(pgons, -1, -2, kBigArrRead);
}

}  // namespace

void FreePgonData() {
  if (gCur != nullptr) FreeExtrasOf(&gCur->prim[kArrPgon], 1, true);
}
void FreeCurPgonData() {
  // Without a working copy the current polygons are the primary ones, whose data must stay.
  if (gCur != nullptr && gCur->cur[kArrPgon] != &gCur->prim[kArrPgon]) FreeExtrasOf(gCur->cur[kArrPgon], 1, true);
}
void ForgetPgonData(int32_t from) {
  // For primary polygons whose data is held elsewhere: the links are cut from the given index on,
  // but no handle is released.
  if (gCur != nullptr) FreeExtrasOf(&gCur->prim[kArrPgon], from, false);
}

}  // namespace m3d
