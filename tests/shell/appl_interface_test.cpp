// The application interface's procedures: file types of paths, the dialog font scale, window icons,
// the quit request, document windows, window size limits and the status-line help of menus.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/standin_calls.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/startup.h"
#include "platform/emulation/window_limits.h"
#include "platform/win32/host_windows.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/ui_fixture.h"
#include "shell/app/app_main.h"
#include "shell/appl_interface.h"
#include "shell/main_loop.h"
#include "shell/menu_help.h"
#include "support/window_rig.h"
#include "windows/open_windows.h"
#include "database/plan_db.h"
#include "windows/view_contexts.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace appl_interface_test {

namespace {

using uitest::UiTest;

// A kind's record: 52 zero bytes with the creator at 44 and the type at 48, then the extension and
// its ending zero. With ".pln" that makes 52 + 4 + 1 = 57 bytes.
std::string KindRecord(const char* creator, const char* type, const char* ext) {
  std::string r(52, '\0');
  std::memcpy(&r[44], creator, 4);
  std::memcpy(&r[48], type, 4);
  return r + ext + std::string(1, '\0');
}

// Windows made through Win belong to the fixture, which takes them off the program's window list
// and disposes of them after the test.
class ApplInterface : public UiTest {
 protected:
  // The size limits, the leave flag, the menu remaps and the program's resource file outlive a
  // test, so they are put back here. The base class comes last, since the steps before it still
  // work on windows.
  void TearDown() override {
    for (tb::WindowPtr w : windows_) {
      UnlistPort(w);
      tb::DisposeWindow(w);
    }
    // An all-zero rectangle stands for no limits, as the test of the tracking sizes shows.
    emu::minMaxRect = tb::Rect{0, 0, 0, 0};
    SetLeaveLoop(false);
    ResetMenuRemaps();
    SetProgramResFile(0);
    UiTest::TearDown();
  }

  // A window of a kind of the program's window system, in front.
  tb::WindowPtr Win(int16_t kind, const tb::Rect& bounds = tb::Rect{60, 40, 260, 340}) {
    // Rectangles run top, left, bottom, right: the default bounds give a content 300 wide and 200
    // high.
    tb::WindowPtr w = tb::NewCWindow(nullptr, &bounds, uitest::P("w").data(), tb::kTrue, tb::zoomDocProc,
                                     tb::kFrontmost, tb::kTrue, 0);
    // NewCWindow knows nothing of the program's kinds. The kind is given here, and the callbacks
    // under test tell windows apart by it.
    ListPortAsWindow(w, kind);
    windows_.push_back(w);
    return w;
  }

  // A file of the given bytes in the test's folder; its full path as the emulation gives it.
  std::string File(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that ends with this statement, so the bytes are written and the
    // file closed before the callback opens it.
    std::ofstream(root_ + "/" + name, std::ios::binary) << bytes;
    return emu::HostPathToWin(root_ + "/" + name);
  }

