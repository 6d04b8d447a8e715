// Cameras through the real program: a camera placed with the camera tool (its position and target
// clicked), selected with the arrow tool and moved by Edit > Move; Edit > Undo gives back the camera
// record byte for byte, and Redo moves it again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "dialogs/dialog_items.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/dialogs.h"
#include "program/program_rig.h"
#include "windows/nav_palette.h"
#include "windows/palette_dispatch.h"
#include "windows/palettes.h"

namespace camera_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kCameraTool = 26;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kMoveItem = 22;
constexpr int16_t kDragCopyItem = 25;

// The live cameras as "(x y)>(x y) " in table order.
std::string Cameras() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kCameraType, nullptr, false); ++i) {
    Camera c;
    std::memcpy(&c, GetElemRec(kCameraType, i), sizeof c);
    if (c.head.state <= 0) continue;
    char t[96];
    std::snprintf(t, sizeof t, "(%.2f %.2f)>(%.2f %.2f) ", c.pos.x + 0.0, c.pos.y + 0.0, c.target.x + 0.0, c.target.y + 0.0);
    text += t;
  }
  return text;
}

// The bytes of the first live camera's record, as hex.
std::string FirstCameraBytes() {
  const int32_t i = e2e::FirstLiveElem(kCameraType);
  if (i == 0) return "";
  const auto* p = reinterpret_cast<const unsigned char*>(GetElemRec(kCameraType, i));
  std::string hex;
  char b[3];
  for (size_t k = 0; k < sizeof(Camera); ++k) {
    std::snprintf(b, sizeof b, "%02x", p[k]);
    hex += b;
  }
  return hex;
}

// Places one camera at (1, 1) looking at (4, 1); then the scenario goes on.
void PlaceCamera(void (*then)()) {
  if (!ClickTool(kCameraTool)) return e2e::QuitByMenu();
  Then([then] {
    if (!ClickPlan({1, 1}) || !ClickPlan({4, 1})) return e2e::QuitByMenu();
    Then([then] {
      Finding("placed", Cameras());
      Finding("sets", e2e::CountLiveElems(kCamSetType));
      then();
    });
  });
}

