// The script globals: one block of 52 doubles that every run of a part's script reads besides the
// part's own parameters. Slot i (0..25) is named by the capital letter i followed by "_" ("A_" ..
// "Z_"), slot 26 + i by that letter followed by "~" ("A~" .. "Z~"). FillScriptGlobals writes the
// values that describe a placed element (or a tool's defaults) and its surroundings: the plan scale,
// the story, the wall an opening sits in, the element's pens, materials and position.
//
// Slots 18 to 25 are never written by the fill: they keep what a caller left there. Callers that
// evaluate one instance inside another run save the block and restore it afterwards.
#pragma once

#include <cstdint>

constexpr int32_t kScriptGlobalCount = 52;
constexpr int32_t kScriptGlobalBytes = kScriptGlobalCount * 8;  // 416

// The block (52 doubles), alive for the whole run of the program.
double* ScriptGlobals();

// Fills the globals for a placed element of the part kind (1 door, 2 window, 3 object, 4 lamp, 6
// room; 8 wall, 9 column, 10 slab, 11 roof, 12 fill) or, with a nil element, for the tool's defaults
// of kinds 1 to 4 and 6. rec is the element's record (a Door/Wind, Symb/Light, Room, Wall, Colu,
// Ceil, roof or Hatch record as the kind says). withHeaderValue: slot 31 of an opening takes its
// part's nominal value 0; withCurveCheck: slot 17 of an opening in a curved wall takes the opening
// plane's depth. callerValue goes to slot 45; roofFlag picks a roof's other material fields.
void FillScriptGlobals(int16_t kind, int32_t libInd, const void* rec, bool withHeaderValue, bool withCurveCheck,
                       int16_t callerValue, bool roofFlag);

// A wall's or the wall defaults' fill value resolved: a plain fill index as it is; with bit 15 set,
// minus the value is a composite index, and the answer is the composite's first skin fill (first
// choice) or its last one. The value itself when the composite does not exist or has no skins.
int16_t ResolveCompositeFill(int16_t fill, bool firstChoice);

// The globals of an element about to be placed on the story with the wall wallIndex as its host (0,
// or an index that names no live wall: the wall tool's defaults serve): the plan scale (0), the
// story's level and height (1, 16), the host wall's thickness, height, pens, materials and fill (2 to
// 8, 26), the 3D projection's values (36 to 41, 0 here), the current story's level and height when
// it is another (42, 43) and the stories between (44), the north angle (46). Slot 45 is the caller's.
void SetOpeningHostGlobals(int32_t wallIndex, int16_t story);
// A door's or window's shaped inset: globals 27, 28 and 29 (0 each when the inset is not shaped).
void SetInsetGlobals(double first, double second, double third);
