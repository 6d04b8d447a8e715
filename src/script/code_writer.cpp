/*
 * Builds one compiled block in a growable handle, together with an in-memory image of its header.
 * NewCode starts the block, the emitters write instructions at the write position, the table
 * writers append behind the used bytes, and FinishHeader copies the image over the block's first
 * bytes. Those bytes must therefore be reserved before the first instruction is emitted. Writing
 * goes through AppendCode, which grows the handle as needed, and DetachCode hands the finished
 * handle to the caller.
 */
#include "script/code_writer.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/memory_blocks.h"
#include "platform/toolbox/datetime.h"

namespace qzlwriter {

namespace {

constexpr int16_t kNoMemory = -1;
constexpr int16_t kBadPos = -29;
constexpr int16_t kTooLarge = -44;
// The block never grows past this size, so that every position and size stays a 32-bit value.
constexpr int64_t kMaxCodeSize = 0x40000000;

// The functions here keep pos between 0 and used, and used within the handle's size; a null hdl
// means that no block is open.
CodeRec gRec = {};

void InitHeaderImage(CodeHeader* h) {
  std::memset(h, 0, sizeof *h);
  // An empty table still gets an offset just behind the header, the lowest one VerifyCompiledCode
  // accepts.
  h->macroOffset = h->labelOffset = h->attrOffset = h->stringOffset = kCodeHeaderSize;
  h->flagOffset = h->pictOffset = h->varNameOffset = kCodeHeaderSize;
}

// Writes the table offsets over their placeholders at start.
int16_t WriteOffsets(int32_t start, const std::vector<int32_t>& offsets) {
  int32_t end = gRec.used;
  for (size_t i = 0; i < offsets.size(); ++i) {
    // Overwriting inside the used bytes does not extend them, but it moves the write position, so
    // the end is restored afterwards.
    if (AppendCode(&offsets[i], start + static_cast<int32_t>(i) * 4, 4) != 0) return kNoMemory;
  }
  return SetCodePos(end);
}

// One offset placeholder per entry, then the entries written by put; offsets recorded.
template <typename Entries, typename Put>
int16_t WriteTable(const Entries& entries, int32_t* count, int32_t* offset, Put put) {
  if (SetCodePos(gRec.used) != 0) return kBadPos;
  int32_t start = gRec.used;
  *count = static_cast<int32_t>(entries.size());
  *offset = start;
  const int32_t zero = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Entry positions are unknown until the variable-length entries are written. For the names AB
    // and C with start 100, the placeholders take 100 to 107 and the entries begin at 108 and 111.
    if (AppendCode(&zero, -1, 4) != 0) return kNoMemory;
  }
  std::vector<int32_t> offsets;
  offsets.reserve(entries.size());
  for (const auto& e : entries) {
    offsets.push_back(gRec.used);
    int16_t r = put(e);
    if (r != 0) return r;
  }
  return WriteOffsets(start, offsets);
}

}  // namespace

CodeRec* GetCodeRec() { return &gRec; }

int16_t NewCode() {
  DiscardCode();
  gRec.hdl = NewHdl(kCodeGrowStep);
  if (gRec.hdl == nullptr) return kNoMemory;
  gRec.used = gRec.pos = 0;
  InitHeaderImage(&gRec.header);
  return 0;
}

void DiscardCode() {
  DisposeHdl(gRec.hdl);
  gRec.hdl = nullptr;
  gRec.used = gRec.pos = 0;
}

// The caller takes over the handle and needs the used length as well, since the handle can be
// larger than its contents.
tb::Handle DetachCode(int32_t* used) {
  tb::Handle h = gRec.hdl;
  if (used != nullptr) *used = gRec.used;
  gRec.hdl = nullptr;
  gRec.used = gRec.pos = 0;
  return h;
}

