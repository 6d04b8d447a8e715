// The fly-through and the sun study through the real program: four walls and a slab drawn, three
// cameras placed with the camera tool around them, two frames between cameras set in the camera
// path's settings (dialog 1206), the rendering size set to 160 x 120 in the rendering settings, the
// 3D window opened. 3D > Make Movie answered in its option dialog (1214), the Save dialog and the
// AVI options: the movie file that ffprobe reads has the path's 7 frames of 160 x 120 in Video 1
// and its frames differ (ffmpeg's framemd5); Show only (in the 3D window) writes no file. The same
// run into a frame series gives a frame-series file of 7 records whose pictures differ. The sun
// study (3D > Sun Study) from 10:00 to 12:00 every 60 minutes, with its shadow alert answered by
// turning the shadows on, gives a frame series of 3 records whose pictures differ. With the Special
// menu's build option "update per frame" a placed object whose 3D script grows with the frame number
// is made again for each frame: the frames differ from the same run without the option, and the
// model ends with the object's one body as high as the last frame makes it. A model file saved after
// a sun study holds the sun study's views as its cameras. The middle camera held two frames more (its
// hold typed into the path palette) makes a movie of 9 frames, its held step drawn once and recorded
// for each of its frames.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "database/record_layouts.h"
#include "geom/elem_record_fields.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/prog_registry.h"
#include "dialogs/dialog_items.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/toolbox/dialogs.h"
#include "platform/win32/folder_browser.h"
#include "program/placed_door_steps.h"
#include "program/plan_file_lines.h"
#include "program/program_rig.h"
#include "support/test_library.h"
#include "windows/nav_palette.h"
#include "windows/palettes.h"
#include "views3d/view3d_state.h"
#include "windows/window_records.h"

namespace fly_through_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132, kMovieItem = 16, kSunStudyItem = 17, kRenderingItem = 13;
constexpr int16_t kRenderMenu = 141, kSizePage = 2, kRenderDlg = 751;
constexpr int16_t kCameraTool = 26, kPathDlg = 1206, kPathSettingsItem = 39;
constexpr int16_t kAnimDlg = 1214, kSunDlg = 1239, kShadowAlert = 1970, kSaveDlg = 174, kNameItem = 2003;
// The output kinds' entries of the kind pop-up: 50, 51, 62, 57, 56, (0), 20, 32.
constexpr int16_t kArrowToolId = 1, kHoldItem = 38, kApplyItem = 2;
constexpr int16_t kBitmapEntry = 1, kSeriesEntry = 2, kAviEntry = 4, kQTEntry = 5, kPlanLinesEntry = 7, kLayoutEntry = 8;

struct Cam {
  Coord at, target;
};
constexpr Cam kCams[3] = {{{-1, -1.5}, {3, 2}}, {{3, -2}, {3, 2}}, {{7, -1.5}, {3, 2}}};

bool NavItemPoint(int16_t item, tb::Point* global) {
  tb::WindowPtr w = FindPaletteWin(kNavPathPalette);
  if (w == nullptr) return false;
  const tb::Rect r = DItemRectOf(w, item);
  if (r.right <= r.left) return false;
  *global = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
  return true;
}

void PlaceCamera(size_t i, std::function<void()> next) {
  if (i == 3) {
    Finding("cameras", e2e::CountLiveElems(kCameraType));
    return next();
  }
  if (!e2e::ClickPlan(kCams[i].at) || !e2e::ClickPlan(kCams[i].target)) return e2e::QuitByMenu();
  Then([i, next] { PlaceCamera(i + 1, next); });
}

// The navigation palette's path settings: `frames` frames from one camera to the next (3: two
// between).
void FramesBetween(std::function<void()> next, const char* frames = "3") {
  tb::Point button{};
  if (!e2e::ToolButtonPoint(kCameraTool, &button)) return e2e::QuitByMenu();
  e2e::ClickAt(button);
  e2e::ClickAt(button);
  Then([next, frames] {
    tb::Point settings{};
    if (!NavItemPoint(kPathSettingsItem, &settings)) {
      Finding("no path settings", "");
      return e2e::QuitByMenu();
    }
    tb::AnswerModal(kPathDlg, {tb::TypeIntoItem(8, frames), tb::ClickItem(1)});
    e2e::ClickAt(settings);
    e2e::AfterModal(kPathDlg, 0, next);
  });
}

void RenderSize(std::function<void()> next) {
  tb::AnswerModal(kRenderDlg, {tb::TypeIntoItem(44, "160"), tb::TypeIntoItem(45, "120"), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kSizePage)) Finding("no size item", "");
  e2e::AfterModal(kRenderDlg, 0, [next] {
    const RenderSettings& s = CurEnv3D()->render;
    Finding("picture width", s.picWidth);
    Finding("picture height", s.picHeight);
    next();
  });
}

// The plan with its walls, slab and cameras, the path settings (`frames` from one camera to the
// next) and the rendering size, the 3D window in front; then next.
void SetTheScene(std::function<void()> next, const char* frames = "3") {
  placed_door_steps::DrawWallsAndASlab([next, frames] {
    if (!e2e::ClickTool(kCameraTool)) return e2e::QuitByMenu();
    Then([next, frames] {
      PlaceCamera(0, [next, frames] {
        FramesBetween(
            [next] {
              RenderSize([next] {
                if (!e2e::Open3DWindowInFront([next] {
                      e2e::Pause(2);
                      Then(next);
                    })) {
                  Finding("no 3D window item", "");
                  e2e::QuitByMenu();
                }
              });
            },
            frames);
      });
    });
  });
}

