// A plan opened through File > Open while the plan's 3D window is open: the 3D window brought in
// front again and closed leaves the plan just read in use, its walls in the database, on the screen
// as a redraw draws it, and in the file File > Save writes (read again by a later start).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "database/element_tables.h"
#include "program/program_rig.h"
#include "database/window_services.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace open_under_3d_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kCloseItem = 4, kSaveItem = 6;
constexpr const char* kPlanName = "box";
constexpr const char* kPlanFile = "box.mvp";

// The four sides of a 6 x 4 box, each a single wall of its own.
constexpr Coord kCorners[] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}};
// A rectangle of the plan around the box, where its walls are drawn.
constexpr Coord kBoxLow{-1, -1}, kBoxHigh{7, 5};

void NoteFileSize(const std::string& key) {
  struct stat st {};
  const std::string host = e2e::HomeFile(kPlanFile);
  Finding(key + " file size", stat(host.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1);
}

void DrawSide(int side) {
  if (side == 4) {
    Finding("drawn walls", e2e::CountLiveElems(kWallType));
    e2e::SavePlanAs(kPlanName, [] {
      NoteFileSize("saved");
      e2e::QuitByMenu();
    });
    return;
  }
  if (!e2e::ClickPlan(kCorners[side]) || !e2e::ClickPlan(kCorners[(side + 1) % 4])) return e2e::QuitByMenu();
  Then([side] { DrawSide(side + 1); });
}

// First start: the box drawn and saved as "box".
void DrawBoxAndSave() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] { DrawSide(0); });
  });
}

