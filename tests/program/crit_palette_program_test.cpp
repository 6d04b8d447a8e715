// The selection criteria palette through the real program: four walls and a line are drawn, the
// palette is opened from the Edit menu, its select buttons are dimmed while no criterion is on, the
// type box is checked (its pop-up shows walls) and Select selects exactly the four walls, whose
// selection marks are then drawn; Deselect with the same criterion empties the selection again. With
// a door of the test library in a wall, the name list (1306) offers the door's part and Select with
// that name selects the door alone; the layer list (1305) sets the layer criterion and shows the
// layer's name; the pen pop-up beside the pen field lists the pens and shows the field's pen. While a wall is being drawn the
// menu updater dims Select and Deselect, and they come back once the wall is done. With a box drawn
// by the marquee tool the palette offers and checks its marquee box, and Select takes only the walls
// inside the box. File > Quit right after a digit typed into the pen field ends the program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "base/story_lookups.h"
#include "dialogs/dialog_items.h"
#include "database/record_layouts.h"
#include "edit/select_criteria.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "tools/marquee_services.h"
#include "windows/control_box.h"
#include "windows/coord_box_window.h"
#include "windows/palettes.h"

namespace crit_palette_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kMarqueeTool = 2;
constexpr int16_t kMarqueeMethodRef = 1149;  // 1 polygon, 2 box, 3 rotated box
constexpr int16_t kWallTool = 3;
constexpr int16_t kLineTool = 21;
constexpr int16_t kDoorTool = 6;
constexpr int16_t kLayerListDlg = 1305;
constexpr int16_t kNameListDlg = 1306;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kLineMethodRef = 1135;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kCriteriaItem = 10;
constexpr int16_t kPalette = 1301;

uint32_t ScreenPixel(tb::Point global) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (global.v < m.bounds.top || global.v >= m.bounds.bottom || global.h < m.bounds.left || global.h >= m.bounds.right) {
    return 0xFFFFFFFFu;
  }
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(m.baseAddr) + (global.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (global.h - m.bounds.left) * 4, 4);
  return v & 0xFFFFFF00u;
}

std::vector<uint32_t> BoxAround(Coord c) {
  std::vector<uint32_t> out;
  tb::Point p{};
  if (!e2e::PlanPoint(c, &p)) return out;
  for (int dv = -7; dv <= 7; ++dv) {
    for (int dh = -7; dh <= 7; ++dh) out.push_back(ScreenPixel(tb::Point{static_cast<int16_t>(p.v + dv), static_cast<int16_t>(p.h + dh)}));
  }
  return out;
}
int64_t Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  int64_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}
std::shared_ptr<std::vector<uint32_t>> gBefore = std::make_shared<std::vector<uint32_t>>();

// The selected entries as counts of walls and of anything else.
void NoteSel(const std::string& key) {
  int64_t walls = 0, others = 0;
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    if (!GetSelItem(p, &e) || e.kind == 0) continue;
    if (KindToTypeCode(e.kind) == kWallType) ++walls;
    else ++others;
  }
  Finding(key + " walls", walls);
  Finding(key + " others", others);
}

// The centre of a palette item on the screen; false when the palette or the item is missing.
bool ItemPoint(int16_t item, tb::Point* global) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return false;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  if (tb::EmptyRect(&r)) return false;
  *global = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>(r.left + 6)});
  return true;
}
int64_t ItemDimmed(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return -1;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  auto c = reinterpret_cast<tb::ControlHandle>(h);
  return c != nullptr ? ((**c).contrlHilite == 255 ? 1 : 0) : -1;
}
int64_t ItemValue(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return -1;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  auto c = reinterpret_cast<tb::ControlHandle>(h);
  return c != nullptr ? tb::GetControlValue(c) : -1;
}

