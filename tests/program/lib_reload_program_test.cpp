// File > Reload Libraries through the real program: a door placed from the test library keeps its
// part by title when the library is loaded again; when the door part's file is gone the report of
// missing items names it once, and once the file is back a further reload binds the door to it
// again and it draws from its file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "program/program_rig.h"
#include "settings/lib_default_recs.h"
#include "windows/window_list.h"

namespace lib_reload_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kDoorTool = 6;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kReloadItem = 12;
constexpr int16_t kMissingAlert = 837;

std::string gLibrary;  // the copy of the test library the run uses

// The door's part as "title" or "title/missing", and the text of the missing-items window.
void NoteDoor(const std::string& key) {
  const int32_t ind = e2e::FirstLiveElem(kDoorType);
  Finding(key + " doors", e2e::CountLiveElems(kDoorType));
  if (ind > 0) {
    Door d;
    std::memcpy(&d, GetElemRec(kDoorType, ind), sizeof d);
    LoadedLibPartInfo info{};
    const bool known = GetLoadedLibPart(d.libInd, &info);
    Finding(key + " door part", std::string(known ? info.title : "") +
                                    ((GetLibPartFlags(d.libInd) & kLibPartMissing) != 0 ? "/missing" : ""));
  }
  Finding(key + " report", e2e::MissingReportText());
}

// File > Reload Libraries with the folder list confirmed as it is; then next, after the missing-items
// alert when one is expected (its nth showing).
void Reload(void (*next)(), int missingAlert) {
  static void (*gNext)() = nullptr;
  static int gAlert = -1;
  gNext = next;
  gAlert = missingAlert;
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  tb::AnswerModal(kMissingAlert, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) {
    Finding("no reload item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kLibListPanel, missingAlert < 0 ? 1 : 0, [] {
    if (gAlert < 0) return Then([] { gNext(); });
    e2e::AfterModal(kMissingAlert, gAlert, [] { Then([] { gNext(); }); });
  });
}

void RestoredAndReloaded() {
  NoteDoor("restored");
  e2e::NoteModals();
  e2e::QuitByMenu();
}

void GoneAndReloaded() {
  NoteDoor("gone");
  // The file back under its name, and the library loaded again.
  std::rename((gLibrary + "/Test Door.old").c_str(), (gLibrary + "/Test Door.mpd").c_str());
  Reload(RestoredAndReloaded, -1);
}

// A wall from (0, 0) to (5, 0) and a door in it at (2.5, 0); its part file then renamed.
void PlaceDoorAndLoseItsFile() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    NoteDoor("placed");
    std::rename((gLibrary + "/Test Door.mpd").c_str(), (gLibrary + "/Test Door.old").c_str());
    Reload(GoneAndReloaded, 0);
  });
}

class LibReloadProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    gLibrary = e2e::CopyTestLibrary("mxreload");
    ASSERT_FALSE(gLibrary.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(gLibrary);
    e2e::ProgramTest::TearDown();
  }
};

size_t Occurrences(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST_F(LibReloadProgram, AMissingDoorPartIsReportedOnceAndBoundAgainWhenItsFileIsBack) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(PlaceDoorAndLoseItsFile, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("placed doors"), 1) << r.Describe();
  EXPECT_EQ(r.Get("placed door part"), "Test Door") << r.Describe();
  EXPECT_EQ(r.Get("placed report"), "");
  // The file gone: the door keeps a missing part of its title, and the report names it once.
  EXPECT_EQ(r.Get("gone door part"), "Test Door/missing") << r.Describe();
  EXPECT_EQ(Occurrences(r.Get("gone report"), "Test Door"), 1u) << r.Get("gone report");
  // The file back: the door is bound to it and loads from it.
  EXPECT_EQ(r.Int("restored doors"), 1) << r.Describe();
  EXPECT_EQ(r.Get("restored door part"), "Test Door") << r.Describe();
}

// The door tool's default part: a door of the library chosen in the door dialog stays the tool's
// default across a reload that renumbers the doors, rather than becoming whichever door then has
// its old index.
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kSettingsItem = 22;
constexpr int16_t kDoorDlg = 1201;
constexpr int16_t kDoorNextPart = 61;

// A copy of the library's "Test Door.mpd" under another file name, its header titled title.
bool CopyDoorAs(const std::string& fileName, const std::string& title) {
  std::ifstream in(gLibrary + "/Test Door.mpd", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 64 || title.size() > 31) return false;
  std::memset(&bytes[4], 0, 32);  // the part name field of the header
  std::memcpy(&bytes[4], title.data(), title.size());
  std::ofstream out(gLibrary + "/" + fileName, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void NoteDoorDefault(const std::string& key) {
  int32_t part = 0;
  LoadedLibPartInfo info{};
  const bool known = GetLibDefault(kLibDefaultDoor, nullptr, &part, nullptr) && GetLoadedLibPart(part, &info);
  Finding(key + " default", known ? info.title : "");
  Finding(key + " default index", part);
}

void DefaultAfterReload() {
  NoteDoorDefault("reloaded");
  e2e::NoteModals();
  e2e::QuitByMenu();
}

// The door tool, its settings dialog: the next door, OK; then a new door file that sorts first and
// File > Reload Libraries.
void ChooseSecondDoorAndReload() {
  NoteDoorDefault("start");
  if (!e2e::ClickTool(kDoorTool)) return e2e::QuitByMenu();
  Then([] {
    tb::AnswerModal(kDoorDlg, {tb::ClickItem(kDoorNextPart), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
    e2e::AfterModal(kDoorDlg, 0, [] {
      NoteDoorDefault("chosen");
      Finding("new door written", CopyDoorAs("Also Door.mpd", "Also Door") ? 1 : 0);
      // File > Reload Libraries, the folder list confirmed as it is (its first showing in this run).
      tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) return e2e::QuitByMenu();
      e2e::AfterModal(kLibListPanel, 0, [] { Then(DefaultAfterReload); });
    });
  });
}

TEST_F(LibReloadProgram, TheDoorToolKeepsItsDefaultDoorWhenAReloadRenumbersTheDoors) {
  // Two doors: "Door Two" sorts before "Test Door".
  ASSERT_TRUE(CopyDoorAs("Door Two.mpd", "Door Two"));
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(ChooseSecondDoorAndReload, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Get("start default"), "Door Two") << r.Describe();
  ASSERT_EQ(r.Get("chosen default"), "Test Door") << r.Describe();
  ASSERT_EQ(r.Int("new door written"), 1);
  // "Also Door" now comes first: "Door Two" has the old index of "Test Door".
  EXPECT_EQ(r.Get("reloaded default"), "Test Door") << r.Describe();
  EXPECT_EQ(r.Int("reloaded default index"), r.Int("chosen default index") + 1) << r.Describe();
}

}  // namespace

}  // namespace lib_reload_program_test
