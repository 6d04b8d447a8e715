/*
 * Decides whether a compiled block is well formed by walking it without executing anything.
 * VerifyCompiledCode checks the header, then the tables, then the instructions, and finally the
 * jump and label targets, with later stages relying on bounds proved earlier. The instruction walk
 * marks where instructions begin, and the target checks consult those marks. The first violation
 * ends the check with -1. The handle version first compares the length with the handle's real
 * size.
 */
#include "script/code_verify.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "script/cmd_args.h"
#include "script/code_layout.h"
#include "script/keywords.h"

namespace {

constexpr int16_t kBad = -1;

struct Block {
  const uint8_t* p;
  int64_t len;
};

// A range [offset, offset + size) inside the block; all sums in 64 bits.
bool Inside(const Block& b, int64_t offset, int64_t size) {
  return offset >= 0 && size >= 0 && offset <= b.len && size <= b.len - offset;
}

bool TableFits(const Block& b, int32_t count, int32_t offset, int64_t entrySize) {
  // Multiplying by a 64-bit entry size keeps the product from overflowing. An empty table still
  // needs an offset behind the header, which the writer's initial image provides.
  return count >= 0 && offset >= kCodeHeaderSize && Inside(b, offset, count * entrySize);
}

// A name table: count offsets, each pointing at an entry of prefix bytes and a length-prefixed name
// (plus suffix bytes) inside the block.
bool NameTableFits(const Block& b, int32_t count, int32_t offset, int64_t prefix, int64_t suffix) {
  if (!TableFits(b, count, offset, 4)) return false;
  for (int32_t i = 0; i < count; ++i) {
    int64_t at = ReadLongAt(b.p + offset + 4 * static_cast<int64_t>(i));
    // The prefix and the length byte must lie inside the block before the length is read. With
    // prefix 2 and an entry at 300, the length is at 302 and the name starts at 303.
    if (at < kCodeHeaderSize || !Inside(b, at, prefix + 1)) return false;
    int64_t n = b.p[at + prefix];
    if (!Inside(b, at + prefix + 1, n + suffix)) return false;
  }
  return true;
}

bool IsSettingKeyword(int32_t kw) {
  switch (kw) {
    case kwBOX:
    case kwRADIUS:
    case kwPEN:
    case kwMODEL:
    case kwSHADOW:
    case kwBASE:
    case kwSFLINE:
    case kwRESOL:
    case kwTOLER:
    case kwPOSITION:
    case kwBREAKPOINT:
      return true;
    default:
      return false;
  }
}

bool IsJump(uint8_t code) {
  return code == opForHead || code == opNext || code == opGoto || code == opGosub || code == opJumpIfTrue;
}

// Codes the compiler never writes.
bool IsForeignCode(uint8_t code) {
  return code == 1 || code == 2 || code == 3 || code == 5 || code == opSourcePos || (code >= 70 && code <= 72) ||
         code > kLastOpCode;
}

}  // namespace

