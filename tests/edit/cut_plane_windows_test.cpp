// Cut planes and their section windows: section numbers, the list of cut planes with windows and the
// clean-up of those that are gone, and reading and writing a section window's database.
#include "windows/cut_plane_windows.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "base/memory_blocks.h"
#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/eval_cache.h"
#include "library/lib_part_names.h"
#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/files.h"
#include "undo_redo_fixture.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace cut_plane_windows_test {

namespace {

// Sets up the 3D model store and environment on top of the base fixture, because collecting cut
// planes also releases the model entries of sections that are gone. The tests put cut planes
// straight into the element table with AddCut, call the section window routines, and read back the
// records, the returned handles or SectionFiles.
class CutPlaneWindowsTest : public DbOpsFixture {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without the store or
  // the environment; TearDown still runs.
  void SetUp() override {
    DbOpsFixture::SetUp();
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
  }
  void TearDown() override {
    m3d::ReleaseModelStore();
    Dispose3DEnv();
    DbOpsFixture::TearDown();
  }
  // State 1 makes a live cut plane, -1 a deleted one and 0 a free slot. SectFlags gets a nonzero
  // value so that a test can tell whether a call cleared it.
  static int32_t AddCut(int8_t state, int16_t winId, int32_t unId) {
    int32_t c = AddElem(kCutPlaneType, state);
    R<CutPlane>(kCutPlaneType, c)->winId = winId;
    R<CutPlane>(kCutPlaneType, c)->SectFlags = 7;
    GetCutPlaneRec(c)->unId = unId;
    return c;
  }
  // Copies out the 16-bit numbers without the last entry: 6 bytes give 6 / 2 - 1 = 2 numbers. A
  // null handle gives an empty list, the same as a handle with the spare entry alone.
  static std::vector<int16_t> Numbers(tb::Handle h) {
    std::vector<int16_t> v;
    if (h == nullptr) return v;
    int32_t n = GetHdlSize(h) / 2 - 1;  // one spare entry
    for (int32_t k = 0; k < n; ++k) {
      int16_t x;
      std::memcpy(&x, *h + 2 * k, 2);
      v.push_back(x);
    }
    return v;
  }
};

TEST_F(CutPlaneWindowsTest, NewSectionNumberTakesTheFirstGap) {
  int16_t n = 0;
  NewSectionNumber(0, &n);
  EXPECT_EQ(n, 15000);
  AddCut(1, 15000, 1);
  // A deleted cut plane still holds its number, so 15002 stays taken and the only gap below it is
  // 15001.
  AddCut(-1, 15002, 2);
  int32_t fresh = AddCut(1, 0, 3);
  uint32_t time = GetCutPlaneRec(fresh)->modTime;
  NewSectionNumber(fresh, &n);
  EXPECT_EQ(n, 15001);
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, fresh)->winId, 15001);
  EXPECT_EQ(GetCutPlaneRec(fresh)->modTime, time);
  // 15000 to 15002 are all taken by now, so the next number is 15003; it is returned although no
  // record takes it.
  NewSectionNumber(99, &n);  // outside the table: nothing stored
  EXPECT_EQ(n, 15003);
}

TEST_F(CutPlaneWindowsTest, CollectListsLiveAndDeletedAndForgetsTheGoneOnes) {
  AddCut(1, 15000, 11);
  int32_t deleted = AddCut(-1, 15001, 12);
  int32_t freeSlot = AddCut(0, 15003, 13);
  int32_t freeShared = AddCut(0, 15000, 14);  // still listed by the live one
  StoredSectionViews() = {11, 12, 13};
  // The section window 15003 had its model in environment entry 8.
  ASSERT_EQ(SelectEnvEntry(8, false), 0);
  ASSERT_EQ(SelectEnvEntry(0, false), 0);
  ASSERT_NE(m3d::GetModelEntry(8), nullptr);
  tb::Handle numbers = nullptr, unIds = nullptr;
  EXPECT_EQ(CollectCutPlanes(&numbers, &unIds, false, 1), 0);
  // A deleted cut plane is listed with its number negated, and the two free slots are not listed.
  EXPECT_EQ(Numbers(numbers), (std::vector<int16_t>{15000, -15001}));
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, freeSlot)->winId, 0);
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, freeSlot)->SectFlags, 0);
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, freeShared)->winId, 15000);
  EXPECT_EQ(m3d::GetModelEntry(8), nullptr) << "the freed section's model entry is released";
  EXPECT_EQ(EnvEntryView(8), nullptr);
  EXPECT_NE(m3d::GetModelEntry(0), nullptr);
  // Unique id 13 belonged to a free slot, so its stored view goes; 12 stays because its cut plane
  // is deleted but still listed.
  EXPECT_EQ(StoredSectionViews(), (std::vector<int32_t>{11, 12}));
  DisposeHdl(numbers);
  DisposeHdl(unIds);
  // With liveOnly a deleted cut plane loses its number but keeps its other value.
  EXPECT_EQ(CollectCutPlanes(&numbers, &unIds, true, 1), 0);
  EXPECT_EQ(Numbers(numbers), std::vector<int16_t>{15000});
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, deleted)->winId, 0);
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, deleted)->SectFlags, 7);
  DisposeHdl(numbers);
  DisposeHdl(unIds);
}

