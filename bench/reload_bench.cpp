// Reloading the library with remapping: 2,000 to 20,000 placed objects on parts a quarter as many
// (5,000 at the largest size), the library loaded again from an empty folder so that every part
// becomes a missing entry of its title. The elements are kept for undo (deleted, state -1), which are
// remapped the same way as live ones but never reported, so that no report window stops the run.
// The time per element stays flat as the plan grows: a part's title is looked up once (the
// snapshot's cache) and then through the loaded list's title index.
//
// The section databases (read from and written back to their temporary files) are not part of this
// measure: they need the program's windows, and their cost is that of their own files.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/folder_lists.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "library/lib_part_file.h"
#include "library/lib_reload.h"
#include "library/loaded_lib.h"
#include "library/missing_parts.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

// A plan of n objects on n / 4 parts entered as missing entries; false when it cannot be made.
bool BuildPlan(int32_t n) {
  ResetLoadedLib();
  if (!NewElemTables()) return false;
  InitMemoHeap();
  const int32_t parts = n / 4;
  for (int32_t p = 1; p <= parts; ++p) {
    if (FindOrAddLibPart(("Part " + std::to_string(p)).c_str(), kLibKindObject, false) != p) return false;
  }
  for (int32_t i = 0; i < n; ++i) {
    Symb s;
    std::memset(&s, 0, sizeof s);
    s.head.state = -1;
    s.head.layer = 1;
    s.head.unId = GetNewUnId();
    s.kind = 3;
    s.libInd = 1 + (i * 7) % parts;
    s.binSlot = i + 1;
    PutSymbKindRec(NewSymbInd(), &s, 3);
  }
  return true;
}

void BM_ReloadWithRemap(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  char templ[] = "/tmp/mxreloadbenchXXXXXX";
  if (mkdtemp(templ) == nullptr) {
    state.SkipWithError("no folder");
    return;
  }
  InstallLibPartFiles();
  int16_t vol = 0;
  int32_t dir = 0;
  tb::HostPathToDirID(templ, &vol, &dir);
  tb::Handle list = NewDirList();
  AddDirListItem(list, 0, dir, vol, "empty");
  for (auto _ : state) {
    state.PauseTiming();
    if (!BuildPlan(n)) {
      state.SkipWithError("the plan could not be built");
      break;
    }
    state.ResumeTiming();
    if (!ReloadLibrary(list, true, false)) {
      state.SkipWithError("nothing was reloaded");
      break;
    }
    state.PauseTiming();
    ClearMissingItems();
    DisposeElemTables();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  tb::DisposeHandle(list);
  emu::RemoveHostTree(templ);
}

BENCHMARK(BM_ReloadWithRemap)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
