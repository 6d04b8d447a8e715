// The shaded view, tried as a new user would: two parallel walls 6 m long and 1.5 m apart and a third
// wall joining their ends at a right angle, drawn with the wall tool; Window > 3D Window, then
// 3D > Shaded. The faces are filled: the middle of the near wall's face and of the joining wall's
// face carry colours that are neither the background nor black and differ from each other (their
// faces turn differently to the light); where the near wall covers the far wall's bottom edges the
// picture shows the near wall's face colour (the far wall and its edges lie under it); the picture
// away from the model keeps the background; the wireframe before showed none of these fills. Then
// 3D > 3D Window Settings with shading by bands: the image painted from the band depth buffer shows
// the same: even faces in colours of their own, the near wall over the far wall, the sky kept; in
// flat surface colours the band passes' visible edges are drawn over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "M/store/view3d_access.h"
#include "geom/view_projections.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace view3d_shaded_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t k3DMenu = 132, kSettingsItem = 3, kShadedItem = 11;
constexpr int16_t kSettingsDlg = 232, kShadingPopup = 21, kColoursPopup = 22;
constexpr uint32_t kWhite = 0xFFFFFF00u, kBlack = 0x00000000u;

struct Wall3D {
  Coord corners[4];
  double bottom = 0, top = 0;
  // A point of the wall's axis, t along its length (the long sides run from corner 0 to 1 and 2 to 3).
  Coord AxisAt(double t) const {
    const Coord a{(corners[0].x + corners[3].x) / 2, (corners[0].y + corners[3].y) / 2};
    const Coord b{(corners[1].x + corners[2].x) / 2, (corners[1].y + corners[2].y) / 2};
    return Coord{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
  }
  Coord Mid() const { return AxisAt(0.5); }
};

std::vector<Wall3D> LiveWalls() {
  std::vector<Wall3D> walls;
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* h = GetElemRec(kWallType, i);
    if (h == nullptr || h->state <= 0) continue;
    Wall rec{};
    std::memcpy(&rec, h, sizeof rec);
    Wall3D w;
    for (int k = 0; k < 4; ++k) w.corners[k] = rec.polyCorners[k];
    w.bottom = rec.bottom;
    w.top = rec.bottom + rec.height;
    walls.push_back(w);
  }
  return walls;
}

std::string Hex(uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", c);
  return text;
}

// The colour at a model point, and whether the 5 x 5 pixels around it all have that colour (a point
// inside a face, away from its edges).
uint32_t ColourAt(tb::WindowPtr w, double x, double y, double z, bool* even) {
  tb::Point p{};
  *even = false;
  if (!e2e::Model3DPixel(w, x, y, z, &p)) return kWhite;
  const uint32_t c = e2e::WindowPixel(w, p);
  *even = true;
  for (int dv = -2; dv <= 2; ++dv) {
    for (int dh = -2; dh <= 2; ++dh) {
      const tb::Point q{static_cast<int16_t>(p.v + dv), static_cast<int16_t>(p.h + dh)};
      if (e2e::WindowPixel(w, q) != c) *even = false;
    }
  }
  return c;
}

