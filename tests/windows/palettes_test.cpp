// The tool palettes: the toolbox's tool table built from its item list, tools chosen by a click and by
// the arrow keys (and handed to the outer loop while a point input runs), and the palette set's
// dialogs, places, showing and hiding with the Palettes menu texts, routing and tips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/standin_calls.h"
#include "base/string_lists.h"
#include "base/tools_typesets.h"
#include "dialogs/dialog_context.h"
#include "platform/backend/headless.h"
#include "platform/emulation/tool_tips.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/win32/system_info.h"
#include "platform/toolbox/resources.h"
#include "shell/editor_hooks.h"
#include "shell/main_loop.h"
#include "support/screen_pixels.h"
#include "support/window_rig.h"
#include "tools/input_services.h"
#include "tools/loop_tools.h"
#include "windows/info_box.h"
#include "windows/palettes.h"
#include "windows/toolbox_pal.h"
#include "windows/watch_palette.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_create.h"
#include "windows/window_records.h"
#include "windows/windows_fixture.h"

namespace palettes_test {

namespace {

bool Same(const tb::RGBColor& a, const tb::RGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// The tools whose default-settings dialog the toolbox asked for (the dialogs themselves are tested
// with the settings).
std::vector<int16_t> gSettingsAsked;
void NoteToolSettings(int16_t tool) { gSettingsAsked.push_back(tool); }
int SettingsAsked() { return static_cast<int>(gSettingsAsked.size()); }

class PaletteSet : public WindowsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(1024, 768));
    WindowsFixture::SetUp();
    tb::InitDialogs(nullptr);
    ResetMainLoop();
    ResetLoopTools();
    ResetInfoBox();
    ResetPaletteSet();
    SetInputIndicators(0, 0);
    ASSERT_TRUE(InitPalettes(ToolCount()));
    ClearStandInCalls();
    tb::ResetSysBeepCount();
    savedHooks_ = GetEditorHooks();
    EditorHooks hooks = savedHooks_;
    hooks.toolSettings = NoteToolSettings;
    SetEditorHooks(hooks);
    gSettingsAsked.clear();
  }
  void TearDown() override {
    SetEditorHooks(savedHooks_);
    ResetPaletteSet();
    ResetInfoBox();
    ResetLoopTools();
    ResetMainLoop();
    SetInputIndicators(0, 0);
    tb::ClearScript();
    WindowsFixture::TearDown();
    tb::ResetDialogManager();
    tb::StopHeadless();
  }

  EditorHooks savedHooks_{};

  // The centre of a tool's cell, global.
  static tb::Point ToolPoint(int16_t tool) {
    tb::WindowPtr w = PaletteWin(kToolboxPalette);
    const ToolEntry e = GetToolEntry(tool);
    tb::Point p{static_cast<int16_t>((e.rect.top + e.rect.bottom) / 2), static_cast<int16_t>((e.rect.left + e.rect.right) / 2)};
    tb::GrafPtr saved = nullptr;
    tb::GetPort(&saved);
    tb::SetPort(w);
    tb::LocalToGlobal(&p);
    tb::SetPort(saved);
    return p;
  }

  // The mouse goes down at a global point; the event it gives (the button stays down).
  static tb::EventRecord PressAt(tb::Point where) {
    tb::ScriptMouseMove(where);
    tb::ScriptMouseDown();
    tb::EventRecord event{};
    for (int i = 0; i < 10; ++i) {
      if (tb::GetNextEvent(tb::mDownMask, &event) && event.what == tb::mouseDown) return event;
    }
    ADD_FAILURE() << "no mouse-down";
    return event;
  }

  // A click on a tool's button handed to the toolbox; with twice a second click follows at once.
  static bool ClickTool(int16_t tool, bool twice = false) {
    const tb::EventRecord down = PressAt(ToolPoint(tool));
    if (twice) {
      tb::ScriptWait(1);  // the button is still down when the toolbox looks
      tb::ScriptMouseUp();
      tb::ScriptMouseDown();
    }
    const bool handled = HandleToolboxEvent(PaletteWin(kToolboxPalette), down);
    tb::ScriptMouseUp();
    FlushMouse();
    return handled;
  }

  // The scripted mouse events still queued are taken away.
  static void FlushMouse() {
    tb::EventRecord e{};
    for (int i = 0; i < 8; ++i) tb::GetNextEvent(tb::mDownMask | tb::mUpMask, &e);
  }

  static void MakeOnlyAvailable(std::initializer_list<int16_t> tools) {
    for (int16_t t = 1; t <= ToolCount(); ++t) SetToolAvailable(t, false);
    for (int16_t t : tools) SetToolAvailable(t, true);
  }
};

// An item list of n items, each a user item with a rectangle and a resource id.
tb::Handle ItemList(int n, int16_t cell, int16_t cols) {
  std::string d;
  auto word = [&d](int v) {
    d += static_cast<char>((v >> 8) & 0xFF);
    d += static_cast<char>(v & 0xFF);
  };
  word(n - 1);
  for (int i = 0; i < n; ++i) {
    d.append(4, '\0');
    const int r = i / cols, c = i % cols;
    word(r * cell);
    word(c * cell);
    word((r + 1) * cell);
    word((c + 1) * cell);
    d += '\0';
    d += '\2';
    word(4001 + i);
  }
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(d.size()));
  std::memcpy(*h, d.data(), d.size());
  return h;
}

