// Merging a saved plan into the open one: references shifted behind the plan's records, the undo of
// the merge giving the plan back byte for byte and its redo the merged plan, and refused or damaged
// second plans leaving the plan untouched with nothing to undo.
#include "planfile/plan_merge.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "attributes/attr_images.h"
#include "attributes/attr_store.h"
#include "base/core_hooks.h"
#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "base/story_lookups.h"
#include "database/db_check.h"
#include "database/element_tables.h"
#include "database/model_images.h"
#include "database/plan_stream.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "edit/undo_redo.h"
#include "plan_file_fixture.h"
#include "planfile/plan_save.h"
#include "planfile/project_receive.h"
#include "planfile/plan_sections.h"
#include "planfile/settings_sects.h"
#include "platform/backend/headless.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"

namespace plan_merge_test {

namespace {

std::string Bytes(tb::Handle h, int64_t n = -1) {
  if (h == nullptr || *h == nullptr) return {};
  const int64_t size = n < 0 ? tb::GetHandleSize(h) : std::min<int64_t>(n, tb::GetHandleSize(h));
  return std::string(*h, static_cast<size_t>(size));
}

// Every table (its used records), the heap, the index, the stories and the attribute blocks.
std::map<std::string, std::string> Image() {
  std::map<std::string, std::string> img;
  for (int s = 0; s < kElemTableNum; ++s) {
    const ElemTableInfo& t = GetElemTableInfoAt(s);
    img[t.name] = Bytes(ElemHdls()[s], int64_t{ElemCounts()[t.countWord]} * t.recSize);
  }
  img["heap"] = Bytes(MemoHeapHdl());
  img["index"] = Bytes(MemoIndexHdl(), 4 * int64_t{MemoIndCount() + 1});
  img["stories"] = Bytes(CurStoryInfo().entries);
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) img["attr" + std::to_string(k)] = Bytes(GetAttrBlockHdl(k));
  return img;
}

void ExpectSameImage(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b,
                     const char* what) {
  for (const auto& [key, bytes] : a) EXPECT_TRUE(b.at(key) == bytes) << what << ": " << key;
}

class PlanMerge : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    StartAlertRig();
    ResetSettingSects();
    SetErrorFlag(false);
    SetDbWinKind(20);
    InstallUndoRedo();
    InstallAttrImageHooks();
    MakeStories();
    ASSERT_EQ(InitFileRefs(), 0);
    SetDirRefLoc(7, vol_, dir_);
  }
  void TearDown() override {
    ClearUndoLog();
    DisposeFileRefs();
    ResetSettingSects();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetUnIdCounter(0);
    StopAlertRig();
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  static void MakeStories() {
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info = StoryInfo{};
    ASSERT_EQ(NewHandleClearErr(&info.entries, 2 * kStoryEntrySize), 0);
    StoryEntry top{};
    top.level = 3;
    top.key = kNoStory;
    ASSERT_TRUE(PutStoryEntry(info, 1, top));
    info.lastKey = 1;
  }
  void Save(const std::string& name) {
    const int16_t ref = CreateFile(name);
    SetPlanRefNum(ref);
    PlanFileHeader h{};
    const std::string p = PName(name);
    EXPECT_EQ(WritePlanFileSections(P(p), 7, 0, &h), 0);
    SetPlanRefNum(0);
    CloseFile(ref);
  }
  void NewDb() {
    DisposeElemTables();
    ASSERT_TRUE(NewElemTables());
    InitMemoHeap();
    MakeStories();
  }
  void Merge(const std::string& name) {
    const std::string p = PName(name);
    MergePlan(P(p), 7);
  }
  static int32_t Count(ElemTypeCode t) { return GetElemCount(t, nullptr, false); }
};

