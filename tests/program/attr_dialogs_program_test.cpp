// The attribute dialogs through the real program: Options > Pens & Colors changes a pen's width on
// OK only, Options > Layers makes a new layer on OK only, which the layer menus then list, and
// Options > Materials changes a material's value on OK only; a pen made wider draws the plan's lines
// of that pen wider.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "attributes/dialogs/pens_dlg.h"
#include "database/element_tables.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_items.h"
#include "library/lib_settings_dlgs.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/zunt/zunt.h"
#include "program/program_rig.h"
#include "settings/lib_settings_records.h"
#include "shell/settings_handover.h"
#include "tools/line_services.h"

namespace attr_dialogs_program_test {

namespace {

using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kLayersItem = 8;
constexpr int16_t kPensItem = 9;
constexpr int16_t kPensDlg = 1232;
constexpr int16_t kLayersDlg = 1991;
constexpr int16_t kNameDlg = 1992;
constexpr int16_t kMaterialsItem = 12;
constexpr int16_t kMaterialsDlg = 750;

// A kind's block as hex, to compare before and after a dialog.
std::string KindDigest(AttrKind kind) {
  std::string hex;
  tb::Handle block = GetAttrBlockHdl(kind);
  if (block == nullptr) return hex;
  char b[4];
  const int32_t size = tb::GetHandleSize(block);
  for (int32_t i = 0; i < size; ++i) {
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>((*block)[i]));
    hex += b;
  }
  return hex;
}

float PenWidth(int16_t pen) {
  PenRec p{};
  const char* rec = GetAttrRec(kAttrPen, pen);
  if (rec == nullptr) return -1.0f;
  std::memcpy(&p, rec, sizeof p);
  return p.width;
}

// The names the layer menus offer (every live layer, by name), joined by '|'.
std::string LayerMenuNames() {
  tb::MenuHandle menu = tb::NewMenu(32000, reinterpret_cast<const unsigned char*>("\x06Layers"));
  if (menu == nullptr) return "";
  int16_t count = 0;
  tb::Handle inds = nullptr;
  FillAttrMenu(kAttrLayer, menu, 1, "", &count, &inds);
  if (inds != nullptr) tb::DisposeHandle(inds);
  std::string names;
  for (int16_t i = 1; i <= tb::CountMItems(menu); ++i) {
    unsigned char text[256];
    tb::GetMenuItemText(menu, i, text);
    names += std::string(reinterpret_cast<const char*>(text + 1), text[0]) + "|";
  }
  tb::DisposeMenu(menu);
  return names;
}

// Pen 5 picked in the palette (its cell: column 5, row 1 of 16-pixel cells), 0.7 typed, then the
// ending item.
void PensDialog(int16_t endItem, const char* key, void (*next)()) {
  FindingReal(std::string(key) + " before", PenWidth(5));
  Finding(std::string(key) + " digest before", KindDigest(kAttrPen));
  tb::AnswerModal(kPensDlg, {tb::ClickItemAt(9, 4 * 16 + 8, 8), tb::TypeIntoItem(8, "0.7"), tb::ClickItem(endItem)});
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kPensItem)) {
    Finding("no pens item", "");
    return e2e::QuitByMenu();
  }
  static int shown = 0;
  e2e::AfterModal(kPensDlg, shown++, [key, next] {
    FindingReal(std::string(key) + " after", PenWidth(5));
    Finding(std::string(key) + " digest after", KindDigest(kAttrPen));
    next();
  });
}

void PensCancelThenOK() {
  Then([] {
    PensDialog(2, "cancel", [] { PensDialog(1, "ok", [] { e2e::QuitByMenu(); }); });
  });
}

class AttrDialogsProgram : public e2e::ProgramTest {};

TEST_F(AttrDialogsProgram, PenWidthChangesOnOKOnly) {
  const e2e::RunResult r = Run(PensCancelThenOK);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Get("cancel digest after"), r.Get("cancel digest before")) << "Cancel restores the pens byte for byte";
  EXPECT_NE(r.Real("cancel before"), 0.7);
  EXPECT_FLOAT_EQ(static_cast<float>(r.Real("ok after")), 0.7f) << r.Describe();
  EXPECT_NE(r.Get("ok digest after"), r.Get("ok digest before"));
}

// With the true line widths shown (Options > Display Options), a line drawn with the line tool's pen;
// the ink around it before and after that pen is made 0.5 mm wide in the pens dialog (its cell in
// the palette's rows of 10).
constexpr int16_t kDisplayOptionsItem = 2;
constexpr int16_t kDisplayOptionsDlg = 1253;
constexpr int16_t kTrueWidthsPopup = 13;
constexpr int16_t kLineTool = 21;

