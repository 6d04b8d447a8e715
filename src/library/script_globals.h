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
