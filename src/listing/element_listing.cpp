/*
 * Produces the element listing in the list window or in an export file, and sets up the same kind
 * of run for a caller that asks for properties without a listing. BeginListRun builds what the
 * code in between reaches through CurListRun and ListOut, and EndListRun takes it down, so a
 * successful begin needs its end. RunListing copies the settings, marks the elements in scope and
 * hands the story range to ListStories, which collects, merges and lists values. The window and
 * export commands do this in the plan window's context. An exported file takes its final name
 * after the run has ended.
 */
#include "listing/element_listing.h"

#include <cstring>

#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/number_texts.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "database/shell_services.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "dialogs/error_alerts.h"
#include "library/loaded_lib.h"
#include "listing/list_columns.h"
#include "listing/list_output.h"
#include "listing/list_run.h"
#include "listing/list_settings.h"
#include "listing/list_state.h"
#include "listing/list_val_arrays.h"
#include "listing/story_listing.h"
#include "listing/story_values.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "windows/crit_text.h"
#include "windows/doc_titles.h"
#include "windows/text_win_doc.h"
#include "windows/view_contexts.h"
#include "windows/window_activate.h"
#include "windows/window_create.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kRunPlanWinKind = 20;
constexpr int16_t kRunListWinKind = 37;
constexpr int16_t kRunExportFileKind = 35;
constexpr int16_t kRunHeadingList = 511;
constexpr int16_t kRunPropPartNames = 542;
constexpr int16_t kRunFileErrors = 709;
constexpr int16_t kRunScratchErrItem = 2;
constexpr int16_t kRunCloseErrItem = 7;
constexpr int16_t kRunCreateErrItem = 10;
constexpr int16_t kRunNoListingNote = 706;
constexpr tb::OSType kRunScratchType = tb::FourCC("?!?!");

// Listing settings items.
constexpr int16_t kRunNoGroupingItem = 8;
constexpr int16_t kRunFirstKindItem = 12;
constexpr int16_t kRunLastKindItem = 19;
constexpr int16_t kRunAllStoriesItem = 54;

// A handle to an array of handles, owned here; nil while no cache exists. Entries that are filled
// in belong to the cache and are disposed of with it.
tb::Handle gRunLibPropCache = nullptr;

// Runs fn with the context of window, and gives the context back to the window that had it.
template <typename Fn>
void WithListContext(tb::WindowPtr window, Fn fn) {
  // The lambda captures nothing, so it converts to the plain function pointer wanted here. fn
  // travels as the context pointer and stays valid because RunInListContext calls it before
  // returning.
  RunInListContext(window, [](void* ctx) { (*static_cast<Fn*>(ctx))(); }, &fn);
}

// The settings a run works with are its own copy (an export or a selection listing switches items on
// in it); the user's settings stay as they are.
bool RunListFlag(int16_t item) {
  // Without a current run the user's own settings answer, so the question can also be asked
  // outside a run.
  const ListRun* run = CurListRun();
  return GetListFlag(run != nullptr ? run->sets : ListSets(), item);
}

// Looks at items 12 to 19 inclusive and stops at the first that is on. ListStories collects
// nothing when none is.
bool RunAnyKindSwitch() {
  for (int16_t n = kRunFirstKindItem; n <= kRunLastKindItem; ++n) {
    if (RunListFlag(n)) return true;
  }
  return false;
}

// Whether the run's scope marked an element of a listed kind.
bool RunAnyListMark() {
  static constexpr ElemTypeCode kKinds[] = {kWallType,  kColuType,    kDoorType,    kWindType, kSymbType,
                                            kLightType, kCeilType,    kNewRoofType, kOldRoofType, kHatchType};
  for (ElemTypeCode type : kKinds) {
    if (AnySelFlag(GetSelFlagsOfType(type, nullptr), GetElemCount(type, nullptr, false))) return true;
  }
  return false;
}

// A user break is not counted here; it has its own flag, which ListStories tests separately.
bool RunListOutputFailed() { return ListOut().stopped != 0 || ListOut().writeErr != 0; }

// A zero scratchRef means no open file, so a null run or a second call does nothing. The file is
// closed before it is deleted.
void RunCloseScratchFile(ListRun* run) {
  if (run == nullptr || run->scratchRef == 0) return;
  tb::FSClose(run->scratchRef);
  run->scratchRef = 0;
  tb::HDelete(run->scratchVol, run->scratchDir, run->scratchName);
}

