// Reference points of elements: placed library-part corners, box hotspots, picture corners, angle
// dimension legs, section marker depth lines, camera symbols and animation frames, and the plan
// point of a selection entry.
#include "geom/elem_ref_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_store.h"
#include "support/attr_store_reset.h"
#include "base/core_hooks.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/stories.h"
#include "geom/elem_record_fields.h"
#include "geom/geom_tolerances.h"
#include "geom/wall_geometry.h"
#include "support/fake_lib_part_geom.h"
#include "support/fake_lib_symbols.h"
#include "geom/transformations.h"
#include "geom/elem_geometry_test_support.h"
#include "support/database_fixture.h"
#include "geom/snap_resolved.h"
#include "base/screen_mapping.h"
#include "shell/app/service_installs.h"

namespace elem_ref_points_test {

namespace ef = elemfields;

namespace {

constexpr double kTol = 1e-9;

std::vector<Coord> Pts(tb::Handle h, int32_t n) {
  std::vector<Coord> v(static_cast<size_t>(n));
  if (n > 0) std::memcpy(v.data(), *h, static_cast<size_t>(n) * sizeof(Coord));
  return v;
}

class ElemRefPointsTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    Reset();
  }
  void TearDown() override {
    Reset();
    DatabaseFixture::TearDown();
  }
  static void Reset() {
    ClearLibPartGeoms();
    ClearLibPartSymbols();
    ResetCamAnim();
    SetCurCamSet(0);
    ResetScreenMapping();
    SnapRefResolved() = 0;
    ResetAttrStore();
  }

  // A camera set of the kind with cameras holding the given frames, linked both ways; the first
  // camera's previous link is minus the number of cameras. The set becomes current.
  static int32_t AddCamSet(int16_t kind, const std::vector<int16_t>& holds, std::vector<int32_t>* cams) {
    int32_t set = AddRecord(kCamSetType, 1);
    Rec<CamSet>(kCamSetType, set)->kind = kind;
    int32_t prev = 0;
    for (int16_t hold : holds) {
      int32_t c = AddRecord(kCameraType, 1);
      Camera* cam = Rec<Camera>(kCameraType, c);
      cam->prevCam = prev;
      ef::Write<int16_t>(cam, ef::kCameraHoldFrames, hold);
      if (prev != 0) Rec<Camera>(kCameraType, prev)->nextCam = c;
      else Rec<CamSet>(kCamSetType, set)->firstCam = c;
      cams->push_back(c);
      prev = c;
    }
    if (!cams->empty()) Rec<Camera>(kCameraType, cams->front())->prevCam = -static_cast<int32_t>(cams->size());
    SetCurCamSet(set);
    return set;
  }
};

// ---------------------------------------------------------------------------------------------
// Library-part elements

TEST_F(ElemRefPointsTest, PlacedBoxCornersFollowScaleTurnAndMirror) {
  const Box box{0, 0, 2, 1};
  Transf tr;
  Coord pos{10, 10}, c[4];
  BuildSymbolTransf(&pos, &tr, kHalfPi, 1.0, 1.0);
  TransfBoxCorners(&box, &tr, c);
  EXPECT_COORD(c[0], (Coord{10, 10}));
  EXPECT_COORD(c[1], (Coord{10, 12}));
  EXPECT_COORD(c[2], (Coord{9, 12}));
  EXPECT_COORD(c[3], (Coord{9, 10}));
  // Mirrored: the box is flipped to the other side of its origin and still runs from its low x.
  BuildSymbolTransf(&pos, &tr, 0.0, -2.0, 3.0);
  TransfBoxCorners(&box, &tr, c);
  EXPECT_COORD(c[0], (Coord{6, 10}));
  EXPECT_COORD(c[1], (Coord{10, 10}));
  EXPECT_COORD(c[2], (Coord{10, 13}));
}