TEST_F(PaletteSet, TheToolTableComesFromTheItemListAndAddOnToolsFillTwoColumns) {
  // Four add-on tools in the two-column layout.
  ASSERT_TRUE(NewToolTable(30));
  SetAddOnTool(27, 7, 3);
  tb::Handle items = ItemList(26, 20, 2);
  tb::Point size{};
  ASSERT_TRUE(BuildToolTable(items, false, 1, &size));
  // Built-in cells inset by one pixel with their resource ids; entries 5-8 preset.
  EXPECT_EQ(GetToolEntry(1).rect, (tb::Rect{1, 1, 19, 19}));
  EXPECT_EQ(GetToolEntry(4).rect, (tb::Rect{21, 21, 39, 39}));
  EXPECT_EQ(GetToolEntry(26).iconId, 4026);
  EXPECT_EQ(GetToolEntry(5).kind, 5);
  EXPECT_EQ(GetToolEntry(6).libPartKind, 1);
  EXPECT_EQ(GetToolEntry(8).libPartKind, 4);
  // The added cells below the built-in ones (13 rows of 20), two to a row.
  const struct {
    int16_t tool;
    tb::Rect rect;
  } added[] = {{27, {261, 1, 279, 19}}, {28, {261, 21, 279, 39}}, {29, {281, 1, 299, 19}}, {30, {281, 21, 299, 39}}};
  for (const auto& a : added) {
    EXPECT_EQ(GetToolEntry(a.tool).rect, a.rect) << a.tool;
    EXPECT_EQ(GetToolEntry(a.tool).iconId, 4000 + a.tool) << a.tool;
  }
  EXPECT_EQ(size.v, 300);
  EXPECT_EQ(size.h, 40);
  // The tool table serves the add-on tool's base tool.
  EXPECT_EQ(BaseTool(27), 7);
  EXPECT_EQ(FindToolAt(tb::Point{270, 30}), 28);
  EXPECT_EQ(FindToolAt(tb::Point{500, 500}), 0);
  // Large icons number the added tools from 5000; one column puts them under each other.
  ASSERT_TRUE(BuildToolTable(items, true, 0, &size));
  EXPECT_EQ(GetToolEntry(28).iconId, 5028);
  EXPECT_EQ(GetToolEntry(28).rect, (tb::Rect{281, 1, 299, 19}));
  tb::DisposeHandle(items);

  // Damaged item lists leave the table as it was.
  const ToolEntry before = GetToolEntry(3);
  tb::Handle shortList = ItemList(20, 20, 2);
  EXPECT_FALSE(BuildToolTable(shortList, false, 1, &size)) << "fewer items than tools";
  tb::Handle cut = ItemList(26, 20, 2);
  tb::SetHandleSize(cut, tb::GetHandleSize(cut) - 10);
  EXPECT_FALSE(BuildToolTable(cut, false, 1, &size)) << "the last item runs past the end";
  tb::Handle empty = ItemList(26, 0, 2);
  EXPECT_FALSE(BuildToolTable(empty, false, 1, &size)) << "empty cells";
  EXPECT_FALSE(BuildToolTable(nullptr, false, 1, &size));
  EXPECT_EQ(GetToolEntry(3).rect, before.rect);
  for (tb::Handle h : {shortList, cut, empty}) tb::DisposeHandle(h);
}

// A palette window disposed by the window layer (a forced close) is forgotten at once: a window made
// later at the same address is not taken for the palette.
TEST_F(PaletteSet, AClosedPalettesAddressIsNotTakenForItLater) {
  OpenToolbox(false);
  tb::WindowPtr w = PaletteWin(kToolboxPalette);
  ASSERT_NE(w, nullptr);
  const int32_t listed = CountWinList();
  EXPECT_TRUE(ClosePaletteWin(w, true));
  EXPECT_EQ(CountWinList(), listed - 1) << "the window is taken off the list";
  // Another window listed at that address, as the allocator may hand it out again (only the address
  // is listed: the freed window is never touched).
  ListPortAsWindow(reinterpret_cast<tb::GrafPtr>(w), kPaletteWinKind);
  EXPECT_EQ(PaletteWin(kToolboxPalette), nullptr);
  UnlistPort(reinterpret_cast<tb::GrafPtr>(w));
  OpenToolbox(false);
  EXPECT_NE(PaletteWin(kToolboxPalette), nullptr) << "the toolbox opens again";
}

// A palette whose making fails at any of its allocations (its dialog, its context's records, the
// window list's growth) leaves nothing: neither its window nor its dialog context, which would
// otherwise stay current with its dialog gone.
int gResizesLeft = 0;
tb::MemFault FailOneResize(tb::MemCall call, tb::Size) {
  if (call != tb::MemCall::kSetHandleSize) return tb::MemFault::kNone;
  return --gResizesLeft == 0 ? tb::MemFault::kFail : tb::MemFault::kNone;
}

TEST_F(PaletteSet, APaletteWhoseMakingFailsLeavesNoDialogContext) {
  while (CountWinList() < 19) ASSERT_NE(OpenWinOfKind("t", "t", 36, nullptr), nullptr);  // the next one grows the list
  ASSERT_EQ(CurrDlgContext(), nullptr);
  auto windows = [] {
    int32_t n = 0;
    for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) ++n;
    return n;
  };
  const int32_t before = windows();
  int failures = 0;
  for (int k = 1; k < 200; ++k) {
    gResizesLeft = k;
    tb::SetMemFaultHook(FailOneResize);
    OpenToolbox(false);
    tb::SetMemFaultHook(nullptr);
    if (gResizesLeft > 0) {
      ASSERT_NE(PaletteWin(kToolboxPalette), nullptr) << "no allocation failed";
      break;
    }
    if (PaletteWin(kToolboxPalette) == nullptr) {
      ++failures;
      EXPECT_EQ(CurrDlgContext(), nullptr) << "resize " << k;
      EXPECT_EQ(GetCurrDlg(), nullptr) << "resize " << k;
      EXPECT_EQ(windows(), before) << "resize " << k;
      EXPECT_EQ(CountWinList(), 19) << "resize " << k;
    } else {
      ClosePalette(kToolboxPalette);
    }
  }
  EXPECT_GT(failures, 0) << "some failure refused the palette";
}

