/*
 * Builds a Label record and ties it to an element in both directions. A per-type routine copies
 * the live record, finds an anchor and passes both to LabelOf; that calls MakeElemLabel to fill
 * and store the label, then writes the label's index into the element through the setter it was
 * given. The label in turn keeps its owner's index, type code and unique id. Look, text mode and
 * layer come from the settings as they stand at the call, so later changes to the settings do not
 * reach a stored label.
 */
#include "tools/elem_labels.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/sel_item.h"
#include "database/undo_log.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_services.h"
#include "geom/elem_extents.h"
#include "geom/elem_ref_points.h"
#include "geom/wall_geometry.h"
#include "shell/factory_settings.h"
#include "tools/input_services.h"

namespace {

// Slant in radians used when the labelSlant setting is not a finite number.
constexpr double kHalfPi = 1.5707963267948966;
// The leader kind and text mode of a free label.
constexpr uint8_t kFreeLeaderKind = 3;
// The owner's unique id, which the record layout keeps unnamed at 228; byte 171 is the owner flag
// (cleared when the label is detached).
constexpr size_t kOwnerUnIdAt = offsetof(Label, rsv228);
// The unique id is written by byte offset, so a shift in the record layout must stop the build
// here.
static_assert(kOwnerUnIdAt == 228);
// The opening's reference point on its wall: the middle of its wall-side edge.
constexpr int16_t kOpeningMidPart = 4;
// Kinds as a SelItem numbers them; they are not the kWindKind and kDoorKind values that callers
// pass in.
constexpr uint8_t kWindItemKind = 5;
constexpr uint8_t kDoorItemKind = 8;

// Indices start at 1 and are checked against the table's count before the record is touched. A
// state of 0 or less means not live; out has been overwritten by then, so callers must not use it
// after false. Working on a copy also means that making a label cannot leave them with a stale
// pointer.
template <typename T>
bool CopyLive(ElemTypeCode type, int32_t ind, T* out) {
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  std::memcpy(out, GetElemRec(type, ind), sizeof *out);
  return out->head.state > 0;
}

// The label text of an owner by the settings' text mode.
void OwnerText(char* out, size_t size, uint8_t mode, const char* idText, int32_t unId) {
  if (mode == 2) {
    // The signed id is printed as unsigned: -1 would show as 4294967295.
    std::snprintf(out, size, "%" PRIu32, static_cast<uint32_t>(unId));
  } else if (mode == 1) {
    CopyStrMax(out, idText, static_cast<int32_t>(size));
  } else {
    CopyStrMax(out, "?", static_cast<int32_t>(size));
  }
}

// Makes the label of an element and links it (field 1207) by the element's own field setter.
template <typename T>
int32_t LabelOf(ElemTypeCode type, int32_t ind, const T& rec, Coord anchor, void (*setField)(int32_t, int16_t, const void*)) {
  // One zeroed byte more than the field, so an ID text that fills the field completely still ends
  // in a null.
  char idText[sizeof rec.idText + 1] = {};
  std::memcpy(idText, rec.idText, sizeof rec.idText);
  const int32_t label = MakeElemLabel(ind, type, anchor, idText, rec.head.unId, rec.head.story);
  // A failed label (0 or negative) is handed back to the caller and the element keeps its old
  // link.
  if (label > 0) setField(ind, kSetLabelField, &label);
  return label;
}

// The label of a polygon element, anchored at the centre of its polygon's box.
template <typename T>
int32_t LabelPolyElem(ElemTypeCode type, int32_t ind, void (*setField)(int32_t, int16_t, const void*)) {
  // T must have a poly member besides the head and idText that LabelOf reads.
  T rec;
  if (!CopyLive(type, ind, &rec)) return 0;
  Coord anchor{};
  GetPolyBoxCenter(&rec.poly, &anchor);
  return LabelOf(type, ind, rec, anchor, setField);
}

}  // namespace

