// The DXF/DWG primitive collector against a recording add-on table: which entity records each
// primitive becomes (lines, arcs and circles, filled dots, polylines with their closing and bulges,
// texts with their justification, attributes), anonymous blocks inserted by the numbers the add-on
// gave them, the sticky result; and the exchange services' name, file-kind and date rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/dxf_collector.h"
#include "addons/addon_manager.h"
#include "addons/dxf_exchange.h"
#include "addons/exchange_calls.h"
#include "platform/toolbox/types.h"

namespace dxf_collector_test {

namespace {

std::vector<DXFEntity> gAdded;
std::vector<std::string> gBlocks;   // names begun, "END" for an end
int32_t gNextBlock = 100;
int16_t gFailAt = -1;               // the add whose answer is -39

void NewEntity(DXFEntity* e, int16_t kind) {
  std::memset(e, 0, sizeof *e);
  e->kind = kind;
  e->lineType = -1;
  e->colour = 256;
}
int16_t AddEntity(const DXFEntity* e) {
  if (static_cast<int16_t>(gAdded.size()) == gFailAt) return -39;
  gAdded.push_back(*e);
  return 0;
}
int16_t BeginBlock(const DXFEntity* b, int32_t* number) {
  gBlocks.emplace_back(b->u.block.name);
  // The add-on's numbers need not follow each other.
  *number = gNextBlock;
  gNextBlock += 7;
  return 0;
}
int16_t EndBlock(const DXFEntity*) {
  gBlocks.emplace_back("END");
  return 0;
}
void TextStyle(const char*, int16_t, double, int16_t* style, double* width, double* oblique, double* descent) {
  *style = 3;
  *width = 0.9;
  *oblique = 0.0;
  *descent = 0.0;
}

std::vector<int16_t> Kinds() {
  std::vector<int16_t> k;
  for (const DXFEntity& e : gAdded) k.push_back(e.kind);
  return k;
}

class DxfCollector : public ::testing::Test {
 protected:
  void SetUp() override {
    gAdded.clear();
    gBlocks.clear();
    gNextBlock = 100;
    gFailAt = -1;
    std::memset(&funcs_, 0, sizeof funcs_);
    funcs_.ExchNewEntity = NewEntity;
    funcs_.ExchAddEntity = AddEntity;
    funcs_.ExchBeginBlock = BeginBlock;
    funcs_.ExchEndBlock = EndBlock;
    funcs_.ExchTextStyle = TextStyle;
    Begin(1.0);
  }
  void TearDown() override { EndDXFCollector(); }

