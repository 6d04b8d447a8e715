/*
 * Keeps the log of element changes that undo and redo work from, as a flat array of fixed-size
 * entries in one movable handle. A step opens with a begin marker, collects entries through
 * LogElemChange and its variants, and is closed by an end marker that moves the position past it.
 * A shortage of memory on the way only raises a flag, which closing the step turns into a
 * rollback. Dropping a step is what finally frees the elements it removed, if need be after
 * switching to their database. All functions share the one log record gLog.
 */
#include "database/undo_log.h"

#include <cstring>

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/change_notify.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/model_images.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/shell_services.h"
#include "database/window_services.h"

namespace {

constexpr int32_t kEntrySize = static_cast<int32_t>(sizeof(UndoEntry));
// Passed where all steps from a start on are to go; DropUndoSteps stops sooner when none are left.
constexpr int32_t kMaxDropSteps = 1000;

UndoLogRec gLog{nullptr, 0, 0, 0, 0, 0, -1, -1};
UndoDbProcs gProcs{};
bool gLogging = true;
bool gLoggedSomething = false;
bool gDimsUpdated = false;

// INT32_MIN has no positive counterpart in 32 bits, so it becomes INT32_MAX instead of overflowing
// on negation.
int32_t AbsInd(int32_t value) {
  if (value >= 0) return value;
  return value == INT32_MIN ? INT32_MAX : -value;
}

int16_t CurStoryKey() { return gProcs.curStoryKey != nullptr ? gProcs.curStoryKey() : 0; }

// Appends one entry. Growth is tried while two spare entries remain, so the entry at hand fits even
// when it fails; an entry other than an end marker never takes the last free entry, which stays
// for the end marker that closes the step. An entry that does not fit is not counted.
bool AppendEntry(const UndoEntry& entry) {
  int32_t idx = gLog.count;
  gLog.count = idx + 1;
  // With capacity 100, entry 98 is the first to ask for growth (99 + 2 > 100). Should that fail,
  // 98 still fits, while 99 is open to an end marker only.
  if (gLog.count + 2 > gLog.capacity) GrowUndoLog();
  int32_t limit = entry.code == kStepEndCode ? gLog.capacity : gLog.capacity - 1;
  if (idx >= limit || gLog.entries == nullptr) {
    gLog.count = idx;
    // Nothing is reported to the user here; CloseStepOrRollBack finds the flag when the command
    // ends.
    SetMemFullFlag();
    return false;
  }
  std::memcpy(*gLog.entries + static_cast<int64_t>(idx) * kEntrySize, &entry, sizeof entry);
  return true;
}

// Recounts the complete steps by walking the whole log, and caps the result because stepCount has
// 16 bits.
int16_t CountEndMarkers() {
  int32_t n = 0;
  UndoEntry e;
  for (int32_t i = 0; i < gLog.count; ++i) {
    if (GetUndoEntry(i, &e) && e.code == kStepEndCode) ++n;
  }
  return static_cast<int16_t>(n > INT16_MAX ? INT16_MAX : n);
}

// The log is cut at entry start: what lies from it on is forgotten, nothing is freed.
void CutUndoLog(int32_t start) {
  gLog.count = start;
  gLog.position = start;
  gLog.stepCount = CountEndMarkers();
}

void EmptyUndoLog() {
  gLog.count = 0;
  gLog.position = 0;
  gLog.stepCount = 0;
}

// Whether the entries of a step with this key live in another database than the current one. The
// floor plan's database holds every story; a section database holds only its own.
bool NeedsDbSwitch(int16_t key) {
  // Keys below 15000 are stories. With the floor plan current, key 3 needs no switch but 15002
  // does; with section 15002 current, 15002 needs none and 3 does.
  bool inSection = DbWinKind() == kSectionWinKind;
  if (key < kSectionKeyBase) return inSection;
  return !(inSection && key == CurStoryKey());
}

// Whether the element that a negative entry names is deleted now, as it must be to be freed. A
// record that is live again (a log out of step with its tables) is left alone rather than freed.
bool IsRemovedNow(int16_t code, int32_t ind) {
  int16_t type = ToolToTypeCode(code);
  // Codes that stand for no element type have no record whose state could be looked up, so they
  // pass.
  if (type < kFirstElemType || type > kLastElemType) return true;
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  return GetElemRec(type, ind)->state < 0;
}

// Logs a story entry going from story key `from` to story key `to`.
void AppendStoryEntry(int16_t to, int16_t from) {
  int32_t before = gLog.count;
  LogElemChange(kStorySwitchCode, 0);
  // LogElemChange returns nothing; an unchanged count tells that logging is off or the entry did
  // not fit. Going on would overwrite the entry before it.
  if (gLog.count == before) return;
  UndoEntry added;
  GetUndoEntry(gLog.count - 1, &added);
  // LogElemChange filled in the key of the current story, which need not be the target, so both
  // ends are set here.
  added.storyKey = to;
  added.aux = from;
  SetUndoEntry(gLog.count - 1, added);
}

// For these commands EndUndoStep leaves out the dimension update and the renumbering of the
// selection that FinishUndoStep does.
bool IsGroupCommand(int16_t cmdId) { return cmdId == 1042 || cmdId == 1043 || cmdId == 1047 || cmdId == 1048; }

}  // namespace

