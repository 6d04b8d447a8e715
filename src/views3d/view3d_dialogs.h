// The small dialogs of the 3D and Special menus: the 3D window settings (drawing options, sun
// shadows, background, the window's size), the two display counts with their switches, and the two
// build options. Each reads the records it edits and writes them back on OK.
#pragma once

#include <cstdint>

// Dialog 232: the hidden-line band count, options A, B, C of the drawing methods, the shadows of the
// sun (view flag 0x80 with the sun-shadow kinds of the render settings, the shadow block's mode, kind
// and height), the background, and the size of the 3D window (or of new 3D windows). True for OK;
// a change marks the model out of date and the drawing method follows the options.
bool Image3DSettingsDlg();

// Dialog 236: the two display counts (the second shown divided by 100) and the display flags 0x400
// and 0x200. True for OK, with the values written to the arguments.
bool DisplayCountsDlg(int16_t* count1, int16_t* count2, uint8_t* flag400, uint8_t* flag200);

// Dialog 239: bits 0 and 1 of the build option word. True for OK, with the word written.
bool BuildOptionsDlg(uint16_t* options);

// The drawing-method code that follows the options of dialog 232 (A, B, C as chosen, C as it was
// before); changed tells whether the step counts as a change of its own.
int16_t MethodForOptions(int16_t method, int32_t a, int32_t b, int32_t c, int32_t oldC, bool* changed);
