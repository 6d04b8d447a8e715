// Printing a plan to PDF through the running program (started headless, as the program starts): a
// plan of 10k and one of 100k lines, made as the line tool makes them, printed by File > Print's job
// (DoPrint of the plan window, the print dialog answered as a user answers it, the PDF written to the
// file chosen in the save dialog) once as one page at the scale the dialog proposes and once as 4 x 4
// tiles (a quarter of that scale typed into the dialog), the pages landscape. The counters give the
// milliseconds per tile of each job, the 16-tile job over the one-page job (goal: within 20) for both
// plans, and the growth of the time per tile from 10k to 100k lines. A job that did not print its
// pages, or whose PDF is too small to hold the plan's lines, fails the run.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/print_jobs.h"
#include "platform/backend/headless.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/print.h"
#include "program_setup.h"
#include "shell/app/program_entry.h"
#include "shell/main_loop.h"
#include "shell/run_state.h"
#include "tools/line_services.h"
#include "windows/window_updates.h"
#include "windows/zoom_history.h"

namespace {

constexpr int16_t kPrintDlg = 5120;
constexpr int16_t kScaleItem = 14;
constexpr int16_t kSaveDlg = 174;
constexpr int16_t kPageSetupDlg = 5121;
constexpr int16_t kLandscapeItem = 9;
constexpr int16_t kFileNameItem = 2003;

// The run's own home folder (the program keeps its preferences there and the save dialog starts
// there), removed at the end; the caller's home comes back.
class ScratchHome {
 public:
  ScratchHome() {
    if (const char* h = std::getenv("HOME")) saved_ = h;
    char templ[] = "/tmp/mxprintbenchXXXXXX";
    if (mkdtemp(templ) == nullptr) return;
    root_ = templ;
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/.local/share").c_str(), 1);
  }
  ~ScratchHome() {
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
const ScratchHome* gHome = nullptr;

// n lines, each 2 m by 1 m, spread over a field of w x h metres from (x0, y0), made as the line tool
// makes them (the line settings, the current story, a new unique id, drawn as made).
void AddLines(int32_t n, double x0, double y0, double w, double h) {
  const int32_t perRow = std::max<int32_t>(1, static_cast<int32_t>(std::sqrt(n * w / h)));
  const int32_t rows = (n + perRow - 1) / perRow;
  for (int32_t i = 0; i < n; ++i) {
    const Coord p1{x0 + (i % perRow) * (w - 2.0) / std::max(perRow - 1, 1),
                   y0 + (i / perRow) * (h - 1.0) / std::max(rows - 1, 1)};
    const Coord p2{p1.x + 2.0, p1.y + 1.0};
    if (NewLineFromPts(&p1, &p2, false, false, false, false) == 0) return;
  }
}

struct JobResult {
  double seconds = 0;
  int32_t pages = 0;
  int32_t scale = 0;
  int64_t bytes = 0;  // of the PDF
  bool ok = false;
};

// One print job of the plan window into a PDF file chosen in the save dialog: the dialog's proposed
// scale, or the scale typed when one is given.
JobResult PrintJob(int32_t scale) {
  JobResult r;
  const std::string pdf = gHome->File("plan.pdf");
  std::remove(pdf.c_str());
  std::vector<tb::ModalStep> steps;
  if (scale > 0) steps.push_back(tb::TypeIntoItem(kScaleItem, std::to_string(scale)));
  steps.push_back(tb::ClickItem(1));
  tb::AnswerModal(kPrintDlg, steps);
  tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kFileNameItem, "plan.pdf"), tb::ClickItem(1)});
  const double t0 = benchsetup::ThreadSeconds();
  DoPrint(reinterpret_cast<tb::WindowPtr>(CurWin()));
  r.seconds = benchsetup::ThreadSeconds() - t0;
  r.pages = tb::GetLastDocPageCount();
  r.scale = PrintOpts().printScale;
  struct stat st {};
  r.ok = stat(pdf.c_str(), &st) == 0 && st.st_size > 0 && r.pages > 0;
  r.bytes = r.ok ? static_cast<int64_t>(st.st_size) : 0;
  std::remove(pdf.c_str());
  return r;
}

struct Figures {
  double msPerTileOne[2] = {0, 0}, msPerTileSixteen[2] = {0, 0};
  std::string error;
};
Figures gFigures;