// 3D > Make Movie with the dialog answered by the steps (then the Save dialog with the name, then
// for an AVI movie its options); next runs once the run has ended.
void FlyThrough(std::vector<tb::ModalStep> steps, const std::string& name, bool avi, std::function<void()> next) {
  tb::AnswerModal(kAnimDlg, steps);
  if (!name.empty()) tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kNameItem, name), tb::ClickItem(1)});
  if (avi) tb::AnswerModal(0, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kMovieItem)) Finding("no movie item", "");
  e2e::AfterModal(kAnimDlg, 0, [next] {
    e2e::AfterDialogs([next] {
      e2e::Pause(4);
      Then([next] {
        e2e::NoteModals();
        next();
      });
    });
  });
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string RunTool(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool HaveTool(const std::string& tool) { return !RunTool("command -v " + tool + " 2>/dev/null").empty(); }

std::string Probe(const std::string& path, const std::string& field) {
  return RunTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=" + field +
                 " -of default=nw=1:nk=1 '" + path + "' 2>&1");
}

// The distinct frame digests ffmpeg decodes from a movie.
size_t DistinctFrames(const std::string& path, size_t* total) {
  const std::string out = RunTool("ffmpeg -v error -nostdin -i '" + path + "' -map 0:v:0 -f framemd5 - 2>&1");
  std::set<std::string> digests;
  *total = 0;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t comma = line.rfind(',');
    if (comma == std::string::npos) continue;
    digests.insert(line.substr(comma + 1));
    ++*total;
  }
  return digests.size();
}

int32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

// A frame-series file: "BMSWinPlay", the frame count, the record offsets, each record a bitmap file
// (its header then its packed bitmap). The records' pictures, each as its bitmap's pixel bytes.
struct Series {
  bool sound = false;
  int32_t count = 0;
  std::vector<std::string> pixels;
  int32_t width = 0, height = 0;
};
Series ReadSeries(const std::string& path) {
  Series s;
  const std::string b = ReadFile(path);
  if (b.size() < 12 || b.compare(0, 10, "BMSWinPlay") != 0) return s;
  s.count = Le(b, 10, 2);
  if (s.count < 1 || b.size() < 12 + 4 * static_cast<size_t>(s.count)) return s;
  for (int32_t i = 0; i < s.count; ++i) {
    const size_t at = static_cast<size_t>(Le(b, 12 + 4 * static_cast<size_t>(i), 4));
    if (at + 54 > b.size() || b.compare(at, 2, "BM") != 0) return s;
    const size_t size = static_cast<size_t>(Le(b, at + 2, 4));
    const size_t offBits = static_cast<size_t>(Le(b, at + 10, 4));
    if (size < offBits || at + size > b.size()) return s;
    s.width = Le(b, at + 18, 4);
    s.height = std::abs(Le(b, at + 22, 4));
    s.pixels.push_back(b.substr(at + offBits, size - offBits));
  }
  s.sound = true;
  return s;
}

class FlyThroughProgram : public e2e::ProgramTest {
 protected:
  // The frame series of a run with the riser placed, in a home where the Special menu is on.
  Series RunRiser(bool update, e2e::RunResult* result);
};

const std::vector<tb::ModalStep> kAviSteps = {tb::ClickItem(18), tb::ClickItem(20), tb::ClickItem(12),
                                               tb::ClickItem(5), tb::PickPopupEntry(6, kAviEntry), tb::ClickItem(1)};

TEST_F(FlyThroughProgram, TheCameraPathRendersIntoAnAviMovie) {
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("fly-avi");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] { SetTheScene([] { FlyThrough(kAviSteps, "walk", true, e2e::QuitByMenu); }); }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  EXPECT_EQ(r.Int("picture width"), 160) << r.Describe();
  EXPECT_EQ(r.Int("picture height"), 120) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  const std::string movie = here + "/walk.avi";
  ASSERT_TRUE(std::filesystem::exists(movie)) << r.Describe();
  EXPECT_EQ(Probe(movie, "nb_read_frames"), "7");
  EXPECT_EQ(Probe(movie, "width"), "160");
  EXPECT_EQ(Probe(movie, "height"), "120");
  EXPECT_EQ(Probe(movie, "codec_name"), "msvideo1");
  EXPECT_EQ(Probe(movie, "r_frame_rate"), "10/1");
  size_t total = 0;
  EXPECT_GE(DistinctFrames(movie, &total), 5u) << "the camera moves from frame to frame";
  EXPECT_EQ(total, 7u);
}

// The same run as a QuickTime-format movie: 7 Cinepak frames of 160 x 120 that differ.
TEST_F(FlyThroughProgram, TheCameraPathRendersIntoAQuickTimeFormatMovie) {
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("fly-qt");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      FlyThrough({tb::ClickItem(18), tb::ClickItem(20), tb::ClickItem(12), tb::ClickItem(5),
                  tb::PickPopupEntry(6, kQTEntry), tb::ClickItem(1)},
                 "walk", false, e2e::QuitByMenu);
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  const std::string movie = here + "/walk.mov";
  ASSERT_TRUE(std::filesystem::exists(movie)) << r.Describe();
  EXPECT_EQ(Probe(movie, "nb_read_frames"), "7");
  EXPECT_EQ(Probe(movie, "width"), "160");
  EXPECT_EQ(Probe(movie, "height"), "120");
  EXPECT_EQ(Probe(movie, "codec_name"), "cinepak");
  size_t total = 0;
  EXPECT_GE(DistinctFrames(movie, &total), 5u) << "the camera moves from frame to frame";
  EXPECT_EQ(total, 7u);
}

