// The room listing run into a spreadsheet file over plans of 250 to 4,000 rooms on four stories:
// each room inside a ring of four walls of its own, one wall with a door, an object standing in the
// room, so that every block lists its base values, walls, openings and objects and the run ends with
// group summaries and the area table. Reported per room, with the growth over the sizes: the run
// finds each room's walls and objects through one index of the plan, so the time per room should
// stay the same as the plan grows. The file's size is checked, so a run that listed nothing fails.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/par_records.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "geom/elem_record_fields.h"
#include "geom/wall_geometry.h"
#include "listing/list_settings.h"
#include "listing/list_state.h"
#include "listing/room_listing.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/files.h"
#include "plan_records.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kRoomBenchStories = 4;

int32_t RoomBenchWall(int32_t a, int32_t b, int16_t story) {
  const int32_t w = benchrecs::NewLiveRec(kWallType, story);
  if (w == 0) return 0;
  Wall* wall = reinterpret_cast<Wall*>(GetElemRec(kWallType, w));
  wall->begNode = a;
  wall->endNode = b;
  wall->thick = 0.2;
  wall->height = 2.8;
  wall->fillInd = 1;
  wall->fillPen = 1;
  UpdWallDir(wall);
  return w;
}

int32_t RoomBenchPars(int32_t i, double area) {
  tb::Handle list = nullptr;
  const std::string number = std::to_string(i);
  AppendParRecord(&list, nullptr, "ROOM_NAME", kParString, 0.0, "Room", nullptr);
  AppendParRecord(&list, nullptr, "ROOM_NUMBER", kParString, 0.0, number.c_str(), nullptr);
  AppendParRecord(&list, nullptr, "ROOM_AREA", 1, area, nullptr, nullptr);
  AppendParRecord(&list, nullptr, "ROOM_PERIM", 1, 12.4, nullptr, nullptr);
  const int32_t ind = NewAddParMemoInd();
  if (ind == 0 || !PutAddParMemo(ind, &list, true)) return 0;
  return ind;
}

// n rooms of 3.6 by 2.6 inside their rings of walls, spread over the stories.
bool BuildRoomPlan(int32_t n) {
  NewElemTables();
  InitMemoHeap();
  CurStoryInfo().first = 0;
  CurStoryInfo().last = kRoomBenchStories - 1;
  for (int32_t i = 0; i < n; ++i) {
    const auto story = static_cast<int16_t>(i % kRoomBenchStories);
    const double x = 6.0 * ((i / kRoomBenchStories) % 50), y = 5.0 * ((i / kRoomBenchStories) / 50);
    const Coord corners[] = {{x, y}, {x + 4, y}, {x + 4, y + 3}, {x, y + 3}};
    int32_t nodes[4], walls[4];
    for (int k = 0; k < 4; ++k) nodes[k] = benchrecs::NewNodeAt(corners[k]);
    for (int k = 0; k < 4; ++k) {
      walls[k] = RoomBenchWall(nodes[k], nodes[(k + 1) % 4], story);
      if (walls[k] == 0) return false;
    }
    // The walls' second faces (0.2 to their left) bound the room.
    const int32_t d = benchrecs::NewLiveRec(kDoorType, story);
    if (d == 0) return false;
    Wind* door = reinterpret_cast<Wind*>(GetElemRec(kDoorType, d));
    door->kind = 1;
    door->pos = 2.0;
    door->width = 0.9;
    door->height = 2.1;
    door->ownerLink = -walls[0];
    reinterpret_cast<Wall*>(GetElemRec(kWallType, walls[0]))->firstDoor = d;
    const int32_t s = benchrecs::NewLiveRec(kSymbType, story);
    if (s == 0) return false;
    Symb* obj = reinterpret_cast<Symb*>(GetElemRec(kSymbType, s));
    obj->kind = 3;
    obj->pos = Coord{x + 2, y + 1.5};
    const Coord pts[] = {{0, 0}, {x + 0.2, y + 0.2}, {x + 3.8, y + 0.2}, {x + 3.8, y + 2.8}, {x + 0.2, y + 2.8}, {x + 0.2, y + 0.2}};
    const int32_t ends[] = {0, 5};
    const int32_t r = benchrecs::NewLiveRec(kRoomType, story);
    if (r == 0) return false;
    Room* room = reinterpret_cast<Room*>(GetElemRec(kRoomType, r));
    room->poly.poly = NewPolyMemoInd();
    if (room->poly.poly == 0 || !WritePolyMemoFromPtrs(room->poly.poly, pts, ends, nullptr, 5, 1, 0)) return false;
    room->poly.pointCount = 5;
    room->poly.contourCount = 1;
    elemfields::Write<int16_t>(room, elemfields::kRoomCategory, static_cast<int16_t>(1 + i % 2));
    const int32_t pars = RoomBenchPars(i, 3.6 * 2.6);
    if (pars == 0) return false;
    reinterpret_cast<Room*>(GetElemRec(kRoomType, r))->addPar = pars;
  }
  return true;
}

void BM_RoomListingIntoFile(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  ResetDrawTarget();
  SetScreenMapping(0.001, 0.001, 0.0, 0.0);
  if (!BuildRoomPlan(n)) {
    state.SkipWithError("the plan could not be made");
    return;
  }
  const std::string folder =
      std::filesystem::temp_directory_path().string() + "/mx_room_list_bench_" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  int16_t vol = 0;
  int32_t dir = 0;
  if (tb::HostPathToDirID(folder, &vol, &dir) != tb::noErr) {
    state.SkipWithError("no folder");
    return;
  }
  ResetListSettings();
  for (int16_t flag : {5, 10, 11, 14, 15, 16, 19}) SetRoomListFlag(&RoomListSets(), flag, true);
  NewListSource();
  const unsigned char name[] = "\x09rooms.tsv";
  int64_t bytes = 0;
  for (auto _ : state) {
    tb::HDelete(vol, dir, name);
    tb::HCreate(vol, dir, name, tb::FourCC("XCEL"), tb::FourCC("TEXT"));
    int16_t ref = 0;
    if (tb::HOpenDF(vol, dir, name, tb::fsWrPerm, &ref) != tb::noErr || !BeginRoomListRun(nullptr, ref)) {
      state.SkipWithError("the listing could not start");
      break;
    }
    RunRoomListing(true, nullptr);
    EndRoomListRun();
    int32_t eof = 0;
    tb::GetEOF(ref, &eof);
    tb::FSClose(ref);
    bytes = eof;
  }
  DisposeListSource();
  ResetListSettings();
  std::filesystem::remove_all(folder);
  ResetScreenMapping();
  // Every room has its block of some rows.
  if (bytes < 100 * static_cast<int64_t>(n)) state.SkipWithError("the listing wrote too little");
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["per room"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_RoomListingIntoFile)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();
