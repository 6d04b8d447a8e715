/*
 * Carries moves, copies and resizes of symbols in a section window over to the floor-plan elements
 * behind them. A move lists the selected symbols' elements while the section's database is in use,
 * switches to the plan through SectionPlanSide, filters the list, transforms openings inside their
 * walls and then the other elements, and switches back to correct the symbol selection. A resize
 * is measured from two symbols first and applied to the plan opening after the same switch. The
 * shared state is the current transform, selected flags, index maps and memory-full flag, so the
 * order of saving, switching and restoring matters. Symbol images are renewed separately, through
 * replaceable hooks.
 */
#include "edit/section_edits.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/standin_calls.h"
#include "database/opening_chain.h"
#include "database/edit_rights.h"
#include "database/elem_index_maps.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "edit/edit_dim_procs.h"
#include "edit/edit_xform.h"
#include "edit/elem_dup.h"
#include "edit/wall_ends.h"
#include "edit/xform_selection.h"
#include "geom/elem_extents.h"
#include "geom/wall_geometry.h"
#include "plandraw/selection_marks.h"
#include "platform/toolbox/misc.h"
#include "plandraw/plan_draw_services.h"
#include "database/change_notify.h"
#include "database/elem_ind_checks.h"
#include "windows/section_windows.h"
#include "windows/view_contexts.h"

