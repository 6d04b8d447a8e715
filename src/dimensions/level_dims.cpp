/*
 * Keeps level and elevation dimensions in step with what they measure: their values, their Notes
 * and their place on the plan. The text functions write the Notes and the placing functions derive
 * Note positions from the stored text width, so text comes before placing. The batch functions
 * pick dimensions by the linkChanged flag, copy them with DupLevDim, transform or re-level the
 * copy and end in Finish, which clears the flag. They share the current edit transform, the index
 * map and the memory-full flag that stops their loops.
 */
#include "dimensions/level_dims.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dimensions/assoc_dims.h"
#include "dimensions/dim_refs.h"
#include "base/story_lookups.h"
#include "edit/edit_xform.h"
#include "geom/elem_extents.h"
#include "database/window_services.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_texts.h"
#include "platform/toolbox/misc.h"
#include "tools/coord_input.h"

namespace {

// The value texts of level and elevation dimensions show a value below one unit with its leading
// zero in the decimal units (metric, decimal inches and decimal feet), whatever the standard says.
DimUnitFmt WithLeadingZero(DimUnitFmt fmt) {
  // Norms 6 to 8 keep the setting of the standard, because there show0Whole controls a feet part
  // of 0. fmt is a copy, so the plan's standard is not changed.
  if (fmt.norm <= 5 || fmt.norm == 9) fmt.show0Whole = 1;
  return fmt;
}

// Starts the Note's text as a signed value (the plus-minus mark alone) or empties it.
void StartValueText(Note* note, bool withSign) {
  // FormatDimValue takes the first character as its instruction, and the last result, such as
  // +2.50, no longer holds the mark; it has to be written again before each formatting.
  std::memset(note->text, 0, sizeof note->text);
  if (withSign) note->text[0] = static_cast<char>(kNoteSignedMark);
}

// v turned by the angle a.
Coord Turned(double x, double y, double c, double s) { return Coord{x * c - y * s, x * s + y * c}; }

}  // namespace

void UpdLevDimText(int32_t levDimInd) {
  if (!IsInElemTable(kLevDimType, levDimInd)) return;
  LevDim dim;
  std::memcpy(&dim, GetLevDimRec(levDimInd), sizeof dim);
  // The marker figure is the style byte; the byte after it asks for the signed value.
  const uint8_t kind = dim.style;
  const bool showSign = dim.frame != 0;
  const double level = dim.level;
  DimStandard standard;
  GetCurDimStandard(&standard);
  const DimUnitFmt fmt = WithLeadingZero(standard.entries[kDimUseLevel]);
  if (IsInElemTable(kNoteType, dim.note1)) {
    Note note;
    std::memcpy(&note, GetNoteRec(dim.note1), sizeof note);
    // Styles 8 and 9 show the sign in the second Note, so the main Note is not marked as signed
    // there.
    StartValueText(&note, showSign && kind < 8);
    FormatDimValue(&fmt, &standard.angle, level, &note, nullptr);
    PutNoteRec(dim.note1, &note);
  }
  if (kind == 8 || kind == 9) {
    if (!IsInElemTable(kNoteType, dim.note2)) {
      tb::SysBeep(1);
      return;
    }
    Note sign;
    std::memcpy(&sign, GetNoteRec(dim.note2), sizeof sign);
    std::memset(sign.text, 0, sizeof sign.text);
    sign.text[0] = level > 0.0001 ? '+' : level < -0.0001 ? '-' : static_cast<char>(kNoteSignedMark);
    std::memset(sign.suffix, 0, sizeof sign.suffix);
    CalcNoteWidth(&sign);
    PutNoteRec(dim.note2, &sign);
  }
  // Placing comes last because it reads the widths just stored in the Notes.
  PlaceLevDimNotes(levDimInd);
}

