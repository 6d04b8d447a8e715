// The memory wrappers: last-error rules, size checks, kept state and the fatal end.
#include "base/memory_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/report_lines.h"
#include "platform/toolbox/memory.h"

namespace memory_blocks_test {

namespace {

std::vector<std::string> gStatusLines;
std::vector<int> gEndStatuses;
tb::MemFault gFault = tb::MemFault::kNone;
// Holds the in-progress flag as the hook saw it. The hook runs inside the Memory Manager call, the
// one moment when the flag should be up.
uint8_t gFlagSeenInCall = 0;

void RecordStatus(const char* text) { gStatusLines.emplace_back(text); }
void RecordEnd(int status) { gEndStatuses.push_back(status); }
tb::MemFault ScriptedFault(tb::MemCall, tb::Size) {
  gFlagSeenInCall = GetAllocInProgress();
  return gFault;
}

class MemoryBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    gStatusLines.clear();
    gEndStatuses.clear();
    gFault = tb::MemFault::kNone;
    // The report procedures are shared by the whole program, so the previous ones are kept for
    // TearDown to restore.
    saved_ = GetReportProcs();
    SetReportProcs(nullptr, RecordStatus, nullptr, nullptr);
    tb::SetMemFaultHook(ScriptedFault);
    // The last error outlives the call that set it, so each test starts by dropping it.
    ClearMemError();
  }
  void TearDown() override {
    SetReportProcs(saved_.errorMsg, saved_.statusLine, saved_.reportLine, saved_.continueTest);
    // Without an end procedure a fatal error really ends the process; only tests that install
    // RecordEnd survive one.
    SetFatalEndProc(nullptr);
    tb::SetMemFaultHook(nullptr);
    tb::SetMemoryCeiling(0);
    ClearMemError();
  }
  static void LeaveRoom(int64_t bytes) { tb::SetMemoryCeiling(tb::GetMemoryInUse() + bytes); }
  ReportProcs saved_{};
};

TEST_F(MemoryBlocks, NilAnswerWithoutErrorIsMemFull) {
  gFault = tb::MemFault::kNilNoError;
  // The Memory Manager gives null here yet reports no error. The wrapper must supply -108 itself,
  // or a caller testing only the error would take the null for a success.
  EXPECT_EQ(NewHdl(100), nullptr);
  EXPECT_EQ(GetMemError(), -108);
  EXPECT_EQ(GetMemError(), 0) << "GetMemError clears the error";
  EXPECT_EQ(NewBlockClear(100), nullptr);
  EXPECT_EQ(GetMemError(), -108);
}

TEST_F(MemoryBlocks, ShortBlockIsFreedAndReportedAsMemFull) {
  // Taken before the two failing calls, so a short block left allocated would show as a
  // difference.
  int64_t inUse = tb::GetMemoryInUse();
  gFault = tb::MemFault::kShortBlock;
  EXPECT_EQ(NewHdlClear(100), nullptr);
  EXPECT_EQ(GetMemError(), -108);
  EXPECT_EQ(NewBlock(100), nullptr);
  EXPECT_EQ(GetMemError(), -108);
  EXPECT_EQ(tb::GetMemoryInUse(), inUse) << "the short blocks were disposed";
}

TEST_F(MemoryBlocks, AllocationFlagIsRaisedOnlyDuringTheCall) {
  gFlagSeenInCall = 0;
  tb::Handle h = NewHdl(10);
  EXPECT_EQ(gFlagSeenInCall, 1);
  EXPECT_EQ(GetAllocInProgress(), 0);
  gFault = tb::MemFault::kFail;
  // Reset so that the 1 checked below can come only from the ReSizeHdl call.
  gFlagSeenInCall = 0;
  EXPECT_EQ(ReSizeHdl(h, 20), nullptr);
  EXPECT_EQ(gFlagSeenInCall, 1);
  EXPECT_EQ(GetAllocInProgress(), 0) << "lowered on failure too";
}

TEST_F(MemoryBlocks, ZeroSizeHandleIsValid) {
  // An empty handle is a real one, so null means failure and not size 0.
  tb::Handle h = NewHdl(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetMemError(), 0);
  EXPECT_EQ(GetHdlSize(h), 0);
  DisposeHdl(h);
}

TEST_F(MemoryBlocks, ReSizeHdlSameSizeKeepsHandleAndClearsError) {
  tb::Handle h = NewHdl(40);
  (void)NewHdl(-5);  // leaves an error behind
  // Asking for the present size still counts as a successful call, so the error left by the line
  // above must be gone.
  tb::Handle r = ReSizeHdl(h, 40);
  EXPECT_EQ(r, h);
  EXPECT_EQ(GetMemError(), 0);
  DisposeHdl(h);
}

