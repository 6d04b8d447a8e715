// The common Save dialog on the headless screen, answered as a user answers it: the name field keeps
// at most 27 characters and the chosen name with its extension at most 31; characters a file name may
// not hold are removed with a beep; a shared project is never replaced (note 557/1) while another file
// is replaced only after the question; the folder chosen for a plan document is the folder of the
// plan kinds that share it; OK is dimmed inside the program's temporary folder; the picture kinds
// offer their colour depths, kept only when a picture is saved; the dialogs stand over the screen
// unless a place is kept for them; the Open dialog's preview rows follow the kind and the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/system_utils.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/file_dlg_services.h"
#include "dialogs/files/file_preview.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/backend/headless.h"
#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/modules.h"
#include "platform/win32/registry.h"
#include "shell/temp_folder.h"
#include "support/alert_rig.h"
#include "support/fresh_home.h"

namespace file_dialogs_test {

namespace {

constexpr int16_t kSaveDlg = 174;

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<FreshHome>("filedialogs");
    w32::ResetRegistry();  // the settings of the fresh home's user
    ASSERT_EQ(InitFileRefs(), 0);
    StartAlertRig();
    ClearShownAlerts();
    SetKindOutputRunning(false);
    folder_ = MakeFolder("plans");
  }
  void TearDown() override {
    StopAlertRig();
    DisposeFileRefs();
    home_.reset();
  }
  std::string MakeFolder(const std::string& name) {
    const std::string host = home_->Root() + "/" + name;
    mkdir(host.c_str(), 0700);
    return host;
  }
  // A document window for the dialogs to save (titled "Plan").
  static tb::WindowPtr NewDocWindow() {
    const tb::Rect bounds{60, 60, 160, 260};
    const unsigned char title[] = {4, 'P', 'l', 'a', 'n'};
    return tb::NewCWindow(nullptr, &bounds, title, tb::kTrue, tb::documentProc, tb::kFrontmost, tb::kFalse, 0);
  }
  // The kinds' folders, and the folder the user's last dialog was ended in (kept in the user's
  // settings, as an earlier dialog leaves it), where the next dialog starts.
  static void UseFolder(const std::string& host, std::initializer_list<int16_t> kinds) {
    int16_t vol = 0;
    int32_t dir = 0;
    const std::string win = emu::HostPathToWin(host);
    ASSERT_TRUE(emu::InsertDirectory(win.c_str(), &vol, nullptr, &dir));
    for (int16_t k : kinds) SetDirRefLoc(k, vol, dir);
    w32::HKEY key = nullptr;
    ASSERT_EQ(w32::RegCreateKeyExA(w32::HKEY_CURRENT_USER, "Software\\Murvidax\\File Dialogs", 0, nullptr, 0,
                                   w32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              w32::ERROR_SUCCESS);
    w32::RegSetValueExA(key, "Last Folder", 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(win.c_str()),
                        static_cast<w32::DWORD>(win.size() + 1));
    w32::RegCloseKey(key);
  }
  static std::string FolderOf(int16_t kind) {
    int16_t vol = 0;
    int32_t dir = 0;
    GetDirRefLoc(kind, &vol, &dir);
    char path[emu::kMaxPathText] = "";
    return emu::GetDirectory(vol, dir, path) ? path : "?";
  }
  // The Save dialog of the kind with the steps; the chosen name ("" when cancelled).
  static std::string Save(int16_t kind, const std::vector<tb::ModalStep>& steps) {
    tb::AnswerModal(kSaveDlg, steps);
    unsigned char name[64] = {};
    if (!PutFileDlg(kind, name, 0)) return "";
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  static int Count(int16_t id) {
    int n = 0;
    for (const tb::ModalRecord& m : ShownAlerts()) n += m.id == id ? 1 : 0;
    return n;
  }
  std::unique_ptr<FreshHome> home_;
  std::string folder_;
};

TEST_F(FileDialogs, ANameIsCutTo27AndTheChosenNameWithItsExtensionToAtMost31) {
  UseFolder(folder_, {7, 6});
  const std::string typed(40, 'n');
  // A plan (".mvp"): 27 characters and the extension make 31, which is accepted.
  EXPECT_EQ(Save(7, {tb::TypeIntoItem(2003, typed), tb::ClickItem(1)}), std::string(27, 'n') + ".mvp");
  EXPECT_EQ(LastSavedTitle(), std::string(27, 'n'));
  // Attributes (".mvat"): 27 characters and the extension make 32: refused with a beep, the dialog
  // stays until it is cancelled.
  const int32_t beeps = tb::GetSysBeepCount();
  EXPECT_EQ(Save(6, {tb::TypeIntoItem(2003, typed), tb::ClickItem(1), tb::ClickItem(2)}), "");
  EXPECT_GT(tb::GetSysBeepCount(), beeps);
  EXPECT_EQ(Save(6, {tb::TypeIntoItem(2003, std::string(26, 'n')), tb::ClickItem(1)}), std::string(26, 'n') + ".mvat");
}

TEST_F(FileDialogs, CharactersAFileNameMayNotHoldAreRemovedWithABeep) {
  UseFolder(folder_, {7});
  const int32_t beeps = tb::GetSysBeepCount();
  EXPECT_EQ(Save(7, {tb::TypeIntoItem(2003, "ho:use"), tb::ClickItem(1)}), "house.mvp");
  EXPECT_GT(tb::GetSysBeepCount(), beeps);
  const int32_t after = tb::GetSysBeepCount();
  EXPECT_EQ(Save(7, {tb::TypeIntoItem(2003, "villa"), tb::ClickItem(1)}), "villa.mvp");
  EXPECT_EQ(tb::GetSysBeepCount(), after) << "a clean name gives no beep";
}

// The folder a dialog starts in: the open plan's, else the one the last dialog was ended in (kept in
// the user's settings), else the home; never the program's folder nor the temporary folder. A Save
// ended in a folder makes it the next dialog's.
TEST_F(FileDialogs, TheFirstFolderIsThePlansElseTheLastUsedElseTheHome) {
  const std::string home = emu::HostPathToWin(std::filesystem::canonical(home_->Root()).string());
  EXPECT_EQ(FirstDialogFolder(), home) << "a fresh start";
  UseFolder(folder_, {});
  EXPECT_EQ(FirstDialogFolder(), emu::HostPathToWin(folder_));

  static int16_t planVol = 0;
  static int32_t planDir = 0;
  const std::string planFolder = MakeFolder("plan folder");
  ASSERT_TRUE(emu::InsertDirectory(emu::HostPathToWin(planFolder).c_str(), &planVol, nullptr, &planDir));
  FileDlgServices s{};
  s.planFolder = [](int16_t* v, int32_t* d) {
    *v = planVol;
    *d = planDir;
    return true;
  };
  SetFileDlgServices(s);
  EXPECT_EQ(FirstDialogFolder(), emu::HostPathToWin(planFolder)) << "the open plan's folder first";
  ResetFileDlgServices();

  // The program's folder and the temporary folder are never where a dialog starts.
  int16_t appVol = 0;
  int32_t appDir = 0;
  GetAppFolder(&appVol, &appDir);
  char app[emu::kMaxPathText] = "";
  ASSERT_TRUE(emu::GetDirectory(appVol, appDir, app));
  EXPECT_TRUE(IsShunnedFolder(app));
  UseFolder(emu::PathForDisplay(app), {});
  EXPECT_EQ(FirstDialogFolder(), home);
  ResetTempFolderState();
  ChooseTempFolder();
  const std::string temp = emu::GetRunTempFolderPath();
  ASSERT_FALSE(temp.empty());
  UseFolder(temp, {});
  EXPECT_TRUE(IsShunnedFolder(emu::HostPathToWin(temp).c_str()));
  EXPECT_EQ(FirstDialogFolder(), home);
  DeleteTempFolder(true);
  ResetTempFolderState();

  // A Save ended in a sub-folder of the home: the next dialog starts there.
  const std::string sub = MakeFolder("sub");
  EXPECT_EQ(Save(7, {tb::DoubleClickListRow(1121, "sub"), tb::TypeIntoItem(2003, "villa"), tb::ClickItem(1)}), "villa.mvp");
  EXPECT_EQ(FirstDialogFolder(), emu::HostPathToWin(sub));
  EXPECT_EQ(FolderOf(7), emu::HostPathToWin(sub));
}

// The folder line (2001) as the dialog shows it, read at the dialog's first poll.
std::string gFolderLine;

void ReadFolderLine(void*) {
  char text[emu::kMaxPathText] = "";
  w32::GetWindowTextA(w32::GetDlgItem(w32::GetWindowHWND(tb::FrontWindow()), 2001), text, sizeof text);
  gFolderLine = text;
}

TEST_F(FileDialogs, TheFolderLineShowsALongPathShortenedToItsWidth) {
  std::string deep = folder_;
  for (int i = 1; i <= 6; ++i) deep = MakeFolder(deep.substr(home_->Root().size() + 1) + "/a_rather_long_folder_name_" + std::to_string(i));
  UseFolder(deep, {7});
  gFolderLine.clear();
  tb::ScriptCall(ReadFolderLine, nullptr);
  EXPECT_EQ(Save(7, {tb::ClickItem(2)}), "");
  const std::string full = emu::HostPathToWin(deep);
  EXPECT_LT(gFolderLine.size(), full.size()) << gFolderLine;
  EXPECT_NE(gFolderLine.find("/.../"), std::string::npos) << gFolderLine;
  EXPECT_EQ(gFolderLine.find('\\'), std::string::npos) << "shown with the host's \"/\"";
  const std::string last = "/a_rather_long_folder_name_6";
  ASSERT_GT(gFolderLine.size(), last.size());
  EXPECT_EQ(gFolderLine.substr(gFolderLine.size() - last.size()), last) << "the innermost folder stays";

  // The folder one up from the long one: shorter, and still ending in its own name.
  UseFolder(deep.substr(0, deep.rfind('/')), {7});
  tb::ScriptCall(ReadFolderLine, nullptr);
  EXPECT_EQ(Save(7, {tb::ClickItem(2)}), "");
  const std::string up = "/a_rather_long_folder_name_5";
  ASSERT_GT(gFolderLine.size(), up.size());
  EXPECT_EQ(gFolderLine.substr(gFolderLine.size() - up.size()), up) << gFolderLine;
}

// The dialog's place (its frame's top left) at its first poll; a divisor of 1 then leaves it there.
w32::RECT gDialogRect;
w32::RECT gUnmovedRect;

void ReadDialogPlace(void*) {
  w32::HWND dialog = w32::GetWindowHWND(tb::FrontWindow());
  w32::GetWindowRect(dialog, &gDialogRect);
  PlaceDlgOverWindow(dialog, w32::GetFrameWindow(), 1, 3);
  w32::GetWindowRect(dialog, &gUnmovedRect);
}

// The Save dialog opens centred over the screen with a third of the free height above it, unless the
// emulation keeps a place for its placement kind.
TEST_F(FileDialogs, TheDialogStandsOverTheScreenOrWhereItsPlacementKindIsKept) {
  UseFolder(folder_, {7});
  const tb::Rect screen = tb::qd.screenBits.bounds;
  tb::ScriptCall(ReadDialogPlace, nullptr);
  EXPECT_EQ(Save(7, {tb::ClickItem(2)}), "");
  const int32_t w = gDialogRect.right - gDialogRect.left, h = gDialogRect.bottom - gDialogRect.top;
  const int32_t width = std::min<int32_t>(screen.right - screen.left, (screen.bottom - screen.top) * 4 / 3);
  EXPECT_EQ(gDialogRect.left, screen.left + (width - w) / 2);
  EXPECT_EQ(gDialogRect.top, screen.top + (screen.bottom - screen.top - h) / 3);
  EXPECT_EQ(gUnmovedRect.left, gDialogRect.left) << "a divisor of 1 places nothing";
  EXPECT_EQ(gUnmovedRect.top, gDialogRect.top);

  emu::SetDialogPositionFor(3, w32::POINT{30, 44});
  tb::ScriptCall(ReadDialogPlace, nullptr);
  EXPECT_EQ(Save(7, {tb::ClickItem(2)}), "");
  emu::ResetDialogExtras();
  EXPECT_EQ(gDialogRect.left, 30);
  EXPECT_EQ(gDialogRect.top, 44);
  EXPECT_EQ(gDialogRect.right - gDialogRect.left, w) << "placing never resizes";
}

TEST_F(FileDialogs, ASharedProjectIsNeverReplacedAndAnotherFileOnlyAfterTheQuestion) {
  UseFolder(folder_, {10, 7});
  std::ofstream(folder_ + "/project.msp") << "kept";
  EXPECT_EQ(Save(10, {tb::TypeIntoItem(2003, "project"), tb::ClickItem(1), tb::ClickItem(2)}), "");
  int notes = 0;
  for (const tb::ModalRecord& m : ShownAlerts()) notes += m.kind == 'N' ? 1 : 0;
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(LastAlertText(), ListItemText(557, 1));
  EXPECT_EQ(Count(158), 0) << "no question: the refusal is final";

  std::ofstream(folder_ + "/house.mvp") << "old";
  ClearShownAlerts();
  tb::AnswerModal(158, {tb::ClickItem(7)});
  EXPECT_EQ(Save(7, {tb::TypeIntoItem(2003, "house"), tb::ClickItem(1), tb::ClickItem(2)}), "") << "No keeps the file";
  EXPECT_EQ(Count(158), 1);
  tb::AnswerModal(158, {tb::ClickItem(6)});
  EXPECT_EQ(Save(7, {tb::TypeIntoItem(2003, "house"), tb::ClickItem(1)}), "house.mvp") << "Yes replaces it";
  EXPECT_EQ(Count(158), 2);
}

// The one-kind Open dialog: the file chosen replaces the reference held, which is kept when the user
// cancels.
TEST_F(FileDialogs, TheOneKindOpenDialogReplacesTheReferenceOnlyWhenAFileIsChosen) {
  UseFolder(folder_, {50});
  std::ofstream(folder_ + "/a.bmp") << "BM..";
  std::ofstream(folder_ + "/b.bmp") << "BM..";
  int16_t ref = 0;
  tb::AnswerModal(172, {tb::ClickListRow(1120, "a.bmp"), tb::ClickItem(1)});
  ASSERT_TRUE(GetKindFileDlg(50, &ref));
  char name[64] = "";
  GetFileRefName(ref, name);
  EXPECT_STREQ(name, "a.bmp");
  const int16_t first = ref;
  tb::AnswerModal(172, {tb::ClickItem(2)});
  EXPECT_FALSE(GetKindFileDlg(50, &ref));
  EXPECT_EQ(ref, first) << "Cancel keeps the reference";
  tb::AnswerModal(172, {tb::ClickListRow(1120, "b.bmp"), tb::ClickItem(1)});
  ASSERT_TRUE(GetKindFileDlg(50, &ref));
  GetFileRefName(ref, name);
  EXPECT_STREQ(name, "b.bmp");
  FreeFileRef(&ref);
}

// The preview rows of the Open dialog (2011 to 2014 follow the frame 2009), read after each call.
struct RowTexts {
  std::string label1, value1, label2, value2;
};
std::vector<RowTexts> gRows;
std::string gRowPath;

void NoteRows(w32::HWND dialog) {
  auto text = [dialog](int id) {
    char t[256] = "";
    w32::GetWindowTextA(w32::GetDlgItem(dialog, id), t, sizeof t);
    return std::string(t);
  };
  gRows.push_back(RowTexts{text(2011), text(2012), text(2013), text(2014)});
}

void DrawRowsThrice(void*) {
  w32::HWND dialog = w32::GetWindowHWND(tb::FrontWindow());
  w32::HWND frame = w32::GetDlgItem(dialog, 2009);
  ClearPreview();
  DrawPreviewRows(frame, gRowPath.c_str(), 50, true);  // the file's rows; kind 50 measured
  NoteRows(dialog);
  DrawPreviewRows(frame, gRowPath.c_str(), 50, false);  // same kind: the labels stay
  NoteRows(dialog);
  DrawPreviewRows(frame, gRowPath.c_str(), 7, false);  // another kind: its labels
  NoteRows(dialog);
}

// The rows in pairs after the control given: with the file rows the file's size (and its date) take
// the first pairs; labels change only for a kind other than the one last measured, values always.
TEST_F(FileDialogs, ThePreviewRowsDescribeTheFileOrItsContents) {
  UseFolder(folder_, {50});
  std::ofstream(folder_ + "/a.bmp") << "BM0123";
  gRowPath = emu::HostPathToWin(folder_ + "/a.bmp");
  gRows.clear();
  tb::ScriptCall(DrawRowsThrice, nullptr);
  int16_t ref = 0;
  tb::AnswerModal(172, {tb::ClickItem(2)});
  EXPECT_FALSE(GetKindFileDlg(50, &ref));
  ASSERT_EQ(gRows.size(), 3u);
  char size[64], version[64], unused[64];
  ASSERT_GT(w32::LoadStringA(nullptr, 32253, size, sizeof size), 0);
  GetPreviewLabels(7, version, unused);
  EXPECT_EQ(gRows[0].label1, size);
  EXPECT_EQ(gRows[0].value1, "6") << "the file's size in bytes";
  EXPECT_FALSE(gRows[0].value2.empty()) << "the date of its last change";
  EXPECT_EQ(gRows[1].label1, size) << "the kind last measured keeps its labels";
  EXPECT_EQ(gRows[1].value1, "") << "the value rows show the (cleared) preview texts";
  EXPECT_EQ(gRows[2].label1, version);
  EXPECT_EQ(gRows[2].value1, "");
}

// The Save dialogs of the plan dump and of a library part: the dump's options take every click at
// once; the library part's option comes back only when the dialog succeeds, and cannot be switched
// on where it is 0.
TEST_F(FileDialogs, TheDumpOptionsKeepTheirClicksAndTheLibraryPartOptionOnlyOnOK) {
  UseFolder(folder_, {37, 22});
  uint8_t dump[3] = {1, 1, 0};
  unsigned char name[64] = {};
  int16_t kind = 0;
  tb::AnswerModal(184, {tb::TypeIntoItem(2003, "d"), tb::ClickItem(2030), tb::ClickItem(2032), tb::ClickItem(2)});
  EXPECT_FALSE(PutPlanDumpDlg(name, &kind, dump));
  EXPECT_EQ(dump[0], 0);
  EXPECT_EQ(dump[1], 1);
  EXPECT_EQ(dump[2], 1) << "kept although cancelled";
  tb::AnswerModal(184, {tb::TypeIntoItem(2003, "d"), tb::ClickItem(1)});
  ASSERT_TRUE(PutPlanDumpDlg(name, &kind, dump));
  EXPECT_EQ(kind, 37);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "d.tab");

  uint8_t option = 1;
  tb::AnswerModal(189, {tb::TypeIntoItem(2003, "p"), tb::ClickItem(2033), tb::ClickItem(2)});
  EXPECT_FALSE(PutLibPartDlg(name, &kind, &option));
  EXPECT_EQ(option, 1) << "a cancelled dialog changes nothing";
  tb::AnswerModal(189, {tb::TypeIntoItem(2003, "p"), tb::ClickItem(2033), tb::ClickItem(1)});
  ASSERT_TRUE(PutLibPartDlg(name, &kind, &option));
  EXPECT_EQ(option, 0);
  EXPECT_EQ(kind, 22);
  option = 0;
  tb::AnswerModal(189, {tb::TypeIntoItem(2003, "q"), tb::ClickItem(2033), tb::ClickItem(1)});
  ASSERT_TRUE(PutLibPartDlg(name, &kind, &option));
  EXPECT_EQ(option, 0) << "the dimmed box does not switch";
}

TEST_F(FileDialogs, ThePlanDocumentKindsShareTheFolderChosen) {
  const std::string other = MakeFolder("other");
  UseFolder(other, {8, 67, 7});
  UseFolder(folder_, {13});
  EXPECT_EQ(Save(13, {tb::TypeIntoItem(2003, "shared"), tb::ClickItem(1)}), "shared.msq");
  const std::string chosen = emu::HostPathToWin(folder_);
  EXPECT_EQ(FolderOf(13), chosen);
  EXPECT_EQ(FolderOf(8), chosen);
  EXPECT_EQ(FolderOf(67), chosen);
  EXPECT_EQ(FolderOf(7), emu::HostPathToWin(other)) << "the plan kind keeps its own folder";
}

TEST_F(FileDialogs, OKIsDimmedInsideTheTemporaryFolderAndEnabledOutsideIt) {
  ResetTempFolderState();
  ChooseTempFolder();
  const std::string temp = emu::GetRunTempFolderPath();
  ASSERT_FALSE(temp.empty());
  const std::string parent = temp.substr(0, temp.find_last_of('/'));
  const std::string base = temp.substr(temp.find_last_of('/') + 1);
  UseFolder(parent, {7});
  // Into the temporary folder: OK does nothing there; back out: OK saves.
  EXPECT_EQ(Save(7, {tb::DoubleClickListRow(1121, base), tb::TypeIntoItem(2003, "inside"), tb::ClickItem(1),
                     tb::DoubleClickListRow(1121, ".."), tb::ClickItem(1)}),
            "inside.mvp");
  EXPECT_EQ(FolderOf(7), emu::HostPathToWin(parent)) << "saved beside the temporary folder, not in it";
  struct stat st {};
  EXPECT_NE(stat((temp + "/inside.mvp").c_str(), &st), 0);
  DeleteTempFolder(true);
  ResetTempFolderState();
}

TEST_F(FileDialogs, APictureKindOffersItsDepthsAndAnotherKindTakesItsOwnDefault) {
  UseFolder(folder_, {7, 50, 52, 54});
  tb::WindowPtr window = NewDocWindow();
  ASSERT_NE(window, nullptr);
  auto saveAs = [&](const std::vector<tb::ModalStep>& steps, int16_t* kind) {
    tb::AnswerModal(175, steps);
    unsigned char name[64] = {};
    return PutWinAsDlg(window, kind, name);
  };
  int16_t kind = 0;
  // A bitmap at 16 bits switched to TIFF, which has no 16-bit entry: 24 bits.
  PictSaveDepth() = 16;
  SetFileDlgOption(50);
  ASSERT_TRUE(saveAs({tb::PickComboRow(1136, "TIFF picture (*.tif)"), tb::TypeIntoItem(2003, "pic"), tb::ClickItem(1)},
                     &kind));
  EXPECT_EQ(kind, 52);
  EXPECT_EQ(PictSaveDepth(), 24);
  // The bitmap keeps a depth it offers; a row chosen is taken.
  PictSaveDepth() = 16;
  ASSERT_TRUE(saveAs({tb::TypeIntoItem(2003, "pic"), tb::ClickItem(1)}, &kind));
  EXPECT_EQ(kind, 50);
  EXPECT_EQ(PictSaveDepth(), 16);
  // 256 colours and the dither box (8 bits or less); Cancel keeps what was kept.
  PictSaveFlag() = false;
  ASSERT_FALSE(saveAs({tb::ClickListRow(2016, "256 colours"), tb::ClickItem(2017), tb::ClickItem(2)}, &kind));
  EXPECT_EQ(PictSaveDepth(), 16);
  EXPECT_FALSE(PictSaveFlag());
  ASSERT_TRUE(saveAs({tb::ClickListRow(2016, "256 colours"), tb::TypeIntoItem(2003, "pic"), tb::ClickItem(2017),
                      tb::TypeIntoItem(2003, "pic8"), tb::ClickItem(1)},
                     &kind));
  EXPECT_EQ(PictSaveDepth(), 8);
  EXPECT_TRUE(PictSaveFlag());
  // GIF keeps 8 bits; a plan saves no picture and leaves the depth alone.
  SetFileDlgOption(54);
  PictSaveDepth() = 24;
  ASSERT_TRUE(saveAs({tb::TypeIntoItem(2003, "gif"), tb::ClickItem(1)}, &kind));
  EXPECT_EQ(kind, 54);
  EXPECT_EQ(PictSaveDepth(), 8);
  SetFileDlgOption(7);
  PictSaveDepth() = 4;
  ASSERT_TRUE(saveAs({tb::TypeIntoItem(2003, "plan"), tb::ClickItem(1)}, &kind));
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(PictSaveDepth(), 4);
  tb::DisposeWindow(window);
}

// Save As of the plan behind another window (a section window in front): the plan's name is proposed,
// and choosing a kind of the other group proposes the front window's name instead.
TEST_F(FileDialogs, SavingTheWindowBehindProposesItsNameAndTheFrontOnesForOtherKinds) {
  UseFolder(folder_, {7, 50});
  static tb::WindowPtr plan = nullptr;
  static tb::WindowPtr front = nullptr;
  plan = NewDocWindow();
  front = NewDocWindow();
  ASSERT_NE(plan, nullptr);
  ASSERT_NE(front, nullptr);
  FileDlgServices s{};
  s.curWin = [] { return front; };
  s.winFileName = [](tb::WindowPtr w, char* name, char* t) {
    std::strcpy(name, w == plan ? "house.mvp " : "section.txt");
    std::strcpy(t, "title");
  };
  SetFileDlgServices(s);
  auto saveAs = [](const std::vector<tb::ModalStep>& steps, int16_t* kind) {
    tb::AnswerModal(175, steps);
    unsigned char name[64] = {};
    if (!PutWinAsDlg(plan, kind, name)) return std::string();
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  };
  SetFileDlgOption(7);
  int16_t kind = 0;
  EXPECT_EQ(saveAs({tb::ClickItem(1)}, &kind), "house.mvp");
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(saveAs({tb::PickComboRow(1136, "Windows bitmap (*.bmp)"), tb::ClickItem(1)}, &kind), "section.bmp");
  EXPECT_EQ(kind, 50);
  // Back into the plan group: the plan's name again.
  SetFileDlgOption(50);
  EXPECT_EQ(saveAs({tb::PickComboRow(1136, "Windows bitmap (*.bmp)"), tb::PickComboRow(1136, "Plan (*.mvp)"),
                    tb::ClickItem(1)},
                   &kind),
            "house.mvp");
  ResetFileDlgServices();
  tb::DisposeWindow(front);
  tb::DisposeWindow(plan);
}


// The calculation windows' Save dialog: each window kind offers its own formats and preselects the
// one it chose last; no window, or a window of another kind, only beeps.
TEST_F(FileDialogs, EachCalculationWindowKindOffersItsFormatsAndKeepsItsLastChoice) {
  UseFolder(folder_, {19, 32, 34, 35, 36, 37});
  static tb::WindowPtr calc = nullptr;
  static tb::WindowPtr listing = nullptr;
  static tb::WindowPtr plan = nullptr;
  calc = NewDocWindow();
  listing = NewDocWindow();
  plan = NewDocWindow();
  FileDlgServices s{};
  s.winKind = [](tb::WindowPtr w) -> int16_t { return w == calc ? 23 : w == listing ? 37 : w == plan ? 20 : 0; };
  s.winFileName = [](tb::WindowPtr w, char* name, char* t) {
    std::strcpy(name, "");
    std::strcpy(t, w == calc ? "Areas" : "Doors");
  };
  s.storyName = [](char* name) { std::strcpy(name, "Ground"); };
  SetFileDlgServices(s);
  auto save = [](tb::WindowPtr w, const std::vector<tb::ModalStep>& steps, int16_t* kind) {
    tb::AnswerModal(175, steps);
    unsigned char name[64] = {};
    if (!PutCalcListDlg(w, kind, name)) return std::string();
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  };
  int16_t kind = 0;
  EXPECT_EQ(save(calc, {tb::ClickItem(1)}, &kind), "Areas.rtf");
  EXPECT_EQ(kind, 36);
  EXPECT_EQ(save(calc, {tb::PickComboRow(1136, "Pagemonde drawing (*.mpg)"), tb::ClickItem(1)}, &kind), "Areas-Ground.mpg");
  EXPECT_EQ(kind, 32);
  EXPECT_EQ(save(calc, {tb::PickComboRow(1136, "Calculation table (*.mct)"), tb::ClickItem(2)}, &kind), "");
  EXPECT_EQ(save(calc, {tb::ClickItem(1)}, &kind), "Areas-Ground.mpg") << "the last format chosen, not the cancelled one";
  EXPECT_EQ(kind, 32);
  // A listing has its own formats and its own last choice.
  EXPECT_EQ(save(listing, {tb::ClickItem(1)}, &kind), "Doors.lst");
  EXPECT_EQ(kind, 34);
  EXPECT_EQ(save(listing, {tb::PickComboRow(1136, "Spreadsheet text (*.tsv)"), tb::ClickItem(1)}, &kind), "Doors.tsv");
  EXPECT_EQ(kind, 35);
  EXPECT_EQ(save(listing, {tb::PickComboRow(1136, "Tab-separated text (*.tab)"), tb::ClickItem(1)}, &kind), "Doors.tab");
  EXPECT_EQ(kind, 37);
  EXPECT_EQ(save(calc, {tb::ClickItem(1)}, &kind), "Areas-Ground.mpg");
  const int32_t beeps = tb::GetSysBeepCount();
  unsigned char name[64] = {};
  EXPECT_FALSE(PutCalcListDlg(plan, &kind, name));
  EXPECT_FALSE(PutCalcListDlg(nullptr, &kind, name));
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 2);
  ResetFileDlgServices();
  tb::DisposeWindow(plan);
  tb::DisposeWindow(listing);
  tb::DisposeWindow(calc);
}

