// Plan texts: notes greeked at the limit and drawn turned only beyond one degree, what each target
// receives, the recorded note and text-block records and snap points, erasing, and the leader and
// frame of labels.
#include "plandraw/text_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "geom/geom_tolerances.h"
#include "text_dim_fixture.h"
#include "support/dxf_sink_recorder.h"
#include "support/pq_sink_recorder.h"
#include "support/qzl_sink_recorder.h"

namespace text_draw_test {

namespace {

using textdim::kMM;
using textdim::Rec;

// The tests share one pattern: put a record into the plan database, call DrwDimNote, DrwWord or
// DrwLabel with its index, then read back the pixels, the display-list records, the snap points or
// what an output target received.
class TextDrawTest : public textdim::PlanDrawFixture {
 protected:
  void SetUp() override {
    PlanDrawFixture::SetUp();
    // Without recording, RecordsOf would find nothing to compare. Tests that look just at pixels
    // turn it off again.
    gRecording() = 1;
  }
  // A text block of the lines (CR between them) at anchor code 7 (bottom left).
  static int32_t AddWord(Coord anchor, double size, const std::string& text, int32_t lines) {
    const int32_t ind = AddRecord(kWordType, 1);
    auto* w = reinterpret_cast<Word*>(GetElemRec(kWordType, ind));
    w->anchor = anchor;
    w->textSize = size;
    w->slant = kHalfPi;
    w->spacing = -1.0;
    w->font = tb::kFontIDHelvetica;
    w->anchorCode = 7;
    w->lineCount = lines;
    // The table holds the offset of each line and, as a closing entry, the length of the text.
    // "AB\rCD" gives 0, 3, 5, so n lines take n + 1 entries.
    std::vector<int16_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') starts.push_back(static_cast<int16_t>(i + 1));
    }
    starts.push_back(static_cast<int16_t>(text.size()));
    const int32_t memo = NewTextMemoInd();
    EXPECT_TRUE(PutTextMemoData(memo, text.data(), starts.data(), static_cast<int32_t>(text.size()),
                                static_cast<int32_t>(starts.size() * sizeof(int16_t))));
    // The address is looked up afresh after the memo calls, since w is a raw pointer into the
    // record storage and those calls store data of their own.
    w = reinterpret_cast<Word*>(GetElemRec(kWordType, ind));
    w->text = memo;
    double lh = 0.0;
    MeasureTextLine(w->font, 0, w->slant, size, -1.0, &lh, nullptr);
    // The height is a multiple of the measured line height, but the width below is measured over
    // the whole string in one go, so for several lines it is no tight fit.
    w->blockHeight = lh * lines;
    w->blockWidth = MeasureTextWidth(w->font, 0, w->slant, size, text.c_str());
    return ind;
  }
};

// 3 mm at 8 pixels a millimetre is 24 pixels high.
TEST_F(TextDrawTest, NoteAtTheGreekingLimitIsAFilledBoxOnePixelMoreDrawsCharacters) {
  GetDisplayOptions().greekLimit = 24;
  GetDisplayOptions().textMode = 1;
  const int32_t atLimit = AddNote({1.0, 1.0}, 3.0f, "1.1");
  // 3.125 mm times 8 is 25 pixels, the first whole pixel above the limit of 24. The value is exact
  // in a float, so rounding does not decide the case.
  const int32_t above = AddNote({1.0, 3.0}, 3.125f, "1.1");
  DrwDimNote(atLimit);
  // The box of the note: from the anchor along its width, 24 pixels up. Gray fills about half of it.
  const int h0 = H(1.0), v0 = V(1.0);
  // The note's width is in millimetres: times kMM it becomes a model length, divided by kPixel a
  // number of pixels.
  const int w = static_cast<int>(NoteAt(atLimit)->width * kMM / textdim::kPixel);
  // The counted area stays one pixel inside the box, which makes it w - 2 wide and 22 high. Half
  // of that is expected, give or take an eighth.
  const int boxInk = InkIn(h0 + 1, v0 - 23, h0 + w - 1, v0 - 1);
  EXPECT_NEAR(boxInk, (w - 2) * 22 / 2, (w - 2) * 22 / 8) << "a gray box";
  DrwDimNote(above);
  const int v1 = V(3.0);
  const int textInk = InkIn(h0, v1 - 30, h0 + w + 4, v1 + 8);
  EXPECT_GT(textInk, 20);
  // The upper bound is the lower end of the range accepted for the gray box, 3/8 of the area, so
  // one amount of ink cannot pass as both gray and characters.
  EXPECT_LT(textInk, (w - 2) * 22 / 2 - (w - 2) * 22 / 8) << "characters leave most of the box white";

  const std::vector<Rec> notes = RecordsOf(kDispNote);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].h.key, atLimit);
  EXPECT_EQ(notes[0].h.kind, kTextModeGreek);
  EXPECT_EQ(notes[0].h.size, kDispNoteTextOffset) << "a greeked note keeps no text";
  EXPECT_EQ(notes[1].h.kind, kTextModePlain);
  // Three characters and their closing zero make the 4 bytes after the fixed part.
  ASSERT_EQ(notes[1].h.size, kDispNoteTextOffset + 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(notes[1].bytes.data() + kDispNoteTextOffset), "1.1");
  const auto rec = notes[1].As<DispNoteRec>();
  EXPECT_EQ(rec.origin.h, h0);
  EXPECT_EQ(rec.origin.v, v1);
  // The two diamond points are offsets from the origin, not screen positions: A runs along the
  // text, B goes up by the height of 25 pixels, negative because rows count downward.
  EXPECT_NEAR(rec.diamondA.h, NoteAt(above)->width * kMM / textdim::kPixel, 1);
  EXPECT_EQ(rec.diamondB.v, -25);
  EXPECT_EQ(SnapSubs(kSnapKindNote, atLimit), std::vector<int16_t>{1});
}

