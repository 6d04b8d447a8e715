// The panorama scene's rules that need no window: the hot links of a link from each end, their
// directions made relative to each node's view, and the size rule of dialog 1245 (the panorama at
// least as high as the viewer's window, its height a size a panorama can have, the window's
// proportion kept).
#include "render/animation/vr_pano_scene.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace

}  // namespace vr_pano_scene_test
