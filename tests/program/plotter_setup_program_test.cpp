// File > Plotter Setup through the real program: the switch panel shows the port settings;
// choosing another model with the settings unchanged asks nothing and OK keeps it for the next start; a changed setting makes the model change ask, and
// Cancel keeps the former model and writes no file; the port settings dialog sets the serial line and
// the driver information the driver options;
// a paper kind chosen preselects its first size that fits the plotter, and the paper is shown again
// in the dialog of the next run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/keyed_record_file.h"
#include "dialogs/dialog_items.h"
#include "output/plot_models.h"
#include "output/plotter_records.h"
#include "output/plotter_settings.h"
#include "output/switch_panel.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "program/program_rig.h"

namespace plotter_setup_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129;
constexpr int16_t kSetupItem = 17;
constexpr int16_t kSetupDlg = 5101;
constexpr int16_t kAskSaveDlg = 5108;
constexpr int16_t kKindPopup = 13;
constexpr int16_t kKind2Sizes = 15;
constexpr int16_t kMarginPopup = 36;
constexpr int16_t kModelPopup = 44;
constexpr int16_t kDescription = 5;
constexpr int16_t kPortButton = 35;
constexpr int16_t kInfoButton = 37;
constexpr int16_t kDriverInfoDlg = 5100;
constexpr int16_t kSerialDlg = 5116;
constexpr int16_t kBaudPopup = 5;
constexpr int16_t kHandshakePopup = 9;

int ShownTimes(int16_t id) {
  int n = 0;
  for (const tb::ModalRecord& m : tb::GetModalLog()) n += m.id == id ? 1 : 0;
  return n;
}

// The settings file of a model as the program reads it: whether it exists, and its paper.
void NoteSettingsFile(const std::string& key, int16_t model) {
  char name[32];
  MakeDriverSettingsName(GetPlotterModel(model)->model, name);
  int16_t file = 0;
  if (OpenDriverSettings(true, name, 1, &file) != 0) {
    Finding(key + " file", 0);
    return;
  }
  Finding(key + " file", 1);
  tb::Handle h = ReadRec(file, tb::FourCC("Plpa"), 1);
  if (h != nullptr && tb::GetHandleSize(h) >= static_cast<int32_t>(sizeof(PlpaRec))) {
    PlpaRec pa{};
    std::memcpy(&pa, *h, sizeof pa);
    Finding(key + " kind", pa.kind);
    Finding(key + " size", pa.index);
    Finding(key + " long", static_cast<int64_t>(pa.longSide));
    Finding(key + " short", static_cast<int64_t>(pa.shortSide));
  }
  if (h != nullptr) tb::DisposeHandle(h);
  h = ReadRec(file, tb::FourCC("Pldt"), 1);
  if (h != nullptr && tb::GetHandleSize(h) >= static_cast<int32_t>(sizeof(PldtRec))) {
    PldtRec dt{};
    std::memcpy(&dt, *h, sizeof dt);
    Finding(key + " baud", dt.baud);
    Finding(key + " handshake", dt.handshake);
    Finding(key + " stop bits", dt.stopBits);
  }
  if (h != nullptr) tb::DisposeHandle(h);
  CloseRecFile(file);
}

void NoteCurrentPlotterFile() {
  int16_t file = 0;
  if (OpenDriverSettings(true, kCurrentPlotterFileName, 1, &file) != 0) {
    Finding("current file", 0);
    return;
  }
  char maker[32], model[32];
  ReadDriverNameRec(file, maker, model);
  CloseRecFile(file);
  Finding("current file", 1);
  Finding("current model", model);
}

void OpenSetup() {
  if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) Finding("no setup item", "");
}

