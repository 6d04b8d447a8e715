/*
 * Puts a window or door into a wall and lets it follow the mouse until it is settled. One
 * placement is in progress at a time, held in gPlacement: BeginOpeningPlacement makes it, its
 * candidate walls must then be filled in, PlaceNewOpening creates the record and links it at the
 * first place that fits, OpeningFollowMouse moves or flips it, and EndOpeningPlacement keeps or
 * removes it. A wall names its first window and first door; the openings of one kind are chained
 * from there, and the first one's back link is the negative wall number. Changes to a shown wall
 * are bracketed by DrawWallSnapMode, once to take the old state away and once to draw the new one.
 */
#include "tools/opening_place.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>

#include "base/handle_utils.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "database/elem_links.h"
#include "database/memo_handles.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/elem_ind_checks.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "settings/lib_default_recs.h"
#include "tools/loop_tools.h"
#include "base/core_hooks.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "shell/editor_hooks.h"
#include "tools/input_services.h"
#include "tools/input_steps.h"

namespace ef = elemfields;

namespace {

// Rounding slack, so that an opening flush with a wall's end or top still fits. It also decides
// whether a candidate's two centres count as different places.
constexpr double kFitEps = 0.0001;

// Field codes of the opening chain and of the opening record.
constexpr int16_t kSetOpeningPos = 1210;
constexpr int16_t kSetPrevLink = 1220;
constexpr int16_t kSetNextLink = 1221;
constexpr int16_t kClearNextLink = 2221;
constexpr int16_t kSetFirstWind = 1230;
constexpr int16_t kSetFirstDoor = 1231;
constexpr int16_t kSetFlip = 1237;

// The highlight pen of the side mark.
constexpr int16_t kHighlightPen = 255;
// The tool kind of the window tool (any other kind names the door tool).
constexpr int16_t kWindowToolKind = 5;

// Pointers given out by CurOpeningPlacement and BeginOpeningPlacement die with this object, at the
// next Begin or End.
std::unique_ptr<OpeningPlacement> gPlacement;

ElemTypeCode OpeningType(int16_t kind) { return kind == kWindKind ? kWindType : kDoorType; }


const Wall* WallOf(int32_t ind) { return IsLiveElem(kWallType, ind) ? reinterpret_cast<const Wall*>(GetWallRec(ind)) : nullptr; }
// Uses the table test and not the live test of WallOf: OpeningFromDefaults reads through here a
// record that ReserveNewOpening has just cleared, its state still 0.
Wind* OpeningRec(int32_t ind, int16_t kind) {
  const ElemTypeCode type = OpeningType(kind);
  return IsInElemTable(type, ind) ? reinterpret_cast<Wind*>(GetElemRec(type, ind)) : nullptr;
}

// The first opening's half width: from its record, or from its defaults before it has one.
double HalfWidth(const OpeningPlacement& p) {
  const Wind* rec = p.opening != 0 ? OpeningRec(p.opening, p.kind) : nullptr;
  if (rec != nullptr) return rec->width / 2.0;
  OpeningSettings def{};
  GetLibDefault(OpeningDefaultId(p.kind, p.libTool), nullptr, nullptr, &def);
  return def.width / 2.0;
}

// Walks a wall's opening chain to its last member (bounded by the table's size); 0 for none.
int32_t LastInChain(int32_t first, int16_t kind) {
  const ElemTypeCode type = OpeningType(kind);
  int32_t last = 0;
  int32_t at = first;
  // The step limit ends the walk on a chain that loops back on itself. A link that is zero,
  // negative or outside the table ends it too, and last stays at the last good member.
  for (int32_t steps = CountOf(type); at > 0 && IsInElemTable(type, at) && steps > 0; --steps) {
    last = at;
    at = OpeningRec(at, kind)->nextLink;
  }
  return last;
}

// Fills a copy of the note's record and writes it back whole. The text field is cleared first and
// its last byte is left out of the copy, so the text ends in a zero even when it had to be cut.
void NewNote(int32_t ind, int32_t owner, uint8_t role, const char* text, size_t len) {
  Note* rec = reinterpret_cast<Note*>(GetNoteRec(ind));
  Note note = *rec;
  note.head.state = 1;
  note.head.story = UndoCurStory();
  note.head.unId = GetNewUnId();
  note.owner = owner;
  note.ownerKind = 4;  // a WinDim
  note.ownerSubKind = role;
  std::memset(note.text, 0, sizeof note.text);
  std::memcpy(note.text, text, std::min(len, sizeof note.text - 1));
  PutNoteRec(ind, &note);
}

}  // namespace

