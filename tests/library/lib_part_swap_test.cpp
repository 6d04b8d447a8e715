#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "library/lib_part_file.h"
#include "library/lib_part_swap.h"

namespace lib_part_swap_test {

namespace {

using Bytes = std::vector<char>;

void Put16(Bytes* b, size_t at, int16_t v) { std::memcpy(b->data() + at, &v, 2); }
void Put32(Bytes* b, size_t at, int32_t v) { std::memcpy(b->data() + at, &v, 4); }
void Ascii(Bytes* b, size_t at, size_t n) { std::memset(b->data() + at, 'a', n); }

Bytes Random(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (char& c : b) c = static_cast<char>(gen() & 0xFF);
  return b;
}

// Version-5 symbol data in the program's order: one record in each of lists 1 to 3, two points,
// no texts and two polygons (3 points and 2 + 1 ends each).
Bytes OldSymbolV5() {
  const int32_t polyLen = 68 + 8 * 3 + 2 * 3 + 2;  // rounded to an even length
  const int32_t list2 = 28, list3 = list2 + 24, list4 = list3 + 36, list5 = list4 + 16, list6 = list5;
  Bytes b = Random(48 + list6 + 2 * polyLen, 5);
  const int16_t counts[6] = {1, 1, 1, 2, 0, 2};
  for (int i = 0; i < 6; ++i) Put16(&b, 2 * i, counts[i]);
  const int32_t offsets[5] = {list2, list3, list4, list5, list6};
  for (int i = 0; i < 5; ++i) Put32(&b, 28 + 4 * i, offsets[i]);
  Ascii(&b, 48 + 20, 8);
  Ascii(&b, 48 + list2 + 16, 8);
  Ascii(&b, 48 + list3 + 28, 8);
  for (int p = 0; p < 2; ++p) {
    const size_t r = 48 + list6 + static_cast<size_t>(p) * polyLen;
    Put32(&b, r, polyLen);
    Put16(&b, r + 16, 2);  // n + 1 = 3 points
    Put16(&b, r + 18, 2);  // m + 1 = 3 ends
    Ascii(&b, r + 44, 8);
    Put32(&b, r + 56, 8 * 3);
  }
  return b;
}

TEST(LibPartSwap, OldSymbolDataGoesToTheOtherOrderAndBackExceptThePolygonsClearedWord) {
  const Bytes own = OldSymbolV5();
  Bytes b = own;
  ASSERT_EQ(Swap2DDRv5to9(b.data(), static_cast<int32_t>(b.size()), 5, kLibMacOrder), 0);
  EXPECT_NE(b, own);
  // The counts now read big-endian.
  int16_t list6 = 0;
  std::memcpy(&list6, b.data() + 10, 2);
  SwapShort(&list6);
  EXPECT_EQ(list6, 2);
  ASSERT_EQ(Swap2DDRv5to9(b.data(), static_cast<int32_t>(b.size()), 5, kLibOwnOrder), 0);
  Bytes expect = own;
  const int32_t polyLen = 68 + 8 * 3 + 2 * 3 + 2;
  for (int p = 0; p < 2; ++p) Put16(&expect, 48 + 28 + 24 + 36 + 16 + static_cast<size_t>(p) * polyLen + 20, 0);
  EXPECT_EQ(b, expect);
  EXPECT_EQ(Swap2DDRv5to9(b.data(), 47, 5, kLibMacOrder), -1);
  EXPECT_EQ(Swap2DDRv5to9(b.data(), static_cast<int32_t>(b.size()), 6, kLibMacOrder), -1);
}

// A stream of records of versions 11 and 12: (kind, length) each, in the program's order.
Bytes Stream(const std::vector<std::pair<uint8_t, int32_t>>& recs) {
  Bytes b;
  for (const auto& [kind, length] : recs) {
    Bytes r = Random(static_cast<size_t>(length), static_cast<unsigned>(b.size()));
    Put32(&r, 0, length);
    r[4] = static_cast<char>(kind);
    if (kind == 6) {
      Put16(&r, 10, 1);  // 2 points
      Put16(&r, 12, 1);  // 2 ends
      Put32(&r, 32, 56);
      Put32(&r, 40, 72);
    }
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

TEST(LibPartSwap, StreamRecordsAreConvertedByKindUpToTheEndRecord) {
  const Bytes own = Stream({{6, 80}, {8, 24}, {6, 80}, {0, 8}});
  Bytes b = own;
  ASSERT_EQ(Swap2DDRv11(b.data(), static_cast<int32_t>(b.size()), kLibMacOrder), 0);
  // The record of kind 8: only its length changed.
  EXPECT_EQ(std::memcmp(b.data() + 80 + 4, own.data() + 80 + 4, 20), 0);
  int32_t len8 = 0;
  std::memcpy(&len8, b.data() + 80, 4);
  SwapLong(&len8);
  EXPECT_EQ(len8, 24);
  // Both polygons were converted (their points' bytes changed) and come back.
  EXPECT_NE(std::memcmp(b.data() + 56, own.data() + 56, 8), 0);
  EXPECT_NE(std::memcmp(b.data() + 104 + 56, own.data() + 104 + 56, 8), 0);
  ASSERT_EQ(Swap2DDRv11(b.data(), static_cast<int32_t>(b.size()), kLibOwnOrder), 0);
  Bytes expect = own;
  Put16(&expect, 14, 0);
  Put16(&expect, 104 + 14, 0);
  EXPECT_EQ(b, expect);
  // An end record first is converted and ends the walk.
  Bytes endFirst = Stream({{0, 8}, {3, 32}, {3, 40}});
  const Bytes before = endFirst;
  ASSERT_EQ(Swap2DDRv11(endFirst.data(), static_cast<int32_t>(endFirst.size()), kLibMacOrder), 0);
  EXPECT_EQ(std::memcmp(endFirst.data() + 8, before.data() + 8, before.size() - 8), 0);
  // A length below 1 fails.
  Bytes bad = Stream({{3, 80}});
  Put32(&bad, 0, 0);
  EXPECT_EQ(Swap2DDRv11(bad.data(), static_cast<int32_t>(bad.size()), kLibMacOrder), -1);
  EXPECT_EQ(Swap2DDRv11(bad.data(), 75, kLibMacOrder), -1);
}

TEST(LibPartSwap, OldParameterDataConvertAndBadBlocksAreDropped) {
  // Version 12: two records, then a block of 3 items.
  const int32_t blockAt = 64 + 2 * 48;
  Bytes own = Random(static_cast<size_t>(blockAt + 2 + 3 * 10), 12);
  Put16(&own, 0, 2);
  Put32(&own, 16, blockAt);
  Put32(&own, 20, 2 + 3 * 10);
  for (int k = 0; k < 2; ++k) {
    std::memset(own.data() + 64 + 48 * k + 4, 0, 36);
    std::memcpy(own.data() + 64 + 48 * k + 4, "width", 5);
  }
  Put16(&own, static_cast<size_t>(blockAt), 3);
  Bytes b = own;
  ASSERT_EQ(SwapPARDv12(b.data(), static_cast<int32_t>(b.size()), kLibMacOrder), 0);
  ASSERT_EQ(SwapPARDv12(b.data(), static_cast<int32_t>(b.size()), kLibOwnOrder), 0);
  EXPECT_EQ(b, own);
  // A block shorter than its count asks is dropped.
  Bytes shortBlock = own;
  Put32(&shortBlock, 20, 20);
  ASSERT_EQ(SwapPARDv12(shortBlock.data(), static_cast<int32_t>(shortBlock.size()), kLibMacOrder), 0);
  int32_t at = -1;
  std::memcpy(&at, shortBlock.data() + 16, 4);
  EXPECT_EQ(at, 0);
  // Fewer bytes than the records need.
  EXPECT_EQ(SwapPARDv12(own.data(), 64 + 48, kLibMacOrder), -1);
  Bytes v11(32 + 44, 0);
  Put16(&v11, 0, 1);
  EXPECT_EQ(SwapPARDv11(v11.data(), static_cast<int32_t>(v11.size()), kLibMacOrder), 0);
  EXPECT_EQ(SwapPARDv11(v11.data(), 31, kLibMacOrder), -1);
  Bytes v5(24 + 38, 0);
  Put16(&v5, 0, 2);
  EXPECT_EQ(SwapPARDv5to9(v5.data(), static_cast<int32_t>(v5.size()), kLibMacOrder), -1);
  EXPECT_EQ(ConvertOldLibSect(kSectPARD, v11.data(), static_cast<int32_t>(v11.size()), 10, kLibMacOrder), -1);
}

}  // namespace

}  // namespace lib_part_swap_test