  std::vector<tb::WindowPtr> windows_;
};

// The type lies at offset 44 of a 64-byte header and is handed on as it is stored, while the
// creator is a fixed "ESYM".
TEST_F(ApplInterface, SymbolFilesTakeTheirTypeFromTheHeaderWhateverTheCase) {
  std::string header(64, 'x');
  std::memcpy(&header[44], "GSYM", 4);
  // Both start at 1, which is none of the expected values, so a call that left them alone would
  // fail the checks.
  tb::OSType type = 1, creator = 1;
  EXPECT_EQ(GetFileTypeCallBack(File("door.ESM", header).c_str(), &type, &creator), 1);
  EXPECT_EQ(creator, tb::FourCC("ESYM"));
  tb::OSType expected = 0;
  // The file's four bytes are compared in memory order, hence a copy of the bytes and not FourCC,
  // which serves for the creator.
  std::memcpy(&expected, "GSYM", 4);
  EXPECT_EQ(type, expected);
  // Bytes after the header change nothing, and the extension counts in lower case as well.
  EXPECT_EQ(GetFileTypeCallBack(File("door.esm", header + "more").c_str(), &type, &creator), 1);
  EXPECT_EQ(type, expected);

  // Shorter than the header, or missing: still a symbol file, of type 0.
  EXPECT_EQ(GetFileTypeCallBack(File("short.esm", header.substr(0, 63)).c_str(), &type, &creator), 1);
  EXPECT_EQ(creator, tb::FourCC("ESYM"));
  // 63 bytes still hold offsets 44 to 47, so the zero shows that a whole header is required before
  // a type is taken from it.
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(GetFileTypeCallBack(emu::HostPathToWin(root_ + "/none.esm").c_str(), &type, &creator), 1);
  EXPECT_EQ(type, 0u);

  // Without a path, or without a place for the type, the answer is 0 even though the extension
  // would match.
  EXPECT_EQ(GetFileTypeCallBack(nullptr, &type, &creator), 0);
  EXPECT_EQ(GetFileTypeCallBack(File("a.esm", header).c_str(), nullptr, &creator), 0);
}

// These files are recognised by extension alone: the files made here are empty. The kinds come
// from the 'FFIR' resources added first.
TEST_F(ApplInterface, OtherFilesTakeTheFirstKindWithTheirExtension) {
  AddRaw("FFIR", 7, KindRecord("MVDX", "PLAN", ".pln"));
  // The same extension as record 7 but other codes, so that the result tells which of the two was
  // taken.
  AddRaw("FFIR", 40, KindRecord("OTHR", "PLN2", ".pln"));
  AddRaw("FFIR", 28, KindRecord("ttxt", "TEXT", ".txt"));
  AddRaw("FFIR", 75, KindRecord("LAST", "LAST", ".lst"));
  // KindRecord copies the codes byte by byte, so the expected values are built the same way.
  auto code = [](const char* c) {
    int32_t v = 0;
    std::memcpy(&v, c, 4);
    return static_cast<tb::OSType>(v);
  };
  tb::OSType type = 0, creator = 0;
  EXPECT_EQ(GetFileTypeCallBack(File("house.PLN", "").c_str(), &type, &creator), 1);
  EXPECT_EQ(type, code("PLAN"));
  EXPECT_EQ(creator, code("MVDX"));
  EXPECT_EQ(GetFileTypeCallBack(File("notes.txt", "").c_str(), &type, &creator), 1);
  EXPECT_EQ(type, code("TEXT"));
  EXPECT_EQ(GetFileTypeCallBack(File("data.xyz", "").c_str(), &type, &creator), 0);
  // The outputs are written during the search, so after a result of 0 they hold leftovers. A
  // caller must go by the return value.
  EXPECT_EQ(type, code("LAST")) << "no kind matched: the values of kind 75 stay";
  EXPECT_EQ(GetFileTypeCallBack(File("noext", "").c_str(), &type, &creator), 0);
}

// The raw scale is 4 * average width / base unit. It is capped at 8 for the kinds tried, but
// raised to 4 only outside kinds 44 to 48: a raw 3 stays 3 for kind 44 and becomes 4 for kind 43.
TEST_F(ApplInterface, DialogFontScaleStaysBetween4And8OutsideTheSmallPalettes) {
  w32::TEXTMETRICA tm{};
  // The low word of the dialog base units is the horizontal one, the one a character width is
  // measured against.
  const int32_t base = w32::GetDialogBaseUnits() & 0xFFFF;
  struct Case {
    int32_t quarterBase;  // the average width in quarters of the base unit: the raw scale
    int16_t kind;
    int32_t scale;
  };
  const Case cases[] = {{3, 45, 3}, {3, 44, 3}, {3, 48, 3}, {3, 43, 4}, {3, 49, 4}, {3, 20, 4},
                        {5, 20, 5}, {8, 20, 8}, {12, 20, 8}, {12, 45, 8}, {1, 46, 1}};
  for (const Case& c : cases) {
    // The callback is given no window. It finds the kind through the current port, so the port
    // must be set before the call.
    tb::SetPort(Win(c.kind));
    // Turns the wanted raw scale back into a width: with a base unit of 8, a scale of 3 gives 3 *
    // 8 / 4 = 6.
    tm.tmAveCharWidth = c.quarterBase * base / 4;
    EXPECT_EQ(DlgFontScaleCallBack(&tm), c.scale) << "width " << tm.tmAveCharWidth << " kind " << c.kind;
  }
  EXPECT_EQ(DlgFontScaleCallBack(nullptr), 0);
}

TEST_F(ApplInterface, WindowIconsByKind) {
  struct Case {
    int16_t kind;
    int16_t first, second;
  };
  // The second icon is either the first again or the first plus 9, as 307 and 316 for kind 23.
  // Kinds without an icon of their own, here 51, 0 and 99, get 1.
  const Case cases[] = {{20, 129, 129}, {21, 129, 129}, {22, 129, 129}, {24, 129, 129}, {23, 307, 316},
                        {27, 305, 314}, {31, 303, 312}, {35, 300, 300}, {36, 302, 311}, {38, 306, 315},
                        {39, 301, 310}, {42, 304, 313}, {43, 301, 310}, {49, 301, 310}, {50, 133, 133},
                        {52, 134, 134}, {53, 137, 137}, {54, 136, 136}, {55, 135, 135}, {56, 176, 176},
                        {51, 1, 1},     {0, 1, 1},      {99, 1, 1}};
  for (const Case& c : cases) {
    tb::Handle h = tb::NewHandle(2);
    // With no window given, the kind is read from the first two bytes of the handle. The last
    // argument chooses between the two icons.
    std::memcpy(*h, &c.kind, 2);
    EXPECT_EQ(WinIconIdCallBack(nullptr, h, 1), c.first) << c.kind;
    EXPECT_EQ(WinIconIdCallBack(nullptr, h, 0), c.second) << c.kind;
    tb::DisposeHandle(h);
  }
  EXPECT_EQ(WinIconIdCallBack(Win(23), nullptr, 1), 307) << "the window's kind before the handle's";
  // Neither a window nor a handle: the icon of an unknown kind.
  EXPECT_EQ(WinIconIdCallBack(nullptr, nullptr, 1), 1);
}

TEST_F(ApplInterface, DocumentWindowsAreTheDrawingPictureAndStoredViewKinds) {
  // Goes through the whole range 0 to 59, so the gaps are checked too: 25, 26 and 29 lie between
  // document kinds and are none themselves.
  for (int16_t kind = 0; kind < 60; ++kind) {
    const bool doc = kind == 14 || (kind >= 20 && kind <= 24) || kind == 27 || kind == 28 || kind == 30 || kind == 31;
    tb::WindowPtr w = Win(kind);
    EXPECT_EQ(IsDocWindowCallBack(w), doc ? 1 : 0) << kind;
  }
  EXPECT_EQ(IsDocWindowCallBack(nullptr), 0);
}

TEST_F(ApplInterface, QuitRequestWaitsWhileADialogIsInFront) {
  // Stands behind the dialog as the window that a refused quit must leave open.
  tb::WindowPtr plan = Win(20);
  const tb::Rect bounds{80, 80, 200, 300};
  tb::Handle items = tb::NewHandleClear(2);  // an item list without items (count - 1 = -1)
  (*items)[0] = (*items)[1] = static_cast<char>(0xFF);
  tb::DialogPtr dialog = tb::NewDialog(nullptr, &bounds, uitest::P("").data(), tb::kTrue, tb::dBoxProc, tb::kFrontmost,
                                       tb::kFalse, 0, items);
  tb::DisposeHandle(items);
  ASSERT_NE(dialog, nullptr);
  // The refusal depends on the dialog being in front, so this must hold before the request is
  // made.
  ASSERT_EQ(tb::FrontWindow(), dialog);
  EXPECT_EQ(QuitRequestCallBack(), 0);
  EXPECT_FALSE(LeaveLoopSet());
  bool planOpen = false;
  // Looks for the plan in the window list and compares pointers only, so nothing is read through a
  // pointer that might already be disposed of.
  for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) planOpen |= w == plan;
  EXPECT_TRUE(planOpen) << "nothing was closed";
  // Once the dialog is gone the plan is in front, and the same request now goes through.
  tb::DisposeDialog(dialog);

