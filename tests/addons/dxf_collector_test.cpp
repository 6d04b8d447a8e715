// The DXF/DWG primitive collector against a recording add-on table: which entity records each
// primitive becomes (lines, arcs and circles, filled dots, polylines with their closing and bulges,
// texts with their justification, attributes), anonymous blocks inserted by the numbers the add-on
// gave them, the sticky result; and the exchange services' name, file-kind and date rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "addons/dxf_collector.h"
#include "addons/addon_manager.h"
#include "addons/dxf_exchange.h"
#include "addons/exchange_calls.h"
#include "attributes/attr_layouts.h"
#include "database/plan_db.h"
#include "geom/transformations.h"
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

  void Begin(double unitSize, std::vector<double> penWidths = {}) {
    DXFCollectorRun run;
    run.penWidths = std::move(penWidths);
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

// Pens as wide as the plan shows them: a thin pen draws line and circle entities, a wide one a
// polyline of constant width (paper millimetres times the model length of one, in drawing units).
struct WidePenCase {
  const char* what;
  int16_t pen;
  bool circle;
  std::vector<int16_t> kinds;
  double width;  // of every vertex
};

TEST_F(DxfCollector, WidePensBecomePolylinesOfTheirWidth) {
  std::vector<double> widths(100, 0.0);
  widths[7] = 0.5;
  Begin(0.01, widths);  // centimetres
  const WidePenCase cases[] = {
      {"thin line", 3, false, {MX_DXF_LINE}, 0.0},
      {"wide line", 7, false, {MX_DXF_POLYLINE, MX_DXF_VERTEX, MX_DXF_VERTEX, MX_DXF_SEQEND}, 5.0},
      {"thin circle", 3, true, {MX_DXF_CIRCLE}, 0.0},
      {"wide circle", 7, true, {MX_DXF_POLYLINE, MX_DXF_VERTEX, MX_DXF_VERTEX, MX_DXF_SEQEND}, 5.0},
  };
  for (const WidePenCase& c : cases) {
    SCOPED_TRACE(c.what);
    gAdded.clear();
    if (c.circle) {
      PutDXFArc(c.pen, 1, {1.0, 1.0}, 0.5, 0.0, 0.0, false);
    } else {
      PutDXFLine(c.pen, 1, {0.0, 0.0}, {2.0, 0.0});
    }
    ASSERT_EQ(Kinds(), c.kinds);
    if (c.kinds[0] != MX_DXF_POLYLINE) continue;
    // 0.5 mm at 1:100 is 5 cm.
    EXPECT_NEAR(gAdded[0].u.polyline.startWidth, c.width, 1e-9);
    EXPECT_NEAR(gAdded[1].u.vertex.startWidth, c.width, 1e-9);
    EXPECT_NEAR(gAdded[2].u.vertex.endWidth, c.width, 1e-9);
    EXPECT_EQ(gAdded[0].colour, 7) << "the pen's colour";
    if (c.circle) {
      // Two half circles about the centre, closed.
      EXPECT_EQ(gAdded[0].u.polyline.closed, 1);
      EXPECT_EQ(gAdded[1].u.vertex.bulge, 1.0);
      EXPECT_EQ(gAdded[2].u.vertex.bulge, 1.0);
      EXPECT_NEAR(gAdded[1].u.vertex.pt[0], 50.0, 1e-9);
      EXPECT_NEAR(gAdded[2].u.vertex.pt[0], 150.0, 1e-9);
    } else {
      EXPECT_NEAR(gAdded[2].u.vertex.pt[0], 200.0, 1e-9) << "the line's end in centimetres";
    }
  }
}

double SolidsArea() {
  double area = 0.0;
  for (const DXFEntity& e : gAdded) {
    if (e.kind != MX_DXF_SOLID) continue;
    const double* a = e.u.solid.corners[0];
    const double* b = e.u.solid.corners[1];
    const double* c = e.u.solid.corners[2];
    area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2.0;
  }
  return area;
}

// A solid fill's triangles cover the fill and nothing else: a concave outline is not fanned across
// its notch, and a hole stays open.
TEST_F(DxfCollector, ASolidFillsTrianglesCoverItsAreaWithItsHolesOpen) {
  // An L of area 3 (coordinates from index 1, each contour closed by its first point), starting at a
  // corner from which a fan would reach across the notch.
  const Coord ell[8] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}};
  const int32_t ellEnds[2] = {0, 7};
  PutDXFSolidPoly(1, 1, ell, ellEnds);
  EXPECT_EQ(gAdded.size(), 4u) << "six corners make four triangles";
  EXPECT_NEAR(SolidsArea(), 3.0, 1e-9);
  // A 4 x 4 square with a 2 x 2 hole: area 12.
  gAdded.clear();
  const Coord framed[11] = {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}};
  const int32_t framedEnds[3] = {0, 5, 10};
  PutDXFSolidPoly(1, 2, framed, framedEnds);
  EXPECT_NEAR(SolidsArea(), 12.0, 1e-9);
  for (const DXFEntity& e : gAdded) {
    // No triangle has its centre inside the hole.
    const double cx = (e.u.solid.corners[0][0] + e.u.solid.corners[1][0] + e.u.solid.corners[2][0]) / 3.0;
    const double cy = (e.u.solid.corners[0][1] + e.u.solid.corners[1][1] + e.u.solid.corners[2][1]) / 3.0;
    EXPECT_FALSE(cx > 1.0 && cx < 3.0 && cy > 1.0 && cy < 3.0) << cx << " " << cy;
  }
  // Contour ends out of order are refused, not read past.
  gAdded.clear();
  const int32_t badEnds[3] = {0, 7, 3};
  PutDXFSolidPoly(1, 2, ell, badEnds);
  EXPECT_TRUE(gAdded.empty());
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

