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
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "database/element_tables.h"
#include "geom/view_projections.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/pictures.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/toolbox/windows.h"
#include "base/file_layer.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "render/render_output.h"
#include "render/render_image.h"
#include "render/engine/render_grid.h"
#include "render/picture_files.h"
#include "render/render_pixels.h"
#include "shell/main_loop.h"
#include "support/test_library.h"
#include "views3d/view_xforms.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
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

constexpr int16_t kFileMenu = 129, kSaveAsItem = 7;
constexpr int16_t kSaveDlg = 175, kTypeList = 1136, kNameItem = 2003;

// File > Save As of the picture window in front, as the kind row with the name; next runs once the
// dialog has ended.
void SaveAs(const std::string& row, const std::string& name, std::function<void()> next) {
  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, row), tb::TypeIntoItem(kNameItem, name), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(kSaveDlg, 0, [name, next] {
    e2e::NoteModals();
    Finding("saved", name);
    Then(next);
  });
}

// The rendered picture saved as a bitmap and as a TIFF; the window's pixels at the slab's centre and
// at the corner, and where they are.
void SaveRendered() {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  double top = 0;
  if (pict == nullptr || !SlabTop(&top)) {
    Finding("no picture or slab", "");
    return e2e::QuitByMenu();
  }
  const RenderSettings& s = CurEnv3D()->render;
  int32_t column = 0, row = 0;
  if (!PicturePixel(3, 2, top, s.picWidth, s.picHeight, &column, &row)) {
    Finding("slab centre not in the picture", 1);
    return e2e::QuitByMenu();
  }
  Finding("width", s.picWidth);
  Finding("height", s.picHeight);
  Finding("column", column);
  Finding("row", row);
  Finding("slab pixel", e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)}));
  Finding("corner pixel", e2e::WindowPixel(pict, tb::Point{1, 1}));
  // The render report came to the front after the picture: a click into the picture brings it back.
  if (tb::FrontWindow() != pict) {
    e2e::ClickAt(e2e::GlobalOf(pict, tb::Point{5, 5}));
    e2e::Pause(2);
  }
  Then([pict] {
    if (tb::FrontWindow() != pict) {
      Finding("picture not in front", 1);
      return e2e::QuitByMenu();
    }
    SaveAs("Windows bitmap (*.bmp)", "rendered", [] {
      SaveAs("TIFF picture (*.tif)", "rendered", [] { e2e::QuitByMenu(); });
    });
  });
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
  EXPECT_FALSE(r.Has("no 3D window item")) << r.Describe();
  EXPECT_FALSE(r.Has("no render item")) << r.Describe();
  ASSERT_FALSE(r.Has("no picture window")) << r.Describe();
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
  ASSERT_FALSE(r.Has("no picture or walls")) << r.Describe();
  ASSERT_EQ(r.Int("visible faces"), 2) << r.Describe();
  EXPECT_EQ(r.Int("a face shows the background"), 0) << r.Describe();
  EXPECT_GT(r.Int("sunny cosine x 1000"), 0) << r.Describe();
  EXPECT_LE(r.Int("shady cosine x 1000"), 0) << r.Describe();
  EXPECT_GE(r.Int("sunny") - r.Int("shady"), 20) << r.Describe();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

// The window pixel's form ((blue << 24) | (green << 16) | (red << 8)) of a bitmap's pixel; 0 outside
// it or with a depth other than 24 or 32 bits.
uint32_t BitmapPixel(const std::string& b, int32_t column, int32_t row) {
  if (b.size() < 54) return 0;
  const int32_t width = static_cast<int32_t>(Le(b, 18, 4)), height = static_cast<int32_t>(Le(b, 22, 4));
  const int32_t bits = static_cast<int32_t>(Le(b, 28, 2));
  if ((bits != 24 && bits != 32) || column < 0 || column >= width || row < 0 || row >= std::abs(height)) return 0;
  const size_t stride = (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4;
  const size_t line = height > 0 ? static_cast<size_t>(height - 1 - row) : static_cast<size_t>(row);
  const size_t at = Le(b, 10, 4) + line * stride + static_cast<size_t>(column) * bits / 8;
  if (at + 3 > b.size()) return 0;
  return (uint32_t{static_cast<uint8_t>(b[at])} << 24) | (uint32_t{static_cast<uint8_t>(b[at + 1])} << 16) |
         (uint32_t{static_cast<uint8_t>(b[at + 2])} << 8);
}

// A little-endian TIFF's image width and length from its first directory (0 when not found).
void TiffSize(const std::string& t, uint32_t* width, uint32_t* height) {
  *width = *height = 0;
  if (t.size() < 8 || t.compare(0, 4, std::string("II*\0", 4)) != 0) return;
  const size_t ifd = Le(t, 4, 4);
  if (ifd + 2 > t.size()) return;
  const uint32_t count = Le(t, ifd, 2);
  for (uint32_t i = 0; i < count && ifd + 2 + 12 * (i + 1) <= t.size(); ++i) {
    const size_t e = ifd + 2 + 12 * i;
    const uint32_t tag = Le(t, e, 2), type = Le(t, e + 2, 2);
    const uint32_t value = type == 3 ? Le(t, e + 8, 2) : Le(t, e + 8, 4);
    if (tag == 256) *width = value;
    if (tag == 257) *height = value;
  }
}

// The rendered picture saved through File > Save As as a bitmap and as a TIFF: each file has the
// picture's size, and the bitmap holds the picture window's pixels.
TEST_F(RenderRunProgram, TheRenderedPictureSavesAsABitmapAndATiff) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("render-save");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] { DrawThenRender(SaveRendered); }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no picture or slab")) << r.Describe();
  ASSERT_FALSE(r.Has("slab centre not in the picture")) << r.Describe();
  ASSERT_FALSE(r.Has("picture not in front")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  EXPECT_EQ(r.All("saved"), (std::vector<std::string>{"rendered", "rendered"})) << r.Describe();
  const std::string bmp = ReadFile(here + "/rendered.bmp");
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<int32_t>(Le(bmp, 18, 4)), r.Int("width"));
  EXPECT_EQ(std::abs(static_cast<int32_t>(Le(bmp, 22, 4))), r.Int("height"));
  EXPECT_EQ(static_cast<int64_t>(BitmapPixel(bmp, r.Int("column"), r.Int("row"))), std::stoll(r.Get("slab pixel")));
  EXPECT_EQ(static_cast<int64_t>(BitmapPixel(bmp, 1, 1)), std::stoll(r.Get("corner pixel")));
  uint32_t tw = 0, th = 0;
  TiffSize(ReadFile(here + "/rendered.tif"), &tw, &th);
  EXPECT_EQ(static_cast<int32_t>(tw), r.Int("width"));
  EXPECT_EQ(static_cast<int32_t>(th), r.Int("height"));
}


// ---- The last picture shown again ----

constexpr int16_t kRenderingItem = 13, kRenderMenu = 141, kRangePage = 3;
constexpr int16_t kRenderDlg = 751, kBrightnessItem = 103, kShowLastItem = 112;
constexpr int16_t kWindowMenu = 134, kPlanWinKind = 20, kCloseItem = 4;

// The host path of the rendering's image file in the temporary folder, empty when there is none.
std::string ImageFilePath() {
  int16_t ref = 0;
  if (FindRenderImageRef(&ref) != 0 || ref == 0) return "";
  tb::FSSpec spec{};
  FileRefToSpec(ref, &spec);
  FreeFileRef(&ref);
  std::string path;
  if (tb::DirIDToHostPath(spec.vRefNum, spec.parID, spec.name, &path) != tb::noErr) return "";
  return path;
}