TEST_F(PaletteSet, AClickOnAButtonMakesItsToolCurrent) {
  OpenToolbox(false);
  ASSERT_NE(PaletteWin(kToolboxPalette), nullptr);
  EXPECT_EQ(OpenedPaletteDialog(kToolboxPalette), 4001);
  ASSERT_EQ(CurWinKind(), 20);
  ASSERT_EQ(ToolCode(), kArrowTool);
  // The selection criteria palette's refresh, as the palette installs it.
  static int refreshes = 0;
  refreshes = 0;
  SetSelCritPaletteProc([] { ++refreshes; });
  EXPECT_TRUE(ClickTool(21));
  SetSelCritPaletteProc(nullptr);
  EXPECT_EQ(ToolCode(), 21);
  EXPECT_EQ(LastInfoBoxKind(), 21) << "the Info box is laid out for the line tool";
  EXPECT_EQ(LastWorkingTool(), 21);
  EXPECT_EQ(SettingsAsked(), 0);
  EXPECT_EQ(refreshes, 1);

  // An unavailable tool and a place outside the cells change nothing.
  SetToolAvailable(3, false);
  EXPECT_TRUE(ClickTool(3));
  EXPECT_EQ(ToolCode(), 21);
  const tb::EventRecord outside = PressAt(tb::Point{5, 5});
  EXPECT_TRUE(HandleToolboxEvent(PaletteWin(kToolboxPalette), outside));
  EXPECT_EQ(ToolCode(), 21);
  tb::ScriptMouseUp();
  FlushMouse();

  // A double-click opens the tool's settings; on the current tool it does not reselect it.
  EXPECT_TRUE(ClickTool(21, true));
  EXPECT_EQ(ToolCode(), 21);
  ASSERT_EQ(SettingsAsked(), 1);
  EXPECT_EQ(gSettingsAsked.back(), 21);
  // The arrow tool has no settings.
  EXPECT_TRUE(ClickTool(kArrowTool, true));
  EXPECT_EQ(ToolCode(), kArrowTool);
  EXPECT_EQ(SettingsAsked(), 1);

  // Other windows' events are not the toolbox's.
  EXPECT_FALSE(HandleToolboxEvent(plan_, outside));
  EXPECT_FALSE(HandleToolboxEvent(nullptr, outside));
}

TEST_F(PaletteSet, TheCurrentToolsButtonIsDrawnPressedAndAnUpdateDrawsTheButtonsAgain) {
  OpenToolbox(false);
  ASSERT_TRUE(ClickTool(9));
  tb::WindowPtr w = PaletteWin(kToolboxPalette);
  // The cells' inside, clear of their edges and of the icons (not among the test resources).
  auto inside = [](int16_t tool) {
    const ToolEntry e = GetToolEntry(tool);
    return tb::Point{static_cast<int16_t>(e.rect.top + 2), static_cast<int16_t>(e.rect.left + 2)};
  };
  const tb::Point pressed = inside(9), raised = inside(10);
  const tb::RGBColor pressedBefore = ScreenColorAt(w, pressed.h, pressed.v);
  const tb::RGBColor raisedBefore = ScreenColorAt(w, raised.h, raised.v);
  EXPECT_FALSE(Same(pressedBefore, raisedBefore)) << "the current tool's button looks pressed";
  // The table keeps what was drawn of the availability.
  SetToolAvailable(11, false);
  EXPECT_TRUE(UpdToolTableAvailability());
  EXPECT_EQ(GetToolEntry(11).available, 0);
  EXPECT_EQ(GetToolEntry(11).prevAvailable, 1);
  EXPECT_FALSE(UpdToolTableAvailability()) << "nothing changed since";
  SetToolAvailable(11, true);
  // Wiped and updated, the palette shows its buttons again.
  tb::SetPort(w);
  tb::EraseRect(&w->portRect);
  ASSERT_FALSE(Same(ScreenColorAt(w, pressed.h, pressed.v), pressedBefore));
  DrawPaletteContents(w);
  EXPECT_TRUE(Same(ScreenColorAt(w, pressed.h, pressed.v), pressedBefore));
  EXPECT_TRUE(Same(ScreenColorAt(w, raised.h, raised.v), raisedBefore));
}

tb::RGBColor SysColour(int index) {
  const uint32_t c = w32::GetSysColor(index);
  auto chan = [](uint32_t v) { return static_cast<uint16_t>((v & 0xFF) * 257); };
  return tb::RGBColor{chan(c), chan(c >> 8), chan(c >> 16)};
}

// A picture resource's pixels at its own size, rows from the top (empty when it is missing).
std::vector<std::vector<tb::RGBColor>> PicturePixels(int16_t id) {
  tb::PicHandle pic = tb::GetPicture(id);
  if (pic == nullptr) return {};
  const tb::Rect frame = (*pic)->picFrame;
  const tb::Rect local{0, 0, static_cast<int16_t>(frame.bottom - frame.top), static_cast<int16_t>(frame.right - frame.left)};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &local, nullptr, nullptr, 0) != tb::noErr) return {};
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  tb::EraseRect(&local);
  tb::DrawPicture(pic, &local);
  std::vector<std::vector<tb::RGBColor>> out(static_cast<size_t>(local.bottom), std::vector<tb::RGBColor>(static_cast<size_t>(local.right)));
  // Off-screen pixels are stored x, r, g, b, as the screen's.
  const tb::PixMap& m = **tb::GetGWorldPixMap(world);
  for (int16_t v = 0; v < local.bottom; ++v) {
    for (int16_t h = 0; h < local.right; ++h) {
      const auto* px = reinterpret_cast<const uint8_t*>(m.baseAddr) + v * (m.rowBytes & tb::kRowBytesMask) + h * 4;
      out[static_cast<size_t>(v)][static_cast<size_t>(h)] =
          tb::RGBColor{static_cast<uint16_t>(px[1] * 0x101), static_cast<uint16_t>(px[2] * 0x101), static_cast<uint16_t>(px[3] * 0x101)};
    }
  }
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(world);
  return out;
}

bool IsWhite(const tb::RGBColor& c) { return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF; }

