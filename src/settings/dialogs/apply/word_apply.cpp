/*
 * Applies text settings to placed texts and to the text now being typed. For a placed text the
 * change goes into a duplicate: the record is read, its fields are changed, the anchor is laid out
 * again, and the duplicate is stored before the old text is removed and the change logged. A
 * positive mode takes its values from a dialog or an override and runs over the marked texts,
 * while the other modes change one text without a dialog. The anchor code from before the change
 * must be saved, since the layout step needs both it and the new one.
 */
#include "settings/dialogs/apply/word_apply.h"

#include <cmath>
#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/text_measure.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "settings/default_settings.h"
#include "settings/dialogs/word_dlg.h"
#include "tools/line_services.h"
#include "tools/text_tool.h"
#include "tools/tool_records.h"

namespace {

constexpr uint8_t kWordKinds[] = {54};

Word ReadWord(int32_t ind) {
  Word w;
  std::memcpy(&w, GetElemRec(kWordType, ind), sizeof w);
  return w;
}

// The result points into v, so the dialog's edits land directly in the caller's struct, which must
// outlive the call.
WordSettingsVals Ptrs(WordDlgValues* v) {
  return WordSettingsVals{&v->pen,   &v->layer, &v->anchor, &v->textSize, &v->lineSpacing,
                          &v->angle, &v->slant, &v->style,  &v->font,     &v->justification};
}

// Stores the changed copy, takes the old text out and logs the change.
void FinishWordCopy(int32_t old, int32_t copy, Word* rec) {
  PutWordRec(copy, rec);
  RmveWord(old);
  LogElemChange(kWordChange, copy);
}

// Inject (mode 0) and pen/layer (mode < 0): one text, no dialog.
bool ChOneWord(int32_t mode, int32_t prime) {
  if (prime < 1 || prime > GetElemCount(kWordType, nullptr, false)) return false;
  if (CheckElemEditRight(kWordType, prime, 2, mode == 0) != 0) return false;
  int32_t copy = 0;
  DupWord(prime, &copy, false);
  if (MemFullFlag() != 0 || copy == 0) {
    SetMemFullFlag();
    return false;
  }
  DrawElemAs(kWordType, prime, true);
  Word rec = ReadWord(copy);
  // Must be read before the branch below overwrites it; RelayoutWordAt starts from the old code.
  const int16_t oldCode = rec.anchorCode;
  if (mode == 0) {
    const WordSettings& t = WordToolSets();
    rec.head.layer = t.layer;
    rec.head.state = static_cast<int8_t>(t.pen);
    rec.textSize = t.textSize;
    rec.spacing = t.spacing;
    rec.angle = t.angle;
    rec.slant = t.slant;
    rec.font = t.font;
    rec.just = ToolDefaults().textJust;
    rec.face = t.face;
    rec.anchorCode = t.anchorCode >= 1 && t.anchorCode <= 9 ? t.anchorCode : 1;
  } else {
    const PenLayerChange& pl = SelPenLayerChange();
    // Zero or a negative pen leaves the text's own pen.
    if (pl.pen > 0) rec.head.state = pl.pen;
    if (pl.layer != 0) rec.head.layer = pl.layer;
  }
  RelayoutWordAt(&rec, oldCode);
  SetElemSelFlag(kWordType, prime, true);
  FinishWordCopy(prime, copy, &rec);
  if (!IsToolLayerHidden(rec.head.layer)) {
    DrawElemAs(kWordType, copy, false);
    ClearMemFullFlag();  // a drawing failure only shows; the change stands
  }
  return true;
}

}  // namespace

// Counterpart of WriteWordSettings: both pair the same fields, so a setting added to one belongs
// in the other too.
WordDlgValues WordValuesOf(const Word& w) {
  WordDlgValues v{};
  v.pen = w.head.state;
  v.layer = w.head.layer;
  v.anchor = w.anchorCode;
  v.textSize = w.textSize;
  v.lineSpacing = w.spacing;
  v.angle = w.angle;
  v.slant = w.slant;
  v.style = w.face;
  v.font = w.font;
  v.justification = w.just;
  return v;
}

