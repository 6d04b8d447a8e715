// The part pop-up of the library-part settings dialogs: ListFolderParts over a folder of 5,000 object
// part files, as the pop-up lists the folder of the chosen part each time the dialog opens or the
// part changes.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "library/lib_settings_dlgs.h"
#include "library/loaded_lib.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"

namespace {

void BM_ListFolderParts(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  char templ[] = "/tmp/mxlibdlgbenchXXXXXX";
  if (mkdtemp(templ) == nullptr) {
    state.SkipWithError("no folder");
    return;
  }
  const std::string root = templ;
  int16_t vol = 0;
  int32_t dir = 0;
  tb::HostPathToDirID(root, &vol, &dir);
  for (int i = 0; i < n; ++i) {
    const std::string name = "part" + std::to_string(i) + ".mpo";
    unsigned char pn[64];
    pn[0] = static_cast<unsigned char>(name.size());
    std::memcpy(pn + 1, name.data(), name.size());
    tb::HCreate(vol, dir, pn, tb::FourCC("CVMX"), tb::FourCC("GSYM"));
  }
  for (auto _ : state) {
    tb::Handle names = nullptr;
    const int16_t listed = ListFolderParts(kLibKindObject, &names, vol, dir);
    if (names != nullptr) DisposeHdl(names);
    if (listed != n) {
      state.SkipWithError("not every part was listed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  emu::RemoveHostTree(root);
}
BENCHMARK(BM_ListFolderParts)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
