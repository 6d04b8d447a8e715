// Updates across the plan and its section databases: scale changes of one window or of all, layer
// purges that reach open and closed section windows, composite changes of walls and slabs, and a
// shared-project member's unique ids moved into a fresh range, followed by the sections he holds.
#include "edit/db_updates.h"
#include "base/wall_side_offsets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/standin_calls.h"
#include "base/wall_side_offsets.h"
#include "base/memory_blocks.h"
#include "edit/delete_elems.h"
#include "database/db_temp_files.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "dialogs/dialog_bracket.h"
#include "dimensions/dim_services.h"
#include "edit/edit_command_services.h"
#include "platform/toolbox/misc.h"
#include "settings/default_settings.h"
#include "shared/id_ranges.h"
#include "shared/share_services.h"
#include "support/alert_rig.h"
#include "undo_redo_fixture.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace db_updates_test {

namespace {

// The dimension updates the database updates run, recorded on their way to the real ones; the story
// update raises the abort flag (as a user break in it does) once it ran gBreakAfter times.
struct StoryDimsCall {
  int16_t followRefs, newTexts, allKinds;
  int32_t scale;
  int16_t story;
};
std::vector<StoryDimsCall> gStoryDims;
int gLabelGeom = 0;
int32_t gBreakAfter = -1;

void RecordStoryDims(int16_t followRefs, int16_t newTexts, int16_t allKinds, int32_t oldScale, int16_t story) {
  gStoryDims.push_back({followRefs, newTexts, allKinds, oldScale, story});
  UpdStoryDims(followRefs, newTexts, allKinds, oldScale, story);
  if (gBreakAfter >= 0 && static_cast<int32_t>(gStoryDims.size()) >= gBreakAfter) SetMemFullFlag();
}

void RecordLabelGeom(Label* label) {
  ++gLabelGeom;
  UpdLabelGeom(label);
}

class DbUpdatesTest : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    ResetToolDefaults();
    ClearStandInCalls();
    gStoryDims.clear();
    gLabelGeom = 0;
    gBreakAfter = -1;
    DbUpdateDimProcs procs;
    procs.updStoryDims = RecordStoryDims;
    procs.updLabelGeom = RecordLabelGeom;
    SetDbUpdateDimProcs(procs);
    plan_ = NewPlanWin();
  }
  void TearDown() override {
    SetDbUpdateDimProcs(DbUpdateDimProcs{});
    ResetToolDefaults();
    DbOpsFixture::TearDown();
  }
  // A cut plane of the plan with a section window number; the section's database gets one element
  // of the type on the layer, and the window stays open or is closed (its database in its file).
  int32_t AddSection(int16_t id, bool open, ElemTypeCode type, int16_t layer) {
    int32_t cut = AddElem(kCutPlaneType);
    R<CutPlane>(kCutPlaneType, cut)->winId = id;
    WinRef w = OpenElemWin(plan_, kSectionWinKind, id, false);
    ActivateWin(w, true);
    int32_t e = AddElem(type);
    GetElemRec(type, e)->layer = layer;
    GetElemRec(type, e)->story = id;
    ActivateWin(plan_, true);
    if (!open) CloseSectionWin(w, true);
    return e;
  }
  // The state of element ind of a section, open or closed.
  int8_t SectionState(int16_t id, ElemTypeCode type, int32_t ind) {
    WinRef w = FindWinById(kSectionWinKind, id);
    if (w == nullptr) {
      const DbSnapshot& f = SectionFiles()[id];
      const std::vector<char>& table = f.handles[static_cast<size_t>(GetElemTableInfo(type)->slot)];
      return static_cast<int8_t>(table[static_cast<size_t>((ind - 1) * GetElemRecSize(type))]);
    }
    ActivateWin(w, true);
    int8_t s = GetElemRec(type, ind)->state;
    ActivateWin(plan_, true);
    return s;
  }
  static int16_t AddComposite(float thick) {
    int16_t ind = 0;
    int16_t max = 0;
    GetAttrMaxInd(kAttrComposite, &max);
    const std::string name = "Comp " + std::to_string(max + 1);
    char body[8] = {};  // totalThick, no variations
    std::memcpy(body, &thick, sizeof thick);
    EXPECT_EQ(AddAttrWith(kAttrComposite, name.c_str(), 0, body, sizeof body, &ind), 0);
    return ind;
  }
  WinRef plan_ = nullptr;
};

