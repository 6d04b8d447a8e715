#include "planfile/plan_merge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "database/compaction.h"
#include "database/element_tables.h"
#include "database/model_images.h"
#include "database/record_heap.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "dialogs/merge_dialogs.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/redraw_seams.h"
#include "plandraw/window_redraw.h"
#include "planfile/archive_lib_hooks.h"
#include "planfile/attr_merge.h"
#include "planfile/merge_read.h"
#include "planfile/model_append.h"
#include "planfile/paste_placement.h"
#include "planfile/plan_sections.h"
#include "planfile/project_receive.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/scrap.h"
#include "shell/editor_hooks.h"
#include "shell/main_loop.h"
#include "shell/menu_state.h"
#include "shell/story_menu_items.h"
#include "walls/wall2_links.h"
#include "windows/cut_plane_windows.h"
#include "windows/extent_services.h"
#include "windows/zoom_history.h"
#include "walls/wall_node_join.h"
#include "M/store/view3d_access.h"

namespace {

constexpr int16_t kMergeZoomStr = 1022;
constexpr int16_t kClosedStoriesAlert = 1502;

int32_t gSavedCounts[kElemCountWords] = {};
bool gPlacing = false;
PlaceMergedProc gPlaceProc = nullptr;

constexpr tb::OSType Tag4(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

// The merge mode of the window whose database is in use: 0 floor plan, 3 drafting (21), 2 section
// (22); -1 no merge.
int16_t MergeModeOfKind(int16_t kind) {
  switch (kind) {
    case 20: return 0;
    case 21: return 3;
    case 22: return 2;
    default: return -1;
  }
}

// The second plan's story fields, taken out of StoryInfo while the plan's come back.
struct SecondStories {
  int16_t first = 0, last = 0, current = 0;
  tb::Handle entries = nullptr;
};

// Drops what was read and puts the plan back with its stories.
void MergeFailCleanup(ModelBuf* A, int32_t image) {
  DisposeElemTables();
  KillHandle(&CurStoryInfo().entries);
  RestoreModel(A, true);
  ClearFreeSlotHints();
  MemoHeapChanged();
  FreeModelImage(image);
}

// Frees every record of a table of the database in use (state 0; its heap blocks are freed by
// the compaction that follows).
void ClearTable(ElemTypeCode type) {
  tb::Handle h = nullptr;
  int32_t count = 0, recSize = 0;
  if (!GetElemTableView(type, &h, &count, &recSize) || h == nullptr || *h == nullptr) return;
  const int64_t n = std::min<int64_t>(count, GetHdlSize(h) / recSize);
  for (int64_t i = 0; i < n; ++i) (*h)[i * recSize] = 0;
}

void SetField32(char* r, int off, int32_t v) { std::memcpy(r + off, &v, 4); }

// Compacts the second model; the compaction clears the undo log in use, which is the plan's: the
// log is set aside meanwhile.
void CompactSecondModel(bool sectionDb) {
  const UndoLogRec log = CurUndoLog();
  CurUndoLog() = UndoLogRec{};
  CurUndoLog().stepLimit = log.stepLimit;
  CompactPlanDb(sectionDb);
  DisposeUndoLog();
  CurUndoLog() = log;
}

// A drafting window takes only drafting elements; layers above 16 become layer 1.
void KeepDraftingOnly() {
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    switch (t) {
      case kWordType: case kLineType: case kArcType: case kCircType: case kSplineType: case kHatchType:
      case kHotType: case kPictObjType: break;
      default: ClearTable(t); break;
    }
  }
  for (ElemTypeCode t : {kWordType, kLineType, kArcType, kCircType, kSplineType, kHatchType, kHotType,
                         kPictObjType}) {
    tb::Handle h = nullptr;
    int32_t count = 0, recSize = 0;
    if (!GetElemTableView(t, &h, &count, &recSize) || h == nullptr || *h == nullptr) continue;
    const int64_t n = std::min<int64_t>(count, GetHdlSize(h) / recSize);
    for (int64_t i = 0; i < n; ++i) {
      char* r = *h + i * recSize;
      ElemHead head;
      std::memcpy(&head, r, sizeof head);
      if (head.layer > 16) head.layer = 1;
      head.group = 0;
      head.topGroup = 0;
      std::memcpy(r, &head, sizeof head);
      if (t == kLineType) SetField32(r, 96, 0);
      if (t == kArcType) SetField32(r, 184, 0);
      if (t == kSplineType) SetField32(r, 100, 0);
      if (t == kHatchType) {
        SetField32(r, 160, 0);
        SetField32(r, 164, 0);
        SetField32(r, 172, 0);
      }
    }
  }
  CompactSecondModel(false);
}

// A section window keeps objects, virtual symbols, the dimensions that are not tied to the plan's
// levels and openings, texts, drafting elements and groups.
void KeepSectionElems() {
  for (ElemTypeCode t : {kNodeType, kWallType, kWall2Type, kColuType, kGableType, kWindType, kDoorType, kLightType,
                         kCeilType, kOldRoofType, kNewRoofType, kRoomType, kLevDimType, kWinDimType, kCutPlaneType,
                         kCameraType, kCamSetType}) {
    ClearTable(t);
  }
  tb::Handle h = nullptr;
  int32_t count = 0, recSize = 0;
  if (GetElemTableView(kNoteType, &h, &count, &recSize) && h != nullptr && *h != nullptr) {
    for (int64_t i = 0; i < std::min<int64_t>(count, GetHdlSize(h) / recSize); ++i) {
      char* r = *h + i * recSize;
      if (r[147] == 1 || r[147] == 4) r[0] = 0;
    }
  }
  if (GetElemTableView(kLabelType, &h, &count, &recSize) && h != nullptr && *h != nullptr) {
    for (int64_t i = 0; i < std::min<int64_t>(count, GetHdlSize(h) / recSize); ++i) {
      char* r = *h + i * recSize;
      const uint8_t owner = static_cast<uint8_t>(r[147]);
      if (owner != 9 && owner != 13 && owner != 18) r[0] = 0;
    }
  }
  CompactSecondModel(true);
}

// Extends the plan's story list for a second plan whose stories reach beyond it, once its current
// story lies on the plan's current story. New stories keep their distance to the aligned story and
// lie at least 0.1 from their neighbour. False when the list cannot grow (nothing changed).
bool MergeFloorHdls(const SecondStories& B) {
  StoryInfo& info = CurStoryInfo();
  if (!IsStoryListSound(info)) return true;
  const int16_t cur = info.current;
  const int needBelow = info.first - (B.first - B.current + cur);
  const int needAbove = (B.last - B.current + cur) - info.last;
  if (needBelow <= 0 && needAbove <= 0) return true;
  const int newFirst = info.first - std::max(needBelow, 0);
  const int newLast = info.last + std::max(needAbove, 0);
  if (newFirst < -999 || newLast > 999) return false;
  auto secondLevel = [&](int s) {
    const int src = s - cur + B.current;
    const int64_t off = int64_t{src - B.first} * kStoryEntrySize;
    double level = 0;
    if (B.entries != nullptr && off >= 0 && off + 8 <= GetHdlSize(B.entries)) std::memcpy(&level, *B.entries + off, 8);
    return level;
  };
  auto secondName = [&](int s, char* name) {
    const int src = s - cur + B.current;
    const int64_t off = int64_t{src - B.first} * kStoryEntrySize;
    std::memset(name, 0, 26);
    if (B.entries != nullptr && off >= 0 && off + kStoryEntrySize <= GetHdlSize(B.entries)) {
      std::memcpy(name, *B.entries + off + 8, 25);
    }
  };
  StoryEntry curEntry{};
  GetStoryEntry(info, cur, &curEntry);
  const double base = secondLevel(cur);
  const int32_t oldSize = GetHdlSize(info.entries);
  const int32_t newSize = (newLast - newFirst + 2) * kStoryEntrySize;
  if (SetHandleSizeErr(info.entries, newSize) != 0) return false;
  const int shift = info.first - newFirst;
  if (shift > 0) {
    std::memmove(*info.entries + int64_t{shift} * kStoryEntrySize, *info.entries, static_cast<size_t>(oldSize));
    std::memset(*info.entries, 0, static_cast<size_t>(shift) * kStoryEntrySize);
  }
  const int oldFirst = info.first, oldLast = info.last;
  StoryEntry top{};
  GetStoryEntry(info, oldLast + 1, &top);  // before the list grows upward
  info.first = static_cast<int16_t>(newFirst);
  if (needAbove > 0) {
    // The entry above the old top moves up with the new stories.
    info.last = static_cast<int16_t>(newLast);
  }
  for (int s = oldFirst - 1; s >= newFirst; --s) {
    StoryEntry e{}, upper{};
    GetStoryEntry(info, static_cast<int16_t>(s + 1), &upper);
    e.level = secondLevel(s) - base + curEntry.level;
    if (e.level > upper.level - 0.1) e.level = upper.level - 0.1;
    secondName(s, e.name);
    e.key = ++info.lastKey;
    PutStoryEntry(info, static_cast<int16_t>(s), e);
  }
  for (int s = oldLast + 1; s <= newLast; ++s) {
    StoryEntry e{}, lower{};
    GetStoryEntry(info, static_cast<int16_t>(s - 1), &lower);
    e.level = secondLevel(s) - base + curEntry.level;
    if (e.level < lower.level + 0.1) e.level = lower.level + 0.1;
    secondName(s, e.name);
    e.key = ++info.lastKey;
    PutStoryEntry(info, static_cast<int16_t>(s), e);
  }
  if (needAbove > 0) {
    StoryEntry last{};
    GetStoryEntry(info, static_cast<int16_t>(newLast), &last);
    StoryEntry above{};
    above.level = last.level + std::max(secondLevel(newLast + 1) - secondLevel(newLast), 0.1);
    above.key = kNoStory;
    PutStoryEntry(info, static_cast<int16_t>(newLast + 1), above);
  } else if (needBelow > 0) {
    PutStoryEntry(info, static_cast<int16_t>(info.last + 1), top);
  }
  return true;
}

// Whether the story of the plan parked in A that the second plan's story s lands on (its current
// story lying on the plan's current story) is reserved by another member.
bool LandsOnClosedStory(const ModelBuf& A, int16_t s, int16_t secondCurrent) {
  const int target = s - secondCurrent + A.current;
  if (target < A.bottom || target > A.top || A.stories == nullptr) return false;
  const int64_t off = int64_t{target - A.bottom} * kStoryEntrySize;
  if (off + kStoryEntrySize > GetHdlSize(A.stories)) return false;
  StoryEntry e{};
  std::memcpy(&e, *A.stories + off, sizeof e);
  return e.locked != 0;
}

// A story of the second plan (the database in use) with elements lands on a reserved story.
bool MergeHitsClosedStories(const ModelBuf& A, int16_t first, int16_t last, int16_t secondCurrent) {
  for (int s = first; s <= last; ++s) {
    if (LandsOnClosedStory(A, static_cast<int16_t>(s), secondCurrent) && !StoryIsEmpty(static_cast<int16_t>(s))) {
      return true;
    }
  }
  return false;
}

// Frees the second plan's elements on the stories that land on reserved ones.
void ClearClosedStories(const ModelBuf& A, int16_t first, int16_t last, int16_t secondCurrent) {
  for (int s = first; s <= last; ++s) {
    if (LandsOnClosedStory(A, static_cast<int16_t>(s), secondCurrent)) DeleteStoryElems(static_cast<int16_t>(s));
  }
}

// The story fields of A as a StoryInfo (the entries stay A's).
StoryInfo StoriesOf(const ModelBuf& A) {
  StoryInfo info{};
  info.first = A.bottom;
  info.last = A.top;
  info.current = A.current;
  info.entries = A.stories;
  return info;
}

bool AnythingAdded() {
  for (int w = 0; w < kElemTableNum; ++w) {
    if (ElemCounts()[w] > gSavedCounts[w]) return true;
  }
  return false;
}

// The types whose new elements the placement takes as the selection; windows and doors follow their
// walls, and the parts of other elements (nodes, gables, dimension points and texts) their owners.
bool SelectedWhenMerged(ElemTypeCode type) {
  switch (type) {
    case kWallType: case kWall2Type: case kColuType: case kSymbType: case kLightType: case kVirtSyType:
    case kCeilType: case kOldRoofType: case kNewRoofType: case kLabelType: case kCutPlaneType: case kCameraType:
    case kRoomType: case kDimType: case kLevDimType: case kElDimType: case kAngDimType: case kRadDimType:
    case kWordType: case kHatchType: case kLineType: case kArcType: case kCircType: case kSplineType:
    case kHotType: case kPictObjType: case kGroupType:
      return true;
    default:
      return false;
  }
}

// The text of a 'STR ' resource ("" when it is missing).
std::string StrResText(int16_t id) {
  tb::StringHandle s = tb::GetString(id);
  if (s == nullptr || *s == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(*s + 1), (*s)[0]);
}

}  // namespace

