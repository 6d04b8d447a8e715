// The element listing run into a spreadsheet file over plans of 1,000 to 10,000 elements on four
// stories: walls with a door each, slabs and fills, about twenty groups per kind (the walls' heights
// and the slabs' thicknesses take twenty values, the heights compared). Reported per element, with
// the growth over a tenfold size: near linear while the groups stay few, since each element is
// compared with its kind's groups of the story only. A second series lists with no grouping (item 8),
// which makes a record per element. A third lists into a listing window, whose text grows line by
// line as the window's own channel appends it. A fourth lists into a file with the walls' properties
// part loaded, so that every wall runs its properties script and its descriptor and component take
// part in the grouping: its growth over a tenfold size is reported. The file's size (the window's
// text) is checked, so a run that listed nothing fails.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/shell_services.h"
#include "database/stories.h"
#include "geom/wall_geometry.h"
#include "library/lib_load.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "library/request_answers.h"
#include "listing/element_listing.h"
#include "listing/list_settings.h"
#include "listing/list_state.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/files.h"
#include "plan_records.h"
#include "platform/toolbox/memory.h"
#include "platform/emulation/run_folder.h"
#include "settings/lib_default_recs.h"
#include "shell/appl_interface.h"
#include "windows/text_win_doc.h"
#include "windows/window_close.h"
#include "windows/window_create.h"

