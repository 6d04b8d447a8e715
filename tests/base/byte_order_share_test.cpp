/*
 * Checks the in-place conversion of big-endian share data to host byte order, for reservation
 * records of variable length, fixed-size member and share records, and a platform header. The
 * tests build records field by field with PutBE, run one swap routine and read the fields back
 * with Get at the same offsets. Font scripts are set up beforehand because some texts are also
 * translated from Macintosh to Windows characters.
 */
#include "base/byte_order_share.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_pages.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace byte_order_share_test {

namespace {

// Copies the value's host bytes in reverse, which gives big-endian order on a little-endian host:
// int16 5 is stored as 00 05. The target needs no alignment.
template <typename T>
void PutBE(char* p, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof v);
  for (size_t i = 0; i < sizeof(T); i++) p[i] = static_cast<char>(b[sizeof(T) - 1 - i]);
}

template <typename T>
T Get(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

class ShareSwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tb::noErr, tb::OpenProgramResFiles());
    InitFontScripts();
  }
  void TearDown() override {
    for (tb::Handle h : handles_) tb::DisposeHandle(h);
  }
  // The fixture owns the handle from here on; a test that disposed of it too would free it twice
  // in TearDown.
  tb::Handle Hold(const std::vector<char>& bytes) {
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    handles_.push_back(h);
    return h;
  }
  std::vector<tb::Handle> handles_;

  // A reservation record in big-endian order with one Coord and two int32 entries in the first
  // int32 array.
  static std::vector<char> ReserveRec() {
    // 96 fixed bytes, one 16-byte Coord and two 4-byte entries make 120. Count and offset pairs
    // start at 56; the Coord sits at 96 and the int32 entries at 112, right behind it.
    std::vector<char> r(96 + 16 + 8, 0);
    PutBE<uint32_t>(r.data(), tb::FourCC("RSRV"));
    PutBE<int16_t>(r.data() + 4, -2);
    PutBE<int32_t>(r.data() + 8, static_cast<int32_t>(r.size()));
    PutBE<double>(r.data() + 16, 1.5);
    PutBE<double>(r.data() + 48, -7.0);
    PutBE<int32_t>(r.data() + 56, 1);
    PutBE<int32_t>(r.data() + 60, 96);
    PutBE<int32_t>(r.data() + 64, 2);
    PutBE<int32_t>(r.data() + 68, 112);
    PutBE<double>(r.data() + 96, 3.0);
    PutBE<double>(r.data() + 104, 4.0);
    PutBE<int32_t>(r.data() + 112, 10);
    PutBE<int32_t>(r.data() + 116, -11);
    return r;
  }
};

TEST_F(ShareSwapTest, ReservationsAreWalkedByTheirLengths) {
  std::vector<char> bytes = ReserveRec();
  std::vector<char> second = ReserveRec();
  bytes.insert(bytes.end(), second.begin(), second.end());
  tb::Handle h = Hold(bytes);
  ASSERT_EQ(0, SwapReserveRecs(h));
  // The second record is found only if the walk steps by the first one's converted length, 120.
  for (int k = 0; k < 2; k++) {
    const char* r = *h + 120 * k;
    EXPECT_EQ(tb::FourCC("RSRV"), Get<uint32_t>(r));
    EXPECT_EQ(-2, Get<int16_t>(r + 4));
    EXPECT_EQ(120, Get<int32_t>(r + 8));
    EXPECT_EQ(1.5, Get<double>(r + 16));
    EXPECT_EQ(-7.0, Get<double>(r + 48));
    EXPECT_EQ(4.0, Get<double>(r + 104));
    EXPECT_EQ(10, Get<int32_t>(r + 112));
    EXPECT_EQ(-11, Get<int32_t>(r + 116));
  }
}