void PlaceLevDimNotes(int32_t levDimInd) {
  if (!IsInElemTable(kLevDimType, levDimInd)) return;
  LevDim dim;
  std::memcpy(&dim, GetLevDimRec(levDimInd), sizeof dim);
  const double pf = CurDrawScale().factor;
  const double c = std::cos(dim.angle), s = std::sin(dim.angle);
  const double u = dim.markerSize * pf;
  if (IsInElemTable(kNoteType, dim.note1)) {
    auto* note = reinterpret_cast<Note*>(GetNoteRec(dim.note1));
    const double S = note->size * pf, W = note->width * pf;
    // Offsets are set in the marker's own axes and then turned. Style 6 with W = 4, S = 2 and a
    // quarter turn: (-2,-1) becomes (1,-2), so the text stays centred on the point along its own
    // direction.
    Coord v;
    switch (dim.style) {
      case 4: v = Turned(S / 2.0 + u, 0.2 * S, c, s); break;
      case 5: v = Turned(S / 2.0 + u, -S / 2.0, c, s); break;
      case 6:
      case 7: v = Turned(-W / 2.0, -S / 2.0, c, s); break;
      case 8:
      case 9: v = Turned(-W / 2.0, -S, c, s); break;
      default: v = Turned(u, u, c, s); break;  // 0 to 3 (and the undefined kinds)
    }
    SetNoteUpright(note, Coord{dim.pt.x + v.x, dim.pt.y + v.y}, dim.angle);
  }
  if (dim.note2 > 0 && IsInElemTable(kNoteType, dim.note2)) {
    auto* sign = reinterpret_cast<Note*>(GetNoteRec(dim.note2));
    const Coord v = Turned(-sign->width * pf / 2.0, 0.3 * sign->size * pf, c, s);
    SetNoteUpright(sign, Coord{dim.pt.x + v.x, dim.pt.y + v.y}, dim.angle);
  }
}

void UpdElDimText(int32_t elDimInd) {
  if (!IsInElemTable(kElDimType, elDimInd)) return;
  ElDim dim;
  std::memcpy(&dim, GetElDimRec(elDimInd), sizeof dim);
  if (!IsInElemTable(kNoteType, dim.note)) return;
  DimStandard standard;
  GetCurDimStandard(&standard);
  const DimUnitFmt fmt = WithLeadingZero(standard.entries[kDimUseElevation]);
  Note note;
  std::memcpy(&note, GetNoteRec(dim.note), sizeof note);
  // The byte after the size selector asks for the signed value.
  StartValueText(&note, dim.fill != 0);
  // The value is the height above the user origin: a point at y = 5.2 with the origin at 2.0 is
  // written as 3.2.
  FormatDimValue(&fmt, &standard.angle, dim.pt.y - CoordInput().userOrigin.y, &note, nullptr);
  PutNoteRec(dim.note, &note);
}

// Places the elevation Note beside its marker. Run it after UpdElDimText when the text changes,
// since marker kind 1 centres the Note by its stored width.
void UpdElDimGeom(int32_t elDimInd) {
  if (!IsInElemTable(kElDimType, elDimInd)) return;
  ElDim dim;
  std::memcpy(&dim, GetElDimRec(elDimInd), sizeof dim);
  if (!IsInElemTable(kNoteType, dim.note)) return;
  Note note;
  std::memcpy(&note, GetNoteRec(dim.note), sizeof note);
  const double pf = CurDrawScale().factor;
  const double M = dim.markerSize * pf;
  // The triangle's half width as a factor of the marker size, by the text alignment (size selector).
  const double b = dim.sizeSel == 1 ? 1.0 : dim.sizeSel == 2 ? 1.73 : 0.58;
  double dx, dy;
  switch (dim.markerKind) {
    // Centred: -0.5 x width / markerSize of M, without dividing by a marker size that may be 0.
    case 1: dx = -0.5 * note.width * pf; dy = 1.2 * M; break;
    case 2: dx = (b + 0.5) * M; dy = 0.2 * M; break;
    case 3: dx = (2.0 * b + 0.2) * M; dy = 2.2 * M; break;
    case 4: dx = 0.5 * M; dy = 1.2 * M; break;
    default: dx = 0.0; dy = 1.2 * M; break;  // 0 (and the undefined kinds)
  }
  // For the opposite direction the offset is mirrored and the text height taken off as well: dy =
  // 1.2 with a height of 1 becomes -2.2.
  if (dim.markerDir != 0) dy = -dy - note.size * pf;
  note.pos = Coord{dim.pt.x + dx, dim.pt.y + dy};
  PutNoteRec(dim.note, &note);
}