std::string ItemText(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return "<no palette>";
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  tb::Str255 text{};
  tb::GetDialogItemText(h, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

bool ClickItem(int16_t item) {
  tb::Point p{};
  if (!ItemPoint(item, &p)) {
    Finding("missing item", item);
    return false;
  }
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

void Deselect() {
  NoteSel("selected");
  Finding("marks changed pixels", Changed(*gBefore, BoxAround(Coord{2.5, 0})));
  if (!ClickItem(2)) return e2e::QuitByMenu();
  Then([] {
    NoteSel("deselected");
    e2e::QuitByMenu();
  });
}

void PaletteOpen() {
  Finding("palette open", FindPaletteWin(kPalette) != nullptr ? 1 : 0);
  Finding("select dimmed before", ItemDimmed(3));
  Finding("deselect dimmed before", ItemDimmed(2));
  Finding("type pop-up", ItemValue(36));
  *gBefore = BoxAround(Coord{2.5, 0});
  if (!ClickItem(35)) return e2e::QuitByMenu();
  Then([] {
    Finding("type box", ItemValue(35));
    Finding("select dimmed after", ItemDimmed(3));
    if (!ClickItem(3)) return e2e::QuitByMenu();
    Then(Deselect);
  });
}

void DrawLine() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  if (!ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({1, 1}) || !ClickPlan({4, 2})) return e2e::QuitByMenu();
      Then([] {
        Finding("lines", e2e::CountLiveElems(kLineType));
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ScriptMenuChoice(kEditMenu, kCriteriaItem)) return e2e::QuitByMenu();
          Then(PaletteOpen);
        });
      });
    });
  });
}

void DrawWalls() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 3)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 3})) return e2e::QuitByMenu();
      Then(DrawLine);
    });
  });
}

class CritPaletteProgram : public e2e::ProgramTest {};

TEST_F(CritPaletteProgram, SelectWithTheWallTypeSelectsExactlyTheWalls) {
  const e2e::RunResult r = Run(DrawWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("lines"), 1) << r.Describe();
  ASSERT_EQ(r.Int("palette open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("select dimmed before"), 1) << r.Describe();
  EXPECT_EQ(r.Int("deselect dimmed before"), 1) << r.Describe();
  EXPECT_EQ(r.Int("type pop-up"), 1) << "the pop-up shows walls\n" << r.Describe();
  EXPECT_EQ(r.Int("type box"), 1) << r.Describe();
  EXPECT_EQ(r.Int("select dimmed after"), 0) << r.Describe();
  EXPECT_EQ(r.Int("selected walls"), 4) << r.Describe();
  EXPECT_EQ(r.Int("selected others"), 0) << r.Describe();
  EXPECT_GT(r.Int("marks changed pixels"), 0) << "the selected walls show their marks\n" << r.Describe();
  EXPECT_EQ(r.Int("deselected walls"), 0) << r.Describe();
  EXPECT_EQ(r.Int("deselected others"), 0) << r.Describe();
}

// ---- The list dialogs and the pen pop-up ----

std::string gLibrary;

// The selected entries as counts of doors and of anything else.
void NoteDoorSel(const std::string& key) {
  int64_t doors = 0, others = 0;
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    if (!GetSelItem(p, &e) || e.kind == 0) continue;
    if (KindToTypeCode(e.kind) == kDoorType) ++doors;
    else ++others;
  }
  Finding(key + " doors", doors);
  Finding(key + " others", others);
}

// The pen pop-up beside the pen field: the pens 1 to 255, showing the field's pen.
int64_t PenPopupEntries() {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return -1;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, 9, &type, &h, &r);
  tb::MenuHandle m = h != nullptr ? tb::GetControlPopupMenuHandle(reinterpret_cast<tb::ControlHandle>(h)) : nullptr;
  return m != nullptr ? tb::CountMItems(m) : -1;
}

void LayerSelected() {
  NoteDoorSel("by layer");
  Finding("pen pop-up entries", PenPopupEntries());
  Finding("pen pop-up", ItemValue(9));
  Finding("pen field", ItemText(8));
  e2e::QuitByMenu();
}

