// A placed library part drawn by its 2D script through the real program: the shapes library's oval
// is a circle under MUL2 2, 1, so its symbol must be the stretched outline (the script's chords), not
// a circle of some average radius; its script's hotspot shows below it once the part is selected. The
// part's box is the box of what its script drew (the oval and the hotspot below it), not the stored
// symbol's: its corners are the part's box hotspots, so a click on the lower one selects it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "library/loaded_lib.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace lib_script_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kObjectTool = 7;
constexpr uint32_t kWhite = 0xFFFFFF00u;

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

// Pixels that are not white in the screen rectangle spanned by two model points.
int64_t InkIn(Coord a, Coord b) {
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

// The oval spans 2 by 1 from the part's origin: it touches x = 0 and x = 2 at half height and y = 1 at
// x = 1, and it does not reach y = 1.2 (where a circle of the scale's average radius would pass).
void NoteOvalInk(const std::string& key, Coord p) {
  Finding(key + " left", InkIn(Coord{p.x - 0.04, p.y + 0.45}, Coord{p.x + 0.04, p.y + 0.55}));
  Finding(key + " right", InkIn(Coord{p.x + 1.96, p.y + 0.45}, Coord{p.x + 2.04, p.y + 0.55}));
  Finding(key + " top", InkIn(Coord{p.x + 0.95, p.y + 0.96}, Coord{p.x + 1.05, p.y + 1.04}));
  Finding(key + " above", InkIn(Coord{p.x + 0.9, p.y + 1.15}, Coord{p.x + 1.1, p.y + 1.3}));
  Finding(key + " inside", InkIn(Coord{p.x + 0.6, p.y + 0.4}, Coord{p.x + 1.4, p.y + 0.6}));
  Finding(key + " hotspot", InkIn(Coord{p.x + 0.97, p.y - 0.53}, Coord{p.x + 1.03, p.y - 0.47}));
}

// The drawn box's corner above the oval's right end: ink only where a mark is drawn.
int64_t UpperCornerInk(Coord p) { return InkIn(Coord{p.x + 1.97, p.y + 0.97}, Coord{p.x + 2.03, p.y + 1.03}); }

// With the arrow a click on the lower left corner of the drawn box (level with the script's hotspot,
// below the part's origin) selects the part; a selected part shows its hotspots.
void SelectAtBoxCorner(Coord p) {
  if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([p] {
    Finding("unselected corner", UpperCornerInk(p));
    if (!ClickPlan(Coord{p.x, p.y - 0.5})) return e2e::QuitByMenu();
    Then([p] {
      Finding("selected", CountSelEntries(nullptr));
      Finding("selected corner", UpperCornerInk(p));
      Finding("selected hotspot", InkIn(Coord{p.x + 0.97, p.y - 0.53}, Coord{p.x + 1.03, p.y - 0.47}));
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

void PlaceAnOval() {
  const Coord at{3.0, 2.0};
  NoteOvalInk("before", at);
  if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([at] {
    tb::Point pt{};
    if (!e2e::PlanPoint(at, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!ClickPlan(at)) return e2e::QuitByMenu();
    Then([] {
      Finding("objects", e2e::CountLiveElems(kSymbType));
      const int32_t ind = e2e::FirstLiveElem(kSymbType);
      if (ind > 0) {
        Symb s;
        std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
        LoadedLibPartInfo info{};
        Finding("object part", GetLoadedLibPart(s.libInd, &info) ? info.title : "");
        NoteOvalInk("after", s.pos);
        SelectAtBoxCorner(s.pos);
        return;
      }
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

class LibScriptProgramTest : public e2e::ProgramTest {};

TEST_F(LibScriptProgramTest, AStretchedCircleOfAPartsScriptIsDrawnAsItsOval) {
  e2e::RunOptions options;
  options.libraryFolders = {TestShapesLibraryPath()};
  const e2e::RunResult r = Run(PlaceAnOval, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("object part"), "Test Oval");
  for (const char* side : {"left", "right", "top"}) {
    EXPECT_GT(r.Int(std::string("after ") + side), r.Int(std::string("before ") + side)) << side << r.Describe();
  }
  EXPECT_EQ(r.Int("after above"), r.Int("before above")) << r.Describe();
  EXPECT_EQ(r.Int("after inside"), r.Int("before inside")) << r.Describe();
  // The script's hotspot: not drawn while the part is not selected, shown once it is.
  EXPECT_EQ(r.Int("after hotspot"), r.Int("before hotspot")) << r.Describe();
  EXPECT_EQ(r.Int("selected"), 1) << r.Describe();
  EXPECT_GT(r.Int("selected hotspot"), r.Int("after hotspot")) << r.Describe();
  // The drawn box's corners are marked once the part is selected.
  EXPECT_EQ(r.Int("unselected corner"), 0) << r.Describe();
  EXPECT_GT(r.Int("selected corner"), 0) << r.Describe();
}

}  // namespace

}  // namespace lib_script_program_test
