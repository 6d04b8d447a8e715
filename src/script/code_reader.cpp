/*
 * Gives the interpreter bounds-checked access to one compiled block held in a file-wide record.
 * SetCurrentCode must come first, since it sets the length that reads are checked against and
 * loads the header that the label, flag and string lookups rely on. The typed readers go through
 * ReadCode, which moves the shared position. The lookups save that position and put it back, so
 * they can run between two sequential reads.
 */
#include "script/code_reader.h"

#include <cstring>

#include "base/memory_blocks.h"
#include "script/messages.h"

namespace qzlreader {

namespace {

CodeRec gRec = {};

}  // namespace

CodeRec* GetCodeRec() { return &gRec; }

int16_t SetCurrentCode(tb::Handle code) {
  gRec.hdl = code;
  gRec.length = code != nullptr ? GetHdlSize(code) : 0;
  gRec.pos = 0;
  // Clearing the image first leaves its counts at 0 when there is no block or its header cannot be
  // read.
  std::memset(&gRec.header, 0, sizeof gRec.header);
  if (code == nullptr) return 0;
  return ReadCodeHeader();
}

int16_t ReadCode(void* buffer, int32_t position, int32_t length) {
  if (position == -2) position = gRec.pos;
  // The sum is formed in 64 bits so that a large position cannot wrap past the check; position 70
  // with length 8 fails in a 76-byte block.
  if (gRec.hdl == nullptr || *gRec.hdl == nullptr || position < 0 || length < 0 ||
      static_cast<int64_t>(position) + length > gRec.length) {
    return ReportQZLError(-28);
  }
  if (length > 0) std::memcpy(buffer, *gRec.hdl + position, static_cast<size_t>(length));
  gRec.pos = position + length;
  return 0;
}

int16_t ReadCodeByte(uint8_t* v) { return ReadCode(v, -2, 1); }
int16_t ReadCodeShort(int16_t* v) { return ReadCode(v, -2, 2); }
int16_t ReadCodeLong(int32_t* v) { return ReadCode(v, -2, 4); }
int16_t ReadCodeDouble(double* v) { return ReadCode(v, -2, 8); }

int16_t ReadCodeString(char* v) {
  uint8_t n = 0;
  if (ReadCodeByte(&n) != 0) return -1;
  if (ReadCode(v, -2, n) != 0) return -1;
  v[n] = 0;
  return 0;
}

int16_t ReadCodeHeader() {
  int32_t keep = gRec.pos;
  if (ReadCode(&gRec.header, 0, kCodeHeaderSize) != 0) return -1;
  gRec.pos = keep;
  return 0;
}

int32_t GetCodePos() { return gRec.pos; }

int16_t SetCodePos(int32_t position) {
  if (position < 0 || position > gRec.length) return ReportQZLError(-29);
  gRec.pos = position;
  return 0;
}

// The label table starts right behind the last instruction, so its offset doubles as the end of
// the code.
int32_t CodeEnd() { return gRec.header.labelOffset; }

int32_t FindLabel(int32_t label) {
  int32_t keep = gRec.pos;
  int32_t found = -1;
  for (int32_t i = 0; i < gRec.header.labelCount; ++i) {
    int32_t entry[2];
    if (ReadCode(entry, gRec.header.labelOffset + 8 * i, 8) != 0) {
      gRec.pos = keep;
      return -1;
    }
    if (entry[0] == label) {
      found = entry[1];
      break;
    }
  }
  gRec.pos = keep;
  if (found < 0) {
    ReportQZLErrorNum(-41, label);
    return -1;
  }
  return found;
}

int16_t ReadFlagWords(uint32_t* mask1, uint32_t* mask2, uint32_t* flags) {
  uint32_t words[3] = {0, 0, 0x20000000u};
  int32_t keep = gRec.pos;
  int32_t n = gRec.header.flagCount < 3 ? gRec.header.flagCount : 3;
  for (int32_t i = 0; i < n; ++i) {
    if (ReadCode(&words[i], gRec.header.flagOffset + 4 * i, 4) != 0) {
      gRec.pos = keep;
      return -1;
    }
  }
  gRec.pos = keep;
  if (mask1) *mask1 = words[0];
  if (mask2) *mask2 = words[1];
  if (flags) *flags = words[2];
  return 0;
}

int16_t ReadPoolString(int32_t n, char* text) {
  int32_t keep = gRec.pos;
  int32_t at = 0;
  // The table holds block positions, not text: the position of entry 3 lies 8 bytes into the
  // table.
  int16_t r = ReadCode(&at, gRec.header.stringOffset + 4 * (n - 1), 4);
  if (r == 0) r = SetCodePos(at);
  if (r == 0) r = ReadCodeString(text);
  gRec.pos = keep;
  return r;
}

}  // namespace qzlreader
