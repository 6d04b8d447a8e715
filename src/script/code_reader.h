// The reader of compiled code for the interpreter: the current code block, its read position and
// header, and the readers that advance the position. A read past the code or a jump outside it is
// reported as an error (-28, -29) and fails the statement. The compiler's writer has a record and
// position calls of the same names in its own namespace.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "script/code_layout.h"

namespace qzlreader {

struct CodeRec {
  tb::Handle hdl;     // the current code (owned by its code cache entry)
  int32_t length;     // the handle's size
  int32_t pos;        // read position
  CodeHeader header;  // header image
};

CodeRec* GetCodeRec();
// Makes a block the current code (nil: none); the header is read. 0 or -1 (reported).
int16_t SetCurrentCode(tb::Handle code);

// position -2: the read position. 0, or -1 after reporting -28.
int16_t ReadCode(void* buffer, int32_t position, int32_t length);
int16_t ReadCodeByte(uint8_t* v);
int16_t ReadCodeShort(int16_t* v);
int16_t ReadCodeLong(int32_t* v);
int16_t ReadCodeDouble(double* v);
// A length byte and that many characters, terminated (256 bytes).
int16_t ReadCodeString(char* v);
int16_t ReadCodeHeader();
int32_t GetCodePos();
// 0, or -1 after reporting -29.
int16_t SetCodePos(int32_t position);
// The end of executable code.
int32_t CodeEnd();
// The position of a label; -1 after reporting -41 with the label number. The read position stays.
int32_t FindLabel(int32_t label);
// Up to three flag words (missing ones 0, 0, 0x20000000); the read position stays.
int16_t ReadFlagWords(uint32_t* mask1, uint32_t* mask2, uint32_t* flags);
// String-pool entry n (from 1) of the code into text (256 bytes); -1 after reporting -28.
int16_t ReadPoolString(int32_t n, char* text);

}  // namespace qzlreader
