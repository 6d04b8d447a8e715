// The plotter models of the installed driver files and the one in use. Each model names the driver
// library that serves it and holds the records of its description: the plotter description, the
// default port settings, paper, first physical pen and carousel names.
#pragma once

#include <cstdint>

#include "output/plotter_records.h"
#include "output/switch_panel.h"
#include "platform/toolbox/types.h"

struct PlotterModel {
  char fileName[32];      // the driver file
  char settingsName[32];  // the settings file
  char maker[32];
  char model[32];
  char description[32];
  int16_t version;
  int16_t dataIds[11];
  char driverName[32];  // the library LoadPlotDriver loads
  PldsRec plds;
  PldtRec pldt;
  PlpaRec plpa;
  PlpnRec plpn;
  PlcrRec plcr;
  // The media options A and B by choice 1..16: bit c - 1 of mediaSet when choice c sets the option,
  // its value in mediaValue (the driver's two option lists).
  uint16_t mediaSet[2];
  int32_t mediaValue[2][16];
  // The switch panel record as the driver file holds it (size 0: the plotter has none).
  int16_t swtcSize;
  uint8_t swtc[kSwitchPanelMax];
};

// Reads the models of the driver files in the plotter driver folder (sorted by maker and model); the
// model in use is none until one is chosen. The count.
int16_t LoadPlotterModels();
int16_t PlotterModelCount();
// The model (0-based), nil outside the list.
const PlotterModel* GetPlotterModel(int16_t index);
// The model in use (0-based; -1 when there is none) and its records; the records start as the
// model's defaults and hold the user's settings.
int16_t CurPlotterIndex();
bool SetCurPlotter(int16_t index);
const PlotterModel* CurPlotter();
PldsRec& CurPlds();
PldtRec& CurPldt();
PlpaRec& CurPlpa();
// Reads the port settings, paper and carousel names of the model in use again from its settings
// file (the model's defaults where it has none).
void ReloadCurPlotterRecords();
// The pen count of carousel n (1..8): the pens per carousel when it has a name, else 0.
int16_t GetCarouselPenCount(int16_t n);
// A copy of the switch panel record of the model in use; nil when it has none. The caller disposes it.
tb::Handle ReadSwtc();
// The physical pen record of a carousel place; false when the model has none there.
bool ReadCarouselPen(int16_t carousel, int16_t place, PlpnRec* pen);