// The middle camera held two frames more (the path palette's item 38, with the camera selected and
// Options > Settings of the Selection): then the movie has 9 frames, and the held camera's step is
// drawn once and recorded once for each of its 3 frames, which are alike.
int32_t GetDItemLongOf(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kNavPathPalette);
  if (w == nullptr) return -1;
  tb::Handle h = nullptr;
  int16_t type = 0;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  if (h == nullptr) return -2;
  tb::Str255 text{};
  tb::GetDialogItemText(h, text);
  return std::atoi(std::string(reinterpret_cast<const char*>(text + 1), text[0]).c_str());
}

void HoldTheMiddleCamera(std::function<void()> next) {
  if (!e2e::ClickTool(kArrowToolId)) return e2e::QuitByMenu();
  Then([next] {
    if (!e2e::ClickPlan(kCams[1].at)) return e2e::QuitByMenu();
    Then([next] {
      Finding("selected", SelListCount());
      if (!e2e::ClickTool(kCameraTool)) return e2e::QuitByMenu();
      Then([next] {
        e2e::CommandKey('t');
        Then([next] {
          Finding("palette open", FindPaletteWin(kNavPathPalette) != nullptr ? 1 : 0);
          tb::Point field{};
          if (!NavItemPoint(kHoldItem, &field)) {
            Finding("no hold field", "");
            return e2e::QuitByMenu();
          }
          // A drag over the (narrow) field selects its text, which the typing replaces.
          tb::ScriptDrag(tb::Point{field.v, static_cast<int16_t>(field.h + 20)},
                         tb::Point{field.v, static_cast<int16_t>(field.h - 22)}, 6);
          e2e::TypeText("2");
          Then([next] {
            Finding("hold typed", GetDItemLongOf(kHoldItem));
            tb::Point apply{};
            if (!NavItemPoint(kApplyItem, &apply)) return e2e::QuitByMenu();
            e2e::ClickAt(apply);
            Then(next);
          });
        });
      });
    });
  });
}

TEST_F(FlyThroughProgram, AHeldCameraIsRecordedOnceForEachOfItsFrames) {
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("fly-held");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    placed_door_steps::DrawWallsAndASlab([] {
      if (!e2e::ClickTool(kCameraTool)) return e2e::QuitByMenu();
      Then([] {
        PlaceCamera(0, [] {
          FramesBetween([] {
            HoldTheMiddleCamera([] {
              int32_t held = 0;
              for (int32_t i = 1; i <= GetElemCount(kCameraType, nullptr, false); ++i) {
                const ElemHead* cam = GetCameraRec(i);
                if (cam != nullptr && cam->state > 0) {
                  held = std::max<int32_t>(held, elemfields::Read<int16_t>(cam, elemfields::kCameraHoldFrames));
                }
              }
              Finding("held", held);
              if (!e2e::Open3DWindowInFront([] {
                    e2e::Pause(2);
                    Then([] {
                      FlyThrough({tb::ClickItem(18), tb::ClickItem(20), tb::ClickItem(12), tb::ClickItem(4),
                                  tb::PickPopupEntry(6, kAviEntry), tb::ClickItem(1)},
                                 "held", true, e2e::QuitByMenu);
                    });
                  })) {
                e2e::QuitByMenu();
              }
            });
          });
        });
      });
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 1) << r.Describe();
  ASSERT_EQ(r.Int("hold typed"), 2) << r.Describe();
  ASSERT_EQ(r.Int("held"), 2) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  const std::string movie = here + "/held.avi";
  ASSERT_TRUE(std::filesystem::exists(movie)) << r.Describe();
  EXPECT_EQ(Probe(movie, "nb_read_frames"), "9") << "seven path frames and two held";
  size_t total = 0;
  const size_t distinct = DistinctFrames(movie, &total);
  EXPECT_EQ(total, 9u);
  EXPECT_LE(distinct, 7u) << "the held camera's three frames are one picture";
  EXPECT_GE(distinct, 5u) << "the camera moves between the steps";
}

// Show only: the frames are drawn, no file is asked for or written.
TEST_F(FlyThroughProgram, ShowOnlyWritesNoFile) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("fly-show");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      FlyThrough({tb::ClickItem(18), tb::ClickItem(12), tb::ClickItem(4), tb::ClickItem(3)}, "", false, e2e::QuitByMenu);
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::ModalIs(m, 'D', kSaveDlg)) << m;
  for (const auto& e : std::filesystem::directory_iterator(here)) {
    const std::string ext = e.path().extension().string();
    EXPECT_TRUE(ext != ".avi" && ext != ".mov" && ext != ".bmp" && ext != ".bms") << e.path();
  }
}