TEST_F(DbUpdatesTest, ChangingTheScaleOfOneSectionTouchesOnlyItsDatabase) {
  AddElem(kLabelType);
  AddSection(15000, true, kLabelType, 1);
  AddSection(15001, true, kLabelType, 1);
  WinRef a = FindWinById(kSectionWinKind, 15000);
  UpdScaleAllDbs(a, false, 50);
  EXPECT_EQ(gLabelGeom, 1);
  ASSERT_EQ(gStoryDims.size(), 1u);
  EXPECT_EQ(gStoryDims[0].story, 15000);
  EXPECT_EQ(gStoryDims[0].scale, 50);
  EXPECT_EQ(GetWinRec(a)->rebuild, 1);
  EXPECT_EQ(GetWinRec(FindWinById(kSectionWinKind, 15001))->rebuild, 0);
  EXPECT_EQ(DbWinRef(), plan_);
}

TEST_F(DbUpdatesTest, AScaleUpdateOfAllDatabasesVisitsEachWithItsOwnScale) {
  MakeStories(0, 1);
  AddSection(15000, true, kLabelType, 1);
  AddSection(15001, false, kLabelType, 1);
  UpdScaleAllDbs(nullptr, true, 20);
  std::vector<int16_t> stories;
  for (const StoryDimsCall& c : gStoryDims) stories.push_back(c.story);
  EXPECT_EQ(stories, (std::vector<int16_t>{0, 1, 15000, 15001}));
  EXPECT_EQ(gLabelGeom, 0);  // each with its own scale: no label changes
  EXPECT_EQ(GetWinRec(plan_)->rebuild, 1);
  EXPECT_EQ(DbWinRef(), plan_);
}

TEST_F(DbUpdatesTest, AStoppedDimensionUpdateEndsTheStoriesAndSaysSo) {
  MakeStories(0, 2);
  gBreakAfter = 1;
  UpdScaleLabelsDims(false, CurDrawScale().denom, 0);
  EXPECT_EQ(gStoryDims.size(), 1u);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].id, 697);
  EXPECT_EQ(ShownAlerts()[0].kind, 'N');
  char text[256];
  GetCStr(text, 776);
  EXPECT_EQ(ShownAlerts()[0].params[0], text);
  EXPECT_EQ(CurStoryInfo().current, 0);
}

TEST_F(DbUpdatesTest, DeletingALayerReachesEveryDatabaseAndEmptiesThePlansLog) {
  ASSERT_EQ(AddLayer(0), 2);
  ASSERT_EQ(AddLayer(0), 3);
  int32_t planGone = AddLineAt({0, 0}, {1, 1});
  GetLineRec(planGone)->layer = 3;
  int32_t planKept = AddLineAt({0, 0}, {1, 1});
  GetLineRec(planKept)->layer = 2;
  int32_t openGone = AddSection(15000, true, kLineType, 3);
  int32_t closedGone = AddSection(15001, false, kLineType, 3);
  int32_t closedKept = AddSection(15002, false, kLineType, 2);
  AppendSelElem(kLineType, planKept, 1);
  DeleteSelection();  // a step in the log
  ASSERT_GT(CurUndoLog().count, 0);
  tb::Handle layers = NewHdl(2);
  int16_t three = 3;
  std::memcpy(*layers, &three, 2);
  PurgeLayersAllDbs(1, layers);
  DisposeHdl(layers);
  EXPECT_EQ(GetLineRec(planGone)->state, 0);
  EXPECT_EQ(SectionState(15000, kLineType, openGone), 0);
  EXPECT_EQ(SectionState(15001, kLineType, closedGone), 0);
  EXPECT_EQ(SectionState(15002, kLineType, closedKept), 1);
  EXPECT_EQ(CurUndoLog().count, 0);
  EXPECT_EQ(GetLineRec(planKept)->state, 0);  // freed with the step that had deleted it
}

