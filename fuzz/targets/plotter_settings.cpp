// The plotter's settings file: the input is a whole settings file, put under the first model's
// settings name in a scratch preferences folder. It is read as choosing the plotter reads it (port
// settings, paper, carousel names), every pen place of the first carousel is read, the output folder
// and printer records are read, and a changed port record and paper are written back and read again.
// The same bytes also stand as the current-plotter file, read at start-up to choose the model.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/keyed_record_file.h"
#include "base/system_utils.h"
#include "fuzz_target.h"
#include "output/plot_models.h"
#include "output/plotter_records.h"
#include "output/plotter_settings.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

// The preferences folder of the run, in the scratch folder (made once).
std::string PrefsFolderPath() {
  static std::string root;
  if (root.empty()) {
    root = mxfuzz::ScratchDir() + "/config";
    mkdir(root.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  }
  return root + "/murvidax";
}

// The models of the installed driver files, read once; without them nothing could be read.
bool HaveModels() {
  static const bool have = LoadPlotterModels() > 0;
  if (!have) {
    std::fprintf(stderr, "plotter_settings: no plotter driver files in the resources\n");
    std::abort();
  }
  return have;
}

std::string SettingsPath() {
  char name[32];
  MakeDriverSettingsName(GetPlotterModel(0)->model, name);
  return PrefsFolderPath() + "/" + name;
}

void Dispose(tb::Handle h) {
  if (h != nullptr) tb::DisposeHandle(h);
}

// Makes the settings file with the program's own writer and returns its bytes.
std::string MakeSettings(bool change) {
  PrefsFolderPath();
  if (!HaveModels()) return {};
  std::remove(SettingsPath().c_str());
  SetCurPlotter(0);
  OpenPlotterFiles(3);
  CreatePlotSettingsFile();
  if (change) {
    PldtRec pldt{};
    ReadPldt(&pldt);
    pldt.port = 2;
    WritePldt(pldt);
    const char prid[] = "lp0\0Printer\0Driver\0";
    tb::Handle h = tb::NewHandle(sizeof prid);
    std::memcpy(*h, prid, sizeof prid);
    WritePrid(h);
    tb::DisposeHandle(h);
    const char spal[] = "/tmp/plots";
    h = tb::NewHandle(sizeof spal);
    std::memcpy(*h, spal, sizeof spal);
    WriteSpal(h);
    tb::DisposeHandle(h);
  }
  ClosePlotterFiles();
  return mxfuzz::ReadHostFile(SettingsPath());
}

}  // namespace

MX_FUZZ_TARGET(plotter_settings) {
  PrefsFolderPath();
  if (!HaveModels()) return 0;
  if (!mxfuzz::WriteHostFile(SettingsPath(), data, size)) return 0;
  SetCurPlotter(0);
  OpenPlotterFiles(3);
  const int16_t pens = CurPlds().pensPerCarousel;
  for (int16_t place = 1; place <= pens; ++place) {
    PlpnRec pen{};
    ReadPlpnById(place, &pen);
  }
  Dispose(ReadSpal());
  Dispose(ReadPrid());
  Dispose(ReadNbpa());
  Dispose(ReadCtbc());
  PldtRec pldt{};
  PlpaRec plpa{};
  ReadPldt(&pldt);
  ReadPlpa(&plpa);
  pldt.baud = static_cast<int16_t>(pldt.baud + 1);
  plpa.orientation = static_cast<int16_t>(plpa.orientation % 4 + 1);
  WritePldt(pldt);
  WritePlpa(plpa);
  ReadPldt(&pldt);
  ReadPlpa(&plpa);
  ClosePlotterFiles();
  // The same bytes as the file that names the plotter in use.
  if (mxfuzz::WriteHostFile(PrefsFolderPath() + "/" + kCurrentPlotterFileName, data, size)) FindCurrentDriver(true, PlotterModelCount(), GetPlotterModel(0));
  return 0;
}

MX_FUZZ_SEEDS(plotter_settings) {
  out.Add("seed-defaults", MakeSettings(false));
  out.Add("seed-changed", MakeSettings(true));
}
