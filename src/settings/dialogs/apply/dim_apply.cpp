/*
 * Changes linear dimensions by renewing them: a chain is erased, copied whole, the old one
 * removed, and the new values are written into the copy. ChDim_Elem sends modes up to 0 to
 * ChDimChain, which treats one dimension, and positive modes to ChSelDims, which works through the
 * selection in passes: flag the dimensions reached, read the prime entry's values, ask the dialog
 * or override, copy, write, then rewrite texts and draw. Selection entries still name the old
 * records, so RenewDim's index map must exist before an entry is applied. A raised memory-full
 * flag ends the later passes.
 */
#include "settings/dialogs/apply/dim_apply.h"

#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "edit/edit_dim_procs.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "geom/elem_extents.h"
#include "settings/default_settings.h"
#include "settings/dialogs/apply/dim_copies.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/dim_dlgs.h"
#include "tools/lin_dim_tool.h"
#include "windows/info_box.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"

namespace {

constexpr int16_t kDimChange = 12;
// The groups after which the texts are written again, and those after which the chain is
// recomputed first.
constexpr SettingsMask kTextGroups = 0x19387;
// Both bits also lie in kTextGroups, and must, because the recalculation is tested inside the text
// branch of ChSelDims.
constexpr SettingsMask kRecalcGroups = 0x180;

bool InTable(ElemTypeCode type, int32_t ind) { return ind >= 1 && ind <= CountOf(type); }

// Hands back a private copy, so a change reaches the table only when the record is stored again.
// The index is not checked; callers test it first.
template <class T>
T ReadElem(ElemTypeCode type, int32_t ind) {
  T rec;
  std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
  return rec;
}

// formatWord packs the marker kind into its low four bits and the text place into the next four.
// auxPen, textPen and the two sizes may stay 0: the writers skip pens below 1 and sizes not above
// 0.
struct DimValues {
  int16_t formatWord;
  int16_t auxPen;
  int16_t linePen;
  int16_t textPen;
  int16_t witnessKind;
  double len3;
  double len2;
  double secondSize;
  uint8_t optionFlag;
  double textSize;
  double textSlant;
  int16_t layer;
  int16_t font;
  int16_t extraValue;
  uint8_t extraByte;
  int8_t modeCode;
};

// Changes the caller's record and leaves storing to the caller. The marker byte is replaced one
// half at a time: with markerByte 0x21 and formatWord 0x13, mask 0x2 gives 0x23, mask 0x4 gives
// 0x11, and both give 0x13.
void WriteDimGroups(Dim* d, const DimValues& v, SettingsMask mask, bool withSize) {
  if ((mask & 0x1) != 0 && v.modeCode >= 0 && v.modeCode <= 2) d->chainMode = static_cast<uint8_t>(v.modeCode);
  if ((mask & 0x2) != 0) d->markerByte = static_cast<uint8_t>((d->markerByte & 0xF0) | (v.formatWord & 0xF));
  if ((mask & 0x4) != 0) d->markerByte = static_cast<uint8_t>((d->markerByte & 0x0F) | (v.formatWord & 0xF0));
  // head.state holds the pen and also tells a live record (ChDimChain refuses values of 0 or
  // less), so the pen has to stay within 1 to 127.
  if ((mask & 0x8) != 0 && v.auxPen >= 1 && v.auxPen <= 127) d->head.state = static_cast<int8_t>(v.auxPen);
  if ((mask & 0x10) != 0) d->pen = v.linePen;
  if ((mask & 0x80) != 0) d->openingHeightSrc = v.extraValue != 0 ? 1 : 0;
  if ((mask & 0x800) != 0) d->head.layer = v.layer;
  // An override sets 0x200 for the text size alone. withSize is false then, so each dimension
  // keeps its own marker size instead of taking the prime's.
  if (withSize && (mask & (0x200 | 0x8000)) != 0 && v.secondSize > 0) d->markerSize = v.secondSize;
  if ((mask & 0x10000) != 0) d->firstMarkerKind = v.extraByte;
}

void StorePoint(int32_t ind, DimElem* p) { PutDimElemRec(ind, p); }

// An index outside the table is skipped, so callers may pass a prevLink of 0. texts is false when
// the point's texts must be left alone or were already handled; the witness is treated either way.
void ChangePoint(int32_t ind, const DimValues& v, SettingsMask mask, bool texts, bool clearFlag) {
  if (!InTable(kDimElemType, ind)) return;
  DimElem p = ReadElem<DimElem>(kDimElemType, ind);
  if (clearFlag && (mask & 0x100) != 0) p.flag193 = 0;
  if (texts) {
    ChDimNote(p.note1, v.textPen, v.textSize, v.textSlant, v.font, mask);
    ChDimNote(p.note2, v.textPen, v.textSize, v.textSlant, v.font, mask);
  }
  ChDimElemWitness(&p, mask, v.witnessKind, v.len3, v.len2);
  StorePoint(ind, &p);
}

// The points of a dimension in chain order; a chain from a file stops after as many steps as the
// table has records.
std::vector<int32_t> ChainOf(int32_t dim) {
  std::vector<int32_t> out;
  if (!InTable(kDimType, dim)) return out;
  int32_t p = ReadElem<Dim>(kDimType, dim).firstDimElem;
  const int32_t limit = CountOf(kDimElemType);
  while (InTable(kDimElemType, p) && static_cast<int32_t>(out.size()) < limit) {
    out.push_back(p);
    p = ReadElem<DimElem>(kDimElemType, p).nextLink;
  }
  return out;
}

int32_t DimOfPoint(int32_t point) {
  return InTable(kDimElemType, point) ? ReadElem<DimElem>(kDimElemType, point).dim : 0;
}

// The point a dimension text belongs to, for a text of a linear dimension; 0 otherwise.
int32_t PointOfText(int32_t note) {
  if (!InTable(kNoteType, note)) return 0;
  const Note n = ReadElem<Note>(kNoteType, note);
  return n.ownerKind == 0 && n.owner > 0 ? n.owner : 0;
}

// The dimension an entry reaches, 0 for entries of other kinds.
int32_t DimOfEntry(const SelItem& e) {
  switch (e.kind) {
    case 20: return e.index;
    case 48:
    case 49: return DimOfPoint(e.index);
    case 36: return DimOfPoint(PointOfText(e.index));
    default: return 0;
  }
}

void DrawDim(int32_t dim, bool erase) {
  if (!InTable(kDimType, dim)) return;
  // Erasing goes ahead on a hidden layer too; just the drawing is suppressed there.
  if (!erase && IsToolLayerHidden(GetElemRec(kDimType, dim)->layer)) return;
  DrawElemAs(kDimType, dim, erase);
}

// Copies a dimension whole and removes the old one; the copy's index (0 on failure).
int32_t RenewDim(int32_t old) {
  DrawDim(old, true);
  int32_t copy = old;
  EditDupDimChain(&copy, false, true, false);
  if (copy <= 0 || MemFullFlag() != 0) {
    SetMemFullFlag();
    return 0;
  }
  // The map is entered before the removal. MapDimElemToCopy still reads the old dimension and its
  // points after RmveDim, so their links have to stay readable until the entries are applied.
  MapElemIndex(kDimType, old, copy);
  RmveDim(old);
  LogElemChange(kDimChange, copy);
  return copy;
}

void ValuesFromText(int32_t note, DimValues* v) {
  if (!InTable(kNoteType, note)) return;
  const Note n = ReadElem<Note>(kNoteType, note);
  v->textPen = n.head.state;
  v->textSize = n.size;
  v->textSlant = n.slant;
  v->font = n.font;
}

// A point keeps a single witnessLen whose meaning follows its style, so the other length comes
// from the tool. Style 3 with length 4.0 gives len3 4.0 and len2 the tool's witnessGap; styles 0
// and 1 take both from the tool.
void ValuesFromPoint(int32_t point, DimValues* v) {
  if (!InTable(kDimElemType, point)) return;
  const DimElem p = ReadElem<DimElem>(kDimElemType, point);
  const LinDimSettings& t = LinDimDefaults();
  v->witnessKind = p.witnessStyle;
  v->len3 = p.witnessStyle == 3 ? p.witnessLen : t.witnessLength;
  v->len2 = p.witnessStyle == 2 ? p.witnessLen : t.witnessGap;
}

void ValuesFromDim(int32_t dim, DimValues* v) {
  const Dim d = ReadElem<Dim>(kDimType, dim);
  v->formatWord = d.markerByte;
  v->auxPen = d.head.state;
  v->linePen = d.pen;
  v->secondSize = d.markerSize;
  v->layer = d.head.layer;
  v->extraValue = d.openingHeightSrc;
  v->extraByte = d.firstMarkerKind;
  v->modeCode = static_cast<int8_t>(d.chainMode);
}

// The dimension's box from its points once they are stored, then the record stored.
void BoxAndStoreDim(int32_t dim) {
  if (!InTable(kDimType, dim)) return;
  Dim d = ReadElem<Dim>(kDimType, dim);
  CalcDimRecBox(&d);
  PutDimRec(dim, &d);
}

// ChDimNote does not test 0x100, so this mask selects all its groups; its range checks on pen and
// size still apply.
void DefaultTexts(const DimElem& p) {
  const DimTextSettings& t = ToolDefaults().dimText;
  for (int32_t note : {p.note1, p.note2}) ChDimNote(note, t.textPen, t.textSize, t.textSlant, t.textFont, ~0x100u);
}

void PenToTexts(const DimElem& p, int8_t pen) {
  if (pen <= 0) return;
  for (int32_t note : {p.note1, p.note2}) {
    if (!InTable(kNoteType, note)) continue;
    // Written in place rather than through PutNoteRec, so the checksum has to be renewed here.
    GetElemRec(kNoteType, note)->state = pen;
    UpdElemCheckSum(GetElemRec(kNoteType, note), false);
  }
}

}  // namespace

