/*
 * Records which pieces replaced each split element, in one growing handle of equal slots. The add
 * functions grow the handle, write at the end and return the slot number, which the read functions
 * take to find the record and its pieces. The handle and the slot count are shared by all of them,
 * and NewSplitLog must run before a record can be added.
 */
#include "database/split_log.h"

#include <cstring>

#include "base/handle_utils.h"
#include "platform/toolbox/memory.h"

namespace {

tb::Handle gLog = nullptr;
int32_t gCount = 0;
constexpr int32_t kSlot = static_cast<int32_t>(sizeof(SplitLogRec));

// Grows the log by `slots` zeroed slots; false (MemFullFlag) when it cannot.
bool GrowLog(int32_t slots) {
  if (gLog == nullptr) return false;
  // Computed in 64 bits so that the limit test sees the true size. With 2 slots in use and 3 more
  // wanted it is 5 * 12 = 60 bytes.
  const int64_t bytes = (int64_t{gCount} + slots) * kSlot;
  if (bytes > INT32_MAX || GrowHandleClear(&gLog, static_cast<int32_t>(bytes)) != 0) {
    SetMemFullFlag();
    return false;
  }
  return true;
}

}  // namespace

tb::Handle SplitLogHdl() { return gLog; }
int32_t SplitLogCount() { return gCount; }

bool NewSplitLog() {
  gCount = 0;
  KillHandle(&gLog);
  return NewHandleClearErr(&gLog, 0) == 0 && gLog != nullptr;
}

void KillSplitLog() {
  gCount = 0;
  KillHandle(&gLog);
}

void EmptySplitLog() {
  gCount = 0;
  if (gLog != nullptr) SetHandleSizeErr(gLog, 0);
}

int32_t AddSplitLogRec(int16_t changeCode, uint8_t keepFirst, int32_t first, int32_t second) {
  if (!GrowLog(1)) return 0;
  const SplitLogRec rec{changeCode, keepFirst, 0, first, second};
  std::memcpy(*gLog + int64_t{gCount} * kSlot, &rec, sizeof rec);
  // The new count is also the record's 1-based number, which leaves 0 free to mean failure.
  return ++gCount;
}

int32_t AddSplitLogMulti(int16_t changeCode, uint8_t keepFirst, const std::vector<int32_t>& firstPieces,
                         const std::vector<int32_t>& secondPieces) {
  const int64_t n = static_cast<int64_t>(firstPieces.size() + secondPieces.size());
  if (n > INT32_MAX / 4) {
    SetMemFullFlag();
    return 0;
  }
  // One slot for the record plus the list rounded up to whole slots of three int32 values: 4
  // pieces take 1 + 6 / 3 = 3 slots.
  const int32_t slots = 1 + static_cast<int32_t>((n + 2) / 3);
  if (!GrowLog(slots)) return 0;
  const SplitLogRec rec{changeCode, keepFirst, 1, static_cast<int32_t>(firstPieces.size()),
                        static_cast<int32_t>(secondPieces.size())};
  char* at = *gLog + int64_t{gCount} * kSlot;
  std::memcpy(at, &rec, sizeof rec);
  at += kSlot;
  for (const std::vector<int32_t>* group : {&firstPieces, &secondPieces}) {
    if (!group->empty()) std::memcpy(at, group->data(), group->size() * 4);
    at += group->size() * 4;
  }
  // The number names the record's own slot, and its list slots use up numbers too. After a 4-piece
  // record with number 1, the next record gets 4. Pass readers just the numbers the add functions
  // returned, since a list slot would be read as if it were a record.
  const int32_t k = gCount + 1;
  gCount += slots;
  return k;
}

bool ReadSplitLogRec(int32_t k, SplitLogRec* rec) {
  if (gLog == nullptr || k < 1 || k > gCount) return false;
  if (int64_t{k} * kSlot > tb::GetHandleSize(gLog)) return false;
  std::memcpy(rec, *gLog + (int64_t{k} - 1) * kSlot, sizeof *rec);
  return true;
}

std::vector<int32_t> SplitLogPieces(int32_t k, int32_t* firstCount) {
  std::vector<int32_t> out;
  if (firstCount != nullptr) *firstCount = 0;
  SplitLogRec rec;
  if (!ReadSplitLogRec(k, &rec)) return out;
  if (rec.isMulti == 0) {
    out = {rec.first, rec.second};
    if (firstCount != nullptr) *firstCount = 1;
    return out;
  }
  if (rec.first < 0 || rec.second < 0) return out;
  // The list starts at slot k + 1 (0-based k) and must end inside the log.
  const int64_t n = int64_t{rec.first} + rec.second;
  // Counted in int32 words, three to a slot. For record 1 with 4 pieces in a 3-slot log, the list
  // covers words 3 to 6 of 9.
  const int64_t words = int64_t{gCount} * 3;
  const int64_t start = int64_t{k} * 3;
  if (start + n > words || (start + n) * 4 > tb::GetHandleSize(gLog)) return out;
  out.resize(static_cast<size_t>(n));
  if (n > 0) std::memcpy(out.data(), *gLog + start * 4, static_cast<size_t>(n) * 4);
  if (firstCount != nullptr) *firstCount = rec.first;
  return out;
}

std::vector<int32_t> SplitLogKeptPieces(int32_t k) {
  SplitLogRec rec;
  if (!ReadSplitLogRec(k, &rec)) return {};
  int32_t nFirst = 0;
  std::vector<int32_t> all = SplitLogPieces(k, &nFirst);
  // An unreadable list also comes back empty, with nFirst 0.
  if (all.empty()) return all;
  if (rec.keepFirst != 0) return std::vector<int32_t>(all.begin(), all.begin() + nFirst);
  return std::vector<int32_t>(all.begin() + nFirst, all.end());
}
