/*
 * Rewrites label records, either one label by index or the labels reached from the selection. With
 * a mode of 0 or below, ChLabel_Elem hands over to ChOneLabel; above 0 it reads the prime entry's
 * label into a LabelVals, lets the override or the dialog change it, and writes the masked fields
 * into each editable label. Both paths run in the same order: erase and renew the record, edit a
 * local copy, store it with its checksum, draw it. The abort flag carries failure: Renew raises it
 * when no record is had, drawing clears it again, and the selection path returns its state.
 */
#include "settings/dialogs/apply/label_apply.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "edit/edit_dim_procs.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "settings/default_settings.h"
#include "settings/dialogs/label_dlg.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "shell/factory_settings.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "database/table_reads.h"

namespace {

// The ownerKind of a label that belongs to no element; the label kind and angle mode are written
// to labels of other owners.
constexpr uint8_t kFreeLabelOwner = 9;
// One offset serves the ID text of whatever element owns a label, so SetLabelTextFromElem can read
// it without knowing the record type. The assertion stops the build if one of these layouts moves
// the field.
constexpr size_t kIdTextAt = offsetof(Wall, idText);
static_assert(offsetof(Wall2, idText) == kIdTextAt && offsetof(Colu, idText) == kIdTextAt &&
              offsetof(Wind, idText) == kIdTextAt && offsetof(Symb, idText) == kIdTextAt &&
              offsetof(Ceil, idText) == kIdTextAt && offsetof(OldRoof, idText) == kIdTextAt &&
              offsetof(NewRoof, idText) == kIdTextAt && offsetof(Hatch, idText) == kIdTextAt);

// Works on a copy of the record, so changes count only once StoreLabel writes them back. The index
// is not tested here; callers pass one in range or fresh from Renew.
Label ReadLabel(int32_t ind) {
  Label l;
  std::memcpy(&l, GetElemRec(kLabelType, ind), sizeof l);
  return l;
}

// Reads the label index at byte offset at of a record. Indices start at 1; one outside the table
// gives 0, the same as an element without a label.
int32_t LabelField(ElemTypeCode type, int32_t ind, size_t at) {
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return 0;
  const char* rec = reinterpret_cast<const char*>(GetElemRec(type, ind));
  if (rec == nullptr) return 0;
  int32_t v;
  std::memcpy(&v, rec + at, sizeof v);
  return v;
}

// The checksum is renewed after the copy because it has to cover the new bytes.
void StoreLabel(int32_t ind, Label* l) {
  std::memcpy(GetElemRec(kLabelType, ind), l, sizeof *l);
  UpdElemCheckSum(GetElemRec(kLabelType, ind), false);
}

// The label is measured as a Note, so the two layouts must agree in the fields the width
// calculation uses.
void WidthOf(Label* l) { EditCalcNoteWidth(reinterpret_cast<Note*>(l)); }

void DrawUnlessHidden(int32_t ind) {
  const ElemHead* head = GetElemRec(kLabelType, ind);
  if (head == nullptr || IsToolLayerHidden(head->layer)) return;
  DrawElemAs(kLabelType, ind, false);
  ClearMemFullFlag();  // a drawing failure only shows; the change stands
}

// The label moved to a new record; 0 (the abort flag raised) when none can be had.
int32_t Renew(int32_t label) {
  // The old drawing is erased while its record is still in place. Clearing the flag afterwards
  // keeps a failed erase from looking like a failed renewal.
  DrawElemAs(kLabelType, label, true);
  ClearMemFullFlag();
  int32_t copy = 0;
  RenewLabel(label, &copy);
  if (copy == 0) SetMemFullFlag();
  return copy;
}

// The dialog's values, the label record's fields.
struct LabelVals {
  // Wider types than the record's own, since LabelSettingsDlg edits these fields through pointers.
  // The text has one byte more than Label::text, for the closing zero.
  int16_t textPen, font, linePen, auxPen, markerCode, layer;
  double textSize, slant, angle, markerSize;
  char text[sizeof(Label::text) + 1];
  uint8_t angleMode, labelKind, optionFlag;
};

void ValsFromLabel(LabelVals* v, const Label& l) {
  v->textPen = static_cast<uint8_t>(l.head.state);
  v->font = l.font;
  v->textSize = l.size;
  v->slant = l.slant;
  v->angle = l.angle;
  // Zeroing first leaves the text terminated even when the record's field is filled to its last
  // byte.
  std::memset(v->text, 0, sizeof v->text);
  std::memcpy(v->text, l.text, sizeof l.text);
  v->linePen = l.pen2;
  v->auxPen = l.markerPen;
  v->markerCode = l.markerType;
  v->markerSize = l.markerSize;
  v->layer = l.head.layer;
  v->angleMode = l.angMode;
  v->labelKind = l.textMode;
  v->optionFlag = l.frame;
}

// The order counts: text, font and size come before the width, and the geometry comes last because
// it builds on the rest.
void WriteLabel(Label* l, const LabelVals& v, uint32_t mask) {
  const bool attached = l->ownerKind != kFreeLabelOwner;
  if ((mask & 0x2) != 0) l->size = static_cast<float>(v.textSize);
  if ((mask & 0x4) != 0) l->angle = v.angle, l->byte171 = 0;
  if ((mask & 0x8) != 0) l->slant = static_cast<float>(v.slant);
  if ((mask & 0x10) != 0) l->head.state = static_cast<int8_t>(v.textPen);
  if ((mask & 0x20) != 0) {
    std::memset(l->text, 0, sizeof l->text);
    // The last byte stays zero from the memset, so an overlong text is cut and still ends.
    std::memcpy(l->text, v.text, sizeof l->text - 1);
    l->textMode = 0;
  }
  if ((mask & 0x40) != 0) l->font = v.font;
  // Comes after the typed text, so with both 0x20 and 0x800 set the kind decides: 1 or 2 replaces
  // the typed text by the element's, 0 keeps it.
  if ((mask & 0x800) != 0 && attached) {
    l->textMode = v.labelKind;
    SetLabelTextFromElem(l);
  }
  // Only these four changes call for a new width; a mask of 0x10, the pen alone, skips it.
  if ((mask & (0x20 | 0x40 | 0x800 | 0x2)) != 0) WidthOf(l);
  if ((mask & 0x80) != 0) l->pen2 = v.linePen;
  if ((mask & 0x100) != 0) l->markerPen = static_cast<uint8_t>(v.auxPen);
  if ((mask & 0x200) != 0) l->markerType = static_cast<uint8_t>(v.markerCode);
  if ((mask & 0x400) != 0) l->markerSize = v.markerSize;
  if ((mask & 0x4000) != 0) l->head.layer = v.layer;
  if ((mask & 0x1000) != 0 && attached) l->angMode = v.angleMode, l->byte171 = 0;
  if ((mask & 0x2000) != 0) l->frame = v.optionFlag;
  EditUpdLabelGeom(l);
}

// Mode 0 injects the tool's defaults, a negative mode the pen and layer change. Rights are tested
// before Renew, so a refused label keeps its record.
bool ChOneLabel(int32_t mode, int32_t prime) {
  if (prime < 1 || prime > CountOf(kLabelType)) return false;
  if (CheckElemEditRight(kLabelType, prime, 2, mode == 0) != 0) return false;
  const int32_t copy = Renew(prime);
  if (copy == 0) return false;
  Label l = ReadLabel(copy);
  if (mode == 0) {
    const LabelSettings& set = ToolDefaults().label;
    l.head.state = static_cast<int8_t>(set.pen);
    l.size = static_cast<float>(GetTextSizeSetting(kLabelTextSetting));
    l.font = GetTextFontSetting(kLabelTextSetting);
    l.head.layer = set.layer;
    l.frame = set.frame;
    l.pen2 = set.leaderPen;
    l.markerPen = set.markerPen;
    l.markerType = set.markerType;
    l.markerSize = set.markerSize;
    // A free label has no element to take a text from and keeps its mode. The call below does
    // nothing for modes other than 1 and 2.
    if (l.ownerKind != kFreeLabelOwner) l.textMode = set.textMode;
    SetLabelTextFromElem(&l);
    WidthOf(&l);
    EditUpdLabelGeom(&l);
  } else {
    const PenLayerChange& pl = SelPenLayerChange();
    // Zero means unchanged, for the pen as for the layer. A new pen goes to text, line and marker
    // alike.
    if (pl.pen != 0) {
      l.head.state = pl.pen;
      l.pen2 = pl.pen;
      l.markerPen = static_cast<uint8_t>(pl.pen);
    }
    if (pl.layer != 0) l.head.layer = pl.layer;
  }
  StoreLabel(copy, &l);
  SetElemSelFlag(kLabelType, prime, true);
  DrawUnlessHidden(copy);
  return true;
}

}  // namespace