UndoLogRec& CurUndoLog() { return gLog; }

void ResetUndoLog() {
  DisposeUndoLog();
  gLog.stepLimit = ParamSettings().undoStepLimit;
  gLog.word1 = -1;
  gLog.word2 = -1;
}

// Removed elements named by the log are not freed here, unlike in ClearUndoLog, which drops step
// by step.
void DisposeUndoLog() {
  // Whole-database images named by the log go with it.
  for (int32_t i = 0; i < gLog.count; ++i) {
    UndoEntry e;
    if (GetUndoEntry(i, &e) && e.code == kModelImageCode) FreeModelImage(e.value < 0 ? -e.value : e.value);
  }
  // The handle goes last because the loop above reads the entries through it.
  KillHandle(&gLog.entries);
  gLog.count = 0;
  gLog.capacity = 0;
  gLog.position = 0;
  gLog.stepCount = 0;
}

bool GetUndoEntry(int32_t i, UndoEntry* entry) {
  if (entry == nullptr || gLog.entries == nullptr || i < 0 || i >= gLog.count) return false;
  // A second bound, against the real size of the handle, keeps the copy inside the block even if
  // count and handle disagree.
  if (static_cast<int64_t>(i + 1) * kEntrySize > GetHdlSize(gLog.entries)) return false;
  std::memcpy(entry, *gLog.entries + static_cast<int64_t>(i) * kEntrySize, sizeof *entry);
  return true;
}

bool SetUndoEntry(int32_t i, const UndoEntry& entry) {
  if (gLog.entries == nullptr || i < 0 || i >= gLog.count) return false;
  if (static_cast<int64_t>(i + 1) * kEntrySize > GetHdlSize(gLog.entries)) return false;
  std::memcpy(*gLog.entries + static_cast<int64_t>(i) * kEntrySize, &entry, sizeof entry);
  return true;
}

void SetUndoDbProcs(const UndoDbProcs& procs) { gProcs = procs; }
int16_t UndoCurStory() { return gProcs.getCurStory != nullptr ? gProcs.getCurStory() : 0; }
int16_t UndoCurStoryKey() { return CurStoryKey(); }
const UndoDbProcs& GetUndoDbProcs() { return gProcs; }

bool IsUndoLogging() { return gLogging; }
void SetUndoLogging(bool on) { gLogging = on; }
bool UndoLoggedSomething() { return gLoggedSomething; }
void ClearUndoLoggedSomething() { gLoggedSomething = false; }
bool DimsUpdatedInStep() { return gDimsUpdated; }
void SetDimsUpdatedInStep(bool on) { gDimsUpdated = on; }

void GrowUndoLog() {
  // Computed in 64 bits so that a size beyond what the handle calls take is noticed rather than
  // wrapped. On failure the capacity stays as it was, and AppendEntry decides whether the entry
  // still fits.
  int64_t capacity = int64_t{gLog.capacity} + kUndoGrowEntries;
  int64_t bytes = capacity * kEntrySize;
  if (bytes > INT32_MAX) {
    SetMemFullFlag();
    return;
  }
  if (GrowHandleClear(&gLog.entries, static_cast<int32_t>(bytes)) != 0) {
    SetMemFullFlag();
    return;
  }
  gLog.capacity = static_cast<int32_t>(capacity);
}

