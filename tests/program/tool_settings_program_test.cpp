// The tools' default settings through the real program: a double click on a tool's button in the
// toolbox opens its settings dialog, the answers typed into the dialog change the tool's defaults
// on OK only, and the next element drawn with the tool takes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/number_fields.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"

namespace tool_settings_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallDlg = 1231;
constexpr int16_t kWallThickItem = 33;
constexpr int16_t kWallRefOffsetItem = 35;
constexpr int16_t kWallMethodRef = 1121;
constexpr double kFoot = 0.3048;

// The wall record the wall tool makes walls of now, as hex bytes (both records: the tool keeps one
// of each type and must leave the other alone).
std::string WallRecordBytes() {
  const ToolDefaultsRec& d = ToolDefaults();
  std::string hex;
  char b[4];
  const auto* w = reinterpret_cast<const unsigned char*>(&d.wall);
  for (size_t i = 0; i < sizeof d.wall; ++i) std::snprintf(b, sizeof b, "%02x", w[i]), hex += b;
  hex += "/";
  const auto* w2 = reinterpret_cast<const unsigned char*>(&d.wall2);
  for (size_t i = 0; i < sizeof d.wall2; ++i) std::snprintf(b, sizeof b, "%02x", w2[i]), hex += b;
  return hex;
}

// The thickness and reference offset of the wall tool's defaults of the type it makes.
void NoteWallDefaults(const std::string& key) {
  const ToolDefaultsRec& d = ToolDefaults();
  const bool second = Wall2Switch() != 0;
  FindingReal(key + " thick", second ? d.wall2.begThick : d.wall.thick);
  FindingReal(key + " offset", second ? d.wall2.offset : d.wall.offset);
  Finding(key + " bytes", WallRecordBytes());
}

// A double click on the wall tool's button: the toolbox opens the tool's settings.
bool DoubleClickWallTool() {
  tb::Point p{};
  if (!e2e::ToolButtonPoint(kWallTool, &p)) {
    Finding("missing tool button", kWallTool);
    return false;
  }
  e2e::ClickAt(p);
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

// The dialog opened by a double click and answered by the steps; next runs once it has ended (the
// nth time it was shown, from 0).
void WallDialogAnswered(int nth, const std::vector<tb::ModalStep>& steps, void (*next)()) {
  tb::AnswerModal(kWallDlg, steps);
  if (!DoubleClickWallTool()) return e2e::QuitByMenu();
  e2e::AfterModal(kWallDlg, nth, [next] {
    e2e::NoteModals();
    next();
  });
}

// The wall of the plan, drawn with the single-wall method from (0 0) to (4 0).
void DrawOneWall() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({4, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        const int32_t ind = e2e::FirstLiveElem(kWallType);
        if (ind > 0) {
          Wall w;
          std::memcpy(&w, GetElemRec(kWallType, ind), sizeof w);
          FindingReal("drawn thick", w.thick);
        }
        e2e::QuitByMenu();
      });
    });
  });
}

// The wall tool's defaults take composite 1 (a fill typed as -1 in the wall dialog); Options >
// Composites then changes a skin of it: the wall tool's default thickness follows the composite.
void CompositeWallFollowsTheComposite() {
  Then([] {
    WallDialogAnswered(0, {tb::TypeIntoItem(30, "-1"), tb::ClickItem(1)}, [] {
      Finding("wall fill", ToolDefaults().wall.fill);
      FindingReal("thick before", ToolDefaults().wall.thick);
      tb::AnswerModal(2000, {tb::TypeIntoItem(17, "0.5"), tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(131, 13)) Finding("no composites item", "");
      e2e::AfterModal(2000, 0, [] {
        FindingReal("thick after", ToolDefaults().wall.thick);
        e2e::QuitByMenu();
      });
    });
  });
}

// The program runs in its factory units (feet and inches, the vers resource's region): a typed 0.3
// is 0.3 ft. First a thickness of 1.5 ft with the reference line 1.2 ft off its face; then 0.3
// typed over the thickness, which leaves the offset above the new maximum; then a typed 0.6 given
// up by Cancel; then a wall drawn.
void TypeThicknessesThenDraw() {
  Then([] {
    Finding("unit kind", GetDlgUnitKind());
    NoteWallDefaults("start");
    WallDialogAnswered(
        0, {tb::TypeIntoItem(kWallThickItem, "1.5"), tb::TypeIntoItem(kWallRefOffsetItem, "1.2"), tb::ClickItem(1)},
        [] {
          NoteWallDefaults("first");
          WallDialogAnswered(1, {tb::TypeIntoItem(kWallThickItem, "0.3"), tb::ClickItem(1)}, [] {
            NoteWallDefaults("ok");
            WallDialogAnswered(2, {tb::TypeIntoItem(kWallThickItem, "0.6"), tb::ClickItem(2)}, [] {
              NoteWallDefaults("cancel");
              DrawOneWall();
            });
          });
        });
  });
}

class ToolSettingsProgram : public e2e::ProgramTest {};

TEST_F(ToolSettingsProgram, DoubleClickedWallToolTakesTheTypedThicknessOnOKOnly) {
  const e2e::RunResult r = Run(TypeThicknessesThenDraw);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  // Every dialog shown was the wall dialog, ended by the item the answers clicked.
  std::string shown;
  for (const std::string& m : r.All("modal")) {
    if (m.rfind("D 1231 ", 0) == 0) shown += m + ";";
  }
  EXPECT_EQ(shown, "D 1231 item 1;D 1231 item 1;D 1231 item 2;") << r.Describe();

  ASSERT_EQ(r.Int("unit kind"), 6) << "feet and fractional inches\n" << r.Describe();
  EXPECT_NEAR(r.Real("first thick"), 1.5 * kFoot, 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("first offset"), 1.2 * kFoot, 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("ok thick"), 0.3 * kFoot, 1e-9) << r.Describe();
  // 0.4 is more than the new thickness allows: the dialog took it back to 0.
  EXPECT_NEAR(r.Real("ok offset"), 0.0, 1e-9) << r.Describe();
  EXPECT_LE(r.Real("ok offset"), r.Real("ok thick")) << r.Describe();
  // Cancel: not one byte of either wall record changed.
  ASSERT_TRUE(r.Has("cancel bytes")) << r.Describe();
  EXPECT_EQ(r.Get("cancel bytes"), r.Get("ok bytes")) << r.Describe();

  EXPECT_EQ(r.Int("walls"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("drawn thick"), 0.3 * kFoot, 1e-9) << r.Describe();
}

TEST_F(ToolSettingsProgram, AWallDefaultOfACompositeTakesItsNewThickness) {
  const e2e::RunResult r = Run(CompositeWallFollowsTheComposite);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("wall fill"), -1) << r.Describe();
  // The first skin made 0.5 ft (0.1524 m) thick: the composite, and with it the default, grows.
  EXPECT_GT(r.Real("thick after"), r.Real("thick before") + 0.1) << r.Describe();
}

}  // namespace

}  // namespace tool_settings_program_test