namespace {

constexpr double kTwoPiL = 6.283185307179586476925;

bool LiveSlab(int32_t ceil) { return IsInElemTable(kCeilType, ceil) && GetCeilRec(ceil)->state > 0; }

// A slab's level: its story's level plus its top.
double SlabLevel(int32_t ceil) {
  // The index is not checked here, so callers test LiveSlab first. A story at 3.00 with a slab top
  // of 0.20 gives 3.20.
  const auto* c = reinterpret_cast<const Ceil*>(GetCeilRec(ceil));
  return GetStoryLevel(c->head.story) + c->elev;
}

Coord SlabBoxCentre(int32_t ceil) {
  Coord c{};
  GetPolyBoxCenter(&reinterpret_cast<const Ceil*>(GetCeilRec(ceil))->poly, &c);
  return c;
}

void MoveNote(int32_t note, Coord by) {
  if (!IsInElemTable(kNoteType, note)) return;
  Note n;
  std::memcpy(&n, GetNoteRec(note), sizeof n);
  n.pos.x += by.x;
  n.pos.y += by.y;
  PutNoteRec(note, &n);
}

}  // namespace

// Applies the current edit transform to one dimension; when that is no move, rotation or mirror,
// it can refit the marker to its slab instead. If the slab is live, the marker's offset from the
// slab's box centre is stored anew at the end, so a later refit starts from the new place.
void XformLevDim(int32_t levDimInd, bool refit) {
  if (!IsInElemTable(kLevDimType, levDimInd)) return;
  LevDim d;
  std::memcpy(&d, GetLevDimRec(levDimInd), sizeof d);
  const EditXform& xf = CurEditXform();
  switch (xf.kind) {
    case kXformMove: {
      const Coord old = d.pt;
      XformCoord(&d.pt);
      PutLevDimRec(levDimInd, &d);
      // The Notes are shifted by the same step and not placed again, which keeps the offset they
      // had from the marker.
      const Coord by{d.pt.x - old.x, d.pt.y - old.y};
      MoveNote(d.note1, by);
      MoveNote(d.note2, by);
      break;
    }
    case kXformRotate:
      XformCoord(&d.pt);
      RotateAngle(&d.angle);
      PutLevDimRec(levDimInd, &d);
      PlaceLevDimNotes(levDimInd);
      break;
    case kXformMirror:
      XformCoord(&d.pt);
      // The mirrored angle is twice the axis angle minus the old one plus half a turn: an axis at
      // 90 degrees and an angle of 30 give 330.
      d.angle = 2.0 * xf.axisAngle - d.angle + kTwoPiL / 2.0;
      if (d.angle < 0.0) d.angle += kTwoPiL;
      if (d.angle > kTwoPiL) d.angle -= kTwoPiL;
      PutLevDimRec(levDimInd, &d);
      PlaceLevDimNotes(levDimInd);
      break;
    default:
      if (refit && d.ceil > 0 && LiveSlab(d.ceil)) {
        const Coord c = SlabBoxCentre(d.ceil);
        // rsv144 still holds the offset stored earlier: with (2,1) there and the box centre now at
        // (14,5), the marker goes to (16,6).
        d.pt = Coord{c.x + d.rsv144.x, c.y + d.rsv144.y};
        PutLevDimRec(levDimInd, &d);
        PlaceLevDimNotes(levDimInd);
      }
      break;
  }
  std::memcpy(&d, GetLevDimRec(levDimInd), sizeof d);
  if (d.ceil > 0 && LiveSlab(d.ceil)) {
    const Coord c = SlabBoxCentre(d.ceil);
    d.rsv144 = Coord{d.pt.x - c.x, d.pt.y - c.y};  // the marker's offset from the slab's box centre
    PutLevDimRec(levDimInd, &d);
  }
}

