#include "database/elem_index_maps.h"

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"

bool NewElemIndexMaps() {
  DisposeElemIndexMaps();
  bool ok = true;
  for (ElemTypeCode code = kFirstElemType; code <= kLastElemType; ++code) {
    int64_t bytes = (int64_t{GetElemCount(code, nullptr, false)} + 1) * 4;
    tb::Handle h = nullptr;
    if (bytes > INT32_MAX || NewHandleClearErr(&h, static_cast<int32_t>(bytes)) != 0 || h == nullptr) {
      ok = false;
      continue;
    }
    SetElemMarkHdl(code, h);
  }
  return ok;
}

void DisposeElemIndexMaps() {
  for (ElemTypeCode code = kFirstElemType; code <= kLastElemType; ++code) {
    tb::Handle h = GetElemMarkHdl(code);
    KillHandle(&h);
    SetElemMarkHdl(code, nullptr);
  }
}

bool GrowElemIndexMaps() {
  bool ok = true;
  for (ElemTypeCode code = kFirstElemType; code <= kLastElemType; ++code) {
    tb::Handle h = GetElemMarkHdl(code);
    if (h == nullptr) continue;
    const int64_t bytes = (int64_t{GetElemCount(code, nullptr, false)} + 1) * 4;
    if (bytes <= GetHdlSize(h)) continue;
    if (bytes > INT32_MAX || GrowHandleClear(&h, static_cast<int32_t>(bytes)) != 0) {
      ok = false;
      continue;
    }
    SetElemMarkHdl(code, h);
  }
  if (!ok) SetMemFullFlag();
  return ok;
}
