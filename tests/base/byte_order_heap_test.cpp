/*
 * Tests the routines that turn data blocks from big-endian order into the host's little-endian
 * order, and one kind of block back again. The memo block tests build a payload byte by byte with
 * BigEndian, place it behind a 16-byte header in a heap handle, swap it in place by kind number,
 * and read fields back at fixed offsets. The 3D block tests inherit the same setup but work on
 * plain vectors: OwnBlock makes a block in host order, SwapSectRecOut turns it outward and
 * SwapSectRecIn brings it back. Both groups also feed in counts, offsets and lengths that do not
 * fit the block and expect -1.
 */
#include "base/byte_order_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/code_pages.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace byte_order_heap_test {

namespace {

// Bytes written in big-endian order, as a Macintosh file holds them.
struct BigEndian {
  std::vector<char> bytes;
  template <typename T>
  BigEndian& Put(T v) {
    // Copies the value as the host stores it and appends those bytes last to first, which gives
    // big-endian order on a little-endian host. The template argument fixes the width, so callers
    // spell it out: Put<int16_t>(3) appends 00 03, while a bare 3 would append four bytes and
    // shift every later offset.
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof v);
    for (size_t i = 0; i < sizeof(T); i++) bytes.push_back(static_cast<char>(b[sizeof(T) - 1 - i]));
    return *this;
  }
  BigEndian& Raw(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  BigEndian& Zero(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
};

// Reads a value in host order. memcpy is used because p is an arbitrary byte position that need
// not be aligned for T.
template <typename T>
T Get(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Owns the handles a test creates, so that they are released in TearDown even when an ASSERT
// leaves the test body early.
class MemoBlockSwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failure here returns before InitFontScripts, and googletest then skips the test body.
    ASSERT_EQ(tb::noErr, tb::OpenProgramResFiles());
    InitFontScripts();
  }
  void TearDown() override { DisposeHandles(); }

  // A heap handle holding 16 bytes of block header, then the payload.
  tb::Handle Heap(const std::vector<char>& payload) {
    tb::Handle h = tb::NewHandleClear(static_cast<tb::Size>(16 + payload.size()));
    std::memcpy(*h + 16, payload.data(), payload.size());
    handles_.push_back(h);
    return h;
  }
  // Works for handles made by Heap only: the block starts after the 16 header bytes and its length
  // is whatever remains of the handle.
  int16_t Swap(tb::Handle h, int16_t kind) {
    return SwapMemoBlock(h, 16, kind, tb::GetHandleSize(h) - 16);
  }
  void DisposeHandles() {
    for (tb::Handle h : handles_) tb::DisposeHandle(h);
    // Emptying the list keeps a second call from disposing the same handles again.
    handles_.clear();
  }
  std::vector<tb::Handle> handles_;
};

TEST_F(MemoBlockSwapTest, PolyBlockWithoutPointsStillSwapsEntryZero) {
  BigEndian b;
  // Three pairs of number and offset. The first two numbers are last indexes, so 0 still means one
  // entry: a Coord at 24 to 40 and a contour end at 40 to 44. The third is a plain count, so 0
  // means no arcs at 44.
  b.Put<int32_t>(0).Put<int32_t>(24).Put<int32_t>(0).Put<int32_t>(40).Put<int32_t>(0).Put<int32_t>(44);
  b.Put<double>(1.5).Put<double>(-2.0);  // Coord 0
  b.Put<int32_t>(7);                     // contour end 0
  b.Put<int32_t>(0x11223344);            // padding after the arcs' place: never touched
  tb::Handle h = Heap(b.bytes);
  ASSERT_EQ(0, Swap(h, 1));
  const char* p = *h + 16;
  EXPECT_EQ(0, Get<int32_t>(p));
  EXPECT_EQ(24, Get<int32_t>(p + 4));
  EXPECT_EQ(1.5, Get<double>(p + 24));
  EXPECT_EQ(-2.0, Get<double>(p + 32));
  EXPECT_EQ(7, Get<int32_t>(p + 40));
  // The four bytes are still 11 22 33 44, which a little-endian read returns as 0x44332211. Had
  // they been swapped, the read would give 0x11223344.
  EXPECT_EQ(0x44332211, Get<int32_t>(p + 44));
}

TEST_F(MemoBlockSwapTest, PolyArcsAndEnds) {
  BigEndian b;
  // Last index 1 gives two Coords at 24 to 56 and two ends at 56 to 64; the arc count 1 gives one
  // 16-byte arc at 64 to 80, which is the end of the block.
  b.Put<int32_t>(1).Put<int32_t>(24).Put<int32_t>(1).Put<int32_t>(56).Put<int32_t>(1).Put<int32_t>(64);
  b.Zero(16).Put<double>(3.0).Put<double>(4.0);        // two Coords
  b.Put<int32_t>(0).Put<int32_t>(1);                    // two ends
  b.Put<int32_t>(2).Put<int32_t>(-1).Put<double>(0.5);  // one PolyArc
  tb::Handle h = Heap(b.bytes);
  ASSERT_EQ(0, Swap(h, 1));
  const char* p = *h + 16;
  EXPECT_EQ(3.0, Get<double>(p + 40));
  EXPECT_EQ(1, Get<int32_t>(p + 60));
  EXPECT_EQ(2, Get<int32_t>(p + 64));
  EXPECT_EQ(-1, Get<int32_t>(p + 68));
  EXPECT_EQ(0.5, Get<double>(p + 72));
}

TEST_F(MemoBlockSwapTest, ConnBlockIsLeftAsItIs) {
  BigEndian b;
  b.Put<int32_t>(1).Put<int32_t>(8).Put<int32_t>(5).Put<int32_t>(6);
  tb::Handle h = Heap(b.bytes);
  // Kind 11 is accepted with 0 although nothing is changed, unlike an unknown kind, which returns
  // -1.
  ASSERT_EQ(0, Swap(h, 11));
  EXPECT_EQ(0, std::memcmp(*h + 16, b.bytes.data(), b.bytes.size()));
}

TEST_F(MemoBlockSwapTest, KindsWithTheirArrays) {
  {  // TEXT: line starts swapped, text bytes untouched (their translation follows the Word's font)
    BigEndian b;
    b.Put<int32_t>(1).Put<int32_t>(16).Put<int32_t>(3).Put<int32_t>(20);
    // The literal is split after \x8E because b and c are hex digits and would otherwise be taken
    // into the escape.
    b.Put<int16_t>(0).Put<int16_t>(3).Raw("\x8E" "bc").Zero(1);
    tb::Handle h = Heap(b.bytes);
    ASSERT_EQ(0, Swap(h, 2));
    EXPECT_EQ(3, Get<int16_t>(*h + 16 + 18));
    EXPECT_EQ(static_cast<char>(0x8E), (*h)[16 + 20]);
  }
  {  // NET_
    BigEndian b;
    // The first three numbers are last indexes and the fourth is a count: one Coord at 32, one
    // int16 at 48, one at 50, and one pair of int16 at 52 to 56.
    b.Put<int32_t>(0).Put<int32_t>(32).Put<int32_t>(0).Put<int32_t>(48).Put<int32_t>(0).Put<int32_t>(50);
    b.Put<int32_t>(1).Put<int32_t>(52);
    b.Put<double>(1).Put<double>(2).Put<int16_t>(-3).Put<int16_t>(4).Put<int16_t>(5).Put<int16_t>(6);
    tb::Handle h = Heap(b.bytes);
    ASSERT_EQ(0, Swap(h, 4));
    const char* p = *h + 16;
    EXPECT_EQ(2.0, Get<double>(p + 40));
    EXPECT_EQ(-3, Get<int16_t>(p + 48));
    EXPECT_EQ(4, Get<int16_t>(p + 50));
    EXPECT_EQ(5, Get<int16_t>(p + 52));  // the fourth array is pairs of int16
    EXPECT_EQ(6, Get<int16_t>(p + 54));
  }
  {  // BEZI
    BigEndian b;
    // The second number is a count of items of three doubles: one item at 32 to 56, so its last
    // double lies at 48.
    b.Put<int32_t>(1).Put<int32_t>(16).Put<int32_t>(1).Put<int32_t>(32);
    b.Put<double>(1).Put<double>(2).Put<double>(3).Put<double>(4).Put<double>(5);
    tb::Handle h = Heap(b.bytes);
    ASSERT_EQ(0, Swap(h, 6));
    EXPECT_EQ(5.0, Get<double>(*h + 16 + 48));
  }
  {  // RMDT: two 16-byte halves per entry; bytes 0, 1, 8, 9 of a half stay
    BigEndian b;
    // The number is a last index, so 0 stands for one 32-byte entry at offset 16.
    b.Put<int32_t>(0).Put<int32_t>(16).Put<int32_t>(0).Put<int32_t>(0);
    for (int half = 0; half < 2; half++)
      b.Raw("\x01\x02").Put<int16_t>(3).Put<int32_t>(4).Raw("\x05\x06").Put<int16_t>(7).Put<uint32_t>(8);
    tb::Handle h = Heap(b.bytes);
    ASSERT_EQ(0, Swap(h, 8));
    // Skips the heap header, the block header and the first half, so the checks below read the
    // second half and fail if only the first was swapped.
    const char* e = *h + 16 + 16 + 16;
    EXPECT_EQ(0x0201, Get<int16_t>(e));
    EXPECT_EQ(3, Get<int16_t>(e + 2));
    EXPECT_EQ(4, Get<int32_t>(e + 4));
    EXPECT_EQ(0x0605, Get<int16_t>(e + 8));
    EXPECT_EQ(7, Get<int16_t>(e + 10));
    EXPECT_EQ(8u, Get<uint32_t>(e + 12));
  }
  {  // RSID
    BigEndian b;
    // Last index 0 means one 16-byte entry at offset 8: an int32, two int16 and a double.
    b.Put<int32_t>(0).Put<int32_t>(8).Put<int32_t>(9).Put<int16_t>(-1).Put<int16_t>(2).Put<double>(0.25);
    tb::Handle h = Heap(b.bytes);
    ASSERT_EQ(0, Swap(h, 9));
    EXPECT_EQ(9, Get<int32_t>(*h + 16 + 8));
    EXPECT_EQ(-1, Get<int16_t>(*h + 16 + 12));
    EXPECT_EQ(0.25, Get<double>(*h + 16 + 16));
  }
  {  // LINK: the caller's value in the header, n entries
    BigEndian b;
    // Here the first number is a plain count: 1 means one 32-byte entry, at 16 to 48.
    b.Put<int32_t>(1).Put<int32_t>(16).Put<int32_t>(77).Put<int32_t>(0);
    b.Put<int16_t>(1).Put<int16_t>(2).Put<int16_t>(3).Put<int16_t>(4).Put<uint32_t>(5).Put<uint32_t>(6);
    b.Put<double>(7).Put<double>(8);
    tb::Handle h = Heap(b.bytes);
    ASSERT_EQ(0, Swap(h, 10));
    const char* p = *h + 16;
    EXPECT_EQ(77, Get<int32_t>(p + 8));
    EXPECT_EQ(4, Get<int16_t>(p + 22));
    EXPECT_EQ(6u, Get<uint32_t>(p + 28));
    EXPECT_EQ(8.0, Get<double>(p + 40));
  }
  {  // PICT: only the header
    BigEndian b;
    b.Put<int32_t>(4).Put<int32_t>(8).Raw("\x01\x02\x03\x04");
    tb::Handle h = Heap(b.bytes);
    ASSERT_EQ(0, Swap(h, 5));
    EXPECT_EQ(4, Get<int32_t>(*h + 16));
    // The picture bytes keep their order, so 01 02 03 04 reads as 0x04030201 on a little-endian
    // host.
    EXPECT_EQ(0x04030201, Get<int32_t>(*h + 16 + 8));
  }
  {  // GRIN: seven doubles and 256 translated characters
    BigEndian b;
    // The length 312 is 7 * 8 bytes of doubles plus 256 characters, so the text begins at 8 + 56 =
    // 64.
    b.Put<int32_t>(312).Put<int32_t>(8);
    for (int i = 0; i < 7; i++) b.Put<double>(i + 0.5);
    // 0x8E is e acute in Mac Roman; the test expects 0xE9, the same letter in Windows-1252.
    b.Raw("Gr\x8E").Zero(253);
    tb::Handle h = Heap(b.bytes);
    ASSERT_EQ(0, Swap(h, 12));
    EXPECT_EQ(6.5, Get<double>(*h + 16 + 8 + 48));
    EXPECT_STREQ("Gr\xE9", *h + 16 + 64);
  }
}

TEST_F(MemoBlockSwapTest, AddParRecordsAreWalkedByTheirLengths) {
  BigEndian b;
  // Two records at offset 16 in an area of 64 bytes, made up of lengths 24 and 40. The second
  // record is found only by adding the first one's length, which must therefore be read in its
  // swapped form.
  b.Put<int32_t>(2).Put<int32_t>(16).Put<int32_t>(64).Put<int32_t>(0);
  b.Put<int32_t>(24).Put<int16_t>(2).Put<int16_t>(0).Put<double>(1.25).Raw("A\x8E").Zero(6);
  // This record holds a second string at offset 18, after the two bytes of "B" and its terminator,
  // and that string has to be translated as well.
  b.Put<int32_t>(40).Put<int16_t>(12).Put<int16_t>(1).Put<double>(0).Raw("B").Zero(1).Raw("t\x8Ext").Zero(18);
  tb::Handle h = Heap(b.bytes);
  ASSERT_EQ(0, Swap(h, 3));
  const char* p = *h + 16 + 16;
  EXPECT_EQ(24, Get<int32_t>(p));
  EXPECT_EQ(2, Get<int16_t>(p + 4));
  EXPECT_EQ(1.25, Get<double>(p + 8));
  EXPECT_STREQ("A\xE9", p + 16);
  EXPECT_EQ(40, Get<int32_t>(p + 24));
  EXPECT_EQ(12, Get<int16_t>(p + 28));
  EXPECT_STREQ("t\xE9xt", p + 24 + 18);
}

// Damaged blocks are refused before any array is touched, without reading or writing outside them.
TEST_F(MemoBlockSwapTest, DamagedBlocksAreRefused) {
  struct Damaged {
    const char* name;
    int16_t kind;
    std::vector<char> bytes;
  };
  // Builds a block of the given header words followed by extra zero bytes. For "poly coords
  // beyond" that is 24 + 16 = 40 bytes, while last index 5 asks for six Coords, which would end at
  // 24 + 96 = 120.
  auto block = [](std::initializer_list<int32_t> words, size_t extra = 0) {
    BigEndian b;
    for (int32_t w : words) b.Put<int32_t>(w);
    b.Zero(extra);
    return b.bytes;
  };
  // One record in an area of 24 bytes, with a length of the caller's choice. Length 0 would never
  // advance the walk, 8 is less than the 16 bytes before the record's text, and 32 runs past the
  // area.
  auto addp = [](int32_t recLen) {
    BigEndian b;
    b.Put<int32_t>(1).Put<int32_t>(16).Put<int32_t>(24).Put<int32_t>(0);
    b.Put<int32_t>(recLen).Zero(20);
    return b.bytes;
  };
  // The huge count 0x7FFFFFFF is a last index: adding one already overflows an int32, so a bounds
  // check done in 32 bits could wrap and let it through.
  const Damaged cases[] = {
      {"header cut short", 1, block({0, 24, 0})},
      {"poly coords beyond", 1, block({5, 24, 0, 24, 0, 24}, 16)},
      {"poly negative count", 1, block({-1, 24, 0, 24, 0, 24}, 32)},
      {"poly huge count", 1, block({0x7FFFFFFF, 24, 0, 24, 0, 24}, 32)},
      {"poly negative offset", 1, block({0, -8, 0, 24, 0, 24}, 32)},
      {"poly arcs beyond", 1, block({0, 24, 0, 40, 3, 44}, 24)},
      {"text beyond", 2, block({0, 16, 100, 18}, 8)},
      {"net fourth array beyond", 4, block({0, 32, 0, 48, 0, 50, 9, 52}, 24)},
      {"pict data beyond", 5, block({100, 8}, 8)},
      {"bezier items beyond", 6, block({0, 16, 2, 16}, 8)},
      {"room data beyond", 8, block({1, 16, 0, 0}, 32)},
      {"roof sides beyond", 9, block({1, 8}, 16)},
      {"link entries beyond", 10, block({2, 16, 0, 0}, 32)},
      {"group info beyond", 12, block({312, 8}, 100)},
      {"addpar area beyond", 3, block({1, 16, 200, 0}, 24)},
      {"addpar record of length 0", 3, addp(0)},
      {"addpar record too short", 3, addp(8)},
      {"addpar record past the area", 3, addp(32)},
      {"unknown kind", 13, block({0, 8})},
      {"symbol image too short", 7, block({10, 8}, 10)},
  };
  for (const Damaged& c : cases) {
    tb::Handle h = Heap(c.bytes);
    EXPECT_EQ(-1, Swap(h, c.kind)) << c.name;
  }
  // A block that does not lie inside the heap handle.
  tb::Handle h = Heap(block({0, 8}));
  // The handle holds 16 + 8 = 24 bytes, so 100 bytes from offset 16 do not fit. The next two calls
  // cover a negative offset and a null handle.
  EXPECT_EQ(-1, SwapMemoBlock(h, 16, 5, 100));
  EXPECT_EQ(-1, SwapMemoBlock(h, -4, 5, 8));
  EXPECT_EQ(-1, SwapMemoBlock(nullptr, 0, 5, 8));
  // The heap's lock state is given back.
  EXPECT_EQ(0, tb::HGetState(h) & tb::kHandleLockedBit);
}

// ---- 3D data block -----------------------------------------------------------------------------

class SectRecSwapTest : public MemoBlockSwapTest {
 protected:
  // A block of the version in the own order: header, one entry in every array, one variable record
  // with one item of two points, and one chunk of 8 bytes.
  static std::vector<char> OwnBlock(int32_t version, std::mt19937& rng) {
    const bool later = version >= 4008;
    const int32_t headerSize = later ? 60 : 52;
    // Entry sizes in the order the arrays follow the header. Versions from 4008 on have four more
    // arrays, inserted before the last one.
    std::vector<int32_t> sizes = {76, version == 4001 ? 24 : 28, 4, 20, version == 4012 ? 24 : 12,
                                  version == 4012 ? 24 : 12};
    if (later) sizes.insert(sizes.end(), {36, version >= 4011 ? 64 : 60, 60, 44});
    sizes.push_back(version == 4001 ? 36 : version <= 4009 ? 70 : 100);
    std::vector<char> b(static_cast<size_t>(headerSize));
    for (char& c : b) c = static_cast<char>(rng());
    // Takes b by reference and asks for data() on each call, so it stays valid when b grows. For
    // the same reason positions are kept as offsets and not as pointers.
    auto put32 = [&](size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    put32(0, version);
    // Eleven counts at 8 to 48, one per array. Version 4001 lacks the four counted at 32 to 44, so
    // those are 0 and the other seven are 1.
    for (int offset = 8; offset <= 48; offset += 4) put32(static_cast<size_t>(offset), later || offset < 32 || offset == 48 ? 1 : 0);
    size_t order9 = 0, order11 = 0;
    for (size_t i = 0; i < sizes.size(); i++) {
      if (later && i == 8) order9 = b.size();
      if (i + 1 == sizes.size()) order11 = b.size();
      for (int32_t k = 0; k < sizes[i]; k++) b.push_back(static_cast<char>(rng()));
    }
    if (later) {
      // Order 9: a kind that stays as it is; order 11: a reference within order 9.
      int16_t kind = 2;
      // A random kind could be negative, which the swap replaces, and the block would then not
      // come back equal.
      std::memcpy(b.data() + order9 + 14, &kind, 2);
      // The last array's entries are only 70 bytes long before version 4010, so offset 72 lies
      // inside the entry only from then on. The value 1 is in range because order 9 has one entry.
      if (version >= 4010) put32(order11 + 72, 1);
      const bool old = version == 4008;
      // Sizes of the record's fixed part and of an item without its points. With 16 bytes for two
      // points, a record takes 66 + 26 + 16 = 108 bytes in version 4008 and 80 + 32 + 16 = 128
      // later.
      const int32_t fixed = old ? 66 : 80, item = old ? 26 : 32;
      const int32_t recLen = fixed + item + 16;
      size_t rec = b.size();
      for (int32_t k = 0; k < recLen; k++) b.push_back(static_cast<char>(rng()));
      put32(rec, recLen);
      int16_t one = 1, two = 2;
      std::memcpy(b.data() + rec + (old ? 64 : 72), &one, 2);
      std::memcpy(b.data() + rec + fixed + 24, &two, 2);
      put32(52, recLen);
      size_t chunk = b.size();
      b.resize(b.size() + 12);
      // The chunk's length leaves out its own four bytes: 4 + 8 fills the 12 bytes just added.
      put32(chunk, 8);
    }
    return b;
  }
};

TEST_F(SectRecSwapTest, EveryVersionSurvivesOutAndBack) {
  std::mt19937 rng(5);
  for (int32_t version : {4001, 4008, 4009, 4010, 4011, 4012}) {
    for (int round = 0; round < 10; round++) {
      std::vector<char> own = OwnBlock(version, rng);
      std::vector<char> b = own;
      ASSERT_EQ(0, SwapSectRecOut(b.data(), static_cast<int32_t>(b.size()), kPlatformMac)) << version;
      // Checking the version and the first count in swapped form shows that the outward pass did
      // something; two passes that change nothing would also return the original bytes.
      EXPECT_EQ(static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(version))), Get<int32_t>(b.data()));
      EXPECT_EQ(static_cast<int32_t>(__builtin_bswap32(1)), Get<int32_t>(b.data() + 8));
      ASSERT_EQ(0, SwapSectRecIn(b.data(), static_cast<int32_t>(b.size()))) << version;
      ASSERT_EQ(own, b) << version;
    }
  }
}

