// The plan saved as a QZL 3D script through the real program: four walls and a slab drawn, File >
// Save As with the script kind chosen in the Save dialog's type list and a name typed; the file in the
// kind's folder names the plan in its header, has one wall statement per wall and the slab's prism,
// lines ending in CR LF, and ends with END. Saved so from a section window in front, the script is
// the plan's (not the section's own drawing), and the section window keeps its drawing. A library
// part's script section made from the selection: with one wall selected, its statements written into
// an open file after what the file already held, without END; the placement form only the header and
// the reference to the part's binary data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "primitives/qzl3d_writer.h"
#include "base/file_layer.h"
#include "database/selection.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "database/element_tables.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "platform/toolbox/menus.h"
#include "support/test_output.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace qzl_script_save_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kSaveAsItem = 7;
constexpr int16_t kScriptKind = 28;

std::string TypeRow(int16_t kind) {
  char name[32] = "";
  GetFileKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr);
  char filter[512] = "";
  if (!AddFilterEntry(&kind, 1, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

void NoteScript(const std::string& name = "walls") {
  const char* folder = GetKindFolderPath(kScriptKind);
  if (folder == nullptr) return Finding("no script folder", "");
  std::string host;
  if (!emu::WinPathToHost((std::string(folder) + name + ".qzl").c_str(), &host)) return Finding("no host path", "");
  std::ifstream in(host, std::ios::binary);
  Finding("script", std::string((std::istreambuf_iterator<char>(in)), {}));
}

void SaveAsScript() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  Finding("slabs", e2e::CountLiveElems(kCeilType));
  const std::string row = TypeRow(kScriptKind);
  Finding("row", row);
  tb::AnswerModal(175, {tb::PickComboRow(w32::kCtlTypeList, row), tb::TypeIntoItem(2003, "walls"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(175, 0, [] {
    NoteScript();
    e2e::QuitByMenu();
  });
}

void DrawAndSave() { placed_door_steps::DrawWallsAndASlab(SaveAsScript); }

// The selection's script written into an open file of a scratch folder after a first line, in the
// stream form (binary false) or the placement form; the file's text.
std::string gSectionFolder;

void WriteSection(bool binary, const char* name) {
  int16_t vol = 0, dirRef = 0, ref = 0;
  int32_t dir = 0;
  char cname[32];
  std::snprintf(cname, sizeof cname, "%s", name);
  if (tb::HostPathToDirID(gSectionFolder, &vol, &dir) != tb::noErr || NewDirRef(vol, dir, &dirRef) != 0 ||
      CreateFileRef(dirRef, cname, tb::FourCC("TEXT"), tb::FourCC("MVDX"), &ref) != 0 || OpenFileRef(ref, 2) != 0)
    return Finding(std::string(name) + " not opened", "");
  const char first[] = "! the part's own first line\r\n";
  WriteFileRef(ref, static_cast<int32_t>(sizeof first - 1), first);
  Finding(std::string(name) + " result", Write3DScript(binary, true, "Part", ref));
  Finding(std::string(name) + " still open", GetFileRefErr(ref, false) == 0 ? 1 : 0);
  CloseFileRef(ref);
  FreeFileRef(&ref);
  FreeDirRef(dirRef);
  std::ifstream in(gSectionFolder + "/" + name, std::ios::binary);
  Finding(std::string(name) + " text", std::string((std::istreambuf_iterator<char>(in)), {}));
}

void SelectOneWallAndWriteSections() {
  constexpr int16_t kArrowTool = 1;
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan({3, 0})) return e2e::QuitByMenu();
    Then([] {
      Finding("selected", CountSelEntries(nullptr));
      WriteSection(false, "stream.qzl");
      WriteSection(true, "placed.qzl");
      e2e::QuitByMenu();
    });
  });
}

// The section window: a marker drawn across the plan with the section tool, its Window menu entry
// chosen; File > Save As with the section window in front writes the script.
constexpr int16_t kSectionTool = 25, kSectionWin = 22;

const WinMenuEntry* SectionEntry() {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e != nullptr && e->kind == kSectionWin && e->ref != 0 && e->item > 0) return e;
  }
  return nullptr;
}

// The section window's virtual symbols standing for the plan's walls, and its ink.
void NoteSection(const std::string& key) {
  tb::WindowPtr w = CurWin();
  Finding(key + " front kind", w != nullptr ? GetWinKind(w) : 0);
  if (w == nullptr || GetWinKind(w) != kSectionWin) return;
  Finding(key + " symbols", e2e::CountLiveElems(kVirtSyType));
  Finding(key + " ink", e2e::PixelsUnlikeBackground(w, GetWinDrawRect(w, kSectionWin)));
}