// The image file's last write (seconds and nanoseconds in one figure), -1 without one: a rendering
// writes it again.
int64_t ImageWritten() {
  const std::string path = ImageFilePath();
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The picture windows open now, and the pixels of the newest one at the slab's centre and at a
// corner (key names them).
void NotePictureWindows(const std::string& key) {
  int32_t count = 0;
  tb::WindowPtr newest = nullptr;
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e->kind == kPictureWinKind && e->menuId == kWindowMenu) ++count;
  }
  newest = FindWin(kPictureWinKind);
  Finding(key + " picture windows", count);
  double top = 0;
  int32_t column = 0, row = 0;
  const RenderSettings& s = CurEnv3D()->render;
  if (newest == nullptr || !SlabTop(&top) || !PicturePixel(3, 2, top, s.picWidth, s.picHeight, &column, &row)) {
    Finding(key + " no picture or slab", 1);
    return;
  }
  Finding(key + " window number", GetWinNumber(newest));
  Finding(key + " slab pixel", e2e::WindowPixel(newest, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)}));
  Finding(key + " corner pixel", e2e::WindowPixel(newest, tb::Point{1, 1}));
}

// After the rendering: the picture window brought to the front by a click, the rendering settings'
// range page, a lower brightness typed and the dialog left by its button that shows the last picture.
void ChangeToneAndShowLast() {
  NotePictureWindows("rendered");
  Finding("rendered written", ImageWritten());
  Finding("rendered code", CurEnv3D()->render.outCode);
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  if (pict == nullptr) {
    Finding("no picture window", "");
    return e2e::QuitByMenu();
  }
  e2e::ClickAt(e2e::GlobalOf(pict, tb::Point{5, 5}));
  e2e::Pause(2);
  Then([] {
    tb::AnswerModal(kRenderDlg, {tb::TypeIntoItem(kBrightnessItem, "50"), tb::ClickItem(kShowLastItem)});
    if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kRangePage)) {
      Finding("no range page item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterModal(kRenderDlg, 0, [] {
      e2e::NoteModals();
      e2e::Pause(4);
      Then([] {
        Finding("shown code", CurEnv3D()->render.outCode);
        NotePictureWindows("shown");
        Finding("shown written", ImageWritten());
        e2e::QuitByMenu();
      });
    });
  });
}

