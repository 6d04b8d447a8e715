/*
 * Drives the plan stream's reads, writes and positioning over a memory block and over a real file,
 * then checks results, marks and bytes. Memory tests bracket their calls between BeginPlanMemWrite
 * or BeginPlanMemRead and the matching End call, and pass 0 as the file number. Route, file number
 * and byte order outlive a single call, so the fixture resets the stream around each test. Section
 * heads, sized handles and element tables are checked as layers over those plain reads and writes.
 */
#include "database/plan_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/elem_head.h"
#include "database/record_store.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace plan_stream_test {

namespace {

std::string Bytes(tb::Handle h) { return std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))); }

// The caller owns the new handle; the tests hand it to Keep.
tb::Handle HandleOf(const std::string& s) {
  tb::Handle h = tb::NewHandle(static_cast<int32_t>(s.size()));
  std::memcpy(*h, s.data(), s.size());
  return h;
}

// A failed ASSERT leaves a test before its End call, so TearDown resets the stream first and
// disposes the kept blocks afterwards.
class PlanStream : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlanStream(); }
  void TearDown() override {
    ResetPlanStream();
    for (tb::Handle h : handles_) tb::DisposeHandle(h);
  }
  // Returns its argument so that it can wrap the creating call. A kept handle must not be disposed
  // by the test as well, since TearDown disposes it.
  tb::Handle Keep(tb::Handle h) {
    handles_.push_back(h);
    return h;
  }
  std::vector<tb::Handle> handles_;
};

// Five bytes are written, the mark goes back to 1 and XY gives aXYde with the mark at 3. Six more
// bytes cover de and run to 9, so the block grows by just four.
TEST_F(PlanStream, MemoryWritesGrowTheBlockExactlyAndOverwriteAtThePosition) {
  tb::Handle block = Keep(tb::NewHandle(0));
  BeginPlanMemWrite(block);
  int32_t n = 0;
  EXPECT_EQ(StreamWrite(0, &n, "x"), 0);
  EXPECT_EQ(tb::GetHandleSize(block), 0);
  n = 5;
  ASSERT_EQ(StreamWrite(0, &n, "abcde"), 0);
  EXPECT_EQ(tb::GetHandleSize(block), 5);
  ASSERT_EQ(StreamSetPos(0, tb::fsFromStart, 1), 0);
  n = 2;
  ASSERT_EQ(StreamWrite(0, &n, "XY"), 0);
  EXPECT_EQ(tb::GetHandleSize(block), 5);  // inside the block: no growth
  n = 6;
  ASSERT_EQ(StreamWrite(0, &n, "123456"), 0);
  EXPECT_EQ(Bytes(block), "aXY123456");
  EXPECT_EQ(MemStreamSize(), 9);
  // A negative count is refused with -50, unlike a count of 0, which succeeds and changes nothing.
  n = -1;
  EXPECT_EQ(StreamWrite(0, &n, "x"), -50);
  EndPlanMemWrite();
}

// From 10 in a block of 14 only four of the ten bytes wanted exist. The read still delivers them,
// puts 4 in n, leaves the mark at 14 and reports -39.
TEST_F(PlanStream, MemoryReadsStopAtTheEndWithTheBytesThatAreThere) {
  tb::Handle block = Keep(HandleOf("0123456789abcd"));
  BeginPlanMemRead(block);
  ASSERT_EQ(StreamSetPos(0, tb::fsFromStart, 10), 0);
  char buf[10] = {};
  int32_t n = 10;
  EXPECT_EQ(StreamRead(0, &n, buf), -39);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  int32_t pos = 0;
  EXPECT_EQ(StreamGetPos(0, &pos), 0);
  EXPECT_EQ(pos, 14);
  EndPlanMemRead();
}

// The block has 10 bytes and the mark is at 4, so 7 further is 11, past the end (-39), and 5 back
// is -1, before the start (-40). A refused move must leave the mark at 4.
TEST_F(PlanStream, MemoryPositioningRefusesTheOutsideAndStaysPut) {
  tb::Handle block = Keep(HandleOf("0123456789"));
  BeginPlanMemRead(block);
  ASSERT_EQ(StreamSetPos(0, tb::fsFromStart, 4), 0);
  struct Case {
    int16_t mode;
    int32_t offset;
    int16_t result;
  };
  // 4 + 0x7FFFFFFF does not fit in 32 bits, so the last case needs a range check that does not
  // wrap to a negative position.
  const Case cases[] = {
      {tb::fsFromMark, 7, -39}, {tb::fsFromStart, 11, -39}, {tb::fsFromMark, -5, -40},
      {tb::fsFromStart, -1, -40}, {2, 0, -50}, {tb::fsFromMark, 0x7FFFFFFF, -39},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreamSetPos(0, c.mode, c.offset), c.result) << c.mode << " " << c.offset;
    int32_t pos = -1;
    ASSERT_EQ(StreamGetPos(0, &pos), 0);
    EXPECT_EQ(pos, 4);
  }
  char c = 0;
  int32_t n = 1;
  ASSERT_EQ(StreamRead(0, &n, &c), 0);
  EXPECT_EQ(c, '4');
  EXPECT_EQ(StreamSetPos(0, tb::fsFromStart, 10), 0);  // the end itself is a position
  int32_t eof = 0;
  EXPECT_EQ(StreamGetEOF(0, &eof), 0);
  EXPECT_EQ(eof, 10);
  EndPlanMemRead();
}

