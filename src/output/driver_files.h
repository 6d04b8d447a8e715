// Plotter driver files: keyed record files of type 'CVPD' and creator 'Pldt' in the plotter driver
// folder, their records big-endian. Each 'info' record describes one model the file serves: its
// maker, model and description, the driver version and the ids of its settings records (plotter
// description, port settings, paper, media lists, switch panel, first pen, carousel names). The
// code record 'Plcd' 4 names the driver linked into the program that serves the file's models.
//
// A driver file is untrusted: an 'info' record must hold exactly 100 + 2n bytes with n = 11, texts
// end inside their fields, a model without a plotter description, with 0 or more than 256 pens per
// carousel, or whose settings file name would not be a safe file name is refused, and a record
// shorter than its layout counts as missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "output/drivers/digitizer_records.h"
#include "output/plot_models.h"

constexpr int16_t kPlotterDriverVersion = 401;
constexpr int16_t kPlotterDataIds = 11;
constexpr int16_t kDigitizerDriverVersion = 400;
constexpr int16_t kDigitizerDataIds = 2;
// The names of the plotter and digitizer driver folders, next to the program or in its resource
// folder.
extern const char* const kPlotterDriverFolderName;
extern const char* const kDigitizerDriverFolderName;

// The first size bytes of a record of an open record file into out: false when the record is
// missing or shorter.
bool ReadFixed(int16_t file, int32_t type, int16_t id, void* out, size_t size);

// The code record 'Plcd' 4 of an open driver file: the name of the driver linked into the program
// that serves its models, into name (room bytes). 0, or -2 when the record is missing or does not
// hold a name that ends inside the room. Nothing of the record is ever written out or run.
int16_t CopyDriverCode(int16_t driverFile, char* name, size_t room, bool isPlotter = true);
// Checks an 'info' record (as read, big-endian) of a plotter driver file: version 401, 11 data ids
// and the code record present. The maker, model, description and ids into model.
bool CheckDriverInfo(int16_t driverFile, const char* info, int32_t size, PlotterModel* model);
// Appends the valid models of an open driver file; the count appended.
int16_t ReadDriverFile(int16_t driverFile, const char* fileName, std::vector<PlotterModel>* models);
// The plotter (or digitizer) driver folder: next to the program, else in the program's resource
// folder; empty when neither exists.
std::string FindDriverFolder(bool isPlotter = true);
// Reads every driver file of the folder (folders and other files skipped), sorted by maker and,
// within a maker, by model (byte-wise); the count of models.
int16_t ScanDrivers(const std::string& folder, std::vector<PlotterModel>* models);

// Digitizer driver files: type 'CVDD', creator 'Dgdt'; an 'info' record of version 400 with 2 data
// ids (`Dgdt`, `swtc`) and the code record 'Dgcd' 4. A model whose `Dgdt` is missing, whose packet
// length is 0 or whose framing is neither 1 nor 2 is refused. The models (in models' maker, model,
// description, ids and driver name) and their port settings (swapped to the machine's order) of
// every driver file of the folder, sorted by maker and model; the count.
int16_t ScanDigitizerDrivers(const std::string& folder, std::vector<PlotterModel>* models,
                             std::vector<DgdtRec>* settings);
// Swaps the 16-bit and 32-bit fields of a `Dgdt` record (a driver file's are big-endian).
void SwapDgdt(DgdtRec* rec);