TEST_F(DbUpdatesTest, NothingIsPurgedForAnEmptyOrZeroLayerList) {
  int32_t line = AddLineAt({0, 0}, {1, 1});
  tb::Handle layers = NewHdlClear(2);
  PurgeLayersAllDbs(1, layers);
  PurgeLayersAllDbs(0, layers);
  DisposeHdl(layers);
  EXPECT_EQ(GetLineRec(line)->state, 1);
}

TEST_F(DbUpdatesTest, WallsFollowTheirComposites) {
  int16_t gone = AddComposite(0.25f);
  int16_t same = AddComposite(0.3f);
  int16_t thicker = AddComposite(0.5f);
  int32_t w1 = AddWallAt({0, 0}, {1, 0});
  int32_t w2 = AddWallAt({0, 1}, {1, 1});
  int32_t w3 = AddWallAt({0, 2}, {1, 2});
  int32_t w4 = AddWallAt({0, 3}, {1, 3});
  for (int32_t w : {w1, w2}) R<Wall>(kWallType, w)->fillInd = static_cast<int16_t>(-gone);
  R<Wall>(kWallType, w3)->fillInd = static_cast<int16_t>(-same);
  R<Wall>(kWallType, w3)->thick = 0.30005;
  R<Wall>(kWallType, w4)->fillInd = static_cast<int16_t>(-thicker);
  R<Wall>(kWallType, w4)->thick = 0.3;
  R<Wall>(kWallType, w4)->skinOrder = 2;
  R<Wall>(kWallType, w4)->offset = -0.1;
  const double refSide = GetWallSideOffs(2, 0.3, -0.1);
  int32_t slab = AddElem(kCeilType);
  R<Ceil>(kCeilType, slab)->poly.fillOrComp = static_cast<int16_t>(-thicker);
  ToolDefaults().wall.fill = static_cast<int16_t>(-thicker);
  ToolDefaults().wall.offset = 0.7;  // beyond the new thickness
  ToolDefaults().ceil.fillOrComp = static_cast<int16_t>(-gone);
  int16_t fill = 0;
  ASSERT_EQ(AddAttrWith(kAttrFill, "Plain", 0, nullptr, 0, &fill), 0);
  int16_t defFill = 0;
  ASSERT_EQ(AddAttrWith(kAttrFill, "Default", 2, nullptr, 0, &defFill), 0);
  ASSERT_EQ(DeleteAttr(kAttrComposite, gone), 0);
  tb::Handle changed = NewHdlClear(256);
  for (int16_t c : {gone, same, thicker}) (*changed)[c] = 1;
  tb::ResetSysBeepCount();
  UpdCompositeUsers(changed);
  DisposeHdl(changed);
  EXPECT_EQ(R<Wall>(kWallType, w1)->fillInd, defFill);
  EXPECT_EQ(R<Wall>(kWallType, w2)->fillInd, defFill);
  EXPECT_EQ(R<Wall>(kWallType, w1)->thick, 0.0);  // keeps its thickness
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(R<Wall>(kWallType, w3)->thick, 0.30005);  // within the tolerance: untouched
  EXPECT_NEAR(R<Wall>(kWallType, w4)->thick, 0.5, 1e-6);
  // The thicker wall keeps its reference side where it was, and its extent follows the new faces.
  const Wall* thick = R<Wall>(kWallType, w4);
  EXPECT_NEAR(GetWallSideOffs(thick->skinOrder, thick->thick, thick->offset), refSide, 1e-9);
  EXPECT_NEAR(thick->box3D.yMax - thick->box3D.yMin, 0.5, 1e-6);
  EXPECT_NEAR(R<Ceil>(kCeilType, slab)->thick, 0.5, 1e-6);
  EXPECT_NEAR(ToolDefaults().wall.thick, 0.5, 1e-6);
  EXPECT_NEAR(ToolDefaults().wall.offset, 0.5, 1e-6);  // kept within the thickness
  EXPECT_EQ(ToolDefaults().ceil.fillOrComp, defFill);  // its composite is gone
  ASSERT_FALSE(gStoryDims.empty());
  EXPECT_EQ(gStoryDims.back().story, kNoStory);
}

