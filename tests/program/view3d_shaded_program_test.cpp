// The shaded view, tried as a new user would: two parallel walls 6 m long and 1.5 m apart and a third
// wall joining their ends at a right angle, drawn with the wall tool; Window > 3D Window, then
// 3D > Shaded. The faces are filled: the middle of the near wall's face and of the joining wall's
// face carry colours that are neither the background nor black and differ from each other (their
// faces turn differently to the light); where the near wall covers the far wall's bottom edges the
// picture shows the near wall's face colour (the far wall and its edges lie under it); the picture
// away from the model keeps the background; the wireframe before showed none of these fills. Then
// 3D > 3D Window Settings with shading by bands: the image painted from the band depth buffer shows
// the same: even faces in colours of their own, the near wall over the far wall, the sky kept; in
// flat surface colours the band passes' visible edges are drawn over it. With a slab and a roof of
// several planes drawn beside the walls, the shaded view fills the slab's top and each roof plane
// evenly in a shade of its own material (a colour of the material's shade ramp), the roof's planes in
// shades that differ. A short wall on a large slab with the sun's shadows cast onto the model: the
// slab's face inside the wall's shadow turns to a darker shade of the slab's material, the face away
// from the shadow keeps its colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <functional>
#include <set>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "M/store/view3d_access.h"
#include "geom/view_projections.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"
#include "M/store/model_arrays.h"
#include "views3d/shaded_pgons.h"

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

void DrawSlabBeside();

// Whether the walls are followed by a slab and a roof beside them.
bool gWithSlabAndRoof = false;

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
          Then(gWithSlabAndRoof ? DrawSlabBeside : Open3D);
        });
      });
    });
  });
}

// ---- The slab and the roof ----

constexpr int16_t kSlabTool = 9, kRoofTool = 11;
constexpr int16_t kRoofMethodRef = 1129, kRoofLevelsDlg = 1209;
constexpr int16_t kShadowBody = 30600;

// The live bodies of the model (primary arrays) whose plan box lies inside x from lo to hi.
std::vector<ModelBody> BodiesWithin(double lo, double hi) {
  std::vector<ModelBody> out;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* bp = nullptr;
    const ModelBody b = *GetBody(&bp, i);
    if ((b.status & kBodyDeleted) != 0 || b.type == kShadowBody) continue;
    if (b.box[0] >= lo && b.box[3] <= hi) out.push_back(b);
  }
  return out;
}

// The materials of a body's faces.
std::set<int16_t> BodyMaterials(const ModelBody& b) {
  std::set<int16_t> m;
  for (int32_t p = b.pgonFirst; p >= 1 && p <= b.pgonLast; ++p) {
    ModelPgon* pp = nullptr;
    const ModelPgon pg = *GetPgon(&pp, p);
    m.insert(pg.iumat != 0 ? pg.iumat : b.iumat);
  }
  return m;
}

// The shade step (0..14) of one of the materials whose ramp colour the pixel colour is, or -1.
int64_t RampStep(const std::set<int16_t>& materials, uint32_t pixel) {
  for (const int16_t m : materials) {
    for (int16_t shade = 0; shade <= 14; ++shade) {
      tb::RGBColor c{};
      MatShadeColor3D(m, shade, &c);
      const uint32_t rgb = (static_cast<uint32_t>(c.red >> 8) << 24) | (static_cast<uint32_t>(c.green >> 8) << 16) |
                           (static_cast<uint32_t>(c.blue >> 8) << 8);
      if (rgb == pixel) return shade;
    }
  }
  return -1;
}

// The mean of a body's vertices.
void BodyCentre(const ModelBody& b, double c[3]) {
  c[0] = c[1] = c[2] = 0;
  int32_t n = 0;
  for (int32_t v = b.vertFirst; v >= 1 && v <= b.vertLast; ++v) {
    ModelVert* mv = nullptr;
    const ModelVert p = *GetVert(&mv, v);
    c[0] += p.x, c[1] += p.y, c[2] += p.z;
    ++n;
  }
  if (n > 0) c[0] /= n, c[1] /= n, c[2] /= n;
}

