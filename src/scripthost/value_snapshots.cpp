/*
 * Keeps numbered copies of selected globals and parameter values, so that a set can be stored once
 * and read back by its number. The values of all snapshots lie one after another in gValues, and
 * gIndex says for each number where its own begin and how many they are. InitValueSnapshots must
 * run before anything is added. Releasing only marks an entry; AddValueSnapshot may then reuse its
 * number and slots, and CompactValueSnapshots closes the gaps left in gValues. Live snapshots keep
 * their numbers through a compaction, but not through a reset.
 */
#include "scripthost/value_snapshots.h"

#include <cstring>
#include <vector>

#include "base/dyn_arrays.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"

namespace {

constexpr int32_t kStep = 100;
constexpr int32_t kGlobalsB = 26;  // the first entry of mask B's globals
// A record starts with its own length in 4 bytes and has its value, a double, 8 bytes in; a
// shorter one than 16 bytes cannot hold it.
constexpr int32_t kParamValueAt = 8;
constexpr int32_t kMinParamRecord = kParamValueAt + 8;

// One snapshot: its first value's index in the store (1-based; negated when released, -1 when a
// compaction dropped its values) and its value count.
struct SnapshotRec {
  int32_t first;
  int32_t count;
  int16_t keyA, keyB;
  uint32_t maskA, maskB;
};

DynArr gIndex{};
DynArr gValues{};

// Take the pointer afresh after adding items, since growing the array may move its block.
SnapshotRec* Rec(int32_t n) { return reinterpret_cast<SnapshotRec*>(DynArrItemPtr(&gIndex, n)); }
double* Value(int32_t n) { return reinterpret_cast<double*>(DynArrItemPtr(&gValues, n)); }

int32_t Bits(uint32_t mask) { return __builtin_popcount(mask); }

// The values of the first 64 parameter records, in order.
std::vector<double> ParamValues(tb::Handle params) {
  std::vector<double> values;
  if (params == nullptr || *params == nullptr) return values;
  const int64_t size = GetHdlSize(params);
  // Records vary in length, so the walk steps by each one's own: after one of 24 bytes the second
  // value is read at 32. The copies by memcpy need no alignment.
  for (int64_t at = 0; at + 4 <= size && static_cast<int32_t>(values.size()) < kSnapshotMaxParams;) {
    int32_t len = 0;
    std::memcpy(&len, *params + at, 4);
    // A bad length ends the walk with the values found so far. The minimum also ensures that each
    // step moves on, so a length of 0 cannot loop for ever.
    if (len < kMinParamRecord || at + len > size) break;
    double v = 0;
    std::memcpy(&v, *params + at + kParamValueAt, 8);
    values.push_back(v);
    at += len;
  }
  return values;
}

}  // namespace

int16_t InitValueSnapshots() {
  if (gIndex.hdl != nullptr || gValues.hdl != nullptr) DisposeValueSnapshots();
  if (InitDynArr(&gIndex, kStep, static_cast<int32_t>(sizeof(SnapshotRec))) != 0) return kFail;
  if (InitDynArr(&gValues, kStep, static_cast<int32_t>(sizeof(double))) != 0) {
    // Both stores exist or neither does, as the other functions rely on the pair.
    FreeDynArr(&gIndex);
    return kFail;
  }
  return 0;
}

int16_t ResetValueSnapshots() {
  DisposeValueSnapshots();
  return InitValueSnapshots();
}

// The tests of hdl allow a call when the stores were never made.
void DisposeValueSnapshots() {
  if (gIndex.hdl != nullptr) FreeDynArr(&gIndex);
  if (gValues.hdl != nullptr) FreeDynArr(&gValues);
  ClearDynArr(&gIndex);
  ClearDynArr(&gValues);
}

// Stores the globals of mask A, then those of mask B, then the parameters, the order
// GetValueSnapshot reads back. With maskA 5, maskB 1 and two parameters, the five values are
// globals 0, 2 and 26 and the two parameters. The masks are cut first, so that their bits match
// the values stored.
int32_t AddValueSnapshot(int16_t keyA, int16_t keyB, uint32_t maskA, uint32_t maskB, tb::Handle params,
                         const double globals[kSnapshotGlobals]) {
  if (gIndex.hdl == nullptr || gValues.hdl == nullptr || globals == nullptr) return kFail;
  maskA &= kSnapshotMaskA;
  maskB &= kSnapshotMaskB;
  std::vector<double> values;
  for (int32_t i = 0; i < 18; ++i) {
    if ((maskA >> i) & 1u) values.push_back(globals[i]);
  }
  for (int32_t j = 0; j < 26; ++j) {
    if ((maskB >> j) & 1u) values.push_back(globals[kGlobalsB + j]);
  }
  const std::vector<double> paramValues = ParamValues(params);
  values.insert(values.end(), paramValues.begin(), paramValues.end());
  const auto count = static_cast<int32_t>(values.size());

  // The first released snapshot gives its number, and its slots when they are enough.
  int32_t number = 0;
  for (int32_t n = 1; n <= gIndex.count; ++n) {
    if (Rec(n)->first < 0) {
      number = n;
      break;
    }
  }
  // (A compaction leaves a released snapshot count -1: it has no slots to give.)
  int32_t first = 0;
  bool appended = false;
  // A new set of 3 values takes slots 7 to 9 of a released one that had 7 to 11, and the other two
  // lie idle until a compaction. If the old slots are too few, the number is still reused but the
  // values go to the end.
  if (number > 0 && Rec(number)->count >= count) {
    first = -Rec(number)->first;
  } else {
    // An empty snapshot takes no slot, but its first must still be positive, as a negative one
    // means released. One past the end passes the range check of GetValueSnapshot.
    first = count > 0 ? AddDynArrItems(&gValues, count) : gValues.count + 1;
    if (first < 0) return kFail;
    appended = count > 0;
  }
  if (number == 0) {
    number = NewDynArrItem(&gIndex);
    if (number < 0) {
      if (appended) gValues.count = first - 1;  // the slots just added go again
      return kFail;
    }
  }
  for (int32_t i = 0; i < count; ++i) *Value(first + i) = values[static_cast<size_t>(i)];
  *Rec(number) = SnapshotRec{first, count, keyA, keyB, maskA, maskB};
  return number;
}