TEST_F(PaletteSet, EveryBuiltInButtonHasAPictureOfItsCellsSize) {
  for (int16_t base : {4000, 5000}) {
    const size_t side = base == 4000 ? 16 : 20;  // the cell inset by one pixel and by 2 (small) or 3 (large)
    for (int16_t tool = 1; tool <= 26; ++tool) {
      const auto pixels = PicturePixels(static_cast<int16_t>(base + tool));
      ASSERT_EQ(pixels.size(), side) << base + tool;
      ASSERT_EQ(pixels[0].size(), side) << base + tool;
      size_t ink = 0;
      for (const auto& row : pixels) ink += static_cast<size_t>(std::count_if(row.begin(), row.end(), [](const tb::RGBColor& c) { return !IsWhite(c); }));
      EXPECT_GT(ink, side) << "picture " << base + tool << " shows something";
    }
  }
}

// A button shows its tool's picture with white taken as transparent; an unavailable tool shows the
// picture's shape embossed: in the shadow colour, with the highlight colour one pixel down and right.
TEST_F(PaletteSet, ButtonsShowTheirPicturesAndUnavailableToolsTheirEmbossedShape) {
  SetToolCode(kArrowTool);
  OpenToolbox(false);
  SetToolAvailable(3, false);
  RedrawToolBoxItem();
  tb::WindowPtr w = PaletteWin(kToolboxPalette);
  ASSERT_NE(w, nullptr);
  const tb::RGBColor face = SysColour(w32::COLOR_BTNFACE), light = SysColour(w32::COLOR_3DHILIGHT),
                     shadow = SysColour(w32::COLOR_3DSHADOW);
  for (int16_t tool : {4, 3}) {
    const ToolEntry e = GetToolEntry(tool);
    const auto pixels = PicturePixels(e.iconId);
    ASSERT_EQ(pixels.size(), 16u) << tool;
    auto ink = [&](int h, int v) {
      return h >= 0 && v >= 0 && h < 16 && v < 16 && !IsWhite(pixels[static_cast<size_t>(v)][static_cast<size_t>(h)]);
    };
    int wrong = 0;
    for (int v = 0; v <= 16; ++v) {
      for (int h = 0; h <= 16; ++h) {
        tb::RGBColor want = face;
        if (e.available != 0) {
          if (ink(h, v)) want = pixels[static_cast<size_t>(v)][static_cast<size_t>(h)];
        } else if (ink(h, v)) {
          want = shadow;
        } else if (ink(h - 1, v - 1)) {
          want = light;
        }
        if (v == 16 || h == 16) {
          if (e.available != 0) continue;  // beyond the picture only the embossed edge reaches
        }
        const tb::RGBColor got = ScreenColorAt(w, static_cast<int16_t>(e.rect.left + 2 + h), static_cast<int16_t>(e.rect.top + 2 + v));
        if (!Same(got, want) && ++wrong <= 5) ADD_FAILURE() << "tool " << tool << " at " << h << "," << v;
      }
    }
    EXPECT_EQ(wrong, 0) << "tool " << tool;
  }
}

TEST_F(PaletteSet, ToolsAreNotChosenWithAWindowThatTakesNone) {
  OpenToolbox(false);
  // The calculation window (kind 23) takes no tools: the click beeps.
  tb::WindowPtr calc = OpenWinOfKind(nullptr, "calc", 23, nullptr);
  ASSERT_NE(calc, nullptr);
  SetCurWin(calc);
  const int32_t beeps = tb::GetSysBeepCount();
  EXPECT_TRUE(ClickTool(3));
  EXPECT_EQ(ToolCode(), kArrowTool);
  EXPECT_GT(tb::GetSysBeepCount(), beeps);
  SetCurWin(plan_);
}

TEST_F(PaletteSet, AClickDuringAnInterruptiblePointInputIsHandedToTheOuterLoop) {
  OpenToolbox(false);
  MainLoopState& s = LoopState();
  s.firstPointInput = 1;
  SetInputIndicators(0, 1);
  EXPECT_TRUE(ClickTool(3));
  EXPECT_EQ(ToolCode(), kArrowTool) << "not changed inside the nested loop";
  EXPECT_EQ(s.pendingState, kStatePalette);
  EXPECT_EQ(s.leave, 1);
  EXPECT_EQ(s.result, 0);
  // The outer loop handles the click again once the input has ended, the button long up.
  s.firstPointInput = 0;
  const tb::EventRecord pending = s.pendingEvent;
  EXPECT_TRUE(HandleToolboxEvent(PaletteWin(kToolboxPalette), pending));
  EXPECT_EQ(ToolCode(), 3);
  // A click whose button is up by then and was not handed on is ignored.
  EXPECT_TRUE(HandleToolboxEvent(PaletteWin(kToolboxPalette), pending));
  EXPECT_EQ(ToolCode(), 3);

  // The text tool typing its text ends its input as done.
  SetToolCode(kTextTool);
  LoopTools().textInput = 3;
  s.firstPointInput = 1;
  s.result = 0;
  EXPECT_TRUE(ClickTool(21));
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(ToolCode(), kTextTool);
}

