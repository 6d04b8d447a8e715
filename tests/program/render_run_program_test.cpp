// The photo-rendering through the real program: four walls and a slab drawn on the plan, the 3D
// window opened, 3D > Render. The picture window opens at the render settings' size; the pixel where
// the slab's top centre projects (located with the 3D view's projection and its mapping into the
// picture) shows the rendered model, not the background, while the picture's corner keeps the sky
// or ground colour exactly; the image file in the temporary folder reads back with a sound header
// of the picture's size and that pixel marked rendered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "geom/view_projections.h"
#include "platform/toolbox/files.h"
#include "base/file_layer.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "render/render_output.h"
#include "render/render_pixels.h"
#include "views3d/view_xforms.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace render_run_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132, kRenderItem = 14;
constexpr int16_t kPictureWinKind = 30;
constexpr int16_t kSlabKind = 6;

uint32_t PixelOf(const uint16_t rgb[3]) {
  return (uint32_t{static_cast<uint8_t>(rgb[2] >> 8)} << 24) | (uint32_t{static_cast<uint8_t>(rgb[1] >> 8)} << 16) |
         (uint32_t{static_cast<uint8_t>(rgb[0] >> 8)} << 8);
}

bool SlabTop(double* top) {
  bool any = false;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelVoca* v = nullptr;
    GetVoca(&v, body);
    if (v == nullptr || v->elemType != kSlabKind) continue;
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    const ModelBody b = *pb;
    for (int32_t i = b.vertFirst; i <= b.vertLast; ++i) {
      ModelVert* pv = nullptr;
      GetVert(&pv, i);
      if (!any || pv->z > *top) *top = pv->z;
      any = true;
    }
  }
  return any;
}

// The picture pixel of a model point: the view's projection, then the 3D window's image pane mapped
// into a picture of width x height.
bool PicturePixel(double x, double y, double z, int32_t width, int32_t height, int32_t* column, int32_t* row) {
  if (!ProjCoord3DVis(&x, &y, &z)) return false;
  double sx = 1, sy = 1, s = 1, ox = 0, oy = 0;
  FitPaneToSize(width, height, &sx, &sy, &s, &ox, &oy);
  *column = static_cast<int32_t>(std::floor(x * sx + ox));
  *row = static_cast<int32_t>(std::floor(y * sy + oy));
  return *column >= 0 && *column < width && *row >= 0 && *row < height;
}

// The image file's header and the 4 bytes of pixel (column, row); false when it cannot be read.
bool ReadImagePixel(int32_t column, int32_t row, RenderImageHeader* h, uint8_t pixel[4], int64_t* length) {
  int16_t ref = 0;
  if (FindRenderImageRef(&ref) != 0 || ref == 0) return false;
  tb::FSSpec spec{};
  FileRefToSpec(ref, &spec);
  FreeFileRef(&ref);
  std::string path;
  if (tb::DirIDToHostPath(spec.vRefNum, spec.parID, spec.name, &path) != tb::noErr) return false;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *length = static_cast<int64_t>(bytes.size());
  if (bytes.size() < static_cast<size_t>(kRenderImageHeaderSize)) return false;
  std::memcpy(h, bytes.data(), kRenderImageHeaderSize);
  if (!IsRenderImageHeaderSound(*h, *length)) return false;
  const size_t at = kRenderImageHeaderSize + static_cast<size_t>(row) * h->rowBytes + static_cast<size_t>(column) * 4;
  if (at + 4 > bytes.size()) return false;
  std::memcpy(pixel, bytes.data() + at, 4);
  return true;
}