TEST_F(DbUpdatesTest, NoChangedCompositeChangesNothing) {
  int32_t w = AddWallAt({0, 0}, {1, 0});
  R<Wall>(kWallType, w)->fillInd = -1;
  tb::Handle changed = NewHdlClear(256);
  UpdCompositeUsers(changed);
  DisposeHdl(changed);
  EXPECT_EQ(R<Wall>(kWallType, w)->fillInd, -1);
  EXPECT_TRUE(gStoryDims.empty());
}

// An operation on every database: each line's layer raised by one, the databases counted.
int gVisits = 0;

void RaiseLineLayers(void* context) {
  ++*static_cast<int*>(context);
  const int32_t n = GetElemCount(kLineType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    ElemHead* rec = GetElemRec(kLineType, i);
    if (rec != nullptr && rec->state > 0) rec->layer = static_cast<int16_t>(rec->layer + 1);
  }
}

TEST_F(DbUpdatesTest, AnOperationOnAllDatabasesReachesClosedSectionsThroughTheirFiles) {
  const int32_t planLine = AddElem(kLineType);
  GetElemRec(kLineType, planLine)->layer = 1;
  const int32_t open = AddSection(15000, true, kLineType, 1);
  const int32_t closed = AddSection(15001, false, kLineType, 4);
  // The open section's window is the one in use when the operation starts.
  WinRef section = FindWinById(kSectionWinKind, 15000);
  ActivateWin(section, true);
  gVisits = 0;
  RunInAllDbs(RaiseLineLayers, &gVisits);
  EXPECT_EQ(gVisits, 3);
  EXPECT_EQ(DbWinRef(), section) << "the window current before is current again";
  EXPECT_EQ(GetElemRec(kLineType, open)->layer, 2);
  ActivateWin(plan_, true);
  EXPECT_EQ(GetElemRec(kLineType, planLine)->layer, 2);
  // The closed section's database was read from its file and written back.
  const DbSnapshot& f = SectionFiles()[15001];
  const std::vector<char>& table = f.handles[static_cast<size_t>(GetElemTableInfo(kLineType)->slot)];
  ElemHead head{};
  std::memcpy(&head, table.data() + static_cast<size_t>((closed - 1) * GetElemRecSize(kLineType)), sizeof head);
  EXPECT_EQ(head.layer, 5);
}

// ---- Moved unique ids in the sections a member holds ----

constexpr uint32_t kBoundary = 105000, kShift = 300000, kMovedId = 300010, kKeptId = 100;
constexpr int16_t kHolder = 2, kOther = 3;

// What a section's drawing names of the plan: its generated lines' and fills' sources and its
// virtual symbols' elements, "line/line/fill/symbol", and the unique id of its own line.
struct SectRefs {
  std::string refs;
  int32_t ownId = 0;
};

SectRefs ReadSectRefs() {
  SectRefs out;
  const auto* l1 = reinterpret_cast<const Line*>(GetElemRec(kLineType, 1));
  const auto* l2 = reinterpret_cast<const Line*>(GetElemRec(kLineType, 2));
  const auto* h = reinterpret_cast<const Hatch*>(GetElemRec(kHatchType, 1));
  const auto* v = reinterpret_cast<const VirtSy*>(GetElemRec(kVirtSyType, 1));
  out.refs = std::to_string(l1->word104) + "/" + std::to_string(l2->word104) + "/" + std::to_string(h->word172) +
             "/" + std::to_string(v->vsElemInd);
  out.ownId = l1->head.unId;
  return out;
}