  // With a document in front the windows are closed and the loop is told to end.
  EXPECT_EQ(QuitRequestCallBack(), 1);
  EXPECT_TRUE(LeaveLoopSet());
  EXPECT_FALSE(IsClosingAll()) << "the closing flag is cleared afterwards";
}

// Item 511 is squeezed to a horizontal line, 513 to a vertical one, and 250 keeps its size and is
// drawn as a frame. An unknown number gives 0, so the caller knows that the item was not handled.
TEST_F(ApplInterface, SystemUserItemsBecomeEtchedLinesOfTheEdgesSize) {
  Load(R"(
DLOG 600
    rect 60 60 260 360
    proc dbox
    visible yes
    items 600
DITL 600
    user rect 40 20 50 280
    user rect 60 20 150 30
    user rect 60 100 150 200
)");
  tb::DialogPtr dialog = tb::GetNewDialog(600, nullptr, tb::kFrontmost);
  ASSERT_NE(dialog, nullptr);
  w32::HWND host = w32::GetWindowHWND(dialog);
  // Items are numbered from 1 in the order of the item list, and their windows are found by the
  // same numbers.
  w32::HWND line = w32::GetDlgItem(host, 1), bar = w32::GetDlgItem(host, 2), frame = w32::GetDlgItem(host, 3);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(DrawUserItemCallBack(999, line, 1), 0) << "not one of the system's items";
  EXPECT_EQ(DrawUserItemCallBack(511, nullptr, 1), 1) << "without an item window: handled at once";

  EXPECT_EQ(DrawUserItemCallBack(511, line, 1), 1);
  w32::RECT r{};
  w32::GetClientRect(line, &r);
  // The first item is 280 - 20 = 260 wide. Only its height, 10 in the resource, shrinks to that of
  // an edge.
  EXPECT_EQ(r.right, 260) << "the width stays";
  EXPECT_EQ(r.bottom, w32::GetSystemMetrics(w32::SM_CYEDGE));
  EXPECT_EQ(DrawUserItemCallBack(513, bar, 1), 1);
  w32::GetClientRect(bar, &r);
  EXPECT_EQ(r.right, w32::GetSystemMetrics(w32::SM_CXEDGE));
  EXPECT_EQ(r.bottom, 90) << "the height stays";

  // An etched edge: the top row of the line item is drawn in a shade, the frame's four sides too.
  EXPECT_EQ(DrawUserItemCallBack(250, frame, 1), 1);
  w32::GetClientRect(frame, &r);
  EXPECT_EQ(r.right, 100) << "a frame keeps its size";
  // LocalToGlobal converts from the current port, so the dialog must be the port before the points
  // are turned into screen positions.
  tb::SetPort(dialog);
  // Points are given vertical first: {40, 150} lies on the top row of the line item, {100, 150}
  // well within the frame.
  tb::Point lineAt{40, 150}, frameTop{60, 150}, frameLeft{100, 100}, inside{100, 150};
  tb::LocalToGlobal(&lineAt);
  tb::LocalToGlobal(&frameTop);
  tb::LocalToGlobal(&frameLeft);
  tb::LocalToGlobal(&inside);
  // The colour inside the frame serves as the background, so the checks need no fixed colour for
  // the dialog or the edge.
  const tb::RGBColor paper = uitest::Pixel(inside.h, inside.v);
  EXPECT_FALSE(uitest::Pixel(lineAt.h, lineAt.v) == paper);
  EXPECT_FALSE(uitest::Pixel(frameTop.h, frameTop.v) == paper);
  EXPECT_FALSE(uitest::Pixel(frameLeft.h, frameLeft.v) == paper);
  tb::DisposeDialog(dialog);
}

