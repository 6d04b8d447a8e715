// The plan dump and the plan's QZL 3D script of a plan of walls (a square grid of rooms, about 1k and
// 10k walls), each written into a file of a scratch folder: the time per wall, which should stay flat
// as the plan grows, and the writer's time over writing the same bytes raw through the same file layer
// (the cost of making the text over the cost of writing it). A dump without a WALL block per wall, or
// a script without a wall statement per wall, fails instead of reporting a time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/wall_geometry.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/gworld.h"
#include "primitives/plan_dump.h"
#include "primitives/qzl3d_writer.h"
#include "program_setup.h"
#include "wall_grid.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

// The walls of the shared grid on a layer of their own (a missing layer hides them), the other
// attribute kinds empty; the number of walls.
int32_t BuildWallGrid(int32_t n) {
  DisposeAttrManager();
  for (AttrKind kind = 1; kind <= kAttrKindCount; ++kind) {
    tb::Handle empty = tb::NewHandle(0);
    InstallAttrBlock(kind, 0, &empty);
  }
  int16_t layer = 0;
  AddAttrWith(kAttrLayer, "Walls", 0, nullptr, 0, &layer);
  return benchgrid::BuildWallGrid(n);
}

struct ScratchFolder {
  std::string root;
  int16_t dirRef = 0;
  ScratchFolder() {
    char templ[] = "/tmp/mxdumpbenchXXXXXX";
    if (mkdtemp(templ) == nullptr) std::abort();
    root = templ;
    InitFileRefs();
    int16_t vol = 0;
    int32_t id = 0;
    tb::HostPathToDirID(root, &vol, &id);
    NewDirRef(vol, id, &dirRef);
  }
  ~ScratchFolder() {
    DisposeFileRefs();
    emu::RemoveHostTree(root);
  }
  // A new file of the name (one a previous run left is removed first).
  int16_t NewFile(const char* name) {
    std::remove((root + "/" + name).c_str());
    char n[64];
    std::snprintf(n, sizeof n, "%s", name);
    int16_t ref = 0;
    if (CreateFileRef(dirRef, n, tb::FourCC("TEXT"), tb::FourCC("MVDX"), &ref) != 0) return 0;
    return ref;
  }
  std::string Read(const char* name) const {
    std::ifstream in(root + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
};

// The text's time over writing its bytes raw, line by line as the writers write them.
double RawWriteSeconds(ScratchFolder& folder, const std::string& text) {
  int16_t raw = folder.NewFile("raw.tab");
  OpenFileRef(raw, 2);
  const double t1 = benchsetup::ThreadSeconds();
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find("\r\n", from);
    end = end == std::string::npos ? text.size() : end + 2;
    WriteFileRef(raw, static_cast<int32_t>(end - from), text.data() + from);
    from = end;
  }
  CloseFileRef(raw);
  const double seconds = benchsetup::ThreadSeconds() - t1;
  FreeFileRef(&raw);
  return seconds;
}

size_t CountOccurrences(const std::string& text, const char* what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void BM_PlanDumpOfWalls(benchmark::State& state) {
  benchsetup::InstallProgramServices();
  const int32_t walls = BuildWallGrid(static_cast<int32_t>(state.range(0)));
  ScratchFolder folder;
  const uint8_t attributes = gDumpAttributes(), properties = gDumpProperties(), geometry = gDumpGeometry();
  gDumpAttributes() = 0;
  gDumpProperties() = 0;
  gDumpGeometry() = 1;
  double dumpSeconds = 0.0, rawSeconds = 0.0;
  size_t bytes = 0, blocks = 0;
  int runs = 0;
  for (auto _ : state) {
    int16_t ref = folder.NewFile("plan.tab");
    const double t0 = benchsetup::ThreadSeconds();
    const int16_t err = WritePlanDump("plan", ref);
    dumpSeconds += benchsetup::ThreadSeconds() - t0;
    FreeFileRef(&ref);
    state.PauseTiming();
    const std::string text = folder.Read("plan.tab");
    if (err != 0 || text.empty()) {
      state.SkipWithError("the dump failed");
      break;
    }
    bytes = text.size();
    blocks = CountOccurrences(text, "WALL ");
    rawSeconds += RawWriteSeconds(folder, text);
    ++runs;
    state.ResumeTiming();
  }
  if (runs > 0 && static_cast<int32_t>(blocks) < walls) state.SkipWithError("walls missing from the dump");
  gDumpAttributes() = attributes;
  gDumpProperties() = properties;
  gDumpGeometry() = geometry;
  state.counters["walls"] = walls;
  state.counters["bytes"] = static_cast<double>(bytes);
  if (runs > 0) {
    state.counters["us_per_wall"] = 1e6 * dumpSeconds / runs / walls;
    state.counters["dump_over_raw"] = rawSeconds > 0 ? dumpSeconds / rawSeconds : 0.0;
  }
  DisposeElemTables();
}
BENCHMARK(BM_PlanDumpOfWalls)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The plan window the script writer converts from: an offscreen world entered as a plan window.
tb::WindowPtr PlanWindow() {
  static tb::WindowPtr window = [] {
    tb::GWorldPtr world = nullptr;
    const tb::Rect r{0, 0, 200, 300};
    if (tb::NewGWorld(&world, 32, &r, nullptr, nullptr, 0) != tb::noErr) return static_cast<tb::WindowPtr>(nullptr);
    tb::WindowPtr w = reinterpret_cast<tb::WindowPtr>(world);
    AddToWinList(w, 20, 0, GetWinClass(20), tb::kFrontmost);
    SetCurWin(w);
    return w;
  }();
  return window;
}

void BM_QZLScriptOfWalls(benchmark::State& state) {
  benchsetup::InstallProgramServices();
  const int32_t walls = BuildWallGrid(static_cast<int32_t>(state.range(0)));
  if (PlanWindow() == nullptr) return state.SkipWithError("no plan window");
  ScratchFolder folder;
  double writeSeconds = 0.0, rawSeconds = 0.0;
  size_t bytes = 0, statements = 0;
  int runs = 0;
  for (auto _ : state) {
    int16_t ref = folder.NewFile("plan.qzl");
    const double t0 = benchsetup::ThreadSeconds();
    const int16_t err = WriteQZLFromSel(0, 0, "plan", ref);
    writeSeconds += benchsetup::ThreadSeconds() - t0;
    FreeFileRef(&ref);
    state.PauseTiming();
    const std::string text = folder.Read("plan.qzl");
    if (err != 0 || text.empty()) {
      state.SkipWithError("the script was not written");
      break;
    }
    bytes = text.size();
    statements = CountOccurrences(text, "cWALL_");
    rawSeconds += RawWriteSeconds(folder, text);
    ++runs;
    state.ResumeTiming();
  }
  if (runs > 0 && static_cast<int32_t>(statements) < walls) state.SkipWithError("walls missing from the script");
  state.counters["walls"] = walls;
  state.counters["bytes"] = static_cast<double>(bytes);
  if (runs > 0) {
    state.counters["us_per_wall"] = 1e6 * writeSeconds / runs / walls;
    state.counters["qzl_over_raw"] = rawSeconds > 0 ? writeSeconds / rawSeconds : 0.0;
  }
  DisposeElemTables();
}
BENCHMARK(BM_QZLScriptOfWalls)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
