// Plotted text through the real program: the text tool places "Plan" in DejaVu Sans, the fixed-pen
// plotter is chosen with File > Plotter Setup and File > Plot at 1:100 writes a file chosen in the
// Save dialog. The glyphs reach the plot as filled outline polygons (the model fills polygons): P
// and a each with their hole, l and n without; hp2xx reads the file and its extent is the text's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "program/output_readers.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "support/test_output.h"

namespace plot_text_program_test {

namespace {

using e2e::Finding;
using e2e::Then;
using output_readers::PenDownSegments;
using output_readers::ReadFile;
using output_readers::RunTool;
using output_readers::Segment;

constexpr int16_t kFileMenu = 129, kPlotItem = 18, kSetupItem = 17;
constexpr int16_t kSetupDlg = 5101, kModelPopup = 44;
constexpr int16_t kPlotDlg = 5104, kToChosenFile = 10, kPlotScale = 32;
constexpr int16_t kSaveDlg = 174, kFileNameItem = 2003;
constexpr int16_t kOptionsMenu = 131, kSettingsItem = 22;
constexpr int16_t kWordDlg = 1960, kWordFontItem = 59;
constexpr uint8_t kKeypadEnter = 3;
constexpr int16_t kFontsButton = 8, kFontDlg = 5115, kAllPlotterFont = 7, kFontList = 6, kKindPopup = 10, kAsListed = 22;

// File > Plot at 1:100 to a file chosen in the Save dialog, named name; then next.
void PlotTo(const std::string& name, std::function<void()> next) {
  tb::AnswerModal(kPlotDlg, {tb::ClickItem(kToChosenFile), tb::TypeIntoItem(kPlotScale, "100"), tb::ClickItem(1)});
  tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, name), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kPlotItem)) Finding("no plot item", "");
  e2e::AfterModal(kSaveDlg, 0, [name, next] {
    Finding(name, e2e::HomeFile(name));
    next();
  });
}

void PlotAndQuit() {
  tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kModelPopup, 1), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) Finding("no setup item", "");
  e2e::AfterModal(kSetupDlg, 0, [] { PlotTo("text.plt", [] { e2e::QuitByMenu(); }); });
}