TEST_F(SectRecSwapTest, UnknownVersionsAreRefusedBothWays) {
  for (int32_t version : {4007, 4013, 4002, 0}) {
    // All counts are zero and 200 bytes exceed both header sizes, so the version alone is the
    // reason for refusal.
    std::vector<char> own(200, 0);
    std::memcpy(own.data(), &version, 4);
    std::vector<char> b = own;
    EXPECT_EQ(-1, SwapSectRecOut(b.data(), 200, kPlatformMac)) << version;
    EXPECT_EQ(own, b);
    int32_t stored = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(version)));
    std::memcpy(b.data(), &stored, 4);
    EXPECT_EQ(-1, SwapSectRecIn(b.data(), 200)) << version;
  }
}

TEST_F(SectRecSwapTest, FixRulesApplyInBothDirections) {
  std::mt19937 rng(9);
  std::vector<char> own = OwnBlock(4010, rng);
  // Find order 9 and 11 entries: header 60, then 76 + 28 + 4 + 20 + 12 + 12 + 36 + 60 bytes.
  const size_t order9 = 60 + 76 + 28 + 4 + 20 + 12 + 12 + 36 + 60;
  const size_t order11 = order9 + 60 + 44;
  int16_t negative = -2;
  std::memcpy(own.data() + order9 + 14, &negative, 2);
  int32_t beyond = 5;
  std::memcpy(own.data() + order11 + 72, &beyond, 4);
  std::vector<char> b = own;
  ASSERT_EQ(0, SwapSectRecOut(b.data(), static_cast<int32_t>(b.size()), kPlatformMac));
  ASSERT_EQ(0, SwapSectRecIn(b.data(), static_cast<int32_t>(b.size())));
  // The kind -2 has become 3 and the field after it 0. The reference 5 points past the single
  // order 9 entry and has become 0.
  EXPECT_EQ(3, Get<int16_t>(b.data() + order9 + 14));
  EXPECT_EQ(0, Get<int32_t>(b.data() + order9 + 16));
  EXPECT_EQ(0, Get<int32_t>(b.data() + order11 + 72));
}

