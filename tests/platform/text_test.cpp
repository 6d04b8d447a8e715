// Text: widths, font metrics, styles, determinism, the font registry and the text bottlenecks.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/toolbox/fonts.h"
#include "platform/toolbox/text.h"
#include "quickdraw_test_fixture.h"
#include "support/fixture_fonts.h"
#include "support/test_output.h"

namespace text_test {

namespace {

using namespace qdtest;

struct PStr {
  unsigned char s[256];
  explicit PStr(const char* c) {
    const size_t n = std::strlen(c);
    s[0] = static_cast<unsigned char>(n);
    std::memcpy(s + 1, c, n);
  }
};

class Text : public QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    MakeWorld(32, R(0, 0, 300, 80));
  }
};

TEST_F(Text, StringWidthIsTheSumOfCharWidths) {
  const char* sample = "Wall 2.40 m x Hg; \xC4\xD6\xDC \x80 ij";
  const int16_t fonts[] = {tb::applFont, tb::kFontIDTimes, tb::kFontIDCourier, tb::systemFont};
  const tb::Style faces[] = {tb::normal, tb::bold, tb::italic, static_cast<tb::Style>(tb::bold | tb::outline),
                             tb::condense, tb::extend};
  for (int16_t font : fonts) {
    for (int16_t size : {9, 12, 17}) {
      for (tb::Style face : faces) {
        tb::TextFont(font);
        tb::TextSize(size);
        tb::TextFace(face);
        int sum = 0;
        for (const char* p = sample; *p; ++p) sum += tb::CharWidth(static_cast<unsigned char>(*p));
        EXPECT_EQ(tb::StringWidth(PStr(sample).s), sum) << font << "/" << size << "/" << int(face);
        EXPECT_EQ(tb::TextWidth(sample, 5, 4), tb::CharWidth('2') + tb::CharWidth('.') + tb::CharWidth('4') +
                                                   tb::CharWidth('0'));
      }
    }
  }
  // Space extra widens spaces only.
  tb::TextFace(tb::normal);
  const int16_t plain = tb::StringWidth(PStr("a b c").s);
  tb::SpaceExtra(3 << 16);
  EXPECT_EQ(tb::StringWidth(PStr("a b c").s), plain + 6);
  tb::SpaceExtra(0);
}

TEST_F(Text, CharExtraAddsRoomAfterEveryCharacter) {
  tb::TextFont(tb::applFont);
  tb::TextSize(12);
  const PStr word("a b!");
  const int16_t plain = tb::StringWidth(word.s);
  const int16_t ell = tb::CharWidth('l');
  tb::CharExtra(2 << 16);
  EXPECT_EQ(tb::qd.thePort->chExtra, 2 << 12) << "the port keeps the extra as 4.12";
  EXPECT_EQ(tb::StringWidth(word.s), plain + 8) << "two pixels after each of four characters";
  EXPECT_EQ(tb::CharWidth('l'), ell + 2);
  int16_t locs[5];
  tb::MeasureText(4, word.s + 1, locs);
  EXPECT_EQ(locs[4], plain + 8);
  tb::CharExtra(1 << 15);
  EXPECT_EQ(tb::StringWidth(word.s), plain + 2) << "half a pixel after each character";
  // Drawn: the second letter starts its width plus the extra after the first, and the pen follows.
  tb::CharExtra(5 << 16);
  tb::MoveTo(10, 30);
  tb::DrawString(PStr("ll").s);
  tb::Point pen;
  tb::GetPen(&pen);
  EXPECT_EQ(pen.h, 10 + 2 * (ell + 5));
  const PixelList spaced = Ink();
  ASSERT_FALSE(spaced.empty());
  Clear();
  tb::CharExtra(0);
  tb::MoveTo(10, 30);
  tb::DrawChar('l');
  tb::MoveTo(static_cast<int16_t>(10 + ell + 5), 30);
  tb::DrawChar('l');
  EXPECT_EQ(spaced, Ink());
}

TEST_F(Text, FontInfoEnclosesTheInkAndGivesTheLineHeight) {
  tb::TextFont(tb::applFont);
  for (int16_t size : {10, 12, 24}) {
    Clear();
    tb::TextSize(size);
    tb::FontInfo fi;
    tb::GetFontInfo(&fi);
    EXPECT_GT(fi.ascent, 0);
    EXPECT_GT(fi.descent, 0);
    EXPECT_GE(fi.leading, 0);
    const int lineHeight = fi.ascent + fi.descent + fi.leading;
    EXPECT_GE(lineHeight, size) << "a line holds the size";
    EXPECT_LE(lineHeight, 2 * size);
    EXPECT_GE(fi.widMax, tb::CharWidth('W'));
    // Tall and deep letters stay within ascent above and descent below the baseline.
    const int baseline = 40;
    tb::MoveTo(4, static_cast<int16_t>(baseline));
    tb::DrawString(PStr("Hgjpqy|Mb").s);
    int top = 1000, bottom = -1;
    for (auto [h, v] : Ink()) {
      top = std::min(top, v);
      bottom = std::max(bottom, v);
    }
    EXPECT_GE(top, baseline - fi.ascent) << size;
    EXPECT_LT(bottom, baseline + fi.descent) << size;
    EXPECT_LT(top, baseline - size / 2) << "capitals reach well above the baseline";
    EXPECT_GE(bottom, baseline + 1) << "descenders go below it";
  }
}

