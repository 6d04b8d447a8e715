// A plan with a room labelled by the program's own room stamp, saved, closed and opened again through
// the real program: the stamp still shows the room's name, number and area in its frame, the open
// asks nothing about library folders and reports nothing missing, and the palettes are back; the same
// for a plan with a window of the loaded library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "windows/palettes.h"
#include "windows/window_list.h"

namespace room_reopen_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kRoomTool = 19;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kRoomMethodRef = 1151;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kCloseItem = 4;
constexpr const char* kPlanName = "flat";

uint32_t ScreenPixel(tb::Point global) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (global.v < m.bounds.top || global.v >= m.bounds.bottom || global.h < m.bounds.left || global.h >= m.bounds.right) {
    return 0xFFFFFFFFu;
  }
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(m.baseAddr) + (global.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                      (global.h - m.bounds.left) * 4,
              4);
  return v & 0xFFFFFF00u;
}

// Black pixels in the screen rectangle between two model points.
int64_t BlackPixelsIn(Coord a, Coord b) {
  tb::Point pa{}, pb{};
  if (!e2e::PlanPoint(a, &pa) || !e2e::PlanPoint(b, &pb)) return -1;
  int64_t n = 0;
  for (int16_t v = std::min(pa.v, pb.v); v <= std::max(pa.v, pb.v); ++v) {
    for (int16_t h = std::min(pa.h, pb.h); h <= std::max(pa.h, pb.h); ++h) {
      if (ScreenPixel(tb::Point{v, h}) == 0) ++n;
    }
  }
  return n;
}

// The room's stamp as drawn (its frame's top edge, and all its black pixels: frame and letters) and
// the part that labels it.
void NoteStamp(const std::string& key) {
  Finding(key + " rooms", e2e::CountLiveElems(kRoomType));
  Finding(key + " stamp black pixels", BlackPixelsIn(Coord{1.3, 1.3}, Coord{3.7, 2.7}));
  Finding(key + " stamp top edge pixels", BlackPixelsIn(Coord{1.6, 2.65}, Coord{3.4, 2.65}));
  const int32_t ind = e2e::FirstLiveElem(kRoomType);
  if (ind == 0) return;
  Room room;
  std::memcpy(&room, GetElemRec(kRoomType, ind), sizeof room);
  LoadedLibPartInfo info{};
  const bool have = room.libInd > 0 && GetLoadedLibPart(room.libInd, &info);
  Finding(key + " stamp part", have ? info.title : "<none>");
  Finding(key + " stamp part missing", have && (GetLibPartFlags(room.libInd) & kLibPartMissing) != 0 ? 1 : 0);
}

void NotePalettes(const std::string& key) {
  for (int16_t sub = kCoordBoxPalette; sub <= kToolboxPalette; ++sub) {
    tb::WindowPtr w = PaletteWin(sub);
    const bool visible = w != nullptr && reinterpret_cast<tb::WindowPeek>(w)->visible != 0;
    Finding(key + " palette " + std::to_string(sub), visible ? e2e::PixelsUnlikeBackground(w, w->portRect) : -1);
  }
}

