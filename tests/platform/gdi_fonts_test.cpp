/*
 * Checks font enumeration, glyph outlines, metrics and face matching through a device context made
 * for a port that is never drawn on. Select puts one font at a time into the context, and Outline
 * and the metric calls then read whatever font is selected there. Enumeration tests hand a Seen
 * record to the Collect callback, which tallies what it is shown and decides whether to go on.
 * CheckNative parses the bytes that Outline returns and reports how many contours, lines and
 * curves they hold.
 */
#include "platform/win32/gdi_fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/gdi_dc.h"

namespace gdi_fonts_test {

namespace {

tb::CGrafPort gPort{};  // enumeration and outlines never draw, so any port will do

class GdiFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(w32::CountInstalledFaces(), 0) << "no TrueType faces in the font folders";
    dc_ = w32::GetPortContext(&gPort, 0);
  }
  void TearDown() override {
    // The stock font goes in first, because a font that is still selected into a context cannot be
    // deleted.
    if (font_ != nullptr) {
      w32::SelectObject(dc_, w32::GetStockObject(w32::SYSTEM_FONT));
      EXPECT_TRUE(w32::DeleteObject(font_));
    }
    w32::ReleasePortContexts(&gPort);
  }
  // Replaces the fixture's font with a new one and leaves it selected. A negative height asks for
  // that em height rather than a cell height, so -2048 means 2048 pixels to the em.
  void Select(const char* face, int32_t height, int32_t weight = w32::FW_NORMAL, uint8_t italic = 0) {
    w32::LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    // The copy stops one byte short of the field and the struct starts zeroed, so a long name is
    // cut but still terminated.
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    // A test may call Select several times; the earlier font is deselected and deleted here so
    // that it does not leak.
    if (font_ != nullptr) {
      w32::SelectObject(dc_, w32::GetStockObject(w32::SYSTEM_FONT));
      w32::DeleteObject(font_);
    }
    font_ = w32::CreateFontIndirectA(&lf);
    ASSERT_NE(w32::SelectObject(dc_, font_), nullptr);
  }
  // Calls GetGlyphOutlineA twice: with no buffer to learn the size, then with a buffer of exactly
  // that size. A blank glyph such as the space has size 0, so the second call is skipped and an
  // empty vector comes back.
  std::vector<uint8_t> Outline(uint8_t ch) {
    const w32::DWORD n = w32::GetGlyphOutlineA(dc_, ch, w32::GGO_NATIVE, nullptr, 0, nullptr, nullptr);
    EXPECT_NE(n, w32::GDI_ERROR);
    std::vector<uint8_t> buf(n);
    if (n > 0) {
      EXPECT_EQ(w32::GetGlyphOutlineA(dc_, ch, w32::GGO_NATIVE, nullptr, n, buf.data(), nullptr), n);
    }
    return buf;
  }

  w32::HDC dc_ = nullptr;
  w32::HFONT font_ = nullptr;
};

// Tally filled in by Collect. The sets drop repeats, so calls can exceed the number of faces;
// stopAfter 0 means the enumeration is never cut short.
struct Seen {
  std::set<std::string> faces;
  std::set<int> charsets;
  int calls = 0;
  int stopAfter = 0;
};

// The LPARAM carries the address of the caller's Seen, which must outlive the enumeration.
// Returning 0 ends it: with stopAfter 2 the first call returns 1 and the second returns 0.
int Collect(const w32::LOGFONTA* lf, const w32::NEWTEXTMETRICA* tm, w32::DWORD type, w32::LPARAM lp) {
  auto* s = reinterpret_cast<Seen*>(lp);
  EXPECT_EQ(type & w32::TRUETYPE_FONTTYPE, w32::TRUETYPE_FONTTYPE);
  EXPECT_GT(tm->ntmSizeEM, 0u);
  s->faces.insert(lf->lfFaceName);
  s->charsets.insert(lf->lfCharSet);
  ++s->calls;
  return s->stopAfter != 0 && s->calls >= s->stopAfter ? 0 : 1;
}

