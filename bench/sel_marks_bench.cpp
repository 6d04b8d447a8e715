// Drawing the selection marks of many selected walls afresh on a 1920 x 1080 plan window: each wall
// collects its corners and middle marks, paints them into the one-bit feedback world, and one copy
// of that world puts them all on the screen. The time per wall should stay flat from 1k to 5k.
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/sel_state.h"
#include "database/selection.h"
#include "plandraw/selection_marks.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kWinW = 1920;
constexpr int16_t kWinH = 1080;

int32_t AddRec(ElemTypeCode type) {
  const int32_t ind = NewElemIndOfType(type);
  if (ind == 0) return 0;
  ElemHead head{};
  head.state = 1;
  head.tag = GetElemTableInfo(type)->tag;
  head.recSize = GetElemTableInfo(type)->recSize;
  head.index = ind;
  head.layer = 1;
  std::memcpy(GetElemRec(type, ind), &head, sizeof head);
  return ind;
}

// Walls of 80 pixels (corners and one middle mark each) in rows over the window.
void AddWalls(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const double x = 20 + (i * 97) % (kWinW - 140);
    const double y = 20 + (i * 31) % (kWinH - 60);
    const int32_t a = AddRec(kNodeType), b = AddRec(kNodeType), w = AddRec(kWallType);
    reinterpret_cast<Node*>(GetElemRec(kNodeType, a))->pos = Coord{x, y};
    reinterpret_cast<Node*>(GetElemRec(kNodeType, b))->pos = Coord{x + 80, y + 6};
    auto* wall = reinterpret_cast<Wall*>(GetElemRec(kWallType, w));
    wall->begNode = a;
    wall->endNode = b;
    wall->thick = 3;
    AppendSelEntry(1, w, 1);
  }
}

void BM_UpdSelMarks(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  tb::StartScreen(320, 240);
  tb::InitGraf(nullptr);
  tb::GWorldPtr win = nullptr;
  const tb::Rect r{0, 0, kWinH, kWinW};
  tb::NewGWorld(&win, 32, &r, nullptr, nullptr, 0);
  NewWinList();
  AddToWinList(win, 20, 0, GetWinClass(20), nullptr);
  NewElemTables();
  SetScreenMapping(1.0, 1.0, 0.0, kWinH);
  CurSelState().window = win;
  CurSelState().kind = 20;
  InitSelMarkShapes();
  InitSelFeedback(win);
  AddWalls(n);
  for (auto _ : state) {
    UpdSelMarks();
    HideSelMarks();
  }
  state.SetItemsProcessed(state.iterations() * n);
  ClearSelList();
  DisposeSelFeedback();
  DisposeSelMarkShapes();
  CurSelState().window = nullptr;
  DisposeElemTables();
  DisposeWinList();
  tb::DisposeGWorld(win);
  tb::StopScreen();
}
BENCHMARK(BM_UpdSelMarks)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
