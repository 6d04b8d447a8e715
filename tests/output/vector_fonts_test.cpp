// Vector fonts read from files of a vector font folder made here: the list, the width tables, the
// glyph table put in character order, the strokes drawn (placement, fixed pitch, slant, direction,
// overlay and dots) and measured, and damaged files whose counts and offsets point outside their
// records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/draw_modes.h"
#include "output/plot_text.h"
#include "output/vector_fonts.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/script_text.h"
#include "support/test_output.h"
#include "support/vector_font_files.h"

namespace vector_fonts_test {

namespace {

using vector_font_files::Bytes;
using vector_font_files::GlyphTable;
using vector_font_files::HangulTable;
using vector_font_files::KanjiMetrics;
using vector_font_files::PartTable;
using vector_font_files::RecordFile;
using vector_font_files::ScriptWidths;
using vector_font_files::Widths;
using vector_font_files::Wict;
using vector_font_files::WriteKanjiStrokes;

struct Line {
  double x1, y1, x2, y2;
};
struct Drawn {
  std::vector<Line> lines;
  std::vector<Line> dots;  // x, y, radius
};
Drawn gDrawn;
int16_t RecLine(double x1, double y1, double x2, double y2) {
  gDrawn.lines.push_back({x1, y1, x2, y2});
  return 0;
}
int16_t RecDot(double x, double y, double r) {
  gDrawn.dots.push_back({x, y, r, 0});
  return 0;
}
int16_t NoPolygon(int32_t, tb::Handle, tb::Handle, int16_t) { return 0; }
int16_t NoAttr(double, double, double, double) { return 0; }
int16_t NoLabel(const char*, double, double) { return 0; }

class VectorFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TestOutputPath("vector_fonts");
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    SetVectFontFolder(folder_);
    gDrawn = Drawn{};
    gOpAborted() = 0;
    SetTextStrokeOut({RecLine, RecDot, NoPolygon, NoAttr, NoLabel});
  }
  void TearDown() override {
    ResetTextStrokeOut();
    SetVectFontFolder("");
    ScanVectFonts();
    std::filesystem::remove_all(folder_);
  }
  void Write(const std::string& name, const Bytes& b) { vector_font_files::WriteBytes(folder_ + "/" + name, b); }
  void WriteGood() {
    Write("sans", RecordFile({{"WICT", 512, Wict(512, "Test Sans")},
                              {"BXFN", 512, GlyphTable()},
                              {"CVFW", 512, Widths(1, 90, "")}}));
    Write("mono", RecordFile({{"WICT", 800, Wict(801, "Test Mono")},
                              {"BXFN", 801, GlyphTable()},
                              {"CVFW", 800, Widths(0, 60, "Courier")}}));
  }
  std::string folder_;
};

void ExpectLine(const Line& got, const Line& want, const char* what) {
  EXPECT_NEAR(got.x1, want.x1, 1e-9) << what;
  EXPECT_NEAR(got.y1, want.y1, 1e-9) << what;
  EXPECT_NEAR(got.x2, want.x2, 1e-9) << what;
  EXPECT_NEAR(got.y2, want.y2, 1e-9) << what;
}

