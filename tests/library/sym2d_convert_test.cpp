// Plan elements to symbol records and back: each kind's record read back by the plan's readers gives
// the element it was made of, and the selected drafting elements become one symbol with its font
// records before the lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "library/sym2d_convert.h"
#include "library/sym2d_data.h"
#include "plandraw/symbol_data.h"
#include "support/stories_fixture.h"

namespace sym2d_convert_test {

namespace {

constexpr double kPi = 3.141592653589793;

// Copied out of the block, so the result stays good after the handle is changed, moved or disposed
// of.
Sym2DHeader Header(tb::Handle h) {
  Sym2DHeader head;
  std::memcpy(&head, *h, sizeof head);
  return head;
}

// Symbol data of the one record (header, record, end record), recounted.
tb::Handle OneRecord(const std::vector<char>& rec) {
  tb::Handle h = NewHdl(0);
  EXPECT_EQ(NewSym2DData(h, false), 0);
  // Byte 4 of a record is its kind. A converter that refuses its element returns an empty record,
  // and at() then throws, so the test fails here and not in a reader. The record lands right
  // behind the header, which is why the tests read at kSym2DHeaderSize.
  EXPECT_EQ(AddSym2DRecord(h, static_cast<uint8_t>(rec.at(4)), rec.data(), static_cast<int32_t>(rec.size())), 0);
  EXPECT_EQ(CloseSym2D(h), 0);
  return h;
}

TEST(Sym2DConvert, RecordsReadBackAsTheElementsTheyWereMadeOf) {
  const Coord by{1.0, 2.0};
  {
    Hot hot{};
    hot.head.state = 4;
    hot.head.layer = 3;
    hot.pt = Coord{5.0, 6.0};
    // The vector is added on the way in: (5, 6) moved by (1, 2) is stored as (6, 8).
    tb::Handle h = OneRecord(Sym2DFromHot(hot, &by));
    Coord pt{};
    ASSERT_TRUE(HotFromSym2D(h, kSym2DHeaderSize, &pt, nullptr));
    EXPECT_EQ(pt.x, 6.0);
    EXPECT_EQ(pt.y, 8.0);
    EXPECT_EQ(static_cast<uint8_t>((*h)[kSym2DHeaderSize + 5]), 4) << "the pen byte";
    DisposeHdl(h);
  }
  {
    Line line{};
    line.head.state = 7;
    line.head.layer = 2;
    line.beg = Coord{0, 0};
    line.end = Coord{3, 4};
    line.lineType = 5;
    tb::Handle h = OneRecord(Sym2DFromLine(line));
    Line back{};
    ASSERT_TRUE(LineFromSym2D(h, kSym2DHeaderSize, &back, 0, 0, nullptr));
    EXPECT_EQ(back.head.state, 7);
    EXPECT_EQ(back.head.layer, 2);
    EXPECT_EQ(back.lineType, 5);
    EXPECT_EQ(back.end.x, 3.0);
    EXPECT_EQ(back.end.y, 4.0);
    DisposeHdl(h);
  }
  {
    // A circle is a whole curve, an arc of a quarter turn is not.
    Arc circ{};
    circ.head.state = 1;
    circ.centre = Coord{2, 2};
    circ.radius = 1.5;
    tb::Handle h = OneRecord(Sym2DFromArc(circ, true));
    EXPECT_TRUE(SymbolArcIsWhole(h, kSym2DHeaderSize));
    Arc back{};
    ASSERT_TRUE(ArcFromSym2D(h, kSym2DHeaderSize, &back, 0, 0, nullptr));
    EXPECT_DOUBLE_EQ(back.radius, 1.5);
    const Sym2DHeader head = Header(h);
    // Centre 2 and radius 1.5 give a box from 0.5 to 3.5. CloseSym2D has brought the header up to
    // date by then.
    EXPECT_DOUBLE_EQ(head.box[0], 0.5);
    EXPECT_DOUBLE_EQ(head.box[3], 3.5);
    DisposeHdl(h);

    Arc arc{};
    arc.head.state = 1;
    arc.radius = 1.0;
    arc.begAng = 0.0;
    arc.endAng = kPi / 2;
    // The end points have to agree with the angles: around the origin with radius 1, angle 0 is
    // (1, 0) and a quarter turn is (0, 1).
    arc.beg = Coord{1, 0};
    arc.end = Coord{0, 1};
    h = OneRecord(Sym2DFromArc(arc, false));
    EXPECT_FALSE(SymbolArcIsWhole(h, kSym2DHeaderSize));
    ASSERT_TRUE(ArcFromSym2D(h, kSym2DHeaderSize, &back, 0, 0, nullptr));
    EXPECT_NEAR(back.endAng - back.begAng, kPi / 2, 1e-12);
    DisposeHdl(h);
  }
  {
    Word word{};
    word.head.state = 2;
    word.anchor = Coord{1, 1};
    word.textSize = 2.5;
    word.font = 9;
    word.anchorCode = 1;
    const std::string text = "one\ntwo";
    // No line starts are passed, so they have to come from the LF in the text; the count of 2
    // below checks that.
    tb::Handle h = OneRecord(Sym2DFromWord(word, std::vector<char>(text.begin(), text.end()), {}, &by));
    SymbolText back{};
    ASSERT_TRUE(WordFromSym2D(h, kSym2DHeaderSize, &back, 0, 0, nullptr));
    // Only the front part is compared, as the text read back may be longer than the one put in.
    EXPECT_EQ(std::string(back.text.begin(), back.text.end()).substr(0, text.size()), text);
    EXPECT_EQ(back.font, 9);
    EXPECT_EQ(back.pos.x, 2.0);
    Sym2DTextRec rec;
    std::memcpy(&rec, *h + kSym2DHeaderSize, sizeof rec);
    EXPECT_EQ(rec.lineCount, 2) << "line starts made from the line break";
    DisposeHdl(h);
  }
  {
    // A fill: entry 0 stays, the others move; a hidden area text point stays where it is.
    Hatch hatch{};
    hatch.head.state = 1;
    hatch.poly.pen2 = 6;
    hatch.poly.fill = 3;
    hatch.hideArea = 1;
    hatch.textPt = Coord{9, 9};
    // Entry 0 is not a corner. Corners 1 to 4 form one closed contour, the last repeating the
    // first, and ends says that it stops at 4. The arc lies on the side from corner 1 to corner 2.
    const std::vector<Coord> coords = {{0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 0}};
    const std::vector<int32_t> ends = {0, 4};
    const std::vector<PolyArc> arcs = {{1, 2, 0.5}};
    tb::Handle h = OneRecord(Sym2DFromHatch(hatch, coords, ends, arcs, &by));
    SymbolFill back{};
    ASSERT_TRUE(HatchFromSym2D(h, kSym2DHeaderSize, &back, 0, 0, nullptr));
    ASSERT_EQ(back.coords.size(), 5u);
    // Corner 3 is (2, 2) moved by (1, 2). The angle of the arc below is no position and stays 0.5.
    EXPECT_EQ(back.coords[3].x, 3.0);
    EXPECT_EQ(back.coords[3].y, 4.0);
    ASSERT_EQ(back.arcs.size(), 1u);
    EXPECT_EQ(back.arcs[0].arcAng, 0.5);
    EXPECT_EQ(back.desc.fill, 3);
    Sym2DFillRec rec;
    std::memcpy(&rec, *h + kSym2DHeaderSize, sizeof rec);
    // Would be 10 if the hidden area text had moved with the corners.
    EXPECT_EQ(rec.areaX, 9.0);
    DisposeHdl(h);
  }
  {
    Spline spline{};
    spline.head.state = 1;
    // This byte comes back as the closed flag.
    spline.bytes104[0] = 1;
    const std::vector<Coord> points = {{0, 0}, {1, 1}, {2, 0}};
    // Each point needs 24 bytes of item data, so three points take 72. With 48 bytes the two
    // disagree, and the result is an empty record.
    tb::Handle h = OneRecord(Sym2DFromSpline(spline, points, std::vector<char>(3 * 24, 0)));
    SymbolSpline back{};
    ASSERT_TRUE(SplineFromSym2D(h, kSym2DHeaderSize, &back, 0, 0, nullptr));
    EXPECT_TRUE(back.closed);
    ASSERT_EQ(back.points.size(), 3u);
    EXPECT_EQ(back.points[1].y, 1.0);
    DisposeHdl(h);
    EXPECT_TRUE(Sym2DFromSpline(spline, points, std::vector<char>(2 * 24, 0)).empty())
        << "items that disagree with the points make no record";
  }
  {
    PictObj pict{};
    pict.head.state = 1;
    pict.anchor = Coord{0, 0};
    pict.corner = Coord{2, 1};
    tb::Handle h = OneRecord(Sym2DFromPict(pict, std::vector<char>{'a', 'b', 'c'}));
    SymbolPicture back{};
    ASSERT_TRUE(PictFromSym2D(h, kSym2DHeaderSize, &back, nullptr));
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(GetHdlSize(back.data), 3);
    EXPECT_EQ(back.corners[2].x, 2.0);
    // The picture's bytes come back in a handle of their own, apart from the symbol data, and both
    // have to be disposed of.
    DisposeHdl(back.data);
    DisposeHdl(h);
  }
  EXPECT_TRUE(Sym2DFromWord(Word{}, std::vector<char>(40000, 'x'), {}).empty()) << "more than 32767 characters";
}

// Puts real elements into the database and the selection, since MakeSym2DFromSelection takes its
// elements from there and not from arguments.
class SelectionToSymbol : public StoriesFixture {
 public:
  static int32_t AddText(const char* text, int16_t font, Coord at) {
    const int32_t ind = NewWordInd();
    Word w{};
    w.head.state = 1;
    w.head.layer = 1;
    w.anchor = at;
    w.textSize = 2.0;
    w.font = font;
    w.anchorCode = 1;
    w.text = NewTextMemoInd();
    // One line of text, given by where it starts and where the text ends: "a" has the starts 0 and
    // 1.
    const int16_t starts[2] = {0, static_cast<int16_t>(std::strlen(text))};
    EXPECT_TRUE(PutTextMemoData(w.text, text, starts, starts[1], 4));
    PutWordRec(ind, &w);
    // Selected only after the text and the record are stored, so the selection does not point at
    // an unfinished element.
    AppendSelElem(kWordType, ind, 0);
    return ind;
  }
  static int32_t AddLine(Coord a, Coord b) {
    const int32_t ind = NewLineInd();
    Line l{};
    l.head.state = 1;
    l.head.layer = 1;
    l.beg = a;
    l.end = b;
    l.lineType = 1;
    PutLineRec(ind, &l);
    AppendSelElem(kLineType, ind, 0);
    return ind;
  }
};

TEST_F(SelectionToSymbol, ThreeTextsInTwoFontsWriteTwoFontRecordsBeforeTheLines) {
  AddLine(Coord{0, 0}, Coord{4, 0});
  AddText("a", 3, Coord{1, 1});
  AddText("b", 5, Coord{2, 1});
  AddText("c", 3, Coord{3, 1});
  // A line that is not selected is left out.
  const int32_t other = NewLineInd();
  Line l{};
  l.head.state = 1;
  // Stored like the others but not appended to the selection, so it must not show up among the
  // kinds below.
  PutLineRec(other, &l);

  tb::Handle h = NewHdl(0);
  const Coord by{-1.0, 0.0};
  ASSERT_EQ(MakeSym2DFromSelection(h, &by), 0);
  // The three texts use fonts 3, 5 and 3, so a font already written gets no second record.
  EXPECT_EQ(Sym2DKinds(h), (std::vector<uint8_t>{kSym2DFont, kSym2DFont, kSym2DLine, kSym2DText, kSym2DText,
                                                  kSym2DText}));
  const Sym2DHeader head = Header(h);
  // The counts are indexed by the kind less 2.
  EXPECT_EQ(head.counts[kSym2DFont - 2], 2);
  EXPECT_EQ(head.counts[kSym2DText - 2], 3);
  // Points at the end record, the last kSym2DEndSize bytes of the data.
  EXPECT_EQ(head.endOffset, GetHdlSize(h) - kSym2DEndSize);
  // The line starts at x = 0 and the vector moves it by -1.
  EXPECT_DOUBLE_EQ(head.box[0], -1.0) << "moved by the vector";
  Sym2DFontRec f1, f2;
  std::memcpy(&f1, *h + kSym2DHeaderSize, sizeof f1);
  // A font record takes 40 bytes, so the second one starts that far behind the first.
  std::memcpy(&f2, *h + kSym2DHeaderSize + 40, sizeof f2);
  EXPECT_EQ(f1.font, 3) << "in order of first use";
  EXPECT_EQ(f2.font, 5);
  // Only hotspots and lines wanted: the texts and their fonts are left out.
  Sym2DSelKinds kinds;
  kinds.texts = false;
  // The handle still holds the first symbol. The new one replaces it, or the old kinds would be
  // listed as well.
  ASSERT_EQ(MakeSym2DFromSelection(h, nullptr, &kinds), 0);
  EXPECT_EQ(Sym2DKinds(h), (std::vector<uint8_t>{kSym2DLine}));
  DisposeHdl(h);
  // Without a handle to write into, the call gives an error code.
  EXPECT_EQ(MakeSym2DFromSelection(nullptr), -1003);
}

}  // namespace

}  // namespace sym2d_convert_test
