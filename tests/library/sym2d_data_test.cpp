/*
 * Checks how 2D symbol data are laid out in a handle, edited and read back, and how the output
 * collector turns drawing calls into such data. Blocks come from SymbolBuilder, from NewSym2DData
 * with the add calls, or from collected output, and are read as raw structs copied from the block
 * or through the FromSym2D readers. The collector works on a shared stack of contexts: a context
 * is pushed, output is sent, and the data are taken before the pop. Two globals carry results out
 * of callbacks, and the tests that use them reset them first.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "database/sym2d_layout.h"
#include "dialogs/error_alerts.h"
#include "library/out2d_collector.h"
#include "library/sym2d_data.h"
#include "plandraw/symbol_data.h"

namespace sym2d_data_test {

namespace {

constexpr double kPi = 3.141592653589793;

// Gives a snapshot that later edits of the block do not change, so a test reads the header again
// after an edit or keeps the earlier copy for comparison. The block must hold a full header.
Sym2DHeader Header(tb::Handle h) {
  Sym2DHeader head;
  std::memcpy(&head, *h, sizeof head);
  return head;
}

// A point maps to x' = m11*x + m12*y + tx and y' = m21*x + m22*y + ty, so Affine(0, -1, 1, 0, 5,
// 0) takes (1, 0) to (5, 1). CalcTransfStatus comes last, when the matrix has its final values.
Transf Affine(double m11, double m12, double m21, double m22, double tx = 0.0, double ty = 0.0) {
  Transf tr;
  InitTransf(&tr);
  tr.m11 = m11;
  tr.m12 = m12;
  tr.m21 = m21;
  tr.m22 = m22;
  tr.tx = tx;
  tr.ty = ty;
  CalcTransfStatus(&tr);
  return tr;
}

// The offset of the first record of the kind; 0 when there is none.
int32_t FirstOf(tb::Handle h, uint8_t kind) {
  // Zero cannot be mistaken for a record, since the header fills the first 88 bytes. An offset
  // found here goes stale once records are inserted in front of it.
  int32_t cursor = SymbolWalkStart(), at = 0;
  SymbolRecHead head{};
  while (NextSymbolRec(h, &cursor, &at, &head)) {
    if (head.kind == kind) return at;
  }
  return 0;
}

TEST(Sym2DData, NewDataWithAnOriginHoldTheHotspotAndTheEndRecord) {
  tb::Handle h = NewHdl(0);
  ASSERT_EQ(NewSym2DData(h, true), 0);
  // 88 bytes of header, 24 of hotspot and 8 of end record make 120, which puts the end record at
  // 88 + 24 = 112.
  EXPECT_EQ(GetHdlSize(h), 120);
  const Sym2DHeader head = Header(h);
  EXPECT_EQ(head.headerLength, 88);
  EXPECT_EQ(head.version, 14);
  EXPECT_EQ(head.byteOrder, 0x5757);
  EXPECT_EQ(head.endOffset, 112) << "where the next record is written: the end record's place";
  EXPECT_EQ(head.counts[0], 1);
  EXPECT_EQ(Sym2DKinds(h), (std::vector<uint8_t>{kSym2DHot}));
  // Without an origin: the header alone.
  ASSERT_EQ(NewSym2DData(h, false), 0);
  // The handle is reused and its old content replaced, so the size falls from 120 to 88. Data
  // without records have no end record either.
  EXPECT_EQ(GetHdlSize(h), 88);
  // With the room stamp: its text behind the hotspot, seven lines of 256 characters.
  ASSERT_EQ(NewSym2DData(h, true, true), 0);
  EXPECT_EQ(Sym2DKinds(h), (std::vector<uint8_t>{kSym2DHot, kSym2DText}));
  Sym2DTextRec stamp;
  std::memcpy(&stamp, *h + FirstOf(h, kSym2DText), sizeof stamp);
  EXPECT_EQ(stamp.lineCount, 7);
  EXPECT_EQ(stamp.charCount, 256);
  EXPECT_EQ(Header(h).endOffset, GetHdlSize(h) - 8);
  EXPECT_EQ(NewSym2DData(nullptr, true), -1003);
  DisposeHdl(h);
}

TEST(Sym2DData, RecordsAppendInFrontOfTheEndRecordAndRecountingTwiceAgrees) {
  tb::Handle h = SymbolBuilder(Box{0, 0, 1, 1})
                     .AddHotspot({0, 0})
                     .AddPicture(Box{0, 0, 2, 1}, {1, 2, 3})
                     .AddLine({0, 0}, {1, 1})
                     .ToHandle();
  // This line runs from (0, 0) to (-1, 3), so it alone sets the left and upper limits of the box
  // checked below; the right limit of 2 comes from the picture.
  ASSERT_EQ(AddSym2DLine(h, 0, 0, -1, 3, 2, 1), 0);
  EXPECT_EQ(Sym2DKinds(h), (std::vector<uint8_t>{kSym2DHot, kSym2DPict, kSym2DLine, kSym2DLine}));
  const Sym2DHeader before = Header(h);
  RecountSym2D(h);
  RecountSym2D(h);
  const Sym2DHeader after = Header(h);
  // The counts kept while records were added must equal a full recount. Two recounts in a row show
  // that each starts from zero: one that added to the old counts would give 6 lines instead of 2.
  EXPECT_EQ(std::vector<int32_t>(before.counts, before.counts + 8), std::vector<int32_t>(after.counts, after.counts + 8));
  // A kind's slot in counts is the kind minus 2.
  EXPECT_EQ(after.counts[kSym2DPict - 2], 1);
  EXPECT_EQ(after.counts[kSym2DLine - 2], 2);
  EXPECT_EQ(after.endOffset, GetHdlSize(h) - 8);
  CalcSym2DBox(h);
  const Sym2DHeader boxed = Header(h);
  EXPECT_DOUBLE_EQ(boxed.box[0], -1.0);
  EXPECT_DOUBLE_EQ(boxed.box[2], 2.0);
  EXPECT_DOUBLE_EQ(boxed.box[3], 3.0);
  OffsetSym2D(h, Coord{1.0, 1.0});
  // The left limit goes from -1 to 0 without another CalcSym2DBox, so the offset has to move the
  // header's box along with the records. The first line's end goes from (1, 1) to (2, 2).
  EXPECT_DOUBLE_EQ(Header(h).box[0], 0.0);
  Line line;
  ASSERT_TRUE(LineFromSym2D(h, FirstOf(h, kSym2DLine), &line, 0, 0, nullptr));
  EXPECT_DOUBLE_EQ(line.end.x, 2.0);
  DisposeHdl(h);
}

TEST(Sym2DData, ArcsUnderPlacementsBecomeEllipsesAsTheScalesSay) {
  tb::Handle h = SymbolBuilder(Box{-1, -1, 1, 1}).AddArc({0, 0}, 1.0, 0.0, 2 * kPi).AddArc({0, 0}, 1.0, 0.0, kPi / 2).ToHandle();
  const int32_t circle = FirstOf(h, kSym2DArc);
  // An arc record takes 112 bytes, and the second arc follows the first directly.
  const int32_t arc = circle + 112;
  EXPECT_TRUE(SymbolArcIsWhole(h, circle));
  EXPECT_FALSE(SymbolArcIsWhole(h, arc));
  struct Case {
    const char* what;
    Transf tr;
    int32_t at;
    double radius, ratio, mainAxis, begAng;
    bool ellipse;
  };
  // Scale (2, 1) makes the unit circle 2 wide and 1 high from its centre, hence radius 2 and ratio
  // 2 / 1 = 2. A whole circle comes out as elliptic even at ratio 1, while the quarter arc under a
  // pure rotation stays circular.
  const Case cases[] = {
      {"scale (2, 1)", Affine(2, 0, 0, 1), circle, 2.0, 2.0, 0.0, 0.0, true},
      {"uniform scale 2", Affine(2, 0, 0, 2), circle, 2.0, 1.0, 0.0, 0.0, true},
      {"a pure rotation keeps the angles and turns the main axis", Affine(0, -1, 1, 0, 5, 0), arc, 1.0, 1.0,
       kPi / 2, 0.0, false},
  };
  for (const Case& c : cases) {
    Arc out;
    ASSERT_TRUE(ArcFromSym2D(h, c.at, &out, 0, 0, &c.tr)) << c.what;
    EXPECT_NEAR(out.radius, c.radius, 1e-12) << c.what;
    EXPECT_EQ(out.elliptic != 0, c.ellipse) << c.what;
    EXPECT_NEAR(out.axisRatio, c.ratio, 1e-12) << c.what;
    EXPECT_NEAR(out.axisAngle, c.mainAxis, 1e-12) << c.what;
    EXPECT_NEAR(out.begAng, c.begAng, 1e-12) << c.what;
  }
  // The rotated arc's ends are the stored ends turned about the origin and moved.
  Arc turned;
  const Transf rot = Affine(0, -1, 1, 0, 5, 0);
  ASSERT_TRUE(ArcFromSym2D(h, arc, &turned, 0, 0, &rot));
  // The stored start (1, 0) goes to (5 - 0, 1) and the stored end (0, 1) to (5 - 1, 0).
  EXPECT_NEAR(turned.beg.x, 5.0, 1e-12);
  EXPECT_NEAR(turned.beg.y, 1.0, 1e-12);
  EXPECT_NEAR(turned.end.x, 4.0, 1e-12);
  DisposeHdl(h);
}

TEST(Sym2DData, AMirroredFillNegatesItsArcAngles) {
  ASSERT_EQ(PushOut2DContext(true, false, 0, nullptr, 0), 0);
  const Coord tri[3] = {{0, 0}, {1, 0}, {1, 1}};
  // A zero leaves the edge straight. The 0.5 at index 1 becomes the single arc, whose begInd
  // counts from one and is therefore 2.
  const double bulge[3] = {0.0, 0.5, 0.0};
  ASSERT_EQ(Out2DPolyFill(0, 4, 1, 65, 3, tri, bulge), 0);
  // The data must be taken while their context is still open. From here on the test owns the
  // handle, closes the data and disposes of it.
  tb::Handle h = TakeOut2DData(false);
  PopOut2DContext();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(CloseSym2D(h), 0);
  const int32_t at = FirstOf(h, kSym2DFill);
  SymbolFill plain, mirrored;
  ASSERT_TRUE(HatchFromSym2D(h, at, &plain, 0, 0, nullptr));
  const Transf mirror = Affine(-1, 0, 0, 1);
  ASSERT_TRUE(HatchFromSym2D(h, at, &mirrored, 0, 0, &mirror));
  ASSERT_EQ(plain.arcs.size(), 1u);
  EXPECT_EQ(plain.arcs[0].begInd, 2);
  EXPECT_DOUBLE_EQ(plain.arcs[0].arcAng, 0.5);
  // Mirroring reverses the sense of turning, so the angle changes its sign along with the x
  // coordinates.
  EXPECT_DOUBLE_EQ(mirrored.arcs[0].arcAng, -0.5);
  EXPECT_EQ(plain.desc.pointCount, 4) << "closed by its first point";
  EXPECT_DOUBLE_EQ(mirrored.coords[2].x, -1.0);
  DisposeHdl(h);
}

int gLookups = 0;
// Counts its calls to show whether the names were looked up again. The answer 7 for "Serif"
// differs from the stored number 0, so a text that was not mapped would be noticed.
int16_t LocalFont(const char* name) {
  ++gLookups;
  return std::string(name) == "Serif" ? 7 : 1;
}

TEST(Sym2DData, FontsAreMappedOncePerBlock) {
  tb::Handle h = SymbolBuilder(Box{0, 0, 1, 1}).AddText({0, 0}, "a", 2.0).ToHandle();
  Sym2DFontRec font{};
  font.length = sizeof font;
  font.kind = kSym2DFont;
  font.font = 0;
  std::strcpy(font.name, "Serif");
  ASSERT_EQ(AddSym2DRecord(h, kSym2DFont, &font, sizeof font), 0);
  gLookups = 0;
  MapSym2DFonts(h, LocalFont);
  // The first call leaves fontsMapped set in the header, and the second does no lookup. Mapping
  // again would treat numbers that are already local as stored ones.
  MapSym2DFonts(h, LocalFont);
  EXPECT_EQ(gLookups, 1);
  EXPECT_EQ(Header(h).fontsMapped, 1);
  SymbolText text;
  ASSERT_TRUE(WordFromSym2D(h, FirstOf(h, kSym2DText), &text, 0, 0, nullptr));
  EXPECT_EQ(text.font, 7);
  DisposeHdl(h);
}

TEST(Sym2DData, DamagedRecordsEndTheWalksInsideTheData) {
  const std::vector<char> good = SymbolBuilder(Box{0, 0, 1, 1}).AddLine({0, 0}, {1, 0}).AddText({0, 0}, "ab", 2).Bytes();
  // The text record starts behind the 88 bytes of header and the 48 of the line record.
  const int32_t text = 88 + 48;
  struct Case {
    const char* what;
    int32_t offset;
    int32_t value;
    size_t records;
  };
  // The last column is how many records a walk yields before it stops: damage in the text still
  // leaves the line, damage in the line leaves nothing. Offset 0 stands for no change.
  const Case cases[] = {
      {"as written", 0, 0, 2},
      {"characters past the record", text + offsetof(Sym2DTextRec, charCount), 4000, 1},
      {"more than 32767 characters", text + offsetof(Sym2DTextRec, charCount), 40000, 1},
      {"line starts of a wrong size", text + offsetof(Sym2DTextRec, startsBytes), 2, 1},
      {"a record length past the data", text, 1 << 20, 1},
      {"a negative length", 88, -48, 0},
  };
  for (const Case& c : cases) {
    std::vector<char> bytes = good;
    // Just these four bytes change. The header still describes two sound records until the recount
    // below, which must not trust it.
    if (c.offset != 0) std::memcpy(bytes.data() + c.offset, &c.value, 4);
    tb::Handle h = SymbolBytesToHandle(bytes);
    EXPECT_EQ(Sym2DKinds(h).size(), c.records) << c.what;
    RecountSym2D(h);
    EXPECT_LE(Header(h).endOffset, GetHdlSize(h)) << c.what;
    // No value is compared here; the call has to return on damaged data as well.
    CalcSym2DBox(h);
    DisposeHdl(h);
  }
}

// ---- The output collector ----

TEST(Out2DCollector, ItemsOfACollectContextBecomeRecords) {
  ASSERT_EQ(PushOut2DContext(true, false, 0, "run", 0), 0);
  // Items too small to draw return 0 like the others, so a caller cannot tell from the result that
  // no record was made. The first arc counts as too small because its start lies 0.00001 from the
  // centre.
  EXPECT_EQ(Out2DCircle(1, 1, 1, 0, 0, 0.00005), 0);
  EXPECT_EQ(Out2DArc(1, 1, 1, 0, 0, Coord{0.00001, 0}, Coord{0, 1}), 0);
  EXPECT_EQ(Out2DText(1, 1, 1, 0, 0, 1, 0, 0, 2, 0, 0, 0, "", 0), 0);
  EXPECT_EQ(Out2DCircle(2, 1, 1, 0, 0, 0.5), 0);
  // The end direction (0, -1) is stored as 1.5 pi, not as -pi / 2, which keeps the end angle above
  // the start angle of 0.
  EXPECT_EQ(Out2DArc(2, 1, 1, 0, 0, Coord{1, 0}, Coord{0, -1}), 0);
  EXPECT_EQ(Out2DText(1, 1, 1, 0, 0, 1, 0, 0, 2, 0, 0, 0, "one\r\ntwo\rthree", 0), 0);
  tb::Handle h = TakeOut2DData(false);
  PopOut2DContext();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(CloseSym2D(h), 0);
  EXPECT_EQ(Sym2DKinds(h), (std::vector<uint8_t>{kSym2DArc, kSym2DArc, kSym2DText})) << "radius < 0.0001 and empty texts make nothing";
  Sym2DArcRec arc;
  std::memcpy(&arc, *h + FirstOf(h, kSym2DArc) + 112, sizeof arc);
  EXPECT_DOUBLE_EQ(arc.begAng, 0.0);
  EXPECT_DOUBLE_EQ(arc.endAng, 1.5 * kPi) << "directions from 0 to 2 pi";
  Sym2DTextRec text;
  std::memcpy(&text, *h + FirstOf(h, kSym2DText), sizeof text);
  EXPECT_EQ(text.lineCount, 3) << "CR LF counts once";
  // 3 + 2 + 3 + 1 + 5 = 14: the line breaks stay in the text, and CR LF takes two characters
  // although it ends one line.
  EXPECT_EQ(text.charCount, 14);
  DisposeHdl(h);
}

TEST(Out2DCollector, MeasureModeKeepsTheLargestExtent) {
  ASSERT_EQ(PushOut2DContext(false, false, 0, nullptr, 0), 0);
  ASSERT_EQ(BeginOut2DMeasure(), 0);
  EXPECT_EQ(Out2DLine(1, 1, 1, 0, -2, 5, 1), 0);
  EXPECT_EQ(Out2DCircle(1, 1, 1, 0, 1.5, 1.0), 0);
  // The extent is the largest distance from y = 0. The line reaches 2 at y = -2, the circle 1.5 +
  // 1.0 = 2.5, and the line's x of 5 does not count.
  EXPECT_DOUBLE_EQ(GetOut2DMeasExtent(), 2.5);
  EndOut2DMeasure();
  PopOut2DContext();
}

TEST(Out2DCollector, ASixthContextIsRefusedAndTheFifthKeepsItsOutput) {
  for (int i = 0; i < kOut2DLevels; ++i) ASSERT_EQ(PushOut2DContext(true, false, 0, nullptr, 0), 0);
  ASSERT_EQ(Out2DHotspot(1, 1, 2.0, 3.0), 0);
  // The refused push must leave the stack as it was. Had it opened or replaced a context, the
  // hotspot sent just before would be missing from the data taken below.
  EXPECT_EQ(PushOut2DContext(true, false, 0, nullptr, 0), kOut2DStackFull);
  EXPECT_EQ(Out2DDepth(), kOut2DLevels);
  tb::Handle fifth = TakeOut2DData(true);
  ASSERT_NE(fifth, nullptr);
  EXPECT_EQ(Sym2DKinds(fifth), (std::vector<uint8_t>{kSym2DHot}));
  DisposeHdl(fifth);
  // Closes all the open contexts in one call instead of a pop for each.
  DisposeOut2DStack();
  EXPECT_EQ(Out2DDepth(), 0);
  EXPECT_EQ(Out2DHotspot(1, 1, 0, 0), kOut2DStackFull) << "no context open";
}

TEST(Out2DCollector, TheFragmentReplayCopiesTheRunningPartsRecordsOfTheFragment) {
  tb::Handle stored = SymbolBuilder(Box{0, 0, 1, 1}).AddLine({0, 0}, {1, 0}, 3).AddHotspot({1, 1}).ToHandle();
  // The hotspot on layer (fragment) 2.
  Sym2DHotRec hot;
  const int32_t hotAt = 88 + 48;
  std::memcpy(&hot, *stored + hotAt, sizeof hot);
  hot.layer = 2;
  std::memcpy(*stored + hotAt, &hot, sizeof hot);
  ASSERT_EQ(PushOut2DContext(true, false, 0, nullptr, 0), 0);
  // Two things are set up for a replay: the context opened above receives the output, and this
  // call names the stored symbol the records are read from.
  ASSERT_TRUE(PushOut2DCall(stored, 0));
  EXPECT_EQ(GetCallerSym2D(), stored);
  // Asks for fragment 1 with 6 and 4 as the replacements, which come back as the line's state and
  // lineType. The hotspot is on fragment 2 and drops out.
  ASSERT_EQ(ReplaySym2DFragments(true, 1, 6, 4, 0), 0);
  tb::Handle h = TakeOut2DData(false);
  PopOut2DContext();
  ASSERT_EQ(CloseSym2D(h), 0);
  ASSERT_EQ(Sym2DKinds(h), (std::vector<uint8_t>{kSym2DLine}));
  Line line;
  ASSERT_TRUE(LineFromSym2D(h, FirstOf(h, kSym2DLine), &line, 0, 0, nullptr));
  EXPECT_EQ(line.head.state, 6);
  EXPECT_EQ(line.lineType, 4);
  DisposeHdl(h);
}

std::vector<std::string> gReportLines;
// A null line is kept as an empty string, so that it still counts as a report.
bool CaptureReportLine(const char* line) {
  gReportLines.emplace_back(line != nullptr ? line : "");
  return true;
}

// A stored symbol with a damaged record (a line whose length is no whole number of 8-byte units) is
// replayed without it at every redraw: the rest comes through, nothing waits for the user, and the
// damage is reported once, not at each redraw or per record.
TEST(Out2DCollector, ADamagedStoredRecordIsLeftOutAndReportedOnce) {
  tb::Handle good = SymbolBuilder(Box{0, 0, 1, 1}).AddLine({0, 0}, {1, 0}, 3).AddHotspot({1, 1}).ToHandle();
  std::string bytes(*good, static_cast<size_t>(GetHdlSize(good)));
  DisposeHdl(good);
  // Four bytes more inside the line record, its length saying so.
  constexpr size_t kLineAt = 88;
  int32_t length = 0;
  std::memcpy(&length, &bytes[kLineAt], 4);
  // The length goes from 48 to 52, which 8 does not divide. endOffset grows by the same 4 below,
  // so it still points at the end record and the length stays the sole damage.
  bytes.insert(kLineAt + static_cast<size_t>(length), 4, '\0');
  length += 4;
  std::memcpy(&bytes[kLineAt], &length, 4);
  Sym2DHeader head;
  std::memcpy(&head, bytes.data(), sizeof head);
  head.endOffset += 4;
  std::memcpy(bytes.data(), &head, sizeof head);
  // The damaged record has to pass this check. Otherwise a walk would end at the line and never
  // reach the hotspot behind it.
  ASSERT_GT(CheckSym2DRecord(bytes.data(), static_cast<int32_t>(bytes.size()), kLineAt), 0) << "the record reads";

  // Reports already made are remembered across tests, so they are forgotten before the run, where
  // an old one could suppress the report expected here, and again after it.
  ForgetDamagedSymbolReports();
  gReportLines.clear();
  SetReportWinProc(CaptureReportLine);
  for (int redraw = 0; redraw < 3; ++redraw) {
    tb::Handle stored = NewHdl(static_cast<int32_t>(bytes.size()));
    std::memcpy(*stored, bytes.data(), bytes.size());
    ASSERT_EQ(PushOut2DContext(true, false, 0, nullptr, 0), 0);
    ASSERT_TRUE(PushOut2DCall(stored, 0));
    EXPECT_EQ(ReplaySym2DFragments(false, 0, 0, 0, 0), 0) << redraw;
    tb::Handle h = TakeOut2DData(false);
    PopOut2DContext();
    ASSERT_EQ(CloseSym2D(h), 0);
    EXPECT_EQ(Sym2DKinds(h), (std::vector<uint8_t>{kSym2DHot})) << "the sound record comes through";
    DisposeHdl(h);
  }
  // Taken out before the assertion on the number of lines, whose failure would leave the test at
  // once with the capture still installed.
  SetReportWinProc(nullptr);
  ASSERT_EQ(gReportLines.size(), 1u);
  EXPECT_NE(gReportLines[0].find("2D symbol"), std::string::npos) << gReportLines[0];
  ForgetDamagedSymbolReports();
}

TEST(Sym2DData, HotspotsGoOnTheBoxBorderAndTheFirstBecomesTheOrigin) {
  // A square of four lines from (1, 1) to (3, 3) and a short line inside it.
  tb::Handle h = NewHdl(0);
  ASSERT_EQ(NewSym2DData(h, false), 0);
  ASSERT_EQ(AddSym2DLine(h, 1, 1, 3, 1, 1, 1), 0);
  ASSERT_EQ(AddSym2DLine(h, 3, 1, 3, 3, 1, 1), 0);
  ASSERT_EQ(AddSym2DLine(h, 3, 3, 1, 3, 1, 1), 0);
  ASSERT_EQ(AddSym2DLine(h, 1, 3, 1, 1, 1, 1), 0);
  ASSERT_EQ(AddSym2DLine(h, 2, 2, 2.1, 2, 1, 1), 0);
  ASSERT_EQ(CloseSym2D(h), 0);
  Coord origin{};
  int32_t added = 0;
  // The eight line ends fall on four corners, and a shared corner gives one hotspot. origin
  // receives the move applied to the data, (-1, -1), which brings the corner (1, 1) to (0, 0), and
  // not the corner itself.
  ASSERT_EQ(AddSym2DHotspots(h, false, &origin, &added), 0);
  EXPECT_EQ(added, 4) << "the four corners; the inner line gives none";
  const Sym2DHeader head = Header(h);
  EXPECT_EQ(head.counts[0], 4);
  EXPECT_EQ(head.endOffset, GetHdlSize(h) - 8);
  // The hotspots go in front of the lines, so the lines' earlier offsets no longer hold.
  EXPECT_EQ(Sym2DKinds(h), (std::vector<uint8_t>{kSym2DHot, kSym2DHot, kSym2DHot, kSym2DHot, kSym2DLine, kSym2DLine,
                                                  kSym2DLine, kSym2DLine, kSym2DLine}));
  EXPECT_DOUBLE_EQ(origin.x, -1.0) << "the minimum corner comes first";
  EXPECT_DOUBLE_EQ(origin.y, -1.0);
  Sym2DHotRec first;
  std::memcpy(&first, *h + 88, sizeof first);
  EXPECT_EQ(first.pen, 1);
  EXPECT_DOUBLE_EQ(first.x, 0.0);
  EXPECT_DOUBLE_EQ(Header(h).box[2], 2.0) << "the box moved with the data";

  // A fill through the four outline hotspots, closed back to the first.
  FillFromSym2DHotspots(h, 7);
  const int32_t at = FirstOf(h, kSym2DFill);
  ASSERT_GT(at, 0);
  Sym2DFillRec fill;
  std::memcpy(&fill, *h + at, sizeof fill);
  EXPECT_EQ(fill.coordCount, 5);
  EXPECT_EQ(fill.pen, 7);
  EXPECT_EQ(Header(h).counts[kSym2DFill - 2], 1);
  // Run again, the old fill is replaced, not added to.
  FillFromSym2DHotspots(h, 7);
  EXPECT_EQ(Header(h).counts[kSym2DFill - 2], 1);
  DisposeHdl(h);

  // No records: no hotspot, and the default form says so.
  h = NewHdl(0);
  ASSERT_EQ(NewSym2DData(h, false), 0);
  EXPECT_EQ(AddDefaultSym2DHotspots(h, true, nullptr), -1);
  EXPECT_EQ(AddSym2DHotspots(nullptr, false, nullptr, nullptr), -1003);
  DisposeHdl(h);
}

TEST(Sym2DData, AFillFromTwoOutlineHotspotsChangesNothing) {
  tb::Handle h = NewHdl(0);
  ASSERT_EQ(NewSym2DData(h, false), 0);
  ASSERT_EQ(AddSym2DHotspot(h, 0, 0, 1, 1), 0);
  ASSERT_EQ(AddSym2DHotspot(h, 1, 0, 1, 1), 0);
  ASSERT_EQ(AddSym2DHotspot(h, 1, 1, 2, 1), 0) << "not an outline point";
  ASSERT_EQ(CloseSym2D(h), 0);
  // The whole block is compared, header included, so the call must give up before it writes
  // anything. Two of the three hotspots qualify, too few to enclose an area.
  const std::vector<char> before(*h, *h + GetHdlSize(h));
  FillFromSym2DHotspots(h, 3);
  EXPECT_EQ(std::vector<char>(*h, *h + GetHdlSize(h)), before);
  DisposeHdl(h);
}

}  // namespace

}  // namespace sym2d_data_test