TEST_F(ElemRefPointsTest, VisibleObjectCornersFromThePartBox) {
  int32_t s = AddRecord(kSymbType, 1);
  Symb* obj = Rec<Symb>(kSymbType, s);
  obj->libInd = 4;
  obj->pos = {1, 2};
  obj->sizeX = 2;
  obj->sizeY = 3;
  Coord c[4];
  EXPECT_FALSE(CalcVisObjCorners(s, nullptr, 3, c));  // no box yet
  for (const Coord& p : c) EXPECT_COORD(p, (Coord{1, 2}));

  LibPartGeom g{};
  g.hasBox = true;
  g.box = {0, 0, 1, 1};
  SetLibPartGeom(4, g);
  EXPECT_TRUE(CalcVisObjCorners(s, nullptr, 3, c));
  EXPECT_COORD(c[2], (Coord{3, 5}));
  obj->mirror = 1;
  EXPECT_TRUE(CalcVisObjCorners(s, obj, 3, c));
  EXPECT_COORD(c[0], (Coord{-1, 2}));
  g.realSizeBox = true;  // the box is already in real size: placed unscaled
  SetLibPartGeom(4, g);
  EXPECT_TRUE(CalcVisObjCorners(s, obj, 3, c));
  EXPECT_COORD(c[0], (Coord{0, 2}));
  EXPECT_COORD(c[2], (Coord{1, 3}));
  EXPECT_FALSE(CalcVisObjCorners(s, obj, 7, c));

  // A virtual symbol asks for its own image box, without its part.
  int32_t v = AddRecord(kVirtSyType, 1);
  Rec<Symb>(kVirtSyType, v)->libInd = 4;
  Rec<Symb>(kVirtSyType, v)->sizeX = 1;
  Rec<Symb>(kVirtSyType, v)->sizeY = 1;
  EXPECT_FALSE(CalcVisObjCorners(v, nullptr, 5, c));
  g.box = {0, 0, 5, 5};
  g.realSizeBox = false;
  SetLibPartGeom(0, g);
  EXPECT_TRUE(CalcVisObjCorners(v, nullptr, 5, c));
  EXPECT_COORD(c[2], (Coord{5, 5}));
}

TEST_F(ElemRefPointsTest, HiddenOrDeletedObjectsHaveNoVisibleCorners) {
  LibPartGeom g{};
  g.hasBox = true;
  g.box = {0, 0, 1, 1};
  SetLibPartGeom(1, g);
  int16_t shown = 0, hidden = 0;
  AddAttrWith(kAttrLayer, "shown", 0, nullptr, 0, &shown);
  AddAttrWith(kAttrLayer, "hidden", kLayerHidden, nullptr, 0, &hidden);
  int32_t l = AddRecord(kLightType, 1);
  Rec<Symb>(kLightType, l)->libInd = 1;
  Rec<Symb>(kLightType, l)->sizeX = 1;
  Rec<Symb>(kLightType, l)->sizeY = 1;
  GetLightRec(l)->layer = shown;
  Coord c[4] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
  EXPECT_TRUE(GetVisObjCorners(l, 4, c));
  EXPECT_COORD(c[2], (Coord{1, 1}));
  GetLightRec(l)->layer = hidden;
  EXPECT_FALSE(GetVisObjCorners(l, 4, c));
  GetLightRec(l)->layer = shown;
  SetRecState(kLightType, l, -1);
  EXPECT_FALSE(GetVisObjCorners(l, 4, c));
  EXPECT_FALSE(GetVisObjCorners(l, 2, c));
  EXPECT_FALSE(GetVisObjCorners(l + 1, 4, c));
}

// ---------------------------------------------------------------------------------------------
// Box hotspots