void SetDimElemWitness(DimElem* p, int16_t kind) {
  const LinDimSettings& t = LinDimDefaults();
  p->witnessStyle = static_cast<uint8_t>(kind >= 0 && kind <= 3 ? kind : 1);
  p->witnessLen = kind == 3 ? t.witnessLength : kind == 2 ? t.witnessGap : 0.0;
  EditUpdDimElemPos(p);
}

// Works on the caller's record. The length tests include 0x40, so a new kind brings its length
// along: mask 0x40 with kind 3 and len3 5.0 gives style 3 and length 5.0, while kind 1 resets the
// length to 0.
void ChDimElemWitness(DimElem* p, SettingsMask mask, int16_t kind, double len3, double len2) {
  if ((mask & 0x2040) != 0 && kind == 3) p->witnessLen = len3;
  if ((mask & 0x4040) != 0 && kind == 2) p->witnessLen = len2;
  if ((mask & 0x40) != 0 && kind >= 0 && kind <= 3) {
    p->witnessStyle = static_cast<uint8_t>(kind);
    if (kind <= 1) p->witnessLen = 0.0;
  }
  if ((mask & 0x6040) != 0) EditUpdDimElemPos(p);
}

void ChDimNote(int32_t note, int16_t pen, double size, double slant, int16_t font, SettingsMask mask) {
  if (!InTable(kNoteType, note)) return;
  Note n = ReadElem<Note>(kNoteType, note);
  if ((mask & 0x20) != 0 && pen >= 1 && pen <= 127) n.head.state = static_cast<int8_t>(pen);
  if ((mask & 0x200) != 0 && size > 0) n.size = static_cast<float>(size);
  if ((mask & 0x400) != 0) n.slant = static_cast<float>(slant);
  if ((mask & 0x1000) != 0) n.font = font;
  // The width follows from size and font, so it is computed after both are in the record and
  // before the record is stored.
  if ((mask & (0x200 | 0x1000)) != 0) EditCalcNoteWidth(&n);
  PutNoteRec(note, &n);
}

