// Solid letters of 3D texts with a stand-in outliner that hands square glyphs (or a glyph of the
// test's choosing) back as the font module would: the anchor, one body per glyph, the bevel, the arc
// parts, smooth points, escapes and damaged glyph lists.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "base/memory_blocks.h"
#include "base/text_styles.h"
#include "body_measure.h"
#include "geom/geom_types.h"
#include "scripthost/body_builder.h"
#include "scripthost/fprism_body.h"
#include "scripthost/text_3d.h"
#include "base/glyph_outlines.h"
#include "platform/win32/gdi_dc.h"
#include "platform/quickdraw_test_fixture.h"
#include "output/font_registry.h"
#include "output/plot_text.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/intl.h"

namespace text_3d_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct OutlinerCall {
  std::string text;
  double size = 0, resolution = 0;
  double offsetX = 0, offsetY = 0;
};
std::vector<OutlinerCall> gCalls;
// The contours of each glyph the stand-in hands over (in the outline's unit); empty: a square.
std::vector<Coord> gGlyph;
bool gDamaged = false;

// Hands the glyph as the font module does: points and ends numbered from 1 (entry 0 unused, ends[0]
// 0).
void HandGlyph(const std::vector<Coord>& given, const std::vector<int32_t>& givenEnds) {
  std::vector<Coord> pts{Coord{0, 0}};
  pts.insert(pts.end(), given.begin(), given.end());
  std::vector<int32_t> ends{0};
  ends.insert(ends.end(), givenEnds.begin(), givenEnds.end());
  tb::Handle p = NewHdl(static_cast<int32_t>(pts.size() * sizeof(Coord)));
  tb::Handle e = NewHdl(static_cast<int32_t>(ends.size() * sizeof(int32_t)));
  std::memcpy(*p, pts.data(), pts.size() * sizeof(Coord));
  std::memcpy(*e, ends.data(), ends.size() * sizeof(int32_t));
  MakeGlyph3D(static_cast<int32_t>(givenEnds.size()) + (gDamaged ? 1 : 0), p, e);
  DisposeHdl(p);
  DisposeHdl(e);
}

// Every character is 1000 wide; its glyph a 600 square from its left edge (counterclockwise, the
// last point repeating the first), or the test's glyph.
int16_t StandInOutliner(const char* text, int16_t, uint8_t, double size, double resolution) {
  const auto n = static_cast<int32_t>(std::strlen(text));
  SetText3DAnchor(1000.0 * n, size);
  OutlinerCall call{text, size, resolution};
  GetText3DAnchor(&call.offsetX, &call.offsetY);
  gCalls.push_back(call);
  for (int32_t i = 0; i < n; ++i) {
    const double x0 = 1000.0 * i;
    std::vector<Coord> pts = gGlyph;
    if (pts.empty()) pts = {{x0, 0}, {x0 + 600, 0}, {x0 + 600, 600}, {x0, 600}, {x0, 0}};
    HandGlyph(pts, {static_cast<int32_t>(pts.size())});
  }
  return 0;
}

class Text3DTest : public BodyFixture {
 protected:
  void SetUp() override {
    BodyFixture::SetUp();
    gCalls.clear();
    gGlyph.clear();
    gDamaged = false;
    SetTextOutliner(StandInOutliner);
    ASSERT_EQ(InitCurStyle(), 0);
  }
  void TearDown() override {
    SetTextOutliner(nullptr);
    DisposeCurStyle();
    BodyFixture::TearDown();
  }
  int16_t Build(const char* text, double bevel, uint8_t anchor = 1, int16_t segments = 36) {
    const int16_t r = BuildText3D(1, 1, 3, 0, 0, anchor, text, 2.5, 0.1, bevel, segments, nullptr, &st_);
    st_.forceFlush = 1;
    FlushBody3D(&st_, 0);
    return r;
  }
  static ModelBody Body(int32_t i) {
    ModelBody* b = nullptr;
    GetBody(&b, i);
    return *b;
  }
};

