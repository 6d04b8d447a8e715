// The camera tool and the camera path routines: cameras put into path, network and orbit sets through
// the event loop's nested point input, the chain and its count, the path tangents, the links of a
// network set and their limit, and chain walks over damaged chains.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/stories.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "plandraw/camera_draw.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"
#include "support/undo_fixture.h"
#include "tools/camera_edit.h"
#include "tools/camera_tool.h"
#include "tools/point_script.h"
#include "tools/select_click.h"
#include "tools/tool_dispatch.h"
#include "windows/view_camera_values.h"
#include "windows/window_updates.h"

namespace camera_tool_test {

namespace ef = elemfields;

namespace {

using pointscript::Give;

class CameraToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(26);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetToolDispatch();
    ResetView3D();
    ResetCamAnim();
    CamPathTension() = 100;
    SetUnIdCounter(500);
  }
  void TearDown() override {
    PlanStoryInfo().curCamSet = 0;
    ClearSelList();
    SetCurWin(nullptr);
    DisposeDispLists();
    window_.Close();
    ResetToolDispatch();
    ResetCamAnim();
    UndoFixture::TearDown();
  }

  // A camera set of the kind, made current.
  static int32_t MakeSet(int16_t kind) {
    const int32_t s = AddRecord(kCamSetType, 1);
    CamSet* set = reinterpret_cast<CamSet*>(GetCamSetRec(s));
    set->kind = kind;
    PlanStoryInfo().curCamSet = static_cast<int16_t>(s);
    return s;
  }
  static const Camera& Cam(int32_t i) { return *reinterpret_cast<const Camera*>(GetCameraRec(i)); }
  static const CamSet& Set(int32_t i) { return *reinterpret_cast<const CamSet*>(GetCamSetRec(i)); }
  // The live cameras (a camera whose neighbour is placed is renewed: a copy in a new slot).
  static int32_t Cameras() {
    int32_t n = 0;
    for (int32_t i = 1; i <= GetElemCount(kCameraType, nullptr, false); ++i) n += GetCameraRec(i)->state > 0 ? 1 : 0;
    return n;
  }
  // The index of the n-th camera (from 1) along the set's chain, 0 when the chain is shorter.
  static int32_t Nth(int32_t set, int32_t n) {
    int32_t c = Set(set).firstCam;
    for (int32_t k = 1; k < n && c > 0; ++k) c = Cam(c).nextCam;
    return c;
  }
  static double Len1(const Camera& c) { return ef::Read<double>(&c, ef::kCameraLineLength1); }
  static double Len2(const Camera& c) { return ef::Read<double>(&c, ef::kCameraLineLength2); }
  static double Angle(const Camera& c) { return ef::Read<double>(&c, ef::kCameraLineAngle); }

  // A camera chain of the set by hand at the points (unique ids 1001, 1002 ...).
  static std::vector<int32_t> MakeChain(int32_t set, int16_t kind, const std::vector<Coord>& pts) {
    std::vector<int32_t> ind;
    for (size_t i = 0; i < pts.size(); ++i) {
      const int32_t c = AddRecord(kCameraType, 1, 1001 + static_cast<int32_t>(i));
      Camera* r = reinterpret_cast<Camera*>(GetCameraRec(c));
      r->pos = Coord3D{pts[i].x, pts[i].y, 1.7};
      r->target = Coord3D{pts[i].x + 1, pts[i].y, 1.7};
      r->kind = kind;
      r->camSet = static_cast<int16_t>(set);
      ind.push_back(c);
    }
    for (size_t i = 0; i < ind.size(); ++i) {
      Camera* r = reinterpret_cast<Camera*>(GetCameraRec(ind[i]));
      r->prevCam = i == 0 ? -static_cast<int32_t>(ind.size()) : ind[i - 1];
      r->nextCam = i + 1 < ind.size() ? ind[i + 1] : 0;
    }
    reinterpret_cast<CamSet*>(GetCamSetRec(set))->firstCam = ind.empty() ? 0 : ind[0];
    return ind;
  }

  // A LINK block of the set with the entries.
  static void PutLinks(int32_t set, const std::vector<CamLinkEntry>& links) {
    const int32_t block = NewLinkMemoInd();
    ASSERT_GT(block, 0);
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(links.size() * sizeof(CamLinkEntry)));
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, links.data(), links.size() * sizeof(CamLinkEntry));
    ASSERT_TRUE(PutLinkMemo(block, 0, static_cast<int32_t>(links.size()), &h));
    if (h != nullptr) tb::DisposeHandle(h);
    reinterpret_cast<CamSet*>(GetCamSetRec(set))->link = block;
  }
  static std::vector<CamLinkEntry> Links(int32_t set) {
    std::vector<CamLinkEntry> out;
    int32_t n = 0;
    tb::Handle h = nullptr;
    if (Set(set).link < 1 || !GetLinkMemo(Set(set).link, nullptr, &n, &h) || h == nullptr) return out;
    out.resize(static_cast<size_t>(n));
    std::memcpy(out.data(), *h, static_cast<size_t>(n) * sizeof(CamLinkEntry));
    tb::DisposeHandle(h);
    return out;
  }

  pointscript::PlanInputWindow window_;
};