void ChooseUntilInFront(int tries);
std::function<void()> gAfterChoice;

void SaveSectionAsScript() {
  NoteSection("before");
  const std::string row = TypeRow(kScriptKind);
  tb::AnswerModal(175, {tb::PickComboRow(w32::kCtlTypeList, row), tb::TypeIntoItem(2003, "section"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(175, 0, [] {
    NoteScript("section");
    // The conversion's report may have come forward: the section window is brought back to the front.
    gAfterChoice = [] {
      NoteSection("after");
      e2e::QuitByMenu();
    };
    ChooseUntilInFront(2);
  });
}

// The section's entry chosen: in the Window menu itself or in the submenu one of its items carries.
bool ChooseSectionEntry() {
  const WinMenuEntry* e = SectionEntry();
  if (e == nullptr) return false;
  if (e->menuId == kWindowMenuId) return e2e::ScriptMenuChoice(kWindowMenuId, e->item);
  constexpr int16_t kHierCmd = 0x1B;
  tb::MenuHandle menu = tb::GetMenuHandle(kWindowMenuId);
  for (int16_t item = 1; menu != nullptr && item <= tb::CountMItems(menu); ++item) {
    int16_t cmd = 0, mark = 0;
    tb::GetItemCmd(menu, item, &cmd);
    tb::GetItemMark(menu, item, &mark);
    if (cmd == kHierCmd && mark == e->menuId) return e2e::ScriptSubmenuChoice(kWindowMenuId, item, e->menuId, e->item);
  }
  return false;
}

// The entry chosen; a rebuild's report window may come to the front afterwards, so the entry is
// chosen again (a few times at most) until the section window is in front.
void ChooseUntilInFront(int tries) {
  if (!ChooseSectionEntry()) {
    Finding("no section item", "");
    return e2e::QuitByMenu();
  }
  Then([tries] {
    e2e::AfterUpdates([tries] {
      if (tries > 0 && (CurWin() == nullptr || GetWinKind(CurWin()) != kSectionWin)) return ChooseUntilInFront(tries - 1);
      gAfterChoice();
    });
  });
}

void OpenSection() {
  Finding("markers", e2e::CountLiveElems(kCutPlaneType));
  gAfterChoice = SaveSectionAsScript;
  ChooseUntilInFront(2);
}

void DrawMarkerAndSave() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  if (!e2e::ClickTool(kSectionTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord c : {Coord{-1, 2}, Coord{5, 2}, Coord{5, 5}, Coord{5, 5}, Coord{2, 4}}) {
      if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then(OpenSection);
  });
}

std::vector<std::string> CrLfLines(const std::string& s, bool* bareLineFeed) {
  std::vector<std::string> lines;
  *bareLineFeed = false;
  size_t at = 0;
  while (at < s.size()) {
    const size_t e = s.find("\r\n", at);
    const std::string line = s.substr(at, e == std::string::npos ? std::string::npos : e - at);
    if (line.find('\n') != std::string::npos || e == std::string::npos) *bareLineFeed = true;
    lines.push_back(line);
    if (e == std::string::npos) break;
    at = e + 2;
  }
  return lines;
}

size_t Starting(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

class QZLScriptSaveProgram : public e2e::ProgramTest {};

TEST_F(QZLScriptSaveProgram, APlanSavedAsAScriptHasAStatementPerElementAndEndsWithEnd) {
  const e2e::RunResult r = Run(DrawAndSave);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  ASSERT_FALSE(r.Get("row").empty()) << r.Describe();
  ASSERT_TRUE(r.Has("script")) << r.Describe();
  bool bareLineFeed = false;
  const std::vector<std::string> lines = CrLfLines(r.Get("script"), &bareLineFeed);
  ASSERT_GE(lines.size(), 10u) << r.Get("script");
  EXPECT_FALSE(bareLineFeed) << "every line ends in CR LF";
  EXPECT_EQ(lines.front().rfind("! Document name: ", 0), 0u) << lines.front();
  EXPECT_EQ(Starting(lines, "cWALL_  "), 4u) << r.Get("script");
  EXPECT_EQ(Starting(lines, "cPRISM_ "), 1u) << "the slab, as the conversion sends it\n" << r.Get("script");
  EXPECT_EQ(lines.back(), "END") << r.Get("script");
  // The slab's point count and its points follow, each point with its edge status, the last one
  // without the list's comma.
  size_t slab = 0;
  while (slab < lines.size() && lines[slab].rfind("cPRISM_", 0) != 0) ++slab;
  ASSERT_LT(slab + 2, lines.size());
  const int points = std::atoi(lines[slab + 1].c_str());
  ASSERT_GE(points, 4) << lines[slab + 1];
  ASSERT_LT(slab + 1 + points, lines.size());
  for (int i = 1; i <= points; ++i) {
    const std::string& p = lines[slab + 1 + i];
    EXPECT_EQ(p.back() == ',', i < points) << p;
  }
}

TEST_F(QZLScriptSaveProgram, APartsScriptSectionHoldsTheSelectionAfterWhatTheFileHeld) {
  gSectionFolder = TestOutputPath("qzl_section_files");
  emu::RemoveHostTree(gSectionFolder);
  ASSERT_TRUE(std::filesystem::create_directories(gSectionFolder));
  const e2e::RunResult r = Run([] { placed_door_steps::DrawWallsAndASlab(SelectOneWallAndWriteSections); });
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 1) << r.Describe();
  ASSERT_EQ(r.Int("stream.qzl result"), 0) << r.Describe();
  EXPECT_EQ(r.Int("stream.qzl still open"), 1);
  bool bareLineFeed = false;
  const std::vector<std::string> stream = CrLfLines(r.Get("stream.qzl text"), &bareLineFeed);
  ASSERT_GE(stream.size(), 3u) << r.Get("stream.qzl text");
  EXPECT_FALSE(bareLineFeed);
  EXPECT_EQ(stream[0], "! the part's own first line");
  EXPECT_EQ(stream[1], "! Document name: Part") << "the header follows what the file held";
  EXPECT_EQ(Starting(stream, "cWALL_  "), 1u) << "the selected wall alone\n" << r.Get("stream.qzl text");
  EXPECT_EQ(Starting(stream, "cPRISM_ "), 0u) << r.Get("stream.qzl text");
  for (const std::string& l : stream) EXPECT_NE(l, "END") << "a section's script has no END";

  ASSERT_EQ(r.Int("placed.qzl result"), 0) << r.Describe();
  const std::vector<std::string> placed = CrLfLines(r.Get("placed.qzl text"), &bareLineFeed);
  ASSERT_GE(placed.size(), 3u) << r.Get("placed.qzl text");
  EXPECT_EQ(placed[1], "! Document name: Part");
  EXPECT_EQ(Starting(placed, "cWALL_"), 0u) << r.Get("placed.qzl text");
  EXPECT_EQ(Starting(placed, "BINARY"), 1u) << "the reference to the binary data\n" << r.Get("placed.qzl text");
}

TEST_F(QZLScriptSaveProgram, SavedFromASectionWindowTheScriptIsThePlans) {
  const e2e::RunResult r = Run([] { placed_door_steps::DrawWallsAndASlab(DrawMarkerAndSave); });
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("markers"), 1) << r.Describe();
  ASSERT_EQ(r.Int("before front kind"), kSectionWin) << r.Describe();
  ASSERT_GT(r.Int("before symbols"), 0) << r.Describe();
  ASSERT_TRUE(r.Has("script")) << r.Describe();
  bool bareLineFeed = false;
  const std::vector<std::string> lines = CrLfLines(r.Get("script"), &bareLineFeed);
  ASSERT_GE(lines.size(), 10u) << r.Get("script");
  EXPECT_FALSE(bareLineFeed);
  EXPECT_EQ(lines.front().rfind("! Document name: ", 0), 0u) << lines.front();
  EXPECT_EQ(Starting(lines, "cWALL_  "), 4u) << "the plan's walls\n" << r.Get("script");
  EXPECT_EQ(Starting(lines, "cPRISM_ "), 1u) << r.Get("script");
  EXPECT_EQ(lines.back(), "END");
  // Brought to the front again, the section window shows its own drawing as before.
  EXPECT_EQ(r.Int("after front kind"), kSectionWin) << r.Describe();
  EXPECT_EQ(r.Int("after symbols"), r.Int("before symbols")) << r.Describe();
  EXPECT_EQ(r.Int("after ink"), r.Int("before ink")) << r.Describe();
}

}  // namespace

}  // namespace qzl_script_save_program_test
