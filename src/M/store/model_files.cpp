/*
 * Makes and removes the current model's scratch folder, writes a one-piece snapshot of the model
 * record into it, and closes or flushes the files behind the model's big arrays. NewModelFolder
 * has to come first, because a snapshot file is created only once folderRef is set.
 * NewModelSnapshot then makes the file and calls WriteModelSnapshot, which can be called again
 * later to overwrite the same file. The routines share no state but the current model, and the
 * folder and snapshot ones stop early when arrays are held in memory.
 */
#include "M/store/model_files.h"

#include <cstring>
#include <vector>

#include "M/store/model_textures.h"
#include "base/file_layer.h"
#include "base/temp_names.h"

namespace m3d {

namespace {

constexpr int16_t kSnapshotItem = 35;  // "sight" of string list 10000
constexpr int16_t kWritePermission = 2;

// The flag starts as 1, so the answer is "not paged" unless GetBigArrInMemory stores a 0.
bool Paged() {
  uint8_t inMemory = 1;
  GetBigArrInMemory(&inMemory);
  return inMemory == 0;
}

// An element size of 0 marks a header whose array was not set up. Callers can therefore list every
// array of the model and let this test drop the unused ones and nil entries.
bool FileArrMade(const BigArray* a) { return a != nullptr && a->elemSize != 0; }

// The arrays of the access and file routines: primary, the current-array entries one to seven (when
// they are not the primary ones), the view and hidden-line arrays.
std::vector<BigArray*> ModelArrays(Model3D* m) {
  std::vector<BigArray*> out;
  for (BigArray& a : m->prim) out.push_back(&a);
  for (int k = 0; k < kSecondaryArrs; k++) {
    // An entry that points at the primary array of the same index is left out, so that array is
    // not closed or flushed twice.
    if (m->cur[k] != &m->prim[k]) out.push_back(m->cur[k]);
  }
  for (BigArray* a : {&m->uBody, &m->uPgon, &m->uEdge, &m->uVert, &m->hEdge, &m->hVert, &m->ohPgon, &m->ohPver,
                      &m->chPgon, &m->chPver, &m->hePgo, &m->heTri}) {
    out.push_back(a);
  }
  return out;
}

// Collects the snapshot's bytes; written in one go.
class Bytes {
 public:
  // Copies the value's bytes as they lie in memory, so the declared type of a field fixes its
  // width in the file. Changing a field's type in the model changes the snapshot layout.
  template <typename T>
  void Put(const T& v) {
    Raw(&v, sizeof v);
  }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const char*>(p);
    data_.insert(data_.end(), b, b + n);
  }
  void Nil() { Put(int32_t{0}); }  // a pointer or handle slot
  void Arr(const BigArray& a) {
    const size_t at = data_.size();
    Put(a.count), Put(a.capacity), Put(a.pageElems), Put(a.elemSize), Nil();
    Put(a.resFirst), Put(a.resLast), Put(a.accFirst), Put(a.accLast), Put(a.accMode), Put(a.flags);
    Put(a.fileCap), Put(a.fileRef), Put(a.nameIdx), Put(a.folderRef), Put(a.fileOpen), Put(a.fileOpens);
    Put(a.state), Put(a.winMode), Put(a.winFlags), Put(a.winFirst), Put(a.winLast), Nil();
    Put(a.winSize), Put(a.winLoads), Put(a.shortRange), Put(a.purged), Put(a.pinned);
    // Zeros fill the header up to its fixed size. The resize would also cut a longer one, so
    // fields added above must still fit into kSnapshotArrBytes.
    data_.resize(at + kSnapshotArrBytes, 0);
  }
  void List(const DynArr& l) { Put(l.count), Put(l.capacity), Put(l.step), Put(l.elemSize), Nil(); }
  void ListBlock(const DynArr& l, bool textures) {
    // A list without a block adds no bytes at all; its header, written by List, still shows the
    // capacity and element size.
    if (l.hdl == nullptr || l.capacity <= 0 || l.elemSize <= 0) return;
    const size_t at = data_.size();
    // The whole capacity is written, not just the entries in use: 10 slots of 64 bytes take 640
    // bytes even when only 3 are filled.
    Raw(*l.hdl, static_cast<size_t>(l.capacity) * l.elemSize);
    if (!textures || l.elemSize != static_cast<int32_t>(sizeof(RtxtRec))) return;
    for (int32_t i = 0; i < l.capacity; i++) {
      // Clears the handle in the copied bytes only; the live texture record keeps its pixels. The
      // size test above makes sure that these offsets really fall on the pixels field.
      std::memset(&data_[at + i * sizeof(RtxtRec) + offsetof(RtxtRec, pixels)], 0, sizeof(tb::Handle));
    }
  }
  const std::vector<char>& Data() const { return data_; }

