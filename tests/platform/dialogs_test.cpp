// The Dialog Manager: dialogs from 'DLOG' and 'DITL', the modal loop and its filter, items (texts,
// hiding, user items), ParamText, alert stages, the headless answers and record, damaged templates
// and the look of the default button and a dimmed check box.
#include "platform/toolbox/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "ui_fixture.h"

namespace dialogs_test {

namespace {

using namespace uitest;
using tb::DialogPtr;
using tb::Handle;
using tb::Point;
using tb::Rect;

std::string ItemText(DialogPtr d, int16_t item) {
  int16_t type;
  Handle h;
  Rect r;
  tb::GetDialogItem(d, item, &type, &h, &r);
  char text[256];
  tb::getdialogitemtext(h, text);
  return text;
}

tb::ControlHandle ItemControl(DialogPtr d, int16_t item) {
  int16_t type;
  Handle h;
  Rect r;
  tb::GetDialogItem(d, item, &type, &h, &r);
  return reinterpret_cast<tb::ControlHandle>(h);
}

class Dialogs : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    tb::InitDialogs(nullptr);
    Load(FixtureText("dialogs.txt"));
  }
  void TearDown() override {
    tb::ResetDialogManager();
    UiTest::TearDown();
  }
  DialogPtr Open() {
    DialogPtr d = tb::GetNewDialog(300, nullptr, tb::kFrontmost);
    EXPECT_NE(d, nullptr) << "ResError " << tb::ResError();
    if (d != nullptr) tb::ShowWindow(d);
    return d;
  }
  // Runs ModalDialog until item 1 or 2 ends it, as the program's dialog loops do.
  int16_t RunUntilDone(tb::ModalFilterUPP filter = nullptr) {
    int16_t hit = 0;
    for (int turns = 0; turns < 50 && hit != 1 && hit != 2; ++turns) tb::ModalDialog(filter, &hit);
    return hit;
  }
};

TEST_F(Dialogs, ReturnAndEnterGiveTheDefaultItemWhenItIsEnabled) {
  DialogPtr d = Open();
  EXPECT_EQ(tb::CountDITL(d), 7);
  tb::ScriptType(13, 36);
  int16_t hit = 0;
  tb::ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 1);
  tb::ScriptType(3, 76);
  tb::ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 1);
  tb::HiliteControl(ItemControl(d, 1), 255);
  tb::ScriptType(13, 36);
  tb::ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 2) << "a dimmed OK ignores Return; with no answer left the loop ends with item 2";
}

TEST_F(Dialogs, AnEndRequestClosesModalDialogsWithCancelAndLeavesQuitRequestsQueued) {
  DialogPtr d = Open();
  // A request from outside the program (as the quit on a termination signal) waits in the queue.
  tb::EventRecord quit{};
  quit.what = tb::kHighLevelEvent;
  ASSERT_EQ(tb::PostEventRecord(quit), tb::noErr);
  tb::SetModalWaits(true);
  tb::SetModalEndRequest(true);
  struct Case {
    const char* name;
    void (*change)(DialogPtr);
    int16_t expected;
  } cases[] = {
      {"item 2 cancels", [](DialogPtr) {}, 2},
      {"item 2 dimmed: item 1", [](DialogPtr dlg) { tb::HiliteControl(ItemControl(dlg, 2), 255); }, 1},
      {"item 2 hidden: item 1", [](DialogPtr dlg) {
         tb::HiliteControl(ItemControl(dlg, 2), 0);
         tb::HideDialogItem(dlg, 2);
       }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(d);
    int16_t hit = 0;
    tb::ModalDialog(nullptr, &hit);
    EXPECT_EQ(hit, c.expected);
  }
  tb::EventRecord e;
  EXPECT_TRUE(tb::EventAvail(tb::highLevelEventMask, &e)) << "the dialog left the request for the main loop";
  tb::SetModalEndRequest(false);
  tb::SetModalWaits(false);
  tb::ScriptType(13, 36);
  int16_t hit = 0;
  tb::ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 1) << "without the request the dialog takes input again";
  EXPECT_TRUE(tb::EventAvail(tb::highLevelEventMask, &e));
}

