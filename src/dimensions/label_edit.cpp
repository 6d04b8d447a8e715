/*
 * Lets the user drag one of a label's three points and replaces the label with a changed copy.
 * EditLabel works on a local record: it takes a point according to the dragged sub-index, changes
 * the record, erases the old drawing, gets a new slot through DupLabelForEdit, recomputes the
 * geometry, then stores and draws the result. The outline input depends on shared rubber-band,
 * prompt and point-input state, which is set before the input and put back after it.
 */
#include "dimensions/label_edit.h"

#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "dimensions/dim_edits.h"
#include "dimensions/labels.h"
#include "edit/elem_dup.h"
#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "plandraw/plan_draw_services.h"
#include "shell/point_input.h"
#include "tools/coord_lock.h"
#include "tools/elem_action_inputs.h"
#include "tools/elem_edit_hooks.h"
#include "tools/loop_tools.h"
#include "tools/rubber_band.h"
#include "tools/tool_dispatch.h"
#include "windows/prompt_stack.h"

namespace {


bool LiveLabel(int32_t index) {
  if (index < 1 || index > GetElemCount(kLabelType, nullptr, false)) return false;
  const ElemHead* h = GetElemRec(kLabelType, index);
  return h != nullptr && h->state > 0;
}

bool Finite(Coord c) { return std::isfinite(c.x) && std::isfinite(c.y); }

}  // namespace

// The corners run counter-clockwise from the text origin, with size and width scaled to the
// drawing. At angle 0 and origin (0,0), a scaled width of 3 and height of 1 give (0,0), (3,0),
// (3,1), (0,1).
void LabelFrameCorners(const Label& label, Coord out[4]) {
  const double pf = CurDrawScale().factor;
  const double s = label.size * pf, w = label.width * pf;
  const Coord u{std::cos(label.angle), std::sin(label.angle)}, n{-u.y, u.x};
  const Coord p = label.pos;
  out[0] = p;
  out[1] = {p.x + u.x * w, p.y + u.y * w};
  out[2] = {out[1].x + n.x * s, out[1].y + n.y * s};
  out[3] = {p.x + n.x * s, p.y + n.y * s};
}

bool InputLabelOutline(int32_t count, const Coord* corners, Coord start, Coord* out) {
  if (count < 2 || !AllocCoordBuf(static_cast<int16_t>(count))) return false;
  PutCoordBuf(static_cast<int16_t>(count), corners);
  RubberModes().moveShape = 1;
  PointInputKind() = 2;
  PushPrompt(527, 4, 0);
  if (count == 5) LockFromPoint(4, start, CalcSegAng(LineSeg{corners[0], corners[1]}) * 57.29577951308232);
  SnapInfo snap{};
  *out = start;
  const bool done = InputPointFrom(start, out, SnapInfo{}, &snap, nullptr) != 0;
  if (count == 5) UnlockFromPoint();
  PopPrompt();
  PointInputKind() = 0;
  RubberModes().moveShape = 0;
  FreeCoordBuf();
  return done && MemFullFlag() == 0;
}

int32_t DupLabelForEdit(int32_t label) {
  int32_t now = 0;
  RenewLabel(label, &now);
  return now;
}

// Trace with the anchor at (0,0) and the bend at (-2,0): p = (-3,1) gives v = 3 and the bend
// (-3,0). With p = (1,1), v = -1 flips the label: the bend goes to (1,0) and the anchor to (-1,0),
// still 2 apart.
bool PlaceLabelBend(Label* label, Coord p) {
  const Coord anchor = label->pointerPt2, bend = label->elbow;
  const double len = std::hypot(bend.x - anchor.x, bend.y - anchor.y);
  // From the anchor back along the pointer (towards the bend).
  Coord u = len > 0.0001 ? Coord{(bend.x - anchor.x) / len, (bend.y - anchor.y) / len}
                         : Coord{-std::cos(label->dirAng), -std::sin(label->dirAng)};
  const double v = u.x * (p.x - anchor.x) + u.y * (p.y - anchor.y);
  const bool flipped = v < 0.0;
  label->elbow = {anchor.x + u.x * v, anchor.y + u.y * v};
  if (flipped) {
    // The bend lies beyond the anchor now: the text goes to the bend's other side, the anchor keeps
    // its distance from the bend.
    label->pointerPt2 = {label->elbow.x + u.x * len, label->elbow.y + u.y * len};
    // GetLabelAngle leaves a free angle alone, so the half turn goes into dirAng itself; in the
    // other modes it works dirAng out anew for a label with an owner and then applies turned.
    if (label->angMode == 3) label->dirAng = std::fmod(label->dirAng + kPi, 2 * kPi);
    else label->turned = label->turned != 0 ? 0 : 1;
  } else if (EqualCoord(&label->elbow, &label->pointerPt2)) {
    label->dirAng = 0.0;
  }
  return flipped;
}

void EditLabel(int32_t index, int16_t sub) {
  if (!LiveLabel(index)) return;
  Label rec;
  // Edits go into this copy, so a cancelled input returns with the stored label unchanged.
  std::memcpy(&rec, GetElemRec(kLabelType, index), sizeof rec);
  if (!Finite(rec.pointerPt1) || !Finite(rec.elbow) || !Finite(rec.pointerPt2)) return;
  Coord corners[7];
  LabelFrameCorners(rec, corners);
  corners[4] = rec.pointerPt2;
  corners[5] = rec.elbow;
  corners[6] = rec.pointerPt1;
  Coord p{};
  const Coord start = LoopTools().cursor;
  switch (sub) {
    case 1: {
      p = rec.pointerPt1;
      if (!PointAlongGuide(18, &p, rec.elbow, rec.pointerPt1, true)) return;
      rec.pointerPt1 = p;
      break;
    }
    case 3: {
      if (!InputLabelOutline(7, corners, start, &p)) return;
      const Coord d{p.x - start.x, p.y - start.y};
      for (Coord* c : {&rec.pointerPt1, &rec.elbow, &rec.pointerPt2, &rec.pos}) *c = {c->x + d.x, c->y + d.y};
      break;
    }
    case 2: {
      // The outline held to the pointer's line through the bend.
      Coord held[5] = {rec.elbow, rec.pointerPt2, corners[1], corners[2], corners[3]};
      if (!InputLabelOutline(5, held, rec.elbow, &p)) return;
      PlaceLabelBend(&rec, p);
      break;
    }
    default: return;
  }
  const uint8_t savedErase = EraseMode();
  EraseMode() = 1;
  // The old label is erased while its record still holds the geometry that was drawn.
  DrwElem(kLabelType, index);
  EraseMode() = savedErase;
  const int32_t now = DupLabelForEdit(index);
  if (now <= 0) {
    SetMemFullFlag();
    return;
  }
  Label* n = reinterpret_cast<Label*>(GetElemRec(kLabelType, now));
  // The copy keeps its own head; rec still carries the head of the old label and would overwrite
  // it.
  rec.head = n->head;
  UpdLabelGeom(&rec);
  PutLabelRec(now, &rec);
  DrwElem(kLabelType, now);
  SetElemSelFlag(kLabelType, index, true);
}

void InstallElemEditDims() {
  ElemEditHooks& h = ElemEditRoutines();
  h.editLabel = EditLabel;
  h.editDim = EditDimension;
  h.dupArrow = [](int32_t arrow) { return DupArrow(arrow, false); };
}