TEST_F(TextDrawTest, NoteTurnedHalfADegreeIsDrawnUprightTwoDegreesTurned) {
  // H has full-height strokes, so its top edge is easy to find, and twelve of them reach far
  // enough right for a small turn to show as a clear rise.
  const int32_t note = AddNote({0.5, 2.0}, 3.0f, "HHHHHHHHHHHH");
  gRecording() = 0;
  // Each drawing starts at a whole pixel (the pen keeps the fraction where a text ended).
  auto draw = [&] {
    world_->pnLocHFrac = 0;
    DrwDimNote(note);
  };
  draw();
  const std::vector<uint8_t> upright = Pixels();
  // The reference picture must hold ink, otherwise two blank pictures would compare as equal
  // below.
  ASSERT_GT(Ink(), 100);
  Clear();
  // The angle is kept in radians, hence the factor kPi / 180.
  NoteAt(note)->angle = 0.5 * kPi / 180.0;
  draw();
  EXPECT_EQ(Pixels(), upright) << "half a degree draws the text as at 0";
  Clear();
  NoteAt(note)->angle = -0.5 * kPi / 180.0;
  draw();
  EXPECT_EQ(Pixels(), upright) << "and so does minus half a degree";
  Clear();
  NoteAt(note)->angle = 2.0 * kPi / 180.0;
  draw();
  EXPECT_NE(Pixels(), upright);
  // Turned counter-clockwise: the far end of the text stands higher than its start.
  const int h0 = H(0.5), v0 = V(2.0);
  // Rows count downward, so the smallest inked row is the top. 1000 stands for no ink found yet.
  int startTop = 1000, endTop = 1000;
  for (int v = 0; v < textdim::kHeight; ++v) {
    for (int h = h0; h < h0 + 10; ++h) {
      if (IsInk(h, v) && v < startTop) startTop = v;
    }
    for (int h = h0 + 150; h < h0 + 170; ++h) {
      if (IsInk(h, v) && v < endTop) endTop = v;
    }
  }
  // At 2 degrees a text rises about 0.035 pixels per pixel, so 150 pixels along it stands roughly
  // 5 pixels higher. Asking for more than 3 leaves room for rounding.
  EXPECT_LT(endTop, startTop - 3);
  EXPECT_LT(startTop, v0);
}

