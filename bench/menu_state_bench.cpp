// The menu update after a command: UpdMenusForWindow for the floor plan in front with 10,000 selected
// lines (the selection summary runs the edit-right check of each), on the headless screen with the
// program's menus installed.
#include <benchmark/benchmark.h>

#include <string>

#include "attributes/attr_store.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "shell/menu_bar.h"
#include "shell/menu_state.h"
#include "windows/loop_windows.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

// Menu ids with the number of items each menu gets in SetUpProgram: {129, 23} becomes menu 129
// with "Item 1" to "Item 23".
constexpr struct {
  int16_t id;
  int items;
} kMenus[] = {
    {129, 23}, {130, 29}, {154, 10}, {131, 22}, {132, 17}, {149, 8}, {139, 11}, {133, 15}, {134, 5},
    {155, 6},  {135, 7},  {136, 5},  {150, 4},  {137, 7},  {138, 6}, {146, 4},  {140, 4},  {141, 4},
    {147, 4},  {148, 3},  {153, 3},
};

tb::WindowPtr gPlan = nullptr;
const unsigned char title0[1] = {0};

// Builds the state in dependency order: screen, menus, attributes, elements with their selection,
// then the window. It stops with false at the first failed check and leaves what was already made
// in place, so the caller runs TearDownProgram on failure too.
bool SetUpProgram(int32_t selected) {
  if (!tb::StartHeadless(640, 480)) return false;
  tb::InitGraf(nullptr);
  tb::InitWindows();
  tb::ResetMenuManager();
  tb::InitMenus();
  if (!AllocMenuTable()) return false;
  for (const auto& m : kMenus) {
    // A length byte, then the text: a title of one character.
    const uint8_t title[2] = {1, 'M'};
    tb::MenuHandle menu = tb::NewMenu(m.id, title);
    for (int i = 1; i <= m.items; ++i) tb::appendmenu(menu, ("Item " + std::to_string(i)).c_str());
    InstallMenu(MenuSlotOf(m.id), m.id, 0, menu);
  }
  DisposeAttrManager();
  // Each attribute kind, counted from 1, starts with an empty block, and the layer is then added
  // to this fresh store.
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    tb::Handle empty = tb::NewHandle(0);
    InstallAttrBlock(k, 0, &empty);
  }
  int16_t layer = 0;
  if (AddAttrWith(kAttrLayer, "Layer 1", 0, nullptr, 0, &layer) != 0) return false;
  if (!NewElemTables()) return false;
  if (ClearSelList() != 0) return false;
  const int16_t kind = TypeCodeToKind(kLineType);
  for (int32_t i = 0; i < selected; ++i) {
    const int32_t ind = NewElemIndOfType(kLineType);
    if (ind == 0) return false;
    // The record is looked up after its slot is allocated, because the table grows inside this
    // loop.
    ElemHead* h = GetElemRec(kLineType, ind);
    h->state = 1;
    h->layer = layer;
    h->index = ind;
    if (AppendSelEntry(kind, ind, 1) != 0) return false;
  }
  ResetLoopWin();
  // The floor plan: a window in front, listed as kind 20 and made the current window.
  const tb::Rect bounds{60, 60, 400, 600};
  gPlan = tb::NewCWindow(nullptr, &bounds, title0, tb::kTrue, tb::documentProc, tb::kFrontmost, tb::kFalse, 0);
  if (gPlan == nullptr || !AddToWinList(gPlan, 20, 0, GetWinClass(20), tb::kFrontmost)) return false;
  SetCurWin(gPlan);
  return true;
}

// Also runs after a partial setup: gPlan is still null if no window was made, and that block is
// skipped. The window leaves the list and stops being current before it is disposed, so neither
// refers to a dead window.
void TearDownProgram() {
  ResetLoopWin();
  if (gPlan != nullptr) {
    RemoveFromWinList(gPlan);
    SetCurWin(nullptr);
    tb::DisposeWindow(gPlan);
    gPlan = nullptr;
  }
  DisposeSelListHdl();
  DisposeElemTables();
  DisposeAttrManager();
  DisposeMenuTable();
  tb::ResetMenuManager();
  tb::StopHeadless();
}

void BM_UpdMenusForPlanWithSelection(benchmark::State& state) {
  if (!SetUpProgram(static_cast<int32_t>(state.range(0)))) {
    state.SkipWithError("the program's state could not be set up");
    TearDownProgram();
    return;
  }
  // Setup stays outside the timed loop, so passes after the first work on menus already updated
  // once. Comparing the runs with 0 and 10,000 lines shows what the selection costs.
  for (auto _ : state) UpdMenusForWindow(false);
  TearDownProgram();
}
BENCHMARK(BM_UpdMenusForPlanWithSelection)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
