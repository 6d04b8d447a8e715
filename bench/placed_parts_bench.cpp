// Drawing placed parts by their 2D scripts: the symbols of N placements of 20 generated object parts
// (each script drawing a frame, a swing arc and ten mullion lines from its parameters), cold (every
// symbol drawn by running its script: the evaluated-data cache dropped first) and warm (the symbols
// of an unchanged redraw served from the cache). The time per placement stays flat as N grows, and
// warm is a small part of cold.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/folder_lists.h"
#include "base/memory_blocks.h"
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
    return ok;
  }();
  return loaded;
}

// One redraw of n placements: each the symbol of its part (placements spread over the parts).
bool Redraw(int n) {
  for (int i = 0; i < n; ++i) {
    const int32_t libInd = 1 + i % kParts;
    tb::Handle h = RunLibPart2D(libInd, 3, 0, nullptr);
    if (h == nullptr) return false;
    DisposeHdl(h);
  }
  return true;
}

void BM_PlacedPartsCold(benchmark::State& state) {
  if (!Loaded()) return state.SkipWithError("no library");
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    DropAllBinData();
    state.ResumeTiming();
    // Every symbol drawn by its script: the cache is dropped before each placement.
    for (int i = 0; i < n; ++i) {
      DropAllBinData();
      if (!Redraw(1)) return state.SkipWithError("a script did not draw");
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_PlacedPartsWarm(benchmark::State& state) {
  if (!Loaded()) return state.SkipWithError("no library");
  const auto n = static_cast<int>(state.range(0));
  DropAllBinData();
  if (!Redraw(kParts)) return state.SkipWithError("a script did not draw");
  for (auto _ : state) {
    if (!Redraw(n)) return state.SkipWithError("a symbol was not drawn");
  }
  state.counters["runs per redraw"] = static_cast<double>(BinMisses() - kParts) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_PlacedPartsCold)->Arg(100)->Arg(1000);
BENCHMARK(BM_PlacedPartsWarm)->Arg(100)->Arg(1000)->Arg(5000);

}  // namespace
