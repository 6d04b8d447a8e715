#include "output/outline_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/code_pages.h"
#include "base/core_hooks.h"
#include "base/draw_modes.h"
#include "base/glyph_outlines.h"
#include "base/text_measure.h"
#include "output/font_registry.h"
#include "output/plot_text.h"
#include "output/vector_fonts.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/intl.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/gdi_fonts.h"
#include "support/fixture_fonts.h"
#include "support/test_output.h"
#include "support/vector_font_files.h"

namespace outline_text_test {

namespace {

struct Line {
  double x1, y1, x2, y2;
};
struct Polygon {
  std::vector<std::pair<double, double>> points;  // from index 1
  std::vector<int32_t> ends;                      // from index 1
};
struct Recorded {
  std::vector<Line> lines;
  std::vector<Polygon> polygons;
  std::vector<std::string> labels;
  double attrSize = 0.0, attrCharWidth = 0.0;
};
Recorded gRec;

int16_t RecLine(double x1, double y1, double x2, double y2) {
  gRec.lines.push_back({x1, y1, x2, y2});
  return 0;
}
int16_t RecPolygon(int32_t count, tb::Handle points, tb::Handle ends, int16_t) {
  Polygon p;
  const int32_t n = static_cast<int32_t>(tb::GetHandleSize(points) / 16);
  for (int32_t i = 1; i < n; ++i) {
    double xy[2];
    std::memcpy(xy, *points + i * 16, 16);
    p.points.emplace_back(xy[0], xy[1]);
  }
  for (int32_t j = 1; j <= count; ++j) {
    int32_t e = 0;
    std::memcpy(&e, *ends + j * 4, 4);
    p.ends.push_back(e);
  }
  gRec.polygons.push_back(p);
  return 0;
}
int16_t RecAttr(double, double, double size, double charWidth) {
  gRec.attrSize = size;
  gRec.attrCharWidth = charWidth;
  return 0;
}
int16_t RecLabel(const char* text, double, double) {
  gRec.labels.emplace_back(text);
  return 0;
}

int16_t FamilyNamed(const char* name) {
  tb::Str255 p;
  tb::CopyCStringToPascal(name, p);
  int16_t id = 0;
  tb::GetFNum(p, &id);
  return id;
}

class OutlineText : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    InitFonts();
    gRec = Recorded{};
    gOpAborted() = 0;
    SetTextStrokeOut({RecLine, nullptr, RecPolygon, RecAttr, RecLabel});
    sans_ = FamilyNamed("DejaVu Sans");
  }
  void TearDown() override {
    ResetTextStrokeOut();
    ResetGlyphOutlines();
    SetVectFontHooks(VectFontHooks{});
    DisposeFonts();
    gOpAborted() = 0;
    w32::ReleasePortContexts(world_);
    QuickDrawTest::TearDown();
  }
  int16_t sans_ = 0;
};

// A square of side 100 glyph units with a quadratic bulge on its top.
std::vector<int16_t> SquareStream(int16_t bulge) {
  return {kGlyphMove, 0, 0, kGlyphLine, 100, 0, kGlyphLine, 100, 100, kGlyphQuad, 50, bulge, 0, 100, kGlyphClose, kGlyphEnd};
}

TEST(OutlineTextChords, ChordCountsFollowTheCurvesLengthAndTolerance) {
  struct Case {
    double scale, legs, tolerance;
    int32_t chords;
  } cases[] = {
      {0.01, 4.0, 1.0, 1},      // a few glyph units long: one segment
      {1.0, 1e6, 0.001, 32},    // long: at most 32
      {1.0, 100.0, 0.0, 32},    // no tolerance: 32, not a division by zero
      {1.0, 100.0, -1.0, 32},
      {1.0, 16.0, 1.0, 8},      // 2 sqrt(16) + 0.5 truncated
      {1.0, 0.0, 1.0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CurveChordCount(c.scale, c.legs, c.tolerance), c.chords) << c.scale << " " << c.legs << " " << c.tolerance;
  }
}

TEST(GlyphStreamWriter, RecordsStopAtTheEndAndBeforeTheSizeLimit) {
  std::vector<int16_t> stream;
  ASSERT_EQ(SetGlyphStreamTarget(&stream), nullptr);
  GlyphStreamMoveTo(1, 2);
  GlyphStreamQSpline(3, 4, 5, 6);
  GlyphStreamClose();
  GlyphStreamEnd();
  GlyphStreamLineTo(7, 8);  // after the end: not the glyph's
  GlyphStreamEnd();
  EXPECT_EQ(stream, (std::vector<int16_t>{kGlyphMove, 1, 2, kGlyphQuad, 3, 4, 5, 6, kGlyphClose, kGlyphEnd}));

  // An outline that would pass the size limit keeps what fits and its end record.
  std::vector<int16_t> big;
  SetGlyphStreamTarget(&big);
  GlyphStreamMoveTo(0, 0);
  for (int32_t i = 0; i < kMaxGlyphStreamBytes / 6 + 100; ++i) GlyphStreamLineTo(static_cast<int16_t>(i % 1000), 1);
  GlyphStreamEnd();
  EXPECT_EQ(SetGlyphStreamTarget(nullptr), &big);
  EXPECT_LT(static_cast<int64_t>(big.size() * sizeof(int16_t)), kMaxGlyphStreamBytes);
  EXPECT_GT(static_cast<int64_t>(big.size() * sizeof(int16_t)), kMaxGlyphStreamBytes - 8);
  ASSERT_FALSE(big.empty());
  EXPECT_EQ(big.back(), kGlyphEnd);
  EXPECT_EQ((big.size() - 4) % 3, 0u) << "whole records only";

  // With no stream named, the walk's records go nowhere.
  GlyphStreamMoveTo(1, 1);
  GlyphStreamEnd();
  EXPECT_EQ(big.back(), kGlyphEnd);
  EXPECT_EQ(stream.size(), 10u);
}

