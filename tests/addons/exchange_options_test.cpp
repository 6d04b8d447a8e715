// The exchange option dialogs: the drawing unit shown and read back in millimetres and inches, the
// DWG save's binary item, a template chosen for the other kind dropped, the reading dialog's rules
// between its items, Cancel changing no record, and the scope of the plan-selection save.
#include "addons/exchange_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/file_layer.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_items.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "support/undo_fixture.h"

namespace exchange_options_test {

namespace {

// The option records are shared state, handed out by reference from ExchExportOptions() and its
// siblings, so what one test stores would otherwise show up in the next dialog. Resetting them on
// both sides of a test keeps the tests independent of their order.
class ExchangeOptions : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    InitExchangeOptions();
    tb::ClearModalLog();
  }
  void TearDown() override {
    InitExchangeOptions();
    UndoFixture::TearDown();
  }
};

// One unit to show: its size in metres, the measure it is shown in, and the number expected in the
// value item, which is the size divided by 0.001 or 0.0254. An inch shown in millimetres gives
// 0.0254 / 0.001 = 25.4.
struct UnitCase {
  const char* name;
  ExchUnitRec unit;
  double shown;
};

TEST_F(ExchangeOptions, TheUnitIsShownInItsMeasureAndReadBackAsMetres) {
  const UnitCase cases[] = {
      {"an inch in inches", ExchUnitRec{1, 0, 0.0254}, 1.0},
      {"an inch in millimetres", ExchUnitRec{1, 1, 0.0254}, 25.4},
      {"a metre in millimetres", ExchUnitRec{0, 1, 1.0}, 1000.0},
      {"a millimetre in millimetres", ExchUnitRec{1, 1, 0.001}, 1.0},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(OpenDlg(kDXFExportDlg, kPlaceStored), nullptr);
    ShowExchUnit(c.unit);
    EXPECT_NEAR(GetDItemValue(kExchUnitValue), c.shown, 1e-9);
    EXPECT_EQ(GetDItemValue(kExchMillimetres) > 0.5, c.unit.metric != 0);
    EXPECT_EQ(GetDItemValue(kExchInches) > 0.5, c.unit.metric == 0);
    EXPECT_EQ(GetDItemValue(kExchFirstFlag) > 0.5, c.unit.firstFlag != 0);
    // The fields start at values that no case uses, so a field ReadExchUnit left unwritten would
    // fail the comparison.
    ExchUnitRec back{9, 9, 0.0};
    ReadExchUnit(&back);
    EXPECT_EQ(back.metric, c.unit.metric);
    EXPECT_EQ(back.firstFlag, c.unit.firstFlag);
    EXPECT_NEAR(back.unitSize, c.unit.unitSize, 1e-12);
    CloseDlg();
  }
}

TEST_F(ExchangeOptions, TheSaveTakesWhatTheUserChoseAndCancelChangesNothing) {
  // Millimetres, 1 typed as the unit, binary, one layer per element type, libraries only.
  tb::AnswerModal(kDXFExportDlg, {tb::ClickItem(kExchMillimetres), tb::TypeIntoItem(kExchUnitValue, "1"),
                                  tb::ClickItem(9), tb::ClickItem(13), tb::ClickItem(10), tb::ClickItem(kExchOK)});
  // The answer has to be queued before this call, which runs the dialog through those steps. The
  // result is true for OK and false for Cancel.
  ASSERT_TRUE(AskDXFExportOptions(0, false));
  // This is a reference to the live record, not a copy, so the checks after the later dialogs see
  // whatever those dialogs stored.
  const DXFExportOptions& o = ExchExportOptions();
  // With millimetres chosen, the typed 1 becomes 1 * 0.001 metres.
  EXPECT_NEAR(o.unit.unitSize, 0.001, 1e-12);
  EXPECT_EQ(o.unit.metric, 1);
  EXPECT_EQ(o.binary, 1);
  EXPECT_EQ(o.layerMode, 3);
  EXPECT_EQ(o.libsOnly, 1);

  // Everything changed, then Cancel: the record is as it was.
  tb::AnswerModal(kDXFExportDlg, {tb::ClickItem(kExchInches), tb::TypeIntoItem(kExchUnitValue, "12"), tb::ClickItem(9),
                                  tb::ClickItem(11), tb::ClickItem(10), tb::ClickItem(kExchFirstFlag),
                                  tb::ClickItem(kExchCancel)});
  EXPECT_FALSE(AskDXFExportOptions(0, false));
  EXPECT_NEAR(o.unit.unitSize, 0.001, 1e-12);
  EXPECT_EQ(o.unit.metric, 1);
  // The accepted run did not click this flag, but the cancelled one did, so 1 shows that the click
  // was discarded.
  EXPECT_EQ(o.unit.firstFlag, 1);
  EXPECT_EQ(o.binary, 1);
  EXPECT_EQ(o.layerMode, 3);
  EXPECT_EQ(o.libsOnly, 1);

  // Defaults (item 3) then OK: the record's defaults.
  tb::AnswerModal(kDXFExportDlg, {tb::ClickItem(kExchReset), tb::ClickItem(kExchOK)});
  ASSERT_TRUE(AskDXFExportOptions(0, false));
  EXPECT_NEAR(o.unit.unitSize, 1.0, 1e-12);
  EXPECT_EQ(o.binary, 0);
  EXPECT_EQ(o.layerMode, 1);
  EXPECT_EQ(o.libsOnly, 0);
}

