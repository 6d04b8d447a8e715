// Columns standing in walls: the walls found for a column, and the column drawn merged with them
// (skins running on over a column that cuts only the core, contours broken inside walls of the
// column's fill). Checked in the pixels of the rig (one pixel a centimetre, model y up).
#include <cmath>
#include <cstring>
#include <vector>

#include "addons/exchange_sinks.h"
#include "base/memory_blocks.h"
#include "base/standin_calls.h"
#include "geom/elem_record_fields.h"
#include "plandraw/constr_draw.h"
#include "plandraw/plan_draw_rig.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_colu_draw.h"
#include "walls/wall_draw.h"
#include "walls/wall_fixture.h"
#include "support/dxf_sink_recorder.h"

namespace wall_colu_draw_test {

namespace {

using planrig::Rgb;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kMagenta{255, 0, 255};

// The records of ColuWallConns, copied out; the handle is disposed of.
std::vector<ColuConn> WallsOf(int32_t colu, int16_t* result = nullptr) {
  tb::Handle h = reinterpret_cast<tb::Handle>(&colu);  // must be overwritten
  int16_t n = -1;
  const int16_t r = ColuWallConns(colu, &h, &n);
  if (result != nullptr) *result = r;
  std::vector<ColuConn> out;
  EXPECT_EQ(r, n);
  if (h == nullptr) {
    EXPECT_EQ(n, 0);
    return out;
  }
  EXPECT_GE(GetHdlSize(h), static_cast<int32_t>((n + 1) * sizeof(ColuConn)));
  for (int16_t i = 1; i <= n; ++i) {
    ColuConn rec;
    std::memcpy(&rec, *h + static_cast<size_t>(i) * sizeof(ColuConn), sizeof rec);
    out.push_back(rec);
  }
  DisposeHdl(h);
  return out;
}

class WallsAtColumn : public WallFixture {};

TEST_F(WallsAtColumn, FindsEachWallTheColumnStandsIn) {
  // Two walls meeting at (4, 0): along x (body y 0..0.3) and along y (body x 3.7..4 from y 0 up).
  const int32_t a = WallAt({0, 0}, {4, 0}, 0.0, 0.3);
  const int32_t b = WallAt({4, 0}, {4, 3}, 0.0, 0.3);
  const int32_t far = WallAt({0, 5}, {4, 5}, 0.0, 0.3);
  for (int32_t w : {a, b, far}) Outline(w);  // cache the outline corners
  const int32_t corner = Column({3.85, 0.15}, 0.4, 0.4);
  const int32_t middle = Column({2, 0.15}, 0.5, 0.5);
  const int32_t free = Column({2, 2.5}, 0.5, 0.5);

  const auto atCorner = WallsOf(corner);
  ASSERT_EQ(atCorner.size(), 2u);
  for (const ColuConn& c : atCorner) {
    EXPECT_TRUE(c.otherInd == a || c.otherInd == b) << c.otherInd;
    EXPECT_NE(c.tMax, c.tMin);
  }
  EXPECT_NE(atCorner[0].otherInd, atCorner[1].otherInd);
  for (const ColuConn& c : atCorner) {
    if (c.otherInd == a) {
      EXPECT_NEAR(c.dirX, 1.0, 1e-12);
      EXPECT_NEAR(c.tMin, 3.65 / 4, 1e-9) << "the extent along its own wall";
    } else {
      EXPECT_NEAR(c.dirY, 1.0, 1e-12);
      EXPECT_NEAR(c.tMin, -0.05 / 3, 1e-9);
    }
  }

  const auto inMiddle = WallsOf(middle);
  ASSERT_EQ(inMiddle.size(), 1u);
  EXPECT_EQ(inMiddle[0].otherInd, a);
  EXPECT_EQ(inMiddle[0].crossACount, 2);
  EXPECT_EQ(inMiddle[0].crossBCount, 2);
  EXPECT_NEAR(inMiddle[0].crossA[0], 1.75 / 4, 1e-9);

  int16_t r = -1;
  EXPECT_TRUE(WallsOf(free, &r).empty());
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(WallsOf(0).empty()) << "an index outside the table";
  EXPECT_TRUE(WallsOf(99).empty());
  EXPECT_EQ(WallGeom().coluConns, nullptr) << "the work state's own list is left alone";
}

TEST_F(WallsAtColumn, SkipsWallsOfOtherStoriesHiddenLayersOrAboveTheColumn) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.3);
  Outline(w);
  const int32_t col = Column({2, 0.15}, 0.5, 0.5);
  ASSERT_EQ(WallsOf(col).size(), 1u);
  Rec<Colu>(kColuType, col)->head.story = 1;
  EXPECT_TRUE(WallsOf(col).empty()) << "another story";
  Rec<Colu>(kColuType, col)->head.story = 0;
  Rec<Colu>(kColuType, col)->bottom = 5.0;
  const auto above = WallsOf(col);
  EXPECT_TRUE(above.empty()) << "a column above the wall's top";
}

