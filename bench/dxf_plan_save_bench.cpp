// A plan saved as DXF through the running program (started headless, as the program starts): plans of
// 10,000 and of 100,000 lines, made as the line tool makes them, saved by File > Save As with the DXF
// kind chosen in the save dialog's type list and dialog 424 confirmed, the DXF add-on found in the
// program's add-on folder writing the file. The counters give the milliseconds of each save, the
// save's time over writing the same number of bytes raw to a file ("ratio"), the time per line and
// its growth from 10k to 100k lines (flat: the save stays linear). A save that did not write a file
// holding every line fails the run. Beside it, bench/dxf_export_bench.cpp times the add-on's text
// writer alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/run_folder.h"
#include "platform/win32/file_dialogs.h"
#include "program_setup.h"
#include "shell/app/commands/file_menu.h"
#include "shell/app/program_entry.h"
#include "shell/main_loop.h"
#include "shell/run_state.h"
#include "tools/line_services.h"

namespace {

constexpr int16_t kSaveDlg = 175, kExportOptionsDlg = 424;
constexpr int16_t kFileNameItem = 2003;
constexpr int16_t kSaveAsItem = 7;
constexpr int16_t kDxfKind = 60;

// The run's own home folder (preferences and the save dialog's folders live there), removed at the
// end; the caller's home comes back.
class SaveBenchHome {
 public:
  SaveBenchHome() {
    if (const char* h = std::getenv("HOME")) saved_ = h;
    char templ[] = "/tmp/mxdxfsavebenchXXXXXX";
    if (mkdtemp(templ) == nullptr) return;
    root_ = templ;
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/.local/share").c_str(), 1);
  }
  ~SaveBenchHome() {
    if (!saved_.empty()) setenv("HOME", saved_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_DATA_HOME");
    if (!root_.empty()) emu::RemoveHostTree(root_);
  }
  bool ok() const { return !root_.empty(); }
  std::string File(const char* name) const { return root_ + "/" + name; }

 private:
  std::string root_, saved_;
};
const SaveBenchHome* gSaveHome = nullptr;

// n lines, each 1 m long, 0.5 m apart in rows of 1000, from row `firstRow`, made as the line tool
// makes them.
bool AddPlanLines(int32_t n, int32_t firstRow) {
  for (int32_t i = 0; i < n; ++i) {
    const Coord p1{0.5 * (i % 1000), 0.5 * (firstRow + i / 1000)};
    const Coord p2{p1.x + 1.0, p1.y};
    if (NewLineFromPts(&p1, &p2, false, false, false, false) == 0) return false;
  }
  return true;
}

// The DXF row of the save dialog's type list.
std::string DxfTypeRow() {
  char name[32] = "";
  GetFileKindInfo(kDxfKind, name, nullptr, nullptr, nullptr, nullptr);
  char filter[512] = "";
  int16_t kind = kDxfKind;
  if (!AddFilterEntry(&kind, 1, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

int64_t CountOf(const std::string& text, const char* what) {
  int64_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct SaveResult {
  double seconds = 0, rawSeconds = 0;
  int64_t bytes = 0, lines = 0;
  bool ok = false;
};

// File > Save As of the plan as a DXF file, as a user saves it; then the same number of bytes written
// raw to a file of the run's home.
SaveResult SaveAsDxf(const char* name) {
  SaveResult r;
  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(w32::kCtlTypeList, DxfTypeRow()), tb::TypeIntoItem(kFileNameItem, name),
                             tb::ClickItem(1)});
  tb::AnswerModal(kExportOptionsDlg, {tb::ClickItem(1)});
  const double t0 = benchsetup::ThreadSeconds();
  DoFileMenu(kSaveAsItem);
  r.seconds = benchsetup::ThreadSeconds() - t0;
  // The save dialog leaves the kind's folder where the file went.
  const char* folder = GetKindFolderPath(kDxfKind);
  std::string host;
  if (folder == nullptr || !emu::WinPathToHost((std::string(folder) + name + ".dxf").c_str(), &host)) return r;
  std::ifstream in(host, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::remove(host.c_str());
  r.bytes = static_cast<int64_t>(text.size());
  r.lines = CountOf(text, "\nLINE\r\n");
  if (text.empty()) return r;
  // The same bytes written raw, as one block, through the C library's file.
  const std::string raw = gSaveHome->File("raw.bin");
  const double t1 = benchsetup::ThreadSeconds();
  if (FILE* f = std::fopen(raw.c_str(), "wb")) {
    const size_t written = std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    r.ok = written == text.size();
  }
  r.rawSeconds = benchsetup::ThreadSeconds() - t1;
  std::remove(raw.c_str());
  return r;
}

struct SaveFigures {
  SaveResult saves[2];
  std::string error;
};
SaveFigures gSaveFigures;

// The plans and their saves, run from the main loop's first idle pass; then the loop is left.
void RunSaves() {
  SetMainLoopIdleProc(nullptr);
  SetLeaveLoop(true);
  const int32_t counts[2] = {10000, 100000};
  for (int k = 0; k < 2; ++k) {
    // The larger plan is the smaller one with the lines it lacks in the rows above.
    const int32_t made = k == 0 ? 0 : counts[0];
    if (!AddPlanLines(counts[k] - made, made / 1000)) {
      gSaveFigures.error = "the lines were not made";
      return;
    }
    const SaveResult r = SaveAsDxf(k == 0 ? "lines_10k" : "lines_100k");
    if (!r.ok) {
      gSaveFigures.error = "the save wrote no file";
      return;
    }
    if (r.lines < counts[k]) {
      gSaveFigures.error = "the file holds " + std::to_string(r.lines) + " of " + std::to_string(counts[k]) + " lines";
      return;
    }
    gSaveFigures.saves[k] = r;
  }
}

void BM_DxfPlanSaveThroughTheProgram(benchmark::State& state) {
  gSaveFigures = SaveFigures{};
  SaveBenchHome home;
  if (!home.ok()) {
    state.SkipWithError("no scratch home");
    return;
  }
  gSaveHome = &home;
  SetMainLoopIdleProc(RunSaves);
  const char* argv[] = {"murvidax", "--headless"};
  for (auto _ : state) {
    if (ProgramMain(2, argv) != 0) {
      state.SkipWithError("the start failed");
      SetMainLoopIdleProc(nullptr);
      gSaveHome = nullptr;
      return;
    }
  }
  SetMainLoopIdleProc(nullptr);
  gSaveHome = nullptr;
  if (!gSaveFigures.error.empty()) {
    state.SkipWithError(gSaveFigures.error.c_str());
    return;
  }
  const SaveResult& small = gSaveFigures.saves[0];
  const SaveResult& big = gSaveFigures.saves[1];
  state.counters["ms_save_10k"] = small.seconds * 1e3;
  state.counters["ms_save_100k"] = big.seconds * 1e3;
  state.counters["mb_100k"] = static_cast<double>(big.bytes) / 1e6;
  state.counters["ratio_10k"] = small.rawSeconds > 0 ? small.seconds / small.rawSeconds : 0;
  state.counters["ratio_100k"] = big.rawSeconds > 0 ? big.seconds / big.rawSeconds : 0;
  const double perSmall = small.seconds / 10000.0, perBig = big.seconds / 100000.0;
  state.counters["us_per_line_100k"] = perBig * 1e6;
  state.counters["per_line_growth"] = perSmall > 0 ? perBig / perSmall : 0;
}
BENCHMARK(BM_DxfPlanSaveThroughTheProgram)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
