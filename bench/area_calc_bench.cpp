// The room loop of an area calculation run over 50, 200 and 800 rooms: every room an L of two
// pieces (so each has dividing lines and hidden lines whose duplicates are looked for), written onto
// one sheet as a run does it. Reported per room, with the growth over n: near linear, since looking
// for a duplicate line looks only at the lines of the room being written.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "dimensions/area_calc.h"

namespace {

int32_t NewRec(ElemTypeCode type) {
  const ElemTableInfo* info = GetElemTableInfo(type);
  const int32_t ind = NewElemIndOfType(type);
  if (info == nullptr || ind == 0) return 0;
  ElemHead head{};
  head.state = 1;
  head.tag = info->tag;
  head.recSize = info->recSize;
  head.index = ind;
  head.layer = 1;
  std::memcpy(GetElemRec(type, ind), &head, sizeof head);
  return ind;
}

// n L-shaped rooms side by side; their records (copies) in table order.
std::vector<Room> BuildRooms(int32_t n) {
  NewElemTables();
  InitMemoHeap();
  std::vector<Room> rooms;
  for (int32_t i = 0; i < n; ++i) {
    const double x = 6.0 * i;
    // Slot 0 unused, one contour closed by repeating the first point.
    const Coord pts[] = {{0, 0}, {x, 0}, {x + 4, 0}, {x + 4, 1}, {x + 1, 1}, {x + 1, 3}, {x, 3}, {x, 0}};
    const int32_t ends[] = {0, 7};
    const int32_t poly = NewPolyMemoInd();
    if (poly == 0 || !WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 7, 1, 0)) return {};
    const int32_t r = NewRec(kRoomType);
    if (r == 0) return {};
    Room* room = reinterpret_cast<Room*>(GetElemRec(kRoomType, r));
    room->poly.poly = poly;
    room->poly.pointCount = 7;
    room->poly.contourCount = 1;
    room->poly.area = 6.0;
    Room copy;
    std::memcpy(&copy, room, sizeof copy);
    rooms.push_back(copy);
  }
  return rooms;
}

void BM_AreaCalcRun(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<Room> rooms = BuildRooms(n);
  if (static_cast<int32_t>(rooms.size()) != n) {
    state.SkipWithError("the rooms could not be made");
    return;
  }
  int32_t lines = 0;
  for (auto _ : state) {
    AreaCalcSheet* sheet = NewAreaCalcSheet();
    SetCurAreaCalcSheet(sheet);
    double total = 0.0;
    for (const Room& room : rooms) total += CalcAreaSteps(&room, false);
    SetCurAreaCalcSheet(nullptr);
    benchmark::DoNotOptimize(total);
    lines = sheet != nullptr ? sheet->nLines : 0;
    DisposeAreaCalcSheet(&sheet);
  }
  state.counters["sheet lines"] = lines;
  state.counters["per room"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_AreaCalcRun)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond)->Complexity();
