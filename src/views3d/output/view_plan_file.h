// The 3D window's drawing saved as a plan file of lines (file kind 20): the view's vector output,
// fitted to the model, written line by line through the plan drawing layer's line output into the
// file (planfile/line_plan_file.h), so that File > Open shows the view as Line elements.
#pragma once

#include <cstdint>

// Writes the current 3D view into the file reference the safe save made. 0; the error of opening the
// file; the first write error (a failed line write included, so the safe save does not put a
// partial file in place); -2222 when the user broke the output off; -1111 when the pass failed; 1
// when only the close failed. The line output target, the view stack and the screen mapping are as
// before afterwards.
int16_t Save3DViewAsPlanFile(int16_t fileRef);
