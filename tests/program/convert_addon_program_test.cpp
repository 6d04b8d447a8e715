// A text drawing converted through the real program and a drawing-conversion add-on (the sample
// converter, installed in the user's add-on folder). The add-on's first command in the add-on menu,
// the Open dialog of its kind, and the drawing's lines, arc and text become drafting elements of the
// plan, drawn on the screen, undone in one step, and kept by the saved plan. Its second command makes
// a library part of the drawing's block in the folder the user chooses, and places it where the
// drawing places the block.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/sym2d_layout.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/folder_browser.h"
#include "program/program_rig.h"

namespace convert_addon_program_test {

namespace {

using e2e::Finding;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kAddOnMenu = 145;
constexpr int16_t kEditMenu = 130, kUndoItem = 1, kRedoItem = 2;
constexpr int16_t kOpenDialog = 172;
constexpr int16_t kTextAlert = 697;
constexpr const char* kPlanName = "converted";

// Two lines, a half circle about (3, 3) of radius 1 and a text.
const char* const kDrawing =
    "LINE 1 1 6 1\n"
    "LINE 1 1 1 4\n"
    "ARC 3 3 1 0 180\n"
    "TEXT 2 5 HELLO\n";

std::string ItemText(tb::MenuHandle menu, int16_t item) {
  unsigned char text[256];
  tb::GetMenuItemText(menu, item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The Options item that opens the add-on commands' menu, and the converter's command in it (0: none).
int16_t AddOnParentItem() {
  tb::MenuHandle options = tb::GetMenuHandle(kOptionsMenu);
  for (int16_t i = 1; options != nullptr && i <= tb::CountMItems(options); ++i) {
    int16_t cmd = 0, mark = 0;
    tb::GetItemCmd(options, i, &cmd);
    tb::GetItemMark(options, i, &mark);
    if (cmd == tb::hMenuCmd && mark == kAddOnMenu) return i;
  }
  return 0;
}

int16_t MenuItemNamed(const std::string& text) {
  tb::MenuHandle sub = tb::GetMenuHandle(kAddOnMenu);
  for (int16_t i = 1; sub != nullptr && i <= tb::CountMItems(sub); ++i) {
    if (ItemText(sub, i) == text) return i;
  }
  return 0;
}

int16_t ConvertItem() { return MenuItemNamed("Convert Text Drawing..."); }
int16_t PartsItem() { return MenuItemNamed("Convert Text Drawing to Parts..."); }

void NotePlan(const std::string& when) {
  Finding(when + " lines", e2e::CountLiveElems(kLineType));
  Finding(when + " arcs", e2e::CountLiveElems(kArcType));
  Finding(when + " texts", e2e::CountLiveElems(kWordType));
  const int32_t n = GetElemCount(kLineType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    Line l;
    std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
    if (l.head.state <= 0) continue;
    char t[160];
    std::snprintf(t, sizeof t, "%.3f %.3f %.3f %.3f", l.beg.x + 0.0, l.beg.y + 0.0, l.end.x + 0.0, l.end.y + 0.0);
    Finding(when + " line", t);
  }
}

void NoteInk() {
  // The lower line, the left line, the top of the half circle, and nothing below the half circle's
  // centre inside the drawing.
  Finding("ink on the lower line", e2e::InkIn({2.0, 0.9}, {5.0, 1.1}));
  Finding("ink on the left line", e2e::InkIn({0.9, 2.0}, {1.1, 3.0}));
  Finding("ink on the arc", e2e::InkIn({2.9, 3.9}, {3.1, 4.1}));
  Finding("ink under the arc", e2e::InkIn({2.5, 1.5}, {3.5, 2.7}));
}

// The converter's command `item` on drawing.drw, chosen in its Open dialog (the parts' folder panel,
// when asked, answered by `folder`; a stop alert the command brings confirmed); once the plan is drawn
// again, `then` runs, which ends the run.
void RunCommand(int16_t item, std::vector<tb::ModalStep> folder, void (*then)()) {
  static void (*gThen)() = nullptr;
  gThen = then;
  const int16_t parent = AddOnParentItem();
  Finding("command", item);
  tb::AnswerModal(kOpenDialog, {tb::TypeIntoItem(w32::kCtlNameField, "drawing.drw"), tb::ClickItem(1)});
  if (!folder.empty()) tb::AnswerModal(kLibFolderPanel, folder);
  e2e::WhenModalInFront(kTextAlert, [] { e2e::ClickModalItem(1); });
  if (parent == 0 || item == 0 || !e2e::ScriptSubmenuChoice(kOptionsMenu, parent, kAddOnMenu, item)) {
    Finding("no command", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kOpenDialog, 0, [] { e2e::AfterDialogs([] { e2e::AfterUpdates(gThen); }); });
}

// The converter's first command on drawing.drw; then what `then` notes, and the program quits.
void ConvertThen(void (*then)()) {
  static void (*gNote)() = nullptr;
  gNote = then;
  RunCommand(ConvertItem(), {}, [] {
    gNote();
    e2e::QuitByMenu();
  });
}

// The converter's command, drawing.drw chosen in its Open dialog; the plan noted, the conversion
// undone and redone by the menu, then the plan saved.
void ConvertThenSave() {
  RunCommand(ConvertItem(), {}, [] {
    NotePlan("converted");
    NoteInk();
    if (!e2e::ScriptMenuChoice(kEditMenu, kUndoItem)) Finding("no undo", "");
    e2e::Then([] {
      NotePlan("undone");
      if (!e2e::ScriptMenuChoice(kEditMenu, kRedoItem)) Finding("no redo", "");
      e2e::Then([] {
        NotePlan("redone");
        e2e::SavePlanAs(kPlanName, [] { e2e::QuitByMenu(); });
      });
    });
  });
}

void OpenSaved() {
  e2e::OpenPlanFile(std::string(kPlanName) + ".mvp", [] {
    NotePlan("opened");
    e2e::QuitByMenu();
  });
}

// A block of two lines placed twice, the second turned by 90 degrees, beside one line of the drawing.
const char* const kBlockDrawing =
    "LINE 1 1 6 1\n"
    "BLOCK SHELF\n"
    "LINE 0 0 1 0\n"
    "LINE 1 0 1 0.2\n"
    "END\n"
    "PLACE SHELF 2 2 0\n"
    "PLACE SHELF 5 2 90\n";

// The part the block became: its file, its 2D symbol's line records, and the objects placed of it.
void NoteParts() {
  NotePlan("parts");
  const int32_t part = FindLibPartByName("SHELF", 3, false);
  Finding("part found", part > 0 ? 1 : 0);
  if (part > 0) {
    LoadedLibPartInfo info{};
    GetLoadedLibPart(part, &info);
    Finding("part file", info.fileName);
    tb::Handle sym = nullptr;
    if (ReadLibPartSect(part, kSect2DDR, &sym) == 0 && sym != nullptr && tb::GetHandleSize(sym) >= 88) {
      Sym2DHeader head;
      std::memcpy(&head, *sym, sizeof head);
      Finding("part symbol lines", head.counts[1]);
    }
    if (sym != nullptr) tb::DisposeHandle(sym);
  }
  const int32_t n = GetElemCount(kSymbType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    Symb o;
    std::memcpy(&o, GetElemRec(kSymbType, i), sizeof o);
    if (o.head.state <= 0) continue;
    LoadedLibPartInfo info{};
    GetLoadedLibPart(o.libInd, &info);
    char t[256];
    std::snprintf(t, sizeof t, "%s at %.3f %.3f angle %.3f", info.title, o.pos.x + 0.0, o.pos.y + 0.0, o.angle + 0.0);
    Finding("object", t);
  }
  Finding("ink on the first shelf", e2e::InkIn({2.2, 1.95}, {2.8, 2.05}));
  Finding("ink on the turned shelf", e2e::InkIn({4.95, 2.2}, {5.05, 2.8}));
}

// The converter's second command: drawing.drw in its Open dialog, then the library folder for the
// parts, a new folder "Converted" in the HOME.
void ConvertToParts() {
  std::string home = emu::HostPathToWin(e2e::HomeFile(""));
  if (!home.empty() && home.back() == '\\') home.pop_back();
  RunCommand(PartsItem(),
             {tb::TypeIntoItem(w32::kBrowseAddress, home), tb::TypeIntoItem(kFolderNameField, "Converted"),
              tb::ClickItem(1)},
             [] {
               NoteParts();
               e2e::QuitByMenu();
             });
}

std::string HomeWithConverter(const std::string& name, const std::string& drawing) {
  const std::string home = e2e::NewHome(name);
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::copy_file(from + "sample_convert.so", folder + "/Convert.so");
  std::filesystem::copy_file(from + "._sample_convert.so", folder + "/._Convert.so");
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  std::ofstream(home + "/drawing.drw", std::ios::binary) << drawing;
  return home;
}

std::string StopAlerts(const e2e::RunResult& r) {
  std::string stops;
  for (const std::string& m : r.All("modal")) {
    if (m.rfind("S ", 0) == 0) stops += m + "\n";
  }
  return stops;
}

}  // namespace

class ConvertAddOnProgram : public e2e::ProgramTest {};

TEST_F(ConvertAddOnProgram, TheConverterCommandDrawsTheDrawingIntoThePlanInOneUndoStepAndTheSavedPlanKeepsIt) {
  const std::string home = HomeWithConverter("convert_addon", kDrawing);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(ConvertThenSave, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_GT(r.Int("command"), 0) << "the converter's command is in the add-on menu\n" << r.Describe();
  EXPECT_EQ(StopAlerts(r), "") << r.Describe();
  const std::vector<std::string> lines{"1.000 1.000 6.000 1.000", "1.000 1.000 1.000 4.000"};
  EXPECT_EQ(r.All("converted line"), lines) << r.Describe();
  EXPECT_EQ(r.Int("converted arcs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("converted texts"), 1) << r.Describe();
  EXPECT_GT(r.Int("ink on the lower line"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink on the left line"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink on the arc"), 0) << r.Describe();
  EXPECT_EQ(r.Int("ink under the arc"), 0) << r.Describe();
  // One undo takes the whole conversion back, the redo brings it again.
  EXPECT_EQ(r.Int("undone lines") + r.Int("undone arcs") + r.Int("undone texts"), 0) << r.Describe();
  EXPECT_EQ(r.All("redone line"), lines) << r.Describe();
  ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(home) / "converted.mvp")) << r.Describe();

  e2e::RunOptions again;
  again.home = home;
  const e2e::RunResult opened = Run(OpenSaved, again);
  EXPECT_TRUE(opened.exited && opened.exitStatus == 0) << opened.Describe();
  EXPECT_EQ(opened.All("opened line"), lines) << opened.Describe();
  EXPECT_EQ(opened.Int("opened arcs"), 1) << opened.Describe();
  EXPECT_EQ(opened.Int("opened texts"), 1) << opened.Describe();
}

// A flat mesh of two by two points and a three-point prism: the host builds the mesh's four edges and
// the prism's closed outline, which the 2D pass draws as lines of the plan.
TEST_F(ConvertAddOnProgram, AMeshAndAPrismOfTheDrawingBecomeTheirEdgesInThePlan) {
  const std::string home = HomeWithConverter("convert_addon_mesh",
                                             "MESH 2 2 1 1 0 3 1 0 1 3 0 3 3 0\n"
                                             "PRISM 4 1 6 1 5 3\n");
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(
      [] {
        ConvertThen([] {
          NotePlan("converted");
          Finding("ink on the mesh", e2e::InkIn({1.5, 0.9}, {2.5, 1.1}));
          Finding("ink inside the mesh", e2e::InkIn({1.5, 1.5}, {2.5, 2.5}));
          Finding("ink on the prism", e2e::InkIn({4.4, 0.9}, {5.6, 1.1}));
        });
      },
      options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("no command"), "") << r.Describe();
  EXPECT_EQ(StopAlerts(r), "") << r.Describe();
  // The mesh: its rows, then its columns; the prism: its sides, the last one closing it.
  const std::vector<std::string> lines{"1.000 1.000 3.000 1.000", "1.000 3.000 3.000 3.000", "1.000 1.000 1.000 3.000",
                                       "3.000 1.000 3.000 3.000", "4.000 1.000 6.000 1.000", "6.000 1.000 5.000 3.000",
                                       "5.000 3.000 4.000 1.000"};
  EXPECT_EQ(r.All("converted line"), lines) << r.Describe();
  EXPECT_GT(r.Int("ink on the mesh"), 0) << r.Describe();
  EXPECT_EQ(r.Int("ink inside the mesh"), 0) << "a flat cell is one face, no diagonal\n" << r.Describe();
  EXPECT_GT(r.Int("ink on the prism"), 0) << r.Describe();
}

TEST_F(ConvertAddOnProgram, TheConvertersSecondCommandMakesALibraryPartOfTheBlockAndPlacesItWhereTheDrawingDoes) {
  const std::string home = HomeWithConverter("convert_addon_parts", kBlockDrawing);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(ConvertToParts, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_GT(r.Int("command"), 0) << "the converter's second command is in the add-on menu\n" << r.Describe();
  EXPECT_EQ(StopAlerts(r), "") << r.Describe();
  // The part is loaded from the file written into part_1 of the chosen folder; its 2D symbol holds
  // the block's two lines.
  ASSERT_EQ(r.Int("part found"), 1) << r.Describe();
  const std::filesystem::path file = std::filesystem::path(home) / "Converted.LIB" / "part_1" / r.Get("part file");
  EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file << "\n" << r.Describe();
  EXPECT_EQ(r.Int("part symbol lines"), 2) << r.Describe();
  EXPECT_EQ(r.All("object"), (std::vector<std::string>{"SHELF at 2.000 2.000 angle 0.000",
                                                       "SHELF at 5.000 2.000 angle 1.571"}))
      << r.Describe();
  // The line outside the block is a drafting element; the block's lines are no elements of their own.
  EXPECT_EQ(r.All("parts line"), (std::vector<std::string>{"1.000 1.000 6.000 1.000"})) << r.Describe();
  EXPECT_GT(r.Int("ink on the first shelf"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink on the turned shelf"), 0) << r.Describe();
}

TEST_F(ConvertAddOnProgram, CancellingTheFolderOfThePartsMakesNothingAndTellsNoFailure) {
  const std::string home = HomeWithConverter("convert_addon_cancel", kBlockDrawing);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(
      [] {
        RunCommand(PartsItem(), {tb::ClickItem(2)}, [] {
          NoteParts();
          e2e::QuitByMenu();
        });
      },
      options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("no command"), "") << r.Describe();
  EXPECT_EQ(StopAlerts(r), "") << r.Describe();
  EXPECT_EQ(r.Int("part found"), 0) << r.Describe();
  EXPECT_EQ(r.All("object").size(), 0u) << r.Describe();
  EXPECT_EQ(r.Int("parts lines"), 0) << r.Describe();
}

TEST_F(ConvertAddOnProgram, AFileTheConverterRefusesIsToldAndThePlanStaysEmpty) {
  const std::string home = HomeWithConverter("convert_addon_bad", "LINE 1 1 six 1\n");
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run([] { ConvertThen([] { NotePlan("converted"); }); }, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("no command"), "") << r.Describe();
  const std::string stops = StopAlerts(r);
  EXPECT_NE(stops.find("Text drawing conversion (-5070)"), std::string::npos) << stops << r.Describe();
  EXPECT_EQ(r.Int("converted lines"), 0) << r.Describe();
}

}  // namespace convert_addon_program_test