struct FilterLog {
  std::vector<uint16_t> kinds;
  bool eatReturn = false;
};
FilterLog gFilter;

tb::Boolean Filter(DialogPtr, tb::EventRecord* e, int16_t* hit) {
  if (e->what != tb::nullEvent && e->what != tb::updateEvt && e->what != tb::activateEvt) gFilter.kinds.push_back(e->what);
  if (gFilter.eatReturn && e->what == tb::keyDown && (e->message & 0xFF) == 13) {
    *hit = 0;
    return tb::kTrue;
  }
  return tb::kFalse;
}

TEST_F(Dialogs, FilterSeesEachEventFirst) {
  DialogPtr d = Open();
  gFilter = FilterLog{};
  Rect box{};
  ASSERT_TRUE(tb::GetDialogItemGlobalRect(d, 5, &box));
  tb::ScriptClick(Point{Mid(box).v, static_cast<int16_t>(box.left + 6)});
  int16_t hit = 0;
  tb::ModalDialog(Filter, &hit);
  EXPECT_EQ(hit, 5) << "the check box";
  EXPECT_EQ(gFilter.kinds, (std::vector<uint16_t>{tb::mouseDown}));
  tb::FlushEvents(tb::everyEvent, 0);  // the click's mouse-up
  gFilter = FilterLog{};
  gFilter.eatReturn = true;
  tb::ScriptType(13, 36);
  tb::ModalDialog(Filter, &hit);
  EXPECT_EQ(hit, 0) << "the filter took the Return key and reported no item";
  EXPECT_EQ(gFilter.kinds, (std::vector<uint16_t>{tb::keyDown}));
}

TEST_F(Dialogs, TypingGoesIntoTheEditFieldAndTabMovesOn) {
  DialogPtr d = Open();
  tb::DialogPeek p = reinterpret_cast<tb::DialogPeek>(d);
  EXPECT_EQ(p->editField, 3) << "item 4, counted from 0";
  ASSERT_NE(p->textH, nullptr);
  EXPECT_EQ((*p->textH)->selStart, 0);
  EXPECT_EQ((*p->textH)->selEnd, 3) << "the first field's text selected";
  tb::ScriptType('7', 0x7F);
  int16_t hit = 0;
  tb::ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, 4);
  EXPECT_EQ(ItemText(d, 4), "7") << "the selection was replaced";
  tb::SelectDialogItemText(d, 4, 0, 0);
  tb::ScriptType('1', 0x7F);
  tb::ModalDialog(nullptr, &hit);
  EXPECT_EQ(ItemText(d, 4), "17");
  int16_t type;
  Handle h;
  Rect r;
  tb::GetDialogItem(d, 4, &type, &h, &r);
  tb::setdialogitemtext(h, "2.25");
  EXPECT_EQ((*p->textH)->teLength, 4) << "the field's text record follows its text";
  EXPECT_EQ(ItemText(d, 4), "2.25");
}

TEST_F(Dialogs, HidingMovesAnItemAwayOnceAndShowingBringsItBack) {
  DialogPtr d = Open();
  int16_t type;
  Handle h;
  Rect before, r;
  tb::GetDialogItem(d, 5, &type, &h, &before);
  tb::HideDialogItem(d, 5);
  tb::GetDialogItem(d, 5, &type, &h, &r);
  EXPECT_EQ(r.left, before.left + 16384);
  tb::HideDialogItem(d, 5);
  tb::GetDialogItem(d, 5, &type, &h, &r);
  EXPECT_EQ(r.left, before.left + 16384) << "a second hide changes nothing";
  EXPECT_EQ(tb::FindDialogItem(d, Mid(before)), -1);
  tb::ControlHandle hit = nullptr;
  EXPECT_EQ(tb::FindControl(Mid(before), d, &hit), 0) << "its control went with it";
  tb::ShowDialogItem(d, 5);
  tb::ShowDialogItem(d, 5);
  tb::GetDialogItem(d, 5, &type, &h, &r);
  EXPECT_EQ(r.left, before.left);
  EXPECT_EQ(tb::FindDialogItem(d, Mid(before)), 4);
}