  void Begin(double unitSize) {
    DXFCollectorRun run;
    run.funcs = &funcs_;
    run.unitSize = unitSize;
    run.paperFactor = 0.1;  // 1:100
    run.layerMode = 1;
    run.layerMap = {-1, 1, 2, 3};
    run.lineTypeMap = {-1, 0, 4};
    run.penColours.assign(100, 0);
    for (int i = 1; i < 100; ++i) run.penColours[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    run.penLayers.assign(100, -1);
    BeginDXFCollector(run);
    SetDXFElemLayer(2);
  }

  DXFExchFuncs funcs_{};
};

TEST_F(DxfCollector, AThinLineIsOneLineInDrawingUnitsWithItsPenAndLayer) {
  Begin(0.001);  // millimetres
  SetDXFElemLayer(3);
  PutDXFLine(5, 2, {5.0, 0.0}, {5.0, 2.5});
  ASSERT_EQ(Kinds(), (std::vector<int16_t>{MX_DXF_LINE}));
  const DXFEntity& e = gAdded[0];
  EXPECT_EQ(e.u.line.p1[0], 5000.0) << "a wall end at 5 m is 5000 in millimetres";
  EXPECT_EQ(e.u.line.p2[1], 2500.0);
  EXPECT_EQ(e.layer, 3);
  EXPECT_EQ(e.colour, 5) << "the pen's colour";
  EXPECT_EQ(e.lineType, 4) << "the line type's entry";
}

struct ArcCase {
  const char* what;
  double beg, end;
  bool filled;
  std::vector<int16_t> kinds;
};

TEST_F(DxfCollector, ArcsCirclesAndFilledDots) {
  const ArcCase cases[] = {
      {"arc", 0.5, 2.0, false, {MX_DXF_ARC}},
      {"circle by zero angles", 0.0, 0.0, false, {MX_DXF_CIRCLE}},
      {"circle by a whole turn", 0.0, 2.0 * M_PI, false, {MX_DXF_CIRCLE}},
      {"filled dot", 0.0, 0.0, true, {MX_DXF_POLYLINE, MX_DXF_VERTEX, MX_DXF_VERTEX, MX_DXF_SEQEND}},
      {"filled sector", 0.0, M_PI / 2.0, true, {MX_DXF_POLYLINE, MX_DXF_VERTEX, MX_DXF_VERTEX, MX_DXF_SEQEND}},
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.what);
    gAdded.clear();
    PutDXFArc(1, 1, {1.0, 2.0}, 0.4, c.beg, c.end, c.filled);
    ASSERT_EQ(Kinds(), c.kinds);
    if (c.kinds[0] == MX_DXF_ARC) {
      EXPECT_EQ(gAdded[0].u.arc.begAng, 0.5);
      EXPECT_EQ(gAdded[0].u.arc.endAng, 2.0);
      EXPECT_EQ(gAdded[0].u.arc.radius, 0.4);
    }
  }
  // The dot: a closed ring of two half circles, as wide as its diameter, covering the disc.
  gAdded.clear();
  PutDXFArc(1, 1, {1.0, 2.0}, 0.4, 0.0, 0.0, true);
  const DXFEntity& poly = gAdded[0];
  EXPECT_EQ(poly.u.polyline.closed, 1);
  const double diameter = std::fabs(gAdded[2].u.vertex.pt[0] - gAdded[1].u.vertex.pt[0]);
  EXPECT_NEAR(poly.u.polyline.startWidth, diameter, 1e-12);
  EXPECT_NEAR(diameter, 0.4, 1e-12);
  EXPECT_EQ(gAdded[1].u.vertex.bulge, 1.0);
  EXPECT_EQ(gAdded[2].u.vertex.bulge, 1.0);
  // The sector: its begin and end points, the bulge of a quarter turn; the end vertex narrows to 0.
  gAdded.clear();
  PutDXFArc(1, 1, {0.0, 0.0}, 1.0, 0.0, M_PI / 2.0, true);
  EXPECT_NEAR(gAdded[1].u.vertex.bulge, std::tan(M_PI / 8.0), 1e-12);
  EXPECT_EQ(gAdded[2].u.vertex.startWidth, 0.0);
  EXPECT_EQ(gAdded[0].u.polyline.closed, 0);
}

TEST_F(DxfCollector, APolylineBackToItsStartIsClosedWithoutTheRepeatedPoint) {
  const Coord square[5] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.00005, 0}};
  PutDXFPolyline(1, 1, 5, square, nullptr);
  ASSERT_EQ(Kinds(), (std::vector<int16_t>{MX_DXF_POLYLINE, MX_DXF_VERTEX, MX_DXF_VERTEX, MX_DXF_VERTEX,
                                           MX_DXF_VERTEX, MX_DXF_SEQEND}));
  EXPECT_EQ(gAdded[0].u.polyline.closed, 1);
  gAdded.clear();
  const Coord open[3] = {{0, 0}, {1, 0}, {1, 1}};
  PutDXFPolyline(1, 1, 3, open, nullptr);
  EXPECT_EQ(gAdded.size(), 5u);
  EXPECT_EQ(gAdded[0].u.polyline.closed, 0);
  gAdded.clear();
  PutDXFPolyline(1, 1, 1, open, nullptr);
  EXPECT_TRUE(gAdded.empty()) << "one point is no polyline";
}