// The second model chosen by its popup and OK; the dialog of the next opening notes what it shows.
void ChooseSecondModel() {
  tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kModelPopup, 2), tb::ClickItem(1)});
  OpenSetup();
  e2e::AfterModal(kSetupDlg, 0, [] {
    Finding("asked", ShownTimes(kAskSaveDlg));
    Finding("in use", CurPlotterIndex());
    NoteCurrentPlotterFile();
    NoteSettingsFile("second", 1);
    e2e::QuitByMenu();
  });
}

// The margin set changed, then another model: the question is cancelled (the first model stays
// shown); the model chosen again, the settings not saved (the second model shown); then Cancel.
void ChangeThenCancel() {
  tb::AnswerModal(kAskSaveDlg, {tb::ClickItem(3)});
  tb::AnswerModal(kAskSaveDlg, {tb::ClickItem(2)});
  tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kMarginPopup, 2), tb::PickPopupEntry(kModelPopup, 2),
                              tb::PickPopupEntry(kModelPopup, 2), tb::ClickItem(2)});
  OpenSetup();
  e2e::AfterModal(kSetupDlg, 0, [] {
    Finding("asked", ShownTimes(kAskSaveDlg));
    for (const tb::ModalRecord& m : tb::GetModalLog()) {
      if (m.id == kAskSaveDlg) Finding("asked item", m.item);
    }
    Finding("in use", CurPlotterIndex());
    NoteCurrentPlotterFile();
    NoteSettingsFile("first", 0);
    NoteSettingsFile("second", 1);
    e2e::QuitByMenu();
  });
}

// The port settings: 38400 baud and XON/XOFF chosen in the serial dialog, then OK in both.
void ChooseSerialLine() {
  tb::AnswerModal(kSerialDlg, {tb::PickPopupEntry(kBaudPopup, 8), tb::PickPopupEntry(kHandshakePopup, 2), tb::ClickItem(1)});
  tb::AnswerModal(kSetupDlg, {tb::ClickItem(kPortButton), tb::ClickItem(1)});
  OpenSetup();
  e2e::AfterModal(kSetupDlg, 0, [] {
    Finding("serial shown", ShownTimes(kSerialDlg));
    NoteSettingsFile("first", 0);
    Finding("baud in use", CurPldt().baud);
    e2e::QuitByMenu();
  });
}

// The programmable model chosen, its driver information: option 2, first number 12, off; OK in both.
void ChooseDriverOptions() {
  tb::AnswerModal(kDriverInfoDlg, {tb::ClickItem(7), tb::TypeIntoItem(10, "12"), tb::ClickItem(14), tb::ClickItem(1)});
  tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kModelPopup, 2), tb::ClickItem(kInfoButton), tb::ClickItem(1)});
  OpenSetup();
  e2e::AfterModal(kSetupDlg, 0, [] {
    Finding("info shown", ShownTimes(kDriverInfoDlg));
    for (int i = 0; i < 6; ++i) Finding("option " + std::to_string(i), CurPldt().options[i]);
    NoteSettingsFile("second", 1);
    e2e::QuitByMenu();
  });
}

// Paper kind 2 chosen and OK.
void ChoosePaperKind2() {
  tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kKindPopup, 2), tb::ClickItem(1)});
  OpenSetup();
  e2e::AfterModal(kSetupDlg, 0, [] {
    NoteSettingsFile("first", 0);
    Finding("paper long in use", static_cast<int64_t>(CurPlpa().longSide));
    e2e::QuitByMenu();
  });
}

// The dialog as it comes up: the paper kind and size shown and the description; then Cancel.
void NoteSetupShown() {
  tb::SetModalWaits(true);
  OpenSetup();
  e2e::WhenModalInFront(kSetupDlg, [] {
    Then([] {
      Finding("kind shown", GetDItemLong(kKindPopup));
      Finding("size shown", GetDItemLong(kKind2Sizes));
      Finding("model shown", GetDItemLong(kModelPopup));
      char text[256] = {};
      GetDItemText(kDescription, text);
      Finding("description", text);
      tb::SetModalWaits(false);
      if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
      e2e::AfterModal(kSetupDlg, 0, [] { e2e::QuitByMenu(); });
    });
  });
}

