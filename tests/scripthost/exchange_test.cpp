// The drawing conversions through a stand-in add-on: which passes run under which settings, what
// each pass's table serves, and what the 2D and text passes make of the entities handed to them.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "script/body_build_state.h"
#include "scripthost/body_builder.h"
#include "scripthost/collector_2d.h"
#include "scripthost/exchange.h"
#include "scripthost/host_attrs.h"
#include "scripthost/prim_items.h"
#include "symbol_recorder.h"

namespace exchange_test {

namespace {

// Drives the drawing conversions with hooks that play the add-on and record each call. A
// conversion reads its settings through one hook, begins the add-on, hands over a table and asks
// for a conversion once per pass, and then ends the add-on. During a pass gOnConvert may call the
// table's entries as an add-on would; 2D output then arrives in the SymbolRecorder, and a part's
// script arrives in Save3D. Other tests skip the hooks and call a filled table or the converter
// functions directly. The globals here carry results between hooks and tests, so SetUp resets
// them.
std::vector<std::string> gCalls;
// One copy per pass, in the order they were handed over; Convert works with the last one.
std::vector<QZLConvTable> gTables;
ConvSettings gSettings{};
// A result other than 0 makes the add-on's begin step fail, which keeps the passes from running.
int16_t gBeginResult = 0;
int16_t gConvertResult = 0;
// What the stand-in add-on does with the table of a pass.
void (*gOnConvert)(const QZLConvTable& table) = nullptr;
std::string gSavedText;
std::string gSavedName;
int32_t gSaved = 0;

// The flag and both settings go into the recorded line, so a comparison of the call list also
// checks the arguments. A bool prints as 1 or 0.
int16_t Begin(const tb::FSSpec*, bool commandFlag, uint32_t s1, uint32_t s2) {
  gCalls.push_back("begin " + std::to_string(commandFlag) + " " + std::to_string(s1) + " " + std::to_string(s2));
  return gBeginResult;
}

// The table is copied because the tests look at the tables after the conversion has returned.
int16_t SetTable(const QZLConvTable* table) {
  gTables.push_back(*table);
  gCalls.push_back(std::string("table ") + std::to_string(table->ConvIs3D));
  return 0;
}

// The table has to have been set before this runs, since back() on an empty vector is undefined.
// The call is recorded first, so it shows up even when the pass then fails.
int16_t Convert(const char*) {
  gCalls.push_back("convert");
  if (gOnConvert != nullptr) gOnConvert(gTables.back());
  return gConvertResult;
}

int16_t End() {
  gCalls.push_back("end");
  return 0;
}

bool Settings(bool, ConvSettings* s) {
  *s = gSettings;
  return true;
}

// The text is copied out of the handle up to its terminating zero, so the checks do not depend on
// the handle after the call. A null name or text is recorded as an empty string.
int16_t Save3D(const char* name, tb::Handle text) {
  ++gSaved;
  gSavedName = name != nullptr ? name : "";
  gSavedText = text != nullptr ? std::string(*text, std::strlen(*text)) : "";
  return 0;
}

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gTables.clear();
    gSettings = ConvSettings{};
    gBeginResult = gConvertResult = 0;
    gOnConvert = nullptr;
    gSavedText.clear();
    gSavedName.clear();
    gSaved = 0;
    ExchangeHooks hooks{Begin, SetTable, Convert, End, Settings, Save3D};
    SetExchangeHooks(&hooks);
  }
  void TearDown() override { SetExchangeHooks(nullptr); }
  // gtest builds a new fixture object for each test, so the recorder exists before SetUp and is
  // destroyed after TearDown.
  SymbolRecorder rec_;
};