TEST_F(TextDrawTest, RaisedTextStandsAThirdHigherAtTwoThirdsTheSize) {
  const int32_t plain = AddNote({0.5, 2.0}, 3.0f, "12");
  DrwDimNote(plain);
  const int withoutRaised = Ink();
  Clear();
  const int32_t note = AddNote({0.5, 2.0}, 3.0f, "12", 0.0, "5");
  DrwDimNote(note);
  EXPECT_GT(Ink(), withoutRaised);
  // After the main text, the raised 5 (16 pixels high) stands on a baseline 8 pixels up: it reaches
  // as high as the main text and leaves the 8 pixels above the baseline white.
  const int v0 = V(2.0);
  // The 8.0 is the scale of 8 pixels a millimetre, so mainW is the width of "12" in pixels and
  // right is where the raised text begins.
  const int mainW = static_cast<int>(MeasureTextWidth(tb::kFontIDHelvetica, 0, kHalfPi, 3.0, "12") * 8.0);
  const int right = H(0.5) + mainW;
  EXPECT_GT(InkIn(right, v0 - 24, right + 20, v0 - 9), 20);
  // Counting starts 2 pixels further right so that the edge of the last main digit is not taken
  // for ink of the raised text.
  EXPECT_EQ(InkIn(right + 2, v0 - 7, right + 20, v0), 0);
  // The raised 5 ends at 8 + 16 = 24 pixels above the main baseline. The check starts at 26, which
  // allows for 2 pixels of rounding.
  EXPECT_EQ(InkIn(right + 2, v0 - 40, right + 20, v0 - 26), 0);
  const std::vector<Rec> notes = RecordsOf(kDispNote);
  // Clear wiped the pixels but not the display list, so the record of the plain note is still
  // there and the raised one comes second.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_STREQ(notes[1].As<DispNoteRec>().raised, "5");
}

TEST_F(TextDrawTest, StoredTextsWithoutTheirZeroAreReadWithinTheirFields) {
  const int32_t note = AddNote({0.5, 2.0}, 3.0f, "");
  // Both fields are filled to their last byte, so no zero ends them and the drawing has to stop at
  // the field's size.
  std::memset(NoteAt(note)->text, 'W', sizeof NoteAt(note)->text);
  std::memset(NoteAt(note)->suffix, '7', sizeof NoteAt(note)->suffix);
  DrwDimNote(note);
  const std::vector<Rec> notes = RecordsOf(kDispNote);
  ASSERT_EQ(notes.size(), 1u);
  // Building the string up to its zero also shows that the record ends its copy with one, right
  // after the 26 characters. The raised text is checked the same way with 7.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(notes[0].bytes.data() + kDispNoteTextOffset)), std::string(26, 'W'));
  EXPECT_EQ(std::string(notes[0].As<DispNoteRec>().raised), std::string(7, '7'));
}

TEST_F(TextDrawTest, NotesOutsideTheViewOrDeletedDrawNothing) {
  const int32_t far = AddNote({40.0, 40.0}, 3.0f, "FAR");
  const int32_t gone = AddNote({1.0, 1.0}, 3.0f, "GONE");
  // A state of -1 marks the record as deleted while its index still exists.
  NoteAt(gone)->head.state = -1;
  DrwDimNote(far);
  DrwDimNote(gone);
  // Index 0 and an index beyond the added notes have to be ignored as well, without a read of a
  // record that is not there.
  DrwDimNote(0);
  DrwDimNote(99);
  EXPECT_EQ(Ink(), 0);
  EXPECT_TRUE(RecordsOf(kDispNote).empty());
  EXPECT_TRUE(SnapPoints().empty());
}