TEST_F(OutlineText, AStreamIsPlacedScaledTurnedAndLeanedAndItsContoursClosed) {
  GlyphPlacement at;
  at.x = 10.0;
  at.y = 20.0;
  at.size = 2.0;
  at.emUnits = 100;  // 0.02 plot units a glyph unit
  at.angle = std::acos(-1.0) / 2.0;
  at.tolerance = 100.0;  // the straight "curve" stays one chord
  const std::vector<std::vector<double>> cs = InterpretGlyphStream(SquareStream(100), at, false);
  ASSERT_EQ(cs.size(), 1u);
  // Move, two lines, a straight "curve" of one chord and the close back to the start.
  ASSERT_EQ(cs[0].size(), 10u);
  EXPECT_DOUBLE_EQ(cs[0][8], 0.0);
  EXPECT_DOUBLE_EQ(cs[0][9], 0.0);
  ASSERT_EQ(gRec.lines.size(), 4u);
  // Turned by 90 degrees: glyph x runs up, glyph y runs left.
  EXPECT_NEAR(gRec.lines[0].x1, 10.0, 1e-12);
  EXPECT_NEAR(gRec.lines[0].y1, 20.0, 1e-12);
  EXPECT_NEAR(gRec.lines[0].x2, 10.0, 1e-12);
  EXPECT_NEAR(gRec.lines[0].y2, 22.0, 1e-12);
  EXPECT_NEAR(gRec.lines[1].x2, 8.0, 1e-12);

  // Italic: every point leans right by 0.225 of its height; the width factor stretches along x.
  gRec = Recorded{};
  at.angle = 0.0;
  at.italic = true;
  at.widthFactor = 2.0;
  const std::vector<std::vector<double>> lean = InterpretGlyphStream(SquareStream(100), at, true);
  ASSERT_EQ(lean.size(), 1u);
  EXPECT_DOUBLE_EQ(lean[0][4], 100.0 + 22.5);  // (100, 100) recorded after the slant
  EXPECT_TRUE(gRec.lines.empty()) << "no outline drawn when asked not to";

  // A bulging curve is cut into chords; an unknown opcode ends the glyph.
  gRec = Recorded{};
  at = GlyphPlacement{};
  at.emUnits = 1;
  at.tolerance = 0.5;
  std::vector<int16_t> bulge = SquareStream(300);
  InterpretGlyphStream(bulge, at, false);
  EXPECT_GT(gRec.lines.size(), 6u);
  gRec = Recorded{};
  std::vector<int16_t> unknown = {kGlyphMove, 0, 0, kGlyphLine, 10, 0, 77, kGlyphLine, 10, 10, kGlyphEnd};
  const std::vector<std::vector<double>> cut = InterpretGlyphStream(unknown, at, false);
  EXPECT_EQ(gRec.lines.size(), 1u);
  // A stream cut short in a record stops there too (a stream without its end record).
  gRec = Recorded{};
  std::vector<int16_t> shortRec = {kGlyphMove, 0, 0, kGlyphQuad, 5, 5};
  InterpretGlyphStream(shortRec, at, false);
  EXPECT_TRUE(gRec.lines.empty());
  // A contour collapsed to a point is dropped.
  std::vector<int16_t> dot = {kGlyphMove, 5, 5, kGlyphLine, 5, 5, kGlyphClose, kGlyphEnd};
  EXPECT_TRUE(InterpretGlyphStream(dot, at, false).empty());
  (void)cut;
}

TEST_F(OutlineText, TheLetterOGivesOnePolygonWithOneHoleAndIsHatchedWhenPolygonsAreNotFilled) {
  ASSERT_NE(sans_, 0);
  ASSERT_EQ(PlotOutlineText("O", sans_, 0, 'T', 0.0, 0.0, 100.0, 0.0, 1.0, 0.5, 0.0, true, true), 0);
  EXPECT_TRUE(gRec.lines.empty()) << "filled as polygons: no contour lines";
  ASSERT_EQ(gRec.polygons.size(), 1u);
  ASSERT_EQ(gRec.polygons[0].ends.size(), 2u) << "the outer contour and its hole";
  EXPECT_EQ(gRec.polygons[0].ends.back(), static_cast<int32_t>(gRec.polygons[0].points.size()));

  // "Il": two glyphs without holes make two polygons of one contour each.
  gRec = Recorded{};
  ASSERT_EQ(PlotOutlineText("Il", sans_, 0, 'T', 0.0, 0.0, 100.0, 0.0, 1.0, 0.5, 0.0, true, true), 0);
  ASSERT_EQ(gRec.polygons.size(), 2u);
  EXPECT_EQ(gRec.polygons[0].ends.size(), 1u);
  EXPECT_EQ(gRec.polygons[1].ends.size(), 1u);

  // Letters whose holes have a point at the x of one of their own extremes or of another contour's
  // point (the g's counter) keep each hole in its outline, at any size.
  struct Holed {
    const char* text;
    size_t polygons, contours;
  };
  const Holed holed[] = {{"g", 1, 2}, {"ag", 2, 4}, {"B", 1, 3}, {"&", 1, 2}, {"@", 1, 2}, {"8", 1, 3}};
  for (const Holed& h : holed) {
    for (const double size : {100.0, 1000.0}) {
      gRec = Recorded{};
      ASSERT_EQ(PlotOutlineText(h.text, sans_, 0, 'T', 0.0, 0.0, size, 0.0, 1.0, size / 200, 0.0, true, true), 0);
      size_t contours = 0;
      for (const Polygon& p : gRec.polygons) contours += p.ends.size();
      EXPECT_EQ(gRec.polygons.size(), h.polygons) << h.text << " " << size;
      EXPECT_EQ(contours, h.contours) << h.text << " " << size;
    }
  }

  // Hatched instead: the outline, then vertical strokes spaced by 0.8 of the pen width (in plot
  // units), none of them shorter than that spacing.
  gRec = Recorded{};
  const double pen = 2.0;
  ASSERT_EQ(PlotOutlineText("O", sans_, 0, 'T', 0.0, 0.0, 100.0, 0.0, pen, 0.5, 0.0, true, false), 0);
  EXPECT_TRUE(gRec.polygons.empty());
  std::set<long> columns;
  size_t hatch = 0;
  for (const Line& l : gRec.lines) {
    if (l.x1 != l.x2 || std::fabs(l.y2 - l.y1) < 1e-9) continue;
    ++hatch;
    columns.insert(std::lround(l.x1 * 1000));
    EXPECT_GT(std::fabs(l.y2 - l.y1), 0.8 * pen - 1e-9);
  }
  ASSERT_GT(columns.size(), 10u);
  const double step = (*std::next(columns.begin()) - *columns.begin()) / 1000.0;
  EXPECT_NEAR(step, 0.8 * pen, 1e-3);
  EXPECT_GT(hatch, columns.size()) << "the columns through the hole have two strokes";

  // A pen of no width hatches nothing (a spacing of 0 would never advance): only the outline.
  gRec = Recorded{};
  ASSERT_EQ(PlotOutlineText("O", sans_, 0, 'T', 0.0, 0.0, 100.0, 0.0, 0.0, 0.5, 0.0, false, false), 0);
  const size_t outline = gRec.lines.size();
  gRec = Recorded{};
  ASSERT_EQ(PlotOutlineText("O", sans_, 0, 'T', 0.0, 0.0, 100.0, 0.0, 0.0, 0.5, 0.0, true, false), 0);
  EXPECT_GT(outline, 8u);
  EXPECT_EQ(gRec.lines.size(), outline);
}