TEST_F(PaletteSet, ArrowKeysStepThroughTheAvailableTools) {
  struct Case {
    const char* what;
    std::vector<int16_t> available;  // empty: every tool
    int16_t from, lastOther;
    uint8_t key;
    int16_t to;
  };
  const Case cases[] = {
      {"down", {}, 3, 0, 31, 4},
      {"up", {}, 3, 0, 30, 2},
      {"down wraps", {}, 26, 0, 31, 1},
      {"up wraps", {}, 1, 0, 30, 26},
      {"down skips", {1, 3, 9}, 3, 0, 31, 9},
      {"down wraps to the first available", {2, 9, 21}, 21, 0, 31, 2},
      {"only one available", {9}, 9, 0, 31, 9},
      {"right to the arrow", {}, 9, 0, 29, 1},
      {"right back", {}, 1, 12, 29, 12},
      {"right without a last tool", {}, 1, 1, 29, 1},
      {"other keys", {}, 5, 0, 65, 5},
  };
  for (const Case& c : cases) {
    ResetLoopTools();
    if (!c.available.empty()) {
      MakeOnlyAvailable({});
      for (int16_t t : c.available) SetToolAvailable(t, true);
    }
    SetToolCode(c.from);
    LastWorkingTool() = c.lastOther;
    SelectToolByArrow(c.key);
    EXPECT_EQ(ToolCode(), c.to) << c.what;
  }
  // The left arrow opens the settings of the current tool, when it is available.
  ResetLoopTools();
  SetToolCode(4);
  ClearStandInCalls();
  gSettingsAsked.clear();
  SelectToolByArrow(28);
  ASSERT_EQ(SettingsAsked(), 1);
  EXPECT_EQ(gSettingsAsked.back(), 4);
  SetToolAvailable(4, false);
  SelectToolByArrow(28);
  EXPECT_EQ(SettingsAsked(), 1);
  // Leaving the marquee empties it; the Info box follows the tool.
  ResetLoopTools();
  SetToolCode(kMarqueeTool);
  SelectToolByArrow(31);
  EXPECT_EQ(ToolCode(), 3);
  EXPECT_EQ(LastInfoBoxKind(), 3);
  // Not in a window of another class.
  tb::WindowPtr text = OpenWinOfKind(nullptr, "text", 44, nullptr);
  ASSERT_NE(text, nullptr);
  SetCurWin(text);
  SelectToolByArrow(31);
  EXPECT_EQ(ToolCode(), 3);
  SetCurWin(plan_);
  // During an interruptible point input the key goes to the outer loop.
  LoopState().furtherPointInput = 1;
  SetInputIndicators(0, 1);
  SelectToolByArrow(31);
  EXPECT_EQ(ToolCode(), 3);
  EXPECT_EQ(LoopState().pendingState, kStateArrow);
  EXPECT_EQ(LoopState().leave, 1);
}

TEST_F(PaletteSet, PalettesOpenWithTheDialogsTheirSettingsAskFor) {
  struct Case {
    int16_t sub;
    int16_t a, b;
    int16_t id;
  };
  const Case cases[] = {
      {kToolboxPalette, 0, 0, 4001},    {kToolboxPalette, 0, 1, 4002},    {kToolboxPalette, 1, 0, 4003},
      {kToolboxPalette, 1, 1, 4004},    {kControlBoxPalette, 0, 0, 4007}, {kControlBoxPalette, 0, 1, 4005},
      {kControlBoxPalette, 1, 0, 4008}, {kControlBoxPalette, 1, 1, 4006}, {kCoordBoxPalette, 0, 0, 4009},
      {kCoordBoxPalette, 0, 1, 4010},   {kCoordBoxPalette, 1, 0, 4011},   {kCoordBoxPalette, 1, 1, 4012},
      {kInfoBoxPalette, 0, 1, 4027},
  };
  for (const Case& c : cases) {
    PaletteSettings& s = GetPaletteSettings();
    switch (c.sub) {
      case kToolboxPalette: s.toolIcons = c.a, s.toolLayout = c.b; break;
      case kControlBoxPalette: s.ctlFont = c.a, s.ctlLayout = c.b; break;
      case kCoordBoxPalette: s.coordFont = c.a, s.coordLayout = c.b; break;
      default:  // the Info box by its prompt-line switch; its size has no option yet (small)
        UpdInfoBox(kInfoPromptSwitch);
        InfoBoxItemHit(kInfoPromptSwitch, static_cast<int16_t>(c.b));
        break;
    }
    EXPECT_EQ(PaletteDialogId(c.sub), c.id) << c.sub << " " << c.a << c.b;
  }
  // Every palette opens, and a changed setting reopens only its palette with the new dialog.
  GetPaletteSettings() = PaletteSettings{};
  OpenCoordBox(false);
  OpenInfoBox(false);
  OpenToolbox(false);
  OpenControlBox(false);
  for (int16_t sub = 1; sub <= 4; ++sub) {
    ASSERT_NE(PaletteWin(sub), nullptr) << sub;
    EXPECT_EQ(GetWinKind(PaletteWin(sub)), 10);
    EXPECT_EQ(GetWinNumber(PaletteWin(sub)), sub);
  }
  tb::WindowPtr coord = PaletteWin(kCoordBoxPalette);
  tb::WindowPtr info = PaletteWin(kInfoBoxPalette);
  GetPaletteSettings().toolIcons = 1;
  ReopenChangedPalettes();
  EXPECT_EQ(OpenedPaletteDialog(kToolboxPalette), 4003);
  EXPECT_EQ(PaletteWin(kCoordBoxPalette), coord);
  EXPECT_EQ(PaletteWin(kInfoBoxPalette), info);
  EXPECT_EQ(GetToolEntry(5).iconId, 5005) << "the table follows the large icons";
  // A palette window closed elsewhere is forgotten.
  DisposeWin(PaletteWin(kCoordBoxPalette));
  EXPECT_EQ(PaletteWin(kCoordBoxPalette), nullptr);
}