TEST_F(ElemRefPointsTest, EdgePointsAreKeptOnceAndInteriorOnesDropped) {
  const Box box{0, 0, 4, 2};
  tb::Handle h = NewHdl(0);
  int32_t count = 0, capacity = 0;
  const Coord pts[] = {{1, 0}, {1.00005, 0}, {2, 1}, {4, 1.5}, {2, 1.96}, {0.03, 1}};
  for (const Coord& p : pts) AddBoxEdgePoint(&p, &box, &count, &capacity, h);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(capacity, 30);
  std::vector<Coord> v = Pts(h, count);
  EXPECT_COORD(v[0], (Coord{1, 0}));
  EXPECT_COORD(v[1], (Coord{4, 1.5}));
  EXPECT_COORD(v[2], (Coord{2, 1.96}));
  EXPECT_COORD(v[3], (Coord{0.03, 1}));
  for (int i = 0; i < 27; ++i) {
    Coord p{0, 0.01 * i};
    AddBoxEdgePoint(&p, &box, &count, &capacity, h);
  }
  EXPECT_EQ(count, 31);
  EXPECT_EQ(capacity, 60);
  EXPECT_EQ(GetHdlSize(h), 60 * 16);
  DisposeHdl(h);
}

TEST_F(ElemRefPointsTest, MissingCornersNeedThreeListedPoints) {
  const Box box{0, 0, 4, 2};
  tb::Handle h = NewHdl(0);
  int32_t count = 0, capacity = 0;
  const Coord a{0.02, 0.01}, b{2, 0};
  AddBoxEdgePoint(&a, &box, &count, &capacity, h);
  AddBoxEdgePoint(&b, &box, &count, &capacity, h);
  AddMissingBoxCorners(&box, &count, &capacity, h);
  EXPECT_EQ(count, 2);
  const Coord c{4, 1};
  AddBoxEdgePoint(&c, &box, &count, &capacity, h);
  AddMissingBoxCorners(&box, &count, &capacity, h);
  ASSERT_EQ(count, 6);  // (0, 0) matched within 0.05; the other three corners added
  std::vector<Coord> v = Pts(h, count);
  EXPECT_COORD(v[3], (Coord{4, 0}));
  EXPECT_COORD(v[4], (Coord{4, 2}));
  EXPECT_COORD(v[5], (Coord{0, 2}));
  DisposeHdl(h);
}

TEST_F(ElemRefPointsTest, HotspotsAreOrderedAroundTheBox) {
  const Box box{0, 0, 4, 2};
  // Bottom: four points, of which the two ends stay; the corners snap to the box.
  const Coord pts[] = {{2, 0}, {4, 0.02}, {1, 0}, {0.01, 0}, {4, 2}, {0.03, 1.98}, {1.5, 1.5}};
  tb::Handle h = NewHdl(sizeof pts);
  std::memcpy(*h, pts, sizeof pts);
  int32_t count = 7, capacity = 7;
  int32_t boundary = -1;
  EXPECT_TRUE(OrderBoxHotspots(&box, &count, &boundary, &capacity, h, false));
  EXPECT_EQ(boundary, 4);
  std::vector<Coord> v = Pts(h, count);
  ASSERT_EQ(count, 9);
  const Coord expect[9] = {{0, 0}, {4, 0}, {4, 2}, {0, 2},  // the ring
                           {1.5, 1.5},                        // off the edges, kept
                           {4, 1}, {2, 2}, {0, 1},            // midpoints of two-point edges
                           {2, 1}};                           // the box centre
  for (int i = 0; i < 9; ++i) EXPECT_COORD(v[static_cast<size_t>(i)], expect[i]);
  DisposeHdl(h);
}

