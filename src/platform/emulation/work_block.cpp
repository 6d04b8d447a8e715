/*
 * Owns one 64 KB heap block through a file-wide pointer; whether it is null is the whole record of
 * a block existing.
 */
#include "platform/emulation/work_block.h"

#include <new>

namespace emu {
namespace work_block {
namespace {

constexpr size_t kWorkBlockSize = 64 * 1024;
char* gBlock = nullptr;
size_t gUsed = 0;

}  // namespace
}  // namespace work_block

bool NewPlatformWorkBlock() {
  DisposePlatformWorkBlock();
  work_block::gBlock = new (std::nothrow) char[work_block::kWorkBlockSize];
  work_block::gUsed = 0;
  return work_block::gBlock != nullptr;
}

void DisposePlatformWorkBlock() {
  delete[] work_block::gBlock;
  // Null makes a repeated disposal do nothing.
  work_block::gBlock = nullptr;
  work_block::gUsed = 0;
}

bool HasPlatformWorkBlock() { return work_block::gBlock != nullptr; }

}  // namespace emu