TEST_F(PaletteSet, APaletteOpensAtItsRememberedPlaceWhileThatLiesOnAScreen) {
  OpenToolbox(false);
  tb::WindowPtr w = PaletteWin(kToolboxPalette);
  ASSERT_NE(w, nullptr);
  tb::Rect g{};
  GetWinGlobalRect(w, &g);
  const int16_t width = static_cast<int16_t>(g.right - g.left), height = static_cast<int16_t>(g.bottom - g.top);
  tb::Rect def{};
  {
    tb::Rect main{};
    GetMainScreenRect(&main, nullptr, nullptr);
    PlaceBelowBar(&main, width, height, &def);
  }
  EXPECT_EQ(g, def) << "no remembered place: the default one";
  struct Case {
    const char* what;
    tb::Rect stored;
    bool reset;
    bool remembered;
  };
  const Case cases[] = {
      {"on the screen", {100, 300, 150, 350}, false, true},
      {"reset", {200, 300, 250, 350}, true, false},
      {"off every screen", {2000, 3000, 2050, 3050}, false, false},
      {"title bar above the screen", {5, 300, 55, 350}, false, false},
      {"empty", {0, 0, 0, 0}, false, false},
  };
  for (const Case& c : cases) {
    StoreWinPlaceById(10, 4001, &c.stored);
    const tb::Rect p = GetPalettePlace(kToolboxPalette, 4001, width, height, c.reset);
    if (c.remembered) {
      EXPECT_EQ(p, (tb::Rect{c.stored.top, c.stored.left, static_cast<int16_t>(c.stored.top + height),
                             static_cast<int16_t>(c.stored.left + width)}))
          << c.what;
    } else {
      EXPECT_EQ(p, def) << c.what;
    }
  }
  // A remembered place whose corner lies on the screen but whose palette reaches past its edge is
  // moved in just far enough (the palette's frame and title bar included).
  {
    tb::Rect main{};
    GetMainScreenRect(&main, nullptr, nullptr);
    const int16_t f = GetPaletteFrame();
    const struct {
      const char* what;
      tb::Rect stored;
      tb::Point want;  // top, left
    } clamps[] = {
        {"below the screen", {400, 300, 450, 350}, {static_cast<int16_t>(main.bottom - f - height), 300}},
        {"right of the screen", {100, 1010, 150, 1060}, {100, static_cast<int16_t>(main.right - f - width)}},
    };
    for (const auto& c : clamps) {
      StoreWinPlaceById(10, 4001, &c.stored);
      const tb::Rect p = GetPalettePlace(kToolboxPalette, 4001, width, height, false);
      EXPECT_EQ(p, (tb::Rect{c.want.v, c.want.h, static_cast<int16_t>(c.want.v + height), static_cast<int16_t>(c.want.h + width)}))
          << c.what;
    }
  }
  // Reopened, the palette takes its remembered place and stores where it went.
  const tb::Rect place{100, 400, 150, 450};
  StoreWinPlaceById(10, 4001, &place);
  ReopenToolbox(false);
  GetWinGlobalRect(PaletteWin(kToolboxPalette), &g);
  EXPECT_EQ(g.top, 100);
  EXPECT_EQ(g.left, 400);
  ReopenToolbox(true);
  GetWinGlobalRect(PaletteWin(kToolboxPalette), &g);
  EXPECT_EQ(g, def);
  tb::Rect stored{};
  GetWinPlaceById(10, 4001, &stored);
  EXPECT_EQ(stored.top, def.top);
  EXPECT_EQ(stored.left, def.left);
}

// Opened as at the first start (no remembered places), with the small and with the large forms,
// every palette lies whole on the screen, none covers another, the toolbox stays beside the floor
// plan window at its default place, and the others stay clear of its title bar, scroll bars and the
// bar below its drawing.
TEST_F(PaletteSet, AtTheFirstStartThePalettesLieOnTheScreenClearOfThePlansControlsAndOfEachOther) {
  for (int16_t large : {0, 1}) {
    ResetPaletteSet();
    ASSERT_TRUE(InitPalettes(ToolCount()));
    PaletteSettings& set = GetPaletteSettings();
    set.coordFont = set.toolIcons = set.ctlFont = large;
    OpenCoordBox(false);
    OpenInfoBox(false);
    OpenToolbox(false);
    OpenControlBox(false);
    tb::Rect main{}, plan{};
    GetMainScreenRect(&main, nullptr, nullptr);
    DefaultWinRect(20, &plan);
    const int16_t caption = static_cast<int16_t>(w32::GetSystemMetrics(w32::SM_CYCAPTION));
    const tb::Rect planControls[] = {
        {static_cast<int16_t>(plan.top - caption), plan.left, plan.top, plan.right},               // title bar
        {plan.top, static_cast<int16_t>(plan.right - 15), plan.bottom, plan.right},                // right scroll bar
        {static_cast<int16_t>(plan.bottom - 15), plan.left, plan.bottom, plan.right},              // bottom bar
    };
    std::vector<std::pair<int16_t, tb::Rect>> frames;
    for (int16_t sub : {kCoordBoxPalette, kControlBoxPalette, kInfoBoxPalette, kToolboxPalette}) {
      tb::WindowPtr w = PaletteWin(sub);
      ASSERT_NE(w, nullptr) << sub;
      tb::Rect g{};
      GetWinGlobalRect(w, &g);
      const int16_t f = GetPaletteFrame();
      const tb::Rect whole{static_cast<int16_t>(g.top - caption - f), static_cast<int16_t>(g.left - f),
                           static_cast<int16_t>(g.bottom + f), static_cast<int16_t>(g.right + f)};
      const std::string what = "palette " + std::to_string(sub) + (large != 0 ? " large" : " small");
      EXPECT_GE(whole.top, main.top) << what;
      EXPECT_GE(whole.left, main.left) << what;
      EXPECT_LE(whole.bottom, main.bottom) << what;
      EXPECT_LE(whole.right, main.right) << what;
      tb::Rect common{};
      if (sub == kToolboxPalette) {
        EXPECT_FALSE(tb::SectRect(&whole, &plan, &common)) << what << " beside the plan window";
      }
      for (const tb::Rect& c : planControls) EXPECT_FALSE(tb::SectRect(&whole, &c, &common)) << what << " over the plan's controls";
      for (const auto& [other, o] : frames) {
        EXPECT_FALSE(tb::SectRect(&whole, &o, &common)) << what << " over palette " << other;
      }
      frames.emplace_back(sub, whole);
    }
  }
}

