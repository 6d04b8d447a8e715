/*
 * Builds attribute records in the native layout, reverses the bytes of chosen fields to imitate
 * the other machine, and hands the block to SwapAttrRecs. Rec lays down the head, Pen and
 * LayerComb add a body, and OtherPen and OtherLayerComb turn a copy round, so the native original
 * stays at hand as the expected result. The well-formed blocks are compared with that original,
 * and the damaged ones are checked for the error code. The offsets are written out by hand and
 * must agree with the record layouts.
 */
#include "attributes/attr_swap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "attributes/attr_layouts.h"
#include "base/code_pages.h"

namespace attr_swap_test {

namespace {

// A record as the other machine writes it: built natively, then the listed fields (offset, width)
// reversed. The head's fields are always in the list.
struct Field {
  int32_t off;
  int32_t width;
};

// Works in place: a field {0, 4} exchanges bytes 0 and 3, then 1 and 2. A second pass over the
// same field would undo the first, so a field may be named once over all the calls for a record.
// Nothing checks that off + width lies inside r.
void Reverse(std::vector<char>& r, const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    for (int32_t i = 0; i < f.width / 2; ++i) std::swap(r[f.off + i], r[f.off + f.width - 1 - i]);
  }
}

// The name at bytes 4 to 35 is missing from the list because single characters have no byte order.
const std::vector<Field> kHead = {{0, 4}, {36, 2}, {38, 2}, {40, 4}, {44, 2}, {46, 2}};

// The name is copied without its terminator; the zeroed buffer supplies it, as long as the name
// has at most 31 characters before the index at 36. The length has to cover at least the 40 bytes
// written here.
std::vector<char> Rec(int32_t length, const char* name, int16_t index) {
  std::vector<char> r(static_cast<size_t>(length), 0);
  std::memcpy(r.data(), &length, 4);
  std::memcpy(r.data() + 4, name, std::strlen(name));
  std::memcpy(r.data() + 36, &index, 2);
  // The two bytes differ, so a swap that missed this field would read 0x0201 and be noticed.
  const uint16_t flags = 0x0102;
  std::memcpy(r.data() + 38, &flags, 2);
  return r;
}

std::vector<char> Join(const std::vector<std::vector<char>>& recs) {
  std::vector<char> all;
  for (const auto& r : recs) all.insert(all.end(), r.begin(), r.end());
  return all;
}

// The first character lands in the highest byte, so "PEN2" gives 0x50454E32. Going through uint8_t
// first keeps a character above 0x7F from spreading sign bits over the others.
constexpr uint32_t Tag(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

std::vector<char> Pen(const char* name, int16_t index, float width) {
  std::vector<char> r = Rec(64, name, index);
  std::memcpy(r.data() + 48, &width, 4);
  const uint16_t rgb[3] = {0x1234, 0x5678, 0x9ABC};
  std::memcpy(r.data() + 52, rgb, 6);
  const int16_t res = 77;
  std::memcpy(r.data() + 62, &res, 2);
  return r;
}

// The record comes by value, which leaves the caller's native one untouched. The time must go in
// before kHead is reversed, or it would stay in native order.
std::vector<char> OtherPen(std::vector<char> r, uint32_t macTime) {
  std::memcpy(r.data() + 40, &macTime, 4);
  Reverse(r, kHead);
  Reverse(r, {{48, 4}, {52, 2}, {54, 2}, {56, 2}, {58, 2}, {60, 2}, {62, 2}});
  return r;
}

// Two entries make 56 + 8 * 2 = 72 bytes, with the second pair at 64 and 66.
std::vector<char> LayerComb(const char* name, int16_t index, const std::vector<std::pair<int16_t, int16_t>>& e) {
  std::vector<char> r = Rec(56 + 8 * static_cast<int32_t>(e.size()), name, index);
  const int16_t n = static_cast<int16_t>(e.size());
  std::memcpy(r.data() + 48, &n, 2);
  for (size_t i = 0; i < e.size(); ++i) {
    std::memcpy(r.data() + 56 + 8 * i, &e[i].first, 2);
    std::memcpy(r.data() + 58 + 8 * i, &e[i].second, 2);
  }
  return r;
}

std::vector<char> OtherLayerComb(std::vector<char> r) {
  // The count has to be read before the reversal: afterwards a count of 2 would read as 512 and
  // the loop would run far past the record.
  int16_t n;
  std::memcpy(&n, r.data() + 48, 2);
  Reverse(r, kHead);
  Reverse(r, {{48, 2}, {50, 2}, {52, 4}});
  for (int i = 0; i < n; ++i) Reverse(r, {{56 + 8 * i, 2}, {58 + 8 * i, 2}, {60 + 8 * i, 4}});
  return r;
}

// Texts of the file go through the current character table; the file here is in the system's own
// character set.
class AttrSwapTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildCharTable(GetSystemScript(), GetSysPlatform(), const_cast<CharTable*>(GetCurrentCharTable()));
  }
};

