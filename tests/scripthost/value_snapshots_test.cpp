// Snapshots of the globals and parameter values a placed part's script read: what goes in comes back,
// slots of released snapshots are reused without overrunning them, and compaction keeps every live
// snapshot's values.
#include "scripthost/value_snapshots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/memory_blocks.h"

namespace value_snapshots_test {

namespace {

// A parameter list of n records of 40 bytes, each with its value first + k at byte 8.
tb::Handle Params(int32_t n, double first) {
  tb::Handle h = NewHdlClear(n * 40);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t len = 40;
    const double v = first + k;
    std::memcpy(*h + k * 40, &len, 4);
    std::memcpy(*h + k * 40 + 8, &v, 8);
  }
  return h;
}

struct Globals {
  double v[kSnapshotGlobals];
};

Globals Numbered(double base) {
  Globals g{};
  for (int32_t i = 0; i < kSnapshotGlobals; ++i) g.v[i] = base + i;
  return g;
}

struct Read {
  int16_t r = 0;
  int16_t keyA = 0, keyB = 0;
  uint32_t maskA = 0, maskB = 0;
  Globals g{};
  std::vector<double> params;
};

Read Get(int32_t number) {
  Read out;
  for (double& x : out.g.v) x = -7;
  tb::Handle extra = nullptr;
  out.r = GetValueSnapshot(&out.keyA, &out.keyB, &out.maskA, &out.maskB, &extra, out.g.v, number);
  if (extra != nullptr) {
    const int32_t n = GetHdlSize(extra) / 8;
    out.params.resize(static_cast<size_t>(n));
    if (n > 0) std::memcpy(out.params.data(), *extra, static_cast<size_t>(n) * 8);
    DisposeHdl(extra);
  }
  return out;
}

class ValueSnapshots : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitValueSnapshots(), 0); }
  void TearDown() override { DisposeValueSnapshots(); }
};

TEST_F(ValueSnapshots, MaskedGlobalsAndParametersComeBackAndTheRestIsZero) {
  const Globals g = Numbered(100);
  tb::Handle p = Params(3, 5.5);
  const uint32_t maskA = (1u << 0) | (1u << 17), maskB = (1u << 0) | (1u << 25);
  const int32_t n = AddValueSnapshot(4, -2, maskA, maskB, p, g.v);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(GetSnapshotStoreCount(), 4 + 3);
  const Read r = Get(n);
  ASSERT_EQ(r.r, 0);
  EXPECT_EQ(r.keyA, 4);
  EXPECT_EQ(r.keyB, -2);
  EXPECT_EQ(r.maskA, maskA);
  EXPECT_EQ(r.maskB, maskB);
  for (int32_t i = 0; i < kSnapshotGlobals; ++i) {
    double want = 0;
    if (i == 0 || i == 17 || i == 26 || i == 51) want = 100 + i;
    if (i >= 18 && i <= 25) want = -7;  // not part of a snapshot: left as it was
    EXPECT_EQ(r.g.v[i], want) << i;
  }
  EXPECT_EQ(r.params, (std::vector<double>{5.5, 6.5, 7.5}));
  DisposeHdl(p);
}

TEST_F(ValueSnapshots, EmptyMasksAndNoParametersMakeASnapshotOfNoValues) {
  const Globals g = Numbered(1);
  const int32_t n = AddValueSnapshot(0, 0, 0, 0, nullptr, g.v);
  ASSERT_GT(n, 0);
  EXPECT_EQ(GetSnapshotStoreCount(), 0);
  const Read r = Get(n);
  ASSERT_EQ(r.r, 0);
  EXPECT_TRUE(r.params.empty());
  EXPECT_EQ(r.g.v[3], 0);
  // Mask bits beyond the used ones are not kept.
  const int32_t m = AddValueSnapshot(0, 0, 0xFFFC0000u, 0xFC000000u, nullptr, g.v);
  EXPECT_EQ(GetSnapshotStoreCount(), 0);
  EXPECT_EQ(Get(m).maskA, 0u);
}

TEST_F(ValueSnapshots, AtMost64ParametersAndOnlyWholeRecordsAreTaken) {
  const Globals g = Numbered(0);
  tb::Handle p = Params(70, 1);
  const int32_t n = AddValueSnapshot(0, 0, 0, 0, p, g.v);
  const Read r = Get(n);
  ASSERT_EQ(r.params.size(), 64u);
  EXPECT_EQ(r.params.back(), 64);
  DisposeHdl(p);
  // A record whose length runs past the handle, or is too short for its value, ends the list.
  struct Case {
    int32_t secondLen;
    size_t want;
  };
  for (const Case c : {Case{81, 1u}, Case{0, 1u}, Case{-40, 1u}, Case{12, 1u}, Case{40, 3u}}) {
    tb::Handle q = Params(3, 1);
    std::memcpy(*q + 40, &c.secondLen, 4);
    const Read rq = Get(AddValueSnapshot(0, 0, 0, 0, q, g.v));
    EXPECT_EQ(rq.params.size(), c.want) << c.secondLen;
    DisposeHdl(q);
  }
}