OpeningPlacement* CurOpeningPlacement() { return gPlacement.get(); }

// A placement still in progress is dropped without touching its opening;
// EndOpeningPlacement(false) must come first if that opening is to go. Any kind other than the
// window kind counts as a door.
OpeningPlacement* BeginOpeningPlacement(int16_t kind, int16_t libTool, Coord refPt, int16_t mode) {
  gPlacement = std::make_unique<OpeningPlacement>();
  gPlacement->kind = kind == kWindKind ? kWindKind : kDoorKind;
  gPlacement->libTool = libTool;
  gPlacement->refPt = refPt;
  gPlacement->mode = mode;
  return gPlacement.get();
}

void EndOpeningPlacement(bool keep) {
  if (gPlacement == nullptr) return;
  OpeningPlacement& p = *gPlacement;
  if (!keep && p.opening != 0 && !p.cands.empty() && p.curCand >= 0 &&
      p.curCand < static_cast<int16_t>(p.cands.size())) {
    // The current candidate tells which wall's chain holds the opening. It is taken out before it
    // is freed, so that neither the wall nor a neighbour goes on naming the freed number.
    UnlinkOpeningFromWall(p.cands[static_cast<size_t>(p.curCand)].wallInd, p.opening, p.kind);
    FreeOpening(p.opening, false, p.kind);
  }
  gPlacement.reset();
}

// Gives a placement its one opening; 0 when it already has one or the table has no room.
int32_t ReserveNewOpening(OpeningPlacement* placement) {
  if (placement == nullptr || placement->opening != 0) return 0;
  OpeningPlacement& p = *placement;
  const int32_t ind = p.kind == kWindKind ? NewWindInd() : NewDoorInd();
  if (ind == 0) {
    SetMemFullFlag();
    return 0;
  }
  // A slot taken again must not keep the links of the opening that had it.
  Wind cleared{};
  PutWindDoorRec(ind, &cleared, p.kind);
  // Must be set before the defaults are read: OpeningFromDefaults fills the placement's height,
  // part sizes and two-sided flag only when the placement already names this opening.
  p.opening = ind;
  OpeningFromDefaults(ind, p.kind, p.libTool, true);
  return ind;
}

bool ShowOpeningNearClick(OpeningPlacement* placement, bool anyPlace) {
  if (placement == nullptr || placement->cands.empty()) return false;
  OpeningPlacement& p = *placement;
  const Wind* rec = OpeningRec(p.opening, p.kind);
  if (rec == nullptr) return false;
  // Index numbers are sorted and not the candidates themselves, because curCand refers to a
  // candidate's place in the unsorted list. Candidates at equal distance keep their order.
  std::vector<size_t> order(p.cands.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&p](size_t a, size_t b) {
    return DistCoord(&p.refPt, &p.cands[a].foot) < DistCoord(&p.refPt, &p.cands[b].foot);
  });
  auto show = [&p](size_t cand, int16_t side) {
    const OpeningCandidate& c = p.cands[cand];
    // The position is set before linking, since LinkOpeningToWall redraws the wall with the
    // opening in it.
    SetOpeningPos(p.opening, p.kind, c.centre[side]);
    LinkOpeningToWall(c.wallInd, p.opening, p.kind);
    p.curCand = static_cast<int16_t>(cand);
    p.curSide = side;
  };
  for (size_t i : order) {
    const OpeningCandidate& c = p.cands[i];
    // A one-sided candidate has the same centre in both entries, so a second test would give the
    // same answer.
    const int sides = c.oneSided == 0 ? 2 : 1;
    for (int16_t s = 0; s < sides; ++s) {
      if (!OpeningFits(c.wallInd, c.centre[s], rec->width, rec->sillHeight, p.height)) continue;
      show(i, s);
      return true;
    }
  }
  if (!anyPlace) return false;
  // With anyPlace set, the nearest candidate is used even though the opening fits nowhere.
  show(order.front(), 0);
  return true;
}

