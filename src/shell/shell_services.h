// The application-shell services the lower layers call: the user-break test, the preference values
// the database reads, the temporary folder and the edit-right checks.
//
// The event loop and the preference file come later. The user-break test already looks at the
// event queue, so a test can script a break by posting Command-period or Escape; the edit-right
// checks grant every edit until layers and shared projects can refuse one.
#pragma once

#include <cstdint>

// Polls pending input for a user break through the event loop's poll of long operations
// (PollInputDuringOperation): with no window, at most 10 queued key events are taken and
// Command-period or Escape sets the break flag. Returns the flag (which stays set until
// ClearUserBreak; both in shell/main_loop.h).
bool TestUserBreak();

// Preference values read by the database core.
struct ParamSettingsRec {
  int16_t undoStepLimit;        // the most undo steps kept
  int16_t autosaveMode;         // 1: autosave after a number of changes
  uint8_t assocDims;            // associative dimensioning on
  int16_t detailScale;          // drawing scale denominator of window kinds 21 and 24
  int16_t calcScale;            // of window kind 23
  int16_t planScale;            // of every other kind
  double storyLength1;          // the two lengths that give the first story's height
  double storyLength2;
  uint8_t storyLengthSwitch;    // which lengths count
  uint8_t camSetState;          // camera-set defaults: the state byte,
  int16_t camSetValue80;        // the 16-bit value at record offset 80,
  uint8_t camSetByte97;         // the byte at 97,
  int16_t camSetValue98;        // and the 16-bit value at 98
  float minDeductArea;          // openings of a smaller surface are not deducted from room walls
};

// The current preference values (a reference that tests and the preference reader fill).
ParamSettingsRec& ParamSettings();
void ResetParamSettings();  // the built-in defaults

// The temporary folder chosen at start-up.
struct TempFolderRec {
  int16_t vRefNum;
  int32_t dirID;
};
const TempFolderRec& TempFolder();
void SetTempFolder(const TempFolderRec& folder);

#include "shell/main_loop.h"

// The edit-right checks (CheckEditRight, CheckElemEditRight, CheckSelEditRight).
#include "shell/edit_rights.h"
