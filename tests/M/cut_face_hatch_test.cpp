// The hatching of cut faces: a wall of three skins cut across gives one piece per skin whose areas
// (measured by python3-shapely) share out the face's projected area as the skins share the wall's
// thickness; a slab of a composite cut upright gives one piece per skin from its top down, a roof
// plane of a composite one per skin along its plane;
// a wall of one fill gives the whole face with its fill and the pens the caller replaces; a skin's
// strip is outlined in the cut pen at the wall's faces and separated once from the next skin;
// a face turned away is not hatched; the faces of one wall share one fill origin.
#include "M/cut_face_hatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "M/elem_cut_info.h"
#include "M/model_projection.h"
#include "M/store/body_build.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "store/cut_test_bodies.h"
#include "base/story_lookups.h"
#include "support/test_output.h"
#include "walls/wall_fixture.h"

namespace cut_face_hatch_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

struct Piece {
  int16_t fill;
  FillPgonPens pens;
  double origin[2];
  std::vector<std::vector<Coord>> contours;
  double layerA, layerB;
  int16_t layerPens[2];
  int16_t layerOuter;
};
std::vector<Piece> gPieces;

int16_t Capture(const FillPgon& p) {
  Piece piece{p.fill, p.pens, {p.origin[0], p.origin[1]}, {}, p.layerA, p.layerB, {p.layerPens[0], p.layerPens[1]}, p.layerOuter};
  for (int32_t c = 1; c <= p.contours; ++c) {
    std::vector<Coord> ring;
    for (int32_t i = p.contourEnds[c - 1] + 1; i <= p.contourEnds[c]; ++i) ring.push_back(p.points[i]);
    piece.contours.push_back(ring);
  }
  gPieces.push_back(piece);
  return 0;
}

const double kUp[3] = {0, 0, 1};

class CutFaceHatch : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    SetModelSlot(17, kSlotComplete);  // the bodies carry attribute sets
    gPieces.clear();
    SetFillPgonSink(Capture);
  }
  void TearDown() override {
    SetFillPgonSink(nullptr);
    ResetEnv3D();
    ReleaseModelStore();
    WallFixture::TearDown();
  }
  // The wall (0, 0) - (4, 0), 0.3 thick on the right of its line, with the given fill.
  static int32_t PlanWall(int16_t fill) { return Keyed(WallAt({0, 0}, {4, 0}, -0.3, 0.3, 0.0, fill)); }
  // A wall with a unique id of its own, as a stored plan's walls have.
  static int32_t Keyed(int32_t wall) {
    Rec<Wall>(kWallType, wall)->head.unId = 500 + wall;
    return wall;
  }
  // A body of the wall from x0 to x1 cut at z 1: its top face is the cut face.
  static int32_t CutBody(int32_t wall, double x0, double x1, uint16_t topStatus = kPgonCutFace) {
    Mesh m = BoxMesh(x0, -0.3, 0, x1, 0, 1);
    m.faces[1].status = topStatus;
    m.colour = 5;
    const int32_t body = AddMesh(m);
    EXPECT_EQ(SetBodyElemType(body, kCutKindWall), 0);
    EXPECT_EQ(SetBodyElemKey(body, GetPlanElemUnId(kWallType, wall)), 0);
    return body;
  }
  static UBodyRec UBody(int32_t i) {
    UBodyRec* u;
    return *GetUBody(&u, i);
  }
  // The areas of the pieces and of the polygon given, by shapely.
  static std::vector<double> ShapelyAreas(const std::vector<std::vector<Coord>>& rings) {
    const std::string data = TestOutputPath("cut_face_hatch_areas.txt");
    {
      std::ofstream f(data);
      f.precision(17);
      for (const auto& ring : rings) {
        for (const Coord& c : ring) f << c.x << ' ' << c.y << ' ';
        f << '\n';
      }
    }
    const std::string cmd =
        "/usr/bin/python3 -c 'import sys\nfrom shapely.geometry import Polygon\nfor l in open(sys.argv[1]):\n"
        "    v = [float(x) for x in l.split()]\n    print(\"%.12f\" % Polygon(list(zip(v[0::2], v[1::2]))).area)' '" +
        data + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::vector<double> out;
    if (pipe == nullptr) return out;
    char buf[128];
    while (fgets(buf, sizeof buf, pipe) != nullptr) out.push_back(std::atof(buf));
    pclose(pipe);
    return out;
  }
};