int32_t PlaceNewOpening(OpeningPlacement* placement) {
  if (placement == nullptr || placement->cands.empty() || placement->opening != 0) return 0;
  // The order matters: reserving fills in the width, the centres are half a width from the click,
  // and the fit test needs both.
  const int32_t ind = ReserveNewOpening(placement);
  if (ind == 0) return 0;
  OpeningCandidatePositions(0, 0, placement);
  if (ShowOpeningNearClick(placement, false)) return ind;
  // No room anywhere: the new record goes again.
  FreeOpening(ind, false, placement->kind);
  // Back to 0, or a later call would be refused as if the placement already had its opening.
  placement->opening = 0;
  return 0;
}

// Makes a WinDim with its four notes, all or nothing: *winDim is the new number, or 0 with the
// memory-full flag set.
void NewWinDimRecords(int32_t* winDim, int16_t toolKind) {
  if (winDim == nullptr) return;
  const int32_t dim = NewWinDimInd();
  int32_t notes[4] = {0, 0, 0, 0};
  bool ok = dim != 0;
  // The first number that cannot be had ends the search; the entries after it stay 0, which tells
  // the clean-up below what to give back.
  for (int32_t& n : notes) {
    if (!ok) break;
    n = NewNoteInd();
    ok = n != 0;
  }
  if (!ok) {
    SetMemFullFlag();
    for (int32_t n : notes) {
      if (n != 0) GetNoteRec(n)->state = 0;
    }
    if (dim != 0) FreeWinDim(dim);
    *winDim = 0;
    return;
  }
  WinDim* rec = reinterpret_cast<WinDim*>(GetWinDimRec(dim));
  WinDim wd = *rec;
  wd.head.state = 1;
  wd.head.story = UndoCurStory();
  wd.head.unId = GetNewUnId();
  wd.note1 = notes[0];
  wd.note2 = notes[1];
  wd.note3 = notes[2];
  wd.note4 = notes[3];
  PutWinDimRec(dim, &wd);
  // Notes 1 to 3 start with a placeholder text; the fourth, below, carries the name of the default
  // library part.
  for (uint8_t role = 1; role <= 3; ++role) NewNote(notes[role - 1], dim, role, "????", 4);
  int32_t part = 0;
  GetLibDefault(toolKind == kWindowToolKind ? kWindKind : kDoorKind, nullptr, &part, nullptr);
  char partName[256] = {};
  if (part <= 0 || !GetEditorHooks().libPartTitle(part, partName)) partName[0] = '\0';
  char text[26] = {};
  text[0] = static_cast<char>(0xFF);
  // The text is a 0xFF byte, then at most 24 bytes of the name, then a zero. A name of 30 bytes is
  // cut to 24 and the note's length is 25; without a name only the 0xFF byte is left.
  const size_t nameLen = strnlen(partName, 31);
  std::memcpy(text + 1, partName, std::min(nameLen, sizeof text - 2));
  NewNote(notes[3], dim, 4, text, std::min(nameLen, sizeof text - 2) + 1);
  *winDim = dim;
}

// Looks only at the wall's own measures, not at its other openings. On a wall 5 long, an opening 1
// wide fits with its centre from 0.5 to 4.5, both ends included thanks to the slack; sill plus
// height may likewise just reach the wall's height.
bool OpeningFits(int32_t wallInd, double centre, double width, double sill, double height) {
  const Wall* wall = WallOf(wallInd);
  if (wall == nullptr) return false;
  return sill + height < wall->height + kFitEps && centre - width / 2.0 > -kFitEps &&
         centre + width / 2.0 < WallRefLength(wallInd) + kFitEps;
}

