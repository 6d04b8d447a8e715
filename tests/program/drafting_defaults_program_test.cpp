// The drafting and dimension tools' defaults go with the plan, through the real program: in a first
// start each tool is chosen and its settings (Options > Settings) are answered with a value other
// than the factory one, and the plan is saved as "drafting"; a second start has the factory values
// until File > Open reads the plan, then the plan's, and an element drawn with each tool takes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "tools/fill_tool.h"
#include "tools/hotspot_tool.h"
#include "tools/lev_el_dim_tool.h"
#include "tools/lin_dim_tool.h"
#include "tools/line_services.h"
#include "tools/spline_tool.h"
#include "tools/text_tool.h"
#include "windows/view_camera_values.h"

namespace drafting_defaults_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131, kSettingsItem = 22;
constexpr int16_t kLabelTextDlg = 1254;
constexpr char kPlanName[] = "drafting";
constexpr char kCameraPlanName[] = "cameras";
constexpr int16_t kCameraTool = 26;

// A click on a model point; a double click where dbl is set.
struct Click {
  Coord at;
  bool dbl = false;
};

template <typename Rec>
Rec FirstLive(ElemTypeCode type) {
  Rec r{};
  const int32_t ind = e2e::FirstLiveElem(type);
  if (ind > 0) std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

std::string Num(double v) {
  char t[32];
  std::snprintf(t, sizeof t, "%.4f", v);
  return t;
}

// One tool: its settings dialog with the answer that changes its defaults, the defaults shown as a
// text, the clicks that draw one element and the same values read from that element.
struct ToolCase {
  const char* name;
  int16_t tool;
  int16_t dialog;
  std::vector<tb::ModalStep> answer;
  std::function<std::string()> defaults;
  ElemTypeCode type;
  std::vector<Click> clicks;
  std::function<std::string()> drawn;
};

const std::vector<ToolCase>& Cases() {
  static const std::vector<ToolCase> cases = {
      {"line", 21, 1224, {tb::TypeIntoItem(7, "7"), tb::ClickItem(1)},
       [] { return std::to_string(LineToolSets().pen); }, kLineType, {{{0, 0}}, {{3, 2}}, {{3, 2}}},
       [] { return std::to_string(FirstLive<Line>(kLineType).head.state); }},
      {"arc", 22, 1225, {tb::TypeIntoItem(7, "8"), tb::ClickItem(1)},
       [] { return std::to_string(ToolDefaults().arc.pen); }, kArcType, {{{1, 1}}, {{3, 1}}, {{1, 3}}},
       [] { return std::to_string(FirstLive<Arc>(kArcType).head.state); }},
      {"spline", 23, 1300, {tb::TypeIntoItem(7, "9"), tb::ClickItem(1)},
       [] { return std::to_string(SplineToolSets().pen); }, kSplineType, {{{0, 0}}, {{1.5, 1.5}}, {{3, 0}}, {{3, 0}}},
       [] { return std::to_string(FirstLive<Spline>(kSplineType).head.state); }},
      {"fill", 20, 1995, {tb::TypeIntoItem(26, "11"), tb::TypeIntoItem(11, "F-7"), tb::ClickItem(1)},
       [] { return std::to_string(FillDefaults().pen) + " " + FillDefaults().idText; }, kHatchType,
       {{{0, 0}}, {{3, 0}}, {{3, 3}}, {{0, 3}}, {{0, 0}}, {{1.5, 1.5}}},
       [] {
         const Hatch h = FirstLive<Hatch>(kHatchType);
         return std::to_string(h.poly.pen) + " " + std::string(h.idText, strnlen(h.idText, sizeof h.idText));
       }},
      {"hotspot", 24, 1223, {tb::TypeIntoItem(7, "12"), tb::ClickItem(1)},
       [] { return std::to_string(HotToolSets().pen); }, kHotType, {{{1, 1}}},
       [] { return std::to_string(FirstLive<Hot>(kHotType).head.state); }},
      {"linear dimension", 12, 1226, {tb::TypeIntoItem(18, "13"), tb::ClickItem(1)},
       [] { return std::to_string(LinDimDefaults().markerPen); }, kDimType, {{{0, 0}}, {{3, 0}, true}, {{1.5, 1}}},
       [] { return std::to_string(FirstLive<Dim>(kDimType).head.state); }},
      {"elevation dimension", 15, 1210, {tb::PickPopupEntry(37, 5), tb::ClickItem(1)},
       [] { return std::to_string(ElDimDefaults().markerKind); }, kElDimType, {{{1, 1}}},
       [] { return std::to_string(FirstLive<ElDim>(kElDimType).markerKind); }},
      {"label", 18, 1252, {tb::TypeIntoItem(20, "5"), tb::ClickItem(1)},
       [] { return std::to_string(ToolDefaults().label.leaderPen); }, kLabelType, {{{0.5, 0.5}}, {{1.5, 1.5}}, {{2.5, 2.5}}},
       [] { return std::to_string(FirstLive<Label>(kLabelType).pen2); }},
      {"text", 17, 1960, {tb::TypeIntoItem(46, "5"), tb::ClickItem(1)},
       [] { return Num(WordToolSets().textSize); }, kWordType, {{{1, 1}}, {{1, 1}}},
       [] { return Num(FirstLive<Word>(kWordType).textSize); }},
  };
  return cases;
}

void NoteDefaults(const std::string& key) {
  for (const ToolCase& c : Cases()) Finding(key + " " + c.name, c.defaults());
}

// ---- First start: each tool's settings changed, then the plan saved ----

void SetTool(size_t i) {
  if (i == Cases().size()) {
    NoteDefaults("set");
    return e2e::SavePlanAs(kPlanName, [] { e2e::QuitByMenu(); });
  }
  const ToolCase& c = Cases()[i];
  if (!ClickTool(c.tool)) return e2e::QuitByMenu();
  Then([i] {
    const ToolCase& c = Cases()[i];
    tb::AnswerModal(c.dialog, c.answer);
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) Finding("no settings item", c.name);
    e2e::AfterModal(c.dialog, 0, [i] { SetTool(i + 1); });
  });
}