TEST_F(TextDrawTest, RemovingANoteErasesItsAreaAndTakesBackItsRecordAndPoint) {
  const int32_t note = AddNote({1.0, 2.0}, 3.0f, "WWW");
  DrwDimNote(note);
  ASSERT_GT(Ink(), 0);
  ASSERT_EQ(RecordsOf(kDispNote).size(), 1u);
  // Something of another element that overlaps the note goes too, but nothing beyond the area.
  const tb::Rect far{10, 10, 20, 20};
  tb::PaintRect(&far);
  // Removal goes through the same call as drawing: with this flag set DrwDimNote erases the note's
  // area and takes its record and snap point back.
  gRemoving() = 1;
  DrwDimNote(note);
  // The far square is 10 x 10, so exactly 100 inked pixels mean that the note is gone completely
  // and the square is untouched.
  EXPECT_EQ(Ink(), 100);
  EXPECT_TRUE(RecordsOf(kDispNote).empty());
  EXPECT_TRUE(SnapSubs(kSnapKindNote, note).empty());
}

TEST_F(TextDrawTest, EachWriterTargetGetsTheNoteTexts) {
  const DxfSinkRecorder dxfSinks;  // what the drawers hand the export
  const PQSinkRecorder pqSinks;  // what the drawers hand the Pagemonde writer
  const int32_t note = AddNote({1.0, 2.0}, 3.0f, "2.40", 0.0, "5");
  const int32_t onlyRaised = AddNote({1.0, 1.0}, 3.0f, "", 0.0, "5");
  gDrawTarget() = kTargetExport;
  DrwDimNote(note);
  DrwDimNote(onlyRaised);
  const auto& texts = DxfSinkRecorder::Texts();
  // Both entries come from the first note, whose main and raised text are handed over separately.
  // The second note is left out together with its raised text.
  ASSERT_EQ(texts.size(), 2u) << "the export skips a note without main text";
  EXPECT_EQ(texts[0].text, "2.40");
  EXPECT_EQ(texts[0].alignment, 9);
  EXPECT_EQ(texts[1].text, "5");
  // The factor is 0.6667 and not an exact two thirds: 3 mm gives 2.0001, and with a tolerance of
  // 1e-6 a size of 2.0 would fail.
  EXPECT_NEAR(texts[1].size, 0.6667 * 3.0, 1e-6);
  EXPECT_GT(texts[1].origin.x, 1.0 + NoteAt(note)->width * kMM);
  // The raised baseline lies a third of the 3 mm text size higher, which is 1 mm or one kMM.
  EXPECT_NEAR(texts[1].origin.y, 2.0 + kMM, 1e-9);

  // The sinks collect across draws, so they are emptied here and the counts for the next target
  // start at zero.
  ResetExchangeTextSinks();
  gDrawTarget() = kTargetPagemonde;
  DrwDimNote(note);
  DrwDimNote(onlyRaised);
  EXPECT_EQ(PQSinkRecorder::Texts().size(), 2u) << "the Pagemonde writer takes a note with only its raised text";
  // One group is opened per note, whether it has both texts or just the raised one.
  EXPECT_EQ(CountStandInCalls("PutPQBegGroup"), 2);

  const QzlSinkRecorder qzlSinks;
  gDrawTarget() = kTargetQzl;
  DrwDimNote(note);
  DrwDimNote(onlyRaised);
  EXPECT_EQ(QzlSinkRecorder::Texts().size(), 2u);

  // Neither of these two targets may reach a sink, so the counts checked below stay at 2. The
  // empty screen and record list cover the export and writer targets too.
  gDrawTarget() = kTargetDump;
  DrwDimNote(note);
  gDrawTarget() = kTargetNone;
  DrwDimNote(note);
  EXPECT_EQ(PQSinkRecorder::Texts().size(), 2u);
  EXPECT_EQ(QzlSinkRecorder::Texts().size(), 2u);
  EXPECT_EQ(Ink(), 0);
  EXPECT_TRUE(RecordsOf(kDispNote).empty());
}

