// The plan dump and the plan's QZL 3D script of a plan of walls (a square grid of rooms, about 1k and
// 10k walls), each written into a file of a scratch folder: the time per wall, which should stay flat
// as the plan grows, and the writer's time over writing the same bytes raw through the same file layer
// (the cost of making the text over the cost of writing it). A dump without a WALL block per wall, or
// a script without a wall statement per wall, fails instead of reporting a time. And the dump of 1k,
// 5k and 10k placed objects of a part with a properties text and script, without and with their
// PROPERTIES blocks: the time per object should stay flat as the plan grows.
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
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "library/lib_load.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "library/sym2d_data.h"
#include "shell/appl_interface.h"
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

// ---- Placed objects with properties ----

int16_t AddBytes(int16_t ref, uint32_t tag, const std::string& bytes, LibPartFileHeader* header, tb::Handle dir) {
  return AddLibSectFromBytes(ref, tag, 0, bytes.data(), static_cast<int32_t>(bytes.size()), header, dir);
}

// A library of one object part (a rectangle for its symbol, a properties text and a properties
// script) loaded with its data; false when it cannot be written or loaded.
bool LoadPropsLibrary() {
  static const bool loaded = [] {
    char templ[] = "/tmp/mxdumppartsXXXXXX";
    if (mkdtemp(templ) == nullptr) return false;
    InitLibPartDefaults();
    InstallOut2DReceivers();
    InstallLibPartFiles();
    RegisterApplInterface();
    int16_t vol = 0;
    int32_t dir = 0;
    if (tb::HostPathToDirID(templ, &vol, &dir) != tb::noErr) return false;
    const std::string name = "box.mpo";
    unsigned char pn[64];
    pn[0] = static_cast<unsigned char>(name.size());
    std::memcpy(pn + 1, name.data(), name.size());
    tb::HCreate(vol, dir, pn, tb::FourCC("CVMX"), tb::FourCC("GSYM"));
    int16_t ref = 0;
    if (tb::HOpenDF(vol, dir, pn, tb::fsRdWrPerm, &ref) != tb::noErr) return false;
    LibPartFileHeader header{};
    tb::Handle directory = nullptr;
    InitLibPartHeader(&header, &directory, "Box", 3, 0);
    const int32_t first = kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize;
    tb::SetEOF(ref, first);
    tb::SetFPos(ref, tb::fsFromStart, first);
    tb::Handle sym = NewHdl(0);
    NewSym2DData(sym, true);
    tb::Handle pard = NewParList(3, 1.0, 0.5);
    int16_t err = AddLibSectFromBytes(ref, kSect2DDR, 0, *sym, GetHdlSize(sym), &header, directory);
    if (err == 0) err = AddBytes(ref, kSect2DSC, "RECT2 0, 0, A, B\nHOTSPOT2 0, 0\n", &header, directory);
    if (err == 0) err = AddLibSectFromBytes(ref, kSectPARD, 0, *pard, GetHdlSize(pard), &header, directory);
    if (err == 0) err = AddBytes(ref, kSectPROP, "0,0\r{\rBox frame\r(Wood # 2 pcs )\r}\r", &header, directory);
    if (err == 0)
      err = AddBytes(ref, kSectPRSC, "DESCRIPTOR \"Boxed\"\nCOMPONENT \"Board\", A * B, \"m2\", 1\n", &header,
                     directory);
    if (err == 0) err = WriteLibPartDir(ref, &header, directory);
    tb::FSClose(ref);
    for (tb::Handle h : {sym, pard, directory}) DisposeHdl(h);
    if (err != 0) return false;
    tb::Handle list = NewDirList();
    AddDirListItem(list, 0, dir, vol, "parts");
    const bool ok = LoadLibraries(list) == 1 && LoadLibPartData(1) == 0;
    DisposeHdl(list);
    return ok;
  }();
  return loaded;
}

// n objects of the part in rows of 100, 2 m apart, on a layer of their own.
bool PlaceObjects(int32_t n) {
  DisposeAttrManager();
  for (AttrKind kind = 1; kind <= kAttrKindCount; ++kind) {
    tb::Handle empty = tb::NewHandle(0);
    InstallAttrBlock(kind, 0, &empty);
  }
  int16_t layer = 0;
  AddAttrWith(kAttrLayer, "Objects", 0, nullptr, 0, &layer);
  NewElemTables();
  InitMemoHeap();
  const ElemTableInfo* info = GetElemTableInfo(kSymbType);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t ind = NewElemIndOfType(kSymbType);
    if (info == nullptr || ind == 0) return false;
    Symb s{};
    s.head.state = 1;
    s.head.tag = info->tag;
    s.head.recSize = info->recSize;
    s.head.index = ind;
    s.head.layer = 1;
    s.head.unId = 1000 + i;
    s.libInd = 1;
    s.pos = Coord{2.0 * (i % 100), 2.0 * (i / 100)};
    s.sizeX = 1.0;
    s.sizeY = 1.0;
    std::memcpy(GetElemRec(kSymbType, ind), &s, sizeof s);
  }
  return true;
}

// range(0) objects, range(1) 0 or 1: the PROPERTIES off or on.
void BM_PlanDumpOfObjects(benchmark::State& state) {
  benchsetup::InstallProgramServices();
  if (!LoadPropsLibrary()) return state.SkipWithError("no library");
  const int32_t n = static_cast<int32_t>(state.range(0));
  const bool props = state.range(1) != 0;
  if (!PlaceObjects(n)) return state.SkipWithError("no plan");
  ScratchFolder folder;
  const uint8_t attributes = gDumpAttributes(), properties = gDumpProperties(), geometry = gDumpGeometry();
  gDumpAttributes() = 0;
  gDumpProperties() = props ? 1 : 0;
  gDumpGeometry() = 1;
  double seconds = 0.0;
  size_t symbols = 0, blocks = 0;
  int runs = 0;
  for (auto _ : state) {
    int16_t ref = folder.NewFile("objects.tab");
    const double t0 = benchsetup::ThreadSeconds();
    const int16_t err = WritePlanDump("objects", ref);
    seconds += benchsetup::ThreadSeconds() - t0;
    FreeFileRef(&ref);
    state.PauseTiming();
    const std::string text = folder.Read("objects.tab");
    if (err != 0 || text.empty()) {
      state.SkipWithError("the dump failed");
      break;
    }
    symbols = CountOccurrences(text, "SYMBOL ");
    blocks = CountOccurrences(text, "PROPERTIES ");
    ++runs;
    state.ResumeTiming();
  }
  gDumpAttributes() = attributes;
  gDumpProperties() = properties;
  gDumpGeometry() = geometry;
  if (runs > 0 && static_cast<int32_t>(symbols) < n) state.SkipWithError("objects missing from the dump");
  if (runs > 0 && props && static_cast<int32_t>(blocks) < 2 * n) state.SkipWithError("properties missing from the dump");
  state.counters["objects"] = n;
  if (runs > 0) state.counters["us_per_object"] = 1e6 * seconds / runs / n;
  DisposeElemTables();
}
BENCHMARK(BM_PlanDumpOfObjects)
    ->Args({1000, 0})
    ->Args({5000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({5000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