TEST_F(PlanMerge, AMergedWindowFollowsItsWallAndUndoAndRedoGiveBackEachPlanExactly) {
  // The second plan: three walls, a window in the third.
  AddWall();
  AddWall();
  const int32_t third = AddWall();
  AddOpening(third, 2);
  UpdAllCheckSums(true);
  Save("second.pln");

  // The open plan: ten walls.
  NewDb();
  for (int i = 0; i < 10; ++i) AddWall();
  UpdAllCheckSums(true);
  ClearUndoLog();
  const auto before = Image();

  Merge("second.pln");
  ASSERT_EQ(Count(kWallType), 13);
  ASSERT_EQ(Count(kWindType), 1);
  EXPECT_EQ(R<Wind>(kWindType, 1)->ownerLink, -13) << "the window's wall is the plan's 13th";
  EXPECT_EQ(R<Wall>(kWallType, 13)->firstWind, 1);
  const auto after = Image();

  DoUndoRedo(-1, &CurUndoLog().position);
  ExpectSameImage(before, Image(), "undone");
  DoUndoRedo(1, &CurUndoLog().position);
  ExpectSameImage(after, Image(), "redone");
  ClearUndoLog();
  EXPECT_EQ(CountModelImages(), 0) << "dropping the step frees its image";
}

TEST_F(PlanMerge, RefusedOrDamagedSecondPlansLeaveThePlanUntouchedWithNothingToUndo) {
  AddWall();
  AddElem(kLineType);
  UpdAllCheckSums(true);
  Save("good.pln");
  const std::string good = HostRead("good.pln");

  NewDb();
  for (int i = 0; i < 4; ++i) AddWall();
  UpdAllCheckSums(true);
  ClearUndoLog();
  const auto before = Image();

  std::string old = good;
  const int32_t v = 4700;
  std::memcpy(old.data() + 4, &v, 4);
  std::vector<std::pair<std::string, std::string>> cases = {{"version 4700", old}};
  // Cut at every section boundary; the first element table's length raised beyond its records (into
  // the sections after it, and past the end of the file).
  bool raised = false;
  for (size_t pos = kPlanHeaderSize; pos + 6 <= good.size();) {
    int16_t id = 0;
    int32_t len = 0;
    std::memcpy(&id, good.data() + pos, 2);
    std::memcpy(&len, good.data() + pos + 2, 4);
    if (pos > kPlanHeaderSize) cases.push_back({"cut at " + std::to_string(pos), good.substr(0, pos + 3)});
    if (!raised && id >= 481 && id <= 517 && len > 0) {
      raised = true;
      for (int32_t more : {len + 8, static_cast<int32_t>(good.size())}) {
        std::string bad = good;
        std::memcpy(bad.data() + pos + 2, &more, 4);
        cases.push_back({"section " + std::to_string(id) + " of length " + std::to_string(more), bad});
      }
    }
    pos += 6 + static_cast<size_t>(len);
  }
  EXPECT_TRUE(raised);
  for (const auto& [what, data] : cases) {
    HostWrite("bad.pln", data);
    Merge("bad.pln");
    ExpectSameImage(before, Image(), what.c_str());
    EXPECT_EQ(CurUndoLog().count, 0) << what;
    EXPECT_EQ(CountModelImages(), 0) << what;
  }
}

// A group record of id (a top group) and a line in it; returns the line.
int32_t AddGroupWithLine(int32_t id) {
  const int32_t g = UndoFixture::AddElem(kGroupType);
  UndoFixture::R<Group>(kGroupType, g)->head.group = id;
  UndoFixture::R<Group>(kGroupType, g)->head.topGroup = id;
  const int32_t l = UndoFixture::AddElem(kLineType);
  UndoFixture::R<Line>(kLineType, l)->head.group = id;
  UndoFixture::R<Line>(kLineType, l)->head.topGroup = id;
  return l;
}

std::vector<int32_t> GroupIds() {
  std::vector<int32_t> ids;
  for (int32_t i = 1; i <= GetElemCount(kGroupType, nullptr, false); ++i) {
    if (GetElemRec(kGroupType, i)->state > 0) ids.push_back(reinterpret_cast<const ElemHead*>(GetElemRec(kGroupType, i))->group);
  }
  return ids;
}

