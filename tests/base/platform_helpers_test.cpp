#include "base/platform_helpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/file_layer.h"
#include "base/quoting.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/ui_settings.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/text.h"
#include "platform/win32/metafiles.h"
#include "platform/win32/registry.h"
#include "platform/win32/system_info.h"

namespace platform_helpers_test {

namespace {

std::string Name(const tb::FSSpec& spec) { return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]); }

// File kind 90 stands for a kind of an add-on with the extension ".TXT".
bool TxtKindInfo(int16_t kind, char* name, int32_t* creator, int32_t* type, char* ext) {
  if (kind != 90) return false;
  if (name) std::strcpy(name, "Text");
  if (creator) *creator = 0;
  if (type) *type = 0;
  if (ext) std::strcpy(ext, ".TXT");
  return true;
}

class PlatformHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DisposeUniqueNames();
    w32::ResetSystemInfo();
    emu::ResetUiSettings();
    SetAddOnFileKindProcs(TxtKindInfo, nullptr);
  }
  void TearDown() override {
    DisposeUniqueNames();
    w32::ResetSystemInfo();
    emu::ResetUiSettings();
    SetAddOnFileKindProcs(nullptr, nullptr);
    SetBuildNumber(0);
  }
};

TEST_F(PlatformHelpersTest, FileNameCharacters) {
  EXPECT_FALSE(IsFileNameChar(':'));
  EXPECT_FALSE(IsFileNameChar(31));
  EXPECT_FALSE(IsFileNameChar(0));
  for (unsigned char c : std::string("\"*/<>?\\|")) EXPECT_FALSE(IsFileNameChar(c)) << c;
  EXPECT_TRUE(IsFileNameChar('-'));
  EXPECT_TRUE(IsFileNameChar(' '));
  EXPECT_TRUE(IsFileNameChar(0xE9));
}

