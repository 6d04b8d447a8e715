// The plan saved as a QZL 3D script through the real program: four walls and a slab drawn, File >
// Save As with the script kind chosen in the Save dialog's type list and a name typed; the file in the
// kind's folder names the plan in its header, has one wall statement per wall and the slab's prism,
// lines ending in CR LF, and ends with END.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "database/element_tables.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"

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

void NoteScript() {
  const char* folder = GetKindFolderPath(kScriptKind);
  if (folder == nullptr) return Finding("no script folder", "");
  std::string host;
  if (!emu::WinPathToHost((std::string(folder) + "walls.qzl").c_str(), &host)) return Finding("no host path", "");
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

}  // namespace

}  // namespace qzl_script_save_program_test
