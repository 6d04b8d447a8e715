// The common filter: the keys of items 1 and 2, what number and text fields take, pastes, scroll bar
// pages, the pause take-over, clicks on radio buttons, and quick clicks that follow each other.
#include "dialogs/dialog_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_layer_fixture.h"
#include "platform/toolbox/scrap.h"

namespace dialog_filter_test {

namespace {

using namespace dlgtest;

constexpr uint8_t kEnter = 3, kBackspace = 8, kReturn = 13, kEscape = 27;

std::vector<std::pair<int16_t, int16_t>> gCalls;  // (control value when called, new value)
// RecordBar reads this control when it is called, so a test must set it before any scroll action
// runs.
tb::ControlHandle gBar = nullptr;
// Pairs the value the control still has with the value announced, which shows whether the
// procedure is called before or after the control moves.
void RecordBar(int16_t, double, double newValue) {
  gCalls.emplace_back(tb::GetControlValue(gBar), static_cast<int16_t>(newValue));
}
int gRadioCalls = 0;
void CountRadio(int16_t, double, double) { ++gRadioCalls; }

class Filter : public DlgLayerTest {
 protected:
  // The scrap is emptied first, so the text put there is the only one a paste can find.
  void PutScrapText(const std::string& text) {
    tb::ZeroScrap();
    tb::PutScrap(static_cast<int32_t>(text.size()), tb::FourCC("TEXT"), text.data());
  }
};

// A true result means the filter has dealt with the key itself, and the item is then what the
// dialog's loop gets. Dimming items 1 and 2 does not let their keys through: they are still taken,
// but with item 0.
TEST_F(Filter, ReturnEnterAndEscapeGiveTheirItemsUnlessDimmed) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  int16_t hit = -1;
  EXPECT_TRUE(Key(d, kReturn, &hit));
  EXPECT_EQ(hit, 1);
  EXPECT_TRUE(Key(d, kEscape, &hit));
  EXPECT_EQ(hit, 2);
  EXPECT_TRUE(Key(d, '.', &hit, tb::cmdKey));
  EXPECT_EQ(hit, 2) << "command-period";
  GrayDItem(1, true);
  GrayDItem(2, true);
  EXPECT_TRUE(Key(d, kReturn, &hit));
  EXPECT_EQ(hit, 0);
  EXPECT_TRUE(Key(d, kEnter, &hit));
  EXPECT_EQ(hit, 0);
  EXPECT_TRUE(Key(d, kEscape, &hit));
  EXPECT_EQ(hit, 0);
  EXPECT_TRUE(Key(d, 9, &hit)) << "Tab is not passed on";
  EXPECT_EQ(hit, 0);
  CloseDlg();
}

TEST_F(Filter, InAnAlertReturnGivesItemOneAndOtherKeysGoOn) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  // The alert's context now lies on top although the keys still go to the window of d. With no
  // dialog in the current context, Return and Enter give item 1 and a letter is passed on.
  OpenDlg(697, kPlaceAlert);  // an alert's context has no dialog
  int16_t hit = -1;
  EXPECT_TRUE(Key(d, kReturn, &hit));
  EXPECT_EQ(hit, 1);
  EXPECT_TRUE(Key(d, kEnter, &hit));
  EXPECT_EQ(hit, 1);
  EXPECT_FALSE(Key(d, 'a', &hit));
  // Two closes are needed, one for the alert's context and one for the dialog under it.
  CloseDlg();
  CloseDlg();
}