// Marks the window changed and sends the notices before the entry is written, so they go out even
// when the log is full.
void LogElemChange(int16_t code, int32_t value) {
  if (!gLogging) return;
  SetWinChanged();
  int16_t kind = DbWinKind();
  if (kind == kFloorPlanWinKind) {
    uint8_t hatch = 0;
    uint8_t room = 0;
    // Type 0 means the code names no element type; the two flags then tell whether it concerns
    // hatches or rooms.
    ElemTypeCode type = ChangeCodeToType(code, &hatch, &room);
    if (type != 0) {
      // A removal carries a negated index, while the notice takes the plain one.
      NotifyElemChange(type, AbsInd(value), true);
      GetListChangeHooks().elemsChanged();
    } else {
      UpdateFlagsRec& flags = UpdateFlags();
      if (hatch != 0) {
        flags.hatchChanged = 1;
        GetListChangeHooks().elemsChanged();
      }
      if (room != 0) {
        flags.roomChanged = 1;
        flags.roomChanged2 = flags.roomChanged;
        GetListChangeHooks().roomsChanged();
      }
    }
  } else if (kind == kSectionWinKind && code == kVirtSyChange) {
    CurDbChange().lastChangeTime = GetStampTime();
  }
  // Every periodic save counts the steps: after a number of changes it compares the count, after a
  // time it saves only a window that has changes.
  if (ParamSettings().autosaveMode != 0 &&
      (code == kStepEndCode || (code == kStorySwitchCode && FrontWinKind() != kind))) {
    ++CurDbChange().changeCount;
  }
  gLoggedSomething = true;
  UndoEntry entry{code, 0, 0, 0, value};
  // Markers and story entries arrive with a command id in value. It moves to cmdId, so 1042 ends
  // up there and value becomes 0, which leaves value free for the flag CloseUndoStep puts into the
  // end marker.
  if (code < 0 || code == kStorySwitchCode) {
    entry.storyKey = CurStoryKey();
    entry.cmdId = static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFF);
    entry.value = 0;
  }
  AppendEntry(entry);
}

void LogElemChangeEx(int16_t code, int32_t value, int32_t extra) {
  if (!gLogging) return;
  // Markers and story entries need bytes 4-7 for their own fields, so extra is ignored for them.
  if (code < 0 || code == kStorySwitchCode) {
    LogElemChange(code, value);
    return;
  }
  SetWinChanged();
  if (DbWinKind() == kFloorPlanWinKind) {
    ElemTypeCode type = ChangeCodeToType(code, nullptr, nullptr);
    if (type != 0) NotifyElemChange(type, AbsInd(value), false);
  }
  UndoEntry entry{code, 0, 0, 0, value};
  // The copy deliberately runs over aux and cmdId, which together form the 32-bit word at bytes
  // 4-7.
  std::memcpy(&entry.aux, &extra, sizeof extra);
  AppendEntry(entry);
}

// On an entry of LogElemChangeEx this would overwrite half of the extra word.
void MarkLastUndoEntry(int16_t aux) {
  if (!gLogging || gLog.count < 1) return;
  UndoEntry entry{};
  if (!GetUndoEntry(gLog.count - 1, &entry)) return;
  entry.aux = aux;
  SetUndoEntry(gLog.count - 1, entry);
}

// The given story is current only while the change is logged. If either story procedure is not
// set, the change is logged under the story that is current anyway.
void LogElemChangeAtStory(int16_t code, int32_t value, int16_t story) {
  if (gProcs.getCurStory == nullptr || gProcs.setCurStory == nullptr) {
    LogElemChange(code, value);
    return;
  }
  int16_t old = gProcs.getCurStory();
  gProcs.setCurStory(story);
  LogElemChange(code, value);
  gProcs.setCurStory(old);
}

// Walks back from the end to the nearest begin marker, so the story entry found is the last one of
// that step. With a begin at 10 and story entries at 12 and 15 it gives 15 and 10; without a begin
// marker both are -1. The step found may be closed already, so callers compare the begin with the
// position.
void FindUndoStepBeg(int32_t* storyIdx, int32_t* begIdx) {
  int32_t story = -1;
  int32_t beg = -1;
  UndoEntry e;
  for (int32_t i = gLog.count - 1; i >= 0; --i) {
    if (!GetUndoEntry(i, &e)) break;
    if (e.code == kStepBegCode) {
      beg = i;
      break;
    }
    if (e.code == kStorySwitchCode && story < 0) story = i;
  }
  if (beg < 0) story = -1;
  if (storyIdx != nullptr) *storyIdx = story;
  if (begIdx != nullptr) *begIdx = beg;
}