TEST_F(ApplInterface, TrackingSizesFollowTheLimitRectangle) {
  tb::WindowPtr w = Win(20, tb::Rect{60, 40, 260, 340});
  const auto* peek = reinterpret_cast<const tb::WindowRecord*>(w);
  // The structure region takes in the frame and the content region does not. Their difference is
  // what the callback must add to a content size.
  const tb::Rect s = (*peek->strucRgn)->rgnBBox, c = (*peek->contRgn)->rgnBBox;
  const int32_t frameW = (s.right - s.left) - (c.right - c.left), frameH = (s.bottom - s.top) - (c.bottom - c.top);
  ASSERT_GT(frameH, frameW) << "a titled frame";

  w32::MINMAXINFO info{};
  // The width lies above the limit set later and the height below it, so one call shows both the
  // lowering and the leaving alone.
  info.ptMaxSize = w32::POINT{5000, 300};
  MinMaxSizeCallBack(w, &info);
  EXPECT_EQ(info.ptMinTrackSize.x, 0) << "no limits set: the record stays";

  // Top and left are the smallest height and width. Bottom and right lie one past the largest: 501
  // and 801 allow 500 and 800. The frame is added to each.
  emu::minMaxRect = tb::Rect{100, 200, 501, 801};
  MinMaxSizeCallBack(w, &info);
  EXPECT_EQ(info.ptMinTrackSize.x, 200 + frameW);
  EXPECT_EQ(info.ptMinTrackSize.y, 100 + frameH);
  EXPECT_EQ(info.ptMaxTrackSize.x, 800 + frameW);
  EXPECT_EQ(info.ptMaxTrackSize.y, 500 + frameH);
  EXPECT_EQ(info.ptMaxSize.x, 800 + frameW) << "lowered to the largest tracking size";
  EXPECT_EQ(info.ptMaxSize.y, 300) << "a smaller maximised size stays";

  int32_t width = -1, height = -1;
  EXPECT_EQ(FixedSizeCallBack(w, &width, &height), 0) << "only picture windows have a fixed size";
}