// Two failures are told apart: -43 when neither a file nor a block is set, -50 when a memory route
// was begun with a null handle.
TEST_F(PlanStream, WithoutAFileOrABlockEveryOperationFails) {
  char buf[4] = {};
  int32_t n = 4;
  int16_t s = 0;
  int32_t l = 0;
  EXPECT_EQ(StreamWrite(0, &n, buf), -43);
  EXPECT_EQ(StreamRead(0, &n, buf), -43);
  EXPECT_EQ(FileReadShort(0, &s), -43);
  EXPECT_EQ(FileReadLong(0, &l), -43);
  EXPECT_EQ(StreamSetPos(0, tb::fsFromStart, 0), -43);
  EXPECT_EQ(StreamGetPos(0, &l), -43);
  EXPECT_EQ(StreamGetEOF(0, &l), -43);
  BeginPlanMemWrite(nullptr);
  EXPECT_EQ(StreamWrite(0, &n, buf), -50);
  EndPlanMemWrite();
  BeginPlanMemRead(nullptr);
  EXPECT_EQ(StreamRead(0, &n, buf), -50);
  EndPlanMemRead();
}

// Unswapped values are expected as memcpy finds them on this machine. Swapped ones are expected as
// the bytes read from left to right, 12 34 giving 0x1234.
TEST_F(PlanStream, NumbersAreReversedOnlyWhenTheOtherOrderIsRead) {
  const unsigned char raw[] = {0x12, 0x34, 0x01, 0x02, 0x03, 0x04};
  tb::Handle block = Keep(HandleOf(std::string(reinterpret_cast<const char*>(raw), sizeof raw)));
  for (bool swap : {false, true}) {
    BeginPlanMemRead(block);
    SetSwapOnRead(swap);
    int16_t s = 0;
    int32_t l = 0;
    ASSERT_EQ(StreamReadShort(0, &s), 0);
    ASSERT_EQ(StreamReadLong(0, &l), 0);
    int16_t s0;
    int32_t l0;
    std::memcpy(&s0, raw, 2);
    std::memcpy(&l0, raw + 2, 4);
    EXPECT_EQ(s, swap ? static_cast<int16_t>(0x1234) : s0);
    EXPECT_EQ(l, swap ? 0x01020304 : l0);
    EndPlanMemRead();
  }
}

// The id takes bytes 0 and 1 and the length bytes 2 to 5, with no padding between them.
TEST_F(PlanStream, SectionHeadsAreSixBytesInTheWritersOrder) {
  tb::Handle block = Keep(tb::NewHandle(0));
  BeginPlanMemWrite(block);
  ASSERT_EQ(PutSectHead(444, 0x01020304), 0);
  EndPlanMemWrite();
  ASSERT_EQ(tb::GetHandleSize(block), 6);
  int16_t id;
  int32_t length;
  std::memcpy(&id, *block, 2);
  std::memcpy(&length, *block + 2, 4);
  EXPECT_EQ(id, 444);
  EXPECT_EQ(length, 0x01020304);

  BeginPlanMemRead(block);
  SetSwapOnRead(false);
  ASSERT_EQ(GetSectHead(&id, &length), 0);
  EXPECT_EQ(length, 0x01020304);
  EndPlanMemRead();
}

// A sized handle is a 4-byte length followed by its data. A refused length gives 1 and must leave
// the 7-byte handle as it was, so the length is checked before any resizing.
TEST_F(PlanStream, SizedHandlesTrustNoLengthBeyondTheData) {
  struct Case {
    const char* name;
    int32_t length;
    std::string data;
    int16_t result;
  };
  const Case cases[] = {
      {"fits", 3, "abc", 0},        {"empty", 0, "", 0},
      {"negative", -1, "abc", 1},   {"beyond the data", 4, "abc", 1},
      {"huge", 0x7FFFFFF0, "a", 1},
  };
  for (const Case& c : cases) {
    std::string image(4, '\0');
    std::memcpy(image.data(), &c.length, 4);
    image += c.data;
    tb::Handle block = Keep(HandleOf(image));
    BeginPlanMemRead(block);
    tb::Handle h = Keep(tb::NewHandle(7));
    EXPECT_EQ(ReadSizedHandle(&h), c.result) << c.name;
    if (c.result == 0) EXPECT_EQ(Bytes(h), c.data) << c.name;
    else EXPECT_EQ(tb::GetHandleSize(h), 7) << c.name;
    EndPlanMemRead();
  }
}