TEST_F(VectorFonts, FilesAreListedHighestIdFirstWithTheirNamesScriptsAndWidthTables) {
  WriteGood();
  Write("not a font", Bytes{'h', 'e', 'l', 'l', 'o'});
  Write("other type", RecordFile({{"WICT", 600, Wict(600, "Other")}}, "TEXT"));
  // The program's built-in fonts (when its resources are open) hold the same ids: a file's font
  // comes first and stands for its id.
  EXPECT_GE(ScanVectFonts(), 2);
  ASSERT_EQ(CountVectFonts(), 2);
  char name[256] = {};
  int32_t cursor = 0;
  ASSERT_TRUE(NextVectFontName(&cursor, name));
  EXPECT_STREQ(name, "Test Sans");
  ASSERT_TRUE(NextVectFontName(&cursor, name));
  EXPECT_STREQ(name, "Test Mono");
  EXPECT_FALSE(NextVectFontName(&cursor, name));
  int16_t id = 0;
  EXPECT_TRUE(FindVectFontByName("test mono", &id));
  EXPECT_EQ(id, -800);
  EXPECT_TRUE(VectFontName(-512, name));
  EXPECT_STREQ(name, "Test Sans");
  EXPECT_FALSE(VectFontName(-600, name));
  EXPECT_EQ(GetVectFontScript(-512), 0);
  EXPECT_EQ(GetVectFontScript(-3), -1);
  // A face a width table names takes its font; any other the default-flagged one.
  EXPECT_EQ(FindVectFontForName("Courier", 4), -800);
  EXPECT_EQ(FindVectFontForName("Helvetica", 4), -512);
}

TEST_F(VectorFonts, ALinesArePlacedProportionalFixedPitchSlantedAndTurned) {
  WriteGood();
  ScanVectFonts();
  const double halfPi = std::acos(0.0);
  struct Case {
    const char* what;
    bool proportional;
    double angle, slant, dx;  // dx: the glyph's shift in its cell
  } cases[] = {{"proportional", true, 0.0, halfPi, 0.0}, {"fixed pitch", false, 0.0, halfPi, 15.0},
               {"turned", true, halfPi, halfPi, 0.0}, {"slanted", true, 0.0, halfPi / 2, 0.0}};
  for (const Case& c : cases) {
    gDrawn = Drawn{};
    double x = 100.0, y = 200.0;
    VectDrawText("A", -512, c.proportional, &x, &y, 80.0, 80.0, 5.0, c.angle, c.slant);
    ASSERT_EQ(gDrawn.lines.size(), 3u) << c.what;
    const double k = std::cos(c.slant) / std::sin(c.slant);
    auto at = [&](double u, double v) {
      u += c.dx + v * k;
      return std::pair<double, double>{100.0 + u * std::cos(c.angle) - v * std::sin(c.angle),
                                       200.0 + u * std::sin(c.angle) + v * std::cos(c.angle)};
    };
    const std::pair<double, double> p[] = {at(0, 0), at(25, 80), at(50, 0), at(7, 25), at(42, 25)};
    ExpectLine(gDrawn.lines[0], {p[0].first, p[0].second, p[1].first, p[1].second}, c.what);
    ExpectLine(gDrawn.lines[1], {p[1].first, p[1].second, p[2].first, p[2].second}, c.what);
    ExpectLine(gDrawn.lines[2], {p[3].first, p[3].second, p[4].first, p[4].second}, c.what);
    // The pen ends past the text: the glyph's width (proportional) or the cell, with the spacing.
    const double adv = c.proportional ? 55.0 : 85.0;
    EXPECT_NEAR(x, 100.0 + adv * std::cos(c.angle), 1e-9) << c.what;
    EXPECT_NEAR(y, 200.0 + adv * std::sin(c.angle), 1e-9) << c.what;
  }
}

