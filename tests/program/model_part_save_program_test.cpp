// The selection saved as a library part, as a user would: two walls drawn with the wall tool, both
// selected (Command-A), File > Save Special > Save as Library Part with a name typed. The part file
// is written in the dialog's folder, the library has it loaded and the object tool takes it as its
// default; the object tool then places it with one click beside the walls, and the plan shows
// ink where the walls' outline lies in the part's symbol, none inside the walls' corner. Saved
// under the name of a part the library holds elsewhere, the clash alert's Cancel writes nothing.
// Drafting elements (a line, an arc, a text) saved the same way become the part's 2D script, which
// draws them where the placed part stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "M/store/model_arrays.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "library/lib_part_file.h"
#include "library/lib_tool_defaults.h"
#include "library/loaded_lib.h"
#include "library/part_eval.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "settings/lib_default_recs.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_updates.h"
#include "support/test_library.h"

namespace model_part_save_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3, kObjectTool = 7, kArrowTool = 1;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129, kSaveSpecialItem = 8, kSaveSpecialMenu = 150, kLibPartItem = 3;
constexpr int16_t kLibPartDlg = 189, kNameClashAlert = 766;
constexpr int16_t kObjectDefaults = 3;
// The part is placed here, left of and below the walls: its symbol, drawn in the walls' own
// coordinates from this point, stands there alone.
constexpr Coord kPlaced{-8.0, -1.0};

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

void NoteInk(const std::string& key, Coord c) {
  Finding(key, e2e::InkIn(Coord{c.x - 0.15, c.y - 0.15}, Coord{c.x + 0.15, c.y + 0.15}));
}

// What follows the look at the placed part (quitting unless a test sets another step).
std::function<void()> gAfterLook = [] { e2e::QuitByMenu(); };

void LookAtThePlaced() {
  e2e::ClickTool(kArrowTool);
  e2e::AfterUpdates([] {
    Finding("objects after", e2e::CountLiveElems(kSymbType));
    // The first wall runs along y = 0 from x = 0 to 6, the second along x = 6 up to y = 4.
    NoteInk("ink on the first wall", Coord{kPlaced.x + 3, kPlaced.y});
    NoteInk("ink on the second wall", Coord{kPlaced.x + 6, kPlaced.y + 2});
    NoteInk("ink inside the corner", Coord{kPlaced.x + 3, kPlaced.y + 2});
    gAfterLook();
  });
}

void PlaceObject() {
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    // The cursor comes to the point first, as a hand moves there before it clicks.
    tb::Point at{};
    if (e2e::PlanPoint(kPlaced, &at)) e2e::MoveTo(at);
    e2e::Pause(2);
    Then([] {
      if (!ClickPlan(kPlaced)) return e2e::QuitByMenu();
      Then(LookAtThePlaced);
    });
  });
}

// The plan window made the current window again from the Window menu when another window (the
// report of the save's model pass) came in front of it, as a user goes back to the plan; then next.
void BackToThePlan(std::function<void()> next) {
  constexpr int16_t kWindowMenu = 134, kPlanWinKind = 20;
  if (CurWin() == reinterpret_cast<tb::GrafPtr>(FindWin(kPlanWinKind))) return next();
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e->kind == kPlanWinKind && e->menuId == kWindowMenu && e2e::ScriptMenuChoice(kWindowMenu, e->item)) {
      return Then(next);
    }
  }
  next();
}

// The walls are let go by a click on an empty spot with the arrow tool (with the walls still
// selected the object tool's click places nothing), then the object is placed.
void PlaceAndLookInThePlan();
void PlaceAndLook() { BackToThePlan(PlaceAndLookInThePlan); }

void PlaceAndLookInThePlan() {
  Finding("objects before", e2e::CountLiveElems(kSymbType));
  e2e::ClickTool(kArrowTool);
  Then([] {
    if (!ClickPlan(Coord{kPlaced.x, kPlaced.y - 1})) return e2e::QuitByMenu();
    Then([] {
      PlaceObject();
    });
  });
}