 private:
  std::vector<char> data_;
};

// The order of these calls is the file layout. Fields go out singly rather than as one struct
// copy, which keeps padding and live pointers out of the file.
void PutRecord(Bytes* b, const Model3D& m) {
  b->Raw(m.runWords, sizeof m.runWords);
  b->Raw(m.dataWords, sizeof m.dataWords);
  b->Raw(m.text, sizeof m.text);
  b->Put(m.deletedCount);
  b->Raw(m.thirdBox, sizeof m.thirdBox);
  b->Raw(m.redrawBox, sizeof m.redrawBox);
  b->Put(m.stamp), b->Put(m.prevStamp), b->Put(m.stampSlot3), b->Put(m.stampSlots78), b->Put(m.stampSlot10);
  b->Put(m.bodyStart), b->Put(m.flags), b->Put(m.snapshotRef);
  b->Raw(m.box, sizeof m.box);
  b->Raw(m.limits, sizeof m.limits);
  b->Put(m.folderRef), b->Put(m.folderVol), b->Put(m.folderId), b->Put(m.bodyMark), b->Put(m.status);
  for (const BigArray& a : m.prim) b->Arr(a);
  for (int k = 0; k < kPrimaryArrs + kSecondaryArrs; k++) b->Nil();  // current-array table, secondary headers
  b->Arr(m.rBody);
  b->Arr(m.rVect);
  for (const DynArr* l : {&m.colours, &m.textures, &m.lights, &m.umat, &m.ufil, &m.fides}) b->List(*l);
  b->Nil();  // palette
  for (const BigArray* a : {&m.uBody, &m.uPgon, &m.uEdge, &m.uVert}) b->Arr(*a);
  b->List(m.ulght);
  for (const BigArray* a : {&m.hEdge, &m.hVert, &m.ohPgon, &m.ohPver, &m.chPgon, &m.chPver, &m.hePgo, &m.heTri}) {
    b->Arr(*a);
  }
  b->Nil(), b->Nil();  // current polygon pair
  b->List(m.bodyRanges);
  b->Put(m.passCounter);
}

}  // namespace

// The in-memory test comes before the model test, so that mode answers 0 even without a current
// model. When the folder cannot be opened, the model's folder fields stay as they were.
int16_t NewModelFolder(int16_t index) {
  Model3D* m = CurModel();
  if (!Paged()) return 0;
  if (m == nullptr) return -1111;
  int16_t ref = 0;
  const int16_t err = OpenScratchSubDir(index, &ref);
  if (err != 0) return err;
  m->folderRef = ref;
  GetDirRefLoc(ref, &m->folderVol, &m->folderId);
  return 0;
}

int16_t DeleteModelFolder() {
  Model3D* m = CurModel();
  if (!Paged() || m == nullptr || m->folderRef <= 0) return 0;
  // The snapshot's file reference is dropped while its folder still exists; then the tree goes,
  // and last the reference that names the tree. Zeroing the fields makes a second call return at
  // the first test.
  if (m->snapshotRef != 0) DeleteFileRef(&m->snapshotRef);
  m->snapshotRef = 0;
  DeleteDirTree(m->folderRef, false, true, nullptr);
  DeleteDirRef(m->folderRef, nullptr);
  m->folderRef = 0;
  m->folderVol = 0;
  m->folderId = 0;
  return 0;
}