// The remaps are shared by the whole program, so they are cleared before each test as well as
// after it.
class MenuHelp : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetMenuRemaps();
  }
  void TearDown() override {
    ResetMenuRemaps();
    SetProgramResFile(0);
    UiTest::TearDown();
  }
};

TEST_F(MenuHelp, RemapCountIsCappedAndEmptyItemsDropEntries) {
  // The first string announces the number of entries and the rest are "menu,item,index". Here 12
  // are announced and given, for menus 201 to 212.
  std::string text = "STR# 6001\n    \"12\"\n";
  for (int i = 1; i <= 12; ++i) text += "    \"" + std::to_string(200 + i) + ",1,1\"\n";
  Load(text);
  int16_t list = 0, index = 0;
  // Called so that the remaps get read. The list and index it returns are not looked at here.
  MapMenuHelpId(129, 1, &list, &index);
  EXPECT_EQ(GetMenuRemapCount(), 10);
  // Ten entries are kept, and the last of them, at position 9, is the tenth: menu 210.
  EXPECT_EQ(GetMenuRemaps()[9].menu, 210);

  ResetMenuRemaps();
  // The first file is closed before another list 6001 is loaded, so that the lookup cannot find
  // the old one.
  tb::CloseResFile(ref_);
  ref_ = 0;
  Load("STR# 6001\n    \"3\"\n    \"129,21,1\"\n    \"\"\n    \"-134,2,2\"\n");
  MapMenuHelpId(129, 1, &list, &index);
  // Three entries are announced and the middle one is empty, which leaves those for 129 and -134.
  EXPECT_EQ(GetMenuRemapCount(), 2) << "the empty item lowers the count";
}

// An entry tells from which item on a menu holds inserted items. Those share one text of list
// 10099, and a negative menu number marks a menu whose last item is a fixed one again.
TEST_F(MenuHelp, InsertedItemsShareTheTextsOfList10099) {
  Load(R"(
STR# 6001
    "2"
    "129,21,1"
    "-134,2,2"
MENU 134
    title "Window"
    item "Floor Plan"
    item "3D Window"
    item "Section A"
    item "-"
    item "Section B"
    item "Report"
)");
  tb::MenuHandle windows = tb::GetMenu(134);
  ASSERT_NE(windows, nullptr);
  // The menu must be in the menu bar, since the last item of a negative entry's menu is known only
  // from the number of items found there.
  tb::InsertMenu(windows, 0);
  ASSERT_EQ(tb::CountMItems(tb::GetMenuHandle(134)), 6);
  struct Case {
    int16_t menu, item, list, index;
  };
  // For "-134,2,2" and six items, items 2 to 5 map to text 2 of list 10099. Item 6 maps to text 2
  // of list 134, the place it would have without the insertions.
  const Case cases[] = {
      {129, 5, 129, 5},      // before the entry's item: its own text
      {129, 21, 129, 21},
      {129, 23, 10099, 1},   // after it: the shared text
      {134, 1, 134, 1},
      {134, 2, 10099, 2},    // from the entry's item on: the inserted window items
      {134, 3, 10099, 2},
      {134, 5, 10099, 2},
      {134, 6, 134, 2},      // the last item of a negative entry's menu keeps the fixed item's text
      {130, 4, 130, 4},
  };
  for (const Case& c : cases) {
    int16_t list = 0, index = 0;
    MapMenuHelpId(c.menu, c.item, &list, &index);
    EXPECT_EQ(list, c.list) << c.menu << "/" << c.item;
    EXPECT_EQ(index, c.index) << c.menu << "/" << c.item;
  }
}