// The picture add-on chosen as the rendering engine renders every frame: the AVI movie's 7 frames
// each show the sample's picture (its left half red, its right half blue), the same in every frame.
TEST_F(FlyThroughProgram, AChosenPictureAddOnRendersEveryFrame) {
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("fly-addon");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const std::string folder = here + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::copy_file(from + "sample_picture.so", folder + "/Sample Picture.so");
  std::filesystem::copy_file(from + "._sample_picture.so", folder + "/._Sample Picture.so");
  for (const std::string& f : {here + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  constexpr int16_t kOptionsPage = 1, kEngineItem = 5;
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      tb::AnswerModal(kRenderDlg, {tb::PickPopupEntryNamed(kEngineItem, "Sample Picture"), tb::ClickItem(1)});
      if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kOptionsPage)) {
        Finding("no options item", "");
        return e2e::QuitByMenu();
      }
      e2e::AfterModal(kRenderDlg, 0, [] { FlyThrough(kAviSteps, "walk", true, e2e::QuitByMenu); });
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_EQ(m.find("alert"), std::string::npos) << m;
  const std::string movie = here + "/walk.avi";
  ASSERT_TRUE(std::filesystem::exists(movie)) << r.Describe();
  EXPECT_EQ(Probe(movie, "nb_read_frames"), "7");
  size_t total = 0;
  EXPECT_EQ(DistinctFrames(movie, &total), 1u) << "every frame is the add-on's picture";
  EXPECT_EQ(total, 7u);
  // The last frame's pixels (the movie's coder keeps five bits of each colour).
  const std::string raw = here + "/walk.rgb";
  RunTool("ffmpeg -v error -nostdin -y -sseof -0.1 -i '" + movie + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw +
          "' 2>&1");
  const std::string rgb = ReadFile(raw);
  std::filesystem::remove(raw);
  ASSERT_EQ(rgb.size(), 160u * 120 * 3);
  auto near = [&](int x, int y, int red, int green, int blue) {
    const size_t at = (static_cast<size_t>(y) * 160 + x) * 3;
    return std::abs(static_cast<uint8_t>(rgb[at]) - red) < 16 && std::abs(static_cast<uint8_t>(rgb[at + 1]) - green) < 16 &&
           std::abs(static_cast<uint8_t>(rgb[at + 2]) - blue) < 16;
  };
  for (int y : {2, 60, 117}) {
    for (int x : {2, 40, 77}) EXPECT_TRUE(near(x, y, 200, 30, 40)) << x << "," << y;
    for (int x : {82, 120, 157}) EXPECT_TRUE(near(x, y, 30, 60, 200)) << x << "," << y;
  }
}

// The rendered frames into a frame series: 7 records of the picture's size, the pictures differ.
TEST_F(FlyThroughProgram, TheRenderedFramesGoIntoAFrameSeries) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("fly-series");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      FlyThrough({tb::ClickItem(18), tb::ClickItem(20), tb::ClickItem(12), tb::ClickItem(5),
                  tb::PickPopupEntry(6, kSeriesEntry), tb::ClickItem(1)},
                 "walk", false, e2e::QuitByMenu);
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(here)) {
    if (e.path().filename().string().rfind("walk", 0) == 0) file = e.path().string();
  }
  ASSERT_FALSE(file.empty()) << r.Describe();
  const Series s = ReadSeries(file);
  ASSERT_TRUE(s.sound) << file;
  EXPECT_EQ(s.count, 7);
  ASSERT_EQ(s.pixels.size(), 7u);
  EXPECT_EQ(s.width, 160);
  EXPECT_EQ(s.height, 120);
  std::set<std::string> distinct(s.pixels.begin(), s.pixels.end());
  EXPECT_GE(distinct.size(), 5u) << "the camera moves from frame to frame";
}

// The Coordinates palette as it floats over the 3D window in front: its rectangle in the pixels of
// the window's drawing area ("palette rect": left top right bottom) and the colour of a pixel of its
// title bar ("palette colour", as e2e::WindowPixel gives it).
void NoteCoordPaletteOverThe3DWindow() {
  tb::WindowPtr win = FindWin(27);
  tb::WindowPtr palette = PaletteWin(kCoordBoxPalette);
  if (win == nullptr || palette == nullptr) return Finding("no palette", "");
  const tb::Rect area = GetWinDrawRect(win, 27);
  const tb::Point areaAt = e2e::GlobalOf(win, tb::Point{area.top, area.left});
  const tb::Point palAt = e2e::GlobalOf(palette, tb::Point{palette->portRect.top, palette->portRect.left});
  const int32_t l = palAt.h - areaAt.h, t = palAt.v - areaAt.v;
  const int32_t w = palette->portRect.right - palette->portRect.left, h = palette->portRect.bottom - palette->portRect.top;
  Finding("palette rect", std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(l + w) + " " +
                              std::to_string(t + h));
  Finding("palette colour", static_cast<int64_t>(e2e::WindowPixel(palette, tb::Point{static_cast<int16_t>(palette->portRect.top + 3),
                                                                                    static_cast<int16_t>(palette->portRect.left + 3)})));
}

// The frames drawn by the 3D window itself (not photo-rendered) into a frame series: each frame is
// the window's perspective from the path's camera, so the records are drawn and differ.
TEST_F(FlyThroughProgram, TheWindowDrawnFramesGoIntoAFrameSeries) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("fly-window");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      NoteCoordPaletteOverThe3DWindow();
      FlyThrough({tb::ClickItem(18), tb::ClickItem(20), tb::ClickItem(12), tb::ClickItem(4),
                  tb::PickPopupEntry(6, kSeriesEntry), tb::ClickItem(1)},
                 "walk", false, e2e::QuitByMenu);
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(here)) {
    if (e.path().filename().string().rfind("walk", 0) == 0) file = e.path().string();
  }
  // Where the Coordinates palette floats over the window's drawing area, in frame pixels, and the
  // colour of its title bar: no frame holds the palette.
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(std::sscanf(r.Get("palette rect").c_str(), "%d %d %d %d", &left, &top, &right, &bottom), 4) << r.Describe();
  ASSERT_GT(right - left, 20) << "the palette lies over the window's drawing\n" << r.Describe();
  ASSERT_GT(bottom - top, 10) << r.Describe();
  const auto paletteColour = static_cast<uint32_t>(r.Int("palette colour"));
  ASSERT_FALSE(file.empty()) << r.Describe();
  const Series s = ReadSeries(file);
  ASSERT_TRUE(s.sound) << file;
  EXPECT_EQ(s.count, 7);
  ASSERT_EQ(s.pixels.size(), 7u);
  // Each frame shows the model: ink (pixels other than the white background) in its upper half,
  // away from the palettes that float over the window's lower left corner.
  const size_t stride = (static_cast<size_t>(s.width) * 3 + 3) / 4 * 4;
  std::set<std::string> distinct;
  for (const std::string& px : s.pixels) {
    ASSERT_GE(px.size(), stride * static_cast<size_t>(s.height));
    int64_t ink = 0;
    // The rows of a bitmap run from the bottom up: the upper half is the second half of the rows.
    for (int32_t row = s.height / 2; row < s.height; ++row) {
      for (int32_t col = 0; col < s.width; ++col) {
        const size_t at = static_cast<size_t>(row) * stride + static_cast<size_t>(col) * 3;
        if (static_cast<uint8_t>(px[at]) != 255 || static_cast<uint8_t>(px[at + 1]) != 255 ||
            static_cast<uint8_t>(px[at + 2]) != 255) {
          ++ink;
        }
      }
    }
    EXPECT_GT(ink, 100) << "a frame without the model";
    int64_t palettePixels = 0;
    for (int32_t y = std::max(top, 0); y < std::min(bottom, s.height); ++y) {
      const int32_t row = s.height - 1 - y;
      for (int32_t x = std::max(left, 0); x < std::min(right, s.width); ++x) {
        const size_t at = static_cast<size_t>(row) * stride + static_cast<size_t>(x) * 3;
        const uint32_t word = static_cast<uint32_t>(static_cast<uint8_t>(px[at + 2])) << 8 |
                              static_cast<uint32_t>(static_cast<uint8_t>(px[at + 1])) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(px[at])) << 24;
        if (word == paletteColour) ++palettePixels;
      }
    }
    EXPECT_EQ(palettePixels, 0) << "the floating palette in a frame";
    distinct.insert(px);
  }
  EXPECT_GE(distinct.size(), 5u) << "the camera moves from frame to frame";
}

