// The plotter's settings file: a keyed record file in the preferences folder, named after the model,
// holding the user's copies of the changeable records of the plotter in use (port settings, paper,
// carousel names, the first physical pen, the output folder and the printer) in the machine's own
// byte order. Without a settings file every reader gives the model's defaults; the first change that
// differs from them creates the file with the defaults and then stores the change.
//
// A second settings file, the current-plotter file, names the model in use so that it is chosen
// again at the next start.
//
// A settings file is read as untrusted data: a record shorter than its layout is missing, texts end
// inside their field, and a record of floats that are not finite numbers is missing.
#pragma once

#include <cstdint>

#include "output/plot_models.h"
#include "output/plotter_records.h"
#include "platform/toolbox/types.h"

constexpr int16_t kPlotterSettingsVersion = 401;
constexpr int16_t kDigitizerSettingsVersion = 400;
// The names of the current-plotter and current-digitizer files in the preferences folder.
extern const char* const kCurrentPlotterFileName;
extern const char* const kCurrentDigitizerFileName;
// The name (32 bytes) of the settings file that names the plotter or digitizer in use.
void GetDefaultDriverName(bool isPlotter, char* name);

// The settings file name of a model: the model name, a blank and ".Prf", cut to 31 characters, into
// name (32 bytes). False (name empty) when the result is not a safe file name.
bool MakeDriverSettingsName(const char* model, char* name);

// Deletes a file of that name in the preferences folder and creates it as an empty settings file
// with its version record; the file is deleted again when a later step fails.
int16_t CreateDriverSettings(bool isPlotter, const char* name);
// Opens a settings file (permission 1 read, 3 read and write) and checks its version: -43 when the
// version record is missing or another.
int16_t OpenDriverSettings(bool isPlotter, const char* name, int16_t permission, int16_t* file);
// The 'name' record id 1: the maker and the model (each zero-terminated within 32 bytes).
int16_t WriteDriverNameRec(int16_t file, const char* maker, const char* model);
// Empty texts when the record is missing or short; maker and model hold 32 bytes.
void ReadDriverNameRec(int16_t file, char* maker, char* model);

// Opens the settings file of the plotter in use (when it exists) with the permission; closes it.
// Without a plotter in use the open gives -1.
int16_t OpenPlotterFiles(int16_t permission);
void ClosePlotterFiles();
// Whether a separate settings file is open.
bool PlotterSettingsOpen();

// The model's defaults and the user's records (the defaults where the settings file has none).
// False only without a plotter in use.
// The plotter description: the driver file's record, which no settings file changes.
bool ReadPlds(PldsRec* out);
bool ReadPldtDefault(PldtRec* out);
bool ReadPldt(PldtRec* out);
bool ReadPlpaDefault(PlpaRec* out);
bool ReadPlpa(PlpaRec* out);
bool ReadPlcrDefault(PlcrRec* out);
bool ReadPlcr(PlcrRec* out);
bool ReadPlpnDefault(PlpnRec* out);
// Pen record id of the settings file; the model's first pen for id 1 when the file has none.
bool ReadPlpnById(int16_t id, PlpnRec* out);

// Stores a changed record. Without a settings file a record equal to the default writes nothing;
// else the settings file is created with the defaults first. WritePlpa keeps the paper scale the
// settings file holds. The files must be open for writing (OpenPlotterFiles(3)).
int16_t WritePldt(const PldtRec& rec);
int16_t WritePlpa(const PlpaRec& rec);

// The output folder of plots to a folder: a host path, zero-terminated inside the record; nil when
// there is none. The caller disposes the handle.
tb::Handle ReadSpal();
// The printer record: three zero-terminated texts (port, printer, driver) and a final zero; nil
// when there is none or it does not hold together.
tb::Handle ReadPrid();
// Nothing for a nil record; else the settings file is created when missing and the record stored.
int16_t WriteSpal(tb::Handle rec);
int16_t WritePrid(tb::Handle rec);
// Records handed to the port opener unread.
tb::Handle ReadNbpa();
tb::Handle ReadCtbc();

// Creates the settings file of the plotter in use with its defaults (port settings, paper, carousel
// names, first pen, each id 1) and the 'name' record, and leaves it open for writing. Nothing when
// it cannot be created or opened.
void CreatePlotSettingsFile();

// The entry of the list (count models) whose maker and model the current-plotter file (isPlotter)
// or the current-digitizer file names, 0-based; -1 when the file is missing or names no entry.
int16_t FindCurrentDriver(bool isPlotter, int16_t count, const PlotterModel* list);
// Names the model in use in the current-plotter file.
int16_t WriteCurrentPlotter();
