/*
 * Copies a story's elements within one plan by way of a second database. MarkStoryElems sets
 * selection flags, ExtractMarked builds a model from the flagged elements, and AppendModel joins
 * that model to the plan under the new story. CopyPlan runs these steps in order and swaps the
 * current model between them, so what the element accessors refer to depends on the step reached.
 */
#include "planfile/story_copy.h"

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/model_images.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "planfile/model_append.h"
#include "planfile/plan_sections.h"
#include "planfile/sel_extract.h"

namespace {

constexpr int16_t kLabelKind = 40;
constexpr int16_t kLinearDimKind = 20;
constexpr int16_t kFillKind = 22;
constexpr uint8_t kFreeLabel = 9;

// The element types a story copy takes by themselves.
bool IsStoryCopyType(ElemTypeCode t) {
  // The listed types are refused although they lie inside the element range. A new type in the
  // range is taken by default, so one that must follow an owner has to be added here.
  switch (t) {
    case kWindType: case kDoorType: case kLabelType: case kDimElemType: case kNoteType: case kCutPlaneType:
    case kCameraType: case kCamSetType: case kWinDimType: case kArrowType: case kVirtSyType: case kGableType:
    case kGroupType: case kNodeType:
      return false;
    default:
      return t >= kFirstElemType && t <= kLastElemType;
  }
}

bool Live(ElemTypeCode t, int32_t i) {
  const ElemHead* h = GetElemRec(t, i);
  return h != nullptr && h->state > 0;
}

// The wall of an opening (its chain ends in minus the wall's index); 0 when the chain is damaged.
int32_t OpeningWall(ElemTypeCode type, int32_t opening) {
  // An intact chain has at most n links, so the step count ends a walk that runs in a circle. If
  // opening 3 links to 7 and 7 holds -12, the wall is 12.
  const int32_t n = GetElemCount(type, nullptr, false);
  int32_t at = opening;
  for (int32_t steps = 0; at >= 1 && at <= n && steps < n; ++steps) {
    const int32_t link = reinterpret_cast<const Wind*>(GetElemRec(type, at))->ownerLink;
    if (link <= 0) return -link;
    at = link;
  }
  return 0;
}

// Must run after the elements are marked, because a label with an owner is taken only if that
// owner's flag is already set.
void MarkLabelsOfStory(int16_t story) {
  const int32_t n = GetElemCount(kLabelType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    if (!Live(kLabelType, i)) continue;
    const Label* l = reinterpret_cast<const Label*>(GetElemRec(kLabelType, i));
    if (l->head.story != story) continue;
    if (l->ownerKind == kFreeLabel) {
      SetElemSelFlag(kLabelType, i, true);
      continue;
    }
    const ElemTypeCode owner = static_cast<ElemTypeCode>(l->ownerKind);
    if (owner < kFirstElemType || owner > kLastElemType) continue;
    bool on = IsElemSelFlagged(owner, l->owner);
    // MarkStoryElems does not flag openings by themselves, so the label of a window or door also
    // follows its wall.
    if (!on && (owner == kWindType || owner == kDoorType)) on = IsElemSelFlagged(kWallType, OpeningWall(owner, l->owner));
    if (on) SetElemSelFlag(kLabelType, i, true);
  }
}

// The plan's undo log trimmed as for a change on no story.
void TrimLogForStoryCopy() {
  StoryInfo& info = CurStoryInfo();
  const int16_t current = info.current;
  // TrimUndoLog takes no story argument, so the current story is replaced for the call and put
  // back right after it.
  info.current = -10000;
  TrimUndoLog();
  info.current = current;
}

}  // namespace

void MarkStoryElems(int16_t story, const TypeSet& kinds) {
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    if (!IsStoryCopyType(t) || !InTypeSet(&kinds, TypeCodeToKind(t))) continue;
    if (GetSelFlagsOfType(t, nullptr) == nullptr) continue;
    const int32_t n = GetElemCount(t, nullptr, false);
    for (int32_t i = 1; i <= n; ++i) {
      if (Live(t, i) && GetElemRec(t, i)->story == story) SetElemSelFlag(t, i, true);
    }
  }
  // Group members are added before the labels are looked at, so labels of elements that came in
  // through a group are found too.
  PropagateGroupSel(false, nullptr, nullptr, nullptr, nullptr);
  if (InTypeSet(&kinds, kLabelKind)) MarkLabelsOfStory(story);
}

int16_t CopyPlan(int16_t toStory, int16_t fromStory, const TypeSet& kinds) {
  SetErrorFlag(false);
  ClearMemFullFlag();
  TrimLogForStoryCopy();
  if (NewSelFlags() != 0) return 0;
  MarkStoryElems(fromStory, kinds);
  SelExtraction st;
  const bool extracted = ExtractMarked(&st);
  // The flags are released before the result is tested, so both outcomes free them.
  DisposeSelFlags();
  if (!extracted) return 0;
  // The plan comes back from the image and is parked in A with its stories; the extraction is made
  // current again beside it, with the plan's story fields, for the append.
  DisposeUndoLog();
  SwapModelImage(st.image);
  // The selection list, undo log and story fields are put back by hand from st. This has to happen
  // before StoreModel, so that the plan is parked in A with them.
  CurSelList() = st.selList;
  CurUndoLog() = st.undo;
  CurStoryInfo() = st.stories;
  ModelBuf A{};
  StoreModel(&A, true, true);
  if (MemFullFlag() != 0) {
    // The plan stayed current; the extraction goes.
    FreeModelImage(st.image);
    return 0;
  }
  SwapModelImage(st.image);
  FreeModelImage(st.image);
  st.image = 0;
  KillHandle(&CurStoryInfo().entries);
  RestoreModelStories(&A);
  const bool updateDims = InTypeSet(&kinds, kLinearDimKind) || InTypeSet(&kinds, kFillKind);
  const int16_t result = AppendModel(toStory, fromStory, updateDims, &A, nullptr, false, false);
  // Here a failed append raises the error flag; the earlier exits return 0 without setting it
  // themselves.
  if (result != 0) {
    SetErrorFlag(true);
    return 0;
  }
  return 1;
}