// Makes the run's scratch file, replacing one of that name; the error (0: made and open).
int16_t RunMakeScratchFile(ListRun* run) {
  const TempFolderRec& folder = TempFolder();
  run->scratchVol = folder.vRefNum;
  run->scratchDir = folder.dirID;
  // The file calls take a length-prefixed name: "ListProp.TMP" has 12 characters, so byte 0 holds
  // 12 and the text starts at byte 1, without a closing zero.
  const size_t n = std::strlen(kListScratchName);
  run->scratchName[0] = static_cast<unsigned char>(n);
  std::memcpy(run->scratchName + 1, kListScratchName, n);
  run->scratchEnd = 0;
  // A file left behind under this name would make HCreate fail. The result is ignored because
  // normally there is nothing to delete.
  tb::HDelete(run->scratchVol, run->scratchDir, run->scratchName);
  int16_t err = tb::HCreate(run->scratchVol, run->scratchDir, run->scratchName, kRunScratchType, kRunScratchType);
  if (err == 0) err = tb::HOpenDF(run->scratchVol, run->scratchDir, run->scratchName, tb::fsRdWrPerm, &run->scratchRef);
  // The create may have worked and only the open failed, so the file is deleted here. With the
  // reference at 0, RunCloseScratchFile will not try to close it.
  if (err != 0) {
    run->scratchRef = 0;
    tb::HDelete(run->scratchVol, run->scratchDir, run->scratchName);
  }
  return err;
}

// The preparation a list window, an export and the property run share.
void RunPrepareListRun(ListRun* run) {
  // Zero length decimals become 3 in the working units themselves, not in a copy. RunListing reads
  // the units before this happens and sets them back at its end.
  UnitPrefs units = GetWorkingUnits();
  if (units.lengthDecimals == 0) {
    units.lengthDecimals = 3;
    SetWorkingUnits(units);
  }
  run->storiesSummed = 0;
  NewListValArrays();
  GetListUnitTexts(run->unitVolume, run->unitArea, run->unitLength, run->unitAngle, nullptr, nullptr);
  for (uint8_t& pending : run->keyFilePending) pending = 1;
  // The property library part of a kind is looked for only when no key file is chosen for it.
  struct PropPart {
    int16_t critTool;  // the kind's key file
    int16_t nameItem;  // the part's name in the list of names
    int16_t partKind;
  };
  // The row order fixes the index of propPartPresent, which ListStories reads as walls 0, columns
  // 1, slabs 2, roofs 3, fills 4. ListKindSlot is described with another order (fills 1, columns
  // 4), so the two indexes must not be mixed.
  static constexpr PropPart kParts[kListKeyFiles] = {{3, 6, 8}, {4, 10, 9}, {9, 7, 10}, {10, 8, 11}, {20, 9, 12}};
  for (int32_t k = 0; k < kListKeyFiles; ++k) {
    run->propPartPresent[k] = 0;
    int16_t volume = 0;
    unsigned char fileName[64] = {};
    GetCritFileEntry(CritFileSlot(kParts[k].critTool), &volume, nullptr, fileName);
    // A file counts as chosen only with a name and a volume other than 32767; otherwise the search
    // for the library part goes on.
    if (fileName[0] != 0 && volume != 32767) continue;
    char name[256];
    if (!GetIndStr(name, kRunPropPartNames, kParts[k].nameItem) || name[0] == '\0') continue;
    if (FindLibPartByName(name, kParts[k].partKind, false) != 0) run->propPartPresent[k] = 1;
  }
  run->coluCore = 1;
}

void RunShowNoListingNote() { NoteAlertStr(kRunNoListingNote, 0, true); }

}  // namespace

// Makes one entry more than there are loaded parts, all nil. With 8-byte handles, 99 parts give
// 100 entries and 800 bytes. The product is formed in 64 bits so that the limit test sees a size
// too large for 32 bits.
bool NewLibPropCache() {
  DisposeLibPropCache();
  const int64_t bytes = (int64_t{CountLoadedLibParts()} + 1) * static_cast<int64_t>(sizeof(tb::Handle));
  if (bytes > INT32_MAX) return false;
  gRunLibPropCache = tb::NewHandleClear(static_cast<tb::Size>(bytes));
  return gRunLibPropCache != nullptr;
}

