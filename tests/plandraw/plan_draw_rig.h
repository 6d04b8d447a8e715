// A drawing rig for the element drawer tests: an empty floor plan with its record heap, an offscreen
// world of 200 x 150 pixels made current at one pixel per centimetre (the model box (0, 0)-(2, 1.5),
// scale 1:100, so a paper millimetre is 10 pixels), empty display lists, a snap grid over the world,
// and helpers to put elements, pens and stories in and to read pixels, display-list records and snap
// points back. A failed test leaves a PNG of the world in the test output folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "support/fake_lib_part_geom.h"
#include "support/fake_lib_symbols.h"
#include "support/recording_plot_driver.h"
#include "plandraw/constr_draw.h"
#include "plandraw/disp_list.h"
#include "plandraw/display_options.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/poly_fill.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/png_dump.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "support/database_fixture.h"
#include "support/test_output.h"
#include "support/window_rig.h"
#include "windows/snap_grid.h"
#include "tools/tool_startup.h"
#include "windows/view_contexts.h"

namespace planrig {

constexpr int16_t kWorldW = 200;
constexpr int16_t kWorldH = 150;

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

class PlanDrawRig : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    ASSERT_TRUE(tb::StartScreen(320, 240));
    tb::InitGraf(nullptr);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    world_ = MakeWorld();
    ASSERT_NE(world_, nullptr);
    tb::SetGWorld(world_, nullptr);
    InitDrawProcs();
    ResetDrawTarget();
    ResetFillDisplayOptions();
    ClearDrawerTables();
    ResetScreenView();
    ResetDisplayOptions();
    GetDisplayOptions().trueLineWidths = 1;
    ResetConstrDrawOptions();
    ResetPenColours();
    ForgetPenFore();
    ClearLibPartSymbols();
    ClearLibPartGeoms();
    ResetPlotDriver();
    ClearStandInCalls();
    ResetDispListModule();
    InitDispLists();
    SetView(0.01);
    ASSERT_TRUE(NewSnapGridMap());
    const tb::Rect grid{0, 0, kWorldH, kWorldW};
    ASSERT_TRUE(InitSnapGrid(&grid));
    SetStories(0, 0);
    // Pen 1: black, a hairline.
    ASSERT_EQ(AddPen(kBlack, 0.0f), 1);
  }

  void TearDown() override {
    if (HasFailure() && world_ != nullptr) Dump(world_, "");
    DisposeSnapGrid();
    DisposeSnapGridMap();
    DisposeDispLists();
    ResetDispListModule();
    tb::SetGWorld(savedPort_, savedDevice_);
    for (tb::GWorldPtr w : {world_, second_}) {
      if (w != nullptr) tb::DisposeGWorld(w);
    }
    world_ = second_ = nullptr;
    ResetDrawTarget();
    ResetFillDisplayOptions();
    ResetConstrDrawOptions();
    ResetDisplayOptions();
    ClearLibPartSymbols();
    ClearLibPartGeoms();
    ClearStandInCalls();
    ResetPenColours();
    ForgetPenFore();
    if (PlanStoryInfo().entries != nullptr) {
      tb::DisposeHandle(PlanStoryInfo().entries);
      PlanStoryInfo().entries = nullptr;
    }
    tb::StopScreen();
    DatabaseFixture::TearDown();
  }

  static tb::GWorldPtr MakeWorld() {
    tb::GWorldPtr w = nullptr;
    const tb::Rect bounds{0, 0, kWorldH, kWorldW};
    if (tb::NewGWorld(&w, 32, &bounds, nullptr, nullptr, 0) != tb::noErr) return nullptr;
    tb::CGrafPtr port = nullptr;
    tb::GDHandle dev = nullptr;
    tb::GetGWorld(&port, &dev);
    tb::SetGWorld(w, nullptr);
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBBackColor(&white);
    tb::EraseRect(&bounds);
    tb::SetGWorld(port, dev);
    return w;
  }

  // upp model units a pixel, the model origin at the world's bottom left.
  static void SetView(double upp) {
    CurDrawScale() = DrawScaleRec{100, 0.1};
    const tb::Rect pix{0, 0, kWorldH, kWorldW};
    const Box box{0.0, 0.0, kWorldW * upp, kWorldH * upp};
    SetWindowTransform(&pix, &box, nullptr);
    SetShownRect(box);
  }

  // Stories first..last, the current one cur, all at level 0 without a linked slab.
  static void SetStories(int16_t first, int16_t last, int16_t cur = 0) {
    StoryInfo& info = PlanStoryInfo();
    if (info.entries != nullptr) tb::DisposeHandle(info.entries);
    info.first = first;
    info.last = last;
    info.current = cur;
    info.entries = tb::NewHandleClear(static_cast<int32_t>((last - first + 2) * sizeof(StoryEntry)));
    CurStoryInfo() = info;
  }
  static void LinkStorySlab(int32_t slab) {
    StoryInfo& info = PlanStoryInfo();
    StoryEntry e{};
    GetStoryEntry(info, info.current, &e);
    e.slab = slab;
    PutStoryEntry(info, info.current, e);
    CurStoryInfo() = info;
  }

  // A pen attribute of the colour and width (paper millimetres); its index.
  static int16_t AddPen(Rgb colour, float widthMM) {
    uint8_t body[sizeof(PenRec) - sizeof(AttrRecHeader)] = {};
    std::memcpy(body, &widthMM, sizeof widthMM);
    const uint16_t rgb[3] = {static_cast<uint16_t>(colour.r * 0x101), static_cast<uint16_t>(colour.g * 0x101),
                             static_cast<uint16_t>(colour.b * 0x101)};
    std::memcpy(body + 4, rgb, sizeof rgb);
    const std::string name = "pen" + std::to_string(++penCount_);
    int16_t index = 0;
    EXPECT_EQ(AddAttrWith(kAttrPen, name.c_str(), 0, body, sizeof body, &index), 0);
    return index;
  }

  template <typename T>
  static T* Rec(ElemTypeCode type, int32_t ind) {
    return reinterpret_cast<T*>(GetElemRec(type, ind));
  }

  // A record-heap polygon of one closed contour (the first point repeated at the end).
  static int32_t AddPoly(std::vector<Coord> contour) {
    contour.push_back(contour.front());
    std::vector<Coord> pts{{0.0, 0.0}};
    pts.insert(pts.end(), contour.begin(), contour.end());
    const int32_t n = static_cast<int32_t>(contour.size());
    const int32_t ends[2] = {0, n};
    const int32_t ind = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(ind, pts.data(), ends, nullptr, n, 1, 0));
    return ind;
  }

  static int32_t AddNode(Coord at) {
    const int32_t n = AddRecord(kNodeType, 1);
    Rec<Node>(kNodeType, n)->pos = at;
    return n;
  }
  static int32_t AddWall(Coord a, Coord b, double thick, int8_t pen = 1, double arcAngle = 0.0) {
    const int32_t na = AddNode(a), nb = AddNode(b);
    const int32_t w = AddRecord(kWallType, pen);
    Wall* wall = Rec<Wall>(kWallType, w);
    wall->begNode = na;
    wall->endNode = nb;
    wall->thick = thick;
    wall->arcAngle = arcAngle;
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    wall->dirX = (b.x - a.x) / len;
    wall->dirY = (b.y - a.y) / len;
    return w;
  }

  // Pixels.
  Rgb At(tb::GWorldPtr w, int h, int v) const {
    const tb::PixMap& pm = **tb::GetGWorldPixMap(w);
    const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(v) * (pm.rowBytes & 0x3FFF);
    return Rgb{row[4 * h + 1], row[4 * h + 2], row[4 * h + 3]};
  }
  Rgb At(int h, int v) const { return At(world_, h, v); }
  bool Ink(int h, int v) const { return !(At(h, v) == kWhite); }
  int CountInk(tb::GWorldPtr w) const {
    int n = 0;
    for (int v = 0; v < kWorldH; ++v) {
      for (int h = 0; h < kWorldW; ++h) n += At(w, h, v) == kWhite ? 0 : 1;
    }
    return n;
  }
  int CountColour(Rgb c) const {
    int n = 0;
    for (int v = 0; v < kWorldH; ++v) {
      for (int h = 0; h < kWorldW; ++h) n += At(h, v) == c ? 1 : 0;
    }
    return n;
  }
  // Pixel positions where the two worlds differ.
  int CountDiff(tb::GWorldPtr a, tb::GWorldPtr b) const {
    int n = 0;
    for (int v = 0; v < kWorldH; ++v) {
      for (int h = 0; h < kWorldW; ++h) n += At(a, h, v) == At(b, h, v) ? 0 : 1;
    }
    return n;
  }
  void Clear() {
    const tb::Rect b{0, 0, kWorldH, kWorldW};
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBBackColor(&white);
    tb::EraseRect(&b);
  }
  static void Dump(tb::GWorldPtr w, const std::string& suffix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + suffix + ".png";
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    tb::WritePixMapPNG(reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(w)), TestOutputPath(name).c_str());
  }

  // Replays the display lists into a fresh second world; it stays current until the test ends.
  tb::GWorldPtr ReplayIntoSecondWorld() {
    if (second_ != nullptr) tb::DisposeGWorld(second_);
    second_ = MakeWorld();
    tb::SetGWorld(second_, nullptr);
    ForgetPenFore();
    DrwDispLists(reinterpret_cast<tb::GrafPtr>(second_));
    tb::SetGWorld(world_, nullptr);
    return second_;
  }

  // Replays the lists into a second world and counts the pixels that differ from the drawing; both
  // worlds are written out when any do.
  int DiffAfterReplay(const std::string& what) {
    tb::GWorldPtr replay = ReplayIntoSecondWorld();
    const int diff = CountDiff(world_, replay);
    if (diff != 0) {
      Dump(world_, "_" + what + "_drawn");
      Dump(replay, "_" + what + "_replayed");
    }
    return diff;
  }

  // Display-list records.
  struct Found {
    DispRec head;
    int32_t offset;
  };
  // Every record of the list, entering the group records (and the wall records 17 and 18).
  static std::vector<Found> Records(const DispList& list) {
    std::vector<Found> out;
    int32_t off = 0;
    while (list.data != nullptr && off + 16 <= list.used) {
      const DispRec h = ReadDispRec<DispRec>(*list.data + off);
      out.push_back({h, off});
      if (h.size <= 0) break;
      off += IsDispGroupOpcode(h.opcode) ? 16 : h.size;
    }
    return out;
  }
  static std::vector<Found> RecordsOf(const DispList& list, uint8_t opcode) {
    std::vector<Found> out;
    for (const Found& f : Records(list)) {
      if (f.head.opcode == opcode) out.push_back(f);
    }
    return out;
  }
  template <typename T>
  static T RecordAt(const DispList& list, int32_t offset) {
    return ReadDispRec<T>(*list.data + offset);
  }

  // Registered snap points.
  static std::vector<SnapPointEntry> SnapPoints() {
    std::vector<SnapPointEntry> out;
    for (int32_t c = 0; c < kSnapCells; ++c) {
      const SnapCellHdr* cell = SnapCellAt(c);
      if (cell == nullptr) continue;
      for (int32_t i = 0; i < cell->count; ++i) {
        if (const SnapPointEntry* e = SnapPointAt(cell->first + i)) out.push_back(*e);
      }
    }
    return out;
  }
  static std::vector<SnapPointEntry> SnapPointsOf(uint8_t kind, int32_t index) {
    std::vector<SnapPointEntry> out;
    for (const SnapPointEntry& e : SnapPoints()) {
      if (e.ref.kind == kind && e.ref.index == index) out.push_back(e);
    }
    return out;
  }

  tb::GWorldPtr world_ = nullptr;
  tb::GWorldPtr second_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
  static inline int penCount_ = 0;
};

}  // namespace planrig