// A masked value that is out of range or not finite is skipped on its own: anchor 12 leaves the
// old code, yet a valid layer in the same call is still written. The anchor point is not moved
// here.
void WriteWordSettings(Word* w, const WordDlgValues& v, SettingsMask mask) {
  // A pen must keep the record live: 1 .. 127.
  if ((mask & 0x2) != 0 && v.pen >= 1 && v.pen <= 127) w->head.state = static_cast<int8_t>(v.pen);
  if ((mask & 0x4) != 0) w->head.layer = v.layer;
  if ((mask & 0x8) != 0 && v.anchor >= 1 && v.anchor <= 9) w->anchorCode = static_cast<uint8_t>(v.anchor);
  if ((mask & 0x10) != 0 && std::isfinite(v.textSize) && v.textSize > 0) w->textSize = v.textSize;
  if ((mask & 0x20) != 0 && std::isfinite(v.lineSpacing)) w->spacing = v.lineSpacing;
  if ((mask & 0x40) != 0 && std::isfinite(v.angle)) w->angle = v.angle;
  if ((mask & 0x80) != 0 && std::isfinite(v.slant)) w->slant = v.slant;
  if ((mask & 0x100) != 0) w->face = v.style;
  if ((mask & 0x200) != 0) w->font = v.font;
  if ((mask & 0x400) != 0 && v.justification >= -1 && v.justification <= 1) w->just = v.justification;
}

// Changes which point of the box the anchor names without shifting the text: the box is laid out
// from the old code, and the new code's point on it becomes the anchor.
void RelayoutWordAt(Word* w, int16_t oldAnchorCode) {
  RecalcWordBox(w);
  Word placed = *w;
  // Only this scratch copy gets the old code back; w already carries the new one, used below to
  // pick the point.
  placed.anchorCode = static_cast<uint8_t>(oldAnchorCode >= 1 && oldAnchorCode <= 9 ? oldAnchorCode : 1);
  TextBoxRec box{};
  CalcWordBox(&box, &placed, false);
  // The named point of the upright box, turned about the old anchor point as the box is.
  const Coord p = WordAnchorPoint(box.box, w->anchorCode);
  const double dx = p.x - w->anchor.x, dy = p.y - w->anchor.y;
  const double c = std::cos(w->angle), s = std::sin(w->angle);
  if (!std::isfinite(c) || !std::isfinite(s)) return;
  // With the anchor at (10, 5), the new point at (14, 5) and a quarter turn, dx is 4, dy 0, c 0
  // and s 1, giving (10, 9).
  w->anchor = Coord{w->anchor.x + dx * c - dy * s, w->anchor.y + dx * s + dy * c};
}

bool ChWord_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  if (mode <= 0) return ChOneWord(mode, prime);
  const int32_t count = GetElemCount(kWordType, nullptr, false);
  if (prime < 1 || prime > count) return false;
  WordDlgValues vals = WordValuesOf(ReadWord(prime));
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    if (ovr->setLayer) mask |= 0x4, vals.layer = ovr->layer;
    // For texts the override's bottom field carries the text size.
    if (ovr->setBottom) mask |= 0x10, vals.textSize = ovr->bottom;
  } else {
    bool redraw = false;
    int16_t m = 0;
    if (!WordSettingsDlg(Ptrs(&vals), &redraw, &m, mode, editable)) return false;
    // Going through uint16_t keeps a set top bit from being sign-extended into higher mask bits.
    mask = static_cast<uint16_t>(m);
  }
  LastSettingsMask() = mask;
  MarkElemsToChange(kWordType, kWordKinds, static_cast<int>(sizeof kWordKinds), count, list);
  StartLongOper(120, false);
  DrawMarkedElems(kWordType, count, true);
  for (int32_t i = 1; i <= count; ++i) {
    if (!IsElemSelFlagged(kWordType, i)) continue;
    CheckLongOper();
    int32_t copy = 0;
    DupWord(i, &copy, false);
    if (MemFullFlag() != 0 || copy == 0) {
      SetMemFullFlag();
      // Texts changed earlier in the loop stay changed; the redraw and EndLongOper still run, and
      // the result is false.
      break;
    }
    Word rec = ReadWord(copy);
    // Taken per text, as the selected texts may have different anchor codes.
    const int16_t oldCode = rec.anchorCode;
    WriteWordSettings(&rec, vals, mask);
    RelayoutWordAt(&rec, oldCode);
    FinishWordCopy(i, copy, &rec);
  }
  DrawMarkedElems(kWordType, count, false);
  EndLongOper();
  return MemFullFlag() == 0;
}

void DoEditTextSettings() {
  Word* typed = TypedWordRec();
  if (typed == nullptr) return;
  WordDlgValues vals = WordValuesOf(*typed);
  bool redraw = false;
  int16_t mask = 0;
  // Cancelling leaves the typed text untouched, because the dialog edits only the local values.
  if (!WordSettingsDlg(Ptrs(&vals), &redraw, &mask, 1, 1)) return;
  // The record being typed is not in the element table: it is written directly, no undo step.
  WriteWordSettings(typed, vals, static_cast<uint16_t>(mask));
  RestyleTypedField();
}
