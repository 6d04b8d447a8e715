/*
 * Routes section data to an open file or to a memory block, chosen by two file-wide handles. While
 * a handle is set, its direction ignores the refnum passed in; reading and writing switch
 * independently. Each Begin call needs its End call, or later file traffic still goes to the
 * block.
 */
#include "planfile/plan_stream.h"

#include <cstring>

#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

tb::Handle gWriteBlock = nullptr;
tb::Handle gReadBlock = nullptr;
int32_t gReadPos = 0;

}  // namespace

void BeginPlanMemWrite(tb::Handle block) { gWriteBlock = block; }
void EndPlanMemWrite() { gWriteBlock = nullptr; }

void BeginPlanMemRead(tb::Handle block) {
  gReadBlock = block;
  gReadPos = 0;
}
void EndPlanMemRead() {
  gReadBlock = nullptr;
  gReadPos = 0;
}

int16_t PlanWrite(int16_t refnum, int32_t* count, const void* buffer) {
  if (*count < 0) return tb::paramErr;
  if (gWriteBlock == nullptr) return tb::FSWrite(refnum, count, buffer);
  if (*count == 0) return tb::noErr;
  const int32_t old = tb::GetHandleSize(gWriteBlock);
  // Tested by subtraction, because old + *count could itself overflow.
  if (*count > INT32_MAX - old) return tb::memFullErr;
  tb::SetHandleSize(gWriteBlock, old + *count);
  const tb::OSErr err = tb::MemError();
  if (err != tb::noErr) return err;
  // The handle is dereferenced only after the resize, which may have moved the block.
  std::memcpy(*gWriteBlock + old, buffer, static_cast<size_t>(*count));
  return tb::noErr;
}

int16_t PlanRead(int16_t refnum, int32_t* count, void* buffer) {
  if (*count < 0) return tb::paramErr;
  if (gReadBlock == nullptr) return tb::FSRead(refnum, count, buffer);
  const int32_t left = tb::GetHandleSize(gReadBlock) - gReadPos;
  // With 10 bytes in the block, position 8 and 4 requested, 2 are copied, *count becomes 2 and
  // eofErr is returned.
  const int32_t n = *count < left ? *count : left;
  if (n > 0) std::memcpy(buffer, *gReadBlock + gReadPos, static_cast<size_t>(n));
  gReadPos += n;
  const bool shortData = n < *count;
  *count = n;
  return shortData ? tb::eofErr : tb::noErr;
}

int16_t PlanBytesLeft(int16_t refnum, int32_t* left) {
  if (gReadBlock != nullptr) {
    *left = tb::GetHandleSize(gReadBlock) - gReadPos;
    return tb::noErr;
  }
  int32_t eof = 0;
  int32_t pos = 0;
  tb::OSErr err = tb::GetEOF(refnum, &eof);
  if (err == tb::noErr) err = tb::GetFPos(refnum, &pos);
  if (err != tb::noErr) return err;
  *left = eof > pos ? eof - pos : 0;
  return tb::noErr;
}