TEST_F(TextDrawTest, PlottedNotesGoToThePlotterOnlyForActivePens) {
  const int32_t note = AddNote({1.0, 2.0}, 3.0f, "7.5", 0.0, "2");
  // In a plot pass the texts go to the plot log and leave no pixels, as the ink check at the end
  // shows.
  gPlotPass() = 1;
  gDrawTarget() = kTargetScreenAlt;
  DrwDimNote(note);
  // With state 0 the second drawing must add nothing, so the two entries of the first drawing stay
  // two.
  NoteAt(note)->head.state = static_cast<int8_t>(0);
  DrwDimNote(note);
  int texts = 0;
  for (const std::string& s : GetPlotLog()) texts += s == "text" ? 1 : 0;
  EXPECT_EQ(texts, 2) << "main and raised text once";
  EXPECT_EQ(Ink(), 0);
}

TEST_F(TextDrawTest, TextBlockRecordsItsLinesAndRegistersFiveSnapPoints) {
  GetDisplayOptions().textMode = 1;
  const int32_t word = AddWord({1.0, 1.0}, 3.0, "AB\rCD", 2);
  DrwWord(word);
  EXPECT_GT(Ink(), 30);
  // The points are told apart by their sub codes 1 to 5. An empty block keeps just number 5, as
  // the last test of this file shows.
  EXPECT_EQ(SnapSubs(kSnapKindWord, word), (std::vector<int16_t>{1, 2, 3, 4, 5}));
  const std::vector<Rec> words = RecordsOf(kDispWord);
  ASSERT_EQ(words.size(), 1u);
  const auto rec = words[0].As<DispWordRec>();
  EXPECT_EQ(rec.h.kind, kTextModePlain);
  EXPECT_EQ(rec.lineCount, 2);
  // The CR between the lines counts as a character: 2 + 1 + 2 = 5.
  EXPECT_EQ(rec.textLen, 5);
  // Line starts 0, 3, 5, the text, then two origins.
  ASSERT_EQ(rec.h.size, kDispWordDataOffset + 3 * 2 + 5 + 2 * 4);
  int16_t starts[3];
  std::memcpy(starts, words[0].bytes.data() + kDispWordDataOffset, sizeof starts);
  EXPECT_EQ(starts[1], 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(words[0].bytes.data() + kDispWordDataOffset + 6), 5), "AB\rCD");
  // The origins follow the 6 bytes of line starts and the 5 bytes of text, at offset 11. That is
  // odd, so they are copied out instead of being read through a cast pointer.
  tb::Point origins[2];
  std::memcpy(origins, words[0].bytes.data() + kDispWordDataOffset + 11, sizeof origins);
  EXPECT_EQ(origins[0].h, H(1.0));
  EXPECT_LT(origins[0].v, origins[1].v) << "the second line below the first";
}

TEST_F(TextDrawTest, GreekedTextBlocksKeepOnePolygonALineAndTheirMode) {
  const int32_t word = AddWord({1.0, 1.0}, 1.0, "AB\rCD\rEF", 3);  // 8 pixels high
  // The text is 8 pixels high and the limit is 8, so it falls on the greeked side; both display
  // modes below are therefore greeked, each in its own way.
  GetDisplayOptions().greekLimit = 8;
  GetDisplayOptions().textMode = 1;
  DrwWord(word);
  GetDisplayOptions().textMode = 0;
  DrwWord(word);
  const std::vector<Rec> words = RecordsOf(kDispWord);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].h.kind, kTextModeGreek);
  EXPECT_EQ(words[1].h.kind, kTextModeGreekFramed);
  // Three polygons, each of at least its start point and four corners, each led by its size.
  int16_t polySize = 0;
  // A polygon begins with its own size in bytes, followed by its bounding box, 10 bytes together,
  // and then 4 bytes a point. Five points give the minimum of 30.
  std::memcpy(&polySize, words[0].bytes.data() + kDispWordDataOffset, sizeof polySize);
  EXPECT_GE(polySize, 10 + 5 * 4);
  // The three lines have polygons of equal size here, so the first size times three accounts for
  // the whole variable part of the record.
  EXPECT_EQ(words[1].h.size, kDispWordDataOffset + 3 * polySize);
  // Filled gray: the first line's box is about half inked.
  const int h0 = H(1.0), top = V(1.0) - 8 * 3;
  // The area is 9 x 8 = 72 pixels, of which gray inks about 36. More than 20 tells it from a bare
  // outline or an empty box.
  EXPECT_GT(InkIn(h0 + 1, top, h0 + 10, top + 8), 20);
}

