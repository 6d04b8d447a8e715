// The tools' default settings through the real program: a double click on a tool's button in the
// toolbox opens its settings dialog, the answers typed into the dialog change the tool's defaults
// on OK only, and the next element drawn with the tool takes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "base/tools_typesets.h"
#include "base/wall_side_offsets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/number_fields.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "shell/factory_settings.h"
#include "tools/lev_el_dim_tool.h"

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
constexpr int16_t kWallMat1Item = 8;
constexpr int16_t kWallMethodRef = 1121;
constexpr double kFoot = 0.3048;
constexpr int16_t kElDimTool = 15;
constexpr int16_t kElDimDlg = 1210;
constexpr int16_t kLabelTool = 18;
constexpr int16_t kLabelDlg = 1252;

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

// A double click on a tool's button: the toolbox opens the tool's settings.
bool DoubleClickTool(int16_t tool) {
  tb::Point p{};
  if (!e2e::ToolButtonPoint(tool, &p)) {
    Finding("missing tool button", tool);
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
  if (!DoubleClickTool(kWallTool)) return e2e::QuitByMenu();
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

// The thickness, reference offset and plan extent across the wall of the placed wall of the plan.
void NotePlacedWall(const std::string& key) {
  const int32_t ind = e2e::FirstLiveElem(kWallType);
  if (ind <= 0) return;
  Wall w;
  std::memcpy(&w, GetElemRec(kWallType, ind), sizeof w);
  FindingReal(key + " placed thick", w.thick);
  FindingReal(key + " placed ref side", GetWallSideOffs(w.skinOrder, w.thick, w.offset));
  FindingReal(key + " placed extent", w.box3D.yMax - w.box3D.yMin);
}

// The wall tool's defaults take composite 1 (a fill typed as -1 in the wall dialog) and a wall is
// drawn with them; Options > Composites then changes a skin of it: the wall tool's default thickness
// and the placed wall follow the composite.
void CompositeWallFollowsTheComposite() {
  Then([] {
    WallDialogAnswered(0, {tb::TypeIntoItem(30, "-1"), tb::ClickItem(1)}, [] {
      Finding("wall fill", ToolDefaults().wall.fill);
      FindingReal("thick before", ToolDefaults().wall.thick);
      if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({0, 0}) || !ClickPlan({4, 0})) return e2e::QuitByMenu();
          Then([] {
            NotePlacedWall("before");
            tb::AnswerModal(2000, {tb::TypeIntoItem(17, "0.5"), tb::ClickItem(1)});
            if (!e2e::ScriptMenuChoice(131, 13)) Finding("no composites item", "");
            e2e::AfterModal(2000, 0, [] {
              FindingReal("thick after", ToolDefaults().wall.thick);
              NotePlacedWall("after");
              e2e::QuitByMenu();
            });
          });
        });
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

// The wall tool's outside material chosen by its name from the first material pop-up of the wall
// settings, then a wall drawn: the placed wall has that material. The material picked is the first
// of the plan's materials, by index, that the tool does not use already.
void PickOutsideMaterialThenDraw() {
  Then([] {
    const ToolDefaultsRec& d = ToolDefaults();
    const int16_t before = Wall2Switch() != 0 ? d.wall2.material[0] : d.wall.material[0];
    int16_t max = 0;
    GetAttrMaxInd(kAttrMaterial, &max);
    int16_t pick = 0;
    char name[32] = {};
    for (int16_t i = 1; i <= max && pick == 0; ++i) {
      if (i != before && CheckAttrInd(kAttrMaterial, i) == 0 && GetAttrName(kAttrMaterial, i, name) == 0) pick = i;
    }
    Finding("material before", before);
    Finding("material picked", pick);
    Finding("material name", name);
    WallDialogAnswered(0, {tb::PickPopupEntryNamed(kWallMat1Item, name), tb::ClickItem(1)}, [] {
      if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({0, 0}) || !ClickPlan({4, 0})) return e2e::QuitByMenu();
          Then([] {
            const int32_t ind = e2e::FirstLiveElem(kWallType);
            if (ind > 0) {
              Wall w;
              std::memcpy(&w, GetElemRec(kWallType, ind), sizeof w);
              Finding("placed materials", std::to_string(w.material1) + " " + std::to_string(w.material2) + " " +
                                              std::to_string(w.material3));
            }
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

class ToolSettingsProgram : public e2e::ProgramTest {};

TEST_F(ToolSettingsProgram, AWallMaterialPickedByNameFromItsPopupIsThePlacedWalls) {
  const e2e::RunResult r = Run(PickOutsideMaterialThenDraw);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_GT(r.Int("material picked"), 0) << "the plan needs a material the tool does not use\n" << r.Describe();
  ASSERT_NE(r.Get("material name"), "") << r.Describe();
  std::string shown;
  for (const std::string& m : r.All("modal")) {
    if (m.rfind("D 1231 ", 0) == 0) shown += m + ";";
  }
  EXPECT_EQ(shown, "D 1231 item 1;") << r.Describe();
  // The outside face takes the picked material; the other faces keep theirs (the same-material box
  // is off in the factory settings) unless they followed it.
  ASSERT_TRUE(r.Has("placed materials")) << r.Describe();
  const std::string placed = r.Get("placed materials");
  EXPECT_EQ(placed.substr(0, placed.find(' ')), std::to_string(r.Int("material picked"))) << r.Describe();
}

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
  // The wall drawn with the composite takes its new thickness, its reference side where it was and
  // its extent across it as wide as the new faces.
  ASSERT_TRUE(r.Has("before placed thick")) << r.Describe();
  EXPECT_NEAR(r.Real("before placed thick"), r.Real("thick before"), 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("after placed thick"), r.Real("thick after"), 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("after placed ref side"), r.Real("before placed ref side"), 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("after placed extent"), r.Real("thick after"), 1e-6) << r.Describe();
}

// The elevation dimension tool's defaults as hex bytes, with the shared dimension text values.
std::string ElDimDefaultBytes() {
  std::string hex;
  char b[4];
  const ElDimSettings& el = ElDimDefaults();
  const auto* p = reinterpret_cast<const unsigned char*>(&el);
  for (size_t i = 0; i < sizeof el; ++i) std::snprintf(b, sizeof b, "%02x", p[i]), hex += b;
  const DimTextSettings& t = ToolDefaults().dimText;
  const auto* q = reinterpret_cast<const unsigned char*>(&t);
  for (size_t i = 0; i < sizeof t; ++i) std::snprintf(b, sizeof b, "%02x", q[i]), hex += b;
  return hex;
}

// A double click on the elevation dimension tool: dialog 1210 answered with the last marker style,
// the filled marker and a right length of 6 mm, OK; then again with a typed left length and Cancel;
// then an elevation dimension drawn with the tool (single-point method) at (1 1).
void ElDimDefaultsThenDraw() {
  Then([] {
    Finding("start bytes", ElDimDefaultBytes());
    tb::AnswerModal(kElDimDlg, {tb::PickPopupEntry(37, 5), tb::PickPopupEntry(39, 2), tb::TypeIntoItem(29, "6"),
                                tb::ClickItem(1)});
    if (!DoubleClickTool(kElDimTool)) return e2e::QuitByMenu();
    e2e::AfterModal(kElDimDlg, 0, [] {
      Finding("ok bytes", ElDimDefaultBytes());
      tb::AnswerModal(kElDimDlg, {tb::TypeIntoItem(28, "9"), tb::PickPopupEntry(37, 1), tb::ClickItem(2)});
      if (!DoubleClickTool(kElDimTool)) return e2e::QuitByMenu();
      e2e::AfterModal(kElDimDlg, 1, [] {
        e2e::NoteModals();
        Finding("cancel bytes", ElDimDefaultBytes());
        if (!e2e::ClickTool(kElDimTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({1, 1})) return e2e::QuitByMenu();
          Then([] {
            Finding("el dims", e2e::CountLiveElems(kElDimType));
            const int32_t ind = e2e::FirstLiveElem(kElDimType);
            if (ind > 0) {
              ElDim d;
              std::memcpy(&d, GetElemRec(kElDimType, ind), sizeof d);
              Finding("drawn style", d.markerKind);
              Finding("drawn fill", d.fill);
              FindingReal("drawn right", d.extRight);
            }
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

TEST_F(ToolSettingsProgram, DoubleClickedElevationToolTakesItsDialogOnOKOnly) {
  const e2e::RunResult r = Run(ElDimDefaultsThenDraw);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  std::string shown;
  for (const std::string& m : r.All("modal")) {
    if (m.rfind("D 1210 ", 0) == 0) shown += m + ";";
  }
  EXPECT_EQ(shown, "D 1210 item 1;D 1210 item 2;") << r.Describe();
  ASSERT_TRUE(r.Has("ok bytes")) << r.Describe();
  EXPECT_NE(r.Get("ok bytes"), r.Get("start bytes")) << r.Describe();
  EXPECT_EQ(r.Get("cancel bytes"), r.Get("ok bytes")) << r.Describe();
  ASSERT_EQ(r.Int("el dims"), 1) << r.Describe();
  EXPECT_EQ(r.Int("drawn style"), 4) << r.Describe();
  EXPECT_EQ(r.Int("drawn fill"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("drawn right"), 6.0, 1e-9) << r.Describe();
}

// A double click on the label tool: dialog 1252 with its kind fixed, answered with a frame, a text
// angle of -30 degrees and a leader pen of 5, OK; then with another pen and Cancel.
void LabelDefaults() {
  Then([] {
    tb::AnswerModal(kLabelDlg, {tb::ClickItem(31), tb::PauseModal(static_cast<int16_t>(tb::GetDblTime() + 1)),
                                tb::TypeIntoItem(17, "-30"), tb::TypeIntoItem(20, "5"), tb::ClickItem(1)});
    if (!DoubleClickTool(kLabelTool)) return e2e::QuitByMenu();
    e2e::AfterModal(kLabelDlg, 0, [] {
      const ToolDefaultsRec& d = ToolDefaults();
      Finding("ok frame", d.label.frame);
      Finding("ok leader pen", d.label.leaderPen);
      FindingReal("ok angle", d.labelAngle);
      tb::AnswerModal(kLabelDlg, {tb::TypeIntoItem(20, "9"), tb::ClickItem(2)});
      if (!DoubleClickTool(kLabelTool)) return e2e::QuitByMenu();
      e2e::AfterModal(kLabelDlg, 1, [] {
        e2e::NoteModals();
        Finding("cancel leader pen", ToolDefaults().label.leaderPen);
        e2e::QuitByMenu();
      });
    });
  });
}

TEST_F(ToolSettingsProgram, DoubleClickedLabelToolOpensTheLabelDialog) {
  const e2e::RunResult r = Run(LabelDefaults);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  std::string shown;
  for (const std::string& m : r.All("modal")) {
    if (m.rfind("D 1252 ", 0) == 0) shown += m + ";";
  }
  EXPECT_EQ(shown, "D 1252 item 1;D 1252 item 2;") << r.Describe();
  EXPECT_EQ(r.Int("ok frame"), 1) << r.Describe();
  EXPECT_EQ(r.Int("ok leader pen"), 5) << r.Describe();
  EXPECT_NEAR(r.Real("ok angle"), 330.0 / 57.29577951308232, 1e-6) << r.Describe();
  EXPECT_EQ(r.Int("cancel leader pen"), 5) << r.Describe();
}

}  // namespace

}  // namespace tool_settings_program_test