TEST_F(Text3DTest, EveryGlyphIsABodyOfItsOwnExtrudedOrBevelled) {
  ASSERT_EQ(Build("AB", 0.0), 0);
  ASSERT_EQ(GetBodyNum(), 2);
  for (int32_t i = 1; i <= 2; ++i) {
    const ModelBody b = Body(i);
    EXPECT_EQ(b.vertLast - b.vertFirst + 1, 8) << i;
    EXPECT_NEAR(b.box[5] - b.box[2], 0.1, 1e-6);
    EXPECT_NEAR(b.box[3] - b.box[0], 0.6, 1e-6);
  }
  // The second letter stands 1 to the right of the first (1000 outline units).
  EXPECT_NEAR(Body(2).box[0] - Body(1).box[0], 1.0, 1e-6);

  ResetModel3D();
  ResetBody3D(&st_);
  ASSERT_EQ(Build("AB", 0.02), 0);
  ASSERT_EQ(GetBodyNum(), 2);
  const ModelBody bevelled = Body(1);
  EXPECT_EQ(bevelled.type, kFPrismBodyType);
  EXPECT_NEAR(bevelled.box[5] - bevelled.box[2], 0.1, 1e-6);
  // A 45 degree bevel of 0.02: the top face is 0.02 smaller on each side than the foot. The vertices
  // the body keeps for its texture axes (at corners of its box that no vertex is) are not the face's.
  ModelBext* x = nullptr;
  const ModelBext bext = *GetBext(&x, 1);
  auto axisVertex = [&](int32_t v) {
    for (int32_t ref : bext.coorRef) {
      if (ref < 0 && bevelled.vertFirst - ref - 1 == v) return true;
    }
    return false;
  };
  int32_t topVerts = 0;
  for (int32_t v = bevelled.vertFirst; v <= bevelled.vertLast; ++v) {
    ModelVert* p = nullptr;
    GetVert(&p, v);
    if (std::fabs(p->z - 0.1) < 1e-9 && !axisVertex(v)) {
      ++topVerts;
      EXPECT_GE(p->x, bevelled.box[0] + 0.02 - 1e-9);
      EXPECT_LE(p->x, bevelled.box[3] - 0.02 + 1e-9);
    }
  }
  EXPECT_EQ(topVerts, 4);
}

TEST_F(Text3DTest, TheAnchorMovesTheLetters) {
  struct Case {
    uint8_t anchor;
    double dx, dy;
  };
  const Case cases[] = {{1, 0, -2.5}, {5, -1000, -1.25}, {7, 0, 0}, {9, -2000, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    gCalls.clear();
    ASSERT_EQ(Build("AB", 0.0, c.anchor), 0);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].offsetX, c.dx) << int(c.anchor);
    EXPECT_EQ(gCalls[0].offsetY, c.dy) << int(c.anchor);
  }
  ResetModel3D();
  ResetBody3D(&st_);
  ASSERT_EQ(Build("A", 0.0, 5), 0);
  EXPECT_NEAR(Body(1).box[0], -0.5, 1e-6);
}

TEST_F(Text3DTest, FinerArcsGiveMoreArcPartsAndAFinerOutline) {
  struct Case {
    int16_t segments;
    int32_t parts;
  };
  const Case cases[] = {{3, 1}, {5, 1}, {6, 1}, {39, 16}, {72, 31}, {73, 31}, {360, 31}};
  for (const Case& c : cases) EXPECT_EQ(TextArcParts(c.segments), c.parts) << c.segments;
  ASSERT_EQ(Build("A", 0.0, 1, 6), 0);
  ASSERT_EQ(Build("A", 0.0, 1, 72), 0);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].resolution, 2.5);
  EXPECT_EQ(gCalls[1].resolution, 2.5 / 961);
}

