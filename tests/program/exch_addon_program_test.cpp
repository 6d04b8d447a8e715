// A text drawing opened with File > Open through the real program and an exchange add-on of its own
// kind (the sample drawing reader, installed in the user's add-on folder): the Open dialog with the
// add-on's kind, then the folder dialog that asks where the drawing's blocks go. The new plan window
// holds the drawing's lines and text, and the block placed twice as two objects of the part written
// into part_1 of the chosen folder. A file the add-on refuses is told in a stop alert and leaves the
// plan as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "addons/addon_manager.h"
#include "base/file_layer.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/folder_browser.h"
#include "program/program_rig.h"
#include "windows/window_list.h"

namespace exch_addon_program_test {

namespace {

using e2e::Finding;

constexpr int16_t kFileMenu = 129, kOpenItem = 2;
constexpr int16_t kOpenDialog = 172;
constexpr int16_t kTextAlert = 697;

// Three lines, a text and the block SHELF (two lines) placed twice, the second turned by 90 degrees.
const char* const kDrawing =
    "LINE 1 1 6 1\n"
    "LINE 1 4 6 4\n"
    "LINE 1 1 1 4\n"
    "TEXT 2 5 HELLO\n"
    "BLOCK SHELF\n"
    "LINE 0 0 1 0\n"
    "LINE 1 0 1 0.2\n"
    "END\n"
    "PLACE SHELF 2 2 0\n"
    "PLACE SHELF 5 2 90\n";

// The kind code the program gave the sample reader, found by its name among the Open dialog's kinds.
int16_t ReaderKind() {
  int16_t count = 0;
  const int16_t* kinds = GetAddOnList(4, &count);
  for (int16_t i = 0; kinds != nullptr && i < count; ++i) {
    char name[64] = "";
    if (GetAddOnKindInfo(kinds[i], name, nullptr, nullptr, nullptr, nullptr) && std::strcmp(name, "Text drawing") == 0)
      return kinds[i];
  }
  return 0;
}

std::string TypeRow(int16_t kind) {
  char name[32] = "";
  GetFileKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr);
  char filter[512] = "";
  if (!AddFilterEntry(&kind, 1, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

// The characters of the live texts, each followed by "|".
std::string LiveTexts() {
  std::string all;
  const int32_t n = GetElemCount(kWordType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    const auto* w = reinterpret_cast<const Word*>(GetElemRec(kWordType, i));
    if (w == nullptr || w->head.state <= 0) continue;
    const char* c = GetTextMemoStr(w->text);
    const int32_t len = GetTextMemoLength(w->text);
    if (c != nullptr && len > 0) all.append(c, static_cast<size_t>(len));
    all += "|";
  }
  return all;
}

void NotePlan() {
  tb::Str255 title{};
  tb::GetWTitle(FindWin(20), title);
  Finding("title", std::string(reinterpret_cast<const char*>(title + 1), title[0]));
  Finding("lines", e2e::CountLiveElems(kLineType));
  Finding("texts", LiveTexts());
  Finding("objects", e2e::CountLiveElems(kSymbType));
  const int32_t nLines = GetElemCount(kLineType, nullptr, false);
  for (int32_t i = 1; i <= nLines; ++i) {
    Line l;
    std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
    if (l.head.state <= 0) continue;
    char t[160];
    std::snprintf(t, sizeof t, "%.3f %.3f %.3f %.3f", l.beg.x + 0.0, l.beg.y + 0.0, l.end.x + 0.0, l.end.y + 0.0);
    Finding("line", t);
  }
  const int32_t nSymb = GetElemCount(kSymbType, nullptr, false);
  for (int32_t i = 1; i <= nSymb; ++i) {
    Symb s;
    std::memcpy(&s, GetElemRec(kSymbType, i), sizeof s);
    if (s.head.state <= 0) continue;
    LoadedLibPartInfo info{};
    GetLoadedLibPart(s.libInd, &info);
    char t[256];
    std::snprintf(t, sizeof t, "%s at %.3f %.3f angle %.3f size %.3f", info.title, s.pos.x + 0.0, s.pos.y + 0.0,
                  s.angle + 0.0, s.sizeX + 0.0);
    Finding("object", t);
    Finding("part file", info.fileName);
  }
  // What the screen shows: the lower line, the first shelf's line, the turned shelf's line, and
  // nothing in the empty middle.
  Finding("ink on the lower line", e2e::InkIn({2.0, 0.9}, {5.0, 1.1}));
  Finding("ink on the first shelf", e2e::InkIn({2.2, 1.95}, {2.8, 2.05}));
  Finding("ink on the turned shelf", e2e::InkIn({4.95, 2.2}, {5.05, 2.8}));
  Finding("ink between", e2e::InkIn({3.2, 2.4}, {4.5, 3.6}));
}

// File > Open of drawing.drw in the reader's kind; the blocks' folder a new library folder in the HOME.
void OpenDrawing() {
  const int16_t kind = ReaderKind();
  Finding("reader kind", kind);
  tb::AnswerModal(kOpenDialog, {tb::PickComboRow(w32::kCtlTypeList, TypeRow(kind)),
                                tb::TypeIntoItem(w32::kCtlNameField, "drawing.drw"), tb::ClickItem(1)});
  std::string home = emu::HostPathToWin(e2e::HomeFile(""));
  if (!home.empty() && home.back() == '\\') home.pop_back();
  tb::AnswerModal(kLibFolderPanel, {tb::TypeIntoItem(w32::kBrowseAddress, home), tb::TypeIntoItem(kFolderNameField, "Imported"),
                                    tb::ClickItem(1)});
  e2e::WhenModalInFront(kTextAlert, [] { e2e::ClickModalItem(1); });
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  e2e::AfterModal(kOpenDialog, 0, [] {
    e2e::AfterDialogs([] {
      e2e::AfterUpdates([] {
        NotePlan();
        e2e::QuitByMenu();
      });
    });
  });
}

// The sample reader installed in the user's add-on folder of a new HOME, with the drawing beside.
std::string HomeWithReader(const std::string& name, const std::string& drawing) {
  const std::string home = e2e::NewHome(name);
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::copy_file(from + "sample_drawing.so", folder + "/Drawing.so");
  std::filesystem::copy_file(from + "._sample_drawing.so", folder + "/._Drawing.so");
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

class ExchAddOnProgram : public e2e::ProgramTest {};

TEST_F(ExchAddOnProgram, ATextDrawingOpensAsANewPlanWithItsBlockPlacedTwiceAsObjectsOfOnePart) {
  const std::string home = HomeWithReader("exch_addon", kDrawing);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(OpenDrawing, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_GT(r.Int("reader kind"), 0) << "the reader is offered by File > Open\n" << r.Describe();
  EXPECT_EQ(StopAlerts(r), "") << r.Describe();
  EXPECT_EQ(r.Get("title").rfind("drawing", 0), 0u) << r.Describe();
  EXPECT_EQ(r.All("line"), (std::vector<std::string>{"1.000 1.000 6.000 1.000", "1.000 4.000 6.000 4.000",
                                                     "1.000 1.000 1.000 4.000"}))
      << r.Describe();
  EXPECT_EQ(r.Get("texts"), "HELLO|") << r.Describe();
  EXPECT_EQ(r.All("object"), (std::vector<std::string>{"SHELF at 2.000 2.000 angle 0.000 size 1.000",
                                                       "SHELF at 5.000 2.000 angle 1.571 size 1.000"}))
      << r.Describe();
  // One part, written into part_1 of the chosen folder.
  const std::vector<std::string> files = r.All("part file");
  ASSERT_EQ(files.size(), 2u) << r.Describe();
  EXPECT_EQ(files[0], files[1]) << r.Describe();
  const std::filesystem::path file = std::filesystem::path(home) / "Imported.LIB" / "part_1" / files[0];
  EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file << "\n" << r.Describe();
  EXPECT_GT(r.Int("ink on the lower line"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink on the first shelf"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink on the turned shelf"), 0) << r.Describe();
  EXPECT_EQ(r.Int("ink between"), 0) << r.Describe();
}

TEST_F(ExchAddOnProgram, TheExchangeTableRefusesBadArgumentsAndDrawsFromItsPointList) {
  const std::string home = HomeWithReader("exch_addon_probe", std::string(kDrawing) + "PROBE\n");
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(OpenDrawing, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  // In order: a line without a point list, the list opened, two points, the line between them,
  // index 0, index past the list, the same with nothing asked, the list closed, parameter texts
  // running off their bytes, a line through a point that is no number, a circle too small, stored
  // data of length -1 (removed).
  EXPECT_EQ(r.Get("texts"), "HELLO|probe -1111 0 0 0 0 -1111 -1111 0 0 -1111 0 0 -36|") << r.Describe();
  // The drawing's three lines and the one from the point list, moved by its transformation; the
  // refused place made no object.
  const std::vector<std::string> lines = r.All("line");
  ASSERT_EQ(lines.size(), 4u) << r.Describe();
  EXPECT_EQ(lines[3], "10.000 0.000 12.000 0.000") << r.Describe();
  EXPECT_EQ(r.All("object").size(), 2u) << r.Describe();
}

TEST_F(ExchAddOnProgram, AFileTheAddOnRefusesIsToldAndTheOpenPlanStays) {
  // Damaged files: a number that is not one, a block placed but never defined, a block left open.
  const char* const damaged[] = {"LINE 1 1 six 1\n", "LINE 1 1 6 1\nPLACE SHELF 2 2 0\n", "BLOCK SHELF\nLINE 0 0 1 0\n"};
  for (const char* drawing : damaged) {
    SCOPED_TRACE(drawing);
    const std::string home = HomeWithReader("exch_addon_damaged", drawing);
    e2e::RunOptions options;
    options.home = home;
    const e2e::RunResult r = Run(
        [] {
          const int16_t kind = ReaderKind();
          tb::AnswerModal(kOpenDialog, {tb::PickComboRow(w32::kCtlTypeList, TypeRow(kind)),
                                        tb::TypeIntoItem(w32::kCtlNameField, "drawing.drw"), tb::ClickItem(1)});
          e2e::WhenModalInFront(kTextAlert, [] { e2e::ClickModalItem(1); });
          if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
          e2e::AfterModal(kOpenDialog, 0, [] {
            e2e::AfterDialogs([] {
              e2e::AfterUpdates([] {
                NotePlan();
                e2e::QuitByMenu();
              });
            });
          });
        },
        options);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    // Told once, by the add-on log's stop alert with the add-on's code (a second alert of the
    // drawing import, which also called the reading a writing, came after it before).
    const std::string stops = StopAlerts(r);
    EXPECT_EQ(std::count(stops.begin(), stops.end(), '\n'), 1) << stops << r.Describe();
    EXPECT_NE(stops.find("Reading failed: Text drawing (-5070)"), std::string::npos) << stops << r.Describe();
    EXPECT_EQ(r.Get("title").find("drawing"), std::string::npos) << "the plan is not replaced\n" << r.Describe();
    EXPECT_EQ(r.Int("lines"), 0) << r.Describe();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home) / "Imported.LIB")) << r.Describe();
  }
}

}  // namespace exch_addon_program_test