TEST_F(CutFaceHatch, AWallOfThreeSkinsCutAcrossGivesAPiecePerSkin) {
  if (std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-shapely missing";
  const int16_t comp = Composite({{11, 0.1f}, {12, 0.15f}, {13, 0.05f}});
  const int32_t wall = PlanWall(static_cast<int16_t>(-comp));
  const int32_t body = CutBody(wall, 0, 4);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  ASSERT_EQ(HatchModelPgons(kUp, 0, 0), 0);
  ASSERT_EQ(gPieces.size(), 3u);
  // The face itself, from its projected corners.
  ModelBody* bp;
  const ModelBody b = *GetCurBody(&bp, body);
  std::vector<Coord> face;
  for (const Coord3D& c : {Coord3D{0, -0.3, 1}, Coord3D{4, -0.3, 1}, Coord3D{4, 0, 1}, Coord3D{0, 0, 1}}) {
    for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
      ModelVert* mv;
      GetCurVert(&mv, v);
      if (mv->x == c.x && mv->y == c.y && mv->z == c.z) {
        UVertRec* u;
        GetUVert(&u, v + UBody(body).vertOffset);
        face.push_back({u->x, u->y});
      }
    }
  }
  ASSERT_EQ(face.size(), 4u);
  std::vector<std::vector<Coord>> rings{face};
  for (const Piece& p : gPieces) {
    ASSERT_EQ(p.contours.size(), 1u) << "no holes";
    rings.push_back(p.contours[0]);
  }
  const std::vector<double> areas = ShapelyAreas(rings);
  ASSERT_EQ(areas.size(), 4u);
  ASSERT_GT(areas[0], 0.0);
  const std::map<int16_t, double> share{{11, 0.1 / 0.3}, {12, 0.15 / 0.3}, {13, 0.05 / 0.3}};
  double sum = 0.0;
  for (size_t i = 0; i < gPieces.size(); ++i) {
    SCOPED_TRACE(gPieces[i].fill);
    ASSERT_TRUE(share.count(gPieces[i].fill));
    EXPECT_NEAR(areas[i + 1] / areas[0], share.at(gPieces[i].fill), 1e-6) << "the skin's part of the face";
    sum += areas[i + 1];
  }
  EXPECT_NEAR(sum, areas[0], 1e-9 * areas[0]);
}

