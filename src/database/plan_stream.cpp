/*
 * Routes plan-format bytes either to an open file or to a memory block, choosing by two mode flags
 * on each call. Section heads, sized handles and element tables are built on StreamRead and
 * StreamWrite, so they work in both modes. All state is in globals: a Begin call must precede
 * memory traffic and its End call must follow, while SavePlanStream and RestorePlanStream bracket
 * nested use. The swap flag belongs to neither mode, and Begin and End leave it alone.
 */
#include "database/plan_stream.h"

#include <cstring>

#include "database/elem_head.h"
#include "database/record_store.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr uint16_t kOwnByteOrder = 0x5757;

int16_t gPlanRefNum = 0;
bool gMemWriting = false;
bool gMemReading = false;
tb::Handle gMemHdl = nullptr;
int32_t gMemPos = 0;
int32_t gMemSize = 0;
bool gSwapOnRead = false;

bool MemMode() { return gMemWriting || gMemReading; }

// The logical size, never beyond what the handle really holds (someone may have shrunk it).
int32_t MemLimit() {
  // Bounds reads by the smaller size, so a block cut from 100 to 80 bytes under the stream is read
  // only to 80.
  if (gMemHdl == nullptr) return 0;
  const int32_t hs = tb::GetHandleSize(gMemHdl);
  return gMemSize < hs ? gMemSize : hs;
}

// The cast drops the bits shifted above 16: 0x1234 becomes 0x3412.
uint16_t Rev16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint32_t Rev32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

}  // namespace

int16_t PlanRefNum() { return gPlanRefNum; }
void SetPlanRefNum(int16_t refNum) { gPlanRefNum = refNum; }
bool SwapOnRead() { return gSwapOnRead; }
void SetSwapOnRead(bool on) { gSwapOnRead = on; }
uint16_t OwnByteOrder() { return kOwnByteOrder; }

void BeginPlanMemWrite(tb::Handle block) {
  gMemHdl = block;
  gMemSize = block != nullptr ? tb::GetHandleSize(block) : 0;
  // Starting at the end makes the first write append, keeping the bytes the block already has.
  gMemPos = gMemSize;
  gMemWriting = true;
  gMemReading = false;
}
void EndPlanMemWrite() {
  gMemWriting = false;
  gMemHdl = nullptr;
  gMemPos = gMemSize = 0;
}
void BeginPlanMemRead(tb::Handle block) {
  gMemHdl = block;
  gMemSize = block != nullptr ? tb::GetHandleSize(block) : 0;
  gMemPos = 0;
  gMemReading = true;
  gMemWriting = false;
}
void EndPlanMemRead() {
  gMemReading = false;
  gMemHdl = nullptr;
  gMemPos = gMemSize = 0;
}
bool MemWriting() { return gMemWriting; }
bool MemReading() { return gMemReading; }
int32_t MemStreamPos() { return gMemPos; }
int32_t MemStreamSize() { return gMemSize; }

// Initialises by position, so the order here must match the fields of PlanStreamState. Only the
// handle is saved, not the bytes of its block.
PlanStreamState SavePlanStream() {
  return PlanStreamState{gPlanRefNum, gMemWriting, gMemReading, gMemHdl, gMemPos, gMemSize, gSwapOnRead};
}
void RestorePlanStream(const PlanStreamState& s) {
  gPlanRefNum = s.refNum;
  gMemWriting = s.memWriting;
  gMemReading = s.memReading;
  gMemHdl = s.block;
  gMemPos = s.pos;
  gMemSize = s.size;
  gSwapOnRead = s.swap;
}
void ResetPlanStream() { RestorePlanStream(PlanStreamState{0, false, false, nullptr, 0, 0, false}); }

int16_t StreamWrite(int16_t refNum, int32_t* count, const void* data) {
  if (gMemWriting) {
    if (*count < 0 || gMemHdl == nullptr) return tb::paramErr;
    if (*count == 0) return tb::noErr;
    // Subtracting keeps the test itself from overflowing: at position 2147483600 only 47 more
    // bytes are accepted, so a count of 100 is refused.
    if (*count > INT32_MAX - gMemPos) return tb::memFullErr;
    const int32_t end = gMemPos + *count;
    // Grows only past the known end; after a move back, a write replaces bytes in place and the
    // size stays.
    if (end > gMemSize) {
      tb::SetHandleSize(gMemHdl, end);
      // The logical size and position change only after the resize is confirmed, so a refused
      // growth leaves the stream where it was.
      if (tb::MemError() != tb::noErr || tb::GetHandleSize(gMemHdl) != end) return tb::memFullErr;
      gMemSize = end;
    }
    // The handle is dereferenced after the resize because resizing may move its block.
    std::memcpy(*gMemHdl + gMemPos, data, static_cast<size_t>(*count));
    gMemPos = end;
    return tb::noErr;
  }
  if (refNum == 0) return tb::fnfErr;
  if (*count < 0) return tb::paramErr;
  if (*count == 0) return tb::noErr;
  return tb::FSWrite(refNum, count, data);
}