// The Palettes menu of the national texts, with the palettes open in front of the plan.
class PaletteShowHide : public PaletteSet {
 protected:
  void SetUp() override {
    PaletteSet::SetUp();
    tb::InitMenus();
    menu_ = tb::GetMenu(kPaletteMenu);
    ASSERT_NE(menu_, nullptr);
    tb::InsertMenu(menu_, 0);
    OpenCoordBox(false);
    OpenInfoBox(false);
    OpenToolbox(false);
    OpenControlBox(false);
    ActivateWin(plan_, true);
  }
  void TearDown() override {
    tb::DeleteMenu(kPaletteMenu);
    tb::ResetMenuManager();
    PaletteSet::TearDown();
  }
  std::string ItemText(int16_t item) const {
    unsigned char p[256] = {};
    tb::GetMenuItemText(menu_, item, p);
    return std::string(reinterpret_cast<char*>(p + 1), p[0]);
  }
  static std::string Entry(int16_t index) {
    char text[256] = {};
    GetIndStr(text, kPaletteMenuTexts, index);
    return text;
  }
  static bool Visible(int16_t sub) { return reinterpret_cast<tb::WindowPeek>(PaletteWin(sub))->visible != 0; }
  tb::MenuHandle menu_ = nullptr;
};

TEST_F(PaletteShowHide, HidingAndShowingFollowTheFlagsAndTheMenuTexts) {
  ASSERT_FALSE(Entry(1).empty()) << "the national texts are there";
  for (int16_t sub = 1; sub <= 4; ++sub) EXPECT_TRUE(Visible(sub)) << sub;
  ShowHidePalette(10, kToolboxPalette, true, false, true);
  EXPECT_FALSE(IsPaletteShown(10, kToolboxPalette));
  EXPECT_FALSE(Visible(kToolboxPalette));
  EXPECT_EQ(ItemText(3), Entry(2));
  EXPECT_EQ(ItemText(2), Entry(8));
  EXPECT_FALSE(AllPalettesShown());
  // The window's flag follows: activating the plan again keeps it hidden.
  ActivateWin(plan_, true);
  EXPECT_FALSE(Visible(kToolboxPalette));
  // A request equal to the state changes nothing.
  ShowHidePalette(10, kToolboxPalette, false, false, true);
  EXPECT_FALSE(Visible(kToolboxPalette));
  ShowHidePalette(10, kToolboxPalette, true, false, true);
  EXPECT_TRUE(Visible(kToolboxPalette));
  EXPECT_EQ(ItemText(3), Entry(1));
  EXPECT_EQ(ItemText(2), Entry(7));

  // Hide all and show all go by the all-shown flag.
  ToggleAllPalettes();
  for (int16_t sub = 1; sub <= 4; ++sub) {
    EXPECT_FALSE(Visible(sub)) << sub;
    EXPECT_FALSE(IsPaletteShown(10, sub)) << sub;
  }
  EXPECT_EQ(ItemText(2), Entry(8));
  EXPECT_EQ(ItemText(4), Entry(4));
  EXPECT_EQ(ItemText(5), Entry(6));
  EXPECT_EQ(ItemText(6), Entry(12));
  ToggleAllPalettes();
  for (int16_t sub = 1; sub <= 4; ++sub) EXPECT_TRUE(Visible(sub)) << sub;
  EXPECT_EQ(ItemText(2), Entry(7));
}

TEST_F(PaletteShowHide, ShowingOrHidingAToolPaletteWindowOrClosingItKeepsItsMenuText) {
  tb::WindowPtr info = PaletteWin(kInfoBoxPalette);
  ShowHideWin(info, false);
  EXPECT_EQ(PaletteWin(kInfoBoxPalette), info) << "hidden, not closed";
  EXPECT_FALSE(Visible(kInfoBoxPalette));
  EXPECT_FALSE(IsPaletteShown(10, kInfoBoxPalette));
  EXPECT_EQ(ItemText(5), Entry(6));
  EXPECT_EQ(ItemText(2), Entry(8));
  ActivateWin(plan_, true);
  EXPECT_FALSE(Visible(kInfoBoxPalette)) << "the front kind does not bring it back";
  ShowHideWin(info, true);
  EXPECT_TRUE(Visible(kInfoBoxPalette));
  EXPECT_EQ(ItemText(5), Entry(5));
  EXPECT_EQ(ItemText(2), Entry(7));

  // The close box of the toolbox only hides it, and its item then offers to show it.
  tb::WindowPtr toolbox = PaletteWin(kToolboxPalette);
  CloseOneWin(toolbox, true);
  EXPECT_EQ(PaletteWin(kToolboxPalette), toolbox);
  EXPECT_FALSE(Visible(kToolboxPalette));
  EXPECT_FALSE(IsPaletteShown(10, kToolboxPalette));
  EXPECT_EQ(ItemText(3), Entry(2));
  EXPECT_EQ(ItemText(2), Entry(8));
}