class MovedIdsInSections : public DbUpdatesTest {
 protected:
  void TearDown() override {
    SetCurMemberId(0);
    DbUpdatesTest::TearDown();
  }
  // A section marker held by owner, its window with a line showing the moved element, one showing
  // an element below the boundary, a fill and a virtual symbol of the moved one; open or closed.
  void AddHeldSection(int16_t id, int16_t owner, bool open) {
    const int32_t cut = AddElem(kCutPlaneType);
    R<CutPlane>(kCutPlaneType, cut)->winId = id;
    GetElemRec(kCutPlaneType, cut)->ownerId = owner;
    WinRef w = OpenElemWin(plan_, kSectionWinKind, id, false);
    ActivateWin(w, true);
    const int32_t line = AddElem(kLineType);
    R<Line>(kLineType, line)->word104 = kMovedId;
    GetElemRec(kLineType, line)->unId = static_cast<int32_t>(kMovedId + 10);  // the section's own id
    R<Line>(kLineType, AddElem(kLineType))->word104 = kKeptId;
    R<Hatch>(kHatchType, AddElem(kHatchType))->word172 = kMovedId;
    auto* v = R<VirtSy>(kVirtSyType, AddElem(kVirtSyType));
    v->kind = 5;
    v->vsTypeCode = kWallType;
    v->vsElemInd = static_cast<int32_t>(kMovedId);
    for (ElemTypeCode type : {kLineType, kHatchType, kVirtSyType}) {
      for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(type, i), false);
    }
    ActivateWin(plan_, true);
    if (!open) CloseSectionWin(w, true);
  }
  // The references of a section, open (its window's database) or closed (read from its file).
  SectRefs SectionRefs(int16_t id) {
    WinRef w = FindWinById(kSectionWinKind, id);
    if (w != nullptr) {
      ActivateWin(w, true);
      const SectRefs r = ReadSectRefs();
      ActivateWin(plan_, true);
      return r;
    }
    const int16_t read = ReadDbTempFileInto(id);
    EXPECT_EQ(read, 0);
    const SectRefs r = ReadSectRefs();
    LeaveTempSection();
    return r;
  }
  // A closed section's file in a database of its own, made current; LeaveTempSection goes back.
  int16_t ReadDbTempFileInto(int16_t id) {
    StoreDbGlobals();
    NewPlanDb(nullptr, kSectionWinKind, id);
    return ReadDbTempFile(id, 1);
  }
  static void LeaveTempSection() {
    DisposePlanDb(kSectionWinKind);
    LoadDbGlobals();
  }
};

TEST_F(MovedIdsInSections, TheSectionsHeHoldsFollowTheMovedIdsAndOthersStayAsTheyAre) {
  const int32_t wall = AddElem(kWallType);
  GetElemRec(kWallType, wall)->unId = static_cast<int32_t>(kMovedId);
  AddHeldSection(15000, kHolder, true);
  AddHeldSection(15001, kHolder, false);
  AddHeldSection(15002, kOther, true);
  SetCurMemberId(kHolder);
  SetDocChanged(plan_, false);
  EXPECT_EQ(MoveUnIds(kBoundary, kShift), 1);
  EXPECT_EQ(DbWinRef(), plan_) << "the plan's database is in use again";
  EXPECT_EQ(GetElemRec(kWallType, wall)->unId, static_cast<int32_t>(kMovedId + kShift));
  EXPECT_TRUE(IsDocChanged(plan_));
  const std::string moved = std::to_string(kMovedId + kShift), kept = std::to_string(kMovedId);
  const std::string low = std::to_string(kKeptId);
  struct Case {
    int16_t id;
    const char* what;
    std::string refs;
  };
  for (const Case& c : {Case{15000, "his open section", moved + "/" + low + "/" + moved + "/" + moved},
                        Case{15001, "his closed section, through its file", moved + "/" + low + "/" + moved + "/" + moved},
                        Case{15002, "another member's section", kept + "/" + low + "/" + kept + "/" + kept}}) {
    SCOPED_TRACE(c.what);
    const SectRefs r = SectionRefs(c.id);
    EXPECT_EQ(r.refs, c.refs);
    EXPECT_EQ(r.ownId, static_cast<int32_t>(kMovedId + 10)) << "a section's own ids come from its own counter";
  }
}

}  // namespace

}  // namespace db_updates_test
