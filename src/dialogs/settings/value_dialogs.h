// Four small modal dialogs that set one value or a group of option flags: the length value dialog
// (240) of the line transforms and of the rounding of a polygon corner, the polygon editing options
// (256), the undo history (520) and the display options of the plan (1253). Each loads its items
// from the settings, runs until OK or Cancel and stores the items back on OK only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/quickdraw_types.h"

constexpr int16_t kLengthValueDlg = 240;
constexpr int16_t kPolyEditOptionsDlg = 256;
constexpr int16_t kUndoHistoryDlg = 520;
constexpr int16_t kDisplayOptionsDlg = 1253;

// The length of dialog 240: the last accepted value (also read by the line transforms) and the
// value the dialog offers while the maximum allows it (10000 at start, then the last edited value).
double& LastLengthValue();
double& RememberedLength();

// The settings of the polygon editing that dialog 256 edits.
struct PolyEditOptionsRec {
  uint8_t flags[6] = {1, 1, 1, 1, 1, 0};  // items 6 to 11, 1 when on
  int16_t polyEditMode = 1;                // 1 the clicked element, 2 every selected element
  int16_t polyAngleMode = 0;               // 0 any, 1 none, 2 right angle, 3 polyAngle
  double polyAngle = 0.0;                  // radians
};
PolyEditOptionsRec& PolyEditOptions();

// The display settings of dialog 1253 that no drawing module keeps yet (the others live in the plan
// drawing's own records: the fills', the display options' and the redraw flag of the Options menu).
struct PlanDisplayExtras {
  uint8_t redrawFlag2 = 1;        // a copy of the redraw flag, taken on OK
  uint8_t roofOutlines = 1;       // item 7
  uint8_t pictFrames = 1;         // item 11
  uint8_t cutPlaneMarkers = 1;    // item 12
  uint8_t selFeedback = 1;        // item 16
  uint8_t roomDisplay = 1;        // item 17 (pop-up entry)
  int16_t lineDisplayMode = 1;    // 1 or 3
  int16_t lineDisplayLevel = 5;   // up to 5 draft, above 5 detailed
};
PlanDisplayExtras& PlanDisplaySettings();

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
