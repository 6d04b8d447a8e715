
// Big arrays in memory and paged to scratch files: growth, block placement, sequential writing,
// refused indexes, bulk copies, sorting and the grow zone.
#include "base/big_arrays.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_slots.h"
#include "M/store/model_store.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/temp_names.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "base/reserve_block.h"

namespace big_arrays_test {

namespace {

// Globals, because the report procedures are plain functions that get just the text. SetUp clears
// them, and tests that expect a fresh error clear them again.
std::vector<std::string> gErrors;
std::vector<std::string> gStatus;
void RecordError(const char* t) { gErrors.emplace_back(t); }
void RecordStatus(const char* t) { gStatus.emplace_back(t); }

// Looks at the directory entry itself and does not follow a link, so a link with a missing target
// still counts as existing.
bool HostExists(const std::string& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0;
}

// The index is widened before the multiplication, since 1000000 * 1000003 would overflow 32 bits.
// The result is nonzero for the indexes used, so a stored element can't be confused with the
// zeroed scratch element.
int64_t Value(int32_t i) { return static_cast<int64_t>(i) * 1000003 + 17; }

// Gives each test its own scratch folder, recorded reports and an unlimited memory ceiling at the
// end. Tests find a scratch file on the host by joining root_ and the file reference's name.
class BigArrays : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/mxbigXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(InitScratchRefs(), 0);
    int16_t vol = 0;
    int32_t dirId = 0;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol, &dirId), tb::noErr);
    ASSERT_EQ(NewDirRef(vol, dirId, &dir_), 0);
    // Has to come before a paged array needs a file, so that its scratch file lands in the test's
    // own folder.
    SetScratchRef(0, dir_);
    gErrors.clear();
    gStatus.clear();
    saved_ = GetReportProcs();
    SetReportProcs(RecordError, RecordStatus, nullptr, nullptr);
    SetBigArrServices(nullptr);
  }
  // The grow zone goes first, so that it can't be called into while the stores are taken down. The
  // file references are disposed of before the folder is removed from under them.
  void TearDown() override {
    RemoveGrowZone();
    SetBigArrServices(nullptr);
    m3d::ReleaseModelStore();
    tb::SetMemoryCeiling(0);
    SetReportProcs(saved_.errorMsg, saved_.statusLine, saved_.reportLine, saved_.continueTest);
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
  }
  // The ceiling is relative to the memory in use at the call, so blocks allocated before it are
  // not charged against the room. Memory freed later adds to it. A ceiling of 0 means no limit.
  static void LeaveRoom(int64_t bytes) { tb::SetMemoryCeiling(tb::GetMemoryInUse() + bytes); }

  // A paged array of int64 elements holding Value(i), written sequentially.
  static void FillSequential(BigArray* a, int32_t n) {
    int32_t first = 0;
    ASSERT_EQ(AddBigArrItems(a, n, &first), 0);
    // In sequential mode blocks are not read before they are written, so the loop must fill the
    // elements in ascending order without gaps.
    SetBigArrRange(a, first, first + n - 1, kBigArrSeqWrite);
    for (int32_t i = first; i < first + n; i++) *static_cast<int64_t*>(GetBigArrElem(a, i)) = Value(i);
    // Clears the range and leaves sequential mode. Without this the reads that follow would see
    // whatever the block last held in place of the file's elements.
    SetBigArrRange(a, -1, -2, kBigArrReadWrite);
  }
  // The value is copied out at once: a later GetBigArrElem may load other elements into the block,
  // and the pointer would then show one of those.
  static int64_t At(BigArray* a, int32_t i) { return *static_cast<int64_t*>(GetBigArrElem(a, i)); }

  std::string root_;
  int16_t dir_ = 0;
  ReportProcs saved_{};
};

TEST_F(BigArrays, InMemoryArrayGrowsByItsPageElems) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 100, 8, 6, true), 0);
  EXPECT_EQ(a.state, kBigArrInMemory);
  EXPECT_EQ(a.fileCap, 0);
  for (int32_t i = 1; i <= 100; i++) {
    int32_t ind = 0;
    ASSERT_EQ(NewBigArrItem(&a, &ind), 0);
    ASSERT_EQ(ind, i);
    *static_cast<int64_t*>(GetBigArrElem(&a, i)) = Value(i);
  }
  // The first 100 elements fit in the block made by InitBigArr; the next one adds another 100 at
  // once, not just one.
  EXPECT_EQ(a.capacity, 100);
  int32_t ind = 0;
  ASSERT_EQ(NewBigArrItem(&a, &ind), 0);
  EXPECT_EQ(ind, 101);
  EXPECT_EQ(a.capacity, 200);
  for (int32_t i = 1; i <= 100; i++) ASSERT_EQ(At(&a, i), Value(i));
  // A growth that cannot be had changes nothing.
  LeaveRoom(100);
  int32_t first = 0;
  // 101 + 500 elements of 8 bytes need 4808 bytes, far more than the 100 left over.
  EXPECT_EQ(AddBigArrItems(&a, 500, &first), -1111);
  tb::SetMemoryCeiling(0);
  EXPECT_EQ(a.count, 101);
  EXPECT_EQ(a.capacity, 200);
  EXPECT_EQ(At(&a, 50), Value(50));
  DisposeBigArr(&a);
}

// 1000 elements of 100 bytes need 100000 bytes. With 60000 free one halving gives 500 elements in
// 50000 bytes; with 30000 free a second gives 250 in 25000. The planned file capacity follows the
// halved size, 5 * 500 = 2500, not the size asked for.
TEST_F(BigArrays, FirstBlockHalvesUntilItCanBeHad) {
  BigArray a;
  LeaveRoom(60000);
  ASSERT_EQ(InitBigArr(&a, 1000, 100, 6, false), 0);
  EXPECT_EQ(a.pageElems, 500);
  EXPECT_EQ(a.capacity, 500);
  EXPECT_EQ(a.fileCap, 2500);
  EXPECT_EQ(a.resLast, 500);
  DisposeBigArr(&a);
  LeaveRoom(30000);
  ASSERT_EQ(InitBigArr(&a, 1000, 100, 6, false), 0);
  EXPECT_EQ(a.pageElems, 250);
  DisposeBigArr(&a);
  LeaveRoom(50);
  // 50 bytes cannot hold a single element, so no amount of halving helps and the memory error
  // comes back.
  EXPECT_EQ(InitBigArr(&a, 1000, 100, 6, false), -108);
  tb::SetMemoryCeiling(0);
  DisposeBigArr(&a);
}

