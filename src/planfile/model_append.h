// Appending a second element database (the second model) behind the plan's own: every
// cross-reference of the second model is shifted as if its records followed the plan's, its groups
// are renumbered onto ids the plan does not use, its attribute indexes are remapped (attr_merge), its
// elements get new unique ids, and then each of its tables, its record heap and the heap index are
// appended to the plan's. The core of merging a plan, pasting plan data and receiving a shared
// project's changes.
//
// The second model is the database in use on entry; the plan waits in a ModelBuf (A). Everything read
// from the second model came from a file or the clipboard: indexes, group ids and heap offsets are
// used only after range checks, and group ids are renumbered through a map keyed on the ids in use
// (never an array sized by the largest id found).
#pragma once

#include <cstdint>

#include "database/plan_db.h"

// A whole element database out of service: counts, the 38 handles and the story fields.
using ModelBuf = SavedModel;

void ClearModelBuf(ModelBuf* buf);
void DisposeModelBuf(ModelBuf* buf);

// Results of AppendModel.
constexpr int16_t kAppendFailed = 30;
constexpr int16_t kAppendLogFailed = 35;
constexpr int16_t kAllStories = -31000;
constexpr int16_t kMergeCmdId = 1025;

// a - b is the story offset of the second model's elements; a is the story of the dimension update
// and of the undo step (kAllStories: every story). *cameraRef (may be nil): 0, or -1 to join pasted
// cameras to the current camera set. 0, kAppendFailed or kAppendLogFailed; on a failure the database
// is A again. On success A's slots are empty (its handles became the plan's).
int16_t AppendModel(int16_t a, int16_t b, bool updateDims, ModelBuf* A, int32_t* cameraRef, bool remapAttrs,
                    bool keepIds);

// The shift of the second model (the database in use) behind A's counts.
void ShiftModelRefs(const ModelBuf& A, int16_t storyOffset, bool keepIds);
// Appends C's tables, heap and heap index to the database in use; false when memory ran short (the
// tables then hold a partial append that RollBackAppend trims).
bool AppendModelTables(ModelBuf* C, int32_t* cameraRef, bool keepIds);
// The undo step of the addition (command 1025); false when it could not be logged.
bool LogMergedElems(const ModelBuf& A, int32_t cameraRef, int16_t a);
// Takes an append back to A's counts and sizes and disposes both buffers' handles; returns code.
int16_t RollBackAppend(ModelBuf* A, ModelBuf* C, int32_t cameraRef, int16_t code);

// A whole-database image (database/model_images) taken by the caller before the merge began: the
// undo step of the next LogMergedElems replaces the database with it, which gives back the plan, its
// stories and its attributes exactly. 0: no image, the additions are logged element by element.
void SetMergeUndoImage(int32_t imageId);