void LayerChosen() {
  Finding("layer box", ItemValue(16));
  const FindCriteriaRec* c = FindCriteria();
  char name[64] = {};
  if (c != nullptr) GetAttrName(kAttrLayer, c->layer, name);
  Finding("criteria layer name", name);
  Finding("criteria layer on", c != nullptr ? c->layerOn : -1);
  Finding("layer shown", ItemText(19));
  // Walls and doors are on the layers their tools gave them; Select picks those on the chosen one.
  int64_t onLayer = 0;
  for (ElemTypeCode t : {kWallType, kDoorType}) {
    for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) {
      const ElemHead* h = GetElemRec(t, i);
      if (h->state > 0 && c != nullptr && h->layer == c->layer) ++onLayer;
    }
  }
  Finding("elements on the chosen layer", onLayer);
  if (!ClickItem(3)) return e2e::QuitByMenu();
  Then(LayerSelected);
}

void NameDeselected() {
  NoteDoorSel("name deselected");
  // The name box off, and a layer picked from the layer list: its first row.
  if (!ClickItem(26)) return e2e::QuitByMenu();
  Then([] {
    tb::AnswerModal(kLayerListDlg, {tb::ClickItemAt(3, 40, 8), tb::ClickItem(1)});
    if (!ClickItem(17)) return e2e::QuitByMenu();
    e2e::AfterModal(kLayerListDlg, 0, [] {
      // Reading the palette into the criteria happens with the next menu update.
      Then([] {
        if (!ClickItem(2)) return e2e::QuitByMenu();  // Deselect (nothing selected): reads the palette
        Then(LayerChosen);
      });
    });
  });
}

void NameSelected() {
  NoteDoorSel("by name");
  if (!ClickItem(2)) return e2e::QuitByMenu();
  Then(NameDeselected);
}

void NamePaletteOpen() {
  Finding("name box before", ItemValue(26));
  tb::AnswerModal(kNameListDlg, {tb::ClickItemAt(3, 40, 8), tb::ClickItem(1)});
  if (!ClickItem(32)) return e2e::QuitByMenu();
  e2e::AfterModal(kNameListDlg, 0, [] {
    Then([] {
      Finding("name", ItemText(30));
      Finding("name box", ItemValue(26));
      if (!ClickItem(3)) return e2e::QuitByMenu();
      Then(NameSelected);
    });
  });
}

void PlaceDoor() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    Finding("doors", e2e::CountLiveElems(kDoorType));
    if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ScriptMenuChoice(kEditMenu, kCriteriaItem)) return e2e::QuitByMenu();
      Then(NamePaletteOpen);
    });
  });
}

class CritPaletteLists : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    gLibrary = e2e::CopyTestLibrary("mxcritlist");
    ASSERT_FALSE(gLibrary.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(gLibrary);
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(CritPaletteLists, NameAndLayerListsSetTheirCriteriaAndThePenPopUpShowsThePen) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(PlaceDoor, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("doors"), 1) << r.Describe();
  EXPECT_EQ(r.Int("name box before"), 0) << r.Describe();
  // The only name on the story is the door's part.
  EXPECT_EQ(r.Get("name"), "Test Door") << r.Describe();
  EXPECT_EQ(r.Int("name box"), 1) << r.Describe();
  EXPECT_EQ(r.Int("by name doors"), 1) << r.Describe();
  EXPECT_EQ(r.Int("by name others"), 0) << r.Describe();
  EXPECT_EQ(r.Int("name deselected doors"), 0) << r.Describe();
  EXPECT_EQ(r.Int("name deselected others"), 0) << r.Describe();
  // The layer list's first row became the layer criterion, its name shown beside the button.
  EXPECT_EQ(r.Int("layer box"), 1) << r.Describe();
  EXPECT_EQ(r.Int("criteria layer on"), 1) << r.Describe();
  EXPECT_FALSE(r.Get("criteria layer name").empty()) << r.Describe();
  EXPECT_EQ(r.Get("layer shown"), r.Get("criteria layer name")) << r.Describe();
  EXPECT_GT(r.Int("elements on the chosen layer"), 0) << r.Describe();
  EXPECT_EQ(r.Int("by layer doors") + r.Int("by layer others"), r.Int("elements on the chosen layer"))
      << r.Describe();
  EXPECT_EQ(r.Int("pen pop-up entries"), 255) << r.Describe();
  EXPECT_EQ(std::to_string(r.Int("pen pop-up")), r.Get("pen field")) << r.Describe();
}

