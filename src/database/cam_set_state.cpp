/*
 * Logs three fields of a camera set as undo entries and copies them back on replay. The sign of
 * the logged set number tells the state before a change (negative) from the one after it.
 */
#include "database/cam_set_state.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"

namespace {

constexpr int16_t kStateCodes[] = {kCamSetFirstLimitChange, kCamSetLastLimitChange, kCamSetCurCamChange};

char* SetBytes(int32_t set) {
  if (set < 1 || set > GetElemCount(kCamSetType, nullptr, false)) return nullptr;
  return reinterpret_cast<char*>(GetElemRec(kCamSetType, set));
}

// The default stands for the third state code, so callers pass only codes from kStateCodes.
size_t FieldOffset(int16_t code) {
  switch (code) {
    case kCamSetFirstLimitChange: return offsetof(CamSet, firstLimit);
    case kCamSetLastLimitChange: return offsetof(CamSet, lastLimit);
    default: return offsetof(CamSet, lastCam);
  }
}

}  // namespace

void LogCamSetState(int32_t set, bool before) {
  const char* rec = SetBytes(set);
  if (rec == nullptr) return;
  for (int16_t code : kStateCodes) {
    int32_t value = 0;
    std::memcpy(&value, rec + FieldOffset(code), sizeof value);
    LogElemChangeEx(code, before ? -set : set, value);
  }
}

bool IsCamSetStateEntry(const UndoEntry& e) {
  for (int16_t code : kStateCodes) {
    if (e.code == code) return true;
  }
  return false;
}

void ReplayCamSetState(const UndoEntry& e) {
  // INT32_MIN is refused because it has no positive counterpart to use as a set number.
  if (!IsCamSetStateEntry(e) || e.value >= 0 || e.value == INT32_MIN) return;
  char* rec = SetBytes(-e.value);
  if (rec == nullptr) return;
  int32_t value = 0;
  std::memcpy(&value, reinterpret_cast<const char*>(&e) + offsetof(UndoEntry, aux), sizeof value);
  // The record is changed directly, so its checksum has to be renewed right after.
  std::memcpy(rec + FieldOffset(e.code), &value, sizeof value);
  UpdElemCheckSum(rec, false);
}