// ---- the model updated per frame ----

constexpr int16_t kSpecialMenu = 144, kBuildItem = 10, kBuildDlg = 239, kUpdateItem = 4;
constexpr uint32_t kSpecialMenuValue = 32001;
constexpr int16_t kObjectTool = 7, kObjectKind = 5;
constexpr Coord kRiserAt{4.8, -1.1};
bool gUpdatePerFrame = false;

// The object bodies of the model that are not deleted, and the highest top among them.
void NoteRiserBodies() {
  int n = 0;
  double top = -1e9;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelVoca* v = nullptr;
    GetVoca(&v, body);
    ModelBody* b = nullptr;
    GetBody(&b, body);
    if (v == nullptr || b == nullptr || v->elemType != kObjectKind || (b->status & kBodyDeleted) != 0) continue;
    ++n;
    top = std::max(top, static_cast<double>(b->box[5]));
  }
  Finding("riser bodies", n);
  e2e::FindingReal("riser top", top);
  e2e::QuitByMenu();
}

// The scene with the riser placed in front of the walls, then (with gUpdatePerFrame) Special > Build
// Options' "update per frame", then the window-drawn frames into a frame series.
void RiserFlyThrough() {
  placed_door_steps::DrawWallsAndASlab([] {
    if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan(kRiserAt)) return e2e::QuitByMenu();
      e2e::AfterUpdates([] {
        Finding("objects", e2e::CountLiveElems(kSymbType));
        if (!e2e::ClickTool(kCameraTool)) return e2e::QuitByMenu();
        Then([] {
          PlaceCamera(0, [] {
            FramesBetween([] {
              RenderSize([] {
                const auto open = [] {
                  if (!e2e::Open3DWindowInFront([] {
                        e2e::Pause(2);
                        Then([] {
                          FlyThrough({tb::ClickItem(18), tb::ClickItem(20), tb::ClickItem(12), tb::ClickItem(4),
                                      tb::PickPopupEntry(6, kSeriesEntry), tb::ClickItem(1)},
                                     "walk", false, NoteRiserBodies);
                        });
                      })) {
                    Finding("no 3D window item", "");
                    e2e::QuitByMenu();
                  }
                };
                if (!gUpdatePerFrame) return open();
                tb::AnswerModal(kBuildDlg, {tb::ClickItem(kUpdateItem), tb::ClickItem(1)});
                if (!e2e::ScriptMenuChoice(kSpecialMenu, kBuildItem)) return e2e::QuitByMenu();
                e2e::AfterModal(kBuildDlg, 0, [open] {
                  Finding("build options", View3DWin().buildOptions);
                  e2e::AfterUpdates(open);
                });
              });
            });
          });
        });
      });
    });
  });
}

Series FlyThroughProgram::RunRiser(bool update, e2e::RunResult* result) {
  e2e::RunOptions first;
  first.home = e2e::NewHome(update ? "fly-update" : "fly-plain");
  const e2e::RunResult on = Run([] {
    Then([] {
      emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
      e2e::QuitByMenu();
    });
  }, first);
  EXPECT_TRUE(on.exited && on.exitStatus == 0) << on.Describe();
  e2e::RunOptions again;
  again.home = on.home;
  again.libraryFolders = {TestRiserLibraryPath()};
  gUpdatePerFrame = update;
  *result = Run(RiserFlyThrough, again);
  gUpdatePerFrame = false;
  const std::string here = std::filesystem::canonical(again.home).string();
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(here)) {
    if (e.path().filename().string().rfind("walk", 0) == 0) file = e.path().string();
  }
  return file.empty() ? Series{} : ReadSeries(file);
}