// The plans and their jobs, run from the main loop's first idle pass; then the loop is left.
void RunJobs() {
  SetMainLoopIdleProc(nullptr);
  SetLeaveLoop(true);
  // The whole drawing's extent takes the plan window's shape (wider than high): the pages are laid
  // landscape in the page setup dialog, so that a quarter of the scale that fits the plan on one
  // page gives four pages across and four down. The field of lines gets the page's shape, from a
  // first job.
  tb::AnswerModal(kPageSetupDlg, {tb::ClickItem(kLandscapeItem), tb::ClickItem(1)});
  DoPageSetup();
  AddLines(100, 0.0, 0.0, 100.0, 100.0);
  const JobResult first = PrintJob(0);
  const PrintLayout& layout = CurPrintLayout();
  if (!first.ok || !(layout.pageW > layout.pageH)) {
    gFigures.error = "the first job did not print a landscape page";
    return;
  }
  const double aspect = layout.pageW / layout.pageH;
  const int32_t counts[2] = {10000, 100000};
  // A printed line takes about 20 bytes of the PDF's page streams: a PDF of under 8 a line left most
  // of them out.
  constexpr int64_t kLeastBytesPerLine = 8;
  for (int k = 0; k < 2; ++k) {
    // The larger plan is the smaller one with the lines it lacks spread over the same field.
    AddLines(counts[k] - (k == 0 ? 0 : counts[0]), 0.0, 0.0, 100.0 * aspect, 100.0);
    // The window shows the whole plan first, as a user fits it before printing (the print of the
    // whole drawing takes every element whatever the window shows).
    FitViewToExtent();
    const JobResult one = PrintJob(0);
    if (!one.ok || one.pages != 1) {
      gFigures.error = "the one-page job did not print one page (" + std::to_string(one.pages) + ")";
      break;
    }
    if (one.bytes < kLeastBytesPerLine * counts[k]) {
      gFigures.error = "the one-page PDF is too small for the plan's lines (" + std::to_string(one.bytes) + " bytes)";
      break;
    }
    const JobResult sixteen = PrintJob((one.scale + 3) / 4);
    if (!sixteen.ok || sixteen.pages != 16) {
      const PrintLayout& l = CurPrintLayout();
      gFigures.error = "the tiled job did not print 16 pages (" + std::to_string(sixteen.pages) + ": " +
                       std::to_string(l.across) + " x " + std::to_string(l.down) + " at 1:" +
                       std::to_string(sixteen.scale) + ", one page at 1:" + std::to_string(one.scale) + ", extent " +
                       std::to_string(l.extentW) + " x " + std::to_string(l.extentH) + ", page " +
                       std::to_string(l.pageW) + " x " + std::to_string(l.pageH) + ")";
      break;
    }
    if (sixteen.bytes < kLeastBytesPerLine * counts[k]) {
      gFigures.error = "the tiled PDF is too small for the plan's lines (" + std::to_string(sixteen.bytes) + " bytes)";
      break;
    }
    gFigures.msPerTileOne[k] = one.seconds * 1e3;
    gFigures.msPerTileSixteen[k] = sixteen.seconds * 1e3 / 16;
  }
}

void BM_PrintPlanTiles(benchmark::State& state) {
  gFigures = Figures{};
  ScratchHome home;
  if (!home.ok()) {
    state.SkipWithError("no scratch home");
    return;
  }
  gHome = &home;
  SetMainLoopIdleProc(RunJobs);
  const char* argv[] = {"murvidax", "--headless"};
  for (auto _ : state) {
    if (ProgramMain(2, argv) != 0) {
      state.SkipWithError("the start failed");
      SetMainLoopIdleProc(nullptr);
      return;
    }
  }
  SetMainLoopIdleProc(nullptr);
  if (!gFigures.error.empty()) {
    state.SkipWithError(gFigures.error.c_str());
    return;
  }
  state.counters["ms_tile_one_10k"] = gFigures.msPerTileOne[0];
  state.counters["ms_tile_16_10k"] = gFigures.msPerTileSixteen[0];
  state.counters["ms_tile_one_100k"] = gFigures.msPerTileOne[1];
  state.counters["ms_tile_16_100k"] = gFigures.msPerTileSixteen[1];
  state.counters["job16_over_one_10k"] =
      gFigures.msPerTileOne[0] > 0 ? 16 * gFigures.msPerTileSixteen[0] / gFigures.msPerTileOne[0] : 0;
  state.counters["job16_over_one_100k"] =
      gFigures.msPerTileOne[1] > 0 ? 16 * gFigures.msPerTileSixteen[1] / gFigures.msPerTileOne[1] : 0;
  state.counters["tile_growth_10k_100k"] =
      gFigures.msPerTileSixteen[0] > 0 ? gFigures.msPerTileSixteen[1] / gFigures.msPerTileSixteen[0] : 0;
}
BENCHMARK(BM_PrintPlanTiles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