TEST_F(Filter, NumberFieldsTakeOnlyWhatANumberCanHold) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  struct Case {
    int16_t item;
    uint8_t ch;
    bool taken;
  };
  // An integer field takes a sign but no point, the count field takes digits but no sign, and the
  // real field also takes a point, a blank and an exponent in either case. The inch mark is
  // refused here, as the units have not been set yet.
  const Case cases[] = {
      {kIntField, 'a', false},   {kIntField, '-', true},     {kIntField, '7', true},    {kIntField, '.', false},
      {kCountField, '-', false}, {kCountField, '3', true},   {kRealField, 'E', true},   {kRealField, 'e', true},
      {kRealField, ' ', true},   {kRealField, '.', true},    {kRealField, '-', true},   {kRealField, ',', false},
      {kRealField, '"', false},  {kTextField, 'a', true},    {kIntField, kBackspace, true},
  };
  for (const Case& c : cases) {
    Focus(d, c.item);
    // Pending is cleared before each key, so a 1 afterwards can only come from that key; a dropped
    // key must leave it at 0.
    DItemRec(c.item)->pending = 0;
    int16_t hit = -1;
    // The filter answers true for a key it swallows and false for one that goes on to the field,
    // so the result is the reverse of the taken column.
    const bool dropped = Key(d, c.ch, &hit);
    EXPECT_EQ(!dropped, c.taken) << "item " << c.item << " key '" << c.ch << "'";
    EXPECT_EQ(hit, c.item);
    EXPECT_EQ(DItemRec(c.item)->pending, c.taken ? 1 : 0) << "item " << c.item << " key '" << c.ch << "'";
  }
  // From here on the real field takes the foot, inch and fraction marks, including the inch mark
  // that the table above saw refused.
  SetDlgUnits(6, 16, 3);
  Focus(d, kRealField);
  for (uint8_t ch : {'\'', '"', '/'}) {
    int16_t hit = -1;
    EXPECT_FALSE(Key(d, ch, &hit)) << "imperial marks are taken: " << ch;
  }
  Focus(d, kDisabledField);
  int16_t hit = -1;
  EXPECT_TRUE(Key(d, '5', &hit)) << "an edit item with the disable bit takes no key";
  CloseDlg();
}

TEST_F(Filter, AFullFieldDropsACharacterButTakesBackspace) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  // With the limit at 5, abcde fills the field exactly, so the next character is the first one too
  // many.
  DItemRec(kTextField)->maxLen = 5;
  SetDItemText(kTextField, "abcde");
  Focus(d, kTextField);
  int16_t hit = -1;
  EXPECT_TRUE(Key(d, 'f', &hit)) << "a sixth character is dropped";
  EXPECT_FALSE(Key(d, kBackspace, &hit)) << "backspace goes on";
  // The limit applies to the length after the key: replacing two of the five characters with one
  // leaves four, so the key is let through.
  tb::SelectDialogItemText(d, kTextField, 0, 2);
  EXPECT_FALSE(Key(d, 'x', &hit)) << "a key that replaces a selection is taken";
  // A text set beyond the limit is cut at the next key that would lengthen it.
  SetDItemText(kTextField, "abcdefgh");
  Focus(d, kTextField);
  // The text has eight characters and a limit of 5. The key is dropped and the text cut to abcde,
  // which a set text is spared until such a key arrives.
  EXPECT_TRUE(Key(d, 'z', &hit));
  EXPECT_EQ(Shown(d, kTextField), "abcde");
  CloseDlg();
}

TEST_F(Filter, HiddenEntryTypesFillCharactersAndRefusesASeventiethCharacter) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  SetDItemHiddenEntry(kTextField, true, '#');
  SetDItemText(kTextField, "ab");
  Focus(d, kTextField);
  // The event is built here instead of through Key because the filter rewrites its message, and
  // the test has to read the character left in it.
  tb::EventRecord e{};
  e.what = tb::keyDown;
  e.message = 'c';
  int16_t hit = -1;
  EXPECT_FALSE(DispatchDlgFilter(d, &e, &hit));
  EXPECT_EQ(e.message & 0xFF, static_cast<uintptr_t>('#')) << "the field is given the fill character";
  EXPECT_EQ(Text(kTextField), "abc");
  // The selection from 1 to 2 covers the b of abc. The filter must make the same deletion in the
  // kept text as in the fill characters, or the two would no longer match in length.
  tb::SelectDialogItemText(d, kTextField, 1, 2);
  EXPECT_FALSE(Key(d, kBackspace, &hit));
  EXPECT_EQ(Text(kTextField), "ac") << "the selected character is deleted";
  // With the insertion point at 0 in ac, character 127 removes the a that follows it and leaves c.
  tb::SelectDialogItemText(d, kTextField, 0, 0);
  EXPECT_FALSE(Key(d, 127, &hit));
  EXPECT_EQ(Text(kTextField), "c") << "forward delete takes the next one and inserts nothing";

  // The kept text has room for 69 characters. The next one is swallowed with one beep and the text
  // stays whole, which is why the beep count is reset just before.
  SetDItemText(kTextField, std::string(69, 'k').c_str());
  Focus(d, kTextField);
  tb::ResetSysBeepCount();
  EXPECT_TRUE(Key(d, 'z', &hit)) << "the hidden text is full";
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(Text(kTextField), std::string(69, 'k'));
  CloseDlg();
}