TEST_F(DxfCollector, ContourArcsBecomeTheBulgesOfTheirStartVertices) {
  // One contour of four points (coordinates from index 1) with an arc of a half turn from point 2.
  const Coord coords[6] = {{0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  const int32_t ends[2] = {0, 5};
  const PolyArc arc{2, 3, M_PI};
  PutDXFPolyArcs(1, 1, 1, coords, ends, 1, &arc);
  ASSERT_EQ(gAdded.size(), 6u) << "polyline, four vertices, sequence end";
  EXPECT_EQ(gAdded[0].u.polyline.closed, 1);
  EXPECT_EQ(gAdded[1].u.vertex.bulge, 0.0);
  EXPECT_NEAR(gAdded[2].u.vertex.bulge, 1.0, 1e-12) << "tan of a quarter of a half turn";
  EXPECT_EQ(gAdded[3].u.vertex.bulge, 0.0);
}

struct TextCase {
  int16_t anchor, alignment;
  int16_t hJust, vJust;
  double dx, dy;  // of the alignment point from the position, in paper millimetres
};

TEST_F(DxfCollector, TextJustificationFollowsAnchorAndAlignment) {
  const TextCase cases[] = {
      {5, 1, 1, 2, 10.0, 2.5},   // middle centre: half a width and half a height away
      {1, -1, 2, 3, 20.0, 5.0},  // top right
      {7, 0, 0, 0, 0.0, 0.0},    // base line left: no alignment point
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.anchor);
    gAdded.clear();
    PutDXFText(1, 1, "Hall", nullptr, nullptr, c.anchor, c.alignment, {3.0, 4.0}, 5.0, 20.0, 0.0, M_PI / 2.0, 0);
    ASSERT_EQ(gAdded.size(), 1u);
    const DXFTextData& t = gAdded[0].u.text;
    EXPECT_EQ(gAdded[0].kind, MX_DXF_TEXT_ENTITY);
    EXPECT_EQ(t.hJust, c.hJust);
    EXPECT_EQ(t.vJust, c.vJust);
    EXPECT_NEAR(t.height, 0.5, 1e-12) << "5 mm at 1:100";
    EXPECT_EQ(t.style, 3);
    EXPECT_EQ(t.widthFactor, 0.9);
    EXPECT_STREQ(t.text, "Hall");
    if (c.dx != 0.0 || c.dy != 0.0) {
      EXPECT_NEAR(t.align[0], 3.0 + c.dx * 0.1, 1e-12);
      EXPECT_NEAR(t.align[1], 4.0 + c.dy * 0.1, 1e-12);
    }
  }
  // An italic text without an oblique angle of its style leans 15 degrees.
  gAdded.clear();
  PutDXFText(1, 1, "Note", nullptr, nullptr, 7, 0, {0, 0}, 2.0, 5.0, 0.0, M_PI / 2.0, 2);
  EXPECT_NEAR(gAdded[0].u.text.oblique, 0.2617993877991494, 1e-15);
}

TEST_F(DxfCollector, TaggedTextsBecomeAttributeDefinitionsOrAttributes) {
  ClearDXFAttribDefs();
  PutDXFText(1, 1, "shown", "~NAME", nullptr, 7, 0, {0, 0}, 2.0, 5.0, 0.0, M_PI / 2.0, 0);
  EXPECT_FALSE(DXFBlockHadAttribDefs());
  PutDXFText(1, 1, "shown", "ROOM", "101", 7, 0, {0, 0}, 2.0, 5.0, 0.0, M_PI / 2.0, 0);
  ASSERT_EQ(Kinds(), (std::vector<int16_t>{MX_DXF_ATTRIB, MX_DXF_ATTDEF}));
  EXPECT_STREQ(gAdded[0].u.text.tag, "NAME") << "a leading ~ goes";
  EXPECT_STREQ(gAdded[1].u.text.text, "101") << "a definition carries its default value";
  EXPECT_TRUE(DXFBlockHadAttribDefs());
}

// The fill's anonymous block goes into the next element block by the number the add-on gave it, not
// by a number guessed from the element block's own.
TEST_F(DxfCollector, AnonymousBlocksAreInsertedByTheirOwnNumbers) {
  SetDXFBlockMode(true);
  BeginAnonBlock();
  PutDXFLine(1, 1, {0, 0}, {1, 0});
  EndExpElem();
  SetDXFElemBlock("FILL_1", {2.0, 3.0});
  BegExpElem(false, true);
  EndExpElem();
  EXPECT_EQ(gBlocks, (std::vector<std::string>{"*XMX1", "END", "FILL_1", "END"}));
  ASSERT_EQ(Kinds(), (std::vector<int16_t>{MX_DXF_LINE, MX_DXF_INSERT}));
  EXPECT_EQ(gAdded[1].u.insert.block, 100) << "the anonymous block's number";
  EXPECT_EQ(LastDXFBlockNumber(), 107);
  // Without the insert-pending flag nothing is inserted, and outside the block pass no block opens.
  gAdded.clear();
  BeginAnonBlock();
  SetDXFElemBlock("FILL_2", {0, 0});
  BegExpElem(false, false);
  EXPECT_TRUE(gAdded.empty());
  SetDXFBlockMode(false);
  const size_t blocks = gBlocks.size();
  BegExpElem(false, true);
  BeginAnonBlock();
  EXPECT_EQ(gBlocks.size(), blocks);
}

// In the block pass the writer opens each element's block; brackets the drawer opens inside it, and
// a fill's anonymous block, add no block of their own, so everything drawn goes into the element's
// block; a primitive outside any block is not written.
TEST_F(DxfCollector, BracketsInsideAnElementBlockKeepItsPrimitivesInIt) {
  SetDXFBlockMode(true);
  PutDXFLine(1, 1, {0, 0}, {1, 0});
  EXPECT_TRUE(gAdded.empty()) << "no block is open";
  SetDXFElemBlock("WALL_1", {0, 0});
  BegExpElem(false, true);
  BegExpElem(false, true);   // the drawer's own bracket
  BeginAnonBlock();          // a fill's hatch inside the wall
  PutDXFLine(1, 1, {0, 0}, {1, 0});
  EndExpElem();
  BegExpElem(false, false);
  PutDXFLine(1, 1, {0, 0}, {2, 0});
  EndExpElem();
  EndExpElem();
  PutDXFLine(1, 1, {0, 0}, {3, 0});
  EndExpElem();             // the writer's
  EXPECT_EQ(gBlocks, (std::vector<std::string>{"WALL_1", "END"}));
  EXPECT_EQ(gAdded.size(), 3u);
  EndExpElem();             // one too many: nothing more is closed
  PutDXFLine(1, 1, {0, 0}, {4, 0});
  EXPECT_EQ(gBlocks.size(), 2u);
  EXPECT_EQ(gAdded.size(), 3u);
}

TEST_F(DxfCollector, TheFirstFailureStopsEveryLaterEntity) {
  gFailAt = 1;
  PutDXFLine(1, 1, {0, 0}, {1, 0});
  PutDXFLine(1, 1, {0, 0}, {2, 0});
  PutDXFLine(1, 1, {0, 0}, {3, 0});
  PutDXFText(1, 1, "x", nullptr, nullptr, 7, 0, {0, 0}, 2.0, 5.0, 0.0, M_PI / 2.0, 0);
  EXPECT_EQ(gAdded.size(), 1u);
  EXPECT_EQ(DXFRunResult(), -39);
}

// ---- The services' rules ----

TEST(DxfExchange, SymbolNamesTurnTheBarAndKeep31Characters) {
  char out[32];
  MakeDXFSymbolName("Dash|Dot", out);
  EXPECT_STREQ(out, "Dash$0$Dot");
  MakeDXFSymbolName("Layer name longer than thirty-one characters", out);
  EXPECT_EQ(std::strlen(out), 31u);
  MakeDXFSymbolName("Walls", out);
  EXPECT_STREQ(out, "Walls");
}

struct KindCase {
  tb::OSType type;
  const char* name;
  bool dxf, dwg;
};

TEST(DxfExchange, FileKindsByTypeAndExtension) {
  const KindCase cases[] = {
      {tb::FourCC("TEXT"), "plan.dxf", true, false}, {tb::FourCC("TEXT"), "plan.DWG", false, true},
      {tb::FourCC("????"), "plan", true, false},     {tb::FourCC("BINA"), "plan.txt", true, false},
      {tb::FourCC("DWG "), "plan", false, true},     {tb::FourCC("WALL"), "plan.Dxf", true, false},
      {tb::FourCC("WALL"), "plan.mvp", false, false},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsDXFFile(static_cast<int32_t>(c.type), c.name), c.dxf);
    EXPECT_EQ(IsDWGFile(static_cast<int32_t>(c.type), c.name), c.dwg);
  }
}

// The creation date counts from 1970 as the clock does: midnight of 1 January 2026 is Julian day
// 2461041.5.
TEST(DxfExchange, JulianDaysCountFromTheClocksEpoch) {
  EXPECT_EQ(DXFJulianDay(0), 2440587.5);
  EXPECT_EQ(DXFJulianDay(1767225600u), 2461041.5);
  EXPECT_EQ(DXFJulianDay(1767225600u + 43200u), 2461042.0);
}

// Without an add-on of the kind nothing is written or read, and the call says so: a save that
// answered 0 here would put an empty file in place of the chosen one.
TEST(DxfExchange, WithoutAnExchangeAddOnTheCallFails) {
  ResetAddOnTable();
  EXPECT_EQ(FindAddOnByCode(60), 0);
  EXPECT_EQ(CallAddOnByType(60, 0, kExchSave), -1111);
  EXPECT_EQ(CallAddOnByType(61, 0, kExchOpen), -1111);
  EXPECT_EQ(CallAddOnByType(60, 0, 4), -1111) << "no fourth operation";
}

}  // namespace

}  // namespace dxf_collector_test