TEST_F(CameraToolTest, PathSetCountsItsCamerasInTheFirstOnesPreviousField) {
  const int32_t set = MakeSet(kCamSetPath);
  Give(Coord{100, 0});
  InputCamera(Coord{0, 0});
  ASSERT_EQ(Cameras(), 1);
  EXPECT_EQ(Set(set).firstCam, 1);
  EXPECT_EQ(Cam(1).prevCam, -1);
  EXPECT_EQ(Cam(1).target.x, 100);
  EXPECT_EQ(Cam(1).kind, kCamSetPath);
  EXPECT_EQ(Cam(1).camSet, set);
  EXPECT_EQ(Len1(Cam(1)), 1.0);
  EXPECT_EQ(std::string(CurView3D().camName), "Camera 2");  // the name counts on

  Give(Coord{30, 40});
  InputCamera(Coord{30, 0});
  ASSERT_EQ(Cameras(), 2);
  const int32_t first = Nth(set, 1), second = Nth(set, 2);
  ASSERT_GT(second, 0);
  EXPECT_EQ(Cam(first).prevCam, -2);
  EXPECT_EQ(Cam(first).nextCam, second);
  EXPECT_EQ(Cam(second).prevCam, first);
  EXPECT_EQ(Cam(first).target.x, 100);
  EXPECT_EQ(Cam(second).pos.x, 30);
  EXPECT_EQ(Set(set).lastCam, second);  // the current camera
  for (int32_t c : {first, second}) {
    EXPECT_NEAR(Len1(Cam(c)), 30 * 0.667, 1e-9) << c;
    EXPECT_NEAR(Len2(Cam(c)), 30 * 0.667, 1e-9) << c;
    EXPECT_NEAR(Angle(Cam(c)), 0.0, 1e-12) << c;
  }
  EXPECT_FALSE(CurUndoLog().count == 0);
}

TEST_F(CameraToolTest, ATargetOnTheClicksPixelOrAnOrbitSetWithACameraMakesNothing) {
  MakeSet(kCamSetPath);
  Give(Coord{0.2, 0.2});
  InputCamera(Coord{0, 0});
  EXPECT_EQ(Cameras(), 0);

  const int32_t orbit = MakeSet(kCamSetOrbit);
  MakeChain(orbit, kCamSetOrbit, {{5, 5}});
  InputCamera(Coord{0, 0});
  EXPECT_EQ(Cameras(), 1);

  PlanStoryInfo().curCamSet = 0;  // no current set
  InputCamera(Coord{0, 0});
  EXPECT_EQ(Cameras(), 1);
}

TEST_F(CameraToolTest, OrbitCameraStandsRelativeToTheClickedTarget) {
  MakeSet(kCamSetOrbit);
  View3DSettings& v = CurView3D();
  v.projKind = 11;
  v.lowElev = 30;
  v.highElev = 60;
  v.orbitRadius = 10;
  InputCamera(Coord{7, 8});
  ASSERT_EQ(Cameras(), 1);
  EXPECT_EQ(Cam(1).target.x, 7);
  EXPECT_EQ(Cam(1).target.y, 8);
  EXPECT_NEAR(Cam(1).pos.x, 10 * std::cos(30 * kPi / 180), 1e-9);
  EXPECT_NEAR(Cam(1).pos.y, 0, 1e-12);
  EXPECT_NEAR(Cam(1).pos.z, 10 * std::sin(30 * kPi / 180), 1e-9);

  // The range straddling 0: the first position lies at elevation 0.
  View3DSettings w = v;
  w.lowElev = -10;
  Coord pos{};
  CalcOrbitFirstPos(&w, &pos);
  EXPECT_EQ(pos.x, 10);
  EXPECT_EQ(w.camHeight, 0);
}