std::vector<int32_t> LineGroups() {
  std::vector<int32_t> ids;
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const ElemHead* h = reinterpret_cast<const ElemHead*>(GetElemRec(kLineType, i));
    if (h->state > 0) ids.push_back(h->group == h->topGroup ? h->group : -1);
  }
  return ids;
}

TEST_F(PlanMerge, MergedGroupsTakeIdsThePlanDoesNotUseAndAPlanWithoutGroupsLeavesThem) {
  // The second plan: groups 1, 2 and 7 of a line each, and a line naming a group 9 it has no record of.
  for (int32_t id : {1, 2, 7}) AddGroupWithLine(id);
  const int32_t stray = AddElem(kLineType);
  R<Line>(kLineType, stray)->head.group = 9;
  R<Line>(kLineType, stray)->head.topGroup = 9;
  UpdAllCheckSums(true);
  Save("grouped.pln");
  // A plan without groups.
  NewDb();
  AddElem(kLineType);
  AddWall();
  UpdAllCheckSums(true);
  Save("plain.pln");

  // The plan: groups 1, 2 and 5.
  NewDb();
  for (int32_t id : {1, 2, 5}) AddGroupWithLine(id);
  UpdAllCheckSums(true);
  ClearUndoLog();

  Merge("grouped.pln");
  EXPECT_EQ(GroupIds(), (std::vector<int32_t>{1, 2, 5, 3, 4, 6}));
  EXPECT_EQ(LineGroups(), (std::vector<int32_t>{1, 2, 5, 3, 4, 6, 0}))
      << "each merged line in its renumbered group; a group without its record is no group";

  Merge("plain.pln");
  EXPECT_EQ(GroupIds(), (std::vector<int32_t>{1, 2, 5, 3, 4, 6})) << "the plan's groups stay";
  EXPECT_EQ(LineGroups(), (std::vector<int32_t>{1, 2, 5, 3, 4, 6, 0, 0}));
}

// A layer of that name added to the attribute store; its index.
int16_t AddLayer(const std::string& name, uint16_t flags = 0) {
  int16_t index = 0;
  EXPECT_EQ(AddAttrWith(kAttrLayer, name.c_str(), flags, nullptr, 0, &index), 0) << name;
  return index;
}

TEST_F(PlanMerge, ADraftingWindowTakesOnlyDraftingElementsOnTheFirstSixteenLayers) {
  // The second plan: a wall, a column, a line on a layer beyond 16 and a line on layer "Shared".
  const int16_t sharedThere = AddLayer("Shared");
  int16_t high = 0;
  for (int i = 0; high <= 16; ++i) high = AddLayer("Extra " + std::to_string(i));
  ASSERT_LE(sharedThere, 16);
  AddWall();
  const int32_t highLine = AddElem(kLineType);
  R<Line>(kLineType, highLine)->head.layer = high;
  const int32_t lowLine = AddElem(kLineType);
  R<Line>(kLineType, lowLine)->head.layer = sharedThere;
  AddElem(kColuType);
  UpdAllCheckSums(true);
  Save("mixed.pln");

  // The drafting window's plan: a line, and its own layer "Shared" at another index.
  NewDb();
  ASSERT_EQ(DeleteAttr(kAttrLayer, sharedThere), 0);
  AddLayer("Filler");
  const int16_t sharedHere = AddLayer("Shared");
  ASSERT_NE(sharedHere, sharedThere);
  AddElem(kLineType);
  UpdAllCheckSums(true);
  ClearUndoLog();
  SetDbWinKind(21);
  Merge("mixed.pln");
  SetDbWinKind(20);
  EXPECT_EQ(Count(kWallType), 0);
  EXPECT_EQ(Count(kColuType), 0);
  EXPECT_EQ(Count(kNodeType), 0) << "the wall's nodes stay behind with it";
  ASSERT_EQ(Count(kLineType), 3);
  EXPECT_EQ(R<Line>(kLineType, 2)->head.layer, 1) << "a layer beyond 16 is beyond a drafting window's layers";
  EXPECT_EQ(R<Line>(kLineType, 3)->head.layer, sharedHere) << "the plan's layer of the same name";
}