TEST_F(ShareSwapTest, DamagedReservationsAreRefused) {
  struct Damage {
    const char* name;
    int at;
    int32_t value;
  };
  const Damage cases[] = {
      {"length 0", 8, 0},           {"length below the fixed part", 8, 40},
      {"length beyond the handle", 8, 121}, {"negative count", 64, -1},
      {"array beyond the record", 64, 3},   {"negative offset", 60, -8},
      {"coords beyond the record", 56, 2},  {"offset beyond the record", 92, 200},
      // An array over the counts and offsets of the later ones would swap them back after they
      // were checked, and the swap of those arrays would then run anywhere.
      {"array inside the fixed part", 68, 72}, {"array over the head", 68, 0},
  };
  // Two of the numbers: 3 int32 entries at 112 end at 124 and 2 Coords at 96 end at 128, both past
  // the record's 120 bytes.
  for (const Damage& d : cases) {
    std::vector<char> bytes = ReserveRec();
    // The array whose offset is at 92 is empty in the base record, and an empty one may name any
    // offset, so it needs a count of 1 for the bad offset to matter.
    if (d.at == 92) PutBE<int32_t>(bytes.data() + 88, 1);
    PutBE<int32_t>(bytes.data() + d.at, d.value);
    tb::Handle h = Hold(bytes);
    EXPECT_EQ(-1, SwapReserveRecs(h)) << d.name;
  }
  // A tail too short for a record.
  std::vector<char> bytes = ReserveRec();
  bytes.resize(bytes.size() + 20);
  EXPECT_EQ(-1, SwapReserveRecs(Hold(bytes)));
  // An empty array may name any offset.
  bytes = ReserveRec();
  PutBE<int32_t>(bytes.data() + 72, 0);
  PutBE<int32_t>(bytes.data() + 76, 8);
  EXPECT_EQ(0, SwapReserveRecs(Hold(bytes)));
  // An empty handle has nothing to convert.
  EXPECT_EQ(0, SwapReserveRecs(Hold({})));
}

TEST_F(ShareSwapTest, MembersAndShareRecords) {
  std::vector<char> m(108 * 2 + 10, 0);  // two records and a tail that is not a record
  PutBE<int16_t>(m.data() + 4, 5);
  std::strcpy(m.data() + 8, "M\x8E");
  // 2082844800 is the number of seconds from 1904 to 1970, so this time must come out as 30. The
  // zero time at 64 must stay 0.
  PutBE<uint32_t>(m.data() + 60, 2082844800u + 30);
  PutBE<int16_t>(m.data() + 108 + 84, -9);
  m[216] = 0x12;
  tb::Handle h = Hold(m);
  SwapMemberRecs(h);
  EXPECT_EQ(5, Get<int16_t>(*h + 4));
  EXPECT_STREQ("M\xE9", *h + 8);
  EXPECT_EQ(30u, Get<uint32_t>(*h + 60));
  EXPECT_EQ(0u, Get<uint32_t>(*h + 64));
  EXPECT_EQ(-9, Get<int16_t>(*h + 108 + 84));
  EXPECT_EQ(0x12, (*h)[216]);

  std::vector<char> s(64, 0);
  PutBE<int16_t>(s.data() + 10, 3);
  PutBE<uint32_t>(s.data() + 24, 2082844800u + 1);
  s[8] = 1;
  tb::Handle h64 = Hold(s);
  SwapShareRecs64(h64);
  EXPECT_EQ(3, Get<int16_t>(*h64 + 10));
  EXPECT_EQ(1u, Get<uint32_t>(*h64 + 24));
  EXPECT_EQ(1, (*h64)[8]);

  std::vector<char> info(96, 0);
  PutBE<uint32_t>(info.data() + 48 + 24, 99);
  PutBE<uint32_t>(info.data() + 88, 2082844800u + 2);
  info[0] = 'x';
  SwapShareInfoRec(info.data());
  EXPECT_EQ(99u, Get<uint32_t>(info.data() + 72));
  EXPECT_EQ(2u, Get<uint32_t>(info.data() + 88));
  EXPECT_EQ('x', info[0]);
}

TEST_F(ShareSwapTest, PlatformHeaderByWriter) {
  char h[256] = {};
  PutBE<int16_t>(h, kPlatformWin);
  PutBE<int32_t>(h + 84, 5);
  PutBE<int16_t>(h + 88, 4);
  std::strcpy(h + 16, "N\x8E");
  PutBE<int32_t>(h + 196, 8);
  SwapPlatformHdr(h);
  EXPECT_EQ(kPlatformWin, Get<int16_t>(h));
  EXPECT_EQ(5, Get<int32_t>(h + 84));
  EXPECT_EQ(-1, Get<int16_t>(h + 88));  // a positive value becomes -1
  EXPECT_STREQ("N\xE9", h + 16);
  EXPECT_EQ(8, Get<int32_t>(h + 196));

  // With the Macintosh as writer the rules turn round: the 5 at 84 is dropped, while the positive
  // 7 at 88 is kept.
  char m[256] = {};
  PutBE<int16_t>(m, kPlatformMac);
  PutBE<int32_t>(m + 84, 5);
  PutBE<int16_t>(m + 88, 7);
  SwapPlatformHdr(m);
  EXPECT_EQ(0, Get<int32_t>(m + 84));  // cleared
  EXPECT_EQ(7, Get<int16_t>(m + 88));
}

}  // namespace

}  // namespace byte_order_share_test