// The 3D window's Save As: kind list 1 as the window's drawing allows (the vector kinds not from a
// shaded image, the library part kinds not from a window of kind 28), then the model formats; a
// view that allows no object neither preselects nor takes it (message 163, the type goes back) but
// takes a door; the kind chosen is remembered, a library part kind also as the part kind.
TEST_F(FileDialogs, TheThreeDSaveOffersWhatTheViewAllowsAndKeepsTheLastChoice) {
  UseFolder(folder_, {20, 22, 23, 24, 28, 32, 41, 50, 52, 54, 55, 58, 63, kDefaultDirRef});
  static tb::WindowPtr window = nullptr;
  static int16_t winKind = 27;
  static bool shaded = false, parts = true;
  window = NewDocWindow();
  FileDlgServices s{};
  s.curWin = [] { return window; };
  s.winKind = [](tb::WindowPtr w) -> int16_t { return w == window ? winKind : 0; };
  s.winFileName = [](tb::WindowPtr, char* name, char* t) {
    std::strcpy(name, "");
    std::strcpy(t, "House");
  };
  s.addOnKinds = [](int16_t list, int16_t* count) -> const int16_t* {
    static const int16_t kList1[] = {50, 54, 52, 55, 63, 20, 32, 22, 24, 23, 0};
    *count = list == 1 ? static_cast<int16_t>(std::size(kList1)) : 0;
    return list == 1 ? kList1 : nullptr;
  };
  // Bit 0 the model, bit 1 the vector drawing, bit 2 the pixel image.
  s.addOnKindAccepts = [](int16_t kind, int32_t mask) {
    const int32_t made = kind >= 22 && kind <= 24 ? 1 : kind == 20 || kind == 32 ? 2 : kind == 55 || kind == 63 ? 6 : 4;
    return (made & mask) != 0;
  };
  s.view3DTakesParts = [](tb::WindowPtr) { return parts; };
  s.shadedMethod = [] { return shaded; };
  SetFileDlgServices(s);
  struct Case {
    const char* what;
    int16_t winKind;
    bool shaded, parts;
    std::vector<tb::ModalStep> steps;
    std::vector<int16_t> offered;
    int16_t chosen;  // 0: cancelled or refused
    int refusals;    // message 163 shown
  };
  const std::vector<int16_t> all = {50, 54, 52, 55, 63, 20, 32, 22, 24, 23, 58, 28, 41};
  const Case cases[] = {
      {"the first run preselects the bitmap", 27, false, true, {tb::ClickItem(1)}, all, 50, 0},
      {"a shaded image: no vector kinds", 27, true, true, {tb::PickComboRow(1136, "Object (*.mpo)"), tb::ClickItem(1)},
       {50, 54, 52, 55, 63, 22, 24, 23, 58, 28, 41}, 22, 0},
      {"the object chosen last is preselected", 27, false, true, {tb::ClickItem(1)}, all, 22, 0},
      {"a view without objects preselects the first kind", 27, false, false, {tb::ClickItem(1)}, all, 50, 0},
      {"and refuses the object but takes the door", 27, false, false,
       {tb::PickComboRow(1136, "Object (*.mpo)"), tb::PickComboRow(1136, "Door (*.mpd)"), tb::ClickItem(1)}, all, 23,
       1},
      {"a window of kind 28 offers no library part kinds", 28, false, true, {tb::ClickItem(1)},
       {50, 54, 52, 55, 63, 20, 32, 58, 28, 41}, 50, 0},
      {"a plan window is no 3D window", 20, false, true, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    winKind = c.winKind;
    shaded = c.shaded;
    parts = c.parts;
    tb::ClearModalLog();
    const int32_t beeps = tb::GetSysBeepCount();
    if (!c.steps.empty()) tb::AnswerModal(175, c.steps);
    unsigned char name[64] = {};
    int16_t kind = 0;
    const bool ok = Put3DFileDlg(&kind, name, c.winKind == 28);
    EXPECT_EQ(ok, c.chosen != 0);
    if (c.chosen == 0) {
      EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
      continue;
    }
    EXPECT_EQ(std::vector<int16_t>(DlgKindTable, DlgKindTable + DlgKindCount()), c.offered);
    EXPECT_EQ(kind, c.chosen);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), std::min<int>(name[0], 5)), "House");
    int refusals = 0;
    for (const tb::ModalRecord& m : tb::GetModalLog()) refusals += m.id == 163 ? 1 : 0;
    EXPECT_EQ(refusals, c.refusals);
  }
  EXPECT_EQ(Last3DPartKind(), 23) << "the door was the last library part kind chosen";
  ResetFileDlgServices();
  tb::DisposeWindow(window);
}