TEST_F(MemoryBlocks, ReSizeHdlKeepsStateOnSuccessAndFreesOnFailure) {
  tb::Handle h = NewHdl(40);
  LockHdl(h);
  PurgeableHdl(h);
  // The state holds both the lock and the purgeable mark, and a resize must bring both back.
  tb::SignedByte state = tb::HGetState(h);
  ASSERT_EQ(ReSizeHdl(h, 400), h);
  EXPECT_EQ(tb::HGetState(h), state);
  EXPECT_EQ(GetHdlSize(h), 400);
  UnlockHdl(h);
  NonPurgeableHdl(h);

  int64_t inUse = tb::GetMemoryInUse();
  LeaveRoom(100);
  // A failed ReSizeHdl frees the old block too, so the caller must drop its copy of the handle.
  // SetHdlSize differs: it keeps the old block when it fails.
  EXPECT_EQ(ReSizeHdl(h, 100000), nullptr);
  EXPECT_EQ(GetMemError(), -108);
  EXPECT_LT(tb::GetMemoryInUse(), inUse) << "the old block was freed";
  EXPECT_FALSE(tb::IsValidHandle(h));
  EXPECT_TRUE(gStatusLines.empty());
}

TEST_F(MemoryBlocks, NilHandlesGiveMinus1111) {
  EXPECT_EQ(ReSizeHdl(nullptr, 10), nullptr);
  // Reading the error also clears it, so each -1111 below belongs to the call just before it.
  EXPECT_EQ(GetMemError(), -1111);
  EXPECT_EQ(SetHdlSize(nullptr, 10), 0);
  EXPECT_EQ(GetMemError(), -1111);
  LockHdl(nullptr);
  EXPECT_EQ(GetMemError(), -1111);
  EXPECT_EQ(LockHdlState(nullptr), 0);
  EXPECT_EQ(GetMemError(), -1111);
  // Release and purge calls accept nil quietly.
  DisposeHdl(nullptr);
  DisposeBlock(nullptr);
  PurgeableHdl(nullptr);
  // The previous read left the error at 0, so this one check covers all three calls above.
  EXPECT_EQ(GetMemError(), 0);
  EXPECT_EQ(GetHdlSize(nullptr), 0);
}

TEST_F(MemoryBlocks, SetHdlSizeAtCeilingKeepsOldSizeWithoutStatusLine) {
  tb::Handle h = NewHdl(64);
  (*h)[63] = 42;
  LeaveRoom(100);
  // The answer is the size the handle really has, 64 and not 100000, so a caller can see that the
  // request was not met.
  EXPECT_EQ(SetHdlSize(h, 100000), 64);
  EXPECT_EQ(GetMemError(), -108);
  EXPECT_TRUE(gStatusLines.empty());
  EXPECT_EQ(GetHdlSize(h), 64);
  EXPECT_EQ((*h)[63], 42);
  tb::SetMemoryCeiling(0);
  EXPECT_EQ(SetHdlSize(h, 1000), 1000);
  EXPECT_EQ(GetMemError(), 0);
  DisposeHdl(h);
}

TEST_F(MemoryBlocks, SetHdlSizeShortResultIsMemFullAndOtherErrorsAreReported) {
  tb::Handle h = NewHdl(64);
  gFault = tb::MemFault::kShortBlock;
  // One byte is missing from the 128. The true size 127 is returned, and the error still says
  // memory full.
  EXPECT_EQ(SetHdlSize(h, 128), 127);
  EXPECT_EQ(GetMemError(), -108);
  gFault = tb::MemFault::kNone;
  tb::HLock(h);
  EXPECT_EQ(SetHdlSize(h, -4), -1111);  // not memory-full: one status line, the program goes on
  EXPECT_NE(GetMemError(), 0);
  EXPECT_EQ(gStatusLines.size(), 1u);
  EXPECT_TRUE(gEndStatuses.empty());
  EXPECT_EQ(tb::HGetState(h) & tb::kHandleLockedBit, tb::kHandleLockedBit) << "state restored";
  tb::HUnlock(h);
  DisposeHdl(h);
}

