/*
 * Builds line type records at literal byte offsets and checks the item sizes and sums of the
 * layout code against them. Since the offsets are written out here and not taken from the structs,
 * a shifted field shows up as a failure. Sums must be set before they can verify, and a record
 * whose items, count and longOffs disagree must fail at both steps. The last test computes the
 * sums of a byte-swapped record by hand and checks that they verify only in the swapped mode.
 */
#include "attributes/attr_layouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace attr_layouts_test {

namespace {

struct Item {
  int16_t type;
  int16_t params;
};

// A line type record with the given items laid out from 192, longOffs filled to match.
std::vector<char> LineType(const std::vector<Item>& items) {
  // The length is added up first so that the buffer is made once. For items {1, 2} and {5, 1} it
  // is 192 + 24 + 16 = 232.
  int32_t length = 192;
  for (const Item& it : items) length += 8 + 8 * it.params;
  std::vector<char> r(static_cast<size_t>(length), 0);
  std::memcpy(r.data(), &length, 4);
  std::memcpy(r.data() + 4, "dash", 4);
  const double scale = 100.0;
  std::memcpy(r.data() + 48, &scale, 8);
  const int16_t n = static_cast<int16_t>(items.size());
  std::memcpy(r.data() + 190, &n, 2);
  int32_t off = 192;
  for (const Item& it : items) {
    std::memcpy(r.data() + off + 4, &it.type, 2);
    std::memcpy(r.data() + off + 6, &it.params, 2);
    for (int p = 0; p < it.params; ++p) {
      const double v = 0.5 * (p + 1);
      std::memcpy(r.data() + off + 8 + 8 * p, &v, 8);
    }
    // Only types 0 to 23 have a slot. Type 24 would land on 76 + 96 = 172, where the record's own
    // sum is kept. When a type occurs twice, the later item's offset replaces the earlier one.
    if (it.type >= 0 && it.type < 24) std::memcpy(r.data() + 76 + 4 * it.type, &off, 4);
    off += 8 + 8 * it.params;
  }
  return r;
}

TEST(AttrLayouts, ByteTripleSum) {
  const unsigned char bytes[] = {0x01, 0x02, 0x03, 0xFF, 0x80};
  // The first three bytes count as one number, 0x010203 = 66051, while the two left over are added
  // singly as signed bytes, -1 and -128. Empty and null input both give -1.
  EXPECT_EQ(ByteTripleSum(bytes, 5), 66051 - 1 - 128);
  EXPECT_EQ(ByteTripleSum(bytes, 3), 66051);
  EXPECT_EQ(ByteTripleSum(bytes, 0), -1);
  EXPECT_EQ(ByteTripleSum(nullptr, 5), -1);
}

TEST(AttrLayouts, LineItemSizes) {
  const int16_t expect[24] = {0, 8, 8, 16, 16, 0, 24, 24, 0, 32, 0, 24, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int16_t t = 0; t < 24; ++t) EXPECT_EQ(LineItemSize(t), expect[t]) << t;
  EXPECT_EQ(LineItemSize(-1), 0);
}

TEST(AttrLayouts, LineTypeSumsVerifyOnlyConsistentRecords) {
  std::vector<char> good = LineType({{1, 2}, {5, 1}});
  ASSERT_TRUE(SetLineTypeSums(good.data()));
  EXPECT_TRUE(CheckLineTypeSums(good.data()));
  // Any changed byte inside an item or the summed fields is caught.
  for (size_t at : {size_t{48}, size_t{74}, size_t{200}, good.size() - 1}) {
    // The four places are the scale, the line flags, the first parameter of the first item and the
    // last byte of the record.
    std::vector<char> bad = good;
    bad[at] ^= 0x10;
    EXPECT_FALSE(CheckLineTypeSums(bad.data())) << "byte " << at;
  }

  struct Case {
    const char* what;
    std::vector<char> rec;
  };
  std::vector<char> typed24 = LineType({{1, 1}, {24, 1}});
  std::vector<char> noItems = LineType({});
  std::vector<char> strayOff = LineType({{5, 1}});
  const uint32_t stray = 192;
  std::memcpy(strayOff.data() + 76 + 4 * 7, &stray, 4);
  std::vector<char> pastEnd = LineType({{3, 4}});
  const int16_t many = 400;
  // 400 parameters would need 8 + 3200 bytes, while the whole record has 232.
  std::memcpy(pastEnd.data() + 192 + 6, &many, 2);
  std::vector<char> twice = LineType({{2, 1}, {2, 1}});
  const Case cases[] = {{"an item of type 24", typed24},
                        {"no items", noItems},
                        {"longOffs names an absent type", strayOff},
                        {"an item running past the record", pastEnd},
                        {"a type twice", twice}};
  for (const Case& c : cases) {
    // Works on a copy because setting the sums writes into the record.
    std::vector<char> r = c.rec;
    EXPECT_FALSE(SetLineTypeSums(r.data())) << c.what;
    EXPECT_FALSE(CheckLineTypeSums(r.data())) << c.what << ": never verifies";
  }
  std::vector<char> only5 = LineType({{5, 1}});
  EXPECT_TRUE(SetLineTypeSums(only5.data()));
}

TEST(AttrLayouts, LineTypeSumsOfARecordInTheOtherByteOrder) {
  std::vector<char> r = LineType({{1, 1}, {9, 4}});
  ASSERT_TRUE(SetLineTypeSums(r.data()));
  // What the other machine stores: every field in its order, the sums over its bytes.
  std::vector<char> other = r;
  auto Swap4 = [&](size_t at) { std::swap(other[at], other[at + 3]), std::swap(other[at + 1], other[at + 2]); };
  auto Swap2 = [&](size_t at) { std::swap(other[at], other[at + 1]); };
  // Only the fields that steer the walk through the record are reversed: length, offsets, count,
  // and each item's type and parameter number. The sums run over bytes, so the doubles can stay as
  // they are.
  Swap4(0);
  for (int t = 0; t < 24; ++t) Swap4(76 + 4 * t);
  Swap2(190);
  Swap2(192 + 4);
  Swap2(192 + 6);
  Swap2(208 + 4);
  Swap2(208 + 6);
  std::vector<char> probe = other;
  // Recompute the sums as the other machine would: over its bytes, stored in its order.
  int32_t off = 192;
  for (int k = 0; k < 2; ++k) {
    int16_t params;
    std::memcpy(&params, r.data() + off + 6, 2);
    // An item's sum lies inside the bytes it covers, so it is zeroed before summing.
    std::memset(probe.data() + off, 0, 4);
    const uint32_t s = static_cast<uint32_t>(~ByteTripleSum(probe.data() + off, 8 + 8 * params));
    const uint32_t sw = __builtin_bswap32(s);
    std::memcpy(probe.data() + off, &sw, 4);
    off += 8 + 8 * params;
  }
  std::memset(probe.data() + 172, 0, 4);
  // This covers bytes 48 to 191, which takes in the sum at 172 but no item. -1 - x is the same as
  // the ~x used for the items.
  const uint32_t rs = __builtin_bswap32(static_cast<uint32_t>(-1 - ByteTripleSum(probe.data() + 48, 144)));
  std::memcpy(probe.data() + 172, &rs, 4);
  EXPECT_TRUE(LineTypeSums(probe.data(), kLineSumsCheckSwapped));
  EXPECT_FALSE(LineTypeSums(r.data(), kLineSumsCheckSwapped));
  // Byte 220 lies in the first double of the second item.
  probe[220] ^= 1;
  EXPECT_FALSE(LineTypeSums(probe.data(), kLineSumsCheckSwapped));
}

}  // namespace

}  // namespace attr_layouts_test