void LogStorySwitch() {
  int32_t storyIdx = -1;
  int32_t begIdx = -1;
  FindUndoStepBeg(&storyIdx, &begIdx);
  // No step is open, so there is nothing the switch could belong to. The log is emptied outright,
  // without freeing elements.
  if (begIdx < 0 || begIdx < gLog.position) {
    EmptyUndoLog();
    return;
  }
  UndoEntry last;
  // Switches with no change between them collapse into one: 1 to 2 followed by a move to 3 becomes
  // 1 to 3, since aux keeps the origin.
  if (GetUndoEntry(gLog.count - 1, &last) && last.code == kStorySwitchCode && gLog.count - 1 > begIdx) {
    last.storyKey = CurStoryKey();
    SetUndoEntry(gLog.count - 1, last);
    return;
  }
  UndoEntry from;
  // The origin is where the last switch of the step led, or the story the step began in.
  GetUndoEntry(storyIdx >= 0 ? storyIdx : begIdx, &from);
  AppendStoryEntry(CurStoryKey(), from.storyKey);
}

// The selection flags and index maps made here are disposed of by FinishUndoStep, or by
// EndUndoStep itself for group commands.
void PrepUndoStep() {
  NewSelFlags();
  GetCoreHooks().newElemIndexMaps();
  GetCoreHooks().flushSelMarks(false);
  GetCoreHooks().suspendSelMarks();
  gDimsUpdated = false;
}

void FinishUndoStep() {
  if (MemFullFlag() == 0 && ParamSettings().assocDims != 0 && !gDimsUpdated) {
    GetCoreHooks().updAssocDims();
  }
  // Tested again because the dimension update may itself have used up the memory. The disposals
  // below run in either case.
  if (MemFullFlag() == 0) {
    RenumberSelList();
    GetCoreHooks().dropHiddenSelItems();
    GetCoreHooks().resumeSelMarks();
    GetCoreHooks().updSelMarks(true);
  }
  DisposeSelFlags();
  GetCoreHooks().disposeElemIndexMaps();
}

void BegUndoStep(int16_t cmdId) {
  // Trimming comes first: it sets the position to the end of the log, so the begin marker lands
  // exactly there, as CloseUndoStep expects.
  TrimUndoLog();
  // A flag left by an earlier command would otherwise roll this step back.
  ClearMemFullFlag();
  PrepUndoStep();
  if (MemFullFlag() == 0) LogElemChange(kStepBegCode, cmdId);
}

void EndUndoStep(int16_t cmdId) {
  if (IsGroupCommand(cmdId)) {
    if (MemFullFlag() == 0) {
      GetCoreHooks().resumeSelMarks();
      GetCoreHooks().updSelMarks(true);
    }
    DisposeSelFlags();
    GetCoreHooks().disposeElemIndexMaps();
  } else {
    FinishUndoStep();
  }
  CloseStepOrRollBack(cmdId);
}

void CloseStepOrRollBack(int16_t cmdId) {
  // The step is closed even when memory ran out, because the replay needs a complete step to undo.
  bool kept = CloseUndoStep(cmdId, false, true);
  if (MemFullFlag() != 0) {
    Beep(1);
    ClearSelList();
    // Without the replay the half-done step stays in the log, so the user can still undo it; its
    // removed elements must not be freed while it can.
    if (kept && gProcs.doUndoRedo != nullptr) {
      // The position is passed by address, and the drop then starts from wherever the replay left
      // it.
      gProcs.doUndoRedo(-1, &gLog.position);
      DropUndoSteps(gLog.position, 1);
    }
  }
}

