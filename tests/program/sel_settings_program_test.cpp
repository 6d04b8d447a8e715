// The settings of selected walls through the real program: two walls drawn and selected with the
// arrow tool, Options > the settings of the selection (or a click on the control box's kind
// picture) opens the wall dialog for them, a thickness typed there changes both walls in one undo step that
// Edit > Undo takes back byte for byte and Edit > Redo gives again; Cancel changes nothing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "tools/loop_tools.h"
#include "windows/control_box.h"
#include "windows/palettes.h"

namespace sel_settings_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kWallDlg = 1231;
constexpr int16_t kWallThickItem = 33;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kSettingsItem = 22;

// The live walls' records, as hex, in table order, but for the time stamp of their last store (which
// the plan window's redraws renew as they store the walls' outlines); their thicknesses and offsets.
std::string WallBytes() {
  std::string hex;
  char b[4];
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const auto* w = reinterpret_cast<const unsigned char*>(GetElemRec(kWallType, i));
    if (static_cast<int8_t>(w[0]) <= 0) continue;
    for (size_t k = 0; k < sizeof(Wall); ++k) {
      const bool stamp = k >= offsetof(ElemHead, modTime) && k < offsetof(ElemHead, modTime) + 4;
      std::snprintf(b, sizeof b, "%02x", stamp ? 0 : w[k]), hex += b;
    }
    hex += "/";
  }
  return hex;
}
std::string Walls() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state <= 0) continue;
    char t[96];
    std::snprintf(t, sizeof t, "%.5f %.5f;", w.thick, w.offset);
    text += t;
  }
  return text;
}
// The command ids of the steps in the undo log.
std::string Steps() {
  std::string names;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}

// Two walls, (0 0)-(5 0) and (0 3)-(5 3), selected by a click and a Shift-click of the arrow tool.
void DrawAndSelectTwoWalls(void (*next)()) {
  static void (*gNext)() = nullptr;
  gNext = next;
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0}) || !ClickPlan({0, 3}) || !ClickPlan({5, 3})) {
        return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
          Then([] {
            tb::Point p{};
            if (!e2e::PlanPoint({2.5, 3}, &p)) return e2e::QuitByMenu();
            tb::ScriptModifiedClick(p, tb::shiftKey);
            e2e::Pause(tb::GetDblTime() + 1);
            Then([] {
              Finding("walls", e2e::CountLiveElems(kWallType));
              Finding("before", Walls());
              Finding("before bytes", WallBytes());
              Finding("before steps", Steps());
              gNext();
            });
          });
        });
      });
    });
  });
}

// The dialog answered with Cancel first (nothing may change), then with a thickness and OK; then
// Undo and Redo.
void AnswerCancelThenThickness(bool (*open)()) {
  static bool (*gOpen)() = nullptr;
  gOpen = open;
  tb::AnswerModal(kWallDlg, {tb::TypeIntoItem(kWallThickItem, "0.6"), tb::ClickItem(2)});
  if (!gOpen()) return e2e::QuitByMenu();
  e2e::AfterModal(kWallDlg, 0, [] {
    Finding("cancel", Walls());
    Finding("cancel steps", Steps());
    tb::AnswerModal(kWallDlg, {tb::TypeIntoItem(kWallThickItem, "0.3"), tb::ClickItem(1)});
    if (!gOpen()) return e2e::QuitByMenu();
    e2e::AfterModal(kWallDlg, 1, [] {
      e2e::NoteModals();
      Finding("after", Walls());
      Finding("after steps", Steps());
      if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
      Then([] {
        Finding("undone", Walls());
        Finding("undone bytes", WallBytes());
        if (!e2e::ScriptMenuChoice(kEditMenu, 2)) Finding("no redo item", "");
        Then([] {
          Finding("redone", Walls());
          e2e::QuitByMenu();
        });
      });
    });
  });
}