// The skins' strips of a composite wall's cut face: the face's outline in the wall's cut pen where a
// strip reaches the wall's faces, each line between two skins once (on the nearer skin's far side) in
// the separator pen the plan draws (the wall's fill pen for a wall that does not keep the
// composite's pens), or in the caller's pen; the face of a wall of one fill is no strip.
TEST_F(CutFaceHatch, ASkinsStripIsOutlinedInTheCutPenAndSeparatedOnceFromTheNext) {
  const int16_t comp = Composite({{11, 0.1f, 0, 3}, {12, 0.15f, 0, 4}, {13, 0.05f, 0, 6}});
  const int32_t wall = PlanWall(static_cast<int16_t>(-comp));
  Rec<Wall>(kWallType, wall)->head.state = 5;
  Rec<Wall>(kWallType, wall)->fillPen = 7;
  Rec<Wall>(kWallType, wall)->compPens = 0;
  CutBody(wall, 0, 4);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  struct Case {
    int16_t pen1;
    int16_t separator, outline;
  } const cases[] = {{0, 7, 5}, {9, 9, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pen1);
    gPieces.clear();
    ASSERT_EQ(HatchModelPgons(kUp, c.pen1, 0), 0);
    ASSERT_EQ(gPieces.size(), 3u);
    // The strips come from the wall's first face on (fills 11 and 13 the outer skins, whichever
    // face the wall's skin order puts first): the first strip's near side and the last one's far
    // side are the wall's faces; the middle skin's strip has only its far side drawn.
    std::map<int16_t, std::pair<int16_t, int16_t>> sides;
    for (const Piece& p : gPieces) {
      SCOPED_TRACE(p.fill);
      EXPECT_TRUE(p.layerA != 0.0 || p.layerB != 0.0) << "a strip";
      EXPECT_EQ(p.pens.contourPen, c.outline) << "its other edges";
      sides[p.fill] = {p.layerPens[0], p.layerPens[1]};
      // The sides on the face's outline are told apart from the lines between skins.
      EXPECT_EQ(p.layerOuter, (p.layerPens[0] != 0 ? 1 : 0) | (p.fill != 12 && p.layerPens[0] == 0 ? 2 : 0));
    }
    ASSERT_EQ(sides.size(), 3u);
    const std::pair<int16_t, int16_t> first{c.outline, c.separator}, middle{0, c.separator}, last{0, c.outline};
    EXPECT_EQ(sides[12], middle);
    EXPECT_TRUE((sides[11] == first && sides[13] == last) || (sides[13] == first && sides[11] == last))
        << sides[11].first << " " << sides[11].second << " / " << sides[13].first << " " << sides[13].second;
  }
  Rec<Wall>(kWallType, wall)->fillInd = 4;
  gPieces.clear();
  ASSERT_EQ(HatchModelPgons(kUp, 0, 0), 0);
  ASSERT_EQ(gPieces.size(), 1u);
  EXPECT_EQ(gPieces[0].layerA, 0.0);
  EXPECT_EQ(gPieces[0].layerB, 0.0);
  EXPECT_EQ(gPieces[0].pens.contourPen, 5) << "the wall's cut pen";
}

TEST_F(CutFaceHatch, AFaceTurnedAwayOrUncutIsNotHatched) {
  const int16_t comp = Composite({{11, 0.1f}, {12, 0.2f}});
  const int32_t wall = PlanWall(static_cast<int16_t>(-comp));
  CutBody(wall, 0, 4);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  const double down[3] = {0, 0, -1}, along[3] = {1, 0, 0};
  HatchModelPgons(down, 0, 0);
  HatchModelPgons(along, 0, 0);
  EXPECT_TRUE(gPieces.empty());
  HatchModelPgons(kUp, 0, 0);
  EXPECT_EQ(gPieces.size(), 2u);

  // The same body without the cut mark, and one kept out of the hatching by its status.
  ReleaseModelStore();
  ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
  SetModelSlot(17, kSlotComplete);
  CutBody(wall, 0, 4, 0);
  Mesh kept = BoxMesh(0, -0.3, 0, 4, 0, 1);
  kept.faces[1].status = kPgonCutFace;
  kept.status = kBodyNoHatch | 0x0001;
  AddMesh(kept);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  gPieces.clear();
  HatchModelPgons(kUp, 0, 0);
  EXPECT_TRUE(gPieces.empty());
}

TEST_F(CutFaceHatch, AWallOfOneFillGivesTheWholeFaceWithThePensAsked) {
  const int32_t wall = PlanWall(7);
  Rec<Wall>(kWallType, wall)->fillPen = 9;
  CutBody(wall, 0, 4);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  HatchModelPgons(kUp, 0, 0);
  ASSERT_EQ(gPieces.size(), 1u);
  EXPECT_EQ(gPieces[0].fill, 7);
  EXPECT_EQ(gPieces[0].pens.fillPen, 9) << "the wall's fill pen";
  EXPECT_EQ(gPieces[0].pens.linePen, 5) << "the body's colour";
  EXPECT_EQ(gPieces[0].contours[0].size(), 5u) << "the face's four corners, closed";
  gPieces.clear();
  HatchModelPgons(kUp, 3, 4);
  ASSERT_EQ(gPieces.size(), 1u);
  EXPECT_EQ(gPieces[0].pens.fillPen, 4);
  EXPECT_EQ(gPieces[0].pens.linePen, 3);
}

