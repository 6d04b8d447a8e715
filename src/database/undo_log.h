// The undo log of the current database and the brackets of undo steps.
//
// Every change of an element is logged with LogElemChange: a change code and the element's index,
// negated for a removal. Commands bracket their changes with BegUndoStep / EndUndoStep, which write
// a begin and an end marker. A removed element is only marked deleted; it is freed for good when the
// step that removed it is dropped from the log (FreeRemovedElem), so nothing that an undo can still
// restore is ever freed.
//
// Entry values change sign as steps are undone and redone: a negative value always stands for an
// element that is deleted at this moment, which is what dropping a step frees. Entries between two
// 411 brackets record group membership, not removals, and are never freed.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// One log entry (12 bytes). Markers and story entries carry story keys and the command id; element
// entries the element's index in value. LogElemChangeEx keeps a caller's 32-bit word in bytes 4-7.
struct UndoEntry {
  int16_t code;
  int16_t storyKey;
  int16_t aux;
  int16_t cmdId;
  int32_t value;
};
static_assert(sizeof(UndoEntry) == 12);

// Change codes: the low codes are the tool numbers of the element types.
enum : int16_t {
  kStepBegCode = -1,
  kStepEndCode = -2,
  kStorySwitchCode = 1,
  kWallChange = 3,
  kColuChange = 4,
  kWindChange = 5,
  kDoorChange = 6,
  kSymbChange = 7,
  kLightChange = 8,
  kCeilChange = 9,
  kOldRoofChange = 10,
  kNewRoofChange = 11,
  kDimChange = 12,
  kRadDimChange = 13,
  kLevDimChange = 14,
  kElDimChange = 15,
  kAngDimChange = 16,
  kWordChange = 17,
  kLabelChange = 18,
  kRoomChange = 19,
  kHatchChange = 20,
  kLineChange = 21,
  kArcChange = 22,
  kSplineChange = 23,
  kHotChange = 24,
  kCutPlaneChange = 25,
  kCameraChange = 26,
  kPictObjChange = 401,
  kNoteChange = 402,
  kCamSetChange = 403,
  kCircChange = 404,
  kRoofEdgeHiddenChange = 405,
  kVirtSyChange = 406,
  kWinDimChange = 407,
  kCamSetLinkChange = 408,
  kGroupChange = 409,
  kWall2Change = 410,
  kGroupBracketCode = 411,
  // 412 is a whole-database image (model_images.h). A camera set's range limits and current camera:
  // the set's index in value, the field in bytes 4-7 (cam_set_state.h).
  kCamSetFirstLimitChange = 413,
  kCamSetLastLimitChange = 414,
  kCamSetCurCamChange = 415,
};

constexpr int32_t kUndoGrowEntries = 100;
constexpr int16_t kSectionKeyBase = 15000;  // story keys from here on name section windows

// The undo globals of one database context; the window code saves and restores them with it.
struct UndoLogRec {
  tb::Handle entries;  // UndoEntry records; null while the capacity is 0
  int32_t count;       // entries in use
  int32_t capacity;    // entries the handle holds
  int32_t position;    // entries below it can be undone, entries from it on redone
  int16_t stepCount;   // complete steps in the log
  int16_t stepLimit;   // the most steps kept
  int16_t word1;       // -1 for a new database
  int16_t word2;
};
UndoLogRec& CurUndoLog();
// An empty log for a new database: the handle disposed, counts 0, the step limit from the preferences.
void ResetUndoLog();
void DisposeUndoLog();

// Entry i (0-based) of the current log; false and nothing copied outside 0 .. count - 1.
bool GetUndoEntry(int32_t i, UndoEntry* entry);
bool SetUndoEntry(int32_t i, const UndoEntry& entry);

// Services of the stories, databases and undo replay that later code provides. A null procedure
// stands for "not available": story key 0, no database switch (so a step of another database frees
// nothing) and no replay (a failed step is then kept for the user to undo).
struct UndoDbProcs {
  int16_t (*curStoryKey)();          // key of the current story
  int16_t (*getCurStory)();          // current story number
  void (*setCurStory)(int16_t story);
  bool (*enterStepDb)(int16_t key);  // makes a step's story or section database current; false when it cannot be loaded
  void (*leaveStepDb)();             // writes back what enterStepDb loaded and makes the earlier context current
  void (*doUndoRedo)(int16_t dir, int32_t* pos);
};
void SetUndoDbProcs(const UndoDbProcs& procs);
const UndoDbProcs& GetUndoDbProcs();
// The current story and its key through those procedures (0 while none is set).
int16_t UndoCurStory();
int16_t UndoCurStoryKey();

// The logging flag: while it is clear nothing is logged or notified.
bool IsUndoLogging();
void SetUndoLogging(bool on);
// Set by every LogElemChange; cleared only by its owner's callers.
bool UndoLoggedSomething();
void ClearUndoLoggedSomething();
// Whether the associative dimensions were already brought up to date in the open step.
bool DimsUpdatedInStep();
void SetDimsUpdatedInStep(bool on);

void LogElemChange(int16_t code, int32_t value);
void LogElemChangeEx(int16_t code, int32_t value, int32_t extra);
// Puts a word into the aux field of the entry just logged (nothing when logging is off). A camera's
// entry keeps 1 there when the camera is its set's current camera at that point of the step, so that
// undo and redo give the set its current camera back.
void MarkLastUndoEntry(int16_t aux);
void LogElemChangeAtStory(int16_t code, int32_t value, int16_t story);
void LogStorySwitch();
// Notes in the undo log which story or window the following changes belong to (a command that
// works on the floor plan from a section window calls it after each switch), so that undo brings
// that window to the front: the story entry of LogStorySwitch.
inline void LogUndoWindow() { LogStorySwitch(); }

void BegUndoStep(int16_t cmdId);
void EndUndoStep(int16_t cmdId);
void PrepUndoStep();
void FinishUndoStep();
bool CloseUndoStep(int16_t cmdId, bool setFlag, bool dropEmpty);
// Closes the open step; when memory ran out during it (MemFullFlag), beeps, empties the selection and
// undoes and drops the step, so that the command leaves no trace.
void CloseStepOrRollBack(int16_t cmdId);
void MarkUndoStepDirty();

void TrimUndoLog();
void DropUndoSteps(int32_t start, int32_t n);
// Drops the step whose begin marker is entry start; false when the step has no end marker (nothing
// deleted then).
bool DropUndoStep(int32_t start);
void ClearUndoLog();
void DropUndoStepsOfStory(int16_t storyKey);
// Frees the elements of a handle of (type code, index) pairs of int32 words.
void FreeElemList(tb::Handle pairs);
void GrowUndoLog();
void FindUndoStepBeg(int32_t* storyIdx, int32_t* begIdx);
