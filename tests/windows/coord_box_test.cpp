// The coordinate box palette (the text of its value fields, typing a point into it by field letters,
// Tab, "+" and "-", Return and clicks) and the prompt stack with its status line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tools/coord_box_values.h"
#include "base/number_texts.h"
#include "base/string_lists.h"
#include "database/selection.h"
#include "platform/backend/headless.h"
#include "platform/emulation/status_line.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/text.h"
#include "shell/main_loop.h"
#include "support/screen_pixels.h"
#include "tools/coord_input.h"
#include "tools/coord_lock.h"
#include "tools/loop_tools.h"
#include "windows/coord_box_window.h"
#include "windows/info_box.h"
#include "windows/palettes.h"
#include "windows/prompt_stack.h"
#include "windows/windows_fixture.h"

namespace coord_box_test {

namespace {

class CoordBoxPalette : public WindowsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(1024, 768));
    WindowsFixture::SetUp();
    tb::InitDialogs(nullptr);
    ResetMainLoop();
    ResetLoopTools();
    ResetInfoBox();
    ResetPaletteSet();
    ResetCoordBoxWindow();
    ResetCoordBoxValues();
    ResetCoordInput();
    ResetCoordLock();
    InitNumberTexts();
    ASSERT_TRUE(InitPalettes(ToolCount()));
    OpenCoordBox(false);
    box_ = PaletteWin(kCoordBoxPalette);
    ASSERT_NE(box_, nullptr);
    tb::ResetSysBeepCount();
  }
  void TearDown() override {
    ResetPaletteSet();
    ResetCoordBoxWindow();
    ResetCoordBoxValues();
    ResetCoordInput();
    ResetCoordLock();
    ResetInfoBox();
    ResetLoopTools();
    ResetMainLoop();
    DisposePromptStack();
    InitNumberTexts();
    WindowsFixture::TearDown();
    tb::ResetDialogManager();
    tb::StopHeadless();
  }

  void Key(char ch, tb::EventModifiers modifiers = 0) {
    tb::EventRecord e{};
    e.what = tb::keyDown;
    e.message = static_cast<uint8_t>(ch);
    e.modifiers = modifiers;
    EXPECT_TRUE(HandleCoordBoxEvent(box_, e));
  }
  void Type(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) Key(*p);
  }
  static Coord Cursor() { return LoopTools().cursor; }
  static bool KeyPosted(uint8_t ch) {
    tb::EventRecord e{};
    return tb::EventAvail(tb::keyDownMask, &e) && (e.message & tb::charCodeMask) == ch;
  }
  static void FlushKeys() {
    tb::EventRecord e{};
    for (int i = 0; i < 8; ++i) tb::GetNextEvent(tb::keyDownMask, &e);
  }
  // A click at the centre of a dialog item.
  void ClickItem(int16_t item) {
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect box{};
    tb::GetDialogItem(box_, item, &type, &h, &box);
    tb::Point p{static_cast<int16_t>((box.top + box.bottom) / 2), static_cast<int16_t>((box.left + box.right) / 2)};
    tb::SetPort(box_);
    tb::LocalToGlobal(&p);
    tb::EventRecord e{};
    e.what = tb::mouseDown;
    e.where = p;
    EXPECT_TRUE(HandleCoordBoxEvent(box_, e));
  }
  tb::WindowPtr box_ = nullptr;
};

