// The message window, the lookup of a text window by its file, the text windows' font table and the
// files made for writing a window's contents.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "support/test_output.h"
#include "windows/message_windows.h"
#include "windows/put_files.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_doc.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/loop_windows.h"
#include "windows/window_create.h"
#include "windows_fixture.h"

namespace message_windows_test {

namespace {

// The handle is exactly as long as the string, with no terminating zero, so readers must take its
// length from the handle. An empty string gives a handle of size 0 and skips the copy.
tb::Handle HandleOf(const std::string& s) {
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(s.size()));
  if (h != nullptr && !s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

std::string Whole(tb::WindowPtr w) {
  tb::Handle h = GetTextHandle(w);
  return h != nullptr ? std::string(*h, static_cast<size_t>(GetTextLength(w))) : "<none>";
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as
// "<missing>", so it is never mistaken for an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int32_t CountOfKind(WinKind kind) {
  int32_t n = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) n += GetWinKind(GetWinListWindow(i)) == kind ? 1 : 0;
  return n;
}

class MessageWindows : public WindowsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(1024, 768));
    WindowsFixture::SetUp();
    tb::InitDialogs(nullptr);
    ResetTextWins();
    ResetMessageWindows();
  }
  // Takes down in the reverse order of SetUp: the message and text window state goes first, while
  // the base fixture's windows still exist.
  void TearDown() override {
    ResetMessageWindows();
    ResetTextWins();
    WindowsFixture::TearDown();
  }
};

// Follows one message window through two texts and a signal. The texts are joined as they come: 15
// characters with the closing return, then 7, with no separator added between them.
TEST_F(MessageWindows, MessagesGoIntoOneWindowThatTheSignalBringsForward) {
  EXPECT_FALSE(BeepIfWin43()) << "no message yet";
  tb::WindowPtr w = ShowMessageText(HandleOf("First message.\r"), nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetWinKind(w), 43);
  EXPECT_EQ(Whole(w), "First message.\r");
  // Text left pending here could turn up in the next window opened, since a new window starts with
  // the pending text, as the Macro.txt test below relies on.
  EXPECT_EQ(GetPendingWinText(), nullptr);
  EXPECT_EQ(ShowMessageText(HandleOf("Second."), nullptr), w) << "an open message window takes the text";
  EXPECT_EQ(Whole(w), "First message.\rSecond.");
  EXPECT_EQ(CountOfKind(43), 1);
  // Another window in front: the signal brings the message window forward with one beep.
  ActivateWin(plan_, true);
  ASSERT_EQ(CurWin(), plan_);
  // The beep counter runs on across calls, so the test compares differences from this value
  // instead of absolute counts.
  const int32_t beeps = tb::GetSysBeepCount();
  EXPECT_TRUE(BeepIfWin43());
  EXPECT_EQ(tb::GetSysBeepCount() - beeps, 1);
  EXPECT_EQ(CurWin(), w);
  EXPECT_FALSE(BeepIfWin43()) << "once per message";
  EXPECT_EQ(tb::GetSysBeepCount() - beeps, 1);
  EXPECT_EQ(ShowMessageText(nullptr, nullptr), nullptr) << "no text: nothing";
  EXPECT_EQ(Whole(w), "First message.\rSecond.");
}

