// A symbol line type's drawing through the clipboard: Copy puts its shapes as plan elements (a tenth
// of their size, y turned over) and leaves the plan alone; Paste takes back the hotspots, lines, arcs
// and circles of any plan data (walls and texts passed over), with the reference point only for data
// from a floor plan; damaged or missing data gives -1 after the stop alert.
#include "planfile/line_type_scrap.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/plan_stream.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "database/change_notify.h"
#include "plan_file_fixture.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_scrap.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/scrap.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"

namespace line_type_scrap_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

void SetList(LineTypePattern* p, int list, const std::vector<std::vector<double>>& entries) {
  const size_t size = list >= kPatternCircList ? 5 : 4;
  std::vector<double> flat;
  for (const auto& e : entries) {
    ASSERT_EQ(e.size(), size);
    flat.insert(flat.end(), e.begin(), e.end());
  }
  if (p->lists[list] == nullptr) p->lists[list] = tb::NewHandle(0);
  tb::SetHandleSize(p->lists[list], static_cast<int32_t>(flat.size() * 8));
  if (!flat.empty()) std::memcpy(*p->lists[list], flat.data(), flat.size() * 8);
  p->counts[list] = static_cast<int32_t>(entries.size());
}

std::vector<std::vector<double>> List(const LineTypePattern& p, int list) {
  const size_t size = list >= kPatternCircList ? 5 : 4;
  std::vector<std::vector<double>> out;
  for (int32_t i = 0; i < p.counts[list]; ++i) {
    std::vector<double> e(size);
    std::memcpy(e.data(), *p.lists[list] + i * static_cast<int32_t>(size) * 8, size * 8);
    out.push_back(e);
  }
  return out;
}

void Dispose(LineTypePattern* p) {
  for (tb::Handle& h : p->lists) {
    if (h != nullptr) tb::DisposeHandle(h);
    h = nullptr;
  }
}

std::string PlanScrap() {
  tb::Handle h = tb::NewHandle(0);
  const int32_t n = tb::GetScrap(h, kPlanScrapType, nullptr);
  std::string s = n > 0 ? std::string(*h, static_cast<size_t>(n)) : std::string();
  tb::DisposeHandle(h);
  return s;
}

void PutPlanBytes(const std::string& s) {
  tb::ZeroScrap();
  ASSERT_EQ(tb::PutScrap(static_cast<int32_t>(s.size()), kPlanScrapType, s.data()), 0);
}

// Whether two angles name the same direction.
bool SameDir(double a, double b) { return std::abs(std::cos(a) - std::cos(b)) < 1e-9 && std::abs(std::sin(a) - std::sin(b)) < 1e-9; }

class LineTypeScrap_ : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    StartAlertRig();
    ResetSettingSects();
    SetDbWinKind(20);
    // The database in use belongs to no window here (a window's is parked in its context).
    SetDbWinRef(nullptr);
    // The program's front window is the floor plan, whatever database is in use.
    SetFrontWinKindProc([]() -> int16_t { return 20; });
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info = StoryInfo{};
    ASSERT_EQ(NewHandleClearErr(&info.entries, 2 * kStoryEntrySize), 0);
    tb::ZeroScrap();
  }
  void TearDown() override {
    Dispose(&pattern_);
    Dispose(&pasted_);
    SetFrontWinKindProc(nullptr);
    tb::ZeroScrap();
    ResetSettingSects();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    StopAlertRig();
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  static int32_t Count(ElemTypeCode t) { return GetElemCount(t, nullptr, false); }

  LineTypePattern pattern_;
  LineTypePattern pasted_;
};