// The switches of the setup dialog's panel as the screen shows them: for each bank, a 1 where a
// switch's upper half is black, a 0 where its lower half is, from its leftmost switch to its
// rightmost.
constexpr int16_t kSwitchPanel = 41;
std::string ShownSwitches(tb::DialogPtr d, int16_t bankLeft, int16_t count) {
  const tb::Rect box = DItemRectOf(d, kSwitchPanel);
  std::string bits;
  for (int16_t bit = static_cast<int16_t>(count - 1); bit >= 0; --bit) {
    const tb::Rect sw = SwitchRectOf(box, bankLeft, count, bit);
    const uint32_t upper = e2e::WindowPixel(d, tb::Point{static_cast<int16_t>(sw.top + 4), static_cast<int16_t>(sw.left + 4)});
    const uint32_t lower = e2e::WindowPixel(d, tb::Point{static_cast<int16_t>(sw.bottom - 4), static_cast<int16_t>(sw.left + 4)});
    // Exactly one half of a switch is filled black.
    const bool upperBlack = upper == 0, lowerBlack = lower == 0;
    bits += upperBlack == lowerBlack ? '?' : upperBlack ? '1' : '0';
  }
  return bits;
}

void NoteSwitchPanelShown() {
  tb::SetModalWaits(true);
  OpenSetup();
  e2e::WhenModalInFront(kSetupDlg, [] {
    Then([] {
      tb::DialogPtr d = tb::FrontWindow();
      const tb::Rect box = DItemRectOf(d, kSwitchPanel);
      Finding("line switches", ShownSwitches(d, box.left, 8));
      Finding("flow switches", ShownSwitches(d, static_cast<int16_t>(box.left + 8 * 9 + 14), 2));
      tb::SetModalWaits(false);
      if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
      e2e::AfterModal(kSetupDlg, 0, [] { e2e::QuitByMenu(); });
    });
  });
}

class PlotterSetupProgram : public e2e::ProgramTest {};

// The fixed-pen plotter's switch panel shows its switches as the port settings set them: 9600 baud
// (6 on the four baud switches), no parity, 8 data bits, one stop bit and no handshake at first;
// after 38400 baud (8) and XON/XOFF in the serial settings, the next opening shows those.
TEST_F(PlotterSetupProgram, TheSwitchPanelShowsTheSwitchesThePortSettingsSet) {
  const e2e::RunResult first = Run(NoteSwitchPanelShown);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  EXPECT_EQ(first.Get("line switches"), "01000110") << first.Describe();
  EXPECT_EQ(first.Get("flow switches"), "00") << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult set = Run(ChooseSerialLine, again);
  EXPECT_TRUE(set.exited && set.exitStatus == 0) << set.Describe();
  const e2e::RunResult next = Run(NoteSwitchPanelShown, again);
  EXPECT_TRUE(next.exited && next.exitStatus == 0) << next.Describe();
  EXPECT_EQ(next.Get("line switches"), "01001000") << next.Describe();
  EXPECT_EQ(next.Get("flow switches"), "10") << next.Describe();
}

TEST_F(PlotterSetupProgram, AnotherModelWithUnchangedSettingsAsksNothingAndOkKeepsItForTheNextStart) {
  const e2e::RunResult r = Run(ChooseSecondModel);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("asked"), 0) << r.Describe();
  EXPECT_EQ(r.Int("in use"), 1) << r.Describe();
  EXPECT_EQ(r.Int("current file"), 1) << r.Describe();
  EXPECT_EQ(r.Get("current model"), "Programmable pens") << r.Describe();
  EXPECT_EQ(r.Int("second file"), 0) << "unchanged settings write no settings file" << r.Describe();

  e2e::RunOptions again;
  again.home = r.home;
  const e2e::RunResult next = Run(NoteSetupShown, again);
  EXPECT_TRUE(next.exited && next.exitStatus == 0) << next.Describe();
  EXPECT_EQ(next.Int("model shown"), 2) << next.Describe();
  EXPECT_EQ(next.Get("description"), "Pens of any width and colour") << next.Describe();
}

