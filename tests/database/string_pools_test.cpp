// The string pools: block layout and padding, the length limit, offsets that name no block, and the
// title and name pools.
#include "database/string_pools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"

namespace string_pools_test {

namespace {

// Takes the length from byte 0, so a pad byte after the text never shows in the comparison.
std::string PStr(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Writes no terminator: out needs s.size() + 1 bytes, and s at most 255 characters, since the
// length byte would wrap while the copy still took them all.
void MakePStr(unsigned char* out, const std::string& s) {
  out[0] = static_cast<unsigned char>(s.size());
  std::memcpy(out + 1, s.data(), s.size());
}

// Copied bytewise because blocks are only rounded to even, so a length word may start at an offset
// that is no multiple of four.
int32_t Word(tb::Handle h, int32_t off) {
  int32_t v;
  std::memcpy(&v, *h + off, 4);
  return v;
}

class StringPoolsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitStringPools()); }
  // Also runs after a failed assertion, so a memory ceiling set by one test can't carry over into
  // the next.
  void TearDown() override {
    DisposeStringPools();
    tb::SetMemoryCeiling(0);
  }
};

TEST_F(StringPoolsTest, BlocksAreRoundedToEvenWithAZeroPad) {
  tb::Handle h = tb::NewHandle(0);
  unsigned char three[4];
  MakePStr(three, "abc");
  unsigned char four[5];
  MakePStr(four, "abcd");
  EXPECT_EQ(AppendHdlBlock(h, three, 4), 0);
  // A block is a four-byte length and its data. "abc" takes 4 + 4 = 8 bytes, so the next block
  // starts at 8; "abcd" has 5 bytes, padded to 6, and takes 10.
  EXPECT_EQ(AppendHdlBlock(h, four, 5), 8);
  ASSERT_EQ(GetHdlSize(h), 8 + 10);
  EXPECT_EQ(Word(h, 0), 4);
  EXPECT_EQ(Word(h, 8), 6);
  EXPECT_EQ((*h)[8 + 4 + 5], 0);  // the pad
  unsigned char out[256];
  // The length returned is the stored one, pad included: 6 for the 5 bytes appended.
  EXPECT_EQ(GetHdlBlock(h, 8, out, 256), 6);
  EXPECT_EQ(PStr(out), "abcd");
  DisposeHdl(h);
}

TEST_F(StringPoolsTest, TooLongAndBadOffsetsReadEmpty) {
  tb::Handle h = tb::NewHandle(0);
  std::string s(255, 'x');
  unsigned char p[256];
  MakePStr(p, s);
  int32_t off = AppendHdlBlock(h, p, 256);
  unsigned char out[300];
  std::memset(out, 0x55, sizeof out);
  // The limit is exclusive: a block of exactly 256 bytes is already too long for 256.
  EXPECT_EQ(GetHdlBlock(h, off, out, 256), 0);
  EXPECT_EQ(Word(h, 0), 256);
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
  // Without a limit the same block is read whole.
  EXPECT_EQ(GetHdlBlock(h, off, out, 0), 256);
  EXPECT_EQ(out[0], 255);
  // Offsets outside the handle, inside a block or with a length running past the end.
  for (int32_t bad : {-4, 2, 258, 260, 1000}) {
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(GetHdlBlock(h, bad, out, 256), 0) << bad;
    EXPECT_EQ(out[0], 0) << bad;
  }
  DisposeHdl(h);
}

TEST_F(StringPoolsTest, NamePoolRoundTripAndNoName) {
  unsigned char in[8];
  MakePStr(in, "Door");
  int32_t first = AppendPoolPStr(in);
  // Offset 0 is kept to mean no name, as the read of 0 below shows.
  EXPECT_GE(first, 1);  // the first name is still a name
  MakePStr(in, "Window1");
  int32_t second = AppendPoolPStr(in);
  EXPECT_GT(second, first);
  unsigned char out[256];
  GetPoolPStr(first, out);
  EXPECT_EQ(PStr(out), "Door");
  GetPoolPStr(second, out);
  EXPECT_EQ(PStr(out), "Window1");
  std::memset(out, 0x55, sizeof out);
  GetPoolPStr(0, out);
  EXPECT_EQ(out[0], 0);
  GetPoolPStr(-7, out);
  EXPECT_EQ(out[0], 0);
}

TEST_F(StringPoolsTest, TitlePoolKeepsDocumentTitles) {
  tb::FSSpec spec{};
  MakePStr(spec.name, "House plan");
  EXPECT_EQ(AppendPoolTitle(0, 0, nullptr, false), -1);
  EXPECT_EQ(GetHdlSize(TitlePool()), 0);
  int32_t off = AppendPoolTitle(1, 2, &spec, true);
  // Unlike names, titles may start at offset 0; having no title is -1.
  ASSERT_EQ(off, 0);
  unsigned char p[256];
  GetPoolStr(off, p);
  EXPECT_EQ(PStr(p), "House plan");
  char c[256];
  GetPoolCStr(off, c);
  EXPECT_STREQ(c, "House plan");
  GetPoolCStr(999, c);
  EXPECT_STREQ(c, "");
}

TEST_F(StringPoolsTest, FailedGrowthAppendsNothing) {
  unsigned char in[8];
  MakePStr(in, "Lamp");
  ASSERT_GE(AppendPoolPStr(in), 1);
  int32_t before = GetHdlSize(NamePool());
  tb::SetMemoryCeiling(1);
  std::string big(200, 'y');
  unsigned char p[256];
  MakePStr(p, big);
  // Failure is -1, not the 0 of no name, and the pool keeps its size.
  EXPECT_EQ(AppendPoolPStr(p), -1);
  tb::SetMemoryCeiling(0);
  EXPECT_EQ(GetHdlSize(NamePool()), before);
}

}  // namespace

}  // namespace string_pools_test