// Returns true only for a step that was closed and holds something besides its markers.
bool CloseUndoStep(int16_t cmdId, bool setFlag, bool dropEmpty) {
  if (!gLogging) return false;
  // The begin marker sits at the position. With position 10 and only the marker, count is 11 and
  // 10 > 10 fails; one more entry makes it true.
  bool nonEmpty = gLog.count - 1 > gLog.position;
  if (!nonEmpty && dropEmpty) {
    if (gLog.count > gLog.position) gLog.count = gLog.position;
    return false;
  }
  int32_t storyIdx = -1;
  int32_t begIdx = -1;
  FindUndoStepBeg(&storyIdx, &begIdx);
  // A begin marker below the position belongs to a step that is already closed.
  if (begIdx < 0 || begIdx < gLog.position) {
    EmptyUndoLog();
    return false;
  }
  UndoEntry beg;
  GetUndoEntry(begIdx, &beg);
  if (storyIdx >= 0) {
    UndoEntry story;
    GetUndoEntry(storyIdx, &story);
    bool isLast = storyIdx == gLog.count - 1;
    // The step holds a story switch and nothing else, so there is nothing to undo.
    if (isLast && storyIdx == begIdx + 1 && dropEmpty) {
      gLog.count = gLog.position;
      return false;
    }
    // A switch with no change after it is turned back to the story of the begin marker, which
    // saves a second entry.
    if (isLast) {
      story.storyKey = beg.storyKey;
      SetUndoEntry(storyIdx, story);
    } else if (story.aux != beg.storyKey) {
      AppendStoryEntry(beg.storyKey, story.storyKey);
    }
  }
  int32_t before = gLog.count;
  LogElemChange(kStepEndCode, cmdId);
  if (gLog.count == before) {
    // The end marker could not be written: the step cannot be undone as a whole.
    gLog.count = gLog.position;
    return false;
  }
  UndoEntry end;
  GetUndoEntry(gLog.count - 1, &end);
  end.value = setFlag ? 1 : 0;
  end.storyKey = beg.storyKey;
  SetUndoEntry(gLog.count - 1, end);
  if (gLog.stepCount < INT16_MAX) ++gLog.stepCount;
  // From here on the step counts as closed and can be undone.
  gLog.position = gLog.count;
  return nonEmpty;
}

// Belongs right after a step is closed, when the last entry is its end marker. The code is not
// checked, and on an element entry this would overwrite the index.
void MarkUndoStepDirty() {
  UndoEntry last;
  if (!GetUndoEntry(gLog.count - 1, &last)) return;
  last.value = 1;
  SetUndoEntry(gLog.count - 1, last);
}

void TrimUndoLog() {
  // Steps that were undone lie from the position on; a new command makes redoing them impossible,
  // so they go first.
  if (gLog.position < gLog.count) DropUndoSteps(gLog.position, kMaxDropSteps);
  // Makes room for the step about to start: with 20 steps and a limit of 20, one is dropped and 19
  // remain.
  if (gLog.stepCount >= gLog.stepLimit) DropUndoSteps(0, int32_t{gLog.stepCount} - gLog.stepLimit + 1);
  gLog.position = gLog.count;
}

void ClearUndoLog() {
  DropUndoSteps(0, kMaxDropSteps);
  gLog.position = gLog.count;
}

void DropUndoSteps(int32_t start, int32_t n) {
  if (gLog.count <= 0 || gLog.entries == nullptr) return;
  if (start < 0 || start >= gLog.count) return;
  UndoEntry e;
  // A start that is not a begin marker cannot be dropped step by step, so the log is cut there.
  if (!GetUndoEntry(start, &e) || e.code != kStepBegCode) {
    CutUndoLog(start);
    return;
  }
  // The start stays put, as each drop slides the later steps down to it. With start and position
  // 40 and two steps of 10 entries, count goes 60, 50, 40 and the loop ends.
  for (int32_t k = 0; k < n; ++k) {
    if ((start >= 1 && gLog.position >= gLog.count) || (start < 1 && gLog.count <= 0)) break;
    if (!DropUndoStep(start)) break;
  }
}

