// The walls joined to a changed wall: their ends are fitted to it, so their outlines change with it.
// The change notification enters them into the element change log that add-ons read.
#pragma once

#include <cstdint>

// Enters into the change log every live wall on a shown layer of the wall's story that rests on the
// wall with one of its ends, or shares a node with it and overlaps it vertically. stamp is handed to
// the log (0: the log takes the current clock). A wall index outside the table logs nothing.
void LogJoinedWallChanges(int32_t wallInd, int64_t stamp);
// Enters into the change log, with the given stamp, the live walls of the wall's story whose outline
// crosses the wall's (the face of one meets a face of the other), and the walls joined to it as
// LogJoinedWallChanges finds them. A wall index outside the table logs nothing.
void FindWallCrossings(int32_t wallInd, int64_t stamp);