TEST_F(ExchangeTest, TheSettingsChooseThePasses) {
  struct Case {
    bool toParts;
    uint32_t passBits;
    bool bodiesPass;
    std::vector<int> passes;  // ConvIs3D of each table handed over
    bool bodies;              // the second table is the bodies pass's
  };
  // For parts, no bits means the 2D pass alone, bit 2 adds the bodies pass and bit 4 the text
  // pass. Bit 1 wins over bit 2: 1 | 2 runs only the 2D pass. The plain conversion runs two passes
  // in both cases, and bodiesPass decides whether the second one makes bodies or text.
  const Case cases[] = {
      {true, 0, false, {0}, false},    {true, 1 | 2, false, {0}, false}, {true, 2, false, {0, 1}, true},
      {true, 4, false, {0, 1}, false}, {false, 0, true, {0, 1}, true},   {false, 0, false, {0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.toParts) + " " + std::to_string(c.passBits) + " " + std::to_string(c.bodiesPass));
    gCalls.clear();
    gTables.clear();
    gSettings = ConvSettings{};
    gSettings.passBits = c.passBits;
    gSettings.bodiesPass = c.bodiesPass;
    gSettings.setting1 = 11;
    gSettings.setting2 = 22;
    const int16_t r = c.toParts ? ConvertDrawingToParts(nullptr, true) : ConvertDrawing(nullptr, false);
    EXPECT_EQ(r, 0);
    // The expected list is one begin, a table and a convert for each pass, and one end; two passes
    // therefore give six calls.
    std::vector<std::string> want{std::string("begin ") + (c.toParts ? "1" : "0") + " 11 22"};
    for (int p : c.passes) {
      want.push_back("table " + std::to_string(p));
      want.push_back("convert");
    }
    want.push_back("end");
    EXPECT_EQ(gCalls, want);
    // This has to stop the test on a mismatch, because the checks below index the vector.
    ASSERT_EQ(gTables.size(), c.passes.size());
    EXPECT_EQ(gTables[0].ConvSetting1, 11u);
    EXPECT_EQ(gTables[0].ConvSetting2, 22u);
    if (gTables.size() == 2) {
      // Both second passes report ConvIs3D as 1, so they are told apart by the functions their
      // tables point to.
      EXPECT_EQ(gTables[1].ConvBodyReset == ResetBody3D, c.bodies);
      EXPECT_EQ(gTables[1].ConvVector == PutVect, c.bodies) << "the text pass writes no vectors of its own";
    }
  }
}

TEST_F(ExchangeTest, AFailingStepEndsThePassesButTheAddOnIsAlwaysEnded) {
  gSettings.passBits = 2;
  gBeginResult = 7;
  EXPECT_EQ(ConvertDrawingToParts(nullptr, false), 7);
  // The failed begin is still followed by end, but no table is handed over.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"begin 0 0 0", "end"}));
  gCalls.clear();
  gBeginResult = 0;
  gConvertResult = 5;
  EXPECT_EQ(ConvertDrawingToParts(nullptr, false), 5);
  // The bodies pass that bit 2 asks for is not reached, because the 2D pass returned 5 first.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"begin 0 0 0", "table 0", "convert", "end"}));
  // Without an add-on nothing is converted.
  SetExchangeHooks(nullptr);
  EXPECT_EQ(ConvertDrawing(nullptr, false), -1111);
}

TEST_F(ExchangeTest, OnlyTheConversionIntoPartsServesThePartOutput) {
  QZLConvTable t{};
  ConvSettings s{};
  s.framedText = 1;
  FillConvTable(&t, ConvPass::k2D, true, s);
  EXPECT_NE(t.ConvOutputBegin, nullptr);
  EXPECT_NE(t.ConvPlacePart, nullptr);
  EXPECT_NE(t.ConvLayerByName, nullptr);
  EXPECT_NE(t.ConvFramedText, nullptr);
  EXPECT_EQ(t.ConvTextFrames, 1u);
  EXPECT_EQ(t.ConvNearestMaterial, nullptr) << "no material matching asked for";
  EXPECT_EQ(t.ConvBodyBegin, nullptr);
  // The same table is filled again without being cleared, so the null checks below also show that
  // entries from the first filling do not survive.
  FillConvTable(&t, ConvPass::k2D, false, s);
  EXPECT_EQ(t.ConvOutputBegin, nullptr);
  EXPECT_EQ(t.ConvPlacePart, nullptr);
  EXPECT_EQ(t.ConvFramedText, nullptr);
  EXPECT_EQ(t.ConvTextFrames, 0u);
  EXPECT_NE(t.ConvLineTypeByName, nullptr);
  EXPECT_NE(t.ConvSolidFill, nullptr);
  s.matchMaterials = true;
  FillConvTable(&t, ConvPass::kBodies, false, s);
  EXPECT_NE(t.ConvNearestMaterial, nullptr);
  EXPECT_EQ(t.ConvPartBegin, nullptr) << "the drawing's bodies belong to no part";
  EXPECT_EQ(t.ConvIs3D, 1);
}

