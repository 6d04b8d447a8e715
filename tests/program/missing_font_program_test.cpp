// A plan whose text uses a font this machine lacks, through the real program: a first start places a
// text and saves the plan; its font table is then made to name a font no machine here has (as a
// plan from another machine would); a second start opens it, shows the text drawn with a stand-in
// font, and saves it again under another name. The saved plan still names the missing font, so the
// text gets its own font back on the machine that has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"

namespace missing_font_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129;
constexpr int16_t kOpenItem = 2, kSaveAsItem = 7;
constexpr int16_t kOpenDialog = 172, kOpenFileList = 1120;
constexpr int16_t kSaveAsDialog = 175, kSaveAsName = 2003;
constexpr int16_t kOptionsMenu = 131, kSettingsItem = 22;
constexpr int16_t kWordDlg = 1960, kWordFontItem = 59;
constexpr uint8_t kKeypadEnter = 3;
// The text's font, and the name it is renamed to in the saved plan (a name of the same length).
const std::string kOwnFont = "DejaVu Serif";
const std::string kMissingFont = "Gone Serif X";

void WhenTrue(std::function<bool()> pred, std::function<void()> fn, int polls = 500) {
  Then([pred, fn, polls] {
    if (!pred() && polls > 0) return WhenTrue(pred, fn, polls - 1);
    fn();
  });
}

void SaveAsAndQuit(const char* name) {
  tb::AnswerModal(kSaveAsDialog, {tb::TypeIntoItem(kSaveAsName, name), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(kSaveAsDialog, 0, [] { e2e::QuitByMenu(); });
}

// The text tool, its settings (Options > Settings) set to the font, a click at (2, 2), "Hall", the
// keypad's Enter; then File > Save As "fonts".
void PlaceTextAndSave() {
  if (!e2e::ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([] {
    tb::AnswerModal(kWordDlg, {tb::PickPopupEntryNamed(kWordFontItem, kOwnFont), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
    e2e::AfterModal(kWordDlg, 0, [] {
      if (!e2e::ClickPlan({2, 2})) return e2e::QuitByMenu();
      Then([] {
        e2e::TypeText("Hall");
        Then([] {
          e2e::PressKey(kKeypadEnter);
          e2e::AfterUpdates([] {
            Finding("placed texts", e2e::CountLiveElems(kWordType));
            const int32_t ind = e2e::FirstLiveElem(kWordType);
            if (ind != 0) {
              Word w;
              std::memcpy(&w, GetElemRec(kWordType, ind), sizeof w);
              Finding("placed font", w.font);
            }
            Finding("placed ink", e2e::InkIn({2, 1.2}, {4.5, 2.05}));
            SaveAsAndQuit("fonts");
          });
        });
      });
    });
  });
}

// File > Open of "fonts.mvp"; the text's ink once it is open; File > Save As "resaved".
void OpenAndSaveAgain() {
  tb::AnswerModal(kOpenDialog, {tb::ClickListRow(kOpenFileList, "fonts.mvp"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  WhenTrue([] { return e2e::CountLiveElems(kWordType) == 1; }, [] {
    e2e::AfterUpdates([] {
      Finding("opened texts", e2e::CountLiveElems(kWordType));
      Finding("opened ink", e2e::InkIn({2, 1.2}, {4.5, 2.05}));
      SaveAsAndQuit("resaved");
    });
  });
}

std::string FindFile(const std::string& folder, const std::string& name) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().filename() == name) return it->path().string();
  }
  return {};
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t CountOf(const std::string& bytes, const std::string& what) {
  size_t n = 0;
  for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
  return n;
}

class MissingFontProgram : public e2e::ProgramTest {};

TEST_F(MissingFontProgram, APlanTextInAMissingFontIsDrawnAndKeepsItsFontNameWhenSavedAgain) {
  const e2e::RunResult first = Run(PlaceTextAndSave);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("placed texts"), 1) << first.Describe();
  ASSERT_GT(first.Int("placed font"), 0) << "a font of this machine\n" << first.Describe();
  const int64_t placedInk = first.Int("placed ink");
  ASSERT_GT(placedInk, 0) << first.Describe();

  // The plan as a machine whose font has another name wrote it.
  const std::string saved = FindFile(first.home, "fonts.mvp");
  ASSERT_FALSE(saved.empty()) << "no saved plan under " << first.home;
  std::string bytes = ReadAll(saved);
  ASSERT_GE(CountOf(bytes, kOwnFont + '\0'), 1u) << "the font table names the text's font";
  for (size_t at = bytes.find(kOwnFont); at != std::string::npos; at = bytes.find(kOwnFont, at + 1)) {
    bytes.replace(at, kOwnFont.size(), kMissingFont);
  }
  {
    std::ofstream out(saved, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(OpenAndSaveAgain, again);
  ASSERT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_FALSE(second.Has("no open item")) << second.Describe();
  ASSERT_EQ(second.Int("opened texts"), 1) << second.Describe();
  // Drawn with the stand-in font: ink where the text was, about as much as before.
  const int64_t openedInk = second.Int("opened ink");
  EXPECT_GT(openedInk, placedInk / 2) << second.Describe();
  EXPECT_LT(openedInk, placedInk * 2) << second.Describe();

  const std::string resaved = FindFile(first.home, "resaved.mvp");
  ASSERT_FALSE(resaved.empty()) << second.Describe();
  const std::string again_bytes = ReadAll(resaved);
  EXPECT_GE(CountOf(again_bytes, kMissingFont + '\0'), 1u) << "the text's font keeps its stored name";
}

}  // namespace

}  // namespace missing_font_program_test
