// The progress window of a file add-on's run, through the real program: the recording sample add-on,
// installed in the user's add-on folder, reports a phase of its own with many steps while the 3D
// window's File > Save As writes through it, and polls for the user's break after each step. Once the
// progress window's delay has passed the window comes up over the program with the add-on's phase
// as its title and its bar filled as far as the add-on got; the save then ends as usual and the
// window is gone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "windows/progress_win.h"

namespace addon_progress_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3, kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129, kSaveAsItem = 7;
constexpr int16_t kSaveDlg = 175, kTypeList = 1136, kNameItem = 2003;
// The add-on's phase: more steps than the window's delay has ticks, one poll of the program each.
constexpr int32_t kAddOnSteps = 1500;
constexpr int32_t kMaxWatchPolls = 20000;

int32_t gWatchPolls = 0;

// What the progress window shows once it is up: its title, the bar's place, the colours on the screen
// of the bar's filled and empty parts, and the text drawn in the phase text's box.
void NoteProgressWindow(tb::WindowPtr w) {
  tb::Str255 title{};
  tb::GetWTitle(w, title);
  Finding("progress title", std::string(reinterpret_cast<const char*>(title + 1), title[0]));
  const ProgressRec r = GetProgressState();
  Finding("progress phase", r.phase);
  Finding("progress bar", r.barPos);
  Finding("progress bar width", r.barWidth);
  tb::Rect inside = r.barRect;
  tb::InsetRect(&inside, 1, 1);
  tb::Rect filled = inside, empty = inside;
  filled.right = static_cast<int16_t>(inside.left + r.barPos);
  empty.left = static_cast<int16_t>(inside.left + r.barPos);
  // Each part of the bar in one colour of its own.
  Finding("filled bar colour", e2e::WindowPixel(w, tb::Point{filled.top, filled.left}));
  Finding("empty bar colour", e2e::WindowPixel(w, tb::Point{static_cast<int16_t>(empty.bottom - 1),
                                                             static_cast<int16_t>(empty.right - 1)}));
  Finding("other colours in the filled bar", e2e::PixelsUnlikeBackground(w, filled));
  Finding("other colours in the empty bar", e2e::PixelsUnlikeBackground(w, empty));
  Finding("text pixels in the phase text", e2e::PixelsUnlikeBackground(w, r.itemRects[1]));
}

// Runs at every poll of the program from the time the save dialog is up: behind the dialog's own
// answers while a dialog is in front, at once while the save runs. Once the progress window shows
// with some of its bar filled, it notes what the window shows and, after the save, what is left.
void WatchProgress(void*) {
  tb::WindowPtr w = GetProgressWin();
  if (w != nullptr && reinterpret_cast<tb::WindowPeek>(w)->visible != 0 && GetProgressState().barPos > 0) {
    NoteProgressWindow(w);
    Finding("polls before the window", gWatchPolls);
    Then([] {
      Finding("window after the save", GetProgressWin() != nullptr ? 1 : 0);
      e2e::QuitByMenu();
    });
    return;
  }
  if (++gWatchPolls > kMaxWatchPolls) {
    Finding("progress window never shown", gWatchPolls);
    Then([] { e2e::QuitByMenu(); });
    return;
  }
  tb::WindowPtr front = tb::FrontWindow();
  const bool dialogUp = front != nullptr && front != w && tb::IsDialog(front);
  if (dialogUp) {
    tb::ScriptCall(WatchProgress, nullptr);
  } else {
    tb::ScriptCallFirst(WatchProgress, nullptr);
  }
}

void SaveAsRecording() {
  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, "Recorder (*.rec)"), tb::TypeIntoItem(kNameItem, "model"),
                             tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) {
    Finding("no save as item", "");
    return e2e::QuitByMenu();
  }
  e2e::WhenModalInFront(kSaveDlg, [] {
    gWatchPolls = 0;
    tb::ScriptCall(WatchProgress, nullptr);
  });
}

// One wall from (0, 0) to (5, 0); the 3D window; File > Save As in the recorder's kind.
void DrawWallThenSave() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({0, 0}) || !e2e::ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        if (!e2e::Open3DWindowInFront([] {
              e2e::Pause(2);
              Then(SaveAsRecording);
            })) {
          Finding("no 3D window", "");
          e2e::QuitByMenu();
        }
      });
    });
  });
}

class AddOnProgressProgram : public e2e::ProgramTest {};

TEST_F(AddOnProgressProgram, AFileAddOnsLongRunShowsItsPhaseInTheProgressWindow) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("addon-progress");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  std::filesystem::create_directories(folder);
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::copy_file(from + "sample_recorder.so", folder + "/Recorder.so");
  std::filesystem::copy_file(from + "._sample_recorder.so", folder + "/._Recorder.so");
  std::ofstream(folder + "/Recorder.so.fixture") << "options 0x100\nprogress " << kAddOnSteps << "\n";
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(DrawWallThenSave, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window")) << r.Describe();
  ASSERT_FALSE(r.Has("progress window never shown")) << r.Describe();
  ASSERT_TRUE(r.Has("progress title")) << r.Describe();

  // The window comes up only after its delay, with the add-on's phase as its title.
  EXPECT_GT(r.Int("polls before the window"), 100) << r.Describe();
  EXPECT_EQ(r.Get("progress title"), "Recording the wall's faces") << r.Describe();
  // The host's phase of the write, then the add-on's own.
  EXPECT_EQ(r.Get("progress phase"), "2") << r.Describe();
  // Its bar partly filled: the filled part in one colour, the rest in another; the phase
  // text is drawn.
  const int64_t bar = r.Int("progress bar"), width = r.Int("progress bar width");
  EXPECT_GT(bar, 0) << r.Describe();
  EXPECT_LT(bar, width) << "the add-on is not through its steps yet\n" << r.Describe();
  EXPECT_NE(r.Get("filled bar colour"), r.Get("empty bar colour")) << r.Describe();
  EXPECT_EQ(r.Int("other colours in the filled bar"), 0) << r.Describe();
  EXPECT_EQ(r.Int("other colours in the empty bar"), 0) << r.Describe();
  EXPECT_GT(r.Int("text pixels in the phase text"), 20) << r.Describe();
  // The save ends as usual: the window closed, the add-on through all its steps.
  EXPECT_EQ(r.Int("window after the save"), 0) << r.Describe();
  std::ifstream in(home + "/model.rec");
  ASSERT_TRUE(in.good()) << r.Describe();
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(file.find("Progress " + std::to_string(kAddOnSteps) + "\n"), std::string::npos) << file;
  EXPECT_NE(file.find("Close 0\n"), std::string::npos) << file;
}

}  // namespace

}  // namespace addon_progress_program_test