// The 2D pass: the add-on hands lines, vertices and edges, faces and attributes of the drawing.
void Draw2D(const QZLConvTable& t) {
  BodyBuildState st{};
  ASSERT_EQ(t.ConvLine(0, 3, 1, 1, 2, 3, 4, 5, 6, nullptr, &st), 0);
  ASSERT_EQ(t.ConvBodyReset(&st), 0);
  ASSERT_EQ(t.ConvVertex(nullptr, 0, 0, 0, &st), 0);
  ASSERT_EQ(t.ConvVertex(nullptr, 1, 0, 5, &st), 0);
  // Edges name their vertices from 1, so 1 and 2 are the two vertices just added, and the last
  // number before the state is the hidden flag.
  ASSERT_EQ(t.ConvEdge(4, 1, 2, -1, -1, 1, &st), 0) << "a hidden edge draws nothing";
  ASSERT_EQ(t.ConvEdge(4, 1, 2, -1, -1, 0, &st), 0);
  EXPECT_EQ(t.ConvEdge(4, 1, 9, -1, -1, 0, &st), -1111) << "a vertex outside the body";
  ASSERT_EQ(t.ConvBodyFlush(&st, 0), 0);
  // All four points have y = 0, so in plan view the quad folds onto the segment from x = 0 to x =
  // 2.
  const Coord3D flatQuad[4] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}};
  ASSERT_EQ(t.ConvQuadFace(5, 0, 0, 0, 4, flatQuad, 0, nullptr, &st), 0);
  const Coord3D tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ASSERT_EQ(t.ConvTriFace(6, 0, 2, 1, 3, tri, 0x2, nullptr, &st), 0);
  const int16_t layer = t.ConvLayerByName(std::string(300, 'L').c_str(), 3);
  // The recorder answers with its item count at that moment, so this check has to come before
  // anything else is recorded.
  EXPECT_EQ(layer, static_cast<int16_t>(SymbolRecorder::Items().size())) << "the receiver's index";
  EXPECT_GE(t.ConvSolidFill(), 1);
  ASSERT_EQ(t.ConvText(7, "A1", 4, 5, 6, 0.0, nullptr), 0);
}

TEST_F(ExchangeTest, The2DPassFlattensTheDrawingIntoThePartOutput) {
  gOnConvert = Draw2D;
  ASSERT_EQ(ConvertDrawingToParts(nullptr, false), 0);
  const auto lines = SymbolRecorder::Of("line");
  // The line (plan view), the visible edge, the quad seen edge on as one line, the triangle's two
  // shown edges.
  ASSERT_EQ(lines.size(), 1u + 1u + 1u + 2u);
  // Plan view drops z: the line from (1, 2, 3) to (4, 5, 6) arrives as (1, 2) to (4, 5).
  EXPECT_EQ(lines[0].pen, 3);
  EXPECT_DOUBLE_EQ(lines[0].pts[0].x, 1.0);
  EXPECT_DOUBLE_EQ(lines[0].pts[0].y, 2.0);
  EXPECT_DOUBLE_EQ(lines[0].pts[1].x, 4.0);
  EXPECT_DOUBLE_EQ(lines[0].pts[1].y, 5.0);
  EXPECT_EQ(lines[1].pen, 4);
  EXPECT_EQ(lines[2].pen, 5);
  EXPECT_DOUBLE_EQ(lines[2].pts[1].x, 2.0);
  const auto fills = SymbolRecorder::Of("fill");
  // Only the triangle was given a fill pen. Hiding its second side removes a line, but the fill
  // keeps all three points.
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].pts.size(), 3u);
  const auto texts = SymbolRecorder::Of("text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "A1");
  EXPECT_DOUBLE_EQ(texts[0].pts[0].x, 4.0);
  EXPECT_DOUBLE_EQ(texts[0].pts[0].y, 5.0);
  EXPECT_NEAR(texts[0].angle, 0.0, 1e-12);
  const auto layers = SymbolRecorder::Of("FindOrAddOutputLayer");
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].text.size(), 255u) << "names are cut to 255 characters";
  // Level -1 means that no 2D collection is left open, so the conversion closed the one it worked
  // in.
  EXPECT_EQ(GetCollectorLevel(), -1);
}