// flags must arrive zeroed. False means that nothing usable was primed, the dialog was refused, or
// the memory-full flag came up partway; in the last case dimensions already renewed are not put
// back here.
bool ChSelDims(int32_t editable, int32_t primePos, const SettingsOverride* ovr, uint8_t* flags) {
  SelItem primeEntry{};
  if (!GetSelItem(primePos, &primeEntry)) return false;
  int32_t primePoint = 0;
  enum { kWhole, kSegment, kPoint } how = kWhole;
  switch (primeEntry.kind) {
    case 20: how = kWhole; break;
    case 36:
      primePoint = PointOfText(primeEntry.index);
      how = kSegment;
      if (primePoint == 0) {
        Beep(1);
        return false;
      }
      break;
    case 48: how = kSegment, primePoint = primeEntry.index; break;
    case 49: how = kPoint, primePoint = primeEntry.index; break;
    default: Beep(1); return false;
  }
  const int32_t dims = CountOf(kDimType);
  int32_t count = 0;
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem e{};
    if (!GetSelItem(pos, &e) || CheckSelEditRight(e, 2, false) != 0) continue;
    const int32_t d = DimOfEntry(e);
    // count is of entries, not dimensions: two segments of one chain give count 2 but a single
    // flag, so the chain is copied once.
    if (d >= 1 && d <= dims) flags[d] = 1, ++count;
  }
  // The dialog's values.
  DimValues v{};
  const int32_t primeDim = how == kWhole ? primeEntry.index : DimOfPoint(primePoint);
  if (!InTable(kDimType, primeDim)) return false;
  ValuesFromDim(primeDim, &v);
  const std::vector<int32_t> chain = ChainOf(primeDim);
  if (how == kWhole) {
    v.optionFlag = 1;
    for (int32_t p : chain) {
      if (ReadElem<DimElem>(kDimElemType, p).flag193 != 0) v.optionFlag = 0;
    }
    // A segment is handled as a point plus its prevLink, so the chain's second point is the first
    // to supply segment values. If it has no text, the third point's text is tried.
    const int32_t second = chain.size() > 1 ? chain[1] : 0;
    ValuesFromPoint(second, &v);
    int32_t text = InTable(kDimElemType, second) ? ReadElem<DimElem>(kDimElemType, second).note1 : 0;
    if (text == 0 && chain.size() > 2) text = ReadElem<DimElem>(kDimElemType, chain[2]).note1;
    ValuesFromText(text, &v);
  } else {
    // primePoint is valid here: DimOfPoint gives 0 for a bad one, which the primeDim test has
    // already refused.
    const DimElem p = ReadElem<DimElem>(kDimElemType, primePoint);
    ValuesFromPoint(primePoint, &v);
    ValuesFromText(p.note1, &v);
    // A segment has two ends, so its partner's flag counts as well; a single point looks at its
    // own flag alone.
    const bool partnerFlag = how == kSegment && InTable(kDimElemType, p.prevLink) &&
                             ReadElem<DimElem>(kDimElemType, p.prevLink).flag193 != 0;
    v.optionFlag = p.flag193 == 0 && !partnerFlag ? 1 : 0;
  }
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    if (ovr->setLayer) mask |= 0x800, v.layer = ovr->layer;
    if (ovr->setBottom) mask |= 0x200, v.textSize = ovr->bottom;
  } else {
    bool redraw = false;
    const DimSettingsVals dv{&v.formatWord, &v.auxPen,    &v.linePen, &v.textPen,     &v.witnessKind, &v.len3,
                             &v.len2,       &v.secondSize, &v.optionFlag, &v.textSize, &v.textSlant,   &v.layer,
                             &v.font,       &v.extraValue, &v.extraByte, &v.modeCode};
    if (!DimSettingsDlg(dv, &mask, &redraw, count, editable, how == kWhole, how != kPoint, true)) return false;
  }
  LastSettingsMask() = mask;
  // The entries that may be edited, noted before the old records are removed.
  std::vector<uint8_t> editableAt(static_cast<size_t>(SelListCount()) + 1, 0);
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem e{};
    editableAt[pos] = GetSelItem(pos, &e) && CheckSelEditRight(e, 2, false) == 0 ? 1 : 0;
  }
  StartLongOper(120, false);
  // Copy phase: each flagged dimension copied once.
  for (int32_t d = 1; d <= dims && MemFullFlag() == 0; ++d) {
    if (flags[d] == 0) continue;
    CheckLongOper();
    // RenewDim has raised the memory-full flag, so the apply and drawing passes are skipped as
    // well.
    if (RenewDim(d) == 0) break;
  }
  // Apply phase: what each entry names, in the copies.
  for (int32_t pos = 1; pos <= SelListCount() && MemFullFlag() == 0; ++pos) {
    SelItem e{};
    if (pos >= static_cast<int32_t>(editableAt.size()) || editableAt[pos] == 0 || !GetSelItem(pos, &e)) continue;
    if (e.kind == 20) {
      const int32_t copy = MappedElemIndex(kDimType, e.index);
      if (!InTable(kDimType, copy)) continue;
      Dim d = ReadElem<Dim>(kDimType, copy);
      WriteDimGroups(&d, v, mask, ovr == nullptr);
      // Stored before the points are changed, because BoxAndStoreDim reads the record back at the
      // end.
      PutDimRec(copy, &d);
      for (int32_t p : ChainOf(copy)) ChangePoint(p, v, mask, true, true);
      BoxAndStoreDim(copy);
    } else if (e.kind == 36 || e.kind == 48) {
      const int32_t point = MapDimElemToCopy(e.kind == 36 ? PointOfText(e.index) : e.index);
      if (!InTable(kDimElemType, point)) continue;
      const DimElem p = ReadElem<DimElem>(kDimElemType, point);
      // A text entry writes note1 and leaves the point's second text alone; a segment entry writes
      // both texts of its point.
      if (e.kind == 36) {
        MapElemIndex(kNoteType, e.index, p.note1);
        ChDimNote(p.note1, v.textPen, v.textSize, v.textSlant, v.font, mask);
        ChangePoint(point, v, mask, false, true);
      } else {
        ChangePoint(point, v, mask, true, true);
      }
      // The segment's other end takes the witness and the dropped offset, but its texts belong to
      // the neighbouring segment and stay.
      ChangePoint(p.prevLink, v, mask, false, true);
    } else if (e.kind == 49) {
      ChangePoint(MapDimElemToCopy(e.index), v, mask, false, true);
    }
  }
  // Text pass and drawing.
  for (int32_t d = 1; d <= dims && MemFullFlag() == 0; ++d) {
    if (flags[d] == 0) continue;
    const int32_t copy = MappedElemIndex(kDimType, d);
    if (!InTable(kDimType, copy)) continue;
    if ((mask & kTextGroups) != 0) {
      // Mask 0x200 rewrites the texts in mode 2 without recalculation, 0x101 recalculates first
      // and uses mode 3, and 0x800 alone merely redraws.
      if ((mask & kRecalcGroups) != 0) EditRecalcDimChain(copy);
      EditUpdDimTexts(copy, (mask & 0x10001) != 0 ? 3 : 2);
    }
    DrawDim(copy, false);
  }
  EndLongOper();
  return MemFullFlag() == 0;
}