TEST_F(AttrSwapTexts, PensComeBackAsWrittenWithTheirTimeAndChecksum) {
  std::vector<char> a = Pen("fine", 1, 0.18f), b = Pen("bold", 2, 0.7f);
  const uint32_t t = 1000000;
  const uint32_t mac = t + 2082844800u;  // reversed with the head
  std::vector<char> other = Join({OtherPen(a, mac), OtherPen(b, 0)});
  ASSERT_EQ(SwapAttrRecs(kAttrPen, Tag("PEN2"), static_cast<int32_t>(other.size()), other.data()), 0);
  uint32_t time;
  std::memcpy(&time, other.data() + 40, 4);
  EXPECT_EQ(time, t);
  std::memcpy(&time, other.data() + 64 + 40, 4);
  EXPECT_EQ(time, 0u) << "no time stays no time";
  for (int i = 0; i < 2; ++i) {
    const char* r = other.data() + 64 * i;
    const std::vector<char>& want = i == 0 ? a : b;
    // Bytes 40 to 47 are left out of both comparisons: the first pen's time now differs from the
    // zero in want, and the head's end is left to the checksum test.
    EXPECT_EQ(std::memcmp(r + 48, want.data() + 48, 16), 0) << "pen " << i;
    EXPECT_EQ(std::memcmp(r, want.data(), 40), 0) << "pen " << i;
    EXPECT_TRUE(CheckAttrChecksum(r));
  }
}

TEST_F(AttrSwapTexts, LayerCombinationsRoundTrip) {
  std::vector<char> a = LayerComb("plan", 1, {{1, 3}, {4, 0}});
  std::vector<char> b = LayerComb("none", 3, {});
  std::vector<char> other = Join({OtherLayerComb(a), OtherLayerComb(b)});
  ASSERT_EQ(SwapAttrRecs(kAttrLayerComb, Tag("LCO2"), static_cast<int32_t>(other.size()), other.data()), 0);
  EXPECT_EQ(std::memcmp(other.data() + 48, a.data() + 48, a.size() - 48), 0);
  // The second record starts at 72, so this compares its index and flags at 108 to 111.
  EXPECT_EQ(std::memcmp(other.data() + a.size() + 36, b.data() + 36, 4), 0);
}

TEST(AttrSwap, DamagedBlocksAreRefused) {
  auto OtherLayer = [](int32_t length) {
    std::vector<char> r = Rec(48, "L", 1);
    std::memcpy(r.data(), &length, 4);
    Reverse(r, kHead);
    return r;
  };
  std::vector<char> fill = Rec(80, "F", 1);
  Reverse(fill, kHead);
  std::vector<char> dim156 = Rec(160, "D", 1);
  const int32_t l156 = 156;
  std::memcpy(dim156.data(), &l156, 4);
  Reverse(dim156, kHead);
  // The record has 64 bytes, room for one entry, while a count of 9 would need 56 + 72 = 128.
  std::vector<char> combTooMany = LayerComb("c", 1, {{1, 1}});
  const int16_t many = 9;
  std::memcpy(combTooMany.data() + 48, &many, 2);
  Reverse(combTooMany, kHead);
  Reverse(combTooMany, {{48, 2}});
  std::vector<char> fillLong = Rec(80, "F", 1);
  const int32_t l200 = 200;
  std::memcpy(fillLong.data(), &l200, 4);
  Reverse(fillLong, kHead);
  std::vector<char> hatch = Rec(112, "H", 1);
  const int16_t one = 1, parts = 3;
  std::memcpy(hatch.data() + 72, &one, 2);
  std::memcpy(hatch.data() + 80 + 24, &parts, 2);
  Reverse(hatch, kHead);
  Reverse(hatch, {{72, 2}, {80 + 24, 2}});
  std::vector<char> lineType = Rec(192, "T", 1);
  Reverse(lineType, kHead);

  struct Case {
    const char* what;
    AttrKind kind;
    uint32_t tag;
    std::vector<char> block;
    int16_t err;
  };
  const Case cases[] = {
      {"bad kind", 11, Tag("LAY2"), {}, kAttrBadKind},
      {"tag of another kind", kAttrLayer, Tag("PEN2"), {}, kAttrBadTag},
      {"second layer's length reads 40", kAttrLayer, Tag("LAY2"), Join({OtherLayer(48), OtherLayer(40)}),
       kAttrBadFixedLen},
      {"layers block not a multiple of 48", kAttrLayer, Tag("LAY2"), Join({OtherLayer(48), std::vector<char>(8)}),
       kAttrBadLength},
      {"fills followed by 10 stray bytes", kAttrFill, Tag("FIL2"), Join({fill, std::vector<char>(10)}),
       kAttrBadRecord},
      {"dimension standard of 156", kAttrDimStandard, Tag("STN2"), dim156, kAttrBadFixedLen},
      {"layer combination with more entries than bytes", kAttrLayerComb, Tag("LCO2"), combTooMany,
       kAttrBadRecord},
      {"fill longer than the block", kAttrFill, Tag("FIL2"), fillLong, kAttrBadLength},
      {"hatch line past the record", kAttrFill, Tag("FIL2"), hatch, kAttrBadRecord},
      {"line type with unverifiable sums", kAttrLineType, Tag("LIN2"), lineType, kAttrBadRecord},
  };
  // The swap works in place, so a copy is passed. The first two cases have empty blocks: kind and
  // tag must be refused even where there is nothing to swap.
  for (const Case& c : cases) {
    std::vector<char> b = c.block;
    EXPECT_EQ(SwapAttrRecs(c.kind, c.tag, static_cast<int32_t>(b.size()), b.data()), c.err) << c.what;
  }
  // The dimension standard's first length is checked before anything is swapped.
  std::vector<char> b = dim156;
  SwapAttrRecs(kAttrDimStandard, Tag("STN2"), static_cast<int32_t>(b.size()), b.data());
  EXPECT_EQ(b, dim156);
}

TEST(AttrSwap, EmptyBlockIsFine) {
  EXPECT_EQ(SwapAttrRecs(kAttrRoomCat, Tag("RMC2"), 0, nullptr), 0);
}

}  // namespace

}  // namespace attr_swap_test