TEST_F(Dialogs, ParamTextReplacesTheFirstFourMarkers) {
  tb::paramtext("width", "2.5", "c", "d");
  const std::vector<unsigned char> in = P("Value of ^0 and ^1, ^5 stays; ^2^3^");
  unsigned char out[256];
  tb::ApplyParamText(in.data(), out);
  EXPECT_EQ(S(out), "Value of width and 2.5, ^5 stays; cd^");
  tb::paramtext(std::string(200, 'x').c_str(), std::string(200, 'y').c_str(), "", "");
  tb::ApplyParamText(P("^0^1").data(), out);
  EXPECT_EQ(out[0], 255) << "cut at 255 bytes";
}

TEST_F(Dialogs, OneAlertFourTimesWalksTheStages) {
  struct Stage {
    int16_t result;
    int32_t beeps;
  } expected[] = {{1, 0}, {2, 1}, {1, 2}, {-1, 3}, {-1, 3}};
  tb::ResetAlertStage();
  for (size_t i = 0; i < 5; ++i) {
    tb::AnswerModal(400, {tb::PressModalKey(13)});
    tb::ResetSysBeepCount();
    EXPECT_EQ(tb::NoteAlert(400, nullptr), expected[i].result) << "stage " << i + 1;
    EXPECT_EQ(tb::GetSysBeepCount(), expected[i].beeps) << "stage " << i + 1;
  }
  tb::ClearModalLog();
  // Another alert starts again at stage 1.
  tb::ResetAlertStage();
  tb::AnswerModal(400, {tb::PressModalKey(13)});
  EXPECT_EQ(tb::CautionAlert(400, nullptr), 1);
  EXPECT_EQ(tb::GetAlertStage(), 0);
}

TEST_F(Dialogs, HeadlessAnswersAndTheRecordOfWhatWasShown) {
  tb::ClearModalLog();
  tb::paramtext("The disk is full.", "", "", "");
  tb::AnswerModal(697, {tb::ClickItem(1)});
  EXPECT_EQ(tb::StopAlert(697, nullptr), 1);
  // The fixture dialog: 2.5 typed into item 4 over its old text, a pop-up entry, then OK.
  tb::paramtext("length", "m", "", "");
  DialogPtr d = Open();
  tb::AnswerModal(300, {tb::TypeIntoItem(4, "2.5"), tb::PickPopupEntry(6, 3), tb::ClickItem(1)});
  EXPECT_EQ(RunUntilDone(), 1);
  EXPECT_EQ(ItemText(d, 4), "2.5");
  EXPECT_EQ(tb::GetControlValue(ItemControl(d, 6)), 3);
  tb::DisposeDialog(d);
  // No answer: the loop ends with item 2.
  d = Open();
  EXPECT_EQ(RunUntilDone(), 2);
  tb::DisposeDialog(d);
  const auto& log = tb::GetModalLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].id, 697);
  EXPECT_EQ(log[0].kind, 'S');
  EXPECT_EQ(log[0].params[0], "The disk is full.");
  EXPECT_EQ(log[0].item, 1);
  EXPECT_EQ(log[1].id, 300);
  EXPECT_EQ(log[1].kind, 'D');
  EXPECT_EQ(log[1].params[1], "m");
  EXPECT_EQ(log[1].item, 1);
  EXPECT_EQ(log[2].item, 2);
  EXPECT_EQ(tb::CountModalAnswers(), 0);
}

