// Drawing placed parts by their 2D scripts: a plan of N objects of 20 generated parts in 5 parameter
// variants (each script drawing a frame, a swing arc and ten mullion lines from its parameters), each
// placement asking for its symbol as a redraw does. Cold: the evaluated-data cache emptied first, so
// each of the 100 distinct states runs its script once and every other placement finds that result by
// a search and is bound to it; warm: an unchanged redraw, every symbol read back through the
// placement's own slot. The time per placement stays flat as N grows, warm is a small part of cold,
// and the file reads per lookup stay at one at most however many records the cache file holds.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "library/eval_cache.h"
#include "library/lib_load.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/files.h"
#include "shell/appl_interface.h"

namespace {

constexpr int kParts = 20;

int16_t AddSect(int16_t ref, uint32_t tag, tb::Handle data, LibPartFileHeader* header, tb::Handle directory) {
  return AddLibSectFromBytes(ref, tag, 0, *data, GetHdlSize(data), header, directory);
}

// A library of kParts object parts with 2D scripts; its folder list, nil when it cannot be written.
tb::Handle MakeLibrary() {
  char templ[] = "/tmp/mxpartsbenchXXXXXX";
  if (mkdtemp(templ) == nullptr) return nullptr;
  InstallLibPartFiles();
  RegisterApplInterface();
  int16_t vol = 0;
  int32_t dir = 0;
  if (tb::HostPathToDirID(templ, &vol, &dir) != tb::noErr) return nullptr;
  tb::Handle list = NewDirList();
  AddDirListItem(list, 0, dir, vol, "parts");
  for (int i = 0; i < kParts; ++i) {
    const std::string name = "door" + std::to_string(i) + ".mpo";
    unsigned char pn[64];
    pn[0] = static_cast<unsigned char>(name.size());
    std::memcpy(pn + 1, name.data(), name.size());
    tb::HCreate(vol, dir, pn, tb::FourCC("CVMX"), tb::FourCC("GSYM"));
    int16_t ref = 0;
    if (tb::HOpenDF(vol, dir, pn, tb::fsRdWrPerm, &ref) != tb::noErr) continue;
    LibPartFileHeader header{};
    tb::Handle directory = nullptr;
    InitLibPartHeader(&header, &directory, ("Door " + std::to_string(i)).c_str(), 3, 0);
    const int32_t first = kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize;
    tb::SetEOF(ref, first);
    tb::SetFPos(ref, tb::fsFromStart, first);
    tb::Handle sym = NewHdl(0);
    NewSym2DData(sym, true);
    const std::string script = "RECT2 0, 0, A, B\nARC2 0, 0, A, 0, 90\nFOR k = 1 TO 10\nLINE2 A * k / 11, 0, A * k / 11, B\n"
                               "NEXT k\nHOTSPOT2 A, B\n";
    tb::Handle s2 = NewHdl(static_cast<int32_t>(script.size()));
    std::memcpy(*s2, script.data(), script.size());
    tb::Handle pard = NewParList(3, 0.9 + 0.01 * i, 0.1);
    AddSect(ref, kSect2DDR, sym, &header, directory);
    AddSect(ref, kSect2DSC, s2, &header, directory);
    AddSect(ref, kSectPARD, pard, &header, directory);
    WriteLibPartDir(ref, &header, directory);
    tb::FSClose(ref);
    for (tb::Handle h : {sym, s2, pard, directory}) DisposeHdl(h);
  }
  return list;
}

bool Loaded() {
  static bool loaded = [] {
    InitLibPartDefaults();
    InstallOut2DReceivers();
    tb::Handle list = MakeLibrary();
    if (list == nullptr) return false;
    bool ok = LoadLibraries(list) == kParts;
    // The parts' data in memory, as the plan drawing loads them before it draws a part.
    for (int32_t i = 1; ok && i <= kParts; ++i) ok = LoadLibPartData(i) == 0;
    DisposeHdl(list);
    // The cache file in a folder of its own.
    char templ[] = "/tmp/mxpartscacheXXXXXX";
    int16_t vol = 0;
    int32_t dir = 0;
    if (!ok || mkdtemp(templ) == nullptr || tb::HostPathToDirID(templ, &vol, &dir) != tb::noErr) return false;
    InitBinCache(vol, dir);
    return IsBinCacheOpen();
  }();
  return loaded;
}

constexpr int kVariants = 5;

// A plan of n objects: placement i of part 1 + i % 20 in size variant (i / 20) % 5.
bool Plan(int n) {
  NewElemTables();
  InitMemoHeap();
  const ElemTableInfo* info = GetElemTableInfo(kSymbType);
  for (int i = 0; i < n; ++i) {
    const int32_t ind = NewElemIndOfType(kSymbType);
    if (info == nullptr || ind == 0) return false;
    Symb s{};
    s.head.state = 1;
    s.head.tag = info->tag;
    s.head.recSize = info->recSize;
    s.head.index = ind;
    s.head.layer = 1;
    s.head.unId = 1000 + i;
    s.libInd = 1 + i % kParts;
    s.sizeX = 1.0 + 0.25 * ((i / kParts) % kVariants);
    s.sizeY = 1.0;
    std::memcpy(GetElemRec(kSymbType, ind), &s, sizeof s);
  }
  return true;
}

// One redraw of the plan's n placements: each asks for the symbol of its part.
bool Redraw(int n) {
  for (int i = 0; i < n; ++i) {
    const auto* s = reinterpret_cast<const Symb*>(GetElemRec(kSymbType, i + 1));
    tb::Handle h = RunLibPart2D(s->libInd, 3, i + 1, nullptr);
    if (h == nullptr) return false;
    DisposeHdl(h);
  }
  return true;
}

void BM_PlacedPartsCold(benchmark::State& state) {
  if (!Loaded()) return state.SkipWithError("no library");
  const auto n = static_cast<int>(state.range(0));
  if (!Plan(n)) return state.SkipWithError("no plan");
  for (auto _ : state) {
    state.PauseTiming();
    DropAllBinData();
    state.ResumeTiming();
    if (!Redraw(n)) return state.SkipWithError("a script did not draw");
  }
  state.counters["records"] = CountBinEntries();
  state.SetItemsProcessed(state.iterations() * n);
  DropAllBinData();
  DisposeElemTables();
}

void BM_PlacedPartsWarm(benchmark::State& state) {
  if (!Loaded()) return state.SkipWithError("no library");
  const auto n = static_cast<int>(state.range(0));
  if (!Plan(n)) return state.SkipWithError("no plan");
  DropAllBinData();
  if (!Redraw(n)) return state.SkipWithError("a script did not draw");
  const int64_t reads = BinFileReads(), hits = BinHits(), misses = BinMisses();
  for (auto _ : state) {
    if (!Redraw(n)) return state.SkipWithError("a symbol was not drawn");
  }
  const double lookups = static_cast<double>(BinHits() - hits + BinMisses() - misses);
  state.counters["reads per lookup"] = lookups > 0 ? static_cast<double>(BinFileReads() - reads) / lookups : 0.0;
  state.counters["misses"] = static_cast<double>(BinMisses() - misses);
  state.SetItemsProcessed(state.iterations() * n);
  DropAllBinData();
  DisposeElemTables();
}

BENCHMARK(BM_PlacedPartsCold)->Arg(500)->Arg(5000);
BENCHMARK(BM_PlacedPartsWarm)->Arg(500)->Arg(5000);

}  // namespace