TEST_F(GdiFontsTest, EnumerationByFamilyCharsetAndStop) {
  Seen seen;
  w32::LOGFONTA lf{};
  lf.lfCharSet = w32::DEFAULT_CHARSET;
  std::strcpy(lf.lfFaceName, "dejavu sans");
  // The name is given in lower case but must still match, and the face is reported under its own
  // spelling. The result is the callback's last return value, here 1.
  EXPECT_EQ(w32::EnumFontFamiliesExA(dc_, &lf, Collect, reinterpret_cast<w32::LPARAM>(&seen), 0), 1);
  EXPECT_EQ(seen.faces, std::set<std::string>{"DejaVu Sans"});
  EXPECT_TRUE(seen.charsets.count(w32::ANSI_CHARSET));
  EXPECT_TRUE(seen.charsets.count(w32::RUSSIAN_CHARSET));

  Seen greek;
  lf.lfCharSet = w32::GREEK_CHARSET;
  w32::EnumFontFamiliesExA(dc_, &lf, Collect, reinterpret_cast<w32::LPARAM>(&greek), 0);
  // Naming one charset must restrict the reports to it, whereas DEFAULT_CHARSET above lets several
  // through.
  EXPECT_EQ(greek.charsets, std::set<int>{w32::GREEK_CHARSET});

  // The Windows family names are there, served by the families made to match them.
  Seen arial;
  EXPECT_EQ(w32::EnumFontsA(dc_, "Arial", Collect, reinterpret_cast<w32::LPARAM>(&arial)), 1);
  EXPECT_GE(arial.calls, 2);  // regular and bold at least

  Seen none;
  // With nothing to report the callback never runs, yet the result is still 1, so the return value
  // alone does not tell a missing face from a found one.
  EXPECT_EQ(w32::EnumFontsA(dc_, "No Such Face", Collect, reinterpret_cast<w32::LPARAM>(&none)), 1);
  EXPECT_EQ(none.calls, 0);

  Seen stop;
  stop.stopAfter = 2;
  // A null name enumerates across the families; the 0 shows that the callback's stop was passed
  // back.
  EXPECT_EQ(w32::EnumFontsA(dc_, nullptr, Collect, reinterpret_cast<w32::LPARAM>(&stop)), 0);
  EXPECT_EQ(stop.calls, 2);
}

// Walks a native outline buffer and checks every count against the bytes.
void CheckNative(const std::vector<uint8_t>& buf, int* contours, int* lines, int* splines) {
  // Each contour is a header followed by curve records, and h.cb counts the header and its records
  // together. The ASSERT macros return from this function only, so a caller carries on after a
  // failure with the counts reached so far.
  size_t pos = 0;
  *contours = *lines = *splines = 0;
  while (pos < buf.size()) {
    w32::TTPOLYGONHEADER h;
    ASSERT_LE(pos + sizeof h, buf.size());
    std::memcpy(&h, buf.data() + pos, sizeof h);
    ASSERT_EQ(h.dwType, w32::TT_POLYGON_TYPE);
    ASSERT_GE(h.cb, sizeof h);
    ASSERT_LE(pos + h.cb, buf.size());
    ++*contours;
    size_t at = pos + sizeof h;
    while (at < pos + h.cb) {
      w32::WORD type, count;
      std::memcpy(&type, buf.data() + at, 2);
      std::memcpy(&count, buf.data() + at + 2, 2);
      ASSERT_GT(count, 0);
      // Line records add their points, since each point ends one segment, while a spline record
      // counts once however many points it has.
      if (type == w32::TT_PRIM_LINE) *lines += count;
      else if (type == w32::TT_PRIM_QSPLINE) {
        ASSERT_GE(count, 2);  // at least one control point and the end point
        ++*splines;
      } else FAIL() << "record type " << type;
      // A record is two 16-bit words followed by 8 bytes per point, so one with 2 points takes 20
      // bytes.
      at += 4 + 8u * count;
    }
    ASSERT_EQ(at, pos + h.cb);
    pos += h.cb;
  }
}

