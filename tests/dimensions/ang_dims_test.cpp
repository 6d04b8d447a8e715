// Angular dimensions: geometry from a point, the associative update after their elements moved or
// were deleted (with the value text renewed), and the placing of the value text.

#include <cmath>

#include "database/selection.h"
#include "dim_chain_fixture.h"
#include "dimensions/ang_dims.h"
#include "dimensions/dim_services.h"
#include "database/stories.h"
#include "edit/info_box_edits.h"

namespace ang_dims_test {

namespace {

class AngDims : public DimChainFixture {
 protected:
  void TearDown() override {
    DisposeSelFlags();
    DimChainFixture::TearDown();
  }
  static AngDim View(int32_t i) { return *R<AngDim>(kAngDimType, i); }
  // A leg-mode dimension over the legs (a1, b1) and (a2, b2) with the given references, computed
  // from the point p, with a 2.5 mm value Note 10 mm wide.
  static int32_t MakeAngDim(Coord a1, Coord b1, Coord a2, Coord b2, Coord p, const DimRef refs[4] = nullptr,
                            uint8_t markerKind = 2) {
    const int32_t d = AddRecord(kAngDimType, 1, NextId());
    const int32_t n = AddRecord(kNoteType, 1, NextId());
    Note* note = R<Note>(kNoteType, n);
    note->size = 2.5f;
    note->width = 10.0f;
    note->font = -1;
    note->owner = d;
    std::strcpy(note->text, "?");
    AngDim* rec = R<AngDim>(kAngDimType, d);
    rec->markerSize = 2.0;
    rec->markerKind = markerKind;
    rec->noteInd = n;
    rec->leg1A = a1, rec->leg1B = b1, rec->leg2A = a2, rec->leg2B = b2;
    rec->belowPi = 1;
    if (refs != nullptr) {
      for (int k = 0; k < 4; ++k) rec->refs[k] = refs[k];
    }
    EXPECT_TRUE(CalcAngDimFromPt(rec, &p));
    PlaceAngDimArc(rec, note);
    PlaceAngDimText(rec, note);
    return d;
  }
  int32_t MapOf(int32_t i) {
    tb::Handle h = GetElemMarkHdl(kAngDimType);
    int32_t v = 0;
    std::memcpy(&v, *h + i * 4, 4);
    return v;
  }
  int32_t Current(int32_t d) { return State(kAngDimType, d) > 0 ? d : MapOf(d); }
  static double AngOf(Coord v, Coord p) {
    double a = std::atan2(p.y - v.y, p.x - v.x);
    return a < 0 ? a + 2 * kPi : a;
  }
};

TEST_F(AngDims, PointInEachSectorMeasuresThatSector) {
  // Leg 1 along the x axis, leg 2 at 45 degrees, crossing at the origin.
  struct Case {
    Coord p;
    double angle;               // the sector's angle
    double ray1Deg, ray2Deg;    // its bounding rays (either order)
  };
  const Case cases[] = {
      {{2, 0.5}, kPi / 4, 0, 45},
      {{0, 2}, 3 * kPi / 4, 45, 180},
      {{-2, -0.5}, kPi / 4, 180, 225},
      {{0, -2}, 3 * kPi / 4, 225, 0},
  };
  for (const Case& c : cases) {
    for (uint8_t below : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "point " << c.p.x << "," << c.p.y << " belowPi " << int(below));
      AngDim d{};
      d.leg1A = {-1, 0}, d.leg1B = {1, 0}, d.leg2A = {-1, -1}, d.leg2B = {1, 1};
      d.belowPi = below;
      ASSERT_TRUE(CalcAngDimFromPt(&d, &c.p));
      const AngDim& v = d;
      const double r = std::hypot(c.p.x, c.p.y);
      EXPECT_NEAR(v.radius, r, 1e-9);
      EXPECT_NEAR(v.angle, below ? c.angle : 2 * kPi - c.angle, 1e-9);
      EXPECT_NEAR(std::hypot(v.leg1End.x, v.leg1End.y), r, 1e-9);
      // The reflex angle runs between the opposite rays, round through the point.
      const double turn = below ? 0.0 : 180.0;
      double e1 = AngOf({0, 0}, v.leg1End) * 180 / kPi + turn, e2 = AngOf({0, 0}, v.leg2End) * 180 / kPi + turn;
      auto same = [](double a, double b) { return std::fabs(std::remainder(a - b, 360.0)) < 1e-6; };
      EXPECT_TRUE((same(e1, c.ray1Deg) && same(e2, c.ray2Deg)) || (same(e1, c.ray2Deg) && same(e2, c.ray1Deg)))
          << e1 << " " << e2;
    }
  }
}

TEST_F(AngDims, FailuresChangeNothing) {
  AngDim d{};
  d.leg1A = {0, 0}, d.leg1B = {1, 0}, d.leg2A = {0, 1}, d.leg2B = {1, 1};  // parallel
  d.radius = 7.0;
  const Coord p{3, 3};
  EXPECT_FALSE(CalcAngDimFromPt(&d, &p));
  EXPECT_DOUBLE_EQ(d.radius, 7.0);
  d.leg2B = {0, 5};  // crossing at the origin, but the point lies on the vertex
  const Coord onVertex{0, 0};
  EXPECT_FALSE(CalcAngDimFromPt(&d, &onVertex));
  EXPECT_DOUBLE_EQ(d.radius, 7.0);
}

TEST_F(AngDims, CurvedWallEitherWayAndArcElementMeasureTheirSweep) {
  const int32_t fwd = AddWall({1, 0}, {0, 1});
  R<Wall>(kWallType, fwd)->arcAngle = kPi / 2;
  const int32_t back = AddWall({0, 1}, {1, 0});
  R<Wall>(kWallType, back)->arcAngle = -kPi / 2;
  const int32_t arc = AddRecord(kArcType, 1, NextId());
  R<Arc>(kArcType, arc)->centre = {0, 0};
  R<Arc>(kArcType, arc)->beg = {0, 1};
  R<Arc>(kArcType, arc)->end = {0, -1};  // counter-clockwise through (-1, 0): half a turn
  struct Case {
    const char* what;
    DimRef ref;
    double angle;
  };
  for (const Case& c : {Case{"wall", {1, 0, 0, fwd}, kPi / 2}, Case{"reversed wall", {1, 0, 0, back}, kPi / 2},
                        Case{"arc", {27, 0, 0, arc}, kPi}}) {
    SCOPED_TRACE(c.what);
    AngDim d{};
    d.arcMode = 1;
    d.refs[0] = c.ref;
    const Coord p{-2, 0.1};
    ASSERT_TRUE(CalcAngDimFromPt(&d, &p));
    const AngDim& v = d;
    EXPECT_COORD(v.vertex, 0, 0);
    EXPECT_NEAR(v.angle, c.angle, 1e-9);
    EXPECT_NEAR(v.radius, std::hypot(2.0, 0.1), 1e-9);
    // Recomputing from the unchanged element changes nothing.
    AngDim again = d;
    ASSERT_TRUE(UpdAngDimGeom(&d, &again, true));
    EXPECT_NEAR(again.angle, c.angle, 1e-9);
  }
}

TEST_F(AngDims, FollowsAMovedLineKeepingTheArcOnTheOtherLeg) {
  for (bool logging : {true, false}) {
    SCOPED_TRACE(logging ? "undo logging" : "no undo logging");
    const int32_t l1 = AddLine({0, 0}, {4, 0}), l2 = AddLine({0, 0}, {0, 4});
    const DimRef refs[4] = {{25, 0, 1, l1}, {25, 0, 2, l1}, {25, 0, 1, l2}, {25, 0, 2, l2}};
    const int32_t d = MakeAngDim({0, 0}, {4, 0}, {0, 0}, {0, 4}, {1, 1}, refs);
    EXPECT_NEAR(View(d).angle, kPi / 2, 1e-9);
    ASSERT_EQ(NewSelFlags(), 0);
    ASSERT_TRUE(NewElemIndexMaps());
    SetUndoLogging(logging);
    SetElemSelFlag(kLineType, l2, true);
    UpdDimLinkFlags();
    EXPECT_NE(View(d).linkChanged, 0);
    R<Line>(kLineType, l2)->end = {-4, 4};  // leg 2 turns to 135 degrees
    UpdAssocDims(true, false);
    const int32_t now = Current(d);
    ASSERT_GT(now, 0);
    if (logging) {
      EXPECT_NE(now, d);
      EXPECT_LT(State(kAngDimType, d), 0);
    } else {
      EXPECT_EQ(now, d);
      EXPECT_EQ(MapOf(d), 0);  // changed in place: no index map entry
    }
    const AngDim v = View(now);
    EXPECT_NEAR(v.angle, 3 * kPi / 4, 1e-9);
    EXPECT_COORD(v.leg2B, -4, 4);
    EXPECT_COORD(v.leg1End, std::sqrt(2.0), 0);  // the arc still meets leg 1 where it did
    EXPECT_EQ(v.linkChanged, 0);
    const Note* note = R<Note>(kNoteType, v.noteInd);
    EXPECT_NE(std::string(note->text).find("135"), std::string::npos) << note->text;
    EXPECT_EQ(note->owner, now);
    DisposeSelFlags();
    DisposeElemIndexMaps();
  }
}

TEST_F(AngDims, FollowsARotatedWallAndLeavesWithADeletedOne) {
  const int32_t w1 = AddWall({0, 0}, {4, 0}), w2 = AddWall({0, 0}, {4, 4});
  const DimRef refs[4] = {{1, 0, 1, w1}, {1, 0, 2, w1}, {1, 0, 1, w2}, {1, 0, 2, w2}};
  const int32_t d = MakeAngDim({0, 0}, {4, 0}, {0, 0}, {4, 4}, {2, 1}, refs);
  ASSERT_NEAR(View(d).angle, kPi / 4, 1e-9);
  ASSERT_EQ(NewSelFlags(), 0);
  ASSERT_TRUE(NewElemIndexMaps());
  SetElemSelFlag(kWallType, w2, true);
  UpdDimLinkFlags();
  MoveNode(w2, true, {0, 4});  // rotated about its begin by 45 degrees
  UpdAssocDims(true, false);
  int32_t now = Current(d);
  ASSERT_GT(now, 0);
  EXPECT_NEAR(View(now).angle, kPi / 2, 1e-9);
  DisposeSelFlags();
  DisposeElemIndexMaps();

  // The wall is deleted: the dimension can no longer be built and leaves the plan undoably.
  ASSERT_EQ(NewSelFlags(), 0);
  ASSERT_TRUE(NewElemIndexMaps());
  SetElemSelFlag(kWallType, w2, true);
  UpdDimLinkFlags();
  R<Wall>(kWallType, w2)->head.state = -1;
  UpdAssocDims(true, false);
  EXPECT_LT(State(kAngDimType, now), 0);
  const int32_t after = MapOf(now);
  EXPECT_TRUE(after == 0 || State(kAngDimType, after) == 0);
}

// A command that does not follow references for linear dimensions (a transform) still rebuilds the
// legs of an angular dimension from its elements: the wall rotated with the edit gives the new angle.
TEST_F(AngDims, FollowsItsWallsAlsoInATransformThatDoesNotFollowReferences) {
  const int32_t w1 = AddWall({0, 0}, {4, 0}), w2 = AddWall({0, 0}, {4, 4});
  const DimRef refs[4] = {{1, 0, 1, w1}, {1, 0, 2, w1}, {1, 0, 1, w2}, {1, 0, 2, w2}};
  const int32_t d = MakeAngDim({0, 0}, {4, 0}, {0, 0}, {4, 4}, {2, 1}, refs);
  ASSERT_NEAR(View(d).angle, kPi / 4, 1e-9);
  ASSERT_EQ(NewSelFlags(), 0);
  ASSERT_TRUE(NewElemIndexMaps());
  SetElemSelFlag(kWallType, w2, true);
  UpdDimLinkFlags();
  SetRotateXform({0, 0}, kPi / 4);
  MoveNode(w2, true, {0, 4});  // the wall as the rotation left it
  UpdAssocDims(false, false);
  const int32_t now = Current(d);
  ASSERT_GT(now, 0);
  const AngDim v = View(now);
  EXPECT_NEAR(v.angle, kPi / 2, 1e-9);
  EXPECT_COORD(v.leg2B, 0, 4);
  EXPECT_EQ(v.linkChanged, 0);
}

TEST_F(AngDims, SelectedFreeDimensionIsTransformedWithTheEdit) {
  const int32_t d = MakeAngDim({0, 0}, {4, 0}, {0, 0}, {0, 4}, {1, 1});
  const AngDim before = View(d);
  ASSERT_EQ(NewSelFlags(), 0);
  ASSERT_TRUE(NewElemIndexMaps());
  SetElemSelFlag(kAngDimType, d, true);
  SetDimSelFlags();
  SetRotateXform({0, 0}, kPi / 2);
  MoveSelectedDims();
  const int32_t now = Current(d);
  ASSERT_GT(now, 0);
  const AngDim v = View(now);
  EXPECT_NEAR(v.angle, before.angle, 1e-9);
  EXPECT_NEAR(v.radius, before.radius, 1e-9);
  EXPECT_COORD(v.leg1B, 0, 4);
  EXPECT_COORD(v.leg2B, -4, 0);
}

TEST_F(AngDims, TextPlacementReadsLeftToRightAndGoesOutsideWhenItDoesNotFit) {
  // Text along the arc at a direction pointing left is turned by half a turn.
  AngDim d{};
  d.vertex = {0, 0}, d.radius = 2.0, d.angle = kPi / 2, d.markerSize = 2.0, d.markerKind = 2, d.belowPi = 1;
  d.leg1End = {0, 2}, d.leg2End = {-2, 0};
  d.textPt = {0, 2};  // text direction along the arc at 90 degrees: (-1, 0)
  Note note{};
  note.size = 2.5f, note.width = 10.0f;
  PlaceAngDimText(&d, &note);
  EXPECT_NEAR(note.angle, 0.0, 1e-9);

  // A small angle on a short radius with markers that need room between them: the text goes
  // clockwise of the first leg.
  const int32_t small = MakeAngDim({0, 0}, {4, 0}, {0, 0}, {4, 0.2}, {0.5, 0.01}, nullptr, 3);
  EXPECT_FALSE(AngDimTextFits(R<AngDim>(kAngDimType, small), R<Note>(kNoteType, View(small).noteInd)));
  EXPECT_EQ(AngDimTextSide(R<AngDim>(kAngDimType, small)), -1);
  // The same with markers that may overlap the text keeps it on the bisector.
  const int32_t dots = MakeAngDim({0, 0}, {4, 0}, {0, 0}, {4, 0.2}, {0.5, 0.01}, nullptr, 2);
  EXPECT_EQ(AngDimTextSide(R<AngDim>(kAngDimType, dots)), 0);

  // A wide angle keeps its text on the bisector.
  const int32_t wide = MakeAngDim({0, 0}, {4, 0}, {0, 0}, {0, 4}, {3, 3});
  EXPECT_EQ(AngDimTextSide(R<AngDim>(kAngDimType, wide)), 0);
  EXPECT_NEAR(AngOf({0, 0}, View(wide).textPt), kPi / 4, 1e-9);
}

TEST_F(AngDims, HorizontalTextOnTheArcFitsWhereTheArcCrossesItsBox) {
  // A right angle of radius 2 with horizontal text on the arc; the text box is 1.4 mm high and
  // 11 mm long at 1:100, i.e. 0.14 by 1.1 model units.
  struct Case {
    const char* what;
    Coord textPt;
    bool fits;
  };
  const double s = std::sqrt(2.0);
  const Case cases[] = {
      {"on the arc at the bisector", {s, s}, true},
      {"inside the angle but away from the arc", {0.5, 0.5}, false},
      {"outside the angle", {2, -1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AngDim d{};
    d.vertex = {0, 0}, d.radius = 2.0, d.angle = kPi / 2, d.markerSize = 2.0, d.markerKind = 2, d.belowPi = 1;
    d.leg1End = {2, 0}, d.leg2End = {0, 2};
    d.textPos = 1, d.textDir = 1, d.textPt = c.textPt;
    Note note{};
    note.size = 1.0f, note.width = 10.6f;
    EXPECT_EQ(AngDimTextFits(&d, &note), c.fits);
  }
}

TEST_F(AngDims, StoryUpdateFollowsTheLegsInPlace) {
  const int32_t l1 = AddLine({0, 0}, {4, 0}), l2 = AddLine({0, 0}, {0, 4});
  const DimRef refs[4] = {{25, 0, 1, l1}, {25, 0, 2, l1}, {25, 0, 1, l2}, {25, 0, 2, l2}};
  const int32_t d = MakeAngDim({0, 0}, {4, 0}, {0, 0}, {0, 4}, {1, 1}, refs);
  R<Line>(kLineType, l2)->end = {4, 4};
  UpdStoryDims(1, 0, 1, 100, kNoStory);
  ASSERT_GT(State(kAngDimType, d), 0);
  const AngDim v = View(d);
  EXPECT_NEAR(v.angle, kPi / 4, 1e-9);
  EXPECT_NE(std::string(R<Note>(kNoteType, v.noteInd)->text).find("45"), std::string::npos);
}

TEST_F(AngDims, OffsetByTextBoxMovesTowardsTheNearestAxis) {
  struct Case {
    Coord dir;
    bool outward;
    Coord moved;
  };
  const Case cases[] = {
      {{0.3, 1}, true, {0, 0.5}},  {{0.3, -1}, true, {0, -0.5}}, {{-1, 0.3}, true, {-2, 0}},
      {{1, 0.3}, true, {2, 0}},    {{0.3, 1}, false, {0, -0.5}}, {{1, 0.3}, false, {-2, 0}},
  };
  for (const Case& c : cases) {
    Coord p{0, 0};
    OffsetByTextBox(&p, &c.dir, 2.0, 0.5, c.outward);
    EXPECT_COORD(p, c.moved.x, c.moved.y);
  }
}

TEST_F(AngDims, TextKeepsItsPlaceWhenTheAngleChanges) {
  struct Case {
    const char* what;
    double textDeg;      // on the old 90-degree dimension from 0 to 90 degrees
    double expectDeg;    // on the new 120-degree one
    bool mirror;
  };
  const Case cases[] = {
      {"middle band keeps its offset from the bisector", 50, 65, false},
      {"near the first leg keeps its proportion", 10, 10 * 120.0 / 90.0, false},
      {"near the second leg keeps its proportion", 80, 120 - 10 * 120.0 / 90.0, false},
      {"a mirror swaps the legs", 10, 120 - 10 * 120.0 / 90.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AngDim old{};
    old.radius = 2.0, old.angle = kPi / 2, old.leg1End = {2, 0}, old.leg2End = {0, 2}, old.belowPi = 1;
    const double t = c.textDeg * kPi / 180;
    old.textPt = {3 * std::cos(t), 3 * std::sin(t)};
    AngDim now = old;
    now.angle = 2 * kPi / 3;
    now.leg2End = {2 * std::cos(now.angle), 2 * std::sin(now.angle)};
    if (c.mirror) SetMirrorXform({0, 0}, 0.0);
    KeepAngDimTextPos(&old, &now);
    ClearEditXform();
    const Coord p = now.textPt;
    EXPECT_NEAR(std::hypot(p.x, p.y), 3.0, 1e-9);
    EXPECT_NEAR(AngOf({0, 0}, p) * 180 / kPi, c.expectDeg, 1e-6);
  }
}

TEST_F(AngDims, TheDirectionEditMeasuresTheOtherAngleBetweenTheLegs) {
  const int32_t d = MakeAngDim({0, 0}, {4, 0}, {0, 0}, {4, 4}, {2, 1});
  ASSERT_NEAR(View(d).angle, kPi / 4, 1e-9);
  ClearSelList();
  AppendSelEntry(46, d, 1);
  SetSelAngDimDir(0);
  SelItem item{};
  ASSERT_TRUE(GetSelItem(GetLastSelInd(), &item));
  const int32_t now = item.index;
  ASSERT_NE(now, d);
  EXPECT_LT(State(kAngDimType, d), 0);  // replaced undoably
  const AngDim v = View(now);
  EXPECT_EQ(v.belowPi, 0);
  EXPECT_NEAR(v.angle, 7 * kPi / 4, 1e-9);
  // The arc now runs between the opposite rays of the legs, round through the old sector.
  EXPECT_NEAR(AngOf({0, 0}, v.leg1End), kPi, 1e-9);
  EXPECT_NEAR(AngOf({0, 0}, v.leg2End), 5 * kPi / 4, 1e-9);
  EXPECT_NEAR(AngOf({0, 0}, v.textPt), kPi / 8, 1e-9);
  const Note* note = R<Note>(kNoteType, v.noteInd);
  EXPECT_NE(std::string(note->text).find("315"), std::string::npos) << note->text;
  EXPECT_EQ(note->owner, now);
  ClearSelList();
}

}  // namespace

}  // namespace ang_dims_test
