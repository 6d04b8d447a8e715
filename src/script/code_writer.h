// The writer of compiled script code: one record for the block being written, the emitters that every
// compile routine uses, and the writing of the tables and the header behind the code.
//
// The block grows in 8192-byte steps. Results: 0, -1 when memory runs out, -29 for a write position
// outside the used bytes, -44 for an operand that does not fit its field. The reader of the
// interpreter has a record and position calls of the same names in its own namespace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/types.h"
#include "script/code_layout.h"

namespace qzlwriter {

struct CodeRec {
  tb::Handle hdl;     // the block
  int32_t used;       // bytes used
  int32_t pos;        // write position
  CodeHeader header;  // the header image
};

constexpr int32_t kCodeGrowStep = 8192;

CodeRec* GetCodeRec();
// A fresh block of 8192 bytes, used and position 0, the header image in its initial state (counts 0,
// offsets 76). 0 or -1.
int16_t NewCode();
void DiscardCode();
// Hands the block over (the record forgets it); used length out.
tb::Handle DetachCode(int32_t* used);

// Copies len bytes to position (-1 the end of the used bytes, -2 the write position).
int16_t AppendCode(const void* src, int32_t position, int32_t len);
int32_t GetCodePos();
// Drops the bytes from position on (code that folding or a constant condition replaces).
int16_t CutCodeAt(int32_t position);
int16_t SetCodePos(int32_t position);

int16_t EmitByte(int32_t v);
int16_t EmitShort(int32_t v);
int16_t EmitLong(int32_t v);
int16_t EmitReal(double v);
int16_t EmitPStr(const char* text);
// The shortest form of a number: 26 for 0, 27 for 1, 24 and a byte for 2..255, 25 and a short for the
// other 16-bit integers, 23 and the double for everything else.
int16_t EmitNumber(double v);
// Code 78 with string-pool entry index (from 1) as a double.
int16_t EmitStrConst(int32_t index);
// A code with its operand in the form its code takes. Line records (63, 64) with a line outside 16 bits
// become 68 and 69 with a long.
int16_t EmitOp(uint8_t code, int32_t operand);
// Rewrites the jump at position at with code and target, and returns to the end of the code.
int16_t PatchJump(int32_t at, uint8_t code, int32_t target);

// The tables, each written at the end of the used bytes; their counts and offsets go into the header
// image.
struct LabelEntry {
  int32_t label;
  int32_t offset;
};
struct AttrNameEntry {
  int16_t kind;
  std::string name;
};
struct VarNameEntry {
  std::string name;
  int32_t type;
  int32_t cell;
  int32_t dim1;
  int32_t dim2;
};
int16_t WriteLabelTable(const std::vector<LabelEntry>& labels);
int16_t WriteNameTable(const std::vector<std::string>& names, int32_t* count, int32_t* offset);
int16_t WriteAttrNameTable(const std::vector<AttrNameEntry>& names);
int16_t WriteFlagWords(const uint32_t words[kCodeFlagWords]);
int16_t WriteVarNameTable(const std::vector<VarNameEntry>& vars);
// Completes the header image (magic; time stamp: now, unless the image holds a later one; host
// version) and writes it at offset 0.
int16_t FinishHeader(int32_t hostVersion);

}  // namespace qzlwriter