TEST_F(OutlineText, AFontWithoutOutlinesEndsTheCallAndTheTextIsStretchedToItsWidth) {
  EXPECT_EQ(PlotOutlineText("A", sans_, 0, 'B', 0.0, 0.0, 10.0, 0.0, 1.0, 0.5, 0.0, false, false), 1);
  EXPECT_TRUE(gRec.lines.empty());

  // The same text at twice the total width spans twice as far.
  auto span = [&](double total) {
    gRec = Recorded{};
    EXPECT_EQ(PlotOutlineText("HH", sans_, 0, 'T', 0.0, 0.0, 100.0, 0.0, 1.0, 0.5, total, false, false), 0);
    double lo = 1e9, hi = -1e9;
    for (const Line& l : gRec.lines) {
      lo = std::min({lo, l.x1, l.x2});
      hi = std::max({hi, l.x1, l.x2});
    }
    return std::make_pair(lo, hi);
  };
  const auto [a0, a1] = span(100.0);
  const auto [b0, b1] = span(200.0);
  EXPECT_NEAR(b1 - b0, 2.0 * (a1 - a0), 1e-6);
  EXPECT_LT(a1, 100.0);
}

TEST_F(OutlineText, UnderlineLevelsDependOnBold) {
  // Filled text: the band from the first character to the text's end as its four sides and
  // horizontal hatching; its lower and upper edge lie at the two levels (size 100 = one em).
  auto levels = [&](uint8_t face) {
    gRec = Recorded{};
    EXPECT_EQ(PlotOutlineText("l", sans_, face, 'T', 0.0, 0.0, 100.0, 0.0, 0.5, 0.5, 0.0, true, true), 0);
    double lo = 1e9, hi = -1e9;
    for (const Line& l : gRec.lines) {
      if (l.y1 != l.y2) continue;
      lo = std::min(lo, l.y1);
      hi = std::max(hi, l.y1);
    }
    return std::make_pair(lo, hi);
  };
  const auto [boldLo, boldHi] = levels(kOLFaceBold | kOLFaceUnderline);
  EXPECT_NEAR(boldHi, -7.0, 1e-6);
  EXPECT_NEAR(boldLo, -21.0, 1e-6);
  const auto [lo, hi] = levels(kOLFaceUnderline);
  EXPECT_NEAR(hi, -10.0, 1e-6);
  EXPECT_NEAR(lo, -18.0, 1e-6);
}

// The glyph streams of 'O' and 'A' of DejaVu Sans against the font file as python3-fonttools
// reads it: the same contours, and every on-curve point of the font is a point of the stream.
TEST_F(OutlineText, GlyphStreamsHoldTheFontsContoursAndOnCurvePoints) {
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string script = TestOutputPath("outline_text_points.py");
  const std::string out = TestOutputPath("outline_text_points.txt");
  {
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1]); gs = f.getGlyphSet(); g = f['glyf']\n"
        "cmap = f.getBestCmap()\n"
        "for ch in 'OA':\n"
        "    gl = g[cmap[ord(ch)]]\n"
        "    coords, ends, flags = gl.getCoordinates(g)\n"
        "    on = [(int(x), int(y)) for (x, y), fl in zip(coords, flags) if fl & 1]\n"
        "    print(ch, len(ends), len(on), ' '.join('%d,%d' % p for p in on))\n",
        f);
    std::fclose(f);
  }
  // Debian's interpreter, which python3-fonttools serves.
  const std::string cmd = "/usr/bin/python3 '" + script + "' '" + font + "' > '" + out + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  FILE* in = std::fopen(out.c_str(), "r");
  ASSERT_NE(in, nullptr);
  char buf[8192];
  int16_t rest = 0;
  ASSERT_EQ(FindTTFace("DejaVu Sans", 0, 0, &rest), 7);
  int32_t em = 0;
  SelectTTFont(&em);
  ASSERT_EQ(em, 2048);
  int checked = 0;
  while (std::fgets(buf, sizeof buf, in) != nullptr) {
    char ch = 0;
    int contours = 0, onCount = 0, used = 0;
    ASSERT_EQ(std::sscanf(buf, "%c %d %d %n", &ch, &contours, &onCount, &used), 3) << buf;
    std::vector<int16_t> stream;
    ASSERT_EQ(GetGlyphOutlineStream(static_cast<uint8_t>(ch), &stream), 0);
    std::set<std::pair<int, int>> points;
    int moves = 0;
    for (size_t i = 0; i < stream.size();) {
      const int16_t op = stream[i];
      if (op == kGlyphEnd) break;
      if (op == kGlyphMove || op == kGlyphLine) {
        moves += op == kGlyphMove ? 1 : 0;
        points.insert({stream[i + 1], stream[i + 2]});
        i += 3;
      } else if (op == kGlyphQuad) {
        points.insert({stream[i + 3], stream[i + 4]});
        i += 5;
      } else {
        i += 1;
      }
    }
    EXPECT_EQ(moves, contours) << ch;
    const char* p = buf + used;
    int found = 0, x = 0, y = 0, n = 0;
    while (std::sscanf(p, "%d,%d%n", &x, &y, &n) == 2) {
      EXPECT_TRUE(points.count({x, y}) == 1) << ch << " lacks the on-curve point " << x << "," << y;
      ++found;
      p += n;
    }
    EXPECT_EQ(found, onCount) << ch;
    ++checked;
  }
  std::fclose(in);
  ReleaseTTFont();
  EXPECT_EQ(checked, 2);
}

