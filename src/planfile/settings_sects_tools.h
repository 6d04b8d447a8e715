// The drafting and dimension tools' defaults in the plan file's settings sections: the dimension
// tools (323), the text tool and the text values the dimension tools share (324), the label tool with
// its automatic labels and the arrow blocks of the line and arc tools (515), the fill tool (451), the
// line, arc and hotspot tools (284), the spline tool (464) and the camera tool (456).
//
// Each section holds its values at fixed offsets and widths; the values are the tools' own module
// variables. A value a section has no field for stays the program's (it is not kept with the plan).
// On reading, the values of each tool are taken together and only when all of them can be that tool's
// (a layer outside 1 .. 8191, a pen outside its range, a size not above 0, a value that is not finite
// or a code outside its range leaves the tool with its own); texts are copied bounded and terminated.
#pragma once

#include <cstdint>

// Whether id is one of the sections above.
bool IsDraftingToolSect(int16_t id);

// Writes the tools' values into their fields of the section image (SettingSectSize(id) bytes); the
// bytes of other fields are left as they are. False for another id.
bool GatherDraftingToolSect(int16_t id, uint8_t* img);

// Takes the tools' values from a section image read from a file (in this machine's order), each tool
// only when its values pass the tool's check; then writes what is in force back into the image. False
// for another id.
bool TakeDraftingToolSect(int16_t id, uint8_t* img);