TEST_F(BigArrays, BlockFollowsTheAccessRange) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 1000, 8, 6, false), 0);
  LeaveRoom(16 * 1024);  // the block cannot grow to hold everything
  FillSequential(&a, 6000);
  EXPECT_EQ(At(&a, 5000), Value(5000));
  // Without a range the block is centred on the element asked for: 5000 - 500 = 4500 for a block
  // of 1000.
  EXPECT_EQ(a.resFirst, 4500);
  EXPECT_EQ(At(&a, 1), Value(1));
  EXPECT_EQ(a.resFirst, 1) << "1 - 500 raised to 1";
  EXPECT_EQ(a.resLast, 1000);
  EXPECT_EQ(At(&a, 2501), Value(2501));
  EXPECT_EQ(a.resFirst, 2001);
  SetBigArrRange(&a, 100, 300, kBigArrReadWrite);
  EXPECT_EQ(At(&a, 250), Value(250));
  // Centring would have given 250 - 500, raised to 1. With a declared range that contains the
  // element, the block starts at the range instead.
  EXPECT_EQ(a.resFirst, 100);
  EXPECT_EQ(At(&a, 5000), Value(5000));
  EXPECT_EQ(a.resFirst, 4500) << "outside the range: centred";
  // A reversed range leaves the declared one; (-1, -2) clears it.
  SetBigArrRange(&a, 5, 3, kBigArrReadWrite);
  EXPECT_EQ(a.accFirst, 100);
  EXPECT_EQ(a.accLast, 300);
  SetBigArrRange(&a, -1, -2, kBigArrReadWrite);
  EXPECT_EQ(a.accFirst, -1);
  EXPECT_EQ(a.fileOpen, 0) << "no range: the file is closed between operations";
  tb::SetMemoryCeiling(0);
  DisposeBigArr(&a);
}

int gGrowZoneCalls = 0;

// With an access range longer than the block can grow to, the first miss tries to grow it (the grow
// zone is asked); the misses after it do not ask for the same size again until memory was freed.
TEST_F(BigArrays, AGrowthThatFailedIsNotRetriedUntilMemoryIsFreed) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 1000, 8, 6, false), 0);
  LeaveRoom(16 * 1024);
  FillSequential(&a, 6000);
  // Counts the calls and reports nothing freed, so the growth fails each time it is tried. It is
  // installed after the fill, whose own growth attempts are not to be counted.
  tb::SetGrowZone([](tb::Size) { return ++gGrowZoneCalls, int32_t{0}; });
  gGrowZoneCalls = 0;
  SetBigArrRange(&a, 1, 5000, kBigArrRead);
  // The range needs 5000 * 8 = 40000 bytes against 16 KB of room. The order jumps back and forth
  // to force repeated misses, each of which would be a chance to ask again.
  for (int32_t i : {4000, 1, 3000, 4999, 10, 2500, 4800, 1200}) EXPECT_EQ(At(&a, i), Value(i)) << i;
  EXPECT_EQ(gGrowZoneCalls, 1) << "the growth to the range is asked for once";
  SetBigArrRange(&a, 1, 6000, kBigArrRead);  // another size: asked for again
  EXPECT_EQ(At(&a, 5900), Value(5900));
  EXPECT_EQ(gGrowZoneCalls, 2);
  // Once memory is given back, the block may grow to the whole range.
  tb::SetMemoryCeiling(0);
  // The block was last placed near 5900, so element 10 has to be loaded, and that miss is what
  // notices the lifted ceiling.
  EXPECT_EQ(At(&a, 10), Value(10));  // outside the block: a miss
  EXPECT_EQ(a.resFirst, 1);
  EXPECT_EQ(a.resLast, 6000);
  tb::SetGrowZone(nullptr);
  DisposeBigArr(&a);
}

TEST_F(BigArrays, SequentialWritingReadsNothing) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 1000, 8, 6, false), 0);
  LeaveRoom(12 * 1024);
  FillSequential(&a, 2000);
  // Brings elements 1 to 1000 into the block, so that 1001 is the one directly behind it.
  EXPECT_EQ(At(&a, 1), Value(1));
  ASSERT_EQ(a.resLast, 1000);
  SetBigArrRange(&a, -1, -2, kBigArrSeqWrite);
  int64_t* p = static_cast<int64_t*>(GetBigArrElem(&a, 1001));
  EXPECT_EQ(a.resFirst, 1001) << "the block follows on";
  // Element 1001 sits in the slot that held element 1, and its old content shows through. A caller
  // in this mode must write an element before reading it.
  EXPECT_EQ(*p, Value(1)) << "nothing was read: the block still holds what it held";
  *p = Value(1001);
  SetBigArrRange(&a, -1, -2, kBigArrReadWrite);
  EXPECT_EQ(At(&a, 1), Value(1));
  // Only these two are checked: the rest of the second block was not rewritten after the block
  // moved.
  EXPECT_EQ(At(&a, 1001), Value(1001));
  tb::SetMemoryCeiling(0);
  DisposeBigArr(&a);
}

TEST_F(BigArrays, BadIndexGivesAZeroedScratchElement) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 10, 8, 6, true), 0);
  int32_t first = 0;
  ASSERT_EQ(AddBigArrItems(&a, 3, &first), 0);
  for (int32_t i = 1; i <= 3; i++) *static_cast<int64_t*>(GetBigArrElem(&a, i)) = Value(i);
  // Indexes start at 1 and end at the count, so 4 and 0 are both outside. The pointer is never
  // null, which is why callers can't detect the failure from it; the report is the sign.
  auto* bad = static_cast<int64_t*>(GetBigArrElem(&a, 4));
  ASSERT_NE(bad, GetBigArrElem(&a, 1));
  EXPECT_EQ(*bad, 0);
  *bad = 99;  // a careless caller writes through it
  EXPECT_EQ(At(&a, 1), Value(1));
  // Still zero although 99 was written through the earlier pointer: the scratch element is cleared
  // for each bad access.
  EXPECT_EQ(*static_cast<int64_t*>(GetBigArrElem(&a, 0)), 0);
  ASSERT_EQ(gErrors.size(), 2u);
  EXPECT_NE(gErrors[0].find("i = 4, lastind = 3, Body"), std::string::npos) << gErrors[0];
  EXPECT_EQ(AddBigArrItems(&a, -1, &first), -1111);
  // A refused add sets first to the unchanged count, where a successful one would have given 4.
  EXPECT_EQ(first, 3);
  DisposeBigArr(&a);
}