// The plan's copy is a shared plan (kind 13, whose folder the plan document kinds share) for a
// member's copy of a shared project, else a plan document.
TEST_F(FileDialogs, APlanCopyFollowsThePlansSharedProjectKind) {
  const std::string other = MakeFolder("other");
  FileDlgServices s{};
  static uint8_t share = 'C';
  s.planShareKind = [] { return share; };
  SetFileDlgServices(s);
  for (const uint8_t mode : {uint8_t{'C'}, uint8_t{'V'}, uint8_t{0}}) {
    share = mode;
    UseFolder(other, {67});
    UseFolder(folder_, {8, 13});
    tb::AnswerModal(178, {tb::TypeIntoItem(2003, "copy"), tb::ClickItem(1)});
    unsigned char name[64] = {};
    int16_t kind = 0;
    ASSERT_TRUE(PutPlanFileDlg(name, &kind)) << mode;
    EXPECT_EQ(kind, mode == 'C' ? 13 : 8) << mode;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), mode == 'C' ? "copy.msq" : "copy.mvd");
    for (int16_t k : {8, 13, 67}) EXPECT_EQ(FolderOf(k), emu::HostPathToWin(folder_)) << k;
  }
  ResetFileDlgServices();
}


// The output of a kind: a kind of one file takes its Save dialog; a folder-output kind names a new
// folder beside its last one, and its main file is the document's name in it; folderOnly names the
// folder alone. The kind's folder follows the choice.
TEST_F(FileDialogs, AKindsOutputIsAFileOrANewFolderOfTheDocumentsName) {
  const std::string last = MakeFolder("plans/last");
  UseFolder(last, {50});
  UseFolder(folder_, {35});
  static tb::WindowPtr plan = nullptr;
  plan = NewDocWindow();
  FileDlgServices s{};
  s.findWin = [](int16_t kind) { return kind == 20 ? plan : nullptr; };
  s.winFileName = [](tb::WindowPtr, char* name, char* t) {
    std::strcpy(name, "house.mvp");
    std::strcpy(t, "house");
  };
  SetFileDlgServices(s);
  auto text = [](const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); };
  unsigned char name[64] = {};
  // A series of bitmaps: the folder "Series" is made beside "last".
  tb::AnswerModal(kFolderNamePanel, {tb::TypeIntoItem(kFolderNameField, "Series"), tb::ClickItem(1)});
  ASSERT_TRUE(PutKindOutput(50, name, false));
  EXPECT_EQ(text(name), "house_.bmp");
  EXPECT_EQ(FolderOf(50), emu::HostPathToWin(folder_ + "/Series"));
  EXPECT_STREQ(LastSavedTitle(), "house");
  struct stat st {};
  EXPECT_EQ(stat((folder_ + "/Series").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The folder alone, named inside the kind's folder.
  tb::AnswerModal(kFolderNamePanel, {tb::TypeIntoItem(kFolderNameField, "Only"), tb::ClickItem(1)});
  ASSERT_TRUE(PutKindOutput(50, name, true));
  EXPECT_EQ(text(name), "Only");
  EXPECT_EQ(FolderOf(50), emu::HostPathToWin(folder_ + "/Series"));
  // Cancel leaves the kind's folder.
  tb::AnswerModal(kFolderNamePanel, {tb::ClickItem(2)});
  EXPECT_FALSE(PutKindOutput(50, name, false));
  EXPECT_EQ(FolderOf(50), emu::HostPathToWin(folder_ + "/Series"));
  // A kind of one file: its Save dialog, with an empty name proposed.
  tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(2003, "list"), tb::ClickItem(1)});
  ASSERT_TRUE(PutKindOutput(35, name, false));
  EXPECT_EQ(text(name), "list.tsv");
  ResetFileDlgServices();
  tb::DisposeWindow(plan);
}


