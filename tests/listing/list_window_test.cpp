// The listing channel on a listing text window (kind 37): ended lines go into the window; a window
// whose text cannot grow hands the listing to a file chosen in the Save dialog (the window's text
// first, then the later lines), or stops it when the dialog is cancelled; and the window's text
// saved as plain or tab-separated text.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/locale_settings.h"
#include "listing/list_output.h"
#include "list_texts_fixture.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/registry.h"
#include "support/alert_rig.h"
#include "support/fresh_home.h"
#include "windows/put_files.h"
#include "windows/text_win_doc.h"
#include "windows/window_close.h"
#include "windows/window_create.h"

namespace list_window_test {

namespace {

using list_texts_fixture::ListFiles;

constexpr int16_t kSaveDlg = 174;
constexpr int16_t kSaveNameItem = 2003;

// The next growth of a block past this many bytes fails, once: the window's text cannot take the
// line; what follows (the Save dialog, the file) has its memory.
tb::Size gGrowLimit = 0;
tb::MemFault RefuseGrowth(tb::MemCall call, tb::Size requested) {
  if (call != tb::MemCall::kSetHandleSize || gGrowLimit <= 0 || requested <= gGrowLimit) return tb::MemFault::kNone;
  gGrowLimit = 0;
  return tb::MemFault::kFail;
}

class ListWindow : public ListFiles {
 protected:
  void SetUp() override {
    ListFiles::SetUp();
    home_ = std::make_unique<FreshHome>("listwindow");
    w32::ResetRegistry();  // the settings of the fresh home's user: the Save dialog starts at home
    StartAlertRig();
    ClearShownAlerts();
    ResetTextWins();
    if (GetDirRefRec(kSysDirRef) == nullptr) {
      ASSERT_EQ(InitFileRefs(), 0);
      ownsFileRefs_ = true;
    }
    savedInterval_ = GetBreakInterval();
    win_ = OpenWinOfKind("Doors", "Doors", 37, nullptr);
    ASSERT_NE(win_, nullptr);
    ASSERT_NE(GetTextDoc(win_), nullptr);
  }
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    gGrowLimit = 0;
    if (IsListOutputOpen()) CloseListOutput();
    if (win_ != nullptr) CloseWin(win_);
    ResetTextWins();
    SetBreakInterval(savedInterval_);
    if (ownsFileRefs_) DisposeFileRefs();
    StopAlertRig();
    home_.reset();
    w32::ResetRegistry();
    ListFiles::TearDown();
  }
  std::string WinText() const {
    tb::Handle h = GetTextHandle(win_);
    return h != nullptr ? std::string(*h, static_cast<size_t>(GetTextLength(win_))) : "<none>";
  }
  static void Put(const char* a, const char* b) {
    PutListText(1, a, false);
    PutListText(8, b, false);
    PutListLine();
  }
  std::string HomeFile(const std::string& name) const {
    std::ifstream in(home_->Root() + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::unique_ptr<FreshHome> home_;
  tb::WindowPtr win_ = nullptr;
  bool ownsFileRefs_ = false;
  int32_t savedInterval_ = 0;
};

TEST_F(ListWindow, LinesGoIntoTheWindowUntilItIsFullThenIntoTheChosenFile) {
  ASSERT_TRUE(OpenListOutput(win_, 0));
  Put("wall", "12");
  Put("slab", "3");
  EXPECT_EQ(WinText(), "wall\t  12\rslab\t  3\r");
  // The window's text cannot grow any more: the listing asks for a file and goes on there.
  tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kSaveNameItem, "spill.lst"), tb::ClickItem(1)});
  gGrowLimit = GetTextLength(win_);
  tb::SetMemFaultHook(RefuseGrowth);
  Put("roof", "7");
  tb::SetMemFaultHook(nullptr);
  Put("fill", "1");
  ASSERT_EQ(ListOut().toFile, 1);
  EXPECT_EQ(ListOut().fileOpen, 1);
  EXPECT_EQ(ListOut().stopped, 0);
  bool fullAlert = false;
  for (const tb::ModalRecord& m : ShownAlerts()) fullAlert = fullAlert || m.params[0].find(ListItemText(708, 24)) != std::string::npos;
  EXPECT_TRUE(fullAlert) << "the window-full alert (708/24)";
  EXPECT_EQ(WinText(), "wall\t  12\rslab\t  3\r") << "the window keeps what it had";
  CloseListOutput();
  EXPECT_EQ(HomeFile("spill.lst"), "wall\t  12\r\nslab\t  3\r\nroof\t  7\r\nfill\t  1\r\n");
}

TEST_F(ListWindow, ACancelledFileStopsTheListing) {
  ASSERT_TRUE(OpenListOutput(win_, 0));
  Put("wall", "12");
  tb::AnswerModal(kSaveDlg, {tb::ClickItem(2)});
  gGrowLimit = GetTextLength(win_);
  tb::SetMemFaultHook(RefuseGrowth);
  Put("roof", "7");
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(ListOut().stopped, 1);
  EXPECT_EQ(ListOut().toFile, 1);
  Put("fill", "1");
  EXPECT_EQ(WinText(), "wall\t  12\r");
  EXPECT_EQ(ListOut().fileRef, 0);
  CloseListOutput();
  EXPECT_EQ(OpenPutFileCount(), 0);
}

TEST_F(ListWindow, AUserBreakDropsEveryLaterLine) {
  ASSERT_TRUE(OpenListOutput(win_, 0));
  Put("wall", "12");
  ListOut().breakFlag = 1;
  Put("roof", "7");
  EXPECT_EQ(ListLine(), std::string());
  EXPECT_EQ(WinText(), "wall\t  12\r");
}

TEST_F(ListWindow, TheWindowsTextIsSavedAsPlainOrTabSeparatedText) {
  ASSERT_TRUE(OpenListOutput(win_, 0));
  Put("wall", "12");
  Put("slab", "3");
  CloseListOutput();
  const std::string plain = list_texts_fixture::PStr("doors.lst");
  EXPECT_EQ(SaveListTextAs(win_, vol_, dir_, list_texts_fixture::P(plain), 34), 0);
  EXPECT_EQ(Read("doors.lst"), "wall   12\r\nslab   3\r\n");
  const std::string tabbed = list_texts_fixture::PStr("doors.tab");
  EXPECT_EQ(SaveListTextAs(win_, vol_, dir_, list_texts_fixture::P(tabbed), 37), 0);
  EXPECT_EQ(Read("doors.tab"), "wall\t12\r\nslab\t3\r\n");
  EXPECT_TRUE(ShownAlerts().empty());
  // A failed write keeps the old file and shows the error (709/7).
  tb::SetMemoryCeiling(1);
  const int16_t err = SaveListTextAs(win_, vol_, dir_, list_texts_fixture::P(tabbed), 37);
  tb::SetMemoryCeiling(0);
  EXPECT_NE(err, 0);
  EXPECT_EQ(Read("doors.tab"), "wall\t12\r\nslab\t3\r\n");
  EXPECT_EQ(OpenPutFileCount(), 0);
}

}  // namespace

}  // namespace list_window_test