TEST_F(BigArrays, MillionElementsComeBackUnchanged) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 1000, 8, 10, false), 0);
  LeaveRoom(256 * 1024);
  FillSequential(&a, 1000000);
  ASSERT_EQ(a.count, 1000000);
  EXPECT_LT(a.resLast - a.resFirst, 20000) << "paged, not held whole";
  // A fixed seed makes a failure repeatable.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> pick(1, 1000000);
  SetBigArrRange(&a, -1, -2, kBigArrRead);
  for (int k = 0; k < 3000; k++) {
    int32_t i = pick(rng);
    ASSERT_EQ(At(&a, i), Value(i)) << i;
  }
  // Rewrite random elements, then read everything back in shuffled runs.
  SetBigArrRange(&a, -1, -2, kBigArrReadWrite);
  // The new value is computed from the index, not by negating what is stored, so an index drawn
  // twice still ends up negative and the list may hold duplicates.
  std::vector<int32_t> changed;
  for (int k = 0; k < 2000; k++) {
    int32_t i = pick(rng);
    *static_cast<int64_t*>(GetBigArrElem(&a, i)) = -Value(i);
    changed.push_back(i);
  }
  std::vector<int32_t> runs;
  for (int32_t r = 0; r < 100; r++) runs.push_back(r);
  std::shuffle(runs.begin(), runs.end(), rng);
  std::vector<int64_t> buf(10000);
  // One place more than there are elements, because the indexes start at 1.
  std::vector<bool> negative(1000001, false);
  for (int32_t i : changed) negative[i] = true;
  for (int32_t r : runs) {
    // Run 0 covers 1 to 10000 and run 99 covers 990001 to 1000000, so the shuffled runs together
    // touch each element once.
    int32_t first = r * 10000 + 1;
    ASSERT_EQ(GetBigArrItems(buf.data(), &a, first, 10000), 0);
    for (int32_t k = 0; k < 10000; k++) {
      int32_t i = first + k;
      ASSERT_EQ(buf[k], negative[i] ? -Value(i) : Value(i)) << i;
    }
  }
  EXPECT_TRUE(gErrors.empty());
  tb::SetMemoryCeiling(0);
  char name[64];
  ASSERT_GT(GetFileRefName(a.fileRef, name), 1);
  std::string path = root_ + "/" + name;
  EXPECT_TRUE(HostExists(path));
  DisposeBigArr(&a);
  EXPECT_FALSE(HostExists(path)) << "the scratch file goes with the array";
}

TEST_F(BigArrays, UnreadableScratchFileGivesTheScratchElement) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 100, 8, 6, false), 0);
  LeaveRoom(4 * 1024);
  FillSequential(&a, 1000);
  // Moves the block to the end of the array, so that element 1 can come only from the file.
  ASSERT_EQ(At(&a, 1000), Value(1000));
  ASSERT_EQ(FlushBigArr(&a), 0);
  char name[64];
  ASSERT_GT(GetFileRefName(a.fileRef, name), 1);
  // With no access range the file is closed between operations, so the next load has to open it
  // again and fails. An open file would have stayed readable after its removal.
  ASSERT_EQ(std::remove((root_ + "/" + name).c_str()), 0);
  gErrors.clear();
  auto* p = static_cast<int64_t*>(GetBigArrElem(&a, 1));
  EXPECT_EQ(*p, 0);
  ASSERT_FALSE(gErrors.empty());
  *p = 5;
  // A failed load must not leave the block marked as holding elements around 1, or this access
  // would return stale memory without a report.
  EXPECT_EQ(*static_cast<int64_t*>(GetBigArrElem(&a, 2)), 0) << "the block holds nothing it could not read";
  tb::SetMemoryCeiling(0);
  DisposeBigArr(&a);
}

int CompareInt64(const void* a, const void* b) {
  int64_t x = *static_cast<const int64_t*>(a), y = *static_cast<const int64_t*>(b);
  // Comparing twice avoids a subtraction, whose 64-bit result could overflow or be cut to a wrong
  // sign in an int.
  return (x > y) - (x < y);
}

TEST_F(BigArrays, SortPagedAndInMemory) {
  for (bool inMemory : {true, false}) {
    BigArray a;
    ASSERT_EQ(InitBigArr(&a, 200, 8, 6, inMemory), 0);
    if (!inMemory) LeaveRoom(8 * 1024);  // blocks of a few hundred elements: the partition path runs
    std::mt19937 rng(21);
    std::uniform_int_distribution<int64_t> v(-1000000, 1000000);
    std::vector<int64_t> want;
    int32_t first = 0;
    ASSERT_EQ(AddBigArrItems(&a, 5000, &first), 0);
    SetBigArrRange(&a, -1, -2, kBigArrReadWrite);
    for (int32_t i = 1; i <= 5000; i++) {
      int64_t x = v(rng) / (i % 7 == 0 ? 1000 : 1);  // many equal keys too
      *static_cast<int64_t*>(GetBigArrElem(&a, i)) = x;
      want.push_back(x);
    }
    // A small read-only range is set on purpose: the sort has to reach and write the whole array
    // in spite of it, then put it back.
    SetBigArrRange(&a, 10, 20, kBigArrRead);
    ASSERT_EQ(SortBigArr(&a, CompareInt64), 0);
    if (!inMemory) {
      EXPECT_EQ(a.accFirst, 10) << "the caller's range comes back";
      EXPECT_EQ(a.accMode, kBigArrRead);
    }
    std::sort(want.begin(), want.end());
    std::vector<int64_t> got(5000);
    ASSERT_EQ(GetBigArrItems(got.data(), &a, 1, 5000), 0);
    EXPECT_EQ(got, want) << (inMemory ? "in memory" : "paged");
    tb::SetMemoryCeiling(0);
    DisposeBigArr(&a);
  }
}

