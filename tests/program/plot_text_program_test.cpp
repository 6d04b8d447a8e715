// Plotted text through the real program: the text tool places "Plan" in DejaVu Sans, the fixed-pen
// plotter is chosen with File > Plotter Setup and File > Plot at 1:100 writes a file chosen in the
// Save dialog. The glyphs reach the plot as filled outline polygons (the model fills polygons): P
// and a each with their hole, l and n without; hp2xx reads the file and its extent is the text's.
// A plan holding a Japanese or Korean double-byte text, opened with File > Open where a vector font
// of that script is installed and chosen for the plan's font, plots the character's strokes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "support/fixture_fonts.h"
#include "support/test_output.h"
#include "support/vector_font_files.h"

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

// The text tool set to DejaVu Sans (or another font; Options > Settings), a click at (2, 2), "Plan"
// (or another text), the keypad's Enter; then next.
void PlaceText(std::function<void()> next, std::string text = "Plan", std::string font = "DejaVu Sans") {
  if (!e2e::ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([next, text, font] {
    tb::AnswerModal(kWordDlg, {tb::PickPopupEntryNamed(kWordFontItem, font), tb::ClickItem(1)});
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
              Finding("font", std::to_string(w.font));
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

// A font folder named by MX_FONT_DIR while the test runs, as a user installs fonts, holding the font
// that write makes in it (its path, empty when it could not be made).
class FontFolderWith {
 public:
  explicit FontFolderWith(const std::function<std::string(const std::string&)>& write)
      : folder_(TestOutputPath("plot_text_font_folder_" + std::to_string(getpid()))) {
    std::filesystem::remove_all(folder_);
    ok_ = !write(folder_).empty();
    if (const char* was = std::getenv("MX_FONT_DIR"); was != nullptr) was_ = was;
    setenv("MX_FONT_DIR", folder_.c_str(), 1);
  }
  ~FontFolderWith() {
    if (was_.empty()) unsetenv("MX_FONT_DIR");
    else setenv("MX_FONT_DIR", was_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  bool ok() const { return ok_; }

 private:
  std::string folder_, was_;
  bool ok_ = false;
};

// The font folder's font is one whose 'H' is a box (800 of its 1000 units wide, 700 high).
std::string WriteBoxFont(const std::string& folder) { return WriteDoubleByteFontFile(folder, "MX Fixture Gothic"); }
// The font folder's font is a bitmap font of one 12-pixel strike whose 'I' is a stem two pixels
// wide and eight high.
std::string WriteStemBitmapFont(const std::string& folder) { return WriteBitmapFontFile(folder, "MX Fixture Bitmap", 12, 8); }

// The pixels that are not white on the screen where the text placed at the plan point (2, 2) stands
// (its box reaches right from there and down to its baseline below), and a little around it.
int64_t InkAroundTheText() { return e2e::InkIn(Coord{1.8, 1.4}, Coord{2.6, 2.2}); }

void PlaceBoxTextAndPlot() {
  Finding("ink before", std::to_string(InkAroundTheText()));
  PlaceText(
      [] {
        Finding("ink", std::to_string(InkAroundTheText()));
        PlotAndQuit();
      },
      "H", "MX Fixture Gothic");
}

void PlaceBitmapTextAndPlot() {
  Finding("ink before", std::to_string(InkAroundTheText()));
  PlaceText(
      [] {
        Finding("ink", std::to_string(InkAroundTheText()));
        PlotAndQuit();
      },
      "I", "MX Fixture Bitmap");
}

// An "H" in a font of the font folder, chosen in the text settings' font list, shows on the plan and
// plots (the fixed-pen model fills polygons) as its one glyph's polygon: a box of the glyph's 800
// units of its 1000-unit advance across the text's width on the plot, and 700 units high.
TEST_F(PlotTextProgram, ATextInAFontOfTheFontFolderShowsAndPlotsAsItsGlyph) {
  FontFolderWith fonts(WriteBoxFont);
  ASSERT_TRUE(fonts.ok());
  const e2e::RunResult r = Run(PlaceBoxTextAndPlot);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("texts"), 1) << "the font is in the text settings' list\n" << r.Describe();
  EXPECT_GE(r.Int("font"), 1100) << "a family of the folder's, numbered after the system's";
  ASSERT_GE(r.Int("ink before"), 0) << "the place of the text is in the plan window\n" << r.Describe();
  EXPECT_GT(r.Int("ink"), r.Int("ink before")) << "the text shows\n" << r.Describe();
  const std::string plot = ReadFile(r.Get("text.plt"));
  EXPECT_EQ(CountOf(plot, "PM0;"), 1u) << plot;
  EXPECT_EQ(CountOf(plot, "FP;"), 1u) << plot;
  const std::vector<Segment> segs = PenDownSegments(plot);
  ASSERT_EQ(segs.size(), 4u) << plot;
  int x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  for (const Segment& s : segs) {
    x0 = std::min({x0, s.x1, s.x2});
    x1 = std::max({x1, s.x1, s.x2});
    y0 = std::min({y0, s.y1, s.y2});
    y1 = std::max({y1, s.y1, s.y2});
  }
  const double unit = 1.0 / kUnitsPerMM;
  const double width = OnPlot(r, std::stod(r.Get("width"))), cap = OnPlot(r, std::stod(r.Get("size")));
  EXPECT_NEAR((x1 - x0) / kUnitsPerMM, 0.8 * width, 2.0 * unit) << plot;
  // The font has no 'I' to measure: its capitals' height is taken from its ascent (800 of the 1000
  // units of ascent and descent), so the 700-unit box stands 7/8 of it.
  EXPECT_NEAR((y1 - y0) / kUnitsPerMM, cap * 700.0 / 800.0, 2.0 * unit) << plot;
}

// An "I" in a bitmap font of the font folder shows on the plan as the same text in an outline font
// does, and plots as the traced pixels of its stem.
TEST_F(PlotTextProgram, ATextInABitmapFontOfTheFontFolderShowsOnThePlanAndPlotsItsTracedPixels) {
  FontFolderWith fonts(WriteStemBitmapFont);
  ASSERT_TRUE(fonts.ok());
  const e2e::RunResult r = Run(PlaceBitmapTextAndPlot);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("texts"), 1) << "the font is in the text settings' list\n" << r.Describe();
  EXPECT_GE(r.Int("font"), 1100) << "a family of the folder's, numbered after the system's";
  ASSERT_GE(r.Int("ink before"), 0) << "the place of the text is in the plan window\n" << r.Describe();
  EXPECT_GT(r.Int("ink"), r.Int("ink before")) << "the text shows\n" << r.Describe();
  // Plotted with the fixed-pen model, whose screen pen is a hairline: the stem is traced with the
  // pen's own width, in horizontal strokes, at least one for each of its 8 rows, all as long as
  // its 2 pixels of the 6-pixel advance (less the pen's width) and spanning its rows, 8 of the
  // 8 pixels of the text's size, less one row's height at most.
  const std::string plot = ReadFile(r.Get("text.plt"));
  const std::vector<Segment> segs = PenDownSegments(plot);
  ASSERT_GE(segs.size(), 8u) << plot;
  int y0 = INT32_MAX, y1 = INT32_MIN;
  for (const Segment& s : segs) {
    EXPECT_EQ(s.y1, s.y2) << plot;
    EXPECT_EQ(std::min(s.x1, s.x2), std::min(segs[0].x1, segs[0].x2)) << plot;
    EXPECT_EQ(std::max(s.x1, s.x2), std::max(segs[0].x1, segs[0].x2)) << plot;
    y0 = std::min({y0, s.y1, s.y2});
    y1 = std::max({y1, s.y1, s.y2});
  }
  const double unit = 1.0 / kUnitsPerMM;
  const double width = OnPlot(r, std::stod(r.Get("width"))), cap = OnPlot(r, std::stod(r.Get("size")));
  const double length = std::abs(segs[0].x2 - segs[0].x1) / kUnitsPerMM;
  EXPECT_GT(length, 0.0) << plot;
  EXPECT_LE(length, width * 2.0 / 6.0 + unit) << plot;
  EXPECT_LE((y1 - y0) / kUnitsPerMM, cap + unit) << plot;
  EXPECT_GE((y1 - y0) / kUnitsPerMM, cap * 7.0 / 8.0 - unit) << plot;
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

namespace plot_text_program_test {

namespace {

// A plan holding a double-byte text: the text tool's "Plan" replaced by the two bytes of a Japanese
// (Shift-JIS) or Korean character and an A, as a plan written on such a system holds them (typed here
// as the two Windows-1252 characters of those bytes), saved with File > Save As.
std::string gDoubleByteText;
void PlaceDoubleByteTextAndSave() {
  PlaceText([] { e2e::SavePlanAs("script", [] { e2e::QuitByMenu(); }); }, gDoubleByteText);
}

// File > Open of that plan; Plotter Setup with the fixed-pen model and Plot Fonts with the plan's
// font (the first row) set to the vector font gVectorFont of the vector font folder; the plot.
constexpr int16_t kVectorPopup = 11;
std::string gVectorFont;
void OpenAndPlotInVectorFont() {
  e2e::OpenPlanFile("script.mvp", [] {
    e2e::AfterUpdates([] {
      Finding("texts", e2e::CountLiveElems(kWordType));
      if (const int32_t ind = e2e::FirstLiveElem(kWordType); ind != 0) {
        Word w;
        std::memcpy(&w, GetElemRec(kWordType, ind), sizeof w);
        Finding("size", std::to_string(w.textSize));
        Finding("width", std::to_string(w.blockWidth));
        Finding("plan scale", std::to_string(CurDrawScale().denom));
      }
      tb::AnswerModal(kSetupDlg, {tb::PickPopupEntry(kModelPopup, 1), tb::ClickItem(kFontsButton), tb::ClickItem(1)});
      tb::AnswerModal(kFontDlg, {tb::ClickItem(kAsListed), tb::ClickItemAt(kFontList, 40, 8),
                                 tb::PickPopupEntry(kKindPopup, 2), tb::PickPopupEntryNamed(kVectorPopup, gVectorFont),
                                 tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kFileMenu, kSetupItem)) Finding("no setup item", "");
      e2e::AfterModal(kSetupDlg, 0, [] { PlotTo("script.plt", [] { e2e::QuitByMenu(); }); });
    });
  });
}

// The program's resources as they are, with a vector font folder beside the plotter drivers that
// holds a Japanese vector font with its two stroke files and a Korean one with its part tables, as
// a user installs them; the folder is named by MX_RESOURCE_DIR while the test runs.
class ResourcesWithScriptFonts {
 public:
  ResourcesWithScriptFonts() {
    namespace fs = std::filesystem;
    const char* was = std::getenv("MX_RESOURCE_DIR");
    if (was != nullptr) was_ = was;
    // A folder of this process's own: tests of other processes may run at the same time.
    root_ = TestOutputPath("plot_text_resources_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ + "/Vector Fonts");
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(was_, ec)) {
      if (e.path().filename() != "Vector Fonts") fs::create_symlink(e.path(), root_ + "/" + e.path().filename().string(), ec);
    }
    using namespace vector_font_files;
    const std::string fonts = root_ + "/Vector Fonts";
    ok_ = !was_.empty() &&
          WriteBytes(fonts + "/Test Mincho", RecordFile({{"WICT", 600, Wict(600, "Test Mincho")},
                                                         {"BXFN", 600, GlyphTable()},
                                                         {"CVFW", 600, ScriptWidths(1)},
                                                         {"CVFJ", 600, KanjiMetrics("jp.dat", "jp.idx")}})) &&
          WriteBytes(fonts + "/Test Batang", RecordFile({{"WICT", 700, Wict(700, "Test Batang")},
                                                         {"BXFN", 700, GlyphTable()},
                                                         {"CVFW", 700, ScriptWidths(3)},
                                                         {"BXF1", 700, PartTable()},
                                                         {"BXF2", 700, PartTable()},
                                                         {"HTBL", 1, HangulTable()}})) &&
          // A Japanese font numbered as a font of its script, without an A of its own.
          WriteBytes(fonts + "/Test Gothic", RecordFile({{"WICT", 16384, Wict(16384, "Test Gothic", 'A')},
                                                         {"BXFN", 16384, GlyphTable()},
                                                         {"CVFW", 16384, ScriptWidths(1)},
                                                         {"CVFJ", 16384, KanjiMetrics("jp.dat", "jp.idx")}}));
    WriteKanjiStrokes(fonts);
    setenv("MX_RESOURCE_DIR", root_.c_str(), 1);
  }
  ~ResourcesWithScriptFonts() {
    if (was_.empty()) unsetenv("MX_RESOURCE_DIR");
    else setenv("MX_RESOURCE_DIR", was_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  bool ok() const { return ok_; }

 private:
  std::string was_, root_;
  bool ok_ = false;
};

// The plan saved in one run, opened with File > Open in a second one that has the script fonts,
// and plotted in the vector font: the plot's pen-down segments and the text's height on the plot
// (in plotter units).
struct ScriptPlot {
  std::vector<Segment> segs;
  double h = 0;
  double width = 0;  // the text's width on screen, in plotter units
  std::string plot;
};
// Turns the saved plan into one written on a Japanese system: in its font table (section 461: the
// count, the names' and faces' sizes, the ids, a character set a font, the names, the faces) the
// text's font "DejaVu Sans" becomes "Test Sans J" of the Japanese character set (128), a font this
// system lacks. False when the table or the font is not found.
bool MakeFontJapanese(const std::string& path) {
  std::string b = ReadFile(path);
  const std::string from = "DejaVu Sans", to = "Test Sans J";
  auto get = [&](size_t at, int bytes, bool big) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const uint32_t byte = static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
      v |= byte << (8 * (big ? bytes - 1 - i : i));
    }
    return v;
  };
  for (size_t at = 0; at + 18 <= b.size(); ++at) {
    for (const bool big : {true, false}) {
      if (get(at, 2, big) != 461) continue;
      const size_t length = get(at + 2, 4, big), data = at + 6;
      if (length < 12 || data + length > b.size()) continue;
      const size_t n = get(data, 4, big), namesSize = get(data + 4, 4, big), facesSize = get(data + 8, 4, big);
      if (n == 0 || n > 256 || 12 + 3 * n + namesSize + facesSize > length) continue;
      const size_t charsets = data + 12 + 2 * n, names = charsets + n, faces = names + namesSize;
      // The font's row: its name's place among the zero-terminated names.
      size_t row = 0, pos = names;
      bool found = false;
      for (; row < n && pos < faces; ++row) {
        const size_t end = b.find('\0', pos);
        if (end == std::string::npos || end >= faces) break;
        if (b.compare(pos, end - pos, from) == 0) {
          found = true;
          break;
        }
        pos = end + 1;
      }
      if (!found) continue;
      b.replace(pos, from.size(), to);
      for (size_t f = faces, i = 0; i < n && f < faces + facesSize; ++i) {
        const size_t end = b.find('\0', f);
        if (end == std::string::npos) break;
        if (i == row && b.compare(f, end - f, from) == 0) b.replace(f, from.size(), to);
        f = end + 1;
      }
      b[charsets + row] = static_cast<char>(128);
      FILE* out = std::fopen(path.c_str(), "wb");
      if (out == nullptr) return false;
      const bool written = std::fwrite(b.data(), 1, b.size(), out) == b.size();
      return std::fclose(out) == 0 && written;
    }
  }
  return false;
}

class PlotScriptTextProgram : public PlotTextProgram {
 protected:
  ScriptPlot PlotOpenedPlan(const std::string& text, const std::string& font, bool japaneseFont = false);
};
ScriptPlot PlotScriptTextProgram::PlotOpenedPlan(const std::string& text, const std::string& font,
                                                 bool japaneseFont) {
  ScriptPlot out;
  gDoubleByteText = text;
  const e2e::RunResult saved = Run(PlaceDoubleByteTextAndSave);
  EXPECT_TRUE(saved.exited && saved.exitStatus == 0) << saved.Describe();
  EXPECT_EQ(saved.Int("texts"), 1) << saved.Describe();
  EXPECT_TRUE(std::filesystem::exists(saved.home + "/script.mvp")) << saved.Describe();
  if (japaneseFont) {
    EXPECT_TRUE(MakeFontJapanese(saved.home + "/script.mvp")) << saved.Describe();
  }
  ResourcesWithScriptFonts resources;
  EXPECT_TRUE(resources.ok());
  e2e::RunOptions again;
  again.home = saved.home;
  gVectorFont = font;
  const e2e::RunResult r = Run(OpenAndPlotInVectorFont, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("texts"), 1) << r.Describe();
  out.plot = ReadFile(r.Get("script.plt"));
  EXPECT_EQ(out.plot.rfind("IN;", 0), 0u) << r.Describe();
  // Strokes only: no outline polygons, no label.
  EXPECT_EQ(CountOf(out.plot, "PM0;"), 0u) << out.plot;
  EXPECT_EQ(out.plot.find("LB"), std::string::npos) << out.plot;
  out.segs = PenDownSegments(out.plot);
  if (r.Has("size")) out.h = OnPlot(r, std::stod(r.Get("size"))) * kUnitsPerMM;
  if (r.Has("width")) out.width = OnPlot(r, std::stod(r.Get("width"))) * kUnitsPerMM;
  return out;
}

// A plan from a Japanese system opened with File > Open plots its double-byte character from the
// stroke files the chosen vector font names: after the character's two strokes (a bar along the
// baseline and a post a text height tall standing on its middle) come the three of the A, the A's
// feet on the bar's baseline beyond it.
TEST_F(PlotScriptTextProgram, AJapaneseTextOfAnOpenedPlanPlotsItsCharactersStrokesFromTheVectorFont) {
  const ScriptPlot p = PlotOpenedPlan("\x88\x9F" "A", "Test Mincho");
  ASSERT_EQ(p.segs.size(), 5u) << p.plot;
  const Segment& bar = p.segs[0];
  const Segment& post = p.segs[1];
  const double tol = 3.0;
  EXPECT_EQ(bar.y1, bar.y2) << p.plot;
  EXPECT_GT(bar.x2 - bar.x1, 0) << p.plot;
  EXPECT_EQ(post.x1, post.x2) << p.plot;
  EXPECT_NEAR(post.x1, (bar.x1 + bar.x2) / 2.0, tol) << p.plot;
  EXPECT_NEAR(std::max(post.y1, post.y2) - bar.y1, p.h, tol) << p.plot << " height " << p.h;
  EXPECT_NEAR(std::min(post.y1, post.y2), bar.y1, tol) << p.plot;
  // The A follows on the same baseline.
  EXPECT_NEAR(p.segs[2].y1, bar.y1, tol) << p.plot;
  EXPECT_GE(p.segs[2].x1, bar.x2 - tol) << p.plot;
  EXPECT_EQ(p.segs[2].x2, p.segs[3].x1) << p.plot;
}

// A Korean syllable (B0 A1) of an opened plan is composed from the vector font's part tables: a bar
// and a post half a text height long from one origin, and the A where the post's part moved the
// origin, 0.9 of the cell on (1.8 times the bar's length).
TEST_F(PlotScriptTextProgram, AKoreanTextOfAnOpenedPlanPlotsItsSyllableComposedFromItsParts) {
  const ScriptPlot p = PlotOpenedPlan("\xB0\xA1" "A", "Test Batang");
  ASSERT_EQ(p.segs.size(), 5u) << p.plot;
  const Segment& bar = p.segs[0];
  const Segment& post = p.segs[1];
  const double tol = 3.0;
  EXPECT_EQ(bar.y1, bar.y2) << p.plot;
  EXPECT_GT(bar.x2 - bar.x1, 0) << p.plot;
  EXPECT_EQ(post.x1, post.x2) << p.plot;
  EXPECT_NEAR(post.x1, bar.x1, tol) << "one origin: " << p.plot;
  EXPECT_NEAR(std::min(post.y1, post.y2), bar.y1, tol) << p.plot;
  EXPECT_NEAR(std::max(post.y1, post.y2) - bar.y1, p.h / 2.0, tol) << p.plot << " height " << p.h;
  EXPECT_NEAR(p.segs[2].x1 - bar.x1, 1.8 * (bar.x2 - bar.x1), tol) << p.plot;
  EXPECT_NEAR(p.segs[2].y1, bar.y1, tol) << p.plot;
}

// A mixed text of an opened plan in a Japanese vector font whose record id is a font number of the
// Japanese script is drawn through the platform's script runs: the roman A's in the default vector
// font (the Japanese font has no A of its own), the double-byte character from the font's stroke
// files, each run from where the one before it ended: the character's bar starts past the first A,
// and the second A starts one character advance (the bar's length, a text size) after the bar.
TEST_F(PlotScriptTextProgram, AMixedTextPlotsItsRomanRunsInTheDefaultVectorFontAndItsCharacterFromTheStrokeFiles) {
  const ScriptPlot p = PlotOpenedPlan("A\x88\x9F" "A", "Test Gothic");
  ASSERT_EQ(p.segs.size(), 8u) << p.plot;
  const double tol = 3.0;
  // An A: legs from one baseline meeting a text height above it, the bar between them.
  auto expectA = [&](size_t at, const char* which) {
    const Segment& left = p.segs[at];
    const Segment& right = p.segs[at + 1];
    const Segment& bar = p.segs[at + 2];
    EXPECT_EQ(left.x2, right.x1) << which << p.plot;
    EXPECT_EQ(left.y2, right.y1) << which << p.plot;
    EXPECT_NEAR(left.y1, right.y2, 1.0) << which << p.plot;
    EXPECT_NEAR(left.y2 - left.y1, p.h, tol) << which << p.plot << " height " << p.h;
    EXPECT_EQ(bar.y1, bar.y2) << which << p.plot;
    EXPECT_GT(bar.x1, left.x1) << which << p.plot;
    EXPECT_LT(bar.x2, right.x2) << which << p.plot;
  };
  expectA(0, "first A ");
  expectA(5, "second A ");
  const Segment& firstA = p.segs[0];
  const Segment& bar = p.segs[3];
  const Segment& post = p.segs[4];
  const Segment& secondA = p.segs[5];
  // The character: a bar on the A's baseline, a text size long, and a post a text height tall on its
  // middle.
  EXPECT_EQ(bar.y1, bar.y2) << p.plot;
  EXPECT_NEAR(bar.y1, firstA.y1, tol) << p.plot;
  EXPECT_NEAR(bar.x2 - bar.x1, p.h, tol) << p.plot;
  EXPECT_EQ(post.x1, post.x2) << p.plot;
  EXPECT_NEAR(post.x1, (bar.x1 + bar.x2) / 2.0, tol) << p.plot;
  EXPECT_NEAR(std::max(post.y1, post.y2) - bar.y1, p.h, tol) << p.plot;
  // The runs follow each other.
  EXPECT_GE(bar.x1, p.segs[1].x2 - tol) << "the character after the first A: " << p.plot;
  EXPECT_NEAR(secondA.x1 - bar.x1, bar.x2 - bar.x1, tol) << "the second A one character on: " << p.plot;
  EXPECT_NEAR(secondA.y1, firstA.y1, tol) << p.plot;
}

// A plan from a Japanese system whose text "A" and a double-byte character is in a Japanese font
// this system lacks (a substitute of the Japanese character set stands for it), plotted in a Japanese
// vector font: the vector text is as wide as the text on screen, the double-byte character taking
// its share of that width (its width on screen against the A's) and setting the vector size, so the
// character's bar, its post and the A's legs are all that size high or long rather than the text's
// size; the A is stretched over the rest, before the character.
TEST_F(PlotScriptTextProgram, AJapaneseFontsTextPlotsItsDoubleByteCharacterAtItsShareOfTheWidthOnScreen) {
  const ScriptPlot p = PlotOpenedPlan("A\x88\x9F", "Test Mincho", true);
  ASSERT_EQ(p.segs.size(), 5u) << p.plot;
  ASSERT_GT(p.width, 0.0) << p.plot;
  const Segment& left = p.segs[0];
  const Segment& right = p.segs[1];
  const Segment& bar = p.segs[3];
  const Segment& post = p.segs[4];
  const double tol = 3.0, onScreen = 0.2 * kUnitsPerMM;  // 0.2 mm
  EXPECT_EQ(bar.y1, bar.y2) << p.plot;
  EXPECT_EQ(post.x1, post.x2) << p.plot;
  const double vectSize = bar.x2 - bar.x1;
  EXPECT_NEAR(std::max(post.y1, post.y2) - bar.y1, vectSize, tol) << p.plot;
  EXPECT_NEAR(left.y2 - left.y1, vectSize, tol) << "the A at the character's size: " << p.plot;
  EXPECT_NEAR(left.y1, bar.y1, tol) << p.plot;
  // The size is the character's share of the width, not the text's size (the two bytes are two
  // wide characters on this system's screen, wider than the A).
  EXPECT_GT(vectSize, 1.2 * p.h) << p.plot << " text size " << p.h;
  EXPECT_GT(vectSize, 0.5 * p.width) << p.plot << " width " << p.width;
  // The A's cell fills the rest of the width: the character starts past the A and ends where the
  // text ends on screen.
  EXPECT_GE(bar.x1, right.x2 - tol) << p.plot;
  EXPECT_NEAR(bar.x2 - left.x1, p.width, onScreen) << p.plot << " width " << p.width;
}

}  // namespace

}  // namespace plot_text_program_test
