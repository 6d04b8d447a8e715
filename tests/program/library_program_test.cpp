// The library through the real program: its preferences name the test library's folder, as a user's
// would. At the start the program loads the four parts by their header titles, the door, window,
// object and lamp tools take them as their defaults, and an object placed with the object tool is
// drawn on the plan by its part's 2D script (a rectangle of the part's A by B).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/loaded_lib.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "settings/lib_default_recs.h"
#include "support/test_library.h"

namespace library_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kObjectTool = 7;

// The screen's pixel at a global point, without its alpha byte.
uint32_t ScreenPixel(tb::Point global) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (global.v < m.bounds.top || global.v >= m.bounds.bottom || global.h < m.bounds.left ||
      global.h >= m.bounds.right) {
    return 0xFFFFFFFFu;
  }
  uint32_t v = 0;
  const auto* base = reinterpret_cast<const uint8_t*>(m.baseAddr);
  std::memcpy(&v, base + (global.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (global.h - m.bounds.left) * 4,
              4);
  return v & 0xFFFFFF00u;
}
constexpr uint32_t kWhite = 0xFFFFFF00u;

// Pixels that are not white along the screen line between two model points.
int64_t InkAlong(Coord a, Coord b) {
  tb::Point pa{}, pb{};
  if (!e2e::PlanPoint(a, &pa) || !e2e::PlanPoint(b, &pb)) return -1;
  int64_t n = 0;
  for (int16_t v = std::min(pa.v, pb.v); v <= std::max(pa.v, pb.v); ++v) {
    for (int16_t h = std::min(pa.h, pb.h); h <= std::max(pa.h, pb.h); ++h) {
      if (ScreenPixel(tb::Point{v, h}) != kWhite) ++n;
    }
  }
  return n;
}

std::string TitleOf(int32_t index) {
  LoadedLibPartInfo info{};
  return GetLoadedLibPart(index, &info) ? info.title : "";
}

// The table is 1 by 0.6 from its position: ink on its four sides, none inside.
void NoteTableInk(const std::string& key, Coord p) {
  Finding(key + " bottom", InkAlong(Coord{p.x + 0.2, p.y}, Coord{p.x + 0.8, p.y}));
  Finding(key + " top", InkAlong(Coord{p.x + 0.2, p.y + 0.6}, Coord{p.x + 0.8, p.y + 0.6}));
  Finding(key + " left", InkAlong(Coord{p.x, p.y + 0.15}, Coord{p.x, p.y + 0.45}));
  Finding(key + " right", InkAlong(Coord{p.x + 1.0, p.y + 0.15}, Coord{p.x + 1.0, p.y + 0.45}));
  Finding(key + " inside", InkAlong(Coord{p.x + 0.3, p.y + 0.3}, Coord{p.x + 0.7, p.y + 0.3}));
}

void PlaceATable() {
  Finding("parts", CountLoadedLibParts());
  for (int32_t i = 1; i <= CountLoadedLibParts(); ++i) Finding("part", TitleOf(i));
  int32_t part = 0;
  if (GetLibDefault(kLibDefaultDoor, nullptr, &part, nullptr)) Finding("door default", TitleOf(part));
  if (GetLibDefault(kLibDefaultObject, nullptr, &part, nullptr)) Finding("object default", TitleOf(part));
  NoteTableInk("before", Coord{2.0, 2.0});
  if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    // The first click after the tool's button, with no pause over the plan before it: the tool
    // takes the click's own place, not the place the cursor was last tracked at.
    if (!ClickPlan(Coord{2.0, 2.0})) return e2e::QuitByMenu();
    Then([] {
      Finding("objects", e2e::CountLiveElems(kSymbType));
      const int32_t ind = e2e::FirstLiveElem(kSymbType);
      if (ind > 0) {
        Symb s;
        std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
        Finding("object part", TitleOf(s.libInd));
        e2e::FindingReal("object x", s.pos.x);
        e2e::FindingReal("object y", s.pos.y);
        NoteTableInk("after", s.pos);
      }
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

class LibraryProgramTest : public e2e::ProgramTest {};

TEST_F(LibraryProgramTest, APlacedObjectIsDrawnByItsPartFromTheLibraryFolder) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(PlaceATable, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  // The folder's four parts and the program's own room stamp, which the room tool's default names.
  EXPECT_EQ(r.Int("parts"), 5) << r.Describe();
  std::vector<std::string> titles = r.All("part");
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Room Stamp", "Test Door", "Test Lamp", "Test Table", "Test Window"}));
  EXPECT_EQ(r.Get("door default"), "Test Door");
  EXPECT_EQ(r.Get("object default"), "Test Table");
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("object part"), "Test Table");
  EXPECT_DOUBLE_EQ(r.Real("object x"), 2.0) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("object y"), 2.0);
  // The sides gain ink (the plan's grid may have some before); inside stays as it was.
  for (const char* side : {"bottom", "top", "left", "right"}) {
    EXPECT_GT(r.Int(std::string("after ") + side), r.Int(std::string("before ") + side)) << side << r.Describe();
  }
  EXPECT_EQ(r.Int("after inside"), r.Int("before inside")) << r.Describe();
}

}  // namespace

}  // namespace library_program_test