TEST_F(CameraToolTest, ClosedPathGivesTheFirstCameraTheLastAsItsPrevious) {
  const int32_t set = MakeSet(kCamSetPath);
  const std::vector<int32_t> c = MakeChain(set, kCamSetPath, {{0, 0}, {10, 0}, {10, 10}, {-5, 10}});
  CamAnim().pathClosed = 1;
  UpdCamSetPath(c[0]);
  Camera expect = Cam(c[0]);
  CalcCamPathDir(&expect, Coord{-5, 10}, Coord{0, 0}, Coord{10, 0});
  EXPECT_NEAR(Angle(Cam(c[0])), Angle(expect), 1e-12);
  EXPECT_NEAR(Len1(Cam(c[0])), std::hypot(5.0, 10.0), 1e-9);  // tension 100: the distance to the last camera
  // Open: the previous point mirrors the camera after next, so the lengths differ.
  CamAnim().pathClosed = 0;
  UpdCamSetPath(c[0]);
  Camera open = Cam(c[0]);
  CalcCamPathDir(&expect, Coord{0, 10}, Coord{0, 0}, Coord{10, 0});
  EXPECT_NEAR(Angle(open), Angle(expect), 1e-12);
  EXPECT_NEAR(Len1(open), 10.0, 1e-9);
  // Tension 0 counts as 100.
  CamPathTension() = 0;
  UpdCamSetPath(c[0]);
  EXPECT_NEAR(Len2(Cam(c[1])), 10.0, 1e-9);
  CamPathTension() = 50;
  UpdCamSetPath(c[0]);
  EXPECT_NEAR(Len2(Cam(c[1])), 5.0, 1e-9);
}

TEST_F(CameraToolTest, PathDirectionTable) {
  struct Case {
    Coord a, b, c;
    double angle, len1, len2;
  } cases[] = {
      {{0, 0}, {1, 0}, {2, 0}, 0.0, 1.0, 1.0},               // straight on: along the line
      {{2, 0}, {1, 0}, {0, 0}, kPi, 1.0, 1.0},               // backwards
      {{0, 0}, {0, 0}, {0, 0}, 0.0, 0.0, 0.0},               // all in one point
      {{0, 0}, {1, 1}, {2, 0}, 0.0, std::sqrt(2.0), std::sqrt(2.0)},  // a peak: level tangent
  };
  for (const Case& k : cases) {
    Camera rec{};
    CalcCamPathDir(&rec, k.a, k.b, k.c);
    EXPECT_NEAR(Angle(rec), k.angle, 1e-9) << k.b.x << "," << k.b.y;
    EXPECT_NEAR(Len1(rec), k.len1, 1e-9);
    EXPECT_NEAR(Len2(rec), k.len2, 1e-9);
  }
}

TEST_F(CameraToolTest, NetworkDragFromACameraToEmptyGroundMakesACameraAndALink) {
  const int32_t set = MakeSet(kCamSetNetwork);
  MakeChain(set, kCamSetNetwork, {{0, 0}});
  Give(Coord{50, 0});
  InputCamera(Coord{0, 0});
  ASSERT_EQ(Cameras(), 2);
  const Camera& made = Cam(Nth(set, 2));
  EXPECT_EQ(made.pos.x, 50);
  EXPECT_EQ(made.target.x, 51);  // looking along +x
  EXPECT_EQ(made.target.y, 0);
  EXPECT_EQ(Cam(Nth(set, 1)).prevCam, -2);
  std::vector<CamLinkEntry> links = Links(set);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].camA, 1001);
  EXPECT_EQ(links[0].camB, made.head.unId);
  EXPECT_EQ(links[0].mid.x, 25);

  // To another camera: only a link.
  const int32_t before = Cameras();
  Give(Coord{0, 0});
  InputCamera(Coord{50, 0});
  EXPECT_EQ(Cameras(), before);
  links = Links(set);
  EXPECT_EQ(links.size(), 1u);  // the same pair again: refused
}

TEST_F(CameraToolTest, AClickBesideTheNetworkCamerasLooksAlongX) {
  const int32_t set = MakeSet(kCamSetNetwork);
  MakeChain(set, kCamSetNetwork, {{0, 0}, {20, 0}});
  InputCamera(Coord{40, 40});
  ASSERT_EQ(Cameras(), 3);
  const int32_t made = Nth(set, 3);
  ASSERT_GT(made, 0);
  EXPECT_EQ(Cam(made).pos.x, 40);
  EXPECT_EQ(Cam(made).target.x, 41);
  EXPECT_EQ(Cam(Nth(set, 1)).prevCam, -3);
  EXPECT_EQ(Cam(Nth(set, 2)).pos.x, 20);
  EXPECT_EQ(Cam(made).nextCam, 0);
}