TEST_F(TextDrawTest, TextBlockWithDamagedMemoOrLineCountReadsOnlyWhatIsThere) {
  const int32_t word = AddWord({1.0, 1.0}, 3.0, "AB", 1);
  reinterpret_cast<Word*>(GetElemRec(kWordType, word))->lineCount = 500;  // two line starts only
  DrwWord(word);
  const std::vector<Rec> words = RecordsOf(kDispWord);
  ASSERT_EQ(words.size(), 1u);
  // Two line starts bound a single line, so the stored count of 500 is cut to 1 in the record.
  EXPECT_EQ(words[0].As<DispWordRec>().lineCount, 1);
  const int32_t missing = AddWord({1.0, 3.0}, 3.0, "CD", 1);
  // No memo has this number. The block must leave no ink and no record, and the counts from the
  // first block show whether it did.
  reinterpret_cast<Word*>(GetElemRec(kWordType, missing))->text = 4711;
  const int inkBefore = Ink();
  DrwWord(missing);
  EXPECT_EQ(Ink(), inkBefore);
  EXPECT_EQ(RecordsOf(kDispWord).size(), 1u);
}

TEST_F(TextDrawTest, MiniatureDrawsTheFrameOfATextBlockOnly) {
  const int32_t word = AddWord({1.0, 1.0}, 3.0, "ABC", 1);
  // In a miniature the block's text is replaced by its frame, and nothing goes into the display
  // list.
  gMiniature() = 1;
  DrwWord(word);
  EXPECT_TRUE(RecordsOf(kDispWord).empty());
  // The frame's bottom edge runs along the anchor's row.
  EXPECT_GT(InkIn(H(1.0) + 2, V(1.0), H(1.0) + 10, V(1.0) + 1), 6);
}

// These tests need no window or database: they fill a Label in memory and check the segments
// CalcLabelLeader returns for it.
class LabelLeaderTest : public ::testing::Test {
 protected:
  static Label Make(Coord start, Coord elbow, Coord end, uint8_t markerPen) {
    Label l{};
    l.pointerPt1 = start;
    l.elbow = elbow;
    l.pointerPt2 = end;
    l.markerPen = markerPen;
    l.markerType = 26;
    l.size = 2.0f;
    l.width = 10.0f;
    l.slant = static_cast<float>(kHalfPi);
    return l;
  }
};

TEST_F(LabelLeaderTest, MarkerGoesWithTheFirstSegmentThatHasLength) {
  struct Case {
    Coord start, elbow, end;
    uint8_t pen;
    int32_t count;
    bool firstMarked, secondMarked;
  };
  // A gap of 0.00005 counts as no length, so that leader shrinks to one segment. With all three
  // points equal one segment still comes back, which is why segs[0] can be read in each case.
  const Case cases[] = {
      {{0, 0}, {1, 1}, {3, 1}, 2, 2, true, false},
      {{0, 0}, {0.00005, 0}, {3, 1}, 2, 1, true, false},  // start and elbow coincide: the marker on elbow-end
      {{0, 0}, {1, 1}, {3, 1}, 0, 2, false, false},
      {{1, 1}, {1, 1}, {1, 1}, 2, 1, false, false},  // no length anywhere: no marker
  };
  for (const Case& c : cases) {
    // Six is the full number: two leader segments followed by the four sides of a frame.
    LeaderSeg segs[6];
    const int32_t n = CalcLabelLeader(Make(c.start, c.elbow, c.end, c.pen), 20, 0.1, segs);
    ASSERT_EQ(n, c.count);
    EXPECT_EQ(segs[0].marker, c.firstMarked);
    if (n > 1) {
      EXPECT_EQ(segs[1].marker, c.secondMarked);
    }
    // Whichever segment was dropped, the last one has to finish at the label's own end point.
    EXPECT_EQ(segs[n - 1].to.x, c.end.x);
  }
}