// The signal for "note" is still outstanding when its window closes. It must then neither beep nor
// change the front window.
TEST_F(MessageWindows, ASignalWithoutTheMessageWindowDoesNothing) {
  tb::WindowPtr w = ShowMessageText(HandleOf("note"), nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(CloseOneWin(w, false));
  ActivateWin(plan_, true);
  const int32_t beeps = tb::GetSysBeepCount();
  EXPECT_FALSE(BeepIfWin43());
  EXPECT_EQ(tb::GetSysBeepCount(), beeps);
  EXPECT_EQ(CurWin(), plan_);
}

TEST_F(MessageWindows, ATextWindowIsFoundByItsFileNameWithItsEditsWrittenBack) {
  // The pending text becomes the content of the window opened next, so it has to be set before
  // OpenWinOfKind.
  SetPendingWinText(HandleOf("A = 1\r"));
  tb::WindowPtr doc = OpenWinOfKind("Macro.txt", "Macro", 44, nullptr);
  ASSERT_NE(doc, nullptr);
  ActivateWin(doc, true);
  // "A = 1\r" is 6 characters long, so the empty selection 6..6 puts the caret behind the return
  // and the typed keys are appended. TextWinKey is passed no window, which is why doc is activated
  // first.
  SetTextDocSel(6, 6, GetTextDoc(doc), false, true, false);
  for (char c : std::string("B = 2\r")) TextWinKey(static_cast<uint8_t>(c));
  uint32_t type = 1;
  tb::Handle text = nullptr;
  EXPECT_EQ(FindTextWinByFile("MACRO.TXT", &type, &text, 0), doc) << "names compare without case";
  EXPECT_EQ(type, tb::FourCC("TEXT"));
  ASSERT_NE(text, nullptr);
  // The size is taken from the handle itself, so it must be exactly the 6 old and 6 typed
  // characters, 12 in all, with no slack at the end.
  EXPECT_EQ(std::string(*text, static_cast<size_t>(tb::GetHandleSize(text))), "A = 1\rB = 2\r") << "typed edits included";
  EXPECT_EQ(FindTextWinByFile("Other.txt", &type, &text, 0), nullptr);
  // Both outputs still hold the values of the successful lookup above, so these checks show that a
  // miss clears them.
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(text, nullptr);
  // A window of another kind with that name is no text document.
  ASSERT_TRUE(CloseOneWin(doc, false));
  ASSERT_NE(OpenWinOfKind("Macro.txt", "Macro", 43, nullptr), nullptr);
  EXPECT_EQ(FindTextWinByFile("Macro.txt", &type, &text, 0), nullptr);
}

// Packs the table, empties it and unpacks it again as a new start would, then feeds in damaged
// blocks. A wrong block size or a kind in the wrong entry refuses the whole block, while a bad
// size or name inside an entry is accepted and corrected.
TEST_F(MessageWindows, TheFontTableKeptInItsBlockComesBackByNameAndABadBlockIsRefused) {
  TextFontEntry* table = GetTextFontTable();
  InitTextFontTable();
  StoreTextWinFont(41, tb::kFontIDMonaco, 14);
  std::vector<uint8_t> block(kTextFontTableSize);
  PackTextFontTable(block.data());
  // Entry 12 is kind 41: kind, font, size low byte first, then the name.
  const uint8_t* e = block.data() + 12 * kTextFontEntrySize;
  EXPECT_EQ(e[0] | (e[1] << 8), 41);
  EXPECT_EQ(e[4] | (e[5] << 8), 14);
  EXPECT_STREQ(reinterpret_cast<const char*>(e + 6), "Monaco");

  // Another start: the table begins empty and takes the block before it is filled.
  for (int32_t i = 0; i < kTextFontEntries; ++i) table[i] = TextFontEntry{};
  // Unpacking has to come before InitTextFontTable, which then looks up the font for each stored
  // name and fills in what is missing.
  ASSERT_TRUE(UnpackTextFontTable(block.data(), kTextFontTableSize));
  InitTextFontTable();
  int16_t font = 0, size = 0;
  GetTextWinFont(41, &font, &size);
  EXPECT_EQ(font, tb::kFontIDMonaco) << "found again by its name";
  EXPECT_EQ(size, 14);

  // Damaged blocks leave the table as it is.
  struct Damage {
    int32_t at;
    uint8_t value;
    int32_t size;
    const char* what;
  };
  // Each row sets the byte at one offset and states a block size. Kind 42 belongs in entry 10, so
  // it is refused in entry 12, and kind 36 belongs in entry 0, so it is refused in entry 15.
  const Damage damages[] = {{0, 0, kTextFontTableSize - 1, "short"},
                            {0, 0, kTextFontTableSize + 1, "long"},
                            {12 * kTextFontEntrySize, 42, kTextFontTableSize, "an entry out of its kind's place"},
                            {15 * kTextFontEntrySize, 36, kTextFontTableSize, "a kind in an empty entry"}};
  for (const Damage& d : damages) {
    std::vector<uint8_t> bad = block;
    // The buffer never gets smaller than a full table, even for the short case, where only the
    // stated size is one less. The byte written next therefore stays inside it.
    bad.resize(static_cast<size_t>(std::max(d.size, kTextFontTableSize)));
    bad[static_cast<size_t>(d.at)] = d.value;
    EXPECT_FALSE(UnpackTextFontTable(bad.data(), d.size)) << d.what;
    // Size 14 came from the good block, so finding it again shows that the refused block did not
    // overwrite this entry.
    GetTextWinFont(41, &font, &size);
    EXPECT_EQ(size, 14) << d.what;
  }
  // Sizes outside 1..255 and names without their end: 12 and a name cut to 31 characters.
  std::vector<uint8_t> odd = block;
  uint8_t* f = odd.data() + 12 * kTextFontEntrySize;
  f[4] = 0x00;
  f[5] = 0x7F;  // 32512
  // 32 characters without a zero fill the name field, so a plain string read would run on past it.
  std::memset(f + 6, 'x', 32);
  ASSERT_TRUE(UnpackTextFontTable(odd.data(), kTextFontTableSize));
  InitTextFontTable();
  EXPECT_EQ(table[12].size, 12);
  EXPECT_EQ(table[12].font, 1) << "no such font: the application font";
  EXPECT_LT(std::strlen(table[12].name), sizeof table[12].name);
}

// Entry 0 has a real font and size, entry 1 an unknown font and size 0, entry 2 no name and size
// -4. Initialising must keep the first and repair the others, with 12 replacing both unusable
// sizes.
TEST_F(MessageWindows, TheFontTableTakesTheKindsAndFindsItsFontsByName) {
  TextFontEntry* table = GetTextFontTable();
  std::strcpy(table[0].name, "Monaco");
  table[0].size = 9;
  std::strcpy(table[1].name, "No Such Font");
  table[1].size = 0;
  table[2].size = -4;
  InitTextFontTable();
  // The position of a kind in the table is fixed, and packed blocks depend on it: kind 41 must
  // stay in entry 12. The two zeros are entries without a kind.
  const int16_t kinds[kTextFontEntries] = {36, 37, 38, 39, 45, 46, 47, 49, 44, 43, 42, 35, 41, 40, 0, 0};
  unsigned char app[256] = {};
  tb::GetFontName(1, app);
  // GetFontName gives a Pascal string: the length is in byte 0 and the characters start at byte 1.
  const std::string appName(reinterpret_cast<const char*>(app + 1), app[0]);
  for (int32_t i = 0; i < kTextFontEntries; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].kind, kinds[i]);
    if (kinds[i] == 0) {
      EXPECT_EQ(table[i].font, 0) << "an empty entry";
      continue;
    }
    EXPECT_NE(table[i].font, 0);
    EXPECT_GE(table[i].size, 1);
    if (i > 0) {
      EXPECT_EQ(table[i].font, 1) << "no name, or a font that is not there: the application font";
      EXPECT_EQ(std::string(table[i].name), appName);
    }
  }
  EXPECT_EQ(table[0].font, tb::kFontIDMonaco);
  EXPECT_EQ(table[0].size, 9);
  EXPECT_EQ(table[1].size, 12);
  EXPECT_EQ(table[2].size, 12);
  int16_t font = 0, size = 0;
  GetTextWinFont(36, &font, &size);
  EXPECT_EQ(font, tb::kFontIDMonaco);
  EXPECT_EQ(size, 9);
  // A kind's font stored from its window is found for the next window of the kind.
  StoreTextWinFont(41, tb::kFontIDCourier, 14);
  GetTextWinFont(41, &font, &size);
  EXPECT_EQ(font, tb::kFontIDCourier);
  EXPECT_EQ(size, 14);
}