bool ChDimChain(int32_t mode, int32_t index) {
  // Whether index is a dimension or a point depends on what the cursor hit, so the hit must still
  // describe this index.
  const uint8_t picked = CursorHit().kind;
  int32_t dim = index;
  bool recalc = mode == 0;
  if (picked == 48 || picked == 49) {
    dim = DimOfPoint(index);
    if (picked == 49) recalc = false;
    if (picked == 48 && mode == 0 && InTable(kDimElemType, index)) {
      const int32_t note = ReadElem<DimElem>(kDimElemType, index).note1;
      // For a segment the chain is recalculated just when the text size really changes.
      recalc = InTable(kNoteType, note) && ReadElem<Note>(kNoteType, note).size != ToolDefaults().dimText.textSize;
    }
  } else if (picked != 20) {
    return false;
  }
  if (!InTable(kDimType, dim) || GetElemRec(kDimType, dim)->state <= 0) return false;
  if (CheckElemEditRight(kDimType, dim, 2, mode == 0) != 0) return false;
  const int32_t point = picked == 20 ? 0 : index;
  const int32_t copy = RenewDim(dim);
  if (copy == 0) return false;
  int16_t textMode = 2;
  const PenLayerChange& pl = SelPenLayerChange();
  const LinDimSettings& t = LinDimDefaults();
  if (picked == 20) {
    Dim d = ReadElem<Dim>(kDimType, copy);
    if (mode < 0) {
      if (pl.pen > 0) d.head.state = pl.pen, d.pen = pl.pen;
      if (pl.layer > 0) d.head.layer = pl.layer;
    } else {
      // A pen below 1 would make the record count as dead, so it is skipped.
      if (t.markerPen >= 1) d.head.state = t.markerPen;
      d.pen = t.pen;
      // Marker kind 3 with text place 1 packs to 0x13.
      d.markerByte = static_cast<uint8_t>((t.markerKind & 0xF) | ((t.textPlace & 0x3) << 4));
      d.head.layer = t.layer;
      d.markerSize = t.markerSize;
      d.openingHeightSrc = t.openingHeightSrc;
      const uint8_t chainMode = static_cast<uint8_t>(GetToolMethods().chainMode);
      // Compared before the two fields are overwritten; a difference in either asks for text mode
      // 3.
      if (d.chainMode != chainMode || d.firstMarkerKind != t.firstMarkerKind) textMode = 3;
      d.chainMode = chainMode;
      d.firstMarkerKind = t.firstMarkerKind;
    }
    PutDimRec(copy, &d);
    for (int32_t p : ChainOf(copy)) {
      DimElem rec = ReadElem<DimElem>(kDimElemType, p);
      if (mode < 0) {
        PenToTexts(rec, pl.pen);
      } else {
        DefaultTexts(rec);
        SetDimElemWitness(&rec, t.witnessKind);
      }
      StorePoint(p, &rec);
    }
    BoxAndStoreDim(copy);
  } else {
    // point is still an old index, so it is translated by its place in the chain.
    const int32_t p = MapDimElemToCopy(point);
    if (!InTable(kDimElemType, p)) return true;
    DimElem rec = ReadElem<DimElem>(kDimElemType, p);
    if (mode < 0) {
      PenToTexts(rec, pl.pen);
    } else {
      if (picked == 48) DefaultTexts(rec);
      SetDimElemWitness(&rec, t.witnessKind);
      StorePoint(p, &rec);
      if (picked == 48 && InTable(kDimElemType, rec.prevLink)) {
        DimElem partner = ReadElem<DimElem>(kDimElemType, rec.prevLink);
        SetDimElemWitness(&partner, t.witnessKind);
        StorePoint(rec.prevLink, &partner);
      }
    }
  }
  if (recalc && mode >= 0) {
    EditRecalcDimChain(copy);
    EditUpdDimTexts(copy, textMode);
  }
  DrawDim(copy, false);
  return true;
}

bool ChDim_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle) {
  if (mode <= 0) return ChDimChain(mode, prime);
  const int32_t dims = CountOf(kDimType);
  std::vector<uint8_t> flags;
  try {
    flags.assign(static_cast<size_t>(dims) + 1, 0);
  } catch (...) {
    Beep(1);
    return false;
  }
  return ChSelDims(editable, SelPrimePos(), ovr, flags.data());
}
