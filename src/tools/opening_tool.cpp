#include "tools/opening_tool.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/screen_mapping.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dimensions/win_dims.h"
#include "geom/elem_record_fields.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "settings/lib_default_recs.h"
#include "plandraw/dim_draw_other.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/text_draw.h"
#include "settings/default_settings.h"
#include "database/edit_rights.h"
#include "database/elem_ind_checks.h"
#include "tools/coord_lock.h"
#include "tools/cursor_snap.h"
#include "tools/elem_labels.h"
#include "tools/input_services.h"
#include "tools/input_steps.h"
#include "tools/opening_place.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "walls/opening_cands.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace ef = elemfields;

namespace {

constexpr int16_t kWindowTool = 5;
constexpr int16_t kDoorTool = 6;
constexpr double kOpeningEps = 0.0001;

// The item kinds the click is snapped over: a wall's body, its end points and outline corners, and
// the corner points of windows and doors.
constexpr int16_t kWallEndItem = 1;
constexpr int16_t kWallBodyItem = 2;
constexpr int16_t kWallCornerItem = 3;
constexpr int16_t kWindItem = 5;
constexpr int16_t kDoorItem = 8;
// Outline corners 1 and 4 lie at the wall's begin, 2 and 3 at its end; higher sub-indexes are skin
// separators. Of an opening only the four corners (0 .. 3) name its wall.
constexpr int16_t kLastOutlineCorner = 4;
constexpr int16_t kOpeningCornerSubs = 4;

// Edit rights of the wall: checked with its group, reported to the user.
constexpr int16_t kWallRightGroupMode = 2;

// Prompts and the point kind of choosing the wall and side.
constexpr int16_t kOpeningPromptList = 521;
constexpr int16_t kChoosePrompt = 12;
constexpr int16_t kWindowDirPrompt = 23;
constexpr int16_t kDoorDirPrompt = 24;
constexpr int16_t kChoosePointKind = 1;
// The cautions when the opening does not fit its wall.
constexpr int16_t kWindowNoFitStr = 684;
constexpr int16_t kDoorNoFitStr = 685;

// Field codes of the opening record.
constexpr int16_t kSetUnId = 1124;
constexpr int16_t kSetWinDimLink = 1211;

// The library default's settings word that asks for the direction step (and a flipped side).
constexpr int16_t kDirectionWord = 2;
// The byte of the window and door dimension settings that switches the automatic dimension on.
constexpr size_t kAutoWinDimByte = 6;

ElemTypeCode TypeOf(int16_t kind) { return kind == kWindKind ? kWindType : kDoorType; }


// A copy of the opening record of the placement; false when it is gone.
bool ReadOpening(const OpeningPlacement& p, Wind* out) {
  if (p.opening == 0 || !IsInElemTable(TypeOf(p.kind), p.opening)) return false;
  std::memcpy(out, GetElemRec(TypeOf(p.kind), p.opening), sizeof *out);
  return true;
}

bool ReadWall(int32_t ind, Wall* out) {
  if (!IsInElemTable(kWallType, ind)) return false;
  std::memcpy(out, GetWallRec(ind), sizeof *out);
  return out->head.state > 0;
}

// The wall of the current candidate; 0 when there is none.
int32_t CurWall(const OpeningPlacement& p) {
  if (p.curCand < 0 || p.curCand >= static_cast<int16_t>(p.cands.size())) return 0;
  return p.cands[static_cast<size_t>(p.curCand)].wallInd;
}

// Snaps the click over the item kinds; the hit (kind 0: none).
SnapRef SnapOver(Coord click, std::initializer_list<int16_t> kinds) {
  TypeSet set;
  EmptyTypeSet(&set);
  for (int16_t k : kinds) AddToTypeSet(&set, k);
  tb::Point pix = CoordToPt(click);
  Coord at = click;
  SnapRef hit{};
  SnapInputs().modelPtValid = true;
  SnapCursorPt(&pix, &at, nullptr, &set, &hit, false, false);
  return hit;
}

bool Refused(int32_t wall) { return CheckElemEditRight(kWallType, wall, kWallRightGroupMode, true) != 0; }

// The walls the click names: A the wall under it, B the wall whose end it is at (with the sub-index
// of the end item). False when the click names no wall the user may edit.
bool FindClickedWalls(Coord click, int32_t* wallA, SnapRef* endB) {
  const SnapRef a = SnapOver(click, {kWallBodyItem});
  SnapRef b = SnapOver(click, {kWallEndItem, kWallCornerItem});
  if (b.kind == kWallCornerItem && b.sub > kLastOutlineCorner) b = SnapRef{};
  int32_t wall = a.kind == kWallBodyItem ? a.index : 0;
  if (a.kind != kWallBodyItem && b.kind == 0) {
    const SnapRef c = SnapOver(click, {kWindItem, kDoorItem});
    if (c.kind == 0 || c.sub >= kOpeningCornerSubs) return false;
    wall = c.kind == kWindItem ? GetWindWall(c.index) : GetDoorWall(c.index);
    if (!IsInElemTable(kWallType, wall)) return false;
  }
  const bool hasA = wall != 0 || a.kind == kWallBodyItem;
  const bool hasB = b.kind != 0;
  if ((hasA && !IsInElemTable(kWallType, wall)) || (hasB && !IsInElemTable(kWallType, b.index))) return false;
  if (hasA && hasB) {
    if (Refused(wall)) wall = 0;
    if (Refused(b.index)) {
      if (wall == 0) return false;
      b = SnapRef{};
    }
  } else if (hasA) {
    if (Refused(wall)) return false;
  } else if (hasB) {
    if (Refused(b.index)) return false;
  } else {
    return false;
  }
  *wallA = wall;
  *endB = b;
  return true;
}

// Redraws the current candidate's wall with the opening as it now is.
void RedrawCurWall(const OpeningPlacement& p) {
  const int32_t wall = CurWall(p);
  DrawWallSnapMode(wall, SnapUnregMode);
  DrawWallSnapMode(wall, SnapRegOn);
}

// Asks one point of the placement with a prompt of list 521. False when cancelled; pt is the point.
bool AskPlacementPoint(int16_t prompt, int16_t pointKind, Coord* pt) {
  PushPrompt(kOpeningPromptList, prompt, 0);
  const bool done = InputOnePoint(pt, pointKind);
  PopPrompt();
  return done;
}

// The window dimension of a new opening, placed and drawn; nothing when memory runs out (the opening
// stays without it).
void MakeAutoWinDim(int32_t opening, int16_t kind) {
  const bool window = kind == kWindKind;
  int32_t dim = 0;
  NewWinDimRecords(&dim, window ? kWindowTool : kDoorTool);
  if (dim == 0) return;
  SetWindDoorField(opening, kSetWinDimLink, &dim, kind);
  InitWinDim(dim, opening, window ? kWindChange : kDoorChange);
  UpdWinDim(dim);
  if (PlanViewSettings().doorWindowDisplay > 0) DrwWinDim(dim);
}

}  // namespace

