// The tools' default settings dialog and the layer of each tool's default settings record.
//
// The element settings subsystem is not built yet: each tool's default layer is kept here (layer 1
// until set), and DoToolSettings runs the procedure that stands for the dialog (a test, a scripted
// session), which may change the defaults as the user would.
#pragma once

#include <cstdint>
#include <vector>

// The layer field of the default settings record of a tool (3 .. 26 and 401 .. 410); 1 for any
// other tool or one never set. Tools whose settings record lives in ToolDefaults
// (settings/default_settings.h) read and set the layer field of that record.
int16_t GetToolDefaultLayer(int16_t tool);
void SetToolDefaultLayer(int16_t tool, int16_t layer);

// Opens the default-settings dialog of a tool.
void DoToolSettings(int16_t tool);
using ToolSettingsProc = void (*)(int16_t tool);
void SetToolSettingsProc(ToolSettingsProc proc);
const std::vector<int16_t>& GetToolSettingsLog();  // the tools whose dialog was opened

void ResetToolSettings();  // every layer 1, no procedure, empty log
