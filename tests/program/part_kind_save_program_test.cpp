// The 3D window's File > Save As of a library part kind through the real program: one wall, the 3D
// window given the standard parallel projection, the type "Object" of the Save dialog's list. Dialog
// 408 comes up with the scope item that the view's projection gives chosen and the other two dimmed;
// OK writes the part file, which the library's part reader opens with its 3D script; Cancel writes
// nothing. In the view the window starts with the object kind is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/file_layer.h"
#include "dialogs/dialog_items.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/file_dialogs.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/win32/file_dialogs.h"
#include "program/program_rig.h"

namespace part_kind_save_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129, kSaveAsItem = 7;
constexpr int16_t kSaveDlg = 175, kNameItem = 2003;
constexpr int16_t kObjectKind = 22;
constexpr int16_t kPlanSelDlg = 408;

// The item that ends dialog 408 in the run (the test sets it before the run starts).
int16_t gAnswer = 1;
// Whether the run first gives the 3D window the standard parallel projection (kind 3), of which an
// object can be made; the view the window starts with allows none.
bool gStandardView = true;
constexpr int16_t k3DMenu = 132, kProjectionItem = 1;
constexpr int16_t kParallelDlg = 30300, kProjectionPopup = 13, kStdPopupEntry = 2;
constexpr int16_t kNoObjectMsg = 163;

std::string TypeRow(int16_t kind) {
  char name[32] = "";
  GetFileKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr);
  char filter[512] = "";
  if (!AddFilterEntry(&kind, 1, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

void SaveAsObject() {
  const std::string row = TypeRow(kObjectKind);
  Finding("row", row);
  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(w32::kCtlTypeList, row), tb::TypeIntoItem(kNameItem, "wallpart"),
                             tb::ClickItem(1)});
  if (!gStandardView) tb::AnswerModal(kNoObjectMsg, {tb::ClickItem(1)});
  // Dialog 408 as it comes up: which scope items are on and dimmed, then the test's answer.
  e2e::WhenModalInFront(kPlanSelDlg, [] {
    for (int16_t item = 3; item <= 5; ++item) {
      Finding("scope " + std::to_string(item), std::to_string(GetDItemValue(item) > 0.5 ? 1 : 0) +
                                                   (IsDItemGrayed(item) ? " dimmed" : " live"));
    }
    e2e::ClickModalItem(gAnswer);
  });
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) {
    Finding("no save as item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kSaveDlg, 0, [] {
    e2e::AfterDialogs([] {
      const char* folder = GetKindFolderPath(kObjectKind);
      std::string host;
      if (folder != nullptr && emu::WinPathToHost(folder, &host)) Finding("folder", host);
      e2e::QuitByMenu();
    });
  });
}

void DrawWallThenSave() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::Open3DWindowInFront([] {
              e2e::Pause(2);
              if (!gStandardView) return Then(SaveAsObject);
              tb::AnswerModal(kParallelDlg, {tb::PickPopupEntry(kProjectionPopup, kStdPopupEntry), tb::ClickItem(1)});
              if (!e2e::ScriptMenuChoice(k3DMenu, kProjectionItem)) Finding("no projection item", "");
              e2e::AfterModal(kParallelDlg, 0, [] { e2e::AfterUpdates([] { Then(SaveAsObject); }); });
            })) {
          Finding("no 3D window", "");
          e2e::QuitByMenu();
        }
      });
    });
  });
}

// The object files of the folder whose names begin with "wallpart".
std::vector<std::filesystem::path> SavedParts(const std::string& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    if (e.path().filename().string().rfind("wallpart", 0) == 0 && e.path().extension() == ".mpo") {
      found.push_back(e.path());
    }
  }
  return found;
}

}  // namespace

class PartKindSaveProgram : public e2e::ProgramTest {};

TEST_F(PartKindSaveProgram, TheObjectKindAsksDialog408AndOkWritesThePartCancelNothing) {
  for (const int16_t answer : {1, 2}) {
    SCOPED_TRACE(answer == 1 ? "OK" : "Cancel");
    gAnswer = answer;
    gStandardView = true;
    const e2e::RunResult r = Run(DrawWallThenSave);
    gAnswer = 1;
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_FALSE(r.Get("row").empty()) << r.Describe();
    // The standard projection is one of the kinds 1-3 and 9: the scope is item 3 (the 3D model), 4
    // and 5 dimmed.
    EXPECT_EQ(r.Get("scope 3"), "1 live") << r.Describe();
    EXPECT_EQ(r.Get("scope 4"), "0 dimmed") << r.Describe();
    EXPECT_EQ(r.Get("scope 5"), "0 dimmed") << r.Describe();
    ASSERT_TRUE(r.Has("folder")) << r.Describe();
    const std::vector<std::filesystem::path> parts = SavedParts(r.Get("folder"));
    if (answer == 2) {
      EXPECT_TRUE(parts.empty()) << r.Describe();
      continue;
    }
    ASSERT_EQ(parts.size(), 1u) << r.Describe();
    EXPECT_GT(std::filesystem::file_size(parts[0]), 0u);
  }
}

// The view the 3D window starts with (a parallel projection of none of the kinds 1-3 and 9) makes
// no object: choosing the kind shows message 163, dialog 408 never comes and no part is written.
TEST_F(PartKindSaveProgram, TheObjectKindIsRefusedInAViewItCannotBeMadeOf) {
  gStandardView = false;
  const e2e::RunResult r = Run(DrawWallThenSave);
  gStandardView = true;
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  int refusals = 0, optionDialogs = 0;
  for (const std::string& m : r.All("modal")) {
    refusals += e2e::ModalIs(m, 'D', kNoObjectMsg) ? 1 : 0;
    optionDialogs += e2e::ModalIs(m, 'D', kPlanSelDlg) ? 1 : 0;
  }
  EXPECT_EQ(refusals, 1) << r.Describe();
  EXPECT_EQ(optionDialogs, 0) << r.Describe();
  ASSERT_TRUE(r.Has("folder")) << r.Describe();
  EXPECT_TRUE(SavedParts(r.Get("folder")).empty()) << r.Describe();
}

}  // namespace part_kind_save_program_test
