// The start-up steps that set up the program's folders, national settings, units, fonts, drivers,
// add-ons and module defaults (the steps of InitApplication that are more than one call).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "shell/run_settings.h"
#include "tools/tool_defaults.h"

// The program's sub-folder of the system folder ('STR ' 999), the shared folder of the maker's
// programs (list 707 item 3) with its settings file (item 13), and the program's data file (type
// 'DATA', creator 'CVPV') in the program's folder; without the data file start flag 0x400.
void SetUpProgramFolders();
int16_t ProgramSubDirRef();
int16_t SharedDirRef();
int16_t SharedSettingsFileRef();
int16_t DataFileRef();

// The special characters of unit texts and the unit names (list 525 items 1 to 10).
void LoadUnitNames();
// The text windows' delimiters.
void InitTextDelimiters();
// The first values of the modules' state: separators, dialog sizes, tool default records ...
void InitModuleDefaults();
// Digitizer and plotter; a failure sets start flag 0x800.
void InitOutputDrivers();
// Outline fonts (none: start flag 0x1000) and the default font name (the national texts' first
// 'FOND').
void LoadFontSettings();
// The add-ons and the old-version converters; nothing loaded: start flag 0x2000.
void StartAddOns();
// Colours, the length rounding factor, the dialog units, snap directions and the 3D windows' mode.
void ApplyUnitSettings();
// The 'vers' 1 of the resource file (kept) with its region (0, the United States: imperial work
// units), and the characters of list 529.
void LoadLocaleSettings(int16_t resFile);
tb::Handle LocaleVersion();
// The letters of the coordinate-input keys ('STR ' 308) and their seven key positions.
void LoadInputKeys(int16_t positions[7]);

// Gives back what these steps kept (folder references, the version resource, the tool default list).
void DisposeStartSettings();