TEST_F(CoordBoxPalette, FieldTextsFollowTheUnitsAndTheFieldWidth) {
  UnitPrefs u = GetWorkingUnits();
  u.lengthUnit = 1;
  u.lengthDecimals = 2;
  u.angleKind = 0;
  u.angleDecimals = 2;
  SetWorkingUnits(u);
  struct Case {
    int16_t slot;
    double value;
    bool wide;
    const char* text;
  };
  const Case cases[] = {
      {1, 1234.5, false, "1,234.50"},         {2, 123456.78, false, "123,456.78"},   // 10 characters
      {1, -123456.78, false, "*******"},      {1, -123456.78, true, "-123,456.78"},  // 11 characters
      {1, 1234567890123.0, true, "**********"}, {4, -1.0, false, ""},               // no distance
      {4, 2.5, false, "2.50"},               {5, 361.0, false, ""},                 // no angle
      {5, 45.0, false, "45.00\xB0"},
  };
  for (const Case& c : cases) {
    char text[64];
    CoordFieldText(c.slot, c.value, c.wide, text);
    EXPECT_STREQ(text, c.text) << c.slot << " " << c.value << " " << c.wide;
  }
  // Centimetres: no separators are needed below a thousand; imperial feet and inches get none.
  u.lengthUnit = 2;
  SetWorkingUnits(u);
  char text[64];
  CoordFieldText(1, 12.3456, false, text);
  EXPECT_STREQ(text, "1,234.56");
  // The palette read its field rectangles from its dialog.
  for (int16_t slot : {1, 2, 4, 5}) {
    const tb::Rect r = CoordFieldRect(slot);
    EXPECT_FALSE(tb::EmptyRect(&r)) << slot;
  }
  const tb::Rect z = CoordFieldRect(3);
  EXPECT_TRUE(tb::EmptyRect(&z)) << "z only in the 3D input mode";
}

// The box's labels and values are drawn in the box's own font, whatever font its port was left
// with, and a value drawn when it changes looks as the update draws it.
TEST_F(CoordBoxPalette, TheBoxKeepsItsFontWhoeverDrewInItsPortLast) {
  // The pixels of the x label and field (local rectangle around both).
  const tb::Rect field = CoordFieldRect(1);
  ASSERT_FALSE(tb::EmptyRect(&field));
  auto snapshot = [&]() {
    std::string pixels;
    for (int16_t v = field.top; v < field.bottom; ++v) {
      for (int16_t h = 0; h < field.right; ++h) {
        const tb::RGBColor c = ScreenColorAt(box_, h, v);
        pixels += (c.red == 0 && c.green == 0 && c.blue == 0) ? '#' : '.';
      }
      pixels += '\n';
    }
    return pixels;
  };
  LoopTools().cursor = Coord{12.5, 3.25};
  const Coord at{12.5, 3.25};
  ShowDeltaXY(true, &at);  // the values module draws the changed value
  DrawCoordBoxFields();
  const std::string drawn = snapshot();
  ASSERT_NE(drawn.find('#'), std::string::npos) << "the label and the value are drawn";
  // Something else drew in the box's port with another font (as a menu's drawing may).
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(box_);
  tb::TextFont(tb::systemFont);
  tb::TextSize(18);
  tb::SetPort(saved);
  DrawCoordBoxFields();
  EXPECT_EQ(snapshot(), drawn) << "the update draws in the box's font";
  ShowDeltaXY(true, &at);
  EXPECT_EQ(snapshot(), drawn) << "a value drawn on its change looks the same";
}

TEST_F(CoordBoxPalette, ALetterOpensItsFieldAndTabEntersThePointFieldByField) {
  LoopTools().cursor = {1.0, 2.0};
  Key('x');
  EXPECT_EQ(CoordEditField(), kEditX);
  EXPECT_DOUBLE_EQ(CoordEditPoint().x, 1.0);
  Type("5");
  Key('\t');
  EXPECT_EQ(CoordEditField(), kEditY);
  EXPECT_DOUBLE_EQ(Cursor().x, 5.0) << "the cursor point moved to the accepted x";
  EXPECT_DOUBLE_EQ(ShownCoordValue(1), 5.0);
  Type("7");
  EXPECT_FALSE(CoordTypedInput().set);
  Key('\r');
  EXPECT_EQ(CoordEditField(), 0);
  ASSERT_TRUE(CoordTypedInput().set);
  EXPECT_DOUBLE_EQ(CoordTypedInput().point.x, 5.0);
  EXPECT_DOUBLE_EQ(CoordTypedInput().point.y, 7.0);
  EXPECT_DOUBLE_EQ(Cursor().y, 7.0);
  EXPECT_TRUE(KeyPosted('\r')) << "the running input takes the key as the entry of the point";
  FlushKeys();

  // The second letter of a field selects the same field; Tab goes round from the angle to x.
  Key('Y');
  EXPECT_EQ(CoordEditField(), kEditY);
  Key('a');
  EXPECT_EQ(CoordEditField(), kEditAngle);
  Key('\t');
  EXPECT_EQ(CoordEditField(), kEditX);
  EXPECT_TRUE(IsPaletteEditing());
  // The event loop accepts an open field before another event.
  AcceptPaletteEdits(box_);
  EXPECT_EQ(CoordEditField(), 0);
  EXPECT_FALSE(IsPaletteEditing());
  // Other field letters (a national text) select the fields by their places in the text.
  SetCoordFieldLetters("pqrsPQRSzZ");
  EXPECT_EQ(CoordFieldOfLetter('x'), 0);
  EXPECT_EQ(CoordFieldOfLetter('R'), kEditDistance);
  SetCoordFieldLetters(nullptr);
  EXPECT_EQ(CoordFieldOfLetter('x'), kEditX);
  // Keys that are no field letter do nothing while no field is open.
  Key('q');
  EXPECT_EQ(CoordEditField(), 0);
}