void SaveThePart() {
  Finding("selected", SelListCount());
  Finding("folder", e2e::HomeFile(""));
  tb::AnswerModal(kLibPartDlg, {tb::TypeIntoItem(2003, "walls part"), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kFileMenu, kSaveSpecialItem, kSaveSpecialMenu, kLibPartItem)) {
    Finding("no lib part item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kLibPartDlg, 0, [] {
    e2e::NoteModals();
    int32_t part = 0;
    GetLibDefault(kObjectDefaults, nullptr, &part, nullptr);
    LoadedLibPartInfo info{};
    if (part > 0 && GetLoadedLibPart(part, &info)) {
      Finding("default title", info.title);
      Finding("default file", info.fileName);
      Finding("part kind", info.searchKind);
      Finding("part bad", IsLibDefaultPartBad(part, kObjectDefaults) ? 1 : 0);
      Box box{};
      if (GetLibPartDef2DBox(part, &box)) {
        Finding("part width", std::to_string(box.xMax - box.xMin));
        Finding("part depth", std::to_string(box.yMax - box.yMin));
      }
    }
    PlaceAndLook();
  });
}

void Scenario() {
  DrawWall(Coord{0, 0}, Coord{6, 0}, [] {
    DrawWall(Coord{6, 0}, Coord{6, 4}, [] {
      Finding("walls", e2e::CountLiveElems(kWallType));
      e2e::ClickTool(kArrowTool);
      Then([] {
        e2e::CommandKey('a');
        Then(SaveThePart);
      });
    });
  });
}

class ModelPartSaveProgram : public e2e::ProgramTest {};

