// A tool add-on as a user installs one: the sample tool add-on copied into the user's add-on folder
// brings a tool after the 26 built-in ones. The toolbox shows its button with the add-on's bitmap
// #1001 (red above blue), its library-part kind answers with the add-on's kind name, a click on the
// button makes it the current tool and the tool's settings item in the Options menu names that
// kind. A refused copy (others may write it) brings no tool. With a part of the add-on's kind in the
// library, a click on the plan with the add-on's tool places that part as an object, with the object
// tool's settings; the plan saved then holds it, and opened again it shows it (with the add-on taken
// away too, as a plain object). The tool's settings
// dialog is the object dialog on the tool's own defaults, listing and stepping through the parts of
// the add-on's kind only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/dialog_items.h"
#include "library/lib_settings_dlgs.h"
#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/file_dialogs.h"
#include "program/plan_file_lines.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "settings/lib_default_recs.h"
#include "shell/dde_link.h"
#include "support/test_library.h"
#include "tools/loop_tools.h"
#include "windows/palettes.h"
#include "windows/toolbox_pal.h"

namespace tool_addon_program_test {

namespace {

using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kAddOnTool = 27;
constexpr int16_t kOptionsMenu = 131, kSettingsItem = 22;

std::string ItemText(int16_t menuId, int16_t item) {
  tb::MenuHandle menu = tb::GetMenuHandle(menuId);
  if (menu == nullptr) return "";
  unsigned char text[256];
  tb::GetMenuItemText(menu, item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The colour the toolbox shows at a fraction of the button's icon area (its cell inset by the
// button's edge and the icon's margin), 0xBBGGRR00.
uint32_t ButtonPixel(int16_t tool, double fx, double fy) {
  const ToolEntry e = GetToolEntry(tool);
  tb::Rect r = e.rect;
  tb::InsetRect(&r, 2, 2);
  const tb::Point p{static_cast<int16_t>(r.top + fy * (r.bottom - r.top)), static_cast<int16_t>(r.left + fx * (r.right - r.left))};
  return e2e::WindowPixel(PaletteWin(kToolboxPalette), p);
}

void ToolboxShown();

void ToolboxThenClick() {
  // The palettes are drawn once the start-up's updates have been handled.
  e2e::Pause(30);
  Then(ToolboxShown);
}

void ToolboxShown() {
  Finding("tools", ToolCount());
  const ToolEntry e = GetToolEntry(kAddOnTool);
  Finding("button", tb::EmptyRect(&e.rect) ? 0 : 1);
  Finding("base tool", e.kind);
  Finding("part kind", e.libPartKind);
  Finding("upper", ButtonPixel(kAddOnTool, 0.5, 0.2));
  Finding("lower", ButtonPixel(kAddOnTool, 0.5, 0.8));
  LinkFileKind rec{};
  if (MakeLinkFileKind(ToolLibPartKind(kAddOnTool), &rec)) {
    Finding("kind name", rec.kindName);
    Finding("part file type", std::string(reinterpret_cast<const char*>(&rec.fileType2), 4));
  }
  if (!e2e::ClickTool(kAddOnTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("current", ToolCode());
    Finding("settings item", ItemText(kOptionsMenu, kSettingsItem));
    // Pressed, the button still shows the add-on's bitmap.
    Finding("pressed upper", ButtonPixel(kAddOnTool, 0.5, 0.2));
    Finding("pressed lower", ButtonPixel(kAddOnTool, 0.5, 0.8));
    e2e::QuitByMenu();
  });
}

void Install(const std::string& sample, const std::string& folder, const std::string& name) {
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(from + sample, folder + "/" + name);
  std::filesystem::copy_file(from + "._" + sample, folder + "/._" + name);
}

constexpr uint32_t kRed = 0x0000FF00, kBlue = 0xFF000000;

// Where the add-on's part is placed, and its 1 by 1 outline with both diagonals from there.
constexpr Coord kSpot{3.0, 2.0};
constexpr int16_t kSymbTableSect = 488;

// The ink about the crossing of the part's diagonals, and on a band inside it away from every line
// of the part.
void NoteBoxInk(const std::string& key) {
  Finding(key + " cross", e2e::InkIn(Coord{kSpot.x + 0.45, kSpot.y + 0.45}, Coord{kSpot.x + 0.55, kSpot.y + 0.55}));
  Finding(key + " open", e2e::InkIn(Coord{kSpot.x + 0.3, kSpot.y + 0.05}, Coord{kSpot.x + 0.7, kSpot.y + 0.15}));
}

// The placed objects: their count, and the first one's part, place and layer.
void NoteObjects(const std::string& key) {
  Finding(key + " objects", e2e::CountLiveElems(kSymbType));
  const int32_t ind = e2e::FirstLiveElem(kSymbType);
  if (ind <= 0) return;
  Symb s;
  std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
  LoadedLibPartInfo info{};
  if (GetLoadedLibPart(s.libInd, &info)) {
    Finding(key + " part", info.title);
    Finding(key + " part kind", info.searchKind);
  }
  FindingReal(key + " x", s.pos.x);
  FindingReal(key + " y", s.pos.y);
  Finding(key + " layer", s.head.layer);
}

void PlaceWithTheAddOnTool() {
  NoteBoxInk("before");
  Finding("object tool layer", LibDefaultLayer(kLibDefaultObject));
  if (!e2e::ClickTool(kAddOnTool)) return e2e::QuitByMenu();
  Then([] {
    tb::Point pt{};
    if (!e2e::PlanPoint(kSpot, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!e2e::ClickPlan(kSpot)) return e2e::QuitByMenu();
    Then([] {
      // The cursor rests away from the part while the screen is read.
      tb::Point away{};
      if (e2e::PlanPoint(Coord{-4.0, -3.0}, &away)) e2e::MoveTo(away);
      e2e::AfterUpdates([] {
        NoteObjects("placed");
        NoteBoxInk("placed");
        e2e::NoteModals();
        e2e::SavePlanAs("tool-part", [] {
          Finding("file", e2e::HomeFile("tool-part.mvp"));
          e2e::QuitByMenu();
        });
      });
    });
  });
}

void OpenTheSavedPlan() {
  e2e::OpenPlanFile("tool-part.mvp", [] {
    e2e::AfterUpdates([] {
      NoteObjects("opened");
      NoteBoxInk("opened");
      e2e::QuitByMenu();
    });
  });
}

constexpr int16_t kObjectDlg = 1200;
constexpr int16_t kKindNameItem = 3, kElevItem = 20, kNextPartItem = 47;
constexpr int16_t kAddOnPartKind = 13;

// Once the settings dialog is up with its answers played: the kind it names (item 3) and the part
// files its part pop-up lists; then OK by a click.
void NoteDialogThenOK(int16_t dialog = kObjectDlg, int tries = 0) {
  Then([dialog, tries] {
    tb::WindowPtr front = tb::FrontWindow();
    if (front != nullptr && tb::IsDialog(front) && reinterpret_cast<tb::DialogPeek>(front)->resID == dialog &&
        tb::CountModalAnswers() == 0 && tries > 3) {
      char text[256] = "";
      GetDItemText(kKindNameItem, text);
      Finding("dialog kind", text);
      tb::Handle menu = GetLibPartMenu();
      if (menu != nullptr && tb::GetHandleSize(menu) >= static_cast<int32_t>(sizeof(LibPartMenuHeader))) {
        LibPartMenuHeader head{};
        std::memcpy(&head, *menu, sizeof head);
        Finding("listed parts", head.parts);
        const auto* items = reinterpret_cast<const LibPartMenuItem*>(*menu + sizeof head);
        for (int16_t i = 0; i < head.entries; ++i) {
          if ((items[i].flags & 0x0100) != 0) Finding("first listed", items[i].text);
        }
      }
      tb::Rect r{};
      tb::SetModalWaits(false);
      if (!tb::GetDialogItemGlobalRect(reinterpret_cast<tb::DialogPtr>(front), 1, &r)) return;
      e2e::ClickAt(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
      return;
    }
    if (tries > 400) {
      tb::SetModalWaits(false);
      Finding("dialog never up", dialog);
      return;
    }
    e2e::Pause(1);
    NoteDialogThenOK(dialog, tries + 1);
  });
}

// The add-on's tool current and nothing selected: its settings (Options, item 22) open the object
// dialog. "Next part" (no other part of the kind: a beep), an elevation of 3 (feet) and OK; then a
// click on the plan places the add-on's part at that elevation.
void SetTheToolsDefaultsThenPlace() {
  if (!e2e::ClickTool(kAddOnTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("beeps before", tb::GetSysBeepCount());
    FindingReal("object tool elevation before", ToolDefaults().obj[0].elev);
    tb::AnswerModal(kObjectDlg, {tb::ClickItem(kNextPartItem), tb::TypeIntoItem(kElevItem, "3")});
    tb::SetModalWaits(true);
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
    NoteDialogThenOK();
    e2e::AfterModal(kObjectDlg, 0, [] {
      Finding("beeps after", tb::GetSysBeepCount());
      FindingReal("object tool elevation", ToolDefaults().obj[0].elev);
      int32_t part = 0;
      SymbSettings set{};
      GetLibDefault(kAddOnPartKind, nullptr, &part, &set);
      LoadedLibPartInfo info{};
      Finding("tool part", GetLoadedLibPart(part, &info) ? info.title : "");
      FindingReal("tool elevation", set.elev);
      tb::Point pt{};
      if (!e2e::PlanPoint(kSpot, &pt)) return e2e::QuitByMenu();
      e2e::MoveTo(pt);
      e2e::Pause(2);
      if (!e2e::ClickPlan(kSpot)) return e2e::QuitByMenu();
      Then([] {
        NoteObjects("placed");
        const int32_t ind = e2e::FirstLiveElem(kSymbType);
        if (ind > 0) {
          Symb s;
          std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
          FindingReal("placed elevation", s.elev);
        }
        e2e::QuitByMenu();
      });
    });
  });
}

// The folder outside the library that holds "Other Box.esm" (set by the test before the run).
std::string gOtherFolder;
constexpr int16_t kOpenFileDlg = 172, kPartPopupItem = 5, kOpenPartEntry = 1;

// The add-on tool's settings: the part pop-up's "Open" entry, the Open dialog choosing "Other Box.esm"
// in a folder outside the library, OK; the tool's default part then.
void OpenAPartOfTheKindFromAFile() {
  if (!e2e::ClickTool(kAddOnTool)) return e2e::QuitByMenu();
  Then([] {
    tb::AnswerModal(kObjectDlg, {tb::PickPopupEntry(kPartPopupItem, kOpenPartEntry)});
    const std::string folder = emu::HostPathToWin(gOtherFolder);
    tb::AnswerModal(kOpenFileDlg, {tb::TypeIntoItem(w32::kCtlNameField, folder), tb::ClickItem(1),
                                   tb::TypeIntoItem(w32::kCtlNameField, "Other Box.esm"), tb::ClickItem(1)});
    tb::SetModalWaits(true);
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
    NoteDialogThenOK();
    e2e::AfterModal(kObjectDlg, 0, [] {
      int32_t part = 0;
      GetLibDefault(kAddOnPartKind, nullptr, &part, nullptr);
      LoadedLibPartInfo info{};
      if (GetLoadedLibPart(part, &info)) {
        Finding("tool part", info.title);
        Finding("tool part kind", info.searchKind);
      }
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

constexpr int16_t kWindowDlg = 1202, kOpeningNextPartItem = 61;

// A wall, then a window placed in it with the add-on's tool: the window, its part and sizes, and
// the part the window tool itself would place.
void PlaceTheWindow() {
  e2e::PlaceOpeningInWall(kAddOnTool, [] {
    Finding("windows", e2e::CountLiveElems(kWindType));
    const int32_t ind = e2e::FirstLiveElem(kWindType);
    if (ind > 0) {
      Wind w;
      std::memcpy(&w, GetElemRec(kWindType, ind), sizeof w);
      LoadedLibPartInfo info{};
      if (GetLoadedLibPart(w.libInd, &info)) {
        Finding("window part", info.title);
        Finding("window part kind", info.searchKind);
      }
      FindingReal("window width", w.width);
      FindingReal("window height", w.height);
    }
    int32_t plain = 0;
    GetLibDefault(kLibDefaultWindow, nullptr, &plain, nullptr);
    LoadedLibPartInfo info{};
    Finding("window tool part", GetLoadedLibPart(plain, &info) ? info.title : "");
    e2e::QuitByMenu();
  });
}

// The window add-on's settings first (the window dialog on its defaults: "Next part", a beep, and
// OK), then the window placed with its tool.
void PlaceAWindowOfTheAddOnsKind() {
  if (!e2e::ClickTool(kAddOnTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("beeps before", tb::GetSysBeepCount());
    tb::AnswerModal(kWindowDlg, {tb::ClickItem(kOpeningNextPartItem)});
    tb::SetModalWaits(true);
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
    NoteDialogThenOK(kWindowDlg);
    e2e::AfterModal(kWindowDlg, 0, [] {
      Finding("beeps after", tb::GetSysBeepCount());
      PlaceTheWindow();
    });
  });
}

// The live object records of a saved plan, as its object table section holds them.
std::vector<Symb> SavedObjects(const std::string& path) {
  std::vector<Symb> out;
  const plan_file_lines::PlanFileRecordsResult t =
      plan_file_lines::ReadPlanFileRecords(plan_file_lines::ReadWholeFile(path), kSymbTableSect, sizeof(Symb));
  for (const std::string& bytes : t.records) {
    Symb s;
    std::memcpy(&s, bytes.data(), sizeof s);
    if (s.head.state > 0) out.push_back(s);
  }
  return out;
}

class ToolAddOnProgram : public e2e::ProgramTest {};

TEST_F(ToolAddOnProgram, AnInstalledToolAddOnShowsItsButtonAndBecomesTheCurrentTool) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("tool-addon");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_tool.so", folder, "Sample Tool.so");
  // A copy that others may write is refused: it brings no second tool.
  Install("sample_tool.so", folder, "writable.so");
  chmod((folder + "/writable.so").c_str(), 0666);
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(ToolboxThenClick, options);
  EXPECT_EQ(r.Int("tools"), 27) << "one tool after the built-in ones\n" << r.Describe();
  ASSERT_EQ(r.Int("button"), 1) << r.Describe();
  EXPECT_EQ(r.Int("base tool"), 7) << "a tool of object parts uses the object tool's input\n" << r.Describe();
  EXPECT_EQ(r.Int("part kind"), 13) << "its library default is 12 + its tool number\n" << r.Describe();
  EXPECT_EQ(static_cast<uint32_t>(r.Int("upper")), kRed) << "the icon's upper half\n" << r.Describe();
  EXPECT_EQ(static_cast<uint32_t>(r.Int("lower")), kBlue) << "the icon's lower half\n" << r.Describe();
  EXPECT_EQ(r.Get("kind name"), "Sample Part") << r.Describe();
  EXPECT_EQ(r.Get("part file type"), "MYSG") << "'GSYM' in the byte order of the machine\n" << r.Describe();
  EXPECT_EQ(r.Int("current"), kAddOnTool) << r.Describe();
  EXPECT_NE(r.Get("settings item").find("Sample Part"), std::string::npos) << r.Describe();
  EXPECT_EQ(static_cast<uint32_t>(r.Int("pressed upper")), kRed) << r.Describe();
  EXPECT_EQ(static_cast<uint32_t>(r.Int("pressed lower")), kBlue) << r.Describe();
  EXPECT_TRUE(r.exited) << r.Describe();
}

// A part of the add-on's kind ("Sample Box", owned by the add-on's creator code 'SMPT') in the library:
// the user clicks the add-on's button, then the plan. The part is placed there as an object, on the
// object tool's layer, drawn with its diagonals; the plan saved then holds it, and the plan opened
// again in a new session shows it.
TEST_F(ToolAddOnProgram, TheAddOnsToolPlacesAPartOfItsKindWhereThePlanIsClicked) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("tool-place");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_tool.so", folder, "Sample Tool.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  options.libraryFolders = {TestAddOnKindLibraryPath()};
  const e2e::RunResult r = Run(PlaceWithTheAddOnTool, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Int("before cross"), 0) << r.Describe();
  ASSERT_EQ(r.Int("placed objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("placed part"), "Sample Box") << r.Describe();
  EXPECT_EQ(r.Int("placed part kind"), 13) << "the part is of the add-on's kind\n" << r.Describe();
  EXPECT_NEAR(r.Real("placed x"), kSpot.x, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("placed y"), kSpot.y, 1e-6) << r.Describe();
  EXPECT_EQ(r.Int("placed layer"), r.Int("object tool layer")) << "the object tool's settings\n" << r.Describe();
  EXPECT_GT(r.Int("placed cross"), 0) << "its diagonals are drawn\n" << r.Describe();
  EXPECT_EQ(r.Int("placed open"), 0) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m << "\n" << r.Describe();

  // The saved plan holds the object where it was placed, and its part's name.
  const std::string file = r.Get("file");
  ASSERT_FALSE(file.empty()) << r.Describe();
  const std::vector<Symb> saved = SavedObjects(file);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_NEAR(saved[0].pos.x, kSpot.x, 1e-6);
  EXPECT_NEAR(saved[0].pos.y, kSpot.y, 1e-6);
  EXPECT_NE(plan_file_lines::ReadWholeFile(file).find("Sample Box"), std::string::npos);

  // Opened again, with the add-on still installed, it is the add-on's part once more.
  e2e::RunOptions again;
  again.home = r.home;
  const e2e::RunResult o = Run(OpenTheSavedPlan, again);
  ASSERT_TRUE(o.exited) << o.Describe();
  ASSERT_EQ(o.Int("opened objects"), 1) << o.Describe();
  EXPECT_EQ(o.Get("opened part"), "Sample Box") << o.Describe();
  EXPECT_EQ(o.Int("opened part kind"), 13) << o.Describe();
  EXPECT_GT(o.Int("opened cross"), 0) << o.Describe();

  // With the add-on taken away, the plan still opens on the part, now a plain object of its base
  // kind, drawn as before.
  std::filesystem::remove(folder + "/Sample Tool.so");
  std::filesystem::remove(folder + "/._Sample Tool.so");
  const e2e::RunResult w = Run(OpenTheSavedPlan, again);
  ASSERT_TRUE(w.exited) << w.Describe();
  ASSERT_EQ(w.Int("opened objects"), 1) << w.Describe();
  EXPECT_EQ(w.Get("opened part"), "Sample Box") << w.Describe();
  EXPECT_EQ(w.Int("opened part kind"), 3) << w.Describe();
  EXPECT_GT(w.Int("opened cross"), 0) << w.Describe();
}

// The add-on's tool's settings, with a library of plain objects beside the add-on's part: the object
// dialog names the add-on's kind, lists the part of that kind, steps to no plain object (a beep),
// and its OK sets the add-on tool's defaults alone, which the next part placed has.
TEST_F(ToolAddOnProgram, TheAddOnsToolHasTheObjectDialogOnItsOwnDefaults) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("tool-settings");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_tool.so", folder, "Sample Tool.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  options.libraryFolders = {TestAddOnKindLibraryPath(), TestLibraryPath()};
  const e2e::RunResult r = Run(SetTheToolsDefaultsThenPlace, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_FALSE(r.Has("dialog never up")) << r.Describe();
  EXPECT_NE(r.Get("dialog kind").find("Sample Part"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Int("listed parts"), 1) << r.Describe();
  EXPECT_EQ(r.Get("first listed"), "Sample Box.esm") << r.Describe();
  EXPECT_EQ(r.Int("beeps after"), r.Int("beeps before") + 1) << "no other part of the kind\n" << r.Describe();
  EXPECT_EQ(r.Get("tool part"), "Sample Box") << r.Describe();
  EXPECT_NEAR(r.Real("tool elevation"), 3 * 0.3048, 1e-6) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("object tool elevation"), r.Real("object tool elevation before")) << r.Describe();
  ASSERT_EQ(r.Int("placed objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("placed part"), "Sample Box") << r.Describe();
  EXPECT_NEAR(r.Real("placed elevation"), 3 * 0.3048, 1e-6) << r.Describe();
}

// The part pop-up's "Open" entry of the add-on tool's dialog takes a part of its kind from a file
// outside the library (a copy of "Sample Box" named "Other Box"): the library enters it under the
// add-on's kind and the tool's defaults take it.
TEST_F(ToolAddOnProgram, TheDialogsOpenEntryTakesAPartOfTheKindFromAFile) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("tool-open-part");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_tool.so", folder, "Sample Tool.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  gOtherFolder = home + "/other parts";
  std::filesystem::create_directories(gOtherFolder);
  std::ifstream in(TestAddOnKindLibraryPath() + "/Sample Box.esm", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 64u);
  std::memset(&bytes[4], 0, 32);
  std::memcpy(&bytes[4], "Other Box", 9);
  std::ofstream(gOtherFolder + "/Other Box.esm", std::ios::binary) << bytes;
  e2e::RunOptions options;
  options.home = home;
  options.libraryFolders = {TestAddOnKindLibraryPath()};
  const e2e::RunResult r = Run(OpenAPartOfTheKindFromAFile, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_FALSE(r.Has("dialog never up")) << r.Describe();
  EXPECT_EQ(r.Get("tool part"), "Other Box") << r.Describe();
  EXPECT_EQ(r.Int("tool part kind"), kAddOnPartKind) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m << "\n" << r.Describe();
}

// A tool add-on of window parts ('WSYM', creator 'SMPW'): its settings are the window dialog on its
// own defaults, listing its kind's part; its tool places a window of its kind in the wall clicked, as
// wide and high as the part, while the window tool keeps the library's window.
TEST_F(ToolAddOnProgram, AWindowAddOnsToolPlacesAWindowOfItsKindInTheWall) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("tool-window");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_tool_window.so", folder, "Sample Window Tool.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  options.libraryFolders = {TestAddOnKindLibraryPath(), TestLibraryPath()};
  const e2e::RunResult r = Run(PlaceAWindowOfTheAddOnsKind, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("windows"), 1) << r.Describe();
  EXPECT_EQ(r.Get("window part"), "Sample Pane") << r.Describe();
  EXPECT_EQ(r.Int("window part kind"), 13) << r.Describe();
  EXPECT_NEAR(r.Real("window width"), 0.8, 1e-6) << "the part's A\n" << r.Describe();
  EXPECT_NEAR(r.Real("window height"), 1.2, 1e-6) << "the part's B\n" << r.Describe();
  EXPECT_EQ(r.Get("window tool part"), "Test Window") << r.Describe();
  // Its settings: the window dialog names its kind and lists its part alone.
  ASSERT_FALSE(r.Has("dialog never up")) << r.Describe();
  EXPECT_NE(r.Get("dialog kind").find("Sample Pane"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Int("listed parts"), 1) << r.Describe();
  EXPECT_EQ(r.Get("first listed"), "Sample Pane.esm") << r.Describe();
  EXPECT_EQ(r.Int("beeps after"), r.Int("beeps before") + 1) << "no other part of the kind\n" << r.Describe();
}

TEST_F(ToolAddOnProgram, WithoutToolAddOnsTheToolboxHasTheBuiltInToolsOnly) {
  const e2e::RunResult r = Run([] {
    Finding("tools", ToolCount());
    const ToolEntry e = GetToolEntry(kAddOnTool);
    Finding("button", tb::EmptyRect(&e.rect) ? 0 : 1);
    e2e::QuitByMenu();
  });
  EXPECT_EQ(r.Int("tools"), 26) << r.Describe();
  EXPECT_EQ(r.Int("button"), 0) << r.Describe();
  EXPECT_TRUE(r.exited) << r.Describe();
}

}  // namespace

}  // namespace tool_addon_program_test