TEST_F(Text, BoldIsWiderThanPlain) {
  // Proportional families: a monospaced bold keeps the cell width of its family.
  for (int16_t font : {tb::applFont, tb::kFontIDTimes, tb::kFontIDHelvetica}) {
    tb::TextFont(font);
    tb::TextSize(12);
    tb::TextFace(tb::normal);
    const int16_t plain = tb::StringWidth(PStr("Ground floor plan").s);
    tb::TextFace(tb::bold);
    EXPECT_GT(tb::StringWidth(PStr("Ground floor plan").s), plain) << font;
  }
}

TEST_F(Text, SameTextGivesTheSamePixelsAndMovesThePen) {
  const PStr s("Section A-A 1:50 \xE9");
  tb::TextFont(tb::kFontIDHelvetica);
  tb::TextSize(14);
  tb::TextFace(static_cast<tb::Style>(tb::italic | tb::underline));
  tb::MoveTo(10, 30);
  tb::DrawString(s.s);
  tb::Point pen;
  tb::GetPen(&pen);
  EXPECT_EQ(pen.h, 10 + tb::StringWidth(s.s));
  EXPECT_EQ(pen.v, 30);
  const std::vector<uint8_t> first = Snapshot();
  EXPECT_FALSE(Ink().empty());
  EXPECT_TRUE(IsInk(12, 31)) << "the underline starts under the text";
  Clear();
  tb::MoveTo(10, 30);
  tb::DrawString(s.s);
  EXPECT_EQ(Snapshot(), first);
  // srcCopy also fills the background of the text's cells.
  Clear();
  tb::RGBBackColor(&kBlue);
  tb::TextMode(tb::srcCopy);
  tb::TextFace(tb::normal);
  tb::MoveTo(10, 30);
  tb::DrawString(PStr("ii").s);
  EXPECT_TRUE(ColorAt(10, 30 - 2) == kBlue || ColorAt(10, 30 - 2) == kBlack);
  EXPECT_TRUE(ColorAt(40, 30) == kWhite);
}