// The slab's top (its middle at the highest z) and each roof plane (the middle of its vertices): the
// colour there, whether the 5 x 5 pixels around are even, and the shade step of the body's material
// that colour is.
void NoteSlabAndRoof(const std::string& stage) {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return Finding(stage + " no window", 1);
  const std::vector<ModelBody> slabs = BodiesWithin(-10, -4), roofs = BodiesWithin(7, 10.5);
  Finding(stage + " slab bodies", static_cast<int64_t>(slabs.size()));
  Finding(stage + " roof bodies", static_cast<int64_t>(roofs.size()));
  bool even = false;
  if (!slabs.empty()) {
    const ModelBody& s = slabs.front();
    const uint32_t c = ColourAt(w, (s.box[0] + s.box[3]) / 2, (s.box[1] + s.box[4]) / 2, s.box[5], &even);
    Finding(stage + " slab top", Hex(c));
    Finding(stage + " slab top even", even ? 1 : 0);
    Finding(stage + " slab top step", RampStep(BodyMaterials(s), c));
  }
  std::set<uint32_t> colours;
  int64_t evenPlanes = 0, inRamp = 0;
  for (const ModelBody& r : roofs) {
    double m[3];
    BodyCentre(r, m);
    const uint32_t c = ColourAt(w, m[0], m[1], m[2], &even);
    colours.insert(c);
    evenPlanes += even ? 1 : 0;
    inRamp += RampStep(BodyMaterials(r), c) >= 0 ? 1 : 0;
  }
  Finding(stage + " roof planes even", evenPlanes);
  Finding(stage + " roof planes in ramp", inRamp);
  Finding(stage + " roof colours", static_cast<int64_t>(colours.size()));
  Finding(stage + " roof white", colours.count(kWhite) > 0 ? 1 : 0);
}

void SlabRoofShaded() {
  NoteStage("shaded");
  NoteSlabAndRoof("shaded");
  Finding("shaded method", GetView3DMethod());
  e2e::QuitByMenu();
}

void SlabRoofWire() {
  NoteSlabAndRoof("wire");
  ChooseThen(k3DMenu, kShadedItem, SlabRoofShaded);
}

void OpenSlabRoof3D() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  Finding("slabs", e2e::CountLiveElems(kCeilType));
  Finding("roofs", e2e::CountLiveElems(kNewRoofType));
  if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates(SlabRoofWire); })) e2e::QuitByMenu();
}

// A roof of several planes over the rectangle x 7.5..10, y -4.5..-1, its levels dialog confirmed.
void DrawRoofBeside() {
  if (!e2e::ClickTool(kRoofTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kRoofMethodRef, 4)) return e2e::QuitByMenu();
    Then([] {
      tb::AnswerModal(kRoofLevelsDlg, {tb::ClickItem(1)});
      for (Coord p : {Coord{7.5, -4.5}, Coord{7.5, -1}, Coord{10, -1}, Coord{10, -4.5}, Coord{7.5, -4.5}}) ClickPlan(p);
      e2e::AfterModal(kRoofLevelsDlg, 0, [] { Then(OpenSlabRoof3D); });
    });
  });
}

// A slab over x -9.5..-4.5, y -4.5..-1: far enough from the walls that none of them covers its middle.
void DrawSlabBeside() {
  if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord p : {Coord{-9.5, -4.5}, Coord{-4.5, -4.5}, Coord{-4.5, -1}, Coord{-9.5, -1}, Coord{-9.5, -4.5}}) ClickPlan(p);
    Then(DrawRoofBeside);
  });
}

// ---- The sun's shadow in the shaded view ----

constexpr int16_t kShadowModeItem = 30, kShadowKindItem = 31;

// The slab's face inside the wall's shadow (the middle of the shadow body's vertices; before the
// shadows are on, the same place) and the slab's face at its corner farthest from the shadow.
double gShadowAt[3] = {0, 0, 0};
bool gShadowKnown = false;

