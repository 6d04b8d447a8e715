/*
 * Creates, resets, disposes and swaps the global state of the database in use: element tables,
 * free slot hints, stories, undo log, scale and other context values. A switch copies the globals
 * out with GetDbGlobals or SavePlanDbGlobals and brings another set in with PutDbGlobals or
 * LoadPlanDbGlobals. Handles are copied, not the blocks behind them, so a saved set and the set in
 * use can name the same blocks. The floor plan and section kinds share one undo log, kept up to
 * date in gPlanFamilyLog. StoreModel and RestoreModel set a model's tables aside and bring them
 * back.
 */
#include "database/plan_db.h"

#include <cstring>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "platform/toolbox/memory.h"
#include "database/shell_services.h"

namespace {

// Room for two entries, the first story and the closing entry that ResetStoryList puts behind it.
constexpr int32_t kNewStoryListBytes = 2 * kStoryEntrySize;
constexpr int32_t kReserveTestBytes = 2050;
constexpr int16_t kFirstStoryKey = 1;

DrawScaleRec gScale{100, 0.1};
DbContextValues gValues{};

// The floor plan's saved globals other than counts, handles, hints and StoryInfo, which have saved
// copies of their own.
DbGlobals gPlanSaved{};

// The undo log of the floor plan and its section databases while a database of another kind is in
// use.
UndoLogRec gPlanFamilyLog{};

bool SharesPlanLog(int16_t kind) { return kind == kFloorPlanWinKind || kind == kSectionWinKind; }

// After the log of a database of the plan's family was made or given up, the log in use is the
// family's.
void SyncPlanFamilyLog(int16_t kind) {
  if (SharesPlanLog(kind)) gPlanFamilyLog = CurUndoLog();
}

void SetScaleOfKind(int16_t kind) {
  gScale.denom = PrefScaleOfKind(kind);
  // A scale of 1:50 gives the factor 0.05.
  gScale.factor = gScale.denom * 0.001;
}

void ResetUndoState() {
  // The entries handle of the log is left alone; NewPlanDb and DisposePlanDb deal with it.
  UndoLogRec& log = CurUndoLog();
  log.stepCount = 0;
  log.stepLimit = ParamSettings().undoStepLimit;
  log.word1 = -1;
  log.word2 = -1;
  log.count = 0;
  log.capacity = 0;
  log.position = 0;
}

// The globals other than the element tables' own.
void GetContextGlobals(DbGlobals* out) {
  out->window = DbWinRef();
  out->kind = DbWinKind();
  out->change = CurDbChange();
  out->values = gValues;
  out->sectIdCounter = GetSectIdCounter();
  out->undo = CurUndoLog();
  out->scale = gScale;
  out->stories = CurStoryInfo();
}

void PutContextGlobals(const DbGlobals& in) {
  // The log in use belongs to the floor plan's family when that kind is in use; keep it current
  // before deciding which log the incoming context uses.
  if (SharesPlanLog(DbWinKind())) gPlanFamilyLog = CurUndoLog();
  // A plan or section goes on with the family's log even if its own saved copy is older; other
  // kinds bring the log saved with them. This has to come before SetDbWinKind, since the line
  // above still needs the outgoing kind.
  CurUndoLog() = SharesPlanLog(in.kind) ? gPlanFamilyLog : in.undo;
  SetDbWinRef(in.window);
  SetDbWinKind(in.kind);
  CurDbChange() = in.change;
  gValues = in.values;
  SetSectIdCounter(in.sectIdCounter);
  gScale = in.scale;
  CurStoryInfo() = in.stories;
}

}  // namespace

DrawScaleRec& CurDrawScale() { return gScale; }

int32_t PrefScaleOfKind(int16_t kind) {
  const ParamSettingsRec& p = ParamSettings();
  if (kind == 21 || kind == 24) return p.detailScale;
  if (kind == 23) return p.calcScale;
  return p.planScale;
}

DbContextValues& CurDbContextValues() { return gValues; }

void GetDbGlobals(DbGlobals* out) {
  if (out == nullptr) return;
  std::memcpy(out->counts, ElemCounts(), sizeof out->counts);
  std::memcpy(out->hdls, ElemHdls(), sizeof out->hdls);
  std::memcpy(out->hints, FreeSlotHints(), sizeof out->hints);
  GetContextGlobals(out);
  // Keeps the family's copy in step, in case another kind of database is put in next.
  if (SharesPlanLog(out->kind)) gPlanFamilyLog = out->undo;
}

void PutDbGlobals(const DbGlobals& in) {
  std::memcpy(ElemCounts(), in.counts, sizeof in.counts);
  std::memcpy(ElemHdls(), in.hdls, sizeof in.hdls);
  std::memcpy(FreeSlotHints(), in.hints, sizeof in.hints);
  PutContextGlobals(in);
}

