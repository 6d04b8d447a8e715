// The tools' default-settings dialogs: DoToolSettings opens the settings dialog of a tool on its
// defaults (count 0), and the layer each tool's defaults place new elements on.
//
// The construction tools keep one settings record each (settings/default_settings.h); the drafting
// tools keep their values with their tools. The slab and both roof dialogs work on absolute
// elevations: the current story's level is added before and taken off after them.
#pragma once

#include <cstdint>

// Opens the default-settings dialog of a tool. Tool 406 only beeps; codes outside 3 .. 26 that are
// no library-part tool do nothing.
void DoToolSettings(int16_t tool);
// The library-part tools (windows, doors, objects, lamps and the tools from 27 up): their dialogs
// belong to the library parts above this layer, which install them at start-up; without them the
// call is recorded (base/standin_calls.h).
void DoLibToolSettings(int16_t tool);
using LibToolSettingsProc = void (*)(int16_t tool);
void SetLibToolSettingsProc(LibToolSettingsProc proc);  // null: recorded again

// The layer field of a tool's defaults: 3 the wall tool's record of the type it makes, 410 the wall
// record of the second type, 2 new pictures, 4 and 9 to 25 their tools' values. Null for tools
// without one (openings take their wall's layer; library parts keep theirs with their defaults).
int16_t* ToolLayerField(int16_t tool);
// The layer a tool's defaults place on; 1 for a tool without a layer field.
int16_t GetToolDefaultLayer(int16_t tool);