TEST_F(WallsAtColumn, FaceParametersComeFromTheCachedCorners) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.3);
  Outline(w);
  const int32_t col = Column({3.9, 0.15}, 0.4, 0.4);  // over the wall's free end at x 4
  auto conns = WallsOf(col);
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_NE(conns[0].flags & kConnAtEnd, 0);
  // Stale corners: the wall was shortened on the table without recomputing its outline, so the
  // cached end still lies at x 4 and the column still reaches the end as the cache says.
  Rec<::Node>(kNodeType, Rec<Wall>(kWallType, w)->endNode)->pos = Coord{8, 0};
  conns = WallsOf(col);
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_NE(conns[0].flags & kConnAtEnd, 0);
  Outline(w);
  conns = WallsOf(col);
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_EQ(conns[0].flags & kConnAtEnd, 0) << "recomputed: the column stands inside the longer wall";
}

TEST(ColumnLineHelpers, ParamAlongDirAndPointOnLine) {
  const Coord base{1, 1};
  const struct {
    Coord pt, dir;
    double want;
  } cases[] = {{{3, 1}, {2, 0}, 1.0}, {{1, 4}, {0, 3}, 1.0}, {{2, 3}, {1, 2}, 1.0}, {{0, 1}, {-2, 0.5}, 0.5}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParamAlongDir(&c.pt, &base, &c.dir), c.want);
  EXPECT_TRUE(PointOnLineTest(2, 2, 0, 0, 5, 5));
  EXPECT_TRUE(PointOnLineTest(-1, 3, 0, 3, 4, 3));
  EXPECT_FALSE(PointOnLineTest(2, 2.01, 0, 0, 5, 5));
}

// A connection record of a straight wall whose faces lie at y = a and y = b along x, or of a curved
// wall about the origin with face radii ra and rb.
ColuConn StraightConn(double a, double b) {
  ColuConn c{};
  c.wallEdges[1] = LineSeg{{0, a}, {4, a}};
  c.wallEdges[3] = LineSeg{{4, b}, {0, b}};
  return c;
}
ColuConn CurvedConn(double ra, double rb) {
  ColuConn c{};
  c.flags = kConnCurved;
  c.arcA = Circle{{0, 0}, ra};
  c.arcB = Circle{{0, 0}, rb};
  return c;
}