void SavePlanDbGlobals() {
  std::memcpy(PlanDbCounts(), ElemCounts(), sizeof(int32_t) * kElemCountWords);
  std::memcpy(PlanDbHdls(), ElemHdls(), sizeof(tb::Handle) * kElemHdlSlots);
  std::memcpy(PlanDbHints(), FreeSlotHints(), sizeof(int32_t) * kElemCountWords);
  // Fills only the context part of gPlanSaved; counts, handles and hints went to the PlanDb tables
  // above.
  GetContextGlobals(&gPlanSaved);
  if (SharesPlanLog(gPlanSaved.kind)) gPlanFamilyLog = gPlanSaved.undo;
  SavedPlanStoryInfo() = gPlanSaved.stories;
}

void LoadPlanDbGlobals() {
  std::memcpy(ElemCounts(), PlanDbCounts(), sizeof(int32_t) * kElemCountWords);
  std::memcpy(ElemHdls(), PlanDbHdls(), sizeof(tb::Handle) * kElemHdlSlots);
  std::memcpy(FreeSlotHints(), PlanDbHints(), sizeof(int32_t) * kElemCountWords);
  // SavedPlanStoryInfo is the copy that counts, so changes made to it while the plan was not in
  // use are brought in here.
  gPlanSaved.stories = SavedPlanStoryInfo();
  PutContextGlobals(gPlanSaved);
}

const DrawScaleRec& SavedPlanDrawScale() { return gPlanSaved.scale; }
DbGlobals& SavedPlanGlobals() { return gPlanSaved; }

bool NewPlanDb(WinRef ctxWindow, int16_t kind, int16_t sectionId) {
  // What was in use was disposed or saved by the caller: let go of it without disposing.
  std::memset(ElemHdls(), 0, sizeof(tb::Handle) * kElemHdlSlots);
  NewElemTables();
  InitMemoHeap();
  // A section works with the plan's log and must keep its entries; any other kind lets go of the
  // old handle here.
  if (kind != kSectionWinKind) CurUndoLog().entries = nullptr;
  StoryInfo& info = CurStoryInfo();
  info = StoryInfo{};
  // The list has to exist before ResetPlanDbState, because ResetStoryList fills only a list that
  // is there.
  NewHandleClearErr(&info.entries, kNewStoryListBytes);
  ResetPlanDbState(ctxWindow, kind, true, sectionId);
  SyncPlanFamilyLog(kind);
  return true;
}

void DisposePlanDb(int16_t kind) {
  DisposeElemTables();
  if (kind != kSectionWinKind) DisposeUndoLog();
  // Follows the disposal, so that the family's copy does not keep a handle that is gone.
  SyncPlanFamilyLog(kind);
  KillHandle(&CurStoryInfo().entries);
  // A section's log is the floor plan's: the reset of the context must not empty it.
  UndoLogRec log = CurUndoLog();
  // Kind 0 makes the reset clear the undo counters, which is why a section's log is copied before
  // and put back after.
  ResetPlanDbState(nullptr, 0, true, 0);
  if (kind == kSectionWinKind) CurUndoLog() = log;
}

void ResetPlanDbState(WinRef ctxWindow, int16_t kind, bool setContext, int16_t sectionId) {
  std::memset(ElemCounts(), 0, sizeof(int32_t) * kElemCountWords);
  ClearFreeSlotHints();
  // Without setContext the window and kind in use stay, but the kind passed in still chooses the
  // scale and the handling of the undo log.
  if (setContext) {
    SetDbWinRef(ctxWindow);
    SetDbWinKind(kind);
  }
  gValues = DbContextValues{};
  CurDbChange() = DbChangeRec{};
  SetSectIdCounter(1);
  if (kind != kSectionWinKind) ResetUndoState();
  SetScaleOfKind(kind);
  StoryInfo& info = CurStoryInfo();
  // The handle is carried over the clearing of the record, or the story list would be lost.
  tb::Handle entries = info.entries;
  info = StoryInfo{};
  info.entries = entries;
  ResetStoryList();
  // Must come after ResetStoryList, which writes its own key into the first entry and into
  // lastKey.
  if (kind == kSectionWinKind) InitSectStoryInfo(sectionId, &info);
}

double NewPlanStoryHeight() {
  const ParamSettingsRec& p = ParamSettings();
  return p.storyLength1 + p.storyLength2;
}

void ResetStoryList() {
  StoryInfo& info = CurStoryInfo();
  info.lastKey = 0;
  if (info.entries == nullptr) return;
  // One entry for each story and one to close the list: stories -1 to 2 need 2 + 1 + 2 = 5. The
  // sum is done in 64 bits so that it cannot overflow before the lower limit is applied.
  int64_t want = (int64_t{info.last} - info.first + 2) * kStoryEntrySize;
  if (want < kNewStoryListBytes) want = kNewStoryListBytes;
  // On failure lastKey stays 0 and the entries are not rewritten.
  if (SetHandleSizeClear(info.entries, static_cast<int32_t>(want)) != 0) {
    SetMemFullFlag();
    return;
  }
  StoryEntry e{};
  info.lastKey = kFirstStoryKey;
  e.key = kFirstStoryKey;
  std::memcpy(*info.entries, &e, sizeof e);
  // The second entry lies one story height up and carries kNoStory, so it marks the top of the
  // first story and is no story itself.
  e = StoryEntry{};
  e.level = NewPlanStoryHeight();
  e.key = kNoStory;
  std::memcpy(*info.entries + kStoryEntrySize, &e, sizeof e);
}