TEST_F(ExchangeTest, LayersAndLineTypesAreNeverLessThanTheFirst) {
  const double dashes[2] = {0.5, 0.25};
  EXPECT_EQ(ConvLayerByName("A", 0), 1);
  EXPECT_EQ(ConvLineTypeByName("dash", 2, dashes, 1.5), 2) << "the receiver's index";
  const auto types = SymbolRecorder::Of("FindOrAddOutputLineType");
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0].extra, (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(types[0].r, 1.5);
  // Makes the named receiver function fail from here on. The layer, line type and fill lookups
  // then fall back to 1, so callers still get a usable index, while ConvClearLayers reports its
  // failure.
  SymbolRecorder::Failing() = "FindOrAddOutputLayer";
  EXPECT_EQ(ConvLayerByName("A", 0), 1);
  SymbolRecorder::Failing() = "FindOrAddOutputLineType";
  EXPECT_EQ(ConvLineTypeByName("dash", 2, dashes, 1.0), 1);
  SymbolRecorder::Failing() = "GetOutputSolidFill";
  EXPECT_EQ(ConvSolidFill(), 1);
  SymbolRecorder::Failing() = "";
  EXPECT_EQ(ConvSolidFill(), 9);
  EXPECT_EQ(ConvClearLayers(), 0);
  SymbolRecorder::Failing() = "ClearOutputAttrs";
  EXPECT_EQ(ConvClearLayers(), -1111);
  SymbolRecorder::Failing() = "";
  // A line type without its dash list.
  EXPECT_GE(ConvLineTypeByName("solid", 5, nullptr, 1.0), 1);
  // The count of 5 is not passed on without a list to read from; the receiver gets 0 dashes.
  EXPECT_EQ(SymbolRecorder::Of("FindOrAddOutputLineType").back().value, 0);
}

// Wide arcs of the drawing: a band of one width is two arcs and two end lines, a tapered one chords.
TEST_F(ExchangeTest, WideArcsAreBandsOfArcsOrChords) {
  QZLConvTable t{};
  FillConvTable(&t, ConvPass::k2D, false, ConvSettings{});
  ASSERT_NE(t.ConvWideArc, nullptr);
  BodyBuildState st{};
  const double quarter = 3.14159265358979323846 / 2.0;
  ASSERT_EQ(t.ConvWideArc(0, 1, 0, 3, 0.0, 0.0, 0.0, 2.0, 0.0, quarter, 0.5, 0.5, 8, nullptr, &st), 0);
  ASSERT_EQ(SymbolRecorder::Of("arc").size(), 2u);
  EXPECT_EQ(SymbolRecorder::Of("line").size(), 2u);
  EXPECT_EQ(SymbolRecorder::Of("fill").size(), 1u) << "fill pen 3";
  const auto arcs = SymbolRecorder::Of("arc");
  EXPECT_NEAR(arcs[0].pts[1].x, 2.25, 1e-9) << "outer radius";
  EXPECT_NEAR(arcs[1].pts[1].x, 1.75, 1e-9) << "inner radius";
  // The recorder accumulates, so it is emptied to let the counts below belong to the second arc
  // alone.
  SymbolRecorder::Items().clear();
  // The width grows from 0.5 to 1, so neither side keeps a constant radius and neither can be a
  // circular arc. Each side becomes 8 chords, and the two end lines make 18.
  ASSERT_EQ(t.ConvWideArc(0, 1, 0, 0, 0.0, 0.0, 0.0, 2.0, 0.0, quarter, 0.5, 1.0, 8, nullptr, &st), 0);
  EXPECT_TRUE(SymbolRecorder::Of("arc").empty());
  EXPECT_TRUE(SymbolRecorder::Of("fill").empty());
  const auto lines = SymbolRecorder::Of("line");
  ASSERT_EQ(lines.size(), 8u * 2u + 2u);
  // The last line is the end at 90 degrees, where the outer radius is 2 + 1 / 2 = 2.5.
  EXPECT_NEAR(lines.back().pts[1].y, 2.5, 1e-9) << "the end is 1 wide";
}