// Two records of 48 bytes with shared-project fields set.
tb::Handle TwoRecords() {
  tb::Handle h = tb::NewHandleClear(96);
  for (int i = 0; i < 2; ++i) {
    ElemHead head{};
    head.state = 1;
    head.recSize = 48;
    head.index = i + 1;
    head.ownerId = 7;
    head.lock = 3;
    head.unId = 100 + i;
    std::memcpy(*h + 48 * i, &head, sizeof head);
    (*h)[48 * i + 44] = static_cast<char>(i + 9);
    // The checksum comes last because it must match the finished record, including the byte set at
    // 44.
    UpdElemCheckSum(*h + 48 * i, false);
  }
  return h;
}

// Stripping zeroes ownerId and lock in the written copy only: the source table stays identical,
// unId survives, and the copy's checksum must fit its changed head.
TEST_F(PlanStream, ElementTablesAreOneSectionAndStrippedCopiesLeaveTheTable) {
  tb::Handle records = Keep(TwoRecords());
  const std::string before = Bytes(records);
  for (bool strip : {false, true}) {
    tb::Handle block = Keep(tb::NewHandle(0));
    BeginPlanMemWrite(block);
    ASSERT_EQ(WriteElemTable(505, records, 48, 0, strip), 0);
    EXPECT_EQ(tb::GetHandleSize(block), 0) << "an empty table leaves no section";
    ASSERT_EQ(WriteElemTable(505, records, 48, 2, strip), 0);
    EndPlanMemWrite();
    ASSERT_EQ(tb::GetHandleSize(block), 6 + 96);
    EXPECT_EQ(Bytes(records), before);
    for (int i = 0; i < 2; ++i) {
      ElemHead head;
      std::memcpy(&head, *block + 6 + 48 * i, sizeof head);
      EXPECT_EQ(head.ownerId, strip ? 0 : 7);
      EXPECT_EQ(head.lock, strip ? 0 : 3);
      EXPECT_EQ(head.unId, 100 + i);
      EXPECT_TRUE(IsElemCheckSumOK(*block + 6 + 48 * i));
    }
  }
}

// A file of a temporary folder.
class PlanStreamFile : public PlanStream {
 protected:
  void SetUp() override {
    PlanStream::SetUp();
    // mkdtemp replaces the six X in place, so the template has to be a writable array.
    char templ[] = "/tmp/mxstreamXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    const unsigned char name[] = "\x04plan";
    ASSERT_EQ(tb::HCreate(vol_, dir_, name, 0, 0), tb::noErr);
    ASSERT_EQ(tb::HOpenDF(vol_, dir_, name, tb::fsRdWrPerm, &ref_), tb::noErr);
  }
  // The file is closed before its folder is removed, and the base class cleans up last.
  void TearDown() override {
    tb::FSClose(ref_);
    emu::RemoveHostTree(root_);
    PlanStream::TearDown();
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int16_t ref_ = 0;
};

TEST_F(PlanStreamFile, FileModeWritesReadsAndSkips) {
  SetPlanRefNum(ref_);
  int32_t n = 0;
  EXPECT_EQ(StreamWrite(ref_, &n, "x"), 0);
  int32_t eof = -1;
  ASSERT_EQ(StreamGetEOF(ref_, &eof), 0);
  EXPECT_EQ(eof, 0);
  ASSERT_EQ(PutSectHead(7, 4), 0);
  const unsigned char body[] = {0xAA, 0xBB, 0xCC, 0xDD};
  n = 4;
  ASSERT_EQ(StreamWrite(ref_, &n, body), 0);
  ASSERT_EQ(StreamSetPos(ref_, tb::fsFromStart, 0), 0);
  ASSERT_EQ(StreamSkip(6), 0);
  // The body AA BB CC DD begins at 6, after the section head. A little-endian machine reads it as
  // 0xDDCCBBAA unless swapping is on.
  for (bool swap : {false, true}) {
    SetSwapOnRead(swap);
    ASSERT_EQ(StreamSetPos(ref_, tb::fsFromStart, 6), 0);
    int32_t v = 0;
    ASSERT_EQ(FileReadLong(ref_, &v), 0);
    EXPECT_EQ(static_cast<uint32_t>(v), swap ? 0xAABBCCDDu : 0xDDCCBBAAu);
  }
  // The memory route leaves the file alone: FileRead still reads the file.
  tb::Handle block = Keep(HandleOf("zz"));
  BeginPlanMemRead(block);
  SetSwapOnRead(false);
  // The file's mark is set directly, because StreamSetPos would now move the mark in the memory
  // block.
  ASSERT_EQ(tb::SetFPos(ref_, tb::fsFromStart, 0), tb::noErr);
  int16_t id = 0;
  ASSERT_EQ(FileReadShort(ref_, &id), 0);
  EXPECT_EQ(id, 7);
  EndPlanMemRead();
  EXPECT_EQ(PlanRefNum(), ref_);
}

}  // namespace

}  // namespace plan_stream_test