TEST_F(VectorFonts, WidthsDotsOverlaysAndTheDefaultFontForAnUnknownId) {
  WriteGood();
  ScanVectFonts();
  EXPECT_EQ(VectTextWidth("", -512, true, 80, 80, 5), 0.0);
  EXPECT_DOUBLE_EQ(VectTextWidth("A", -512, false, 80, 80, 5), 80.0);
  EXPECT_DOUBLE_EQ(VectTextWidth("AB", -512, true, 80, 80, 5), 50.0 + 5.0 + 20.0);
  EXPECT_DOUBLE_EQ(VectTextWidth("AB", -512, true, 80, 40, 0), 35.0);  // widths scale with the cell

  // B: a dot of 0.02 x size at its point; C then A: the bar's 254 leaves A at the same origin.
  double x = 0.0, y = 0.0;
  VectDrawText("BCA", -512, true, &x, &y, 80.0, 80.0, 0.0, 0.0, std::acos(0.0));
  ASSERT_EQ(gDrawn.dots.size(), 1u);
  EXPECT_NEAR(gDrawn.dots[0].x1, 10.0, 1e-9);
  EXPECT_NEAR(gDrawn.dots[0].x2, 1.6, 1e-9);
  ASSERT_EQ(gDrawn.lines.size(), 4u);
  ExpectLine(gDrawn.lines[0], {20.0, -1.0, 20.0, 40.0}, "bar after the dot's advance");
  ExpectLine(gDrawn.lines[1], {20.0, 0.0, 45.0, 80.0}, "A over the bar");

  // An unknown id draws with the default font.
  gDrawn = Drawn{};
  x = y = 0.0;
  VectDrawText("A", -4242, true, &x, &y, 80.0, 80.0, 0.0, 0.0, std::acos(0.0));
  EXPECT_EQ(gDrawn.lines.size(), 3u);
  // Drawing stops when output failed.
  gDrawn = Drawn{};
  gOpAborted() = 1;
  VectDrawText("AAA", -512, true, &x, &y, 80.0, 80.0, 0.0, 0.0, std::acos(0.0));
  EXPECT_TRUE(gDrawn.lines.empty());
  gOpAborted() = 0;
}

// The program's two built-in fonts, converted from the Hershey glyphs at build time.
TEST_F(VectorFonts, BuiltInFontsAreListedAndTheirADrawsTheDefaultFontsThreeLines) {
  ASSERT_EQ(ScanVectFonts(), 2) << "the 'GVEC' resources of the program";
  char name[256] = {};
  ASSERT_TRUE(VectFontName(-512, name));
  EXPECT_STREQ(name, "Pagemonde");
  ASSERT_TRUE(VectFontName(-800, name));
  EXPECT_STREQ(name, " binFEX-0");
  EXPECT_EQ(FindVectFontForName("Any Face", 4), -512) << "font 512 stands in by default";
  double x = 0.0, y = 0.0;
  VectDrawText("A", -512, true, &x, &y, 80.0, 80.0, 0.0, 0.0, std::acos(0.0));
  ASSERT_EQ(gDrawn.lines.size(), 3u);
  ExpectLine(gDrawn.lines[0], {0, 0, 25, 80}, "left leg");
  ExpectLine(gDrawn.lines[1], {25, 80, 50, 0}, "right leg");
  ExpectLine(gDrawn.lines[2], {7, 25, 42, 25}, "bar");
  EXPECT_NEAR(x, 50.0, 1e-9);
  // Font 800 draws its own A (120/151 units) within the cell a text size high.
  gDrawn = Drawn{};
  x = y = 0.0;
  VectDrawText("A", -800, true, &x, &y, 10.0, 10.0, 0.0, 0.0, std::acos(0.0));
  ASSERT_FALSE(gDrawn.lines.empty());
  for (const Line& l : gDrawn.lines) {
    EXPECT_GE(std::min(l.y1, l.y2), -0.01);
    EXPECT_LE(std::max(l.y1, l.y2), 10.01);
  }
}