void InstallOpeningTool() { ToolRoutines().inputWindDoor = InputWindDoor; }

bool AutoWinDimOn(bool window) {
  const WinDimDefaults& d = GetWinDimDefaults(window);
  return reinterpret_cast<const uint8_t*>(&d)[kAutoWinDimByte] != 0;
}

bool IsSideFlipOff(bool reset) {
  OpeningPlacement* p = CurOpeningPlacement();
  if (p == nullptr || (p->kind != kWindKind && p->kind != kDoorKind)) return false;
  Wind rec;
  if (!ReadOpening(*p, &rec)) return false;
  if (reset) {
    ef::Write<uint8_t>(&rec, ef::kOpeningRevealSide, 0);
    PutWindDoorRec(p->opening, &rec, p->kind);
    return false;
  }
  OpeningSettings def{};
  GetLibDefault(OpeningDefaultId(p->kind, p->libTool), nullptr, nullptr, &def);
  const bool flipped = ef::Read<uint8_t>(&rec, ef::kOpeningRevealSide) != 0;
  return flipped != (def.insetMode == kDirectionWord);
}

void ShiftOpeningCentre(Wind* rec) {
  const OpeningPlacement* p = CurOpeningPlacement();
  if (p == nullptr || rec == nullptr || p->mode == kPlaceAtCentre) return;
  const double a = p->partSizeA, b = p->partSizeB;
  if (std::fabs(a - b) < kOpeningEps) return;
  const bool same = ef::Read<uint8_t>(rec, ef::kOpeningMirror) == ef::Read<uint8_t>(rec, ef::kOpeningSide);
  rec->pos += same ? (b - a) / 2.0 : (a - b) / 2.0;
}