int16_t AppendCode(const void* src, int32_t position, int32_t len) {
  if (gRec.hdl == nullptr || len < 0) return kNoMemory;
  if (position == -1) position = gRec.used;
  else if (position == -2) position = gRec.pos;
  // A write may overwrite or extend the used bytes but may not leave a gap behind them.
  if (position < 0 || position > gRec.used) return kBadPos;
  int64_t end = static_cast<int64_t>(position) + len;
  if (end > kMaxCodeSize) return kNoMemory;
  int32_t size = GetHdlSize(gRec.hdl);
  if (end > size) {
    // Rounds up to a whole step above end: 8193 bytes ask for 16384, and exactly 16384 ask for
    // 24576.
    int64_t want = (end / kCodeGrowStep + 1) * kCodeGrowStep;
    if (SetHdlSize(gRec.hdl, static_cast<int32_t>(want)) != want) {
      GetMemError();
      return kNoMemory;
    }
  }
  // The handle is dereferenced only now, because growing it may have moved the block.
  if (len > 0) std::memcpy(*gRec.hdl + position, src, static_cast<size_t>(len));
  gRec.pos = static_cast<int32_t>(end);
  if (gRec.pos > gRec.used) gRec.used = gRec.pos;
  return 0;
}

int32_t GetCodePos() { return gRec.pos; }

int16_t CutCodeAt(int32_t position) {
  if (position < 0 || position > gRec.used) return kBadPos;
  gRec.used = gRec.pos = position;
  return 0;
}

int16_t SetCodePos(int32_t position) {
  if (position < 0 || position > gRec.used) return kBadPos;
  gRec.pos = position;
  return 0;
}

int16_t EmitByte(int32_t v) {
  // Values that do not fit are refused, not truncated; 256 would otherwise be stored as 0.
  if (v < 0 || v > 255) return kTooLarge;
  uint8_t b = static_cast<uint8_t>(v);
  return AppendCode(&b, -2, 1);
}

int16_t EmitShort(int32_t v) {
  if (v < -32768 || v > 32767) return kTooLarge;
  int16_t s = static_cast<int16_t>(v);
  return AppendCode(&s, -2, 2);
}

int16_t EmitLong(int32_t v) { return AppendCode(&v, -2, 4); }

int16_t EmitReal(double v) { return AppendCode(&v, -2, 8); }

int16_t EmitPStr(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n > 255) return kTooLarge;
  int16_t r = EmitByte(static_cast<int32_t>(n));
  if (r != 0 || n == 0) return r;
  return AppendCode(text, -2, static_cast<int32_t>(n));
}

// The form follows the value: 200 takes 2 bytes in all, 300 takes 3 and 40000 takes 9, as do
// fractions and NaN. Negative zero is written as plain 0 and loses its sign.
int16_t EmitNumber(double v) {
  // Only values inside the 32-bit range can equal their truncation; checking the range first keeps
  // the conversion defined.
  if (v >= -2147483648.0 && v <= 2147483647.0 && v == std::trunc(v)) {
    int32_t i = static_cast<int32_t>(v);
    if (i == 0) return EmitByte(opPushZero);
    if (i == 1) return EmitByte(opPushOne);
    int16_t r;
    if (i >= 2 && i <= 255) {
      if ((r = EmitByte(opPushByte)) != 0) return r;
      return EmitByte(i);
    }
    if (i >= -32768 && i <= 32767) {
      if ((r = EmitByte(opPushShort)) != 0) return r;
      return EmitShort(i);
    }
  }
  int16_t r = EmitByte(opPushReal);
  if (r != 0) return r;
  return EmitReal(v);
}

int16_t EmitStrConst(int32_t index) {
  int16_t r = EmitByte(opPushStr);
  if (r != 0) return r;
  return EmitReal(static_cast<double>(index));
}