TEST(ColumnEdgeInWalls, DrawsThePartsOutsideEveryWallBand) {
  const struct {
    const char* name;
    std::vector<ColuConn> walls;
    LineSeg edge;
    std::vector<LineSeg> want;
  } cases[] = {
      {"across a straight wall", {StraightConn(0, 0.3)}, {{2, -0.2}, {2, 0.5}}, {{{2, -0.2}, {2, 0}}, {{2, 0.3}, {2, 0.5}}}},
      {"the faces in the other order", {StraightConn(0.3, 0)}, {{2, 0.5}, {2, -0.2}}, {{{2, 0.5}, {2, 0.3}}, {{2, 0}, {2, -0.2}}}},
      {"inside the wall", {StraightConn(0, 0.3)}, {{1, 0.1}, {1.5, 0.2}}, {}},
      {"along the wall outside it", {StraightConn(0, 0.3)}, {{1, 0.5}, {3, 0.5}}, {{{1, 0.5}, {3, 0.5}}}},
      {"from inside out over one face", {StraightConn(0, 0.3)}, {{1, 0.1}, {1, 0.6}}, {{{1, 0.3}, {1, 0.6}}}},
      {"a corner of two walls", {StraightConn(0, 0.3), StraightConn(-1, -0.7)}, {{2, -1.2}, {2, 0.5}},
       {{{2, -1.2}, {2, -1}}, {{2, -0.7}, {2, 0}}, {{2, 0.3}, {2, 0.5}}}},
      {"radially across a curved wall", {CurvedConn(5, 5.3)}, {{4.9, 0}, {5.5, 0}}, {{{4.9, 0}, {5, 0}}, {{5.3, 0}, {5.5, 0}}}},
      {"a chord inside the curved band", {CurvedConn(5.3, 5)}, {{5.15, -0.5}, {5.15, 0.5}}, {}},
      // x 4.95 dips inside the inner face (radius 5) for |y| < sqrt(25 - 4.95^2).
      {"a chord through the inner circle", {CurvedConn(5, 5.3)}, {{4.95, -1}, {4.95, 1}},
       {{{4.95, -std::sqrt(25 - 4.95 * 4.95)}, {4.95, std::sqrt(25 - 4.95 * 4.95)}}}},
      {"no wall", {}, {{0, 0}, {1, 1}}, {{{0, 0}, {1, 1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LineSeg> got;
    ColuEdgeInWalls(c.edge, c.walls, &got);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].beg.x, c.want[i].beg.x, 1e-9) << i;
      EXPECT_NEAR(got[i].beg.y, c.want[i].beg.y, 1e-9) << i;
      EXPECT_NEAR(got[i].end.x, c.want[i].end.x, 1e-9) << i;
      EXPECT_NEAR(got[i].end.y, c.want[i].end.y, 1e-9) << i;
    }
  }
}

class ColumnInWallsDraw : public planrig::PlanDrawRig {
 protected:
  void SetUp() override {
    PlanDrawRig::SetUp();
    // The print and picture target: the column drawer merges columns with their walls there.
    gDrawTarget() = kTargetScreenAlt;
    red_ = AddPen(kRed, 0.0f);
    green_ = AddPen(kGreen, 0.0f);
    blue_ = AddPen(kBlue, 0.0f);
    yellow_ = AddPen(kYellow, 0.0f);
    magenta_ = AddPen(kMagenta, 0.0f);
  }
  void TearDown() override {
    FreeWallJunctions();
    PlanDrawRig::TearDown();
  }
  int32_t WallOn(Coord a, Coord b, double thick, int16_t fill, int16_t fillPen) {
    const int32_t w = AddWall(a, b, thick, 1);
    Wall* wall = Rec<Wall>(kWallType, w);
    wall->height = 3.0;
    wall->fillInd = fill;
    wall->fillPen = fillPen;
    wall->skinOrder = 1;
    wall->compPens = 1;
    return w;
  }
  // A column with a magenta contour, filled black in yellow.
  int32_t Column(Coord c, double sx, double sy, bool coreCut) {
    const int32_t i = AddRecord(kColuType, 1);
    Colu* colu = Rec<Colu>(kColuType, i);
    colu->head.state = static_cast<int8_t>(magenta_);
    colu->centre = c;
    colu->coreSizeX = sx;
    colu->coreSizeY = sy;
    colu->rotCos = 1.0;
    colu->height = 3.0;
    colu->coreFill = kFillBlack;
    colu->coreFillPen = yellow_;
    colu->bytes126[0] = coreCut ? 1 : 0;
    return i;
  }
  Rgb Px(double x, double y) const { return At(XToPix(x), YToPix(y)); }
  // Whether the colour shows in the 3 x 3 pixels about a model point (patterned fills).
  bool Near(double x, double y, Rgb colour) const {
    for (int dh = -1; dh <= 1; ++dh) {
      for (int dv = -1; dv <= 1; ++dv) {
        if (At(XToPix(x) + dh, YToPix(y) + dv) == colour) return true;
      }
    }
    return false;
  }

  int16_t red_ = 0, green_ = 0, blue_ = 0, yellow_ = 0, magenta_ = 0;
};

TEST_F(ColumnInWallsDraw, ColumnCuttingTheCoreLeavesTheSkinsDrawnThrough) {
  // Skins from face A (y 0.3): red 0.05, green core 0.2, blue 0.05 to face B at y 0.6. The column
  // x 0.8 .. 1.2, y 0.32 .. 0.58 reaches into both outer skins but not to the faces.
  const int16_t comp = AddComposite({{kFillBlack, 0.05f, 0, red_},
                                     {kFillGray, 0.2f, kSkinCoreFlag, green_},
                                     {kFillBlack, 0.05f, 0, blue_}});
  const int32_t wall = WallOn({0.2, 0.3}, {1.8, 0.3}, 0.3, static_cast<int16_t>(-comp), 1);
  const int32_t col = Column({1.0, 0.45}, 0.4, 0.26, true);
  DrwWall(wall);
  DrwColu(col);
  EXPECT_EQ(Px(1.0, 0.33), kRed) << "the first skin runs on over the column";
  EXPECT_EQ(Px(1.0, 0.57), kBlue) << "the last skin runs on over the column";
  EXPECT_EQ(Px(1.0, 0.3), kRed) << "face A drawn across the column";
  EXPECT_EQ(Px(1.0, 0.6), kBlue) << "face B drawn across the column";
  EXPECT_EQ(Px(1.0, 0.45), kYellow) << "the core is cut: the column's fill";
  EXPECT_TRUE(Near(0.5, 0.45, kGreen)) << "the core beside the column";
  EXPECT_FALSE(Near(1.0, 0.45, kGreen)) << "no core fill over the column";
  EXPECT_EQ(Px(0.8, 0.45), kMagenta) << "the column's contour inside the core";
  EXPECT_EQ(Px(1.0, 0.35), kMagenta) << "and where it meets the first skin";
  EXPECT_EQ(Px(0.8, 0.33), kRed) << "no contour over the first skin";
  EXPECT_EQ(Px(1.2, 0.57), kBlue) << "no contour over the last skin";
}

TEST_F(ColumnInWallsDraw, ColumnCuttingTheCoreOfACurvedWallLeavesItsSkinsDrawnThrough) {
  // A wall on radius 5 about (1, -4.55), 20 degrees clockwise over the top: face A on radius 5 (y 0.45
  // at x 1), skins red 0.05, green core 0.2, blue 0.05 outwards. The column x 0.8 .. 1.2,
  // y 0.47 .. 0.6 reaches from the core into the first skin but not to face A, nor to the last skin.
  const Coord c{1.0, -4.55};
  auto on = [&](double deg, double r) {
    const double a = deg * std::acos(-1.0) / 180.0;
    return Coord{c.x + r * std::cos(a), c.y + r * std::sin(a)};
  };
  const int16_t comp = AddComposite({{kFillBlack, 0.05f, 0, red_},
                                     {kFillGray, 0.2f, kSkinCoreFlag, green_},
                                     {kFillBlack, 0.05f, 0, blue_}});
  const int32_t wall = WallOn(on(100, 5), on(80, 5), 0.3, static_cast<int16_t>(-comp), 1);
  Rec<Wall>(kWallType, wall)->arcAngle = -20.0 * std::acos(-1.0) / 180.0;
  const int32_t col = Column({1.0, 0.535}, 0.4, 0.13, true);
  DrwWall(wall);
  const auto conns = WallsOf(col);
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_NE(conns[0].flags & kConnCurved, 0);
  EXPECT_NE(conns[0].flags & kConnCoreCut, 0) << "a curved wall's core is cut too";
  EXPECT_NE(conns[0].flags & kConnCoreSideA, 0);
  EXPECT_EQ(conns[0].flags & kConnCoreSideB, 0);
  DrwColu(col);
  EXPECT_EQ(Px(1.0, 0.475), kRed) << "the first skin runs on over the column";
  EXPECT_EQ(Px(1.0, 0.45), kRed) << "face A drawn across the column";
  EXPECT_EQ(Px(0.8, 0.47), kRed) << "no contour over the first skin";
  EXPECT_EQ(Px(1.0, 0.56), kYellow) << "the core is cut: the column's fill";
  EXPECT_FALSE(Near(1.0, 0.56, kGreen)) << "no core fill over the column";
  EXPECT_TRUE(Near(0.5, 0.58, kGreen)) << "the core beside the column";
  EXPECT_EQ(Px(0.8, 0.56), kMagenta) << "the column's contour inside the core";
  EXPECT_TRUE(Near(1.0, 0.5, kMagenta)) << "and where it meets the first skin, on the core's arc";
}

TEST_F(ColumnInWallsDraw, ColumnAcrossAWallOfItsFillIsOpenInsideTheWall) {
  // A plain wall filled black in red, faces y 0.4 and 0.6; the column x 0.8 .. 1.2, y 0.3 .. 0.7.
  const int32_t wall = WallOn({0.2, 0.4}, {1.8, 0.4}, 0.2, kFillBlack, red_);
  const int32_t col = Column({1.0, 0.5}, 0.4, 0.4, false);
  DrwWall(wall);
  DrwColu(col);
  EXPECT_EQ(Px(0.8, 0.35), kMagenta) << "the contour outside the wall";
  EXPECT_EQ(Px(1.0, 0.3), kMagenta);
  EXPECT_NE(Px(0.8, 0.5), kMagenta) << "no contour inside a wall of the column's fill";
  EXPECT_NE(Px(1.2, 0.45), kMagenta);

  // A wall of another fill keeps the column's whole contour.
  Rec<Wall>(kWallType, wall)->fillInd = kFillGray;
  DrwWall(wall);
  DrwColu(col);
  EXPECT_EQ(Px(0.8, 0.5), kMagenta);
  EXPECT_EQ(Px(1.2, 0.45), kMagenta);
}

TEST_F(ColumnInWallsDraw, ExportBracketsTheMergedColumnOnce) {
  const DxfSinkRecorder dxfSinks;  // what the drawers hand the export
  const int32_t wall = WallOn({0.2, 0.4}, {1.8, 0.4}, 0.2, kFillBlack, red_);
  const int32_t col = Column({1.0, 0.5}, 0.4, 0.4, false);
  DrwWall(wall);  // caches the outline
  Line line{};
  line.head.state = static_cast<int8_t>(magenta_);
  gDrawTarget() = kTargetExport;
  DxfElemBracket() = 1;
  ClearStandInCalls();
  uint8_t grouped = 0;
  const bool merged = DrwColuInWalls(col, &line, kFillBlack, 1, &grouped);
  DxfElemBracket() = 0;
  EXPECT_TRUE(merged);
  EXPECT_EQ(grouped, 1);
  EXPECT_EQ(CountStandInCalls("BegExpElem"), 1);
  const std::string seq = StandInCallSequence();
  EXPECT_EQ(seq.find("BegExpElem"), 0u) << seq;
  // The side edges broken where they cross the wall, the top and bottom edges whole.
  EXPECT_EQ(CountStandInCalls("DxfLine"), 6) << seq;
}

TEST_F(ColumnInWallsDraw, ACrossedColumnWithoutVeneerIsLeftToTheOrdinaryDrawing) {
  const int32_t wall = WallOn({0.2, 0.4}, {1.8, 0.4}, 0.2, kFillBlack, red_);
  const int32_t col = Column({1.0, 0.5}, 0.4, 0.4, false);
  DrwWall(wall);
  Line line{};
  line.head.state = static_cast<int8_t>(magenta_);
  uint8_t grouped = 0;
  EXPECT_TRUE(DrwColuInWalls(col, &line, kFillBlack, 1, &grouped)) << "mode word 0: merged";
  elemfields::Write<int16_t>(Rec<Colu>(kColuType, col), elemfields::kColuCrossLines, 2);
  EXPECT_FALSE(DrwColuInWalls(col, &line, kFillBlack, 1, &grouped)) << "crossed, no veneer, mode 2";
  Rec<Colu>(kColuType, col)->veneerThick = 0.05;
  EXPECT_TRUE(DrwColuInWalls(col, &line, kFillBlack, 1, &grouped)) << "with a veneer it merges again";
}

TEST_F(ColumnInWallsDraw, FreeStandingColumnIsLeftToTheOrdinaryDrawing) {
  const int32_t col = Column({1.0, 1.0}, 0.4, 0.4, true);
  Line line{};
  line.head.state = static_cast<int8_t>(magenta_);
  uint8_t grouped = 7;
  EXPECT_FALSE(DrwColuInWalls(col, &line, kFillBlack, 1, &grouped));
  EXPECT_EQ(grouped, 0);
  EXPECT_FALSE(DrwColuInWalls(col + 5, &line, kFillBlack, 1, &grouped));
  DrwColu(col);
  EXPECT_EQ(Px(0.8, 1.0), kMagenta) << "drawn whole by the column drawer";
  EXPECT_EQ(Px(1.2, 1.1), kMagenta);
}

}  // namespace

}  // namespace wall_colu_draw_test