// The number of entries comes from the handle's own size, not from the library, so it stays right
// even if the count of loaded parts has changed since.
void DisposeLibPropCache() {
  if (gRunLibPropCache == nullptr) return;
  const int32_t n = tb::GetHandleSize(gRunLibPropCache) / static_cast<int32_t>(sizeof(tb::Handle));
  auto* entries = reinterpret_cast<tb::Handle*>(*gRunLibPropCache);
  for (int32_t i = 0; i < n; ++i) {
    if (entries[i] != nullptr) tb::DisposeHandle(entries[i]);
  }
  tb::DisposeHandle(gRunLibPropCache);
  gRunLibPropCache = nullptr;
}

tb::Handle LibPropCache() { return gRunLibPropCache; }

// The output channel is opened last, once the record, the cache and any scratch file are there, so
// the failure path has no channel to close. On true the caller owes an EndListRun.
bool BeginListRun(tb::WindowPtr window, int16_t fileRef, bool makeScratch) {
  auto* run = reinterpret_cast<ListRun*>(tb::NewPtrClear(static_cast<tb::Size>(sizeof(ListRun))));
  const bool cache = NewLibPropCache();
  bool scratchFailed = false;
  if (run != nullptr && makeScratch) {
    const int16_t err = RunMakeScratchFile(run);
    if (err != 0) {
      ErrorAlert(kRunFileErrors, kRunScratchErrItem, err);
      scratchFailed = true;
    }
  }
  if (run != nullptr && cache && !scratchFailed && OpenListOutput(window, fileRef)) {
    if (fileRef != 0) {
      ListOut().toFile = 1;
      ListOut().fileOpen = 1;
    }
    // The settings are in the record before it becomes current, so RunListFlag does not read a
    // zeroed copy.
    run->sets = ListSets();
    SetCurListRun(run);
    return true;
  }
  // Must come before the record is freed, since the record holds the file's reference, folder and
  // name. A null run is accepted.
  RunCloseScratchFile(run);
  if (run != nullptr) tb::DisposePtr(reinterpret_cast<tb::Ptr>(run));
  DisposeLibPropCache();
  // A scratch file that could not be made was said already.
  if (!scratchFailed) RunShowNoListingNote();
  return false;
}

// The arrays and the scratch file go while the record is still current; then the current run is
// cleared before its memory is freed. The cache and the output channel are released even when
// there is no current run.
void EndListRun() {
  ListRun* run = CurListRun();
  if (run != nullptr) {
    // Whatever the run still holds of its arrays goes with it.
    DisposeListValArrays();
    RunCloseScratchFile(run);
    SetCurListRun(nullptr);
    tb::DisposePtr(reinterpret_cast<tb::Ptr>(run));
  }
  DisposeLibPropCache();
  CloseListOutput();
}

// One buffer serves all the pieces, which works because each is appended before the next is
// fetched. A missing string or a null file name adds nothing.
void WriteListHeading(const char* fileName) {
  char text[kListTextSize];
  auto put = [](const char* s) { AppendListWin(s, static_cast<int32_t>(std::strlen(s))); };
  auto item = [&](int16_t n) {
    if (!GetIndStr(text, kRunHeadingList, n)) text[0] = '\0';
    put(text);
  };
  item(1);
  item(2);
  put(fileName != nullptr ? fileName : "");
  item(1);
  item(3);
}

void StartListWindowRun(tb::WindowPtr window) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  RunPrepareListRun(run);
  if (window != nullptr) {
    char fileName[64] = "", title[64] = "";
    if (tb::WindowPtr plan = FindWin(kRunPlanWinKind)) GetWinFileName(plan, fileName, title);
    std::strcat(fileName, " ");
    WriteListHeading(fileName);
    ShowListWinText();
  }
  // After a failed heading the columns are not loaded; ListStories makes the same test and goes no
  // further.
  if (!RunListOutputFailed()) LoadListColumns();
}

