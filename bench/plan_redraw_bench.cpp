// Redrawing a plan of 100k lines and 20k mixed elements into a 1920 x 1080 world with half of the
// plan in view: the replay of the display lists that a pan frame makes (the lists written through
// AddDispRec, as the drawers write them), and the full redraw through the drawer table (code 6).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "plandraw/basic_elems.h"
#include "plandraw/dim_draw.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_target.h"
#include "plandraw/drawn_box.h"
#include "plandraw/line_types.h"
#include "plandraw/pen_table.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/poly_fill.h"
#include "plandraw/text_draw.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/snap_grid.h"
#include "tools/tool_startup.h"
#include "windows/view_contexts.h"

namespace {

constexpr int32_t kLines = 100000;
constexpr int32_t kMixed = 20000;
constexpr tb::Rect kWorld{0, 0, 1080, 1920};

// The plan spans twice the world's width: half of it is in view.
int16_t RandH(std::mt19937& rng) { return static_cast<int16_t>(static_cast<int32_t>(rng() % 3840) - 960); }
int16_t RandV(std::mt19937& rng) { return static_cast<int16_t>(rng() % 1080); }

class World {
 public:
  World() {
    tb::GetGWorld(&savedPort_, &savedDevice_);
    if (tb::NewGWorld(&world_, 32, &kWorld, nullptr, nullptr, 0) == tb::noErr) tb::SetGWorld(world_, nullptr);
  }
  ~World() {
    tb::SetGWorld(savedPort_, savedDevice_);
    if (world_ != nullptr) tb::DisposeGWorld(world_);
  }
  tb::GrafPtr port() const { return reinterpret_cast<tb::GrafPtr>(world_); }
  bool ok() const { return world_ != nullptr; }