TEST_F(CoordBoxPalette, PlusAndMinusAfterANumberMoveTheValueItHad) {
  LoopTools().cursor = {3.0, 1.0};
  Key('x');
  Type("2+");
  EXPECT_DOUBLE_EQ(Cursor().x, 5.0) << "2 to the right of the value x had";
  EXPECT_EQ(CoordEditField(), kEditX) << "the same field opens again";
  Type("1.5-");
  EXPECT_DOUBLE_EQ(Cursor().x, 3.5);
  // A sign typed over the whole text starts a negative number.
  Type("-4");
  Key('\r');
  EXPECT_DOUBLE_EQ(Cursor().x, -4.0);
  FlushKeys();
}

// A refused value leaves the field (an open field would keep the keyboard and the narrowed menus):
// a beep, no point entered, the field showing its value again. Escape gives the typing up silently.
TEST_F(CoordBoxPalette, AnUnreadableValueBeepsAndClosesItsField) {
  LoopTools().cursor = {3.0, 1.0};
  Key('y');
  Type("q");
  int32_t beeps = tb::GetSysBeepCount();
  Key('\r');
  EXPECT_GT(tb::GetSysBeepCount(), beeps);
  EXPECT_EQ(CoordEditField(), 0);
  EXPECT_FALSE(IsPaletteEditing());
  EXPECT_FALSE(CoordTypedInput().set);
  EXPECT_DOUBLE_EQ(Cursor().y, 1.0);
  EXPECT_FALSE(KeyPosted('\r'));
  // A refused Tab opens no next field.
  Key('x');
  Type("1..2");
  Key('\t');
  EXPECT_EQ(CoordEditField(), 0);
  EXPECT_DOUBLE_EQ(Cursor().x, 3.0);
  Key('d');
  Type("7");
  beeps = tb::GetSysBeepCount();
  Key(27);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps);
  EXPECT_EQ(CoordEditField(), 0);
  EXPECT_FALSE(CoordTypedInput().set);
}

TEST_F(CoordBoxPalette, DistanceAndAngleAreTakenFromTheLastPointEntered) {
  CoordLockVars().inputRefCoord = {1.0, 1.0};
  LoopTools().cursor = {4.0, 5.0};  // 5 from the reference
  Key('d');
  Type("10");
  Key('\r');
  EXPECT_NEAR(Cursor().x, 1.0 + 6.0, 1e-12);
  EXPECT_NEAR(Cursor().y, 1.0 + 8.0, 1e-12);
  EXPECT_NEAR(CoordTypedInput().distance, 10.0, 1e-12);
  FlushKeys();
  // An angle keeps the distance; with x fixed by the method, y follows the direction.
  Key('a');
  Type("90");
  Key('\r');
  EXPECT_NEAR(Cursor().x, 1.0, 1e-9);
  EXPECT_NEAR(Cursor().y, 11.0, 1e-9);
  FlushKeys();
  LoopTools().cursor = {3.0, 0.0};
  SetCoordLockValue(kLockX, 3.0);
  Key('a');
  Type("45");
  Key('\r');
  EXPECT_EQ(CoordLock(), kLockX) << "the angle leaves the x lock alone";
  EXPECT_NEAR(Cursor().x, 3.0, 1e-12);
  EXPECT_NEAR(Cursor().y, 3.0, 1e-9);
  FlushKeys();
}