void NoteStage(const std::string& stage) {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return Finding(stage + " no window", 1);
  Finding(stage + " 3D window current", CurWin() == w ? 1 : 0);
  std::vector<Wall3D> walls = LiveWalls();
  if (walls.size() != 3) return Finding(stage + " walls", static_cast<int64_t>(walls.size()));
  // The two long walls lie along x; the joining one along y.
  auto alongX = [](const Wall3D& wall) {
    return std::fabs(wall.corners[1].x - wall.corners[0].x) > std::fabs(wall.corners[1].y - wall.corners[0].y);
  };
  std::vector<Wall3D> parallel;
  Wall3D joining{};
  for (const Wall3D& wall : walls) {
    if (alongX(wall)) parallel.push_back(wall);
    else joining = wall;
  }
  if (parallel.size() != 2) return Finding(stage + " parallel walls", static_cast<int64_t>(parallel.size()));
  // The view's depth grows towards the viewer: the wall on the side that comes nearer is in front.
  double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 1, z1 = 0;
  if (!ProjCoord3DVis(&x0, &y0, &z0) || !ProjCoord3DVis(&x1, &y1, &z1)) return Finding(stage + " no view", 1);
  if ((parallel[0].Mid().y > parallel[1].Mid().y) != (z1 > z0)) std::swap(parallel[0], parallel[1]);
  const Wall3D& nearWall = parallel[0];
  const Wall3D& farWall = parallel[1];
  bool even = false;
  // A point of the near face away from where the far wall's edges cross it in the wireframe.
  const Coord nm = nearWall.AxisAt(0.35);
  const uint32_t nearColour = ColourAt(w, nm.x, nm.y, nearWall.bottom + 0.6 * (nearWall.top - nearWall.bottom), &even);
  Finding(stage + " near face", Hex(nearColour));
  Finding(stage + " near face even", even ? 1 : 0);
  const Coord jm = joining.Mid();
  const uint32_t joinColour = ColourAt(w, jm.x, jm.y, (joining.bottom + joining.top) / 2, &even);
  Finding(stage + " joining face", Hex(joinColour));
  Finding(stage + " joining face even", even ? 1 : 0);
  // Samples of the far wall's bottom edges that lie well inside the near wall's face in the picture
  // (between a quarter and three quarters of the near wall's length and height, seen along the view).
  int64_t covered = 0, nearColoured = 0;
  for (int side : {0, 2}) {
    const Coord& a = farWall.corners[side];
    const Coord& b = farWall.corners[(side + 1) % 4];
    for (int i = 1; i < 20; ++i) {
      const double s = i / 20.0;
      tb::Point p{};
      if (!e2e::Model3DPixel(w, a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), farWall.bottom, &p)) continue;
      // Inside the near wall's face: the pixel lies in the picture of the box spanned by the near
      // wall's middle quarter (its long sides, at a quarter and three quarters of its height).
      tb::Point q[4];
      const Coord& na = nearWall.corners[0];
      const Coord& nb = nearWall.corners[1];
      const double h1 = nearWall.bottom + 0.2 * (nearWall.top - nearWall.bottom);
      const double h2 = nearWall.bottom + 0.8 * (nearWall.top - nearWall.bottom);
      const double t1 = 0.2, t2 = 0.8;
      if (!e2e::Model3DPixel(w, na.x + t1 * (nb.x - na.x), na.y + t1 * (nb.y - na.y), h1, &q[0]) ||
          !e2e::Model3DPixel(w, na.x + t2 * (nb.x - na.x), na.y + t2 * (nb.y - na.y), h1, &q[1]) ||
          !e2e::Model3DPixel(w, na.x + t2 * (nb.x - na.x), na.y + t2 * (nb.y - na.y), h2, &q[2]) ||
          !e2e::Model3DPixel(w, na.x + t1 * (nb.x - na.x), na.y + t1 * (nb.y - na.y), h2, &q[3])) {
        continue;
      }
      bool inside = true, sign = false, first = true;
      for (int k = 0; k < 4 && inside; ++k) {
        const tb::Point& u = q[k];
        const tb::Point& v = q[(k + 1) % 4];
        const double cross = static_cast<double>(v.h - u.h) * (p.v - u.v) - static_cast<double>(v.v - u.v) * (p.h - u.h);
        if (first) sign = cross > 0, first = false;
        else if ((cross > 0) != sign) inside = false;
      }
      if (!inside) continue;
      ++covered;
      if (e2e::WindowPixel(w, p) == nearColour) ++nearColoured;
    }
  }
  Finding(stage + " covered points", covered);
  Finding(stage + " covered in near colour", nearColoured);
  const tb::Rect r = GetWinDrawRect(w, 27);
  Finding(stage + " sky", Hex(e2e::WindowPixel(w, tb::Point{static_cast<int16_t>(r.top + 8), static_cast<int16_t>(r.right - 8)})));
  // The near wall's two top edges (seen from above, both visible): black pixels around the middle
  // of each, where an edge drawn over the faces shows.
  int64_t edgeInk = 0;
  for (int side : {0, 2}) {
    const Coord& a = nearWall.corners[side];
    const Coord& b = nearWall.corners[side + 1];
    tb::Point p{};
    if (!e2e::Model3DPixel(w, (a.x + b.x) / 2, (a.y + b.y) / 2, nearWall.top, &p)) continue;
    bool black = false;
    for (int dv = -1; dv <= 1; ++dv) {
      for (int dh = -1; dh <= 1; ++dh) {
        if (e2e::WindowPixel(w, tb::Point{static_cast<int16_t>(p.v + dv), static_cast<int16_t>(p.h + dh)}) == kBlack) {
          black = true;
        }
      }
    }
    edgeInk += black ? 1 : 0;
  }
  Finding(stage + " top edges in ink", edgeInk);
}