TEST_F(CameraToolTest, A127thLinkIsTheLastOfACamera) {
  const int32_t set = MakeSet(kCamSetNetwork);
  MakeChain(set, kCamSetNetwork, {{0, 0}, {20, 0}});
  std::vector<CamLinkEntry> links(kMaxCamLinks);
  for (int32_t i = 0; i < kMaxCamLinks; ++i) links[static_cast<size_t>(i)] = CamLinkEntry{1, 1, 0, 1001, 5000 + i, Coord{1.0 * i, 1}};
  PutLinks(set, links);
  InputCamera(Coord{0, 0});  // no second point asked: a click beside the cameras
  EXPECT_EQ(Links(set).size(), static_cast<size_t>(kMaxCamLinks));
  ASSERT_EQ(Cameras(), 3);
  EXPECT_EQ(Cam(Nth(set, 3)).pos.x, 0);
}

TEST_F(CameraToolTest, LinkPickNeedsTheMidpointWithinATenThousandth) {
  MakeSet(kCamSetPath);  // a second set: links are picked only with more than one set
  const int32_t set = MakeSet(kCamSetNetwork);
  MakeChain(set, kCamSetNetwork, {{0, 0}, {20, 0}});
  PutLinks(set, {CamLinkEntry{0, 0, 0, 0, 0, Coord{10, 0}},  // a free entry is never picked
                 CamLinkEntry{1, 1, 0, 1001, 1002, Coord{10, 0}}});
  EXPECT_FALSE(PickCamLink(Coord{10.0002, 0}));
  EXPECT_EQ(SelListCount(), 0);
  SetToolCode(26);
  EXPECT_TRUE(PickCamLink(Coord{10.00005, 0}));
  SelItem last{};
  ASSERT_TRUE(GetSelItem(GetLastSelInd(), &last));
  EXPECT_EQ(last.kind, kSelKindCamSet);
  EXPECT_EQ(last.part, 2);
  EXPECT_TRUE(PickCamLink(Coord{10, 0}));  // already the last entry
}

TEST_F(CameraToolTest, ChainWalksEndOnDamagedChains) {
  const int32_t set = MakeSet(kCamSetPath);
  const std::vector<int32_t> c = MakeChain(set, kCamSetPath, {{0, 0}, {10, 0}, {20, 0}});
  reinterpret_cast<Camera*>(GetCameraRec(c[2]))->nextCam = c[0];  // a loop
  EXPECT_EQ(FindCamByUnId(c[0], 4242), -1);
  EXPECT_EQ(FindCamByUnId(c[0], 1003), c[2]);
  EXPECT_GT(GetLastCamOfSet(), 0);
  int32_t at = 0;
  EXPECT_EQ(FindCamAtPos(c[0], Coord{10.00005, 0}, &at), 1002);
  EXPECT_EQ(at, c[1]);
  EXPECT_EQ(FindCamAtPos(c[0], Coord{10.0002, 0}, nullptr), 0);
  reinterpret_cast<Camera*>(GetCameraRec(c[1]))->nextCam = 9999;  // out of the table
  EXPECT_EQ(FindCamByUnId(c[0], 1003), -1);
  UpdCamSetPath(c[0]);  // ends
  tb::ResetSysBeepCount();
  UpdCamSetPath(0);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
}

TEST_F(CameraToolTest, OrbitPositionsAndSnapsSurviveZeroSteps) {
  Camera cam{};
  cam.kind = kCamSetOrbit;
  cam.target = Coord3D{1, 2, 0};
  ef::Write<double>(&cam, ef::kCameraLowElev, 0.0);
  ef::Write<double>(&cam, ef::kCameraHighElev, 90.0);
  ef::Write<double>(&cam, ef::kCameraOrbitRadius, 10.0);
  ef::Write<int16_t>(&cam, ef::kCameraTurnSteps, 4);
  ef::Write<int16_t>(&cam, ef::kCameraElevSteps, 2);
  Coord p{};
  CalcOrbitCamPos(cam, 3, &p);
  EXPECT_NEAR(p.x, 11, 1e-9);
  EXPECT_NEAR(p.y, 2, 1e-9);
  CalcOrbitCamPos(cam, 4, &p);  // the next column: a quarter turn
  EXPECT_NEAR(p.x, 1, 1e-9);
  EXPECT_NEAR(p.y, 12, 1e-9);
  EXPECT_EQ(SnapOrbitCamPos(&cam, 1, 12.2), 4);
  EXPECT_NEAR(cam.pos.y, 10, 1e-9);
  ef::Write<int16_t>(&cam, ef::kCameraTurnSteps, 0);
  ef::Write<int16_t>(&cam, ef::kCameraElevSteps, 0);
  CalcOrbitCamPos(cam, 7, &p);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  SnapOrbitCamPos(&cam, 5, 5);
  EXPECT_TRUE(std::isfinite(cam.pos.x) && std::isfinite(cam.pos.z));
}