// Globals whose bit is not set come back as 0, and entries 18 to 25, which belong to neither mask,
// are not touched. The parameter values go into a new handle that the caller must dispose of, an
// empty one if there were none.
int16_t GetValueSnapshot(int16_t* keyA, int16_t* keyB, uint32_t* maskA, uint32_t* maskB, tb::Handle* extra,
                         double globals[kSnapshotGlobals], int32_t number) {
  if (extra != nullptr) *extra = nullptr;
  if (number < 1 || number > gIndex.count || globals == nullptr) return kFail;
  const SnapshotRec rec = *Rec(number);
  const int32_t masked = Bits(rec.maskA & kSnapshotMaskA) + Bits(rec.maskB & kSnapshotMaskB);
  // Refuses released snapshots, whose first is negative, and ranges outside the store. The sum is
  // made in 64 bits so that it cannot overflow.
  if (rec.first < 1 || rec.count < masked || int64_t{rec.first} + rec.count - 1 > gValues.count) return kFail;
  if (keyA != nullptr) *keyA = rec.keyA;
  if (keyB != nullptr) *keyB = rec.keyB;
  if (maskA != nullptr) *maskA = rec.maskA;
  if (maskB != nullptr) *maskB = rec.maskB;
  int32_t at = rec.first;
  for (int32_t i = 0; i < 18; ++i) globals[i] = ((rec.maskA >> i) & 1u) ? *Value(at++) : 0.0;
  for (int32_t j = 0; j < 26; ++j) globals[kGlobalsB + j] = ((rec.maskB >> j) & 1u) ? *Value(at++) : 0.0;
  const int32_t rest = rec.count - masked;
  tb::Handle h = NewHdl(rest * static_cast<int32_t>(sizeof(double)));
  if (h == nullptr) return kFail;
  for (int32_t i = 0; i < rest; ++i) std::memcpy(*h + i * sizeof(double), Value(at + i), sizeof(double));
  if (extra != nullptr) *extra = h;
  else DisposeHdl(h);
  return 0;
}

// Negating first keeps its place, so that the slots can be handed on: 7 becomes -7. A second
// release changes nothing and still returns 0.
int16_t ReleaseValueSnapshot(int32_t number) {
  if (number < 1 || number > gIndex.count) return kFail;
  SnapshotRec* rec = Rec(number);
  if (rec->first > 0) rec->first = -rec->first;
  return 0;
}

// Moves the live values together and leaves the numbers as they are. With 3 live values at 1, 2
// released at 4 and 4 live at 6, the store shrinks from 9 to 7 and the last snapshot then starts
// at 4. The values are copied out first because the store is emptied before it is refilled.
int16_t CompactValueSnapshots() {
  if (gIndex.hdl == nullptr || gValues.hdl == nullptr || gIndex.count == 0 || gValues.count == 0) return 0;
  std::vector<double> old(static_cast<size_t>(gValues.count));
  for (int32_t i = 1; i <= gValues.count; ++i) old[static_cast<size_t>(i - 1)] = *Value(i);
  // The new places of the live snapshots first, so that a failure changes nothing.
  int32_t live = 0;
  for (int32_t n = 1; n <= gIndex.count; ++n) {
    const SnapshotRec& r = *Rec(n);
    if (r.first > 0 && r.count > 0 && int64_t{r.first} + r.count - 1 <= gValues.count) live += r.count;
  }
  ResetDynArr(&gValues);
  if (live > 0 && AddDynArrItems(&gValues, live) < 0) {
    // Put the old store back as it was.
    AddDynArrItems(&gValues, static_cast<int32_t>(old.size()));
    for (size_t i = 0; i < old.size(); ++i) *Value(static_cast<int32_t>(i) + 1) = old[i];
    return kFail;
  }
  int32_t next = 1;
  for (int32_t n = 1; n <= gIndex.count; ++n) {
    SnapshotRec* r = Rec(n);
    if (r->first < 0) {
      r->first = -1;
      r->count = -1;
      continue;
    }
    // Must accept the same snapshots as the count above, or the copies would not fit the slots
    // just added.
    if (r->first > 0 && r->count > 0 && int64_t{r->first} + r->count - 1 <= static_cast<int64_t>(old.size())) {
      for (int32_t i = 0; i < r->count; ++i) *Value(next + i) = old[static_cast<size_t>(r->first - 1 + i)];
      r->first = next;
      next += r->count;
    } else if (r->first > 0 && r->count == 0) {
      // An empty snapshot has to move too: its old place could lie beyond the shrunken store, and
      // GetValueSnapshot would refuse it.
      r->first = next;
    }
  }
  return 0;
}

// Counts slots, not snapshots, and includes those of released snapshots until a compaction.
int32_t GetSnapshotStoreCount() { return gValues.count; }