namespace {

constexpr int16_t kBenchStories = 4;

PolySubRec ListRect(double x, double y, double w, double h) {
  const Coord pts[] = {{0, 0}, {x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
  const int32_t ends[] = {0, 5};
  PolySubRec ref{};
  ref.poly = NewPolyMemoInd();
  if (ref.poly != 0 && WritePolyMemoFromPtrs(ref.poly, pts, ends, nullptr, 5, 1, 0)) {
    ref.pointCount = 5;
    ref.contourCount = 1;
  }
  return ref;
}

// n elements: a third walls (each with a door), a third slabs, a third fills, spread over the stories.
bool BuildListPlan(int32_t n) {
  NewElemTables();
  InitMemoHeap();
  CurStoryInfo().first = 0;
  CurStoryInfo().last = kBenchStories - 1;
  for (int32_t i = 0; i < n; ++i) {
    const auto story = static_cast<int16_t>(i % kBenchStories);
    const double x = 8.0 * ((i / kBenchStories) % 50), y = 8.0 * ((i / kBenchStories) / 50);
    switch ((i / kBenchStories) % 3) {
      case 0: {
        const int32_t w = benchrecs::NewLiveRec(kWallType, story);
        if (w == 0) return false;
        Wall* wall = reinterpret_cast<Wall*>(GetElemRec(kWallType, w));
        wall->begNode = benchrecs::NewNodeAt({x, y});
        wall->endNode = benchrecs::NewNodeAt({x + 5, y});
        wall->thick = 0.3;
        wall->height = 2.5 + 0.05 * (i % 20);
        wall->fillInd = 1;
        wall->fillPen = 1;
        UpdWallDir(wall);
        const int32_t d = benchrecs::NewLiveRec(kDoorType, story);
        if (d == 0) return false;
        Wind* door = reinterpret_cast<Wind*>(GetElemRec(kDoorType, d));
        door->kind = 1;
        door->pos = 2.0;
        door->width = 0.9;
        door->height = 2.1;
        door->ownerLink = -w;
        reinterpret_cast<Wall*>(GetElemRec(kWallType, w))->firstDoor = d;
        break;
      }
      case 1: {
        const int32_t s = benchrecs::NewLiveRec(kCeilType, story);
        if (s == 0) return false;
        Ceil* slab = reinterpret_cast<Ceil*>(GetElemRec(kCeilType, s));
        slab->poly = ListRect(x, y, 4, 3);
        slab->poly.pen = 1;
        slab->thick = 0.1 + 0.01 * (i % 20);
        break;
      }
      default: {
        const int32_t f = benchrecs::NewLiveRec(kHatchType, story);
        if (f == 0) return false;
        Hatch* fill = reinterpret_cast<Hatch*>(GetElemRec(kHatchType, f));
        fill->poly = ListRect(x, y, 2, 2);
        fill->poly.pen = static_cast<uint8_t>(1 + i % 20);
        fill->poly.fill = 1;
        break;
      }
    }
  }
  return true;
}

// The walls' properties part (kind 8), named as the listing looks it up, with a script that gives
// each wall a descriptor and a component of its own surface: 0 when it was written.
constexpr int16_t kWallPropsKind = 8;
constexpr int16_t kWallPropsFileKind = 70;
int16_t WriteWallPropsPart(int16_t vol, int32_t dir) {
  static const unsigned char name[] = "\x13Wall Properties.wps";
  static const char script[] = "DESCRIPTOR \"Plastered\"\nCOMPONENT \"Plaster\", 2, \"m2\", 1\n";
  int32_t creator = 0, type = 0;
  GetFileKindInfo(kWallPropsFileKind, nullptr, nullptr, &creator, &type, nullptr);
  int16_t err = tb::HCreate(vol, dir, name, static_cast<tb::OSType>(creator), static_cast<tb::OSType>(type));
  int16_t ref = 0;
  if (err == 0) err = tb::HOpenDF(vol, dir, name, tb::fsRdWrPerm, &ref);
  if (err != 0) return err;
  LibPartFileHeader header{};
  tb::Handle directory = nullptr;
  err = InitLibPartHeader(&header, &directory, "Wall Properties", kWallPropsKind, 0);
  const int32_t first = kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize;
  if (err == 0) err = tb::SetEOF(ref, first);
  if (err == 0) err = tb::SetFPos(ref, tb::fsFromStart, first);
  tb::Handle pard = NewParList(kWallPropsKind, 1.0, 1.0);
  if (pard == nullptr) err = -108;
  if (err == 0) err = AddLibSectFromBytes(ref, kSectPARD, 0, *pard, GetHdlSize(pard), &header, directory);
  if (err == 0)
    err = AddLibSectFromBytes(ref, kSectPRSC, 0, script, static_cast<int32_t>(sizeof script - 1), &header, directory);
  if (err == 0) err = WriteLibPartDir(ref, &header, directory);
  if (pard != nullptr) DisposeHdl(pard);
  if (directory != nullptr) DisposeHdl(directory);
  const int16_t closeErr = tb::FSClose(ref);
  return err != 0 ? err : closeErr;
}

// A library folder holding the walls' properties part, loaded as the program loads its libraries;
// true when the part is the loaded library's only part.
bool LoadWallPropsLibrary(const std::string& root) {
  static const bool started = [] {
    InitLibDefaultRecs();
    InstallLibPartFiles();
    RegisterApplInterface();
    InstallOut2DReceivers();
    InstallLibRequestAnswers();
    return InitLibPartDefaults() == 0;
  }();
  if (!started) return false;
  const std::string folder = root + "/lib";
  if (mkdir(folder.c_str(), 0700) != 0) return false;
  int16_t vol = 0;
  int32_t dir = 0;
  if (tb::HostPathToDirID(folder, &vol, &dir) != tb::noErr || WriteWallPropsPart(vol, dir) != 0) return false;
  ResetLoadedLib();
  tb::Handle list = NewDirList();
  if (list == nullptr) return false;
  const bool listed = AddDirListItem(list, 0, dir, vol, "lib") >= 0;
  const int32_t loaded = listed ? LoadLibraries(list) : 0;
  DisposeHdl(list);
  return loaded == 1 && FindLibPartByName("Wall Properties", kWallPropsKind, false) != 0;
}

void ListIntoFile(benchmark::State& state, bool grouping, bool wallProps = false) {
  const auto n = static_cast<int32_t>(state.range(0));
  ResetDrawTarget();
  SetScreenMapping(0.001, 0.001, 0.0, 0.0);
  if (!BuildListPlan(n)) {
    state.SkipWithError("the plan could not be made");
    return;
  }
  const std::string folder = std::filesystem::temp_directory_path().string() + "/mx_listing_bench_" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  if (wallProps && !LoadWallPropsLibrary(folder)) {
    state.SkipWithError("the walls' properties part could not be loaded");
    std::filesystem::remove_all(folder);
    return;
  }
  int16_t vol = 0;
  int32_t dir = 0;
  if (tb::HostPathToDirID(folder, &vol, &dir) != tb::noErr) {
    state.SkipWithError("no folder");
    return;
  }
  const TempFolderRec savedTemp = TempFolder();
  SetTempFolder(TempFolderRec{vol, dir});
  ResetListSettings();
  SetListFlag(&ListSets(), 8, !grouping);
  NewListSource();
  const unsigned char name[] = "\x08list.tsv";
  int64_t bytes = 0;
  for (auto _ : state) {
    tb::HDelete(vol, dir, name);
    tb::HCreate(vol, dir, name, tb::FourCC("XCEL"), tb::FourCC("TEXT"));
    int16_t ref = 0;
    const int16_t openErr = tb::HOpenDF(vol, dir, name, tb::fsWrPerm, &ref);
    if (openErr != tb::noErr || !BeginListRun(nullptr, ref, true)) {
      state.SkipWithError("the listing could not start");
      break;
    }
    RunListing(true, kSourceStories, nullptr);
    EndListRun();
    int32_t eof = 0;
    tb::GetEOF(ref, &eof);
    tb::FSClose(ref);
    bytes = eof;
  }
  // With the properties part every wall's component is listed: a run in which the part's script
  // gave nothing fails.
  bool componentsListed = true;
  if (wallProps) {
    std::ifstream in(folder + "/list.tsv", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    componentsListed = text.find("Plaster") != std::string::npos;
  }
  DisposeListSource();
  SetTempFolder(savedTemp);
  if (wallProps) ResetLoadedLib();
  std::filesystem::remove_all(folder);
  ResetScreenMapping();
  // Every story has its rows of walls, doors, slabs and fills.
  if (bytes < 200) state.SkipWithError("the listing wrote nothing");
  else if (!componentsListed) state.SkipWithError("the walls' properties part listed nothing");
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["per element"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(n);
}

// The listing into a listing window (kind 37) as Calculate's window command lists: the window's text
// is emptied before each run and grows by one append per line.
void ListIntoWindow(benchmark::State& state) {
  constexpr WinKind kListWinKind = 37;
  const auto n = static_cast<int32_t>(state.range(0));
  ResetDrawTarget();
  SetScreenMapping(0.001, 0.001, 0.0, 0.0);
  if (!BuildListPlan(n)) {
    state.SkipWithError("the plan could not be made");
    return;
  }
  ResetListSettings();
  NewListSource();
  tb::WindowPtr window = OpenWinOfKind("Listing", "Listing", kListWinKind, nullptr);
  if (window == nullptr || GetTextDoc(window) == nullptr) {
    state.SkipWithError("no listing window");
    DisposeListSource();
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    ClearTextDoc(GetTextDoc(window));
    if (!BeginListRun(window, 0, true)) {
      state.SkipWithError("the listing could not start");
      break;
    }
    RunListing(false, kSourceStories, window);
    EndListRun();
    tb::Handle text = GetTextHandle(window);
    bytes = text != nullptr ? tb::GetHandleSize(text) : 0;
  }
  CloseWin(window);
  ResetTextWins();
  DisposeListSource();
  ResetScreenMapping();
  if (bytes < 200) state.SkipWithError("the listing wrote nothing into the window");
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["per element"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(n);
}

void BM_ListingGrouped(benchmark::State& state) { ListIntoFile(state, true); }
void BM_ListingUngrouped(benchmark::State& state) { ListIntoFile(state, false); }
void BM_ListingIntoWindow(benchmark::State& state) { ListIntoWindow(state); }
void BM_ListingWithWallProperties(benchmark::State& state) { ListIntoFile(state, true, true); }

}  // namespace

BENCHMARK(BM_ListingGrouped)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ListingUngrouped)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ListingIntoWindow)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ListingWithWallProperties)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