TEST_F(Text, FontNumbersAndNames) {
  int16_t id = -1;
  tb::GetFNum(PStr("times").s, &id);
  EXPECT_EQ(id, tb::kFontIDTimes);
  tb::GetFNum(PStr("Arial").s, &id);
  EXPECT_GT(id, 0);
  unsigned char name[256];
  tb::GetFontName(id, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Arial");
  tb::GetFNum(PStr("No Such Face").s, &id);
  EXPECT_EQ(id, 0);
  tb::GetFontName(12345, name);
  EXPECT_EQ(name[0], 0);
  EXPECT_TRUE(tb::RealFont(tb::kFontIDGeneva, 9));
  EXPECT_TRUE(tb::RealFont(tb::kFontIDGeneva, 36));
  EXPECT_FALSE(tb::RealFont(12345, 12));
  // An unknown number draws in the application font.
  tb::TextSize(12);
  tb::TextFont(tb::applFont);
  const int16_t appl = tb::StringWidth(PStr("Unknown").s);
  tb::TextFont(12345);
  EXPECT_EQ(tb::StringWidth(PStr("Unknown").s), appl);
}

// The files of a font folder become families under their family names: a bitmap font (a strike of
// 12 pixels, its 'I' 6 pixels wide with its advance, the font 10 pixels above the baseline and 2
// below) is real at 12 alone and draws other sizes stretched from that strike; a file named for a
// family the system has, and a file that is no font, add nothing.
TEST_F(Text, AFontFoldersFilesBecomeFamiliesAndABitmapFontDrawsFromItsStrike) {
  const std::string folder = TestOutputPath("text_font_folder");
  std::filesystem::remove_all(folder);
  WriteBitmapFontFile(folder, "MX Folder Bitmap", 12, 8);
  WriteBitmapFontFile(folder, "DejaVu Sans", 12, 8);
  std::ofstream(folder + "/notes.txt") << "not a font\n";
  EXPECT_EQ(tb::AddFontFolderFamilies(folder.c_str()), 1);
  EXPECT_EQ(tb::AddFontFolderFamilies(folder.c_str()), 0) << "its names are known now";
  int16_t id = 0;
  tb::GetFNum(PStr("mx folder bitmap").s, &id);
  ASSERT_GT(id, 0);
  EXPECT_TRUE(tb::IsBitmapFont(id));
  EXPECT_TRUE(tb::RealFont(id, 12));
  for (int16_t size : {9, 11, 13, 24}) EXPECT_FALSE(tb::RealFont(id, size)) << size;
  int16_t dejavu = 0;
  tb::GetFNum(PStr("DejaVu Sans").s, &dejavu);
  EXPECT_FALSE(tb::IsBitmapFont(dejavu)) << "the system's family keeps its outline files";
  EXPECT_TRUE(tb::RealFont(dejavu, 13));
  EXPECT_FALSE(tb::IsBitmapFont(tb::kFontIDGeneva));

  tb::TextFont(id);
  const struct {
    int16_t size, width, ascent, descent;
  } sizes[] = {{12, 6, 10, 2}, {24, 12, 20, 4}, {30, 15, 25, 5}, {6, 3, 5, 1}};
  for (const auto& c : sizes) {
    tb::TextSize(c.size);
    EXPECT_EQ(tb::CharWidth('I'), c.width) << c.size;
    tb::FontInfo fi{};
    tb::GetFontInfo(&fi);
    EXPECT_EQ(fi.ascent, c.ascent) << c.size;
    EXPECT_EQ(fi.descent, c.descent) << c.size;
    // The stem drawn: two pixels of the strike wide and eight high, stretched with the size.
    const tb::Rect all = R(0, 0, 300, 80);
    tb::EraseRect(&all);
    tb::MoveTo(10, 60);
    tb::DrawChar('I');
    EXPECT_EQ(static_cast<int>(Ink().size()), (2 * c.size / 12) * (8 * c.size / 12)) << c.size;
    // So with fractional widths.
    tb::SetFractEnable(true);
    tb::EraseRect(&all);
    tb::MoveTo(10, 60);
    tb::DrawChar('I');
    EXPECT_EQ(static_cast<int>(Ink().size()), (2 * c.size / 12) * (8 * c.size / 12)) << c.size << " fractional";
    EXPECT_NEAR(tb::TextWidth("II", 0, 2), 2 * c.width, 1) << c.size << " fractional";
    tb::SetFractEnable(false);
  }
  std::filesystem::remove_all(folder);
}

TEST_F(Text, FractionalWidthsKeepTheFraction) {
  tb::TextFont(tb::kFontIDTimes);
  tb::TextSize(11);
  const PStr s("illuminated illumination");
  const int16_t whole = tb::StringWidth(s.s);
  tb::SetFractEnable(true);
  const int16_t fract = tb::StringWidth(s.s);
  EXPECT_NE(whole, fract) << "rounding each glyph differs from rounding the sum";
  EXPECT_LE(std::abs(whole - fract), 24);
  tb::SetFractEnable(false);
}

// With fractional widths a text ends between pixels and the pen keeps the fraction: a text drawn
// after a MoveTo still starts on the pixel given, at the same pixels as in a fresh port, and texts
// drawn one after another (or after a relative Move) go on from the fraction.
TEST_F(Text, MoveToPlacesFractionalTextOnTheWholePixel) {
  tb::SetFractEnable(true);
  tb::TextFont(tb::kFontIDTimes);
  tb::TextSize(14);
  Clear();
  tb::MoveTo(10, 60);
  tb::DrawText("Hall", 0, 4);
  const PixelList fresh = Ink();
  ASSERT_FALSE(fresh.empty());
  bool shifted = false;
  for (const char* before : {"illuminated", "Wall 2.40", "x"}) {
    Clear();
    tb::MoveTo(3, 25);
    tb::DrawText(before, 0, static_cast<int16_t>(std::strlen(before)));
    shifted = shifted || world_->pnLocHFrac != 0;
    const tb::Rect top = R(0, 0, 300, 40);
    tb::EraseRect(&top);
    tb::MoveTo(10, 60);
    tb::DrawText("Hall", 0, 4);
    EXPECT_EQ(Ink(), fresh) << "after \"" << before << "\"";
  }
  EXPECT_TRUE(shifted) << "some text ends between pixels";
  // Drawn in two pieces, with a relative move between them, the text stands where it stands whole.
  Clear();
  tb::MoveTo(10, 60);
  tb::DrawText("Ha", 0, 2);
  tb::Move(0, 0);
  tb::DrawText("ll", 0, 2);
  EXPECT_EQ(Ink(), fresh);
}

int16_t gMeasured = 0;
int gTextCalls = 0;
int16_t FixedMeasure(int16_t byteCount, const void*, tb::Point*, tb::Point*, tb::FontInfo*) {
  gMeasured = byteCount;
  return static_cast<int16_t>(byteCount * 10);
}
void CountText(int16_t, const void*, tb::Point, tb::Point) { ++gTextCalls; }

TEST_F(Text, MeasuringAndDrawingGoThroughTheBottlenecks) {
  tb::CQDProcs procs;
  tb::SetStdCProcs(&procs);
  procs.txMeasProc = FixedMeasure;
  procs.textProc = CountText;
  world_->grafProcs = &procs;
  gTextCalls = 0;
  EXPECT_EQ(tb::StringWidth(PStr("abc").s), 30);
  EXPECT_EQ(gMeasured, 3);
  EXPECT_EQ(tb::CharWidth('x'), 10);
  tb::DrawString(PStr("abc").s);
  tb::DrawChar('d');
  EXPECT_EQ(gTextCalls, 2);
  EXPECT_TRUE(Ink().empty());
  world_->grafProcs = nullptr;
}

}  // namespace

}  // namespace text_test
