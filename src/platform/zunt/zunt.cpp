#include "platform/zunt/zunt.h"

namespace emu {
namespace {
int16_t gAnswer = 1;
const void* gCallbacks = nullptr;
}  // namespace

int16_t DCVersionCheck(int16_t major, int16_t minor, int16_t release, int16_t build) {
  if (major != 5 || minor != 1 || release != 4 || build != 0) return 0;
  return gAnswer;
}

void SetDCVersionCheckAnswer(int16_t answer) { gAnswer = answer; }

void SetZuntCallback(const void* table) { gCallbacks = table; }
const void* GetZuntCallback() { return gCallbacks; }

}  // namespace emu