// Back to the plan through the Window menu, the plan saved, then opened again.
void SaveThenOpenAgain() {
  int16_t planItem = 0;
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e->kind == kPlanWinKind && e->menuId == kWindowMenu) planItem = e->item;
  }
  if (planItem <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, planItem)) {
    Finding("no plan item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterUpdates([] {
    e2e::SavePlanAs("reshown", [] {
      Finding("saved written", ImageWritten());
      e2e::OpenPlanFile("reshown.mvp", [] {
        e2e::Pause(4);
        Then([] {
          e2e::NoteModals();
          NotePictureWindows("reopened");
          Finding("reopened written", ImageWritten());
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// After the rendering: the picture window brought to the front by a click and closed by File >
// Close, then the plan saved and opened again.
void CloseSaveThenOpenAgain() {
  NotePictureWindows("rendered");
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  if (pict == nullptr) {
    Finding("no picture window", "");
    return e2e::QuitByMenu();
  }
  e2e::ClickAt(e2e::GlobalOf(pict, tb::Point{5, 5}));
  e2e::Pause(2);
  Then([] {
    if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
    e2e::AfterDialogs([] {
      e2e::Pause(2);
      Then([] {
        Finding("closed picture windows", FindWin(kPictureWinKind) != nullptr ? 1 : 0);
        SaveThenOpenAgain();
      });
    });
  });
}

// The brightness lowered after a rendering and the dialog left by its button that shows the last
// picture: the picture window shows the last picture mapped with the new exposure, darker, and
// nothing was rendered again (the image file is not written again).
TEST_F(RenderRunProgram, ShowLastPictureMapsTheLastRenderingWithTheNewExposureWithoutRenderingAgain) {
  const e2e::RunResult r = Run([] { DrawThenRender(ChangeToneAndShowLast); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("rendered no picture or slab")) << r.Describe();
  ASSERT_FALSE(r.Has("no picture window")) << r.Describe();
  ASSERT_FALSE(r.Has("no range page item")) << r.Describe();
  ASSERT_FALSE(r.Has("modal never ended")) << r.Describe();
  ASSERT_FALSE(r.Has("shown no picture or slab")) << r.Describe();
  ASSERT_NE(r.Int("rendered written"), -1) << r.Describe();
  // Brightness 50 of 200 is exposure level 218 (the tone mode in the low two bits is kept).
  EXPECT_EQ(r.Int("shown code") >> 2, 218) << r.Describe();
  EXPECT_EQ(r.Int("shown code") & 3, r.Int("rendered code") & 3) << r.Describe();
  EXPECT_EQ(r.Int("shown written"), r.Int("rendered written")) << "rendered again\n" << r.Describe();
  // The picture is shown again in its own window, not in a new one.
  EXPECT_EQ(r.Int("shown picture windows"), r.Int("rendered picture windows")) << r.Describe();
  EXPECT_EQ(r.Get("shown window number"), r.Get("rendered window number")) << r.Describe();
  // Level 218 maps to full level: the slab's rendered channels are scaled by 255 / 218, the
  // background, which was not rendered, keeps its colour.
  for (int shift : {8, 16, 24}) {
    const int64_t before = (r.Int("rendered slab pixel") >> shift) & 0xff, after = (r.Int("shown slab pixel") >> shift) & 0xff;
    EXPECT_NEAR(after, before * 255.0 / 218, 1.0) << "channel at bit " << shift << "\n" << r.Describe();
  }
  EXPECT_NE(r.Int("shown slab pixel"), r.Int("rendered slab pixel")) << r.Describe();
  EXPECT_EQ(r.Int("shown corner pixel"), r.Int("rendered corner pixel")) << r.Describe();
}

// A plan saved after a rendering (its picture window closed) and opened again shows the last picture
// in a picture window, without rendering again.
TEST_F(RenderRunProgram, APlanOpenedAgainShowsTheLastRendering) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("render-reopen");
  ASSERT_FALSE(atHome.home.empty());
  const e2e::RunResult r = Run([] { DrawThenRender(CloseSaveThenOpenAgain); }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("rendered no picture or slab")) << r.Describe();
  ASSERT_FALSE(r.Has("no picture window")) << r.Describe();
  ASSERT_FALSE(r.Has("no close item")) << r.Describe();
  ASSERT_EQ(r.Int("closed picture windows"), 0) << r.Describe();
  ASSERT_FALSE(r.Has("no plan item")) << r.Describe();
  ASSERT_FALSE(r.Has("reopened no picture or slab")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  EXPECT_EQ(r.Int("reopened written"), r.Int("saved written")) << "rendered again\n" << r.Describe();
  EXPECT_EQ(r.Get("reopened slab pixel"), r.Get("rendered slab pixel")) << r.Describe();
  EXPECT_EQ(r.Get("reopened corner pixel"), r.Get("rendered corner pixel")) << r.Describe();
}


// ---- The rendered picture saved in three kinds and opened again ----

constexpr int16_t kOpenItem = 2, kOpenDlg = 172, kFileList = 1120;
const std::vector<std::string> kSavedPictures = {"rendered.bmp", "rendered.tif", "rendered.jpg"};
size_t gReopened = 0;

// The picture window in front: its picture's frame and the colours of a grid of its pixels (drawn at
// the frame's size) as "r,g,b" joined by spaces, under key.
void NotePictureGrid(const std::string& key) {
  tb::WindowPtr w = FindWin(kPictureWinKind);
  tb::Handle pict = w != nullptr ? GetWinImage(reinterpret_cast<tb::GrafPtr>(w)) : nullptr;
  if (pict == nullptr) {
    Finding("no picture for " + key, "");
    return;
  }
  const tb::Rect frame = (**reinterpret_cast<tb::PicHandle>(pict)).picFrame;
  const int32_t fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  Finding("frame " + key, std::to_string(fw) + " x " + std::to_string(fh));
  if (tb::GWorldPtr world = DrawPictIntoWorld(reinterpret_cast<tb::PicHandle>(pict), fw, fh); world != nullptr) {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
    const auto* base = reinterpret_cast<const uint8_t*>(tb::GetPixBaseAddr(pm));
    const int32_t stride = (**pm).rowBytes & tb::kRowBytesMask;
    std::string pixels;
    for (int32_t y = 5; y < fh; y += 10) {
      for (int32_t x = 5; x < fw; x += 10) {
        const uint8_t* p = base + static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x);
        pixels += std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]) + " ";
      }
    }
    Finding("pixels " + key, pixels);
    tb::DisposeGWorld(world);
  }
  RestoreWinImageState(pict);
}

void ClickRectCentre(const tb::Rect& r) {
  e2e::ClickAt(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
}

// File > Open with every file listed, the next saved picture's row clicked, then OK; the picture
// window it opens noted.
void ReopenNext() {
  if (gReopened >= kSavedPictures.size()) return e2e::QuitByMenu();
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(kTypeList, "All files (*.*)")});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  Then([] {
    Then([] {
      const std::string name = kSavedPictures[gReopened];
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect row{};
      if (front == nullptr || !tb::IsDialog(front) ||
          !w32::GetListRowGlobalRect(reinterpret_cast<tb::DialogPtr>(front), kFileList, name, &row)) {
        Finding("no row for " + name, "");
        return e2e::QuitByMenu();
      }
      ClickRectCentre(row);
      e2e::Pause(40);
      Then([] {
        tb::Rect ok{};
        if (!tb::GetDialogItemGlobalRect(tb::FrontWindow(), 1, &ok)) {
          Finding("no open dialog", "");
          return e2e::QuitByMenu();
        }
        ClickRectCentre(ok);
        e2e::AfterModal(kOpenDlg, static_cast<int>(gReopened), [] {
          e2e::NoteModals();
          NotePictureGrid(kSavedPictures[gReopened]);
          ++gReopened;
          ReopenNext();
        });
      });
    });
  });
}

// The rendered picture noted, saved as a bitmap, a TIFF and a JPEG, each opened again.
void SaveThreeAndReopen() {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  if (pict == nullptr) {
    Finding("no picture window", "");
    return e2e::QuitByMenu();
  }
  NotePictureGrid("rendered");
  if (tb::FrontWindow() != pict) {
    e2e::ClickAt(e2e::GlobalOf(pict, tb::Point{5, 5}));
    e2e::Pause(2);
  }
  Then([pict] {
    if (tb::FrontWindow() != pict) {
      Finding("picture not in front", 1);
      return e2e::QuitByMenu();
    }
    SaveAs("Windows bitmap (*.bmp)", "rendered", [] {
      SaveAs("TIFF picture (*.tif)", "rendered", [] {
        SaveAs("JPEG picture (*.jpg)", "rendered", [] {
          gReopened = 0;
          ReopenNext();
        });
      });
    });
  });
}

struct Rgb {
  int r, g, b;
};

std::vector<Rgb> ParseGrid(const std::string& text) {
  std::vector<Rgb> out;
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    Rgb c{};
    if (std::sscanf(item.c_str(), "%d,%d,%d", &c.r, &c.g, &c.b) == 3) out.push_back(c);
  }
  return out;
}

// A JPEG's frame size from its first start-of-frame marker (0 when not found).
void JpegSize(const std::string& j, uint32_t* width, uint32_t* height) {
  *width = *height = 0;
  if (j.size() < 4 || static_cast<uint8_t>(j[0]) != 0xFF || static_cast<uint8_t>(j[1]) != 0xD8) return;
  size_t at = 2;
  while (at + 9 < j.size()) {
    if (static_cast<uint8_t>(j[at]) != 0xFF) return;
    const uint8_t marker = static_cast<uint8_t>(j[at + 1]);
    const size_t length = (static_cast<size_t>(static_cast<uint8_t>(j[at + 2])) << 8) | static_cast<uint8_t>(j[at + 3]);
    if (marker >= 0xC0 && marker <= 0xC3) {
      *height = (static_cast<uint32_t>(static_cast<uint8_t>(j[at + 5])) << 8) | static_cast<uint8_t>(j[at + 6]);
      *width = (static_cast<uint32_t>(static_cast<uint8_t>(j[at + 7])) << 8) | static_cast<uint8_t>(j[at + 8]);
      return;
    }
    at += 2 + length;
  }
}

// The rendered picture saved through File > Save As as a bitmap, a TIFF and a JPEG: each file has
// the picture's size by its own header; each opened again through File > Open shows the picture: the
// bitmap's and the TIFF's pixels those of the rendering, the JPEG's within a mean difference of 8.
TEST_F(RenderRunProgram, TheRenderedPictureSavedAsBitmapTiffAndJpegOpensAgainAsTheSamePicture) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("render-reopen-kinds");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] { DrawThenRender(SaveThreeAndReopen); }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no picture window")) << r.Describe();
  ASSERT_FALSE(r.Has("picture not in front")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  EXPECT_EQ(r.All("saved"), (std::vector<std::string>{"rendered", "rendered", "rendered"})) << r.Describe();
  const std::string size = r.Get("frame rendered");
  ASSERT_EQ(size, "300 x 200") << r.Describe();
  const std::string bmp = ReadFile(here + "/rendered.bmp"), tif = ReadFile(here + "/rendered.tif"),
                    jpg = ReadFile(here + "/rendered.jpg");
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(static_cast<int32_t>(Le(bmp, 18, 4)), 300);
  EXPECT_EQ(std::abs(static_cast<int32_t>(Le(bmp, 22, 4))), 200);
  uint32_t w = 0, h = 0;
  TiffSize(tif, &w, &h);
  EXPECT_EQ(w, 300u);
  EXPECT_EQ(h, 200u);
  JpegSize(jpg, &w, &h);
  EXPECT_EQ(w, 300u);
  EXPECT_EQ(h, 200u);
  const std::vector<Rgb> rendered = ParseGrid(r.Get("pixels rendered"));
  ASSERT_EQ(rendered.size(), 600u) << r.Describe();
  // The rendering is not one colour: the model shows over the background.
  int distinct = 0;
  for (const Rgb& p : rendered) distinct += p.r != rendered[0].r || p.g != rendered[0].g || p.b != rendered[0].b;
  EXPECT_GT(distinct, 50);
  for (const std::string& name : kSavedPictures) {
    SCOPED_TRACE(name);
    EXPECT_EQ(r.Get("frame " + name), size) << r.Describe();
    const std::vector<Rgb> opened = ParseGrid(r.Get("pixels " + name));
    ASSERT_EQ(opened.size(), rendered.size()) << r.Describe();
    double sum = 0;
    int exact = 0;
    for (size_t i = 0; i < opened.size(); ++i) {
      const int d = std::abs(opened[i].r - rendered[i].r) + std::abs(opened[i].g - rendered[i].g) +
                    std::abs(opened[i].b - rendered[i].b);
      sum += d / 3.0;
      exact += d == 0;
    }
    if (name == "rendered.jpg") {
      EXPECT_LE(sum / static_cast<double>(opened.size()), 8.0);
    } else {
      EXPECT_EQ(exact, static_cast<int>(opened.size())) << "the same pixels";
    }
  }
}

// ---- Haze ----

constexpr int16_t kOptionsPage = 1, kHazeItem = 15;

// The pixels where the slab's centre and four points near its corners (0.3 inside them) project, as
// "r,g,b" under key: the slab's, or the wall's that hides them there.
void NoteSlabPoints(const std::string& key) {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  double top = 0;
  if (pict == nullptr || !SlabTop(&top)) {
    Finding("no picture or slab", key);
    return;
  }
  const RenderSettings& s = CurEnv3D()->render;
  const double points[5][2] = {{3, 2}, {1.3, 1.3}, {4.7, 1.3}, {4.7, 2.7}, {1.3, 2.7}};
  for (int i = 0; i < 5; ++i) {
    int32_t column = 0, row = 0;
    if (!PicturePixel(points[i][0], points[i][1], top, s.picWidth, s.picHeight, &column, &row)) {
      Finding("point off the picture", i);
      continue;
    }
    const uint32_t p = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)});
    Finding(key + " point " + std::to_string(i),
            std::to_string((p >> 8) & 0xff) + "," + std::to_string((p >> 16) & 0xff) + "," + std::to_string((p >> 24) & 0xff));
  }
}