// Adds a folder of its own on the host disk, addressed by volume and directory number as the put
// file calls expect.
class PutFiles : public MessageWindows {
 protected:
  void SetUp() override {
    MessageWindows::SetUp();
    folder_ = TestOutputPath("put_files");
    ::mkdir(folder_.c_str(), 0700);
    // The anchor file exists only so that its path can be turned into an FSSpec, whose volume and
    // parent directory numbers are those of the folder.
    const std::string anchor = folder_ + "/anchor";
    { std::ofstream(anchor) << ""; }
    tb::FSSpec spec{};
    ASSERT_EQ(tb::HostPathToFSSpec(anchor, &spec), tb::noErr);
    vol_ = spec.vRefNum;
    dir_ = spec.parID;
    // Alerts logged earlier would spoil the tests' checks of the modal log.
    tb::ClearModalLog();
  }
  void TearDown() override {
    // Every test has to end each put file it opened, whether finished or given up.
    EXPECT_EQ(OpenPutFileCount(), 0);
    MessageWindows::TearDown();
  }
  // Writes the length byte and then the characters without a terminator. The buffer needs one byte
  // more than the name, and the length has to fit in a byte.
  static void PName(const std::string& s, unsigned char* p) {
    p[0] = static_cast<unsigned char>(s.size());
    std::memcpy(p + 1, s.data(), s.size());
  }
  void Write(int16_t ref, const std::string& s) {
    // FSWrite takes the count by address and returns in it the number of bytes written, so it
    // needs a variable.
    int32_t n = static_cast<int32_t>(s.size());
    ASSERT_EQ(tb::FSWrite(ref, &n, s.data()), tb::noErr);
  }
  bool NoTemporaryFile() const { return ::access((folder_ + "/~mxtext1.tmp").c_str(), F_OK) != 0; }
  std::string folder_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
};