TEST_F(ExchangeTest, SplinesCloseOnTheirFirstPointAndFollowTheirEndTangents) {
  QZLConvTable t{};
  FillConvTable(&t, ConvPass::k2D, false, ConvSettings{});
  ASSERT_NE(t.ConvSpline, nullptr);
  // The conversion's 2D pass projects through a plan-view collection of its own.
  ASSERT_EQ(PushCollector2D(kViewPlan), 0);
  const Coord3D open[3] = {{0, 0, 5}, {3, 0, 5}, {3, 3, 5}};
  // The two extra points are positions, not directions. From (0, 0) to (0, 1) the start heads
  // straight up, and from (3, 3) to (4, 3) the end runs along x.
  ASSERT_EQ(t.ConvSpline(2, 3, open, Coord3D{0, 1, 5}, Coord3D{4, 3, 5}, nullptr), 0);
  const Coord3D ring[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  ASSERT_EQ(t.ConvSpline(2, 5, ring, Coord3D{}, Coord3D{}, nullptr), 0);
  const auto splines = SymbolRecorder::Of("spline");
  ASSERT_EQ(splines.size(), 2u);
  EXPECT_FALSE(splines[0].flag);
  ASSERT_EQ(splines[0].pts.size(), 3u);
  // Each open end's handles point towards its tangent point: straight up at the start, along x at
  // the end.
  EXPECT_NEAR(splines[0].extra[0], 3.14159265358979323846 / 2.0, 1e-9);
  EXPECT_NEAR(splines[0].extra[6], 0.0, 1e-9);
  // The first chord, from (0, 0) to (3, 0), is 3 long, so the handle length is 1.
  EXPECT_NEAR(splines[0].extra[2], 1.0, 1e-9) << "a third of the first chord";
  EXPECT_TRUE(splines[1].flag);
  EXPECT_EQ(splines[1].pts.size(), 4u) << "the repeated first point is dropped";
  const Coord3D single[2] = {{1, 1, 1}, {1, 1, 1}};
  // The two points coincide, so dropping the repeated one would leave a single point, which is no
  // curve.
  EXPECT_EQ(t.ConvSpline(2, 2, single, Coord3D{}, Coord3D{}, nullptr), -1111);
  // Balances the push above, so that no collection stays open for later tests.
  EXPECT_EQ(PopCollector2D(), 0);
}

// The text pass into parts: each part's entities become the QZL 3D script handed to the library
// with the part's name.
void WriteTextPart(const QZLConvTable& t) {
  BodyBuildState st{};
  ASSERT_EQ(t.ConvPartBegin(), 0);
  ASSERT_EQ(t.ConvLine(0, 2, 1, 0, 0, 0, 1, 1, 1, nullptr, &st), 0);
  ASSERT_EQ(t.ConvPartEnd("p"), 0);
}

TEST_F(ExchangeTest, TheTextPassStoresEachPartsScript) {
  gSettings.passBits = 4;
  gOnConvert = [](const QZLConvTable& t) {
    // The callback runs in the 2D pass as well; the test on ConvIs3D keeps the part from being
    // written there, so exactly one script is saved.
    if (t.ConvIs3D != 0) WriteTextPart(t);
  };
  ASSERT_EQ(ConvertDrawingToParts(nullptr, false), 0);
  EXPECT_EQ(gSaved, 1);
  EXPECT_EQ(gSavedName, "p") << "the part the add-on ended";
  EXPECT_NE(gSavedText.find("LIN_"), std::string::npos) << gSavedText;
}

}  // namespace

}  // namespace exchange_test