// The font module's resource file named at start-up: its 'GVEC' images alone are read, the
// program's built-in ones (in another open file) are not.
TEST_F(VectorFonts, OnlyTheFontModulesResourceFileGivesBuiltInImages) {
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(folder_, &vol, &dir), tb::noErr);
  tb::Str255 file;
  tb::CopyCStringToPascal("module", file);
  tb::FSSpec spec{};
  tb::FSMakeFSSpec(vol, dir, file, &spec);
  tb::FSpCreateResFile(&spec, tb::FourCC("rsrc"), tb::FourCC("test"), 0);
  ASSERT_EQ(tb::ResError(), tb::noErr);
  const int16_t saved = tb::CurResFile();
  const int16_t ref = tb::HOpenResFile(vol, dir, file, tb::fsRdWrPerm);
  ASSERT_NE(ref, -1);
  tb::UseResFile(ref);
  const Bytes image = RecordFile({{"WICT", 700, Wict(700, "Module Font")}, {"BXFN", 700, GlyphTable()}});
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(image.size()));
  std::memcpy(*h, image.data(), image.size());
  const unsigned char empty[1] = {0};
  tb::AddResource(h, tb::FourCC("GVEC"), 5, empty);
  tb::UpdateResFile(ref);
  tb::UseResFile(saved);

  std::filesystem::remove_all(folder_ + "/fonts");
  SetVectFontFolder(folder_ + "/fonts");  // no folder: resources only
  SetFontModuleResFile(ref);
  EXPECT_EQ(ScanVectFonts(), 1);
  char name[256] = {};
  EXPECT_TRUE(VectFontName(-700, name));
  EXPECT_STREQ(name, "Module Font");
  EXPECT_FALSE(VectFontName(-512, name)) << "the program's own images are in another file";
  double x = 0.0, y = 0.0;
  VectDrawText("A", -700, true, &x, &y, 80.0, 80.0, 0.0, 0.0, std::acos(0.0));
  EXPECT_EQ(gDrawn.lines.size(), 3u) << "the glyphs are read from the module's file too";
  EXPECT_EQ(tb::CurResFile(), saved);
  SetFontModuleResFile(0);
  tb::CloseResFile(ref);
}