// A filter that brings up alert 400 when the check box (item 5) is pressed, as a dialog that asks
// before it takes a choice, and notes the alert's answer.
int16_t gAlertHit = 0;
bool gAnswerAlertLate = false;
void AnswerAlertNow(void*) { tb::AnswerModal(400, {tb::ClickItem(1)}); }
tb::Boolean AlertOnCheckBox(DialogPtr d, tb::EventRecord* e, int16_t* hit) {
  Rect box{};
  if (e->what != tb::mouseDown || !tb::GetDialogItemGlobalRect(d, 5, &box) || !tb::PtInRect(e->where, &box)) {
    return false;
  }
  // The test's answer to the alert, given only once the alert is up.
  if (gAnswerAlertLate) tb::ScriptCall(AnswerAlertNow, nullptr);
  gAlertHit = tb::NoteAlert(400, nullptr);
  *hit = 5;
  return true;
}

// An answer goes to the dialog it was given for, one step at a time while that dialog is in front:
// an alert that comes up in the middle gets its own answer (given before or while it is up), and the
// outer dialog's next step waits for it to end.
TEST_F(Dialogs, AnAlertInTheMiddleOfADialogGetsItsOwnAnswerAndTheDialogItsRest) {
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "the alert answered once it is up" : "the alert answered beforehand");
    tb::ResetAlertStage();
    gAlertHit = 0;
    gAnswerAlertLate = late;
    DialogPtr d = Open();
    tb::AnswerModal(300, {tb::ClickItem(5), tb::ClickItem(1)});
    if (!late) tb::AnswerModal(400, {tb::ClickItem(1)});
    EXPECT_EQ(RunUntilDone(AlertOnCheckBox), 1);
    EXPECT_EQ(gAlertHit, 1);
    tb::DisposeDialog(d);
    EXPECT_EQ(tb::CountModalAnswers(), 0);
  }
}

// A filter that ends the dialog on the press itself, and one that counts the releases a dialog
// sees before its first press.
tb::Boolean EndOnPress(DialogPtr, tb::EventRecord* e, int16_t* hit) {
  if (e->what != tb::mouseDown) return false;
  *hit = 5;
  return true;
}
int gReleasesBeforePress = 0;
bool gPressed = false;
tb::Boolean CountReleases(DialogPtr, tb::EventRecord* e, int16_t*) {
  if (e->what == tb::mouseDown) gPressed = true;
  if (e->what == tb::mouseUp && !gPressed) ++gReleasesBeforePress;
  return false;
}

// A dialog that closes on a mouse-down takes the rest of its click with it: the next dialog sees
// no mouse-up it did not get a press for, and the button is up again.
TEST_F(Dialogs, ADialogClosedOnThePressLeavesNoReleaseForTheNext) {
  DialogPtr first = Open();
  tb::AnswerModal(300, {tb::ClickItem(5)});
  int16_t hit = 0;
  tb::ModalDialog(EndOnPress, &hit);
  EXPECT_EQ(hit, 5);
  tb::DisposeDialog(first);
  gReleasesBeforePress = 0;
  gPressed = false;
  DialogPtr second = Open();
  tb::AnswerModal(300, {tb::ClickItem(1)});
  EXPECT_EQ(RunUntilDone(CountReleases), 1);
  EXPECT_EQ(gReleasesBeforePress, 0);
  EXPECT_FALSE(tb::Button());
  tb::DisposeDialog(second);
}

// A filter that shows the hidden OK button once the check box is pressed.
tb::Boolean ShowOkOnPress(DialogPtr d, tb::EventRecord* e, int16_t*) {
  if (e->what == tb::mouseDown) tb::ShowDialogItem(d, 1);
  return false;
}