TEST_F(ElemRefPointsTest, FewBoundaryHotspotsGetASmallFrame) {
  const Box box{0, 0, 4, 2};
  tb::Handle h = NewHdl(16);
  const Coord p{1, 0};
  std::memcpy(*h, &p, sizeof p);
  int32_t count = 1, capacity = 1, boundary = -1;
  EXPECT_FALSE(OrderBoxHotspots(&box, &count, &boundary, &capacity, h, true));
  EXPECT_EQ(boundary, 1);
  ASSERT_EQ(count, 6);
  std::vector<Coord> v = Pts(h, count);
  EXPECT_COORD(v[0], p);
  EXPECT_COORD(v[1], (Coord{0.95, -0.05}));
  EXPECT_COORD(v[3], (Coord{1.05, 0.05}));
  EXPECT_COORD(v[5], (Coord{2, 1}));
  DisposeHdl(h);

  Coord two[2] = {{0, 0}, {0, 3}}, frame[4];
  SmallPointFrame(2, two, frame);  // one above the other: framed sideways
  EXPECT_COORD(frame[0], (Coord{-0.05, 0}));
  EXPECT_COORD(frame[2], (Coord{0.05, 3}));
  Coord flat[2] = {{0, 0}, {3, 0.5}};
  SmallPointFrame(2, flat, frame);
  EXPECT_COORD(frame[0], (Coord{0, -0.05}));
  EXPECT_COORD(frame[3], (Coord{3, 0.45}));
}

TEST_F(ElemRefPointsTest, BoxCornersAndCentreInTheirOrder) {
  const Box box{1, 2, 3, 6};
  Coord out[5];
  BoxCornersAndCenter(&box, out);
  EXPECT_COORD(out[1], (Coord{1, 6}));
  EXPECT_COORD(out[3], (Coord{3, 2}));
  EXPECT_COORD(out[4], (Coord{2, 4}));
}

// ---------------------------------------------------------------------------------------------
// Pictures, angle dimensions, section markers

TEST_F(ElemRefPointsTest, PictureCornersMirrorAndTurnAboutTheAnchor) {
  PictObj p{};
  p.anchor = {1, 1};
  p.corner = {3, 2};
  p.angle = kHalfPi;
  Coord c[4];
  GetPictObjCorners(&p, c);
  EXPECT_COORD(c[0], (Coord{1, 1}));
  EXPECT_COORD(c[1], (Coord{1, 3}));
  EXPECT_COORD(c[2], (Coord{0, 3}));
  EXPECT_COORD(c[3], (Coord{0, 1}));
  p.mirror = 1;
  p.angle = 0;
  GetPictObjCorners(&p, c);
  EXPECT_COORD(c[1], (Coord{-1, 1}));
  EXPECT_COORD(c[2], (Coord{-1, 2}));
  EXPECT_COORD(c[3], (Coord{1, 2}));
  Coord out;
  EXPECT_COORD(CalcPictObjCorner(&p, 9, &out), (Coord{1, 1}));
  int32_t ind = AddRecord(kPictObjType, 1);
  *Rec<PictObj>(kPictObjType, ind) = p;
  EXPECT_COORD(GetPictObjCorner(ind, 2, &out), (Coord{-1, 2}));
}

TEST_F(ElemRefPointsTest, AngleDimensionLegsFollowTheMeasuredAngle) {
  AngDim a{};
  a.vertex = {0, 0};
  a.leg1End = {1, 0};
  a.leg2End = {0, 1};
  a.leg1A = a.leg1B = {5, 5};  // the points that define the legs do not count
  a.leg2A = a.leg2B = {-5, 5};
  Coord l1, l2;
  a.belowPi = 1;  // the quarter turn counter-clockwise from leg 1 to leg 2
  GetAngDimLegs(&a, &l1, &l2);
  EXPECT_COORD(l1, (Coord{1, 0}));
  EXPECT_COORD(l2, (Coord{0, 1}));
  a.belowPi = 0;  // the reflex angle: counter-clockwise from leg 2 round to leg 1
  GetAngDimLegs(&a, &l1, &l2);
  EXPECT_COORD(l1, (Coord{0, 1}));
  EXPECT_COORD(l2, (Coord{1, 0}));
}