bool DropUndoStep(int32_t start) {
  UndoEntry beg;
  if (!GetUndoEntry(start, &beg) || beg.code != kStepBegCode) return false;
  bool inBracket = false;
  bool switched = false;
  bool loaded = true;
  int32_t end = -1;
  UndoEntry prev = beg;
  for (int32_t i = start + 1; i < gLog.count; ++i) {
    UndoEntry e;
    if (!GetUndoEntry(i, &e)) break;
    if (e.code <= 0) {
      end = i;
      break;
    }
    // The key governing an entry comes from the begin marker or story entry just before it, so the
    // database is checked only there; later entries rely on the same loaded flag.
    if (i == start + 1 || prev.code == kStorySwitchCode) {
      int16_t key = prev.storyKey;
      if (NeedsDbSwitch(key)) {
        // If the database cannot be entered, the elements under this key are passed over, since
        // their indexes would hit records of the wrong tables.
        loaded = gProcs.enterStepDb != nullptr && gProcs.enterStepDb(key);
        switched = switched || gProcs.enterStepDb != nullptr;
      } else {
        loaded = true;
      }
    }
    // Set ahead of the continues below, so that a story entry is still seen as the previous one in
    // the next round.
    prev = e;
    if (e.code == kGroupBracketCode) {
      inBracket = !inBracket;
      continue;
    }
    if (e.code == kModelImageCode) {
      // Images are freed whatever the sign, and whether or not the database was loaded.
      FreeModelImage(e.value < 0 ? -e.value : e.value);
      continue;
    }
    if (e.code == kStorySwitchCode || inBracket || !loaded) continue;
    // INT32_MIN is kept out because it cannot be negated.
    if (e.value < 0 && e.value != INT32_MIN && IsRemovedNow(e.code, -e.value)) FreeRemovedElem(e.code, -e.value);
  }
  ClearFreeSlotHints();
  if (switched && gProcs.leaveStepDb != nullptr) {
    gProcs.leaveStepDb();
    // The hints are cleared again because other tables are current now.
    ClearFreeSlotHints();
  }
  if (end < 0) return false;

  // Both markers count: start 0 and end 4 make 5 entries, or 60 bytes. A position of 12 then
  // becomes 7, and one inside the step falls back to start.
  int32_t n = end - start + 1;
  char* base = *gLog.entries;
  // The ranges may overlap, which memmove allows and memcpy does not.
  std::memmove(base + static_cast<int64_t>(start) * kEntrySize, base + static_cast<int64_t>(end + 1) * kEntrySize,
               static_cast<size_t>(gLog.count - end - 1) * kEntrySize);
  gLog.count -= n;
  // Capacity shrinks by the same number as count, so the spare room is unchanged and capacity
  // still matches the resized handle.
  gLog.capacity -= n;
  SetHdlSize(gLog.entries, gLog.capacity * kEntrySize);
  // Entries below the position moved down with the deletion.
  if (gLog.position > end) {
    gLog.position -= n;
  } else if (gLog.position > start) {
    gLog.position = start;
  }
  if (gLog.stepCount > 0) --gLog.stepCount;
  return true;
}

// Steps are dropped from the oldest on, so everything up to the last step that mentions the story
// goes. If steps 2 and 4 of 5 refer to it, 1 to 4 are dropped and 5 stays.
void DropUndoStepsOfStory(int16_t storyKey) {
  int32_t i = 0;
  int32_t stepNo = 0;
  int32_t lastRef = 0;
  UndoEntry e;
  while (i < gLog.count && GetUndoEntry(i, &e) && e.code == kStepBegCode) {
    // Read before the inner loop, which reuses e for the entries that follow.
    bool refers = e.storyKey == storyKey;
    int32_t j = i + 1;
    while (GetUndoEntry(j, &e) && e.code > 0) {
      if (e.code == kStorySwitchCode && (e.storyKey == storyKey || e.aux == storyKey)) refers = true;
      ++j;
    }
    if (j >= gLog.count) break;  // a step without its end marker
    ++stepNo;
    if (refers) lastRef = stepNo;
    i = j + 1;
  }
  if (lastRef > 0) DropUndoSteps(0, lastRef);
}

// The handle itself is left to the caller. Pairs with an unknown type or an index outside the
// table are skipped; the state of the records is not looked at here.
void FreeElemList(tb::Handle pairs) {
  if (pairs == nullptr) return;
  // A pair takes 8 bytes, and an incomplete one at the end is ignored by the division.
  int32_t n = GetHdlSize(pairs) / 8;
  for (int32_t k = 0; k < n; ++k) {
    int32_t pair[2];
    std::memcpy(pair, *pairs + static_cast<int64_t>(k) * 8, sizeof pair);
    if (pair[0] < kFirstElemType || pair[0] > kLastElemType) continue;
    ElemTypeCode type = static_cast<ElemTypeCode>(pair[0]);
    if (pair[1] < 1 || pair[1] > GetElemCount(type, nullptr, false)) continue;
    FreeRemovedElem(TypeCodeToTool(type, nullptr, nullptr), pair[1]);
  }
}