// The opening is always in its wall by now (it is the feedback of the choice), so whether the user
// was asked decides only which point the caller hands in.
void FinishOpening([[maybe_unused]] bool asked, bool* chosen, const Coord* point) {
  OpeningPlacement* p = CurOpeningPlacement();
  if (p == nullptr || chosen == nullptr) return;
  const int32_t wall = CurWall(*p);
  Wall wallRec;
  Wind rec;
  if (!ReadOpening(*p, &rec) || !ReadWall(wall, &wallRec)) *chosen = false;
  if (!*chosen) {
    if (p->opening != 0) {
      // The opening was linked into the wall as the feedback: it leaves it, and its slot is free.
      UnlinkOpeningFromWall(wall, p->opening, p->kind);
      FreeOpening(p->opening, false, p->kind);
      p->opening = 0;
    }
    return;
  }
  const int32_t op = p->opening;
  // The wall is taken off the screen while the record changes, and drawn again below: the final fill,
  // the orientation bytes and the centre shift all change what it shows.
  DrawWallSnapMode(wall, SnapUnregMode);
  if (GetOpeningWall(op, p->kind) != wall) LinkOpeningToWall(wall, op, p->kind);
  OpeningFromDefaults(op, p->kind, p->libTool, false);
  const bool labels = AutoLabelOn(kAutoLabelOpenings);
  if (labels) LabelWindDoor(op, p->kind);

  // Which face and which end of the opening the user pointed at.
  ReadOpening(*p, &rec);
  Coord c[4];
  CalcOpeningCorners(op, &wallRec, c, nullptr, nullptr, p->kind);
  const Coord at = point != nullptr ? *point : Coord{0.0, 0.0};
  const double d1 = DistCoord(&at, &c[0]), d2 = DistCoord(&at, &c[1]);
  const double d3 = DistCoord(&at, &c[2]), d4 = DistCoord(&at, &c[3]);
  const bool face = d2 < d1 ? d4 < d1 : d3 < d2;
  const bool end = face ? d2 > d1 : d2 <= d1;
  ef::Write<uint8_t>(&rec, ef::kOpeningSide, face ? 1 : 0);
  ef::Write<uint8_t>(&rec, ef::kOpeningMirror, end ? 1 : 0);
  ShiftOpeningCentre(&rec);
  PutWindDoorRec(op, &rec, p->kind);

  const uint8_t savedRecording = gRecording();
  EraseMode() = 0;
  DrawWallSnapMode(wall, SnapRegOn);
  ReadOpening(*p, &rec);
  if (labels && rec.label > 0 && PlanViewSettings().doorWindowDisplay > 0) {
    gRecording() = 1;
    DrwLabel(rec.label);
    gRecording() = savedRecording;
  }
}