TEST_F(PlanMerge, TheMergedElementsAreTheSelectionWithTheirOpeningsButNotTheirLabels) {
  // The second plan: a wall with a window labelled by its owner, a free label and a line.
  const int32_t wall = AddWall();
  R<Node>(kNodeType, R<Wall>(kWallType, wall)->endNode)->pos = Coord{4, 0};  // a wall of some length
  const int32_t window = AddOpening(wall, 2);
  Label* own = R<Label>(kLabelType, R<Wind>(kWindType, window)->label);
  own->ownerKind = static_cast<uint8_t>(kWindType);
  own->owner = window;
  const int32_t free = AddElem(kLabelType);
  R<Label>(kLabelType, free)->ownerKind = 9;
  AddElem(kLineType);
  UpdAllCheckSums(true);
  Save("selected.pln");

  NewDb();
  AddWall();
  AddElem(kLineType);
  AddElem(kLabelType);
  R<Label>(kLabelType, 1)->ownerKind = 9;
  UpdAllCheckSums(true);
  ClearUndoLog();
  Merge("selected.pln");
  ASSERT_EQ(Count(kWallType), 2);
  ASSERT_EQ(Count(kLabelType), 3);
  ASSERT_GT(GetElemRec(kWallType, 2)->state, 0) << "the merged wall is live";
  SelectMergedElems();

  struct Case {
    const char* what;
    ElemTypeCode type;
    int32_t ind;
    bool selected;
  };
  const Case cases[] = {
      {"the plan's wall", kWallType, 1, false},
      {"the merged wall", kWallType, 2, true},
      {"the merged window, with its wall", kWindType, 1, true},
      {"the plan's line", kLineType, 1, false},
      {"the merged line", kLineType, 2, true},
      {"the plan's label", kLabelType, 1, false},
      {"the merged window's label, which moves with it", kLabelType, 2, false},
      {"the merged free label", kLabelType, 3, true},
      {"a merged node, part of its wall", kNodeType, 3, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsElemSelFlagged(c.type, c.ind), c.selected) << c.what;
  DisposeSelFlags();
}

TEST_F(PlanMerge, TheMergedBoxHoldsTheNewElementsOnly) {
  const int32_t line = AddElem(kLineType);
  R<Line>(kLineType, line)->beg = Coord{1, 2};
  R<Line>(kLineType, line)->end = Coord{3, 7};
  UpdAllCheckSums(true);
  Save("line.pln");

  NewDb();
  const int32_t far = AddElem(kLineType);
  R<Line>(kLineType, far)->beg = Coord{100, 100};
  R<Line>(kLineType, far)->end = Coord{120, 130};
  UpdAllCheckSums(true);
  ClearUndoLog();
  Merge("line.pln");
  ASSERT_EQ(Count(kLineType), 2);
  const Box box = GetMergedBox(false);
  EXPECT_DOUBLE_EQ(box.xMin, 1);
  EXPECT_DOUBLE_EQ(box.yMin, 2);
  EXPECT_DOUBLE_EQ(box.xMax, 3);
  EXPECT_DOUBLE_EQ(box.yMax, 7);
}

// Stories 0, 1 and 2 at levels 0, 3 and 6, named "G", "1" and "2"; current is the given one.
void ThreeStories(int16_t current) {
  StoryInfo& info = CurStoryInfo();
  KillHandle(&info.entries);
  info = StoryInfo{};
  ASSERT_EQ(NewHandleClearErr(&info.entries, 4 * kStoryEntrySize), 0);
  info.last = 2;
  const char* names[] = {"G", "1", "2"};
  for (int16_t s = 0; s <= 3; ++s) {
    StoryEntry e{};
    e.level = 3.0 * s;
    e.key = s < 3 ? static_cast<int16_t>(s + 1) : kNoStory;
    if (s < 3) std::strcpy(e.name, names[s]);
    ASSERT_TRUE(PutStoryEntry(info, s, e));
  }
  info.lastKey = 3;
  info.current = current;
}

TEST_F(PlanMerge, TheStoryQuestionSaysWhichStoryOfTheSecondPlanLiesOnTheCurrentOne) {
  ThreeStories(0);
  for (int16_t story : {0, 2}) {
    const int32_t line = AddElem(kLineType);
    R<Line>(kLineType, line)->head.story = story;
  }
  UpdAllCheckSums(true);
  Save("storied.pln");

  NewDb();
  ThreeStories(1);
  UpdAllCheckSums(true);
  ClearUndoLog();
  ClearShownAlerts();
  tb::AnswerModal(1251, {tb::ClickItem(1)});
  Merge("storied.pln");
  // The story question, then (the lines lying outside the view) the zoom question, declined.
  ASSERT_GE(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].id, 1251) << "the story question";
  ASSERT_EQ(Count(kLineType), 2);
  EXPECT_EQ(R<Line>(kLineType, 1)->head.story, 0);
  EXPECT_EQ(R<Line>(kLineType, 2)->head.story, 2);
  EXPECT_EQ(CurStoryInfo().first, 0);
  EXPECT_EQ(CurStoryInfo().last, 2) << "no story added";

  // A level that differs: the second plan's current story lies on the plan's current story.
  NewDb();
  ThreeStories(1);
  StoryEntry top{};
  ASSERT_TRUE(GetStoryEntry(CurStoryInfo(), 2, &top));
  top.level = 6.5;
  ASSERT_TRUE(PutStoryEntry(CurStoryInfo(), 2, top));
  UpdAllCheckSums(true);
  ClearUndoLog();
  const auto before = Image();
  // Cancel: the plan as it was, nothing to undo.
  tb::AnswerModal(1251, {tb::ClickItem(2)});
  Merge("storied.pln");
  ExpectSameImage(before, Image(), "cancelled");
  EXPECT_EQ(CurUndoLog().count, 0);
  EXPECT_EQ(CountModelImages(), 0);
  // OK as proposed: the second plan's current story 0 lies on the current story 1.
  tb::AnswerModal(1251, {tb::ClickItem(1)});
  Merge("storied.pln");
  ASSERT_EQ(Count(kLineType), 2);
  EXPECT_EQ(R<Line>(kLineType, 1)->head.story, 1);
  EXPECT_EQ(R<Line>(kLineType, 2)->head.story, 3);
  EXPECT_EQ(CurStoryInfo().last, 3) << "a story added above";

  // The answer 2: the second plan's story 2 lies on the current story 1, its story 0 below the
  // bottom story, which is added.
  NewDb();
  ThreeStories(1);
  UpdAllCheckSums(true);
  ClearUndoLog();
  tb::AnswerModal(1251, {tb::TypeIntoItem(9, "2"), tb::ClickItem(1)});
  Merge("storied.pln");
  ASSERT_EQ(Count(kLineType), 2);
  EXPECT_EQ(R<Line>(kLineType, 1)->head.story, -1);
  EXPECT_EQ(R<Line>(kLineType, 2)->head.story, 1);
  EXPECT_EQ(CurStoryInfo().first, -1) << "a story added below";

  // With stories numbered from 1 the field holds the numbers the user sees: 2 is the second plan's
  // story 1, which lies on the current story 1 (story on story, nothing added).
  SetStoryNumbering(true);
  NewDb();
  ThreeStories(1);
  UpdAllCheckSums(true);
  ClearUndoLog();
  tb::AnswerModal(1251, {tb::TypeIntoItem(9, "2"), tb::ClickItem(1)});
  Merge("storied.pln");
  SetStoryNumbering(false);
  ASSERT_EQ(Count(kLineType), 2);
  EXPECT_EQ(R<Line>(kLineType, 1)->head.story, 0);
  EXPECT_EQ(R<Line>(kLineType, 2)->head.story, 2);
  EXPECT_EQ(CurStoryInfo().first, 0) << "no story added below";
}