// What the system's fonts tell of font 16384: DejaVu Serif's face, in the ANSI character set while
// gJapaneseSet is clear, else in the Japanese one (whose characters DejaVu Serif lacks).
bool gJapaneseSet = false;
bool JapaneseFontInfo(int16_t fontId, uint8_t* charset, char* faceName) {
  int16_t set = 0;
  const bool known = GetFontFaceName(fontId, &set, faceName);
  if (charset != nullptr) *charset = static_cast<uint8_t>(known && gJapaneseSet ? 128 : 0);
  return known;
}

// A text in a font of the Japanese script (numbered 16384, of the Japanese character set) whose
// outlines were found is plotted run by run through the platform's script runs: the roman run "HH"
// in the application font's outlines at the share of the text's width that its width at 48 has of
// the runs' sum, then the double-byte run in the font's own (none here: the face has no Japanese
// characters, so it draws nothing and only advances). Plotted whole, the text would have
// drawn nothing at all, or serif H's over the whole width.
TEST_F(OutlineText, ATextOfADoubleByteScriptsFontIsPlottedRunByRunAtTheRunsSharesOfItsWidth) {
  const CoreHooks saved = GetCoreHooks();
  CoreHooks hooks = saved;
  hooks.getFontLogInfo = JapaneseFontInfo;
  SetCoreHooks(hooks);
  constexpr int16_t kJapanese = 16384;
  AddInstalledFont(kJapanese, "Test Serif JP", 128, "DejaVu Serif");
  gJapaneseSet = false;
  ASSERT_EQ(GetFontKind(kJapanese), 'T') << "its outlines are found (and kept)";
  gJapaneseSet = true;
  ASSERT_EQ(FontToScript(kJapanese), 1);
  ASSERT_TRUE(DrawsByScriptRuns(1, kJapanese));

  const double a = TextWidthAt48("HH", 2, tb::applFont), b = TextWidthAt48("\x88\x9F", 2, kJapanese);
  ASSERT_GT(a, 0.0);
  ASSERT_GT(b, 0.0);
  const double total = 100.0, share = total * a / (a + b);
  auto plot = [](const char* text, int16_t font, double width) {
    gRec = Recorded{};
    EXPECT_TRUE(PlotOutlineString(text, 0, 0.0, 0.0, font, 0, 10.0, 0.0, width, 1.0, 0.05, false, false));
    return gRec.lines;
  };
  const std::vector<Line> mixed = plot("HH\x88\x9F", kJapanese, total);
  const std::vector<Line> roman = plot("HH", tb::applFont, share);
  const std::vector<Line> serif = plot("HH", FamilyNamed("DejaVu Serif"), share);
  ASSERT_FALSE(roman.empty());
  ASSERT_NE(serif.size(), roman.size()) << "the serif H differs from the roman run's";
  ASSERT_EQ(mixed.size(), roman.size());
  // Across the line the glyphs are stretched to their run's share whatever the em (the heights
  // follow the text's em).
  double right = 0.0;
  for (size_t i = 0; i < roman.size(); ++i) {
    EXPECT_NEAR(mixed[i].x1, roman[i].x1, 1e-6) << i;
    EXPECT_NEAR(mixed[i].x2, roman[i].x2, 1e-6) << i;
    right = std::max({right, mixed[i].x1, mixed[i].x2});
  }
  EXPECT_LE(right, share + 1e-6);
  EXPECT_LT(share, 0.9 * total) << "the double-byte run kept its share";
  SetCoreHooks(saved);
}

// The same font in the Korean character set.
bool KoreanFontInfo(int16_t fontId, uint8_t* charset, char* faceName) {
  int16_t set = 0;
  const bool known = GetFontFaceName(fontId, &set, faceName);
  if (charset != nullptr) *charset = static_cast<uint8_t>(known ? 129 : 0);
  return known;
}

