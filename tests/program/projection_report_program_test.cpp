// The projection pass's report lines through the real program, at the default report level (1):
// four walls and a slab drawn with their tools, Window > 3D Window, then 3D > Projection with a new
// view angle, twice. Each time the model is projected anew and the pass writes its line
// ("Projection: parallel" and the time) into the report window, which stays behind: the 3D window
// keeps the front, and the second 3D > Projection acts on it without choosing it again. 3D > Hidden
// Lines then runs the hidden-line pass, whose line stays behind the 3D window too. With the
// report window closed (File > Close hides it while a 3D window runs) the next projection writes no
// line at that level.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace projection_report_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132, kProjectionItem = 1, kHiddenLinesItem = 10;
constexpr int16_t kFileMenu = 129, kCloseItem = 4, kWindowMenu = 134;
constexpr int16_t kParallelDlg = 30300, kViewAngleItem = 4;
constexpr WinKind k3DWinKind = 27, kReportWinKind = 42;
constexpr const char* kProjLine = "Projection: parallel";
constexpr const char* kHiddenLine = "Hidden line view";

int gDialogs = 0;  // showings of the parallel projection dialog so far
size_t gShown = 0;  // the length of the report's text before the latest projection

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// What the user sees after a projection: which window is in front and what the report gained.
void Note(const std::string& key) {
  tb::WindowPtr win3D = FindWin(k3DWinKind);
  Finding(key + " 3D window current", win3D != nullptr && CurWin() == win3D ? 1 : 0);
  Finding(key + " 3D window in front", win3D != nullptr && GetFrontDocWin(true) == win3D ? 1 : 0);
  const std::string text = placed_door_steps::ReportWindowText();
  const std::string added = text.size() >= gShown ? text.substr(gShown) : text;
  Finding(key + " projection lines", Count(added, kProjLine));
  Finding(key + " hidden-line lines", Count(added, kHiddenLine));
  Finding(key + " report added", added);
  tb::WindowPtr report = FindWin(kReportWinKind);
  Finding(key + " report shown", report != nullptr && reinterpret_cast<tb::WindowPeek>(report)->visible != 0 ? 1 : 0);
}

// 3D > Projection answered with a new view angle and OK, with whatever window is in front; then
// key's notes once the window is drawn and the main loop has run a few passes (a report signal would
// have brought the report window forward by then).
void ChangeTheView(const std::string& key, const char* angle, std::function<void()> next) {
  gShown = placed_door_steps::ReportWindowText().size();
  tb::AnswerModal(kParallelDlg, {tb::TypeIntoItem(kViewAngleItem, angle), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kProjectionItem)) {
    Finding("no projection item", key);
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kParallelDlg, gDialogs++, [key, next] {
    e2e::AfterUpdates([key, next] {
      Then([key, next] {
        Then([key, next] {
          Note(key);
          next();
        });
      });
    });
  });
}

// 3D > Hidden Lines: the hidden-line pass runs and writes its own report line; key's notes as above.
void ChooseHiddenLines(const std::string& key, std::function<void()> next) {
  gShown = placed_door_steps::ReportWindowText().size();
  if (!e2e::ScriptMenuChoice(k3DMenu, kHiddenLinesItem)) {
    Finding("no hidden lines item", key);
    return e2e::QuitByMenu();
  }
  e2e::AfterUpdates([key, next] {
    Then([key, next] {
      Then([key, next] {
        Note(key);
        next();
      });
    });
  });
}

// The report window chosen from the Window menu and closed with File > Close (hidden, as a 3D window
// runs), then the 3D window chosen again.
void CloseTheReport(std::function<void()> next) {
  const int16_t item = placed_door_steps::WindowMenuItemOf(kReportWinKind);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no report item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterUpdates([next] {
    if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) return e2e::QuitByMenu();
    e2e::AfterUpdates([next] {
      tb::WindowPtr report = FindWin(kReportWinKind);
      Finding("report hidden", report == nullptr || reinterpret_cast<tb::WindowPeek>(report)->visible == 0 ? 1 : 0);
      if (CurWin() == FindWin(k3DWinKind)) return next();
      const int16_t again = placed_door_steps::WindowMenuItemOf(k3DWinKind);
      if (again <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, again)) return e2e::QuitByMenu();
      e2e::AfterUpdates(next);
    });
  });
}

void Start() {
  placed_door_steps::DrawWallsAndASlab([] {
    if (!e2e::Open3DWindowInFront([] {
          e2e::AfterUpdates([] {
            Note("opened");
            ChangeTheView("first", "30", [] {
              ChangeTheView("second", "60", [] {
                ChooseHiddenLines("hidden", [] {
                  CloseTheReport([] { ChangeTheView("closed", "45", e2e::QuitByMenu); });
                });
              });
            });
          });
        })) {
      e2e::QuitByMenu();
    }
  });
}

class ProjectionReportProgram : public e2e::ProgramTest {};

TEST_F(ProjectionReportProgram, TheProjectionsLineGoesIntoTheReportBehindThe3DWindow) {
  gDialogs = 0;
  gShown = 0;
  const e2e::RunResult r = Run(Start);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no projection item")) << r.Describe();
  ASSERT_EQ(r.Int("opened 3D window current"), 1) << r.Describe();
  ASSERT_EQ(r.Int("opened report shown"), 1) << "the report window runs with the 3D window";
  for (const std::string key : {"first", "second"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(r.Int(key + " projection lines"), 1) << r.Get(key + " report added");
    EXPECT_EQ(r.Int(key + " 3D window current"), 1) << r.Describe();
    EXPECT_EQ(r.Int(key + " 3D window in front"), 1) << r.Describe();
  }
  // The hidden-line pass's own line goes behind the 3D window as well.
  ASSERT_FALSE(r.Has("no hidden lines item")) << r.Describe();
  EXPECT_EQ(r.Int("hidden hidden-line lines"), 1) << r.Get("hidden report added");
  EXPECT_EQ(r.Int("hidden 3D window current"), 1) << r.Describe();
  EXPECT_EQ(r.Int("hidden 3D window in front"), 1) << r.Describe();
  EXPECT_EQ(r.Int("report hidden"), 1) << r.Describe();
  EXPECT_EQ(r.Int("closed report shown"), 0) << r.Describe();
  EXPECT_EQ(r.Int("closed projection lines"), 0) << r.Get("closed report added");
  EXPECT_EQ(r.Int("closed 3D window current"), 1) << r.Describe();
}

}  // namespace

}  // namespace projection_report_program_test