TEST_F(Text3DTest, AGentleTurnOfAnOutlineIsSmoothAndARightAngleIsNot) {
  // A square whose right side bends by 11 degrees at (600, 300) (counterclockwise as handed over).
  gGlyph = {{0, 0}, {600, 0}, {600, 300}, {540, 600}, {0, 600}, {0, 0}};
  ASSERT_EQ(Build("A", 0.0), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  int32_t curved = 0, sides = 0;
  for (int32_t p = b.pgonFirst; p <= b.pgonLast; ++p) {
    ModelPgon* pg = nullptr;
    GetPgon(&pg, p);
    if (pg->pedgLast - pg->pedgFirst + 1 == 4) {
      ++sides;
      if ((pg->status & 2) != 0) ++curved;
    }
  }
  EXPECT_EQ(sides, 5);
  // The two side faces that meet at the gentle turn are one curved surface.
  EXPECT_EQ(curved, 2);
}

TEST_F(Text3DTest, TheSlotResolvesEscapesAndUsesTheCurrentStyle) {
  ASSERT_EQ(SetCurTextStyle(0, "", 0, 7, 0, kPi / 2, 4.0), 1);
  ASSERT_EQ(HostMakeText3D(1, 1, 2, 1, "a\\xb\\\\", 0.1, 0.0, 36, nullptr, &st_), 0);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].text, "axb\\");
  EXPECT_EQ(gCalls[0].size, 4.0);
  EXPECT_EQ(gCalls[0].offsetY, 0.0);  // anchor 7
  EXPECT_EQ(st_.hasSolid, 1);
  // Without a current style nothing is made and nothing fails.
  DisposeCurStyle();
  gCalls.clear();
  EXPECT_EQ(HostMakeText3D(1, 1, 2, 1, "a", 0.1, 0.0, 36, nullptr, &st_), 0);
  EXPECT_TRUE(gCalls.empty());
  // Style 0 takes the default style: anchor 1, size 5.
  EXPECT_EQ(HostMakeText3D(1, 1, 2, 0, "a", 0.1, 0.0, 36, nullptr, &st_), 0);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].size, 5.0);
  EXPECT_EQ(gCalls[0].offsetY, -5.0);
}

TEST_F(Text3DTest, AGlyphOfSeveralOutlinesMakesEachWithItsHoles) {
  // Two squares side by side, the second with a square hole (clockwise as the font hands outlines,
  // holes the other way).
  gGlyph = {{0, 0}, {0, 400}, {400, 400}, {400, 0}, {0, 0},
            {600, 0}, {600, 600}, {1200, 600}, {1200, 0}, {600, 0},
            {800, 200}, {1000, 200}, {1000, 400}, {800, 400}, {800, 200}};
  SetTextOutliner([](const char*, int16_t, uint8_t, double size, double) -> int16_t {
    SetText3DAnchor(1200, size);
    HandGlyph(gGlyph, {5, 10, 15});
    return 0;
  });
  ASSERT_EQ(Build("A", 0.0, 7), 0);
  ASSERT_EQ(GetBodyNum(), 2);
  const ModelBody small = Body(1), holed = Body(2);
  EXPECT_NEAR(small.box[3] - small.box[0], 0.4, 1e-6);
  EXPECT_NEAR(holed.box[3] - holed.box[0], 0.6, 1e-6);
  // The holed square: eight side faces, its caps, 16 vertices.
  EXPECT_EQ(holed.vertLast - holed.vertFirst + 1, 16);
  EXPECT_EQ(small.vertLast - small.vertFirst + 1, 8);
}

TEST_F(Text3DTest, GlyphListsThatDoNotFitTheirHandlesAreLeftOut) {
  gDamaged = true;  // one contour more than the ends hold
  EXPECT_EQ(Build("A", 0.0), -1111);
  EXPECT_EQ(GetBodyNum(), 0);
  gDamaged = false;
  // A contour end beyond the points.
  gGlyph = {{0, 0}, {600, 0}, {600, 600}};
  struct Bad {
    std::vector<int32_t> ends;
  };
  const Bad bad[] = {{{7}}, {{1}}, {{3, 2}}};
  static std::vector<int32_t> gEnds;
  for (const Bad& b : bad) {
    // The glyph is handed inside a build, while the text's context is active.
    gEnds = b.ends;
    SetTextOutliner([](const char*, int16_t, uint8_t, double, double) -> int16_t {
      HandGlyph(gGlyph, gEnds);
      return 0;
    });
    EXPECT_EQ(Build("A", 0.0), -1111);
    EXPECT_EQ(GetBodyNum(), 0);
  }
  // A failing outliner fails the text.
  SetTextOutliner([](const char*, int16_t, uint8_t, double, double) -> int16_t { return -1111; });
  EXPECT_EQ(Build("A", 0.0), -1111);
}