TEST_F(ElemRefPointsTest, SectionMarkerDepthLine) {
  CutPlane cp{};
  cp.pointCount = 3;
  cp.pts[0] = {0, 0};
  cp.pts[1] = {4, 0};
  cp.pts[2] = {6, 1};
  cp.depth = 2;
  ef::Write<uint8_t>(&cp, ef::kCutPlaneSide, 1);  // depth on the left of the first segment
  Coord b, e;
  CalcCutPlaneDepthLine(&cp, &b, &e);
  EXPECT_COORD(b, (Coord{0, 2}));
  EXPECT_COORD(e, (Coord{6, 2}));
  ef::Write<uint8_t>(&cp, ef::kCutPlaneSide, 0);
  CalcCutPlaneDepthLine(&cp, &b, &e);
  EXPECT_COORD(b, (Coord{0, -2}));
  EXPECT_COORD(e, (Coord{6, -2}));
}

TEST_F(ElemRefPointsTest, SectionMarkerDepthIsKeptClearOfItsPoints) {
  CutPlane cp{};
  cp.pointCount = 2;
  cp.pts[1] = {5, 0};
  NormCutPlaneDepth(&cp);
  EXPECT_NEAR(cp.depth, 0.1, kTol);
  // Points on both sides; side 1 puts positive distances on the left.
  cp.pointCount = 4;
  cp.pts[2] = {6, 0.5};
  cp.pts[3] = {7, -0.7};
  ef::Write<uint8_t>(&cp, ef::kCutPlaneSide, 1);
  cp.depth = 0.2;
  NormCutPlaneDepth(&cp);
  EXPECT_NEAR(cp.depth, 0.6, kTol);
  EXPECT_EQ(ef::Read<uint8_t>(&cp, ef::kCutPlaneSide), 1);
  cp.depth = -0.2;  // on the other side: lowered below the lowest point, then flipped over
  NormCutPlaneDepth(&cp);
  EXPECT_NEAR(cp.depth, 0.8, kTol);
  EXPECT_EQ(ef::Read<uint8_t>(&cp, ef::kCutPlaneSide), 0);
  cp.pointCount = 300;  // a damaged count reads no further than the ten points
  NormCutPlaneDepth(&cp);
}

// ---------------------------------------------------------------------------------------------
// Cameras

TEST_F(ElemRefPointsTest, CameraSymbolPoints) {
  ScreenMapping().scaleH = 0.01;
  Camera cam{};
  cam.pos = {1, 1, 0};
  cam.target = {1, 5, 0};
  ef::Write<double>(&cam, ef::kCameraSymbolAngle, 90.0);
  ef::Write<double>(&cam, ef::kCameraLineAngle, 0.0);
  ef::Write<double>(&cam, ef::kCameraLineLength1, 2.0);
  ef::Write<double>(&cam, ef::kCameraLineLength2, 4.0);
  Coord out, b, e;
  EXPECT_COORD(CalcCamDirCoord(&out, &cam), (Coord{1, 5}));
  EXPECT_COORD(CalcCamAngleCoord(&out, &cam), (Coord{1, 5.4}));
  cam.kind = 10;
  EXPECT_COORD(CalcCamDirCoord(&out, &cam), (Coord{1, 1.3}));
  EXPECT_COORD(CalcCamAngleCoord(&out, &cam), (Coord{1, 1.4}));
  CalcCamLineEnds(&cam, &b, &e, true);
  EXPECT_COORD(b, (Coord{-1, 1}));
  EXPECT_COORD(e, (Coord{5, 1}));
  CamAnim().camLinePercent = 50;
  CalcCamLineEnds(&cam, &b, &e, false);
  EXPECT_COORD(b, (Coord{0, 1}));
  EXPECT_COORD(e, (Coord{3, 1}));
}