void WiderPenDrawsWiderLines() {
  tb::AnswerModal(kDisplayOptionsDlg, {tb::PickPopupEntry(kTrueWidthsPopup, 1), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kDisplayOptionsItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kDisplayOptionsDlg, 0, [] {
    if (!e2e::ClickTool(kLineTool)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({0, 0}) || !e2e::ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        const int16_t pen = LineToolSets().pen;
        Finding("lines", e2e::CountLiveElems(kLineType));
        Finding("ink before", e2e::InkIn({1, -1}, {4, 1}));
        FindingReal("width before", PenWidth(pen));
        e2e::DumpScreen();
        const int16_t h = static_cast<int16_t>(((pen - 1) % 10) * 16 + 8);
        const int16_t v = static_cast<int16_t>(((pen - 1) / 10) * 16 + 8);
        tb::AnswerModal(kPensDlg, {tb::ClickItemAt(9, h, v), tb::TypeIntoItem(8, "0.5"), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kOptionsMenu, kPensItem)) return e2e::QuitByMenu();
        e2e::AfterModal(kPensDlg, 0, [pen] {
          FindingReal("width after", PenWidth(pen));
          Then([] {
            Then([] {
              Finding("ink after", e2e::InkIn({1, -1}, {4, 1}));
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

TEST_F(AttrDialogsProgram, AWiderPenDrawsThePlansLinesWider) {
  const e2e::RunResult r = Run(WiderPenDrawsWiderLines);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("lines"), 1) << r.Describe();
  EXPECT_NE(r.Real("width before"), 0.5);
  EXPECT_FLOAT_EQ(static_cast<float>(r.Real("width after")), 0.5f) << r.Describe();
  EXPECT_GT(r.Int("ink before"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink after"), r.Int("ink before")) << r.Describe();
}

// Options > Layer Combinations > Layers opens the layers dialog too: a layer made there is kept with
// OK.
constexpr int16_t kLayerCombItem = 19;
constexpr int16_t kLayerCombMenu = 140;

void LayersFromTheCombinationsMenu() {
  Then([] {
    // The pause first: the dialog's first click is not taken as the second half of the menu's click.
    tb::AnswerModal(kLayersDlg, {tb::PauseModal(static_cast<int16_t>(tb::GetDblTime() + 2)), tb::ClickItem(3),
                                 tb::PressModalKey(3)});
    tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "from menu"), tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kLayerCombItem, kLayerCombMenu, 1)) {
      Finding("no layer combinations item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterModal(kLayersDlg, 0, [] {
      int16_t ind = 0;
      Finding("menu layer", FindAttrByName(kAttrLayer, "from menu", &ind) == 0 ? ind : 0);
      e2e::QuitByMenu();
    });
  });
}

TEST_F(AttrDialogsProgram, LayerCombinationsMenuOpensTheLayersDialog) {
  const e2e::RunResult r = Run(LayersFromTheCombinationsMenu);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_GT(r.Int("menu layer", 0), 0) << r.Describe();
}

void LayersDialog(int16_t endItem, const char* key, void (*next)()) {
  Finding(std::string(key) + " layers before", KindDigest(kAttrLayer));
  // The layers dialog is ended by its key (Enter for OK, Escape for Cancel) once the naming dialog
  // is gone.
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(3), tb::PressModalKey(static_cast<uint8_t>(endItem == 1 ? 3 : 27))});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "north walls"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kLayersItem)) {
    Finding("no layers item", "");
    return e2e::QuitByMenu();
  }
  static int shown = 0;
  e2e::AfterModal(kLayersDlg, shown++, [key, next] {
    Finding(std::string(key) + " layers after", KindDigest(kAttrLayer));
    int16_t ind = 0;
    Finding(std::string(key) + " walls", FindAttrByName(kAttrLayer, "north walls", &ind) == 0 ? ind : 0);
    Finding(std::string(key) + " menu", LayerMenuNames());
    next();
  });
}

void LayersCancelThenOK() {
  Then([] {
    LayersDialog(2, "cancel", [] { LayersDialog(1, "ok", [] { e2e::QuitByMenu(); }); });
  });
}

TEST_F(AttrDialogsProgram, NewLayerOnOKOnlyAndTheMenusListIt) {
  const e2e::RunResult r = Run(LayersCancelThenOK);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Int("cancel walls"), 0) << r.Describe();
  EXPECT_EQ(r.Get("cancel layers after"), r.Get("cancel layers before"));
  EXPECT_GT(r.Int("ok walls"), 0) << r.Describe();
  EXPECT_NE(r.Get("ok menu").find("north walls|"), std::string::npos) << r.Get("ok menu");
  EXPECT_EQ(r.Get("cancel menu").find("north walls|"), std::string::npos);
}

// The global centre of an item of the dialog in front.
tb::Point DlgItemPoint(int16_t item) {
  tb::Rect r{};
  tb::GetDialogItemGlobalRect(GetCurrDlgWin(), item, &r);
  return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
}

int16_t Ambient(int16_t material) {
  MaterialRec m{};
  const char* rec = GetAttrRec(kAttrMaterial, material);
  if (rec == nullptr) return -1;
  std::memcpy(&m, rec, sizeof m);
  return m.ambientPc;
}

int16_t AmbientOf(const std::string& name) {
  int16_t ind = 0;
  return FindAttrByName(kAttrMaterial, name.c_str(), &ind) == 0 ? Ambient(ind) : -1;
}

// The steps inside the materials dialog once it is in front: expanded when it opens collapsed, 43
// typed as the ambient percentage of the material it shows, then OK or Escape.
const char* gMatKey = nullptr;
bool gMatOK = false;
std::string gMatShown;

void InMaterialsDialog(int tries) {
  Then([tries] {
    tb::DialogPtr d = GetCurrDlgWin();
    if (d == nullptr || reinterpret_cast<tb::DialogPeek>(d)->resID != kMaterialsDlg) {
      if (tries > 0) return InMaterialsDialog(tries - 1);
      return Finding(std::string(gMatKey) + " no dialog", "");
    }
    char name[256] = {};
    GetDItemText(59, name);
    gMatShown = name;
    Finding(std::string(gMatKey) + " shown", gMatShown);
    FindingReal(std::string(gMatKey) + " ambient before", AmbientOf(gMatShown));
    if (IsDItemVisible(d, 58)) {
      e2e::ClickAt(DlgItemPoint(58));
      e2e::Pause(tb::GetDblTime() + 2);
    }
    Then([] {
      Finding(std::string(gMatKey) + " field shown", IsDItemVisible(GetCurrDlgWin(), 13) ? 1 : 0);
      e2e::ClickAt(DlgItemPoint(13));
      for (int i = 0; i < 4; ++i) e2e::PressKey(29);
      for (int i = 0; i < 4; ++i) e2e::PressKey(8);
      e2e::TypeText("43");
      e2e::Pause(tb::GetDblTime() + 2);
      Then([] {
        if (gMatOK) e2e::ClickAt(DlgItemPoint(1));
        else e2e::PressKey(27);
      });
    });
  });
}

void MaterialsDialog(bool ok, const char* key, void (*next)()) {
  gMatKey = key;
  gMatOK = ok;
  Finding(std::string(key) + " materials before", KindDigest(kAttrMaterial));
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kMaterialsItem)) {
    Finding("no materials item", "");
    return e2e::QuitByMenu();
  }
  InMaterialsDialog(50);
  static int shown = 0;
  e2e::AfterModal(kMaterialsDlg, shown++, [key, next] {
    Finding(std::string(key) + " materials after", KindDigest(kAttrMaterial));
    FindingReal(std::string(key) + " ambient after", AmbientOf(gMatShown));
    next();
  });
}

void MaterialsCancelThenOK() {
  Then([] {
    MaterialsDialog(false, "cancel", [] { MaterialsDialog(true, "ok", [] { e2e::QuitByMenu(); }); });
  });
}

TEST_F(AttrDialogsProgram, MaterialValueChangesOnOKOnly) {
  const e2e::RunResult r = Run(MaterialsCancelThenOK);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Int("cancel field shown"), 1) << r.Describe();
  EXPECT_NE(r.Get("cancel shown"), "") << r.Describe();
  EXPECT_NE(r.Real("cancel ambient before"), 43);
  EXPECT_EQ(r.Real("cancel ambient after"), r.Real("cancel ambient before"));
  EXPECT_EQ(r.Get("cancel materials after"), r.Get("cancel materials before")) << "Cancel restores the materials byte for byte";
  EXPECT_EQ(r.Real("ok ambient after"), 43) << r.Describe();
  EXPECT_NE(r.Get("ok materials after"), r.Get("ok materials before"));
}

// Options > Line Types, Fill Types and Composites through the menu: an edit ended with Cancel leaves
// the kind's block byte for byte as it was, the same edit ended with OK changes it.
struct MenuDlgCase {
  const char* key;
  int16_t item;  // of the Options menu
  int16_t dialog;
  AttrKind kind;
  std::vector<tb::ModalStep> edits;
};

const std::vector<MenuDlgCase>& MenuDlgCases() {
  static const std::vector<MenuDlgCase> cases = {
      // The second line type (the first dashed one): its first dash typed.
      {"line types", 10, 221, kAttrLineType, {tb::PickPopupEntry(29, 2), tb::TypeIntoItem(11, "3")}},
      // The current fill's hatch angle.
      {"fills", 11, 1994, kAttrFill, {tb::TypeIntoItem(16, "30")}},
      // The first skin of the current composite.
      {"composites", 13, 2000, kAttrComposite, {tb::TypeIntoItem(17, "0.5")}},
  };
  return cases;
}

void MenuDialogRun(size_t index, bool ok) {
  if (index >= MenuDlgCases().size()) return e2e::QuitByMenu();
  const MenuDlgCase& c = MenuDlgCases()[index];
  const std::string key = std::string(c.key) + (ok ? " ok" : " cancel");
  Finding(key + " before", KindDigest(c.kind));
  std::vector<tb::ModalStep> steps = c.edits;
  steps.push_back(tb::ClickItem(ok ? 1 : 2));
  tb::AnswerModal(c.dialog, steps);
  if (!e2e::ScriptMenuChoice(kOptionsMenu, c.item)) {
    Finding(key + " no menu item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(c.dialog, ok ? 1 : 0, [index, ok, key] {
    Finding(key + " after", KindDigest(MenuDlgCases()[index].kind));
    // A pause longer than the double-click time before the next menu choice.
    e2e::Pause(tb::GetDblTime() + 2);
    Then([index, ok] { MenuDialogRun(ok ? index + 1 : index, !ok); });
  });
}

TEST_F(AttrDialogsProgram, LineTypesFillsAndCompositesChangeOnOKOnly) {
  const e2e::RunResult r = Run([] { Then([] { MenuDialogRun(0, false); }); });
  ASSERT_TRUE(r.exited) << r.Describe();
  for (const MenuDlgCase& c : MenuDlgCases()) {
    const std::string key = c.key;
    ASSERT_TRUE(r.Has(key + " ok after")) << key << "\n" << r.Describe();
    EXPECT_EQ(r.Get(key + " cancel after"), r.Get(key + " cancel before")) << key << ": Cancel restores the block";
    EXPECT_NE(r.Get(key + " ok after"), r.Get(key + " ok before")) << key << ": OK keeps the edit";
  }
}

// The settings library is handed its callbacks at start-up, slot by slot in its order: the attribute
// store's slots, the pens dialog's current-pen routine as slot 6 and the part pop-up's entries as
// slot 16.
void ReadZuntTable() {
  Then([] {
    Finding("table", emu::GetZuntCallback(1) != nullptr ? 1 : 0);
    Finding("slot 1", emu::GetZuntCallback(1) == reinterpret_cast<emu::ZuntProc>(&GetAttrMaxInd) ? 1 : 0);
    Finding("slot 3", emu::GetZuntCallback(3) == reinterpret_cast<emu::ZuntProc>(&GetAttr) ? 1 : 0);
    Finding("slot 6", emu::GetZuntCallback(6) == reinterpret_cast<emu::ZuntProc>(&SetDlgCurPen) ? 1 : 0);
    Finding("slot 15", emu::GetZuntCallback(15) == nullptr ? 1 : 0);
    Finding("slot 9", emu::GetZuntCallback(9) == reinterpret_cast<emu::ZuntProc>(&GetParEditItem) ? 1 : 0);
    Finding("slot 10", emu::GetZuntCallback(10) == reinterpret_cast<emu::ZuntProc>(&GetParSelRow) ? 1 : 0);
    Finding("slot 16", emu::GetZuntCallback(16) == reinterpret_cast<emu::ZuntProc>(&ObjSelCallBack) ? 1 : 0);
    std::string order;
    for (int16_t slot : emu::ZuntRegistrationOrder()) order += std::to_string(slot) + " ";
    Finding("order", order);
    e2e::QuitByMenu();
  });
}

TEST_F(AttrDialogsProgram, SettingsLibraryGetsThePenCallbackAsSlot6) {
  const e2e::RunResult r = Run(ReadZuntTable);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("table"), 1) << r.Describe();
  EXPECT_EQ(r.Int("slot 1"), 1);
  EXPECT_EQ(r.Int("slot 3"), 1);
  EXPECT_EQ(r.Int("slot 6"), 1);
  EXPECT_EQ(r.Int("slot 15"), 1);
  EXPECT_EQ(r.Int("slot 9"), 1) << "the parameter list's edit item";
  EXPECT_EQ(r.Int("slot 10"), 1) << "the parameter list's selected row";
  EXPECT_EQ(r.Int("slot 16"), 1) << "the part pop-up's entries";
  EXPECT_EQ(r.Get("order"), "3 1 4 6 2 5 11 13 14 12 16 7 8 9 10 ") << "each slot once, in the library's order";
}

}  // namespace

}  // namespace attr_dialogs_program_test