TEST_F(ModelPartSaveProgram, SelectedWallsSavedAsALibraryPartBecomeTheObjectDefaultWhoseSymbolShowsTheirOutline) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("model-part");
  ASSERT_FALSE(atHome.home.empty());
  const e2e::RunResult r = Run(Scenario, atHome);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 2) << r.Describe();
  ASSERT_FALSE(r.Has("no lib part item")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_EQ(m.rfind("S ", 0), std::string::npos) << "an alert: " << m;
  // The file in the dialog's folder, the library's part of the object tool.
  EXPECT_EQ(r.Get("default title"), "walls part") << r.Describe();
  const std::string file = r.Get("default file");
  ASSERT_FALSE(file.empty()) << r.Describe();
  std::string folder = r.Get("folder");
  EXPECT_TRUE(std::filesystem::exists(folder + "/" + file)) << folder << " " << file;
  EXPECT_EQ(r.Int("part kind"), 3) << r.Describe();
  EXPECT_EQ(r.Int("part bad"), 0) << "usable as the object tool's default\n" << r.Describe();
  // A and B: the walls' extent (6 m and 4 m, and a wall's thickness).
  EXPECT_NEAR(r.Real("part width"), 6.3, 0.05) << r.Describe();
  EXPECT_NEAR(r.Real("part depth"), 4.3, 0.05) << r.Describe();
  // Placed by one click, its symbol drawn where the walls' outline lies.
  EXPECT_EQ(r.Int("objects after"), r.Int("objects before") + 1) << r.Describe();
  EXPECT_GT(r.Int("ink on the first wall"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink on the second wall"), 0) << r.Describe();
  EXPECT_EQ(r.Int("ink inside the corner"), 0) << r.Describe();
}

// The 3D window of the plan with the walls and the placed part: its live bodies and the smallest x of
// their vertices, and the ink the window shows about the middle of the placed part's first wall's
// bottom edge.
void LookAtThe3DModel() {
  if (!e2e::Open3DWindowInFront([] {
        e2e::AfterUpdates([] {
          int32_t bodies = 0;
          double xMin = 1e30;
          for (int32_t i = 1; i <= GetBodyNum(); ++i) {
            ModelBody* p = nullptr;
            const ModelBody b = *GetBody(&p, i);
            if ((b.status & kBodyDeleted) != 0) continue;
            ++bodies;
            for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
              ModelVert* vert = nullptr;
              if (GetVert(&vert, v) != nullptr) xMin = std::min(xMin, vert->x);
            }
          }
          Finding("3d bodies", bodies);
          e2e::FindingReal("3d x min", xMin);
          constexpr int16_t k3DWinKind = 27;
          tb::WindowPtr view = FindWin(k3DWinKind);
          tb::Point at{};
          if (view != nullptr && e2e::Model3DPixel(view, kPlaced.x + 3, kPlaced.y, 0.0, &at)) {
            const tb::Rect around{static_cast<int16_t>(at.v - 3), static_cast<int16_t>(at.h - 3),
                                  static_cast<int16_t>(at.v + 4), static_cast<int16_t>(at.h + 4)};
            Finding("3d ink on the placed wall", e2e::PixelsUnlikeBackground(view, around));
          }
          e2e::QuitByMenu();
        });
      })) {
    Finding("no 3D window item", "");
    e2e::QuitByMenu();
  }
}

// The sections of the saved part file by tag: the 3D script's text and whether binary 3D data is
// there.
struct SavedPart {
  bool read = false;
  std::string script3D;
  bool binary = false;
};

SavedPart ReadSavedPart(const std::string& path) {
  SavedPart out;
  std::ifstream in(path, std::ios::binary);
  const std::string part((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (part.size() <= sizeof(LibPartFileHeader)) return out;
  LibPartFileHeader head{};
  std::memcpy(&head, part.data(), sizeof head);
  if (head.dirOffset <= 0 || static_cast<size_t>(head.dirOffset) + static_cast<size_t>(head.dirSize) > part.size()) return out;
  out.read = true;
  for (int32_t at = head.dirOffset; at + 16 <= head.dirOffset + head.dirSize; at += 16) {
    LibSectDirEntry e{};
    std::memcpy(&e, part.data() + at, sizeof e);
    if (e.tag == 0 || e.offset < 0 || e.length < 16 || static_cast<size_t>(e.offset) + e.length > part.size()) continue;
    if (e.tag == kSect3DSC) out.script3D.assign(part.data() + e.offset + 16, static_cast<size_t>(e.length - 16));
    if (e.tag == kSect3DBN) out.binary = true;
  }
  return out;
}

// The selection saved as an object carries the walls as its 3D script in QZL text (no binary 3D data):
// the placed part's walls are built from those statements where it stands, beside the originals.
TEST_F(ModelPartSaveProgram, AnObjectOfTheSelectedWallsCarriesThemAsItsThreeDScriptText) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("model-part-text");
  ASSERT_FALSE(atHome.home.empty());
  gAfterLook = LookAtThe3DModel;
  const e2e::RunResult r = Run(Scenario, atHome);
  gAfterLook = [] { e2e::QuitByMenu(); };
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  ASSERT_EQ(r.Int("objects after"), r.Int("objects before") + 1) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  const SavedPart part = ReadSavedPart(r.Get("folder") + "/" + r.Get("default file"));
  ASSERT_TRUE(part.read) << r.Describe();
  EXPECT_FALSE(part.binary) << "no binary 3D data";
  EXPECT_EQ(part.script3D.find("BINARY"), std::string::npos) << part.script3D;
  size_t walls = 0;
  for (size_t at = part.script3D.find("WALL_"); at != std::string::npos; at = part.script3D.find("WALL_", at + 1)) ++walls;
  EXPECT_EQ(walls, 2u) << part.script3D;
  EXPECT_EQ(part.script3D.find("END"), std::string::npos) << "a part's script goes on after it\n" << part.script3D;
  // The two walls and the part's two, the part's from x = -8 on.
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  EXPECT_EQ(r.Int("3d bodies"), 4) << r.Describe();
  EXPECT_NEAR(r.Real("3d x min"), kPlaced.x, 0.2) << r.Describe();
  EXPECT_GT(r.Int("3d ink on the placed wall"), 0) << r.Describe();
}

// The walls saved under the name of a part the test library holds in its own folder: alert 766
// asks, and its Cancel writes nothing and leaves the object tool's default as it was.
void DeclineTheClash() {
  int32_t before = 0;
  GetLibDefault(kObjectDefaults, nullptr, &before, nullptr);
  Finding("default before", before);
  Finding("folder", e2e::HomeFile(""));
  tb::AnswerModal(kLibPartDlg, {tb::TypeIntoItem(2003, "Test Table"), tb::ClickItem(1)});
  tb::AnswerModal(kNameClashAlert, {tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kFileMenu, kSaveSpecialItem, kSaveSpecialMenu, kLibPartItem)) {
    Finding("no lib part item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kLibPartDlg, 0, [] {
    e2e::AfterDialogs([] {
      e2e::NoteModals();
      int32_t after = 0;
      GetLibDefault(kObjectDefaults, nullptr, &after, nullptr);
      Finding("default after", after);
      e2e::QuitByMenu();
    });
  });
}

void ClashScenario() {
  DrawWall(Coord{0, 0}, Coord{6, 0}, [] {
    e2e::ClickTool(kArrowTool);
    Then([] {
      e2e::CommandKey('a');
      Then(DeclineTheClash);
    });
  });
}

TEST_F(ModelPartSaveProgram, DecliningTheNameClashWritesNothing) {
  e2e::RunOptions options;
  options.home = e2e::NewHome("model-part-clash");
  ASSERT_FALSE(options.home.empty());
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(ClashScenario, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no lib part item")) << r.Describe();
  int asked = 0;
  for (const std::string& m : r.All("modal")) asked += m.find(std::to_string(kNameClashAlert)) != std::string::npos ? 1 : 0;
  EXPECT_EQ(asked, 1) << r.Describe();
  // Nothing in the dialog's folder, the object tool's default unchanged.
  std::error_code ec;
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(r.Get("folder"), ec)) {
    files += e.path().filename().string().rfind("Test Table", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(files, 0) << r.Describe();
  EXPECT_EQ(r.Int("default after"), r.Int("default before")) << r.Describe();
}


// ---- Drafting elements as the part's 2D script -----------------------------------------------------

constexpr int16_t kLineTool = 21, kArcTool = 22, kTextTool = 17, kLineMethodRef = 1135;
constexpr uint8_t kKeypadEnter = 3;
// The drafted part placed here, away from the originals.
constexpr Coord kDraftPlaced{-9.0, -4.0};

void NoteDraftInk(const std::string& key, Coord lo, Coord hi) {
  Finding(key, e2e::InkIn(Coord{kDraftPlaced.x + lo.x, kDraftPlaced.y + lo.y},
                          Coord{kDraftPlaced.x + hi.x, kDraftPlaced.y + hi.y}));
}

void LookAtTheDraftPart() {
  e2e::ClickTool(kArrowTool);
  e2e::AfterUpdates([] {
    Finding("objects after", e2e::CountLiveElems(kSymbType));
    // The line runs along y = 0 from x = 0 to 4; the arc about (2, 2) of radius 2 from (4, 2) to
    // (2, 4) passes (3.41, 3.41); the text stands at (0, 5) (below the info box).
    NoteDraftInk("ink on the line", Coord{1.8, -0.1}, Coord{2.2, 0.1});
    NoteDraftInk("ink on the arc", Coord{3.25, 3.25}, Coord{3.6, 3.6});
    NoteDraftInk("ink at the text", Coord{-0.6, 4.4}, Coord{1.6, 5.6});
    NoteDraftInk("ink inside", Coord{0.6, 0.6}, Coord{1.4, 1.4});
    e2e::QuitByMenu();
  });
}

void PlaceTheDraftPart() {
  Finding("objects before", e2e::CountLiveElems(kSymbType));
  e2e::ClickTool(kArrowTool);
  Then([] {
    if (!ClickPlan(Coord{kDraftPlaced.x, kDraftPlaced.y - 1})) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
      Then([] {
        tb::Point at{};
        if (e2e::PlanPoint(kDraftPlaced, &at)) e2e::MoveTo(at);
        e2e::Pause(2);
        Then([] {
          if (!ClickPlan(kDraftPlaced)) return e2e::QuitByMenu();
          Then(LookAtTheDraftPart);
        });
      });
    });
  });
}

void SaveTheDraftPart() {
  Finding("selected", SelListCount());
  Finding("folder", e2e::HomeFile(""));
  tb::AnswerModal(kLibPartDlg, {tb::TypeIntoItem(2003, "drafting part"), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kFileMenu, kSaveSpecialItem, kSaveSpecialMenu, kLibPartItem)) {
    Finding("no lib part item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kLibPartDlg, 0, [] {
    e2e::NoteModals();
    int32_t part = 0;
    GetLibDefault(kObjectDefaults, nullptr, &part, nullptr);
    LoadedLibPartInfo info{};
    if (part > 0 && GetLoadedLibPart(part, &info)) Finding("default file", info.fileName);
    PlaceTheDraftPart();
  });
}

void DraftLineAndArc() {
  if (!e2e::ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({4, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickTool(kArcTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({2, 2}) || !ClickPlan({4, 2}) || !ClickPlan({2, 4})) return e2e::QuitByMenu();
          e2e::AfterUpdates([] {
            Finding("lines", e2e::CountLiveElems(kLineType));
            Finding("arcs", e2e::CountLiveElems(kArcType));
            Finding("texts", e2e::CountLiveElems(kWordType));
            e2e::ClickTool(kArrowTool);
            Then([] {
              e2e::CommandKey('a');
              Then(SaveTheDraftPart);
            });
          });
        });
      });
    });
  });
}