// The camera tool leaves the handles of a path camera (sub-index below 3) alone while the path is
// not shown; the other points, a shown path and the other set kinds are edited.
TEST_F(CameraToolTest, PathHandlesAreIgnoredWhileThePathIsNotShown) {
  const int32_t path = MakeSet(kCamSetPath);
  const std::vector<int32_t> cams = MakeChain(path, kCamSetPath, {{0, 0}, {4, 0}});
  const uint8_t savedMode = CamPathDisplayMode();
  const struct {
    uint8_t mode;
    int16_t setKind, sub;
    bool ignored;
  } cases[] = {{0, kCamSetPath, 0, true},     {0, kCamSetPath, 1, true},     {0, kCamSetPath, 2, true},
               {0, kCamSetPath, 3, false},    {0, kCamSetPath, 4, false},    {2, kCamSetPath, 1, false},
               {1, kCamSetPath, 1, false},    {0, kCamSetNetwork, 1, false}, {0, kCamSetOrbit, 2, false}};
  for (const auto& c : cases) {
    CamPathDisplayMode() = c.mode;
    reinterpret_cast<CamSet*>(GetCamSetRec(path))->kind = c.setKind;
    EXPECT_EQ(CameraHitIgnored(SelItem{38, 0, c.sub, cams[0]}), c.ignored) << int(c.mode) << " " << c.setKind << " " << c.sub;
  }
  // With no current set nothing is held back.
  CamPathDisplayMode() = 0;
  reinterpret_cast<CamSet*>(GetCamSetRec(path))->kind = kCamSetPath;
  PlanStoryInfo().curCamSet = 0;
  EXPECT_FALSE(CameraHitIgnored(SelItem{38, 0, 1, cams[0]}));
  CamPathDisplayMode() = savedMode;
}

// The camera tool on a network camera's body dropped on another camera of the set: the two change
// places in the chain (each renewed, their contents exchanged but for the links).
TEST_F(CameraToolTest, NetworkCameraDroppedOnAnotherChangesPlacesWithIt) {
  const int32_t set = MakeSet(kCamSetNetwork);
  const std::vector<int32_t> cams = MakeChain(set, kCamSetNetwork, {{0, 0}, {20, 0}, {40, 0}});
  reinterpret_cast<CamSet*>(GetCamSetRec(set))->lastCam = cams[0];
  Give(Coord{20, 0});
  EditCamera(cams[0], 4);
  ASSERT_EQ(Cameras(), 3);
  EXPECT_EQ(Cam(Nth(set, 1)).pos.x, 20);
  EXPECT_EQ(Cam(Nth(set, 2)).pos.x, 0);
  EXPECT_EQ(Cam(Nth(set, 3)).pos.x, 40);
  EXPECT_EQ(Cam(Nth(set, 1)).head.unId, 1002);  // the cameras took their ids along
  EXPECT_EQ(Cam(Nth(set, 2)).head.unId, 1001);
  EXPECT_EQ(Cam(Nth(set, 1)).prevCam, -3);       // the chain's count stays with its first camera
}

// The middle point of a network link dragged: only that entry changes, and the set's links are
// written into a new LINK block (the old one stays for undo).
TEST_F(CameraToolTest, ALinksMiddlePointChangesOnlyThatEntryInANewBlock) {
  const int32_t set = MakeSet(kCamSetNetwork);
  MakeChain(set, kCamSetNetwork, {{0, 0}, {20, 0}, {0, 20}});
  PutLinks(set, {CamLinkEntry{1, 1, 0, 1001, 1002, Coord{10, 0}}, CamLinkEntry{1, 1, 0, 1001, 1003, Coord{0, 10}}});
  const int32_t oldBlock = Set(set).link;
  Give(Coord{10, 3});
  MoveCamLinkPoint(set, 0);
  const std::vector<CamLinkEntry> links = Links(set);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].mid.x, 10);
  EXPECT_EQ(links[0].mid.y, 3);
  EXPECT_EQ(links[1].mid.x, 0);
  EXPECT_EQ(links[1].mid.y, 10);
  EXPECT_EQ(links[0].camA, 1001);
  EXPECT_EQ(links[0].camB, 1002);
  EXPECT_NE(Set(set).link, oldBlock);
  // A link number outside the block changes nothing.
  const int32_t block = Set(set).link;
  MoveCamLinkPoint(set, 2);
  MoveCamLinkPoint(set, -1);
  EXPECT_EQ(Set(set).link, block);
}

}  // namespace

}  // namespace camera_tool_test