TEST_F(ExchangeOptions, ForDWGTheBinaryItemIsDimmedAndReadsBackOff) {
  ASSERT_NE(OpenDlg(kDXFExportDlg, kPlaceStored), nullptr);
  DXFExportOptions o;
  o.binary = 1;
  // The record says binary, yet the item must read 0, so for DWG the kind of save overrides the
  // stored choice on screen.
  ShowDXFExportOptions(o, true);
  EXPECT_TRUE(IsDItemGrayed(9));
  EXPECT_EQ(GetDItemValue(9), 0.0);
  CloseDlg();
  ASSERT_NE(OpenDlg(kDXFExportDlg, kPlaceStored), nullptr);
  ShowDXFExportOptions(o, false);
  EXPECT_FALSE(IsDItemGrayed(9));
  EXPECT_EQ(GetDItemValue(9), 1.0);
  // Layer modes other than the plan's layers dim the template items.
  o.layerMode = 2;
  ShowDXFExportOptions(o, false);
  for (int16_t item : {14, 15, 16, 17}) EXPECT_TRUE(IsDItemGrayed(item)) << item;
  o.layerMode = 1;
  ShowDXFExportOptions(o, false);
  // Item 15 is left out of this loop because the layer mode alone does not make it live; it also
  // needs a template.
  for (int16_t item : {14, 16, 17}) EXPECT_FALSE(IsDItemGrayed(item)) << item;
  EXPECT_TRUE(IsDItemGrayed(15)) << "no template chosen";
  CloseDlg();

  // Binary is set in the shared record and its dimmed item is clicked as well. Neither may survive
  // OK, which stores the item's off state over the 1.
  ExchExportOptions().binary = 1;
  tb::AnswerModal(kDXFExportDlg, {tb::ClickItem(9), tb::ClickItem(kExchOK)});
  ASSERT_TRUE(AskDXFExportOptions(0, true));
  EXPECT_EQ(ExchExportOptions().binary, 0);
}