TEST_F(PlatformHelpersTest, UniqueFileNames) {
  tb::FSSpec spec{};
  ASSERT_TRUE(MakeUniqueFileName("con", 90, &spec));
  EXPECT_EQ(Name(spec), "con_BLK.TXT");
  ASSERT_TRUE(MakeUniqueFileName("con", 90, &spec));
  EXPECT_EQ(Name(spec), "con_BLK0.TXT");
  ASSERT_TRUE(MakeUniqueFileName("CON", 90, &spec));  // names are compared without regard to case
  EXPECT_EQ(Name(spec), "CON_BLK1.TXT");

  struct Case {
    const char* text;
    const char* expect;
  };
  const Case cases[] = {
      {"a:b*c?d", "abcd.TXT"},                             // refused characters removed
      {"plan.old", "plan.TXT"},                            // an old extension replaced
      {"ab.cd", "ab.cd.TXT"},                              // too early to be an extension
      {"report.backup", "report.backup.TXT"},              // too long to be one
      // More than 27 characters: only letters, digits and a few signs stay, then cut to 27.
      {"A long name - with spaces & signs, 2024", "Alongnamewithspacessigns202.TXT"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(MakeUniqueFileName(c.text, 90, &spec)) << c.text;
    EXPECT_EQ(Name(spec), c.expect) << c.text;
  }
  // Accented letters are folded before anything else.
  char folded[] = "Caf\xE9 \xC0 la carte";
  ASSERT_TRUE(MakeUniqueFileName(folded, 90, &spec));
  FoldAccents(folded);
  EXPECT_EQ(Name(spec), std::string(folded) + ".TXT");
  // Long names make room for the number.
  const std::string long27(27, 'x');
  ASSERT_TRUE(MakeUniqueFileName(long27.c_str(), 0, &spec));
  EXPECT_EQ(Name(spec), long27);
  ASSERT_TRUE(MakeUniqueFileName(long27.c_str(), 0, &spec));
  EXPECT_EQ(Name(spec), std::string(26, 'x') + "0");
  for (int i = 1; i < 10; ++i) ASSERT_TRUE(MakeUniqueFileName(long27.c_str(), 0, &spec));
  ASSERT_TRUE(MakeUniqueFileName(long27.c_str(), 0, &spec));
  EXPECT_EQ(Name(spec), std::string(25, 'x') + "10");

  ResetUniqueNames();
  ASSERT_TRUE(MakeUniqueFileName("con", 90, &spec));
  EXPECT_EQ(Name(spec), "con_BLK.TXT");
}

TEST_F(PlatformHelpersTest, UniqueNamesRunOut) {
  tb::FSSpec spec{};
  for (int i = 0; i < 1001; ++i) ASSERT_TRUE(MakeUniqueFileName("n", 0, &spec)) << i;
  EXPECT_EQ(Name(spec), "n999");
  EXPECT_FALSE(MakeUniqueFileName("n", 0, &spec));
  EXPECT_EQ(spec.name[0], 0);
}

TEST_F(PlatformHelpersTest, ByteStrings) {
  char text[] = "abcdef";
  EXPECT_EQ(TruncStrBytes(text, 4), 4);
  EXPECT_STREQ(text, "abcd");
  EXPECT_EQ(TruncStrBytes(text, 10), 4);
  EXPECT_EQ(TruncStrBytes(text, -1), 0);
  const char* path = "C:\\a\\b\\c.txt";
  EXPECT_EQ(StrRChr(path, '\\'), path + 6);
  EXPECT_EQ(StrRChr(path, 'z'), nullptr);
  EXPECT_EQ(StrICmp("Plan", "PLAN"), 0);
  EXPECT_LT(StrICmp("a", "B"), 0);
}

TEST_F(PlatformHelpersTest, UserAndComputerNames) {
  w32::SetIdentityNames("PC1", "joe", "joe", "OFFICE");
  char text[64];
  GetUserAtComputerText(text);
  EXPECT_STREQ(text, "OFFICE\\joe @ PC1");
  w32::SetIdentityNames(nullptr, nullptr, nullptr, "pc1");  // a local account: no domain shown
  GetUserAtComputerText(text);
  EXPECT_STREQ(text, "joe @ PC1");
  // The account of the process replaces the user name.
  w32::SetIdentityNames(nullptr, "someone", "joe", nullptr);
  char name[32];
  GetUserName31(name);
  EXPECT_STREQ(name, "joe");
  const std::string longName(40, 'q');
  w32::SetIdentityNames(nullptr, longName.c_str(), longName.c_str(), nullptr);
  GetUserName31(name);
  EXPECT_EQ(std::string(name), std::string(31, 'q'));
  GetUserAtComputerText(text);
  EXPECT_EQ(std::strlen(text), 40u + 6u);  // short enough: whole
  w32::SetIdentityNames(std::string(30, 'C').c_str(), std::string(60, 'u').c_str(), "", "");
  GetUserAtComputerText(text);
  EXPECT_EQ(std::strlen(text), 63u);
  w32::SetIdentityNames("", "", "", "");
  GetUserAtComputerText(text);
  EXPECT_STREQ(text, "Unknown user");
}

TEST_F(PlatformHelpersTest, MetricsAndColours) {
  EXPECT_GE(GetMinWinWidth(), 80);
  EXPECT_EQ(GetMinWinHeight(), 80);  // the system's own minimum is smaller
  EXPECT_EQ(GetEdgeWidth(), 2);
  emu::SetNewShell(false);
  EXPECT_EQ(GetEdgeWidth(), 1);
  EXPECT_EQ(ColorsDiffer(w32::RGB(10, 20, 30), w32::RGB(10, 20, 30)), 0);
  EXPECT_EQ(ColorsDiffer(w32::RGB(10, 20, 30), w32::RGB(12, 16, 30)), 2 | 4);
  EXPECT_EQ(ColorsDiffer(w32::RGB(0, 0, 255), w32::RGB(0, 0, 0)), 255);

  w32::SetScreenSize(800, 600);
  tb::Rect r = qdtest::R(0, 0, 200, 100);
  CenterRectOnScreen(&r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 250);
  EXPECT_EQ(r.right, 500);
  const tb::Rect tall = qdtest::R(0, 0, 100, 590);
  emu::SetNewShell(true);
  EXPECT_FALSE(FitsWorkArea(&tall));  // the work area leaves room for the task bar
  emu::SetNewShell(false);
  EXPECT_TRUE(FitsWorkArea(&tall));
}

TEST_F(PlatformHelpersTest, VersionText) {
  char text[256];
  GetVersionText(text);
  EXPECT_STREQ(text, "5.1 R4 ");  // the program's 'vers' 1 up to its "("
  SetBuildNumber(4321);
  GetVersionText(text);
  EXPECT_STREQ(text, "5.1 R4 ");  // the build only with the Ctrl key
  emu::SetKeyDown(59, true);
  GetVersionText(text);
  EXPECT_STREQ(text, "4321. ");
  SetBuildNumber(0);
  GetVersionText(text);
  EXPECT_STREQ(text, "5.1 R4 ");
}

TEST_F(PlatformHelpersTest, ListFontsFromTheNationalTexts) {
  int16_t sans = 0;
  tb::Str255 name;
  tb::CopyCStringToPascal("MS Sans Serif", name);
  tb::GetFNum(name, &sans);
  ASSERT_NE(sans, 0);
  EXPECT_EQ(GetListFontNum(1), sans);
  EXPECT_EQ(GetListFontNum(7), sans);
  EXPECT_NE(GetListFontNum(2), sans);
  EXPECT_EQ(GetDefWinFontNum(), sans);
}

// A picture record: 24-byte header, kind 1, data at offset 24, metafile in the slot.
tb::Handle MetaPicture(w32::HENHMETAFILE mf) {
  tb::Handle h = tb::NewHandleClear(24);
  const int16_t kind = 1;
  const int32_t offset = 24;
  std::memcpy(*h + 18, &kind, 2);
  std::memcpy(*h + 20, &offset, 4);
  std::memcpy(*h + 12, &mf, 4);
  return h;
}

TEST_F(PlatformHelpersTest, EmbeddedMetafiles) {
  w32::ENHMETAHEADER hdr{};
  hdr.iType = w32::EMR_HEADER;
  hdr.nSize = sizeof hdr;
  hdr.nBytes = sizeof hdr + 12;
  hdr.dSignature = w32::ENHMETA_SIGNATURE;
  hdr.szlDevice = w32::SIZEL{1000, 800};
  hdr.szlMillimeters = w32::SIZEL{250, 100};
  std::vector<w32::BYTE> bytes(hdr.nBytes, 7);
  std::memcpy(bytes.data(), &hdr, sizeof hdr);
  const w32::HENHMETAFILE mf = w32::SetEnhMetaFileBits(static_cast<w32::UINT>(bytes.size()), bytes.data());
  ASSERT_NE(mf, 0u);
  tb::Handle pict = MetaPicture(mf);
  const int before = w32::CountEnhMetaFiles();
  EXPECT_EQ(EmbedEnhMetaBits(pict), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(w32::CountEnhMetaFiles(), before - 1);
  EXPECT_EQ(tb::GetHandleSize(pict), static_cast<tb::Size>(24 + bytes.size()));
  EXPECT_EQ(std::memcmp(*pict + 24, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(EmbedEnhMetaBits(pict), 0);  // nothing left to embed
  EXPECT_DOUBLE_EQ(GetEnhMetaMetresPerPixel(pict, false), 0.25 * 0.001);
  EXPECT_DOUBLE_EQ(GetEnhMetaMetresPerPixel(pict, true), 0.125 * 0.001);

  // A data offset that points past the record reads nothing: one point.
  const int32_t bad = 1 << 20;
  std::memcpy(*pict + 20, &bad, 4);
  EXPECT_DOUBLE_EQ(GetEnhMetaMetresPerPixel(pict, false), 0.0003527777777777);
  tb::DisposeHandle(pict);
  tb::Handle empty = MetaPicture(0);
  EXPECT_DOUBLE_EQ(GetEnhMetaMetresPerPixel(empty, true), 0.0003527777777777);
  tb::DisposeHandle(empty);
}

class RecentFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mx_recent_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    w32::SetRegistryFile(dir_ + "/registry");
    SetRecentFileMaxima(10, 6);
  }
  void TearDown() override {
    DisposeRecentFiles();
    SetRecentFileMaxima(10, 6);
    w32::SetRegistryFile("");
    std::filesystem::remove_all(dir_);
  }
  static std::string Plan(int i) { return "\\plans\\house" + std::to_string(i) + ".pln"; }
  static std::string Path(bool plan, int i) {
    char p[kRecentPathSize] = {};
    EXPECT_TRUE(GetRecentPath(plan, i, p));
    return p;
  }
  std::string dir_;
};

TEST_F(RecentFilesTest, NewestFirstAndTheOldestDropsOut) {
  for (int i = 1; i <= 10; ++i) NoteRecentFile(true, Plan(i).c_str());
  EXPECT_EQ(GetRecentCount(true), 10);
  EXPECT_EQ(Path(true, 1), Plan(10));
  NoteRecentFile(true, Plan(11).c_str());
  EXPECT_EQ(GetRecentCount(true), 10);
  EXPECT_EQ(Path(true, 1), Plan(11));
  EXPECT_EQ(Path(true, 10), Plan(2));  // plan 1 dropped out
  // An entry already there moves to the top; the others keep their order.
  NoteRecentFile(true, "\\PLANS\\HOUSE5.PLN");
  EXPECT_EQ(Path(true, 1), "\\PLANS\\HOUSE5.PLN");
  EXPECT_EQ(Path(true, 2), Plan(11));
  EXPECT_EQ(Path(true, 7), Plan(6));
  EXPECT_EQ(Path(true, 8), Plan(4));
  EXPECT_EQ(GetRecentCount(true), 10);
  EXPECT_EQ(GetRecentCount(false), 0);
  // A path longer than a slot is not kept (never cut).
  NoteRecentFile(false, std::string(300, 'p').c_str());
  EXPECT_EQ(GetRecentCount(false), 0);
}

TEST_F(RecentFilesTest, ListsSurviveInTheRegistry) {
  NoteRecentFile(true, Plan(1).c_str());
  NoteRecentFile(true, Plan(2).c_str());
  NoteRecentFile(false, "\\docs\\list.txt");
  SaveRecentFiles();
  DisposeRecentFiles();
  EXPECT_EQ(GetRecentCount(true), 0);
  w32::SetRegistryFile(dir_ + "/registry");
  ASSERT_TRUE(LoadRecentFiles());
  EXPECT_EQ(GetRecentCount(true), 2);
  EXPECT_EQ(Path(true, 1), Plan(2));
  EXPECT_EQ(Path(false, 1), "\\docs\\list.txt");

  // Fewer slots than the registry holds: only as many as fit are read.
  DisposeRecentFiles();
  SetRecentFileMaxima(1, 20);
  ASSERT_TRUE(LoadRecentFiles());
  EXPECT_EQ(GetRecentCount(true), 1);
  EXPECT_EQ(Path(true, 1), Plan(2));
}

TEST_F(RecentFilesTest, ItemLocations) {
  const std::filesystem::path folder = std::filesystem::path(dir_) / "docs";
  std::filesystem::create_directories(folder);
  const std::string win = emu::HostPathToWin(folder.string());
  NoteRecentFile(true, (win + "\\a.pln").c_str());
  NoteRecentFile(false, (win + "\\b.txt").c_str());
  int16_t vol = 0, vol2 = 0;
  int32_t dir = 0, dir2 = 0;
  ASSERT_TRUE(emu::InsertDirectory(win.c_str(), &vol, nullptr, &dir));
  EXPECT_TRUE(GetRecentFileLoc(1, &vol2, &dir2));
  EXPECT_EQ(vol2, vol);
  EXPECT_EQ(dir2, dir);
  EXPECT_FALSE(GetRecentFileLoc(2, &vol2, &dir2));  // the separator
  EXPECT_TRUE(GetRecentFileLoc(3, &vol2, &dir2));
  EXPECT_EQ(dir2, dir);
  EXPECT_FALSE(GetRecentFileLoc(4, &vol2, &dir2));
}

// Shortening a path against a width, here a number of characters.
TEST(ShortenPath, FoldersGiveWayFirstThenTheName) {
  struct Case {
    const char* path;
    size_t room;  // the widest text that fits, in characters
    const char* shortened;
  };
  const Case cases[] = {
      {"C:\\plans\\house.mvp", 40, "C:\\plans\\house.mvp"},  // fits: unchanged
      {"C:\\work\\plans\\2026\\house.mvp", 24, "C:\\...\\2026\\house.mvp"},
      {"C:\\work\\plans\\2026\\house.mvp", 18, "C:\\...\\house.mvp"},
      // The folders are gone; the name loses characters in front of its extension (and then what
      // stands before it).
      {"C:\\work\\plans\\2026\\house.mvp", 15, "C:\\...\\... .mvp"},
      {"C:\\work\\plans\\2026\\house.mvp", 14, "C:\\...... .mvp"},
      {"C:\\work\\plans\\2026\\residence.mvp", 19, "C:\\...\\resi... .mvp"},
      // A name without an extension of at most four characters loses its end.
      {"C:\\work\\plans\\residence.backup", 17, "C:\\...\\residen..."},
      // A network path keeps its server and share.
      {"\\\\server\\share\\plans\\old\\house.mvp", 30, "\\\\server\\share\\...\\house.mvp"},
      // Eight characters or fewer are never cut by the name.
      {"abcdefgh", 3, "abcdefgh"},
      {"abcdefghij", 3, "abcde..."},
  };
  for (const Case& c : cases) {
    char path[kRecentPathSize];
    std::snprintf(path, sizeof path, "%s", c.path);
    ShortenPathToFit(path, sizeof path, [&c](const char* t) { return std::strlen(t) <= c.room; });
    EXPECT_STREQ(path, c.shortened) << c.path << " in " << c.room;
  }
  // The result never runs past the buffer, even where the "..." makes it longer.
  char small[9] = "C:\\a\\b.c";
  ShortenPathToFit(small, sizeof small, [](const char* t) { return std::strlen(t) <= 2; });
  EXPECT_LT(std::strlen(small), sizeof small);
}

// The recent-files sub-menu on a screen 320 pixels wide: the plans, a separator, the other documents,
// the paths shortened to a third of the width; the plans follow Open, the others item 10.
class RecentMenuTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    char tmpl[] = "/tmp/mx_recent_menu_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    w32::SetRegistryFile(dir_ + "/registry");
    SetRecentFileMaxima(10, 6);
    w32::SetScreenSize(320, 240);
    tb::ResetMenuManager();
    tb::InitMenus();
    file_ = tb::NewMenu(129, reinterpret_cast<const unsigned char*>("\x04" "File"));
    for (int i = 1; i <= 25; ++i) tb::appendmenu(file_, ("item " + std::to_string(i)).c_str());
    tb::InsertMenu(file_, 0);
  }
  void TearDown() override {
    DisposeRecentFiles();
    tb::ResetMenuManager();
    w32::SetScreenSize(1024, 768);
    w32::SetRegistryFile("");
    std::filesystem::remove_all(dir_);
    QuickDrawTest::TearDown();
  }
  std::string Item(int16_t i) {
    char text[256] = "";
    tb::getmenuitemtext(tb::GetMenuHandle(4099), i, text);
    return text;
  }
  std::string dir_;
  tb::MenuHandle file_ = nullptr;
};