// The Open dialog of a kind whose files the extension alone does not tell (a script text must break
// its lines within its first 260 bytes) lists only the files that pass the content test.
TEST_F(FileDialogs, TheOpenListOfAnOptionKindShowsOnlyFilesWhoseContentsFit) {
  UseFolder(folder_, {28});
  std::ofstream(folder_ + "/lines.qzl") << "a = 1\nb = 2\n";
  std::ofstream(folder_ + "/blob.qzl") << std::string(300, 'x');
  const int16_t kinds[] = {28};
  int16_t kind = 28;
  int16_t ref = 0;
  // The file that does not fit is not in the list: the click on its row finds nothing, OK with an
  // empty name does nothing, and Cancel ends the dialog. (Were it listed, OK would refuse it with
  // the message dialog, which is answered.)
  tb::AnswerModal(172, {tb::ClickListRow(1120, "blob.qzl"), tb::ClickItem(1), tb::ClickItem(2)});
  tb::AnswerModal(169, {tb::ClickItem(1)});
  EXPECT_FALSE(GetFileDlg(1, kinds, 0, &kind, &ref));
  EXPECT_EQ(ref, 0);
  EXPECT_EQ(tb::CountModalAnswers(), 1) << "the message dialog of a file of another kind was never shown";
  tb::AnswerModal(172, {tb::ClickListRow(1120, "lines.qzl"), tb::ClickItem(1)});
  ASSERT_TRUE(GetFileDlg(1, kinds, 0, &kind, &ref));
  char name[64] = "";
  GetFileRefName(ref, name);
  EXPECT_STREQ(name, "lines.qzl");
  FreeFileRef(&ref);
}


