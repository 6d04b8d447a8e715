/*
 * Finds operand sizes from the code byte and copies operand values out of unaligned bytes, keeping
 * no state and leaving bounds to the caller.
 */
#include "script/code_layout.h"

#include <cstring>

#include "script/keywords.h"

int32_t InstrOperandSize(const uint8_t* code, int32_t avail) {
  switch (code[0]) {
    case opPushReal:
    case opPushStr:
      return 8;
    case opPushByte:
    case opCommand:
    case opSetting:
      return 1;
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
      return 2;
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
      return 4;
    case opFunc:
      // The operand's first byte decides its size here, so it must be readable; fixed sizes are
      // returned even when they exceed avail.
      if (avail < 1) return -1;
      return code[1] == kwSTR ? 3 : 1;
    case opSourcePos:
      if (avail < 1) return -1;
      return code[1] == 4 ? 11 : 3;
    default:
      // Codes without a case get 0, so a new code with an operand needs its own case above; 70 to
      // 72 are unassigned.
      if (code[0] > kLastOpCode || (code[0] >= 70 && code[0] <= 72)) return -1;
      return 0;
  }
}

int16_t ReadShortAt(const uint8_t* p) {
  int16_t v;
  // Signed: bytes FF FF give -1.
  std::memcpy(&v, p, sizeof v);
  return v;
}

int32_t ReadLongAt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

double ReadRealAt(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