void InitSectStoryInfo(int16_t id, StoryInfo* info) {
  if (info == nullptr) return;
  info->first = id;
  info->last = id;
  info->current = id;
  info->lastKey = id;
  // Without a first entry only the numbers are set, and lastKey stays equal to id.
  if (info->entries == nullptr || GetHdlSize(info->entries) < kStoryEntrySize) return;
  StoryEntry e;
  std::memcpy(&e, *info->entries, sizeof e);
  e.key = id;
  std::memcpy(*info->entries, &e, sizeof e);
  // Moves on past the key just used, so id 7 leaves 8; at the largest int16_t value it stays, as
  // it would overflow.
  if (info->lastKey < INT16_MAX) ++info->lastKey;
}

// Has to run before ClearModelTables, which zeroes both the counts and curCamSet.
void SaveModelCounts(SavedModel* saved) {
  std::memcpy(saved->counts, ElemCounts(), sizeof saved->counts);
  saved->camSet = CurStoryInfo().curCamSet;
}

void ClearModelTables() {
  std::memset(ElemCounts(), 0, sizeof(int32_t) * kElemCountWords);
  std::memset(ElemHdls(), 0, sizeof(tb::Handle) * kElemHdlSlots);
  ClearFreeSlotHints();
  CurStoryInfo().curCamSet = 0;
}

bool SaveModelHandles(SavedModel* saved, bool newEmpty) {
  // The handles pass to saved and the tables in use are zeroed, not disposed.
  std::memcpy(saved->handles, ElemHdls(), sizeof saved->handles);
  ClearModelTables();
  if (!newEmpty) return true;
  // A trial block, freed at once: if even this cannot be had, no new tables are begun.
  tb::Ptr reserve = NewBlock(kReserveTestBytes);
  bool ok = reserve != nullptr;
  if (ok) {
    DisposeBlock(reserve);
    ok = NewElemTables();
  }
  if (ok) {
    InitMemoHeap();
    ok = MemoHeapHdl() != nullptr && GetHdlSize(MemoHeapHdl()) > 0;
  }
  if (!ok) {
    // The half-made tables are disposed before the saved handles return to their place, which
    // would otherwise overwrite them. RestoreModel also puts back counts and curCamSet, so
    // SaveModelCounts must have run on the same saved before.
    DisposeElemTables();
    RestoreModel(saved, false);
    SetMemFullFlag();
  }
  return ok;
}

bool SaveModelStories(SavedModel* saved, bool newEmpty) {
  StoryInfo& info = CurStoryInfo();
  saved->bottom = info.first;
  saved->top = info.last;
  saved->current = info.current;
  saved->keyCounter = info.lastKey;
  saved->stories = info.entries;
  // saved holds the list from here on, and the record in use must not dispose it.
  info.entries = nullptr;
  if (!newEmpty) return true;
  info.entries = NewHdl(0);
  if (info.entries == nullptr) {
    info.entries = saved->stories;
    SetMemFullFlag();
    return false;
  }
  return true;
}

void RestoreModelCounts(const SavedModel* saved) {
  std::memcpy(ElemCounts(), saved->counts, sizeof saved->counts);
  CurStoryInfo().curCamSet = static_cast<int16_t>(saved->camSet);
}

void RestoreModelHandles(SavedModel* saved) {
  std::memcpy(ElemHdls(), saved->handles, sizeof saved->handles);
  // saved gives the tables up, so they have one holder again; a second restore would put in nil
  // handles.
  std::memset(saved->handles, 0, sizeof saved->handles);
  // The hints described the tables that were in use.
  ClearFreeSlotHints();
}

void RestoreModelStories(SavedModel* saved) {
  StoryInfo& info = CurStoryInfo();
  info.first = saved->bottom;
  info.last = saved->top;
  info.current = saved->current;
  info.lastKey = saved->keyCounter;
  info.entries = saved->stories;
  saved->stories = nullptr;
}

// n counts units of 4 bytes: 3 clears 12 bytes.
void ClearLongs(void* p, int32_t n) {
  if (p != nullptr && n > 0) std::memset(p, 0, static_cast<size_t>(n) * 4);
}

void StoreModel(SavedModel* saved, bool newEmpty, bool withStories) {
  if (saved == nullptr) return;
  SaveModelCounts(saved);
  // After a failure the old model is already back in use, so its stories must stay where they are.
  if (!SaveModelHandles(saved, newEmpty)) return;
  if (withStories) SaveModelStories(saved, newEmpty);
}

// withStories must be the same as in StoreModel; otherwise the story fields are taken from values
// never saved, or the saved stories are left behind.
void RestoreModel(SavedModel* saved, bool withStories) {
  if (saved == nullptr) return;
  RestoreModelCounts(saved);
  RestoreModelHandles(saved);
  if (withStories) RestoreModelStories(saved);
}