TEST_F(Filter, APasteKeepsTheFirstLineAndAtMost255Characters) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  SetDItemText(kTextField, "");
  Focus(d, kTextField);
  PutScrapText("first\rsecond");
  int16_t hit = -1;
  // The filter pastes by itself and answers true, so the event does not go on to be pasted a
  // second time. The return character ends the first line, and what follows it is left out.
  EXPECT_TRUE(Key(d, 'v', &hit, tb::cmdKey));
  EXPECT_EQ(Shown(d, kTextField), "first");
  EXPECT_EQ(DItemRec(kTextField)->pending, 1);

  SetDItemText(kTextField, "");
  Focus(d, kTextField);
  PutScrapText(std::string(300, 'p'));
  // A capital V must work like the small one; 300 characters are cut to 255.
  EXPECT_TRUE(Key(d, 'V', &hit, tb::cmdKey));
  EXPECT_EQ(Shown(d, kTextField), std::string(255, 'p'));

  // Into a number field the paste keeps its length limit.
  SetDItemText(kIntField, "");
  Focus(d, kIntField);
  PutScrapText("1234567");
  EXPECT_TRUE(Key(d, 'v', &hit, tb::cmdKey));
  // Seven digits are pasted but five remain: the field's own limit holds for a paste as it does
  // for typed keys.
  EXPECT_EQ(Shown(d, kIntField), "12345");
  CloseDlg();
}

TEST_F(Filter, PageDownStepsToTheMaximumCallingTheProcedureFirst) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  gBar = Control(d, kScrollBar);
  ASSERT_EQ(tb::GetControlValue(gBar), 95);
  DItemRec(kScrollBar)->pageStep = 10;
  SetDItemProc(kScrollBar, RecordBar);
  // The action procedure is given a control and a part but no item number, so the test names the
  // item in hitItem before calling it directly.
  CurrDlgInfo()->hitItem = kScrollBar;
  gCalls.clear();
  // From 95 a page of 10 would reach 105, which is cut to the maximum of 100. The second page down
  // finds the bar at its maximum and calls nothing, so one pair is recorded.
  DItemArrowAction(gBar, tb::inPageDown);
  DItemArrowAction(gBar, tb::inPageDown);
  EXPECT_EQ(tb::GetControlValue(gBar), 100);
  EXPECT_EQ(gCalls, (std::vector<std::pair<int16_t, int16_t>>{{95, 100}})) << "called before the value moved, once";
  EXPECT_TRUE(IsDItemChanged(kScrollBar));
  // An arrow moves by one whatever the page step is: 100 goes to 99.
  DItemArrowAction(gBar, tb::inUpButton);
  EXPECT_EQ(tb::GetControlValue(gBar), 99);
  DItemArrowAction(gBar, 0);
  EXPECT_EQ(tb::GetControlValue(gBar), 99) << "off the part: nothing";
  CloseDlg();
}

TEST_F(Filter, APauseTakesPendingEntriesOverButAnEmptyFieldWaits) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  SetDItemText(kIntField, "8");
  DItemRec(kIntField)->pending = 1;
  SetDItemText(kCountField, "");
  DItemRec(kCountField)->pending = 1;
  tb::EventRecord idle{};
  idle.what = tb::nullEvent;
  int16_t hit = -1;
  // The pause is measured from this time, so it is set to the present tick. After 30 ticks nothing
  // happens; 31 more make 61, and the entry is taken over.
  SetDlgActivityTime(tb::TickCount());
  tb::AdvanceTicks(30);
  DispatchDlgFilter(d, &idle, &hit);
  EXPECT_EQ(DItemRec(kIntField)->pending, 1) << "not yet";
  tb::AdvanceTicks(31);
  // The null event is reported as handled with item 0, so the dialog's loop sees no hit although
  // the 8 has been stored.
  EXPECT_TRUE(DispatchDlgFilter(d, &idle, &hit));
  EXPECT_EQ(hit, 0);
  EXPECT_EQ(DItemRec(kIntField)->pending, 0);
  EXPECT_EQ(GetDItemLong(kIntField), 8);
  EXPECT_EQ(DItemRec(kCountField)->pending, 1) << "an emptied field stays pending";
  // The emptied field keeps its last value of 7 and is not treated as an error, so a user who
  // pauses after clearing it hears no beep.
  EXPECT_EQ(GetDItemLong(kCountField), 7);
  EXPECT_EQ(tb::GetSysBeepCount(), 0);
  CloseDlg();
}

