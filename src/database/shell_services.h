// The shell's services the lower layers call: the user-break test, the preference values the
// database reads and the temporary folder. The user-break test asks the event loop through the core's
// hooks (base/core_hooks.h), so a test can script a break by posting Command-period or Escape once
// the program's hooks are installed.
#pragma once

#include <cstdint>

// Polls pending input for a user break through the event loop's poll of long operations (the core
// hook pollUserBreak): Command-period or Escape sets the loop's break flag. Returns the flag.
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
void ResetParamSettings();  // the built-in defaults (the 3D model option word too)

// The 3D model's option word, the settings text's "3D model options" (kept in the preferences): bit 0
// gives a wall's end faces its first material, bit 1 marks wall bodies with their body option
// (value 2). The conversion and the add-on services read it; only the settings text sets it.
int16_t ModelOptionBits();
void SetModelOptionBits(int16_t bits);

// The temporary folder chosen at start-up.
struct TempFolderRec {
  int16_t vRefNum;
  int32_t dirID;
};
const TempFolderRec& TempFolder();
void SetTempFolder(const TempFolderRec& folder);