double WallRefLength(int32_t wallInd) {
  if (!IsInElemTable(kWallType, wallInd)) return 0.0;
  const Wall* wall = reinterpret_cast<const Wall*>(GetWallRec(wallInd));
  const Coord b = NodePos(wall->begNode), e = NodePos(wall->endNode);
  const double chord = DistCoord(&b, &e);
  const double a = std::fabs(wall->arcAngle);
  // A nearly straight wall would divide by a sine close to zero, so its chord is taken as its
  // length.
  if (a < kWallArcEps) return chord;
  // Radius times angle. For a half circle over a chord of 2 the radius is 2 / (2 * 1) = 1 and the
  // length 3.1416. The angle's sign, the side of the bulge, plays no part.
  return chord / (2.0 * std::sin(a / 2.0)) * a;
}

// The smallest turn between the given angle and the direction from one point to the other, across
// the zero direction too. For 0.1 and 6.2 the plain difference is 6.1, but with a full turn added
// it is 0.183, which is returned. Both angles must lie within one turn of each other.
double AngleDistance(const Coord* from, const Coord* to, double angle) {
  const double b = CalcAng(from, to);
  return std::fmin(std::fabs(angle - b), std::fmin(std::fabs(angle - b + kTwoPi), std::fabs(angle - (b + kTwoPi))));
}

// Callers use it in pairs: SnapUnregMode while the records still hold the old state, SnapRegOn
// after the change. The two global flags are put back, so a drawing already under way keeps its
// own mode.
void DrawWallSnapMode(int32_t wallInd, WallSnapDraw mode) {
  if (!IsLiveElem(kWallType, wallInd)) return;
  const uint8_t savedRemoving = gRemoving(), savedRecording = gRecording();
  gRemoving() = mode == SnapUnregMode ? 1 : 0;
  gRecording() = 1;
  DrawElem(kWallType, wallInd);
  gRemoving() = savedRemoving;
  gRecording() = savedRecording;
}

void SetOpeningPos(int32_t opening, int16_t kind, double pos) {
  SetWindDoorField(opening, kSetOpeningPos, &pos, kind);
}

// True only when the side changed; an equal value is not written.
bool SetOpeningFlip(int32_t opening, uint8_t flip, int16_t kind) {
  const Wind* rec = OpeningRec(opening, kind);
  if (rec == nullptr || ef::Read<uint8_t>(rec, ef::kOpeningRevealSide) == flip) return false;
  SetWindDoorField(opening, kSetFlip, &flip, kind);
  return true;
}

// Appends the opening to the wall's chain of its kind, without drawing. Unless it is already the
// last member, it must be in no chain, because its own links are overwritten.
void LinkCatalogueOpening(int32_t wallInd, int32_t opening, int16_t kind) {
  const Wall* wall = WallOf(wallInd);
  if (wall == nullptr || OpeningRec(opening, kind) == nullptr) return;
  const int32_t first = kind == kWindKind ? wall->firstWind : wall->firstDoor;
  const int32_t last = LastInChain(first, kind);
  if (last == opening) return;  // already its wall's last opening
  if (last != 0) {
    SetWindDoorField(last, kSetNextLink, &opening, kind);
    SetWindDoorField(opening, kSetPrevLink, &last, kind);
  } else {
    SetWallField(wallInd, kind == kWindKind ? kSetFirstWind : kSetFirstDoor, &opening);
    // A negative back link marks the first member and names the wall: the first window of wall 7
    // gets -7.
    const int32_t owner = -wallInd;
    SetWindDoorField(opening, kSetPrevLink, &owner, kind);
  }
  // The new member is the last one, so a next link from earlier use must not lead on into another
  // chain.
  SetWindDoorField(opening, kClearNextLink, nullptr, kind);
}