// ---- Dimmed while a point input runs ----

void WallDone() {
  Finding("select dimmed after the wall", ItemDimmed(3));
  Finding("deselect dimmed after the wall", ItemDimmed(2));
  Finding("walls drawn", e2e::CountLiveElems(kWallType));
  e2e::QuitByMenu();
}

void WallStarted() {
  Finding("select dimmed while drawing", ItemDimmed(3));
  Finding("deselect dimmed while drawing", ItemDimmed(2));
  if (!ClickPlan({5, 0})) return e2e::QuitByMenu();
  Then(WallDone);
}

void TypeBoxOn() {
  Finding("select dimmed before drawing", ItemDimmed(3));
  if (!ClickPlan({0, 0})) return e2e::QuitByMenu();
  Then(WallStarted);
}

// The wall tool and its single-wall method first (the palette opens over the Info box).
void OpenForInput() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ScriptMenuChoice(kEditMenu, kCriteriaItem)) return e2e::QuitByMenu();
      Then([] {
        if (!ClickItem(35)) return e2e::QuitByMenu();
        Then(TypeBoxOn);
      });
    });
  });
}

TEST_F(CritPaletteProgram, SelectButtonsAreDimmedWhileAWallIsBeingDrawn) {
  const e2e::RunResult r = Run(OpenForInput);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("select dimmed before drawing"), 0) << r.Describe();
  EXPECT_EQ(r.Int("select dimmed while drawing"), 1) << r.Describe();
  EXPECT_EQ(r.Int("deselect dimmed while drawing"), 1) << r.Describe();
  EXPECT_EQ(r.Int("walls drawn"), 1) << r.Describe();
  EXPECT_EQ(r.Int("select dimmed after the wall"), 0) << r.Describe();
  EXPECT_EQ(r.Int("deselect dimmed after the wall"), 0) << r.Describe();
}

// ---- Typing into the palette's fields ----

// A click in the pen field gives the palette the keys: the typed digit lands in the field, not in
// the Info box or the control box.
void Typed() {
  Finding("pen field after typing", ItemText(8));
  Finding("control box editing", CtlBoxEditItem());
  Finding("coordinate box editing", CoordEditField());
  // A click on the palette's Pen box ends the typing.
  if (!ClickItem(6)) return e2e::QuitByMenu();
  Then([] {
    Finding("pen field after the click", ItemText(8));
    e2e::QuitByMenu();
  });
}

void PenFieldOpen() {
  Finding("pen field before typing", ItemText(8));
  if (!ClickItem(8)) return e2e::QuitByMenu();
  Then([] {
    e2e::TypeText("7");
    Then(Typed);
  });
}

void OpenForTyping() {
  if (!e2e::ScriptMenuChoice(kEditMenu, kCriteriaItem)) return e2e::QuitByMenu();
  Then(PenFieldOpen);
}

TEST_F(CritPaletteProgram, KeysTypedAfterAClickInAFieldGoToThatField) {
  const e2e::RunResult r = Run(OpenForTyping);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const std::string before = r.Get("pen field before typing");
  const std::string after = r.Get("pen field after typing");
  ASSERT_FALSE(before.empty()) << r.Describe();
  EXPECT_EQ(after.size(), before.size() + 1) << r.Describe();
  EXPECT_NE(after.find('7'), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Int("control box editing"), 0) << r.Describe();
  EXPECT_EQ(r.Int("coordinate box editing"), 0) << r.Describe();
  EXPECT_EQ(r.Get("pen field after the click"), after) << r.Describe();
}


TEST_F(CritPaletteProgram, QuitRightAfterTypingInTheFieldEndsTheProgram) {
  const e2e::RunResult r = Run([] {
    if (!e2e::ScriptMenuChoice(kEditMenu, kCriteriaItem)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickItem(8)) return e2e::QuitByMenu();
      Then([] {
        e2e::TypeText("7");
        Then([] {
          Finding("pen field after typing", ItemText(8));
          e2e::QuitByMenu();
        });
      });
    });
  });
  EXPECT_NE(r.Get("pen field after typing").find('7'), std::string::npos) << r.Describe();
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.timedOut) << r.Describe();
}