// The outliner the program sets at start-up (the plotter text's outline module) over DejaVu Sans, on a
// port of its own: letters sized by their cap height, with holes, one body per outline, and bevelled
// letters built at coarse and fine arcs alike.
class TrueTypeText3DTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    InitFonts();
    ResetModel3D();
    BeginBody3D(&st_);
    SetTextOutliner(TextToOutlinePolygons);
    tb::Str255 name;
    tb::CopyCStringToPascal("DejaVu Sans", name);
    tb::GetFNum(name, &sans_);
  }
  void TearDown() override {
    EndBody3D(&st_);
    ResetModel3D();
    SetTextOutliner(nullptr);
    ResetGlyphOutlines();
    DisposeFonts();
    w32::ReleasePortContexts(reinterpret_cast<tb::GrafPtr>(world_));
    QuickDrawTest::TearDown();
  }
  // Letters 1 m high (size 1000 of the outline's unit), 0.1 thick.
  int16_t Build(const char* text, double bevel, int16_t segments) {
    ResetModel3D();
    ResetBody3D(&st_);
    const int16_t r = BuildText3D(1, 1, 3, sans_, 0, 7, text, 1000.0, 0.1, bevel, segments, nullptr, &st_);
    st_.forceFlush = 1;
    FlushBody3D(&st_, 0);
    return r;
  }
  static std::vector<ModelBody> Bodies() {
    std::vector<ModelBody> out;
    for (int32_t i = 1; i <= GetBodyNum(); ++i) {
      ModelBody* b = nullptr;
      out.push_back(*GetBody(&b, i));
    }
    return out;
  }
  // The body's points at z = 0 (with the corners of its box that it keeps for its texture axes).
  static std::vector<Coord> Foot(const ModelBody& b) {
    std::vector<Coord> out;
    for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
      ModelVert* p = nullptr;
      GetVert(&p, v);
      if (std::fabs(p->z) < 1e-9) out.push_back(Coord{p->x, p->y});
    }
    return out;
  }
  // The box of the vertices the body's edges join (its faces' corners, without any texture-axis
  // corner that no edge uses): xmin, ymin, zmin, xmax, ymax, zmax.
  static std::vector<double> EdgeBox(const ModelBody& b) {
    std::vector<double> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    for (int32_t e = b.edgeFirst; e >= 1 && e <= b.edgeLast; ++e) {
      ModelEdge* edge = nullptr;
      GetEdge(&edge, e);
      for (const int32_t rel : {edge->v1, edge->v2}) {
        ModelVert* p = nullptr;
        GetVert(&p, b.vertFirst + rel);
        const double c[3] = {p->x, p->y, p->z};
        for (int a = 0; a < 3; ++a) box[a] = std::min(box[a], c[a]), box[3 + a] = std::max(box[3 + a], c[a]);
      }
    }
    return box;
  }
  BodyBuildState st_{};
  int16_t sans_ = 0;
};