void NotePicture() {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  if (pict == nullptr) {
    Finding("no picture window", "");
    return e2e::QuitByMenu();
  }
  const RenderSettings& s = CurEnv3D()->render;
  Finding("width", s.picWidth);
  Finding("height", s.picHeight);
  Finding("window width", pict->portRect.right - pict->portRect.left);
  Finding("window height", pict->portRect.bottom - pict->portRect.top);
  const uint32_t sky = PixelOf(s.skyColour), ground = PixelOf(s.groundColour);
  const uint32_t corner = e2e::WindowPixel(pict, tb::Point{1, 1});
  Finding("corner is background", corner == sky || corner == ground);
  double top = 0;
  if (!SlabTop(&top)) {
    Finding("no slab body", "");
    return e2e::QuitByMenu();
  }
  int32_t column = 0, row = 0;
  if (!PicturePixel(3, 2, top, s.picWidth, s.picHeight, &column, &row)) {
    Finding("slab centre not in the picture", 1);
    return e2e::QuitByMenu();
  }
  const uint32_t slab = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)});
  Finding("slab is background", slab == sky || slab == ground);
  Finding("slab pixel", slab);
  RenderImageHeader h{};
  uint8_t pixel[4] = {};
  int64_t length = 0;
  Finding("image read", ReadImagePixel(column, row, &h, pixel, &length));
  Finding("image width", h.width);
  Finding("image height", h.height);
  Finding("image pixel rendered", (pixel[0] & kPixelRendered) != 0);
  RenderImageHeader h2{};
  uint8_t cornerPixel[4] = {};
  Finding("image corner rendered", ReadImagePixel(1, 1, &h2, cornerPixel, &length) && (cornerPixel[0] & kPixelRendered) != 0);
  e2e::QuitByMenu();
}

// The mean of a window pixel's red, green and blue levels (0..255).
double Brightness(uint32_t pixel) {
  return (((pixel >> 8) & 0xff) + ((pixel >> 16) & 0xff) + ((pixel >> 24) & 0xff)) / 3.0;
}

// The box of every vertex of the bodies other than the slab: the walls' outer faces are its sides.
bool WallsBox(double lo[3], double hi[3]) {
  bool any = false;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelVoca* v = nullptr;
    GetVoca(&v, body);
    if (v == nullptr || v->elemType == kSlabKind) continue;
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    const ModelBody b = *pb;
    for (int32_t i = b.vertFirst; i <= b.vertLast; ++i) {
      ModelVert* pv = nullptr;
      GetVert(&pv, i);
      const double p[3] = {pv->x, pv->y, pv->z};
      for (int k = 0; k < 3; ++k) {
        if (!any || p[k] < lo[k]) lo[k] = p[k];
        if (!any || p[k] > hi[k]) hi[k] = p[k];
      }
      any = true;
    }
  }
  return any;
}

// Of the four outer wall faces, those turned towards the viewer (a point a little outside the face
// projects nearer than the face's centre) and inside the picture: each one's brightness at its centre
// and the cosine between its outward normal and the direction to the sun. The brightest-lit and the
// least-lit of them are noted.
void NoteWallFaces() {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  const View3DState* view = CurView3DState();
  double lo[3] = {}, hi[3] = {};
  if (pict == nullptr || view == nullptr || !WallsBox(lo, hi)) {
    Finding("no picture or walls", "");
    return e2e::QuitByMenu();
  }
  const RenderSettings& s = CurEnv3D()->render;
  const uint32_t sky = PixelOf(s.skyColour), ground = PixelOf(s.groundColour);
  const double mid[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  struct Face {
    double n[3];
    double at[3];
  };
  const Face faces[4] = {{{-1, 0, 0}, {lo[0], mid[1], mid[2]}},
                         {{1, 0, 0}, {hi[0], mid[1], mid[2]}},
                         {{0, -1, 0}, {mid[0], lo[1], mid[2]}},
                         {{0, 1, 0}, {mid[0], hi[1], mid[2]}}};
  int visible = 0;
  double sunnyCos = -2, shadyCos = 2, sunny = 0, shady = 0;
  bool background = false;
  for (const Face& f : faces) {
    double x = f.at[0], y = f.at[1], z = f.at[2];
    double ox = f.at[0] + 0.05 * f.n[0], oy = f.at[1] + 0.05 * f.n[1], oz = f.at[2] + 0.05 * f.n[2];
    if (!ProjCoord3DVis(&x, &y, &z) || !ProjCoord3DVis(&ox, &oy, &oz) || oz <= z) continue;
    int32_t column = 0, row = 0;
    if (!PicturePixel(f.at[0], f.at[1], f.at[2], s.picWidth, s.picHeight, &column, &row)) continue;
    const uint32_t pixel = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)});
    background = background || pixel == sky || pixel == ground;
    const double c = f.n[0] * view->lightDir[0] + f.n[1] * view->lightDir[1] + f.n[2] * view->lightDir[2];
    ++visible;
    if (c > sunnyCos) sunnyCos = c, sunny = Brightness(pixel);
    if (c < shadyCos) shadyCos = c, shady = Brightness(pixel);
  }
  Finding("visible faces", visible);
  Finding("a face shows the background", background ? 1 : 0);
  Finding("sunny cosine x 1000", static_cast<int32_t>(std::lround(sunnyCos * 1000)));
  Finding("shady cosine x 1000", static_cast<int32_t>(std::lround(shadyCos * 1000)));
  Finding("sunny", static_cast<int32_t>(std::lround(sunny)));
  Finding("shady", static_cast<int32_t>(std::lround(shady)));
  e2e::QuitByMenu();
}