TEST_F(ElemRefPointsTest, CameraChainsOfTheCurrentSet) {
  std::vector<int32_t> cams;
  int32_t set = AddCamSet(0, {1, 0, 2}, &cams);
  EXPECT_EQ(CountCamChain(cams[0]), 1);
  EXPECT_EQ(CountCamChain(cams[2]), 3);
  EXPECT_EQ(CountCamChain(0), 0);
  EXPECT_EQ(GetNthCamInSet(2), cams[1]);
  EXPECT_EQ(GetNthCamInSet(4), 0);
  EXPECT_EQ(GetNthCamInSet(0), 0);
  EXPECT_EQ(SumCamExtraFrames(2), 1);
  EXPECT_EQ(SumCamExtraFrames(1000), 3);
  EXPECT_EQ(SumCamExtraFrames(0), 0);
  EXPECT_EQ(GetSetLastCamLink(), 3);

  // Damaged links that run in a circle end after one pass.
  Rec<Camera>(kCameraType, cams[2])->nextCam = cams[0];
  Rec<Camera>(kCameraType, cams[0])->prevCam = cams[2];
  EXPECT_EQ(GetNthCamInSet(5), 0);
  EXPECT_LE(CountCamChain(cams[0]), 4);
  EXPECT_EQ(GetSetLastCamLink(), 0);

  SetCurCamSet(set + 1);  // no such set
  EXPECT_EQ(GetNthCamInSet(1), 0);
  EXPECT_EQ(SumCamExtraFrames(3), 0);
  EXPECT_EQ(GetCamOfFrame(1), 0);
}

TEST_F(ElemRefPointsTest, CamerasInTheRangeOfTheSet) {
  std::vector<int32_t> cams;
  int32_t set = AddCamSet(0, {0, 0, 0, 0}, &cams);
  EXPECT_FALSE(IsCamInRange(cams[1]));  // range-only flag off
  CamAnim().rangeOnly = 1;
  EXPECT_TRUE(IsCamInRange(cams[0]));  // no limits
  ef::Write<int32_t>(GetCamSetRec(set), ef::kCamSetFirstLimit, 2);
  ef::Write<int32_t>(GetCamSetRec(set), ef::kCamSetLastLimit, 3);
  EXPECT_FALSE(IsCamInRange(cams[0]));
  EXPECT_TRUE(IsCamInRange(cams[1]));
  EXPECT_TRUE(IsCamInRange(cams[2]));
  EXPECT_FALSE(IsCamInRange(cams[3]));
  CamAnim().rangeOnly = 0;
  Rec<CamSet>(kCamSetType, set)->kind = 11;
  EXPECT_TRUE(IsCamInRange(cams[3]));
  SetCurCamSet(0);
  EXPECT_FALSE(IsCamInRange(cams[1]));
}

TEST_F(ElemRefPointsTest, AnimationFramesMapToPathEntries) {
  std::vector<int32_t> cams;
  AddCamSet(0, {1, 0, 2}, &cams);
  CamAnim().inBetween = 3;
  // A: frames 1-2 -> 1; gap 3-4 -> 2-3; B: 5 -> 4; gap 6-7 -> 5-6; C: 8-10 -> 7; open path ends.
  const int32_t expect[] = {0, 1, 1, 2, 3, 4, 5, 6, 7, 7, 7, -1};
  for (int32_t f = 0; f <= 11; ++f) EXPECT_EQ(GetCamOfFrame(f), expect[f]) << f;
  CamAnim().pathClosed = 1;
  EXPECT_EQ(GetCamOfFrame(11), 8);
  EXPECT_EQ(GetCamOfFrame(12), 9);
  EXPECT_EQ(GetCamOfFrame(13), -1);
}