TEST_F(ExchangeOptions, ATemplateOfTheOtherKindOrGoneIsDropped) {
  // The process id in the directory name keeps test runs going on at the same time out of each
  // other's files.
  const std::string dir = std::filesystem::temp_directory_path() / ("mx_exch_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The file must really exist, because a template whose file is missing is dropped whatever its
  // kind.
  const std::string file = dir + "/template.dxf";
  { std::ofstream(file) << "  0\nEOF\n"; }
  const std::string win = emu::HostPathToWin(file);
  // Puts a template straight into the shared record, as if chosen earlier; a dwgKind of 0 marks it
  // as a DXF template.
  auto choose = [&](uint8_t dwgKind) {
    int16_t ref = 0;
    ASSERT_EQ(PathToRef(win.c_str(), false, &ref), 0);
    DXFExportOptions& o = ExchExportOptions();
    o.templateRef = ref;
    o.useTemplate = 1;
    o.templateDwg = dwgKind;
  };
  // Chosen for DXF, kept by the DXF save's Cancel, dropped when the DWG save opens.
  choose(0);
  tb::AnswerModal(kDXFExportDlg, {tb::ClickItem(kExchCancel)});
  EXPECT_FALSE(AskDXFExportOptions(0, false));
  EXPECT_NE(ExchExportOptions().templateRef, 0);
  EXPECT_EQ(ExchExportOptions().useTemplate, 1);
  tb::AnswerModal(kDXFExportDlg, {tb::ClickItem(kExchCancel)});
  // The dialog is cancelled here too, so the drop belongs to opening it and does not wait for OK.
  EXPECT_FALSE(AskDXFExportOptions(0, true));
  EXPECT_EQ(ExchExportOptions().templateRef, 0);
  EXPECT_EQ(ExchExportOptions().useTemplate, 0);
  // A template whose file is gone is dropped too.
  choose(0);
  // The reference is made while the file still exists. The kind matches the save this time, which
  // leaves the missing file as the only reason for the drop.
  std::filesystem::remove(file);
  tb::AnswerModal(kDXFExportDlg, {tb::ClickItem(kExchCancel)});
  EXPECT_FALSE(AskDXFExportOptions(0, false));
  EXPECT_EQ(ExchExportOptions().templateRef, 0);
  std::filesystem::remove_all(dir);
}

TEST_F(ExchangeOptions, TheReadingsItemsFollowEachOther) {
  ASSERT_NE(OpenDlg(kDXFImportDlg, kPlaceStored), nullptr);
  DXFImportOptions o;
  o.firstChoice = 2;
  o.secondChoice = 4;
  ShowDXFImportOptions(o);
  EXPECT_EQ(GetDItemValue(11), 1.0);
  EXPECT_EQ(GetDItemValue(12), 1.0);
  EXPECT_EQ(GetDItemValue(9), 1.0);
  EXPECT_EQ(GetDItemValue(14), 1.0);
  EXPECT_FALSE(IsDItemGrayed(14));
  // Item 12 off (13 on): 9, 14 and 15 cleared and dimmed.
  SetDItemValue(13, false, 1);
  SetDItemValue(12, false, 0);
  DXFImportItemChanged(13);
  for (int16_t item : {9, 14, 15}) {
    EXPECT_EQ(GetDItemValue(item), 0.0) << item;
    EXPECT_TRUE(IsDItemGrayed(item)) << item;
  }
  // Item 10 on: 12 switched on, 13 dimmed, 9 live again.
  SetDItemValue(10, false, 1);
  SetDItemValue(11, false, 0);
  DXFImportItemChanged(10);
  EXPECT_EQ(GetDItemValue(12), 1.0);
  EXPECT_TRUE(IsDItemGrayed(13));
  EXPECT_FALSE(IsDItemGrayed(9));
  // Item 9 on takes the record's second choice (4: the tags, item 14).
  SetDItemValue(9, false, 1);
  DXFImportItemChanged(9);
  // Item 14 was cleared when 13 went on, so this 1 is not left over from the opening state.
  EXPECT_EQ(GetDItemValue(14), 1.0);
  EXPECT_FALSE(IsDItemGrayed(15));
  CloseDlg();
  // First choice 0 opens with 11 and 13 on and 9 off and dimmed.
  ASSERT_NE(OpenDlg(kDXFImportDlg, kPlaceStored), nullptr);
  ShowDXFImportOptions(DXFImportOptions{});
  EXPECT_EQ(GetDItemValue(11), 1.0);
  EXPECT_EQ(GetDItemValue(13), 1.0);
  EXPECT_EQ(GetDItemValue(9), 0.0);
  EXPECT_TRUE(IsDItemGrayed(9));
  CloseDlg();
}

// The steps leave out the closing OK, which the loop adds; first and second are the choices
// expected in the record afterwards.
struct ReadCase {
  const char* name;
  std::vector<tb::ModalStep> steps;
  uint8_t first, second;
};

TEST_F(ExchangeOptions, TheReadingsChoicesComeFromItsItems) {
  // Each row starts from the default record, which reads back as 0 and 1. In the last row 12, 9
  // and 14 lead to 2 and 4, then 13 clears 9 and 14, so the result returns to 0 and 1.
  const ReadCase cases[] = {
      {"as it opens", {}, 0, 1},
      {"blocks drawn", {tb::ClickItem(10)}, 1, 1},
      {"parts without parameters", {tb::ClickItem(12)}, 2, 1},
      {"parts without parameters, drawn as values", {tb::ClickItem(12), tb::ClickItem(9)}, 2, 2},
      {"parts without parameters, drawn as tags", {tb::ClickItem(12), tb::ClickItem(9), tb::ClickItem(14)}, 2, 4},
      {"the tags given up again", {tb::ClickItem(12), tb::ClickItem(9), tb::ClickItem(14), tb::ClickItem(13)}, 0, 1},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // OK stores the choices, and the next dialog would open with them, so every case begins from a
    // fresh record.
    ExchImportOptions() = DXFImportOptions{};
    std::vector<tb::ModalStep> steps = c.steps;
    steps.push_back(tb::ClickItem(kExchOK));
    tb::AnswerModal(kDXFImportDlg, steps);
    ASSERT_TRUE(AskDXFImportOptions(0, false));
    EXPECT_EQ(ExchImportOptions().firstChoice, c.first);
    EXPECT_EQ(ExchImportOptions().secondChoice, c.second);
  }
  // Cancel keeps the record.
  ExchImportOptions().firstChoice = 2;
  ExchImportOptions().secondChoice = 4;
  tb::AnswerModal(kDXFImportDlg, {tb::ClickItem(10), tb::ClickItem(kExchMillimetres), tb::TypeIntoItem(5, "10"),
                                  tb::ClickItem(kExchCancel)});
  EXPECT_FALSE(AskDXFImportOptions(0, false));
  EXPECT_EQ(ExchImportOptions().firstChoice, 2);
  EXPECT_EQ(ExchImportOptions().secondChoice, 4);
  EXPECT_NEAR(ExchImportOptions().unit.unitSize, 1.0, 1e-12);
  // The model reading: item 9 clears its choice.
  tb::AnswerModal(kDXFModelDlg, {tb::ClickItem(9), tb::ClickItem(kExchOK)});
  ASSERT_TRUE(AskDXFModelOptions(0, false));
  EXPECT_EQ(ExchModelOptions().choice, 0);
}

TEST_F(ExchangeOptions, ThePlanSelectionsScopeFollowsTheKindAndTheProjection) {
  struct ScopeCase {
    int16_t kind, projection;
    uint8_t flag;
    int16_t item;
  };
  // Kinds 23 and 24 give items 5 and 4. For kind 22 the projection decides: 1, 2 and 3 give item
  // 3, 7 and 15 give item 5, and 9 gives item 3 unless the flag is set, which turns it into 5.
  const ScopeCase cases[] = {{23, 1, 0, 5}, {24, 1, 0, 4}, {22, 1, 0, 3}, {22, 2, 0, 3}, {22, 3, 0, 3},
                             {22, 9, 0, 3}, {22, 9, 1, 5}, {22, 7, 0, 5}, {22, 15, 0, 5}};
  for (const ScopeCase& c : cases) {
    // The flag is cast to int because a uint8_t would be printed as a character.
    EXPECT_EQ(PlanSelScopeItem(c.kind, c.projection, c.flag), c.item) << c.kind << " " << c.projection << " " << int(c.flag);
  }
  // The dialog: its option and choice read back on OK, kept on Cancel.
  tb::AnswerModal(kPlanSelDlg, {tb::ClickItem(6), tb::ClickItem(8), tb::ClickItem(kExchOK)});
  ASSERT_TRUE(AskPlanSelOptions());
  EXPECT_EQ(ExchPlanSelOptions().option, 1);
  // Item 8 stands for choice 2, which differs from the initial 3, so the value must have come from
  // the click.
  EXPECT_EQ(ExchPlanSelOptions().choice, 2);
  tb::AnswerModal(kPlanSelDlg, {tb::ClickItem(6), tb::ClickItem(9), tb::ClickItem(kExchCancel)});
  EXPECT_FALSE(AskPlanSelOptions());
  EXPECT_EQ(ExchPlanSelOptions().option, 1);
  EXPECT_EQ(ExchPlanSelOptions().choice, 2);
  // The reset must also undo choices accepted with OK, which is why the stored 2 goes back to 3
  // here.
  InitExchangeOptions();
  EXPECT_EQ(ExchPlanSelOptions().choice, 3);
  EXPECT_EQ(ExchPlanSelOptions().kind, 22);
}

}  // namespace

}  // namespace exchange_options_test