TEST_F(CoordBoxPalette, TypingAFieldTheMethodFixesReleasesTheMethod) {
  struct Case {
    int16_t lock;
    char letter;
    bool released;
  };
  const Case cases[] = {{kLockX, 'x', true},     {kLockX, 'y', false},    {kLockY, 'y', true}, {kLockDist, 'd', true},
                        {kLockAngle, 'a', true}, {kLockAngle, 'd', false}};
  for (const Case& c : cases) {
    ResetCoordLock();
    SetCoordLockValue(c.lock, 1.0);
    Key(c.letter);
    EXPECT_EQ(CoordLock() == kLockNone, c.released) << c.lock << " " << c.letter;
    CancelCoordBoxEdit();
  }
  // x and y are typed relative to the user origin.
  ResetCoordLock();
  CoordInput().userOrigin = {10.0, -2.0, 0.0};
  LoopTools().cursor = {12.0, 0.0};
  Key('x');
  Type("5");
  Key('\t');
  EXPECT_DOUBLE_EQ(Cursor().x, 15.0);
  Type("1");
  Key('\r');
  EXPECT_DOUBLE_EQ(Cursor().y, -1.0);
  FlushKeys();
}

TEST_F(CoordBoxPalette, ClicksOpenFieldsAndToggleTheRelativeModes) {
  LoopTools().cursor = {2.0, 3.0};
  ClickItem(4);  // the y field
  EXPECT_EQ(CoordEditField(), kEditY);
  Type("9");
  ClickItem(5);  // the distance field: y is accepted first
  EXPECT_EQ(CoordEditField(), kEditDistance);
  EXPECT_DOUBLE_EQ(Cursor().y, 9.0);
  // A click on a label enters the typing.
  ClickItem(8);
  EXPECT_EQ(CoordEditField(), 0);
  EXPECT_TRUE(CoordTypedInput().set);
  FlushKeys();
  // The label of the field the method fixes releases the method.
  SetCoordLockValue(kLockY, 1.0);
  ClickItem(8);
  EXPECT_EQ(CoordLock(), kLockNone);
  // Items 1 and 2 flip the relative modes.
  const bool xy = IsRelXY(), polar = IsRelPolar();
  ClickItem(1);
  EXPECT_NE(IsRelXY(), xy);
  ClickItem(2);
  EXPECT_NE(IsRelPolar(), polar);
  // The typed fields answer the cursor test; the buttons do not.
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(box_, 6, &type, &h, &box);
  tb::Point p{static_cast<int16_t>(box.top + 2), static_cast<int16_t>(box.left + 2)};
  tb::SetPort(box_);
  tb::LocalToGlobal(&p);
  EXPECT_TRUE(CoordBoxHit(p));
  tb::GetDialogItem(box_, 1, &type, &h, &box);
  p = tb::Point{static_cast<int16_t>(box.top + 2), static_cast<int16_t>(box.left + 2)};
  tb::LocalToGlobal(&p);
  EXPECT_FALSE(CoordBoxHit(p));
  // Other windows' events are not the box's.
  tb::EventRecord e{};
  EXPECT_FALSE(HandleCoordBoxEvent(plan_, e));
}