// Second start: the 3D window opened over the new plan, the box opened, the 3D window chosen in front
// again and closed; then the plan is compared with a redraw and saved.
void OpenUnder3DThenClose() {
  const bool opening = e2e::Open3DWindowInFront([] {
    Finding("3D open before", FindWin(27) != nullptr ? 1 : 0);
    e2e::OpenPlanFile(kPlanFile, [] {
      Finding("opened walls", e2e::CountLiveElems(kWallType));
      Finding("opened plan in front", FindWin(20) != nullptr && CurWin() == FindWin(20) ? 1 : 0);
      Finding("opened front kind", GetWinKind(GetFrontDocWin(true)));
      Finding("opened context kind", DbWinKind());
      Finding("opened ink", e2e::InkIn(kBoxLow, kBoxHigh));
      const bool again = e2e::Open3DWindowInFront([] {
        Finding("3D in front", FindWin(27) != nullptr && CurWin() == FindWin(27) ? 1 : 0);
        Finding("walls with 3D in front", e2e::CountLiveElems(kWallType));
        if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
        e2e::AfterDialogs([] {
          Finding("3D open after close", FindWin(27) != nullptr ? 1 : 0);
          Finding("plan in front", FindWin(20) != nullptr && CurWin() == FindWin(20) ? 1 : 0);
          Finding("walls after close", e2e::CountLiveElems(kWallType));
          // What the plan window shows once the update the close left is drawn.
          e2e::AfterUpdates([] {
            Finding("ink after close", e2e::InkIn(kBoxLow, kBoxHigh));
            e2e::ComparePlanWithRedraw([](int64_t differing) {
              Finding("differing pixels", differing);
              Finding("walls after redraw", e2e::CountLiveElems(kWallType));
              if (!e2e::ScriptMenuChoice(kFileMenu, kSaveItem)) Finding("no save item", "");
              e2e::AfterDialogs([] {
                NoteFileSize("resaved");
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
      if (!again) {
        Finding("no 3D window item", "");
        e2e::QuitByMenu();
      }
    });
  });
  if (!opening) {
    Finding("no 3D window item", "");
    e2e::QuitByMenu();
  }
}

// The same plan opened first, then the 3D window opened over it and closed.
void OpenThen3DThenClose() {
  e2e::OpenPlanFile(kPlanFile, [] {
    Finding("opened ink", e2e::InkIn(kBoxLow, kBoxHigh));
    const bool opening = e2e::Open3DWindowInFront([] {
      if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
      e2e::AfterDialogs([] {
        Finding("plan in front", FindWin(20) != nullptr && CurWin() == FindWin(20) ? 1 : 0);
        Finding("walls after close", e2e::CountLiveElems(kWallType));
        Finding("ink after close", e2e::InkIn(kBoxLow, kBoxHigh));
        // The plan shows its walls again once the update the close left is drawn.
        e2e::AfterUpdates([] {
          Finding("ink later", e2e::InkIn(kBoxLow, kBoxHigh));
          e2e::QuitByMenu();
        });
      });
    });
    if (!opening) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

// Third start: the file saved in the second opened again.
void OpenSavedAgain() {
  e2e::OpenPlanFile(kPlanFile, [] {
    Finding("reopened walls", e2e::CountLiveElems(kWallType));
    Finding("reopened ink", e2e::InkIn(kBoxLow, kBoxHigh));
    e2e::QuitByMenu();
  });
}

class OpenUnder3DProgram : public e2e::ProgramTest {};

TEST_F(OpenUnder3DProgram, APlanOpenedWhileThe3DWindowIsOpenStaysInUseWhenThe3DWindowCloses) {
  const e2e::RunResult first = Run(DrawBoxAndSave);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("drawn walls"), 4) << first.Describe();
  ASSERT_GT(first.Int("saved file size"), 256) << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(OpenUnder3DThenClose, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_FALSE(second.Has("no 3D window item")) << second.Describe();
  ASSERT_EQ(second.Int("3D open before"), 1) << second.Describe();
  ASSERT_EQ(second.Int("opened walls"), 4) << second.Describe();
  // The plan read comes in front, in use and drawn.
  EXPECT_EQ(second.Int("opened plan in front"), 1) << second.Describe();
  EXPECT_EQ(second.Int("opened front kind"), 20) << second.Describe();
  EXPECT_EQ(second.Int("opened context kind"), 20) << second.Describe();
  EXPECT_GT(second.Int("opened ink"), 0) << second.Describe();
  EXPECT_EQ(second.Int("3D in front"), 1) << second.Describe();
  EXPECT_EQ(second.Int("walls with 3D in front"), 4) << second.Describe();
  EXPECT_EQ(second.Int("3D open after close"), 0) << second.Describe();
  EXPECT_EQ(second.Int("plan in front"), 1) << second.Describe();
  EXPECT_EQ(second.Int("walls after close"), 4) << "the plan read is the one in use\n" << second.Describe();
  EXPECT_EQ(second.Int("walls after redraw"), 4) << second.Describe();
  EXPECT_GT(second.Int("ink after close"), 0) << second.Describe();
  EXPECT_EQ(second.Int("differing pixels"), 0) << "the plan window shows the plan as it is" << second.Describe();
  EXPECT_GT(second.Int("resaved file size"), 256) << second.Describe();

  const e2e::RunResult before = Run(OpenThen3DThenClose, again);
  EXPECT_TRUE(before.exited && before.exitStatus == 0) << before.Describe();
  EXPECT_GT(before.Int("opened ink"), 0) << before.Describe();
  EXPECT_EQ(before.Int("plan in front"), 1) << before.Describe();
  EXPECT_EQ(before.Int("walls after close"), 4) << before.Describe();
  EXPECT_EQ(before.Int("ink later"), before.Int("opened ink")) << "the plan drawn as before the 3D window" << before.Describe();

  const e2e::RunResult third = Run(OpenSavedAgain, again);
  EXPECT_TRUE(third.exited && third.exitStatus == 0) << third.Describe();
  EXPECT_EQ(third.Int("reopened walls"), 4) << "the file saved holds the plan's walls\n" << third.Describe();
  EXPECT_GT(third.Int("reopened ink"), 0) << third.Describe();
}

}  // namespace

}  // namespace open_under_3d_program_test
