// Plotter driver files: the input is a whole driver file, put alone into a scratch driver folder that
// is scanned as start-up scans the installed one. Every model it gives must hold what the rest of
// the program relies on: pens per carousel in 1..256, a driver name, texts ended inside their fields.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "output/driver_files.h"
#include "output/plot_models.h"
#include "platform/toolbox/files.h"

namespace {

std::string Folder() {
  static std::string folder;
  if (folder.empty()) {
    const std::string config = mxfuzz::ScratchDir() + "/config";
    mkdir(config.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    folder = mxfuzz::ScratchDir() + "/drivers";
    mkdir(folder.c_str(), 0700);
  }
  return folder;
}

}  // namespace

MX_FUZZ_TARGET(plotter_driver_file) {
  if (!mxfuzz::WriteHostFile(Folder() + "/driver", data, size)) return 0;
  std::vector<PlotterModel> models;
  const int16_t n = ScanDrivers(Folder(), &models);
  if (n != static_cast<int16_t>(models.size())) std::abort();
  for (const PlotterModel& m : models) {
    // What the rest of the program relies on for every model it is given.
    if (m.plds.pensPerCarousel < 1 || m.plds.pensPerCarousel > 256 || m.driverName[0] == 0) std::abort();
    for (const char* text : {m.maker, m.model, m.description, m.settingsName, m.driverName, m.plds.initStr,
                             m.plds.endStr, m.plds.xonStr, m.plds.hwStr}) {
      if (std::string(text).size() >= 128) std::abort();
    }
    for (const auto& name : m.plcr.names) {
      if (std::string(name).size() >= 32) std::abort();
    }
  }
  return 0;
}

MX_FUZZ_SEEDS(plotter_driver_file) {
  // The installed reference driver file, and its directory cut short.
  const std::string folder = FindDriverFolder();
  if (folder.empty()) return;
  const std::string file = mxfuzz::ReadHostFile(folder + "/Reference Plotters");
  if (file.empty()) return;
  out.Add("seed-reference", file);
  out.Add("seed-cut", file.substr(0, file.size() / 2));
}
