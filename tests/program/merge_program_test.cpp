// File > Merge through the real program: a plan with a wall and a window in it is saved through the
// Save dialog; a second start draws two walls in its empty plan and merges the saved plan into it by
// its row in the Merge command's Open dialog. The merged wall and window come in behind the plan's
// own records (the window's owner shifted to its wall's new place) and are placed by two clicks,
// Edit > Undo gives back the plan as it was before the merge byte for byte and Edit > Redo the merged
// plan. Escape at the placement takes the merge back with nothing left to redo.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"

namespace merge_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWindowTool = 5;
constexpr int16_t kDimTool = 12;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kMergeItem = 3, kSaveAsItem = 7;
constexpr int16_t kUndoItem = 1, kRedoItem = 2;
constexpr const char* kPlanName = "merged part";
// Where the merged wall's begin (0, 0) is placed.
constexpr Coord kPlacedAt{1, -3};

std::string Bytes(tb::Handle h, int64_t n = -1) {
  if (h == nullptr || *h == nullptr) return {};
  const int64_t size = n < 0 ? tb::GetHandleSize(h) : std::min<int64_t>(n, tb::GetHandleSize(h));
  return std::string(*h, static_cast<size_t>(size));
}

// A short fingerprint of bytes for the findings (the parent compares them).
std::string Fingerprint(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char t[40];
  std::snprintf(t, sizeof t, "%zu/%016llx", bytes.size(), static_cast<unsigned long long>(h));
  return t;
}

// The database part by part: every table's used records, the heap and its index, the stories and
// the attribute blocks, each as "name=fingerprint".
std::string DbImage() {
  std::string img;
  auto add = [&img](const std::string& name, const std::string& bytes) { img += name + "=" + Fingerprint(bytes) + " "; };
  for (int s = 0; s < kElemTableNum; ++s) {
    const ElemTableInfo& t = GetElemTableInfoAt(s);
    add(t.name, Bytes(ElemHdls()[s], int64_t{ElemCounts()[t.countWord]} * t.recSize));
  }
  add("heap", Bytes(MemoHeapHdl()));
  add("index", Bytes(MemoIndexHdl(), 4 * int64_t{MemoIndCount() + 1}));
  add("stories", Bytes(CurStoryInfo().entries));
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) add("attr" + std::to_string(k), Bytes(GetAttrBlockHdl(k)));
  return img;
}

// Counts of live walls and windows, and each live window's owner.
void NotePlan(const std::string& key) {
  Finding(key + " walls", e2e::CountLiveElems(kWallType));
  Finding(key + " windows", e2e::CountLiveElems(kWindType));
  Finding(key + " wall records", GetElemCount(kWallType, nullptr, false));
  std::string owners;
  const int32_t n = GetElemCount(kWindType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    Wind w;
    std::memcpy(&w, GetElemRec(kWindType, i), sizeof w);
    if (w.head.state > 0) owners += std::to_string(w.ownerLink) + " ";
  }
  Finding(key + " window owners", owners);
  // Each live dimension point: the kind and index of what it measures, and the measured point.
  std::string points;
  const int32_t pn = GetElemCount(kDimElemType, nullptr, false);
  for (int32_t i = 1; i <= pn; ++i) {
    DimElem p;
    std::memcpy(&p, GetElemRec(kDimElemType, i), sizeof p);
    if (p.head.state <= 0) continue;
    char t[96];
    std::snprintf(t, sizeof t, "%d:%d@%.3f,%.3f ", p.ref.kind, p.ref.index, p.measuredPt.x, p.measuredPt.y);
    points += t;
  }
  Finding(key + " dimension points", points);
  // The last wall's ends, as its nodes hold them.
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  if (walls > 0) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, walls), sizeof w);
    const ElemHead* ra = GetElemRec(kNodeType, w.begNode);
    const ElemHead* rb = GetElemRec(kNodeType, w.endNode);
    Node a{}, b{};
    if (ra != nullptr) std::memcpy(&a, ra, sizeof a);
    if (rb != nullptr) std::memcpy(&b, rb, sizeof b);
    char t[96];
    std::snprintf(t, sizeof t, "%.3f %.3f %.3f %.3f", a.pos.x, a.pos.y, b.pos.x, b.pos.y);
    Finding(key + " last wall", t);
  }
  Finding(key + " image", DbImage());
}

