// The library copy through the real program: in File > Reload Libraries the user makes a folder of
// their home the copy's place ("Copy Folder Here") and confirms. The copy is made there, one folder
// per library folder holding its files, with the index of what was copied; the library is then
// loaded from the copy alone, and the door placed before stays on its part. Switching the copy off
// in the same dialog loads the library from its own folder again. A part saved in the editor while
// the library is loaded from the copy reaches the library folder's file as well.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/lib_copy.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/win32/folder_browser.h"
#include "program/part_editor_steps.h"
#include "program/program_rig.h"
#include "windows/text_win_doc.h"
#include "windows/window_list.h"

namespace lib_copy_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kDoorTool = 6;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kReloadItem = 12;
constexpr int16_t kMissingReportWin = 41;
constexpr int16_t kMissingAlert = 837;

std::string gLibrary;  // the copy of the test library the run uses

std::string HostFolder(const char* rel) { return std::string(std::getenv("HOME")) + "/" + rel; }

bool HostFileThere(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// The copy's switch, where the door's part was loaded from, the files the copy holds and whether a
// missing-items report came up.
void NoteLibrary(const std::string& key) {
  Finding(key + " copy in use", LibCopyInUse() ? 1 : 0);
  const int32_t ind = e2e::FirstLiveElem(kDoorType);
  if (ind > 0) {
    Door d;
    std::memcpy(&d, GetElemRec(kDoorType, ind), sizeof d);
    LoadedLibPartInfo info{};
    char path[emu::kMaxPathText] = "";
    if (GetLoadedLibPart(d.libInd, &info) && info.vRefNum != 0 && emu::GetDirectory(info.vRefNum, info.dirID, path)) {
      std::string host;
      emu::WinPathToHost(path, &host);
      Finding(key + " door part folder", host);
    }
    Finding(key + " door part", std::string(info.title) + ((GetLibPartFlags(d.libInd) & kLibPartMissing) != 0 ? "/missing" : ""));
  }
  const std::string copy = HostFolder("Local/") + kLibCopyFolderName;
  const std::string leaf = std::filesystem::path(gLibrary).filename().string();
  Finding(key + " copied door", HostFileThere(copy + "/" + leaf + "/Test Door.mpd") ? 1 : 0);
  Finding(key + " copied window", HostFileThere(copy + "/" + leaf + "/Test Window.mpw") ? 1 : 0);
  Finding(key + " copy index", HostFileThere(copy + "/" + kCopyIndexName) ? 1 : 0);
  Finding(key + " report", FindWin(kMissingReportWin) != nullptr ? 1 : 0);
}

void SwitchedOff() {
  NoteLibrary("off");
  e2e::NoteModals();
  e2e::QuitByMenu();
}

void CopyMade() {
  NoteLibrary("copy");
  // The box clicked off, and the list confirmed.
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(kLibCopyBox), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) Finding("no reload item", "");
  e2e::AfterModal(kLibListPanel, 1, [] { Then(SwitchedOff); });
}

// A door placed from the library; then the copy put into the folder Local of the home.
void PlaceDoorAndMakeACopy() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    NoteLibrary("placed");
    mkdir(HostFolder("Local").c_str(), 0700);
    const std::string local = emu::HostPathToWin(HostFolder("Local"));
    tb::AnswerModal(kLibListPanel, {tb::TypeIntoItem(w32::kBrowseAddress, local), tb::ClickItem(kLibCopyFolderButton),
                                    tb::ClickItem(1)});
    // Nothing should be missing; should the alert come, it is answered so that the findings tell.
    tb::AnswerModal(kMissingAlert, {tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) Finding("no reload item", "");
    e2e::AfterModal(kLibListPanel, 0, [] { Then(CopyMade); });
  });
}

class LibCopyProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    gLibrary = e2e::CopyTestLibrary("mxcopy");
    ASSERT_FALSE(gLibrary.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(gLibrary);
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(LibCopyProgram, TheLibraryIsLoadedFromACopyInTheChosenFolderUntilTheCopyIsSwitchedOff) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(PlaceDoorAndMakeACopy, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Get("placed door part"), "Test Door") << r.Describe();
  EXPECT_EQ(r.Get("placed door part folder"), gLibrary) << r.Describe();
  EXPECT_EQ(r.Int("placed copy in use"), 0) << r.Describe();
  // The copy: made in Local, the library's files below a folder named like the library folder.
  const std::string copy = r.home + "/Local/" + kLibCopyFolderName;
  const std::string leaf = std::filesystem::path(gLibrary).filename().string();
  EXPECT_EQ(r.Int("copy copy in use"), 1) << r.Describe();
  EXPECT_EQ(r.Int("copy copied door"), 1) << r.Describe();
  EXPECT_EQ(r.Int("copy copied window"), 1) << r.Describe();
  EXPECT_EQ(r.Int("copy copy index"), 1) << r.Describe();
  // The library loaded from the copy: the door keeps its part, now the copy's file; nothing missing.
  EXPECT_EQ(r.Get("copy door part"), "Test Door") << r.Describe();
  EXPECT_EQ(r.Get("copy door part folder"), copy + "/" + leaf) << r.Describe();
  EXPECT_EQ(r.Int("copy report"), 0) << r.Describe();
  // Switched off: loaded from the library folder again.
  EXPECT_EQ(r.Int("off copy in use"), 0) << r.Describe();
  EXPECT_EQ(r.Get("off door part"), "Test Door") << r.Describe();
  EXPECT_EQ(r.Get("off door part folder"), gLibrary) << r.Describe();
  EXPECT_EQ(r.Int("off report"), 0) << r.Describe();
}

// The copy's switch and folder outlive the run: switched on in the library folders dialog, the
// program quits (writing its preferences) and starts again in the same home: the copy is still on,
// at the same folder, and the library is loaded from it.
void NoteCopySwitch(const std::string& key) {
  Finding(key + " copy in use", LibCopyInUse() ? 1 : 0);
  std::string host;
  if (LibExtraFolder().path[0] != '\0') emu::WinPathToHost(LibExtraFolder().path, &host);
  Finding(key + " copy path", host);
  const int32_t door = FindLibPartByName("Test Door", kLibKindDoor, false);
  LoadedLibPartInfo info{};
  char path[emu::kMaxPathText] = "";
  if (door > 0 && GetLoadedLibPart(door, &info) && emu::GetDirectory(info.vRefNum, info.dirID, path)) {
    std::string folder;
    emu::WinPathToHost(path, &folder);
    Finding(key + " door folder", folder);
  }
}