void NewModelSnapshot() {
  Model3D* m = CurModel();
  if (!Paged() || m == nullptr || m->folderRef <= 0) return;
  if (m->snapshotRef != 0) DeleteFileRef(&m->snapshotRef);
  m->snapshotRef = 0;
  int16_t ref = 0;
  // On failure snapshotRef stays 0, which turns later calls of WriteModelSnapshot into no-ops.
  if (CreateTempFileRef(m->folderRef, kSnapshotItem, &ref) != 0) return;
  m->snapshotRef = ref;
  WriteModelSnapshot();
}

void WriteModelSnapshot() {
  Model3D* m = CurModel();
  if (!Paged() || m == nullptr || m->snapshotRef == 0) return;
  Bytes b;
  b.Put(kSnapshotMagic);
  PutRecord(&b, *m);
  if (HasSecondary()) {
    // Every entry of the table gets a full header here, even one that points at a primary array,
    // since PutRecord left only zero slots for the table.
    for (const BigArray* a : m->cur) b.Arr(*a);
  }
  for (const DynArr* l : {&m->lights, &m->textures, &m->ufil, &m->umat, &m->fides, &m->ulght, &m->bodyRanges,
                          &m->colours}) {
    b.ListBlock(*l, l == &m->textures);
  }
  const int16_t ref = m->snapshotRef;
  if (OpenFileRef(ref, kWritePermission) != 0) {
    GetFileRefErr(ref, true);
    return;
  }
  const auto n = static_cast<int32_t>(b.Data().size());
  SetFileRefPos(ref, 0);
  WriteFileRef(ref, n, b.Data().data());
  // The file is reused, so an earlier, longer snapshot could leave its tail behind. If 9000 bytes
  // were there and 8000 are written now, this cuts off the last 1000.
  SetFileRefEOF(ref, n);
  CloseFileRef(ref);
  GetFileRefErr(ref, true);
}

void ResetModelAccess() {
  Model3D* m = CurModel();
  if (m == nullptr) return;
  for (BigArray* a : ModelArrays(m)) {
    if (FileArrMade(a)) CloseBigArrFile(a);
  }
}

void CloseModelFiles() {
  Model3D* m = CurModel();
  if (m == nullptr) return;
  for (BigArray* a : ModelArrays(m)) {
    if (FileArrMade(a)) FlushBigArrFile(a, true);
  }
}

// Unlike ModelArrays, this list takes in the render arrays rBody and rVect. The first error ends
// the loop: arrays earlier in the order have been flushed by then, later ones have not been tried.
int16_t SaveModelArrays() {
  Model3D* m = CurModel();
  if (m == nullptr) return 0;
  std::vector<BigArray*> order;
  for (BigArray& a : m->prim) order.push_back(&a);
  for (BigArray* a : {&m->rBody, &m->rVect, &m->hePgo, &m->heTri, &m->ohPgon, &m->ohPver, &m->chPgon, &m->chPver,
                      &m->hEdge, &m->hVert, &m->uPgon, &m->uEdge, &m->uVert, &m->uBody}) {
    order.push_back(a);
  }
  if (HasSecondary()) {
    for (BigArray* a : m->cur) order.push_back(a);
  }
  for (BigArray* a : order) {
    if (!FileArrMade(a)) continue;
    const int16_t err = FlushBigArr(a);
    if (err != 0) return err;
  }
  return 0;
}

int32_t CountShadowLightSteps(bool flag, int32_t first, int32_t last) {
  const auto count = GetModelStoreHooks().countShadowLightSteps;
  return count != nullptr ? count(flag, first, last) : 0;
}

// Lights 0 to 0 stand for the sun here. A hook count of 5 gives 8 steps; without a hook the result
// is 3.
int32_t CountSunShadowSteps(bool flag) { return CountShadowLightSteps(flag, 0, 0) + 3; }

void SetShadowReportProc(ShadowReportProc) {}

}  // namespace m3d