TEST_F(BigArrays, BulkCopiesShiftsAndCopies) {
  for (bool inMemory : {true, false}) {
    BigArray a, b;
    ASSERT_EQ(InitBigArr(&a, 100, 8, 6, inMemory), 0);
    ASSERT_EQ(InitBigArr(&b, 100, 8, 7, inMemory), 0);
    if (!inMemory) LeaveRoom(12 * 1024);
    FillSequential(&a, 700);
    std::vector<int64_t> buf(300);
    EXPECT_EQ(GetBigArrItems(buf.data(), &a, 201, 0), 0);
    EXPECT_EQ(GetBigArrItems(buf.data(), &a, 201, -1), -1111);
    // The run would end at 600 + 300 - 1 = 899, and the array has 700 elements.
    EXPECT_EQ(GetBigArrItems(buf.data(), &a, 600, 300), -1111) << "beyond the count";
    ASSERT_EQ(GetBigArrItems(buf.data(), &a, 201, 300), 0);
    EXPECT_EQ(buf[0], Value(201));
    EXPECT_EQ(buf[299], Value(500));
    // The negative sign marks what was copied. Elements 201 to 500 go to 101 to 400, so 100 and
    // 401 are the neighbours that must not change.
    for (int64_t& x : buf) x = -x;
    ASSERT_EQ(PutBigArrItems(&a, 101, buf.data(), 300), 0);
    EXPECT_EQ(At(&a, 101), -Value(201));
    EXPECT_EQ(At(&a, 401), Value(401)) << "elements behind the run stay";
    EXPECT_EQ(At(&a, 100), Value(100));
    ASSERT_EQ(AppendBigArrItems(&b, &a, 101, 300), 0);
    EXPECT_EQ(b.count, 300);
    // The last element appended is number 400 of a, which received the negated element 500 above.
    EXPECT_EQ(At(&b, 300), -Value(500));
    EXPECT_EQ(AppendBigArrItems(&b, &a, 600, 200), -1111) << "the source is too short";
    // Shift elements 401..700 down by 300 to 101..400.
    ASSERT_EQ(ShiftBigArrItems(&a, 401, 300, 300), 0);
    // Source 401 to 700 and target 101 to 400 meet but do not overlap, so the first and last
    // elements prove the whole distance.
    EXPECT_EQ(At(&a, 101), Value(401));
    EXPECT_EQ(At(&a, 400), Value(700));
    EXPECT_EQ(ShiftBigArrItems(&a, 401, -1, 3), -1111);
    // An independent copy, then a move that takes over the contents.
    tb::SetMemoryCeiling(0);
    BigArray c{}, d{};
    // The destination is merely zeroed, never initialised: a copy accepts that as an empty array.
    ASSERT_EQ(CopyBigArr(&c, dir_, &a, 8), 0);
    *static_cast<int64_t*>(GetBigArrElem(&a, 1)) = 42;
    EXPECT_EQ(At(&c, 1), Value(1)) << (inMemory ? "in memory" : "paged");
    EXPECT_EQ(At(&c, 700), Value(700));
    ASSERT_EQ(InitBigArr(&d, 100, 8, 9, inMemory), 0);
    // The destination keeps its own name index while count, block and file come from c. Afterwards
    // c has no block, so disposing of it can't free what d now owns.
    ASSERT_EQ(MoveBigArr(&d, &c), 0);
    EXPECT_EQ(d.nameIdx, 9);
    EXPECT_EQ(d.count, 700);
    EXPECT_EQ(At(&d, 650), Value(650));
    EXPECT_EQ(c.block, nullptr);
    EXPECT_EQ(MoveBigArr(&d, &d), -1111);
    DisposeBigArr(&c);
    if (!inMemory) {
      char name[64];
      ASSERT_GT(GetFileRefName(d.fileRef, name), 1);
      EXPECT_STREQ(name, "Edge") << "the taken-over file has the destination's name";
    }
    tb::SetMemoryCeiling(0);
    DisposeBigArr(&a);
    DisposeBigArr(&b);
    DisposeBigArr(&d);
  }
}

TEST_F(BigArrays, EmptyResetAndTrim) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 100, 8, 6, false), 0);
  LeaveRoom(16 * 1024);
  FillSequential(&a, 1000);
  tb::SetMemoryCeiling(0);
  ASSERT_EQ(FlushBigArr(&a), 0);
  char name[64];
  ASSERT_GT(GetFileRefName(a.fileRef, name), 1);
  std::string path = root_ + "/" + name;
  SetBigArrSize(&a, 300, 2000);
  EXPECT_EQ(a.capacity, 2000);
  ASSERT_EQ(TrimBigArr(&a), 0);
  // Trimming leaves room for one element beyond the count of 300, so the file shrinks to 301 * 8 =
  // 2408 bytes.
  EXPECT_EQ(a.capacity, 301);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 301 * 8) << "the file is cut to the capacity";
  EXPECT_EQ(At(&a, 300), Value(300));
  EmptyBigArr(&a, true);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.accMode, kBigArrReadWrite);
  EXPECT_EQ(a.resFirst, 1);
  // Emptying keeps the array ready for use; resetting also gives up the scratch file.
  ASSERT_EQ(ResetBigArr(&a), 0);
  EXPECT_EQ(a.fileRef, 0);
  EXPECT_FALSE(HostExists(path));
  EXPECT_EQ(SetBigArrState(&a, 2), -1111) << "a paged array cannot go into memory";
  EXPECT_EQ(SetBigArrState(&a, 1), 0);
  EXPECT_EQ(a.state, kBigArrWindowed);
  DisposeBigArr(&a);
}