int32_t MakeElemLabel(int32_t ownerIndex, ElemTypeCode ownerType, Coord anchor, const char* idText, int32_t unId,
                      int16_t story) {
  // The index is asked for first, so a failure leaves nothing half made.
  const int32_t ind = NewLabelInd();
  if (ind <= 0) {
    SetMemFullFlag();
    return ind;
  }
  const LabelSettings& set = ToolDefaults().label;
  const bool free = ownerType == kFreeLabelOwner;
  Label l;
  std::memset(&l, 0, sizeof l);
  // The pen number doubles as the record's state.
  l.head.state = static_cast<int8_t>(set.pen);
  l.font = GetTextFontSetting(kLabelTextSetting);
  l.size = static_cast<float>(GetTextSizeSetting(kLabelTextSetting));
  // The label font and size are the third of the program's text settings (dimension, text, label).
  l.slant = static_cast<float>(std::isfinite(ToolDefaults().labelSlant) ? ToolDefaults().labelSlant : kHalfPi);
  char text[sizeof l.text] = {};
  if (free) CopyStrMax(text, idText, static_cast<int32_t>(sizeof text));
  else OwnerText(text, sizeof text, set.textMode, idText, unId);
  std::memcpy(l.text, text, sizeof l.text);
  l.head.story = UndoCurStory();
  l.head.unId = GetNewUnId();
  l.owner = ownerIndex;
  l.ownerKind = static_cast<uint8_t>(ownerType);
  const int32_t ownerUnId = free ? 0 : unId;
  // The id lets a label be matched to its owner apart from the index; a free label stores 0.
  std::memcpy(reinterpret_cast<char*>(&l) + kOwnerUnIdAt, &ownerUnId, sizeof ownerUnId);
  l.byte171 = 1;
  l.leaderKind = free ? kFreeLeaderKind : set.leaderKind;
  l.textMode = free ? 0 : set.textMode;
  Note note;
  // Reads the first bytes of the Label as a Note, so both layouts must agree there. Text, font,
  // size and slant have to be in l before this copy, because the width is worked out from the Note
  // alone.
  std::memcpy(&note, &l, sizeof note);
  CalcNoteWidth(&note);
  l.width = note.width;
  l.pointerPt1 = anchor;
  // The leader rises diagonally and then runs level: an anchor at (10, 20) gives a bend at (10.5,
  // 20.5) and an end at (10.8, 20.5).
  l.elbow = Coord{anchor.x + 0.5, anchor.y + 0.5};
  l.pointerPt2 = Coord{anchor.x + 0.8, anchor.y + 0.5};
  // The text starts at the leader's end, running along the x axis, until the label geometry says more.
  l.pos = l.pointerPt2;
  UpdLabelGeom(&l);
  l.frame = set.frame;
  l.pen2 = set.leaderPen;
  l.markerPen = set.markerPen;
  l.markerType = set.markerType;
  l.markerSize = set.markerSize;
  // Replaces the current story set above, so the label lies on the story the caller names, which
  // LabelOf takes from the owner.
  l.head.story = story;
  l.head.layer = set.layer;
  PutLabelRec(ind, &l);
  return ind;
}

int32_t LabelWall(int32_t ind) {
  Wall w;
  if (!CopyLive(kWallType, ind, &w)) return 0;
  Coord anchor{};
  GetWallMidCoord(&w, &anchor);
  return LabelOf(kWallType, ind, w, anchor, SetWallField);
}

int32_t LabelWall2(int32_t ind) {
  Wall2 w;
  if (!CopyLive(kWall2Type, ind, &w)) return 0;
  Coord anchor{};
  GetWall2MidCoord(&w, &anchor);
  return LabelOf(kWall2Type, ind, w, anchor, SetWall2Field);
}

int32_t LabelColu(int32_t ind) {
  Colu c;
  if (!CopyLive(kColuType, ind, &c)) return 0;
  return LabelOf(kColuType, ind, c, c.centre, SetColuField);
}

int32_t LabelSymbLight(int32_t ind, int16_t kind) {
  if (kind != 3 && kind != 4) return 0;
  const ElemTypeCode type = kind == 3 ? kSymbType : kLightType;
  Symb s;
  if (!CopyLive(type, ind, &s)) return 0;
  // The setter needs the kind as well, which LabelOf's three-argument pointer cannot carry; a
  // lambda without captures fixes it and still converts to that pointer.
  if (kind == 3) return LabelOf(type, ind, s, s.pos, [](int32_t i, int16_t code, const void* v) { SetSymbKindField(i, code, v, 3); });
  return LabelOf(type, ind, s, s.pos, [](int32_t i, int16_t code, const void* v) { SetSymbKindField(i, code, v, 4); });
}

int32_t LabelWindDoor(int32_t ind, int16_t kind) {
  if (kind != kWindKind && kind != kDoorKind) return 0;
  const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
  Wind w;
  if (!CopyLive(type, ind, &w)) return 0;
  // The reference point is looked up through a selection item, built here as if the opening itself
  // had been picked.
  const SelItem item{kind == kWindKind ? kWindItemKind : kDoorItemKind, 0, kOpeningMidPart, ind};
  Coord anchor{};
  GetElemRefCoord(&anchor, &item);
  if (kind == kWindKind) {
    return LabelOf(type, ind, w, anchor, [](int32_t i, int16_t code, const void* v) { SetWindDoorField(i, code, v, kWindKind); });
  }
  return LabelOf(type, ind, w, anchor, [](int32_t i, int16_t code, const void* v) { SetWindDoorField(i, code, v, kDoorKind); });
}

int32_t LabelCeil(int32_t ind) { return LabelPolyElem<Ceil>(kCeilType, ind, SetCeilField); }
int32_t LabelNewRoof(int32_t ind) { return LabelPolyElem<NewRoof>(kNewRoofType, ind, SetNewRoofField); }

int32_t LabelOldRoof(int32_t ind) {
  OldRoof r;
  if (!CopyLive(kOldRoofType, ind, &r)) return 0;
  Coord anchor{};
  // Takes the index and not the copy, unlike the polygon elements, whose box centre comes from the
  // copied poly.
  GetOldRoofCenter(ind, &anchor);
  return LabelOf(kOldRoofType, ind, r, anchor, SetOldRoofField);
}

int32_t LabelHatch(int32_t ind) { return LabelPolyElem<Hatch>(kHatchType, ind, SetHatchField); }

bool CheckAutoLabelLayer(AutoLabelKind kind) {
  // The layer is looked at only when this kind is labelled, so a refused label layer cannot block
  // a tool that makes no labels.
  return !AutoLabelOn(kind) || CheckToolLayer(ToolDefaults().label.layer, 18);
}