void InputWindDoor(Coord click, int16_t toolCode) {
  if (CurWinKind() != kWinKindPlan) return;
  const int16_t base = BaseTool(toolCode);
  if (base != kWindowTool && base != kDoorTool) return;
  const int16_t kind = base == kWindowTool ? kWindKind : kDoorKind;
  const bool window = kind == kWindKind;
  // The defaults of the tool: an add-on's tool has a record of its own.
  const int16_t defId = OpeningDefaultId(kind, toolCode);

  int32_t wallA = 0;
  SnapRef endB{};
  if (!FindClickedWalls(click, &wallA, &endB)) return;

  const int16_t method = GetToolMethods().openingMethod;
  OpeningPlacement* p = BeginOpeningPlacement(kind, toolCode, click, method);
  if (endB.kind != 0) {
    Wall w;
    if (ReadWall(endB.index, &w)) {
      const bool atBegin = endB.sub == 1 || endB.sub == kLastOutlineCorner;
      AddOpeningCandidate(endB.index, atBegin ? w.begNode : w.endNode, p);
    }
  } else {
    AddOpeningCandidate(wallA, 0, p);
  }
  if (p->cands.empty() || ReserveNewOpening(p) == 0) {
    EndOpeningPlacement(false);
    return;
  }
  if (p->cands.front().oneSided != 0) AddNodeCandidates(p);
  OpeningCandidatePositions(0, 0, p);
  ShowOpeningNearClick(p, true);
  SetCoordLock(0);

  // Choosing the wall and the side, unless there is nothing to choose.
  bool asked = false;
  bool chosen = true;
  Coord last = click;
  const bool single = p->cands.size() == 1 && (p->cands.front().oneSided == 0 || method == kPlaceAtCentre);
  if (!single) {
    IsSideFlipOff(true);
    RedrawCurWall(*p);
    asked = true;
    chosen = AskPlacementPoint(kChoosePrompt, kChoosePointKind, &last);
    if (chosen) {
      // The feedback followed the cursor; a typed point lands the same way.
      OpeningFollowMouse(&last, false);
      if (IsSideFlipOff(false)) PlaceOpeningNow();
    }
  }

  // The direction the opening faces.
  OpeningSettings def{};
  tb::Handle defPars = nullptr;
  GetLibDefault(defId, &defPars, nullptr, &def);
  const bool hasPars = defPars != nullptr && GetHdlSize(defPars) > 0;
  if (chosen && (hasPars || def.insetMode == kDirectionWord || AutoWinDimOn(window))) {
    if (!asked) RedrawCurWall(*p);
    ClearOpeningMarkFlag();
    asked = true;
    chosen = AskPlacementPoint(window ? kWindowDirPrompt : kDoorDirPrompt, kOpeningPointKind, &last);
    if (chosen) {
      SetOnePointKind(kOpeningPointKind);
      OpeningFollowMouse(&last, false);
      SetOnePointKind(0);
    }
    Wind rec;
    if (p->sideMarkShown != 0 && ReadOpening(*p, &rec)) {
      DrawOpeningSideMark(p, true, ef::Read<uint8_t>(&rec, ef::kOpeningRevealSide));
    }
  }

  // An opening that does not fit its wall only with the user's consent.
  if (chosen) {
    GetLibDefault(defId, nullptr, nullptr, &def);
    Wind rec;
    if (ReadOpening(*p, &rec) && !OpeningFits(CurWall(*p), rec.pos, def.width, def.sill, def.height)) {
      char text[256] = "";
      GetCStr(text, window ? kWindowNoFitStr : kDoorNoFitStr);
      if (!AskCaution(text)) chosen = false;
    }
  }

  const Coord origin{0.0, 0.0};
  FinishOpening(asked, &chosen, asked ? &last : &origin);
  if (!chosen) {
    EndOpeningPlacement(false);
    return;
  }

  const int32_t op = p->opening;
  Wind rec;
  if (ReadOpening(*p, &rec) && rec.head.unId == 0) {
    const int32_t id = GetNewUnId();
    SetWindDoorField(op, kSetUnId, &id, kind);
  }
  const uint8_t savedRecording = gRecording();
  if (AutoWinDimOn(window)) {
    gRecording() = 1;
    EraseMode() = 0;
    MakeAutoWinDim(op, kind);
  }
  gRecording() = savedRecording;
  LogOneChangeStep(window ? kWindChange : kDoorChange, op);
  // The ID text of the kind's opening settings counts up for the next opening.
  IncrLibDefaultId(defId);
  EndOpeningPlacement(true);
}