// Pens given by the caller replace the layers' pens (the wall's own when its composite's pens are not
// kept), unless the wall keeps its composite's pens.
TEST_F(CutFaceHatch, TheCallersPensReplaceTheLayersPensUnlessTheWallKeepsThem) {
  const int16_t comp = Composite({{11, 0.1f, 0, 2}, {12, 0.2f, 0, 3}});
  const int32_t wall = PlanWall(static_cast<int16_t>(-comp));
  CutBody(wall, 0, 4);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  HatchModelPgons(kUp, 0, 0);
  ASSERT_EQ(gPieces.size(), 2u);
  for (const Piece& p : gPieces) EXPECT_EQ(p.pens.fillPen, 1) << "the wall's fill pen";
  gPieces.clear();
  HatchModelPgons(kUp, 6, 8);
  ASSERT_EQ(gPieces.size(), 2u);
  for (const Piece& p : gPieces) {
    EXPECT_EQ(p.pens.fillPen, 8);
    EXPECT_EQ(p.pens.linePen, 6);
  }
  gPieces.clear();
  HatchModelPgons(kUp, 6, 0);
  ASSERT_EQ(gPieces.size(), 2u);
  for (const Piece& p : gPieces) {
    EXPECT_EQ(p.pens.fillPen, 6) << "the first pen stands for all three";
    EXPECT_EQ(p.pens.bgPen, 6);
    EXPECT_EQ(p.pens.linePen, 6);
  }
  Rec<Wall>(kWallType, wall)->compPens = 1;
  gPieces.clear();
  HatchModelPgons(kUp, 6, 8);
  ASSERT_EQ(gPieces.size(), 2u);
  std::map<int16_t, int16_t> penOf;
  for (const Piece& p : gPieces) penOf[p.fill] = p.pens.fillPen;
  EXPECT_EQ(penOf[11], 2) << "the composite's own pens stay";
  EXPECT_EQ(penOf[12], 3);
}