int16_t StreamRead(int16_t refNum, int32_t* count, void* data) {
  if (gMemReading) {
    if (*count < 0 || gMemHdl == nullptr) return tb::paramErr;
    const int32_t limit = MemLimit();
    const int32_t left = limit > gMemPos ? limit - gMemPos : 0;
    // With 2 bytes left and 4 asked for, 2 are copied, the position moves by 2, the count becomes
    // 2 and the result is eofErr.
    const int32_t n = *count < left ? *count : left;
    if (n > 0) std::memcpy(data, *gMemHdl + gMemPos, static_cast<size_t>(n));
    gMemPos += n;
    const bool shortData = n < *count;
    *count = n;
    return shortData ? tb::eofErr : tb::noErr;
  }
  if (refNum == 0) return tb::fnfErr;
  if (*count < 0) return tb::paramErr;
  return tb::FSRead(refNum, count, data);
}

int16_t StreamReadShort(int16_t refNum, int16_t* out) {
  int32_t n = 2;
  // Starts at zero so that a read delivering nothing stores 0; the output is written even on
  // failure, so callers must check the result first.
  uint16_t v = 0;
  const int16_t err = StreamRead(refNum, &n, &v);
  if (gSwapOnRead) v = Rev16(v);
  *out = static_cast<int16_t>(v);
  return err;
}

int16_t StreamReadLong(int16_t refNum, int32_t* out) {
  int32_t n = 4;
  uint32_t v = 0;
  const int16_t err = StreamRead(refNum, &n, &v);
  if (gSwapOnRead) v = Rev32(v);
  *out = static_cast<int32_t>(v);
  return err;
}

int16_t FileReadShort(int16_t refNum, int16_t* out) {
  int32_t n = 2;
  uint16_t v = 0;
  // Calls the file manager directly, so an active memory block keeps its position; the swap flag
  // still applies.
  const int16_t err = refNum == 0 ? tb::fnfErr : tb::FSRead(refNum, &n, &v);
  if (gSwapOnRead) v = Rev16(v);
  *out = static_cast<int16_t>(v);
  return err;
}

int16_t FileReadLong(int16_t refNum, int32_t* out) {
  int32_t n = 4;
  uint32_t v = 0;
  const int16_t err = refNum == 0 ? tb::fnfErr : tb::FSRead(refNum, &n, &v);
  if (gSwapOnRead) v = Rev32(v);
  *out = static_cast<int32_t>(v);
  return err;
}

int16_t StreamSetPos(int16_t refNum, int16_t mode, int32_t offset) {
  if (MemMode()) {
    // Computed in 64 bits so that mark plus offset cannot wrap before the range checks. Landing
    // exactly on the end is allowed.
    int64_t pos = 0;
    if (mode == tb::fsFromStart) pos = offset;
    else if (mode == tb::fsFromMark) pos = static_cast<int64_t>(gMemPos) + offset;
    else return tb::paramErr;
    if (pos > gMemSize) return tb::eofErr;
    if (pos < 0) return tb::posErr;
    gMemPos = static_cast<int32_t>(pos);
    return tb::noErr;
  }
  if (refNum == 0) return tb::fnfErr;
  return tb::SetFPos(refNum, mode, offset);
}

int16_t StreamGetPos(int16_t refNum, int32_t* out) {
  if (MemMode()) {
    *out = gMemPos;
    return tb::noErr;
  }
  if (refNum == 0) return tb::fnfErr;
  return tb::GetFPos(refNum, out);
}

int16_t StreamGetEOF(int16_t refNum, int32_t* out) {
  if (MemMode()) {
    *out = gMemSize;
    return tb::noErr;
  }
  if (refNum == 0) return tb::fnfErr;
  return tb::GetEOF(refNum, out);
}

int16_t PlanBytesLeft(int16_t refNum, int32_t* left) {
  int32_t eof = 0;
  int32_t pos = 0;
  int16_t err = StreamGetEOF(refNum, &eof);
  if (err == tb::noErr) err = StreamGetPos(refNum, &pos);
  if (err != tb::noErr) return err;
  // The end reported for a memory block is its logical size; clamping it here keeps callers from
  // counting on bytes the handle no longer holds.
  if (gMemReading && MemLimit() < eof) eof = MemLimit();
  *left = eof > pos ? eof - pos : 0;
  return tb::noErr;
}

