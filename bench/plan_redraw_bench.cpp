// Redrawing a plan of 100k lines and 20k mixed elements into a 1920 x 1080 world with half of the
// plan in view: the replay of the display lists that a pan frame makes (the lists written through
// AddDispRec, as the drawers write them), and the full redraw through the drawer table (code 6).
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "platform/toolbox/quickdraw_batch.h"
#include "windows/snap_grid.h"
#include "tools/tool_startup.h"
#include "windows/view_contexts.h"
#include "program_setup.h"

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
  tb::GWorldPtr gworld() const { return world_; }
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
  benchsetup::InstallProgramServices();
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
  const int64_t inked = benchsetup::InkedPixels(world.gworld());
  state.counters["inked_pixels"] = static_cast<double>(inked);
  if (inked < 100000) state.SkipWithError("the replay drew next to nothing");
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
  benchsetup::InstallProgramServices();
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
  // The view on the world's half of the plan (the program installed the drawers).
  SetShownRect(Box{0.0, -1080.0, 1920.0, 0.0});
  // What a redraw of code 6 does around the drawers: the snap grid and the drawn box start empty,
  // a line batch is opened, the drawing area is erased, the pens are resolved once, and the lists are cleared and rebuilt
  // (DrwPlanElems clears them while recording on the screen target).
  auto frame = [&world] {
    ResetSnapGrid(&kWorld);
    ResetDrawnBox();
    tb::qdraw::LineBatch batch;  // RedrawWindow's, around the erase and the drawers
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
  const int64_t inked = benchsetup::InkedPixels(world.gworld());
  state.counters["inked_pixels"] = static_cast<double>(inked);
  if (inked < 100000) state.SkipWithError("the redraw drew next to nothing");
  DisposeDispLists();
  DisposeSnapGrid();
  DisposeSnapGridMap();
  DisposeElemTables();
}
BENCHMARK(BM_PlanRedrawFull)->Unit(benchmark::kMillisecond)->Iterations(5);

// A plan of n elements of one kind, fills (40 x 30 squares in the gray pattern) or lines of the
// same extent, drawn in full (code 6, recording the lists) and replayed from the lists, so that a
// fill's cost is seen beside a line's.
void BuildOneKind(ElemTypeCode type, int32_t count) {
  NewElemTables();
  InitMemoHeap();
  std::mt19937 rng(9);
  for (int32_t i = 0; i < count; ++i) {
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

// A plan of one kind set up for drawing into the world as a plan window draws it: the program's hooks,
// the lists and the snap grid, the view on the world's half of the plan.
class OneKindPlan {
 public:
  OneKindPlan(ElemTypeCode type, int32_t count) {
    benchsetup::InstallProgramServices();
    ResetScreenMapping();
    BuildOneKind(type, count);
    InitDispLists();
    ok_ = world_.ok() && NewSnapGridMap() && InitSnapGrid(&kWorld);
    SetShownRect(Box{0.0, -1080.0, 1920.0, 0.0});
  }
  ~OneKindPlan() {
    DisposeDispLists();
    DisposeSnapGrid();
    DisposeSnapGridMap();
    DisposeElemTables();
  }
  bool ok() const { return ok_; }
  // What a redraw of code 6 does (see BM_PlanRedrawFull).
  void Redraw() {
    ResetSnapGrid(&kWorld);
    ResetDrawnBox();
    tb::qdraw::LineBatch batch;  // RedrawWindow's, around the erase and the drawers
    tb::EraseRect(&kWorld);
    PenTableScope pens;
    gRecording() = 1;
    DrwPlanElems(world_.port());
  }
  void Replay() {
    tb::EraseRect(&kWorld);
    PenTableScope pens;
    DrwDispLists(world_.port());
  }
  int64_t Inked() const { return benchsetup::InkedPixels(world_.gworld()); }

 private:
  World world_;
  bool ok_ = false;
};

// The pixels that a drawing of n elements of the plan, about half of them in view, must at least ink:
// a fill inks half of its 1,200 pixels in the gray pattern, a line its 41; overlaps take some, and a
// world of 1920 x 1080 holds at most about a million of the gray pattern's.
int64_t LeastInked(ElemTypeCode type, int32_t count) {
  const int64_t each = type == kLineType ? 20 : 200;
  return std::min<int64_t>(int64_t{count} / 2 * each, 200000);
}

void RunOneKind(benchmark::State& state, ElemTypeCode type, bool replay) {
  const auto count = static_cast<int32_t>(state.range(0));
  OneKindPlan plan(type, count);
  if (!plan.ok()) {
    state.SkipWithError("no world or snap grid");
    return;
  }
  plan.Redraw();
  for (auto _ : state) {
    if (replay) plan.Replay();
    else plan.Redraw();
    benchmark::ClobberMemory();
  }
  const int64_t inked = plan.Inked();
  state.counters["inked_pixels"] = static_cast<double>(inked);
  if (inked < LeastInked(type, count)) state.SkipWithError("the drawing culled what is in view");
}

void BM_RedrawFills(benchmark::State& state) { RunOneKind(state, kHatchType, false); }
BENCHMARK(BM_RedrawFills)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
void BM_RedrawLines(benchmark::State& state) { RunOneKind(state, kLineType, false); }
BENCHMARK(BM_RedrawLines)->Arg(10000)->Unit(benchmark::kMillisecond);
void BM_ReplayFills(benchmark::State& state) { RunOneKind(state, kHatchType, true); }
BENCHMARK(BM_ReplayFills)->Arg(10000)->Unit(benchmark::kMillisecond);
void BM_ReplayLines(benchmark::State& state) { RunOneKind(state, kLineType, true); }
BENCHMARK(BM_ReplayLines)->Arg(10000)->Unit(benchmark::kMillisecond);

// Fills at 1k, 10k and 100k drawn in full in one run, each the best of a few frames by the thread's
// clock: the counters give the milliseconds of each (goal: 10k within 8) and the growth for ten times
// the fills; every size must ink what is in view.
void BM_RedrawFillsGrowth(benchmark::State& state) {
  const int32_t sizes[3] = {1000, 10000, 100000};
  double t[3] = {0, 0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      OneKindPlan plan(kHatchType, sizes[k]);
      if (!plan.ok()) {
        state.SkipWithError("no world or snap grid");
        return;
      }
      plan.Redraw();
      t[k] += benchsetup::BestSeconds(k == 2 ? 3 : 7, [&] { plan.Redraw(); });
      if (plan.Inked() < LeastInked(kHatchType, sizes[k])) {
        state.SkipWithError("the drawing culled what is in view");
        return;
      }
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_1k"] = t[0] / n * 1e3;
  state.counters["ms_10k"] = t[1] / n * 1e3;
  state.counters["ms_100k"] = t[2] / n * 1e3;
  state.counters["growth_1k_10k"] = t[0] > 0 ? t[1] / t[0] : 0;
  state.counters["growth_10k_100k"] = t[1] > 0 ? t[2] / t[1] : 0;
}
BENCHMARK(BM_RedrawFillsGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