// A slab of a composite of three skins, cut upright along x: its cut face (the body's face at y 0,
// turned to -y) is hatched skin by skin from the top down, each piece's area (by shapely) the skin's
// share of the face, the first skin's piece along the top edge, the last one's along the bottom
// edge. A roof plane of the composite along the face's top edge, its record's top plane a thickness
// above the body, is hatched the same along its plane from the face's top. A slab of one fill is
// filled whole, and so are one of a composite that cannot be read and a roof whose plane cannot be
// laid out.
TEST_F(CutFaceHatch, ASlabOfACompositeCutUprightGivesAPiecePerSkinFromTheTop) {
  if (std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-shapely missing";
  const int16_t comp = Composite({{21, 0.05f}, {22, 0.15f}, {23, 0.1f}});
  constexpr double kThick = 0.3;
  const int32_t slab = NewCeilInd();
  Ceil* c = Rec<Ceil>(kCeilType, slab);
  c->head.state = 1;
  c->head.unId = 900;
  c->thick = kThick;
  c->elev = 0.3;
  c->poly.fillOrComp = static_cast<int16_t>(-comp);
  const double top = GetStoryLevel(c->head.story) + c->elev;
  Mesh m = BoxMesh(0, 0, top - kThick, 4, 2, top);
  m.faces[2].status = kPgonCutFace;
  m.colour = 5;
  const int32_t body = AddMesh(m);
  ASSERT_EQ(SetBodyElemType(body, kCutKindSlab), 0);
  ASSERT_EQ(SetBodyElemKey(body, 900), 0);
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  const double towards[3] = {0, -1, 0};
  ASSERT_EQ(HatchModelPgons(towards, 0, 0), 0);
  // The face's corners in the image plane: bottom (0, 4), then top (4, 0).
  ModelBody* bp;
  const ModelBody b = *GetCurBody(&bp, body);
  auto image = [&](double x, double z) {
    for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
      ModelVert* mv;
      GetCurVert(&mv, v);
      if (mv->x == x && mv->y == 0 && std::fabs(mv->z - z) < 1e-12) {
        UVertRec* u;
        GetUVert(&u, v + UBody(body).vertOffset);
        return Coord{u->x, u->y};
      }
    }
    ADD_FAILURE() << "no vertex at " << x << " " << z;
    return Coord{0, 0};
  };
  const std::vector<Coord> face{image(0, top - kThick), image(4, top - kThick), image(4, top), image(0, top)};
  // The pieces of one hatching: one per skin, each the skin's share of the face, the first skin's
  // along the top edge and the last one's along the bottom edge.
  const auto checkSkinPieces = [&](const std::map<int16_t, double>& share) {
  ASSERT_EQ(gPieces.size(), 3u);
  std::vector<std::vector<Coord>> rings{face};
  for (const Piece& p : gPieces) {
    ASSERT_EQ(p.contours.size(), 1u);
    rings.push_back(p.contours[0]);
  }
  const std::vector<double> areas = ShapelyAreas(rings);
  ASSERT_EQ(areas.size(), 4u);
  ASSERT_GT(areas[0], 0.0);
  for (size_t i = 0; i < gPieces.size(); ++i) {
    SCOPED_TRACE(gPieces[i].fill);
    ASSERT_TRUE(share.count(gPieces[i].fill));
    EXPECT_NEAR(areas[i + 1] / areas[0], share.at(gPieces[i].fill), 1e-6);
  }
  // Which piece holds an edge of the face: both of its ends are points of the piece's contour.
  auto holds = [](const Piece& p, Coord a, Coord e) {
    int found = 0;
    for (const Coord& q0 : {a, e}) {
      for (const Coord& q : p.contours[0]) {
        if (std::hypot(q.x - q0.x, q.y - q0.y) < 1e-9) {
          ++found;
          break;
        }
      }
    }
    return found == 2;
  };
  for (const Piece& p : gPieces) {
    SCOPED_TRACE(p.fill);
    EXPECT_EQ(holds(p, face[3], face[2]), p.fill == 21) << "the top edge lies in the first skin";
    EXPECT_EQ(holds(p, face[0], face[1]), p.fill == 23) << "the bottom edge in the last";
  }
  };
  {
    SCOPED_TRACE("slab");
    checkSkinPieces({{21, 0.05 / kThick}, {22, 0.15 / kThick}, {23, 0.1 / kThick}});
  }
  // The same slab of one fill is filled whole; one of a composite that cannot be read is filled whole
  // with the thin-skin fill (as a wall of one), unless it names a fill of its own.
  struct FillCase {
    int16_t fillOrComp, listingFill;
    int16_t fill;
  };
  for (const FillCase& f : {FillCase{7, 0, 7}, FillCase{-300, 0, kUnreadableSkinFill}, FillCase{-300, 9, 9}}) {
    SCOPED_TRACE(f.fillOrComp);
    Rec<Ceil>(kCeilType, slab)->poly.fillOrComp = f.fillOrComp;
    Rec<Ceil>(kCeilType, slab)->poly.fill = f.listingFill;
    ElemCutInfo info;
    ASSERT_TRUE(GetElemCutInfo(0, kCutKindSlab, slab, 0, &info));
    EXPECT_EQ(info.fill, f.fill);
    EXPECT_EQ(info.flags & kCutComposite, 0);
    gPieces.clear();
    ASSERT_EQ(HatchModelPgons(towards, 0, 0), 0);
    ASSERT_EQ(gPieces.size(), 1u) << "filled whole";
    EXPECT_EQ(gPieces[0].fill, f.fill);
  }
  // A roof plane of the composite, its pivot line along the face's top edge, sloping at 30 degrees:
  // its skins keep the composite's thicknesses square to the plane, the last one taking the rest of
  // the roof's thickness square to it, and the face, upright through the pivot line, is cut into the
  // skins' upright heights. The record's top plane stands a thickness above the body (the body's top
  // at the pivot height, as a roof built as a sloping slab has it): the layers start at the face's
  // top all the same.
  const int32_t roof = NewNewRoofInd();
  NewRoof* r = Rec<NewRoof>(kNewRoofType, roof);
  r->head.state = 1;
  r->head.unId = 901;
  r->thick = kThick;
  r->slopeAngle = 30.0;
  r->pivotBeg = Coord{0, 0};
  r->pivotEnd = Coord{4, 0};
  r->pivotHeight = top - GetStoryLevel(r->head.story);
  r->poly.fillOrComp = static_cast<int16_t>(-comp);
  r->poly.fill = 9;
  ElemCutInfo info;
  ASSERT_TRUE(GetElemCutInfo(0, kCutKindRoof, roof, 0, &info));
  EXPECT_EQ(info.flags & kCutComposite, kCutComposite);
  EXPECT_EQ(info.fill, 21) << "the composite's first skin";
  SkinCut cut;
  double plane[4] = {};
  ASSERT_TRUE(CutRoofSkins(kCutKindRoof, roof, plane, &cut));
  ASSERT_EQ(cut.count, 3);
  const double cosSlope = std::cos(30.0 * M_PI / 180.0);
  EXPECT_NEAR(plane[2], cosSlope, 1e-9) << "the plane's normal leans 30 degrees";
  const double square = kThick * cosSlope;
  const double ends[3] = {0.05, 0.2, square};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(cut.positions[k], ends[k], 1e-7) << "skin " << k;
  EXPECT_EQ(cut.fills[0], 21);
  EXPECT_EQ(cut.fills[2], 23);
  EXPECT_FALSE(CutRoofSkins(kCutKindSlab, roof, plane, &cut)) << "not a roof's kind";
  ASSERT_EQ(SetBodyElemType(body, kCutKindRoof), 0);
  ASSERT_EQ(SetBodyElemKey(body, 901), 0);
  gPieces.clear();
  ASSERT_EQ(HatchModelPgons(towards, 0, 0), 0);
  {
    SCOPED_TRACE("roof plane");
    checkSkinPieces({{21, 0.05 / square}, {22, 0.15 / square}, {23, (square - 0.2) / square}});
  }
  // Its pivot line without length: no plane, no skins; the face is filled whole with its fill.
  Rec<NewRoof>(kNewRoofType, roof)->pivotEnd = Coord{0, 0};
  ASSERT_TRUE(GetElemCutInfo(0, kCutKindRoof, roof, 0, &info));
  EXPECT_EQ(info.flags & kCutComposite, 0);
  EXPECT_FALSE(CutRoofSkins(kCutKindRoof, roof, plane, &cut));
  gPieces.clear();
  ASSERT_EQ(HatchModelPgons(towards, 0, 0), 0);
  ASSERT_EQ(gPieces.size(), 1u) << "a roof without a plane";
  EXPECT_EQ(gPieces[0].fill, 9);
}

