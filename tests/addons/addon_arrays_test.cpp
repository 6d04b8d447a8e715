// The add-ons' paged work arrays: opened by pairs (a zero count leaves an array unopened), refused a
// second time with the first arrays intact, grown, read, shortened, copied and sorted, closed.
#include "addons/addon_arrays.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/big_arrays.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"

namespace addon_arrays_test {

namespace {

// Each test gets a temp folder of its own, made scratch reference 0 before an array is opened. The
// teardown goes backwards: arrays closed, references disposed, folder removed. Both tests end with
// arrays still open, so the close there is needed.
class AddOnArrays : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/mx_addonarr_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(InitScratchRefs(), 0);
    int16_t vol = 0;
    int32_t dirId = 0;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol, &dirId), tb::noErr);
    int16_t dir = 0;
    ASSERT_EQ(NewDirRef(vol, dirId, &dir), 0);
    SetScratchRef(0, dir);
  }
  void TearDown() override {
    CloseAddOnArrays();
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
  }
  std::string root_;
};

// Compares instead of subtracting, so values far apart cannot overflow; memcpy asks no alignment
// of the elements.
int CompareInts(const void* a, const void* b) {
  int32_t x = 0, y = 0;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Indexes start at 1. A failed read gives -99999, which no test stores, so it fails the comparison
// instead of passing for data.
int32_t At(int16_t n, int32_t index) {
  void* p = nullptr;
  if (GetAddOnArrayItem(n, &p, index) != 0 || p == nullptr) return -99999;
  int32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

TEST_F(AddOnArrays, AZeroCountLeavesItsArrayUnopenedAndASecondOpenChangesNothing) {
  ASSERT_EQ(OpenAddOnArrays(4, 10, 8, 0, 4, 3, 2, 0, 0, 0, 0, 0), 0);
  EXPECT_TRUE(IsAddOnArrayOpen(1));
  EXPECT_FALSE(IsAddOnArrayOpen(2));
  EXPECT_TRUE(IsAddOnArrayOpen(3));
  // 2 and 4 have an element size but a zero count, 5 and 6 are zero pairs, 0 and 7 lie outside the
  // six arrays.
  for (int16_t n : {2, 4, 5, 6, 0, 7}) {
    EXPECT_EQ(GetAddOnArrayCount(n), -1111) << n;
    EXPECT_EQ(NewAddOnArrayItem(n), -1111) << n;
  }
  for (int32_t v : {30, 10, 20}) EXPECT_GE(AddAddOnArrayItem(1, &v), 1);
  // All six pairs could be opened, so the refusal comes from the arrays that are open already.
  EXPECT_EQ(OpenAddOnArrays(4, 1, 4, 1, 4, 1, 4, 1, 4, 1, 4, 1), -1111);
  EXPECT_FALSE(IsAddOnArrayOpen(2)) << "the refused open made no array";
  EXPECT_EQ(GetAddOnArrayCount(1), 3) << "the first arrays are intact";
  EXPECT_EQ(At(1, 1), 30);
  CloseAddOnArrays();
  EXPECT_FALSE(AddOnArraysOpen());
  EXPECT_EQ(GetAddOnArrayCount(1), -1111);
  EXPECT_EQ(OpenAddOnArrays(4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0) << "open again after the close";
  EXPECT_EQ(GetAddOnArrayCount(1), 0);
}

TEST_F(AddOnArrays, ElementsAreAddedReadShortenedCopiedAndSorted) {
  ASSERT_EQ(OpenAddOnArrays(4, 4, 4, 4, 8, 4, 0, 0, 0, 0, 0, 0), 0);
  // Five values go into an array opened with a count of 4, so the fifth makes it grow.
  for (int32_t v : {5, 3, 9, 1, 7}) AddAddOnArrayItem(1, &v);
  EXPECT_EQ(GetAddOnArrayCount(1), 5);
  // Starts non-null, so the null below shows that a refused read clears it.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(GetAddOnArrayItem(1, &p, 6), -1111);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(GetAddOnArrayItem(1, &p, 0), -1111);
  // Answers the index of the first new element: five are held, so 6.
  EXPECT_EQ(AddAddOnArrayItems(1, 3), 6);
  EXPECT_EQ(GetAddOnArrayCount(1), 8);
  EXPECT_EQ(SetAddOnArrayCount(1, 9), -1111) << "a count above the current one";
  EXPECT_EQ(SetAddOnArrayCount(1, -1), -1111);
  EXPECT_EQ(SetAddOnArrayCount(1, 5), 0);
  EXPECT_EQ(At(1, 5), 7);
  // Takes 3 elements from index 2 on: 3, 9, 1 out of 5, 3, 9, 1, 7.
  EXPECT_EQ(CopyAddOnArray(1, 2, 2, 3), 0);
  EXPECT_EQ(GetAddOnArrayCount(2), 3);
  EXPECT_EQ(At(2, 1), 3);
  EXPECT_EQ(CopyAddOnArray(1, 3, 1, 1), -1111) << "element sizes differ";
  EXPECT_EQ(SortAddOnArray(1, CompareInts), 0);
  std::string sorted;
  for (int32_t i = 1; i <= 5; ++i) sorted += std::to_string(At(1, i)) + " ";
  EXPECT_EQ(sorted, "1 3 5 7 9 ");
  EXPECT_EQ(SetAddOnArrayRange(1, 2, 1, kBigArrRead), 0) << "last below first: the whole array";
  // Reopening empties the array: its three copied elements are gone.
  EXPECT_EQ(ReopenAddOnArray(2, 16, 2), 0);
  EXPECT_EQ(GetAddOnArrayCount(2), 0);
  EXPECT_EQ(ReopenAddOnArray(4, 4, 2), -1111) << "not among the opened arrays";
}

}  // namespace

}  // namespace addon_arrays_test