int32_t GetElemLabel(const SelItem& e) {
  switch (e.kind) {
    // Returned without a range check, unlike the other kinds, so callers test the index against
    // the label table themselves.
    case 40: return e.index;
    case 1: case 2: case 3: return LabelField(kWallType, e.index, offsetof(Wall, label));
    case 21: case 55: case 56: return LabelField(kWall2Type, e.index, offsetof(Wall2, label));
    case 52: return LabelField(kColuType, e.index, offsetof(Colu, label));
    case 4: case 5: return LabelField(kWindType, e.index, offsetof(Wind, label));
    case 7: case 8: return LabelField(kDoorType, e.index, offsetof(Wind, label));
    case 10: return LabelField(kSymbType, e.index, offsetof(Symb, label));
    case 39: return LabelField(kLightType, e.index, offsetof(Symb, label));
    case 45: return LabelField(kVirtSyType, e.index, offsetof(Symb, label));
    case 11: case 12: return LabelField(kCeilType, e.index, offsetof(Ceil, label));
    case 13: case 14: return LabelField(kOldRoofType, e.index, offsetof(OldRoof, label));
    case 15: case 16: case 17: return LabelField(kNewRoofType, e.index, offsetof(NewRoof, label));
    case 22: case 23: return LabelField(kHatchType, e.index, offsetof(Hatch, label));
    default: return 0;
  }
}