// Rendered with the default settings (haze on), then haze switched off in Rendering Settings and
// rendered again.
void HazeThenNone() {
  NoteSlabPoints("hazed");
  const View3DState* view = CurView3DState();
  if (view != nullptr) {
    Finding("haze colour", std::to_string(view->thirdColor[0] >> 8) + "," + std::to_string(view->thirdColor[1] >> 8) +
                               "," + std::to_string(view->thirdColor[2] >> 8));
  }
  Finding("haze on", CurEnv3D()->render.hazeOn);
  const int16_t item = placed_door_steps::WindowMenuItemOf(27);
  if (item == 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) Finding("no 3D window in the Window menu", "");
  e2e::Pause(2);
  e2e::AfterUpdates([] {
    tb::AnswerModal(kRenderDlg, {tb::ClickItem(kHazeItem), tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kOptionsPage)) Finding("no options item", "");
    e2e::AfterModal(kRenderDlg, 0, [] {
      Finding("haze after", CurEnv3D()->render.hazeOn);
      if (!e2e::ScriptMenuChoice(k3DMenu, kRenderItem)) Finding("no render item", "");
      e2e::Pause(4);
      Then([] {
        NoteSlabPoints("clear");
        e2e::QuitByMenu();
      });
    });
  });
}

Rgb ParseRgb(const std::string& t) {
  Rgb c{-1, -1, -1};
  if (std::sscanf(t.c_str(), "%d,%d,%d", &c.r, &c.g, &c.b) != 3) c = Rgb{-1, -1, -1};
  return c;
}

int RgbDistance(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Haze, on in the default settings, draws surfaces towards the haze colour by their distance from the
// eye (which stands above the model's top centre). Of the points noted, those that show the centre's
// colour without haze lie on the centre's flat face (lit alike); with haze each of them, farther
// from the eye, is nearer the haze colour than the centre, and the centre differs from the clear
// picture.
TEST_F(RenderRunProgram, HazeDrawsTheFartherPartsOfAFaceTowardsTheHazeColour) {
  const e2e::RunResult r = Run([] { DrawThenRender(HazeThenNone); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no picture or slab")) << r.Describe();
  ASSERT_FALSE(r.Has("no options item")) << r.Describe();
  EXPECT_EQ(r.Int("haze on"), 1) << r.Describe();
  EXPECT_EQ(r.Int("haze after"), 0) << r.Describe();
  const Rgb haze = ParseRgb(r.Get("haze colour"));
  ASSERT_GE(haze.r, 0) << r.Describe();
  const Rgb clearCentre = ParseRgb(r.Get("clear point 0")), hazedCentre = ParseRgb(r.Get("hazed point 0"));
  ASSERT_GE(clearCentre.r, 0) << r.Describe();
  ASSERT_GE(hazedCentre.r, 0) << r.Describe();
  int seen = 0;
  for (int i = 1; i <= 4; ++i) {
    const Rgb clear = ParseRgb(r.Get("clear point " + std::to_string(i)));
    const Rgb hazed = ParseRgb(r.Get("hazed point " + std::to_string(i)));
    // A point of another face shows another colour without haze.
    if (clear.r < 0 || RgbDistance(clear, clearCentre) > 1) continue;
    ++seen;
    EXPECT_LT(RgbDistance(hazed, haze) + 3, RgbDistance(hazedCentre, haze)) << "corner " << i << "\n" << r.Describe();
  }
  EXPECT_GE(seen, 1) << r.Describe();
  EXPECT_GT(RgbDistance(hazedCentre, clearCentre), 3) << r.Describe();
}


// ---- A lamp's light on the slab ----

constexpr int16_t kLampTool = 8, kSunItem = 22, kLampsItem = 23;
constexpr int16_t kSlabTool = 9;
const Coord kLampAt{1.5, 2};
// Slab points beside the lamp and 3 m from it (model x, y); the lamp may hide one of them.
const double kNearPoints[2][2] = {{1.5, 2.5}, {2.0, 2}};
const double kFarPoints[3][2] = {{4.5, 2}, {4.4, 2.8}, {4.4, 1.2}};

// The slab's pixels at the near and far points as brightness levels, and its pixel at the centre.
void NoteLampPoints(const std::string& key) {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  double top = 0;
  if (pict == nullptr || !SlabTop(&top)) {
    Finding("no picture or slab", key);
    return;
  }
  const RenderSettings& s = CurEnv3D()->render;
  const auto note = [&](const std::string& name, double x, double y) {
    // Where the last rendering put the point: the view's projection, then the rendering's own grid
    // mapping (samples; oversample of them a pixel).
    double px = x, py = y, pz = top, gc = 0, gr = 0, gd = 0;
    ProjCoord3DVis(&px, &py, &pz);
    GridPoint(px, py, pz, &gc, &gr, &gd);
    const double o = std::max<int16_t>(s.oversample, 1);
    const int32_t column = static_cast<int32_t>(std::floor(gc / o)), row = static_cast<int32_t>(std::floor(gr / o));
    if (column < 0 || column >= s.picWidth || row < 0 || row >= s.picHeight) return Finding("point off the picture", name);
    const uint32_t p = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)});
    Finding(key + " " + name, std::to_string(p));
    Finding(key + " at " + name, std::to_string(column) + " " + std::to_string(row));
  };
  for (int i = 0; i < 2; ++i) note("near " + std::to_string(i), kNearPoints[i][0], kNearPoints[i][1]);
  for (int i = 0; i < 3; ++i) note("far " + std::to_string(i), kFarPoints[i][0], kFarPoints[i][1]);
  note("centre", 3, 2);
  Finding(key + " light flags", s.lightFlags);
  if (const m3d::LightRec* l = m3d::GetLGHTNum() >= 1 ? m3d::GetLGHT(1) : nullptr; l != nullptr) {
    Finding(key + " light", std::to_string(l->type) + " at " + std::to_string(l->pos[0]) + " " + std::to_string(l->pos[1]) +
                                " " + std::to_string(l->pos[2]) + " far " + std::to_string(l->distance2));
  }
  Finding(key + " slab top", top);
}

// Rendering Settings' options page: the items clicked, OK; then 3D > Render and next.
void SetOptionsAndRender(std::vector<tb::ModalStep> steps, std::function<void()> next) {
  const int16_t item = placed_door_steps::WindowMenuItemOf(27);
  if (item == 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) Finding("no 3D window in the Window menu", "");
  e2e::Pause(2);
  e2e::AfterUpdates([steps, next] {
    std::vector<tb::ModalStep> all = steps;
    all.push_back(tb::ClickItem(1));
    tb::AnswerModal(kRenderDlg, all);
    if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kOptionsPage)) Finding("no options item", "");
    static int shown = 0;
    e2e::AfterModal(kRenderDlg, shown++, [next] {
      if (!e2e::ScriptMenuChoice(k3DMenu, kRenderItem)) Finding("no render item", "");
      e2e::Pause(4);
      Then(next);
    });
  });
}