void ChooseThen(int16_t menu, int16_t item, void (*next)()) {
  if (!e2e::ScriptMenuChoice(menu, item)) return e2e::QuitByMenu();
  e2e::AfterUpdates([next] {
    if (CurWin() == FindWin(27)) return next();
    if (!e2e::Open3DWindowInFront([next] { e2e::AfterUpdates(next); })) e2e::QuitByMenu();
  });
}

// Whether the run goes on from the shaded view to shading by bands.
bool gByBands = false;

// The colours chosen with shading by bands: 1 the shades of the surface, 2 flat surface colours.
int16_t gBandColours = 1;

void BandStage() {
  NoteStage("bands");
  Finding("bands method", GetView3DMethod());
  e2e::QuitByMenu();
}

// 3D > 3D Window Settings: shading by bands in the colours chosen, OK. The band pass's report brings
// the report window forward; the 3D window's picture is read as it is.
void ChooseBands() {
  tb::AnswerModal(kSettingsDlg, {tb::PickPopupEntry(kShadingPopup, 2), tb::PickPopupEntry(kColoursPopup, gBandColours),
                                 tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kSettingsItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kSettingsDlg, 0, [] { e2e::AfterUpdates(BandStage); });
}

void ShadedStage() {
  NoteStage("shaded");
  Finding("shaded method", GetView3DMethod());
  if (gByBands) return ChooseBands();
  e2e::QuitByMenu();
}

void WireStage() {
  NoteStage("wire");
  ChooseThen(k3DMenu, kShadedItem, ShadedStage);
}

void Open3D() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates(WireStage); })) e2e::QuitByMenu();
}

// Walls along y = 0 and y = 1.5 from x = 0 to 6, and one along x = 6 joining them.
void DrawWalls() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        if (!ClickPlan({0, 1.5}) || !ClickPlan({6, 1.5})) return e2e::QuitByMenu();
        e2e::Pause(tb::GetDblTime() + 1);
        Then([] {
          if (!ClickPlan({6, 0}) || !ClickPlan({6, 1.5})) return e2e::QuitByMenu();
          e2e::Pause(tb::GetDblTime() + 1);
          Then(Open3D);
        });
      });
    });
  });
}

class View3DShadedProgram : public e2e::ProgramTest {
 protected:
  e2e::RunResult RunScenario(bool byBands, int16_t colours = 1) {
    gByBands = byBands;
    gBandColours = colours;
    e2e::RunResult r = Run(DrawWalls);
    gByBands = false;
    gBandColours = 1;
    return r;
  }
};

