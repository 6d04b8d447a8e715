// The library parts that the door, window, object and lamp tools place by default. After a library
// load, a tool whose default names no present part of its kind takes the first present part of that
// kind in list order, with the part's A and B as the opening's width and height (doors, windows) or
// the part's own parameters as the new elements' values (objects, lamps).
#pragma once

#include <cstdint>

// The ids of the tools' default records: 1 door, 2 window, 3 object, 4 lamp.
constexpr int16_t kLibDefaultDoor = 1;
constexpr int16_t kLibDefaultWindow = 2;
constexpr int16_t kLibDefaultObject = 3;
constexpr int16_t kLibDefaultLamp = 4;

// Each tool whose default part is bad (IsLibDefaultPartBad; for every tool also none at all) takes
// the first usable part of its kind.
void ChooseLibToolDefaults();

// True when the part cannot serve as the default of the tool id: an index outside 1 .. count, a part
// found under another kind, or one that does not load or stands missing.
bool IsLibDefaultPartBad(int32_t partIndex, int16_t id);
// The first part (1 .. count) of the kind id that is present and loads; 0 when none.
int32_t FindFirstUsableLibPart(int16_t id);