// The formats of the formats menu: one entry for each item, named after it; the entry chosen is the
// item less one. A menu without items, or with more than the type list holds, shows no dialog.
TEST_F(FileDialogs, TheFormatsMenuGivesOneEntryForEachItem) {
  UseFolder(folder_, {29});
  const unsigned char title[] = {7, 'F', 'o', 'r', 'm', 'a', 't', 's'};
  tb::MenuHandle menu = tb::NewMenu(kFormatsMenuId, title);
  ASSERT_NE(menu, nullptr);
  tb::InsertMenu(menu, -1);
  int16_t kind = 0, item = -1;
  char name[32] = "";
  EXPECT_FALSE(PutMenuKindDlg(&kind, name, &item)) << "no items";
  for (const char* text : {"\x05Lines", "\x06Shaded", "\x07Outline"}) {
    tb::AppendMenu(menu, reinterpret_cast<const unsigned char*>(text));
  }
  tb::AnswerModal(175, {tb::PickComboRow(1136, "Shaded (*.mve)"), tb::TypeIntoItem(2003, "view"), tb::ClickItem(1)});
  ASSERT_TRUE(PutMenuKindDlg(&kind, name, &item));
  EXPECT_EQ(kind, kMenuFormatKind);
  EXPECT_EQ(item, 1);
  EXPECT_STREQ(name, "view.mve");
  EXPECT_EQ(FolderOf(29), emu::HostPathToWin(folder_));
  // 101 items: more than the type list holds.
  for (int i = 3; i < 101; ++i) tb::AppendMenu(menu, reinterpret_cast<const unsigned char*>("\x01x"));
  ASSERT_EQ(tb::CountMItems(menu), 101);
  EXPECT_FALSE(PutMenuKindDlg(&kind, name, &item));
  EXPECT_EQ(tb::CountModalAnswers(), 0);
  tb::DeleteMenu(kFormatsMenuId);
  tb::DisposeMenu(menu);
}


