#include "output/plot_models.h"

#include <cstdint>
#include <cstring>

#include "output/drivers/hpgl_driver.h"
#include "output/plotter_settings.h"

namespace {

// The reference driver's two models: fixed pens in eight carousels of eight, and programmable pens
// whose width and colour are defined while plotting. Both draw circles, arcs and fills, 40 units to
// the millimetre, on paper up to 841 x 594 mm (kinds 1, 2 and 7).
PlotterModel MakeModel(const char* model, const char* description, int32_t flags, int16_t pens, int32_t code) {
  PlotterModel m{};
  std::strncpy(m.maker, "Murvidax Reference", 31);
  std::strncpy(m.model, model, 31);
  std::strncpy(m.description, description, 31);
  m.driverName = kHpglDriverName;
  PldsRec& d = m.plds;
  d.pensPerCarousel = pens;
  d.unitsPerMM = 40.0f;
  d.flags = flags;
  d.modelCode = code;
  d.maxLong = 841.0f;
  d.maxShort = 594.0f;
  for (int i = 0; i < 2; ++i) {
    d.margin1[i] = i == 0 ? 5.0f : 10.0f;
    d.margin2[i] = i == 0 ? 5.0f : 10.0f;
    d.margin3[i] = i == 0 ? 5.0f : 10.0f;
    d.margin4[i] = i == 0 ? 12.0f : 17.0f;
  }
  d.paperKinds = 0x43;
  d.fillDensity = 254;
  d.labelTerm = 3;
  std::strncpy(d.initStr, "IN;", sizeof d.initStr - 1);
  std::strncpy(d.endStr, "PG;", sizeof d.endStr - 1);
  std::strncpy(d.xonStr, "\x1B.I81;;17:\x1B.N;19:", sizeof d.xonStr - 1);
  std::strncpy(d.hwStr, "\x1B.P1:", sizeof d.hwStr - 1);
  m.pldt = PldtRec{1, 6, 1, 1, 2, 0, 0, 0, 0, {0, 0, 1, 0, 0, 0}, {}};
  m.plpa = PlpaRec{1, 3, 594.0f, 420.0f, 1.0f, 1, 1, {}};
  m.plpn.width = 0.35f;
  for (int c = 0; c < 8; ++c) {
    if (c == 0 || (flags & kPlfCarousels) != 0) {
      std::strncpy(m.plcr.names[c], "Carousel", 31);
      m.plcr.names[c][8] = static_cast<char>('1' + c);
    }
  }
  return m;
}

const PlotterModel kModels[] = {
    MakeModel("Fixed pens", "Eight carousels of eight pens",
              kPlfCircles | kPlfArcs | kPlfFills | kPlfShades | kPlfCarousels | kPlfCopies, 8, 1),
    MakeModel("Programmable pens", "Pens of any width and colour",
              kPlfCircles | kPlfArcs | kPlfFills | kPlfShades | kPlfProgPens | kPlfPenWidths | kPlfPenColours |
                  kPlfCarousels | kPlfCopies | kPlfAttrsFirst,
              8, 2),
};
constexpr int16_t kModelCount = static_cast<int16_t>(sizeof kModels / sizeof kModels[0]);

int16_t gCurIndex = 0;
PldsRec gPlds = kModels[0].plds;
PldtRec gPldt = kModels[0].pldt;
PlpaRec gPlpa = kModels[0].plpa;
PlcrRec gPlcr = kModels[0].plcr;

}  // namespace

int16_t PlotterModelCount() { return kModelCount; }

const PlotterModel* GetPlotterModel(int16_t index) {
  return index >= 0 && index < kModelCount ? &kModels[index] : nullptr;
}

int16_t CurPlotterIndex() { return gCurIndex; }

bool SetCurPlotter(int16_t index) {
  const PlotterModel* m = GetPlotterModel(index);
  if (m == nullptr) return false;
  gCurIndex = index;
  gPlds = m->plds;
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
  if (ok && pen != nullptr) *pen = r;
  return ok;
}