// A text in a Japanese system font (16384, of the Japanese character set) substituted by a Japanese
// vector font: its double-byte characters take their share of the text's width on screen (the share
// the double-byte bytes' own width has of the two parts' widths), the vector size set so that they
// fill it; its single-byte characters are stretched over the rest, drawn at that size. Text without
// double-byte characters keeps its size and is stretched over the whole width. The character
// 88 9F of the vector font is a bar a text size long on the baseline and a post a text size high on
// its middle; an A has two legs a text size high. The plotter's font counts a double-byte character
// once. The same font taken as one of the Korean set, with a Korean substitute, sizes its syllable so.
TEST_F(OutlineText, AJapaneseOrKoreanTextsVectorSubstituteIsSizedByItsDoubleByteCharactersShareOfTheWidth) {
  struct Restore {
    CoreHooks hooks = GetCoreHooks();
    std::string folder = TestOutputPath("outline_text_vector_fonts");
    ~Restore() {
      SetCoreHooks(hooks);
      SetVectFontFolder("");
      ScanVectFonts();
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  } restore;
  CoreHooks hooks = restore.hooks;
  hooks.getFontLogInfo = JapaneseFontInfo;
  SetCoreHooks(hooks);
  std::filesystem::remove_all(restore.folder);
  std::filesystem::create_directories(restore.folder);
  using namespace vector_font_files;
  ASSERT_TRUE(WriteBytes(restore.folder + "/Test Mincho",
                         RecordFile({{"WICT", 600, Wict(600, "Test Mincho")},
                                     {"BXFN", 600, GlyphTable()},
                                     {"CVFW", 600, ScriptWidths(1)},
                                     {"CVFJ", 600, KanjiMetrics("jp.dat", "jp.idx")}})));
  WriteKanjiStrokes(restore.folder);
  SetVectFontFolder(restore.folder);
  ScanVectFonts();
  ASSERT_TRUE(HasVectGlyphs(-600));
  constexpr int16_t kJapanese = 16384;
  gJapaneseSet = true;
  AddInstalledFont(kJapanese, "Test Serif JP", 128, "DejaVu Serif");
  ASSERT_EQ(FontToScript(kJapanese), 1);
  SetFontSubst(kJapanese, kSubstVectorFont, -600, 5.0, false);

  const double upright = std::acos(-1.0) / 2.0, size = 10.0;
  auto width = [&](const char* text) { return MeasureTextWidth(kJapanese, 0, upright, size, text); };
  const struct Case {
    const char* what;
    const char* text;
    const char* singles;  // its single-byte characters (A's only)
    const char* doubles;  // the bytes of its double-byte characters
  } cases[] = {
      {"only a double-byte character", "\x88\x9F", "", "\x88\x9F"},
      {"an A, then the character", "A\x88\x9F", "A", "\x88\x9F"},
      {"the character between two A's", "A\x88\x9F" "A", "AA", "\x88\x9F"},
      {"only single-byte characters", "AAA", "AAA", ""},
  };
  for (const Case& c : cases) {
    const double w = width(c.text);
    ASSERT_GT(w, 0.0) << c.what;
    double singleShare = w, vectSize = size;
    if (c.doubles[0] != 0) {
      const double w1 = c.singles[0] != 0 ? width(c.singles) : 0.0, w2 = width(c.doubles);
      ASSERT_GT(w2, 0.0) << c.what;
      singleShare = w1 / (w1 + w2) * w;
      vectSize = w2 / (w1 + w2) * w;  // the character's advance is a text size
    }
    const double perSingle = c.singles[0] != 0 ? singleShare / static_cast<double>(std::strlen(c.singles)) : 0.0;
    gRec = Recorded{};
    PlotText(c.text, 0, 0.0, 0.0, kJapanese, 0, true, size, 0.0, 0.0, 0.0, upright, 1.0, 0.5);
    // Walk the text: each A's legs start at the pen, each character's bar too.
    size_t at = 0;
    double pen = 0.0;
    for (const char* p = c.text; *p != 0; ++p) {
      if (*p == 'A') {
        ASSERT_LE(at + 3, gRec.lines.size()) << c.what;
        const Line& leg = gRec.lines[at];
        EXPECT_NEAR(leg.x1, pen, 1e-6) << c.what << " A at " << (p - c.text);
        EXPECT_NEAR(leg.y1, 0.0, 1e-6) << c.what;
        EXPECT_NEAR(leg.y2 - leg.y1, vectSize, 1e-6) << c.what << ": the A's height";
        at += 3;
        pen += perSingle;
      } else {
        ASSERT_LE(at + 2, gRec.lines.size()) << c.what;
        const Line& bar = gRec.lines[at];
        const Line& post = gRec.lines[at + 1];
        EXPECT_NEAR(bar.x1, pen, 1e-6) << c.what << ": the character's place";
        EXPECT_NEAR(bar.x2 - bar.x1, vectSize, 1e-6) << c.what << ": the character's width";
        EXPECT_NEAR(std::fabs(post.y2 - post.y1), vectSize, 1e-6) << c.what << ": the character's height";
        at += 2;
        pen += vectSize;
        ++p;
      }
    }
    EXPECT_EQ(at, gRec.lines.size()) << c.what;
    EXPECT_NEAR(pen, w, 1e-6) << c.what << ": the text takes its width on screen";
  }
  // With a double-byte character the sizes differ from the stretch of the whole text.
  EXPECT_GT(std::fabs(width("\x88\x9F") - size), 0.5) << "the case of only the character would show no change";

  // A vector font whose double-byte characters have no advance cannot give them a width: the text
  // keeps its size (no endless or missing strokes) and its A's still fill their share.
  Bytes noAdvance = KanjiMetrics("jp.dat", "jp.idx");
  noAdvance[0] = 0;
  ASSERT_TRUE(WriteBytes(restore.folder + "/Test Flat", RecordFile({{"WICT", 601, Wict(601, "Test Flat")},
                                                                   {"BXFN", 601, GlyphTable()},
                                                                   {"CVFW", 601, ScriptWidths(1)},
                                                                   {"CVFJ", 601, noAdvance}})));
  ScanVectFonts();
  ASSERT_TRUE(HasVectGlyphs(-601));
  ASSERT_EQ(VectTextWidth("\x88\x9F", -601, true, size, size, 0.0), 0.0);
  SetFontSubst(kJapanese, kSubstVectorFont, -601, 5.0, false);
  gRec = Recorded{};
  PlotText("A\x88\x9F", 0, 0.0, 0.0, kJapanese, 0, true, size, 0.0, 0.0, 0.0, upright, 1.0, 0.5);
  ASSERT_EQ(gRec.lines.size(), 5u);
  for (const Line& l : gRec.lines) {
    EXPECT_TRUE(std::isfinite(l.x1) && std::isfinite(l.y1) && std::isfinite(l.x2) && std::isfinite(l.y2));
  }
  EXPECT_NEAR(gRec.lines[0].y2 - gRec.lines[0].y1, size, 1e-6) << "the A at the text's size";
  const double w = width("A\x88\x9F"), w1 = width("A"), w2 = width("\x88\x9F");
  EXPECT_NEAR(gRec.lines[3].x1, w1 / (w1 + w2) * w, 1e-6) << "the character after the A's share";

  // The plotter's font: three characters, the double-byte one counted once.
  SetFontSubst(kJapanese, kSubstPlotterFont, kDefaultFontId, 5.0, false);
  gRec = Recorded{};
  PlotText("A\x88\x9F" "A", 0, 0.0, 0.0, kJapanese, 0, true, size, 0.0, 0.0, 0.0, upright, 1.0, 0.5);
  ASSERT_EQ(gRec.labels.size(), 1u);
  EXPECT_NEAR(gRec.attrCharWidth, width("A\x88\x9F" "A") / 3.0, 1e-9);

  // The font in the Korean set with a Korean substitute: the syllable B0 A1 (a bar half the size
  // long, advancing by the size) after the A takes the syllable's share and sets the size.
  hooks.getFontLogInfo = KoreanFontInfo;
  SetCoreHooks(hooks);
  ASSERT_EQ(FontToScript(kJapanese), 3);
  ASSERT_TRUE(WriteBytes(restore.folder + "/Test Batang",
                         RecordFile({{"WICT", 700, Wict(700, "Test Batang")},
                                     {"BXFN", 700, GlyphTable()},
                                     {"CVFW", 700, ScriptWidths(3)},
                                     {"BXF1", 700, PartTable()},
                                     {"BXF2", 700, PartTable()},
                                     {"HTBL", 1, HangulTable()}})));
  ScanVectFonts();
  SetFontSubst(kJapanese, kSubstVectorFont, -700, 5.0, false);
  gRec = Recorded{};
  PlotText("A\xB0\xA1", 0, 0.0, 0.0, kJapanese, 0, true, size, 0.0, 0.0, 0.0, upright, 1.0, 0.5);
  ASSERT_EQ(gRec.lines.size(), 5u);
  const double kw = width("A\xB0\xA1"), k1 = width("A"), k2 = width("\xB0\xA1");
  const double syllable = k2 / (k1 + k2) * kw;
  EXPECT_NEAR(gRec.lines[0].y2 - gRec.lines[0].y1, syllable, 1e-6) << "the A at the syllable's size";
  EXPECT_NEAR(gRec.lines[3].x1, k1 / (k1 + k2) * kw, 1e-6) << "the syllable after the A's share";
  EXPECT_NEAR(gRec.lines[3].x2 - gRec.lines[3].x1, syllable / 2.0, 1e-6) << "the syllable's bar";
}

TEST_F(OutlineText, PlotTextChoosesOutlinesOrThePlotterFontAndFillsByThreshold) {
  ASSERT_NE(sans_, 0);
  // Outline text with threshold 5: 5 pen widths high or lower is drawn as contour lines, taller
  // text filled (as polygons where the driver fills them).
  SetFontSubst(sans_, kSubstOutlineText, kDefaultFontId, 5.0, false);
  SetVectFontHooks(VectFontHooks{});
  struct Case {
    double size, pen;
    bool filled;
  } cases[] = {{5.0, 1.0, false}, {4.0, 1.0, false}, {5.1, 1.0, true}, {50.0, 1.0, true}};
  for (const Case& c : cases) {
    gRec = Recorded{};
    PlotText("O", 0, 0.0, 0.0, sans_, 0, true, c.size, 0.0, 0.0, 0.0, std::acos(-1.0) / 2.0, 1.0, c.pen);
    // The test's driver fills nothing: filled text is hatched, so it has vertical strokes inside.
    size_t vertical = 0;
    for (const Line& l : gRec.lines) vertical += l.x1 == l.x2 && l.y1 != l.y2 ? 1 : 0;
    EXPECT_FALSE(gRec.lines.empty()) << c.size;
    EXPECT_EQ(vertical > 2, c.filled) << c.size << " / " << c.pen;
  }
  // The plotter's font: a label of the text, its character width the text's width over its count.
  SetFontSubst(sans_, kSubstPlotterFont, kDefaultFontId, 5.0, false);
  gRec = Recorded{};
  PlotText("Hall", 0, 0.0, 0.0, sans_, 0, true, 10.0, 0.0, 0.0, 0.0, std::acos(-1.0) / 2.0, 1.0, 0.5);
  ASSERT_EQ(gRec.labels.size(), 1u);
  EXPECT_EQ(gRec.labels[0], "Hall");
  EXPECT_DOUBLE_EQ(gRec.attrSize, 10.0);
  EXPECT_GT(gRec.attrCharWidth, 0.0);
  EXPECT_TRUE(gRec.lines.empty());
}


// Text traced from its pixels: an "I" 10 units high drawn with a 0.05 pen fills the rows of its
// stem, its strokes lie within the text's cap height above the baseline and within the run's width,
// the run's width stretches it, the angle turns it, and a pen width of 0 traces nothing.
TEST_F(OutlineText, RasterTextTracesThePixelsWithinTheTextsBoxAtTheRunsWidth) {
  ASSERT_NE(sans_, 0);
  struct Extent {
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  };
  auto extent = [] {
    Extent e;
    for (const Line& l : gRec.lines) {
      e.minX = std::min({e.minX, l.x1, l.x2});
      e.maxX = std::max({e.maxX, l.x1, l.x2});
      e.minY = std::min({e.minY, l.y1, l.y2});
      e.maxY = std::max({e.maxY, l.y1, l.y2});
    }
    return e;
  };
  constexpr double kSize = 10.0, kPen = 0.05;
  PlotRasterText(sans_, 0, "I", 0.0, 0.0, 0.0, kSize, 4.0, kPen, false);
  ASSERT_FALSE(gRec.lines.empty());
  const Extent upright = extent();
  // The ink of the capital reaches the text's size above the baseline, within a pixel.
  const double pixel = kSize / MeasureCapHeight(sans_, 127);
  EXPECT_NEAR(upright.maxY, kSize, pixel + 1e-9);
  EXPECT_NEAR(upright.minY, 0.0, pixel);
  EXPECT_GE(upright.minX, 0.0);
  EXPECT_LE(upright.maxX, 4.0);
  for (const Line& l : gRec.lines) EXPECT_EQ(l.y1, l.y2) << "rows become horizontal strokes";
  // Strokes fill each pixel row: at least pixel / (0.8 pen) rows of strokes over the stem.
  std::set<double> rows;
  for (const Line& l : gRec.lines) rows.insert(l.y1);
  EXPECT_GE(static_cast<double>(rows.size()), kSize / (0.8 * kPen) * 0.9);

  // Twice the run's width: twice as wide, as high.
  gRec = Recorded{};
  PlotRasterText(sans_, 0, "I", 0.0, 0.0, 0.0, kSize, 8.0, kPen, false);
  const Extent wide = extent();
  EXPECT_NEAR(wide.maxX - wide.minX, 2.0 * (upright.maxX - upright.minX), 1e-9);
  EXPECT_DOUBLE_EQ(wide.maxY, upright.maxY);

  // A quarter turn: the strokes stand upright, to the left of the pen position.
  gRec = Recorded{};
  PlotRasterText(sans_, 0, "I", 0.0, 0.0, std::acos(-1.0) / 2.0, kSize, 4.0, kPen, false);
  ASSERT_FALSE(gRec.lines.empty());
  for (const Line& l : gRec.lines) EXPECT_NEAR(l.x1, l.x2, 1e-9);
  const Extent turned = extent();
  EXPECT_NEAR(turned.minX, -upright.maxY, 1e-9);

  // No pen width, no strokes; an empty text neither.
  for (const double pen : {0.0, -1.0, std::nan("")}) {
    gRec = Recorded{};
    PlotRasterText(sans_, 0, "I", 0.0, 0.0, 0.0, kSize, 4.0, pen, false);
    EXPECT_TRUE(gRec.lines.empty()) << pen;
  }
  gRec = Recorded{};
  PlotRasterText(sans_, 0, "", 0.0, 0.0, 0.0, kSize, 4.0, kPen, false);
  EXPECT_TRUE(gRec.lines.empty());
}

// A bitmap font that has a strike of 12 pixels only (its 'I' eight pixels high) is traced from that
// strike at any plot size: its eight rows of ink become eight levels of strokes (one a row when a
// pixel is 1.1 times 0.8 pen widths high, three when it is 2.5 times that), the top at the text's
// size. It is a font without outlines ('B'), real at 12 alone.
TEST_F(OutlineText, ABitmapFontOfOneSizeIsTracedAtThatSizeWhateverThePlotScale) {
  const std::string folder = TestOutputPath("outline_text_bitmap_font");
  std::filesystem::remove_all(folder);
  WriteBitmapFontFile(folder, "MX Fixture Bitmap", 12, 8);
  EXPECT_EQ(tb::AddFontFolderFamilies(folder.c_str()), 1);
  const int16_t font = FamilyNamed("MX Fixture Bitmap");
  ASSERT_NE(font, 0);
  for (int16_t size : {1, 11, 13, 24, 48, 127}) EXPECT_FALSE(tb::RealFont(font, size)) << size;
  EXPECT_TRUE(tb::RealFont(font, 12));
  int16_t rest = 0;
  EXPECT_EQ(FindTTFont(font, kTTStyleBold, &rest), 0) << "no other family's outlines stand in";
  EXPECT_EQ(rest, kTTStyleBold);
  AddInstalledFont(font, "MX Fixture Bitmap", 0, "MX Fixture Bitmap");
  EXPECT_EQ(GetFontKind(font), 'B');
  EXPECT_EQ(MeasureCapHeight(font, 12), 8);
  EXPECT_EQ(GetCapHeight(font), 32) << "at 48 the strike drawn four times as large";

  for (const double size : {0.5, 10.0, 2500.0}) {
    const double pixel = size / 8.0;
    for (const auto& [ratio, perRow] : {std::pair{1.1, 1u}, std::pair{2.5, 3u}}) {
      gRec = Recorded{};
      PlotRasterText(font, 0, "I", 0.0, 0.0, 0.0, size, 6.0 * pixel, pixel / (0.8 * ratio), false);
      ASSERT_FALSE(gRec.lines.empty()) << size;
      std::set<double> levels;
      double top = -1e300, bottom = 1e300;
      for (const Line& l : gRec.lines) {
        levels.insert(l.y1);
        top = std::max(top, l.y1);
        bottom = std::min(bottom, l.y1);
      }
      EXPECT_EQ(levels.size(), 8u * perRow) << size << " " << ratio;
      EXPECT_NEAR(top, size, 1e-9 * size) << "the stem's top row at the text's size";
      EXPECT_GT(bottom, 0.0) << "its bottom row above the baseline";
      for (const Line& l : gRec.lines) {
        EXPECT_NEAR(l.x1, 3.0 * pixel, 1e-9 * size) << "the stem's two pixels from the third";
      }
    }
  }
  std::filesystem::remove_all(folder);
}

// Smoothing lengthens the strokes along the diagonals of a slanted letter and leaves the upright
// stem of an "I" as it was; the smoothed strokes stay within a pixel of the letter's box.
TEST_F(OutlineText, SmoothedRasterTextFollowsDiagonalsOnly) {
  ASSERT_NE(sans_, 0);
  auto total = [] {
    double sum = 0.0;
    for (const Line& l : gRec.lines) sum += std::fabs(l.x2 - l.x1);
    return sum;
  };
  const struct {
    const char* text;
    bool diagonal;
  } cases[] = {{"I", false}, {"V", true}, {"/", true}};
  for (const auto& c : cases) {
    gRec = Recorded{};
    PlotRasterText(sans_, 0, c.text, 0.0, 0.0, 0.0, 10.0, 8.0, 0.02, false);
    const double plain = total();
    const size_t plainCount = gRec.lines.size();
    double lo = 1e300, hi = -1e300;
    for (const Line& l : gRec.lines) lo = std::min({lo, l.x1, l.x2}), hi = std::max({hi, l.x1, l.x2});
    gRec = Recorded{};
    PlotRasterText(sans_, 0, c.text, 0.0, 0.0, 0.0, 10.0, 8.0, 0.02, true);
    EXPECT_EQ(gRec.lines.size(), plainCount) << c.text;
    if (c.diagonal) {
      EXPECT_GT(total(), plain * 1.01) << c.text;
    } else {
      EXPECT_DOUBLE_EQ(total(), plain) << c.text;
    }
    // A pixel of the traced image is about 0.1 units here; strokes reach out by less than one.
    constexpr double kReach = 0.2;
    for (const Line& l : gRec.lines) {
      EXPECT_GE(std::min(l.x1, l.x2), lo - kReach) << c.text;
      EXPECT_LE(std::max(l.x1, l.x2), hi + kReach) << c.text;
    }
  }
}

// Outline text of a font of the Japanese or the Korean set whose face has those characters (a font
// made here, in a font folder added to the installed faces): the roman run "HH" is plotted in the
// application font's outlines at its share of the width, the double-byte character in the face's
// own outline (Shift-JIS 82 A0, the hiragana a: two boxes; Korean B0 A1, the syllable ga: three),
// stretched over the rest of the width. A double-byte character the face lacks draws nothing.
TEST_F(OutlineText, DoubleByteCharactersOfAJapaneseOrKoreanFontArePlottedFromTheFacesOutlines) {
  const std::string folder = TestOutputPath("outline_text_double_byte_font");
  std::filesystem::remove_all(folder);
  ASSERT_FALSE(WriteDoubleByteFontFile(folder, "MX Fixture Gothic").empty());
  ASSERT_EQ(w32::AddFontFaceFolder(folder.c_str()), 1);
  int16_t rest = 0;
  EXPECT_EQ(FindTTFace("MX Fixture Gothic", 128, 0, &rest), 7) << "listed in the Japanese set";
  EXPECT_EQ(FindTTFace("MX Fixture Gothic", 129, 0, &rest), 7) << "and in the Korean one";

  const struct {
    int16_t font;
    uint8_t charset;
    const char* character;
    std::vector<std::pair<double, double>> boxes;  // in glyph units of the advance 1000
  } cases[] = {
      {16384, 128, "\x82\xA0", {{100, 400}, {600, 900}}},
      {17408, 129, "\xB0\xA1", {{100, 300}, {400, 600}, {700, 900}}},
  };
  for (const auto& c : cases) {
    AddInstalledFont(c.font, "MX Fixture Gothic", c.charset, "MX Fixture Gothic");
    ASSERT_EQ(GetFontKind(c.font), 'T') << c.font;
    const int16_t script = FontToScript(c.font);
    ASSERT_TRUE(DrawsByScriptRuns(script, c.font)) << c.font;
    const double a = TextWidthAt48("HH", 2, tb::applFont), b = TextWidthAt48(c.character, 2, c.font);
    ASSERT_GT(a + b, 0.0);
    const double total = 100.0, share = total * a / (a + b);
    gRec = Recorded{};
    ASSERT_TRUE(PlotOutlineString("HH", 0, 0.0, 0.0, tb::applFont, 0, 10.0, 0.0, share, 1.0, 0.05, false, false));
    const std::vector<Line> roman = gRec.lines;
    ASSERT_FALSE(roman.empty());
    gRec = Recorded{};
    const std::string text = std::string("HH") + c.character;
    ASSERT_TRUE(PlotOutlineString(text.c_str(), 0, 0.0, 0.0, c.font, 0, 10.0, 0.0, total, 1.0, 0.05, false, false));
    const std::vector<Line>& mixed = gRec.lines;
    ASSERT_EQ(mixed.size(), roman.size() + 4 * c.boxes.size()) << c.font << ": four sides a box";
    // The boxes' sides stand where the glyph's are, stretched from the roman run's end to the
    // text's: the glyph's 1000 units over total - share.
    std::set<long> sides;
    for (size_t i = roman.size(); i < mixed.size(); ++i) {
      const Line& l = mixed[i];
      if (std::fabs(l.x1 - l.x2) < 1e-6) sides.insert(std::lround((l.x1 - share) / (total - share) * 1000.0));
      EXPECT_GE(std::min(l.y1, l.y2), -1e-6) << "on the baseline";
    }
    std::set<long> want;
    for (const auto& [from, to] : c.boxes) {
      want.insert(std::lround(from));
      want.insert(std::lround(to));
    }
    EXPECT_EQ(sides, want) << c.font;

    // A character of the set that the face lacks (Shift-JIS 88 9F, Korean B1 A1) draws nothing.
    gRec = Recorded{};
    const std::string lacking = std::string("HH") + (c.charset == 128 ? "\x88\x9F" : "\xB1\xA1");
    PlotOutlineString(lacking.c_str(), 0, 0.0, 0.0, c.font, 0, 10.0, 0.0, total, 1.0, 0.05, false, false);
    const double shareLacking = total * a / (a + TextWidthAt48(lacking.c_str() + 2, 2, c.font));
    for (const Line& l : gRec.lines) EXPECT_LE(std::max(l.x1, l.x2), shareLacking + 1e-6) << c.font;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

}  // namespace outline_text_test