TEST_F(FlyThroughProgram, UpdatedPerFrameTheObjectIsMadeAgainForEachFrame) {
  e2e::RunResult plain, updated;
  const Series a = RunRiser(false, &plain);
  const Series b = RunRiser(true, &updated);
  for (const e2e::RunResult* r : {&plain, &updated}) {
    EXPECT_TRUE(r->exited && r->exitStatus == 0) << r->Describe();
    ASSERT_EQ(r->Int("objects"), 1) << r->Describe();
    ASSERT_EQ(r->Int("cameras"), 3) << r->Describe();
    for (const std::string& m : r->All("modal")) EXPECT_EQ(m.find("alert"), std::string::npos) << m;
    EXPECT_EQ(r->Int("riser bodies"), 1) << "the object's one body, neither lost nor doubled\n" << r->Describe();
  }
  EXPECT_EQ(updated.Int("build options") & 2, 2) << updated.Describe();
  // Frames 1 to 7: the last one leaves the riser 0.5 + 0.3 * 7 high.
  EXPECT_NEAR(updated.Real("riser top"), 0.5 + 0.3 * 7, 1e-4) << updated.Describe();
  EXPECT_GT(std::fabs(plain.Real("riser top") - updated.Real("riser top")), 0.1) << plain.Describe();
  ASSERT_TRUE(a.sound && b.sound) << plain.Describe() << updated.Describe();
  ASSERT_EQ(a.pixels.size(), 7u);
  ASSERT_EQ(b.pixels.size(), 7u);
  // The riser grows from frame to frame: its pictures are not those of the model built once.
  int differ = 0;
  for (size_t i = 0; i < 7; ++i) differ += a.pixels[i] != b.pixels[i] ? 1 : 0;
  EXPECT_GE(differ, 6) << "frames that show the riser made for them";
}

// The frames drawn by the 3D window into plans of lines (the plan module kind): one file a frame in
// the folder the user names, each a plan whose Line records (read by the tests'
// own walk, plan_file_lines.h) are the window's drawing from that frame's camera, so they differ.
TEST_F(FlyThroughProgram, TheWindowDrawnFramesGoIntoPlansOfLines) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("fly-lines");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      // The frames' files go into a new folder, named in the folder panel, in the HOME.
      std::string home = emu::HostPathToWin(e2e::HomeFile(""));
      if (!home.empty() && home.back() == '\\') home.pop_back();
      tb::AnswerModal(kFolderNamePanel, {tb::TypeIntoItem(w32::kBrowseAddress, home), tb::TypeIntoItem(kFolderNameField, "walk"),
                                         tb::ClickItem(1)});
      FlyThrough({tb::ClickItem(18), tb::ClickItem(20), tb::ClickItem(12), tb::ClickItem(4),
                  tb::PickPopupEntry(6, kPlanLinesEntry), tb::ClickItem(1)},
                 "", false, e2e::QuitByMenu);
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(here)) {
    if (e.path().extension() == ".mvm") files.push_back(e.path().string());
  }
  ASSERT_EQ(files.size(), 7u) << r.Describe();
  std::set<std::string> distinct;
  for (const std::string& f : files) {
    const plan_file_lines::PlanFileLinesResult got = plan_file_lines::ReadPlanFileLines(plan_file_lines::ReadWholeFile(f));
    EXPECT_TRUE(got.sound) << f;
    EXPECT_GT(got.lines.size(), 10u) << f << ": a frame without the model";
    std::string ends;
    for (const Line& l : got.lines) {
      EXPECT_EQ(l.head.tag, tb::FourCC("LINE")) << f;
      ends.append(reinterpret_cast<const char*>(&l.beg), sizeof l.beg);
      ends.append(reinterpret_cast<const char*>(&l.end), sizeof l.end);
    }
    distinct.insert(ends);
  }
  EXPECT_GE(distinct.size(), 5u) << "the camera moves from frame to frame";
}

// Frames 5 to 9 of an eleven-frame path (five frames from one camera to the next) drawn by the 3D
// window into bitmap files: one file a frame in the folder the user names, numbered 5 to 9 and
// ending in the kind's extension, each a bitmap of the window's drawing from that frame's camera.
TEST_F(FlyThroughProgram, ARangeOfFramesGoesIntoBitmapFilesNumberedByFrame) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("fly-bmp");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    SetTheScene(
        [] {
          std::string home = emu::HostPathToWin(e2e::HomeFile(""));
          if (!home.empty() && home.back() == '\\') home.pop_back();
          tb::AnswerModal(kFolderNamePanel, {tb::TypeIntoItem(w32::kBrowseAddress, home),
                                             tb::TypeIntoItem(kFolderNameField, "walk"), tb::ClickItem(1)});
          FlyThrough({tb::ClickItem(18), tb::ClickItem(20), tb::ClickItem(13), tb::TypeIntoItem(14, "5"),
                      tb::TypeIntoItem(16, "9"), tb::ClickItem(4), tb::PickPopupEntry(6, kBitmapEntry),
                      tb::ClickItem(1)},
                     "", false, e2e::QuitByMenu);
        },
        "5");
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  std::vector<std::string> names;
  std::set<std::string> pictures;
  for (const auto& e : std::filesystem::recursive_directory_iterator(here)) {
    if (!e.is_regular_file() || e.path().parent_path().filename() != "walk") continue;
    names.push_back(e.path().filename().string());
    const std::string bytes = ReadFile(e.path().string());
    ASSERT_GT(bytes.size(), 54u) << e.path();
    EXPECT_EQ(bytes.substr(0, 2), "BM") << e.path();
    pictures.insert(bytes.substr(54));
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 5u) << r.Describe();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    EXPECT_EQ(std::filesystem::path(n).extension().string(), ".bmp") << n;
    const std::string stem = std::filesystem::path(n).stem().string();
    ASSERT_GE(stem.size(), 4u) << n;
    EXPECT_EQ(std::stoi(stem.substr(stem.size() - 4)), static_cast<int>(5 + i)) << n;
  }
  EXPECT_GE(pictures.size(), 4u) << "the camera moves from frame to frame";
}

