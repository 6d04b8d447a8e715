#include "base/reserve_block.h"

#include "base/memory_blocks.h"

namespace {

tb::Handle gReserve = nullptr;
bool gSysDlgOpen = false;

}  // namespace

void NewReserveBlock() {
  gSysDlgOpen = false;
  if (gReserve == nullptr) gReserve = NewHdl(kReserveBlockSize);
}

void SetSysDlgOpen() { gSysDlgOpen = true; }

void ClearSysDlgOpen() {
  gSysDlgOpen = false;
  if (gReserve == nullptr) gReserve = NewHdl(kReserveBlockSize);
}

bool IsSysDlgOpen() { return gSysDlgOpen; }
tb::Handle ReserveBlock() { return gReserve; }

int32_t FreeReserveBlock() {
  if (gReserve == nullptr) return 0;
  int32_t size = GetHdlSize(gReserve);
  DisposeHdl(gReserve);
  gReserve = nullptr;
  return size;
}