void LinkOpeningToWall(int32_t wallInd, int32_t opening, int16_t kind) {
  const Wall* wall = WallOf(wallInd);
  if (wall == nullptr || OpeningRec(opening, kind) == nullptr) return;
  // Tested before drawing, so that an opening already in its place causes no redraw.
  if (LastInChain(kind == kWindKind ? wall->firstWind : wall->firstDoor, kind) == opening) return;
  DrawWallSnapMode(wallInd, SnapUnregMode);
  LinkCatalogueOpening(wallInd, opening, kind);
  DrawWallSnapMode(wallInd, SnapRegOn);
}

void UnlinkOpeningFromWall(int32_t wallInd, int32_t opening, int16_t kind) {
  const Wall* wall = WallOf(wallInd);
  const Wind* rec = OpeningRec(opening, kind);
  if (wall == nullptr || rec == nullptr) return;
  DrawWallSnapMode(wallInd, SnapUnregMode);
  // The opening is spliced out, so the openings after it stay in the chain.
  const int32_t prev = rec->ownerLink, next = rec->nextLink;
  if (prev < 0) {
    if ((kind == kWindKind ? wall->firstWind : wall->firstDoor) == opening) {
      // The next opening becomes the first, or the wall's field becomes 0 when there is none.
      SetWallField(wallInd, kind == kWindKind ? kSetFirstWind : kSetFirstDoor, &next);
    }
  } else if (prev > 0 && OpeningRec(prev, kind) != nullptr) {
    SetWindDoorField(prev, kSetNextLink, &next, kind);
  }
  // The next opening takes over the back link as it is, negative wall number included. With 3, 5,
  // 8 on wall 7, removing 3 gives 5 the link -7; removing 5 instead joins 3 and 8.
  if (next > 0 && OpeningRec(next, kind) != nullptr) SetWindDoorField(next, kSetPrevLink, &prev, kind);
  // Cleared links let the opening be linked to another wall afterwards.
  const int32_t none = 0;
  SetWindDoorField(opening, kSetPrevLink, &none, kind);
  SetWindDoorField(opening, kClearNextLink, nullptr, kind);
  DrawWallSnapMode(wallInd, SnapRegOn);
}

int16_t OpeningDefaultId(int16_t kind, int16_t libTool) {
  const int16_t id = ToolLibPartKind(libTool);
  int16_t base = 0;
  // The tool's own library kind counts only if its defaults are based on the wanted kind;
  // otherwise the general window or door defaults are used.
  return id != 0 && GetLibDefaultInfo(id, nullptr, nullptr, &base, nullptr) && base == kind ? id : kind;
}

