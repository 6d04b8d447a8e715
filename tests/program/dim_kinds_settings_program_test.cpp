// The settings of a level dimension through the real program: one drawn with the level dimension
// tool, selected with Select All under the arrow tool, Options > the settings of the selection
// answered in the level dimension dialog. OK changes it in one undo step that Edit > Undo takes back
// byte for byte; Cancel changes nothing and leaves no step. The same for an elevation dimension in
// its own dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"

namespace dim_kinds_settings_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kLevDimTool = 14;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kSettingsItem = 22;
constexpr int16_t kLevDimDlg = 1222;
constexpr int16_t kMarkerSizeItem = 5;
constexpr int16_t kElDimTool = 15;
constexpr int16_t kElDimDlg = 1210;
constexpr int16_t kElStyleItem = 37;
constexpr int16_t kElLeftItem = 28;

// The live records of a type as hex, but for the time stamp of their last store.
std::string Bytes(ElemTypeCode type, size_t size) {
  std::string hex;
  char b[4];
  for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
    const auto* r = reinterpret_cast<const unsigned char*>(GetElemRec(type, i));
    if (static_cast<int8_t>(r[0]) <= 0) continue;
    for (size_t k = 0; k < size; ++k) {
      const bool stamp = k >= offsetof(ElemHead, modTime) && k < offsetof(ElemHead, modTime) + 4;
      std::snprintf(b, sizeof b, "%02x", stamp ? 0 : r[k]), hex += b;
    }
    hex += "/";
  }
  return hex;
}
std::string Steps() {
  std::string names;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}
// The marker size of the live level dimension, in tenths of a millimetre.
std::string MarkerSize() {
  const int32_t ind = e2e::FirstLiveElem(kLevDimType);
  if (ind <= 0) return "none";
  LevDim d;
  std::memcpy(&d, GetElemRec(kLevDimType, ind), sizeof d);
  return std::to_string(static_cast<int>(d.markerSize * 10.0 + 0.5));
}

void NoteAll(const std::string& key) {
  Finding(key + " count", e2e::CountLiveElems(kLevDimType));
  Finding(key + " size", MarkerSize());
  Finding(key + " bytes", Bytes(kLevDimType, sizeof(LevDim)) + "|" + Bytes(kNoteType, sizeof(Note)));
  Finding(key + " steps", Steps());
}

// A level dimension at (2 2), then Select All under the arrow tool and the settings by the menu,
// the dialog answered by answer (OK: 1, Cancel: 2).
void LevDimSettings(int16_t answer, void (*after)()) {
  static int16_t gAnswer = 0;
  static void (*gAfter)() = nullptr;
  gAnswer = answer;
  gAfter = after;
  if (!ClickTool(kLevDimTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({2, 2})) return e2e::QuitByMenu();
    Then([] {
      if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([] {
        e2e::CommandKey('a');
        Then([] {
          NoteAll("before");
          tb::AnswerModal(kLevDimDlg, {tb::TypeIntoItem(kMarkerSizeItem, "3.5"), tb::ClickItem(gAnswer)});
          if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
          e2e::AfterModal(kLevDimDlg, 0, [] {
            NoteAll("after");
            gAfter();
          });
        });
      });
    });
  });
}

void UndoThenQuit() {
  if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
  Then([] {
    NoteAll("undone");
    e2e::QuitByMenu();
  });
}

class DimKindsSettingsProgram : public e2e::ProgramTest {};

TEST_F(DimKindsSettingsProgram, TheLevelDimensionDialogChangesItInOneUndoStep) {
  const e2e::RunResult r = Run([] { LevDimSettings(1, UndoThenQuit); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before count"), 1) << r.Describe();
  EXPECT_NE(r.Get("before size"), "35") << r.Describe();
  EXPECT_EQ(r.Int("after count"), 1) << r.Describe();
  EXPECT_EQ(r.Get("after size"), "35") << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "514 ") << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
}

TEST_F(DimKindsSettingsProgram, CancelChangesNothingAndLeavesNoStep) {
  const e2e::RunResult r = Run([] { LevDimSettings(2, e2e::QuitByMenu); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before count"), 1) << r.Describe();
  EXPECT_EQ(r.Get("after bytes"), r.Get("before bytes")) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps")) << r.Describe();
}

// The live elevation dimension's marker style and left length (tenths of a millimetre), with the
// bytes of the elevation dimensions and notes.
void NoteElDims(const std::string& key) {
  Finding(key + " count", e2e::CountLiveElems(kElDimType));
  const int32_t ind = e2e::FirstLiveElem(kElDimType);
  if (ind > 0) {
    ElDim d;
    std::memcpy(&d, GetElemRec(kElDimType, ind), sizeof d);
    Finding(key + " style", d.markerKind);
    Finding(key + " left", static_cast<int>(d.extLeft * 10.0 + 0.5));
  }
  Finding(key + " bytes", Bytes(kElDimType, sizeof(ElDim)) + "|" + Bytes(kNoteType, sizeof(Note)));
  Finding(key + " steps", Steps());
}

// An elevation dimension at (2 2) (the tool's single-point method), selected by Select All, its
// settings answered with the last marker style and a left length of 7.5 mm, then OK or Cancel.
void ElDimSettings(int16_t answer, void (*after)()) {
  static int16_t gAnswer = 0;
  static void (*gAfter)() = nullptr;
  gAnswer = answer;
  gAfter = after;
  if (!ClickTool(kElDimTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({2, 2})) return e2e::QuitByMenu();
    Then([] {
      if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([] {
        e2e::CommandKey('a');
        Then([] {
          NoteElDims("before");
          tb::AnswerModal(kElDimDlg, {tb::PickPopupEntry(kElStyleItem, 5), tb::TypeIntoItem(kElLeftItem, "7.5"),
                                      tb::ClickItem(gAnswer)});
          if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
          e2e::AfterModal(kElDimDlg, 0, [] {
            NoteElDims("after");
            if (gAnswer != 1) return gAfter();
            if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
            Then([] {
              NoteElDims("undone");
              gAfter();
            });
          });
        });
      });
    });
  });
}

TEST_F(DimKindsSettingsProgram, TheElevationDimensionDialogChangesItInOneUndoStep) {
  const e2e::RunResult r = Run([] { ElDimSettings(1, e2e::QuitByMenu); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before count"), 1) << r.Describe();
  EXPECT_NE(r.Int("before style"), 4) << r.Describe();
  EXPECT_EQ(r.Int("after count"), 1) << r.Describe();
  EXPECT_EQ(r.Int("after style"), 4) << r.Describe();
  EXPECT_EQ(r.Int("after left"), 75) << r.Describe();
  // One undo step more: the settings change.
  const std::string before = r.Get("before steps"), after = r.Get("after steps");
  ASSERT_EQ(after.compare(0, before.size(), before), 0) << r.Describe();
  EXPECT_EQ(std::count(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end(), ' '), 1)
      << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
}

TEST_F(DimKindsSettingsProgram, CancelInTheElevationDialogChangesNothing) {
  const e2e::RunResult r = Run([] { ElDimSettings(2, e2e::QuitByMenu); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before count"), 1) << r.Describe();
  EXPECT_EQ(r.Get("after bytes"), r.Get("before bytes")) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps")) << r.Describe();
}

}  // namespace

}  // namespace dim_kinds_settings_program_test