void SetLabelTextFromElem(Label* l) {
  if (l->textMode != 1 && l->textMode != 2) return;
  const ElemTypeCode type = l->ownerKind;
  switch (type) {
    case kWallType: case kWall2Type: case kWindType: case kDoorType: case kSymbType: case kLightType:
    case kCeilType: case kOldRoofType: case kNewRoofType: case kHatchType: case kVirtSyType: case kColuType:
      break;
    default: return;
  }
  // An owner index outside its table leaves the label with the text it has.
  if (l->owner < 1 || l->owner > GetElemCount(type, nullptr, false)) return;
  const char* rec = reinterpret_cast<const char*>(GetElemRec(type, l->owner));
  if (rec == nullptr) return;
  char text[sizeof l->text] = {};
  if (l->textMode == 1) {
    // The ID text: at most 15 characters, whatever the stored bytes hold.
    for (size_t i = 0; i + 1 < kIdTextSize && rec[kIdTextAt + i] != 0; ++i) text[i] = rec[kIdTextAt + i];
  } else {
    uint32_t unId;
    std::memcpy(&unId, rec + offsetof(ElemHead, unId), sizeof unId);
    std::snprintf(text, sizeof text, "%" PRIu32, unId);
  }
  // The whole zero-filled buffer is copied, so nothing of a longer earlier text remains behind a
  // shorter one.
  std::memcpy(l->text, text, sizeof l->text);
}

bool ChLabel_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle) {
  if (mode <= 0) return ChOneLabel(mode, prime);
  SelItem primeEntry{};
  // Without a usable prime entry the element last hit by the cursor supplies the starting values.
  if (SelPrimePos() <= 0 || !GetSelItem(SelPrimePos(), &primeEntry)) primeEntry = CursorHit();
  const int32_t primeLabel = GetElemLabel(primeEntry);
  if (primeLabel <= 0 || primeLabel > CountOf(kLabelType)) {
    Beep(1);
    return false;
  }
  LabelVals v{};
  ValsFromLabel(&v, ReadLabel(primeLabel));
  uint32_t mask = 0;
  // An override replaces the dialog. Only its layer and bottom value count here, the latter as
  // text size.
  if (ovr != nullptr) {
    if (ovr->setLayer) mask |= 0x4000, v.layer = ovr->layer;
    if (ovr->setBottom) mask |= 0x2, v.textSize = ovr->bottom;
  } else {
    // One attached label in the selection is enough to make this false.
    bool allFree = true;
    for (int32_t pos = 1; pos <= SelListCount() && allFree; ++pos) {
      SelItem e{};
      if (!GetSelItem(pos, &e) || e.kind == 0) continue;
      const int32_t label = GetElemLabel(e);
      if (label >= 1 && label <= CountOf(kLabelType) && ReadLabel(label).ownerKind != kFreeLabelOwner) allFree = false;
    }
    LabelSettingsVals dv{&v.textPen, &v.font,     &v.textSize,   &v.slant,      &v.angle,
                         v.text,     sizeof v.text, &v.linePen,  &v.auxPen,     &v.markerCode,
                         &v.markerSize, &v.layer,  &v.angleMode, &v.labelKind, &v.optionFlag};
    bool redraw = false;
    int16_t dlgMask = 0;
    if (!LabelSettingsDlg(dv, allFree, &redraw, &dlgMask, mode, editable)) return false;
    // Widened through uint16_t so that a set top bit is not spread into the upper half of the
    // mask.
    mask = static_cast<uint16_t>(dlgMask);
  }
  LastSettingsMask() = mask;
  StartLongOper(120, false);
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem e{};
    if (!GetSelItem(pos, &e) || e.kind == 0 || CheckSelEditRight(e, 2, false) != 0) continue;
    const int32_t label = GetElemLabel(e);
    // An entry may have no label, or one whose record is no longer live (state 0 or below); both
    // are passed over.
    if (label < 1 || label > CountOf(kLabelType) || GetElemRec(kLabelType, label)->state <= 0) continue;
    CheckLongOper();
    const int32_t copy = Renew(label);
    // Labels changed before this point stay changed; the raised flag makes the function return
    // false.
    if (copy == 0) break;
    Label l = ReadLabel(copy);
    WriteLabel(&l, v, mask);
    StoreLabel(copy, &l);
    SetElemSelFlag(kLabelType, label, true);
    DrawUnlessHidden(copy);
  }
  EndLongOper();
  return MemFullFlag() == 0;
}