// Fills an opening from the tool's defaults. It starts from a copy of the stored record, so fields
// not set here, such as the chain links, survive. With withId false it refills an opening already
// being placed, which keeps its unique number and the side picked by the mouse.
void OpeningFromDefaults(int32_t opening, int16_t kind, int16_t libTool, bool withId) {
  Wind* stored = OpeningRec(opening, kind);
  if (stored == nullptr) return;
  Wind rec = *stored;
  OpeningSettings def{};
  int32_t part = 0;
  tb::Handle defPars = nullptr;
  GetLibDefault(OpeningDefaultId(kind, libTool), &defPars, &part, &def);
  // The state byte holds the pen and must not be 0 for an element in use, so a pen of 0 or less
  // becomes 1.
  rec.head.state = static_cast<int8_t>(def.pen > 0 ? def.pen : 1);
  rec.head.layer = def.layer;
  if (rec.head.story == 0) rec.head.story = UndoCurStory();
  rec.kind = static_cast<uint8_t>(kind == kWindKind ? kWindKind : kDoorKind);
  rec.libInd = part;
  rec.width = def.width;
  rec.height = def.height;
  rec.sillHeight = def.sill;
  rec.revealDepth = def.insetDepth;
  rec.jambStep = def.jambStep;
  ef::Write<uint8_t>(&rec, ef::kOpeningMirror, def.mirror);
  ef::Write<uint8_t>(&rec, ef::kOpeningSide, def.side);
  // The tool's shaped inset is the new opening's reveal; the flag word carries the outline flag.
  PutOpeningReveal(&rec, def.insetMode == 2, def.insetV1, def.insetV2, def.insetH);
  rec.rsv80 = static_cast<uint16_t>(def.flags);
  // The side the user chose while placing is kept when the record is filled again.
  if (withId) ef::Write<uint8_t>(&rec, ef::kOpeningRevealSide, def.revealSide);
  static_assert(sizeof def.id <= sizeof rec.idText);
  std::memcpy(rec.idText, def.id, sizeof def.id);
  rec.idText[sizeof rec.idText - 1] = 0;
  if (withId) rec.head.unId = GetNewUnId();
  // The tool's parameters become the opening's own, so its settings can be edited and its scripts
  // run with them; a memo the record has is written again in place.
  if (defPars != nullptr && tb::GetHandleSize(defPars) > 0) StoreHandleMemo(&rec.addPar, defPars);
  double sizes[4] = {0.0, 0.0, 0.0, 0.0};
  GetCoreHooks().libPartSizes(part, &rec, &sizes[0], &sizes[1], &sizes[2], &sizes[3]);
  PutWindDoorRec(opening, &rec, kind);
  // Only the opening being placed passes its part sizes and height on; for another one the
  // placement must stay as it is.
  if (gPlacement != nullptr && gPlacement->opening == opening) {
    OpeningPlacement& p = *gPlacement;
    p.twoSided = def.insetMode == 2 && OnePointKind() != 1 ? 1 : 0;
    p.partSizeA = static_cast<float>(sizes[0]);
    p.partSizeB = static_cast<float>(sizes[1]);
    p.partSizeC = static_cast<int32_t>(std::lround(sizes[2]));
    p.partSizeD = static_cast<int32_t>(std::lround(sizes[3]));
    p.height = def.height;
  }
}

// Turns each click position into the centres the opening may take. With a click at 3 and a width
// of 1, side 0 is centred at 3.5 and side 1 at 2.5. One-sided candidates and placing at the centre
// get the same value twice, so either entry can be read. Must run again whenever the width
// changes.
void OpeningCandidatePositions(int16_t, int16_t, OpeningPlacement* placement) {
  if (placement == nullptr) return;
  const double w = HalfWidth(*placement);
  for (OpeningCandidate& c : placement->cands) {
    if (placement->mode == kPlaceAtCentre) {
      c.centre[0] = c.centre[1] = c.clickPos;
    } else if (c.oneSided != 0) {
      c.centre[0] = c.centre[1] = c.sideCode == c.oneSided ? c.clickPos + w : c.clickPos - w;
    } else {
      c.centre[0] = c.clickPos + w;
      c.centre[1] = c.clickPos - w;
    }
  }
}

// Draws or wipes the line that shows the chosen face. Two-sided openings have no such mark.
void DrawOpeningSideMark(OpeningPlacement* placement, bool erase, int16_t side) {
  if (placement == nullptr || placement->twoSided != 0 || placement->cands.empty()) return;
  if (placement->curCand < 0 || placement->curCand >= static_cast<int16_t>(placement->cands.size())) return;
  const int32_t wallInd = placement->cands[static_cast<size_t>(placement->curCand)].wallInd;
  const Wall* wall = WallOf(wallInd);
  const Wind* rec = OpeningRec(placement->opening, placement->kind);
  if (wall == nullptr || rec == nullptr) return;
  Coord corners[4];
  CalcOpeningCorners(placement->opening, wall, corners, nullptr, nullptr, placement->kind);
  // The width line on the reference face, moved across the wall by the opening's depth (from the
  // other face for side 1).
  const double depth = side == 1 ? wall->thick - rec->revealDepth : rec->revealDepth;
  // The part of the way across the wall. With a thickness of 0.3 and a depth of 0.1 it is 1/3, and
  // for side 1 it is 0.2 / 0.3 = 2/3. A wall without thickness gets 0 and no division.
  const double t = wall->thick > 0.0 ? depth / wall->thick : 0.0;
  const Coord a{corners[0].x + (corners[3].x - corners[0].x) * t, corners[0].y + (corners[3].y - corners[0].y) * t};
  const Coord b{corners[1].x + (corners[2].x - corners[1].x) * t, corners[1].y + (corners[2].y - corners[1].y) * t};
  const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  tb::PenNormal();
  // Erasing paints the same line in white, so the caller must pass the side the mark was drawn
  // with.
  if (erase) {
    PenPatWhite();
  } else {
    SetPenFore(kHighlightPen);
  }
  DrawPixLine(&pa, &pb);
  tb::PenNormal();
  placement->sideMarkShown = erase ? 0 : 1;
}