// The frames drawn by the 3D window into layout drawings: one file a frame in the folder the user
// names, each read by the format's reader of tests/support (pq_reader.py) without a fault, holding
// the line records of the window's drawing from that frame's camera, so they differ.
TEST_F(FlyThroughProgram, TheWindowDrawnFramesGoIntoLayoutDrawings) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("fly-layout");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      std::string home = emu::HostPathToWin(e2e::HomeFile(""));
      if (!home.empty() && home.back() == '\\') home.pop_back();
      tb::AnswerModal(kFolderNamePanel, {tb::TypeIntoItem(w32::kBrowseAddress, home), tb::TypeIntoItem(kFolderNameField, "walk"),
                                         tb::ClickItem(1)});
      FlyThrough({tb::ClickItem(18), tb::ClickItem(20), tb::ClickItem(12), tb::ClickItem(4),
                  tb::PickPopupEntry(6, kLayoutEntry), tb::ClickItem(1)},
                 "", false, e2e::QuitByMenu);
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(here)) {
    if (e.path().extension() == ".mpg") files.push_back(e.path().string());
  }
  ASSERT_EQ(files.size(), 7u) << r.Describe();
  const char* data = std::getenv("MX_TEST_DATA");
  std::set<std::string> distinct;
  for (const std::string& f : files) {
    const std::string cmd = "/usr/bin/python3 '" + std::string(data != nullptr ? data : "") + "/../support/pq_reader.py' '" + f + "' 2>&1";
    std::string text;
    if (FILE* p = popen(cmd.c_str(), "r"); p != nullptr) {
      char buf[1024];
      while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
      EXPECT_EQ(pclose(p), 0) << text;
    }
    std::string lines;
    int count = 0;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      EXPECT_NE(l.rfind("error", 0), 0u) << f << ": " << l;
      if (l.rfind("line ", 0) == 0) {
        ++count;
        lines += l + "\n";
      }
    }
    EXPECT_GT(count, 10) << f << ": a frame without the model\n" << text.substr(0, 2000);
    distinct.insert(lines);
  }
  EXPECT_GE(distinct.size(), 5u) << "the camera moves from frame to frame";
}

// The sun study from 10:00 to 12:00 every 60 minutes into a frame series: the shadow alert turns
// sun shadows on, and the file holds 3 records whose pictures differ as the sun moves.
TEST_F(FlyThroughProgram, TheSunStudyMovesTheSunThroughAFrameSeries) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("sun-series");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      tb::AnswerModal(kSunDlg, {tb::ClickItem(18), tb::TypeIntoItem(28, "10"), tb::TypeIntoItem(22, "0"),
                                tb::TypeIntoItem(31, "12"), tb::TypeIntoItem(25, "0"), tb::TypeIntoItem(19, "60"),
                                tb::ClickItem(12), tb::ClickItem(5), tb::PickPopupEntry(6, kSeriesEntry),
                                tb::ClickItem(1)});
      tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kNameItem, "sun"), tb::ClickItem(1)});
      tb::AnswerModal(kShadowAlert, {tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(k3DMenu, kSunStudyItem)) Finding("no sun study item", "");
      e2e::AfterModal(kSunDlg, 0, [] {
        e2e::AfterDialogs([] {
          e2e::Pause(4);
          Then([] {
            e2e::NoteModals();
            e2e::QuitByMenu();
          });
        });
      });
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(here)) {
    if (e.path().filename().string().rfind("sun", 0) == 0) file = e.path().string();
  }
  ASSERT_FALSE(file.empty()) << r.Describe();
  const Series s = ReadSeries(file);
  ASSERT_TRUE(s.sound) << file;
  EXPECT_EQ(s.count, 3);
  ASSERT_EQ(s.pixels.size(), 3u);
  EXPECT_EQ(s.width, 160);
  EXPECT_EQ(s.height, 120);
  std::set<std::string> distinct(s.pixels.begin(), s.pixels.end());
  EXPECT_EQ(distinct.size(), 3u) << "the sun moves from frame to frame";
}


// ---- the path's views in a model file ----

constexpr int16_t kFileMenu = 129, kSaveAsItem = 7, kModelSaveDlg = 175, kTypeList = 1136;