TEST_F(LineTypeScrap_, CopyThenPasteGivesATenthOfEveryShapeWithYOfTheSameSign) {
  const int32_t wall = AddWall();
  const int32_t walls = Count(kWallType), lines = Count(kLineType);
  SetList(&pattern_, 0, {{0, 4, 80, 4}});
  SetList(&pattern_, 5, {{10, -20, 30, -40}});
  SetList(&pattern_, 1, {{25, -5, 25, -5}});
  SetList(&pattern_, 7, {{40, 10, 5, 0, 0}});
  SetList(&pattern_, 8, {{60, -10, 8, 0.25 * kPi, 0.75 * kPi}});
  ASSERT_EQ(PutLineTypeScrap(pattern_), 0);
  // The plan's database is as it was.
  EXPECT_EQ(Count(kWallType), walls);
  EXPECT_EQ(Count(kLineType), lines);
  EXPECT_GT(GetElemRec(kWallType, wall)->state, 0);
  const std::string data = PlanScrap();
  ASSERT_GT(data.size(), static_cast<size_t>(kPlanHeaderSize));

  ASSERT_EQ(GetLineTypeScrap(&pasted_), 0);
  const auto segs = List(pasted_, kPatternSegList);
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(segs[0], (std::vector<double>{0, 0.4, 8, 0.4}));
  EXPECT_EQ(segs[1], (std::vector<double>{1, -2, 3, -4}));
  EXPECT_EQ(List(pasted_, kPatternPointList), (std::vector<std::vector<double>>{{2.5, -0.5, 2.5, -0.5}}));
  const auto circs = List(pasted_, kPatternCircList);
  ASSERT_EQ(circs.size(), 1u);
  EXPECT_EQ(circs[0], (std::vector<double>{4, 1, 0.5, 0, 0}));
  const auto arcs = List(pasted_, kPatternArcList);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_DOUBLE_EQ(arcs[0][0], 6);
  EXPECT_DOUBLE_EQ(arcs[0][1], -1);
  EXPECT_DOUBLE_EQ(arcs[0][2], 0.8);
  EXPECT_TRUE(SameDir(arcs[0][3], 0.25 * kPi)) << arcs[0][3];
  EXPECT_TRUE(SameDir(arcs[0][4], 0.75 * kPi)) << arcs[0][4];
  // Lists 0, 1, 2, 4, 5 are not filled by a paste; data from a floor plan sets the reference point.
  EXPECT_EQ(pasted_.counts[0], 0);
  EXPECT_EQ(pasted_.refSet, 1);
  // The same data pasted again gives the same lists.
  LineTypePattern again;
  ASSERT_EQ(GetLineTypeScrap(&again), 0);
  for (int l : {kPatternPointList, kPatternSegList, kPatternCircList, kPatternArcList}) {
    EXPECT_EQ(List(again, l), List(pasted_, l)) << l;
  }
  Dispose(&again);
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(LineTypeScrap_, PlanDataOfOtherElementsPastesOnlyItsShapesAndTheSourceDecidesTheReferencePoint) {
  AddWall();
  AddElem(kWordType);
  const int32_t line = AddElem(kLineType);
  R<Line>(kLineType, line)->beg = Coord{1, 2};
  R<Line>(kLineType, line)->end = Coord{3, 4};
  // A deleted line is not taken.
  AddElem(kLineType, -1);
  ASSERT_TRUE(PutPlanScrap(false));
  ASSERT_EQ(GetLineTypeScrap(&pasted_), 0);
  EXPECT_EQ(List(pasted_, kPatternSegList), (std::vector<std::vector<double>>{{1, -2, 3, -4}}));
  EXPECT_EQ(pasted_.counts[kPatternPointList] + pasted_.counts[kPatternCircList] + pasted_.counts[kPatternArcList], 0);
  EXPECT_EQ(pasted_.refSet, 1);
  // Copied from a section window (source kind 2): no reference point.
  std::string data = PlanScrap();
  const int16_t section = 2;
  std::memcpy(&data[8], &section, 2);
  PutPlanBytes(data);
  ASSERT_EQ(GetLineTypeScrap(&pasted_), 0);
  EXPECT_EQ(pasted_.refSet, 0);
  EXPECT_EQ(pasted_.refX, 0.0);
  EXPECT_EQ(pasted_.counts[kPatternSegList], 1);
}

TEST_F(LineTypeScrap_, AnEmptyPatternRoundTripsAndDamagedDataIsRefused) {
  ASSERT_EQ(PutLineTypeScrap(pattern_), 0);
  const std::string empty = PlanScrap();
  ASSERT_FALSE(empty.empty());
  SetList(&pasted_, kPatternSegList, {{9, 9, 9, 9}});
  ASSERT_EQ(GetLineTypeScrap(&pasted_), 0);
  for (int l = 0; l < kPatternLists; ++l) EXPECT_EQ(pasted_.counts[l], 0) << l;
  EXPECT_TRUE(ShownAlerts().empty());

  // A line section whose length is not whole records, and one that runs past the data.
  SetList(&pattern_, kPatternSegList, {{10, 10, 20, 20}});
  ASSERT_EQ(PutLineTypeScrap(pattern_), 0);
  const std::string good = PlanScrap();
  size_t at = kPlanHeaderSize;
  size_t lineSect = 0;
  while (at + 6 <= good.size()) {
    int16_t id;
    int32_t len;
    std::memcpy(&id, &good[at], 2);
    std::memcpy(&len, &good[at + 2], 4);
    if (id == 505) lineSect = at;
    if (id == kSectEnd) break;
    at += 6 + static_cast<size_t>(len);
  }
  ASSERT_NE(lineSect, 0u);
  for (int32_t bad : {119, 120 * 1000}) {
    SCOPED_TRACE(bad);
    std::string data = good;
    std::memcpy(&data[lineSect + 2], &bad, 4);
    PutPlanBytes(data);
    ClearShownAlerts();
    SetAlertShown(false);
    EXPECT_EQ(GetLineTypeScrap(&pasted_), -1);
    EXPECT_EQ(pasted_.counts[kPatternSegList], 0);
    EXPECT_EQ(ShownAlerts().size(), 1u);
  }
  // A section of another kind whose length runs past the data.
  std::string skipped = good.substr(0, kPlanHeaderSize);
  skipped += std::string("\x10\x02\xFF\xFF\xFF\x7F", 6);
  PutPlanBytes(skipped);
  EXPECT_EQ(GetLineTypeScrap(&pasted_), -1);
  // No plan data at all.
  tb::ZeroScrap();
  ClearShownAlerts();
  SetAlertShown(false);
  EXPECT_EQ(GetLineTypeScrap(&pasted_), -1);
  EXPECT_EQ(ShownAlerts().size(), 1u);
}

}  // namespace

}  // namespace line_type_scrap_test
