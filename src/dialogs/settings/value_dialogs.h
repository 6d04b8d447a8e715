// Four small modal dialogs that set one value or a group of option flags: the length value dialog
// (240) of the line transforms and of the rounding of a polygon corner, the polygon editing options
// (256), the undo history (520) and the display options of the plan (1253). Each loads its items
// from the settings, runs until OK or Cancel and stores the items back on OK only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/quickdraw_types.h"
#include "settings/work_prefs.h"

constexpr int16_t kLengthValueDlg = 240;
constexpr int16_t kPolyEditOptionsDlg = 256;
constexpr int16_t kUndoHistoryDlg = 520;
constexpr int16_t kDisplayOptionsDlg = 1253;

// The length of dialog 240: the last accepted value (also read by the line transforms) and the
// value the dialog offers while the maximum allows it (10000 at start, then the last edited value).
double& LastLengthValue();
double& RememberedLength();

// The settings of dialogs 256 and 1253 (PolyEditOptions, PlanDisplaySettings) are kept with the
// working preferences (settings/work_prefs.h), so that they go into the preferences file.

// Back to the values at start (tests and a new session).
void ResetValueDlgSettings();

// Dialog 240. With a point (local to the current port) the dialog opens centred on it. True on OK;
// the value is then in LastLengthValue().
bool DoLengthValueDlg(const tb::Point* atPoint, double maxValue);
// Dialogs 256, 520 and 1253: true on OK.
bool DoPolyEditOptionsDlg();
bool DoUndoHistoryDlg();
bool DoDisplayOptionsDlg();

// The most undo steps kept (at least 1): a log holding more steps is trimmed at once.
void SetUndoDepth(int16_t depth);

// The rows of dialog 520's list: the text of each step held, and the marker at the current position
// (one row more than the steps held).
std::vector<std::string> UndoHistoryRows();

// The line display pop-up entry (1-4) of a stored mode and level, and back. A mode other than 3 shows
// as 1.
int16_t LineDisplayEntry(int16_t mode, int16_t level);
void LineDisplayFromEntry(int16_t entry, int16_t* mode, int16_t* level);
