// The panorama scene's rules that need no window: the hot links of a link from each end, their
// directions made relative to each node's view, and the size rule of dialog 1245 (the panorama at
// least as high as the viewer's window, its height a size a panorama can have, the window's
// proportion kept); and the set's cameras and links as the run collects them from the plan.
#include "render/animation/vr_pano_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "support/stories_fixture.h"
#include "tools/camera_edit.h"
#include "tools/camera_tool.h"

namespace vr_pano_scene_test {

namespace {

Camera At(double x, double y, double z) {
  Camera c{};
  c.kind = 10;
  c.pos = Coord3D{x, y, z};
  c.target = Coord3D{x + 1, y, z};
  return c;
}

// Two cameras and one link: two entries, one from each end, each aimed from its own viewpoint at
// the link point; per node relative to the node's view direction and brought into -180..180.
TEST(PanoHotLinks, OneLinkGivesAnEntryFromEachEndAimedAtTheLinkPoint) {
  const std::vector<Camera> cams = {At(0, 0, 1.5), At(4, 0, 2.5)};
  const std::vector<PanoCamLink> links = {PanoCamLink{0, 1, Coord{2, 2}}};
  const std::vector<HotLinkEntry> table = MakeHotLinks(cams, links);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].from, 1);
  EXPECT_EQ(table[0].to, 2);
  EXPECT_NEAR(table[0].direction, 45, 1e-9);
  EXPECT_EQ(table[1].from, 2);
  EXPECT_EQ(table[1].to, 1);
  EXPECT_NEAR(table[1].direction, 135, 1e-9);
  EXPECT_FLOAT_EQ(table[1].eye[0], 4);
  EXPECT_FLOAT_EQ(table[1].link[0], 2);
  EXPECT_FLOAT_EQ(table[1].link[1], 2);
  EXPECT_FLOAT_EQ(table[0].height, 2.0f) << "half the sum of both viewpoints' heights";
  struct Case {
    int32_t node;
    double view, relative;
  };
  const Case cases[] = {{1, 0, 45}, {1, 90, -45}, {2, 0, 135}, {2, -90, -135}, {1, -170, -145}};
  for (const Case& c : cases) {
    const std::vector<HotLinkEntry> mine = NodeHotLinks(table, c.node, c.view);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_NEAR(mine[0].direction, c.relative, 1e-9) << c.node << " " << c.view;
  }
  // A link of a camera that is not in the list makes no entry.
  EXPECT_TRUE(MakeHotLinks(cams, {PanoCamLink{0, 2, Coord{1, 1}}}).empty());
  // Entries of one node ordered by their direction.
  const std::vector<Camera> three = {At(0, 0, 0), At(4, 0, 0), At(0, 4, 0)};
  const std::vector<HotLinkEntry> t3 =
      MakeHotLinks(three, {PanoCamLink{0, 1, Coord{2, 0.1}}, PanoCamLink{0, 2, Coord{0.1, 2}}});
  ASSERT_EQ(t3.size(), 4u);
  EXPECT_EQ(t3[0].from, 1);
  EXPECT_EQ(t3[1].from, 1);
  EXPECT_LT(t3[0].direction, t3[1].direction);
}

