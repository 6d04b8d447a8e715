// The object movie through the real program: four walls and a slab drawn, the camera tool chosen
// and its navigation palette opened (two clicks on the tool), the palette's set-kind pop-up turned
// to the orbit kind, one click in the middle of the walls placing the orbit camera (its grid the
// view settings' defaults: heights 0 to 60 degrees at 4 rows per 180, 12 views per turn, so 2 rows
// of 12 views), the rendering size set to 160 x 120, the 3D window opened. 3D > Make Movie shows the
// object movie's dialog (1215); answered with a movie kind, photo rendering and the Save dialog,
// the movie that ffprobe reads has rows x columns frames of the rendering size, which differ from
// view to view. Cancel writes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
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
#include "geom/elem_ref_points.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "program/camera_set_steps.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "windows/nav_palette.h"
#include "windows/palettes.h"

namespace object_movie_program_test {

namespace {

using e2e::Finding;
using e2e::Then;
using camera_set_steps::HaveTool;
using camera_set_steps::PickNavEntry;
using camera_set_steps::RunTool;

constexpr int16_t k3DMenu = 132, kMovieItem = 16;
constexpr int16_t kCameraTool = 26, kSetKindItem = 6, kOrbitEntry = 2;
constexpr int16_t kVRDlg = 1215, kVRDepthItem = 5, kVRKindItem = 15, kSaveDlg = 174, kNameItem = 2003;
constexpr Coord kTarget{3, 2};

// The current camera set's kind and its first camera's grid values.
void NoteOrbitCamera() {
  const int32_t s = GetCurCamSet();
  if (s < 1 || s > GetElemCount(kCamSetType, nullptr, false)) return Finding("no set", "");
  const CamSet& set = *reinterpret_cast<const CamSet*>(GetCamSetRec(s));
  Finding("set kind", set.kind);
  if (set.firstCam < 1 || set.firstCam > GetElemCount(kCameraType, nullptr, false)) return Finding("no camera", "");
  const Camera& c = *reinterpret_cast<const Camera*>(GetCameraRec(set.firstCam));
  Finding("camera kind", c.kind);
  Finding("rows per 180", c.vrRowsPer180);
  Finding("columns", c.vrColumns);
}

// The plan with its walls and slab, the orbit set and its camera, the 3D window in front; then next.
void SetTheScene(std::function<void()> next) {
  placed_door_steps::DrawWallsAndASlab([next] {
    if (!e2e::ClickTool(kCameraTool)) return e2e::QuitByMenu();
    Then([next] {
      tb::Point button{};
      if (!e2e::ToolButtonPoint(kCameraTool, &button)) return e2e::QuitByMenu();
      e2e::ClickAt(button);
      e2e::ClickAt(button);
      Then([next] {
        if (!PickNavEntry(kSetKindItem, kOrbitEntry)) {
          Finding("no set-kind pop-up", "");
          return e2e::QuitByMenu();
        }
        Then([next] {
          if (!e2e::ClickPlan(kTarget)) return e2e::QuitByMenu();
          Then([next] {
            NoteOrbitCamera();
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
}

// 3D > Make Movie with dialog 1215 answered by the steps (then the Save dialog with the name, and
// an AVI movie's options); next runs once the run has ended.
void ObjectMovie(std::vector<tb::ModalStep> steps, const std::string& name, bool avi, std::function<void()> next) {
  tb::AnswerModal(kVRDlg, steps);
  if (!name.empty()) tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kNameItem, name), tb::ClickItem(1)});
  if (avi) tb::AnswerModal(0, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kMovieItem)) Finding("no movie item", "");
  e2e::AfterModal(kVRDlg, 0, [next] {
    e2e::AfterDialogs([next] {
      e2e::Pause(4);
      Then([next] {
        e2e::NoteModals();
        next();
      });
    });
  });
}

std::string Probe(const std::string& path, const std::string& field) {
  return RunTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=" + field +
                 " -of default=nw=1:nk=1 '" + path + "' 2>&1");
}

// The distinct frame digests ffmpeg decodes from a movie, and the frames decoded.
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

class ObjectMovieProgram : public e2e::ProgramTest {};

struct MovieCase {
  const char* home;
  int16_t entry;  // of the movie-kind pop-up: 1 QuickTime-format, 2 AVI
  const char* file;
  const char* codec;
  bool avi;
};
constexpr MovieCase kMovieCases[] = {
    {"vr-qt", 1, "orbit.mov", "cinepak", false},
    {"vr-avi", 2, "orbit.avi", "msvideo1", true},
};
// The case the program run answers (the run's scenario is a plain function).
const MovieCase* gCase = &kMovieCases[0];

TEST_F(ObjectMovieProgram, TheOrbitCameraMakesAMovieOfRowsTimesColumnsViews) {
  if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are needed";
  for (const MovieCase& c : kMovieCases) {
    SCOPED_TRACE(c.file);
    e2e::RunOptions atHome;
    atHome.home = e2e::NewHome(c.home);
    ASSERT_FALSE(atHome.home.empty());
    const std::string here = std::filesystem::canonical(atHome.home).string();
    gCase = &c;
    const e2e::RunResult r = Run([] {
      SetTheScene([] {
        ObjectMovie({tb::PickPopupEntry(kVRKindItem, gCase->entry), tb::ClickItem(4), tb::ClickItem(1)}, "orbit",
                    gCase->avi, e2e::QuitByMenu);
      });
    }, atHome);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("set kind"), 11) << r.Describe();
    ASSERT_EQ(r.Int("camera kind"), 11) << r.Describe();
    const int64_t rows = 2, columns = r.Int("columns");
    EXPECT_EQ(r.Int("rows per 180"), 4) << r.Describe();
    EXPECT_EQ(columns, 12) << r.Describe();
    for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
    const std::string movie = here + "/" + c.file;
    ASSERT_TRUE(std::filesystem::exists(movie)) << r.Describe();
    EXPECT_EQ(Probe(movie, "nb_read_frames"), std::to_string(rows * columns));
    EXPECT_EQ(Probe(movie, "codec_name"), c.codec);
    EXPECT_EQ(Probe(movie, "width"), "160");
    EXPECT_EQ(Probe(movie, "height"), "120");
    size_t total = 0;
    EXPECT_GE(DistinctFrames(movie, &total), static_cast<size_t>(rows * columns - 2)) << "the eye goes round the target";
    EXPECT_EQ(total, static_cast<size_t>(rows * columns));
  }
}

// Cancel in dialog 1215: no Save dialog, no movie.
TEST_F(ObjectMovieProgram, CancelWritesNoMovie) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("vr-cancel");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] { SetTheScene([] { ObjectMovie({tb::ClickItem(2)}, "", false, e2e::QuitByMenu); }); },
                               atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("set kind"), 11) << r.Describe();
  bool shown = false;
  for (const std::string& m : r.All("modal")) {
    EXPECT_EQ(m.find(std::to_string(kSaveDlg)), std::string::npos) << m;
    if (m.find(std::to_string(kVRDlg)) != std::string::npos) shown = true;
  }
  EXPECT_TRUE(shown) << r.Describe();
  for (const auto& e : std::filesystem::directory_iterator(here)) {
    const std::string ext = e.path().extension().string();
    EXPECT_TRUE(ext != ".avi" && ext != ".mov") << e.path();
  }
}

// With the recording movie add-on installed in the user's add-on folder, the pop-up offers it after
// the two movie kinds; chosen, the run writes a QuickTime-format movie of rows x columns frames and
// hands it, with the grid, to the add-on's object-movie entry, loaded for the run.
TEST_F(ObjectMovieProgram, AMovieAddOnIsHandedTheWrittenMovieWithItsGrid) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is needed";
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("vr-addon");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const std::string folder = here + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::copy_file(from + "sample_movie.so", folder + "/Movies.so");
  std::filesystem::copy_file(from + "._sample_movie.so", folder + "/._Movies.so");
  for (const std::string& f : {here + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  const e2e::RunResult r = Run([] {
    SetTheScene([] {
      ObjectMovie({tb::PickPopupEntry(kVRKindItem, 3), tb::ClickItem(4), tb::PickPopupEntry(kVRDepthItem, 4),
                   tb::ClickItem(1)},
                  "orbit", false, e2e::QuitByMenu);
    });
  }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("set kind"), 11) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  const std::string movie = here + "/orbit.mov";
  ASSERT_TRUE(std::filesystem::exists(movie)) << r.Describe();
  EXPECT_EQ(Probe(movie, "nb_read_frames"), "24");
  std::ifstream in(folder + "/Movies.so.calls");
  std::vector<std::string> calls;
  for (std::string l; std::getline(in, l);) calls.push_back(l);
  ASSERT_EQ(calls.size(), 2u) << r.Describe();
  EXPECT_EQ(calls[0], "Start 0 table served");
  const std::string size = std::to_string(std::filesystem::file_size(movie));
  const std::string head = "ObjectMovie " + movie + " orbit.mov Tressali.TMP low 0.0 high 60.0 ";
  EXPECT_EQ(calls[1].substr(0, head.size()), head);
  // The depth chosen in the dialog's pop-up (its fourth entry, 256 colours).
  EXPECT_NE(calls[1].find(" rows 2 columns 12 value 1 160x120 depth 8 "), std::string::npos) << calls[1];
  EXPECT_EQ(calls[1].substr(calls[1].size() - size.size() - 6), " size " + size) << "the movie was closed first";
}

}  // namespace

}  // namespace object_movie_program_test