void UpdStoryLevDims(bool followRefs, bool newTexts, int32_t oldScale, int16_t story, bool slabStoryToo) {
  const int16_t kind = DbWinKind();
  if (kind == 21 || kind == 23 || kind == 24) return;
  for (int32_t i = 1, n = GetElemCount(kLevDimType, nullptr, false); i <= n; ++i) {
    LevDim d;
    std::memcpy(&d, GetLevDimRec(i), sizeof d);
    if (d.head.state <= 0) continue;
    if (followRefs && d.ceil == -1) {
      d.head.state = 0;
      PutLevDimRec(i, &d);
      continue;
    }
    const bool slabOnStory = slabStoryToo && LiveSlab(d.ceil) && GetCeilRec(d.ceil)->story == story;
    if (!(story == kNoStory || d.head.story == story || slabOnStory)) continue;
    const double old = d.level;
    // Here the slab must have state 1, a stricter test than LiveSlab; a slab in another state is
    // let go by setting ceil to 0.
    if (d.ceil > 0 && LiveSlab(d.ceil) && GetCeilRec(d.ceil)->state == 1) {
      d.level = SlabLevel(d.ceil);
    } else {
      d.ceil = 0;
    }
    // word140 holds the slab's unId after a remapped copy. While it is not 0, a dimension that has
    // lost its slab keeps its last level and does not drop to the story level.
    if (d.ceil == 0 && d.word140 == 0) d.level = GetStoryLevel(d.head.story);
    // Stored first, since XformLevDim and UpdLevDimText read the record again by its index.
    PutLevDimRec(i, &d);
    if (followRefs && d.ceil > 0) XformLevDim(i, true);
    if (newTexts || std::fabs(d.level - old) > 0.0001) {
      UpdLevDimText(i);
    } else if (CurDrawScale().denom != oldScale) {
      PlaceLevDimNotes(i);
    }
  }
}

namespace {

bool LiveLevDim(int32_t i) { return IsInElemTable(kLevDimType, i) && GetLevDimRec(i)->state > 0; }
bool Flagged(int32_t i) { return LiveLevDim(i) && reinterpret_cast<const LevDim*>(GetLevDimRec(i))->linkChanged != 0; }

void FreeRecs(int32_t levDim, int32_t note1, int32_t note2) {
  if (IsInElemTable(kLevDimType, levDim)) GetLevDimRec(levDim)->state = 0;
  if (IsInElemTable(kNoteType, note1)) GetNoteRec(note1)->state = 0;
  if (IsInElemTable(kNoteType, note2)) GetNoteRec(note2)->state = 0;
}

// A copy of a Note for the new owner, stored at ind.
void CopyNoteTo(int32_t from, int32_t ind, int32_t owner, bool newId) {
  Note n;
  std::memcpy(&n, GetNoteRec(from), sizeof n);
  n.owner = owner;
  if (newId) n.head.index = 0, n.head.unId = GetNewUnId();
  PutNoteRec(ind, &n);
}

// The copy of the measured slab through the Ceil index map; a split slab gives the piece that holds
// the marker. A slab without a map entry stays.
int32_t RemapSlab(int32_t ceil, Coord pos) {
  const int32_t entry = IndexMapEntry(kCeilType, ceil);
  if (entry > 0) return entry;
  // Negative entries code a split slab as -k - 1, so -3 leads to k = 2.
  if (entry < 0) return FindSplitSlabPiece(&pos, -entry - 1);
  return ceil;
}

// The level of the slab the dimension measures, when it names one: stored, and the text renewed
// when it changed.
void TakeSlabLevel(int32_t i) {
  LevDim d;
  std::memcpy(&d, GetLevDimRec(i), sizeof d);
  if (!LiveSlab(d.ceil)) return;
  const double old = d.level;
  d.level = SlabLevel(d.ceil);
  PutLevDimRec(i, &d);
  if (std::fabs(d.level - old) > 0.0001) UpdLevDimText(i);
}

void ClearLinkFlag(int32_t i) {
  if (reinterpret_cast<const LevDim*>(GetLevDimRec(i))->linkChanged != 0) SetLevDimField(i, 2219, nullptr);
}

void Finish(int32_t copy) {
  ClearLinkFlag(copy);
  LogElemChange(kLevDimChange, copy);
  DrawDimElem(kLevDimType, copy, false);
}

}  // namespace