// A 6 x 4 m slab drawn with the slab tool; then next.
void DrawSlabOnly(std::function<void()> next) {
  if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([next] {
    for (Coord p : {Coord{0, 0}, Coord{6, 0}, Coord{6, 4}, Coord{0, 4}, Coord{0, 0}}) e2e::ClickPlan(p);
    Then([next] {
      e2e::PressKey(27);
      Then(next);
    });
  });
}

// A slab, a lamp of the light library placed on it with the lamp tool; the sun off,
// the lamps on and haze off in Rendering Settings, rendered; then the lamps off (the sun on again) and
// rendered again.
void LampScenario() {
  DrawSlabOnly([] {
    if (!e2e::ClickTool(kLampTool)) return e2e::QuitByMenu();
    Then([] {
      tb::Point at{};
      if (e2e::PlanPoint(kLampAt, &at)) e2e::MoveTo(at);
      e2e::Pause(2);
      if (!e2e::ClickPlan(kLampAt)) Finding("point off", "lamp");
      Then([] {
        if (LoopState().nesting > 1 && !e2e::ClickPlan(Coord{kLampAt.x + 1, kLampAt.y})) Finding("point off", "turn");
        Then([] {
          Finding("lamps placed", e2e::CountLiveElems(kLightType));
          if (!e2e::Open3DWindowInFront([] {
                e2e::Pause(2);
                Then([] {
                  Finding("model lights", m3d::GetLGHTNum());
                  // The sun off (the dialog keeps one source on: the lamps come on), haze off.
                  SetOptionsAndRender({tb::ClickItem(kSunItem), tb::ClickItem(kHazeItem)}, [] {
                    NoteLampPoints("lit");
                    // The lamps off: the sun comes on again.
                    SetOptionsAndRender({tb::ClickItem(kLampsItem)}, [] {
                      NoteLampPoints("sunny");
                      e2e::QuitByMenu();
                    });
                  });
                });
              })) {
            Finding("no 3D window item", "");
            e2e::QuitByMenu();
          }
        });
      });
    });
  });
}

// A lamp placed with the lamp tool lights the slab: with the sun off and the lamps on (Rendering
// Settings) a slab pixel beside the lamp is brighter than one about 3 m away. Which points show the
// slab (not a wall or the lamp) the sunny picture tells: the flat slab has one colour in the sun.
TEST_F(RenderRunProgram, ALampLightsTheSlabBesideItMoreThanThreeMetresAway) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLightLibraryPath()};
  const e2e::RunResult r = Run(LampScenario, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("lamps placed"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  ASSERT_FALSE(r.Has("no options item")) << r.Describe();
  ASSERT_FALSE(r.Has("no picture or slab")) << r.Describe();
  EXPECT_EQ(r.Int("model lights"), 1) << r.Describe();
  EXPECT_EQ(r.Int("lit light flags") & 0x5, 0x4) << r.Describe();
  EXPECT_EQ(r.Int("sunny light flags") & 0x5, 0x1) << r.Describe();
  const auto level = [&](const std::string& key) {
    const std::string v = r.Get(key);
    return v.empty() ? -1.0 : Brightness(static_cast<uint32_t>(std::stoul(v)));
  };
  // The slab's colour in the sun; a point showing something else is hidden by the lamp.
  const double sunny = level("sunny centre");
  ASSERT_GE(sunny, 0) << r.Describe();
  double nearest = -1, farthest = -1;
  for (int i = 0; i < 2; ++i) {
    const std::string k = "near " + std::to_string(i);
    if (std::fabs(level("sunny " + k) - sunny) < 0.5) nearest = std::max(nearest, level("lit " + k));
  }
  for (int i = 0; i < 3; ++i) {
    const std::string k = "far " + std::to_string(i);
    if (std::fabs(level("sunny " + k) - sunny) < 0.5) farthest = std::max(farthest, level("lit " + k));
  }
  ASSERT_GE(nearest, 0) << "no near point shows the slab\n" << r.Describe();
  ASSERT_GE(farthest, 0) << "no far point shows the slab\n" << r.Describe();
  EXPECT_GT(nearest, farthest + 10) << r.Describe();
}


// ---- A part's picture rendered as a texture ----

constexpr int16_t kObjectTool = 7, kTextureItem = 20;
const Coord kEaselAt{3.0, 2.0};

// The pixels of a grid of points over the easel's picture (half the part's 2 x 1 size, a quarter in
// from its sides, on top of its 0.1 thick box), as their channels, under key: how many are plainly
// red, green or blue (one channel 30 levels above both others).
void NoteEaselPicture(const std::string& key) {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  if (pict == nullptr) {
    Finding("no picture", key);
    return;
  }
  const RenderSettings& s = CurEnv3D()->render;
  const double o = std::max<int16_t>(s.oversample, 1);
  int32_t seen = 0, red = 0, green = 0, blue = 0;
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j < 5; ++j) {
      double x = kEaselAt.x + 0.55 + 0.9 * i / 8, y = kEaselAt.y + 0.3 + 0.4 * j / 4, z = 0.1;
      double gc = 0, gr = 0, gd = 0;
      ProjCoord3DVis(&x, &y, &z);
      GridPoint(x, y, z, &gc, &gr, &gd);
      const int32_t column = static_cast<int32_t>(std::floor(gc / o)), row = static_cast<int32_t>(std::floor(gr / o));
      if (column < 0 || column >= s.picWidth || row < 0 || row >= s.picHeight) continue;
      const uint32_t p = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)});
      const int r = (p >> 8) & 0xff, g = (p >> 16) & 0xff, b = (p >> 24) & 0xff;
      ++seen;
      red += r > g + 30 && r > b + 30;
      green += g > r + 30 && g > b + 30;
      blue += b > r + 30 && b > g + 30;
    }
  }
  Finding(key + " seen", seen);
  Finding(key + " red", red);
  Finding(key + " green", green);
  Finding(key + " blue", blue);
}

void EaselScenario() {
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    tb::Point pt{};
    if (!e2e::PlanPoint(kEaselAt, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!e2e::ClickPlan(kEaselAt)) return e2e::QuitByMenu();
    e2e::AfterUpdates([] {
      Finding("objects", e2e::CountLiveElems(kSymbType));
      if (!e2e::Open3DWindowInFront([] {
            e2e::Pause(2);
            Then([] {
              // Textures are on in the default settings.
              Finding("textures on", CurEnv3D()->render.textureOn);
              if (!e2e::ScriptMenuChoice(k3DMenu, kRenderItem)) Finding("no render item", "");
              e2e::Pause(4);
              Then([] {
                NoteEaselPicture("textured");
                SetOptionsAndRender({tb::ClickItem(kTextureItem)}, [] {
                  Finding("textures after", CurEnv3D()->render.textureOn);
                  NoteEaselPicture("plain");
                  e2e::QuitByMenu();
                });
              });
            });
          })) {
        Finding("no 3D window item", "");
        e2e::QuitByMenu();
      }
    });
  });
}