bool EqualStoryLists(const ModelBuf& A) {
  const StoryInfo plan = StoriesOf(A);
  const StoryInfo& second = CurStoryInfo();
  if (plan.first != second.first || plan.last != second.last) return false;
  for (int s = plan.first; s <= plan.last; ++s) {
    StoryEntry a{}, b{};
    if (!GetStoryEntry(plan, static_cast<int16_t>(s), &a) || !GetStoryEntry(second, static_cast<int16_t>(s), &b)) {
      return false;
    }
    a.name[sizeof a.name - 1] = 0;
    b.name[sizeof b.name - 1] = 0;
    if (std::fabs(a.level - b.level) > 0.0001 || std::strcmp(a.name, b.name) != 0) return false;
  }
  return true;
}

const int32_t* MergeSavedCounts() { return gSavedCounts; }
bool MergePlacing() { return gPlacing; }
void SetPlaceMergedProc(PlaceMergedProc proc) { gPlaceProc = proc; }

Box GetMergedBox(bool withCameras) {
  Box box{1e6, 1e6, -1e6, -1e6};
  static const ElemTypeCode kTypes[] = {
      kWallType,  kWall2Type,  kColuType, kSymbType, kLightType, kVirtSyType, kCeilType,   kOldRoofType,
      kNewRoofType, kCutPlaneType, kLabelType, kCameraType, kRoomType, kLevDimType, kRadDimType, kAngDimType,
      kElDimType, kDimType,    kNoteType, kWordType, kHatchType, kLineType,   kArcType,    kCircType,
      kSplineType, kHotType,   kPictObjType};
  for (ElemTypeCode type : kTypes) {
    if (type == kCameraType && !withCameras) continue;
    const ElemTableInfo* t = GetElemTableInfo(type);
    if (t == nullptr) continue;
    for (int32_t i = gSavedCounts[t->countWord] + 1; i <= ElemCounts()[t->countWord]; ++i) {
      AddElemExtent(type, i, &box, false);
    }
  }
  if (box.xMax < box.xMin || box.yMax < box.yMin) {
    // Nothing with an extent: the centre of the view.
    const int16_t n = ZoomHistoryLength();
    const Box view = n > 0 ? ZoomHistoryEntry(static_cast<int16_t>(n - 1)) : Box{};
    const double cx = (view.xMin + view.xMax) / 2, cy = (view.yMin + view.yMax) / 2;
    box = Box{cx, cy, cx, cy};
  }
  return box;
}