// An array made again takes its old scratch file back: the same file, cut or grown to the new
// capacity, serves the new elements as a new file would; a file that cannot be taken is deleted.
TEST_F(BigArrays, ADetachedScratchFileServesTheArrayMadeAgain) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 100, 8, 6, false), 0);
  LeaveRoom(16 * 1024);
  FillSequential(&a, 3000);
  tb::SetMemoryCeiling(0);
  ASSERT_EQ(FlushBigArr(&a), 0);
  char name[64];
  ASSERT_GT(GetFileRefName(a.fileRef, name), 1);
  const std::string path = root_ + "/" + name;
  int16_t file = DetachBigArrFile(&a);
  ASSERT_NE(file, 0);
  EXPECT_EQ(a.fileRef, 0);
  DisposeBigArr(&a);
  EXPECT_TRUE(HostExists(path)) << "a detached file is not the array's to delete";

  ASSERT_EQ(InitBigArr(&a, 100, 8, 6, false), 0);
  // The capacity is set before the file is attached, because attaching adjusts the file to it:
  // here from at least 3000 elements down to 500, or 4000 bytes.
  SetBigArrSize(&a, 0, 500);
  ASSERT_EQ(AttachBigArrFile(&a, file), 0);
  EXPECT_EQ(a.fileRef, file);
  EXPECT_EQ(a.fileOpen, 0) << "no access range: the file is closed between operations";
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 500 * 8) << "the file is cut to the new capacity";
  // New contents, paged through the file taken back, as in a fresh array.
  LeaveRoom(16 * 1024);
  int32_t first = 0;
  ASSERT_EQ(AddBigArrItems(&a, 2500, &first), 0);
  SetBigArrRange(&a, first, first + 2499, kBigArrSeqWrite);
  // The negated values differ from the ones the file held before, so an element left over from its
  // first use would show. 2500 * 8 = 20000 bytes don't fit in the room, which forces paging.
  for (int32_t i = first; i < first + 2500; i++) *static_cast<int64_t*>(GetBigArrElem(&a, i)) = -Value(i);
  SetBigArrRange(&a, -1, -2, kBigArrReadWrite);
  std::vector<int64_t> buf(2500);
  ASSERT_EQ(GetBigArrItems(buf.data(), &a, 1, 2500), 0);
  for (int32_t i = 1; i <= 2500; i++) ASSERT_EQ(buf[static_cast<size_t>(i - 1)], -Value(i)) << i;
  for (int32_t i : {2500, 1, 1250}) EXPECT_EQ(At(&a, i), -Value(i)) << "fetched one at a time";
  tb::SetMemoryCeiling(0);
  EXPECT_TRUE(gErrors.empty());
  EXPECT_EQ(a.fileRef, file) << "the array spilled into its old file, not a new one";

  // An array that has a file, or none to have (in memory), refuses another and deletes it.
  BigArray b;
  ASSERT_EQ(InitBigArr(&b, 100, 8, 6, true), 0);
  // The elements of a go with the file, so after this a is only disposed of.
  file = DetachBigArrFile(&a);
  EXPECT_EQ(AttachBigArrFile(&b, file), -1111);
  EXPECT_FALSE(HostExists(path));
  EXPECT_EQ(DetachBigArrFile(&b), 0);
  DisposeBigArr(&b);
  DisposeBigArr(&a);
}

TEST_F(BigArrays, WindowServesAccessesBeyondAShortBlock) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 100, 8, 6, false), 0);
  LeaveRoom(8 * 1024);
  FillSequential(&a, 3000);
  // The window needs both this state and winMode. It is a second, separate piece of memory for
  // elements that the block is too short to reach.
  SetBigArrState(&a, 1);
  a.winMode = 1;
  // A range longer than the block: the block takes its start, the window the rest.
  SetBigArrRange(&a, 1, 2900, kBigArrReadWrite);
  EXPECT_EQ(At(&a, 1), Value(1));
  ASSERT_GT(a.shortRange, 0);
  // Remembered now, because the block's end is the reference for the later checks and changes once
  // the block moves.
  int32_t blockEnd = a.resLast;
  EXPECT_EQ(At(&a, blockEnd + 10), Value(blockEnd + 10));
  EXPECT_GT(a.winLoads, 0);
  EXPECT_GT(a.winFirst, blockEnd) << "the window never overlaps the block";
  *static_cast<int64_t*>(GetBigArrElem(&a, blockEnd + 10)) = -1;
  EXPECT_EQ(At(&a, 5), Value(5)) << "the block is still there";
  // Leaving the state does not discard the window: its changed element has to reach the file
  // before the memory goes, which the read through the block then proves.
  SetBigArrState(&a, 0);
  SetBigArrRange(&a, -1, -2, kBigArrReadWrite);
  EXPECT_EQ(At(&a, blockEnd + 10), -1) << "the window was written back";
  EXPECT_EQ(a.win, nullptr);
  tb::SetMemoryCeiling(0);
  DisposeBigArr(&a);
}

TEST_F(BigArrays, GrowZoneFreesOtherModelsThenTheReserve) {
  InstallModelBigArrServices();
  // Two paged models in the scratch folder; model 2 holds many vertices, model 0 is current.
  ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, false), 0);
  ASSERT_EQ(m3d::SelectModel(2, true), 0);
  for (int32_t i = 1; i <= 4000; i++) ASSERT_EQ(AddModelVert(false, i, 0, 0), i);
  m3d::Model3D* other = m3d::CurModel();
  // The selection decides which model may be raided: the grow zone takes from the others and must
  // leave the current one alone.
  ASSERT_EQ(m3d::SelectModel(0, false), 0);  // model 2's pages go to its scratch files
  m3d::Model3D* mine = m3d::CurModel();
  // Adds up the handle sizes of a model's arrays; an array whose block is gone counts as 0.
  auto blockBytes = [](m3d::Model3D* m) {
    int32_t n = 0;
    for (BigArray& a : m->prim) n += a.block != nullptr ? GetHdlSize(a.block) : 0;
    return n;
  };
  const int32_t otherBefore = blockBytes(other), mineBefore = blockBytes(mine);
  InstallGrowZone();
  LeaveRoom(8 * 1024);
  // 24 KB are asked for with 8 KB free, so at least 16 KB have to come out of model 2. That is the
  // bound checked below.
  tb::Handle h = NewHdl(24 * 1024);
  ASSERT_NE(h, nullptr) << "the other model's blocks made room";
  EXPECT_EQ(m3d::GetCurModelIndex(), 0) << "the current model comes back";
  EXPECT_LE(blockBytes(other), otherBefore - 16 * 1024) << "the room came from model 2";
  EXPECT_EQ(blockBytes(mine), mineBefore) << "the current model is not touched";
  DisposeHdl(h);
  tb::SetMemoryCeiling(0);
  ASSERT_EQ(m3d::SelectModel(2, false), 0);
  ModelVert* v;
  for (int32_t i : {1, 2000, 4000}) EXPECT_EQ(GetVert(&v, i)->x, i) << "written back before it went";
  ASSERT_EQ(m3d::SelectModel(0, false), 0);

  // Nothing left to free in other models: the reserve block goes while a system dialog is open.
  m3d::DropModel(2);
  // The reserve has to be allocated before the room is limited, or it would use up the room or
  // fail. With 4 KB free and 40 KB wanted, its release is what lets the request succeed.
  NewMemReserve();
  SetSysDlgOpen();
  LeaveRoom(4 * 1024);
  h = NewHdl(40 * 1024);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(ReserveBlock(), nullptr);
  if (h != nullptr) DisposeHdl(h);
  // The ceiling is lifted before the dialog flag is cleared, because clearing it brings the
  // reserve back and that needs memory.
  tb::SetMemoryCeiling(0);
  ClearSysDlgOpen();
  EXPECT_NE(ReserveBlock(), nullptr);
  FreeReserveBlock();
  RemoveGrowZone();
  m3d::ReleaseModelStore();
}