TEST_F(ElemRefPointsTest, AnimationFrameRange) {
  std::vector<int32_t> cams;
  int32_t set = AddCamSet(0, {1, 0, 2}, &cams);
  CamAnim().inBetween = 3;
  int32_t first, last, total, setFirst, setLast, lastCam;
  GetAnimFrameRange(&first, &last, &total, &setFirst, &setLast, &lastCam);
  EXPECT_EQ(first, 0);  // no path computed
  EXPECT_EQ(last, 0);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(setFirst, 1);
  EXPECT_EQ(setLast, 3);
  EXPECT_EQ(lastCam, 3);

  CamAnim().pathFrames = NewHdlClear(10 * 80);
  GetAnimFrameRange(&first, &last, &total, &setFirst, &setLast, &lastCam);
  EXPECT_EQ(total, 13);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 13);
  ef::Write<int32_t>(GetCamSetRec(set), ef::kCamSetFirstLimit, 2);
  ef::Write<int32_t>(GetCamSetRec(set), ef::kCamSetLastLimit, 3);
  GetAnimFrameRange(&first, &last, &total, &setFirst, &setLast, &lastCam);
  EXPECT_EQ(first, 1 + 3 * 1 + 1);
  EXPECT_EQ(last, 3 + 3 * 2 + 1);
  EXPECT_EQ(setFirst, 2);
  EXPECT_EQ(setLast, 3);
  DisposeHdl(CamAnim().pathFrames);
  CamAnim().pathFrames = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reference points of selection entries

TEST_F(ElemRefPointsTest, SymbolHotspotsByNumberAfterTheBoxPoints) {
  int32_t s = AddRecord(kSymbType, 1);
  Rec<Symb>(kSymbType, s)->libInd = 1;
  Rec<Symb>(kSymbType, s)->sizeX = 1.0;
  Rec<Symb>(kSymbType, s)->sizeY = 1.0;
  LibPartSymbolEntry part;
  part.symbol = SymbolBuilder(Box{0, 0, 4, 2}).AddHotspot({6, 6}).AddHotspot({7, 7}).Bytes();
  SetLibPartSymbol(1, part);
  Coord out{0, 0};
  SelItem item{10, 0, 1, s};  // part 1: the first hotspot after the five box hotspots
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{6, 6}));
  EXPECT_EQ(SnapRefResolved(), 1);
  item.part = -2;  // a box hotspot: (xMin, yMax)
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{0, 2}));
  item.part = 40;  // none such: the first
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{0, 0}));

  int32_t lamp = AddRecord(kLightType, 1);  // no part: its placement point stands for its hotspots
  Rec<Symb>(kLightType, lamp)->pos = Coord{3, 4};
  out = {0, 42};
  item = {39, 0, 1, lamp};
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{3, 4}));
}

// The element geometry reaches the library parts and the wall outlines only through the core's
// hooks: the core alone sees no part box and no hotspot (the reference point stays unresolved and
// a wall corner as it was), the program's hooks see the library's.
TEST_F(ElemRefPointsTest, TheCoreAloneSeesNoLibraryPartsThroughItsHooks) {
  int32_t s = AddRecord(kSymbType, 1);
  Rec<Symb>(kSymbType, s)->libInd = 2;
  Rec<Symb>(kSymbType, s)->sizeX = 1.0;
  Rec<Symb>(kSymbType, s)->sizeY = 1.0;
  LibPartGeom g{};
  g.hasBox = true;
  g.box = {0, 0, 2, 2};
  SetLibPartGeom(2, g);
  LibPartSymbolEntry part;
  part.symbol = SymbolBuilder(Box{0, 0, 2, 2}).AddHotspot({6, 6}).Bytes();
  SetLibPartSymbol(2, part);
  int32_t w = AddRecord(kWallType, 1);

  ResetCoreHooks();
  Coord c[4];
  EXPECT_FALSE(CalcVisObjCorners(s, nullptr, 3, c));
  Coord out{0, 0};
  SelItem item{10, 0, 1, s};
  GetElemRefCoord(&out, &item);
  EXPECT_EQ(out.x, 1100000000.0);  // no hotspot: unresolved
  out = {8, 9};
  item = {3, 0, 1, w};
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{8, 9}));
  double depth = 5.0, sizes[2] = {5.0, 5.0};
  GetCoreHooks().libPartHdrValue(2, nullptr, &depth);
  GetCoreHooks().libPartSizes(2, nullptr, &sizes[0], &sizes[1], nullptr, nullptr);
  EXPECT_EQ(depth, 0.0);
  EXPECT_EQ(sizes[0], 0.0);
  EXPECT_EQ(sizes[1], 0.0);

  InstallCoreHooks();
  // The parts' boxes as the library answers them through the installed hooks.
  SetLibPartGeom(2, g);
  EXPECT_TRUE(CalcVisObjCorners(s, nullptr, 3, c));
  EXPECT_COORD(c[2], (Coord{2, 2}));
  item = {10, 0, 1, s};
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{6, 6}));
}