// Chooses the wall tool with the single-wall method and draws a wall from a to b.
void DrawWall(Coord a, Coord b, std::function<void()> next) {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([a, b, next] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([a, b, next] {
      if (!ClickPlan(a) || !ClickPlan(b)) return e2e::QuitByMenu();
      Then(next);
    });
  });
}

// The window tool, a click on the wall, a further click on the side when the tool asks for one.
void PlaceWindow(Coord on, Coord side, std::function<void()> next) {
  if (!e2e::ClickTool(kWindowTool)) return e2e::QuitByMenu();
  Then([on, side, next] {
    if (!ClickPlan(on)) return e2e::QuitByMenu();
    Then([side, next] {
      if (e2e::CountLiveElems(kWindType) == 0 && LoopState().nesting > 1 && !ClickPlan(side)) {
        return e2e::QuitByMenu();
      }
      Then(next);
    });
  });
}

// Runs fn once the program has drawn what the step before changed (the redraws fill the walls'
// drawing caches, which are part of the records compared).
void Settled(std::function<void()> fn) {
  e2e::Pause(30);
  Then([fn] {
    e2e::Pause(30);
    Then(fn);
  });
}

void UndoRedoMerged();

// File > Merge with the saved plan's row chosen and OK clicked, the merged elements placed, then
// Undo and Redo.
void MergeUndoRedo() {
  NotePlan("before merge");
  tb::AnswerModal(172, {tb::ClickListRow(1120, std::string(kPlanName) + ".mvp")});
  if (!e2e::ScriptMenuChoice(kFileMenu, kMergeItem)) Finding("no merge item", "");
  // OK clicked once the row is chosen, as the user does.
  Then([] {
    Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no merge dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
    });
  });
  e2e::AfterModal(172, 0, [] {
    e2e::NoteModals();
    // The merged elements are placed by a reference point (the merged wall's begin) and its new
    // place.
    Then([] {
      if (!ClickPlan(Coord{0, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickPlan(kPlacedAt)) return e2e::QuitByMenu();
        Settled(UndoRedoMerged);
      });
    });
  });
}