TEST_F(PlotterSetupProgram, AChangedSettingMakesTheModelChangeAskAndCancelKeepsTheFormerModelAndItsFiles) {
  const e2e::RunResult r = Run(ChangeThenCancel);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  // Asked twice: after a cancelled question the first model was shown again, so choosing the
  // second model asked once more.
  EXPECT_EQ(r.Int("asked"), 2) << r.Describe();
  EXPECT_EQ(r.All("asked item"), (std::vector<std::string>{"3", "2"})) << r.Describe();
  EXPECT_EQ(r.Int("in use"), 0) << r.Describe();
  EXPECT_EQ(r.Int("current file"), 0) << r.Describe();
  EXPECT_EQ(r.Int("first file"), 0) << r.Describe();
  EXPECT_EQ(r.Int("second file"), 0) << r.Describe();
}

TEST_F(PlotterSetupProgram, ThePortSettingsSetTheSerialLineThatTheSettingsFileKeeps) {
  const e2e::RunResult r = Run(ChooseSerialLine);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("serial shown"), 1) << r.Describe();
  ASSERT_EQ(r.Int("first file"), 1) << r.Describe();
  EXPECT_EQ(r.Int("first baud"), 8) << r.Describe();
  EXPECT_EQ(r.Int("first handshake"), 2) << r.Describe();
  EXPECT_EQ(r.Int("first stop bits"), 1) << "unchanged" << r.Describe();
  EXPECT_EQ(r.Int("baud in use"), 8) << r.Describe();
}

TEST_F(PlotterSetupProgram, TheDriverInformationSetsTheDriverOptionsOfTheModelThatOffersIt) {
  const e2e::RunResult r = Run(ChooseDriverOptions);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("info shown"), 1) << r.Describe();
  EXPECT_EQ(r.Int("option 1"), 1) << "the option that offers the dialog" << r.Describe();
  EXPECT_EQ(r.Int("option 2"), 2) << r.Describe();
  EXPECT_EQ(r.Int("option 3"), 12) << r.Describe();
  EXPECT_EQ(r.Int("option 5"), 0) << r.Describe();
  EXPECT_EQ(r.Int("second file"), 1) << "a changed option makes the settings file" << r.Describe();
}

TEST_F(PlotterSetupProgram, APaperKindPreselectsItsFirstSizeThatFitsAndIsShownAgainAtTheNextStart) {
  const e2e::RunResult r = Run(ChoosePaperKind2);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  // 1000 x 707 mm does not fit an 841 x 594 mm plotter: size 2 (707 x 500) is the first that does.
  ASSERT_EQ(r.Int("first file"), 1) << r.Describe();
  EXPECT_EQ(r.Int("first kind"), 2) << r.Describe();
  EXPECT_EQ(r.Int("first size"), 2) << r.Describe();
  EXPECT_EQ(r.Int("first long"), 707) << r.Describe();
  EXPECT_EQ(r.Int("first short"), 500) << r.Describe();
  EXPECT_EQ(r.Int("paper long in use"), 707) << r.Describe();

  e2e::RunOptions again;
  again.home = r.home;
  const e2e::RunResult next = Run(NoteSetupShown, again);
  EXPECT_TRUE(next.exited && next.exitStatus == 0) << next.Describe();
  EXPECT_EQ(next.Int("kind shown"), 2) << next.Describe();
  EXPECT_EQ(next.Int("size shown"), 2) << next.Describe();
  EXPECT_EQ(next.Int("model shown"), 1) << next.Describe();
}

}  // namespace

}  // namespace plotter_setup_program_test
