// The layout of compiled script code: the 76-byte header, the instruction codes with their operands,
// and the tables behind the code.
//
// The block is a stored format kept with library parts, so every size and offset is binding. Values
// are in the byte order of the compiling machine (little-endian here) and lie at any byte offset:
// they are always read and written with memcpy.
//
// Layout: header; executable code from offset 76 up to the label-table offset; label table (8 bytes
// per label: number and offset of the labelled statement's line record); macro-name table;
// attribute-name table; string pool; the three flag words; picture-name table; variable-name table
// (only with the debug flag). Name tables start with one absolute 32-bit offset per entry, followed by
// the entries (a length byte and the characters; attribute names carry a 16-bit kind before).
#pragma once

#include <cstddef>
#include <cstdint>

struct CodeHeader {
  int32_t magic;          // kCodeMagic
  uint32_t timeStamp;     // seconds of the system clock at compile time
  int32_t hostVersion;    // EnvVersion of the host record at compile time; written, never tested
  int32_t debugFlag;      // 1: variable-name table present, BREAKPOINT compiled
  int32_t macroCount;
  int32_t macroOffset;
  int32_t labelCount;
  int32_t labelOffset;    // also the end of the executable code
  int32_t attrCount;
  int32_t attrOffset;
  int32_t stringCount;
  int32_t stringOffset;
  int32_t flagCount;      // always 3
  int32_t flagOffset;
  int32_t pictCount;
  int32_t pictOffset;
  int32_t userVarCount;   // variables of the script, parameters not counted
  int32_t cellCount;      // value cells of parameters and variables
  int32_t varNameOffset;  // kCodeHeaderSize when there is no variable-name table
};

constexpr int32_t kCodeHeaderSize = 76;
constexpr int32_t kCodeMagic = 1234;
constexpr int32_t kCodeFlagWords = 3;
constexpr int32_t kFirstCell = 33;
// Most value cells a script may own; larger arrays are refused when compiled and when verified.
constexpr int32_t kMaxCells = 1048576;
// Bit set in each of the three flag words.
constexpr uint32_t kFlagWordMark = 0x40000000;

static_assert(sizeof(CodeHeader) == kCodeHeaderSize);
static_assert(offsetof(CodeHeader, labelOffset) == 28);
static_assert(offsetof(CodeHeader, flagCount) == 48);
static_assert(offsetof(CodeHeader, varNameOffset) == 72);

// Instruction codes.
enum : uint8_t {
  opNop = 0,
  opSwap = 4,
  opNot = 6,
  opNeg = 7,
  opPower = 8,
  opMul = 9,
  opDiv = 10,
  opMod = 11,
  opAdd = 12,
  opSub = 13,
  opEq = 14,
  opNe = 15,
  opLt = 16,
  opLe = 17,
  opGt = 18,
  opGe = 19,
  opAnd = 20,
  opOr = 21,
  opExor = 22,
  opPushReal = 23,
  opPushByte = 24,
  opPushShort = 25,
  opPushZero = 26,
  opPushOne = 27,
  opLoadVar = 28,
  opStoreVar = 29,
  opLoadLetter = 30,
  opStoreLetter = 31,
  opFunc = 32,
  opCommand = 33,
  opSetting = 34,
  opOrigo = 35,
  opAddT = 36,
  opAddX = 37,
  opAddY = 38,
  opAddZ = 39,
  opMulT = 40,
  opMulX = 41,
  opMulY = 42,
  opMulZ = 43,
  opRot = 44,
  opRotX = 45,
  opRotY = 46,
  opRotZ = 47,
  opXform = 48,
  opDel = 49,
  opDelTop = 50,
  opPrint = 51,
  opCall = 52,
  opEnd = 53,
  opForHead = 54,
  opNext = 55,
  opGoto = 56,
  opGotoExpr = 57,
  opGosub = 58,
  opGosubExpr = 59,
  opJumpIfTrue = 60,
  opIfGotoExpr = 61,
  opReturn = 62,
  opLine = 63,
  opLineEnd = 64,
  opDefine = 65,
  opSetAttr = 66,
  opSetAttrName = 67,
  opLineLong = 68,
  opLineEndLong = 69,
  opMark = 73,
  opUnmark = 74,
  opAdd2 = 75,
  opMul2 = 76,
  opRot2 = 77,
  opPushStr = 78,
  opSourcePos = 79,
  opLoadElem = 80,
  opStoreElem = 81,
  // The four cell instructions with a 32-bit cell, for cells beyond 32767 (scripts with large arrays).
  opLoadVarLong = 82,
  opStoreVarLong = 83,
  opLoadElemLong = 84,
  opStoreElemLong = 85,
};

constexpr uint8_t kLastOpCode = opStoreElemLong;

// The short form of a cell instruction for its long form (the code itself for the others).
constexpr uint8_t ShortCellCode(uint8_t code) {
  switch (code) {
    case opLoadVarLong: return opLoadVar;
    case opStoreVarLong: return opStoreVar;
    case opLoadElemLong: return opLoadElem;
    case opStoreElemLong: return opStoreElem;
    default: return code;
  }
}

// Size in bytes of the operand of an instruction whose code byte is at code[0], given the bytes
// available after it (avail). The function (32) operand grows by a short for STR, the source
// position (79) by two longs when its first byte is 4. -1 for codes that have no defined operand, or
// when the operand's size cannot be known from the available bytes.
int32_t InstrOperandSize(const uint8_t* code, int32_t avail);

// Reads a little value at any offset.
int16_t ReadShortAt(const uint8_t* p);
int32_t ReadLongAt(const uint8_t* p);
double ReadRealAt(const uint8_t* p);
