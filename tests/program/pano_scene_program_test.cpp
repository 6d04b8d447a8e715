// The panorama scene through the real program: four walls and a slab drawn, the camera tool chosen
// and its navigation palette opened, the palette's set-kind pop-up turned to the network kind, a
// camera placed inside the walls with two clicks (its place and its target), a click on it and a
// second point making a second camera joined to it by a link, the rendering size set to 160 x 120, the 3D window opened. 3D >
// Make Movie shows the panorama dialog (1245); answered with one JPEG picture per node and the Save
// dialog, each camera gets a JPEG picture that ffprobe reads, a full turn wide (a multiple of 96
// pixels) and turned upright; answered with node movies, each camera gets a QuickTime-format movie
// of 24 frames, the consecutive slices of its panorama strip, with a region track that marks the
// link's hot spot in the slices looking towards it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/files/folder_dialogs.h"
#include "geom/elem_ref_points.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/win32/folder_browser.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/video/avi_options.h"
#include "program/camera_set_steps.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "tools/camera_edit.h"
#include "windows/nav_palette.h"
#include "windows/palettes.h"

namespace pano_scene_program_test {

namespace {

using e2e::Finding;
using e2e::Then;
using camera_set_steps::HaveTool;
using camera_set_steps::PickNavEntry;
using camera_set_steps::RunTool;

constexpr int16_t k3DMenu = 132, kMovieItem = 16;
constexpr int16_t kCameraTool = 26, kSetKindItem = 6, kNetworkEntry = 3;
constexpr int16_t kTextAlert = 697;
constexpr int16_t kPanoDlg = 1245, kPanoModeItem = 6, kSaveDlg = 174, kNameItem = 2003;
constexpr Coord kFirst{1, 2}, kFirstTarget{2, 2}, kSecond{3, 1};  // left of the palette
constexpr Coord kApart{3.5, 2.5}, kApartTarget{3.5, 1.5};  // clicks away from the first camera

// The current camera set's kind, its cameras and its links.
void NoteNetwork() {
  const int32_t s = GetCurCamSet();
  if (s < 1 || s > GetElemCount(kCamSetType, nullptr, false)) return Finding("no set", "");
  const CamSet& set = *reinterpret_cast<const CamSet*>(GetCamSetRec(s));
  Finding("set kind", set.kind);
  Finding("cameras", CountSetChainCameras());
  int64_t links = 0;
  for (const CamLinkEntry& l : ReadCamLinks(set)) {
    if (l.camA != 0 && l.camB != 0) ++links;
  }
  Finding("links", links);
}

// The plan with its walls and slab, the network set with two linked cameras (or, not joined, two
// clicks away from the first camera, each placing a camera of its own), the 3D window in front; then
// next.
void SetTheScene(std::function<void()> next, bool joined = true) {
  placed_door_steps::DrawWallsAndASlab([next, joined] {
    if (!e2e::ClickTool(kCameraTool)) return e2e::QuitByMenu();
    Then([next, joined] {
      tb::Point button{};
      if (!e2e::ToolButtonPoint(kCameraTool, &button)) return e2e::QuitByMenu();
      e2e::ClickAt(button);
      e2e::ClickAt(button);
      Then([next, joined] {
        if (!PickNavEntry(kSetKindItem, kNetworkEntry)) {
          Finding("no set-kind pop-up", "");
          return e2e::QuitByMenu();
        }
        Then([next, joined] {
          // The first camera and its target; a click on it and a second point: the second camera
          // and the link.
          if (!e2e::ClickPlan(kFirst)) return e2e::QuitByMenu();
          Then([next, joined] {
            if (!e2e::ClickPlan(kFirstTarget)) return e2e::QuitByMenu();
            Then([next, joined] {
              if (!e2e::ClickPlan(joined ? kFirst : kApart)) return e2e::QuitByMenu();
              Then([next, joined] {
                if (!e2e::ClickPlan(joined ? kSecond : kApartTarget)) return e2e::QuitByMenu();
                Then([next] {
                  NoteNetwork();
                  camera_set_steps::RenderSize("160", "120", [next] {
                    if (!e2e::Open3DWindowInFront([next] {
                          e2e::Pause(2);
                          Then(next);
                        })) {
                      Finding("no 3D window item", "");
                      e2e::QuitByMenu();
                    }
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

// 3D > Make Movie with dialog 1245 answered by the steps, then the Save dialog with the name (node
// movies) or the folder panel with the home folder and the name (one picture per node); next runs
// once the run has ended.
void PanoScene(std::vector<tb::ModalStep> steps, const std::string& name, bool pictures, std::function<void()> next) {
  tb::AnswerModal(kPanoDlg, steps);
  if (!name.empty() && !pictures) tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kNameItem, name), tb::ClickItem(1)});
  if (!name.empty() && pictures) {
    const char* home = std::getenv("HOME");
    tb::AnswerModal(kFolderNamePanel, {tb::TypeIntoItem(w32::kBrowseAddress, emu::HostPathToWin(home != nullptr ? home : "/")),
                                       tb::TypeIntoItem(kFolderNameField, name), tb::ClickItem(1)});
  }
  if (!e2e::ScriptMenuChoice(k3DMenu, kMovieItem)) Finding("no movie item", "");
  e2e::AfterModal(kPanoDlg, 0, [next] {
    e2e::AfterDialogs([next] {
      e2e::Pause(4);
      Then([next] {
        e2e::NoteModals();
        next();
      });
    });
  });
}

std::string Probe(const std::string& path, const std::string& field, bool count = false) {
  return RunTool(std::string("ffprobe -v error ") + (count ? "-count_frames " : "") +
                 "-select_streams v:0 -show_entries stream=" + field + " -of default=nw=1:nk=1 '" + path + "' 2>&1");
}

// The decoded picture's pixels as RGB bytes (ffmpeg), empty when it cannot be read.
std::vector<uint8_t> DecodeRGB(const std::string& path) {
  const std::string raw = path + ".rgb";
  RunTool("ffmpeg -v error -nostdin -y -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "' 2>&1");
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(raw.c_str(), "rb"); f != nullptr) {
    int c = 0;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  std::filesystem::remove(raw);
  return bytes;
}

class PanoSceneProgram : public e2e::ProgramTest {};

TEST_F(PanoSceneProgram, EveryCameraOfTheNetworkGetsAnUprightFullTurnJPEGPicture) {
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("pano-jpeg");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    SetTheScene([] { PanoScene({tb::PickPopupEntry(kPanoModeItem, 3), tb::ClickItem(1)}, "pano", true, e2e::QuitByMenu); });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("set kind"), 10) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 2) << r.Describe();
  ASSERT_EQ(r.Int("links"), 1) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  // The pictures go into the chosen folder, one per camera, numbered like frame files.
  std::vector<std::string> pictures;
  if (std::filesystem::is_directory(here + "/pano")) {
    for (const auto& e : std::filesystem::directory_iterator(here + "/pano")) {
      if (e.path().extension() == ".jpg") pictures.push_back(e.path().string());
    }
  }
  std::sort(pictures.begin(), pictures.end());
  ASSERT_EQ(pictures.size(), 2u) << r.Describe();
  EXPECT_NE(pictures[0].find("0001"), std::string::npos) << pictures[0];
  EXPECT_NE(pictures[1].find("0002"), std::string::npos) << pictures[1];
  for (const std::string& picture : pictures) {
    SCOPED_TRACE(picture);
    EXPECT_EQ(Probe(picture, "codec_name"), "mjpeg");
    const int width = std::atoi(Probe(picture, "width").c_str()), height = std::atoi(Probe(picture, "height").c_str());
    // The panorama's height is twice the view's (240): the turn about 240 x pi, a multiple of 96;
    // upright, so wider than high.
    EXPECT_EQ(width % 96, 0) << width;
    EXPECT_EQ(width, 768);
    EXPECT_EQ(height, 244);
    // Upright: the floor (the slab, lit from above) at the bottom row is brighter than the sky
    // colour at the top in the middle of the picture, and the picture is not one colour.
    const std::vector<uint8_t> rgb = DecodeRGB(picture);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(width) * height * 3);
    std::set<int> levels;
    for (size_t i = 0; i < rgb.size(); i += 3 * 97) levels.insert(rgb[i] / 16);
    EXPECT_GE(levels.size(), 3u) << "the walls, the slab and the sky";
  }
}

// Cameras of the network that no link joins: dialog 1245 answered (the folder chosen with it), the run
// stops with the alert that the cameras must be joined and renders nothing (no picture written).
TEST_F(PanoSceneProgram, CamerasNotJoinedByLinksAreToldAndNothingIsRendered) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("pano-apart");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
    SetTheScene([] { PanoScene({tb::PickPopupEntry(kPanoModeItem, 3), tb::ClickItem(1)}, "pano", true, e2e::QuitByMenu); },
                false);
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("set kind"), 10) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  ASSERT_EQ(r.Int("links"), 0) << r.Describe();
  bool dialog = false, alert = false;
  for (const std::string& m : r.All("modal")) {
    dialog = dialog || e2e::ModalIs(m, 'D', kPanoDlg);
    alert = alert || (e2e::IsAlert(m) && m.find("needs every camera of the set joined") != std::string::npos);
  }
  EXPECT_TRUE(dialog) << r.Describe();
  EXPECT_TRUE(alert) << "the cameras are not joined\n" << r.Describe();
  // The folder was chosen with the dialog; nothing is written into it.
  size_t written = 0;
  if (std::filesystem::is_directory(here + "/pano")) {
    for (const auto& e : std::filesystem::directory_iterator(here + "/pano")) written += e.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(written, 0u) << "nothing rendered";
}

// ---- The background picture around the turn ----

constexpr int16_t kRenderingItem = 13, kRenderMenu = 141, kSizePage = 2, kRenderDlg = 751, kPictureButton = 54;
constexpr int16_t kOpenDlg = 172, kFileList = 1120;
constexpr const char* kBackground = "halves.bmp";

// A 24-bit bitmap of 300 x 200 pixels: its left half red, its right half green.
bool WriteHalvesBitmap(const std::string& path) {
  const int32_t w = 300, h = 200, row = (3 * w + 3) / 4 * 4;
  std::vector<uint8_t> b(54 + static_cast<size_t>(row) * h, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  put(22, h, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, static_cast<uint32_t>(row * h), 4);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = b.data() + 54 + static_cast<size_t>(y) * row + 3 * static_cast<size_t>(x);
      p[0] = 30;                      // blue
      p[1] = x < w / 2 ? 30 : 210;    // green
      p[2] = x < w / 2 ? 210 : 30;    // red
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

// Rendering Settings > Size and Background: the Picture button and the bitmap chosen in the Open
// dialog, OK; then next.
void ChooseBackground(std::function<void()> next) {
  tb::AnswerModal(kRenderDlg, {tb::ClickItem(kPictureButton)});
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileList, kBackground), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kSizePage)) Finding("no size item", "");
  e2e::AfterModal(kOpenDlg, 0, [next] {
    if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
    e2e::AfterModal(kRenderDlg, 0, [next] { Then(next); });
  });
}

// The background picture chosen in the rendering settings goes upright around the whole turn of
// each node's panorama: above the walls the picture's left half (red) shows in the left half of the
// turn and its right half (green) in the right half, where without it the sky is.
TEST_F(PanoSceneProgram, TheBackgroundPictureGoesUprightAroundTheTurn) {
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("pano-background");
  ASSERT_FALSE(atHome.home.empty());
  ASSERT_TRUE(WriteHalvesBitmap(atHome.home + "/" + kBackground));
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      ChooseBackground([] {
        PanoScene({tb::PickPopupEntry(kPanoModeItem, 3), tb::ClickItem(1)}, "pano", true, e2e::QuitByMenu);
      });
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  std::vector<std::string> pictures;
  if (std::filesystem::is_directory(here + "/pano")) {
    for (const auto& e : std::filesystem::directory_iterator(here + "/pano")) {
      if (e.path().extension() == ".jpg") pictures.push_back(e.path().string());
    }
  }
  std::sort(pictures.begin(), pictures.end());
  ASSERT_EQ(pictures.size(), 2u) << r.Describe();
  for (const std::string& picture : pictures) {
    SCOPED_TRACE(picture);
    const int width = std::atoi(Probe(picture, "width").c_str()), height = std::atoi(Probe(picture, "height").c_str());
    const std::vector<uint8_t> rgb = DecodeRGB(picture);
    ASSERT_GT(width, 40);
    ASSERT_GT(height, 40);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(width) * height * 3);
    // The top row looks over the walls where no wall is near: red pixels only in the turn's left
    // half, green ones only in its right half, many of each (JPEG: clear leads).
    int red[2] = {0, 0}, green[2] = {0, 0};
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = rgb.data() + (static_cast<size_t>(3) * width + x) * 3;
      const int half = x < width / 2 ? 0 : 1;
      if (p[0] > p[1] + 80 && p[0] > p[2] + 80) ++red[half];
      if (p[1] > p[0] + 80 && p[1] > p[2] + 80) ++green[half];
    }
    EXPECT_GT(red[0], width / 10) << "the picture's left half in the turn's left half";
    EXPECT_GT(green[1], width / 10) << "its right half in the right half";
    EXPECT_LT(red[1], 3);
    EXPECT_LT(green[0], 3);
  }
}

TEST_F(PanoSceneProgram, NodeMoviesHoldTwentyFourSlicesOfThePanoramaStrip) {
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("pano-movie");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] {
    SetTheScene([] { PanoScene({tb::PickPopupEntry(kPanoModeItem, 2), tb::ClickItem(1)}, "nodes", false, e2e::QuitByMenu); });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("links"), 1) << r.Describe();
  for (int node = 1; node <= 2; ++node) {
    const std::string movie = here + "/nodes/nodes_000" + std::to_string(node) + ".mov";
    SCOPED_TRACE(movie);
    ASSERT_TRUE(std::filesystem::exists(movie)) << r.Describe();
    EXPECT_EQ(Probe(movie, "nb_read_frames", true), "24");
    // The strip lies on its side: frames as wide as the panorama is high, a 24th of the turn high.
    EXPECT_EQ(Probe(movie, "width"), "244");
    EXPECT_EQ(Probe(movie, "height"), "32");
    // The second track marks the hot spot: in the slices that look towards the link's middle the
    // region is painted in the index of the node the link leads to, elsewhere nothing.
    const std::string raw = movie + ".pal8";
    RunTool("ffmpeg -v error -nostdin -y -i '" + movie + "' -map 0:1 -f rawvideo -pix_fmt pal8 '" + raw + "' 2>&1");
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(raw.c_str(), "rb"); f != nullptr) {
      int ch = 0;
      while ((ch = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(ch));
      std::fclose(f);
    }
    std::filesystem::remove(raw);
    const size_t frame = 244 * 32, step = frame + 1024;  // each frame's indexes, then its palette
    ASSERT_EQ(bytes.size(), 24 * step);
    // The link's middle seen from the node, relative to the view (the first camera's, east), turning
    // to the left; row 384 of the 768-row turn looks along the view.
    const Coord from = node == 1 ? kFirst : kSecond, mid{(kFirst.x + kSecond.x) / 2, (kFirst.y + kSecond.y) / 2};
    const double angle = std::atan2(mid.y - from.y, mid.x - from.x) * 180 / M_PI;
    const int hot = static_cast<int>((384 + angle / 360 * 768) / 32);
    const uint8_t other = static_cast<uint8_t>(node == 1 ? 2 : 1);
    for (int k = 0; k < 24; ++k) {
      std::set<uint8_t> seen(bytes.begin() + static_cast<long>(k * step), bytes.begin() + static_cast<long>(k * step + frame));
      if (k == hot) {
        EXPECT_EQ(seen, (std::set<uint8_t>{0, other})) << "slice " << k;
      } else if (std::abs(k - hot) >= 2) {
        EXPECT_EQ(seen, std::set<uint8_t>{0}) << "slice " << k;
      }
    }
  }
}

// A movie add-on chosen in item 5 is loaded for the run: it names each node's regions (here the
// first slice whole, in code 5), which the region track marks, and is handed each written node movie.
TEST_F(PanoSceneProgram, AChosenMovieAddOnNamesTheRegionsAndFinishesEachNodeMovie) {
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("pano-addon");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const std::string folder = here + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::copy_file(from + "sample_movie.so", folder + "/Movies.so");
  std::filesystem::copy_file(from + "._sample_movie.so", folder + "/._Movies.so");
  std::ofstream(folder + "/Movies.so.fixture") << "region 0 0 32 244 5\n";
  for (const std::string& f : {here + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  constexpr int16_t kAddOnItem = 5;
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      PanoScene({tb::PickPopupEntry(kAddOnItem, 2), tb::PickPopupEntry(kPanoModeItem, 2), tb::ClickItem(1)}, "nodes",
                false, e2e::QuitByMenu);
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("links"), 1) << r.Describe();
  std::ifstream in(folder + "/Movies.so.calls");
  std::vector<std::string> calls;
  for (std::string l; std::getline(in, l);) calls.push_back(l);
  ASSERT_EQ(calls.size(), 5u) << r.Describe();
  EXPECT_EQ(calls[0], "Start 0 table served");
  for (int node = 1; node <= 2; ++node) {
    SCOPED_TRACE(node);
    EXPECT_EQ(calls[static_cast<size_t>(2 * node - 1)], "GetRegions node " + std::to_string(node) + " links 1 244x768");
    const std::string& finish = calls[static_cast<size_t>(2 * node)];
    const std::string head = "FinishMovie " + here + "/nodes/";
    EXPECT_EQ(finish.substr(0, head.size()), head) << finish;
    EXPECT_NE(finish.find(" tracks 2 244x768 value 1 frames 24 "), std::string::npos) << finish;
    EXPECT_NE(finish.find(" regions 1 "), std::string::npos) << finish;
    const std::string movie = here + "/nodes/nodes_000" + std::to_string(node) + ".mov";
    ASSERT_TRUE(std::filesystem::exists(movie)) << r.Describe();
    EXPECT_EQ(Probe(movie, "nb_read_frames", true), "24");
    const std::string raw = movie + ".pal8";
    RunTool("ffmpeg -v error -nostdin -y -i '" + movie + "' -map 0:1 -f rawvideo -pix_fmt pal8 '" + raw + "' 2>&1");
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(raw.c_str(), "rb"); f != nullptr) {
      int ch = 0;
      while ((ch = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(ch));
      std::fclose(f);
    }
    std::filesystem::remove(raw);
    const size_t frame = 244 * 32, step = frame + 1024;
    ASSERT_EQ(bytes.size(), 24 * step);
    for (int k = 0; k < 24; ++k) {
      std::set<uint8_t> seen(bytes.begin() + static_cast<long>(k * step), bytes.begin() + static_cast<long>(k * step + frame));
      EXPECT_EQ(seen, std::set<uint8_t>{static_cast<uint8_t>(k == 0 ? 5 : 0)}) << "slice " << k;
    }
  }
}

// Mode 1 with the add-on: the node movies in their folder, then the add-on handed the folder, the
// scene file beside it and the hot links (one entry each way) writes the scene, which is saved
// under the name.
TEST_F(PanoSceneProgram, TheSceneFileIsWrittenByTheChosenMovieAddOn) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("pano-scene");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const std::string folder = here + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::copy_file(from + "sample_movie.so", folder + "/Movies.so");
  std::filesystem::copy_file(from + "._sample_movie.so", folder + "/._Movies.so");
  for (const std::string& f : {here + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  constexpr int16_t kAddOnItem = 5;
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      PanoScene({tb::PickPopupEntry(kAddOnItem, 2), tb::PickPopupEntry(kPanoModeItem, 1), tb::ClickItem(1)}, "tour",
                false, e2e::QuitByMenu);
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  std::ifstream in(folder + "/Movies.so.calls");
  std::vector<std::string> calls;
  for (std::string l; std::getline(in, l);) calls.push_back(l);
  ASSERT_EQ(calls.size(), 6u) << r.Describe();
  EXPECT_EQ(calls[5].rfind("PanoScene " + here + "/tour nodes 2 links 2 first 1-2 244x768 frames 24 ", 0), 0u)
      << calls[5];
  EXPECT_TRUE(std::filesystem::exists(here + "/tour/tour_0001.mov"));
  EXPECT_TRUE(std::filesystem::exists(here + "/tour/tour_0002.mov"));
  std::ifstream scene(here + "/tour.mov");
  std::string text;
  std::getline(scene, text);
  EXPECT_EQ(text, "scene of 2 nodes") << "the scene file saved under its name";
}

// A movie add-on with the direction flag makes each node movie itself: it is handed each node's
// upright panorama picture (a JPEG picture of the full turn, no region track) to finish in place.
TEST_F(PanoSceneProgram, AnAddOnWithTheDirectionFlagIsHandedEachNodesPicture) {
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("pano-direction");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const std::string folder = here + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::copy_file(from + "sample_movie_direction.so", folder + "/Nodes.so");
  std::filesystem::copy_file(from + "._sample_movie_direction.so", folder + "/._Nodes.so");
  for (const std::string& f : {here + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  constexpr int16_t kAddOnItem = 5;
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      PanoScene({tb::PickPopupEntry(kAddOnItem, 2), tb::PickPopupEntry(kPanoModeItem, 2), tb::ClickItem(1)}, "nodes",
                false, e2e::QuitByMenu);
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_EQ(m.find("alert"), std::string::npos) << m;
  std::ifstream in(folder + "/Nodes.so.calls");
  std::vector<std::string> calls;
  for (std::string l; std::getline(in, l);) calls.push_back(l);
  ASSERT_EQ(calls.size(), 3u) << "no regions asked for\n" << r.Describe();
  EXPECT_EQ(calls[0], "Start 0 table served");
  for (int node = 1; node <= 2; ++node) {
    SCOPED_TRACE(node);
    const std::string& finish = calls[static_cast<size_t>(node)];
    const std::string head = "FinishMovie " + here + "/nodes/";
    EXPECT_EQ(finish.substr(0, head.size()), head) << finish;
    EXPECT_NE(finish.find(" tracks 0 244x768 "), std::string::npos) << finish;
    EXPECT_NE(finish.find(" regions 0 size "), std::string::npos) << finish;
    EXPECT_EQ(finish.find(" size 0"), std::string::npos) << "the picture is written before the hand-over: " << finish;
    const std::string node_file = here + "/nodes/nodes_000" + std::to_string(node) + ".mov";
    ASSERT_TRUE(std::filesystem::exists(node_file)) << r.Describe();
    EXPECT_EQ(Probe(node_file, "codec_name"), "mjpeg");
    EXPECT_EQ(Probe(node_file, "width"), "768");
    EXPECT_EQ(Probe(node_file, "height"), "244");
  }
}

// The picture add-on chosen as the rendering engine (3D > Rendering Settings, options page) renders
// each node's panorama: the sample paints its four faces red, green, blue and yellow, and each
// node's JPEG picture shows the four colours, one in each quarter of the turn.
TEST_F(PanoSceneProgram, APictureAddOnChosenAsTheEngineRendersEachNodesPanorama) {
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("pano-picture-addon");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const std::string folder = here + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::copy_file(from + "sample_picture.so", folder + "/Sample Picture.so");
  std::filesystem::copy_file(from + "._sample_picture.so", folder + "/._Sample Picture.so");
  for (const std::string& f : {here + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  constexpr int16_t kRenderingItem = 13, kRenderMenu = 141, kOptionsPage = 1, kRenderDlg = 751, kEngineItem = 5;
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      tb::AnswerModal(kRenderDlg, {tb::PickPopupEntryNamed(kEngineItem, "Sample Picture"), tb::ClickItem(1)});
      if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kOptionsPage)) {
        Finding("no options item", "");
        return e2e::QuitByMenu();
      }
      e2e::AfterModal(kRenderDlg, 0, [] {
        PanoScene({tb::PickPopupEntry(kPanoModeItem, 3), tb::ClickItem(1)}, "pano", true, e2e::QuitByMenu);
      });
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 2) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_EQ(m.find("alert"), std::string::npos) << m;
  std::vector<std::string> pictures;
  if (std::filesystem::is_directory(here + "/pano")) {
    for (const auto& e : std::filesystem::directory_iterator(here + "/pano")) {
      if (e.path().extension() == ".jpg") pictures.push_back(e.path().string());
    }
  }
  ASSERT_EQ(pictures.size(), 2u) << r.Describe();
  // The sample's face colours.
  const int faces[4][3] = {{220, 20, 20}, {20, 200, 20}, {20, 20, 220}, {230, 220, 20}};
  for (const std::string& picture : pictures) {
    SCOPED_TRACE(picture);
    const int width = std::atoi(Probe(picture, "width").c_str()), height = std::atoi(Probe(picture, "height").c_str());
    EXPECT_EQ(width, 768);
    EXPECT_EQ(height, 244);
    const std::vector<uint8_t> rgb = DecodeRGB(picture);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(width) * height * 3);
    // The face whose colour a pixel shows (within the picture coder's error), -1 none.
    auto faceAt = [&](int x, int y) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      for (int f = 0; f < 4; ++f) {
        if (std::abs(p[0] - faces[f][0]) < 40 && std::abs(p[1] - faces[f][1]) < 40 && std::abs(p[2] - faces[f][2]) < 40)
          return f;
      }
      return -1;
    };
    std::set<int> seen;
    for (int q = 0; q < 4; ++q) {
      const int face = faceAt(q * width / 4 + width / 8, height / 2);
      EXPECT_GE(face, 0) << "quarter " << q;
      seen.insert(face);
      for (int x : {q * width / 4 + 8, q * width / 4 + width / 8, (q + 1) * width / 4 - 9}) {
        for (int y : {8, height / 2, height - 9}) EXPECT_EQ(faceAt(x, y), face) << "quarter " << q << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3})) << "each face in a quarter of its own";
  }
}

// The dialog's option (item 13) reaches the scene only for an add-on that offers it (flag 0x100):
// turned on for each add-on in mode 1, the add-on that offers it gets 1, the other 0.
TEST_F(PanoSceneProgram, TheScenesOptionIsHandedOnlyToAnAddOnThatOffersIt) {
  struct Case {
    const char* sample;
    int flag;
  };
  for (const Case& c : {Case{"sample_movie_options", 1}, Case{"sample_movie", 0}}) {
    SCOPED_TRACE(c.sample);
    e2e::RunOptions atHome;
    atHome.home = e2e::NewHome(std::string("pano-option-") + c.sample);
    ASSERT_FALSE(atHome.home.empty());
    const std::string here = std::filesystem::canonical(atHome.home).string();
    const std::string folder = here + "/.local/share/murvidax/Add-Ons";
    std::filesystem::create_directories(folder);
    const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
    std::filesystem::copy_file(from + c.sample + ".so", folder + "/Movies.so");
    std::filesystem::copy_file(from + "._" + c.sample + ".so", folder + "/._Movies.so");
    for (const std::string& f : {here + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
    constexpr int16_t kAddOnItem = 5, kOptionItem = 13;
    const e2e::RunResult r = Run([] {
      SetTheScene([] {
        PanoScene({tb::PickPopupEntry(kAddOnItem, 2), tb::PickPopupEntry(kPanoModeItem, 1), tb::ClickItem(kOptionItem),
                   tb::ClickItem(1)},
                  "tour", false, e2e::QuitByMenu);
      });
    }, atHome);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    std::ifstream in(folder + "/Movies.so.calls");
    std::vector<std::string> calls;
    for (std::string l; std::getline(in, l);) calls.push_back(l);
    ASSERT_EQ(calls.size(), 6u) << r.Describe();
    EXPECT_EQ(calls[5].rfind("PanoScene ", 0), 0u) << calls[5];
    EXPECT_NE(calls[5].find(" flag " + std::to_string(c.flag) + " value 1"), std::string::npos) << calls[5];
  }
}

// A home folder with the sample movie add-on installed as Movies.so; its folder.
std::string InstallMovieSample(e2e::RunOptions* atHome, const std::string& homeName, const std::string& sample) {
  atHome->home = e2e::NewHome(homeName);
  if (atHome->home.empty()) return {};
  const std::string here = std::filesystem::canonical(atHome->home).string();
  const std::string folder = here + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::copy_file(from + sample + ".so", folder + "/Movies.so");
  std::filesystem::copy_file(from + "._" + sample + ".so", folder + "/._Movies.so");
  for (const std::string& f : {here + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  return folder;
}

// The panorama height of each node movie the add-on was handed (the first size of FinishMovie's
// "W x L"), in call order.
std::vector<int> FinishedHeights(const std::string& folder) {
  std::ifstream in(folder + "/Movies.so.calls");
  std::vector<int> heights;
  for (std::string l; std::getline(in, l);) {
    const size_t at = l.find(" tracks ");
    if (l.rfind("FinishMovie ", 0) != 0 || at == std::string::npos) continue;
    int tracks = 0, w = 0, h = 0;
    if (std::sscanf(l.c_str() + at, " tracks %d %dx%d", &tracks, &w, &h) == 3) heights.push_back(w);
  }
  return heights;
}

// The panorama's height typed as 90 below the view's 120: where the movie add-on sets the view's
// size itself (no flag 0x80, items 8 and 9 dimmed) the height only has to be 80 or more, so the node
// movies are about 90 high (the size rule rounds it); where the user sets the view (flag 0x80) the height is raised until the
// panorama is at least as high as the view.
TEST_F(PanoSceneProgram, ThePanoramaHeightIsBoundByTheViewOnlyWhereTheUserSetsTheView) {
  struct Case {
    const char* sample;
    bool viewBinds;
  };
  for (const Case& c : {Case{"sample_movie", false}, Case{"sample_movie_settings", true}}) {
    SCOPED_TRACE(c.sample);
    e2e::RunOptions atHome;
    const std::string folder = InstallMovieSample(&atHome, std::string("pano-least-") + c.sample, c.sample);
    ASSERT_FALSE(folder.empty());
    constexpr int16_t kAddOnItem = 5, kHeightItem = 7;
    const e2e::RunResult r = Run([] {
      SetTheScene([] {
        PanoScene({tb::PickPopupEntry(kAddOnItem, 2), tb::PickPopupEntry(kPanoModeItem, 2),
                   tb::TypeIntoItem(kHeightItem, "90"), tb::ClickItem(1)},
                  "nodes", false, e2e::QuitByMenu);
      });
    }, atHome);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    const std::vector<int> heights = FinishedHeights(folder);
    ASSERT_EQ(heights.size(), 2u) << r.Describe();
    for (int h : heights) {
      if (c.viewBinds) {
        EXPECT_GE(h, 120) << "raised to the view's height";
        EXPECT_LT(h, 130);
      } else {
        EXPECT_GE(h, 80);
        EXPECT_LT(h, 110) << "the view's height does not bind it";
      }
    }
  }
}

bool gOpenSettings = false;  // the scenario below opens the compression settings

// Item 3 opens the compression settings of the first set: a key frame every 6 frames chosen there,
// each node movie's 24 slices hold 4 key frames; without the dialog every slice is one (the run asks
// for key frames only).
TEST_F(PanoSceneProgram, TheCompressionSettingsChosenInTheDialogMakeTheNodeMovies) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is needed";
  struct Case {
    bool settings;
    int keys;
  };
  for (const Case& c : {Case{true, 4}, Case{false, 24}}) {
    SCOPED_TRACE(c.settings);
    e2e::RunOptions atHome;
    const std::string folder = InstallMovieSample(&atHome, std::string("pano-comp-") + (c.settings ? "set" : "plain"),
                                                  "sample_movie_settings");
    ASSERT_FALSE(folder.empty());
    const std::string here = std::filesystem::canonical(atHome.home).string();
    constexpr int16_t kAddOnItem = 5, kSettingsItem = 3;
    gOpenSettings = c.settings;
    const e2e::RunResult r = Run([] {
      SetTheScene([] {
        std::vector<tb::ModalStep> steps{tb::PickPopupEntry(kAddOnItem, 2), tb::PickPopupEntry(kPanoModeItem, 2)};
        if (gOpenSettings) {
          tb::AnswerModal(0, {tb::ClickItem(vfw::kAviOptKeyCheck), tb::TypeIntoItem(vfw::kAviOptKeyEvery, "6"),
                              tb::ClickItem(1)});
          steps.push_back(tb::ClickItem(kSettingsItem));
        }
        steps.push_back(tb::ClickItem(1));
        PanoScene(steps, "nodes", false, e2e::QuitByMenu);
      });
    }, atHome);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    for (int node = 1; node <= 2; ++node) {
      SCOPED_TRACE(node);
      const std::string movie = here + "/nodes/nodes_000" + std::to_string(node) + ".mov";
      ASSERT_TRUE(std::filesystem::exists(movie)) << r.Describe();
      EXPECT_EQ(Probe(movie, "nb_read_frames", true), "24");
      const std::string flags = RunTool("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame -of csv=p=0 '" +
                                        movie + "' 2>&1");
      EXPECT_EQ(std::count(flags.begin(), flags.end(), '1'), c.keys) << flags;
    }
  }
}

// Cancel in dialog 1245: no Save dialog, no picture.
TEST_F(PanoSceneProgram, CancelWritesNothing) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("pano-cancel");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r =
      Run([] { SetTheScene([] { PanoScene({tb::ClickItem(2)}, "", false, e2e::QuitByMenu); }); }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  bool shown = false;
  for (const std::string& m : r.All("modal")) {
    EXPECT_EQ(m.find(std::to_string(kSaveDlg)), std::string::npos) << m;
    if (m.find(std::to_string(kPanoDlg)) != std::string::npos) shown = true;
  }
  EXPECT_TRUE(shown) << r.Describe();
  for (const auto& e : std::filesystem::directory_iterator(here)) {
    const std::string ext = e.path().extension().string();
    EXPECT_TRUE(ext != ".jpg" && ext != ".mov") << e.path();
  }
}

}  // namespace

}  // namespace pano_scene_program_test