TEST_F(View3DShadedProgram, ShadedFillsTheFacesInTheirShadesAndTheNearWallHidesTheFarOne) {
  const e2e::RunResult r = RunScenario(false);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 3) << r.Describe();
  EXPECT_EQ(r.Int("shaded 3D window current"), 1) << r.Describe();
  EXPECT_EQ(r.Int("shaded method"), 16) << r.Describe();
  const std::string white = Hex(kWhite), black = Hex(kBlack);
  // The wireframe leaves the faces white.
  EXPECT_EQ(r.Get("wire near face"), white) << r.Describe();
  EXPECT_EQ(r.Get("wire joining face"), white) << r.Describe();
  // Shaded: the faces are filled evenly in colours of their own.
  const std::string nearFace = r.Get("shaded near face"), joinFace = r.Get("shaded joining face");
  EXPECT_EQ(r.Int("shaded near face even"), 1) << r.Describe();
  EXPECT_EQ(r.Int("shaded joining face even"), 1) << r.Describe();
  EXPECT_NE(nearFace, white) << r.Describe();
  EXPECT_NE(nearFace, black) << r.Describe();
  EXPECT_NE(joinFace, white) << r.Describe();
  EXPECT_NE(joinFace, black) << r.Describe();
  EXPECT_NE(nearFace, joinFace) << "faces turned differently to the light\n" << r.Describe();
  // The near wall covers the far one's bottom edges.
  const int64_t covered = r.Int("shaded covered points");
  ASSERT_GE(covered, 3) << r.Describe();
  EXPECT_EQ(r.Int("shaded covered in near colour"), covered) << r.Describe();
  EXPECT_EQ(r.Get("shaded sky"), r.Get("wire sky")) << r.Describe();
}

// Shading by bands (the depth buffer filled band by band, each face's cells painted in its shade):
// the same faces filled evenly in colours of their own, the near wall's colour over the far wall's
// edges, the sky kept.
TEST_F(View3DShadedProgram, ShadingByBandsPaintsTheFacesWhereTheDepthBufferShowsThem) {
  const e2e::RunResult r = RunScenario(true);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 3) << r.Describe();
  ASSERT_FALSE(r.Has("modal never ended")) << r.Describe();
  EXPECT_EQ(r.Int("bands method"), 12) << "shading by bands in the surface's shades\n" << r.Describe();
  const std::string white = Hex(kWhite), black = Hex(kBlack);
  const std::string nearFace = r.Get("bands near face"), joinFace = r.Get("bands joining face");
  EXPECT_EQ(r.Int("bands near face even"), 1) << r.Describe();
  EXPECT_EQ(r.Int("bands joining face even"), 1) << r.Describe();
  EXPECT_NE(nearFace, white) << r.Describe();
  EXPECT_NE(nearFace, black) << r.Describe();
  EXPECT_NE(joinFace, white) << r.Describe();
  EXPECT_NE(joinFace, black) << r.Describe();
  EXPECT_NE(nearFace, joinFace) << "faces turned differently to the light\n" << r.Describe();
  const int64_t covered = r.Int("bands covered points");
  ASSERT_GE(covered, 3) << r.Describe();
  EXPECT_EQ(r.Int("bands covered in near colour"), covered) << r.Describe();
  EXPECT_EQ(r.Get("bands sky"), r.Get("wire sky")) << r.Describe();
  EXPECT_EQ(r.Int("bands top edges in ink"), 0) << "the image alone draws no edges\n" << r.Describe();
}

// Shading by bands in flat surface colours: the band passes' visible edges are drawn over the image
// (the top edges in ink), the faces filled still, the far wall covered still.
TEST_F(View3DShadedProgram, ShadingByBandsInFlatColoursDrawsTheVisibleEdgesOverTheImage) {
  const e2e::RunResult r = RunScenario(true, 2);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 3) << r.Describe();
  ASSERT_FALSE(r.Has("modal never ended")) << r.Describe();
  EXPECT_EQ(r.Int("bands method"), 13) << r.Describe();
  EXPECT_EQ(r.Int("bands top edges in ink"), 2) << r.Describe();
  const std::string nearFace = r.Get("bands near face");
  EXPECT_NE(nearFace, Hex(kWhite)) << r.Describe();
  EXPECT_NE(nearFace, Hex(kBlack)) << r.Describe();
  const int64_t covered = r.Int("bands covered points");
  ASSERT_GE(covered, 3) << r.Describe();
  EXPECT_EQ(r.Int("bands covered in near colour"), covered) << r.Describe();
}

}  // namespace

}  // namespace view3d_shaded_program_test