// Moves or flips the opening to suit the cursor at pt. With noDraw set, the wall redraws are left
// out.
void OpeningFollowMouse(const Coord* pt, bool noDraw) {
  OpeningPlacement* p = gPlacement.get();
  if (p == nullptr || pt == nullptr || p->cands.empty() || p->opening == 0) return;
  const int16_t n = static_cast<int16_t>(p->cands.size());
  if (p->curCand < 0 || p->curCand >= n) p->curCand = 0;
  OpeningCandidate& cur = p->cands[static_cast<size_t>(p->curCand)];

  if (OnePointKind() == kOpeningPointKind) {
    // Along a single wall the cursor picks the face the opening opens to.
    const Wall* wall = WallOf(cur.wallInd);
    const Wind* rec = OpeningRec(p->opening, p->kind);
    if (wall == nullptr || rec == nullptr) return;
    Coord c[4];
    CalcOpeningCorners(p->opening, wall, c, nullptr, nullptr, p->kind);
    const double d0 = DistCoord(pt, &c[0]), d1 = DistCoord(pt, &c[1]);
    const double e = std::fmin(d0, d1);
    // The distance to the corner across the wall from the nearer reference corner: if it is the
    // smaller one, the cursor is closer to the far face.
    const double f = d0 <= d1 ? DistCoord(pt, &c[3]) : DistCoord(pt, &c[2]);
    const bool twoSidedDoor = p->kind == kDoorKind && p->twoSided != 0;
    // With e = 1.0 and f = 0.8 the flip is 1, but 0 for a two-sided door, which uses the opposite
    // sense. At equal distances the door gets 1 and the others 0.
    const uint8_t flip = twoSidedDoor ? (f >= e ? 1 : 0) : (f < e ? 1 : 0);
    const uint8_t oldFlip = ef::Read<uint8_t>(rec, ef::kOpeningRevealSide);
    // An unchanged side needs work only when the mark is missing, and a two-sided opening never
    // has one.
    if (flip == oldFlip && (p->sideMarkShown != 0 || p->twoSided != 0)) return;
    if (p->twoSided != 0) {
      if (!noDraw) DrawWallSnapMode(cur.wallInd, SnapUnregMode);
      SetOpeningFlip(p->opening, flip, p->kind);
      if (!noDraw) DrawWallSnapMode(cur.wallInd, SnapRegOn);
      return;
    }
    // The old mark must be wiped with the old side, before the flip changes where the line lies.
    if (p->sideMarkShown != 0) DrawOpeningSideMark(p, true, oldFlip);
    SetOpeningFlip(p->opening, flip, p->kind);
    DrawOpeningSideMark(p, false, flip);
    return;
  }

  // Around several walls the direction of the cursor from the reference point picks the wall and
  // the side of the click the opening extends to.
  int16_t best = 0, bestSide = 0;
  double bestDist = 0.0;
  for (int16_t i = 0; i < n; ++i) {
    OpeningCandidate& c = p->cands[static_cast<size_t>(i)];
    c.angDist[0] = AngleDistance(&p->refPt, pt, c.wallAng[0]);
    // The 0.0 is only a filler: the comparison below skips side 1 of a one-sided candidate, so it
    // can never win as the nearest direction.
    c.angDist[1] = c.oneSided == 0 ? AngleDistance(&p->refPt, pt, c.wallAng[1]) : 0.0;
    if (i == 0 || c.angDist[0] < bestDist) {
      best = i;
      bestSide = 0;
      bestDist = c.angDist[0];
    }
    if (c.oneSided == 0 && c.angDist[1] < bestDist) {
      best = i;
      bestSide = 1;
      bestDist = c.angDist[1];
    }
  }
  const OpeningCandidate& win = p->cands[static_cast<size_t>(best)];
  const bool sameWall = win.wallInd == cur.wallInd;
  if (best == p->curCand) {
    // On the same candidate there is something to do only if no side was chosen yet or the other
    // side is another place. When placing at the centre both centres agree, so a turn of the
    // cursor changes nothing.
    const bool mayTurn = p->curSide < 0 || win.oneSided != 0 || std::fabs(win.centre[0] - win.centre[1]) >= kFitEps;
    if (!mayTurn || bestSide == p->curSide) return;
  }
  const Wind* rec = OpeningRec(p->opening, p->kind);
  if (rec == nullptr) return;
  // Never into a place where the opening does not fit: it stays where it is.
  if (!OpeningFits(win.wallInd, win.centre[bestSide], rec->width, rec->sillHeight, p->height)) return;
  if (!noDraw) {
    // On the same wall the chain stays and only the position changes, so a plain redraw is enough.
    // For another wall, unlinking and linking change both chains and do their own drawing.
    if (sameWall) {
      DrawWallSnapMode(cur.wallInd, SnapUnregMode);
    } else {
      UnlinkOpeningFromWall(cur.wallInd, p->opening, p->kind);
    }
  }
  // Written between the two drawings: the old place is already taken away and the new one not yet
  // drawn.
  SetOpeningPos(p->opening, p->kind, win.centre[bestSide]);
  if (!noDraw) {
    if (sameWall) {
      DrawWallSnapMode(win.wallInd, SnapRegOn);
    } else {
      LinkOpeningToWall(win.wallInd, p->opening, p->kind);
    }
  }
  // Recorded only after the move, so the return for a place that does not fit leaves the old
  // choice in force.
  p->curCand = best;
  p->curSide = bestSide;
}