// The Open dialog for a loaded library part takes only the file of a part the library loaded from
// that folder: another file of the kind shows message dialog 168 and the dialog stays.
TEST_F(FileDialogs, TheLoadedPartDialogTakesOnlyALoadedPartsFile) {
  UseFolder(folder_, {22});
  std::ofstream(folder_ + "/Chair.mpo") << "part";
  std::ofstream(folder_ + "/Table.mpo") << "part";
  static int16_t loadedVol = 0;
  static int32_t loadedDir = 0;
  ASSERT_TRUE(emu::InsertDirectory(emu::HostPathToWin(folder_).c_str(), &loadedVol, nullptr, &loadedDir));
  FileDlgServices s{};
  s.loadedPartAt = [](const char* name, int16_t vol, int32_t dir) {
    return std::strcmp(name, "Chair.mpo") == 0 && vol == loadedVol && dir == loadedDir;
  };
  SetFileDlgServices(s);
  const int16_t kinds[] = {22};
  int16_t kind = 22, ref = 0;
  tb::AnswerModal(172, {tb::ClickListRow(1120, "Table.mpo"), tb::ClickItem(1), tb::ClickItem(2)});
  tb::AnswerModal(168, {tb::ClickItem(1)});
  EXPECT_FALSE(GetLoadedPartDlg(1, kinds, &kind, &ref, true)) << "the other file is refused: the dialog stays";
  EXPECT_EQ(tb::CountModalAnswers(), 0) << "message dialog 168 was shown for the other file";
  EXPECT_EQ(ref, 0);
  tb::AnswerModal(172, {tb::ClickListRow(1120, "Chair.mpo"), tb::ClickItem(1)});
  ASSERT_TRUE(GetLoadedPartDlg(1, kinds, &kind, &ref, true));
  char name[64] = "";
  GetFileRefName(ref, name);
  EXPECT_STREQ(name, "Chair.mpo");
  FreeFileRef(&ref);
  // Without the flag any file of the kind is taken, and the flag does not outlast its dialog.
  EXPECT_FALSE(LoadedPartOnly());
  tb::AnswerModal(172, {tb::ClickListRow(1120, "Table.mpo"), tb::ClickItem(1)});
  ASSERT_TRUE(GetLoadedPartDlg(1, kinds, &kind, &ref, false));
  GetFileRefName(ref, name);
  EXPECT_STREQ(name, "Table.mpo");
  FreeFileRef(&ref);
  ResetFileDlgServices();
}

}  // namespace

}  // namespace file_dialogs_test
