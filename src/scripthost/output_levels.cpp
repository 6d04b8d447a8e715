/*
 * Keeps a small fixed stack of output levels, each owning the memory handle of its buffer. Opening
 * fills the slot at the current depth, and closing disposes the handle and resets the slot, so
 * each open needs its own close.
 */
#include "scripthost/output_levels.h"

#include "platform/toolbox/memory.h"

namespace output_levels {
namespace {

constexpr int kMaxLevels = 2;
constexpr int16_t kRefused = -1111;

struct Level {
  int16_t modeWord = 0;
  int32_t count = 0;
  tb::Handle buffer = nullptr;
};

// Slots 0 to gDepth - 1 are open, and gDepth is the next free slot.
Level gLevels[kMaxLevels];
int gDepth = 0;

}  // namespace
}  // namespace output_levels

int16_t PushQZLOutputLevel(int16_t modeWord) {
  if (output_levels::gDepth >= output_levels::kMaxLevels) return output_levels::kRefused;
  tb::Handle buffer = tb::NewHandle(0);
  if (buffer == nullptr) return output_levels::kRefused;
  output_levels::gLevels[output_levels::gDepth] = output_levels::Level{modeWord, 0, buffer};
  ++output_levels::gDepth;
  return 0;
}

int16_t PopQZLOutputLevel() {
  if (output_levels::gDepth <= 0) return output_levels::kRefused;
  // Lowered first, the depth is the index of the level to close: from 2 it becomes 1, the second
  // slot.
  --output_levels::gDepth;
  tb::Handle& buffer = output_levels::gLevels[output_levels::gDepth].buffer;
  if (buffer != nullptr) tb::DisposeHandle(buffer);
  output_levels::gLevels[output_levels::gDepth] = output_levels::Level{};
  return 0;
}

int QZLOutputDepth() { return output_levels::gDepth; }

int16_t QZLOutputMode() { return output_levels::gDepth > 0 ? output_levels::gLevels[output_levels::gDepth - 1].modeWord : 0; }