TEST_F(RecentMenuTest, ItemsFromTheRegistryShortenedAndEnabledByTheirCommands) {
  // An earlier run's lists.
  NoteRecentFile(true, "C:\\projects\\clients\\north\\house.mvp");
  NoteRecentFile(true, "C:\\b.mvp");
  NoteRecentFile(false, "C:\\door.gsm");
  SaveRecentFiles();
  DisposeRecentFiles();

  BuildRecentFilesMenu();
  tb::MenuHandle sub = tb::GetMenuHandle(4099);
  ASSERT_NE(sub, nullptr);
  int16_t cmd = 0, mark = 0;
  tb::GetItemCmd(file_, 23, &cmd);
  tb::GetItemMark(file_, 23, &mark);
  EXPECT_EQ(cmd, tb::hMenuCmd);
  EXPECT_EQ(mark, 4099);
  ASSERT_EQ(tb::CountMItems(sub), 4);
  // Shown as the user's system shows paths: with "/" (the drive left out).
  EXPECT_EQ(Item(1), "/b.mvp");
  const std::string shortened = Item(2);
  EXPECT_EQ(shortened.compare(0, 5, "/.../"), 0) << shortened;
  EXPECT_LE(tb::TextWidth(shortened.data(), 0, static_cast<int16_t>(shortened.size())), 320 / 3 + 40)
      << "about a third of the screen: " << shortened;
  EXPECT_EQ(Item(3).substr(0, 1), "-");
  EXPECT_EQ(Item(4), "/door.gsm");

  // Open on, item 10 off: the plans can be chosen, the other documents not.
  tb::EnableItem(file_, 2);
  tb::DisableItem(file_, 10);
  EnableRecentFilesMenu();
  EXPECT_TRUE(tb::IsMenuItemEnabled(sub, 1));
  EXPECT_TRUE(tb::IsMenuItemEnabled(sub, 2));
  EXPECT_FALSE(tb::IsMenuItemEnabled(sub, 4));
  EXPECT_TRUE(tb::IsMenuItemEnabled(file_, 23));
  tb::DisableItem(file_, 2);
  EnableRecentFilesMenu();
  EXPECT_FALSE(tb::IsMenuItemEnabled(sub, 1));
  EXPECT_FALSE(tb::IsMenuItemEnabled(file_, 23)) << "no item of the sub-menu can be chosen";

  // A file entered moves to the top, is kept in the registry at once and shown.
  EnterRecentFile(true, "C:\\b2.mvp");
  EXPECT_EQ(Item(1), "/b2.mvp");
  ASSERT_EQ(tb::CountMItems(sub), 5);
  DisposeRecentFiles();
  ASSERT_TRUE(LoadRecentFiles());
  EXPECT_EQ(GetRecentCount(true), 3);
}

class PlatformDrawingTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    Clear();
    emu::ResetUiSettings();
  }
  void TearDown() override {
    emu::ResetUiSettings();
    QuickDrawTest::TearDown();
  }
};

TEST_F(PlatformDrawingTest, FramesByShell) {
  const tb::Rect r = qdtest::R(10, 10, 30, 30);
  emu::SetNewShell(false);
  DrawSunkenFrame(&r, true);  // the older shell: a black frame grown by the border
  EXPECT_TRUE(tb::operator==(ColorAt(9, 9), qdtest::kBlack));
  EXPECT_FALSE(IsInk(10, 10));
  Clear();
  emu::SetNewShell(true);
  DrawRaisedFrame(&r, false);
  EXPECT_TRUE(tb::operator==(ColorAt(29, 20), qdtest::kBlack));  // the dark shadow outside right
  EXPECT_FALSE(IsInk(9, 9));
  EXPECT_TRUE(tb::operator==(ColorAt(28, 20), (tb::RGBColor{0x8080, 0x8080, 0x8080})));
}

TEST_F(PlatformDrawingTest, ProgressBlocks) {
  const tb::Rect r = qdtest::R(0, 0, 60, 11);  // inner height 9: blocks of 6 with gaps of 2
  DrawProgressBlocks(&r, 20);
  const tb::RGBColor caption{0, 0, 0x8080};
  EXPECT_TRUE(tb::operator==(ColorAt(1, 5), caption));
  EXPECT_TRUE(tb::operator==(ColorAt(6, 5), caption));
  EXPECT_FALSE(IsInk(7, 5));
  EXPECT_FALSE(IsInk(8, 5));
  EXPECT_TRUE(tb::operator==(ColorAt(9, 5), caption));
  EXPECT_TRUE(tb::operator==(ColorAt(19, 5), caption));  // the partial block up to the position
  EXPECT_FALSE(IsInk(20, 5));
  EXPECT_FALSE(IsInk(1, 0));  // the frame's row stays
}

}  // namespace