int16_t VerifyCompiledCode(const void* data, int32_t length) {
  if (data == nullptr || length < kCodeHeaderSize) return kBad;
  Block b{static_cast<const uint8_t*>(data), length};
  CodeHeader h;
  std::memcpy(&h, b.p, sizeof h);
  if (h.magic != kCodeMagic || (h.debugFlag != 0 && h.debugFlag != 1)) return kBad;
  if (h.cellCount < 0 || h.cellCount > kMaxCells || h.userVarCount < 0 || h.userVarCount > kMaxCells) return kBad;

  // Tables.
  int32_t codeEnd = h.labelOffset;
  // This bound also fixes the size of the starts vector and the limit of both instruction walks.
  if (codeEnd < kCodeHeaderSize || codeEnd > length) return kBad;
  if (!TableFits(b, h.labelCount, h.labelOffset, 8)) return kBad;
  if (!NameTableFits(b, h.macroCount, h.macroOffset, 0, 0)) return kBad;
  if (!NameTableFits(b, h.attrCount, h.attrOffset, 2, 0)) return kBad;
  if (!NameTableFits(b, h.stringCount, h.stringOffset, 0, 0)) return kBad;
  if (!NameTableFits(b, h.pictCount, h.pictOffset, 0, 0)) return kBad;
  if (h.flagCount != kCodeFlagWords || !TableFits(b, h.flagCount, h.flagOffset, 4)) return kBad;
  // The compiler writes this table only in debug mode, and its count is userVarCount. The suffix
  // of 16 covers the four longs behind each name.
  if (h.debugFlag == 1 && !NameTableFits(b, h.userVarCount, h.varNameOffset, 0, 16)) return kBad;
  for (int32_t i = 0; i < h.attrCount; ++i) {
    int64_t at = ReadLongAt(b.p + h.attrOffset + 4 * static_cast<int64_t>(i));
    int16_t kind = ReadShortAt(b.p + at);
    if (kind < 1 || kind > 5) return kBad;
  }

  // Instructions: each decodes with its operand inside the code; starts are noted for the jumps.
  std::vector<uint8_t> starts(static_cast<size_t>(codeEnd), 0);
  for (int32_t pos = kCodeHeaderSize; pos < codeEnd;) {
    const uint8_t* c = b.p + pos;
    uint8_t code = c[0];
    if (IsForeignCode(code)) return kBad;
    int32_t avail = codeEnd - pos - 1;
    int32_t size = InstrOperandSize(c, avail);
    // The operand may not reach into the tables: with codeEnd 100 and pos 96, three bytes remain
    // and a 4-byte operand fails. A negative size must stop here too, as -1 would keep pos from
    // advancing.
    if (size < 0 || size > avail) return kBad;
    starts[static_cast<size_t>(pos)] = 1;
    const uint8_t* op = c + 1;
    switch (code) {
      case opLoadVar:
      case opStoreVar:
      case opLoadElem:
      case opStoreElem:
      case opLoadVarLong:
      case opStoreVarLong:
      case opLoadElemLong:
      case opStoreElemLong: {
        int32_t cell = code >= opLoadVarLong ? ReadLongAt(op) : ReadShortAt(op);
        // Cells start at kFirstCell, so a cellCount of 3 admits kFirstCell to kFirstCell + 2, and
        // 0 admits none.
        if (cell < kFirstCell || cell > kFirstCell - 1 + h.cellCount) return kBad;
        break;
      }
      case opLoadLetter:
      case opStoreLetter: {
        int32_t letter = ReadShortAt(op);
        if (letter < 0 || letter > 51) return kBad;
        break;
      }
      case opPushStr: {
        double index = ReadRealAt(op);
        // The range test is negated so that NaN is rejected as well; 2.5 fails the truncation
        // test.
        if (!(index >= 1.0 && index <= h.stringCount) || index != std::trunc(index)) return kBad;
        break;
      }
      case opFunc:
        if (!IsFunctionKeyword(op[0]) || op[0] == kwTRI || (op[0] >= kwNOD && op[0] <= kwTET)) return kBad;
        if (op[0] == kwSTR) {
          int16_t form = ReadShortAt(op + 1);
          if (form != 0 && form != 1) return kBad;
        }
        break;
      case opCommand:
        if (!IsCommandKeyword(op[0])) return kBad;
        break;
      case opSetting:
        if (!IsSettingKeyword(op[0])) return kBad;
        break;
      case opCall: {
        int16_t form = ReadShortAt(op);
        if (form != 0 && form != 1) return kBad;
        break;
      }
      case opDefine:
      case opSetAttr:
      case opSetAttrName: {
        int16_t kind = ReadShortAt(op);
        if (kind < 1 || kind > 5) return kBad;
        break;
      }
      default:
        break;
    }
    pos += 1 + size;
  }

  // Jumps land on instruction starts or on the end of the code; labels name line records.
  auto isStart = [&](int64_t target) {
    return target == codeEnd || (target >= kCodeHeaderSize && target < codeEnd && starts[static_cast<size_t>(target)]);
  };
  // A second walk is needed because the target of a forward jump is marked only after the jump
  // itself has been passed.
  for (int32_t pos = kCodeHeaderSize; pos < codeEnd;) {
    const uint8_t* c = b.p + pos;
    if (IsJump(c[0]) && !isStart(ReadLongAt(c + 1))) return kBad;
    pos += 1 + InstrOperandSize(c, codeEnd - pos - 1);
  }
  for (int32_t i = 0; i < h.labelCount; ++i) {
    int64_t at = ReadLongAt(b.p + h.labelOffset + 8 * static_cast<int64_t>(i) + 4);
    // Unlike a jump, a label may not name the end of the code, because the byte at its position is
    // read next.
    if (at < kCodeHeaderSize || at >= codeEnd || !starts[static_cast<size_t>(at)]) return kBad;
    if (b.p[at] != opLine && b.p[at] != opLineLong) return kBad;
  }
  return 0;
}

int16_t VerifyCompiledCodeHdl(tb::Handle code, int32_t length) {
  // The used length may be smaller than the handle, which the writer grows in whole steps, but not
  // larger.
  if (code == nullptr || *code == nullptr || length < 0 || length > GetHdlSize(code)) return kBad;
  return VerifyCompiledCode(*code, length);
}
