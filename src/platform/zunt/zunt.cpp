#include "platform/zunt/zunt.h"

#include "platform/zunt/mat_popup.h"

namespace emu {
namespace {
int16_t gAnswer = 1;
ZuntProc gSlots[kZuntSlotCount + 1] = {};
std::vector<int16_t> gOrder;
}  // namespace

int16_t DCVersionCheck(int16_t major, int16_t minor, int16_t release, int16_t build) {
  if (major != 5 || minor != 1 || release != 4 || build != 0) return 0;
  return gAnswer;
}

void SetDCVersionCheckAnswer(int16_t answer) { gAnswer = answer; }

void SetZuntCallback(int16_t slot, ZuntProc proc) {
  if (slot < 1 || slot > kZuntSlotCount) return;
  // The library's controls ask through the slots: they are ready once the program hands them over.
  InstallMatPopupControl();
  gSlots[slot] = proc;
  gOrder.push_back(slot);
}

ZuntProc GetZuntCallback(int16_t slot) { return slot >= 1 && slot <= kZuntSlotCount ? gSlots[slot] : nullptr; }

const std::vector<int16_t>& ZuntRegistrationOrder() { return gOrder; }

void ClearZuntCallbacks() {
  for (ZuntProc& p : gSlots) p = nullptr;
  gOrder.clear();
}

}  // namespace emu