// A part whose 3D script lays a picture (the easel's 2 x 2 pixel canvas: red, green, blue, white)
// renders it as a texture: with textures on (the default) the picture's place shows its red and
// green texels; switched off in Rendering Settings it shows the part's own plain colour.
TEST_F(RenderRunProgram, APartsPictureRendersAsATextureWithTexturesOn) {
  e2e::RunOptions options;
  options.libraryFolders = {TestPictureLibraryPath()};
  const e2e::RunResult r = Run(EaselScenario, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  ASSERT_FALSE(r.Has("no picture")) << r.Describe();
  EXPECT_EQ(r.Int("textures on"), 1) << r.Describe();
  EXPECT_EQ(r.Int("textures after"), 0) << r.Describe();
  ASSERT_GE(r.Int("textured seen"), 30) << r.Describe();
  // The picture lies on the box's top face, in its plane: where the two are level the box's face
  // may win, so not every texel shows; the canvas's top row (red and green) does.
  EXPECT_GE(r.Int("textured red"), 3) << r.Describe();
  EXPECT_GE(r.Int("textured green"), 3) << r.Describe();
  EXPECT_EQ(r.Int("plain red") + r.Int("plain green") + r.Int("plain blue"), 0) << r.Describe();
}

// ---- A picture's alpha channel ----

// The pixels of a grid of points over the cutout's picture (0.05 above the part's 0.1 thick box),
// left half (its opaque red pixel) and right half (its clear pixel), under key: how many are seen,
// plainly red or plainly blue.
void NoteCutoutPicture(const std::string& key) {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  if (pict == nullptr) {
    Finding("no picture", key);
    return;
  }
  const RenderSettings& s = CurEnv3D()->render;
  const double o = std::max<int16_t>(s.oversample, 1);
  for (int half = 0; half < 2; ++half) {
    int32_t seen = 0, red = 0, blue = 0;
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) {
        double x = kEaselAt.x + 0.55 + half * 0.5 + 0.4 * i / 4, y = kEaselAt.y + 0.3 + 0.4 * j / 4, z = 0.15;
        double gc = 0, gr = 0, gd = 0;
        ProjCoord3DVis(&x, &y, &z);
        GridPoint(x, y, z, &gc, &gr, &gd);
        const int32_t column = static_cast<int32_t>(std::floor(gc / o)), row = static_cast<int32_t>(std::floor(gr / o));
        if (column < 0 || column >= s.picWidth || row < 0 || row >= s.picHeight) continue;
        const uint32_t p = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)});
        const int r = (p >> 8) & 0xff, g = (p >> 16) & 0xff, b = (p >> 24) & 0xff;
        ++seen;
        red += r > g + 30 && r > b + 30;
        blue += b > r + 30 && b > g + 30;
      }
    }
    const std::string side = key + (half == 0 ? " left" : " right");
    Finding(side + " seen", seen);
    Finding(side + " red", red);
    Finding(side + " blue", blue);
  }
}

void CutoutScenario() {
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    tb::Point pt{};
    if (!e2e::PlanPoint(kEaselAt, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!e2e::ClickPlan(kEaselAt)) return e2e::QuitByMenu();
    e2e::AfterUpdates([] {
      Finding("objects", e2e::CountLiveElems(kSymbType));
      if (!e2e::Open3DWindowInFront([] {
            e2e::Pause(2);
            Then([] {
              if (!e2e::ScriptMenuChoice(k3DMenu, kRenderItem)) Finding("no render item", "");
              e2e::Pause(4);
              Then([] {
                NoteCutoutPicture("cutout");
                e2e::QuitByMenu();
              });
            });
          })) {
        Finding("no 3D window item", "");
        e2e::QuitByMenu();
      }
    });
  });
}

// A part whose picture file keeps an alpha channel (a TIFF of four samples, its alpha used by the
// part's PICTURE): 3D > Render shows the picture's opaque red half and, through its clear half, the
// part's box below it (nothing of the clear pixel's blue). Which half is which is not asked: the
// picture's texture is laid from the model's origin, so it shows moved by its place modulo its
// size.
TEST_F(RenderRunProgram, APicturesClearPixelsShowWhatLiesBehindIt) {
  e2e::RunOptions options;
  options.libraryFolders = {TestCutoutLibraryPath()};
  const e2e::RunResult r = Run(CutoutScenario, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  ASSERT_FALSE(r.Has("no picture")) << r.Describe();
  ASSERT_GE(r.Int("cutout left seen"), 20) << r.Describe();
  ASSERT_GE(r.Int("cutout right seen"), 20) << r.Describe();
  const int64_t left = r.Int("cutout left red"), right = r.Int("cutout right red");
  EXPECT_GE(std::max(left, right), std::min(r.Int("cutout left seen"), r.Int("cutout right seen")) - 2) << r.Describe();
  EXPECT_EQ(std::min(left, right), 0) << "the clear half shows the box\n" << r.Describe();
  EXPECT_EQ(r.Int("cutout left blue") + r.Int("cutout right blue"), 0) << r.Describe();
}

// ---- The background picture ----

constexpr const char* kBackgroundName = "quarters.bmp";
constexpr int16_t kSizePage = 2, kPictureButton = 54, kAlphaItem = 47;
// The picture's quarters, top left, top right, bottom left, bottom right (red, green, blue).
constexpr uint8_t kQuarters[4][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {220, 220, 60}};

// A bitmap of w x h pixels in four coloured quarters: 24 bits, or with alphas (one a quarter) 32 bits
// whose fourth byte is the quarter's alpha.
bool WriteQuartersBitmap(const std::string& path, int32_t w, int32_t h, const uint8_t* alphas = nullptr) {
  const int32_t bytes = alphas != nullptr ? 4 : 3;
  const int32_t row = (bytes * w + 3) / 4 * 4, data = row * h;
  std::vector<uint8_t> b(54 + static_cast<size_t>(data), 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, static_cast<uint32_t>(8 * bytes), 2);
  put(34, static_cast<uint32_t>(data), 4);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t top = h - 1 - y;  // rows are stored bottom first
    for (int32_t x = 0; x < w; ++x) {
      const int32_t q = (top < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1);
      const uint8_t* c = kQuarters[q];
      uint8_t* p = b.data() + 54 + static_cast<size_t>(y) * row + static_cast<size_t>(bytes) * x;
      p[0] = c[2], p[1] = c[1], p[2] = c[0];
      if (alphas != nullptr) p[3] = alphas[q];
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

uint32_t PixelOfBytes(const uint8_t c[3]) {
  return (uint32_t{c[2]} << 24) | (uint32_t{c[1]} << 16) | (uint32_t{c[0]} << 8);
}

// The window's pixels near the picture's four corners (no model there) against the picture's
// quarters, and the slab's centre, which the model covers.
void NoteBackgroundPicture() {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  double top = 0;
  if (pict == nullptr || !SlabTop(&top)) {
    Finding("no picture or slab", "");
    return e2e::QuitByMenu();
  }
  const RenderSettings& s = CurEnv3D()->render;
  Finding("width", s.picWidth);
  Finding("height", s.picHeight);
  Finding("placed", std::to_string(s.bkgPictRect[0]) + " " + std::to_string(s.bkgPictRect[1]) + " " +
                        std::to_string(s.bkgPictRect[2]) + " " + std::to_string(s.bkgPictRect[3]));
  Finding("alpha option", s.bkgFlags & 1);
  const int16_t w = s.picWidth, h = s.picHeight;
  const tb::Point corners[4] = {{4, 4}, {4, static_cast<int16_t>(w - 5)}, {static_cast<int16_t>(h - 5), 4},
                                {static_cast<int16_t>(h - 5), static_cast<int16_t>(w - 5)}};
  int matching = 0;
  for (int q = 0; q < 4; ++q) {
    const uint32_t got = e2e::WindowPixel(pict, corners[q]);
    Finding("corner " + std::to_string(q), got);
    if (got == PixelOfBytes(kQuarters[q])) ++matching;
  }
  Finding("corners matching the picture", matching);
  int32_t column = 0, row = 0;
  if (!PicturePixel(3, 2, top, w, h, &column, &row)) {
    Finding("slab centre not in the picture", 1);
    return e2e::QuitByMenu();
  }
  const uint32_t slab = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)});
  // The background colours the picture lies over, as the window's pixels hold 8-bit colours.
  auto colourOf = [](const uint16_t c[3]) {
    const uint8_t bytes[3] = {static_cast<uint8_t>(c[0] >> 8), static_cast<uint8_t>(c[1] >> 8),
                              static_cast<uint8_t>(c[2] >> 8)};
    return PixelOfBytes(bytes);
  };
  Finding("sky", colourOf(s.skyColour));
  Finding("ground", colourOf(s.groundColour));
  bool slabIsPicture = false;
  for (const auto& c : kQuarters) slabIsPicture = slabIsPicture || slab == PixelOfBytes(c);
  Finding("slab shows the picture", slabIsPicture ? 1 : 0);
  e2e::QuitByMenu();
}