TEST_F(ElemRefPointsTest, OpeningReferencePoints) {
  int32_t w = AddWallAt({0, 0}, {10, 0}, 0, 0.4, 0.0);
  int32_t d = AddRecord(kDoorType, 1);
  Wind* door = Rec<Wind>(kDoorType, d);
  door->ownerLink = -w;
  door->pos = 5;
  door->width = 2;
  Coord out;
  SelItem item{8, 0, 2, d};
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{6, 0.4}));
  item.part = 5;
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{5, 0}));  // midpoint of corners 0 and 1
  // Without a reveal outline the reveal numbers name corners.
  const Coord plain[6] = {{4, 0}, {4, 0}, {4, 0.4}, {6, 0.4}, {6, 0.4}, {6, 0}};
  for (int16_t sub = 21; sub <= 26; ++sub) {
    item.part = sub;
    GetElemRefCoord(&out, &item);
    EXPECT_COORD(out, plain[sub - 21]);
  }
  // With the reveal from the first face the outline does not begin at corner 0.
  door->revealDepth = 0.1;
  door->jambStep = 0.05;
  ef::Write<uint8_t>(door, ef::kOpeningReveal, 1);
  const Coord notched[6] = {{4.05, 0}, {4.05, 0.1}, {4, 0.1}, {5.95, 0}, {5.95, 0.1}, {6, 0.1}};
  for (int16_t sub = 21; sub <= 26; ++sub) {
    item.part = sub;
    GetElemRefCoord(&out, &item);
    EXPECT_COORD(out, notched[sub - 21]);
  }
  ef::Write<uint8_t>(door, ef::kOpeningRevealSide, 1);
  item.part = 21;
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{4, 0.3}));  // begins at corner 0: one further

  // Numbers past the corners reach the window dimension of the opening.
  int32_t wd = AddRecord(kWinDimType, 1);
  Rec<WinDim>(kWinDimType, wd)->opening = d;
  ef::Write<double>(GetWinDimRec(wd), ef::kWinDimDist2, 3.0);
  door->winDim = wd;
  item.part = 7;
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{5, -0.3}));
}

TEST_F(ElemRefPointsTest, ColumnAndWallPointsAndUnresolvedKinds) {
  int32_t c = AddRecord(kColuType, 1);
  Rec<Colu>(kColuType, c)->centre = {3, 4};
  Coord out{0, 0};
  SelItem item{52, 0, 0, c};
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{3, 4}));

  int32_t w = AddWallAt({0, 0}, {10, 0}, 0, 0.4, 0.0);
  Rec<Wall>(kWallType, w)->skinOrder = 1;
  Rec<Wall>(kWallType, w)->polyCorners[1] = {10, 0.5};  // stale: the outline is computed again
  item = {3, 0, 2, w};
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{10, 0}));

  SnapRefResolved() = 0;
  out = {8, 8};
  item = {25, 0, 1, 1};  // a line: no reference point here
  GetElemRefCoord(&out, &item);
  EXPECT_COORD(out, (Coord{8, 8}));
  EXPECT_EQ(SnapRefResolved(), 0);
}

}  // namespace

}  // namespace elem_ref_points_test