void DupLevDim(int32_t levDimInd, int32_t* copyInd, bool remapRefs, bool newIds) {
  if (copyInd == nullptr) return;
  // Without undo logging no copy is made and the index itself comes back, so callers compare it
  // with the original before they remove or transform anything.
  if (!IsUndoLogging()) {
    *copyInd = levDimInd;
    return;
  }
  *copyInd = 0;
  if (!LiveLevDim(levDimInd)) return;
  LevDim d;
  std::memcpy(&d, GetLevDimRec(levDimInd), sizeof d);
  const bool hasNote = IsInElemTable(kNoteType, d.note1) && d.note1 > 0;
  const bool hasSign = IsInElemTable(kNoteType, d.note2) && d.note2 > 0;
  // The sign Note is reserved only for a dimension that has one, so that no Note without an owner
  // is left behind.
  const int32_t c = NewLevDimInd();
  const int32_t n1 = c != 0 && hasNote ? NewNoteInd() : 0;
  const int32_t n2 = c != 0 && hasSign && (n1 != 0 || !hasNote) ? NewNoteInd() : 0;
  // The copy is all or nothing: if one slot is missing, the slots already reserved are given back
  // and the caller sees a copy index of 0.
  if (c == 0 || (hasNote && n1 == 0) || (hasSign && n2 == 0)) {
    FreeRecs(c, n1, n2);
    return;
  }
  if (hasNote) CopyNoteTo(d.note1, n1, c, newIds);
  if (hasSign) CopyNoteTo(d.note2, n2, c, newIds);
  d.note1 = n1;
  d.note2 = n2;
  if (newIds) d.head.index = 0, d.head.unId = GetNewUnId();
  // The cleared flag keeps a copy that lands in a slot not yet visited from being picked up by the
  // running loop.
  d.linkChanged = 0;
  if (remapRefs && d.ceil > 0) {
    d.ceil = RemapSlab(d.ceil, d.pt);
    d.word140 = LiveSlab(d.ceil) ? static_cast<uint32_t>(GetCeilRec(d.ceil)->unId) : 0;
  }
  PutLevDimRec(c, &d);
  SetIndexMapEntry(kLevDimType, levDimInd, c);
  *copyInd = c;
}

void UpdAssocLevDims(bool followRefs, bool elevated) {
  const int32_t n = GetElemCount(kLevDimType, nullptr, false);
  for (int32_t i = 1; i <= n && MemFullFlag() == 0; ++i) {
    if (!Flagged(i)) continue;
    DrawDimElem(kLevDimType, i, true);
    int32_t copy = 0;
    DupLevDim(i, &copy, true, false);
    if (copy == 0) {
      SetMemFullFlag();
      break;
    }
    // An equal index means the dimension is being edited in place, and removing it would delete
    // the result.
    if (copy != i) RmveLevDim(i);
    if (followRefs || elevated) TakeSlabLevel(copy);
    if (!followRefs) XformLevDim(copy, false);
    Finish(copy);
  }
}

void CopyMarkedLevDims(int32_t count, double elevOffset) {
  // The limit is fixed before copying, so copies added behind it are not visited.
  count = std::min(count, GetElemCount(kLevDimType, nullptr, false));
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    if (!Flagged(i)) continue;
    int32_t copy = 0;
    DupLevDim(i, &copy, true, true);
    if (copy == 0) {
      SetMemFullFlag();
      break;
    }
    if (copy == i) continue;  // nothing is copied without undo logging
    XformLevDim(copy, false);
    // The level is read again when the copies go to another height, through the slab index that
    // DupLevDim has already remapped.
    if (std::fabs(elevOffset) > 0.0001) TakeSlabLevel(copy);
    Finish(copy);
  }
}

void MoveSelectedLevDims() {
  const int32_t n = GetElemCount(kLevDimType, nullptr, false);
  for (int32_t i = 1; i <= n && MemFullFlag() == 0; ++i) {
    if (!Flagged(i)) continue;
    DrawDimElem(kLevDimType, i, true);
    int32_t copy = 0;
    DupLevDim(i, &copy, false, false);
    if (copy == 0) {
      SetMemFullFlag();
      break;
    }
    if (copy != i) RmveLevDim(i);
    XformLevDim(copy, false);
    Finish(copy);
  }
}

void CopySelectedLevDims(int32_t count) {
  count = std::min(count, GetElemCount(kLevDimType, nullptr, false));
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    if (!Flagged(i)) continue;
    int32_t copy = 0;
    DupLevDim(i, &copy, false, true);
    // An equal index has to be skipped, or the transform would move the original.
    if (copy == 0 || copy == i) continue;
    XformLevDim(copy, false);
    Finish(copy);
  }
}