TEST_F(BigArrays, PurgeKeepsTheRangeAndDropFreesTheBlock) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 100, 8, 6, false), 0);
  FillSequential(&a, 5000);
  // No ceiling is set here, so the block can grow to all 5000 elements, which gives the purge
  // something to cut.
  SetBigArrRange(&a, 1, 5000, kBigArrReadWrite);
  EXPECT_EQ(At(&a, 1), Value(1));
  ASSERT_GE(a.resLast - a.resFirst + 1, 5000) << "the whole range fitted";
  SetBigArrRange(&a, 2001, 2100, kBigArrReadWrite);
  int32_t before = GetHdlSize(a.block);
  // Of the whole block just 100 * 8 = 800 bytes stay. Elements outside the range must be written
  // out before the cut, which the read of 4999 checks.
  int32_t freed = PurgeBigArr(&a, false);
  EXPECT_EQ(freed, before - 100 * 8) << "the range of 100 elements is kept";
  EXPECT_EQ(a.resFirst, 2001);
  EXPECT_EQ(a.resLast, 2100);
  EXPECT_EQ(At(&a, 2050), Value(2050));
  EXPECT_EQ(At(&a, 4999), Value(4999));
  SetBigArrRange(&a, -1, -2, kBigArrReadWrite);
  // With the range cleared nothing has to stay in memory, so the whole block goes. The purged mark
  // lasts until an access loads it again.
  EXPECT_GT(DropBigArr(&a), 0);
  EXPECT_EQ(a.block, nullptr);
  EXPECT_EQ(a.purged, 1);
  EXPECT_EQ(At(&a, 3), Value(3)) << "the next operation reloads";
  EXPECT_EQ(a.purged, 0);
  DisposeBigArr(&a);
}

// The files of a folder (side files are not files of their own).
int CountFiles(const std::string& dir) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  // -1 can't equal an expected count, so an unreadable folder fails the test instead of looking
  // empty.
  if (d == nullptr) return -1;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  return n;
}

// Writes (and size changes) of the scratch files fail while this is set, as on a full disk.
bool gFailWrites = false;
tb::OSErr FailWrites(tb::FileCall call, const std::string&) {
  // Reading and opening still succeed, so a test can tell a refused write from a file that is
  // gone.
  bool writes = call == tb::FileCall::kWrite || call == tb::FileCall::kSetEOF || call == tb::FileCall::kAllocate;
  return gFailWrites && writes ? tb::dskFulErr : tb::noErr;
}

class BigArraysFailing : public BigArrays {
 protected:
  void SetUp() override {
    BigArrays::SetUp();
    gFailWrites = false;
    tb::SetFileFaultHook(FailWrites);
  }
  // The hook goes before the base class cleans up, so that disposing of files is not disturbed by
  // injected errors.
  void TearDown() override {
    tb::SetFileFaultHook(nullptr);
    gFailWrites = false;
    BigArrays::TearDown();
  }
};

TEST_F(BigArraysFailing, AWindowThatCannotBeWrittenBackIsKept) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 100, 8, 6, false), 0);
  LeaveRoom(8 * 1024);
  FillSequential(&a, 3000);
  SetBigArrState(&a, 1);
  a.winMode = 1;
  SetBigArrRange(&a, 1, 2900, kBigArrReadWrite);
  EXPECT_EQ(At(&a, 1), Value(1));
  // Ten elements behind the block's end and still inside the range, so the window has to serve it.
  int32_t inWindow = a.resLast + 10;
  *static_cast<int64_t*>(GetBigArrElem(&a, inWindow)) = -7;
  ASSERT_NE(a.win, nullptr);
  ASSERT_NE(a.winFlags & kBigWinDirty, 0);
  SetBigArrRange(&a, -1, -2, kBigArrReadWrite);
  // Back in state 0 the window goes at the next operation, but only once its elements are in the
  // file: the write fails, so the window stays and the operation reports.
  SetBigArrState(&a, 0);
  gFailWrites = true;
  gErrors.clear();
  // Element 5 itself is of no interest: the access is the operation that tries to get rid of the
  // window.
  GetBigArrElem(&a, 5);
  EXPECT_FALSE(gErrors.empty());
  EXPECT_NE(a.win, nullptr) << "the window holds the only copy of its elements";
  gFailWrites = false;
  FlushBigArrFile(&a, false);  // takes the sticky error
  EXPECT_EQ(At(&a, inWindow), -7);
  EXPECT_EQ(a.win, nullptr) << "written back and freed";
  tb::SetMemoryCeiling(0);
  DisposeBigArr(&a);
}

TEST_F(BigArraysFailing, ScratchSpaceIsReservedWhenTheFileIsMade) {
  BigArray a;
  ASSERT_EQ(InitBigArr(&a, 100, 8, 6, false), 0);
  // Five blocks of 100 elements are planned before any file exists.
  EXPECT_EQ(a.fileCap, 500);
  // The file is made by the first growth beyond the block; the disk has no room for the reserve.
  tb::SetFileFaultHook([](tb::FileCall call, const std::string&) {
    return call == tb::FileCall::kAllocate ? tb::dskFulErr : tb::noErr;
  });
  // 2 KB hold at most 256 elements of 8 bytes, so 300 elements can't stay in memory and a file has
  // to be made.
  LeaveRoom(2 * 1024);
  FillSequential(&a, 300);
  tb::SetMemoryCeiling(0);
  ASSERT_NE(a.fileRef, 0);
  ASSERT_FALSE(gStatus.empty()) << "the refusal is reported";
  EXPECT_NE(gStatus[0].find("could not be reserved"), std::string::npos) << gStatus[0];
  // The refusal costs only the reserve: the elements are still stored, and it arrives as a status
  // line, not an error.
  EXPECT_LT(a.fileCap, 500) << "space not granted is not counted as reserved";
  tb::SetFileFaultHook(FailWrites);
  EXPECT_EQ(At(&a, 300), Value(300));
  DisposeBigArr(&a);
  // With room, the file reserves what fileCap promised.
  gStatus.clear();
  ASSERT_EQ(InitBigArr(&a, 100, 8, 6, false), 0);
  LeaveRoom(2 * 1024);
  FillSequential(&a, 300);
  tb::SetMemoryCeiling(0);
  EXPECT_TRUE(gStatus.empty());
  EXPECT_GE(a.fileCap, 500);
  DisposeBigArr(&a);
}