// The text first (a click, "Plan", the keypad's Enter), then the line and the arc.
void DraftScenario() {
  if (!e2e::ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({0, 5})) return e2e::QuitByMenu();
    Then([] {
      e2e::TypeText("Plan");
      Then([] {
        e2e::PressKey(kKeypadEnter);
        e2e::AfterUpdates(DraftLineAndArc);
      });
    });
  });
}

TEST_F(ModelPartSaveProgram, ALineAnArcAndATextBecomeThePartsTwoDScriptAndDrawWhereThePartStands) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("draft-part");
  ASSERT_FALSE(atHome.home.empty());
  const e2e::RunResult r = Run(DraftScenario, atHome);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("lines"), 1) << r.Describe();
  ASSERT_EQ(r.Int("arcs"), 1) << r.Describe();
  ASSERT_EQ(r.Int("texts"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no lib part item")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_EQ(m.rfind("S ", 0), std::string::npos) << "an alert: " << m;
  const std::string file = r.Get("default file");
  ASSERT_FALSE(file.empty()) << r.Describe();
  std::ifstream in(r.Get("folder") + "/" + file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(bytes.empty());
  // The part's 2D script: the line, the arc and the text in its own style.
  // The script globals are noted as comments after the scaling (the plan scale A_ first; the
  // script runs past them when the part is placed).
  const size_t scaling = bytes.find("MUL2     A/");
  ASSERT_NE(scaling, std::string::npos);
  EXPECT_NE(bytes.find("!A_ =", scaling), std::string::npos);
  EXPECT_NE(bytes.find("!Z~ =", scaling), std::string::npos);
  for (const char* statement : {"LINE2", "ARC2", "TEXT2", "DEFINE STYLE", "SET STYLE \"MX_STYLE_1\"", "\"Plan\""}) {
    EXPECT_NE(bytes.find(statement), std::string::npos) << statement;
  }
  // Placed by one click, the script draws the three where the part stands, nothing between them.
  EXPECT_EQ(r.Int("objects after"), r.Int("objects before") + 1) << r.Describe();
  EXPECT_GT(r.Int("ink on the line"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink on the arc"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink at the text"), 0) << r.Describe();
  EXPECT_EQ(r.Int("ink inside"), 0) << r.Describe();
}

}  // namespace

}  // namespace model_part_save_program_test