// ---- A drawn marquee limits the search ----

void SelectInsideMarquee() {
  Finding("marquee box value", ItemValue(5));
  // A hidden item lies far off to the right of the palette.
  tb::Point p{};
  tb::WindowPtr w = FindPaletteWin(kPalette);
  Finding("marquee box shown", w != nullptr && ItemPoint(5, &p) && p.h < e2e::GlobalOf(w, tb::Point{0, w->portRect.right}).h ? 1 : 0);
  if (!ClickItem(35)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickItem(3)) return e2e::QuitByMenu();
    Then([] {
      NoteSel("in marquee");
      e2e::QuitByMenu();
    });
  });
}

// Four walls as a rectangle (0 0)-(5 3); a box marquee around the lower wall, clear of the upper one.
void WallsAndMarquee() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 3)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 3})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        if (!ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kMarqueeMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            if (!ClickPlan({-1, -1}) || !ClickPlan({6, 1})) return e2e::QuitByMenu();
            Then([] {
              Finding("marquee drawn", CurMarquee().area.empty == 0 ? 1 : 0);
              if (!e2e::ScriptMenuChoice(kEditMenu, kCriteriaItem)) return e2e::QuitByMenu();
              Then(SelectInsideMarquee);
            });
          });
        });
      });
    });
  });
}

TEST_F(CritPaletteProgram, WithADrawnMarqueeSelectTakesOnlyTheWallsInside) {
  const e2e::RunResult r = Run(WallsAndMarquee);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("marquee drawn"), 1) << r.Describe();
  EXPECT_EQ(r.Int("marquee box shown"), 1) << r.Describe();
  EXPECT_EQ(r.Int("marquee box value"), 1) << r.Describe();
  // The lower wall and the two side walls that reach into the box; the upper wall lies outside.
  EXPECT_EQ(r.Int("in marquee walls"), 3) << r.Describe();
  EXPECT_EQ(r.Int("in marquee others"), 0) << r.Describe();
}

// ---- The type and font pop-ups and the story label ----

// The popped-up menu of a palette pop-up and the place PopUpMenuSelect puts it; false when missing.
bool PopupOf(int16_t item, tb::MenuHandle* menu, tb::Point* at, int16_t* value, tb::Point* click) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return false;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  auto c = reinterpret_cast<tb::ControlHandle>(h);
  if (c == nullptr || (*menu = tb::GetControlPopupMenuHandle(c)) == nullptr) return false;
  const tb::Rect box = (**c).contrlRect;
  *at = e2e::GlobalOf(w, tb::Point{box.top, box.left});
  *value = tb::GetControlValue(c);
  *click = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((box.top + box.bottom) / 2), static_cast<int16_t>(box.left + 6)});
  return true;
}