// In layer mode 2 every primitive is on the layer of its pen with the colour by layer, except inside
// a block whose primitives take the colour by block (override 0, the "P_" blocks): those go on layer
// entry 0; a pen without a layer of its own also gives entry 0.
TEST_F(DxfCollector, LayerModeTwoPutsPrimitivesOnTheirPensLayersAndByBlockOnesOnLayerZero) {
  DXFCollectorRun run;
  run.funcs = &funcs_;
  run.layerMode = 2;
  run.layerMap = {-1, 1};
  run.lineTypeMap = {-1, 0};
  run.penColours.assign(100, 7);
  run.penLayers.assign(100, -1);
  run.penLayers[3] = 13;
  BeginDXFCollector(run);
  SetDXFElemLayer(5);
  struct Case {
    int16_t override;
    int16_t pen;
    int16_t layer;
  };
  const Case cases[] = {{-1, 3, 13}, {-1, 4, 0}, {0, 3, 0}, {0, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.override) + " pen " + std::to_string(c.pen));
    gAdded.clear();
    SetDXFColourOverride(c.override);
    PutDXFLine(c.pen, 1, {0, 0}, {1, 0});
    ASSERT_EQ(gAdded.size(), 1u);
    EXPECT_EQ(gAdded[0].layer, c.layer);
    EXPECT_EQ(gAdded[0].colour, 256);
  }
  SetDXFColourOverride(-1);
}