TEST_F(BigArrays, CountsNearTheLimitAreRefusedWithoutOverflow) {
  for (bool inMemory : {true, false}) {
    BigArray a;
    // One-byte elements keep the byte size within 32 bits, so it is the sum of the counts that is
    // put to the test: INT32_MAX - 5 + 10 would turn negative.
    ASSERT_EQ(InitBigArr(&a, 100, 1, 6, inMemory), 0);
    int32_t first = 0;
    ASSERT_EQ(AddBigArrItems(&a, 50, &first), 0);
    // A count as a damaged or enormous array might hold it: adding to it must not wrap.
    a.count = INT32_MAX - 5;
    EXPECT_EQ(AddBigArrItems(&a, 10, &first), -1111);
    EXPECT_EQ(first, INT32_MAX - 5);
    EXPECT_EQ(ReserveBigArr(&a, 10, true), -1111);
    EXPECT_EQ(a.count, INT32_MAX - 5);
    // The array really holds 50 elements; the true count is put back so that disposal works on a
    // consistent array.
    a.count = 50;
    DisposeBigArr(&a);
  }
}

TEST_F(BigArrays, CopyIntoAnArrayFreesWhatItHeld) {
  for (bool inMemory : {true, false}) {
    SCOPED_TRACE(inMemory ? "in memory" : "paged");
    BigArray src, dest;
    ASSERT_EQ(InitBigArr(&src, 100, 8, 6, inMemory), 0);
    ASSERT_EQ(InitBigArr(&dest, 100, 8, 7, inMemory), 0);
    if (!inMemory) LeaveRoom(4 * 1024);
    FillSequential(&src, 700);
    FillSequential(&dest, 900);
    tb::SetMemoryCeiling(0);
    // Gives the destination changes already on file, so there is a block and a file for the copy
    // to replace.
    ASSERT_EQ(FlushBigArr(&dest), 0);
    std::string oldFile;
    if (!inMemory) {
      char name[64];
      ASSERT_GT(GetFileRefName(dest.fileRef, name), 1);
      oldFile = root_ + "/" + name;
      ASSERT_TRUE(HostExists(oldFile));
    }
    // The old and new blocks are measured because a leaked destination block would show as growth
    // by its full size. The 64 bytes allow for small differences in bookkeeping.
    int64_t inUse = tb::GetMemoryInUse();
    int64_t destBlock = GetHdlSize(dest.block);
    ASSERT_EQ(CopyBigArr(&dest, dir_, &src, 7), 0);
    EXPECT_EQ(dest.count, 700);
    for (int32_t i : {1, 350, 700}) EXPECT_EQ(At(&dest, i), Value(i));
    // The old block went: memory grew by no more than the copy of the source's block.
    EXPECT_LE(tb::GetMemoryInUse() - inUse, GetHdlSize(src.block) - destBlock + 64);
    if (!inMemory) {
      char name[64];
      ASSERT_GT(GetFileRefName(dest.fileRef, name), 1);
      EXPECT_STREQ(name, "Pgon") << "the copy's file has the name asked for";
      EXPECT_EQ(root_ + "/" + name, oldFile) << "and took the old file's place";
      EXPECT_EQ(CountFiles(root_), 2) << "the source's and the copy's, no third";
    }
    // Copying onto itself is refused, since freeing what the destination held would destroy the
    // source.
    EXPECT_EQ(CopyBigArr(&dest, dir_, &dest, 7), -1111);
    DisposeBigArr(&src);
    DisposeBigArr(&dest);
  }
}