namespace {

TEST_F(PlatformDrawingTest, HighlightAndRestore) {
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  const tb::Rect ink = qdtest::R(12, 12, 16, 16);
  tb::PaintRect(&ink);
  const tb::Rect r = qdtest::R(10, 10, 30, 20);
  HiliteRectSys(&r, true);
  const tb::RGBColor highlight{0, 0, 0x8080};
  EXPECT_TRUE(tb::operator==(ColorAt(20, 15), highlight));  // the background
  EXPECT_TRUE(tb::operator==(ColorAt(13, 13), qdtest::kWhite));  // the ink in highlight text
  EXPECT_FALSE(IsInk(9, 15));   // outside stays
  EXPECT_FALSE(IsInk(30, 15));
  tb::RGBColor fore;
  tb::GetForeColor(&fore);
  EXPECT_TRUE(tb::operator==(fore, qdtest::kBlack));
  HiliteRectSys(&r, false);
  EXPECT_FALSE(IsInk(20, 15));
  EXPECT_TRUE(tb::operator==(ColorAt(13, 13), qdtest::kBlack));
  EXPECT_TRUE(tb::operator==(ColorAt(15, 15), qdtest::kBlack));
  EXPECT_FALSE(IsInk(16, 16));
}

}  // namespace

}  // namespace platform_helpers_test
