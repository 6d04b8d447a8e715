// The dialog utilities: the name and number dialogs, the nudge arrows' steps and timing, font pop-ups
// with the fonts a plan lacks, the layer list, the colour picker call, the grid cell under the mouse,
// pop-ups from texts and multi-page dialogs joined from several resources.
#include "dialogs/dialog_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "dialogs/dialog_layer_fixture.h"
#include "dialogs/font_menus.h"
#include "dialogs/start_warning.h"
#include "platform/backend/headless.h"
#include "platform/emulation/tool_tips.h"
#include "platform/toolbox/color_picker.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "support/attr_store_reset.h"
#include "windows/window_create.h"

namespace dialog_utils_test {

namespace {

using dlgtest::DlgLayerTest;

struct Step {
  uint32_t tick;
  double value;
};
std::vector<Step> gSteps;
void RecordStep(int16_t, double, double value) { gSteps.push_back(Step{tb::TickCount(), value}); }

// The press on the arrows: its mouse-down taken, the button held for ticks polls.
void HoldButton(int ticks) {
  tb::FlushEvents(tb::everyEvent, 0);
  tb::ScriptMouseDown();
  for (int i = 0; i < ticks; ++i) tb::ScriptWait(1);
  tb::ScriptMouseUp();
  tb::EventRecord e{};
  while (!tb::GetNextEvent(tb::mDownMask, &e)) {
  }
}

std::string ItemText(tb::MenuHandle menu, int16_t item) {
  unsigned char text[256];
  tb::GetMenuItemText(menu, item, text);
  return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

class DialogUtils : public DlgLayerTest {
 protected:
  void SetUp() override {
    DlgLayerTest::SetUp();
    ResetDialogUtils();
    ResetAttrStore();
    SetFontMenuFonts(nullptr, 0);
    RebuildFontList();
    tb::ClearColorPickerAnswers();
  }
  void TearDown() override {
    SetFontMenuFonts(nullptr, 0);
    RebuildFontList();
    ResetAttrStore();
    DlgLayerTest::TearDown();
  }
};

TEST_F(DialogUtils, ChoiceNamesAreRefusedWhenEmptyOrBeginningWithAMinus) {
  char name[kChoiceNameSize] = "Old";
  const int32_t beeps = tb::GetSysBeepCount();
  tb::AnswerModal(1992, {tb::TypeIntoItem(4, "-x"), tb::ClickItem(1)});
  EXPECT_FALSE(DoChoiceDlg(2, kAttrLayer, name));
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  tb::AnswerModal(1992, {tb::TypeIntoItem(4, ""), tb::ClickItem(1)});
  EXPECT_FALSE(DoChoiceDlg(2, kAttrLayer, name));
  tb::AnswerModal(1992, {tb::TypeIntoItem(4, "Walls"), tb::ClickItem(1)});
  EXPECT_TRUE(DoChoiceDlg(1, kAttrLayer, name));
  EXPECT_STREQ(name, "Walls");
  // Cancel is false whatever was typed.
  tb::AnswerModal(1992, {tb::TypeIntoItem(4, "Roofs"), tb::ClickItem(2)});
  EXPECT_FALSE(DoChoiceDlg(1, kAttrLayer, name));
}

TEST_F(DialogUtils, ChoiceNamesFillTheirBufferBounded) {
  char buffer[kChoiceNameSize + 8];
  std::memset(buffer, 'G', sizeof buffer);
  buffer[0] = 'a';
  buffer[1] = '\0';
  tb::AnswerModal(1992, {tb::TypeIntoItem(4, std::string(60, 'n')), tb::ClickItem(1)});
  EXPECT_TRUE(DoChoiceDlg(1, kAttrFill, buffer));
  EXPECT_EQ(std::strlen(buffer), kChoiceNameSize - 1);
  EXPECT_EQ(buffer[kChoiceNameSize - 1], '\0');
  EXPECT_EQ(buffer[kChoiceNameSize], 'G');  // nothing written past the 32 bytes
  // A copy's name shows with the prefix of the texts, within 30 characters.
  char copy[kChoiceNameSize] = "A rather long layer name here!";
  tb::AnswerModal(1992, {tb::ClickItem(1)});
  EXPECT_TRUE(DoChoiceDlg(3, kAttrLayer, copy));
  EXPECT_EQ(std::string(copy).rfind("Copy of ", 0), 0u) << copy;
  EXPECT_LE(std::strlen(copy), 30u);
}

TEST_F(DialogUtils, NumberDialogTakesTheFieldOnOK) {
  int16_t value = 4;
  tb::AnswerModal(233, {tb::TypeIntoItem(4, "7"), tb::ClickItem(1)});
  EXPECT_TRUE(AskNumberDlg(&value, 1, 9, 0, "How many?"));
  EXPECT_EQ(value, 7);
  tb::AnswerModal(233, {tb::TypeIntoItem(4, "2"), tb::ClickItem(2)});
  EXPECT_FALSE(AskNumberDlg(&value, 1, 9, 0, "How many?"));
  EXPECT_EQ(value, 7);
}

TEST_F(DialogUtils, NudgeArrowsWrapOnlyWithWrapAndRepeatFasterAndFaster) {
  tb::DialogPtr d = OpenShown(dlgtest::kNumbers);
  ASSERT_NE(d, nullptr);
  SetDItemValue(dlgtest::kIntField, false, 10);
  SetDItemProc(dlgtest::kIntField, RecordStep);
  // Held at the maximum without wrap: nothing moves.
  gSteps.clear();
  HoldButton(40);
  TrackNudgeArrows(d, dlgtest::kUserItem, dlgtest::kIntField, 1, true, false, true);
  EXPECT_TRUE(gSteps.empty());
  EXPECT_EQ(GetDItemLong(dlgtest::kIntField), 10);
  tb::ClearScript();
  // With wrap the first step goes to the minimum, then up again at 24, 6 ... 4 ... 2 ticks.
  gSteps.clear();
  HoldButton(400);
  TrackNudgeArrows(d, dlgtest::kUserItem, dlgtest::kIntField, 1, true, true, true);
  tb::ClearScript();
  ASSERT_GE(gSteps.size(), 15u);
  EXPECT_EQ(gSteps[0].value, 0);
  EXPECT_EQ(gSteps[1].value, 1);
  for (size_t k = 1; k < 15; ++k) {
    EXPECT_EQ(gSteps[k].tick - gSteps[k - 1].tick, static_cast<uint32_t>(NudgeDelay(static_cast<int32_t>(k))))
        << "repeat " << k;
  }
  EXPECT_EQ(NudgeDelay(1), 24);
  EXPECT_EQ(NudgeDelay(6), 6);
  EXPECT_EQ(NudgeDelay(7), 4);
  EXPECT_EQ(NudgeDelay(13), 2);
  CloseDlg();
}

TEST_F(DialogUtils, FontPopupsShowMissingFontsInBrackets) {
  const int16_t fonts[] = {1024, 1025};
  SetFontMenuFonts(fonts, 2);
  AddUsedFont(900, "Plan Face");
  auto makeMenu = [] {
    const unsigned char title[] = {1, 'F'};
    tb::MenuHandle m = tb::NewMenu(320, title);
    const unsigned char fixed[] = {21, 'P', 'l', 'o', 't', 't', 'e', 'r', ';', 'D', 'e', 'f', 'a', 'u', 'l', 't', ';', '(', '-', ' ', ' ', ' '};
    tb::AppendMenu(m, fixed);
    return m;
  };
  tb::MenuHandle menu = makeMenu();
  ASSERT_EQ(tb::CountMItems(menu), 3);
  int16_t selected = 0;
  bool missing = true;
  SetupFontPopup(0, 1025, menu, &selected, &missing);
  EXPECT_EQ(selected, 5);
  EXPECT_FALSE(missing);
  EXPECT_EQ(tb::CountMItems(menu), 6);
  EXPECT_EQ(ItemText(menu, 4), "Arial");
  EXPECT_EQ(ItemText(menu, 6), "[Plan Face]");
  tb::DisposeMenu(menu);
  // A font without any name: " ID n " in brackets, added behind the list as a used font.
  menu = makeMenu();
  SetupFontPopup(0, 77, menu, &selected, &missing);
  EXPECT_TRUE(missing);
  EXPECT_EQ(selected, 7);
  EXPECT_EQ(ItemText(menu, 7), "[ ID 77 ]");
  EXPECT_EQ(FindFontInList(77), 4);
  tb::DisposeMenu(menu);
  // Without the missing out the selection is item 4; the fixed fonts select items 1 and 2.
  RebuildFontList();
  menu = makeMenu();
  SetupFontPopup(0, 78, menu, &selected, nullptr);
  EXPECT_EQ(selected, 4);
  SetupFontPopup(0, -1, menu, &selected, nullptr);
  EXPECT_EQ(selected, 1);
  SetupLayerPopup(menu, static_cast<int16_t>(0xFE00), &selected);
  EXPECT_EQ(selected, 2);
  tb::DisposeMenu(menu);
  tb::Str255 name;
  ClassicFontName(12, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Los Angeles");
  ClassicFontName(13, name);
  EXPECT_EQ(name[0], 0);
}

TEST_F(DialogUtils, LayerListsSelectTheLayerAndDimOKWithoutOne) {
  int16_t walls = 0, roofs = 0;
  AddAttrWith(kAttrLayer, "Walls", 0, nullptr, 0, &walls);
  AddAttrWith(kAttrLayer, "Roofs", 0, nullptr, 0, &roofs);
  tb::DialogPtr d = OpenShown(dlgtest::kNumbers);
  ASSERT_NE(d, nullptr);
  tb::ListHandle list = nullptr;
  tb::Handle indexes = nullptr;
  ASSERT_EQ(NewLayerListInDlg(dlgtest::kUserItem, roofs, 1, &list, &indexes, false), 0);
  ASSERT_NE(list, nullptr);
  tb::Cell cell{0, 0};
  ASSERT_TRUE(tb::LGetSelect(tb::kTrue, &cell, list));
  int16_t layer = 0;
  std::memcpy(&layer, *indexes + 2 * cell.v, 2);
  EXPECT_EQ(layer, roofs);
  // The item's value is that same row, as a click would leave it, and no other row is selected.
  EXPECT_EQ(GetDItemLong(dlgtest::kUserItem), cell.v);
  tb::Cell next{static_cast<int16_t>(cell.v + 1), 0};
  EXPECT_FALSE(tb::LGetSelect(tb::kTrue, &next, list)) << "row " << next.v << " selected as well";
  tb::DisposeHandle(indexes);
  CloseDlg();
  // Outside a dialog: the error and the flag.
  ClearLayerListError();
  void* none = reinterpret_cast<void*>(1);
  tb::CGrafPort port{};
  NewLayerListInDlg(&port, 3, 8, 1, &none, 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(LayerListError());
}

TEST_F(DialogUtils, PickColorChangesOnlyOnANewColour) {
  tb::RGBColor colour{100, 200, 300};
  bool ok = false;
  tb::SetColorPickerAnswer(true, tb::RGBColor{65535, 0, 0});
  EXPECT_TRUE(PickColor(&ok, &colour));
  EXPECT_TRUE(ok);
  EXPECT_EQ(colour.red, 65535);
  tb::SetColorPickerAnswer(true, colour);
  EXPECT_FALSE(PickColor(&ok, &colour));
  EXPECT_TRUE(ok);
  tb::SetColorPickerAnswer(false, tb::RGBColor{0, 0, 0});
  EXPECT_FALSE(PickColor(&ok, &colour));
  EXPECT_FALSE(ok);
  EXPECT_EQ(colour.red, 65535);
}

TEST_F(DialogUtils, GridCellsHoldTheirEdges) {
  const tb::Rect r{10, 20, 110, 220};
  tb::Point cell{};
  ASSERT_TRUE(GridCellAt(tb::Point{60, 220}, 4, 5, &r, &cell));
  EXPECT_EQ(cell.h, 3);  // the right edge is the last column
  EXPECT_EQ(cell.v, 2);
  ASSERT_TRUE(GridCellAt(tb::Point{10, 20}, 4, 5, &r, &cell));
  EXPECT_EQ(cell.h, 0);
  EXPECT_EQ(cell.v, 0);
  ASSERT_TRUE(GridCellAt(tb::Point{110, 69}, 4, 5, &r, &cell));
  EXPECT_EQ(cell.h, 0);
  EXPECT_EQ(cell.v, 4);
  EXPECT_FALSE(GridCellAt(tb::Point{9, 50}, 4, 5, &r, &cell));
}

// A 'DITL' of n static items, as the resource holds it.
std::string Ditl(int n) {
  std::string d;
  d += static_cast<char>(((n - 1) >> 8) & 0xFF);
  d += static_cast<char>((n - 1) & 0xFF);
  for (int i = 0; i < n; ++i) {
    d += std::string(4, '\0');
    const int16_t rect[4] = {static_cast<int16_t>(10 * i), 0, static_cast<int16_t>(10 * i + 8), 40};
    for (int16_t v : rect) {
      d += static_cast<char>((v >> 8) & 0xFF);
      d += static_cast<char>(v & 0xFF);
    }
    const std::string text = i % 2 == 0 ? "abc" : "ab";
    d += static_cast<char>(8);  // static text
    d += static_cast<char>(text.size());
    d += text;
    if (text.size() % 2 != 0) d += '\0';
  }
  return d;
}

std::string Dlog(int16_t height, int16_t width) {
  std::string d;
  const int16_t rect[4] = {0, 0, height, width};
  for (int16_t v : rect) {
    d += static_cast<char>((v >> 8) & 0xFF);
    d += static_cast<char>(v & 0xFF);
  }
  d += std::string(12, '\0');
  return d;
}

TEST_F(DialogUtils, PagedDialogsNumberJoinedItemsStraightThrough) {
  AddRaw("DLOG", 700, Dlog(100, 200));
  AddRaw("DITL", 700, Ditl(3));
  AddRaw("DLOG", 701, Dlog(120, 220));
  AddRaw("DITL", 701, Ditl(2));
  AddRaw("DLOG", 702, Dlog(130, 230));
  AddRaw("DITL", 702, Ditl(5));
  PagedDlgRec rec{};
  ASSERT_FALSE(BuildPagedDlg(700, 3, &rec));
  EXPECT_EQ(rec.pageCount, 3);
  EXPECT_EQ(rec.baseItems, 3);
  EXPECT_EQ(rec.pageFirstItem[1], 4);
  EXPECT_EQ(rec.pageItems[1], 2);
  EXPECT_EQ(rec.pageFirstItem[2], 6);
  EXPECT_EQ(rec.pageItems[2], 5);
  EXPECT_EQ(rec.itemTotal, 10);
  EXPECT_EQ(rec.pageWidth[2], 230);
  EXPECT_EQ(rec.pageHeight[1], 120);
  ASSERT_NE(rec.ditl, nullptr);
  EXPECT_EQ(CountDitlItems(reinterpret_cast<const unsigned char*>(*rec.ditl), tb::GetHandleSize(rec.ditl)), 10);
  // Released: both fields cleared, the stored item list and template left as they were.
  ASSERT_NE(rec.dlog, nullptr);
  ReleasePagedDialog(&rec);
  EXPECT_EQ(rec.dlog, nullptr);
  EXPECT_EQ(rec.ditl, nullptr);
  ReleasePagedDialog(&rec);  // twice: nothing
  ReleasePagedDialog(nullptr);
  tb::Handle again = tb::GetResource(tb::FourCC("DITL"), 700);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(CountDitlItems(reinterpret_cast<const unsigned char*>(*again), tb::GetHandleSize(again)), 3);
  ASSERT_FALSE(BuildPagedDlg(700, 3, &rec));
  EXPECT_EQ(rec.itemTotal, 10);
  ReleasePagedDialog(&rec);
  // A first page without its template fails, with nothing kept.
  AddRaw("DITL", 705, Ditl(2));
  EXPECT_TRUE(BuildPagedDlg(705, 1, &rec));
  EXPECT_EQ(rec.dlog, nullptr);
  EXPECT_EQ(rec.ditl, nullptr);
  // A missing page fails.
  EXPECT_TRUE(BuildPagedDlg(700, 4, &rec));
  EXPECT_TRUE(BuildPagedDlg(700, 0, &rec));
  // A damaged item list is not joined.
  AddRaw("DLOG", 710, Dlog(10, 10));
  AddRaw("DITL", 710, Ditl(2).substr(0, 20));
  EXPECT_TRUE(BuildPagedDlg(710, 1, &rec));
}

// A dialog template (little-endian): no menu, no class, a title, then one push button per id, each
// on a 4-byte boundary with a title of its own length.
std::string Wdlg(const std::vector<std::pair<uint16_t, std::string>>& controls) {
  std::string t;
  auto word = [&](uint32_t v) {
    t += static_cast<char>(v & 0xFF);
    t += static_cast<char>((v >> 8) & 0xFF);
  };
  auto text = [&](const std::string& s) {
    for (char c : s) word(static_cast<unsigned char>(c));
    word(0);
  };
  word(0), word(0x80C8);  // style
  word(0), word(0);       // extended style
  word(static_cast<uint32_t>(controls.size()));
  word(0), word(0), word(200), word(100);
  word(0), word(0);
  text("T");
  for (const auto& [id, title] : controls) {
    t.resize((t.size() + 3) & ~size_t{3}, '\0');
    word(0), word(0x5000);
    word(0), word(0);
    word(10), word(10), word(50), word(14);
    word(id);
    word(0xFFFF), word(0x0080);
    text(title);
    word(0);
  }
  return t;
}

std::string ResBytes(const char* type, int16_t id) {
  tb::Handle h = tb::GetResource(tb::FourCC(*reinterpret_cast<const char(*)[5]>(type)), id);
  return h == nullptr ? std::string("<none>") : std::string(*h, static_cast<size_t>(tb::GetHandleSize(h)));
}

TEST_F(DialogUtils, PagedDialogsJoinTheTemplatesKeptWithThemNumberedAsTheItems) {
  AddRaw("DLOG", 700, Dlog(100, 200));
  AddRaw("DITL", 700, Ditl(3));
  AddRaw("DLOG", 701, Dlog(120, 220));
  AddRaw("DITL", 701, Ditl(2));
  AddRaw("DLOG", 702, Dlog(130, 230));
  AddRaw("DITL", 702, Ditl(5));
  AddRaw("WDLG", 700, Wdlg({{1, "OK"}, {2, "Cancel"}}));
  AddRaw("WDLG", 701, Wdlg({{1, "Odd"}}));
  AddRaw("WDLG", 702, Wdlg({{1, "A"}, {2, "Longer title"}}));
  // Page 1 starts at item 4, page 2 at item 6: their ids go up by 3 and 5.
  const std::string want = Wdlg({{1, "OK"}, {2, "Cancel"}, {4, "Odd"}, {6, "A"}, {7, "Longer title"}});
  PagedDlgRec rec{};
  ASSERT_FALSE(BuildPagedDlg(700, 3, &rec));
  EXPECT_EQ(ResBytes("WDLG", 700), want);
  tb::DisposeHandle(rec.ditl);
  // Built again, the dialog is joined from its stored template, not from the joined one.
  ASSERT_FALSE(BuildPagedDlg(700, 3, &rec));
  EXPECT_EQ(ResBytes("WDLG", 700), want);
  tb::DisposeHandle(rec.ditl);
  // The first two pages only.
  ASSERT_FALSE(BuildPagedDlg(700, 2, &rec));
  EXPECT_EQ(ResBytes("WDLG", 700), Wdlg({{1, "OK"}, {2, "Cancel"}, {4, "Odd"}}));
  tb::DisposeHandle(rec.ditl);
  // A damaged page template fails and leaves the kept template as it was.
  AddRaw("DLOG", 720, Dlog(100, 200));
  AddRaw("DITL", 720, Ditl(1));
  AddRaw("DLOG", 721, Dlog(100, 200));
  AddRaw("DITL", 721, Ditl(1));
  AddRaw("WDLG", 720, Wdlg({{1, "OK"}}));
  AddRaw("WDLG", 721, Wdlg({{1, "Cut short"}}).substr(0, 40));
  EXPECT_TRUE(BuildPagedDlg(720, 2, &rec));
  EXPECT_EQ(ResBytes("WDLG", 720), Wdlg({{1, "OK"}}));
  // A dialog without a kept template is joined from its item lists alone.
  AddRaw("DLOG", 730, Dlog(100, 200));
  AddRaw("DITL", 730, Ditl(1));
  AddRaw("DLOG", 731, Dlog(100, 200));
  AddRaw("DITL", 731, Ditl(2));
  ASSERT_FALSE(BuildPagedDlg(730, 2, &rec));
  EXPECT_EQ(rec.itemTotal, 3);
  tb::DisposeHandle(rec.ditl);
}

TEST_F(DialogUtils, AngleModeSwitchesBetweenTypingAndTheChoice) {
  tb::DialogPtr d = OpenShown(dlgtest::kNumbers);
  ASSERT_NE(d, nullptr);
  using namespace dlgtest;
  // The choice of 75 degrees back to typing shows 75.
  int16_t mode = 3;
  SetDItemValue(kCheckBox, false, 1);
  SetDItemValue(kIntField, false, 1);
  SwitchAngleMode(&mode, kIntField, kCheckBox, kRealField, kTextField);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(GetDItemValue(kRealField), 75);
  EXPECT_FALSE(IsDItemVisible(d, kCheckBox));
  EXPECT_TRUE(IsDItemVisible(d, kRealField));
  EXPECT_NEAR(GetModeAngle(mode, kRealField, kCheckBox), 75 * 0.017453292519943295, 1e-15);
  // Typing 85 and choosing again: within 10 degrees of 90, the choice is off (90 degrees).
  SetDItemValue(kRealField, false, 85);
  SetDItemValue(kIntField, false, 4);
  SwitchAngleMode(&mode, kIntField, kCheckBox, kRealField, kTextField);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(GetDItemLong(kCheckBox), 0);
  EXPECT_TRUE(IsDItemVisible(d, kCheckBox));
  EXPECT_FALSE(IsDItemVisible(d, kRealField));
  EXPECT_EQ(GetModeAngle(mode, kRealField, kCheckBox), 1.5707963267948966);
  SetDItemValue(kCheckBox, false, 1);
  EXPECT_EQ(GetModeAngle(mode, kRealField, kCheckBox), 1.3089969389957472);
  CloseDlg();
}

TEST_F(DialogUtils, DialogsCentreBelowTheBand) {
  const tb::Rect r = CenterDlogOnScreen(dlgtest::kNumbers);
  EXPECT_NEAR(r.left + r.right, 640, 1);
  EXPECT_NEAR(r.top + r.bottom, 480 + 20, 1);
  // The moved rectangle is what the next opening of the dialog uses.
  tb::Handle res = tb::GetResource(tb::FourCC("DLOG"), dlgtest::kNumbers);
  const auto* p = reinterpret_cast<const unsigned char*>(*res);
  EXPECT_EQ(static_cast<int16_t>(p[2] << 8 | p[3]), r.left);
}

TEST_F(DialogUtils, PreviewSlotsKeepTheirValues) {
  SetPreviewValue(3, 42, nullptr, 0);
  EXPECT_EQ(GetPreviewValue(3), 42);
  EXPECT_EQ(CurrentPreviewSlot(), 3);
  SetPreviewValue(7, 5, nullptr, 0);  // outside the seven slots: ignored
  SetPreviewValue(-1, 5, nullptr, 0);
  EXPECT_EQ(CurrentPreviewSlot(), 3);
  EXPECT_EQ(GetPreviewValue(7), 0);
}

// ---- Pop-ups, links, tips and placing (dialog 504) ----

constexpr int16_t kPopups = 504;
constexpr int16_t kLinkField = 3;
constexpr int16_t kUnitPopup = 4;
constexpr int16_t kKindPopup = 5;
constexpr int16_t kFontPopup = 6;
constexpr int16_t kHiddenButton = 7;

int gProcCalls = 0;
void CountProc(int16_t, double, double) { ++gProcCalls; }

std::vector<std::string> Items(tb::MenuHandle menu) {
  std::vector<std::string> out;
  for (int16_t i = 1; i <= tb::CountMItems(menu); ++i) out.push_back(ItemText(menu, i));
  return out;
}

tb::Handle Block(const std::string& bytes) {
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

TEST_F(DialogUtils, PopupsFillFromTextBlocks) {
  using V = std::vector<std::string>;
  const std::string longText(300, 'x');
  struct Case {
    const char* what;
    int16_t count;
    std::string block;
    V items;
  };
  const Case cases[] = {
      {"plain and empty texts", 3, std::string("one\0\0a;b(c<", 12), V{"one", " ", "a;b(c<"}},
      {"a long text is cut to 255", 1, longText + std::string(1, '\0'), V{std::string(255, 'x')}},
      {"the last text needs no zero", 2, std::string("a\0tail", 6), V{"a", "tail"}},
      {"more texts asked than held", 5, std::string("a\0b\0", 4), V{"a", "b"}},
      {"count 0: one blank", 0, std::string("a\0", 2), V{" "}},
      {"no block: one blank", -1, std::string(), V{" "}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(OpenShown(kPopups), nullptr);
    tb::Handle block = c.block.empty() ? nullptr : Block(c.block);
    tb::MenuHandle menu = FillPopupFromTexts(kKindPopup, c.count, block);
    ASSERT_NE(menu, nullptr) << c.what;
    EXPECT_EQ(menu, GetPopupMenuHdl(GetCurrDlgWin(), kKindPopup, nullptr)) << c.what;
    EXPECT_EQ(Items(menu), c.items) << c.what;
    // The menu belongs to the pop-up, which can now show its last item.
    SetDItemValue(kKindPopup, false, static_cast<double>(c.items.size()));
    EXPECT_EQ(GetDItemLong(kKindPopup), static_cast<int32_t>(c.items.size())) << c.what;
    CloseDlg();
  }
}

TEST_F(DialogUtils, LinkedFieldPassesEachNewValueToItsPopup) {
  tb::DialogPtr d = OpenShown(kPopups);
  ASSERT_NE(d, nullptr);
  LinkFieldToPopup(d, kUnitPopup, 2);
  EXPECT_EQ(GetDItemLong(kUnitPopup), 2);
  EXPECT_EQ(tb::GetControlReference(Control(d, kUnitPopup)), kLinkField);
  for (int v : {3, 1, 2}) {
    SetDItemValue(kLinkField, true, v);
    EXPECT_EQ(GetDItemLong(kUnitPopup), v);
  }
  // Without the procedure call the pop-up stays.
  SetDItemValue(kLinkField, false, 3);
  EXPECT_EQ(GetDItemLong(kUnitPopup), 2);
  CloseDlg();
}

TEST_F(DialogUtils, ToolTipsGoOnVisibleControlsAtTheCounter) {
  tb::DialogPtr d = OpenShown(kPopups);
  ASSERT_NE(d, nullptr);
  HideDItem(kHiddenButton, true);
  tb::Rect rects[4] = {};
  int32_t ids[4] = {};
  DItemTipRec tip{0, rects, ids, 1};  // one tip entered before
  const int32_t before = emu::CountToolTips(d);
  struct Case {
    int16_t item;
    int32_t textId;
    bool taken;
  };
  for (const Case& c : {Case{kUnitPopup, 901, true}, Case{kHiddenButton, 902, false}, Case{kFontPopup, 903, true}}) {
    const int16_t at = tip.count;
    tip.textId = c.textId;
    SetDItemToolTip(d, c.item, &tip);
    EXPECT_EQ(tip.count, at + (c.taken ? 1 : 0)) << c.item;
    if (c.taken) {
      EXPECT_EQ(ids[at], c.textId);
      const tb::Rect want = (*Control(d, c.item))->contrlRect;
      EXPECT_EQ(rects[at].left, want.left);
      EXPECT_EQ(rects[at].bottom, want.bottom);
    }
  }
  EXPECT_EQ(ids[3], 0);  // nothing written past the entries made
  EXPECT_EQ(emu::CountToolTips(d), before + 2);
  CloseDlg();
}

TEST_F(DialogUtils, FontMenusListOnlyTheAvailableFonts) {
  const int16_t fonts[] = {1024, 1025, 1026};
  SetFontMenuFonts(fonts, 3);
  AddUsedFont(900, "Plan Face");
  struct Case {
    int16_t font;
    int32_t value;
  };
  for (const Case& c : {Case{1025, 2}, Case{1024, 1}, Case{900, 0}, Case{-1, 0}}) {
    tb::DialogPtr d = OpenShown(kPopups);
    ASSERT_NE(d, nullptr);
    gProcCalls = 0;
    SetDItemProc(kFontPopup, CountProc);
    tb::MenuHandle menu = GetPopupMenuHdl(d, kFontPopup, nullptr);
    FillFontMenu(kFontPopup, c.font, menu);
    ASSERT_EQ(tb::CountMItems(menu), 3) << c.font;
    for (int16_t i = 0; i < 3; ++i) {
      int16_t id = 0;
      char name[256] = {};
      ASSERT_TRUE(GetFontListEntry(i, &id, name));
      EXPECT_EQ(ItemText(menu, static_cast<int16_t>(i + 1)), name);
    }
    EXPECT_EQ(tb::GetControlMaximum(Control(d, kFontPopup)), 3);
    EXPECT_EQ(GetDItemLong(kFontPopup), c.value) << c.font;
    EXPECT_EQ(gProcCalls, 0);
    CloseDlg();
  }
}

TEST_F(DialogUtils, DialogsOpenCentredOnThePointInsideTheScreen) {
  // Dialog 500 is 400 wide and 230 high; the limit is the main screen less 8 pixels at each side.
  tb::Rect screen{};
  int16_t sw = 0, sh = 0;
  GetMainScreenRect(&screen, &sw, &sh);
  ASSERT_GE(sw, 420);
  ASSERT_GE(sh, 250);
  const int l = screen.left + 8, t = screen.top + 8, r = screen.right - 8, b = screen.bottom - 8;
  const int ch = (screen.left + screen.right) / 2, cv = (screen.top + screen.bottom) / 2;
  struct Case {
    int h, v;                          // global
    int top, left;                     // where the dialog goes
  };
  const Case cases[] = {
      {ch, cv, cv - 115, ch - 200},        // room all round: centred
      {l + 5, t + 5, t, l},                // near the top left: held at the limit
      {r - 5, b - 5, b - 230, r - 400},    // near the bottom right
  };
  // The point is given in the current port: where its origin lies on the screen is taken off.
  tb::Point origin{0, 0};
  tb::LocalToGlobal(&origin);
  auto local = [&](int h, int v) {
    return tb::Point{static_cast<int16_t>(v - origin.v), static_cast<int16_t>(h - origin.h)};
  };
  auto rectOf = [](int16_t id) {
    tb::Handle res = tb::GetResource(tb::FourCC("DLOG"), id);
    EXPECT_NE(res, nullptr);
    const auto* p = reinterpret_cast<const unsigned char*>(*res);
    auto at = [&](int o) { return static_cast<int16_t>(p[o] << 8 | p[o + 1]); };
    return tb::Rect{at(0), at(2), at(4), at(6)};
  };
  for (const Case& c : cases) {
    PlaceDlgAtPoint(dlgtest::kNumbers, local(c.h, c.v));
    const tb::Rect got = rectOf(dlgtest::kNumbers);
    EXPECT_EQ(got.top, c.top) << c.h << "," << c.v;
    EXPECT_EQ(got.left, c.left) << c.h << "," << c.v;
    EXPECT_EQ(got.bottom - got.top, 230);
    EXPECT_EQ(got.right - got.left, 400);
  }
  // A dialog larger than the screen ends on the limit's right and bottom edges.
  AddRaw("DLOG", 740, Dlog(static_cast<int16_t>(sh + 100), static_cast<int16_t>(sw + 100)));
  PlaceDlgAtPoint(740, local(ch, cv));
  const tb::Rect big = rectOf(740);
  EXPECT_EQ(big.right, r);
  EXPECT_EQ(big.bottom, b);
  // The dialog opens where it was placed.
  PlaceDlgAtPoint(dlgtest::kNumbers, local(ch, cv));
  tb::DialogPtr d = OpenDlg(dlgtest::kNumbers, kPlaceStored);
  ASSERT_NE(d, nullptr);
  tb::Point corner{0, 0};
  tb::SetPort(d);
  tb::LocalToGlobal(&corner);
  EXPECT_EQ(corner.h, ch - 200);
  EXPECT_EQ(corner.v, cv - 115);
  CloseDlg();
}

}  // namespace

}  // namespace dialog_utils_test
