// Undo and redo: replaying one step of the undo log backwards or forwards across the plan, story and
// section databases.
//
// Nothing in the database is ever overwritten in place (an edit stores a changed copy and removes
// the old record), so every element entry of a step is an addition or a removal, and replaying it
// toggles the element between live and deleted. The replay negates each entry's value after the
// toggle, so that the next replay in the other direction does the inverse: undo followed by redo
// leaves the tables, the record heap's owner words and the log as they were.
//
// A step may span stories and section windows: the replay brings the step's window to the front,
// switches databases where the step switched them (a closed section window's database is read from
// its temporary file for the replay, written back and disposed) and redraws what it changed.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// dir -1 undo, 1 redo (other values return at once); pos points at the log position, read at the
// start and written at the end: the begin entry of the replayed step after an undo, the entry after
// its end entry after a redo. Nothing happens at a position with no step to replay.
void DoUndoRedo(int16_t dir, int32_t* pos);
// The story of a step's key in the database in use; -31000 when there is none.
int16_t UndoKeyToStory(int16_t key);
// Makes the logged element live (a removal undone) or deleted (an addition undone) again. aux is the
// entry's aux word (1 on a camera that was its set's current camera); entry is the number of the log
// entry (the hidden roof edge reads its key words).
void UndoRestoreElem(int32_t index, int16_t code, int16_t aux);
void UndoRemoveElem(int32_t index, int16_t code, int32_t entry);
// The windows of a step: the current one first, then those its story changes reach (window
// references in a new handle; count 0 and no list when it cannot be made).
void CollectUndoWindows(int16_t dir, int32_t from, int32_t* count, tb::Handle* list);
// Erases (erase mode on) or draws what a replay changed in each window of the list.
void RedrawUndoWindows(int32_t count, tb::Handle list, bool cameraChanged);

// Element routines of the replay.
void RestoreOpening(int32_t opening, int16_t kind);
void RestoreCamera(int32_t camera);
// Makes a text's owner (by its owner kind and which text of the owner it is) name the text.
void LinkNoteToOwner(int32_t note);
void RestoreCamSetLink(int32_t memo);
void ClearCamSetLink(int32_t memo);
void UnhideOldRoofEdge(int32_t roof);
void ReviveMemo(int32_t memo);
void ReviveMemoIf(int32_t memo);

// Hands DoUndoRedo to the undo log (for the replay of a step that failed for lack of memory).
void InstallUndoRedo();