TEST_F(PaletteShowHide, TheShownFlagsGoIntoTheirBlockAndComeBackAndABadBlockChangesNothing) {
  uint8_t block[kPaletteShownSize] = {};
  PackPaletteShownFlags(block);
  EXPECT_EQ(std::vector<uint8_t>(block, block + kPaletteShownSize), (std::vector<uint8_t>{1, 1, 1, 1, 0, 1}))
      << "the four palettes shown, the QuickViews palette not made";
  ShowHidePalette(10, kInfoBoxPalette, false, false, false);
  ShowHidePalette(14, 0, false, true, false);
  ASSERT_NE(FindWin(14), nullptr);
  PackPaletteShownFlags(block);
  // Order: coordinate box, Info box, toolbox, control box, QuickViews, all shown.
  EXPECT_EQ(std::vector<uint8_t>(block, block + kPaletteShownSize), (std::vector<uint8_t>{1, 0, 1, 1, 1, 0}));

  const uint8_t stored[kPaletteShownSize] = {0, 1, 1, 0, 1, 0};
  const struct {
    std::vector<uint8_t> data;
    const char* what;
  } bad[] = {{{0, 0, 0, 0, 0}, "short"}, {{0, 0, 0, 0, 0, 0, 0}, "long"}, {{0, 0, 2, 0, 0, 0}, "a byte of 2"}, {{}, "empty"}};
  for (const auto& b : bad) {
    EXPECT_FALSE(UnpackPaletteShownFlags(b.data.data(), static_cast<int32_t>(b.data.size()))) << b.what;
    EXPECT_FALSE(IsPaletteShown(10, kInfoBoxPalette)) << b.what;
    EXPECT_TRUE(IsPaletteShown(10, kCoordBoxPalette)) << b.what;
  }
  EXPECT_FALSE(UnpackPaletteShownFlags(nullptr, kPaletteShownSize));
  ASSERT_TRUE(UnpackPaletteShownFlags(stored, kPaletteShownSize));
  EXPECT_FALSE(IsPaletteShown(10, kCoordBoxPalette));
  EXPECT_TRUE(IsPaletteShown(10, kInfoBoxPalette));
  EXPECT_TRUE(IsPaletteShown(10, kToolboxPalette));
  EXPECT_FALSE(IsPaletteShown(10, kControlBoxPalette));
  EXPECT_TRUE(IsPaletteShown(14, 0));
  PackPaletteShownFlags(block);
  EXPECT_EQ(std::vector<uint8_t>(block, block + kPaletteShownSize), std::vector<uint8_t>(stored, stored + kPaletteShownSize));
}

TEST_F(PaletteShowHide, APaletteShownBehindAnUnsuitedWindowWaitsForASuitedOne) {
  ShowHidePalette(10, kControlBoxPalette, false, false, false);
  tb::WindowPtr threeD = OpenWinOfKind(nullptr, "3D", 27, nullptr);
  ASSERT_NE(threeD, nullptr);
  ActivateWin(threeD, true);
  ASSERT_EQ(CurWinKind(), 27);
  ShowHidePalette(10, kControlBoxPalette, false, true, false);
  EXPECT_TRUE(IsPaletteShown(10, kControlBoxPalette));
  EXPECT_FALSE(Visible(kControlBoxPalette)) << "the control box does not go with a 3D window";
  EXPECT_TRUE(Visible(kCoordBoxPalette)) << "the coordinate box does";
  ActivateWin(plan_, true);
  EXPECT_TRUE(Visible(kControlBoxPalette));
  EXPECT_TRUE(PaletteSuitsFront(10, kCoordBoxPalette, 27));
  EXPECT_FALSE(PaletteSuitsFront(10, kInfoBoxPalette, 24));
  EXPECT_FALSE(PaletteSuitsFront(10, kCoordBoxPalette, 23));
  EXPECT_TRUE(PaletteSuitsFront(14, 0, 22));
}

TEST_F(PaletteShowHide, EventsGoToThePaletteOfTheirDialog) {
  // A click on the toolbox goes through the dispatcher; the plan's events are no palette's.
  const tb::EventRecord down = PressAt(ToolPoint(9));
  EXPECT_TRUE(DispatchToolPaletteEvent(PaletteWin(kToolboxPalette), down));
  tb::ScriptMouseUp();
  FlushMouse();
  EXPECT_EQ(ToolCode(), 9);
  EXPECT_FALSE(DispatchToolPaletteEvent(plan_, down));
  EXPECT_TRUE(DispatchToolPaletteEvent(PaletteWin(kInfoBoxPalette), down));
}

TEST_F(PaletteSet, TipsOfButtonsAndPictures) {
  struct Tip {
    int16_t id, tip;
  };
  const Tip icons[] = {{4001, 6001}, {5026, 6026}, {4100, 0}, {5000, 0}, {0, 0}};
  for (const Tip& t : icons) EXPECT_EQ(ToolboxTipOfIcon(t.id), t.tip) << t.id;
  const Tip pictures[] = {{0, 0},       {3999, 6270}, {4003, 6273}, {5926, 6296}, {6003, 6300}, {7010, 6307},
                          {6018, 6308}, {7021, 6311}, {6025, 6312}, {6011, 0},    {7026, 0},    {8000, 0}};
  for (const Tip& t : pictures) EXPECT_EQ(PictureIdTip(t.id), t.tip) << t.id;
  // Each button gets its tip while tips are on.
  emu::EnableToolTips(true);
  OpenToolbox(false);
  EXPECT_EQ(emu::CountToolTips(PaletteWin(kToolboxPalette)), 26);
  emu::EnableToolTips(false);
  SetToolboxTips();
  EXPECT_EQ(emu::CountToolTips(PaletteWin(kToolboxPalette)), 0);
}

// The script watch palette's five buttons and its breakpoints box get their tips with the others
// when tips are switched on, and when the palette opens while they are on.
TEST_F(PaletteSet, TheWatchPaletteTipsComeWithTheOthers) {
  OpenWatchPalette("Door", 2);
  tb::WindowPtr w = FindPaletteWin(kWatchPaletteId);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(emu::CountToolTips(w), 0) << "tips are off";
  emu::EnableToolTips(true);
  EXPECT_EQ(emu::CountToolTips(w), 6);
  emu::RebuildToolTips();
  EXPECT_EQ(emu::CountToolTips(w), 6) << "a rebuild makes them anew, not twice";

  // Each tip has its text in the resources.
  for (int32_t id = 6400; id <= 6405; ++id) {
    char text[256];
    emu::GetToolTipText(id, text);
    EXPECT_STRNE(text, "") << id;
  }

  // Closed and opened again while tips are on: its tips come with it.
  ClosePaletteWin(w, true);
  ASSERT_EQ(FindPaletteWin(kWatchPaletteId), nullptr);
  OpenWatchPalette("Door", 3);
  EXPECT_EQ(emu::CountToolTips(FindPaletteWin(kWatchPaletteId)), 6);
  emu::EnableToolTips(false);
}

}  // namespace

}  // namespace palettes_test