// The text tool set to DejaVu Sans (Options > Settings), a click at (2, 2), "Plan", the keypad's
// Enter; then the plot.
void PlaceText(std::function<void()> next, std::string text = "Plan") {
  if (!e2e::ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([next, text] {
    tb::AnswerModal(kWordDlg, {tb::PickPopupEntryNamed(kWordFontItem, "DejaVu Sans"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
    e2e::AfterModal(kWordDlg, 0, [next, text] {
      if (!e2e::ClickPlan({2, 2})) return e2e::QuitByMenu();
      Then([next, text] {
        e2e::TypeText(text);
        Then([next] {
          e2e::PressKey(kKeypadEnter);
          e2e::AfterUpdates([next] {
            Finding("texts", e2e::CountLiveElems(kWordType));
            if (const int32_t ind = e2e::FirstLiveElem(kWordType); ind != 0) {
              Word w;
              std::memcpy(&w, GetElemRec(kWordType, ind), sizeof w);
              Finding("size", std::to_string(w.textSize));
              Finding("width", std::to_string(w.blockWidth));
              // The plan's drawing scale: a text's size is paper millimetres at that scale.
              Finding("plan scale", std::to_string(CurDrawScale().denom));
            }
            next();
          });
        });
      });
    });
  });
}

void PlaceTextAndPlot() { PlaceText(PlotAndQuit); }

// Plotter Setup with the fixed-pen model; then Plot Fonts (button 8) with every font set to the
// plotter's font (button 7) and OK, but the setup cancelled: the text still plots as outlines. Then
// the plan's font alone (the first row) set to the plotter's font with the setup's OK: the choice
// is kept for the next start.
void SetFontsThenCancelAndPlot() {
  tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kModelPopup, 1), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) Finding("no setup item", "");
  e2e::AfterModal(kSetupDlg, 0, [] {
    tb::AnswerModal(kSetupDlg, {tb::ClickItem(kFontsButton), tb::ClickItem(2)});
    tb::AnswerModal(kFontDlg, {tb::ClickItem(kAllPlotterFont), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) Finding("no setup item", "");
    e2e::AfterModal(kSetupDlg, 0, [] {
      PlotTo("cancelled.plt", [] {
        // "As listed" (the default substitution dims the fields), the plan's font as the list's
        // first row chosen, then "Plotter font" in the kind popup.
        tb::AnswerModal(kSetupDlg, {tb::ClickItem(kFontsButton), tb::ClickItem(1)});
        tb::AnswerModal(kFontDlg, {tb::ClickItem(kAsListed), tb::ClickItemAt(kFontList, 40, 8),
                                   tb::PickPopupEntry(kKindPopup, 1), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) Finding("no setup item", "");
        e2e::AfterModal(kSetupDlg, 0, [] { e2e::QuitByMenu(); });
      });
    });
  });
}

void PlaceTextAndPlotAgain() {
  PlaceText([] { PlotTo("kept.plt", [] { e2e::QuitByMenu(); }); });
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class PlotTextProgram : public e2e::ProgramTest {};

constexpr double kPlotDenominator = 100.0, kUnitsPerMM = 40.0;

// A length of paper millimetres at the plan's scale as millimetres of the plot at 1:100: the plan
// at 1:96 (the program's imperial set) plots at 96/100 of its size.
double OnPlot(const e2e::RunResult& r, double paperMM) {
  const double planScale = static_cast<double>(r.Int("plan scale"));
  EXPECT_GT(planScale, 0.0) << r.Describe();
  return paperMM * planScale / kPlotDenominator;
}

TEST_F(PlotTextProgram, OutlineTextPlotsAsFilledGlyphsWithTheirHolesOverTheTextsWidth) {
  const e2e::RunResult r = Run(PlaceTextAndPlot);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("texts"), 1) << r.Describe();
  const double size = std::stod(r.Get("size")), width = std::stod(r.Get("width"));
  ASSERT_GT(size, 0.0) << r.Describe();

  const std::string file = r.Get("text.plt");
  const std::string plot = ReadFile(file);
  ASSERT_EQ(plot.rfind("IN;", 0), 0u) << file << ": " << plot << r.Describe();
  // One polygon a glyph; P and a add a hole each.
  EXPECT_EQ(CountOf(plot, "PM0;"), 4u) << plot;
  EXPECT_EQ(CountOf(plot, "PM1;"), 2u) << plot;
  EXPECT_EQ(CountOf(plot, "FP;"), 4u) << plot;
  const std::vector<Segment> segs = PenDownSegments(plot);
  EXPECT_GT(segs.size(), 40u) << "curves of P, a and n are cut into chords";

  // hp2xx reads the plot; at 1:100 the text is as wide and as high as on paper (40 units a mm):
  // the ink of "Plan" lies within the advances of its letters, and its l stands a little above
  // the capitals.
  const std::string report = TestOutputPath("plot_text_hp2xx.txt");
  const std::string svg = TestOutputPath("plot_text.svg");
  ASSERT_EQ(RunTool({"hp2xx", "-m", "svg", "-f", svg, file}, report), 0) << ReadFile(report);
  const std::string said = ReadFile(report);
  const size_t at = said.find("Coordinate range:");
  ASSERT_NE(at, std::string::npos) << said;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(std::sscanf(said.c_str() + at, "Coordinate range: (%d, %d) ... (%d, %d)", &x0, &y0, &x1, &y1), 4) << said;
  const double w = (x1 - x0) / kUnitsPerMM, h = (y1 - y0) / kUnitsPerMM;
  const double textWidth = OnPlot(r, width), cap = OnPlot(r, size);
  EXPECT_LE(w, textWidth + 0.05) << said << " text width " << textWidth;
  EXPECT_GE(w, 0.85 * textWidth) << said << " text width " << textWidth;
  // The ink's height is that of the l, which in DejaVu Sans stands 1556/1493 of the capitals' height.
  const double lHeight = cap * 1556.0 / 1493.0, unit = 1.0 / kUnitsPerMM;
  EXPECT_NEAR(h, lHeight, 0.01 * lHeight + 2.0 * unit) << said << " cap height " << cap;
}

}  // namespace

}  // namespace plot_text_program_test

namespace plot_text_program_test {

namespace {

// The font dialog's choice of the plotter's font for every font: dropped with the setup's Cancel,
// kept with its OK and still in force after a restart, where the text plots as a label.
TEST_F(PlotTextProgram, PlotFontsChosenInTheSetupAreKeptAfterARestartAndDroppedOnCancel) {
  const e2e::RunResult first = Run([] { PlaceText(SetFontsThenCancelAndPlot); });
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  const std::string cancelled = ReadFile(first.Get("cancelled.plt"));
  ASSERT_EQ(cancelled.rfind("IN;", 0), 0u) << first.Describe();
  EXPECT_EQ(CountOf(cancelled, "PM0;"), 4u) << "the setup's Cancel keeps the outline text\n" << cancelled;
  EXPECT_EQ(cancelled.find("LB"), std::string::npos) << cancelled;

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(PlaceTextAndPlotAgain, again);
  ASSERT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  const std::string kept = ReadFile(second.Get("kept.plt"));
  ASSERT_EQ(kept.rfind("IN;", 0), 0u) << second.Describe();
  EXPECT_NE(kept.find("LBPlan"), std::string::npos) << "the plotter's font writes the text as a label\n" << kept;
  EXPECT_EQ(CountOf(kept, "PM0;"), 0u) << kept;
}

}  // namespace

}  // namespace plot_text_program_test

namespace plot_text_program_test {

namespace {

// Plotter Setup with the fixed-pen model, Plot Fonts with the plan's font (the first row) set to
// "Vector font" (the kind popup's second entry; the default vector font comes with it) and OK,
// the setup's OK; then the plot.
void VectorFontAndPlot() {
  tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kModelPopup, 1), tb::ClickItem(kFontsButton), tb::ClickItem(1)});
  tb::AnswerModal(kFontDlg, {tb::ClickItem(kAsListed), tb::ClickItemAt(kFontList, 40, 8),
                             tb::PickPopupEntry(kKindPopup, 2), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) Finding("no setup item", "");
  e2e::AfterModal(kSetupDlg, 0, [] { PlotTo("vector.plt", [] { e2e::QuitByMenu(); }); });
}

// "A" in a font substituted by the default vector font plots as that font's three strokes: two
// legs from the baseline to the apex a cap height above it, and the bar between them at 25/80 of
// the height from 7/50 to 42/50 of the base; no outline polygons and no label.
TEST_F(PlotTextProgram, ATextInTheDefaultVectorFontPlotsAsItsThreeStrokes) {
  const e2e::RunResult r = Run([] { PlaceText(VectorFontAndPlot, "A"); });
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("texts"), 1) << r.Describe();
  const double size = std::stod(r.Get("size"));
  const std::string plot = ReadFile(r.Get("vector.plt"));
  ASSERT_EQ(plot.rfind("IN;", 0), 0u) << r.Describe();
  EXPECT_EQ(CountOf(plot, "PM0;"), 0u) << plot;
  EXPECT_EQ(plot.find("LB"), std::string::npos) << plot;
  const std::vector<Segment> segs = PenDownSegments(plot);
  ASSERT_EQ(segs.size(), 3u) << plot;
  const Segment& left = segs[0];
  const Segment& right = segs[1];
  const Segment& bar = segs[2];
  const double h = OnPlot(r, size) * kUnitsPerMM;
  const double tol = 3.0;
  // The legs meet at the apex, a cap height above their feet on one baseline.
  EXPECT_EQ(left.x2, right.x1) << plot;
  EXPECT_EQ(left.y2, right.y1) << plot;
  EXPECT_NEAR(left.y1, right.y2, 1.0) << plot;
  // The apex stands the cap height above the feet, within the rounding of its two ends.
  const double apex = left.y2 - left.y1;
  EXPECT_NEAR(apex, h, 1.0) << plot << " cap height " << size;
  const double base = right.x2 - left.x1;
  ASSERT_GT(base, 0.0) << plot;
  EXPECT_NEAR(left.x2 - left.x1, base / 2.0, tol) << plot;
  EXPECT_NEAR(bar.y1, left.y1 + apex * 25.0 / 80.0, tol) << plot;
  EXPECT_EQ(bar.y1, bar.y2) << plot;
  EXPECT_NEAR(bar.x1 - left.x1, base * 7.0 / 50.0, tol) << plot;
  EXPECT_NEAR(bar.x2 - left.x1, base * 42.0 / 50.0, tol) << plot;
}

}  // namespace

}  // namespace plot_text_program_test