// Applies the tool's current settings to the opening being placed, for the wall and side it has
// now.
void PlaceOpeningNow() {
  OpeningPlacement* p = gPlacement.get();
  if (p == nullptr || p->opening == 0 || p->cands.empty()) return;
  if (p->curCand < 0 || p->curCand >= static_cast<int16_t>(p->cands.size())) p->curCand = 0;
  const int32_t wallInd = p->cands[static_cast<size_t>(p->curCand)].wallInd;
  DrawWallSnapMode(wallInd, SnapUnregMode);
  OpeningFromDefaults(p->opening, p->kind, p->libTool, false);
  // The refill may have changed the width, so the centres are worked out anew before one is used.
  OpeningCandidatePositions(0, 0, p);
  const OpeningCandidate& c = p->cands[static_cast<size_t>(p->curCand)];
  // A side not chosen yet (below 0) counts as side 0.
  SetOpeningPos(p->opening, p->kind, c.centre[p->curSide == 1 ? 1 : 0]);
  DrawWallSnapMode(wallInd, SnapRegOn);
  if (OnePointKind() == kOpeningPointKind) {
    // After the redraw the mark counts as not drawn; otherwise the call below would return early
    // for an unchanged side and leave it out.
    p->sideMarkShown = 0;
    OpeningFollowMouseNow();
  }
}

// Runs the follow step for the mouse's present place, turned from pixels into plan coordinates.
// Two-sided openings are left alone.
void OpeningFollowMouseNow() {
  if (gPlacement == nullptr || gPlacement->twoSided != 0) return;
  tb::Point m{};
  tb::GetMouse(&m);
  const Coord pt{PixToX(m.h), PixToY(m.v)};
  OpeningFollowMouse(&pt, false);
}

// Clears only the flag and wipes nothing, so the next follow step along a single wall draws the
// mark again.
void ClearOpeningMarkFlag() {
  if (gPlacement != nullptr && gPlacement->twoSided == 0) gPlacement->sideMarkShown = 0;
}
