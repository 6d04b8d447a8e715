// Copies between handles and the parameter blocks of the record heap.
#include "database/memo_handles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "platform/toolbox/memory.h"
#include "support/core_database_fixture.h"

namespace memo_handles_test {

namespace {

class MemoHandlesTest : public CoreDatabaseFixture {
 protected:
  void SetUp() override {
    CoreDatabaseFixture::SetUp();
    InitMemoHeap();
  }

  // A parameter list of one record of 32 bytes named name.
  static tb::Handle ParList(const char* name) {
    tb::Handle h = NewHdl(32);
    std::memset(*h, 0, 32);
    const int32_t len = 32;
    std::memcpy(*h, &len, 4);
    std::strcpy(*h + 16, name);
    return h;
  }

  static std::string NameIn(tb::Handle h) { return std::string(*h + 16); }
};

TEST_F(MemoHandlesTest, CopyIntoANewOrAnExistingHandle) {
  tb::Handle src = ParList("depth");
  int32_t ind = 0;
  StoreHandleMemo(&ind, src);
  ASSERT_GT(ind, 0);
  EXPECT_NE(*src, nullptr);  // not disposed
  KillHandle(&src);

  tb::Handle h = nullptr;
  CopyMemoToHandle(ind, &h);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GetHdlSize(h), 32);
  EXPECT_EQ(NameIn(h), "depth");
  EXPECT_EQ(tb::HGetState(h) & tb::kHandleLockedBit, 0);

  // An existing locked handle is resized, filled and left locked.
  tb::Handle other = NewHdl(3);
  tb::HLock(other);
  CopyMemoToHandle(ind, &other);
  EXPECT_EQ(GetHdlSize(other), 32);
  EXPECT_EQ(NameIn(other), "depth");
  EXPECT_NE(tb::HGetState(other) & tb::kHandleLockedBit, 0);
  tb::HUnlock(other);

  // No block: the handle is left empty rather than holding stale data.
  CopyMemoToHandle(ind + 5, &other);
  EXPECT_EQ(GetHdlSize(other), 0);
  KillHandle(&other);
  KillHandle(&h);
}

TEST_F(MemoHandlesTest, StoreReusesTheIndexOrReleasesIt) {
  tb::Handle a = ParList("first");
  int32_t ind = 0;
  StoreHandleMemo(&ind, a);
  const int32_t first = ind;
  tb::Handle b = ParList("second");
  StoreHandleMemo(&ind, b);
  EXPECT_EQ(ind, first);
  int32_t count = 0, size = 0;
  const char* data = GetAddParMemoData(ind, &count, &size);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data + 16, "second");
  EXPECT_EQ(count, 1);

  // An empty handle releases the block and clears the variable.
  tb::Handle empty = NewHdl(0);
  StoreHandleMemo(&ind, empty);
  EXPECT_EQ(ind, 0);
  EXPECT_EQ(GetMemoBlockAddr(first), nullptr);
  // Nothing named and nothing to store: nothing happens.
  const int32_t countBefore = MemoIndCount();
  StoreHandleMemo(&ind, empty);
  StoreHandleMemo(&ind, nullptr);
  EXPECT_EQ(ind, 0);
  EXPECT_EQ(MemoIndCount(), countBefore);
  KillHandle(&a);
  KillHandle(&b);
  KillHandle(&empty);
}

}  // namespace

}  // namespace memo_handles_test