TEST_F(ValueSnapshots, AReleasedSnapshotGivesItsNumberAndItsSlotsWhenTheyAreEnough) {
  const Globals g = Numbered(10);
  tb::Handle five = Params(5, 1), two = Params(2, 50), nine = Params(9, 70);
  const int32_t a = AddValueSnapshot(1, 0, 0, 0, five, g.v);
  const int32_t b = AddValueSnapshot(2, 0, 0x3, 0, nullptr, g.v);
  ASSERT_EQ(GetSnapshotStoreCount(), 7);
  ASSERT_EQ(ReleaseValueSnapshot(a), 0);
  EXPECT_EQ(Get(a).r, -1111) << "a released snapshot is not read";
  // Fewer values: the number and the slots are reused, the store does not grow.
  const int32_t c = AddValueSnapshot(3, 0, 0, 0, two, g.v);
  EXPECT_EQ(c, a);
  EXPECT_EQ(GetSnapshotStoreCount(), 7);
  EXPECT_EQ(Get(c).params, (std::vector<double>{50, 51}));
  // More values than the released slots hold: the number is reused, new slots are appended.
  ASSERT_EQ(ReleaseValueSnapshot(c), 0);
  const int32_t d = AddValueSnapshot(4, 0, 0, 0, nine, g.v);
  EXPECT_EQ(d, a);
  EXPECT_EQ(GetSnapshotStoreCount(), 16);
  EXPECT_EQ(Get(d).params.size(), 9u);
  EXPECT_EQ(Get(b).g.v[1], 11) << "the other snapshot is untouched";
  EXPECT_EQ(ReleaseValueSnapshot(0), -1111);
  EXPECT_EQ(ReleaseValueSnapshot(3), -1111);
  EXPECT_EQ(Get(3).r, -1111);
  DisposeHdl(five);
  DisposeHdl(two);
  DisposeHdl(nine);
}

TEST_F(ValueSnapshots, CompactingKeepsEveryLiveSnapshotsValues) {
  std::vector<int32_t> numbers;
  std::vector<Read> before;
  for (int32_t k = 0; k < 8; ++k) {
    const Globals g = Numbered(1000.0 * k);
    tb::Handle p = Params(k, 10.0 * k);
    numbers.push_back(AddValueSnapshot(static_cast<int16_t>(k), 0, 1u << k, 1u << (2 * k), p, g.v));
    DisposeHdl(p);
  }
  for (int32_t n : numbers) before.push_back(Get(n));
  for (int32_t k : {1, 4, 6}) ASSERT_EQ(ReleaseValueSnapshot(numbers[static_cast<size_t>(k)]), 0);
  const int32_t storeBefore = GetSnapshotStoreCount();
  ASSERT_EQ(CompactValueSnapshots(), 0);
  EXPECT_EQ(GetSnapshotStoreCount(), storeBefore - (3 + 6 + 8));
  for (size_t k = 0; k < numbers.size(); ++k) {
    const Read r = Get(numbers[k]);
    if (k == 1 || k == 4 || k == 6) {
      EXPECT_EQ(r.r, -1111) << k;
      continue;
    }
    ASSERT_EQ(r.r, 0) << k;
    EXPECT_EQ(r.keyA, before[k].keyA);
    EXPECT_EQ(r.params, before[k].params) << k;
    for (int32_t i = 0; i < kSnapshotGlobals; ++i) EXPECT_EQ(r.g.v[i], before[k].g.v[i]) << k << " " << i;
  }
  // A number released before the compaction is reused, with new slots.
  const Globals g = Numbered(0);
  tb::Handle p = Params(1, 3);
  EXPECT_EQ(AddValueSnapshot(9, 0, 0, 0, p, g.v), numbers[1]);
  EXPECT_EQ(Get(numbers[1]).params, (std::vector<double>{3}));
  EXPECT_EQ(Get(numbers[2]).params, before[2].params);
  DisposeHdl(p);
}

TEST_F(ValueSnapshots, ResetEmptiesAndNothingWorksWithoutTheArrays) {
  const Globals g = Numbered(0);
  ASSERT_EQ(AddValueSnapshot(0, 0, 1, 0, nullptr, g.v), 1);
  ASSERT_EQ(ResetValueSnapshots(), 0);
  EXPECT_EQ(GetSnapshotStoreCount(), 0);
  EXPECT_EQ(Get(1).r, -1111);
  EXPECT_EQ(AddValueSnapshot(0, 0, 1, 0, nullptr, g.v), 1);
  DisposeValueSnapshots();
  EXPECT_EQ(AddValueSnapshot(0, 0, 1, 0, nullptr, g.v), -1111);
  EXPECT_EQ(Get(1).r, -1111);
  EXPECT_EQ(CompactValueSnapshots(), 0);
}

}  // namespace

}  // namespace value_snapshots_test