TEST_F(GdiFontsTest, NativeOutlinesInFontUnits) {
  Select("DejaVu Sans", -2048);
  int contours, lines, splines;
  CheckNative(Outline('H'), &contours, &lines, &splines);
  EXPECT_EQ(contours, 1);
  EXPECT_EQ(splines, 0);
  EXPECT_EQ(lines, 11);  // twelve corners, the line back to the start implied
  CheckNative(Outline('O'), &contours, &lines, &splines);
  EXPECT_EQ(contours, 2);
  EXPECT_GT(splines, 0);
  EXPECT_EQ(Outline(' ').size(), 0u);

  // At the em size the start point is a whole font unit; at half the size it halves.
  std::vector<uint8_t> full = Outline('H');
  w32::TTPOLYGONHEADER h1;
  std::memcpy(&h1, full.data(), sizeof h1);
  EXPECT_EQ(h1.pfxStart.x.fract, 0);
  EXPECT_EQ(h1.pfxStart.y.fract, 0);
  Select("DejaVu Sans", -1024);
  std::vector<uint8_t> half = Outline('H');
  w32::TTPOLYGONHEADER h2;
  std::memcpy(&h2, half.data(), sizeof h2);
  // The coordinates are 16.16 fixed point: a fract of 32768 adds one half.
  const double x1 = h1.pfxStart.x.value + h1.pfxStart.x.fract / 65536.0;
  const double x2 = h2.pfxStart.x.value + h2.pfxStart.x.fract / 65536.0;
  EXPECT_NEAR(x2, x1 / 2, 1e-4);

  // A buffer that is too small is refused and left alone.
  std::vector<uint8_t> small(8, 0xAB);
  // Eight bytes cannot hold even the polygon header, so the call must fail before it writes
  // anything.
  EXPECT_EQ(w32::GetGlyphOutlineA(dc_, 'H', w32::GGO_NATIVE, nullptr, 8, small.data(), nullptr), w32::GDI_ERROR);
  EXPECT_EQ(small[0], 0xAB);
}

TEST_F(GdiFontsTest, WidthsAndMetrics) {
  Select("DejaVu Sans", -2048);
  w32::ABC abc[3];
  ASSERT_TRUE(w32::GetCharABCWidthsA(dc_, 'H', 'J', abc));
  w32::GLYPHMETRICS gm{};
  // GGO_METRICS fills only the metrics, so 0 means success here; failure would be GDI_ERROR.
  EXPECT_EQ(w32::GetGlyphOutlineA(dc_, 'H', w32::GGO_METRICS, &gm, 0, nullptr, nullptr), 0u);
  // The three widths add up to the advance: space before the glyph, the black box, and space after
  // it.
  EXPECT_EQ(abc[0].abcA + static_cast<int>(abc[0].abcB) + abc[0].abcC, gm.gmCellIncX);
  EXPECT_EQ(static_cast<w32::UINT>(abc[0].abcB), gm.gmBlackBoxX);
  EXPECT_GT(abc[0].abcA, 0);  // 'H' stands clear of its origin

  w32::OUTLINETEXTMETRICA otm{};
  ASSERT_EQ(w32::GetOutlineTextMetricsA(dc_, sizeof otm, &otm), sizeof otm);
  EXPECT_EQ(otm.otmEMSquare, 2048u);
  EXPECT_GT(otm.otmsCapEmHeight, 1000u);
  EXPECT_LT(otm.otmsCapEmHeight, 2048u);
}

TEST_F(GdiFontsTest, FontsMatchWeightAndSlant) {
  Select("DejaVu Sans", -12, w32::FW_BOLD);
  EXPECT_STREQ(w32::GetMatchedFaceName(font_), "DejaVu Sans");
  Select("Times New Roman", -12);
  EXPECT_STREQ(w32::GetMatchedFaceName(font_), "Times New Roman");
  Select("Not Installed", -12);
  // A face that is not installed falls back to Arial instead of failing.
  EXPECT_STREQ(w32::GetMatchedFaceName(font_), "Arial");
}

}  // namespace

}  // namespace gdi_fonts_test