// Each step of an answer finds its item where the dialog shows it at that step, not where it was
// when the dialog opened.
TEST_F(Dialogs, AnAnswersStepFindsItsItemWhereItIsThen) {
  DialogPtr d = Open();
  tb::HideDialogItem(d, 1);
  tb::AnswerModal(300, {tb::ClickItem(5), tb::ClickItem(1)});
  EXPECT_EQ(RunUntilDone(ShowOkOnPress), 1);
  tb::DisposeDialog(d);
}

DialogPtr gWaiting = nullptr;
int gWatchdogCalls = 0;

TEST_F(Dialogs, AWaitingDialogWithoutAnswerReachesTheWatchdog) {
  gWaiting = Open();
  gWatchdogCalls = 0;
  tb::SetModalWaits(true);
  tb::SetWatchdogLimit(30);
  // The test's watchdog notes the call and then lets the user press OK.
  tb::SetWatchdogProc([](const char*) {
    ++gWatchdogCalls;
    Rect ok{};
    tb::GetDialogItemGlobalRect(gWaiting, 1, &ok);
    tb::ScriptClick(Mid(ok));
  });
  EXPECT_EQ(RunUntilDone(), 1);
  EXPECT_EQ(gWatchdogCalls, 1);
  tb::SetWatchdogProc(nullptr);
}

TEST_F(Dialogs, DamagedTemplatesGiveNil) {
  const std::string item("\0\0\0\0\0\x0A\0\x0A\0\x14\0\x64\x04\x02OK", 16);
  struct Case {
    const char* what;
    std::string ditl;
  } cases[] = {
      {"empty", ""},
      {"count beyond the handle", std::string("\0\x05", 2) + item},
      {"text past the end", std::string("\0\0", 2) + item.substr(0, 13) + "\x09" "OK"},
      {"item head cut short", std::string("\0\0", 2) + item.substr(0, 9)},
  };
  int16_t id = 500;
  for (const Case& c : cases) {
    AddRaw("DITL", id, c.ditl);
    std::string dlog("\0\x64\0\x64\x01\0\x01\x80\0\x01\x01\0\0\0\0\0\0\0", 18);
    dlog += static_cast<char>(id >> 8);
    dlog += static_cast<char>(id & 0xFF);
    dlog += '\0';
    AddRaw("DLOG", id, dlog);
    EXPECT_EQ(tb::GetNewDialog(id, nullptr, tb::kFrontmost), nullptr) << c.what;
    EXPECT_EQ(tb::ResError(), tb::mapReadErr) << c.what;
    ++id;
  }
  AddRaw("DLOG", 600, std::string("\0\x64\0\x64", 4));
  EXPECT_EQ(tb::GetNewDialog(600, nullptr, tb::kFrontmost), nullptr) << "a 'DLOG' cut short";
  EXPECT_EQ(tb::ResError(), tb::mapReadErr);
  AddRaw("ALRT", 601, std::string("\0\x64\0\x64\0\x10", 6));
  EXPECT_EQ(tb::Alert(601, nullptr), -1) << "an 'ALRT' cut short";
  EXPECT_EQ(tb::ResError(), tb::mapReadErr);
}

TEST_F(Dialogs, ItemsAppendedToTheLoadedListMakeADialogWithAllOfThem) {
  Handle items = tb::GetResource(tb::FourCC("DITL"), 300);
  ASSERT_NE(items, nullptr);
  const std::string extra("\0\0\0\0\0\xB4\0\x14\0\xC4\0\x78\x08\x04" "Page", 18);
  tb::PtrAndHand(extra.data(), items, static_cast<int32_t>(extra.size()));
  (*items)[1] = static_cast<char>((*items)[1] + 1);
  DialogPtr d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(tb::CountDITL(d), 8);
  EXPECT_EQ(ItemText(d, 8), "Page");
}

