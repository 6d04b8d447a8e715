// A camera set's path state changed undoably: its movie frame range (first and last limit) and its
// current camera.
//
// The state follows the set's cameras: removing or restoring a camera moves the range along and
// clears or gives back the current camera (the undo replay does that), copying a camera resets the
// range, adding one moves its last limit on and makes it current. Such a change is logged as two
// states: the one the set had before, logged as if removed, which Undo puts back once the cameras of
// the step are undone, and the one it has after, logged as if added, which Redo puts back once the
// cameras are redone. So Undo and Redo give the state back exactly, whatever the cameras' own replay
// did to it in between. Neither writing moves the set's time stamp: the state follows the cameras as
// a link does.
#pragma once

#include <cstdint>

#include "database/undo_log.h"

// Logs the set's state as it is now: with before, as the state Undo puts back (log it before the
// changes of the cameras that move it); else as the state Redo puts back (log it after them).
// Nothing for a set that is not in its table.
void LogCamSetState(int32_t set, bool before);

// Whether an undo entry holds a field of a set's state.
bool IsCamSetStateEntry(const UndoEntry& e);
// The replay of such an entry: a held field whose entry reads as removed (negative value) is put
// back into the set; the other changes nothing.
void ReplayCamSetState(const UndoEntry& e);