// Picks an entry of a palette pop-up as the user does: a click pops the menu up (it stays up with
// the button released) and a click on the entry chooses it.
bool PickEntry(int16_t item, int16_t entry) {
  tb::MenuHandle menu = nullptr;
  tb::Point at{}, click{};
  int16_t value = 0;
  tb::Rect pane{};
  if (!PopupOf(item, &menu, &at, &value, &click) ||
      !tb::GetPopUpItemRect(menu, static_cast<int16_t>(at.v + 2), static_cast<int16_t>(at.h + 2), value, entry, &pane)) {
    Finding("missing entry", item * 100 + entry);
    return false;
  }
  e2e::ClickAt(click);
  e2e::Pause(2);
  e2e::ClickAt(tb::Point{static_cast<int16_t>((pane.top + pane.bottom) / 2), static_cast<int16_t>(pane.left + 10)});
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

std::string MenuItemText(int16_t item, int16_t entry) {
  tb::MenuHandle menu = nullptr;
  tb::Point at{}, click{};
  int16_t value = 0;
  if (!PopupOf(item, &menu, &at, &value, &click) || entry > tb::CountMItems(menu)) return "<none>";
  unsigned char text[256];
  tb::GetMenuItemText(menu, entry, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void NoteCriteria(const std::string& key) {
  const FindCriteriaRec* c = FindCriteria();
  if (c == nullptr) return Finding(key + " record", "none");
  Finding(key + " type on", c->typeOn);
  Finding(key + " kind", c->tool);
  Finding(key + " font on", c->fontOn);
  Finding(key + " font", c->font);
}

void StoryGoneUp() {
  Finding("story label above", ItemText(22));
  e2e::QuitByMenu();
}

// Polls until the new story is the current one (the command's nested loops poll too), then notes
// the label.
void WhenStoryAbove(int polls) {
  Then([polls] {
    if (GetCurStory() != 1 && polls > 0) return WhenStoryAbove(polls - 1);
    Then(StoryGoneUp);
  });
}

void FontSelected() {
  NoteCriteria("font");
  // Go Up at the only story makes a new story (alert 838): the label follows the current story.
  tb::AnswerModal(838, {tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(133, 3, 138, 2)) return e2e::QuitByMenu();
  WhenStoryAbove(500);
}

void FontPicked() {
  Finding("font box", ItemValue(33));
  Finding("font entry", ItemValue(34));
  if (!ClickItem(3)) return e2e::QuitByMenu();
  Then(FontSelected);
}

void RoomsSelected() {
  NoteCriteria("rooms");
  // Entry 1 of the font pop-up: the plotter font.
  if (!PickEntry(34, 1)) return e2e::QuitByMenu();
  Then(FontPicked);
}

void RoomsPicked() {
  Finding("type box", ItemValue(35));
  Finding("type entry", ItemValue(36));
  if (!ClickItem(3)) return e2e::QuitByMenu();
  Then(RoomsSelected);
}

void PopupsOpen() {
  Finding("story label", ItemText(22));
  Finding("font entry before", ItemValue(34));
  Finding("font box before", ItemValue(33));
  Finding("font entry 1", MenuItemText(34, 1));
  Finding("font entry 2", MenuItemText(34, 2));
  // Entry 10 of the type pop-up: rooms.
  if (!PickEntry(36, 10)) return e2e::QuitByMenu();
  Then(RoomsPicked);
}

void OpenForPopups() {
  if (!e2e::ScriptMenuChoice(kEditMenu, kCriteriaItem)) return e2e::QuitByMenu();
  Then(PopupsOpen);
}

TEST_F(CritPaletteProgram, TypeAndFontPopUpsStoreTheirKindsAndTheStoryLabelFollowsTheStory) {
  const e2e::RunResult r = Run(OpenForPopups);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("missing entry")) << r.Describe();
  // The resource's "Story 1" gets the current story's number.
  EXPECT_EQ(r.Get("story label"), "Story 0") << r.Describe();
  EXPECT_EQ(r.Get("story label above"), "Story 1") << r.Describe();
  // The type pop-up's entry 10 is the room tool's kind 19, and picking it checks the type box.
  EXPECT_EQ(r.Int("type box"), 1) << r.Describe();
  EXPECT_EQ(r.Int("type entry"), 10) << r.Describe();
  EXPECT_EQ(r.Int("rooms type on"), 1) << r.Describe();
  EXPECT_EQ(r.Int("rooms kind"), 19) << r.Describe();
  // The font criterion is a pop-up of fonts: a cleared record shows the default font, the plotter
  // font picked checks the font box and is stored as its font number.
  EXPECT_EQ(r.Get("font entry 1"), "Plotter font") << r.Describe();
  EXPECT_EQ(r.Get("font entry 2"), "Default font") << r.Describe();
  EXPECT_EQ(r.Int("font entry before"), 2) << r.Describe();
  EXPECT_EQ(r.Int("font box before"), 0) << r.Describe();
  EXPECT_EQ(r.Int("font box"), 1) << r.Describe();
  EXPECT_EQ(r.Int("font entry"), 1) << r.Describe();
  EXPECT_EQ(r.Int("font font on"), 1) << r.Describe();
  EXPECT_EQ(r.Int("font font"), -1) << "the plotter font's number\n" << r.Describe();
  EXPECT_EQ(r.Int("font kind"), 19) << "the type criterion stays\n" << r.Describe();
}

}  // namespace

}  // namespace crit_palette_program_test