int16_t EmitOp(uint8_t code, int32_t operand) {
  // Codes with a long form switch to it, so loading cell 40000 gets a 4-byte operand. Other codes
  // that take a short keep it, and EmitShort then fails with the code byte already in the block,
  // so the caller has to give up or cut the code back.
  if (operand < -32768 || operand > 32767) {
    switch (code) {
      case opLine: code = opLineLong; break;
      case opLineEnd: code = opLineEndLong; break;
      case opLoadVar: code = opLoadVarLong; break;
      case opStoreVar: code = opStoreVarLong; break;
      case opLoadElem: code = opLoadElemLong; break;
      case opStoreElem: code = opStoreElemLong; break;
      default: break;
    }
  }
  int16_t r = EmitByte(code);
  if (r != 0) return r;
  switch (code) {
    case 2:
    case 3:
    case opPushShort:
    case opLoadVar:
    case opStoreVar:
    case opLoadLetter:
    case opStoreLetter:
    case opCall:
    case opLine:
    case opLineEnd:
    case opDefine:
    case opSetAttr:
    case opSetAttrName:
    case opLoadElem:
    case opStoreElem:
      return EmitShort(operand);
    case opPushByte:
    case opFunc:
    case opCommand:
    case opSetting:
    case opSourcePos:
      return EmitByte(operand);
    case opForHead:
    case opNext:
    case opGoto:
    case opGosub:
    case opJumpIfTrue:
    case opLineLong:
    case opLineEndLong:
    case opLoadVarLong:
    case opStoreVarLong:
    case opLoadElemLong:
    case opStoreElemLong:
      return EmitLong(operand);
    default:
      return 0;
  }
}

// The code byte and its 4-byte target must already have been emitted at this position, since the
// five bytes are overwritten in place. The target itself is not checked here.
int16_t PatchJump(int32_t at, uint8_t code, int32_t target) {
  int32_t end = gRec.used;
  int16_t r = SetCodePos(at);
  if (r != 0) return r;
  if ((r = EmitByte(code)) != 0) return r;
  if ((r = EmitLong(target)) != 0) return r;
  return SetCodePos(end);
}

int16_t WriteLabelTable(const std::vector<LabelEntry>& labels) {
  int16_t r = SetCodePos(gRec.used);
  if (r != 0) return r;
  gRec.header.labelCount = static_cast<int32_t>(labels.size());
  // This offset also marks the end of the executable code, so the label table must follow the last
  // instruction and precede the other tables.
  gRec.header.labelOffset = gRec.used;
  for (const LabelEntry& e : labels) {
    if ((r = EmitLong(e.label)) != 0 || (r = EmitLong(e.offset)) != 0) return r;
  }
  return 0;
}

int16_t WriteNameTable(const std::vector<std::string>& names, int32_t* count, int32_t* offset) {
  return WriteTable(names, count, offset, [](const std::string& s) { return EmitPStr(s.c_str()); });
}

int16_t WriteAttrNameTable(const std::vector<AttrNameEntry>& names) {
  return WriteTable(names, &gRec.header.attrCount, &gRec.header.attrOffset, [](const AttrNameEntry& e) {
    int16_t r = AppendCode(&e.kind, -2, 2);
    return r != 0 ? r : EmitPStr(e.name.c_str());
  });
}

int16_t WriteFlagWords(const uint32_t words[kCodeFlagWords]) {
  int16_t r = SetCodePos(gRec.used);
  if (r != 0) return r;
  gRec.header.flagCount = kCodeFlagWords;
  gRec.header.flagOffset = gRec.used;
  return AppendCode(words, -2, kCodeFlagWords * 4);
}

int16_t WriteVarNameTable(const std::vector<VarNameEntry>& vars) {
  // The local count is dropped: the header's count for this table is userVarCount, which the
  // compile driver sets.
  int32_t count = 0;
  return WriteTable(vars, &count, &gRec.header.varNameOffset, [](const VarNameEntry& v) {
    int16_t r = EmitPStr(v.name.c_str());
    if (r == 0) r = EmitLong(v.type);
    if (r == 0) r = EmitLong(v.cell);
    if (r == 0) r = EmitLong(v.dim1);
    if (r == 0) r = EmitLong(v.dim2);
    return r;
  });
}

int16_t FinishHeader(int32_t hostVersion) {
  CodeHeader* h = &gRec.header;
  h->magic = kCodeMagic;
  uint32_t now = 0;
  tb::GetDateTime(&now);
  // A stamp in the image that lies ahead of the clock is kept, so the time never moves backwards.
  if (h->timeStamp == 0 || h->timeStamp < now) h->timeStamp = now;
  h->hostVersion = hostVersion;
  int32_t end = gRec.used;
  // The block receives a copy, so later changes to the image no longer reach it.
  int16_t r = AppendCode(h, 0, kCodeHeaderSize);
  if (r != 0) return r;
  return SetCodePos(end);
}

}  // namespace qzlwriter