// A library-part block that received an attribute definition keeps a negated number; its insert
// carries the attributes-follow flag and the block's positive number, and until the sequence end only
// the tagged texts drawn again are written, as attributes with their values. A block without one is
// inserted alone, and the texts after it are texts again.
TEST_F(DxfCollector, AnObjectsBlockWithAttributeDefinitionsIsInsertedWithItsAttributesAndOneSeqEnd) {
  struct Case {
    const char* name;
    bool withDefinition;
    std::vector<int16_t> afterInsert;  // the kinds written after the insert
  };
  const Case cases[] = {
      {"with a definition", true, {MX_DXF_ATTRIB, MX_DXF_SEQEND}},
      // The untagged text and the line are written as they are; the tagged text without a value is an
      // attribute standing alone, as without an insert.
      {"without", false, {MX_DXF_ATTRIB, MX_DXF_TEXT_ENTITY, MX_DXF_LINE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gAdded.clear();
    SetDXFBlockMode(true);
    SetDXFElemBlock("Test Table_1", {0, 0});
    ClearDXFAttribDefs();
    BegExpElem(false, true);
    PutDXFLine(1, 1, {0, 0}, {1, 0});
    PutDXFText(1, 1, "Oak", "FINISH", c.withDefinition ? "Oak" : nullptr, 7, 0, {0, 0}, 2.0, 5.0, 0.0, M_PI / 2.0, 0);
    EndExpElem();
    const int32_t number = DXFLibPartBlockNumber();
    EXPECT_EQ(number, c.withDefinition ? -LastDXFBlockNumber() : LastDXFBlockNumber());
    ASSERT_GT(LastDXFBlockNumber(), 0);
    SetDXFBlockMode(false);

    gAdded.clear();
    const Transf tr = [] {
      Transf t;
      InitTransf(&t);
      t.m11 = t.m22 = 0.0;
      t.m12 = -1.0;
      t.m21 = 1.0;
      t.tx = 2.0;
      t.ty = 3.0;
      return t;
    }();
    const bool follow = PutDXFLibInsert(number, 2, 0, &tr);
    EXPECT_EQ(follow, c.withDefinition);
    EXPECT_EQ(DXFAttribsPending(), c.withDefinition);
    // The symbol drawer's second pass: the tagged text, an untagged one and a line.
    PutDXFText(1, 1, "Walnut", "~FINISH", c.withDefinition ? "Walnut" : nullptr, 7, 0, {2, 3}, 2.0, 5.0, 0.0,
               M_PI / 2.0, 0);
    PutDXFText(1, 1, "plain", nullptr, nullptr, 7, 0, {2, 3}, 2.0, 5.0, 0.0, M_PI / 2.0, 0);
    PutDXFLine(1, 1, {0, 0}, {1, 0});
    if (follow) PutDXFSeqEnd();
    EXPECT_FALSE(DXFAttribsPending());
    ASSERT_FALSE(gAdded.empty());
    const DXFEntity& ins = gAdded[0];
    ASSERT_EQ(ins.kind, MX_DXF_INSERT);
    EXPECT_EQ(ins.u.insert.block, LastDXFBlockNumber()) << "the block's own number";
    EXPECT_EQ(ins.u.insert.attribsFollow, c.withDefinition ? 1 : 0);
    EXPECT_EQ(ins.lineType, -1);
    EXPECT_EQ(ins.layer, 2);
    EXPECT_EQ(ins.colour, 256) << "no own pen: by layer";
    EXPECT_DOUBLE_EQ(ins.u.insert.pt[0], 2.0);
    EXPECT_DOUBLE_EQ(ins.u.insert.pt[1], 3.0);
    EXPECT_NEAR(ins.u.insert.rotation, M_PI / 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(ins.u.insert.scale[0], 1.0);
    std::vector<int16_t> after;
    for (size_t i = 1; i < gAdded.size(); ++i) after.push_back(gAdded[i].kind);
    EXPECT_EQ(after, c.afterInsert);
    EXPECT_STREQ(gAdded[1].u.text.tag, "FINISH");
    EXPECT_STREQ(gAdded[1].u.text.text, "Walnut") << "the element's value";
  }
  // The element's own pen colours the insert; in layer mode 2 it goes on that pen's layer.
  gAdded.clear();
  PutDXFLibInsert(5, 2, 4, nullptr);
  ASSERT_EQ(gAdded.size(), 1u);
  EXPECT_EQ(gAdded[0].colour, 4);
  EXPECT_DOUBLE_EQ(gAdded[0].u.insert.pt[0], 0.0) << "nil: the block holds the drawing as placed";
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

// A line type record: the fixed fields, then its items (type, parameters) from byte 192.
std::vector<char> LineTypeRecord(int16_t kind, int16_t flags, double period,
                                 const std::vector<std::pair<int16_t, std::vector<double>>>& items) {
  int32_t size = sizeof(LineTypeRec);
  for (const auto& it : items) size += 8 + 8 * static_cast<int32_t>(it.second.size());
  std::vector<char> rec(static_cast<size_t>(size), 0);
  LineTypeRec head{};
  head.head.length = size;
  head.defineScale = 100.0;
  head.linePeriod = period;
  head.lineType = kind;
  head.lineFlags = flags;
  head.numberOfLItems = static_cast<int16_t>(items.size());
  int32_t off = sizeof(LineTypeRec);
  for (const auto& it : items) {
    head.longOffs[it.first] = static_cast<uint32_t>(off);
    const LineItem li{0, it.first, static_cast<int16_t>(it.second.size())};
    std::memcpy(rec.data() + off, &li, sizeof li);
    std::memcpy(rec.data() + off + 8, it.second.data(), it.second.size() * 8);
    off += 8 + 8 * static_cast<int32_t>(it.second.size());
  }
  std::memcpy(rec.data(), &head, sizeof head);
  return rec;
}

// The pattern of a line type in the file: its dashes drawn, its gaps negative, in drawing units at
// the plan's scale for paper lengths; a dot is the shortest dash; a solid or damaged pattern has no
// dashes, and a record too short for its fields stops the save.
TEST(DxfExchange, LineTypePatternsInDrawingUnitsAtThePlansScale) {
  const DrawScaleRec saved = CurDrawScale();
  CurDrawScale() = DrawScaleRec{100, 0.1};
  DXFTableEntry e{};
  std::snprintf(e.name, sizeof e.name, "Dash$0$Dot");
  // 3.5 mm dash, a dot at 4.75 mm, period 6 mm on paper: at 1:100 0.35 m, gap 0.125 m, dot, gap 0.125 m.
  const std::vector<char> dashDot = LineTypeRecord(2, 1, 6.0, {{3, {0.0, 3.5}}, {2, {4.75}}});
  ASSERT_TRUE(PutDXFLineTypePattern(dashDot.data(), static_cast<int32_t>(dashDot.size()), &e));
  EXPECT_STREQ(e.u.ltype.description, "Dash$0$Dot");
  ASSERT_EQ(e.u.ltype.count, 4);
  EXPECT_NEAR(e.u.ltype.dashes[0], 0.35, 1e-12);
  EXPECT_NEAR(e.u.ltype.dashes[1], -0.125, 1e-12);
  EXPECT_NEAR(e.u.ltype.dashes[2], 0.0001, 1e-12) << "a dot is the shortest dash";
  EXPECT_NEAR(e.u.ltype.dashes[3], -0.125, 1e-12);
  EXPECT_NEAR(e.u.ltype.length, 0.6001, 1e-12);
  // Model lengths (metres) are not scaled.
  const std::vector<char> model = LineTypeRecord(2, 0, 1.0, {{3, {0.0, 0.6}}});
  ASSERT_TRUE(PutDXFLineTypePattern(model.data(), static_cast<int32_t>(model.size()), &e));
  ASSERT_EQ(e.u.ltype.count, 2);
  EXPECT_NEAR(e.u.ltype.dashes[0], 0.6, 1e-12);
  EXPECT_NEAR(e.u.ltype.dashes[1], -0.4, 1e-12);
  // Solid, and dashes past the period: continuous.
  const std::vector<char> solid = LineTypeRecord(1, 1, 10.0, {{3, {0.0, 10.0}}});
  ASSERT_TRUE(PutDXFLineTypePattern(solid.data(), static_cast<int32_t>(solid.size()), &e));
  EXPECT_EQ(e.u.ltype.count, 0);
  const std::vector<char> overlong = LineTypeRecord(2, 1, 2.0, {{3, {0.0, 5.0}}});
  ASSERT_TRUE(PutDXFLineTypePattern(overlong.data(), static_cast<int32_t>(overlong.size()), &e));
  EXPECT_EQ(e.u.ltype.count, 0);
  // A record shorter than its fixed fields.
  EXPECT_FALSE(PutDXFLineTypePattern(dashDot.data(), 100, &e));
  CurDrawScale() = saved;
}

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