// The walls and the slab drawn and the 3D window opened; Rendering Settings > Size and Background:
// the Picture button, the bitmap chosen in the Open dialog, the alpha channel option on, OK; 3D >
// Render.
void ChooseBackgroundThenRender() {
  placed_door_steps::DrawWallsAndASlab([] {
    if (!e2e::Open3DWindowInFront([] {
          e2e::Pause(2);
          Then([] {
            tb::AnswerModal(kRenderDlg, {tb::ClickItem(kPictureButton)});
            tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileList, kBackgroundName), tb::ClickItem(1)});
            if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kSizePage)) Finding("no size item", "");
            e2e::AfterModal(kOpenDlg, 0, [] {
              // Back on the settings page: the alpha channel option, then OK.
              if (!e2e::ClickModalItem(kAlphaItem) || !e2e::ClickModalItem(1)) return e2e::QuitByMenu();
              e2e::AfterModal(kRenderDlg, 0, [] {
                e2e::NoteModals();
                if (!e2e::ScriptMenuChoice(k3DMenu, kRenderItem)) Finding("no render item", "");
                e2e::Pause(4);
                Then(NoteBackgroundPicture);
              });
            });
          });
        })) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

// A bitmap of the picture's size chosen as the background picture in the settings dialog: the
// rendered picture shows it where no model lies, each corner the colour of its quarter, and the model
// over it.
TEST_F(RenderRunProgram, TheBackgroundPictureChosenInTheSettingsShowsBehindTheModel) {
  e2e::RunOptions options;
  options.home = e2e::NewHome("render-background");
  ASSERT_FALSE(options.home.empty());
  ASSERT_TRUE(WriteQuartersBitmap(options.home + "/" + kBackgroundName, 300, 200));
  const e2e::RunResult r = Run(ChooseBackgroundThenRender, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no picture or slab")) << r.Describe();
  EXPECT_EQ(r.Int("width"), 300) << r.Describe();
  EXPECT_EQ(r.Int("height"), 200) << r.Describe();
  EXPECT_EQ(r.Get("placed"), "0 0 200 300") << "the picture at its own size\n" << r.Describe();
  EXPECT_EQ(r.Int("alpha option"), 1) << r.Describe();
  EXPECT_EQ(r.Int("corners matching the picture"), 4) << r.Describe();
  ASSERT_EQ(r.Get("slab centre not in the picture"), "") << r.Describe();
  EXPECT_EQ(r.Int("slab shows the picture"), 0) << r.Describe();
}


// The channels of a window pixel (red, green, blue), as PixelOfBytes puts them.
void PixelChannels(uint32_t pixel, int32_t out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = static_cast<int32_t>((pixel >> (8 + 8 * k)) & 0xFF);
}

// A background picture with an alpha channel: its clear quarters show the sky or the ground colour
// exactly, the opaque quarter its own colour, and the half-clear one the picture's colour laid over
// the background by half.
TEST_F(RenderRunProgram, TheBackgroundPicturesClearPixelsShowTheBackgroundColour) {
  e2e::RunOptions options;
  options.home = e2e::NewHome("render-background-alpha");
  ASSERT_FALSE(options.home.empty());
  const uint8_t alphas[4] = {0, 255, 128, 0};
  ASSERT_TRUE(WriteQuartersBitmap(options.home + "/" + kBackgroundName, 300, 200, alphas));
  const e2e::RunResult r = Run(ChooseBackgroundThenRender, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no picture or slab")) << r.Describe();
  ASSERT_TRUE(r.Has("sky") && r.Has("corner 3")) << r.Describe();
  const uint32_t sky = static_cast<uint32_t>(std::stoll(r.Get("sky")));
  const uint32_t ground = static_cast<uint32_t>(std::stoll(r.Get("ground")));
  ASSERT_NE(sky, ground) << r.Describe();
  for (int q = 0; q < 4; ++q) {
    const uint32_t got = static_cast<uint32_t>(std::stoll(r.Get("corner " + std::to_string(q))));
    SCOPED_TRACE("quarter " + std::to_string(q));
    if (alphas[q] == 0) {
      EXPECT_TRUE(got == sky || got == ground) << got << "\n" << r.Describe();
    } else if (alphas[q] == 255) {
      EXPECT_EQ(got, PixelOfBytes(kQuarters[q])) << r.Describe();
    } else {
      // Half of the picture's colour over the sky or the ground, within two levels a channel.
      int32_t g[3], over[2][3];
      PixelChannels(got, g);
      PixelChannels(sky, over[0]);
      PixelChannels(ground, over[1]);
      bool near = false;
      for (const auto& u : over) {
        bool all = true;
        for (int k = 0; k < 3; ++k) {
          const int32_t want = (alphas[q] * kQuarters[q][k] + (255 - alphas[q]) * u[k] + 127) / 255;
          all = all && std::abs(g[k] - want) <= 2;
        }
        near = near || all;
      }
      EXPECT_TRUE(near) << got << "\n" << r.Describe();
    }
  }
  EXPECT_EQ(r.Int("slab shows the picture"), 0) << r.Describe();
}

// ---- The background picture through see-through surfaces ----

constexpr int16_t kSlabDlg = 1230, kSlabMatItems[3] = {8, 9, 10};
constexpr int16_t kTransparencyItem = 17, k3DWinKind = 27;

struct SlabSample {
  int32_t column, row, quarter;
  uint32_t before;
};
std::vector<SlabSample>& SlabSamples() {
  static std::vector<SlabSample> samples;
  return samples;
}

// The quarter of the 300 x 200 picture a pixel lies in, or -1 within 3 pixels of a border between
// quarters.
int32_t QuarterOf(int32_t column, int32_t row, int32_t w, int32_t h) {
  if (std::abs(column - w / 2) < 3 || std::abs(row - h / 2) < 3) return -1;
  return (row < h / 2 ? 0 : 2) + (column < w / 2 ? 0 : 1);
}

// The window's pixels at a grid of points on the slab's top (those inside the picture and away from
// the quarters' borders), the first time; the second time how each one moved: towards the colour of
// the picture's quarter behind it (the cosine between the move and the way to that colour), for the
// points whose pixel changed by more than 10 levels.
void NoteSlabSamples(bool first) {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  double top = 0;
  if (pict == nullptr || !SlabTop(&top)) {
    Finding("no picture or slab", "");
    return e2e::QuitByMenu();
  }
  const RenderSettings& s = CurEnv3D()->render;
  std::vector<SlabSample>& samples = SlabSamples();
  if (first) {
    samples.clear();
    for (double x = 1.2; x <= 4.81; x += 0.2) {
      for (double y = 1.2; y <= 2.81; y += 0.2) {
        int32_t column = 0, row = 0;
        if (!PicturePixel(x, y, top, s.picWidth, s.picHeight, &column, &row)) continue;
        const int32_t q = QuarterOf(column, row, s.picWidth, s.picHeight);
        if (q < 0) continue;
        const uint32_t p = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)});
        samples.push_back(SlabSample{column, row, q, p});
      }
    }
    Finding("slab samples", static_cast<int64_t>(samples.size()));
    return;
  }
  int32_t changed = 0, towards = 0;
  bool quarters[4] = {};
  double worst = 1;
  for (const SlabSample& m : samples) {
    const uint32_t now = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(m.row), static_cast<int16_t>(m.column)});
    double move[3], way[3], mm = 0, ww = 0, dot = 0;
    for (int k = 0; k < 3; ++k) {
      const double b = (m.before >> (8 * (k + 1))) & 0xff, n = (now >> (8 * (k + 1))) & 0xff;
      move[k] = n - b;
      way[k] = kQuarters[m.quarter][k] - b;
      mm += move[k] * move[k];
      ww += way[k] * way[k];
      dot += move[k] * way[k];
    }
    if (std::sqrt(mm) <= 10) continue;
    ++changed;
    const double cosine = ww > 0 ? dot / std::sqrt(mm * ww) : 0;
    worst = std::min(worst, cosine);
    if (cosine > 0.8) {
      ++towards;
      quarters[m.quarter] = true;
    }
  }
  Finding("changed samples", changed);
  Finding("samples towards their quarter", towards);
  Finding("quarters seen through", quarters[0] + quarters[1] + quarters[2] + quarters[3]);
  Finding("worst cosine x 100", static_cast<int32_t>(std::lround(worst * 100)));
}