TEST_F(LabelLeaderTest, FrameIsAParallelogramCentredOnTheLeaderEnd) {
  Label l = Make({0, 0}, {1, 1}, {3, 1}, 2);
  l.frame = 1;
  LeaderSeg segs[6];
  // Margin 25: height 2 x 1.5 mm, width 10 + 1 mm, at 0.1 m a millimetre.
  ASSERT_EQ(CalcLabelLeader(l, 25, 0.1, segs), 6);
  // The margin of 25 adds a quarter of the 2 mm size, 0.5 mm, on each side: 3 mm high and 11 mm
  // wide, or 0.3 by 1.1 m. Centred on y = 1 the frame runs from 0.85 to 1.15.
  EXPECT_NEAR(segs[2].from.x, 3.0, 1e-7);
  EXPECT_NEAR(segs[2].from.y, 1.0 - 0.15, 1e-7);
  EXPECT_NEAR(segs[2].to.x, 3.0 + 1.1, 1e-7);
  EXPECT_NEAR(segs[3].to.y, 1.0 + 0.15, 1e-7);
  EXPECT_NEAR(segs[4].to.x, 3.0, 1e-7);
  EXPECT_FALSE(segs[2].marker || segs[3].marker || segs[4].marker || segs[5].marker);
  // Turned by 90 degrees and slanted: the up side leans by the slant's cotangent.
  l.dirAng = kHalfPi;
  l.slant = static_cast<float>(kPi / 4);
  ASSERT_EQ(CalcLabelLeader(l, 25, 0.1, segs), 6);
  // The sides run bottom, right, top, left, so c0 is the lower left corner and c3 the upper left
  // one. Their difference is the up side of the frame.
  const Coord c0 = segs[2].from, c3 = segs[4].to;
  EXPECT_NEAR(segs[2].to.y - c0.y, 1.1, 1e-6);
  // Turned by 90 degrees, up points to -x, which gives -0.3. The slant of 45 degrees has a
  // cotangent of 1 and shifts the corner by another 0.3 along the text, now +y.
  EXPECT_NEAR(c3.x - c0.x, -0.3, 1e-6);
  EXPECT_NEAR(c3.y - c0.y, 0.3, 1e-6);
  // A slant of 0 has no cotangent: drawn upright instead of with infinite coordinates.
  l.slant = 0.0f;
  CalcLabelLeader(l, 25, 0.1, segs);
  EXPECT_TRUE(std::isfinite(segs[4].to.x));
  // The label is still turned by 90 degrees, so the upright side of 0.3 m points to -x.
  EXPECT_NEAR(segs[4].to.x - segs[2].from.x, -0.3, 1e-9);
}

TEST_F(TextDrawTest, LabelDrawsItsTextLeaderAndPointsAndHandsItWholeToTheLabelExport) {
  const DxfSinkRecorder dxfSinks;  // what the drawers hand the export
  const PQSinkRecorder pqSinks;  // what the drawers hand the Pagemonde writer
  const int32_t ind = AddRecord(kLabelType, 1);
  auto* l = reinterpret_cast<Label*>(GetElemRec(kLabelType, ind));
  l->ownerKind = 9;
  l->pointerPt1 = {1.0, 1.0};
  l->elbow = {1.5, 1.5};
  l->pointerPt2 = {2.5, 1.5};
  l->pos = {2.6, 1.5};
  l->size = 3.0f;
  l->slant = static_cast<float>(kHalfPi);
  l->pen2 = 1;
  l->font = tb::kFontIDHelvetica;
  std::strcpy(l->text, "LBL");
  DrwLabel(ind);
  EXPECT_EQ(SnapSubs(kSnapKindLabel, ind), (std::vector<int16_t>{1, 2, 3}));
  EXPECT_TRUE(SnapSubs(kSnapKindNote, ind).empty()) << "the label's text registers no note point";
  const std::vector<Rec> notes = RecordsOf(kDispNote);
  ASSERT_EQ(notes.size(), 1u);
  // The label's text is recorded as a note under the negated index, which keeps it apart from a
  // dimension note with the same index.
  EXPECT_EQ(notes[0].h.key, -ind);
  // The leader's horizontal part.
  EXPECT_GT(InkIn(H(1.7), V(1.5) - 1, H(2.4), V(1.5) + 2), 30);

  gRecording() = 0;
  gDrawTarget() = kTargetExport;
  // With this option on, the label goes out as one object, so its text must not reach the text
  // sink a second time.
  DxfExportOpts().labels = 1;
  DrwLabel(ind);
  EXPECT_EQ(CountStandInCalls("DxfPutLabel"), 1);
  EXPECT_TRUE(DxfSinkRecorder::Texts().empty());
}

}  // namespace

