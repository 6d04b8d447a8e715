// The record heap's look-up structures against plain searches over the same contents.
#include "database/record_heap_maps.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace record_heap_maps_test {

namespace {

// Random inserts, erases and size changes over keys spread across many pages (the tree is rebuilt
// as keys reach new pages); every query answers as a search of all blocks would.
TEST(FreeBlockMap, AnswersAsASearchOfEveryBlock) {
  std::mt19937 rng(7);
  FreeBlockMap map;
  std::map<int32_t, int32_t> plain;
  auto query = [&](int32_t need) {
    int32_t best = 0;
    for (const auto& [key, size] : plain) {
      if (size >= need) best = key;
    }
    return best;
  };
  for (int step = 0; step < 20000; ++step) {
    const int32_t key = 8 * static_cast<int32_t>(1 + rng() % (step < 10000 ? 4000 : 40000));
    const int32_t size = 8 * static_cast<int32_t>(1 + rng() % 100);
    switch (rng() % 4) {
      case 0:
      case 1:
        if (plain.count(key) == 0) {
          map.Insert(key, size);
          plain[key] = size;
        }
        break;
      case 2:
        map.Erase(key);
        plain.erase(key);
        break;
      default:
        if (plain.count(key) != 0) {
          map.SetSize(key, size);
          plain[key] = size;
        }
        break;
    }
    ASSERT_EQ(map.SizeAt(key), plain.count(key) != 0 ? plain[key] : 0);
    const int32_t need = 8 * static_cast<int32_t>(1 + rng() % 100);
    ASSERT_EQ(map.LargestKeyFitting(need), query(need)) << "step " << step << " need " << need;
  }
  std::vector<std::pair<int32_t, int32_t>> all;
  map.Collect(&all);
  EXPECT_EQ(all.size(), plain.size());
  map.Clear();
  EXPECT_EQ(map.LargestKeyFitting(8), 0);
}

TEST(FreeEntryBits, FindsTheFirstFreeEntryOfARange) {
  std::mt19937 rng(11);
  FreeEntryBits bits;
  std::vector<bool> plain;
  auto resize = [&](int32_t n) {
    bits.Resize(n);
    plain.resize(static_cast<size_t>(n), false);
  };
  bits.Reset(0);
  for (int step = 0; step < 20000; ++step) {
    if (step % 500 == 0) resize(static_cast<int32_t>(1 + rng() % 9000));  // grows and shrinks
    const int32_t n = bits.Size();
    const int32_t i = static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
    // Mostly used entries, so that the search has long runs to skip.
    const bool isFree = rng() % 8 == 0;
    bits.Set(i, isFree);
    plain[static_cast<size_t>(i)] = isFree;
    const int32_t from = static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
    const int32_t to = from + static_cast<int32_t>(rng() % 5000);
    int32_t want = -1;
    for (int32_t k = from; k <= to && k < n; ++k) {
      if (plain[static_cast<size_t>(k)]) {
        want = k;
        break;
      }
    }
    ASSERT_EQ(bits.FirstFree(from, to), want) << "step " << step;
  }
  EXPECT_EQ(bits.FirstFree(5, 2), -1);
}

}  // namespace

}  // namespace record_heap_maps_test