// The 3D window brought to the front through the Window menu (the 3D menu acts on it), then next.
void Front3DThen(void (*next)()) {
  const int16_t item = placed_door_steps::WindowMenuItemOf(k3DWinKind);
  if (item == 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) Finding("no 3D window in the Window menu", "");
  e2e::Pause(2);
  Then(next);
}

// 3D > Render, then next once the picture is there.
void RenderThen(void (*next)()) {
  if (!e2e::ScriptMenuChoice(k3DMenu, kRenderItem)) {
    Finding("no render item", "");
    return e2e::QuitByMenu();
  }
  e2e::Pause(4);
  Then(next);
}

// The options page: the transparency switched on (also the haze off, so that only the surfaces'
// own colours and what they let through make the picture), OK; 3D > Render; the slab's samples
// noted against the first picture.
void TransparencyOnThenRender() {
  Front3DThen([] {
  tb::AnswerModal(kRenderDlg, {tb::ClickItem(kTransparencyItem), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kOptionsPage)) Finding("no options item", "");
  e2e::AfterModal(kRenderDlg, 2, [] {
    Finding("transparency", CurEnv3D()->render.transpOn);
    Front3DThen([] {
      RenderThen([] {
        NoteSlabSamples(false);
        e2e::QuitByMenu();
      });
    });
  });
  });
}

// A glass slab (its three materials Glass in the slab tool's settings) inside the walls; the haze off
// and the quarters bitmap chosen as the background picture; 3D > Render with the transparency off,
// then on.
void GlassSlabOverTheBackground() {
  std::vector<tb::ModalStep> steps;
  for (int16_t item : kSlabMatItems) steps.push_back(tb::PickPopupEntryNamed(item, "Glass"));
  steps.push_back(tb::ClickItem(1));
  placed_door_steps::ToolDialog(kSlabTool, kSlabDlg, steps, 0, [] {
    placed_door_steps::DrawWallsAndASlab([] {
      if (!e2e::Open3DWindowInFront([] {
            e2e::Pause(2);
            Then([] {
              // The haze and the transparency (on by default) off for the first picture.
              tb::AnswerModal(kRenderDlg,
                              {tb::ClickItem(kHazeItem), tb::ClickItem(kTransparencyItem), tb::ClickItem(1)});
              if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kOptionsPage)) {
                Finding("no options item", "");
              }
              e2e::AfterModal(kRenderDlg, 0, [] {
                tb::AnswerModal(kRenderDlg, {tb::ClickItem(kPictureButton)});
                tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileList, kBackgroundName), tb::ClickItem(1)});
                if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kSizePage)) {
                  Finding("no size item", "");
                }
                e2e::AfterModal(kOpenDlg, 0, [] {
                  if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
                  e2e::AfterModal(kRenderDlg, 1, [] {
                    const RenderSettings& s = CurEnv3D()->render;
                    Finding("background picture", s.bkgPict);
                    Finding("transparency before", s.transpOn);
                    Finding("haze", s.hazeOn);
                    RenderThen([] {
                      NoteSlabSamples(true);
                      TransparencyOnThenRender();
                    });
                  });
                });
              });
            });
          })) {
        Finding("no 3D window item", "");
        e2e::QuitByMenu();
      }
    });
  });
}

// A glass slab over the background picture: with the transparency on, the slab's pixels move
// towards the colour of the picture's quarter behind them (the picture shows through the slab's two
// faces), in more than one quarter, so it is the picture and not a plain colour that passes.
TEST_F(RenderRunProgram, TheBackgroundPictureShowsThroughASeeThroughSlab) {
  e2e::RunOptions options;
  options.home = e2e::NewHome("render-see-through");
  ASSERT_FALSE(options.home.empty());
  ASSERT_TRUE(WriteQuartersBitmap(options.home + "/" + kBackgroundName, 300, 200));
  const e2e::RunResult r = Run(GlassSlabOverTheBackground, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no picture or slab")) << r.Describe();
  ASSERT_FALSE(r.Has("missing tool button")) << r.Describe();
  EXPECT_EQ(r.Int("background picture"), 1) << r.Describe();
  EXPECT_EQ(r.Int("transparency before"), 0) << r.Describe();
  EXPECT_EQ(r.Int("haze"), 0) << r.Describe();
  EXPECT_EQ(r.Int("transparency"), 1) << r.Describe();
  ASSERT_GE(r.Int("slab samples"), 20) << r.Describe();
  // The walls hide most of the slab in this view: of its samples only those seen change.
  EXPECT_GE(r.Int("changed samples"), 5) << r.Describe();
  EXPECT_EQ(r.Int("samples towards their quarter"), r.Int("changed samples")) << r.Describe();
  EXPECT_GE(r.Int("quarters seen through"), 2) << r.Describe();
}


// ---- A user break ----

// Whether the slab's centre shows in the picture window (not the sky or ground colour), under key.
void NoteSlabCentre(const std::string& key) {
  tb::WindowPtr pict = FindWin(kPictureWinKind);
  double top = 0;
  int32_t column = 0, row = 0;
  const RenderSettings& s = CurEnv3D()->render;
  if (pict == nullptr || !SlabTop(&top) || !PicturePixel(3, 2, top, s.picWidth, s.picHeight, &column, &row)) {
    Finding(key + " no picture or slab", 1);
    return;
  }
  const uint32_t slab = e2e::WindowPixel(pict, tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(column)});
  const uint32_t sky = PixelOf(s.skyColour), ground = PixelOf(s.groundColour);
  Finding(key + " slab rendered", slab != sky && slab != ground ? 1 : 0);
}

// 3D > Render with Escape typed at once: the Escape waits in the queue while the picture renders
// and breaks it off; then 3D > Render again, untouched.
void RenderThenEscape() {
  placed_door_steps::DrawWallsAndASlab([] {
    if (!e2e::Open3DWindowInFront([] {
          e2e::Pause(2);
          Then([] {
            if (!e2e::ScriptMenuChoice(k3DMenu, kRenderItem)) {
              Finding("no render item", "");
              return e2e::QuitByMenu();
            }
            e2e::PressKey(27);
            e2e::Pause(4);
            Then([] {
              NoteSlabCentre("broken");
              Front3DThen([] {
              RenderThen([] {
                NoteSlabCentre("again");
                e2e::QuitByMenu();
              });
              });
            });
          });
        })) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

// Escape while the picture renders stops it before the slab is drawn; the break ends with that run:
// the next 3D > Render draws the whole picture.
TEST_F(RenderRunProgram, EscapeBreaksOffTheRenderingAndTheNextRenderIsWhole) {
  const e2e::RunResult r = Run(RenderThenEscape);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no render item")) << r.Describe();
  ASSERT_FALSE(r.Has("again no picture or slab")) << r.Describe();
  EXPECT_NE(r.Int("broken slab rendered"), 1) << "the slab is not drawn after the break\n" << r.Describe();
  EXPECT_EQ(r.Int("again slab rendered"), 1) << r.Describe();
}

}  // namespace

}  // namespace render_run_program_test