// Damaged fonts: each file's fault is contained within its record.
TEST_F(VectorFonts, DamagedGlyphTablesDrawWithinTheirRecords) {
  struct Case {
    const char* what;
    Bytes file;
    size_t linesOfA;
    bool hasGlyphs;
  } cases[] = {
      {"A's offset past the record", RecordFile({{"WICT", 512, Wict(512, "F")}, {"BXFN", 512, GlyphTable(100000)}}), 0,
       true},
      {"A without its end code", RecordFile({{"WICT", 512, Wict(512, "F")}, {"BXFN", 512, GlyphTable(0, false)}}), 3,
       true},
      {"glyph index past the table", RecordFile({{"WICT", 512, Wict(512, "F", 'A')}, {"BXFN", 512, GlyphTable()}}), 0,
       true},
      {"table shorter than its entries",
       RecordFile({{"WICT", 512, Wict(512, "F")}, {"BXFN", 512, [] {
                     Bytes b = GlyphTable();
                     b.resize(600);
                     return b;
                   }()}}),
       0, false},
      {"zero height units", RecordFile({{"WICT", 512, Wict(512, "F")}, {"BXFN", 512, [] {
                                          Bytes b = GlyphTable();
                                          b[1] = 0;
                                          return b;
                                        }()}}),
       0, false},
      {"no glyph table record", RecordFile({{"WICT", 512, Wict(513, "F")}, {"BXFN", 512, GlyphTable()}}), 0, false},
      // The file's font is not listed: the built-in font 512 draws.
      {"character table cut short", RecordFile({{"WICT", 512, Bytes(300, 0)}, {"BXFN", 512, GlyphTable()}}), 3,
       true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    Write("font", c.file);
    ScanVectFonts();
    gDrawn = Drawn{};
    double x = 0.0, y = 0.0;
    VectDrawText("AA", -512, true, &x, &y, 80.0, 80.0, 0.0, 0.0, std::acos(0.0));
    EXPECT_EQ(gDrawn.lines.size(), 2 * c.linesOfA) << c.what;
    EXPECT_EQ(HasVectGlyphs(-512), c.hasGlyphs) << c.what;
    // Without glyphs the text measures in fixed pitch.
    if (!c.hasGlyphs) {
      EXPECT_DOUBLE_EQ(VectTextWidth("AA", -512, true, 80, 30, 2), 2 * (30.0 + 2.0) - 2.0) << c.what;
    }
  }
}

// Double-byte fonts: a Japanese font (script 1) whose 'CVFJ' record names its stroke files, and a
// Korean font (script 3) composing syllables from its part tables.
TEST_F(VectorFonts, JapaneseDoubleByteCharactersComeFromTheStrokeFilesTheFontNames) {
  struct Case {
    const char* what;
    std::string dataFile;
    size_t strokes;  // of the double-byte character
  } cases[] = {{"stroke files of the folder", "jp.dat", 2},
               {"a name leaving the folder is not opened", "../jp.dat", 0},
               {"a missing stroke file", "gone.dat", 0}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    WriteKanjiStrokes(folder_);
    WriteKanjiStrokes(folder_ + "/..");
    Write("jp", RecordFile({{"WICT", 600, Wict(600, "Test Mincho")},
                            {"BXFN", 600, GlyphTable()},
                            {"CVFW", 600, ScriptWidths(1)},
                            {"CVFJ", 600, KanjiMetrics(c.dataFile, "jp.idx")}}));
    ScanVectFonts();
    ASSERT_EQ(GetVectFontScript(-600), 1) << c.what;
    gDrawn = Drawn{};
    double x = 0.0, y = 0.0;
    // 'A', the character 88 9F, 'A': size 80 against the unit 100 scales the strokes by 0.8; the
    // baseline 10 lowers them to the text's base line.
    VectDrawText("A\x88\x9F" "A", -600, true, &x, &y, 80.0, 80.0, 5.0, 0.0, std::acos(0.0));
    ASSERT_EQ(gDrawn.lines.size(), 6 + c.strokes) << c.what;
    if (c.strokes == 2) {
      ExpectLine(gDrawn.lines[3], {55.0, 0.0, 135.0, 0.0}, "first stroke after A and its spacing");
      ExpectLine(gDrawn.lines[4], {95.0, 80.0, 95.0, 0.0}, "second stroke");
    }
    // The character advances by 100 / 100 x 80 either way: the last A starts at 55 + 80.
    ExpectLine(gDrawn.lines[3 + c.strokes], {135.0, 0.0, 160.0, 80.0}, c.what);
    EXPECT_DOUBLE_EQ(VectTextWidth("A\x88\x9F" "A", -600, true, 80.0, 80.0, 5.0), 50.0 + 5.0 + 80.0 + 50.0) << c.what;
    EXPECT_NEAR(x, 190.0, 1e-9) << c.what;
  }
  std::filesystem::remove(folder_ + "/../jp.idx");
  std::filesystem::remove(folder_ + "/../jp.dat");

  // A cell without a glyph and one pointing past the data draw nothing but advance; a lead byte
  // with no trail byte sounds the beep and is skipped.
  gDrawn = Drawn{};
  tb::ResetSysBeepCount();
  double x = 0.0, y = 0.0;
  VectDrawText("\x88\xA0\x88\xA1" "A\x88", -600, true, &x, &y, 80.0, 80.0, 0.0, 0.0, std::acos(0.0));
  ASSERT_EQ(gDrawn.lines.size(), 3u);
  ExpectLine(gDrawn.lines[0], {160.0, 0.0, 185.0, 80.0}, "A after two empty characters");
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
}

TEST_F(VectorFonts, KoreanSyllablesAreComposedFromTheirPartsAtOneOrigin) {
  const Bytes common[] = {Wict(700, "Test Batang"), GlyphTable(), ScriptWidths(3)};
  Write("kr", RecordFile({{"WICT", 700, common[0]},
                          {"BXFN", 700, common[1]},
                          {"CVFW", 700, common[2]},
                          {"BXF1", 700, PartTable()},
                          {"BXF2", 700, PartTable()},
                          {"HTBL", 1, HangulTable()}}));
  ScanVectFonts();
  ASSERT_EQ(GetVectFontScript(-700), 3);
  tb::ResetSysBeepCount();
  double x = 0.0, y = 0.0;
  // Syllable B0 A1: the bar and the post from one origin (scale 80 / 100), then the post's 255 puts
  // the origin at its last point (72, 0), where 'A' starts.
  VectDrawText("\xB0\xA1" "A", -700, true, &x, &y, 80.0, 80.0, 0.0, 0.0, std::acos(0.0));
  ASSERT_EQ(gDrawn.lines.size(), 5u);
  ExpectLine(gDrawn.lines[0], {0.0, 0.0, 40.0, 0.0}, "bar");
  ExpectLine(gDrawn.lines[1], {0.0, 0.0, 0.0, 40.0}, "post from the same origin");
  ExpectLine(gDrawn.lines[2], {72.0, 0.0, 97.0, 80.0}, "A where the post ended");
  // Syllable A1 A2 takes the second table; A1 A3 names a table that does not exist: beep, skipped.
  gDrawn = Drawn{};
  x = y = 0.0;
  VectDrawText("\xA1\xA2\xA1\xA3", -700, true, &x, &y, 80.0, 80.0, 0.0, 0.0, std::acos(0.0));
  ASSERT_EQ(gDrawn.lines.size(), 1u);
  ExpectLine(gDrawn.lines[0], {0.0, 0.0, 40.0, 0.0}, "the bar of table 2");
  EXPECT_EQ(tb::GetSysBeepCount(), 1);

  // Without its part tables a syllable only advances by the text size.
  std::filesystem::remove(folder_ + "/kr");
  Write("kr", RecordFile({{"WICT", 700, common[0]}, {"BXFN", 700, common[1]}, {"CVFW", 700, common[2]}}));
  ScanVectFonts();
  gDrawn = Drawn{};
  x = y = 0.0;
  VectDrawText("\xB0\xA1" "A", -700, true, &x, &y, 80.0, 80.0, 0.0, 0.0, std::acos(0.0));
  ASSERT_EQ(gDrawn.lines.size(), 3u);
  ExpectLine(gDrawn.lines[0], {80.0, 0.0, 105.0, 80.0}, "A one size further");
  EXPECT_DOUBLE_EQ(VectTextWidth("\xB0\xA1" "A", -700, true, 80.0, 80.0, 0.0), 80.0 + 50.0);
}

// The script drawing's runs continue the last call: each run is measured or drawn at the pen with
// the run's font; a run in another script's font number falls back to the default font, and runs of
// script 4 are proportional without spacing.
TEST_F(VectorFonts, ScriptRunsAreMeasuredAndDrawnFromThePenOn) {
  WriteGood();
  ScanVectFonts();
  double x = 10.0, y = 20.0;
  VectDrawText("", -800, false, &x, &y, 80.0, 80.0, 5.0, 0.0, std::acos(0.0));
  VectTextProc("AB", 2, 800, 0);  // fixed pitch of font 800: A centred in its 80 cell
  ASSERT_EQ(gDrawn.lines.size(), 3u);
  ExpectLine(gDrawn.lines[0], {25.0, 20.0, 50.0, 100.0}, "A of the first run");
  EXPECT_DOUBLE_EQ(VectTextRunsWidth(), 2 * 85.0);
  VectTextProc("A", 1, 77, 4);  // another font: the default font, proportional, no spacing
  ASSERT_EQ(gDrawn.lines.size(), 6u);
  ExpectLine(gDrawn.lines[3], {180.0, 20.0, 205.0, 100.0}, "A of the second run");
  EXPECT_DOUBLE_EQ(VectTextRunsWidth(), 170.0 + 50.0);

  EXPECT_EQ(VectTextWidth("", -800, false, 80.0, 80.0, 5.0), 0.0);
  VectTextMeasProc("AB", 2, 800, 0);
  VectTextMeasProc("A", 1, 77, 4);
  EXPECT_DOUBLE_EQ(VectTextRunsWidth(), 170.0 + 50.0);
  EXPECT_EQ(gDrawn.lines.size(), 6u) << "measuring draws nothing";
}

// Fonts whose record ids are font numbers of their script (16384 Japanese, 17408 Korean) are drawn
// through the platform's script runs: the roman runs in the font the platform switched to, which
// names vector font 16384 - 31 x 512 = 512 (and 17408 - 33 x 512 = 512), the default font; the
// script's own run with the font's double-byte characters. The fonts' own glyph tables have no A, so
// every A drawn comes from font 512. The text procedure of the script is put back afterwards.
TEST_F(VectorFonts, FontsOfAScriptsNumbersDrawTheirRomanRunsInTheFontTheirScriptNames) {
  WriteGood();
  WriteKanjiStrokes(folder_);
  Write("jp", RecordFile({{"WICT", 16384, Wict(16384, "Test Gothic", 'A')},
                          {"BXFN", 16384, GlyphTable()},
                          {"CVFW", 16384, ScriptWidths(1)},
                          {"CVFJ", 16384, KanjiMetrics("jp.dat", "jp.idx")}}));
  Write("kr", RecordFile({{"WICT", 17408, Wict(17408, "Test Dotum", 'A')},
                          {"BXFN", 17408, GlyphTable()},
                          {"CVFW", 17408, ScriptWidths(3)},
                          {"BXF1", 17408, PartTable()},
                          {"BXF2", 17408, PartTable()},
                          {"HTBL", 1, HangulTable()}}));
  ScanVectFonts();
  const struct Case {
    const char* what;
    int16_t font;
    const char* text;
    std::vector<Line> lines;
    double end, width;
  } cases[] = {
      // A (55 with its spacing), the character's two strokes scaled by 0.8 and an advance of 80,
      // the A again.
      {"Japanese", -16384, "A\x88\x9F" "A",
       {{0, 0, 25, 80}, {25, 80, 50, 0}, {7, 25, 42, 25}, {55, 0, 135, 0}, {95, 80, 95, 0},
        {135, 0, 160, 80}, {160, 80, 185, 0}, {142, 25, 177, 25}},
       190.0, 185.0},
      // A, then the syllable's bar and post from one origin (scale 0.8), advancing by a text size.
      {"Korean", -17408, "A\xB0\xA1" "A",
       {{0, 0, 25, 80}, {25, 80, 50, 0}, {7, 25, 42, 25}, {55, 0, 95, 0}, {55, 0, 55, 40},
        {135, 0, 160, 80}, {160, 80, 185, 0}, {142, 25, 177, 25}},
       190.0, 185.0},
      // A text ending in its double-byte character has no spacing to take off its width.
      {"Japanese, the character last", -16384, "A\x88\x9F",
       {{0, 0, 25, 80}, {25, 80, 50, 0}, {7, 25, 42, 25}, {55, 0, 135, 0}, {95, 80, 95, 0}},
       135.0, 135.0},
  };
  for (const Case& c : cases) {
    ASSERT_GT(GetVectFontScript(c.font), 0) << c.what;
    gDrawn = Drawn{};
    double x = 0.0, y = 0.0;
    VectDrawText(c.text, c.font, true, &x, &y, 80.0, 80.0, 5.0, 0.0, std::acos(0.0));
    ASSERT_EQ(gDrawn.lines.size(), c.lines.size()) << c.what;
    for (size_t i = 0; i < c.lines.size(); ++i) ExpectLine(gDrawn.lines[i], c.lines[i], c.what);
    EXPECT_NEAR(x, c.end, 1e-9) << c.what;
    EXPECT_NEAR(VectTextWidth(c.text, c.font, true, 80.0, 80.0, 5.0), c.width, 1e-9) << c.what;
    EXPECT_EQ(gDrawn.lines.size(), c.lines.size()) << "measuring draws nothing: " << c.what;
    EXPECT_EQ(tb::GetScriptTextProc(GetVectFontScript(c.font)), tb::StdScriptText) << c.what;
  }
}

}  // namespace

}  // namespace vector_fonts_test