TEST_F(CutPlaneWindowsTest, NothingCollectedGivesNoHandles) {
  AddCut(1, 0, 1);
  // Both start as non-null junk, so the null results can only come from the call writing them.
  tb::Handle numbers = reinterpret_cast<tb::Handle>(1), unIds = reinterpret_cast<tb::Handle>(1);
  EXPECT_EQ(CollectCutPlanes(&numbers, &unIds, false, 1), 0);
  EXPECT_EQ(numbers, nullptr);
  EXPECT_EQ(unIds, nullptr);
}

TEST_F(CutPlaneWindowsTest, SectionDatabasesGoToTheirFilesAndComeBack) {
  ClearStandInCalls();
  // A placed part's drawing evaluated before, in a cache file of the test's own folder.
  char folder[] = "/tmp/mxcutcacheXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(folder, &vol, &dir), tb::noErr);
  InitBinCache(vol, dir);
  tb::Handle drawn = NewHdl(0);
  ASSERT_EQ(NewSym2DData(drawn, true), 0);
  ASSERT_GT(StoreBin2D(0, 42, 3, 1, 0, 0, nullptr, nullptr, drawn), 0);
  ASSERT_EQ(CountBinEntries(), 1);
  DisposeHdl(drawn);
  WinRef plan = NewPlanWin();
  WinRef sec = OpenElemWin(plan, kSectionWinKind, 15000, false);
  ActivateWin(sec, true);
  // The section is the active window here, so the line goes into its database. The plan is made
  // active again before the write, which must reach the section and then come back to the plan.
  int32_t line = AddElem(kLineType);
  ActivateWin(plan, true);
  SetWinChanged(sec, true);
  WriteSectionDb(sec, 15000, true);
  EXPECT_EQ(CountBinEntries(), 0) << "the placed parts are evaluated anew";
  CloseBinCache();
  std::filesystem::remove_all(folder);
  EXPECT_EQ(GetWinRec(sec)->changed, 0);
  EXPECT_EQ(DbWinRef(), plan);
  ASSERT_EQ(SectionFiles().count(15000), 1u);
  // A change in the window is undone by reading the file back.
  ActivateWin(sec, true);
  // Changes only the record in memory; the file still holds state 1, which the read brings back.
  GetLineRec(line)->state = -1;
  ActivateWin(plan, true);
  EXPECT_EQ(ReadSectionDb(sec, 15000), 0);
  ActivateWin(sec, true);
  EXPECT_EQ(GetLineRec(line)->state, 1);
  ActivateWin(plan, true);
  EXPECT_EQ(ReadSectionDb(nullptr, 15000), -43);
}

TEST_F(CutPlaneWindowsTest, WritingByTheCutPlanesUniqueId) {
  WinRef plan = NewPlanWin();
  AddCut(1, 15004, 77);
  WinRef sec = OpenElemWin(plan, kSectionWinKind, 15004, false);
  // No cut plane has unique id 78, so nothing is written even though an open section window is
  // passed.
  WriteSectionDbOfCutPlane(78, sec);
  EXPECT_EQ(SectionFiles().count(15004), 0u);
  WriteSectionDbOfCutPlane(77, sec);
  EXPECT_EQ(SectionFiles().count(15004), 1u);
}

// Both live markers start with 15004. The first in the table keeps it and the second gets 15000,
// since only 15004 and 15005 are in use.
TEST_F(CutPlaneWindowsTest, RelinkingKeepsTheFirstMarkerOfANumberAndGivesASecondOneItsOwn) {
  WinRef plan = NewPlanWin();
  const int32_t first = AddCut(1, 15004, 81);
  const int32_t second = AddCut(1, 15004, 82);  // came in from another plan with the same number
  const int32_t gone = AddCut(-1, 15005, 83);
  WinRef sec = OpenElemWin(plan, kSectionWinKind, 15004, false);
  ASSERT_NE(sec, nullptr);
  RelinkSectMarkers();
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, first)->winId, 15004) << "the window stays the first marker's";
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, second)->winId, 15000) << "the first number no marker carries";
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, gone)->winId, 15005) << "a deleted marker is left alone";
  // Nothing changes a second time.
  RelinkSectMarkers();
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, second)->winId, 15000);
}

}  // namespace

}  // namespace cut_plane_windows_test