TEST_F(SectRecSwapTest, DamagedBlocksAreRefused) {
  std::mt19937 rng(13);
  const std::vector<char> good = OwnBlock(4011, rng);
  const int32_t n = static_cast<int32_t>(good.size());
  // The block ends with the 128-byte variable record and the 12-byte chunk, so the record's start
  // is found by counting back from the end.
  const size_t varRec = static_cast<size_t>(n) - 12 - (80 + 32 + 16);
  struct Damage {
    const char* name;
    size_t at;
    int32_t value;
    int width;
    int32_t length;
  };
  // Each case overwrites one value of the given width and passes the given length. Where only the
  // length matters, the version is rewritten with its own value 4011. A length of n - 1 leaves 7
  // bytes for a chunk that claims 8.
  const Damage cases[] = {
      {"shorter than the header", 0, 4011, 4, 40},
      {"count beyond the block", 8, 100000, 4, n},
      {"negative count", 12, -1, 4, n},
      {"variable area beyond", 52, 100000, 4, n},
      {"variable record shorter than its items", varRec, 80, 4, n},
      {"variable record beyond its area", varRec, 400, 4, n},
      {"negative item count", varRec + 72, -1, 2, n},
      {"item points beyond the record", varRec + 80 + 24, 50, 2, n},
      {"negative chunk", static_cast<size_t>(n) - 12, -4, 4, n},
      {"chunk beyond the block", static_cast<size_t>(n) - 12, 9, 4, n},
      {"block cut short", 0, 4011, 4, n - 1},
  };
  for (const Damage& d : cases) {
    // Outward: the damage in the own order.
    std::vector<char> own = good;
    if (d.width == 4) {
      int32_t v = d.value;
      std::memcpy(own.data() + d.at, &v, 4);
    } else {
      int16_t v = static_cast<int16_t>(d.value);
      std::memcpy(own.data() + d.at, &v, 2);
    }
    // A vector of exactly the passed length makes a read past the end leave the allocation, where
    // a memory checker can report it.
    std::vector<char> exact(own.begin(), own.begin() + d.length);
    EXPECT_EQ(-1, SwapSectRecOut(exact.data(), d.length, kPlatformMac)) << d.name;

    // Inward: the same damage in a block of the other order.
    std::vector<char> mac = good;
    // The sound block is swapped first and damaged afterwards, because the outward pass would
    // refuse the damage. Swapping moves no field, so the same offsets apply, but the value must be
    // written in the other byte order.
    ASSERT_EQ(0, SwapSectRecOut(mac.data(), n, kPlatformMac));
    if (d.width == 4) {
      uint32_t v = __builtin_bswap32(static_cast<uint32_t>(d.value));
      std::memcpy(mac.data() + d.at, &v, 4);
    } else {
      uint16_t v = __builtin_bswap16(static_cast<uint16_t>(d.value));
      std::memcpy(mac.data() + d.at, &v, 2);
    }
    std::vector<char> exactMac(mac.begin(), mac.begin() + d.length);
    EXPECT_EQ(-1, SwapSectRecIn(exactMac.data(), d.length)) << d.name;
  }
}

}  // namespace

}  // namespace byte_order_heap_test
