// The walls joined to a changed wall: their ends are fitted to it, so their outlines change with it.
// The change notification enters them into the element change log that add-ons read.
#pragma once

#include <cstdint>

// Enters into the change log every live wall on a shown layer of the wall's story that rests on the
// wall with one of its ends, or shares a node with it and overlaps it vertically. stamp is handed to
// the log (0: the log takes the current clock). A wall index outside the table logs nothing.
void LogJoinedWallChanges(int32_t wallInd, int32_t stamp);