TEST_F(MenuHelp, HelpTextsOfMenusDialogsAndTheStatusLine) {
  // Longer than the help buffer takes, to show that the text is cut.
  const std::string longText(250, 'w');
  Load(R"(
STR# 6001
    "2"
    "-134,1,2"
    "135,0,6"
STR# 10099
    "Recent"
    "Brings forward:"
    ""
    ""
    ""
    ")" + longText + R"("
STR# 6100
    "Ready."
STR# 129
    "Starts a new plan."
STR# 5051
    "Dialog help"
MENU 134
    title "Window"
    item "Floor Plan"
    item "Plan B"
    item "-"
    item "Last"
MENU 135
    title "Palettes"
    item "A long name of a palette"
CTMN 5000
    int16 129 1 134 2
)");
  SetProgramResFile(ref_);
  // Number 5051 is then answered from the string list 5051 itself, while 5000 is looked up as a
  // 'CTMN' resource.
  emu::SetContextHelpIDs(5051, 5050);
  tb::InsertMenu(tb::GetMenu(134), 0);
  tb::InsertMenu(tb::GetMenu(135), 0);
  // Sixteen bytes more than the callback may use. Filled with '#', they show a write past the end.
  char text[emu::kMenuHelpTextSize + 16];
  std::memset(text, '#', sizeof text);

  MenuHelpStrCallBack(0, 0, 1, text);
  EXPECT_STREQ(text, "Ready.");
  // The entry "135,0,6" covers the menu from its first item on and leads to the 250-letter text.
  MenuHelpStrCallBack(1, 135, 1, text);
  EXPECT_EQ(std::strlen(text), static_cast<size_t>(emu::kMenuHelpTextSize - 1)) << "the text stays in its buffer";
  EXPECT_EQ(text[emu::kMenuHelpTextSize], '#');

  MenuHelpStrCallBack(1, 129, 1, text);
  EXPECT_STREQ(text, "Starts a new plan.");
  MenuHelpStrCallBack(1, 134, 2, text);
  EXPECT_STREQ(text, "Brings forward: Plan B") << "items 2, 3, 4 and 6 of list 10099 add the item's text";
  MenuHelpStrCallBack(1, 134, 3, text);
  EXPECT_STREQ(text, "") << "a separator has no help";

  MenuHelpStrCallBack(2, 5051, 1, text);
  EXPECT_STREQ(text, "Dialog help");
  MenuHelpStrCallBack(2, 5000, 1, text);
  // The resource holds pairs of menu and item: 129 1, then 134 2. The third argument counts the
  // pairs from 1.
  EXPECT_STREQ(text, "Starts a new plan.") << "pair 1 of the 'CTMN' resource: File item 1";
  MenuHelpStrCallBack(2, 5000, 2, text);
  EXPECT_STREQ(text, "Brings forward: Plan B");
  MenuHelpStrCallBack(2, 5000, 3, text);
  EXPECT_STREQ(text, "") << "a pair past the resource";
  MenuHelpStrCallBack(2, 5001, 1, text);
  EXPECT_STREQ(text, "") << "no such 'CTMN' resource";
  MenuHelpStrCallBack(7, 129, 1, text);
  EXPECT_STREQ(text, "");
  // No expectation: the call must simply return when it is given no buffer.
  MenuHelpStrCallBack(1, 129, 1, nullptr);
}

}  // namespace

}  // namespace appl_interface_test