void SetEveryToolThenSave() {
  NoteDefaults("factory");
  SetTool(0);
}

// ---- Second start: the plan opened, one element drawn with each tool ----

// Each element is drawn in a 3 x 3 cell of its own, the cells in three rows of three in the window.
Coord CellOf(size_t i) {
  return Coord{-9.0 + 6.0 * static_cast<double>(i % 3), -5.0 + 4.0 * static_cast<double>(i / 3)};
}

// What the clicks of a tool leave running is ended before the next tool: a text gets its characters
// and a click away, a label its text, a fill the place of its area text, any other input an Escape.
void DrawWith(size_t i) {
  if (i == Cases().size()) return e2e::QuitByMenu();
  const ToolCase& c = Cases()[i];
  if (c.type == kLabelType) tb::AnswerModal(kLabelTextDlg, {tb::TypeIntoItem(3, "A"), tb::ClickItem(1)});
  if (!ClickTool(c.tool)) return e2e::QuitByMenu();
  Then([i] {
    const ToolCase& c = Cases()[i];
    const Coord shift = CellOf(i);
    for (const Click& k : c.clicks) {
      const Coord at{k.at.x + shift.x, k.at.y + shift.y};
      if (!(k.dbl ? e2e::DoubleClickPlan(at) : ClickPlan(at))) return e2e::QuitByMenu();
    }
    if (c.type == kWordType) e2e::TypeText("Hi");
    Then([i] {
      const ToolCase& c = Cases()[i];
      const Coord away{CellOf(i).x + 2.8, CellOf(i).y + 2.8};
      if (c.type == kWordType && !ClickPlan(away)) return e2e::QuitByMenu();
      if (c.type != kWordType && c.type != kLabelType && c.type != kHatchType) e2e::PressKey(27);
      Then([i] {
        const ToolCase& c = Cases()[i];
        Finding(std::string("placed ") + c.name, e2e::CountLiveElems(c.type));
        Finding(std::string("drawn ") + c.name, c.drawn());
        DrawWith(i + 1);
      });
    });
  });
}

void OpenThenDraw() {
  NoteDefaults("start");
  e2e::OpenPlanFile(std::string(kPlanName) + ".mvp", [] {
    NoteDefaults("opened");
    DrawWith(0);
  });
}