 private:
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

// The records the drawers of such a plan write: lines, circles and line-typed lines and arcs.
void WriteLists() {
  std::mt19937 rng(11);
  InitDispLists();
  for (int32_t i = 1; i <= kLines; ++i) {
    DispLineRec rec{};
    rec.h.opcode = kDispLine;
    rec.h.pen = static_cast<uint8_t>(1 + i % 20);
    rec.h.lineTypeInd = 1;
    rec.h.key = i;
    rec.h.size = sizeof rec;
    rec.from = tb::Point{RandV(rng), RandH(rng)};
    rec.to = tb::Point{static_cast<int16_t>(rec.from.v + 40), static_cast<int16_t>(rec.from.h + 60)};
    AddDispRec(&gMainDispList(), &rec, sizeof rec, false);
  }
  for (int32_t i = 1; i <= kMixed; ++i) {
    const double x = RandH(rng), y = -RandV(rng);
    switch (i % 3) {
      case 0: {
        DispCircleRec rec{};
        rec.h.opcode = kDispCircle;
        rec.h.pen = 3;
        rec.h.key = i;
        rec.h.size = sizeof rec;
        rec.centre = Coord{x, y};
        rec.radius = 12.0;
        AddDispRec(&gMainDispList(), &rec, sizeof rec, false);
        break;
      }
      case 1: {
        DispLTArcRec rec{};
        rec.h.opcode = kDispLTArc;
        rec.h.pen = 4;
        rec.h.key = i;
        rec.h.size = sizeof rec;
        rec.centre = Coord{x, y};
        rec.begin = Coord{x + 15.0, y};
        rec.sweep = 2.0;
        AddDispRec(&gMainDispList(), &rec, sizeof rec, false);
        break;
      }
      default: {
        DispLTLineRec rec{};
        rec.h.opcode = kDispLTLine;
        rec.h.pen = 5;
        rec.h.key = i;
        rec.h.size = sizeof rec;
        rec.begin = Coord{x - 960.0, -y};
        rec.end = Coord{x - 900.0, -y + 30.0};
        AddDispRec(&gMainDispList(), &rec, sizeof rec, false);
        break;
      }
    }
  }
}

void BM_PlanRedrawReplay(benchmark::State& state) {
  World world;
  if (!world.ok()) {
    state.SkipWithError("no world");
    return;
  }
  ResetScreenMapping();  // one model unit a pixel
  WriteLists();
  for (auto _ : state) {
    tb::EraseRect(&kWorld);
    PenTableScope pens;
    DrwDispLists(world.port());
    benchmark::ClobberMemory();
  }
  DisposeDispLists();
}
BENCHMARK(BM_PlanRedrawReplay)->Unit(benchmark::kMillisecond)->Iterations(20);

// The plan in the element tables: 100k lines, then arcs, circles, fills, texts and dimensions. Arcs,
// circles and fills get the sizes of the replayed records; a fill is a 40 x 30 square in the gray
// pattern.
void BuildPlan() {
  NewElemTables();
  InitMemoHeap();
  std::mt19937 rng(5);
  auto place = [&](ElemTypeCode type) {
    const int32_t ind = NewElemIndOfType(type);
    if (ind == 0) return;
    ElemHead* head = GetElemRec(type, ind);
    head->state = static_cast<int8_t>(1 + ind % 20);
    head->layer = 1;
    head->index = ind;
    const Coord at{static_cast<double>(RandH(rng)), -static_cast<double>(RandV(rng))};
    if (type == kLineType) {
      auto* line = reinterpret_cast<Line*>(head);
      line->beg = at;
      line->end = Coord{at.x + 60.0, at.y - 40.0};
    } else if (type == kArcType || type == kCircType) {
      auto* arc = reinterpret_cast<Arc*>(head);
      arc->centre = at;
      arc->radius = type == kArcType ? 15.0 : 12.0;
      arc->endAng = type == kArcType ? 2.0 : 0.0;
      arc->beg = Coord{at.x + arc->radius, at.y};
      arc->end = Coord{at.x + arc->radius * std::cos(arc->endAng), at.y + arc->radius * std::sin(arc->endAng)};
      arc->lineType = 1;
    } else if (type == kHatchType) {
      auto* fill = reinterpret_cast<Hatch*>(head);
      const Coord pts[6] = {{0.0, 0.0}, at, {at.x + 40.0, at.y}, {at.x + 40.0, at.y + 30.0}, {at.x, at.y + 30.0}, at};
      const int32_t ends[2] = {0, 5};
      fill->poly.poly = NewPolyMemoInd();
      WritePolyMemoFromPtrs(fill->poly.poly, pts, ends, nullptr, 5, 1, 0);
      fill->box = Box{at.x, at.y, at.x + 40.0, at.y + 30.0};
      fill->poly.pen = head->state;
      fill->poly.pen2 = head->state;
      fill->poly.fill = kFillGray;
      fill->poly.pointCount = 5;
      fill->poly.contourCount = 1;
    }
  };
  for (int32_t i = 0; i < kLines; ++i) place(kLineType);
  const ElemTypeCode mixed[] = {kHatchType, kArcType, kCircType, kWordType, kDimType};
  for (int32_t i = 0; i < kMixed; ++i) place(mixed[i % 5]);
}

void BM_PlanRedrawFull(benchmark::State& state) {
  World world;
  if (!world.ok()) {
    state.SkipWithError("no world");
    return;
  }
  ResetScreenMapping();
  BuildPlan();
  InitDispLists();
  // The snap grid of the window, which the drawers fill while recording.
  if (!NewSnapGridMap() || !InitSnapGrid(&kWorld)) {
    state.SkipWithError("no snap grid");
    return;
  }
  // The drawers a plan window has, the view on the world's half of the plan.
  InstallBasicElemDrawers();
  InstallLineTypeReplays();
  InstallTextDrawers();
  InstallDimDrawers();
  SetShownRect(Box{0.0, -1080.0, 1920.0, 0.0});
  // What a redraw of code 6 does around the drawers: the snap grid and the drawn box start empty,
  // the drawing area is erased, the pens are resolved once, and the lists are cleared and rebuilt
  // (DrwPlanElems clears them while recording on the screen target).
  auto frame = [&world] {
    ResetSnapGrid(&kWorld);
    ResetDrawnBox();
    tb::EraseRect(&kWorld);
    PenTableScope pens;
    gRecording() = 1;
    DrwPlanElems(world.port());
  };
  // A pan frame redraws a window that was drawn before: its lists and snap grid already hold the
  // memory they are rebuilt in. The first drawing, which takes that memory fresh from the system,
  // is not one of the frames timed.
  frame();
  for (auto _ : state) {
    frame();
    benchmark::ClobberMemory();
  }
  state.counters["main_list_bytes"] = static_cast<double>(gMainDispList().used);
  DisposeDispLists();
  DisposeSnapGrid();
  DisposeSnapGridMap();
  DisposeElemTables();
}
BENCHMARK(BM_PlanRedrawFull)->Unit(benchmark::kMillisecond)->Iterations(5);

// A plan of 10k elements of one kind, fills (40 x 30 squares in the gray pattern) or lines of the
// same extent, drawn in full (code 6, recording the lists) and replayed from the lists, so that a
// fill's cost is seen beside a line's.
void BuildOneKind(ElemTypeCode type) {
  NewElemTables();
  InitMemoHeap();
  std::mt19937 rng(9);
  for (int32_t i = 0; i < 10000; ++i) {
    const int32_t ind = NewElemIndOfType(type);
    ElemHead* head = GetElemRec(type, ind);
    head->state = static_cast<int8_t>(1 + ind % 20);
    head->layer = 1;
    head->index = ind;
    const Coord at{static_cast<double>(RandH(rng)), -static_cast<double>(RandV(rng))};
    if (type == kLineType) {
      auto* line = reinterpret_cast<Line*>(head);
      line->beg = at;
      line->end = Coord{at.x + 40.0, at.y + 30.0};
      line->lineType = 1;
    } else {
      auto* fill = reinterpret_cast<Hatch*>(GetElemRec(type, ind));
      const Coord pts[6] = {{0.0, 0.0}, at, {at.x + 40.0, at.y}, {at.x + 40.0, at.y + 30.0}, {at.x, at.y + 30.0}, at};
      const int32_t ends[2] = {0, 5};
      const int32_t poly = NewPolyMemoInd();
      WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 5, 1, 0);
      fill = reinterpret_cast<Hatch*>(GetElemRec(type, ind));
      fill->poly.poly = poly;
      fill->box = Box{at.x, at.y, at.x + 40.0, at.y + 30.0};
      fill->poly.pen = static_cast<uint8_t>(fill->head.state);
      fill->poly.pen2 = static_cast<uint8_t>(fill->head.state);
      fill->poly.fill = kFillGray;
      fill->poly.pointCount = 5;
      fill->poly.contourCount = 1;
    }
  }
}

void RunOneKind(benchmark::State& state, ElemTypeCode type, bool replay) {
  World world;
  if (!world.ok()) {
    state.SkipWithError("no world");
    return;
  }
  ResetScreenMapping();
  BuildOneKind(type);
  InitDispLists();
  if (!NewSnapGridMap() || !InitSnapGrid(&kWorld)) {
    state.SkipWithError("no snap grid");
    return;
  }
  InstallBasicElemDrawers();
  InstallLineTypeReplays();
  SetShownRect(Box{0.0, -1080.0, 1920.0, 0.0});
  auto frame = [&world] {
    ResetSnapGrid(&kWorld);
    ResetDrawnBox();
    tb::EraseRect(&kWorld);
    PenTableScope pens;
    gRecording() = 1;
    DrwPlanElems(world.port());
  };
  frame();
  for (auto _ : state) {
    if (replay) {
      tb::EraseRect(&kWorld);
      PenTableScope pens;
      DrwDispLists(world.port());
    } else {
      frame();
    }
    benchmark::ClobberMemory();
  }
  DisposeDispLists();
  DisposeSnapGrid();
  DisposeSnapGridMap();
  DisposeElemTables();
}

void BM_Redraw10kFills(benchmark::State& state) { RunOneKind(state, kHatchType, false); }
BENCHMARK(BM_Redraw10kFills)->Unit(benchmark::kMillisecond);
void BM_Redraw10kLines(benchmark::State& state) { RunOneKind(state, kLineType, false); }
BENCHMARK(BM_Redraw10kLines)->Unit(benchmark::kMillisecond);
void BM_Replay10kFills(benchmark::State& state) { RunOneKind(state, kHatchType, true); }
BENCHMARK(BM_Replay10kFills)->Unit(benchmark::kMillisecond);
void BM_Replay10kLines(benchmark::State& state) { RunOneKind(state, kLineType, true); }
BENCHMARK(BM_Replay10kLines)->Unit(benchmark::kMillisecond);

}  // namespace
