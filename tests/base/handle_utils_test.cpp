// Allocation routines with result codes, the memory-full flag and the shared coordinate buffer.
#include "base/handle_utils.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/toolbox/memory.h"

namespace handle_utils_test {

namespace {

// This is the fault handed back for whatever call the hook sees, since ScriptedFault ignores both
// its arguments. A test scripts a failure by setting it and must put kNone back before calls that
// should succeed.
tb::MemFault gFault = tb::MemFault::kNone;
tb::MemFault ScriptedFault(tb::MemCall, tb::Size) { return gFault; }

class HandleUtils : public ::testing::Test {
 protected:
  void SetUp() override {
    gFault = tb::MemFault::kNone;
    tb::SetMemFaultHook(ScriptedFault);
    ClearMemFullFlag();
  }
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    tb::SetMemoryCeiling(0);
    FreeCoordBufs();
    ClearMemFullFlag();
  }
  // The ceiling is set relative to the memory already in use, so a test can leave an exact number
  // of bytes free. TearDown lifts it again with 0.
  static void LeaveRoom(int64_t bytes) { tb::SetMemoryCeiling(tb::GetMemoryInUse() + bytes); }
};

TEST_F(HandleUtils, NewHandleClearErrRaisesFlagOnlyOnFailure) {
  tb::Handle h = nullptr;
  EXPECT_EQ(NewHandleClearErr(&h, 32), 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MemFullFlag(), 0);
  KillHandle(&h);
  LeaveRoom(10);
  EXPECT_EQ(NewHandleClearErr(&h, 100000), -108);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(MemFullFlag(), 1);
  // The junk non-null value proves that a failed call writes null itself instead of leaving the
  // variable alone.
  tb::Ptr p = reinterpret_cast<tb::Ptr>(1);
  // The flag stays raised until it is cleared, so without this line the last check could pass on
  // the earlier failure.
  ClearMemFullFlag();
  EXPECT_EQ(NewPtrClearErr(&p, 100000), -108);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(MemFullFlag(), 1);
}

TEST_F(HandleUtils, KillTwiceIsHarmless) {
  tb::Handle h = tb::NewHandle(4);
  KillHandle(&h);
  EXPECT_EQ(h, nullptr);
  KillHandle(&h);
  tb::Ptr p = tb::NewPtr(4);
  KillPointer(&p);
  KillPointer(&p);
  EXPECT_EQ(p, nullptr);
}

TEST_F(HandleUtils, SetHandleSizeClearZeroesAllOrNothing) {
  EXPECT_EQ(SetHandleSizeClear(nullptr, 10), 0);
  tb::Handle h = tb::NewHandle(8);
  std::memset(*h, 0x55, 8);
  // The resize now yields fewer bytes than the 16 asked for. That must count as memory full, and
  // clearing must wait until the size has been checked, or the old 0x55 bytes would be lost.
  gFault = tb::MemFault::kShortBlock;
  EXPECT_EQ(SetHandleSizeClear(h, 16), -108);
  EXPECT_EQ(static_cast<unsigned char>((*h)[0]), 0x55) << "not cleared on failure";
  gFault = tb::MemFault::kNone;
  EXPECT_EQ(SetHandleSizeClear(h, 16), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ((*h)[i], 0) << i;
  EXPECT_EQ(SetHandleSizeErr(h, 4), 0);
  gFault = tb::MemFault::kFail;
  EXPECT_EQ(SetHandleSizeErr(h, 40), -108);
  tb::DisposeHandle(h);
}

TEST_F(HandleUtils, GrowHandleClearZeroesOnlyAddedBytesAndKeepsState) {
  tb::Handle h = nullptr;
  // Growing a null handle allocates a new one, so callers need no separate first allocation.
  EXPECT_EQ(GrowHandleClear(&h, 4), 0);
  ASSERT_NE(h, nullptr);
  std::memset(*h, 0x77, 4);
  // The handle is locked so that the next call has to grow it and still hand it back locked.
  tb::HLock(h);
  EXPECT_EQ(GrowHandleClear(&h, 10), 0);
  EXPECT_EQ(tb::GetHandleSize(h), 10);
  for (int i = 0; i < 4; ++i) EXPECT_EQ((*h)[i], 0x77);
  for (int i = 4; i < 10; ++i) EXPECT_EQ((*h)[i], 0);
  EXPECT_EQ(tb::HGetState(h) & tb::kHandleLockedBit, tb::kHandleLockedBit);
  tb::HUnlock(h);
  EXPECT_EQ(GrowHandleClear(&h, 2), 0);
  EXPECT_EQ((*h)[1], 0x77) << "shrinking zeroes nothing";
  EXPECT_EQ(tb::HGetState(h) & tb::kHandleLockedBit, 0);
  gFault = tb::MemFault::kShortBlock;
  // A failed growth answers -1 here, unlike the -108 of SetHandleSizeErr and SetHandleSizeClear.
  EXPECT_EQ(GrowHandleClear(&h, 20), -1);
  tb::DisposeHandle(h);
}

TEST_F(HandleUtils, DupHandleCopiesOrGivesNilWithoutFlag) {
  tb::Handle src = tb::NewHandle(5);
  std::memcpy(*src, "hello", 5);
  tb::Handle copy = reinterpret_cast<tb::Handle>(1);
  DupHandle(src, &copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, src);
  EXPECT_EQ(std::memcmp(*copy, "hello", 5), 0);
  tb::DisposeHandle(copy);
  // A null source must overwrite the variable, which still holds the copy disposed just above.
  DupHandle(nullptr, &copy);
  EXPECT_EQ(copy, nullptr);
  tb::EmptyHandle(src);  // block gone, master pointer nil
  DupHandle(src, &copy);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(MemFullFlag(), 0);
  tb::DisposeHandle(src);
}

TEST_F(HandleUtils, CoordBufCountAlwaysMatchesTheHandle) {
  // A negative count is accepted as an empty buffer, not refused.
  EXPECT_TRUE(AllocCoordBuf(-5));
  EXPECT_EQ(CoordBufCount(), 0);
  EXPECT_TRUE(AllocCoordBuf(3));
  // Each point is two doubles, or 16 bytes, so 3 points take 48.
  EXPECT_EQ(tb::GetHandleSize(CoordBuf()), 48);
  const double pts[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  PutCoordBuf(4, pts);  // one more than the buffer holds: only three copied
  auto* d = reinterpret_cast<double*>(*CoordBuf());
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[5], 6);
  EXPECT_TRUE(SetCoordBufSize(5));
  EXPECT_EQ(CoordBufCount(), 5);
  EXPECT_EQ(tb::GetHandleSize(CoordBuf()), 80);
  EXPECT_TRUE(SetCoordBufSize(2));
  EXPECT_EQ(CoordBufCount(), 2);
  EXPECT_EQ(tb::GetHandleSize(CoordBuf()), 32);

  gFault = tb::MemFault::kShortBlock;  // growth gives one byte less
  // Ten points need 160 bytes and the fault yields 159. If the handle stays that size it holds 9
  // whole points, so the count must come from the real size and not from the request.
  EXPECT_FALSE(SetCoordBufSize(10));
  EXPECT_EQ(MemFullFlag(), 1);
  EXPECT_EQ(CoordBufCount(), tb::GetHandleSize(CoordBuf()) / 16);
  gFault = tb::MemFault::kNone;
  int32_t count = CoordBufCount();
  // Even shrinking is refused while the flag from the failed growth is still raised.
  EXPECT_FALSE(SetCoordBufSize(1)) << "no change while the memory-full flag is set";
  EXPECT_EQ(CoordBufCount(), count);
  FreeCoordBuf();
  EXPECT_EQ(CoordBuf(), nullptr);
  EXPECT_EQ(CoordBufCount(), 0);
}

TEST_F(HandleUtils, AllocCoordBufsMakesBothOrNeither) {
  EXPECT_TRUE(AllocCoordBufs(4));
  // Each direction takes 24 bytes, so 4 of them need 96 besides the 64 for the coordinates.
  EXPECT_EQ(tb::GetHandleSize(CoordDirBuf()), 96);
  EXPECT_EQ(CoordBufCount(), 4);
  FreeCoordBufs();
  LeaveRoom(100);  // room for the 64-byte coordinates, not for the 96-byte directions
  // The first 64 bytes fit and leave 36, so the second allocation fails and the first buffer has
  // to be given back.
  EXPECT_FALSE(AllocCoordBufs(4));
  EXPECT_EQ(CoordBuf(), nullptr);
  EXPECT_EQ(CoordDirBuf(), nullptr);
  EXPECT_EQ(CoordBufCount(), 0);
}

}  // namespace

}  // namespace handle_utils_test