// Two bodies of one wall one after the other share the first one's fill origin; the next wall takes
// its own.
TEST_F(CutFaceHatch, TheFacesOfOneWallShareOneFillOrigin) {
  const int32_t wall = PlanWall(7);
  const int32_t other = Keyed(WallAt({0, 5}, {4, 5}, -0.3, 0.3, 0.0, 8));
  const int32_t first = CutBody(wall, 0, 2);
  CutBody(wall, 2, 4);
  Mesh m = BoxMesh(0, 4.7, 0, 4, 5, 1);
  m.faces[1].status = kPgonCutFace;
  const int32_t third = AddMesh(m);
  SetBodyElemType(third, kCutKindWall);
  SetBodyElemKey(third, GetPlanElemUnId(kWallType, other));
  ASSERT_EQ(ProjectModel3D(false, 0, false), 0);
  HatchModelPgons(kUp, 0, 0);
  ASSERT_EQ(gPieces.size(), 3u);
  const UBodyRec u1 = UBody(first), u3 = UBody(third);
  ASSERT_NE(UBody(first + 1).box[0], u1.box[0]) << "the second body starts elsewhere";
  for (int k : {0, 1}) {
    EXPECT_EQ(gPieces[0].origin[k], u1.box[k]);
    EXPECT_EQ(gPieces[1].origin[k], u1.box[k]) << "the first body's origin";
    EXPECT_EQ(gPieces[2].origin[k], u3.box[k]) << "the other wall's own";
  }
  EXPECT_EQ(gPieces[2].fill, 8);
}

}  // namespace

}  // namespace cut_face_hatch_test
