// The listing criteria window through the real program: the walls' window is opened from the
// Element Data Windows menu, a descriptor is typed and a component added from its fields, the file
// is saved with File > Save into the library folder, and a second start opens the window again
// showing the saved entry. The fields refuse what they cannot hold: a letter typed into the quantity,
// a pasted text of two lines; the component list's scroll bar follows the components added and
// shows the last one, and the descriptor's bar follows its lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/emulation/run_folder.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/scrap.h"
#include "program/program_rig.h"
#include "support/test_output.h"
#include "windows/crit_win.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace crit_window_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kElemDataItem = 17;
constexpr int16_t kElemDataMenu = 136;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kSaveItem = 6;
constexpr int16_t kWallCritKind = 52;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kPasteItem = 7;

bool ClickItem(int16_t item) {
  tb::WindowPtr w = FindWin(kWallCritKind);
  if (w == nullptr) return false;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  e2e::ClickAt(e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>(r.left + 8)}));
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

void NoteEntry(const std::string& key) {
  tb::WindowPtr w = FindWin(kWallCritKind);
  Finding(key + " open", w != nullptr ? 1 : 0);
  tb::Handle data = w != nullptr ? GetWinData(w) : nullptr;
  if (data == nullptr) return;
  const CritEditRec* rec = reinterpret_cast<const CritEditRec*>(*data);
  Finding(key + " components", rec->count);
  if (rec->count > 0) {
    const ListComponent& c = reinterpret_cast<const ListComponent*>(*rec->components)[0];
    Finding(key + " name", c.name);
    Finding(key + " quantity", c.quantity);
    Finding(key + " unit", c.unit);
    Finding(key + " code", c.propCode);
  }
  std::string desc;
  if (rec->descTE != nullptr && (*rec->descTE)->hText != nullptr) desc.assign(*(*rec->descTE)->hText, static_cast<size_t>((*rec->descTE)->teLength));
  Finding(key + " descriptor", desc);
}

void Edit() {
  Finding("window open", FindWin(kWallCritKind) != nullptr ? 1 : 0);
  if (!ClickItem(34)) return e2e::QuitByMenu();
  e2e::TypeText("Facade");
  ClickItem(10);
  e2e::TypeText("Brick");
  ClickItem(11);
  e2e::TypeText("12.5");
  ClickItem(12);
  e2e::TypeText("m3");
  ClickItem(13);  // pieces
  ClickItem(6);   // Add
  Then([] {
    NoteEntry("edited");
    e2e::ScriptMenuChoice(kFileMenu, kSaveItem);
    Then(e2e::QuitByMenu);
  });
}

void OpenAndEdit() {
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kElemDataItem, kElemDataMenu, 1)) return e2e::QuitByMenu();
  Then(Edit);
}

void OpenAgain() {
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kElemDataItem, kElemDataMenu, 1)) return e2e::QuitByMenu();
  Then([] {
    NoteEntry("again");
    e2e::QuitByMenu();
  });
}

std::string FieldText(int16_t item) {
  tb::WindowPtr w = FindWin(kWallCritKind);
  if (w == nullptr) return "<no window>";
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  char text[256] = {};
  tb::getdialogitemtext(h, text);
  return text;
}

void NoteBar(const std::string& key, tb::ControlHandle bar) {
  Finding(key + " max", bar != nullptr ? tb::GetControlMaximum(bar) : -1);
  Finding(key + " value", bar != nullptr ? tb::GetControlValue(bar) : -1);
}

const CritEditRec* Rec() {
  tb::WindowPtr w = FindWin(kWallCritKind);
  tb::Handle data = w != nullptr ? GetWinData(w) : nullptr;
  return data != nullptr ? reinterpret_cast<const CritEditRec*>(*data) : nullptr;
}

void PastedTwoLines() {
  Finding("unit after a two-line paste", FieldText(12));
  e2e::QuitByMenu();
}

void DescriptorTyped() {
  const CritEditRec* rec = Rec();
  if (rec == nullptr) return e2e::QuitByMenu();
  Finding("descriptor lines", (*rec->descTE)->nLines);
  NoteBar("descriptor bar", rec->descBar);
  // A text of two lines from another program, pasted into the unit field.
  tb::ZeroScrap();
  const char text[] = "two\rlines";
  tb::PutScrap(static_cast<int32_t>(sizeof text - 1), tb::FourCC("TEXT"), text);
  ClickItem(12);
  e2e::TypeText("m");
  if (!e2e::ScriptMenuChoice(kEditMenu, kPasteItem)) return e2e::QuitByMenu();
  Then(PastedTwoLines);
}

