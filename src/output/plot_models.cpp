/*
 * Keeps the list of plotter models and working copies of the records of the chosen one. Choosing a
 * model sets the index first and then fills the copies, which callers read and edit in place. The
 * settings file is opened and closed around each group of reads.
 */
#include "output/plot_models.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "output/driver_files.h"
#include "output/plotter_settings.h"
#include "platform/toolbox/memory.h"

namespace {

std::vector<PlotterModel> gModels;
int16_t gCurIndex = -1;
PldsRec gPlds{};
PldtRec gPldt{};
PlpaRec gPlpa{};
PlcrRec gPlcr{};

}  // namespace

int16_t LoadPlotterModels() {
  gCurIndex = -1;
  gPlds = PldsRec{};
  gPldt = PldtRec{};
  gPlpa = PlpaRec{};
  gPlcr = PlcrRec{};
  return ScanDrivers(FindDriverFolder(), &gModels);
}

int16_t PlotterModelCount() { return static_cast<int16_t>(gModels.size()); }

// The pointer goes into the model list, so it must not be kept across LoadPlotterModels, which
// fills that list again. An index of -1 gives nil, which is how CurPlotter reports that none is
// chosen.
const PlotterModel* GetPlotterModel(int16_t index) {
  return index >= 0 && index < PlotterModelCount() ? &gModels[static_cast<size_t>(index)] : nullptr;
}

int16_t CurPlotterIndex() { return gCurIndex; }

bool SetCurPlotter(int16_t index) {
  const PlotterModel* m = GetPlotterModel(index);
  if (m == nullptr) return false;
  // Set before the reads, which are not told which model they are for.
  gCurIndex = index;
  ReadPlds(&gPlds);
  ReloadCurPlotterRecords();
  return true;
}

const PlotterModel* CurPlotter() { return GetPlotterModel(gCurIndex); }
PldsRec& CurPlds() { return gPlds; }
PldtRec& CurPldt() { return gPldt; }
PlpaRec& CurPlpa() { return gPlpa; }

void ReloadCurPlotterRecords() {
  // The user's records from the settings file, the model's defaults where it has none.
  OpenPlotterFiles(1);
  ReadPldt(&gPldt);
  ReadPlpa(&gPlpa);
  ReadPlcr(&gPlcr);
  ClosePlotterFiles();
}

int16_t GetCarouselPenCount(int16_t n) {
  const PlotterModel* m = CurPlotter();
  if (m == nullptr || n < 1 || n > 8) return 0;
  return gPlcr.names[n - 1][0] != 0 ? gPlds.pensPerCarousel : 0;
}

bool ReadCarouselPen(int16_t carousel, int16_t place, PlpnRec* pen) {
  if (CurPlotter() == nullptr || carousel < 1 || carousel > 8 || place < 1 || place > gPlds.pensPerCarousel) {
    return false;
  }
  // The settings file may hold a record per place; the model itself has one, of the first place.
  const int32_t id = (carousel - 1) * gPlds.pensPerCarousel + place;
  if (id > INT16_MAX) return false;
  PlpnRec r{};
  OpenPlotterFiles(1);
  const bool ok = ReadPlpnById(static_cast<int16_t>(id), &r);
  ClosePlotterFiles();
  // The caller's record is written only when the read succeeded.
  if (ok && pen != nullptr) *pen = r;
  return ok;
}

tb::Handle ReadSwtc() {
  const PlotterModel* m = CurPlotter();
  if (m == nullptr || m->swtcSize <= 0) return nullptr;
  tb::Handle h = tb::NewHandle(m->swtcSize);
  if (h != nullptr) std::memcpy(*h, m->swtc, static_cast<size_t>(m->swtcSize));
  return h;
}