void DrawMark(DialogPtr d, int16_t item) {
  Rect r;
  int16_t type;
  Handle h;
  tb::GetDialogItem(d, item, &type, &h, &r);
  const tb::RGBColor green{0, 0xFFFF, 0};
  tb::RGBForeColor(&green);
  tb::PaintRect(&r);
}

int gCallbackItem = 0;

TEST_F(Dialogs, UserItemsDrawWithTheirProcedureOrTheCallback) {
  DialogPtr d = Open();
  Rect r;
  int16_t type;
  Handle h;
  tb::GetDialogItem(d, 7, &type, &h, &r);
  tb::SetDialogItem(d, 7, tb::userItem, reinterpret_cast<Handle>(&DrawMark), &r);
  tb::DrawDialog(d);
  Rect g{};
  tb::GetDialogItemGlobalRect(d, 7, &g);
  EXPECT_EQ(Pixel(Mid(g).h, Mid(g).v), (tb::RGBColor{0, 0xFFFF, 0}));
  tb::SetDialogItem(d, 7, tb::userItem, nullptr, &r);
  gCallbackItem = 0;
  tb::SetUserItemCallback([](DialogPtr, int16_t item, int16_t picture) { gCallbackItem = item * 1000 + picture; });
  tb::DrawDialog(d);
  EXPECT_EQ(gCallbackItem, 7 * 1000 + 511) << "the item and its picture id";
}

TEST_F(Dialogs, ModelessDialogEventsGoThroughDialogSelect) {
  DialogPtr d = Open();
  Rect box{};
  tb::GetDialogItemGlobalRect(d, 5, &box);
  tb::ScriptClick(Point{Mid(box).v, static_cast<int16_t>(box.left + 6)});
  tb::EventRecord e;
  while (!tb::GetNextEvent(tb::mDownMask, &e)) {
  }
  EXPECT_TRUE(tb::IsDialogEvent(&e));
  DialogPtr which = nullptr;
  int16_t hit = 0;
  EXPECT_TRUE(tb::DialogSelect(&e, &which, &hit));
  EXPECT_EQ(which, d);
  EXPECT_EQ(hit, 5);
  tb::EventRecord outside{tb::mouseDown, 0, 0, Point{450, 600}, 0};
  EXPECT_FALSE(tb::IsDialogEvent(&outside));
}

TEST_F(Dialogs, DefaultButtonFrameAndADimmedCheckBoxInGrayText) {
  DialogPtr d = Open();
  tb::HiliteControl(ItemControl(d, 5), 255);
  tb::DrawDialog(d);
  Dump("dialog");
  Rect ok{}, cancel{}, box{};
  tb::GetDialogItemGlobalRect(d, 1, &ok);
  tb::GetDialogItemGlobalRect(d, 2, &cancel);
  tb::GetDialogItemGlobalRect(d, 5, &box);
  EXPECT_EQ(Pixel(ok.left, Mid(ok).v), Sys(w32::COLOR_3DDKSHADOW)) << "the default button's outer frame";
  EXPECT_EQ(Pixel(ok.left + 1, Mid(ok).v), Sys(w32::COLOR_3DLIGHT)) << "its 3D edge inside the frame";
  EXPECT_EQ(Pixel(cancel.left, Mid(cancel).v), Sys(w32::COLOR_3DLIGHT)) << "another button has no frame";
  int gray = 0, black = 0;
  for (int v = box.top; v < box.bottom; ++v) {
    for (int h = box.left + 17; h < box.right; ++h) {
      gray += Pixel(h, v) == Sys(w32::COLOR_GRAYTEXT);
      black += Pixel(h, v) == Sys(w32::COLOR_WINDOWTEXT);
    }
  }
  EXPECT_GT(gray, 20) << "the title in gray text";
  EXPECT_EQ(black, 0);
  EXPECT_EQ(Pixel(Mid(box).h, box.top - 2), Sys(w32::COLOR_BTNFACE)) << "the dialog's own colour";
}

}  // namespace

}  // namespace dialogs_test