std::string ModelReader() {
  const char* data = std::getenv("MX_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/../tools/read_model_file.py";
}

// The sun study from 10:00 to 13:00 every 60 minutes rendered into a frame series, then the 3D
// window's model saved as a model file.
void SunStudyThenSaveTheModel() {
  SetTheScene([] {
    tb::AnswerModal(kSunDlg, {tb::ClickItem(18), tb::TypeIntoItem(28, "10"), tb::TypeIntoItem(22, "0"),
                              tb::TypeIntoItem(31, "13"), tb::TypeIntoItem(25, "0"), tb::TypeIntoItem(19, "60"),
                              tb::ClickItem(12), tb::ClickItem(5), tb::PickPopupEntry(6, kSeriesEntry),
                              tb::ClickItem(1)});
    tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kNameItem, "sun"), tb::ClickItem(1)});
    tb::AnswerModal(kShadowAlert, {tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(k3DMenu, kSunStudyItem)) Finding("no sun study item", "");
    e2e::AfterModal(kSunDlg, 0, [] {
      e2e::AfterDialogs([] {
        e2e::Pause(4);
        Then([] {
          if (!e2e::Open3DWindowInFront([] {
                e2e::Pause(2);
                Then([] {
                  tb::AnswerModal(kModelSaveDlg, {tb::PickComboRow(kTypeList, "3D model file (*.mv3)"),
                                                  tb::TypeIntoItem(kNameItem, "model"), tb::ClickItem(1)});
                  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
                  e2e::AfterModal(kModelSaveDlg, 0, [] {
                    e2e::NoteModals();
                    e2e::QuitByMenu();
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

TEST_F(FlyThroughProgram, AModelFileSavedAfterASunStudyHoldsTheSunStudysViews) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("sun-model");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run(SunStudyThenSaveTheModel, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  ASSERT_FALSE(r.Has("no save as item")) << r.Describe();
  const std::string path = here + "/model.mv3";
  ASSERT_TRUE(std::filesystem::exists(path)) << r.Describe();
  const std::string got = RunTool("python3 '" + ModelReader() + "' '" + path + "'");
  // Four frames of the sun study, not the camera path's three cameras or seven frames.
  std::istringstream lines(got);
  std::string line, came;
  while (std::getline(lines, line)) {
    if (line.rfind("CAME ", 0) == 0) came = line;
  }
  EXPECT_EQ(came, "CAME 4") << got;
}

// A file add-on registered for animations (the path recorder) is offered by the movie dialog after
// the built-in kinds; chosen, with the frames drawn by the 3D window, it saves pictures along the
// camera path: it is opened for that (mode 2) and receives the path's seven frames as seven
// perspective views in one row, before the model's settings; the file is put in place under the
// name typed into the Save dialog.
TEST_F(FlyThroughProgram, AFileAddOnForAnimationsReceivesTheCameraPathsViews) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("fly-addon");
  ASSERT_FALSE(atHome.home.empty());
  const std::string folder = atHome.home + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const char* samples = std::getenv("MX_SAMPLE_ADDONS");
  ASSERT_NE(samples, nullptr);
  const std::string from = std::string(samples) + "/";
  std::filesystem::copy_file(from + "sample_path_recorder.so", folder + "/PathRecorder.so");
  std::filesystem::copy_file(from + "._sample_path_recorder.so", folder + "/._PathRecorder.so");
  for (const std::string& f : {atHome.home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  const std::string here = std::filesystem::canonical(atHome.home).string();
  // The add-on's kind follows the eight built-in entries of the kind pop-up.
  constexpr int16_t kAddOnEntry = 9;
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      FlyThrough({tb::ClickItem(18), tb::ClickItem(20), tb::ClickItem(12), tb::ClickItem(4),
                  tb::PickPopupEntry(6, kAddOnEntry), tb::ClickItem(1)},
                 "walk", false, e2e::QuitByMenu);
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(here)) {
    if (e.path().filename().string().rfind("walk", 0) == 0) file = e.path().string();
  }
  ASSERT_FALSE(file.empty()) << r.Describe();
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 4u) << ReadFile(file);
  EXPECT_EQ(lines[0].rfind("Open ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), " 2") << "opened to save pictures along a path: " << lines[0];
  std::string views;
  for (const std::string& l : lines)
    if (l.rfind("PutViews ", 0) == 0) views = l;
  // Seven views (three cameras, two frames between each two), perspectives (kind 10), seven by one.
  EXPECT_EQ(views, "PutViews 7 10 7 1") << ReadFile(file);
}

// The sun study into the file add-on's kind, frames drawn by the 3D window: the add-on is opened to
// save pictures along a path (mode 2) and receives one perspective view for each time of the study,
// 10:00 to 12:00 every 60 minutes, with the study's first and last frame; the file is put in place
// under the typed name.
TEST_F(FlyThroughProgram, AFileAddOnForAnimationsReceivesTheSunStudysViews) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("sun-addon");
  ASSERT_FALSE(atHome.home.empty());
  const std::string folder = atHome.home + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const char* samples = std::getenv("MX_SAMPLE_ADDONS");
  ASSERT_NE(samples, nullptr);
  const std::string from = std::string(samples) + "/";
  std::filesystem::copy_file(from + "sample_path_recorder.so", folder + "/PathRecorder.so");
  std::filesystem::copy_file(from + "._sample_path_recorder.so", folder + "/._PathRecorder.so");
  for (const std::string& f : {atHome.home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  const std::string here = std::filesystem::canonical(atHome.home).string();
  constexpr int16_t kAddOnEntry = 9;
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      tb::AnswerModal(kSunDlg, {tb::ClickItem(18), tb::TypeIntoItem(28, "10"), tb::TypeIntoItem(22, "0"),
                                tb::TypeIntoItem(31, "12"), tb::TypeIntoItem(25, "0"), tb::TypeIntoItem(19, "60"),
                                tb::ClickItem(12), tb::ClickItem(4), tb::PickPopupEntry(6, kAddOnEntry),
                                tb::ClickItem(1)});
      tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kNameItem, "sunrec"), tb::ClickItem(1)});
      tb::AnswerModal(kShadowAlert, {tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(k3DMenu, kSunStudyItem)) Finding("no sun study item", "");
      e2e::AfterModal(kSunDlg, 0, [] {
        e2e::AfterDialogs([] {
          e2e::Pause(4);
          Then([] {
            e2e::NoteModals();
            e2e::QuitByMenu();
          });
        });
      });
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no sun study item")) << r.Describe();
  for (const std::string& m : r.All("modal")) {
    if (m.find(std::to_string(kShadowAlert)) == std::string::npos) {
      EXPECT_FALSE(e2e::IsAlert(m)) << m;
    }
  }
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(here)) {
    if (e.path().filename().string().rfind("sunrec", 0) == 0) file = e.path().string();
  }
  ASSERT_FALSE(file.empty()) << r.Describe();
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 2u) << ReadFile(file);
  EXPECT_EQ(lines[0].rfind("Open ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), " 2") << "opened to save pictures along a path: " << lines[0];
  std::string views;
  for (const std::string& l : lines)
    if (l.rfind("PutViews ", 0) == 0) views = l;
  // Three times of the day, perspectives (kind 10), frames 1 to 3.
  EXPECT_EQ(views, "PutViews 3 10 1 3") << ReadFile(file);
}

}  // namespace

}  // namespace fly_through_program_test