void NoteShadowFaces(const std::string& stage) {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return Finding(stage + " no window", 1);
  int32_t shadows = 0;
  ModelBody slab{};
  double slabArea = 0;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* bp = nullptr;
    const ModelBody b = *GetBody(&bp, i);
    if ((b.status & kBodyDeleted) != 0) continue;
    if (b.type == kShadowBody) {
      if (shadows++ == 0) {
        BodyCentre(b, gShadowAt);
        gShadowKnown = true;
      }
      continue;
    }
    const double area = (static_cast<double>(b.box[3]) - b.box[0]) * (static_cast<double>(b.box[4]) - b.box[1]);
    if (area > slabArea) slabArea = area, slab = b;
  }
  Finding(stage + " shadow bodies", shadows);
  if (!(slabArea > 0)) return Finding(stage + " no slab", 1);
  const std::set<int16_t> materials = BodyMaterials(slab);
  bool even = false;
  // The slab's top at its four corners, half a metre in from its sides (one flat face: one colour).
  std::set<uint32_t> corners;
  int64_t evenCorners = 0;
  for (const double x : {slab.box[0] + 0.5, slab.box[3] - 0.5}) {
    for (const double y : {slab.box[1] + 0.5, slab.box[4] - 0.5}) {
      corners.insert(ColourAt(w, x, y, slab.box[5], &even));
      evenCorners += even ? 1 : 0;
    }
  }
  Finding(stage + " corner colours", static_cast<int64_t>(corners.size()));
  Finding(stage + " corners even", evenCorners);
  if (!corners.empty()) Finding(stage + " corner", Hex(*corners.begin()));
  if (!gShadowKnown) return;
  const uint32_t inShadow = ColourAt(w, gShadowAt[0], gShadowAt[1], slab.box[5], &even);
  Finding(stage + " shadow place", Hex(inShadow));
  Finding(stage + " shadow place even", even ? 1 : 0);
  Finding(stage + " shadow place step", RampStep(materials, inShadow));
  // The slab corner farthest from the shadow, half a metre in from its sides.
  double best = -1, lit[2] = {0, 0};
  for (const double x : {slab.box[0] + 0.5, slab.box[3] - 0.5}) {
    for (const double y : {slab.box[1] + 0.5, slab.box[4] - 0.5}) {
      const double d = std::hypot(x - gShadowAt[0], y - gShadowAt[1]);
      if (d > best) best = d, lit[0] = x, lit[1] = y;
    }
  }
  const uint32_t away = ColourAt(w, lit[0], lit[1], slab.box[5], &even);
  Finding(stage + " lit place", Hex(away));
  Finding(stage + " lit place even", even ? 1 : 0);
  Finding(stage + " lit place step", RampStep(materials, away));
}

// 3D > 3D Window Settings: the sun's shadows cast onto the model, OK; then the shaded window noted.
void ShadowsOn() {
  tb::AnswerModal(kSettingsDlg, {tb::PickPopupEntry(kShadowModeItem, 1), tb::PickPopupEntry(kShadowKindItem, 1),
                                 tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kSettingsItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kSettingsDlg, 0, [] {
    Then([] {
      e2e::AfterUpdates([] {
        auto note = [] {
          NoteShadowFaces("shadows");
          Finding("shadows method", GetView3DMethod());
          e2e::QuitByMenu();
        };
        if (CurWin() == FindWin(27)) return note();
        if (!e2e::Open3DWindowInFront([note] { e2e::AfterUpdates(note); })) e2e::QuitByMenu();
      });
    });
  });
}

void ShadowShaded() {
  // Before the shadows the slab's top is one colour (read at its corners).
  NoteShadowFaces("plain");
  ShadowsOn();
}

void ShadowWire() { ChooseThen(k3DMenu, kShadedItem, ShadowShaded); }

// A slab over x -3..8.5, y -3..7.5 and a short wall in its middle, so that the wall's shadow ends on
// the slab whichever way the sun throws it.
void DrawShadowScene() {
  gShadowKnown = false;
  if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord p : {Coord{-3, -3}, Coord{8.5, -3}, Coord{8.5, 7.5}, Coord{-3, 7.5}, Coord{-3, -3}}) ClickPlan(p);
    Then([] {
      if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({3, 1.5}) || !ClickPlan({3, 3})) return e2e::QuitByMenu();
          e2e::Pause(tb::GetDblTime() + 1);
          Then([] {
            Finding("walls", e2e::CountLiveElems(kWallType));
            Finding("slabs", e2e::CountLiveElems(kCeilType));
            if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates(ShadowWire); })) e2e::QuitByMenu();
          });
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