namespace {

// Corners given in pixels (fractions allowed) a tenth of a pixel in, read back as model points.
struct PixBoxCase {
  const char* what;
  double px[4][2];
  bool coversNoPixel;
};

TEST_F(TextDrawTest, BoxesWithoutPixelWidthOrHeightAreKnownEmptyWithoutTheirRegion) {
  const PixBoxCase cases[] = {
      {"an empty text: four equal corners", {{100, 100}, {100, 100}, {100, 100}, {100, 100}}, true},
      {"no width", {{100, 100}, {100, 100}, {100, 140}, {100, 140}}, true},
      {"no height", {{100, 100}, {160, 100}, {160, 100}, {100, 100}}, true},
      {"within one pixel", {{100, 100}, {100.3, 100}, {100.3, 100.3}, {100, 100.3}}, true},
      {"an upright box", {{100, 100}, {160, 100}, {160, 120}, {100, 120}}, false},
      {"a turned box", {{100, 100}, {130, 70}, {150, 90}, {120, 120}}, false},
      {"two pixels wide", {{100, 100}, {102, 100}, {102, 140}, {100, 140}}, false},
  };
  // Model units per pixel, taken from the live mapping so that the cases hold at whatever scale
  // the fixture sets.
  const double upp = PixToX(1) - PixToX(0);
  for (const PixBoxCase& c : cases) {
    TextBoxRec rec{};
    for (int i = 0; i < 4; ++i) {
      // The tenth keeps corners off the pixel borders, where rounding would decide: 100 and 100.3
      // become 100.1 and 100.4, both inside pixel 100. The y term is subtracted because rows count
      // downward.
      rec.corners[i] = Coord{PixToX(0) + (c.px[i][0] + 0.1) * upp, PixToY(0) - (c.px[i][1] + 0.1) * upp};
    }
    EXPECT_EQ(TextBoxCoversNoPixel(rec.corners), c.coversNoPixel) << c.what;
    // A region is made even for a box that covers nothing, and the test has to dispose of it after
    // the comparison.
    CalcTextBoxRgn(&rec);
    ASSERT_NE(rec.rgn, nullptr) << c.what;
    // The shortcut stands for the region: whatever it calls empty, the region is empty.
    EXPECT_EQ(tb::EmptyRgn(rec.rgn), c.coversNoPixel) << c.what;
    tb::DisposeRgn(rec.rgn);
  }
}

TEST_F(TextDrawTest, EmptyTextRegistersItsCentreOnlyAndDrawsNothing) {
  GetDisplayOptions().textMode = 1;
  const int32_t word = AddWord({1.0, 1.0}, 3.0, "A", 1);
  auto* w = reinterpret_cast<Word*>(GetElemRec(kWordType, word));
  // The memo still holds "A". The block counts as empty through its zero width and height alone.
  w->blockWidth = 0.0;
  w->blockHeight = 0.0;
  DrwWord(word);
  EXPECT_EQ(Ink(), 0);
  EXPECT_EQ(SnapSubs(kSnapKindWord, word), (std::vector<int16_t>{5}));
}

}  // namespace

}  // namespace text_draw_test
