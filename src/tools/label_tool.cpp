/*
 * Builds a free label from a fixed run of inputs: the anchor click, the bend point, the text
 * position and then the text dialog. No label is stored before the dialog is accepted, so a cancel
 * only has to take down the temporary state: prompt, lock, rubber leg and coordinate buffer. After
 * that the label is created with its text, given its leader geometry, stored again, logged and
 * drawn.
 */
#include "tools/label_tool.h"

#include <cstring>

#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/default_settings.h"
#include "shell/point_input.h"
#include "tools/coord_lock.h"
#include "tools/dim_tool_hooks.h"
#include "tools/elem_labels.h"
#include "tools/input_services.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kLabelTool = 18;
constexpr int16_t kPromptList = 527;
constexpr int16_t kBendPrompt = 2;
constexpr int16_t kTextPrompt = 3;
constexpr int16_t kHighlightPen = 255;
constexpr double kDegPerRad = 57.29577951308232;
// The label text: as much as a Label's text field holds.
constexpr int32_t kTextRoom = static_cast<int32_t>(sizeof(Label::text));

// The first leg on the screen, in XOR: drawn twice it is gone.
void ToggleFirstLeg(const Coord& a, const Coord& b) {
  const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  tb::PenMode(tb::patXor);
  DrawPixLine(&pa, &pb);
  tb::PenNormal();
}

}  // namespace

void InstallLabelTool() { ToolRoutines().label = InputLabel; }

double LabelLeaderAngle(Coord bend, Coord textPos) {
  return EqualCoord(&bend, &textPos) ? 0.0 : CalcAng(&bend, &textPos);
}

void InputLabel(Coord click) {
  const int16_t front = CurWinKind();
  if (front != kWinKindPlan && front != kSectionWinKind) return;
  const LabelSettings& set = ToolDefaults().label;
  if (!CheckToolLayer(set.layer, kLabelTool)) return;
  // From here on an exit has to free the buffer; that is done on a cancelled bend and, further
  // down, before the text position's result is tested.
  if (!AllocCoordBuf(2)) return;
  PutCoordBuf(1, &click);
  SetPenFore(kHighlightPen);

  PushPrompt(kPromptList, kBendPrompt, 0);
  ToggleInputSnapPoint(&click, true);
  Coord bend = click;
  SnapInfo snap{};
  const bool gotBend = InputPointFrom(click, &bend, SnapInfo{}, &snap, nullptr) != 0;
  ToggleInputSnapPoint(nullptr, true);
  PopPrompt();
  if (!gotBend) {
    FreeCoordBuf();
    return;
  }
  const Coord pts[2] = {click, bend};
  PutCoordBuf(2, pts);
  ToggleFirstLeg(click, bend);

  // The setting is in radians but the lock gets degrees: 0.7854 becomes about 45. The lock is
  // lifted right after the input, on a cancel too.
  LockFromPoint(kLockAngle, bend, ToolDefaults().label.leaderAngle * kDegPerRad);
  PushPrompt(kPromptList, kTextPrompt, 0);
  Coord textPos = bend;
  const bool gotText = InputPointFrom(bend, &textPos, SnapInfo{}, &snap, nullptr) != 0;
  PopPrompt();
  UnlockFromPoint();
  // The second XOR drawing erases the leg. It comes before the test of gotText so that a cancel
  // leaves no line on the screen.
  ToggleFirstLeg(click, bend);
  tb::PenNormal();
  SetCoordBufSize(1);
  FreeCoordBuf();
  if (!gotText) return;

  // One byte longer than the label's text field, so the terminator at index kTextRoom has a place
  // even when the dialog fills the whole room.
  char text[kTextRoom + 1] = {};
  if (!DimToolRoutines().labelTextDlg(text, kTextRoom, CoordToPt(textPos))) return;
  text[kTextRoom] = '\0';
  const int32_t ind = MakeElemLabel(-1, kFreeLabelOwner, click, text, 0, GetCurStory());
  if (ind <= 0) return;
  // The maker was given only the anchor and the text. The rest of the leader is set in a copy,
  // which updLabelGeom must see complete before it is written back.
  Label l;
  std::memcpy(&l, GetLabelRec(ind), sizeof l);
  l.elbow = bend;
  l.pointerPt2 = textPos;
  l.dirAng = LabelLeaderAngle(bend, textPos);
  DimToolRoutines().updLabelGeom(&l);
  PutLabelRec(ind, &l);
  LogOneChangeStep(kLabelChange, ind);
  DrawNewElem(kLabelType, ind);
}