TEST_F(TrueTypeText3DTest, TheOutlinerMakesSolidLettersAtTheirCapHeight) {
  ASSERT_NE(sans_, 0);
  ASSERT_EQ(Build("O I:", 0.0, 36), 0);
  // The colon's two dots are two outlines: each is made.
  const std::vector<ModelBody> b = Bodies();
  ASSERT_EQ(b.size(), 4u);
  const ModelBody& o = b[0];
  const ModelBody& i = b[1];
  // The size is the capitals' height: the I is 1 high from the baseline, the O overshoots a little.
  EXPECT_NEAR(i.box[4] - i.box[1], 1.0, 0.01);
  EXPECT_NEAR(i.box[1], 0.0, 0.001);
  EXPECT_GT(o.box[4] - o.box[1], 1.0);
  EXPECT_LT(o.box[4] - o.box[1], 1.06);
  EXPECT_GT(i.box[0], o.box[3]);
  EXPECT_NEAR(o.box[5] - o.box[2], 0.1, 1e-6);
  // The O's curves are cut into chords and it has a hole: many more faces than the I's six.
  EXPECT_EQ(i.pgonLast - i.pgonFirst + 1, 6);
  EXPECT_GT(o.pgonLast - o.pgonFirst + 1, 20);
  EXPECT_NE(o.status & 1, 0);
}

TEST_F(TrueTypeText3DTest, BevelledLettersBuildAtCoarseAndFineArcs) {
  ASSERT_NE(sans_, 0);
  // Curves meeting sharp corners (the r's arm and terminal, the a's and g's joins, the S's ends).
  const char* text = "ragS&@";
  const int16_t resolutions[] = {12, 36, 72};
  for (const int16_t segments : resolutions) {
    // A bevel of 0.1 mm, which no chord of these letters is short against, ...
    ASSERT_EQ(Build(text, 0.0001, segments), 0) << segments;
    const std::vector<ModelBody> fine = Bodies();
    // ... and one of 5 mm on letters of 1 m.
    ASSERT_EQ(Build(text, 0.005, segments), 0) << segments;
    const std::vector<ModelBody> bevelled = Bodies();
    ASSERT_EQ(bevelled.size(), fine.size()) << segments;
    ASSERT_EQ(bevelled.size(), 6u);
    // Chord ends are only left out for the wide bevel where they lie within the curves' tolerance
    // (size / arc parts^2): its letters stand where the finely bevelled ones do, as high, and with
    // hardly fewer points.
    const int32_t parts = TextArcParts(segments);
    const double tolerance = 1.0 / (parts * parts);
    for (size_t k = 0; k < bevelled.size(); ++k) {
      EXPECT_EQ(bevelled[k].type, kFPrismBodyType) << segments << " " << k;
      EXPECT_NEAR(bevelled[k].box[5] - bevelled[k].box[2], 0.1, 1e-6);
      for (int a : {0, 1, 3, 4}) {
        EXPECT_NEAR(bevelled[k].box[a], fine[k].box[a], tolerance + 1e-6) << segments << " " << k << " " << a;
      }
      const size_t points = Foot(bevelled[k]).size(), finePoints = Foot(fine[k]).size();
      EXPECT_LE(points, finePoints + 2) << segments << " " << k;
      EXPECT_GE(points + points / 20 + 3, finePoints) << segments << " " << k;
    }
  }
}

TEST_F(TrueTypeText3DTest, ExtrudedAndBevelledLettersAreBoxedByTheirOutlines) {
  ASSERT_NE(sans_, 0);
  // Letters whose longest outline edge runs askew (the ampersand's and the slash's strokes, the A's
  // legs, the v's and k's arms) and upright ones: the stored box of every body is the box of the
  // corners of its faces, extruded or bevelled.
  for (const double bevel : {0.0, 0.005}) {
    ASSERT_EQ(Build("&/AvkI", bevel, 36), 0) << bevel;
    const std::vector<ModelBody> bodies = Bodies();
    ASSERT_GE(bodies.size(), 6u) << bevel;
    for (size_t k = 0; k < bodies.size(); ++k) {
      const std::vector<double> faces = EdgeBox(bodies[k]);
      for (int a = 0; a < 6; ++a) {
        EXPECT_NEAR(bodies[k].box[a], faces[static_cast<size_t>(a)], 1e-6) << bevel << " body " << k << " axis " << a;
      }
    }
  }
}

}  // namespace

}  // namespace text_3d_test
