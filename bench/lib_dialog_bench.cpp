// The part pop-up of the library-part settings dialogs over a folder of 5,000 object part files: every
// opening of the object settings dialog builds it (BuildLibPartMenu), listing the folder of the chosen
// part. Ten openings in a row: the first lists the folder, the nine others take the folder's kept list
// (the counters give the folder reads of the ten, which must be 1, and the time of a later opening
// against the first's). The folder is dated a minute back, as a library folder installed before.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/memory_blocks.h"
#include "library/lib_folder_parts.h"
#include "library/lib_settings_dlgs.h"
#include "library/loaded_lib.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "program_setup.h"

namespace {

// A folder of n object part files; its folder id, 0 when it cannot be made.
int32_t PartFolder(int n, std::string* root, int16_t* vol) {
  char templ[] = "/tmp/mxlibdlgbenchXXXXXX";
  if (mkdtemp(templ) == nullptr) return 0;
  *root = templ;
  int32_t dir = 0;
  if (tb::HostPathToDirID(*root, vol, &dir) != tb::noErr) return 0;
  for (int i = 0; i < n; ++i) {
    const std::string name = "part" + std::to_string(i) + ".mpo";
    unsigned char pn[64];
    pn[0] = static_cast<unsigned char>(name.size());
    std::memcpy(pn + 1, name.data(), name.size());
    if (tb::HCreate(*vol, dir, pn, tb::FourCC("CVMX"), tb::FourCC("GSYM")) != tb::noErr) return 0;
  }
  const time_t back = time(nullptr) - 60;
  utimbuf times{back, back};
  if (utime(root->c_str(), &times) != 0) return 0;
  return dir;
}

void BM_ObjectDialogTenOpenings(benchmark::State& state) {
  benchsetup::InstallProgramServices();
  const int n = static_cast<int>(state.range(0));
  std::string root;
  int16_t vol = 0;
  const int32_t dir = PartFolder(n, &root, &vol);
  if (dir == 0) {
    state.SkipWithError("no folder");
    return;
  }
  double first = 0, later = 0;
  int32_t reads = 0;
  for (auto _ : state) {
    ForgetFolderPartLists();
    const int32_t before = CountFolderPartReads();
    for (int k = 0; k < 10; ++k) {
      const double t0 = benchsetup::ThreadSeconds();
      const bool built = BuildLibPartMenu(kLibKindObject, vol, dir, "part7", "part7.mpo");
      const double t = benchsetup::ThreadSeconds() - t0;
      const tb::Handle menu = GetLibPartMenu();
      const auto* header = menu != nullptr ? reinterpret_cast<const LibPartMenuHeader*>(*menu) : nullptr;
      if (!built || header == nullptr || header->parts != n) {
        state.SkipWithError("the pop-up did not list every part");
        emu::RemoveHostTree(root);
        return;
      }
      FreeLibPartMenu();
      if (k == 0) first += t;
      else later += t / 9;
    }
    reads = CountFolderPartReads() - before;
  }
  emu::RemoveHostTree(root);
  state.counters["folder_reads_of_10"] = reads;
  state.counters["ms_first"] = first / static_cast<double>(state.iterations()) * 1e3;
  state.counters["ms_later"] = later / static_cast<double>(state.iterations()) * 1e3;
  state.counters["later_to_first"] = first > 0 ? later / first : 0;
  if (reads != 1) state.SkipWithError("an opening listed the unchanged folder again");
}
BENCHMARK(BM_ObjectDialogTenOpenings)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