bool AskZoomForMerged(const Box& box) {
  const int16_t n = ZoomHistoryLength();
  if (n <= 0) return false;
  const Box view = ZoomHistoryEntry(static_cast<int16_t>(n - 1));
  const bool inside = box.xMin > view.xMin && box.xMax < view.xMax && box.yMin > view.yMin && box.yMax < view.yMax;
  if (inside || !AskCaution(StrResText(kMergeZoomStr).c_str())) return false;
  Box extent{};
  GetDrawingExtent(false, &extent);
  PushZoomRect(extent);
  UpdPlanWindow();
  return true;
}

void SelectMergedElems() {
  DisposeSelFlags();
  if (NewSelFlags() != 0) return;
  bool anyLabel = false;
  for (int slot = 0; slot < kSelFlagNum; ++slot) {
    const ElemTypeCode type = SelFlagSlotType(slot);
    tb::Handle flags = CurSelFlags().flags[slot];
    if (type == 0 || flags == nullptr || GetElemTableInfo(type) == nullptr) continue;
    const int32_t saved = gSavedCounts[GetElemTableInfo(type)->countWord];
    const int32_t count = ElemCounts()[GetElemTableInfo(type)->countWord];
    const int32_t room = GetHdlSize(flags) - 1;
    const bool take = SelectedWhenMerged(type);
    for (int32_t i = 1; i <= std::min(count, room); ++i) {
      (*flags)[i] = take && i > saved && GetElemRec(type, i)->state > 0;
      anyLabel = anyLabel || (type == kLabelType && (*flags)[i] != 0);
    }
  }
  SelOpeningsOfSelWalls(ElemCounts()[kWallSlot]);
  // A label of a selected element moves with it: it is no element of the selection itself.
  if (anyLabel) DeselDependentLabels();
}