// A big array under random adds, deletes, moves and copies, at a small memory ceiling, with the
// scratch files' writes failing now and then: every element reported stored reads back.
TEST_F(BigArraysFailing, RandomOperationsNeverLoseAStoredElement) {
  for (uint32_t seed : {3u, 8u, 13u, 21u, 7u}) {
    const bool inMemory = seed == 7u;
    SCOPED_TRACE((inMemory ? "in memory, seed " : "paged, seed ") + std::to_string(seed));
    std::mt19937 rng(seed);
    // Both ends are included: pick(0, 3) gives 0 to 3. The upper end must not be below the lower
    // one.
    auto pick = [&](int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(rng() % (hi - lo + 1)); };
    BigArray a, b;
    ASSERT_EQ(InitBigArr(&a, 64, 8, 6, inMemory), 0);
    ASSERT_EQ(InitBigArr(&b, 64, 8, 7, inMemory), 0);
    // The arrays count from 1 and the vectors from 0, so element i is entry i - 1.
    std::vector<std::optional<int64_t>> m, mb;  // what each array holds; nullopt: not known
    // Each value is handed out once, so an element that ends up in the wrong place can't match by
    // chance.
    int64_t next = 1;
    LeaveRoom(inMemory ? 48 * 1024 : 12 * 1024);
    auto errs = [] { return gErrors.size(); };
    auto put = [&](BigArray* arr, std::vector<std::optional<int64_t>>& model, int32_t first, int32_t n) {
      std::vector<int64_t> v(static_cast<size_t>(n));
      for (int64_t& x : v) x = next++;
      // A failed write may have stored part of the run, so its elements become unknown rather than
      // keeping their old values.
      bool ok = PutBigArrItems(arr, first, v.data(), n) == 0;
      for (int32_t k = 0; k < n; ++k) {
        model[static_cast<size_t>(first - 1 + k)] = ok ? std::optional<int64_t>(v[static_cast<size_t>(k)]) : std::nullopt;
      }
    };
    auto verify = [&](BigArray* arr, const std::vector<std::optional<int64_t>>& model, int step) {
      ASSERT_EQ(arr->count, static_cast<int32_t>(model.size())) << "step " << step;
      // Takes an error left from an earlier failed write; otherwise the read below would report
      // that one.
      FlushBigArrFile(arr, false);
      if (model.empty()) return;
      std::vector<int64_t> all(model.size());
      ASSERT_EQ(GetBigArrItems(all.data(), arr, 1, arr->count), 0) << "step " << step;
      for (size_t i = 0; i < model.size(); ++i) {
        if (model[i]) {
          ASSERT_EQ(all[i], *model[i]) << "step " << step << " element " << i + 1;
        }
      }
    };
    // An ASSERT inside a lambda leaves just the lambda, so the loop has to look for a failure
    // itself.
    for (int step = 0; step < 1500 && !HasFailure(); ++step) {
      // About one step in four runs with failing writes. An array in memory has no file for them
      // to affect.
      if (!inMemory) gFailWrites = pick(0, 3) == 0;
      int32_t count = a.count;
      switch (pick(0, 11)) {
        case 0:
        case 1: {  // add and fill
          int32_t n = pick(1, 150);
          int32_t first = 0;
          if (AddBigArrItems(&a, n, &first) == 0) {
            ASSERT_EQ(first, count + 1);
            m.resize(m.size() + static_cast<size_t>(n));
            put(&a, m, first, n);
          } else {
            ASSERT_EQ(a.count, count) << "a failed add adds nothing";
          }
          break;
        }
        case 2:  // overwrite a run
          if (count > 0) {
            int32_t first = pick(1, count);
            // The run stays inside the array: with 10 elements and a start at 8, it has 1 to 3.
            put(&a, m, first, pick(1, count - first + 1));
          }
          break;
        case 3:  // one element through its pointer: written, or only read in the read-only mode
          if (count > 0) {
            int32_t i = pick(1, count);
            size_t before = errs();
            auto* p = static_cast<int64_t*>(GetBigArrElem(&a, i));
            // A failed access returns the scratch element, not null, so a new report is the only
            // sign. Recording a write made there would expect a value that was never stored.
            if (errs() != before) break;
            std::optional<int64_t>& known = m[static_cast<size_t>(i - 1)];
            if (a.accMode == kBigArrRead) {
              if (known) {
                ASSERT_EQ(*p, *known) << "step " << step << " element " << i;
              }
            } else {
              *p = next;
              known = next++;
            }
          }
          break;
        case 4: {  // delete a run: the rest moves down, the count shrinks
          if (count == 0) break;
          int32_t first = pick(1, count);
          int32_t k = pick(1, std::min(40, count - first + 1));
          // With 10 elements, a start at 3 and 4 deleted, 10 - 7 + 1 = 4 elements remain behind
          // the gap: 7 to 10 move to 3 to 6.
          int32_t rest = count - (first + k) + 1;
          if (rest > 0 && ShiftBigArrItems(&a, first + k, k, rest) != 0) {
            // After a failed shift some elements may have moved and others not. The count is left
            // alone, and everything from the gap on is unknown.
            for (int32_t i = first; i <= count; ++i) m[static_cast<size_t>(i - 1)].reset();
            break;
          }
          m.erase(m.begin() + (first - 1), m.begin() + (first - 1 + k));
          SetBigArrSize(&a, count - k, a.capacity);
          break;
        }
        case 5:  // access ranges and the window
          if (!inMemory) {
            SetBigArrState(&a, static_cast<int16_t>(pick(0, 1)));
            a.winMode = static_cast<uint8_t>(pick(0, 1));
            if (count > 0 && pick(0, 1) == 0) {
              int32_t f = pick(1, count);
              // Reading or reading and writing: sequential writing promises to write every element
              // of each block from its start, which the single writes here do not keep.
              SetBigArrRange(&a, f, pick(f, count), pick(0, 1) == 0 ? kBigArrRead : kBigArrReadWrite);
            } else {
              SetBigArrRange(&a, -1, -2, kBigArrReadWrite);
            }
          }
          break;
        case 6:  // copy to the second array
          // The record of b changes only on success, so a failed copy is required to leave b as it
          // was.
          if (CopyBigArr(&b, dir_, &a, 7) == 0) mb = m;
          break;
        case 7:  // append from the second array
          if (b.count > 0) {
            int32_t first = pick(1, b.count);
            int32_t n = pick(1, b.count - first + 1);
            int32_t at = count + 1;
            int16_t err = AppendBigArrItems(&a, &b, first, n);
            // A failed append may still have added its elements, with unknown contents. The loop
            // relies on the count growing by all n or not at all.
            if (a.count > count) {
              m.resize(static_cast<size_t>(a.count));
              for (int32_t k = 0; k < n; ++k) {
                m[static_cast<size_t>(at - 1 + k)] =
                    err == 0 ? mb[static_cast<size_t>(first - 1 + k)] : std::nullopt;
              }
            }
          }
          break;
        case 8:  // move the second array's contents over the first
          if (b.count > 0 && pick(0, 3) == 0) {
            // The move must succeed even while writes fail. It leaves b without contents, so b is
            // initialised again before later steps use it.
            ASSERT_EQ(MoveBigArr(&a, &b), 0);
            m = mb;
            mb.clear();
            ASSERT_EQ(InitBigArr(&b, 64, 8, 7, inMemory), 0);
          }
          break;
        case 9:  // memory pressure
          if (pick(0, 1) == 0) {
            // The results of these memory and flush steps are ignored and the record is not
            // touched: whether they succeed or fail, no element may change.
            PurgeBigArr(&a, pick(0, 1) == 1);
          } else {
            DropBigArr(&a);
          }
          break;
        case 10:
          FlushBigArr(&a);
          break;
        case 11:
          TrimBigArr(&a);
          break;
      }
      if (step % 10 == 9) {
        // Writes are allowed again for the check, so that elements held in memory after a failure
        // get their chance to reach the file.
        gFailWrites = false;
        SCOPED_TRACE("array a");
        verify(&a, m, step);
        SCOPED_TRACE("array b");
        verify(&b, mb, step);
      }
    }
    gFailWrites = false;
    // Catches damage from steps after the last regular check; 1500 is just the label in the
    // message.
    verify(&a, m, 1500);
    verify(&b, mb, 1500);
    tb::SetMemoryCeiling(0);
    DisposeBigArr(&a);
    DisposeBigArr(&b);
  }
}

}  // namespace

}  // namespace big_arrays_test
