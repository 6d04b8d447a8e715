/*
 * Tests the writer that builds compiled code in memory, then the verifier that must refuse damaged
 * blocks. The writer keeps one current code record: NewCode starts it, the emit calls append to
 * it, and its bytes have to be copied out before DiscardCode. SoundBlock uses the writer to make a
 * complete small block, and the verifier test spoils one copy of it per case.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "script/code_layout.h"
#include "script/code_verify.h"
#include "script/code_writer.h"

namespace compiled_code_test {

namespace {

namespace w = qzlwriter;

// Copies only the used bytes, since the handle's block is allocated in larger steps. The copy
// stays valid after the code is discarded.
std::vector<uint8_t> CodeBytes() {
  const w::CodeRec* rec = w::GetCodeRec();
  return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*rec->hdl),
                              reinterpret_cast<uint8_t*>(*rec->hdl) + rec->used);
}

// 0 and 1 are single instruction bytes, 2 to 255 take one operand byte, and other whole numbers
// that fit a short take two, low byte first, so 256 gives 25, 0, 1. Negative zero is written as
// plain 0.
TEST(CodeWriter, NumbersInTheirShortestForm) {
  const struct {
    double v;
    std::vector<uint8_t> bytes;
  } kCases[] = {{0, {26}},          {1, {27}},          {2, {24, 2}},         {255, {24, 255}},
                {256, {25, 0, 1}},  {-1, {25, 255, 255}}, {32767, {25, 255, 127}}, {-0.0, {26}}};
  for (const auto& c : kCases) {
    ASSERT_EQ(w::NewCode(), 0);
    ASSERT_EQ(w::EmitNumber(c.v), 0);
    EXPECT_EQ(CodeBytes(), c.bytes) << c.v;
  }
  // These values are fractional or just outside the short range, such as 32768 and -32769, so they
  // need the full form: one instruction byte and an 8-byte real, 9 in all.
  for (double v : {32768.0, 0.5, 1e10, -32769.0, 3e9, -1e300}) {
    ASSERT_EQ(w::NewCode(), 0);
    ASSERT_EQ(w::EmitNumber(v), 0);
    std::vector<uint8_t> b = CodeBytes();
    ASSERT_EQ(b.size(), 9u);
    EXPECT_EQ(b[0], opPushReal);
    EXPECT_EQ(ReadRealAt(b.data() + 1), v);
  }
  w::DiscardCode();
}

TEST(CodeWriter, OperandLimitsAndLineRecords) {
  ASSERT_EQ(w::NewCode(), 0);
  // Each value is one past its limit: a byte ends at 255, a short at 32767, a counted string at
  // 255 characters. The refused calls must leave no bytes behind, or the size check below would
  // fail.
  EXPECT_EQ(w::EmitByte(256), -44);
  EXPECT_EQ(w::EmitShort(32768), -44);
  EXPECT_EQ(w::EmitPStr(std::string(256, 'x').c_str()), -44);
  // The code is still empty, so position 1 already lies past its end.
  EXPECT_EQ(w::SetCodePos(1), -29);
  EXPECT_EQ(w::SetCodePos(-1), -29);
  ASSERT_EQ(w::EmitOp(opLine, 5), 0);
  ASSERT_EQ(w::EmitOp(opLine, 40000), 0);
  ASSERT_EQ(w::EmitOp(opLineEnd, -40000), 0);
  std::vector<uint8_t> b = CodeBytes();
  // One short line record of 3 bytes and two long ones of 5 bytes make 13.
  ASSERT_EQ(b.size(), 13u);
  EXPECT_EQ(b[0], opLine);
  EXPECT_EQ(ReadShortAt(&b[1]), 5);
  EXPECT_EQ(b[3], opLineLong);
  EXPECT_EQ(ReadLongAt(&b[4]), 40000);
  EXPECT_EQ(b[8], opLineEndLong);
  // The cell instructions take a long cell past 32767, a short one up to it.
  const struct {
    uint8_t code;
    int32_t cell;
    uint8_t written;
  } kCells[] = {{opLoadVar, 32767, opLoadVar},          {opLoadVar, 32768, opLoadVarLong},
                {opStoreVar, 1048608, opStoreVarLong}, {opLoadElem, 40000, opLoadElemLong},
                {opStoreElem, 33, opStoreElem},        {opStoreElem, 70000, opStoreElemLong}};
  for (const auto& c : kCells) {
    int32_t at = w::GetCodePos();
    ASSERT_EQ(w::EmitOp(c.code, c.cell), 0);
    // The handle is dereferenced again after every emit, because growing the code can move its
    // block.
    const uint8_t* p = reinterpret_cast<uint8_t*>(*w::GetCodeRec()->hdl) + at;
    EXPECT_EQ(p[0], c.written) << c.cell;
    // An unchanged instruction code means the short form with a 2-byte cell, 3 bytes in all; a
    // changed one means the long form with a 4-byte cell, 5 in all.
    EXPECT_EQ(c.written == c.code ? ReadShortAt(p + 1) : ReadLongAt(p + 1), c.cell);
    EXPECT_EQ(w::GetCodePos() - at, c.written == c.code ? 3 : 5);
  }
  // Growing past the first block keeps what was written.
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(w::EmitReal(i), 0);
  // Offset 4 holds the operand of the second line record, written before the block grew.
  EXPECT_EQ(ReadLongAt(reinterpret_cast<uint8_t*>(*w::GetCodeRec()->hdl) + 4), 40000);
  EXPECT_GE(GetHdlSize(w::GetCodeRec()->hdl), w::GetCodeRec()->used);
  EXPECT_EQ(GetHdlSize(w::GetCodeRec()->hdl) % w::kCodeGrowStep, 0);
  w::DiscardCode();
}

TEST(CodeWriter, FreshHeader) {
  ASSERT_EQ(w::NewCode(), 0);
  const CodeHeader& h = w::GetCodeRec()->header;
  EXPECT_EQ(h.macroCount + h.labelCount + h.attrCount + h.stringCount + h.pictCount + h.cellCount, 0);
  // With nothing written yet, the tables are all empty and start directly behind the header.
  for (int32_t off : {h.macroOffset, h.labelOffset, h.attrOffset, h.stringOffset, h.flagOffset, h.pictOffset,
                      h.varNameOffset}) {
    EXPECT_EQ(off, kCodeHeaderSize);
  }
  w::DiscardCode();
}

// A small sound block: a line record, a variable, a string, a letter, a label and a jump to it.
std::vector<uint8_t> SoundBlock() {
  EXPECT_EQ(w::NewCode(), 0);
  CodeHeader zero{};
  // Space for the header comes first, so the positions noted beside the instructions count from
  // the start of the block, with the first instruction at 76.
  w::AppendCode(&zero, -1, kCodeHeaderSize);
  w::EmitOp(opLine, 1);          // 76
  w::EmitOp(opLoadVar, 33);      // 79
  w::EmitStrConst(1);            // 82
  w::EmitOp(opLoadLetter, 0);    // 91
  w::EmitOp(opFunc, 89);         // 94
  w::EmitOp(opGoto, 76);         // 96
  w::EmitOp(opStoreVarLong, 33);  // 101
  // Cells are numbered from 33 here, so a count of 1 admits cell 33 alone; the damage cases use 32
  // and 34 as the neighbours that must fail.
  w::GetCodeRec()->header.cellCount = 1;
  // Label 10 points at 76, the line record that the jump also targets.
  w::WriteLabelTable({{10, 76}});
  int32_t* macroCount = &w::GetCodeRec()->header.macroCount;
  w::WriteNameTable({"M"}, macroCount, &w::GetCodeRec()->header.macroOffset);
  w::WriteAttrNameTable({{1, "wood"}});
  w::WriteNameTable({"ab"}, &w::GetCodeRec()->header.stringCount, &w::GetCodeRec()->header.stringOffset);
  const uint32_t flags[3] = {kFlagWordMark, kFlagWordMark, kFlagWordMark};
  w::WriteFlagWords(flags);
  w::WriteNameTable({}, &w::GetCodeRec()->header.pictCount, &w::GetCodeRec()->header.pictOffset);
  w::FinishHeader(1);
  std::vector<uint8_t> b = CodeBytes();
  w::DiscardCode();
  return b;
}

// These overwrite bytes in place through memcpy because the positions, such as 83 and 97, need not
// be aligned. The caller must keep the whole value inside the vector.
void PutLong(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }
void PutShort(std::vector<uint8_t>& b, size_t at, int16_t v) { std::memcpy(&b[at], &v, 2); }
void PutReal(std::vector<uint8_t>& b, size_t at, double v) { std::memcpy(&b[at], &v, 8); }

TEST(CodeVerifier, RefusesDamagedBlocks) {
  const std::vector<uint8_t> sound = SoundBlock();
  // The untouched block has to pass first, otherwise a refusal below would prove nothing about its
  // damage.
  ASSERT_EQ(VerifyCompiledCode(sound.data(), static_cast<int32_t>(sound.size())), 0);
  CodeHeader h;
  std::memcpy(&h, sound.data(), sizeof h);
  // The last instruction starts at 101 and takes 5 bytes, so the code ends at 106. The fixed
  // positions in the cases depend on this layout and must change along with SoundBlock's
  // instructions.
  ASSERT_EQ(h.labelOffset, 106);
  // Each case breaks one rule. Moving the code end to 99 cuts the jump's operand, which fills 97
  // to 100, and 104 cuts the long cell at 102 to 105. A jump to 77 lands inside the line record at
  // 76. A label at 79 does meet an instruction, but one that is no line record.
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } kCases[] = {
      {"75 bytes", [](std::vector<uint8_t>& b) { b.resize(75); }},
      {"magic 1233", [](std::vector<uint8_t>& b) { PutLong(b, 0, 1233); }},
      {"label offset 75", [](std::vector<uint8_t>& b) { PutLong(b, 28, 75); }},
      {"label offset past the end", [](std::vector<uint8_t>& b) { PutLong(b, 28, static_cast<int32_t>(b.size()) + 1); }},
      {"string offset past the end", [](std::vector<uint8_t>& b) { PutLong(b, 44, static_cast<int32_t>(b.size())); }},
      {"huge count", [](std::vector<uint8_t>& b) { PutLong(b, 40, 0x40000000); }},
      {"negative count", [](std::vector<uint8_t>& b) { PutLong(b, 16, -1); }},
      {"flag count", [](std::vector<uint8_t>& b) { PutLong(b, 48, 2); }},
      {"name past the end", [h](std::vector<uint8_t>& b) { PutLong(b, static_cast<size_t>(h.stringOffset), static_cast<int32_t>(b.size()) - 1); b.back() = 200; }},
      {"operand cut at the code end", [](std::vector<uint8_t>& b) { PutLong(b, 28, 99); }},
      {"code 70", [](std::vector<uint8_t>& b) { b[79] = 70; }},
      {"code 79", [](std::vector<uint8_t>& b) { b[79] = 79; }},
      {"cell 5", [](std::vector<uint8_t>& b) { PutShort(b, 80, 5); }},
      {"cell past the count", [](std::vector<uint8_t>& b) { PutShort(b, 80, 34); }},
      {"long cell past the count", [](std::vector<uint8_t>& b) { PutLong(b, 102, 34); }},
      {"long cell 32", [](std::vector<uint8_t>& b) { PutLong(b, 102, 32); }},
      {"long cell cut at the code end", [](std::vector<uint8_t>& b) { PutLong(b, 28, 104); }},
      {"letter 52", [](std::vector<uint8_t>& b) { PutShort(b, 92, 52); }},
      {"string index 0", [](std::vector<uint8_t>& b) { PutReal(b, 83, 0); }},
      {"string index 1.5", [](std::vector<uint8_t>& b) { PutReal(b, 83, 1.5); }},
      {"string index 2", [](std::vector<uint8_t>& b) { PutReal(b, 83, 2); }},
      {"function that is no function", [](std::vector<uint8_t>& b) { b[95] = 56; }},
      {"jump into an operand", [](std::vector<uint8_t>& b) { PutLong(b, 97, 77); }},
      {"jump before the code", [](std::vector<uint8_t>& b) { PutLong(b, 97, 0); }},
      {"label on no line record", [h](std::vector<uint8_t>& b) { PutLong(b, static_cast<size_t>(h.labelOffset) + 4, 79); }},
      {"attribute kind 6", [h](std::vector<uint8_t>& b) {
         // The table entry holds the position of the attribute's record, and the kind is the short
         // at that position, so the entry is followed before the kind is overwritten.
         int32_t at;
         std::memcpy(&at, &b[static_cast<size_t>(h.attrOffset)], 4);
         PutShort(b, static_cast<size_t>(at), 6);
       }},
      {"cell count above the cap", [](std::vector<uint8_t>& b) { PutLong(b, 68, kMaxCells + 1); }},
  };
  for (const auto& c : kCases) {
    // Every case starts from a fresh copy, so damage does not add up from one case to the next.
    std::vector<uint8_t> b = sound;
    c.damage(b);
    // A copy of exactly its length, so that the sanitizers see any read past it.
    std::vector<uint8_t> exact(b);
    EXPECT_EQ(VerifyCompiledCode(exact.data(), static_cast<int32_t>(exact.size())), -1) << c.what;
  }
  // A null block is refused even when the length given with it would cover a header.
  EXPECT_EQ(VerifyCompiledCode(nullptr, 100), -1);
}

}  // namespace

}  // namespace compiled_code_test