// File > Merge answered as above, and the placement cancelled by Escape at its first point.
void MergeCancelled() {
  NotePlan("before merge");
  tb::AnswerModal(172, {tb::ClickListRow(1120, std::string(kPlanName) + ".mvp"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kMergeItem)) Finding("no merge item", "");
  e2e::AfterModal(172, 0, [] {
    Then([] {
      e2e::PressKey(27);
      Settled([] {
        NotePlan("cancelled");
        Finding("redo entries after cancel", CurUndoLog().count - CurUndoLog().position);
        e2e::QuitByMenu();
      });
    });
  });
}

void UndoRedoMerged() {
  {
    {
      NotePlan("merged");
      if (!e2e::ScriptMenuChoice(kEditMenu, kUndoItem)) Finding("no undo item", "");
      Settled([] {
        NotePlan("undone");
        if (!e2e::ScriptMenuChoice(kEditMenu, kRedoItem)) Finding("no redo item", "");
        Settled([] {
          NotePlan("redone");
          e2e::QuitByMenu();
        });
      });
    }
  }
}

// A linear dimension of the wall's two ends, its line a metre below the wall.
void DimensionWall(std::function<void()> next) {
  if (!e2e::ClickTool(kDimTool)) return e2e::QuitByMenu();
  Then([next] {
    if (!ClickPlan(Coord{0, 0}) || !e2e::DoubleClickPlan(Coord{6, 0}) || !ClickPlan(Coord{3, -1})) {
      return e2e::QuitByMenu();
    }
    Then([next] {
      e2e::PressKey(27);
      Then(next);
    });
  });
}

// First start: a wall with a window in it and a dimension of the wall, saved as "merged part".
void DrawAndSave() {
  DrawWall(Coord{0, 0}, Coord{6, 0}, [] {
    PlaceWindow(Coord{3, 0}, Coord{3, 1}, [] { DimensionWall([] {
      NotePlan("saved plan");
      tb::AnswerModal(175, {tb::TypeIntoItem(2003, kPlanName), tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
      e2e::AfterModal(175, 0, [] { e2e::QuitByMenu(); });
    }); });
  });
}

// Second start, in the empty plan the program starts with: two walls, then the merge.
void DrawTwoWallsAndMerge() {
  NotePlan("new plan");
  DrawWall(Coord{0, 2}, Coord{4, 2}, [] {
    // A second wall by the same tool: the method stays single.
    if (!ClickPlan(Coord{4, 2}) || !ClickPlan(Coord{4, 4})) return e2e::QuitByMenu();
    Settled(MergeUndoRedo);
  });
}

// The plan goes into the run's home, where the file dialogs start (the fixture removes it).
class MergeProgram : public e2e::ProgramTest {};

bool Shown(const e2e::RunResult& r, const std::string& prefix) {
  for (const std::string& m : r.All("modal")) {
    if (m.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

TEST_F(MergeProgram, AMergedPlanComesInBehindThePlanAndUndoAndRedoTakeItBackAndAgain) {
  const e2e::RunResult first = Run(DrawAndSave);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("saved plan walls"), 1) << first.Describe();
  ASSERT_EQ(first.Int("saved plan windows"), 1) << "the window placed on the wall\n" << first.Describe();
  ASSERT_NE(first.Get("saved plan dimension points").find(":1@0.000,0.000 "), std::string::npos)
      << "the dimension measures the saved wall\n" << first.Describe();
  EXPECT_TRUE(Shown(first, "D 175 item 1")) << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(DrawTwoWallsAndMerge, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("new plan walls"), 0) << "the second start's plan is empty\n" << r.Describe();
  ASSERT_EQ(r.Int("before merge walls"), 2) << r.Describe();
  ASSERT_EQ(r.Int("before merge windows"), 0) << r.Describe();
  EXPECT_TRUE(Shown(r, "D 172 item 1")) << "the Merge command's Open dialog, answered OK\n" << r.Describe();
  size_t asked = 0;  // the dialogs of the run other than the start-up document dialog that the rig answers
  for (const std::string& m : r.All("modal")) asked += m.rfind("D 910 ", 0) == 0 ? 0 : 1;
  EXPECT_EQ(asked, 1u) << "the merged wall lies in the view: no zoom question\n" << r.Describe();

  EXPECT_EQ(r.Int("merged walls"), 3) << r.Describe();
  EXPECT_EQ(r.Int("merged windows"), 1) << r.Describe();
  // The merged wall lies behind the plan's records; the window names it by its new place.
  const int64_t wallRecords = r.Int("merged wall records");
  EXPECT_EQ(r.Get("merged window owners"), "-" + std::to_string(wallRecords) + " ") << r.Describe();
  EXPECT_EQ(r.Get("merged last wall"), "1.000 -3.000 7.000 -3.000") << "placed by the two clicks\n" << r.Describe();
  // The dimension came along and measures the merged wall where it was placed.
  const std::string wallRef = ":" + std::to_string(wallRecords) + "@";
  const std::string points = r.Get("merged dimension points");
  EXPECT_NE(points.find(wallRef + "1.000,-3.000 "), std::string::npos) << points << "\n" << r.Describe();
  EXPECT_NE(points.find(wallRef + "7.000,-3.000 "), std::string::npos) << points << "\n" << r.Describe();
  EXPECT_EQ(r.Get("before merge dimension points"), "");
  EXPECT_NE(r.Get("merged image"), r.Get("before merge image")) << r.Describe();

  EXPECT_EQ(r.Get("undone image"), r.Get("before merge image")) << "Undo gives back the plan exactly\n"
                                                                  << r.Describe();
  EXPECT_EQ(r.Int("undone walls"), 2) << r.Describe();
  EXPECT_EQ(r.Get("redone image"), r.Get("merged image")) << "Redo brings the merge back exactly\n" << r.Describe();
  EXPECT_EQ(r.Int("redone windows"), 1) << r.Describe();
}

TEST_F(MergeProgram, ACancelledPlacementLeavesThePlanAsItWasWithNothingToRedo) {
  const e2e::RunResult first = Run(DrawAndSave);
  ASSERT_EQ(first.Int("saved plan windows"), 1) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(
      [] {
        DrawWall(Coord{0, 2}, Coord{4, 2}, [] { Settled(MergeCancelled); });
      },
      again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before merge walls"), 1) << r.Describe();
  EXPECT_EQ(r.Int("cancelled walls"), 1) << r.Describe();
  EXPECT_EQ(r.Int("cancelled windows"), 0) << r.Describe();
  EXPECT_EQ(r.Get("cancelled image"), r.Get("before merge image")) << r.Describe();
  EXPECT_EQ(r.Int("redo entries after cancel"), 0) << r.Describe();
}

}  // namespace

}  // namespace merge_program_test
