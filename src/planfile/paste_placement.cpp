#include "planfile/paste_placement.h"

#include "database/selection.h"
#include "edit/edit_xform.h"
#include "edit/xform_selection.h"
#include "geom/geom_types.h"
#include "planfile/plan_merge.h"
#include "shell/loop_tool_state.h"
#include "shell/point_input.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int16_t kPlacePrompts = 527;
constexpr int16_t kPlaceItem = 1;   // "Click the place."
constexpr int16_t kTargetItem = 4;  // "Click the target point."
constexpr int16_t kPictPrompts = 521;
constexpr int16_t kPictFromItem = 8;
constexpr int16_t kPictToItem = 9;

// A reference point and its new place, each clicked under its prompt (list, item); false when the
// user cancelled either.
bool PickTwoPoints(int16_t list, int16_t firstItem, int16_t secondItem, Coord* from, Coord* to) {
  SnapInfo fromSnap{}, toSnap{};
  PushPrompt(list, firstItem, 1);
  const bool first = GetInputPoint(from, &fromSnap) != 0;
  PopPrompt();
  if (!first) return false;
  PushPrompt(list, secondItem, 1);
  const bool second = GetPointFrom(*from, to, &fromSnap, &toSnap, nullptr) != 0;
  PopPrompt();
  return second;
}

}  // namespace

bool PlacePastedElems(double xmin, double ymin, double xmax, double ymax) {
  (void)xmin;
  (void)ymin;
  (void)xmax;
  (void)ymax;
  Coord from{}, to{};
  if (!PickTwoPoints(kPlacePrompts, kPlaceItem, kTargetItem, &from, &to)) return false;
  if (to.x == from.x && to.y == from.y) return true;
  // The new elements as the selected flags; while the merge places them undo logging is off, so
  // the records themselves move.
  SelectMergedElems();
  SetMoveXform(Coord{to.x - from.x, to.y - from.y});
  XformSelection(kXformMove, 1, true, false, 0, kXformOpGeneral, true);
  ClearEditXform();
  DisposeSelFlags();
  return true;
}

bool PlacePastedPicture(Coord* offset) {
  Coord from{}, to{};
  if (!PickTwoPoints(kPictPrompts, kPictFromItem, kPictToItem, &from, &to)) return false;
  *offset = Coord{to.x - from.x, to.y - from.y};
  return true;
}