void SwitchCopyOnAndQuit() {
  mkdir(HostFolder("Local").c_str(), 0700);
  const std::string local = emu::HostPathToWin(HostFolder("Local"));
  tb::AnswerModal(kLibListPanel, {tb::TypeIntoItem(w32::kBrowseAddress, local), tb::ClickItem(kLibCopyFolderButton),
                                  tb::ClickItem(1)});
  tb::AnswerModal(kMissingAlert, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) Finding("no reload item", "");
  e2e::AfterModal(kLibListPanel, 0, [] {
    Then([] {
      NoteCopySwitch("first");
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

void NoteAgainAndQuit() {
  NoteCopySwitch("again");
  e2e::NoteModals();
  e2e::QuitByMenu();
}

TEST_F(LibCopyProgram, TheCopySwitchedOnStaysOnInTheNextRun) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult first = Run(SwitchCopyOnAndQuit, options);
  ASSERT_TRUE(first.exited) << first.Describe();
  const std::string copy = first.home + "/Local/" + kLibCopyFolderName;
  const std::string leaf = std::filesystem::path(gLibrary).filename().string();
  ASSERT_EQ(first.Int("first copy in use"), 1) << first.Describe();
  ASSERT_EQ(first.Get("first copy path"), copy) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(NoteAgainAndQuit, again);
  ASSERT_TRUE(second.exited) << second.Describe();
  EXPECT_EQ(second.Int("again copy in use"), 1) << second.Describe();
  EXPECT_EQ(second.Get("again copy path"), copy) << second.Describe();
  EXPECT_EQ(second.Get("again door folder"), copy + "/" + leaf) << second.Describe();
}

constexpr int16_t kSaveItem = 6, kOpenLibPartItem = 10;
constexpr const char* kAddedLine = "CIRCLE2 0, 0, 0.3";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool FileHolds(const std::string& path, const std::string& text) { return FileBytes(path).find(text) != std::string::npos; }

// Whether the door's file in the library folder and in the copy holds the added line.
void NoteDoorFiles(const std::string& key) {
  const std::string copy = HostFolder("Local/") + kLibCopyFolderName;
  const std::string leaf = std::filesystem::path(gLibrary).filename().string();
  Finding(key + " library file has line", FileHolds(gLibrary + "/Test Door.mpd", kAddedLine) ? 1 : 0);
  Finding(key + " copy file has line", FileHolds(copy + "/" + leaf + "/Test Door.mpd", kAddedLine) ? 1 : 0);
  const std::string inCopy = FileBytes(copy + "/" + leaf + "/Test Door.mpd");
  Finding(key + " files alike", !inCopy.empty() && FileBytes(gLibrary + "/Test Door.mpd") == inCopy ? 1 : 0);
}

// The door's part opened from the selected door, a line added at the end of its 2D script, File > Save.
void EditTheDoorAndSave() {
  e2e::CommandKey('a');
  Then([] {
    if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) Finding("no open library part item", "");
    e2e::AfterDialogs([] {
      e2e::AfterUpdates([] {
        if (part_editor_steps::EditorRec() == nullptr) {
          Finding("no editor", "");
          return e2e::QuitByMenu();
        }
        part_editor_steps::PickSubWin("2D Script");
        Then([] {
          tb::WindowPtr script = FindWinOfOwner(45, part_editor_steps::Editor());
          if (script == nullptr) {
            Finding("no 2D script window", "");
            return e2e::QuitByMenu();
          }
          const tb::Rect port = script->portRect;
          e2e::ClickAt(e2e::GlobalOf(script, tb::Point{static_cast<int16_t>(port.bottom - 40), 200}));
          e2e::TypeText(std::string("\r") + kAddedLine);
          Then([] {
            NoteDoorFiles("before save");
            e2e::NoteModals();
            if (!e2e::ScriptMenuChoice(kFileMenu, kSaveItem)) Finding("no save item", "");
            e2e::AfterDialogs([] {
              e2e::NoteModals();
              NoteDoorFiles("saved");
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

void CopyOnThenEdit() {
  mkdir(HostFolder("Local").c_str(), 0700);
  const std::string local = emu::HostPathToWin(HostFolder("Local"));
  tb::AnswerModal(kLibListPanel, {tb::TypeIntoItem(w32::kBrowseAddress, local), tb::ClickItem(kLibCopyFolderButton),
                                  tb::ClickItem(1)});
  tb::AnswerModal(kMissingAlert, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) Finding("no reload item", "");
  e2e::AfterModal(kLibListPanel, 0, [] {
    Then([] {
      e2e::PlaceOpeningInWall(kDoorTool, [] {
        e2e::AfterUpdates([] {
          NoteLibrary("placed");
          EditTheDoorAndSave();
        });
      });
    });
  });
}

TEST_F(LibCopyProgram, APartSavedFromTheCopyReachesItsLibraryFolder) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(CopyOnThenEdit, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  for (const char* fault : {"no reload item", "no open library part item", "no editor", "no 2D script window", "no save item"}) {
    ASSERT_FALSE(r.Has(fault)) << fault << r.Describe();
  }
  const std::string copy = r.home + "/Local/" + kLibCopyFolderName;
  const std::string leaf = std::filesystem::path(gLibrary).filename().string();
  // The door's part came from the copy, and was saved there.
  EXPECT_EQ(r.Int("placed copy in use"), 1) << r.Describe();
  EXPECT_EQ(r.Get("placed door part folder"), copy + "/" + leaf) << r.Describe();
  EXPECT_EQ(r.Int("before save library file has line"), 0) << r.Describe();
  EXPECT_EQ(r.Int("before save copy file has line"), 0) << r.Describe();
  EXPECT_EQ(r.Int("saved copy file has line"), 1) << r.Describe();
  // The library folder's own file holds the saved part too, byte for byte, though the whole run (the
  // library made, copied, the part edited and saved) may well fall within one second of file dates.
  EXPECT_EQ(r.Int("saved library file has line"), 1) << r.Describe();
  EXPECT_EQ(r.Int("saved files alike"), 1) << r.Describe();
  // No alert came up (a modal of a kind other than a dialog's 'D').
  for (const std::string& m : r.All("modal")) EXPECT_EQ(m.substr(0, 1), "D") << m << r.Describe();
}

}  // namespace

}  // namespace lib_copy_program_test
