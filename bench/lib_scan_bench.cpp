// Loading the library: LoadLibraries over 1,000 and 10,000 generated part files in 200 folders (each
// file a small object part with a header name), a load again after one file changed with every part's
// data read before, then 100,000 lookups by title. The time per part stays flat as the library grows:
// entering a part looks its title up through an index, not the list.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "library/lib_load.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"

namespace {

constexpr int kFolders = 200;

// A library of n object parts spread over the folders, written once per size; its folder list.
tb::Handle MakeLibrary(int n, std::string* root) {
  char templ[] = "/tmp/mxlibbenchXXXXXX";
  if (mkdtemp(templ) == nullptr) return nullptr;
  *root = templ;
  InstallLibPartFiles();
  tb::Handle list = NewDirList();
  std::vector<std::pair<int16_t, int32_t>> dirs;
  for (int f = 0; f < kFolders; ++f) {
    const std::string path = *root + "/f" + std::to_string(f);
    mkdir(path.c_str(), 0700);
    int16_t vol = 0;
    int32_t dir = 0;
    tb::HostPathToDirID(path, &vol, &dir);
    AddDirListItem(list, 0, dir, vol, ("f" + std::to_string(f)).c_str());
    dirs.emplace_back(vol, dir);
  }
  for (int i = 0; i < n; ++i) {
    const auto& [vol, dir] = dirs[static_cast<size_t>(i % kFolders)];
    const std::string name = "part" + std::to_string(i) + ".mpo";
    unsigned char pn[64];
    pn[0] = static_cast<unsigned char>(name.size());
    std::memcpy(pn + 1, name.data(), name.size());
    tb::HCreate(vol, dir, pn, tb::FourCC("CVMX"), tb::FourCC("GSYM"));
    int16_t ref = 0;
    if (tb::HOpenDF(vol, dir, pn, tb::fsRdWrPerm, &ref) != tb::noErr) continue;
    LibPartFileHeader header{};
    tb::Handle directory = nullptr;
    InitLibPartHeader(&header, &directory, ("Part " + std::to_string(i)).c_str(), 3, 0);
    tb::SetEOF(ref, 384);
    tb::SetFPos(ref, tb::fsFromStart, 384);
    const char script[] = "BLOCK 1, 1, 1\n";
    AddLibSectFromBytes(ref, kSect3DSC, 0, script, sizeof script - 1, &header, directory);
    WriteLibPartDir(ref, &header, directory);
    tb::FSClose(ref);
    DisposeHdl(directory);
  }
  return list;
}

void BM_LoadLibraries(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  std::string root;
  tb::Handle list = MakeLibrary(n, &root);
  if (list == nullptr) {
    state.SkipWithError("no library");
    return;
  }
  for (auto _ : state) {
    const int32_t loaded = LoadLibraries(list);
    if (loaded != n) {
      state.SkipWithError("not every part was loaded");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  DisposeHdl(list);
  ResetLoadedLib();
  emu::RemoveHostTree(root);
}
BENCHMARK(BM_LoadLibraries)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The library loaded again after every part's data were read (as drawing or binding a plan reads
// them), one part file touched (a later date) before each load, then every part's data asked for
// again: only the touched part is read from its file; the others keep their data through the load.
// The counter reads gives the parts read per load.
void BM_ReloadKeepsUnchangedPartData(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  std::string root;
  tb::Handle list = MakeLibrary(n, &root);
  if (list == nullptr || LoadLibraries(list) != n) {
    state.SkipWithError("no library");
    return;
  }
  for (int32_t i = 1; i <= n; ++i) LoadLibPartData(i);
  int64_t reads = 0, loads = 0;
  uint32_t date = 2000000000u;
  for (auto _ : state) {
    // A part file changed by another program: its date set forward.
    const int touched = static_cast<int>(loads % n);
    const std::string path =
        root + "/f" + std::to_string(touched % kFolders) + "/part" + std::to_string(touched) + ".mpo";
    const timespec times[2] = {{date, 0}, {date, 0}};
    ++date;
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    if (LoadLibraries(list) != n) {
      state.SkipWithError("not every part was loaded");
      break;
    }
    for (int32_t i = 1; i <= n; ++i) {
      if (LibPartSymbolData(i) == nullptr) ++reads;
      if (LoadLibPartData(i) != 0) {
        state.SkipWithError("a part did not load");
        break;
      }
    }
    ++loads;
  }
  state.counters["reads"] = loads > 0 ? static_cast<double>(reads) / static_cast<double>(loads) : 0;
  state.SetItemsProcessed(state.iterations() * n);
  DisposeHdl(list);
  ResetLoadedLib();
  emu::RemoveHostTree(root);
}
BENCHMARK(BM_ReloadKeepsUnchangedPartData)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FindLibPartByName(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  ResetLoadedLib();
  for (int i = 0; i < n; ++i) {
    EnterLibPartFile(("Part " + std::to_string(i)).c_str(), ("part" + std::to_string(i) + ".mpo").c_str(), -1, 3,
                     kLibKindObject, 1);
  }
  for (auto _ : state) {
    int32_t found = 0;
    for (int k = 0; k < 100000; ++k) {
      char title[32];
      std::snprintf(title, sizeof title, "PART %d", (k * 7919) % n);
      found += FindLibPartByName(title, kLibKindObject, false) > 0 ? 1 : 0;
    }
    if (found != 100000) {
      state.SkipWithError("a part was not found");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  ResetLoadedLib();
}
BENCHMARK(BM_FindLibPartByName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