void MergePlan(const unsigned char* name, int16_t dirRef) {
  const int16_t mode = MergeModeOfKind(DbWinKind());
  if (mode < 0) return;
  const bool fromClipboard = name == nullptr || name[0] == 0;
  // A break the user gave an earlier operation (a click that stopped a redraw) is not this merge's:
  // the read polls for a new one.
  ClearUserBreak();
  StartBreakTimer();
  TrimUndoLog();
  SetErrorFlag(false);
  ClearAttrMaps();
  SetLayersChangedFlag(false);
  // The undo of the merge puts this image back: the plan, its stories and attributes exactly.
  const int32_t image = TakeModelImage();
  if (image == 0) {
    tb::SysBeep(1);
    return;
  }
  ModelBuf A{};
  StoreModel(&A, true, true);
  if (MemFullFlag() != 0) {
    FreeModelImage(image);
    return;
  }
  if (mode == 3) UseMainLayerSet();
  int16_t saved[kAttrKindCount + 1];
  if (PrepMergeAttrs(fromClipboard, saved, kMergeAttrMask) != 0) {
    MergeFailCleanup(&A, image);
    return;
  }
  int16_t headerWord = 0;
  uint8_t readAttrs = 0;
  if (ReadHouse2(name, dirRef, false, &headerWord, &readAttrs) != kHouse2Read) {
    AbandonMergeAttrs(kAttrMergeNoSource, saved);
    MergeFailCleanup(&A, image);
    return;
  }
  SetAttrMergeContext(mode, headerWord);
  int32_t layerScrap = 0;
  bool keep = fromClipboard && (mode == 3 || tb::GetScrap(nullptr, Tag4("LAYE"), &layerScrap) < 0);
  if (readAttrs != 0) keep = false;
  SetKeepAttrsFlag(keep);
  if (keep) {
    for (AttrKind k = kAttrKindCount; k >= 1; --k) {
      if (saved[k] >= 0) DropSavedAttrBlock();
      saved[k] = -1;
    }
  }
  SecondStories B;
  B.first = CurStoryInfo().first;
  B.last = CurStoryInfo().last;
  B.current = CurStoryInfo().current;
  const bool multiStory = B.last - B.first + 1 > 1;
  if (multiStory && mode == 0) {
    // A second plan with the plan's very stories is proposed story on story; the user says which of
    // its stories lies on the current one.
    if (EqualStoryLists(A)) B.current = A.current;
    if (!ChooseMergeStoryDlg(A.current, &B.current, B.first, B.last)) {
      AbandonMergeAttrs(kAttrMergeNoSource, saved);
      MergeFailCleanup(&A, image);
      return;
    }
  }
  // A member of a shared project without privilege brings no elements onto stories reserved by
  // others: those stories of the second plan are cleared when the user agrees, else nothing changes.
  const CoreHooks& core = GetCoreHooks();
  const bool member = core.shareMode != nullptr && core.shareMode() == kShareModeMember;
  if (multiStory && mode == 0 && member && !MemberIsPrivileged() &&
      MergeHitsClosedStories(A, B.first, B.last, B.current)) {
    if (DoAlertText(kClosedStoriesAlert, kNoteAlertKind, nullptr, nullptr, nullptr, true) != 1) {
      AbandonMergeAttrs(kAttrMergeNoSource, saved);
      MergeFailCleanup(&A, image);
      return;
    }
    ClearClosedStories(A, B.first, B.last, B.current);
    // The cleared records go before anything is appended: the plan's tables take only the elements
    // that come in.
    CompactSecondModel(false);
  }
  if (multiStory && mode != 0) {
    AbandonMergeAttrs(kAttrMergeNoSource, saved);
    MergeFailCleanup(&A, image);
    StopAlertInd(708, 20, nullptr, false);
    return;
  }
  if (!keep && MergeAttributes(fromClipboard, readAttrs != 0, saved, kMergeAttrMask) != 0) {
    MergeFailCleanup(&A, image);
    return;
  }
  // The plan's story fields come back; the second plan's are kept aside for the alignment.
  B.entries = CurStoryInfo().entries;
  CurStoryInfo().entries = nullptr;
  RestoreModelStories(&A);
  const int16_t cur = CurStoryInfo().current;
  if (multiStory && !MergeFloorHdls(B)) SetErrorFlag(true);
  KillHandle(&B.entries);
  if (ErrorFlag()) {
    MergeFailCleanup(&A, image);
    return;
  }
  if (mode == 3) KeepDraftingOnly();
  if (mode == 2) KeepSectionElems();
  std::memcpy(gSavedCounts, A.counts, sizeof gSavedCounts);
  const int16_t a = multiStory ? kAllStories : cur;
  const int16_t b = static_cast<int16_t>(a - (cur - B.current));
  SetMergeUndoImage(image);
  const int16_t result = AppendModel(a, b, true, &A, nullptr, true, false);
  DisposeAttrMaps();
  if (mode == 3) UseAltLayerSet();
  if (result != 0) {
    // The database is the plan again; an image the log did not take is freed.
    SetMergeUndoImage(0);
    if (result == kAppendFailed) FreeModelImage(image);
    return;
  }
  if (!AnythingAdded()) return;
  // The box of the new elements: when the view does not hold it the user may zoom out to the whole
  // drawing; the placement starts from it.
  const Box merged = GetMergedBox(fromClipboard && !multiStory);
  AskZoomForMerged(merged);
  gPlacing = true;
  const bool wasLogging = IsUndoLogging();
  SetUndoLogging(false);
  const bool placed = gPlaceProc == nullptr || gPlaceProc(merged.xMin, merged.yMin, merged.xMax, merged.yMax);
  SetUndoLogging(wasLogging);
  gPlacing = false;
  if (!placed) {
    const UndoDbProcs& procs = GetUndoDbProcs();
    if (procs.doUndoRedo != nullptr) procs.doUndoRedo(-1, &CurUndoLog().position);
    DropUndoSteps(CurUndoLog().position, 1);
    return;
  }
  SetUndoLogging(false);
  for (int32_t i = gSavedCounts[kWallSlot] + 1; i <= ElemCounts()[kWallSlot]; ++i) JoinWallNodes(i, 1, false);
  for (int32_t i = gSavedCounts[kWall2Slot] + 1; i <= ElemCounts()[kWall2Slot]; ++i) UpdWall2Links(i, 1, 0);
  SetUndoLogging(wasLogging);
}