// ---- The camera tool: the name its next camera takes ----

// The name of the live camera placed last (the highest unique id: a new record may take a free
// place before the others).
std::string LastCameraName() {
  std::string name;
  int32_t last = 0;
  for (int32_t i = 1; i <= GetElemCount(kCameraType, nullptr, false); ++i) {
    Camera c;
    std::memcpy(&c, GetElemRec(kCameraType, i), sizeof c);
    if (c.head.state <= 0 || c.head.unId <= last) continue;
    last = c.head.unId;
    name.assign(c.name, strnlen(c.name, sizeof c.name));
  }
  return name;
}

// A camera at pos looking along x, away from any camera already there.
void PlaceCameraThen(Coord pos, std::function<void()> next) {
  if (!ClickTool(kCameraTool)) return e2e::QuitByMenu();
  Then([pos, next] {
    if (!ClickPlan(pos) || !ClickPlan({pos.x + 3, pos.y})) return e2e::QuitByMenu();
    Then([next] {
      e2e::PressKey(27);
      Then(next);
    });
  });
}

// A camera placed counts the tool's camera name up; the plan is saved with it.
void PlaceCameraThenSave() {
  Finding("factory camera name", CurView3D().camName);
  PlaceCameraThen({1, 1}, [] {
    Finding("placed camera", LastCameraName());
    Finding("set camera name", CurView3D().camName);
    e2e::SavePlanAs(kCameraPlanName, [] { e2e::QuitByMenu(); });
  });
}

void OpenThenPlaceCamera() {
  Finding("start camera name", CurView3D().camName);
  e2e::OpenPlanFile(std::string(kCameraPlanName) + ".mvp", [] {
    Finding("opened camera name", CurView3D().camName);
    PlaceCameraThen({1, -3}, [] {
      Finding("cameras", e2e::CountLiveElems(kCameraType));
      Finding("drawn camera", LastCameraName());
      e2e::QuitByMenu();
    });
  });
}

// The plans go into the run's home, where the file dialogs start.
class DraftingDefaultsProgram : public e2e::ProgramTest {};

TEST_F(DraftingDefaultsProgram, TheDraftingToolsDefaultsAreSavedWithThePlanAndDrawnAfterItIsOpened) {
  const e2e::RunResult first = Run(SetEveryToolThenSave);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  for (const ToolCase& c : Cases()) {
    ASSERT_TRUE(first.Has(std::string("set ") + c.name)) << first.Describe();
    EXPECT_NE(first.Get(std::string("set ") + c.name), first.Get(std::string("factory ") + c.name))
        << c.name << " takes the dialog's value\n"
        << first.Describe();
  }

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(OpenThenDraw, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  for (const ToolCase& c : Cases()) {
    const std::string name = c.name;
    EXPECT_EQ(second.Get("start " + name), first.Get("factory " + name)) << "a new start has the factory values\n"
                                                                         << second.Describe();
    EXPECT_EQ(second.Get("opened " + name), first.Get("set " + name)) << name << "\n" << second.Describe();
    EXPECT_EQ(second.Int("placed " + name), 1) << name << "\n" << second.Describe();
    EXPECT_EQ(second.Get("drawn " + name), first.Get("set " + name)) << name << "\n" << second.Describe();
  }
}

TEST_F(DraftingDefaultsProgram, TheCameraToolsNextNameIsSavedWithThePlanAndTakenAfterItIsOpened) {
  const e2e::RunResult first = Run(PlaceCameraThenSave);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Get("placed camera"), first.Get("factory camera name")) << first.Describe();
  ASSERT_NE(first.Get("set camera name"), first.Get("factory camera name")) << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(OpenThenPlaceCamera, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Get("start camera name"), first.Get("factory camera name")) << second.Describe();
  EXPECT_EQ(second.Get("opened camera name"), first.Get("set camera name")) << second.Describe();
  ASSERT_EQ(second.Int("cameras"), 2) << "the plan's camera and the new one\n" << second.Describe();
  EXPECT_EQ(second.Get("drawn camera"), first.Get("set camera name")) << second.Describe();
}

}  // namespace

}  // namespace drafting_defaults_program_test