TEST_F(CoordBoxPalette, PromptsArePushedAndPoppedSixDeep) {
  for (int16_t i = 1; i <= 7; ++i) PushPrompt(kPaletteMenuTexts, i, i == 2 ? 1 : 0);
  EXPECT_EQ(PromptStackTop(), 5) << "six entries; the seventh is lost";
  EXPECT_EQ(GetPromptEntry(5).index, 6);
  ShowPrompt();
  char text[256] = {};
  ASSERT_TRUE(GetIndStr(text, kPaletteMenuTexts, 6));
  EXPECT_STREQ(emu::GetDefStatusMessage(), text) << "the top entry shows in the status line";
  for (int i = 0; i < 4; ++i) PopPrompt();
  EXPECT_EQ(PromptStackTop(), 1);
  // A kept prompt stays when transient ones are popped.
  PopTransientPrompt();
  EXPECT_EQ(PromptStackTop(), 1);
  EXPECT_EQ(GetPromptEntry(1).keep, 1);
  PopPrompt();
  PopPrompt();
  EXPECT_EQ(PromptStackTop(), -1);
  PopPrompt();
  EXPECT_EQ(PromptStackTop(), -1);
}

TEST_F(CoordBoxPalette, AnEmptyStackShowsTheToolsDefaultPromptOnlyWhileNothingRuns) {
  // The prompt line turned on by its switch in the Info box.
  UpdInfoBox(kInfoPromptSwitch);
  InfoBoxItemHit(kInfoPromptSwitch, 1);
  ASSERT_EQ(InfoBoxPaletteLook().promptLine, 1);
  OpenInfoBox(false);
  ASSERT_NE(PaletteWin(kInfoBoxPalette), nullptr);
  SetToolCode(21);
  UpdInfoBox(0);
  int16_t list = 0, index = 0;
  GetPromptToShow(&list, &index);
  EXPECT_EQ(list, kToolPromptList);
  EXPECT_EQ(index, 21);
  GetDrawnPrompt(&list, &index);
  EXPECT_EQ(index, 21) << "the Info box's prompt line shows it";
  // A pushed prompt wins; popped, the default comes back.
  PushPrompt(kPaletteMenuTexts, 3, 0);
  ShowPrompt();
  GetDrawnPrompt(&list, &index);
  EXPECT_EQ(list, kPaletteMenuTexts);
  EXPECT_EQ(index, 3);
  PopPrompt();
  GetDrawnPrompt(&list, &index);
  EXPECT_EQ(index, 21);
  // While a point input runs nothing shows; the idle refresh brings the default back afterwards.
  LoopState().firstPointInput = 1;
  ShowPrompt();
  GetDrawnPrompt(&list, &index);
  EXPECT_EQ(index, 0);
  LoopState().firstPointInput = 0;
  UpdPrompt();
  GetDrawnPrompt(&list, &index);
  EXPECT_EQ(index, 21);
  ResetPromptStack();
  GetDrawnPrompt(&list, &index);
  EXPECT_EQ(index, 0);
}

TEST_F(CoordBoxPalette, TheFieldTheMethodFixesIsFramedAndTheButtonsShowTheRelativeModes) {
  // A point on the frame of a field (two pixels outside its rectangle).
  auto frameColour = [this](int16_t slot) {
    const tb::Rect r = CoordFieldRect(slot);
    const tb::RGBColor c = ScreenColorAt(box_, static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>(r.top - 2));
    return c.red == 0 && c.green == 0 && c.blue == 0;
  };
  SetCoordLockValue(kLockX, 1.0);
  EXPECT_TRUE(frameColour(1));
  EXPECT_FALSE(frameColour(2));
  SetCoordLockValue(kLockAngle, 30.0);
  EXPECT_FALSE(frameColour(1));
  EXPECT_TRUE(frameColour(5));
  SetCoordLock(kLockNone);
  for (int16_t slot : {1, 2, 4, 5}) EXPECT_FALSE(frameColour(slot)) << slot;
  // The relative buttons follow the modes.
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(box_, 1, &type, &h, &box);
  ASSERT_NE(h, nullptr);
  const int16_t before = tb::GetControlValue(reinterpret_cast<tb::ControlHandle>(h));
  ClickItem(1);
  EXPECT_EQ(tb::GetControlValue(reinterpret_cast<tb::ControlHandle>(h)), IsRelXY() ? 1 : 0);
  EXPECT_NE(tb::GetControlValue(reinterpret_cast<tb::ControlHandle>(h)), before);
}

}  // namespace

}  // namespace coord_box_test