TEST_F(Filter, AClickOnARadioButtonThatIsOnCallsNothing) {
  tb::DialogPtr d = OpenShown(kRadios);
  ASSERT_NE(d, nullptr);
  // Button 3 is turned on before the procedures are installed and the marks are cleared
  // afterwards, so only what the clicks do is counted.
  SetDItemValue(3, false, 1);
  for (int16_t item = 3; item <= 5; ++item) SetDItemProc(item, CountRadio);
  gRadioCalls = 0;
  ClearDItemsChanged();
  // Sends one scripted click through the filter and returns the item hit. It polls at most ten
  // times for the press, then clears the script and the event queue so that nothing of this click
  // is left for the next one.
  auto click = [&](int16_t item) {
    tb::Rect r{};
    EXPECT_TRUE(tb::GetDialogItemGlobalRect(d, item, &r));
    tb::ScriptClick(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>(r.left + 6)});
    tb::EventRecord e{};
    for (int polls = 0; polls < 10 && e.what != tb::mouseDown; ++polls) tb::GetNextEvent(tb::mDownMask, &e);
    EXPECT_EQ(e.what, tb::mouseDown);
    int16_t hit = -1;
    DispatchDlgFilter(d, &e, &hit);
    tb::ClearScript();
    tb::FlushEvents(tb::everyEvent, 0);
    return hit;
  };
  EXPECT_EQ(click(3), 3);
  EXPECT_EQ(gRadioCalls, 0);
  EXPECT_FALSE(IsDItemChanged(3));
  EXPECT_EQ(GetDItemLong(3), 1);
  EXPECT_EQ(click(4), 4);
  EXPECT_EQ(GetDItemLong(4), 1);
  EXPECT_EQ(GetDItemLong(3), 0);
  EXPECT_EQ(gRadioCalls, 2) << "the button turned off and the one turned on";
  GrayDItem(5, true);
  EXPECT_EQ(click(5), 0) << "a dimmed item reports nothing";
  EXPECT_EQ(GetDItemLong(5), 0);
  CloseDlg();
}

// Clicks posted one right after the other, as a quick user makes them, each taken by a turn of the
// modal loop: the press of each is tracked once, so none takes the next click as its own, and only
// two quick clicks on the same item make a double click.
TEST_F(Filter, QuickClicksEachCountAndOnlyTheSameItemMakesADoubleClick) {
  tb::DialogPtr d = OpenShown(kRadios);
  ASSERT_NE(d, nullptr);
  SetDItemValue(3, false, 1);
  auto at = [&](int16_t item) {
    tb::Rect r{};
    EXPECT_TRUE(tb::GetDialogItemGlobalRect(d, item, &r));
    return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>(r.left + 6)};
  };
  // The next item hit, as a dialog's loop takes it (turns that end on an update or activate event
  // answer 0).
  auto nextHit = [] {
    // The number of turns is limited so that a lost click ends in a failed check and not in an
    // endless wait.
    int16_t hit = 0;
    for (int turns = 0; turns < 20 && hit == 0; ++turns) tb::ModalDialog(DispatchDlgFilter, &hit);
    return hit;
  };
  struct Turn {
    int16_t item;
    bool dbl;
  };
  const struct {
    const char* what;
    std::vector<Turn> turns;
  } kCases[] = {
      {"two buttons", {{4, false}, {5, false}}},
      {"one button twice", {{3, false}, {3, true}}},
      {"there and back", {{4, false}, {3, false}, {4, false}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Waits out the double-click time, so the first click of a case can't pair with the last click
    // of the case before.
    tb::ScriptWait(tb::GetDblTime() + 1);
    // All quick clicks are queued before the first turn of the loop, so the later ones are already
    // waiting while the first is tracked.
    for (const Turn& t : c.turns) tb::ScriptClick(at(t.item));
    // A later click on another item ends the case even when one of the quick ones was lost.
    const int16_t last = c.turns.back().item == 5 ? 3 : 5;
    tb::ScriptWait(tb::GetDblTime() + 1);
    tb::ScriptClick(at(last));
    bool allTaken = true;
    for (const Turn& t : c.turns) {
      const int16_t hit = nextHit();
      EXPECT_EQ(hit, t.item);
      allTaken = allTaken && hit == t.item;
      // After a lost click the following answers would all be shifted by one, so the case stops
      // here and the check of the closing click is skipped.
      if (hit != t.item) break;
      EXPECT_EQ(IsDlgDblClick(), t.dbl) << t.item;
      EXPECT_EQ(GetDItemLong(t.item), 1) << t.item;
    }
    if (allTaken) { EXPECT_EQ(nextHit(), last); }
    tb::ClearScript();
    tb::FlushEvents(tb::everyEvent, 0);
  }
  CloseDlg();
}

}  // namespace

}  // namespace dialog_filter_test