// The dialog's sizes after a change: the proportion kept when the width changes, the panorama
// raised to the view's height, the view never beyond the panorama.
TEST(PanoDlgSizes, SizesFollowTheChangedItem) {
  struct Case {
    const char* what;
    int16_t item;
    int32_t height, viewWidth, viewHeight;
    double aspect;  // the kept proportion, below 0 unset
    int32_t wantViewWidth, wantViewHeight;
  };
  const Case cases[] = {
      {"width 200 of a 400 x 300 view", 8, 600, 200, 300, 400.0 / 300, 200, 150},
      {"height 150 of a 400 x 300 view", 9, 600, 400, 150, 400.0 / 300, 200, 150},
      {"unset proportion taken as it is", 8, 600, 200, 300, -1, 200, 300},
      {"a view narrower than 80 pixels", 8, 600, 40, 300, 400.0 / 300, 106, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanoDlgSizes s;
    s.height = c.height;
    s.viewWidth = c.viewWidth;
    s.viewHeight = c.viewHeight;
    double aspect = c.aspect;
    FitPanoDlgSizes(&s, c.item, &aspect);
    EXPECT_EQ(s.viewWidth, c.wantViewWidth);
    EXPECT_EQ(s.viewHeight, c.wantViewHeight);
  }
  // A panorama lower than the view is raised until the panorama is at least as high, to a height
  // the size rule makes (a multiple of 4), and the turn's length a multiple of 96.
  PanoDlgSizes s;
  s.height = 200;
  s.viewWidth = 400;
  s.viewHeight = 300;
  double aspect = -1;
  FitPanoDlgSizes(&s, 7, &aspect);
  EXPECT_GE(s.height, 300);
  EXPECT_LE(s.height, 304);
  EXPECT_EQ(s.height % 4, 0);
  EXPECT_EQ(s.length % 96, 0);
  EXPECT_EQ(s.viewHeight, 300);
  EXPECT_EQ(s.heightMin, 300);
  // Where the add-on sets the view's size the view does not bind the panorama: its height only at
  // least 80, the view cut to it.
  PanoDlgSizes free;
  free.height = 100;
  free.viewWidth = 400;
  free.viewHeight = 300;
  free.viewBinds = false;
  aspect = -1;
  FitPanoDlgSizes(&free, 7, &aspect);
  EXPECT_GE(free.height, 80);
  EXPECT_LE(free.height, 104) << "not raised to the view's 300";
  EXPECT_EQ(free.heightMin, 80);
  EXPECT_EQ(free.viewHeight, free.height);
  // The view angle shown first stays within the panorama's angle.
  PanoDlgSizes a;
  a.height = 400;
  a.viewWidth = 300;
  a.viewHeight = 200;
  a.angle = 50;
  a.viewAngle = 65;
  aspect = -1;
  FitPanoDlgSizes(&a, 10, &aspect);
  EXPECT_DOUBLE_EQ(a.viewAngle, 50);
  EXPECT_DOUBLE_EQ(a.viewAngleMax, 50);
  // A view wider than the panorama's turn is cut to it.
  PanoDlgSizes w;
  w.height = 80;
  w.viewWidth = 2000;
  w.viewHeight = 80;
  w.keep = false;
  aspect = -1;
  FitPanoDlgSizes(&w, 8, &aspect);
  EXPECT_EQ(w.viewWidth, w.length);
  EXPECT_LT(w.length, 2000);
}

// A network set of the plan: cameras in a chain, its LINK block of links between them, each end a
// position in the chain (0-based) or kGone, a unique id no camera of the plan has.
constexpr int kGone = -1;

class PanoSetLinks : public StoriesFixture {
 protected:
  static CamSet NetworkSet(int cameras, const std::vector<std::pair<int, int>>& links) {
    const int32_t s = AddElem(kCamSetType);
    R<CamSet>(kCamSetType, s)->kind = kCamSetNetwork;
    std::vector<int32_t> unIds;
    int32_t prev = 0;
    for (int i = 0; i < cameras; ++i) {
      const int32_t c = AddElem(kCameraType);
      Camera* cam = R<Camera>(kCameraType, c);
      cam->camSet = static_cast<int16_t>(s);
      cam->pos = Coord3D{5.0 * i, 0, 1.5};
      cam->target = Coord3D{5.0 * i, 5, 1.5};
      cam->prevCam = prev;
      if (prev != 0) R<Camera>(kCameraType, prev)->nextCam = c;
      else R<CamSet>(kCamSetType, s)->firstCam = c;
      unIds.push_back(cam->head.unId);
      prev = c;
    }
    const auto id = [&](int at) { return at == kGone ? int32_t{999999} : unIds[static_cast<size_t>(at)]; };
    std::vector<CamLinkEntry> entries;
    for (const auto& [a, b] : links) entries.push_back(CamLinkEntry{1, 1, 0, id(a), id(b), Coord{1, 1}});
    if (!entries.empty()) R<CamSet>(kCamSetType, s)->link = StoreCamLinks(entries);
    return *R<CamSet>(kCamSetType, s);
  }
};

// The run renders only a network whose cameras are all joined by links: what CollectCamLinks answers
// and the links it keeps, their ends as positions in the chain.
TEST_F(PanoSetLinks, OnlyLinksBetweenTheSetsCamerasJoinIt) {
  struct Case {
    const char* what;
    int cameras;
    std::vector<std::pair<int, int>> links;
    int16_t result;
    std::vector<std::pair<int32_t, int32_t>> kept;
  };
  const Case cases[] = {
      {"two cameras and their link", 2, {{0, 1}}, 0, {{0, 1}}},
      {"one camera: nothing to join", 1, {}, 0, {}},
      {"two cameras without links", 2, {}, 1, {}},
      {"three cameras, the third not joined", 3, {{1, 0}}, 3, {{1, 0}}},
      {"three cameras joined in a chain", 3, {{1, 2}, {0, 1}}, 0, {{1, 2}, {0, 1}}},
      {"a link to a camera that is gone is dropped", 2, {{0, 1}, {1, kGone}}, 0, {{0, 1}}},
      {"only links to a camera that is gone", 2, {{0, kGone}}, 1, {}},
      {"a link of a camera to itself is dropped", 2, {{0, 0}, {0, 1}}, 0, {{0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CamSet set = NetworkSet(c.cameras, c.links);
    std::vector<Camera> cameras;
    std::vector<PanoCamLink> links;
    EXPECT_EQ(CollectCamLinks(set, &cameras, &links, true), c.result);
    EXPECT_EQ(cameras.size(), static_cast<size_t>(c.cameras));
    std::vector<std::pair<int32_t, int32_t>> kept;
    for (const PanoCamLink& l : links) kept.emplace_back(l.a, l.b);
    EXPECT_EQ(kept, c.kept);
  }
}

// A camera deleted from the plan ends the chain there, and the links to it are dropped with it.
TEST_F(PanoSetLinks, ADeletedCameraAndItsLinksAreLeftOut) {
  const CamSet set = NetworkSet(3, {{0, 1}, {1, 2}});
  const int32_t third = R<Camera>(kCameraType, R<Camera>(kCameraType, set.firstCam)->nextCam)->nextCam;
  GetElemRec(kCameraType, third)->state = 0;
  std::vector<Camera> cameras;
  std::vector<PanoCamLink> links;
  EXPECT_EQ(CollectCamLinks(set, &cameras, &links, true), 0);
  EXPECT_EQ(cameras.size(), 2u);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].a, 0);
  EXPECT_EQ(links[0].b, 1);
}

}  // namespace

}  // namespace vr_pano_scene_test
