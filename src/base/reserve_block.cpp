/*
 * Holds one memory block that can be given up and taken again, keeps a flag for an open system
 * dialog, and finds by trial how large a block can still be allocated.
 */
#include "base/reserve_block.h"

#include "base/memory_blocks.h"
#include "platform/emulation/sys_memory.h"

namespace {

tb::Handle gReserve = nullptr;
bool gSysDlgOpen = false;

}  // namespace

void NewMemReserve() {
  gSysDlgOpen = false;
  // A block already held is kept, so repeated calls do not lose one.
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

void DisposeMemReserve() { FreeReserveBlock(); }

int32_t GetFreeMem() { return emu::GetSystemFreeMem(); }

bool ProbeMemBlock(int32_t* size) {
  if (size == nullptr) return false;
  const int32_t first = *size;
  if (first <= 0) {
    *size = 0;
    return false;
  }
  // Steps of 5 % of the first size (at least one byte, so that the loop ends).
  const int32_t step = first / 20 > 0 ? first / 20 : 1;
  // A first size of 1000 tries 1000, 950, 900 and so on down to 50.
  for (int32_t n = first; n > 0; n -= step) {
    tb::Handle h = NewHdl(n);
    if (h != nullptr) {
      DisposeHdl(h);
      *size = n;
      return true;
    }
  }
  *size = 0;
  return false;
}