void DrawThenRender(void (*note)()) {
  placed_door_steps::DrawWallsAndASlab([note] {
    if (!e2e::Open3DWindowInFront([note] {
          e2e::Pause(2);
          Then([note] {
            if (!e2e::ScriptMenuChoice(k3DMenu, kRenderItem)) {
              Finding("no render item", "");
              return e2e::QuitByMenu();
            }
            e2e::Pause(4);
            Then(note);
          });
        })) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

class RenderRunProgram : public e2e::ProgramTest {};

TEST_F(RenderRunProgram, RenderShowsTheModelOverTheBackground) {
  const e2e::RunResult r = Run([] { DrawThenRender(NotePicture); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("no 3D window item"), "") << r.Describe();
  EXPECT_EQ(r.Get("no render item"), "") << r.Describe();
  ASSERT_EQ(r.Get("no picture window"), "") << r.Describe();
  // The window shows the whole picture (its scroll bars beside it).
  EXPECT_GE(r.Int("window width"), r.Int("width")) << r.Describe();
  EXPECT_GE(r.Int("window height"), r.Int("height")) << r.Describe();
  EXPECT_EQ(r.Int("corner is background"), 1) << r.Describe();
  ASSERT_EQ(r.Get("slab centre not in the picture"), "") << r.Describe();
  EXPECT_EQ(r.Int("slab is background"), 0) << r.Describe();
  EXPECT_EQ(r.Int("image read"), 1) << r.Describe();
  EXPECT_EQ(r.Int("image width"), r.Int("width")) << r.Describe();
  EXPECT_EQ(r.Int("image height"), r.Int("height")) << r.Describe();
  EXPECT_EQ(r.Int("image pixel rendered"), 1) << r.Describe();
  EXPECT_EQ(r.Int("image corner rendered"), 0) << r.Describe();
}

// Of the two outer wall faces the view shows, the one turned to the sun is lit by it and the other,
// turned away from it or edge-on to it (the default sun stands square to the plan's axes), is not:
// the first is brighter by at least 20 levels.
TEST_F(RenderRunProgram, TheWallFacingTheSunIsBrighterThanTheOneFacingAway) {
  const e2e::RunResult r = Run([] { DrawThenRender(NoteWallFaces); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("no picture or walls"), "") << r.Describe();
  ASSERT_EQ(r.Int("visible faces"), 2) << r.Describe();
  EXPECT_EQ(r.Int("a face shows the background"), 0) << r.Describe();
  EXPECT_GT(r.Int("sunny cosine x 1000"), 0) << r.Describe();
  EXPECT_LE(r.Int("shady cosine x 1000"), 0) << r.Describe();
  EXPECT_GE(r.Int("sunny") - r.Int("shady"), 20) << r.Describe();
}

}  // namespace

}  // namespace render_run_program_test