TEST_F(MemoryBlocks, ShrinkHdlActsOnlyWhenLarger) {
  tb::Handle h = NewHdl(64);
  (void)NewHdl(-1);
  // The handle is already smaller than 100, so nothing is resized, but the old error is cleared.
  ShrinkHdl(h, 100);
  EXPECT_EQ(GetMemError(), 0);
  EXPECT_EQ(GetHdlSize(h), 64);
  LockHdl(h);
  ShrinkHdl(h, 10);
  EXPECT_EQ(GetHdlSize(h), 10);
  EXPECT_EQ(tb::HGetState(h) & tb::kHandleLockedBit, tb::kHandleLockedBit);
  UnlockHdl(h);
  DisposeHdl(h);
}

TEST_F(MemoryBlocks, LockStateRoundTrip) {
  tb::Handle h = NewHdl(8);
  // The returned value is the state from before the lock, which lets nested users lock a handle
  // without undoing an outer lock.
  tb::SignedByte state = LockHdlState(h);
  EXPECT_EQ(tb::HGetState(h) & tb::kHandleLockedBit, tb::kHandleLockedBit);
  RestoreHdlState(h, state);
  EXPECT_EQ(tb::HGetState(h) & tb::kHandleLockedBit, 0) << "an unlocked handle stays unlocked";
  LockHdl(h);
  state = LockHdlState(h);
  RestoreHdlState(h, state);
  EXPECT_EQ(tb::HGetState(h) & tb::kHandleLockedBit, tb::kHandleLockedBit) << "a locked one stays locked";
  DisposeHdl(h);
}

TEST_F(MemoryBlocks, RestoreHdlStateKeepsAnEarlierError) {
  tb::Handle h = NewHdl(8);
  tb::SignedByte state = LockHdlState(h);
  (void)NewHdl(-1);
  // Putting the state back must not wipe the error of work done while the handle was locked,
  // because callers may read it only afterwards.
  RestoreHdlState(h, state);
  EXPECT_NE(GetMemError(), 0);
  DisposeHdl(h);
}

TEST_F(MemoryBlocks, KillHdlClearsTheVariable) {
  tb::Handle h = NewHdl(8);
  KillHdl(&h);
  EXPECT_EQ(h, nullptr);
  KillHdl(&h);  // already nil: nothing happens
  EXPECT_EQ(h, nullptr);
  KillHdl(nullptr);
  EXPECT_TRUE(gEndStatuses.empty());
}

TEST_F(MemoryBlocks, DamagedHandleIsFatalWithOneStatusLine) {
  SetFatalEndProc(RecordEnd);
  tb::Handle h = NewHdl(8);
  DisposeHdl(h);
  DisposeHdl(h);  // stale: the Memory Manager refuses it
  ASSERT_EQ(gEndStatuses.size(), 1u);
  EXPECT_EQ(gEndStatuses[0], -1);
  ASSERT_EQ(gStatusLines.size(), 1u);
  EXPECT_NE(gStatusLines[0].find("kind 6"), std::string::npos) << gStatusLines[0];
  // RecordEnd returns instead of ending the program, so the test goes on. The lock and the unlock
  // of the stale handle each add one fatal end to the one from the second dispose, which makes
  // three.
  LockHdl(h);
  UnlockHdl(h);
  EXPECT_EQ(gEndStatuses.size(), 3u);
}

TEST_F(MemoryBlocks, ReportMemErrorOnlyWritesTheStatusLine) {
  // The answer is -1111 whatever error is passed in; the -108 appears only in the status line.
  EXPECT_EQ(ReportMemError(3, 1000, -108), -1111);
  ASSERT_EQ(gStatusLines.size(), 1u);
  EXPECT_NE(gStatusLines[0].find("1000"), std::string::npos);
  EXPECT_NE(gStatusLines[0].find("-108"), std::string::npos);
  SetFatalEndProc(RecordEnd);
  MemFatal(3, 10, -116);
  EXPECT_TRUE(gEndStatuses.empty()) << "kind 3 returns to the caller";
  // Kind 5 does reach the end procedure, so the kind, not the error number, decides whether
  // control comes back.
  MemFatal(5, 10, -111);
  EXPECT_EQ(gEndStatuses.size(), 1u);
}

using MemoryBlocksDeathTest = MemoryBlocks;

TEST_F(MemoryBlocksDeathTest, FatalKindEndsTheProgramWithStatus255) {
  // In this style the test program is started afresh for the child process, so the child does not
  // depend on threads already running in the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  tb::Handle h = NewHdl(8);
  DisposeHdl(h);
  // No end procedure is installed here, so the process really exits. The fatal status is -1, and a
  // process keeps only its low eight bits, which gives 255.
  EXPECT_EXIT(UnlockHdl(h), ::testing::ExitedWithCode(255), "");
}

}  // namespace

}  // namespace memory_blocks_test
