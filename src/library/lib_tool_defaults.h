// The library parts that the door, window, object and lamp tools (and the tools of add-on part
// kinds) place by default, kept in the tools' default records (settings/lib_default_recs.h). After a
// library load, a tool whose default names no usable part of its kind takes the first usable part
// of that kind in list order, with the part's A and B as the opening's width and height (doors,
// windows) and the part's own parameters (without A and B) as the record's parameters.
#pragma once

#include <cstdint>
#include <vector>

#include "library/loaded_lib.h"
#include "settings/lib_default_recs.h"

// After each scan: every record whose default part is bad (IsLibDefaultPartBad) takes the first
// usable part of its id (none: 0 and empty parameters); the object and lamp records' placement
// values are reset; then the parameters are refreshed (RefreshLibDefaultPars).
void FixLibDefaultsAfterLoad();
// The room tool's stamp is brought up to date (UpdateRoomStampPars, forced); then every record whose
// part is usable takes that part's parameter records without A and B; a record without a usable part
// has its parameters emptied.
void RefreshLibDefaultPars();

// A tool's default part as it was before a scan renumbered the part list: the tool id, the part's
// title and file name (both empty when the record named no part of the list).
struct LibDefaultPartNote {
  int16_t id = 0;
  char title[kLibTitleMax + 1] = {};
  char fileName[64] = {};
};
// The default part of every record, noted before a new scan of the library.
std::vector<LibDefaultPartNote> NoteLibDefaultParts();
// After the scan: every noted record takes the part of its kind with the noted title again (the one
// in the noted file first), whatever its index is now; a record whose part the new library lacks
// takes the first usable part of its kind (as after the start-up load). Records without a note keep
// their index.
void RebindLibDefaultParts(const std::vector<LibDefaultPartNote>& notes);

// True when the part cannot serve as the default of the tool id: an index outside 1 .. count (no
// part at all counts as bad for every tool, so that a tool always has a part when the library holds
// one), a part found under another kind, or one that does not load or stands missing.
bool IsLibDefaultPartBad(int32_t partIndex, int16_t id);
// The first part (1 .. count) of the kind id that is present and loads; 0 when none.
int32_t FindFirstUsableLibPart(int16_t id);