void DoMergePlan(const unsigned char* name, int16_t dirRef) {
  TrimStoryMenu();
  // The user places what came in by a reference point and its new place.
  int32_t before[kElemCountWords];
  std::memcpy(before, ElemCounts(), sizeof before);
  SetPlaceMergedProc(PlacePastedElems);
  // Reading the second plan leaves the 3D drawing method in force as it was.
  const int16_t method = GetView3DMethod();
  MergePlan(name, dirRef);
  SetPlaceMergedProc(nullptr);
  // The placed elements are drawn anew where they landed, which also renews what their drawing
  // caches (a failed or cancelled merge left the counts).
  const bool merged = std::memcmp(before, ElemCounts(), sizeof before) != 0;
  if (merged) RedrawWindow(6, DbWinRef());
  // The menus, the 3D view settings, the story items and the section markers follow the merged plan.
  const EditorHooks& hooks = GetEditorHooks();
  SetView3DMethod(method);
  UpdMenuMarks();
  if (hooks.init3DViewSettings != nullptr) hooks.init3DViewSettings();
  BuildStoryMenu();
  RelinkSectMarkers();
  // The merged elements' parts the library lacks were noted while they were bound; the materials and
  // room categories that came with them may name textures and stamps it lacks too.
  if (merged && GetArchiveLibHooks().checkMissingItems != nullptr) GetArchiveLibHooks().checkMissingItems(false, true);
}