// With item 54 off, stories 0 to 2 are collected and listed one at a time. With it on, the loop
// only collects, and a single ListStoryElems call with kAllStoriesKey follows.
void ListStories(int16_t firstStory, int16_t lastStory, tb::WindowPtr window) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  StartListWindowRun(window);
  if (RunListOutputFailed() || !RunAnyListMark()) {
    if (window != nullptr) ShowListWinText();
    return;
  }
  if (RunAnyKindSwitch()) {
    const bool together = RunListFlag(kRunAllStoriesItem);
    for (int16_t story = firstStory; story <= lastStory && ListOut().breakFlag == 0; ++story) {
      // A stopped output skips the remaining stories' work, while a break ends the loop.
      if (ListOut().stopped != 0) continue;
      uint8_t broke = ListOut().breakFlag;
      const bool found = CollectStoryValues(story, &broke);
      // The collector reports a break through the local copy; it is carried back to the channel so
      // that the loop ends and an export is discarded.
      if (broke != 0) ListOut().breakFlag = 1;
      // When stories are listed together, this leaves before EmptyListValArrays, keeping the
      // collected values for the call after the loop.
      if (!found || together) continue;
      if (broke == 0) {
        // Merging has to precede the listing, because the listers walk the value records as they
        // find them. A kind is merged only if its property part was found, and item 8 turns all
        // merging off.
        if (!RunListFlag(kRunNoGroupingItem)) {
          if (run->propPartPresent[0] != 0) MergeWallVals();
          if (run->propPartPresent[1] != 0) MergeColuVals();
          if (run->propPartPresent[2] != 0) MergeSlabVals(story);
          if (run->propPartPresent[3] != 0) {
            MergeNewRoofVals();
            MergeOldRoofVals();
          }
          if (run->propPartPresent[4] != 0) MergeFillVals();
        }
        ListStoryElems(story);
      }
      // Reached after a break too, so one story's values do not run into the next.
      EmptyListValArrays();
    }
    if (together && ListOut().breakFlag == 0) ListStoryElems(kAllStoriesKey);
    // The summary needs more than one summed story: with storiesSummed at 1 nothing is added. It
    // is for the window, not for a file.
    if (run->storiesSummed > 1 && window != nullptr && ListOut().toFile == 0) WriteCompSummary(kRunSumKey, true);
  }
  if (window != nullptr) ShowListWinText();
}

// Needs a run begun by BeginListRun. The units and the cursor are restored on both paths, also
// when the marks could not be made.
void RunListing(bool toFile, int16_t scope, tb::WindowPtr window) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  const UnitPrefs units = GetWorkingUnits();
  PushCursor(kWatchCursorKind);
  run->toFile = toFile ? 1 : 0;
  // Copied afresh before SetAllListItems or SetAllListKinds widens the selection, so those calls
  // start from the user's present settings.
  run->sets = ListSets();
  if (toFile) SetAllListItems();
  if (NewListMarks(0) != 0) {
    tb::SysBeep(1);
  } else {
    if (scope == kSourceSelection) SetAllListKinds();
    int16_t first = 0, last = 0;
    MarkListElems(kRunListWinKind, scope, &first, &last);
    ListStories(first, last, window);
    DisposeListValArrays();
    DisposeListMarks(0);
  }
  SetWorkingUnits(units);
  if (!toFile && window != nullptr && ListOut().toFile == 0) UpdTextWinScrollBars(window, false);
  PopCursor();
}

// An existing list window is emptied and reused. The window is brought forward first; the listing
// then runs in the plan's context, where the elements are.
void RunListWindow() {
  tb::WindowPtr plan = FindWin(kRunPlanWinKind);
  if (plan == nullptr) return;
  tb::WindowPtr list = FindWin(kRunListWinKind);
  if (list != nullptr) {
    if (TextDocHandle doc = GetTextDoc(list)) ClearTextDoc(doc);
  } else {
    char fileName[64] = "", title[64] = "";
    GetWinFileName(plan, fileName, title);
    list = OpenWinOfKind(fileName, fileName, kRunListWinKind, plan);
    if (list == nullptr) return;
  }
  // Takes the highlight off the menu title before the listing starts, which may take long.
  tb::HiliteMenu(0);
  ActivateWin(list, true);
  WithListContext(plan, [list] {
    if (!BeginListRun(list, 0, true)) return;
    const int16_t scope = StoreListSource(kRunListWinKind, false);
    RunListing(false, scope, list);
    EndListRun();
  });
}

void ShowListWindow() {
  tb::WindowPtr plan = FindWin(kRunPlanWinKind);
  if (plan == nullptr) return;
  tb::WindowPtr list = FindWin(kRunListWinKind);
  // Whether the list is out of date is asked in the plan's context; the starting value true leads
  // to a new listing.
  bool outdated = true;
  WithListContext(plan, [&outdated] { outdated = IsListOutdated(kRunListWinKind); });
  if (list == nullptr || outdated) {
    RunListWindow();
    return;
  }
  ActivateWin(list, true);
}