namespace {

// Lengths, angles and direction products smaller than this count as zero throughout, which also
// guards the divisions below.
constexpr double kEps = 0.0001;
constexpr int32_t kEntrySize = static_cast<int32_t>(sizeof(SectListEntry));
constexpr int32_t kIdGrowth = 100;


// Limits a caller's count to what the block really holds, with 0 for a null list: a 60-byte block
// has 3 entries, so n = 5 gives 3.
int32_t Entries(tb::Handle list, int32_t n) {
  const int32_t held = list != nullptr ? GetHdlSize(list) / kEntrySize : 0;
  return n < held ? n : held;
}
// Hands out a copy, so a changed entry must be written back with PutEntry. Neither function checks
// k; callers bound it with Entries.
SectListEntry GetEntry(tb::Handle list, int32_t k) {
  SectListEntry e;
  std::memcpy(&e, *list + int64_t{k} * kEntrySize, sizeof e);
  return e;
}
void PutEntry(tb::Handle list, int32_t k, const SectListEntry& e) {
  std::memcpy(*list + int64_t{k} * kEntrySize, &e, sizeof e);
}

bool IsOpeningType(int16_t type) { return type == kWindType || type == kDoorType; }
// Any type but a window gives 1, the door kind, so callers test IsOpeningType first.
int16_t OpeningKindOf(int16_t type) { return type == kWindType ? 2 : 1; }

VirtSy ReadSy(int32_t ind) {
  VirtSy s;
  std::memcpy(&s, GetVirtSyRec(ind), sizeof s);
  return s;
}

// The edit right of a plan element found by unique id: its layer (a door's or window's, that of its
// wall), owner and shared-project fields, and its outermost group.
bool MayEditPlanElem(int16_t type, int32_t ind, const ElemHead& head) {
  int16_t layer = head.layer;
  if (IsOpeningType(type)) {
    const Wall* w = GetOpeningWallRec(ind, OpeningKindOf(type));
    // An opening whose wall can't be found has no layer to check and counts as not editable.
    if (w == nullptr) return false;
    layer = w->head.layer;
  }
  // Only the layer comes from the wall; owner and lock are still those of the opening itself.
  if (CheckEditRight(layer, head.ownerId, head.lock, type, false, false, false) != kEditRightOk) return false;
  return head.topGroup == 0 || CheckGroupEditRight(head.topGroup, 1, true, 0) == kEditRightOk;
}

// Fresh plan selected flags and index maps for one part of a plan-side edit.
class PlanFlags {
 public:
  // The maps are tried only when the flags were made, and ok() must be tested before any element
  // is selected. The destructor disposes of both sets in either case, so an early return needs no
  // cleanup of its own.
  PlanFlags() { ok_ = NewSelFlags() == 0 && NewElemIndexMaps(); }
  ~PlanFlags() {
    DisposeElemIndexMaps();
    DisposeSelFlags();
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

constexpr int16_t kClearDimMark = 2219;

// The processed marks that the dimension updates leave on the DimElem records.
void ClearDimElemMarks() {
  for (int32_t i = 1; i <= CountOf(kDimElemType); ++i) SetElemField(kDimElemType, i, kClearDimMark, nullptr);
}

}  // namespace

namespace {

// These defaults make each hook callable without a null test: no model, no image and an unusable
// result send callers down their ordinary failure path.
bool NoSectElemModel(int16_t, const int16_t*, const int32_t*) { return false; }
tb::Handle NoSectElemImage(int32_t) { return nullptr; }
int16_t NoSectModelToDrop() { return -1111; }
bool NoImageOption(const ElemHead*, ElemTypeCode, int32_t) { return false; }
int16_t NoImagePrep(tb::Handle, bool, Coord*, bool* usable) {
  if (usable != nullptr) *usable = false;
  return -1111;
}
SectImageHooks gSectImage{NoSectElemModel, NoSectElemImage, NoSectModelToDrop, NoImageOption, NoImagePrep};

}  // namespace

void SetSectImageHooks(const SectImageHooks& hooks) {
  // A null member puts the default back rather than keeping an earlier hook, so the table never
  // holds a null pointer.
  gSectImage.buildSectElemModel = hooks.buildSectElemModel != nullptr ? hooks.buildSectElemModel : NoSectElemModel;
  gSectImage.makeSectElemImage = hooks.makeSectElemImage != nullptr ? hooks.makeSectElemImage : NoSectElemImage;
  gSectImage.dropSectElemModel = hooks.dropSectElemModel != nullptr ? hooks.dropSectElemModel : NoSectModelToDrop;
  gSectImage.elemImageOption = hooks.elemImageOption != nullptr ? hooks.elemImageOption : NoImageOption;
  gSectImage.prepareSectImage = hooks.prepareSectImage != nullptr ? hooks.prepareSectImage : NoImagePrep;
}

const SectImageHooks& GetSectImageHooks() { return gSectImage; }

bool BuildSectElemModelOf(int32_t count, const SectElemRef* elems) {
  // The hook takes its count as a 16-bit number, so more than 32767 elements are refused rather
  // than cut short by the cast.
  if (count < 1 || count > 0x7FFF || elems == nullptr) return false;
  std::vector<int16_t> types(static_cast<size_t>(count));
  std::vector<int32_t> indexes(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    types[static_cast<size_t>(k)] = elems[k].type;
    indexes[static_cast<size_t>(k)] = elems[k].ind;
  }
  return gSectImage.buildSectElemModel(static_cast<int16_t>(count), types.data(), indexes.data());
}

// Needs the model left by a successful build, and must run before that model is dropped. The image
// handle belongs to this function until the memo store takes it, so each failure exit after its
// creation has to dispose of it.
bool TakeFreshSectImage(int16_t type, int32_t index, int32_t unId, int32_t* memo, Coord* pos) {
  tb::Handle image = gSectImage.makeSectElemImage(unId);
  if (image == nullptr) return false;
  const bool option = gSectImage.elemImageOption(nullptr, static_cast<ElemTypeCode>(type), index);
  // The offset is minus the old corner: a corner at (3, 2) gives (-3, -2), and negating it again
  // places the symbol at (3, 2).
  Coord offset{};
  bool usable = false;
  if (gSectImage.prepareSectImage(image, option, &offset, &usable) != 0 || !usable) {
    tb::DisposeHandle(image);
    return false;
  }
  const int32_t ind = NewSymbImMemoInd();
  // The memo block takes the handle over when it stores it.
  if (ind < 1 || !PutSymbImMemo(ind, &image)) {
    // The handle was passed by address, so a non-null value here means it was not taken over and
    // still has to be freed.
    if (image != nullptr) tb::DisposeHandle(image);
    return false;
  }
  *memo = ind;
  // The image's corner lies at the origin: the symbol stands where the corner was.
  *pos = Coord{-offset.x, -offset.y};
  return true;
}

void RefillSymbImOutline(char*, int32_t, int16_t pen) { RecordStandInCall("RefillSymbImOutline", pen); }

// The section's state must be saved and its context stored before the plan's is loaded. The object
// has no destructor that switches back, so every path after construction has to call Leave exactly
// once.
SectionPlanSide::SectionPlanSide(WinRef section, WinRef plan) : section_(section), plan_(plan) {
  SaveSelFlags(&flags_);
  // The handles are nulled, not freed: Leave gives the saved set back, and the flags that
  // PlanFlags makes meanwhile stay separate from it.
  for (tb::Handle& h : CurSelFlags().flags) h = nullptr;
  SaveElemIndexMaps(&maps_);
  RestoreElemIndexMaps(ElemIndexMapSet{});
  erase_ = EraseMode();
  immediate_ = ImmediateMode();
  StoreWinContext(section_);
  LoadWinContext(plan_, false);
  LogUndoWindow();
}

// Mirrors the constructor. The section's context is loaded first, and its maps and flags are put
// back last, so that they meet the database they belong to.
void SectionPlanSide::Leave() {
  StoreWinContext(plan_);
  LoadWinContext(section_, false);
  LogUndoWindow();
  EraseMode() = erase_;
  ImmediateMode() = immediate_;
  RestoreElemIndexMaps(maps_);
  RestoreSelFlags(flags_);
}

void FinishWinChanges() {
  if (MemFullFlag() == 0) {
    // MoveListedOpenings and ResizeOpeningInPlan set this mark after their own dimension update,
    // which keeps the dimensions from being updated twice in one step.
    if (!DimsUpdatedInStep()) {
      EditUpdDimLinkFlags();
      EditUpdAssocDims(false, false);
      EditClearDimLinkFlags();
    }
    RenumberSelList();
  }
  // The marks come back even after an abort: the end of the step redraws what was taken back.
  ResumeSelMarks();
  UpdSelMarks();
}

// Either output may be null, and the vector is written only when length is given too. A marker
// from (0, 0) to (3, 4) has length 5 and direction (0.6, 0.8), so a length of 10 gives the vector
// (6, 8); a negative length points the other way.
bool GetSectionDir(WinRef section, const double* length, Coord* vector, Coord* dir) {
  const int32_t unId = GetWinRef(section);
  if (unId == 0) return false;
  int32_t ind = 0;
  const ElemHead* h = FindPlanElemByUnId(kCutPlaneType, unId, &ind);
  if (h == nullptr) return false;
  CutPlane m;
  std::memcpy(&m, h, sizeof m);
  if (m.pointCount < 2) return false;
  Coord a = m.pts[0], b = m.pts[1];
  // Swapping the end points reverses the direction, and with it the sense of every plan vector
  // derived from it.
  if (m.bytes60[2] != 0) std::swap(a, b);
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  if (len < kEps) return false;
  const Coord d{(b.x - a.x) / len, (b.y - a.y) / len};
  if (dir != nullptr) *dir = d;
  if (length != nullptr && vector != nullptr) *vector = Coord{*length * d.x, *length * d.y};
  return true;
}

// Must run while the section's database is in use. Two passes are made: the first counts the
// linked selected symbols to size the block, the second fills it. Since the second also drops
// dead, unfound or locked elements, the block may be larger than *n entries, and readers must go
// by *n.
bool ListSelVirtSyElems(int32_t virtSyCount, int32_t* n, tb::Handle* list) {
  if (n == nullptr || list == nullptr) return false;
  *n = 0;
  *list = nullptr;
  tb::Handle flags = GetSelFlagsOfType(kVirtSyType, nullptr);
  const int32_t count = virtSyCount < CountOf(kVirtSyType) ? virtSyCount : CountOf(kVirtSyType);
  int32_t linked = 0;
  for (int32_t i = 1; i <= count; ++i) {
    // Despite its name, vsElemInd holds the plan element's unique id; the index is looked up from
    // it below.
    if (IsFlagSet(flags, i) && ReadSy(i).vsElemInd != 0) ++linked;
  }
  if (linked == 0) return false;
  *list = NewHdlClear(linked * kEntrySize);
  if (*list == nullptr) return false;
  for (int32_t i = 1; i <= count && *n < linked; ++i) {
    if (!IsFlagSet(flags, i)) continue;
    const VirtSy vs = ReadSy(i);
    if (vs.head.state <= 0 || vs.vsElemInd == 0) continue;
    int32_t planInd = 0;
    const ElemHead* plan = FindPlanElemByUnId(vs.vsTypeCode, vs.vsElemInd, &planInd);
    if (plan == nullptr || plan->state <= 0) continue;
    if (!MayEditPlanElem(vs.vsTypeCode, planInd, *plan)) {
      // Without this the symbol would stay selected for the window's own move although its plan
      // element stays put.
      SetFlag(flags, i, false);
      continue;
    }
    SectListEntry e{vs.vsTypeCode, 0, 0, i, planInd, 0, plan->topGroup};
    PutEntry(*list, *n, e);
    ++*n;
  }
  if (*n > 0) return true;
  DisposeHdl1(list);
  return false;
}

// Count, ids and capacity are carried from wall to wall, so the caller starts them at 0, null and
// 0 and passes the same three each time.
bool AddWallOpeningIds(int32_t wall, int32_t* count, tb::Handle* ids, int32_t* capacity) {
  if (!IsInElemTable(kWallType, wall) || count == nullptr || ids == nullptr || capacity == nullptr) return false;
  Wall w;
  std::memcpy(&w, GetElemRec(kWallType, wall), sizeof w);
  for (ElemTypeCode type : {kWindType, kDoorType}) {
    // The chain is walked at most once over the table: a damaged link cannot loop.
    bool grown = true;
    ForEachChainOpening(type, type == kWindType ? w.firstWind : w.firstDoor, [&](int32_t, const Wind& r) {
      // The block grows in steps: with 100 ids held and a capacity of 100 it is resized to 200
      // ids, or 800 bytes.
      if (*count >= *capacity) {
        if (*ids == nullptr) *ids = NewHdl(0);
        if (*ids == nullptr || SetHandleSizeErr(*ids, (*capacity + kIdGrowth) * 4) != 0) {
          // The lambda's result goes to the chain walk, so this variable carries the memory
          // failure out to the function's own result.
          grown = false;
          return false;
        }
        *capacity += kIdGrowth;
      }
      std::memcpy(**ids + int64_t{*count} * 4, &r.head.unId, 4);
      ++*count;
      return true;
    });
    if (!grown) return false;
  }
  return true;
}

// Works in two passes over the same block: the first marks dropped entries with type 0 and fills
// in walls, the second closes the gaps. The block is not shrunk, so only the returned *n tells
// where the valid entries end.
int16_t FilterListedElems(int32_t* openingCount, int32_t* n, tb::Handle list, int32_t* idCount, tb::Handle* ids) {
  *openingCount = 0;
  *idCount = 0;
  *ids = nullptr;
  int32_t capacity = 0;
  int16_t result = 3;
  const int32_t held = Entries(list, *n);
  // The listed walls first: an opening of a listed wall moves with it.
  auto wallListed = [&](int32_t wall) {
    for (int32_t k = 0; k < held; ++k) {
      const SectListEntry e = GetEntry(list, k);
      if (e.typeCode == kWallType && e.planInd == wall) return true;
    }
    return false;
  };
  for (int32_t k = 0; k < held; ++k) {
    SectListEntry e = GetEntry(list, k);
    // Set before the entry is checked, so an element that is then dropped still makes the result
    // 1.
    if (!IsOpeningType(e.typeCode)) result = 1;
    switch (e.typeCode) {
      case kWallType:
        if (!IsInElemTable(kWallType, e.planInd)) e.typeCode = 0;
        else AddWallOpeningIds(e.planInd, idCount, ids, &capacity);
        break;
      case kWindType:
      case kDoorType: {
        const int32_t wall = IsInElemTable(static_cast<ElemTypeCode>(e.typeCode), e.planInd)
                                 ? GetOpeningWall(e.planInd, OpeningKindOf(e.typeCode))
                                 : 0;
        // The wall is checked against its table before the list is searched, so the answer does
        // not depend on whether the wall's own entry has been filtered yet.
        if (!IsInElemTable(kWallType, wall) || wallListed(wall)) {
          e.typeCode = 0;
        } else {
          e.wall = wall;
          ++*openingCount;
        }
        break;
      }
      case kSymbType: case kLightType: case kCeilType: case kOldRoofType: case kNewRoofType: case kColuType:
        if (!IsInElemTable(static_cast<ElemTypeCode>(e.typeCode), e.planInd)) e.typeCode = 0;
        break;
      default: break;
    }
    PutEntry(list, k, e);
  }
  int32_t kept = 0;
  for (int32_t k = 0; k < held; ++k) {
    const SectListEntry e = GetEntry(list, k);
    // kept never exceeds k, so an entry is overwritten only after it was read, and the order
    // stays: types door, 0, wall become door, wall with kept = 2.
    if (e.typeCode != 0) PutEntry(list, kept++, e);
  }
  *n = kept;
  if (*idCount == 0) DisposeHdl1(ids);
  return result;
}

void SelectListedElems(int32_t n, tb::Handle list, bool withOpenings) {
  bool grouped = false;
  for (int32_t k = 0; k < Entries(list, n); ++k) {
    const SectListEntry e = GetEntry(list, k);
    const ElemTypeCode type = static_cast<ElemTypeCode>(e.typeCode);
    if (e.typeCode == 0 || !IsInElemTable(type, e.planInd)) continue;
    SetElemSelFlag(type, e.planInd, true);
    if (withOpenings && type == kWallType) SelWallOpenings(e.planInd);
    grouped = grouped || e.topGroup != 0;
  }
  // Groups are extended once, after the loop, because the call works on the whole selection;
  // without a grouped element it is skipped.
  if (grouped) PropagateGroupSel(false, nullptr, nullptr, nullptr, nullptr);
}

// Brings in the symbols of openings that move only because their wall does. They were not selected
// in the window, and would otherwise stay behind when it moves its own symbols.
void MarkVirtSyOfListed(int32_t virtSyCount, int32_t idCount, tb::Handle ids) {
  if (ids == nullptr) return;
  const int32_t held = GetHdlSize(ids) / 4 < idCount ? GetHdlSize(ids) / 4 : idCount;
  tb::Handle flags = GetSelFlagsOfType(kVirtSyType, nullptr);
  const int32_t count = virtSyCount < CountOf(kVirtSyType) ? virtSyCount : CountOf(kVirtSyType);
  for (int32_t i = 1; i <= count; ++i) {
    if (IsFlagSet(flags, i)) continue;
    const VirtSy vs = ReadSy(i);
    if (vs.head.state <= 0 || !IsOpeningType(vs.vsTypeCode)) continue;
    for (int32_t k = 0; k < held; ++k) {
      int32_t id;
      std::memcpy(&id, *ids + int64_t{k} * 4, 4);
      if (id == vs.vsElemInd) {
        SetFlag(flags, i, true);
        break;
      }
    }
  }
}

namespace {

// Each listed opening moved inside its wall by the current transform, once, in place.
void MoveListedOpeningsOnce(bool withElev, int32_t n, tb::Handle list, bool* failed) {
  for (int32_t k = 0; k < Entries(list, n) && MemFullFlag() == 0; ++k) {
    SectListEntry e = GetEntry(list, k);
    if (!IsOpeningType(e.typeCode)) continue;
    bool notDone = false;
    if (!XformOpeningInWall(e.planInd, e.wall, OpeningKindOf(e.typeCode), withElev, true, kXformMove, &notDone)) {
      // The mark is read back in XformInPlanFromSection, which deselects the symbol so that it
      // does not leave its unmoved opening.
      e.failed = 1;
      PutEntry(list, k, e);
      SetElemSelFlag(static_cast<ElemTypeCode>(e.typeCode), e.planInd, false);
      *failed = true;
    }
  }
}

// count copies of each listed opening, copy i moved i times the vector (and raised i steps).
void CopyListedOpenings(int32_t count, bool withElev, int32_t n, tb::Handle list, bool* failed, SectSymbRefs* refs) {
  // The shared transform is rewritten for each pass, always from the original vector so that no
  // rounding adds up. With vector (2, 1) and a step of 0.5, pass 3 uses (6, 3) and a height offset
  // of 1.5.
  EditXform& xf = CurEditXform();
  const Coord vector0 = xf.vector;
  const int32_t held = Entries(list, n);
  if (refs != nullptr) {
    refs->copies = count;
    refs->virtSy.assign(static_cast<size_t>(held), 0);
    refs->typeCode.assign(static_cast<size_t>(held), 0);
    // Slots start at 0 and stay so for entries that are no openings, refused copies and passes cut
    // off by a memory failure.
    refs->newInd.assign(static_cast<size_t>(count) * static_cast<size_t>(held), 0);
    for (int32_t k = 0; k < held; ++k) {
      const SectListEntry e = GetEntry(list, k);
      refs->virtSy[static_cast<size_t>(k)] = e.virtSy;
      refs->typeCode[static_cast<size_t>(k)] = e.typeCode;
    }
  }
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    xf.vector = Coord{i * vector0.x, i * vector0.y};
    xf.zOffset = withElev ? i * xf.elevStep : 0.0;
    for (int32_t k = 0; k < held && MemFullFlag() == 0; ++k) {
      SectListEntry e = GetEntry(list, k);
      if (!IsOpeningType(e.typeCode)) continue;
      const ElemTypeCode type = static_cast<ElemTypeCode>(e.typeCode);
      const int32_t before = CountOf(type);
      bool notDone = false;
      int32_t made = 0;
      if (XformOpeningInWall(e.planInd, e.wall, OpeningKindOf(e.typeCode), withElev, false, kXformMove, &notDone)) {
        // The index map names the copy; if it has no entry but the table grew, the copy is taken
        // to be the last record.
        made = MappedElemIndex(type, e.planInd);
        if (made == 0 && CountOf(type) > before) made = CountOf(type);
      } else {
        e.failed = 1;
        PutEntry(list, k, e);
        *failed = true;
      }
      // Passes count from 1 and entries from 0: with 4 entries, pass 2 and entry 1 fall in slot (2
      // - 1) * 4 + 1 = 5.
      if (refs != nullptr) refs->newInd[static_cast<size_t>(i - 1) * static_cast<size_t>(held) + static_cast<size_t>(k)] = made;
    }
  }
  // The caller's vector has to come back, since the transform of the other listed elements still
  // uses it.
  xf.vector = vector0;
  xf.zOffset = 0.0;
}

// Handles only the openings, with flags and maps of its own that are gone before XformListedElems
// makes new ones. The dimension link flags are set before the openings change and cleared again
// even when memory runs out.
void MoveListedOpenings(int32_t count, bool inPlace, bool withElev, int32_t n, tb::Handle list, bool* failed,
                        SectSymbRefs* refs) {
  PlanFlags flags;
  if (!flags.ok()) {
    SetMemFullFlag();
    return;
  }
  for (int32_t k = 0; k < Entries(list, n); ++k) {
    const SectListEntry e = GetEntry(list, k);
    if (IsOpeningType(e.typeCode)) SetElemSelFlag(static_cast<ElemTypeCode>(e.typeCode), e.planInd, true);
  }
  EditUpdDimLinkFlags();
  // Only a single in-place move changes the openings themselves; anything else makes copies, and
  // refs is filled on that path alone.
  if (count == 1 && inPlace) MoveListedOpeningsOnce(withElev, n, list, failed);
  else CopyListedOpenings(count, withElev, n, list, failed, refs);
  if (MemFullFlag() == 0) {
    EditUpdAssocDims(true, withElev);
    SetDimsUpdatedInStep(true);
    ClearDimElemMarks();
  }
  EditClearDimLinkFlags();
}

void XformListedElems(XformKind kind, int32_t count, bool inPlace, bool withElev, int16_t op, int32_t n,
                      tb::Handle list) {
  PlanFlags flags;
  if (!flags.ok()) {
    SetMemFullFlag();
    return;
  }
  SelectListedElems(n, list, false);
  // Doors and windows were moved inside their walls already; a listed wall takes its own along.
  for (int32_t k = 0; k < Entries(list, n); ++k) {
    const SectListEntry e = GetEntry(list, k);
    if (IsOpeningType(e.typeCode)) SetElemSelFlag(static_cast<ElemTypeCode>(e.typeCode), e.planInd, false);
  }
  // Comes after the group extension in SelectListedElems, so walls that were selected only through
  // their group have their openings selected as well.
  SelOpeningsOfSelWalls(CountOf(kWallType));
  XformSelection(kind, count, inPlace, withElev, 0, op, true);
}

}  // namespace

// Any kind but a move returns with refs emptied and nothing changed. Runs before the window moves
// its own symbols, and leaves their selection corrected to match what happened in the plan.
void XformInPlanFromSection(XformKind kind, int32_t count, bool inPlace, SectSymbRefs* refs) {
  if (refs != nullptr) *refs = SectSymbRefs{};
  if (kind != kXformMove) return;
  const WinRef plan = FindWin(kFloorPlanWinKind);
  const WinRef section = DbWinRef();
  if (plan == nullptr || section == nullptr || section == plan) return;
  int32_t n = 0;
  tb::Handle list = nullptr;
  if (!ListSelVirtSyElems(CountOf(kVirtSyType), &n, &list)) return;
  // Taken now because CountOf refers to the database in use, which is the plan's after the switch.
  const int32_t virtSyCount = CountOf(kVirtSyType);

  EditXform& xf = CurEditXform();
  // The transform is rewritten below in plan terms, while the window's own move still needs the
  // original, so the whole record is kept and put back.
  const EditXform saved = xf;
  // The vertical part of the move in the window is an elevation; the horizontal part runs along the
  // section line in the plan.
  bool withElev = false;
  // A window vector of (5, 0.3) over a marker direction of (0.6, 0.8) becomes the plan vector (3,
  // 4) with an elevation step of 0.3.
  if (std::fabs(xf.vector.y) >= kEps) {
    xf.elevStep = xf.vector.y;
    withElev = true;
  } else {
    xf.elevStep = 0.0;
  }
  xf.divideElev = 0;
  const double along = xf.vector.x;
  Coord planVec{};
  // Without a usable marker the horizontal part is dropped and only the elevation remains.
  if (!GetSectionDir(section, &along, &planVec, nullptr)) planVec = Coord{};
  xf.vector = planVec;
  xf.zOffset = withElev ? xf.elevStep : 0.0;
  xf.kind = kXformMove;

  // Several copies are made of doors and windows only (inside their walls): with anything else
  // listed the move is refused before the plan is touched.
  bool onlyOpenings = true;
  for (int32_t k = 0; k < Entries(list, n); ++k) onlyOpenings = onlyOpenings && IsOpeningType(GetEntry(list, k).typeCode);
  // Two copies of a door and a wall are refused, while two copies of doors alone, or one copy of
  // both, go through.
  const bool refused = !inPlace && !onlyOpenings && count >= 2;
  bool failed = false;
  int32_t openingCount = 0, idCount = 0;
  tb::Handle ids = nullptr;
  if (!refused) {
    SectionPlanSide side(section, plan);
    const int16_t op = FilterListedElems(&openingCount, &n, list, &idCount, &ids);
    if (n > 0) {
      FlushSelMarks();
      SuspendSelMarks();
      // Openings go first, inside their walls; result 3 from the filter means nothing else was
      // listed, so the general transform is skipped.
      if (openingCount > 0) MoveListedOpenings(count, inPlace, withElev, n, list, &failed, refs);
      if (op != 3 && MemFullFlag() == 0) XformListedElems(kXformMove, count, inPlace, withElev, op, n, list);
      if (MemFullFlag() == 0) {
        ResumeSelMarks();
        UpdSelMarks();
      }
      CurDbChange().lastChangeTime = GetStampTime();
    }
    side.Leave();
  }
  xf = saved;
  if (failed || refused) {
    Beep(1);
    // The section is in use again here, so these are its own flags, and the entries' virtSy
    // indexes fit them.
    tb::Handle flags = GetSelFlagsOfType(kVirtSyType, nullptr);
    for (int32_t k = 0; k < Entries(list, n); ++k) {
      const SectListEntry e = GetEntry(list, k);
      if (refused || e.failed != 0) SetFlag(flags, e.virtSy, false);
    }
    // A refused move leaves every symbol where it is.
    if (refused) {
      // Clears symbols that never made it into the list too, such as those without a plan element.
      for (int32_t i = 1; i <= virtSyCount; ++i) SetFlag(flags, i, false);
    }
  }
  DisposeHdl1(&list);
  if (ids != nullptr) {
    if (!refused) MarkVirtSyOfListed(virtSyCount, idCount, ids);
    DisposeHdl1(&ids);
  }
}

// Runs in the section's context and writes *out only on success. The new symbol supplies the link
// to the plan opening; the old one serves only for its box.
bool CalcVirtSyResize(int32_t oldSy, int32_t newSy, VirtSyResize* out) {
  if (out == nullptr || !IsInElemTable(kVirtSyType, oldSy) || !IsInElemTable(kVirtSyType, newSy)) return false;
  const VirtSy o = ReadSy(oldSy), r = ReadSy(newSy);
  if (r.head.state <= 0 || !IsOpeningType(r.vsTypeCode)) return false;
  if (r.mirror != 0 || std::fabs(r.angle) > kEps) return false;
  const double dxMin = r.box3D.xMin - o.box3D.xMin, dxMax = r.box3D.xMax - o.box3D.xMax;
  const double dyMin = r.box3D.yMin - o.box3D.yMin, dyMax = r.box3D.yMax - o.box3D.yMax;
  // One side that stayed in place is enough to pass as a resize; a change of all four is left to
  // the ordinary move.
  if (std::fabs(dxMin) > kEps && std::fabs(dxMax) > kEps && std::fabs(dyMin) > kEps && std::fabs(dyMax) > kEps) {
    return false;  // every side moved: a move, not a resize
  }
  VirtSyResize v;
  v.kind = OpeningKindOf(r.vsTypeCode);
  const Wall* wall = GetEditableOpeningWall(static_cast<ElemTypeCode>(r.vsTypeCode), r.vsElemInd, &v.opening, &v.wall);
  if (wall == nullptr) return false;
  const double oldW = o.box3D.xMax - o.box3D.xMin, oldH = o.box3D.yMax - o.box3D.yMin;
  v.widthChange = (r.box3D.xMax - r.box3D.xMin) - oldW;
  v.heightChange = (r.box3D.yMax - r.box3D.yMin) - oldH;
  // Takes the edge that moved, with its sign. From 0..10 to 0..12 the shift is 2, and from 0..10
  // to -2..10 it is -2, while the width grows by 2 in both.
  v.shift.x = std::fabs(dxMin) >= kEps ? dxMin : dxMax;
  v.shift.y = std::fabs(dyMin) >= kEps ? dyMin : dyMax;
  if (std::fabs(v.shift.x) < kEps) v.shift.x = 0.0;
  if (std::fabs(v.shift.y) < kEps) v.shift.y = 0.0;
  if (v.shift.x != 0.0) {
    if (std::fabs(wall->arcAngle) < kEps) {
      Coord dir{};
      if (!GetSectionDir(DbWinRef(), nullptr, nullptr, &dir)) return false;
      // The product is the cosine between wall and section: at 0.5, a shift of 1 in the section is
      // 2 along the wall. It is negative when they run in opposite senses, which turns the shift
      // round too.
      const double dot = wall->dirX * dir.x + wall->dirY * dir.y;
      if (std::fabs(dot) < kEps) return false;  // the section runs across the wall
      v.shift.x /= dot;
    } else {
      if (oldW < kEps) return false;
      // A shift of 2 on an old width of 10 is stored as 0.2 and multiplied by the opening's own
      // width when it is applied.
      v.shift.x /= oldW;
    }
  }
  *out = v;
  return true;
}

// Expects the plan's context and a result of CalcVirtSyResize. The opening is renewed first, and
// all later changes go to the new index j, not to r.opening.
void ResizeOpeningInPlan(const VirtSyResize& r) {
  const ElemTypeCode type = r.kind == 2 ? kWindType : kDoorType;
  if (!IsInElemTable(type, r.opening) || !IsInElemTable(kWallType, r.wall)) return;
  PlanFlags flags;
  if (!flags.ok()) {
    SetMemFullFlag();
    return;
  }
  SetElemSelFlag(type, r.opening, true);
  EditUpdDimLinkFlags();
  int32_t j = 0;
  RenewOpening(r.opening, &j, r.kind);
  if (MemFullFlag() != 0 || j == 0) {
    EditClearDimLinkFlags();
    return;
  }
  Wall w;
  std::memcpy(&w, GetElemRec(kWallType, r.wall), sizeof w);
  const bool curved = std::fabs(w.arcAngle) >= kEps;
  Wind o;
  std::memcpy(&o, GetElemRec(type, j), sizeof o);
  // Kept so that the label can later be moved by the way the opening's position has travelled.
  const double oldPos = o.pos;
  const bool widthChanged = std::fabs(r.widthChange) > kEps;
  const bool heightChanged = std::fabs(r.heightChange) > kEps;
  if (widthChanged) {
    // In a curved wall the shift is a fraction of the old width.
    const double shift = curved ? r.shift.x * o.width : r.shift.x;
    o.width += r.widthChange > 0.0 ? std::fabs(shift) : -std::fabs(shift);
    // Half the shift keeps the other edge fixed. Width 90 at position 100 spans 55 to 145; growing
    // by a shift of 20 gives width 110 at 110, spanning 55 to 165.
    o.pos += shift / 2.0;
  }
  if (heightChanged) {
    const bool grows = r.heightChange > 0.0;
    o.height += grows ? std::fabs(r.shift.y) : -std::fabs(r.shift.y);
    // The bottom edge moved: up while the opening shrinks, down while it grows.
    if ((!grows && r.shift.y > 0.0) || (grows && r.shift.y < 0.0)) o.sillHeight += r.shift.y;
  }
  PutWindDoorRec(j, &o, r.kind);
  if (IsInElemTable(kWinDimType, o.winDim)) UpdWinDimFromOpening(o.winDim, &o, widthChanged, heightChanged, heightChanged);
  if (widthChanged && o.label > 0) {
    // Both points are taken on the wall itself, so the label follows the opening along a curved
    // wall as well.
    const Coord p0 = WallPointAt(w, oldPos), p1 = WallPointAt(w, o.pos);
    OffsetLabelParts(o.label, Coord{p1.x - p0.x, p1.y - p0.y}, true, true);
  }
  LogElemChange(r.kind == 2 ? kWindChange : kDoorChange, j);
  EditUpdAssocDims(true, false);
  SetDimsUpdatedInStep(true);
  ClearDimElemMarks();
  EditClearDimLinkFlags();
}

bool ResizeOpeningFromSection(int32_t oldSy, int32_t newSy) {
  const WinRef plan = FindWin(kFloorPlanWinKind);
  const WinRef section = DbWinRef();
  if (plan == nullptr || section == nullptr || section == plan) return false;
  VirtSyResize r;
  // Measured before the switch because it reads symbols and the marker of the section; the result
  // carries plan indexes that hold on the other side.
  if (!CalcVirtSyResize(oldSy, newSy, &r)) return false;
  SectionPlanSide side(section, plan);
  ResizeOpeningInPlan(r);
  CurDbChange().lastChangeTime = GetStampTime();
  side.Leave();
  return MemFullFlag() == 0;
}

// The symbol's record is written only at the end, once model, image and memo block have all
// succeeded; each earlier exit leaves it as it was.
bool UpdateWith3DEngine(int32_t virtSy) {
  if (!IsInElemTable(kVirtSyType, virtSy)) return false;
  const VirtSy vs = ReadSy(virtSy);
  int32_t planInd = 0;
  const ElemHead* source = FindPlanElemByUnId(vs.vsTypeCode, vs.vsElemInd, &planInd);
  if (source == nullptr) return false;
  const int16_t material = ElemFirstMaterial(source, static_cast<ElemTypeCode>(vs.vsTypeCode));
  // Without a fresh image the symbol keeps its image and box.
  const SectElemRef ref{vs.vsTypeCode, planInd};
  if (!BuildSectElemModelOf(1, &ref)) return false;
  int32_t memo = 0;
  Coord pos{};
  const bool fresh = TakeFreshSectImage(vs.vsTypeCode, planInd, vs.vsElemInd, &memo, &pos);
  // Runs whether or not an image came out, since a successful build must be followed by one drop;
  // that is why the result is tested only afterwards.
  gSectImage.dropSectElemModel();
  if (!fresh) return false;
  VirtSy renewed = vs;
  renewed.material = material;
  renewed.symbImage = memo;
  renewed.pos = pos;
  renewed.sizeX = renewed.sizeY = 1.0;
  PutSymbKindRec(virtSy, &renewed, 5);
  // Follows the store because the extent depends on the image, position and scale just written.
  UpdObjExtent(virtSy, nullptr, 5);
  return true;
}