int16_t StreamSkip(int32_t n) {
  int32_t pos = 0;
  const int16_t err = StreamGetPos(gPlanRefNum, &pos);
  if (err != tb::noErr) return err;
  // Guards the addition below, which would overflow for a large skip.
  if (n > 0 && pos > INT32_MAX - n) return tb::eofErr;
  return StreamSetPos(gPlanRefNum, tb::fsFromStart, pos + n);
}

int16_t PutSectHeadTo(int16_t id, int16_t refNum, int32_t length) {
  int32_t n = 2;
  int16_t err = StreamWrite(refNum, &n, &id);
  if (err != tb::noErr) return err;
  n = 4;
  return StreamWrite(refNum, &n, &length);
}

int16_t PutSectHead(int16_t id, int32_t length) { return PutSectHeadTo(id, gPlanRefNum, length); }

int16_t GetSectHead(int16_t* id, int32_t* length) {
  int16_t err = StreamReadShort(gPlanRefNum, id);
  // The length is read only if the id was, so on an early failure it keeps the caller's old value.
  if (err == tb::noErr) err = StreamReadLong(gPlanRefNum, length);
  if (err != tb::noErr) return err;
  return *length < 0 ? -1 : 0;
}

int16_t ReadSizedHandle(tb::Handle* h) {
  int32_t n = 0;
  if (StreamReadLong(gPlanRefNum, &n) != tb::noErr || n < 0) return 1;
  int32_t left = 0;
  // Checking against the remaining bytes before allocating keeps a damaged length from requesting
  // a huge block. A handle allocated below stays in the caller's variable even if the read then
  // fails.
  if (PlanBytesLeft(gPlanRefNum, &left) != tb::noErr || n > left) return 1;
  if (*h == nullptr) {
    *h = tb::NewHandle(n);
    if (*h == nullptr) return tb::memFullErr;
  } else {
    tb::SetHandleSize(*h, n);
    const tb::OSErr err = tb::MemError();
    if (err != tb::noErr) return err;
  }
  if (tb::GetHandleSize(*h) != n) return -1;
  if (n == 0) return 0;
  const int8_t state = tb::HGetState(*h);
  // Locked because the read gets a raw pointer into the block; the earlier state returns whatever
  // the result.
  tb::HLock(*h);
  int32_t count = n;
  const int16_t err = StreamRead(gPlanRefNum, &count, **h);
  tb::HSetState(*h, state);
  return err;
}

int16_t WriteElemTable(int16_t id, tb::Handle records, int32_t recordSize, int32_t count, bool stripShare) {
  if (count <= 0) return 0;
  if (records == nullptr || recordSize < static_cast<int32_t>(sizeof(ElemHead))) return tb::paramErr;
  // Keeps the product within 32 bits: with 100-byte records, 21474836 pass and 21474837 are
  // refused. The size check above rules out division by zero.
  if (count > INT32_MAX / recordSize) return tb::paramErr;
  int32_t bytes = count * recordSize;
  if (bytes > tb::GetHandleSize(records)) return tb::paramErr;
  tb::Handle source = records;
  if (stripShare) {
    source = tb::NewHandleClear(bytes);
    if (source == nullptr) return tb::memFullErr;
    std::memcpy(*source, *records, static_cast<size_t>(bytes));
    for (int32_t i = 0; i < count; ++i) {
      char* rec = *source + static_cast<size_t>(i) * static_cast<size_t>(recordSize);
      const int16_t zero = 0;
      std::memcpy(rec + offsetof(ElemHead, ownerId), &zero, sizeof zero);
      std::memcpy(rec + offsetof(ElemHead, lock), &zero, sizeof zero);
      // Summed after both fields are cleared, so the stored check word belongs to the record as
      // written.
      const uint16_t sum = CalcElemCheckSum(rec);
      std::memcpy(rec + offsetof(ElemHead, checkSum), &sum, sizeof sum);
    }
  }
  int16_t err = PutSectHead(id, bytes);
  if (err == tb::noErr) {
    const int8_t state = tb::HGetState(source);
    tb::HLock(source);
    err = StreamWrite(gPlanRefNum, &bytes, *source);
    tb::HSetState(source, state);
  }
  // Only the temporary copy is disposed, also after a failed write; the caller's table is never
  // released here.
  if (source != records) tb::DisposeHandle(source);
  return err;
}