// If window already has the context, fn runs without any storing or loading. Otherwise the
// previous context is stored before the switch, and window's own is stored after fn to keep its
// changes. With no previous window, window's context stays loaded.
void RunInListContext(tb::WindowPtr window, void (*fn)(void*), void* ctx) {
  tb::WindowPtr prev = DbWinRef();
  if (prev == window) {
    fn(ctx);
    return;
  }
  if (prev != nullptr) StoreWinContext(prev);
  LoadWinContext(window, true);
  fn(ctx);
  StoreWinContext(window);
  if (prev != nullptr) LoadWinContext(prev, true);
}

// On true the caller owns the open file and must pass it to FinishListExportFile or
// DropListExportFile. A 31-character name just fits the 32-byte buffer with its closing zero.
bool OpenListExportFile(const unsigned char* name, int16_t vRefNum, int32_t dirID, ListExportFile* file) {
  *file = ListExportFile{};
  if (name == nullptr || name[0] == 0 || name[0] > 31) return false;
  char cname[32];
  std::memcpy(cname, name + 1, name[0]);
  cname[name[0]] = '\0';
  int16_t dirRef = 0;
  int16_t err = NewDirRef(vRefNum, dirID, &dirRef);
  int16_t ref = 0;
  if (err == 0) {
    // The listing goes into a file of its own, which takes the place of the old one only when whole.
    err = CreateSaveFileRef(dirRef, cname, &ref);
    FreeDirRef(dirRef);
  }
  if (err == 0) {
    err = OpenFileRef(ref, tb::fsWrPerm);
    if (err != 0) DeleteFileRef(&ref);
  }
  if (err != 0) {
    ErrorAlert(kRunFileErrors, kRunCreateErrItem, err);
    return false;
  }
  int16_t refNum = 0;
  if (GetFileRefRefNum(ref, &refNum) != 0 || refNum == 0) {
    CloseFileRef(ref);
    DeleteFileRef(&ref);
    return false;
  }
  file->ref = ref;
  file->refNum = refNum;
  return true;
}

void DropListExportFile(ListExportFile* file) {
  if (file->ref == 0) return;
  CloseFileRef(file->ref);
  DeleteFileRef(&file->ref);
  *file = ListExportFile{};
}

bool FinishListExportFile(ListExportFile* file, int16_t writeErr, bool broken) {
  // The first error wins: a write error is kept over a close error, and the rename is tried only
  // when neither occurred and there was no break.
  int16_t err = writeErr;
  const int16_t closeErr = CloseFileRef(file->ref);
  if (err == 0) err = closeErr;
  if (err == 0 && !broken) {
    int32_t creator = 0, type = 0;
    GetFileKindInfo(kRunExportFileKind, nullptr, nullptr, &creator, &type, nullptr);
    err = FinishSaveFileRef(file->ref, creator, type);
    if (err == 0) {
      FreeFileRef(&file->ref);
      *file = ListExportFile{};
      return true;
    }
  }
  // The partial file goes; a file of that name from before was never touched.
  DeleteFileRef(&file->ref);
  *file = ListExportFile{};
  // A write error or a plain break deletes the file without an alert here: with both errors 0 and
  // broken true, err is still 0.
  if (err != 0 && writeErr == 0) ErrorAlert(kRunFileErrors, kRunCloseErrItem, err);
  return false;
}

bool ExportListingText(const unsigned char* name, int16_t vRefNum, int32_t dirID) {
  tb::WindowPtr plan = FindWin(kRunPlanWinKind);
  ListExportFile file;
  if (plan == nullptr || !OpenListExportFile(name, vRefNum, dirID, &file)) return false;
  // The file is opened before the run because the run's output needs its reference number; if the
  // run cannot start, the new file is dropped.
  if (!BeginListRun(nullptr, file.refNum, true)) {
    DropListExportFile(&file);
    return false;
  }
  WithListContext(plan, [] { RunListing(true, StoreListSource(kRunListWinKind, true), nullptr); });
  // The result flags are read before EndListRun closes the output, and the file is finished only
  // after that.
  const int16_t writeErr = ListOut().writeErr;
  const bool broken = ListOut().breakFlag != 0 || ListOut().stopped != 0;
  EndListRun();
  return FinishListExportFile(&file, writeErr, broken);
}

// Prepares a run without marks or a story loop. After true, EndPropRun must follow.
bool BeginPropRun() {
  if (!BeginListRun(nullptr, 0, false)) return false;
  ListRun* run = CurListRun();
  RunPrepareListRun(run);
  // The property run writes no listing: its lines go nowhere.
  ListOut().noWrite = 1;
  LoadListColumns();
  run->sets = ListSets();
  return true;
}

void EndPropRun() {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  DisposeListValArrays();
  EndListRun();
}