void Added(int n) {
  if (n < 8) {
    // Add is dimmed after each add until a field is edited.
    ClickItem(10);
    e2e::TypeText(std::string(1, static_cast<char>('a' + n)));
    ClickItem(6);
    Then([n] { Added(n + 1); });
    return;
  }
  const CritEditRec* rec = Rec();
  if (rec == nullptr) return e2e::QuitByMenu();
  Finding("components", rec->count);
  Finding("selected", rec->selected);
  NoteBar("list bar", rec->listBar);
  ClickItem(34);
  e2e::TypeText("1\r2\r3\r4\r5\r6\r7\r8\r9");
  Then(DescriptorTyped);
}

void QuantityTyped() {
  Finding("quantity", FieldText(11));
  Added(0);
}

void OpenAndType() {
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kElemDataItem, kElemDataMenu, 1)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickItem(11)) return e2e::QuitByMenu();
    e2e::TypeText("1a2");
    Then(QuantityTyped);
  });
}

class CritWindowProgram : public e2e::ProgramTest {};

TEST_F(CritWindowProgram, FieldsRefuseWhatTheyCannotHoldAndTheBarsFollowTheText) {
  const std::string lib = TestOutputPath("crit_window_fields_lib");
  emu::RemoveHostTree(lib);
  ASSERT_EQ(mkdir(lib.c_str(), 0700), 0) << lib;
  e2e::RunOptions options;
  options.libraryFolders = {lib};
  const e2e::RunResult r = Run(OpenAndType, options);
  EXPECT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Get("quantity"), "12") << "the letter is refused\n" << r.Describe();
  ASSERT_EQ(r.Int("components"), 8) << r.Describe();
  EXPECT_EQ(r.Int("selected"), 8) << r.Describe();
  // Eight lines where six fit: the bar reaches line 3 and shows the last one.
  EXPECT_EQ(r.Int("list bar max"), 3) << r.Describe();
  EXPECT_EQ(r.Int("list bar value"), 3) << r.Describe();
  // Nine typed lines and the closing CR: the bar's maximum is the lines less 2, the caret shown.
  EXPECT_GE(r.Int("descriptor lines"), 9) << r.Describe();
  EXPECT_EQ(r.Int("descriptor bar max"), r.Int("descriptor lines") - 2) << r.Describe();
  EXPECT_GT(r.Int("descriptor bar value"), 1) << r.Describe();
  EXPECT_EQ(r.Get("unit after a two-line paste"), "m") << r.Describe();
  emu::RemoveHostTree(lib);
}

TEST_F(CritWindowProgram, AnEditedEntryIsSavedAndShownAgainInASecondStart) {
  const std::string lib = TestOutputPath("crit_window_lib");
  emu::RemoveHostTree(lib);
  ASSERT_EQ(mkdir(lib.c_str(), 0700), 0) << lib;
  e2e::RunOptions options;
  options.libraryFolders = {lib};
  const e2e::RunResult first = Run(OpenAndEdit, options);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("window open"), 1) << first.Describe();
  EXPECT_EQ(first.Int("edited components"), 1) << first.Describe();
  EXPECT_EQ(first.Get("edited name"), "Brick") << first.Describe();
  std::ifstream in(lib + "/Wall Criteria", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(file.find("1,1\r{"), std::string::npos) << file;
  EXPECT_NE(file.find("Brick # 12.5 m3"), std::string::npos) << file;

  e2e::RunOptions again;
  again.home = first.home;
  again.libraryFolders = {lib};
  const e2e::RunResult second = Run(OpenAgain, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  ASSERT_EQ(second.Int("again open"), 1) << second.Describe();
  EXPECT_EQ(second.Int("again components"), 1) << second.Describe();
  EXPECT_EQ(second.Get("again name"), "Brick") << second.Describe();
  EXPECT_EQ(second.Get("again quantity"), "12.5") << second.Describe();
  EXPECT_EQ(second.Get("again unit"), "m3") << second.Describe();
  EXPECT_EQ(second.Int("again code"), 1) << second.Describe();
  EXPECT_EQ(second.Get("again descriptor"), "Facade\r") << second.Describe();
  emu::RemoveHostTree(lib);
}

}  // namespace

}  // namespace crit_window_program_test