void MakeSaveCloseOpen() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}, Coord{0, 0}, Coord{0, 0}}) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            ClickPlan(Coord{2.5, 2});
            e2e::AfterUpdates([] {
              NoteStamp("made");
              e2e::SavePlanAs(kPlanName, [] {
                e2e::NoteModals();
                // The Save dialog starts in the home folder at a fresh start.
                const std::string saved = e2e::HomeFile(std::string(kPlanName) + ".mvp");
                Finding("saved", std::filesystem::exists(saved) ? 1 : 0);
                Finding("side file", std::filesystem::exists(e2e::HomeFile(std::string("._") + kPlanName + ".mvp")) ? 1 : 0);
                if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) {
                  Finding("no close item", "");
                  return e2e::QuitByMenu();
                }
                e2e::AfterUpdates([] {
                  Finding("plan after close", FindWin(kWinKindPlan) != nullptr ? 1 : 0);
                  e2e::NoteModals();
                  Finding("opening", "");
                  e2e::OpenPlanFile(std::string(kPlanName) + ".mvp", [] {
                    e2e::AfterUpdates([] {
                      e2e::NoteModals();
                      NoteStamp("opened");
                      NotePalettes("opened");
                      e2e::QuitByMenu();
                    });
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

class RoomReopenProgram : public e2e::ProgramTest {};

// The modals shown after the open began (findings after the "opening" mark).
std::string ModalsAfterOpening(const e2e::RunResult& r) {
  std::string out;
  bool after = false;
  for (const auto& [key, value] : r.findings) {
    if (key == "opening") after = true;
    if (after && key == "modal") out += value + "; ";
  }
  return out;
}

TEST_F(RoomReopenProgram, TheProgramsOwnStampIsFoundAgainWhenThePlanIsOpened) {
  const e2e::RunResult r = Run(MakeSaveCloseOpen);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("made rooms"), 1) << r.Describe();
  EXPECT_EQ(r.Int("made stamp part missing"), 0) << r.Describe();
  EXPECT_GT(r.Int("made stamp top edge pixels"), 20) << r.Describe();
  EXPECT_EQ(r.Int("saved"), 1) << r.Describe();
  EXPECT_EQ(r.Int("side file"), 0) << "a plan needs no side file\n" << r.Describe();
  EXPECT_EQ(r.Int("plan after close"), 0) << r.Describe();
  ASSERT_EQ(r.Int("opened rooms"), 1) << r.Describe();
  EXPECT_EQ(r.Get("opened stamp part"), r.Get("made stamp part")) << r.Describe();
  EXPECT_EQ(r.Int("opened stamp part missing"), 0) << r.Describe();
  // The frame, and the name, number and area inside it, as before.
  EXPECT_GT(r.Int("opened stamp top edge pixels"), 20) << r.Describe();
  EXPECT_GT(r.Int("opened stamp black pixels"), 2 * r.Int("opened stamp top edge pixels") + 100)
      << "the letters of the name, number and area besides the frame\n" << r.Describe();
  EXPECT_GE(r.Int("opened stamp black pixels"), r.Int("made stamp black pixels") * 9 / 10) << r.Describe();
  // Only the Open dialog: no question for library folders, no alert of missing items.
  const std::string modals = ModalsAfterOpening(r);
  EXPECT_EQ(modals.find("170"), std::string::npos) << modals << "\n" << r.Describe();
  EXPECT_EQ(modals.find("837"), std::string::npos) << modals << "\n" << r.Describe();
  for (int16_t sub = kCoordBoxPalette; sub <= kToolboxPalette; ++sub) {
    EXPECT_GT(r.Int("opened palette " + std::to_string(sub)), 20) << "palette " << sub << " is back\n" << r.Describe();
  }
}

// ---- A plan with a part of the library, whose folder is still there ----

constexpr int16_t kWindowTool = 5;

// The placed windows and whether the first one's part is missing.
void NoteWindows(const std::string& key) {
  Finding(key + " windows", e2e::CountLiveElems(kWindType));
  const int32_t ind = e2e::FirstLiveElem(kWindType);
  if (ind == 0) return;
  Wind w;
  std::memcpy(&w, GetElemRec(kWindType, ind), sizeof w);
  LoadedLibPartInfo info{};
  const bool have = w.libInd > 0 && GetLoadedLibPart(w.libInd, &info);
  Finding(key + " window part", have ? info.title : "<none>");
  Finding(key + " window part missing", have && (GetLibPartFlags(w.libInd) & kLibPartMissing) != 0 ? 1 : 0);
}

void WindowSaveCloseOpen() {
  e2e::PlaceOpeningInWall(kWindowTool, [] {
    e2e::AfterUpdates([] {
      NoteWindows("made");
      e2e::SavePlanAs("house", [] {
        if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) {
          Finding("no close item", "");
          return e2e::QuitByMenu();
        }
        e2e::AfterUpdates([] {
          e2e::NoteModals();
          Finding("opening", "");
          e2e::OpenPlanFile("house.mvp", [] {
            e2e::AfterUpdates([] {
              e2e::NoteModals();
              NoteWindows("opened");
              NotePalettes("opened");
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

// The library of the run is the test library's copy: the plan's window keeps its part, and the open
// asks nothing, as the plan's library folder is the one loaded.
TEST_F(RoomReopenProgram, APlanWhosePartsAreInItsLibraryFoldersOpensWithoutAQuestion) {
  const std::string library = e2e::CopyTestLibrary("mxreopen");
  ASSERT_FALSE(library.empty());
  e2e::RunOptions options;
  options.libraryFolders = {library};
  const e2e::RunResult r = Run(WindowSaveCloseOpen, options);
  std::filesystem::remove_all(library);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("made windows"), 1) << r.Describe();
  ASSERT_EQ(r.Int("made window part missing"), 0) << r.Describe();
  ASSERT_EQ(r.Int("opened windows"), 1) << r.Describe();
  EXPECT_EQ(r.Get("opened window part"), r.Get("made window part")) << r.Describe();
  EXPECT_EQ(r.Int("opened window part missing"), 0) << r.Describe();
  const std::string modals = ModalsAfterOpening(r);
  EXPECT_EQ(modals.find("170"), std::string::npos) << modals << "\n" << r.Describe();
  EXPECT_EQ(modals.find("837"), std::string::npos) << modals << "\n" << r.Describe();
  for (int16_t sub = kCoordBoxPalette; sub <= kToolboxPalette; ++sub) {
    EXPECT_GT(r.Int("opened palette " + std::to_string(sub)), 20) << "palette " << sub << " is back\n" << r.Describe();
  }
}

}  // namespace

}  // namespace room_reopen_program_test