bool OpenByMenu() { return e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem); }
// The kind picture of the control box (the palette beside the Info box), at a pixel that no item
// before it covers (the box finds the first item under the click).
bool OpenByKindPicture() {
  tb::WindowPtr box = PaletteWin(kControlBoxPalette);
  tb::Point local{};
  bool found = false;
  if (box != nullptr) {
    auto itemRect = [box](int16_t item) {
      int16_t type = 0;
      tb::Handle h = nullptr;
      tb::Rect r{};
      tb::GetDialogItem(reinterpret_cast<tb::DialogPtr>(box), item, &type, &h, &r);
      return r;
    };
    const tb::Rect pict = itemRect(kCtlKindPicture), caption = itemRect(kCtlCaption);
    for (int16_t v = pict.top; v < pict.bottom && !found; ++v) {
      for (int16_t h = pict.left; h < pict.right && !found; ++h) {
        const tb::Point p{v, h};
        if (!tb::PtInRect(p, &caption)) local = p, found = true;
      }
    }
  }
  if (!found) {
    Finding("no kind picture", "");
    return false;
  }
  e2e::ClickAt(e2e::GlobalOf(box, local));
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}
void ThroughTheMenu() {
  DrawAndSelectTwoWalls([] { AnswerCancelThenThickness(OpenByMenu); });
}
// The kind picture stands for the current tool: the wall tool is chosen with the walls selected.
void ThroughTheKindPicture() {
  DrawAndSelectTwoWalls([] {
    if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
    Then([] {
      Finding("tool", ToolCode());
      Finding("before bytes", WallBytes());
      AnswerCancelThenThickness(OpenByKindPicture);
    });
  });
}
// Nothing selected: the wall tool's defaults open, and no undo step is made.
void NothingSelected() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("before steps", Steps());
    tb::AnswerModal(kWallDlg, {tb::TypeIntoItem(kWallThickItem, "0.5"), tb::ClickItem(1)});
    if (!OpenByMenu()) return e2e::QuitByMenu();
    e2e::AfterModal(kWallDlg, 0, [] {
      Finding("after steps", Steps());
      FindingReal("tool thick", ToolDefaults().wall.thick);
      e2e::QuitByMenu();
    });
  });
}

class SelSettingsProgram : public e2e::ProgramTest {
 protected:
  // The run's findings as the two-wall scenarios leave them.
  static void ExpectTwoWallsChanged(const e2e::RunResult& r) {
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
    const std::string before = r.Get("before");
    // Cancel changes nothing and leaves no undo entry.
    EXPECT_EQ(r.Get("cancel"), before) << r.Describe();
    EXPECT_EQ(r.Get("cancel steps"), r.Get("before steps")) << r.Describe();
    // 0.3 ft typed (the factory units): both walls that thick, their offsets as they were.
    const std::string after = r.Get("after");
    double t1 = 0, o1 = 0, t2 = 0, o2 = 0, b1 = 0, ob1 = 0, b2 = 0, ob2 = 0;
    ASSERT_EQ(std::sscanf(after.c_str(), "%lf %lf;%lf %lf;", &t1, &o1, &t2, &o2), 4) << after;
    ASSERT_EQ(std::sscanf(before.c_str(), "%lf %lf;%lf %lf;", &b1, &ob1, &b2, &ob2), 4) << before;
    EXPECT_NEAR(t1, 0.3 * 0.3048, 1e-5);
    EXPECT_NEAR(t2, 0.3 * 0.3048, 1e-5);
    EXPECT_NE(b1, t1);
    // The reference line lies on the second face: that face stays where it was, the first one moves.
    EXPECT_NEAR(o1 + t1, ob1 + b1, 1e-9);
    EXPECT_NEAR(o2 + t2, ob2 + b2, 1e-9);
    // One step more, named by the wall settings (500 + 3).
    EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "503 ") << r.Describe();
    EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
    EXPECT_EQ(r.Get("undone"), before);
    EXPECT_EQ(r.Get("redone"), after);
  }
};

TEST_F(SelSettingsProgram, TheMenuCommandChangesTheSelectedWallsInOneUndoStep) {
  ExpectTwoWallsChanged(Run(ThroughTheMenu));
}

TEST_F(SelSettingsProgram, TheKindPictureOpensTheSameDialog) {
  const e2e::RunResult r = Run(ThroughTheKindPicture);
  EXPECT_FALSE(r.Has("no kind picture")) << r.Describe();
  ExpectTwoWallsChanged(r);
}

TEST_F(SelSettingsProgram, NothingSelectedOpensTheToolDefaultsWithoutAnUndoStep) {
  const e2e::RunResult r = Run(NothingSelected);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps")) << r.Describe();
  EXPECT_NEAR(r.Real("tool thick"), 0.5 * 0.3048, 1e-5) << r.Describe();
}

}  // namespace

}  // namespace sel_settings_program_test