TEST_F(PlanMerge, AMemberAsksBeforeMergedElementsLandOnStoriesReservedByOthers) {
  ThreeStories(0);
  for (int16_t story : {0, 2}) {
    const int32_t line = AddElem(kLineType);
    R<Line>(kLineType, line)->head.story = story;
  }
  UpdAllCheckSums(true);
  Save("storied.pln");

  // A member of a shared project, without privilege; the plan's story 2 is reserved by another.
  const CoreHooks saved = GetCoreHooks();
  CoreHooks hooks = saved;
  hooks.shareMode = [] { return kShareModeMember; };
  SetCoreHooks(hooks);
  auto planWithReservedStory = [] {
    ThreeStories(0);
    StoryEntry e{};
    ASSERT_TRUE(GetStoryEntry(CurStoryInfo(), 2, &e));
    e.locked = 1;
    ASSERT_TRUE(PutStoryEntry(CurStoryInfo(), 2, e));
    UpdAllCheckSums(true);
    ClearUndoLog();
  };
  NewDb();
  planWithReservedStory();
  const auto before = Image();
  ClearShownAlerts();
  tb::AnswerModal(1251, {tb::ClickItem(1)});
  tb::AnswerModal(1502, {tb::ClickItem(2)});
  Merge("storied.pln");
  std::vector<int16_t> shown;
  for (const auto& a : ShownAlerts()) shown.push_back(a.id);
  EXPECT_EQ(shown, (std::vector<int16_t>{1251, 1502}));
  ExpectSameImage(before, Image(), "cancelled");
  EXPECT_EQ(CurUndoLog().count, 0);
  EXPECT_EQ(CountModelImages(), 0);

  // Clear: the second plan's elements of the reserved story stay out, and leave nothing behind in
  // the plan's tables: only the element of the open story is added, and the database checks sound.
  int32_t countsBefore[kElemCountWords];
  std::memcpy(countsBefore, ElemCounts(), sizeof countsBefore);
  tb::AnswerModal(1251, {tb::ClickItem(1)});
  tb::AnswerModal(1502, {tb::ClickItem(1)});
  Merge("storied.pln");
  ASSERT_EQ(Count(kLineType), 1) << "no dead record of the cleared story is appended";
  EXPECT_GT(R<Line>(kLineType, 1)->head.state, 0);
  EXPECT_EQ(R<Line>(kLineType, 1)->head.story, 0);
  for (int w = 0; w < kElemCountWords; ++w) {
    if (w != GetElemTableInfo(kLineType)->countWord) {
      EXPECT_EQ(ElemCounts()[w], countsBefore[w]) << "table " << w;
    }
  }
  EXPECT_EQ(CheckElemCheckSums(nullptr, false), 0);
  uint8_t brk = 0;
  EXPECT_EQ(CheckPlanDb(false, false, true, &brk, 5100, 28, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Count(kLineType), 1) << "the check found nothing to repair or drop";

  // A second plan whose elements all lie on the reserved story: after Clear the plan's tables hold
  // exactly what they held before the merge.
  NewDb();
  ThreeStories(0);
  R<Line>(kLineType, AddElem(kLineType))->head.story = 2;
  UpdAllCheckSums(true);
  Save("reserved_only.pln");
  NewDb();
  planWithReservedStory();
  const auto untouched = Image();
  tb::AnswerModal(1251, {tb::ClickItem(1)});
  tb::AnswerModal(1502, {tb::ClickItem(1)});
  Merge("reserved_only.pln");
  EXPECT_EQ(Count(kLineType), 0);
  const auto cleared = Image();
  for (const auto& [key, bytes] : untouched) {
    if (key == "index") {
      // Reading the second plan made the record heap's index, which the empty plan lacked: it holds
      // its slot 0 alone and names no block.
      EXPECT_LE(cleared.at(key).size(), 4u);
      continue;
    }
    EXPECT_TRUE(cleared.at(key) == bytes) << "all cleared: " << key;
  }

  // A privileged member, or a merge onto open stories, is not asked.
  NewDb();
  planWithReservedStory();
  SetProjectShareHooks(ProjectShareHooks{[] { return true; }, nullptr, nullptr, nullptr, nullptr});
  ClearShownAlerts();
  tb::AnswerModal(1251, {tb::ClickItem(1)});
  Merge("storied.pln");
  SetProjectShareHooks(ProjectShareHooks{});
  SetCoreHooks(saved);
  for (const auto& a : ShownAlerts()) EXPECT_NE(a.id, 1502);
  EXPECT_EQ(Count(kLineType), 2);
}

uint16_t LayerFlags(int16_t index) {
  uint16_t flags = 0;
  std::memcpy(&flags, GetAttrRec(kAttrLayer, index) + 38, 2);
  return flags;
}

// Shown again, so that the next cases' second plans (which share the attribute store) bring no
// further hidden namesake.
void ShowLayer(int16_t layer) {
  tb::Ptr copy = nullptr;
  ASSERT_EQ(GetAttr(kAttrLayer, layer, &copy), 0);
  const uint16_t shown = static_cast<uint16_t>(LayerFlags(layer) & ~kLayerHidden);
  std::memcpy(copy + 38, &shown, 2);
  ASSERT_EQ(ModifyAttr(kAttrLayer, copy), 0);
  tb::DisposePtr(copy);
}

TEST_F(PlanMerge, ALayerWhoseNamesakeHereIsHiddenAsksWhereItsElementsGo) {
  struct Case {
    int16_t item;  // the answer to dialog 1233
    const char* what;
  };
  const Case cases[] = {{1, "shown"}, {2, "cancelled"}, {3, "layer 1"}, {4, "a new layer"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("Roof ") + c.what;
    NewDb();
    const int16_t layer = AddLayer(name);
    const int32_t line = AddElem(kLineType);
    R<Line>(kLineType, line)->head.layer = layer;
    UpdAllCheckSums(true);
    Save("roof.pln");

    // The plan: the same layer, hidden.
    NewDb();
    tb::Ptr copy = nullptr;
    ASSERT_EQ(GetAttr(kAttrLayer, layer, &copy), 0);
    const uint16_t hidden = static_cast<uint16_t>(LayerFlags(layer) | kLayerHidden);
    std::memcpy(copy + 38, &hidden, 2);
    ASSERT_EQ(ModifyAttr(kAttrLayer, copy), 0);
    tb::DisposePtr(copy);
    int16_t layersBefore = 0;
    GetAttrCount(kAttrLayer, &layersBefore);
    UpdAllCheckSums(true);
    ClearUndoLog();
    const auto before = Image();
    ClearShownAlerts();
    tb::AnswerModal(1233, {tb::ClickItem(c.item)});
    Merge("roof.pln");
    ASSERT_GE(ShownAlerts().size(), 1u);
    EXPECT_EQ(ShownAlerts()[0].id, 1233);
    int16_t layersAfter = 0;
    GetAttrCount(kAttrLayer, &layersAfter);
    if (c.item == 2) {
      ExpectSameImage(before, Image(), c.what);
      EXPECT_EQ(CurUndoLog().count, 0);
      ShowLayer(layer);
      continue;
    }
    ASSERT_EQ(Count(kLineType), 1);
    const int16_t got = R<Line>(kLineType, 1)->head.layer;
    if (c.item == 1) {
      EXPECT_EQ(got, layer);
      EXPECT_EQ(LayerFlags(layer) & kLayerHidden, 0) << "the layer is shown";
    } else if (c.item == 3) {
      EXPECT_EQ(got, 1);
    } else {
      EXPECT_NE(got, layer);
      EXPECT_NE(got, 1);
      char added[40] = {};
      ASSERT_EQ(GetAttrName(kAttrLayer, got, added), 0);
      EXPECT_EQ(std::string(added).compare(0, name.size(), name), 0) << "the name with a number appended: " << added;
      EXPECT_NE(std::string(added), name);
      EXPECT_EQ(layersAfter, layersBefore + 1);
      EXPECT_NE(LayerFlags(layer) & kLayerHidden, 0) << "the plan's own layer stays hidden";
    }
    ShowLayer(layer);
  }
}

}  // namespace

}  // namespace plan_merge_test