// The slab and the roof drawn beside the walls: in the wireframe their faces are white; shaded, the
// slab's top and every roof plane are filled evenly in a shade of their own material, the roof's
// planes (turned differently to the light) in at least two shades.
TEST_F(View3DShadedProgram, TheSlabAndTheRoofPlanesAreShadedInTheirMaterialsShades) {
  gWithSlabAndRoof = true;
  const e2e::RunResult r = RunScenario(false);
  gWithSlabAndRoof = false;
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 3) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  ASSERT_GE(r.Int("roofs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("shaded method"), 16) << r.Describe();
  ASSERT_GE(r.Int("shaded slab bodies"), 1) << r.Describe();
  const int64_t planes = r.Int("shaded roof bodies");
  ASSERT_GE(planes, 2) << "a roof of several planes\n" << r.Describe();
  EXPECT_EQ(r.Get("wire slab top"), Hex(kWhite)) << r.Describe();
  EXPECT_EQ(r.Int("wire roof white"), 1) << r.Describe();
  EXPECT_EQ(r.Int("shaded slab top even"), 1) << r.Describe();
  EXPECT_GE(r.Int("shaded slab top step"), 0) << "a shade of the slab's material\n" << r.Describe();
  EXPECT_EQ(r.Int("shaded roof planes even"), planes) << r.Describe();
  EXPECT_EQ(r.Int("shaded roof planes in ramp"), planes) << "shades of the roof's material\n" << r.Describe();
  EXPECT_GE(r.Int("shaded roof colours"), 2) << r.Describe();
  EXPECT_EQ(r.Int("shaded roof white"), 0) << r.Describe();
  // The walls are shaded as before.
  EXPECT_EQ(r.Int("shaded near face even"), 1) << r.Describe();
  EXPECT_NE(r.Get("shaded near face"), r.Get("shaded joining face")) << r.Describe();
}

class View3DShadowProgram : public e2e::ProgramTest {};

// The sun's shadows cast onto the model in the shaded view: the slab's face inside the wall's shadow
// takes a darker shade of the slab's material than it had without shadows, the slab away from the
// shadow keeps its colour.
TEST_F(View3DShadowProgram, TheWallsShadowDarkensTheSlabInTheShadedView) {
  const e2e::RunResult r = Run(DrawShadowScene);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("modal never ended")) << r.Describe();
  EXPECT_EQ(r.Int("plain shadow bodies"), 0) << r.Describe();
  ASSERT_EQ(r.Int("shadows shadow bodies"), 1) << r.Describe();
  EXPECT_EQ(r.Int("shadows method"), 16) << r.Describe();
  EXPECT_EQ(r.Int("shadows shadow place even"), 1) << r.Describe();
  EXPECT_EQ(r.Int("shadows lit place even"), 1) << r.Describe();
  const int64_t lit = r.Int("shadows lit place step"), dark = r.Int("shadows shadow place step");
  ASSERT_GE(lit, 0) << r.Describe();
  ASSERT_GE(dark, 0) << "a shade of the slab's material\n" << r.Describe();
  EXPECT_LT(dark, lit) << "the shadow is darker\n" << r.Describe();
  // Without shadows the slab's top was one colour, which the slab away from the shadow keeps.
  EXPECT_EQ(r.Int("plain corner colours"), 1) << r.Describe();
  EXPECT_EQ(r.Int("plain corners even"), 4) << r.Describe();
  EXPECT_EQ(r.Get("shadows lit place"), r.Get("plain corner")) << r.Describe();
}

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
