// The library parts that the door, window, object and lamp tools (and the tools of add-on part
// kinds) place by default, kept in the tools' default records (settings/lib_default_recs.h). After a
// library load, a tool whose default names no usable part of its kind takes the first usable part
// of that kind in list order, with the part's A and B as the opening's width and height (doors,
// windows) and the part's own parameters (without A and B) as the record's parameters.
#pragma once

#include <cstdint>

#include "settings/lib_default_recs.h"

// After each scan: every record whose default part is bad (IsLibDefaultPartBad) takes the first
// usable part of its id (none: 0 and empty parameters); the object and lamp records' placement
// values are reset; then the parameters are refreshed (RefreshLibDefaultPars).
void FixLibDefaultsAfterLoad();
// Every record whose part is usable takes that part's parameter records without A and B; a record
// without a usable part has its parameters emptied.
void RefreshLibDefaultPars();

// True when the part cannot serve as the default of the tool id: an index outside 1 .. count (no
// part at all counts as bad for every tool, so that a tool always has a part when the library holds
// one), a part found under another kind, or one that does not load or stands missing.
bool IsLibDefaultPartBad(int32_t partIndex, int16_t id);
// The first part (1 .. count) of the kind id that is present and loads; 0 when none.
int32_t FindFirstUsableLibPart(int16_t id);