// Writes go to a temporary file beside the old one. ClosePutFile with false drops that file, and
// with true puts it in the old one's place. Giving up also frees the name, so the same file can be
// opened again straight away.
TEST_F(PutFiles, TheOldFileStaysUntilTheNewOneIsComplete) {
  const std::string path = folder_ + "/notes.txt";
  { std::ofstream(path, std::ios::binary) << "old notes"; }
  unsigned char name[64];
  PName("notes.txt", name);
  int16_t ref = 0;
  ASSERT_TRUE(MyHOpenPutFile(vol_, dir_, name, static_cast<int32_t>(tb::FourCC("MVDX")),
                             static_cast<int32_t>(tb::FourCC("TEXT")), &ref));
  ASSERT_NE(ref, 0);
  Write(ref, "new ");
  EXPECT_EQ(ReadFile(path), "old notes") << "nothing of the old file goes while the new one is written";
  // Given up half-way: the old file is whole and the new one gone.
  EXPECT_EQ(ClosePutFile(ref, false), tb::noErr);
  EXPECT_EQ(ReadFile(path), "old notes");
  EXPECT_TRUE(NoTemporaryFile());
  // Finished: the new file takes the name, type and creator.
  ASSERT_TRUE(MyHOpenPutFile(vol_, dir_, name, static_cast<int32_t>(tb::FourCC("MVDX")),
                             static_cast<int32_t>(tb::FourCC("TEXT")), &ref));
  Write(ref, "new notes");
  EXPECT_EQ(ClosePutFile(ref, true), tb::noErr);
  EXPECT_EQ(ReadFile(path), "new notes");
  EXPECT_TRUE(NoTemporaryFile());
  tb::FInfo info{};
  ASSERT_EQ(tb::HGetFInfo(vol_, dir_, name, &info), tb::noErr);
  EXPECT_EQ(info.fdType, tb::FourCC("TEXT"));
  EXPECT_EQ(info.fdCreator, tb::FourCC("MVDX"));
  EXPECT_EQ(ClosePutFile(ref, true), tb::paramErr) << "a reference is ended once";
  EXPECT_TRUE(tb::GetModalLog().empty());
}

TEST_F(PutFiles, NamesThatLeaveTheFolderOrAreTooLongAreRefusedWithAnAlert) {
  // The last name has 32 characters, one more than the 31 a classic Mac file name may have. The
  // empty string becomes a Pascal name of length 0.
  const char* bad[] = {"../escaped.txt", "a/b.txt", "..", "", "a name of thirty-two characters!"};
  for (const char* n : bad) {
    SCOPED_TRACE(n);
    unsigned char name[64];
    PName(n, name);
    // Starting from 7 shows that a refusal sets the reference to 0 and does not just leave it
    // alone.
    int16_t ref = 7;
    EXPECT_FALSE(MyHOpenPutFile(vol_, dir_, name, 0, static_cast<int32_t>(tb::FourCC("TEXT")), &ref));
    EXPECT_EQ(ref, 0);
  }
  // The file error is shown (the alert layer shows the same text only once in a row).
  EXPECT_GE(tb::GetModalLog().size(), 1u);
  EXPECT_NE(::access((folder_ + "/../escaped.txt").c_str(), F_OK), 0);
  EXPECT_TRUE(NoTemporaryFile());
}

}  // namespace

}  // namespace message_windows_test