// A camera placed, selected by a click on it, moved 2 m along x by Edit > Move; Undo and Redo.
void MoveACamera() {
  PlaceCamera([] {
    if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({1, 1})) return e2e::QuitByMenu();
      Then([] {
        Finding("before", FirstCameraBytes());
        Finding("selected", SelListCount());
        if (!e2e::ScriptMenuChoice(kEditMenu, kMoveItem)) Finding("no move item", "");
        Then([] {
          if (!ClickPlan({0, 0}) || !ClickPlan({2, 0})) return e2e::QuitByMenu();
          Then([] {
            e2e::NoteModals();
            Finding("moved", Cameras());
            std::string names;
            UndoEntry e{};
            for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
              if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
            }
            Finding("steps", names);
            if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
            Then([] {
              Finding("after undo", Cameras());
              Finding("undone bytes", FirstCameraBytes());
              if (!e2e::ScriptMenuChoice(kEditMenu, 2)) Finding("no redo item", "");
              Then([] {
                Finding("after redo", Cameras());
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

// The bytes of the first live camera set's record, as hex.
std::string SetBytes() {
  const int32_t i = e2e::FirstLiveElem(kCamSetType);
  if (i == 0) return "";
  const auto* p = reinterpret_cast<const unsigned char*>(GetElemRec(kCamSetType, i));
  std::string hex;
  char b[3];
  for (size_t k = 0; k < sizeof(CamSet); ++k) {
    std::snprintf(b, sizeof b, "%02x", p[k]);
    hex += b;
  }
  return hex;
}

// The first live camera set's movie frame range as "first-last".
std::string SetRange() {
  const int32_t i = e2e::FirstLiveElem(kCamSetType);
  if (i == 0) return "";
  CamSet set;
  std::memcpy(&set, GetElemRec(kCamSetType, i), sizeof set);
  return std::to_string(set.firstLimit) + "-" + std::to_string(set.lastLimit);
}

// Moves the clock a minute on, so that a time stamp a later step leaves on a record shows in its bytes.
void ClockOn() {
  uint32_t now = 0;
  tb::GetDateTime(&now);
  tb::SetFixedDateTime(now + 60);
}

// A camera placed and selected; Edit > Drag a Copy puts a copy 2 m along x into the path, which runs
// the movie over the whole path (and one camera on); Edit > Undo takes the copy out and gives the path
// back byte for byte (its frame range, current camera and time too); Redo brings the copy and the
// whole-path range back.
void CopyACamera() {
  PlaceCamera([] {
    if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({1, 1})) return e2e::QuitByMenu();
      Then([] {
        Finding("range before", SetRange());
        Finding("set before", SetBytes());
        ClockOn();
        if (!e2e::ScriptMenuChoice(kEditMenu, kDragCopyItem)) Finding("no copy item", "");
        Then([] {
          if (!ClickPlan({0, 0}) || !ClickPlan({2, 0})) return e2e::QuitByMenu();
          Then([] {
            e2e::NoteModals();
            Finding("copied", Cameras());
            Finding("range copied", SetRange());
            ClockOn();
            if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
            Then([] {
              Finding("after undo", Cameras());
              Finding("range after undo", SetRange());
              Finding("set after undo", SetBytes());
              ClockOn();
              if (!e2e::ScriptMenuChoice(kEditMenu, 2)) Finding("no redo item", "");
              Then([] {
                Finding("after redo", Cameras());
                Finding("range after redo", SetRange());
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

// The navigation palette's item as a point of the screen (false when the palette or item is missing).
bool NavItemPoint(int16_t item, tb::Point* global) {
  tb::WindowPtr w = FindPaletteWin(kNavPathPalette);
  if (w == nullptr) return false;
  const tb::Rect r = DItemRectOf(w, item);
  if (r.right <= r.left) return false;
  *global = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
  return true;
}

std::string NavItemText(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kNavPathPalette);
  if (w == nullptr) return "no palette";
  tb::Handle h = nullptr;
  int16_t type = 0;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  if (h == nullptr) return "";
  tb::Str255 text{};
  tb::GetDialogItemText(h, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A camera placed and selected; with the camera tool, Options > Settings of the Selection (Ctrl+T)
// opens the path palette with the camera's values; the distance typed (5 m) and Apply clicked move
// the camera along its line from the target, in one undo step that Undo takes back.
void DistanceFromThePalette() {
  PlaceCamera([] {
    if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({1, 1})) return e2e::QuitByMenu();
      Then([] {
        Finding("before", FirstCameraBytes());
        if (!ClickTool(kCameraTool)) return e2e::QuitByMenu();
        Then([] {
          e2e::CommandKey('t');
          Then([] {
            Finding("palette open", FindPaletteWin(kNavPathPalette) != nullptr ? 1 : 0);
            Finding("distance shown", NavItemText(13));
            Finding("count shown", NavItemText(10));
            tb::Point field{};
            if (!NavItemPoint(13, &field)) return e2e::QuitByMenu();
            // A drag over the field selects its text, which the typing replaces.
            tb::ScriptDrag(tb::Point{field.v, static_cast<int16_t>(field.h + 30)},
                           tb::Point{field.v, static_cast<int16_t>(field.h - 40)}, 6);
            e2e::TypeText("5");
            Then([] {
              Finding("distance typed", NavItemText(13));
              tb::Point apply{};
              if (!NavItemPoint(2, &apply)) return e2e::QuitByMenu();
              e2e::ClickAt(apply);
              Then([] {
                Finding("applied", Cameras());
                std::string names;
                UndoEntry e{};
                for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
                  if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
                }
                Finding("steps", names);
                if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
                Then([] {
                  Finding("after undo", Cameras());
                  Finding("undone bytes", FirstCameraBytes());
                  e2e::QuitByMenu();
                });
              });
            });
          });
        });
      });
    });
  });
}

// With no camera selected, a double click on the camera tool's button opens the path palette on the
// view values; a distance typed (several characters) and Apply change the view values and make no
// undo step.
void ViewValuesFromThePalette() {
  tb::Point button{};
  if (!e2e::ToolButtonPoint(kCameraTool, &button)) return e2e::QuitByMenu();
  e2e::ClickAt(button);
  e2e::ClickAt(button);
  Then([] {
    Finding("palette open", FindPaletteWin(kNavPathPalette) != nullptr ? 1 : 0);
    Finding("selection text", NavItemText(10).empty() ? "blank" : NavItemText(10));
    Finding("entries before", CurUndoLog().count);
    tb::Point field{};
    if (!NavItemPoint(13, &field)) return e2e::QuitByMenu();
    tb::ScriptDrag(tb::Point{field.v, static_cast<int16_t>(field.h + 30)},
                   tb::Point{field.v, static_cast<int16_t>(field.h - 40)}, 6);
    e2e::TypeText("12.5");
    Then([] {
      tb::Point apply{};
      if (!NavItemPoint(2, &apply)) return e2e::QuitByMenu();
      e2e::ClickAt(apply);
      Then([] {
        e2e::FindingReal("view distance", ViewNavValues().value[0]);
        Finding("entries after", CurUndoLog().count);
        Finding("distance shown", NavItemText(13));
        e2e::QuitByMenu();
      });
    });
  });
}

// A camera placed makes a path; the path palette's settings button (item 39) opens dialog 1206 on
// it: the name and the frames typed, the closed path chosen and OK store them in the set; a second
// opening cancelled keeps them.
void PathSettingsFromThePalette() {
  PlaceCamera([] {
    tb::Point button{};
    if (!e2e::ToolButtonPoint(kCameraTool, &button)) return e2e::QuitByMenu();
    e2e::ClickAt(button);
    e2e::ClickAt(button);
    Then([] {
      tb::Point settings{};
      if (!NavItemPoint(39, &settings)) return e2e::QuitByMenu();
      tb::AnswerModal(1206, {tb::TypeIntoItem(22, "Front walk"), tb::TypeIntoItem(8, "24"), tb::ClickItem(14),
                             tb::ClickItem(1)});
      e2e::ClickAt(settings);
      e2e::AfterModal(1206, 0, [] {
        const int32_t set = e2e::FirstLiveElem(kCamSetType);
        CamSet rec{};
        if (set > 0) std::memcpy(&rec, GetElemRec(kCamSetType, set), sizeof rec);
        Finding("name", rec.name);
        Finding("frames", rec.rsv80);
        Finding("closed", rec.bytes96[0]);
        tb::Point again{};
        if (!NavItemPoint(39, &again)) return e2e::QuitByMenu();
        tb::AnswerModal(1206, {tb::TypeIntoItem(22, "Back walk"), tb::TypeIntoItem(8, "3"), tb::ClickItem(2)});
        e2e::ClickAt(again);
        e2e::AfterModal(1206, 1, [] {
          const int32_t set = e2e::FirstLiveElem(kCamSetType);
          CamSet rec{};
          if (set > 0) std::memcpy(&rec, GetElemRec(kCamSetType, set), sizeof rec);
          Finding("name after cancel", rec.name);
          Finding("frames after cancel", rec.rsv80);
          e2e::NoteModals();
          e2e::QuitByMenu();
        });
      });
    });
  });
}

}  // namespace

using CameraProgramTest = e2e::ProgramTest;

TEST_F(CameraProgramTest, EditMoveMovesACameraAndUndoGivesItBackByteForByte) {
  const e2e::RunResult r = Run(MoveACamera);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Get("placed"), "(1.00 1.00)>(4.00 1.00) ") << r.Describe();
  EXPECT_EQ(r.Get("moved"), "(3.00 1.00)>(6.00 1.00) ") << r.Describe();
  EXPECT_NE(r.Get("steps").find("1002"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Get("after undo"), r.Get("placed")) << r.Describe();
  ASSERT_FALSE(r.Get("before").empty()) << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before")) << r.Describe();
  EXPECT_EQ(r.Get("after redo"), r.Get("moved")) << r.Describe();
}

TEST_F(CameraProgramTest, UndoingACopiedCameraGivesThePathItsFrameRangeBack) {
  const e2e::RunResult r = Run(CopyACamera);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Get("copied"), "(1.00 1.00)>(4.00 1.00) (3.00 1.00)>(6.00 1.00) ") << r.Describe();
  EXPECT_EQ(r.Get("range copied"), "0-10001") << r.Describe();
  EXPECT_EQ(r.Get("after undo"), r.Get("placed")) << r.Describe();
  EXPECT_EQ(r.Get("range after undo"), r.Get("range before")) << r.Describe();
  ASSERT_FALSE(r.Get("set before").empty()) << r.Describe();
  EXPECT_EQ(r.Get("set after undo"), r.Get("set before")) << r.Describe();
  EXPECT_EQ(r.Get("after redo"), r.Get("copied")) << r.Describe();
  EXPECT_EQ(r.Get("range after redo"), "0-10001") << r.Describe();
}

TEST_F(CameraProgramTest, ADistanceTypedInTheNavigationPaletteMovesTheSelectedCameraWithUndo) {
  const e2e::RunResult r = Run(DistanceFromThePalette);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Int("palette open"), 1) << r.Describe();
  EXPECT_EQ(r.Get("count shown"), "1") << r.Describe();
  EXPECT_EQ(r.Get("distance typed"), "5") << r.Describe();
  // The camera stays on its line through the target (4, 1), now 5 m from it.
  EXPECT_EQ(r.Get("applied"), "(-1.00 1.00)>(4.00 1.00) ") << r.Describe();
  EXPECT_NE(r.Get("steps").find("526"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Get("after undo"), "(1.00 1.00)>(4.00 1.00) ") << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before")) << r.Describe();
}

TEST_F(CameraProgramTest, WithNoCameraSelectedThePaletteChangesTheViewValuesWithoutAStep) {
  const e2e::RunResult r = Run(ViewValuesFromThePalette);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Int("palette open"), 1) << r.Describe();
  EXPECT_EQ(r.Get("selection text"), "blank") << r.Describe();
  EXPECT_EQ(r.Real("view distance"), 12.5) << r.Describe();
  EXPECT_EQ(r.Int("entries after"), r.Int("entries before")) << r.Describe();
  EXPECT_EQ(r.Get("distance shown"), "12.50") << r.Describe();
}

TEST_F(CameraProgramTest, ThePathSettingsDialogStoresTheNameAndTheFramesOfThePath) {
  const e2e::RunResult r = Run(PathSettingsFromThePalette);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Get("name"), "Front walk") << r.Describe();
  EXPECT_EQ(r.Int("frames"), 24) << r.Describe();
  EXPECT_EQ(r.Int("closed"), 1) << r.Describe();
  EXPECT_EQ(r.Get("name after cancel"), "Front walk") << r.Describe();
  EXPECT_EQ(r.Int("frames after cancel"), 24) << r.Describe();
}

}  // namespace camera_program_test
