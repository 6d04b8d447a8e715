// The window places kept with the preferences through the real program: the coordinate box dragged
// by its title bar opens at the new place at the next start; a preferences file damaged after its
// window places is given up whole, and the start after it opens the palette at its default place,
// as a start without preferences does.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/backend/headless.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "windows/palettes.h"

namespace view_state_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kDragH = 120, kDragV = -80;  // up: the box lies at the screen's foot

tb::Rect PaletteBounds() {
  tb::WindowPtr w = PaletteWin(kCoordBoxPalette);
  if (w == nullptr) return tb::Rect{};
  return (**reinterpret_cast<tb::WindowPeek>(w)->strucRgn).rgnBBox;
}

void NotePlace(const std::string& key) {
  const tb::Rect r = PaletteBounds();
  Finding(key + " open", PaletteWin(kCoordBoxPalette) != nullptr ? 1 : 0);
  Finding(key + " left", r.left);
  Finding(key + " top", r.top);
}

// A press on the middle of the title bar, the mouse moved by (kDragH, kDragV) and released.
void DragTheCoordBox() {
  Then([] {
    NotePlace("start");
    tb::WindowPtr w = PaletteWin(kCoordBoxPalette);
    if (w == nullptr) return e2e::QuitByMenu();
    const tb::Rect frame = PaletteBounds();
    const tb::Point content = e2e::GlobalOf(w, tb::Point{0, 0});
    const tb::Point grip{static_cast<int16_t>((frame.top + content.v) / 2), static_cast<int16_t>((frame.left + frame.right) / 2)};
    tb::ScriptMouseMove(grip);
    tb::ScriptMouseDown();
    tb::ScriptWait(4);
    tb::ScriptMouseMove(tb::Point{static_cast<int16_t>(grip.v + kDragV / 2), static_cast<int16_t>(grip.h + kDragH / 2)});
    tb::ScriptWait(4);
    tb::ScriptMouseMove(tb::Point{static_cast<int16_t>(grip.v + kDragV), static_cast<int16_t>(grip.h + kDragH)});
    tb::ScriptWait(4);
    tb::ScriptMouseUp();
    e2e::Pause(30);
    Then([] {
      NotePlace("dragged");
      e2e::QuitByMenu();
    });
  });
}

void LookAtThePlace() {
  Then([] {
    NotePlace("restart");
    e2e::QuitByMenu();
  });
}

long FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

// The preferences file of a home: the largest file of the preferences folder that is no side file
// (the registry values lie beside it in a small file of their own).
std::string PrefsFileOf(const std::string& home) {
  const std::string dir = home + "/config/murvidax";
  std::string found;
  long largest = -1;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == ".." || name.compare(0, 2, "._") == 0 || e->d_type != DT_REG) continue;
      const long size = FileSize(dir + "/" + name);
      if (size > largest) {
        largest = size;
        found = dir + "/" + name;
      }
    }
    closedir(d);
  }
  return found;
}

class ViewStateProgram : public e2e::ProgramTest {};

TEST_F(ViewStateProgram, ADamagedPreferencesFileLeavesTheWindowPlacesAtTheirDefaults) {
  const e2e::RunResult first = Run(DragTheCoordBox);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("start open"), 1) << first.Describe();
  const int64_t left = first.Int("start left"), top = first.Int("start top");
  ASSERT_EQ(first.Int("dragged left"), left + kDragH) << first.Describe();
  ASSERT_EQ(first.Int("dragged top"), top + kDragV) << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(LookAtThePlace, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  ASSERT_EQ(second.Int("restart left"), left + kDragH) << "the place is kept\n" << second.Describe();
  ASSERT_EQ(second.Int("restart top"), top + kDragV) << second.Describe();

  // The file cut short: its last section cannot be read, so none of it counts.
  const std::string prefs = PrefsFileOf(first.home);
  ASSERT_FALSE(prefs.empty());
  const long size = FileSize(prefs);
  ASSERT_GT(size, 16);
  ASSERT_EQ(truncate(prefs.c_str(), size - 4), 0);

  const e2e::RunResult third = Run(LookAtThePlace, again);
  EXPECT_TRUE(third.exited && third.exitStatus == 0) << third.Describe();
  EXPECT_EQ(third.Int("restart left"), left) << "the default place\n" << third.Describe();
  EXPECT_EQ(third.Int("restart top"), top) << third.Describe();
}

}  // namespace

}  // namespace view_state_program_test
