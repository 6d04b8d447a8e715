/*
 * Applies settings to angle, radial, level and ElDim dimensions by replacing each record with a
 * new one instead of editing it in place. A DimKind entry tells the shared templates how to store,
 * remove and log a kind, and RenewDimKind does the replacement. ChOneDimKind serves the
 * single-element modes, ChSelDimKind the dialog or override over a selection or index list. The
 * public functions supply two callbacks: change edits the new dimension and text before they are
 * stored, after runs on the stored records for hooks that take an index. A failure raises the
 * memory-full flag, which stops the remaining dimensions.
 */
#include "settings/dialogs/apply/dim_kinds_apply.h"

#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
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
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/dim_dlgs.h"
#include "settings/dialogs/lev_dim_dlg.h"
#include "tools/ang_rad_dim_tool.h"
#include "tools/dim_tool_hooks.h"
#include "tools/lev_el_dim_tool.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Selection kind of a text; such an entry is resolved to a dimension through the text's owner.
constexpr uint8_t kTextEntryKind = 36;
// Level marker codes above this one carry a second (sign) text.
constexpr uint8_t kLastOneTextMarker = 7;
constexpr uint8_t kSecondTextPart = 2;

bool InTable(ElemTypeCode type, int32_t ind) { return ind >= 1 && ind <= CountOf(type); }
bool IsLive(ElemTypeCode type, int32_t ind) { return InTable(type, ind) && GetElemRec(type, ind)->state > 0; }

template <class T>
T ReadElem(ElemTypeCode type, int32_t ind) {
  T rec;
  std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
  return rec;
}

// Pens are kept in the signed byte head.state, where IsLive needs a value above 0, so 1 to 127 is
// the usable range.
bool ValidPen(int16_t pen) { return pen >= 1 && pen <= 127; }

// How one kind of dimension is renewed: its table, its change code, the selection kinds naming it,
// the owner kind its texts carry and where its (first) text index is kept.
template <class T>
struct DimKind {
  ElemTypeCode type;
  int16_t change;
  // A dimension may be named by two selection kinds; a kind with just one repeats it in both
  // fields, so DimOfEntry needs no special case.
  uint8_t kindA;
  uint8_t kindB;
  uint8_t ownerKind;
  int32_t (*newInd)();
  T* (*put)(int32_t, T*);
  void (*rmve)(int32_t);
  // A pointer to member, because the text index has a different field name in each record type;
  // rec.*k.note reaches it from the shared code.
  int32_t T::*note;
};

const DimKind<AngDim> kAng{kAngDimType, 16, 19, 46, 5, NewAngDimInd, PutAngDimRec, RmveAngDim, &AngDim::noteInd};
const DimKind<RadDim> kRad{kRadDimType, 13, 53, 53, 6, NewRadDimInd, PutRadDimRec, RmveRadDim, &RadDim::note};
// The table knows note1 alone. The second text of a level dimension is outside the shared renewal
// and is handled by LevSecondText from the change callbacks.
const DimKind<LevDim> kLev{kLevDimType, 14, 35, 35, 1, NewLevDimInd, PutLevDimRec, RmveLevDim, &LevDim::note1};
const DimKind<ElDim> kEl{kElDimType, 15, 50, 50, 2, NewElDimInd, PutElDimRec, RmveElDim, &ElDim::note};

// The dimension of the kind an entry reaches: the dimension itself, or the owner of its text.
template <class T>
int32_t DimOfEntry(const DimKind<T>& k, const SelItem& e) {
  if (e.kind == k.kindA || e.kind == k.kindB) return InTable(k.type, e.index) ? e.index : 0;
  if (e.kind != kTextEntryKind || !InTable(kNoteType, e.index)) return 0;
  const Note n = ReadElem<Note>(kNoteType, e.index);
  // The owner's index means nothing without its kind, since each kind has its own table: a text
  // with ownerKind 6 gives 0 for kAng, which needs 5.
  return n.ownerKind == k.ownerKind && InTable(k.type, n.owner) ? n.owner : 0;
}

// What the single-element modes name: the index, or the owner of a text the cursor hit.
template <class T>
int32_t DimOfPrime(const DimKind<T>& k, int32_t prime) {
  // An index alone does not tell its table. prime is read as a text when it equals the index the
  // cursor hit and that hit was a text; otherwise it is taken as a dimension.
  if (CursorHit().kind == kTextEntryKind && CursorHit().index == prime) {
    return DimOfEntry(k, SelItem{kTextEntryKind, 0, 0, prime});
  }
  return InTable(k.type, prime) ? prime : 0;
}

// The dimension's text values.
struct TextVals {
  // These values are what the dialog starts from when the prime dimension has no text.
  int16_t pen = 1;
  double size = 2.0;
  double slant = 1.5707963267948966;
  int16_t font = 0;
};

TextVals TextValsOf(int32_t note) {
  TextVals v;
  if (!InTable(kNoteType, note)) return v;
  const Note n = ReadElem<Note>(kNoteType, note);
  v.pen = n.head.state;
  v.size = n.size;
  v.slant = n.slant;
  v.font = n.font;
  return v;
}

TextVals DefaultTextVals() {
  const DimTextSettings& t = ToolDefaults().dimText;
  TextVals v;
  v.pen = t.textPen;
  v.size = t.textSize;
  v.slant = t.textSlant;
  v.font = t.textFont;
  return v;
}

// The text groups into a text by the bits of the kind; the width follows a new size or font.
struct TextBits {
  // The dialogs lay out their masks differently, so each kind brings its own text bits. Bit 0x200
  // is the text size for angle and radial dimensions but the layer for level and ElDim dimensions;
  // passing the wrong set would write the wrong group.
  SettingsMask pen, size, slant, font;
};
constexpr TextBits kLinBits{0x20, 0x200, 0x400, 0x1000};
constexpr TextBits kLevBits{0x4, 0x20, 0x40, 0x400};
constexpr TextBits kElBits{0x8, 0x20, 0x40, 0x80};
// The four groups share bit 1, so a mask of 1 selects the whole text for the inject mode.
constexpr TextBits kAllBits{1, 1, 1, 1};

// Changes the caller's Note without storing it. Bad pens and sizes not above 0 are skipped even
// when their bit is set, and the width comes last because it needs the final size and font.
void WriteText(Note* n, const TextVals& v, SettingsMask mask, const TextBits& bits) {
  if ((mask & bits.pen) != 0 && ValidPen(v.pen)) n->head.state = static_cast<int8_t>(v.pen);
  if ((mask & bits.size) != 0 && v.size > 0) n->size = static_cast<float>(v.size);
  if ((mask & bits.slant) != 0) n->slant = static_cast<float>(v.slant);
  if ((mask & bits.font) != 0) n->font = v.font;
  if ((mask & (bits.size | bits.font)) != 0) EditCalcNoteWidth(n);
}

void PenToText(Note* n, int8_t pen) {
  if (pen > 0) n->head.state = pen;
}

// The renewal of one dimension: a new dimension record and a new text record naming each other,
// change(dim, text, newDim) writing the fields (false: abort), both stored, after(newDim) run on the
// stored records, the old one marked, mapped to the new one and removed undoably with its text, the
// change logged and the new one drawn unless its layer is hidden. The new index, 0 on failure (the
// abort flag raised).
template <class T, class Fn, class After>
int32_t RenewDimKind(const DimKind<T>& k, int32_t old, Fn&& change, After&& after) {
  // change works on this private copy, so the old record stays intact for erasing, for removal and
  // for undo.
  T rec = ReadElem<T>(k.type, old);
  const int32_t oldNote = rec.*k.note;
  const bool withText = InTable(kNoteType, oldNote);
  const int32_t dim = k.newInd();
  // Both indexes are obtained before anything is erased, so running out here leaves the old
  // dimension on the screen. A dimension without a text goes on with note 0.
  const int32_t note = dim != 0 && withText ? NewNoteInd() : 0;
  if (dim == 0 || (withText && note == 0)) {
    SetMemFullFlag();
    return 0;
  }
  Note text{};
  if (withText) {
    text = ReadElem<Note>(kNoteType, oldNote);
    text.owner = dim;
    text.ownerKind = k.ownerKind;
  }
  rec.*k.note = note;
  // Erased while the old record still describes what is on the screen.
  DrawElemAs(k.type, old, true);
  if (!change(&rec, withText ? &text : nullptr, dim)) {
    SetMemFullFlag();
    return 0;
  }
  // Text and dimension are both stored before after runs, because its hooks get just the index and
  // have to find the new values in the tables.
  if (withText) PutNoteRec(note, &text);
  k.put(dim, &rec);
  after(dim);
  SetElemSelFlag(k.type, old, true);
  MapElemIndex(k.type, old, dim);
  if (withText) MapElemIndex(kNoteType, oldNote, note);
  k.rmve(old);
  LogElemChange(k.change, dim);
  // Drawn last, since after may still have changed the text or the geometry.
  if (!IsToolLayerHidden(GetElemRec(k.type, dim)->layer)) DrawElemAs(k.type, dim, false);
  return dim;
}

// The dialog mode over the selection (or the index list): every dimension of the kind that an
// editable entry reaches is renewed once, in index order.
template <class T, class Fn, class After>
bool ChSelDimKind(const DimKind<T>& k, tb::Handle list, Fn&& change, After&& after) {
  // Taken before any renewal: it sizes flags and bounds the loop below, so records added on the
  // way are not visited.
  const int32_t count = CountOf(k.type);
  std::vector<uint8_t> flags;
  try {
    flags.assign(static_cast<size_t>(count) + 1, 0);
  } catch (...) {
    SetMemFullFlag();
    return false;
  }
  if (list != nullptr) {
    const int32_t n = GetHdlSize(list) / static_cast<int32_t>(sizeof(int32_t));
    for (int32_t i = 0; i < n; ++i) {
      int32_t ind;
      std::memcpy(&ind, *list + i * sizeof(int32_t), sizeof ind);
      // The list ends at -1 or at the end of the handle, whichever comes first: 4, 9, -1, 7 flags
      // 4 and 9. Dead or out-of-range indexes are dropped, which also keeps the write to flags in
      // bounds.
      if (ind == -1) break;
      if (IsLive(k.type, ind) && CheckElemEditRight(k.type, ind, 2, false) == 0) flags[ind] = 1;
    }
  } else {
    for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
      SelItem e{};
      if (!GetSelItem(pos, &e) || CheckSelEditRight(e, 2, false) != 0) continue;
      const int32_t d = DimOfEntry(k, e);
      // A dimension and its own text may both be selected; they set the same flag, so the
      // dimension is renewed once.
      if (d >= 1 && d <= count && IsLive(k.type, d)) flags[d] = 1;
    }
  }
  StartLongOper(120, false);
  for (int32_t d = 1; d <= count && MemFullFlag() == 0; ++d) {
    if (flags[d] == 0) continue;
    CheckLongOper();
    // The failed renewal has raised the memory-full flag, so the result is false. Dimensions
    // renewed before it are not put back here.
    if (RenewDimKind(k, d, change, after) == 0) break;
  }
  EndLongOper();
  return MemFullFlag() == 0;
}

// The single-element modes: the edit right (reported when injecting), then the renewal.
template <class T, class Fn, class After>
bool ChOneDimKind(const DimKind<T>& k, int32_t mode, int32_t prime, Fn&& change, After&& after) {
  const int32_t dim = DimOfPrime(k, prime);
  if (!IsLive(k.type, dim)) return false;
  if (CheckElemEditRight(k.type, dim, 2, mode == 0) != 0) return false;
  return RenewDimKind(k, dim, change, after) != 0;
}

// The entry that primes the dialog: the prime selection position's dimension of the kind.
template <class T>
int32_t PrimeDim(const DimKind<T>& k, int32_t prime) {
  SelItem e{};
  // The prime position wins when its entry reaches a dimension of this kind. Otherwise prime
  // itself is used as an index, and 0 tells the caller that there is nothing to show.
  if (SelPrimePos() > 0 && GetSelItem(SelPrimePos(), &e)) {
    const int32_t d = DimOfEntry(k, e);
    if (d > 0) return d;
  }
  return InTable(k.type, prime) ? prime : 0;
}

// The override record's layer and text size, with the kind's bits.
SettingsMask OverrideBits(const SettingsOverride& ovr, SettingsMask layerBit, SettingsMask sizeBit, int16_t* layer,
                          double* size) {
  SettingsMask m = 0;
  // The layer and size bits come from the caller because they differ by kind; the text size
  // travels in the override's bottom.
  if (ovr.setLayer) m |= layerBit, *layer = ovr.layer;
  if (ovr.setBottom) m |= sizeBit, *size = ovr.bottom;
  return m;
}

const PenLayerChange& PL() { return SelPenLayerChange(); }

// A pen or layer of 0 means leave it unchanged. pen is null for level dimensions, whose head pen
// is the one pen changed.
void PenLayerToDim(ElemHead* head, int16_t* pen) {
  if (PL().pen > 0) {
    head->state = PL().pen;
    if (pen != nullptr) *pen = PL().pen;
  }
  if (PL().layer > 0) head->layer = PL().layer;
}

// --- Angle dimensions ---

struct AngVals {
  // Marker kind in the low four bits, text position in the next four, as the dialog exchanges
  // them.
  int16_t formatWord = 0;
  int16_t auxPen = 1;
  int16_t linePen = 1;
  int16_t witnessKind = 1;
  double len3 = 0.0;
  double len2 = 0.0;
  double secondSize = 2.0;
  int16_t layer = 1;
  uint8_t outer = 0;
  uint8_t textDir = 0;
  TextVals text;
};

// The style is set first, so the length bits are tested against the new style. Mask 0x4040 with
// kind 2 and len2 5.0 gives style 2 and length 5.0; mask 0x2000 alone leaves a dimension of style
// 2 as it is. A newly set kind other than 2 takes len3.
void AngWitness(AngDim* d, const AngVals& v, SettingsMask mask) {
  if ((mask & 0x40) != 0 && v.witnessKind >= 0 && v.witnessKind <= 3) {
    d->witnessStyle = static_cast<uint8_t>(v.witnessKind);
    d->witnessLen = v.witnessKind == 2 ? v.len2 : v.len3;
  }
  if ((mask & 0x2000) != 0 && d->witnessStyle == 3) d->witnessLen = v.len3;
  if ((mask & 0x4000) != 0 && d->witnessStyle == 2) d->witnessLen = v.len2;
}

// The arc is placed before the text, and the box is taken last from the result. The text mask has
// one bit more, 0x1000: a new font moves the text but not the arc. Mask 0x800 alone, or a
// dimension without a text, updates just the box.
void PlaceAng(AngDim* d, Note* text, SettingsMask mask) {
  const DimToolHooks& h = DimToolRoutines();
  if (text != nullptr && (mask & 0x386) != 0) h.placeAngDimArc(d, text);
  if (text != nullptr && (mask & 0x1386) != 0) h.placeAngDimText(d, text);
  UpdAngDimBox(d);
}

// --- Radial dimensions ---

struct RadVals {
  uint8_t formatCode = 0;
  uint8_t variant = 0;
  int16_t auxPen = 1;
  int16_t linePen = 1;
  double secondSize = 2.0;
  int16_t layer = 1;
  uint8_t option = 0;
  uint8_t textDir = 4;
  char prefix[8] = "";
  TextVals text;
};

// The prefix a radial dimension's text shows: its characters before the first digit (at most 7).
void TextPrefix(int32_t note, char* out) {
  // Clearing all 8 bytes and copying at most 7 leaves the terminator in place. A text "R=25" gives
  // "R="; one that starts with a digit gives an empty prefix.
  std::memset(out, 0, 8);
  if (!InTable(kNoteType, note)) return;
  const Note n = ReadElem<Note>(kNoteType, note);
  for (size_t i = 0; i < 7 && i < sizeof n.text && n.text[i] != 0; ++i) {
    if (n.text[i] >= '0' && n.text[i] <= '9') break;
    out[i] = n.text[i];
  }
}

// --- Level dimensions ---

// The second text of a renewed level dimension: none for marker codes up to 7; otherwise a copy of
// the old second text with the text groups applied, or, when there was none, a copy of the first
// text with an empty text. False when no record could be had.
bool LevSecondText(LevDim* d, const Note* first, int32_t newDim, const TextVals& v, SettingsMask mask,
                   const TextBits& bits) {
  const int32_t old = d->note2;
  // Cleared first: the record is a copy of the old one, and keeping note2 would make the new
  // dimension name the old dimension's text.
  d->note2 = 0;
  // Judged by the new marker code, so callers must set d->style before calling.
  if (d->style <= kLastOneTextMarker) return true;
  Note second{};
  if (InTable(kNoteType, old)) {
    second = ReadElem<Note>(kNoteType, old);
    WriteText(&second, v, mask, bits);
  } else if (first != nullptr) {
    // first already carries the new text values, so nothing more is written here; only the content
    // is emptied and the part number changed.
    second = *first;
    std::memset(second.text, 0, sizeof second.text);
    second.ownerSubKind = kSecondTextPart;
  } else {
    return true;
  }
  const int32_t ind = NewNoteInd();
  // False makes RenewDimKind raise the memory-full flag and give up before the old dimension is
  // removed.
  if (ind == 0) return false;
  second.owner = newDim;
  second.ownerKind = kLev.ownerKind;
  PutNoteRec(ind, &second);
  d->note2 = ind;
  if (InTable(kNoteType, old)) MapElemIndex(kNoteType, old, ind);
  return true;
}

bool HasSecondText(int32_t levDim) {
  return InTable(kLevDimType, levDim) && InTable(kNoteType, ReadElem<LevDim>(kLevDimType, levDim).note2);
}

// The level a level dimension shows for the tool's defaults: its slab's top, or the current story's.
double LevDimRefLevel(const LevDim& d) {
  // A slab with elev 0.25 on a story at level 3.0 gives 3.25. If the linked slab is no longer
  // live, the current story's level is used.
  if (IsLive(kCeilType, d.ceil)) {
    const Ceil c = ReadElem<Ceil>(kCeilType, d.ceil);
    return GetStoryLevel(c.head.story) + c.elev;
  }
  return GetStoryLevel(GetCurStory());
}

// A level dimension's texts placed again by its marker code (the placement of the dimension layer).
void PlaceLevDimTexts(int32_t levDim) { DimToolRoutines().placeLevDimNotes(levDim); }

}  // namespace

// Returns true only if the measured side changed. An inner angle of pi/2 becomes 3*pi/2, belowPi
// goes to 0 and both leg senses flip; a second call with the same outer does nothing. Works on the
// caller's records, so they still have to be stored.
bool SwitchAngDimOuter(AngDim* dim, Note* text, bool outer) {
  // An angle taken from an arc has one measured side.
  if (dim->arcMode == 1) return false;
  if ((dim->belowPi == 0) == outer) return false;
  // Kept because the geometry hook takes both the former and the new state.
  const AngDim old = *dim;
  dim->angle = kTwoPi - dim->angle;
  dim->belowPi = outer ? 0 : 1;
  dim->leg1Sense = dim->leg1Sense != 0 ? 0 : 1;
  dim->leg2Sense = dim->leg2Sense != 0 ? 0 : 1;
  DimToolRoutines().updAngDimGeom(&old, dim, true);
  // The shown value comes from the angle, so it is formatted after the angle has changed.
  if (text != nullptr) DimToolRoutines().formatAngValue(text, dim->angle);
  return true;
}

bool ChAngDim_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  // Angle dimensions need no step after storing: their placement hooks take the records themselves
  // and run inside change.
  auto none = [](int32_t) {};
  if (mode < 0) {
    return ChOneDimKind(kAng, mode, prime, [](AngDim* d, Note* text, int32_t) {
      PenLayerToDim(&d->head, &d->pen);
      if (text != nullptr) PenToText(text, PL().pen);
      return true;
    }, none);
  }
  if (mode == 0) {
    return ChOneDimKind(kAng, mode, prime, [](AngDim* d, Note* text, int32_t) {
      const AngDimSettings& s = AngDimDefaults();
      d->head.state = s.markerPen;
      d->pen = s.pen;
      d->head.layer = s.layer;
      d->markerKind = s.markerKind & 0xF;
      d->textPos = s.textPos & 0xF;
      d->textDir = s.textDir;
      // Marker kind 2 has a size of its own in the tool settings.
      d->markerSize = s.markerKind == 2 ? s.markerSize2 : s.markerSize;
      d->witnessStyle = s.witnessStyle;
      d->witnessLen = s.witnessLen;
      if (text != nullptr) {
        WriteText(text, DefaultTextVals(), 1, kAllBits);
        text->head.layer = s.layer;
      }
      // The side is settled before PlaceAng, as arc and text are placed for the final angle. The
      // fixed mask 0x1386 then forces both placements.
      SwitchAngDimOuter(d, text, ToolDefaults().angDimDir != 0);
      PlaceAng(d, text, 0x1386);
      return true;
    }, none);
  }
  const int32_t primeDim = PrimeDim(kAng, prime);
  if (!InTable(kAngDimType, primeDim)) return false;
  const AngDim p = ReadElem<AngDim>(kAngDimType, primeDim);
  AngVals v;
  // Marker kind 3 and text position 1 become 0x13; the change callback below takes the two halves
  // apart again.
  v.formatWord = static_cast<int16_t>((p.markerKind & 0xF) | ((p.textPos & 0xF) << 4));
  v.auxPen = p.head.state;
  v.linePen = p.pen;
  v.witnessKind = p.witnessStyle;
  // The record has one length, valid for its own style; the length of the other style starts from
  // the tool's default.
  v.len3 = p.witnessStyle == 3 ? p.witnessLen : AngDimDefaults().witnessLen;
  v.len2 = p.witnessStyle == 2 ? p.witnessLen : AngDimDefaults().witnessLen;
  v.secondSize = p.markerSize;
  v.layer = p.head.layer;
  v.outer = p.belowPi == 0 ? 1 : 0;
  v.textDir = p.textDir;
  v.text = TextValsOf(p.noteInd);
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    mask = OverrideBits(*ovr, 0x800, 0x200, &v.layer, &v.text.size);
  } else {
    bool redraw = false;
    const AngDimSettingsVals dv{&v.formatWord, &v.auxPen,     &v.linePen, &v.text.pen, &v.witnessKind,
                                &v.len3,       &v.len2,       &v.secondSize, &v.text.size, &v.text.slant,
                                &v.layer,      &v.text.font,  &v.outer,   &v.textDir};
    if (!AngDimSettingsDlg(dv, &mask, &redraw, mode, editable)) return false;
  }
  LastSettingsMask() = mask;
  // An override uses 0x200 for the text size alone. Without this test each marker would also take
  // the prime dimension's marker size.
  const bool fromDialog = ovr == nullptr;
  return ChSelDimKind(kAng, list, [&](AngDim* d, Note* text, int32_t) {
    if ((mask & 0x2) != 0) d->markerKind = v.formatWord & 0xF;
    // Positions above 2 fall back to 0: a formatWord of 0x30 gives 3, which is stored as 0.
    if ((mask & 0x4) != 0) d->textPos = ((v.formatWord >> 4) & 0xF) <= 2 ? (v.formatWord >> 4) & 0xF : 0;
    if ((mask & 0x8) != 0 && ValidPen(v.auxPen)) d->head.state = static_cast<int8_t>(v.auxPen);
    if ((mask & 0x10) != 0) d->pen = v.linePen;
    if ((mask & 0x80) != 0) d->textDir = v.textDir;
    if ((mask & 0x800) != 0) d->head.layer = v.layer;
    if (fromDialog && (mask & (0x200 | 0x8000)) != 0 && v.secondSize > 0) d->markerSize = v.secondSize;
    AngWitness(d, v, mask);
    if (text != nullptr) {
      WriteText(text, v.text, mask, kLinBits);
      if ((mask & 0x800) != 0) text->head.layer = v.layer;
    }
    // Follows WriteText and comes before PlaceAng: the switch rewrites the value in the text, and
    // the placement needs the final text and angle.
    if ((mask & 0x100) != 0) SwitchAngDimOuter(d, text, v.outer != 0);
    PlaceAng(d, text, mask);
    return true;
  }, none);
}

bool ChRadDim_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  auto none = [](int32_t) {};
  if (mode < 0) {
    return ChOneDimKind(kRad, mode, prime, [](RadDim* d, Note* text, int32_t) {
      PenLayerToDim(&d->head, &d->pen);
      if (text != nullptr) PenToText(text, PL().pen);
      return true;
    }, none);
  }
  if (mode == 0) {
    return ChOneDimKind(kRad, mode, prime, [](RadDim* d, Note* text, int32_t) {
      const RadDimSettings& s = RadDimDefaults();
      d->head.state = s.markerPen;
      d->pen = s.pen;
      d->head.layer = s.layer;
      d->markerKind = s.markerKind & 0xF;
      d->textPos = s.textPos & 0xF;
      d->textDir = s.textDir;
      d->markerSize = s.markerSize;
      d->hasPt4 = ToolDefaults().radDimOption;
      if (text != nullptr) {
        WriteText(text, DefaultTextVals(), 1, kAllBits);
        text->head.layer = s.layer;
      }
      UpdRadDimBox(d);
      return true;
    }, [](int32_t dim) {
      // Runs after storing because both hooks go by index. The prefix is copied so that a
      // terminator can be forced into its last byte, then the text is set before the dimension is
      // updated from it.
      char prefix[8];
      std::memcpy(prefix, RadDimDefaults().prefix, sizeof prefix);
      prefix[7] = 0;
      DimToolRoutines().setRadDimText(dim, prefix);
      DimToolRoutines().updRadDim(dim);
    });
  }
  const int32_t primeDim = PrimeDim(kRad, prime);
  if (!InTable(kRadDimType, primeDim)) return false;
  const RadDim p = ReadElem<RadDim>(kRadDimType, primeDim);
  RadVals v;
  v.formatCode = p.markerKind;
  v.variant = p.textPos;
  v.auxPen = p.head.state;
  v.linePen = p.pen;
  v.secondSize = p.markerSize;
  v.layer = p.head.layer;
  v.option = p.hasPt4;
  v.textDir = p.textDir;
  v.text = TextValsOf(p.note);
  TextPrefix(p.note, v.prefix);
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    mask = OverrideBits(*ovr, 0x800, 0x200, &v.layer, &v.text.size);
  } else {
    bool redraw = false;
    const RadDimSettingsVals dv{&v.formatCode, &v.variant, &v.auxPen, &v.linePen, &v.text.pen,
                                &v.secondSize, &v.text.size, &v.text.slant, &v.layer, &v.text.font,
                                &v.option,     &v.textDir,   v.prefix};
    if (!RadDimSettingsDlg(dv, &mask, &redraw, mode, editable)) return false;
  }
  LastSettingsMask() = mask;
  const bool fromDialog = ovr == nullptr;
  // The dialog may have filled the buffer; the terminator is forced once, before the callbacks use
  // it.
  v.prefix[7] = 0;
  return ChSelDimKind(kRad, list, [&](RadDim* d, Note* text, int32_t) {
    if ((mask & 0x2) != 0) d->markerKind = v.formatCode & 0xF;
    // A text position above 2 is stored as 0.
    if ((mask & 0x4) != 0) d->textPos = v.variant <= 2 ? v.variant : 0;
    if ((mask & 0x8) != 0 && ValidPen(v.auxPen)) d->head.state = static_cast<int8_t>(v.auxPen);
    if ((mask & 0x10) != 0) d->pen = v.linePen;
    if ((mask & 0x40) != 0) d->hasPt4 = v.option != 0 ? 1 : 0;
    if ((mask & 0x80) != 0) d->textDir = v.textDir;
    if ((mask & 0x800) != 0) d->head.layer = v.layer;
    if (fromDialog && (mask & (0x200 | 0x8000)) != 0 && v.secondSize > 0) d->markerSize = v.secondSize;
    if (text != nullptr) {
      WriteText(text, v.text, mask, kLinBits);
      if ((mask & 0x800) != 0) text->head.layer = v.layer;
    }
    UpdRadDimBox(d);
    return true;
  }, [&](int32_t dim) {
    if ((mask & 0x100) != 0) DimToolRoutines().setRadDimText(dim, v.prefix);
    // 0x1384 contains the prefix bit 0x100, so a new prefix is set first and then updated. Mask
    // 0x200 updates without touching the prefix, and a line pen change (0x10) does neither.
    if ((mask & 0x1384) != 0) DimToolRoutines().updRadDim(dim);
  });
}

bool ChLevDim_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  auto texts = [](int32_t dim) { DimToolRoutines().updLevDimText(dim); };
  if (mode < 0) {
    return ChOneDimKind(kLev, mode, prime, [](LevDim* d, Note* text, int32_t newDim) {
      PenLayerToDim(&d->head, nullptr);
      TextVals v;
      v.pen = PL().pen;
      if (text != nullptr) PenToText(text, PL().pen);
      // LevSecondText has to be called even for a plain pen or layer change, because the copied
      // record still names the old second text. Just the pen of v is used, and with no pen chosen
      // the mask is 0, so the other defaults in v are not written.
      return LevSecondText(d, text, newDim, v, PL().pen > 0 ? 0x4 : 0, kLevBits);
    }, texts);
  }
  if (mode == 0) {
    return ChOneDimKind(kLev, mode, prime, [](LevDim* d, Note* text, int32_t newDim) {
      const LevDimSettings& s = LevDimDefaults();
      d->head.state = s.markerPen;
      d->head.layer = s.layer;
      // A tool marker kind above 9 leaves the dimension's own code.
      d->style = s.markerKind <= 9 ? s.markerKind : d->style;
      d->frame = s.frame;
      d->markerSize = s.markerSize;
      d->angle = s.angle;
      d->level = LevDimRefLevel(*d);
      if (text != nullptr) {
        WriteText(text, DefaultTextVals(), 1, kAllBits);
        text->head.layer = s.layer;
      }
      // The full mask writes all text groups; the call comes after the style was set, which
      // decides whether a second text is kept.
      return LevSecondText(d, text, newDim, DefaultTextVals(), ~0u, kLevBits);
    }, texts);
  }
  const int32_t primeDim = PrimeDim(kLev, prime);
  if (!InTable(kLevDimType, primeDim)) return false;
  const LevDim p = ReadElem<LevDim>(kLevDimType, primeDim);
  int16_t markerPen = p.head.state, markerCode = p.style, layer = p.head.layer;
  double markerSize = p.markerSize, markerAngle = p.angle;
  uint8_t option1 = p.frame, option2 = 0;
  TextVals tv = TextValsOf(p.note1);
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    // Bit meanings differ from the angle and radial dialogs: here 0x200 is the layer and 0x20 the
    // text size.
    mask = OverrideBits(*ovr, 0x200, 0x20, &layer, &tv.size);
  } else {
    bool redraw = false;
    int16_t m = 0;
    if (!LevDimSettingsDlg(&markerPen, &tv.pen, &markerCode, &layer, &tv.font, &markerSize, &markerAngle, &tv.size,
                           &tv.slant, &option1, &option2, &redraw, mode, editable, &m)) {
      return false;
    }
    // Widened through uint16_t: m is signed, and a set 0x8000 bit would otherwise spread into the
    // upper half of the mask.
    mask = static_cast<uint16_t>(m);
  }
  LastSettingsMask() = mask;
  // Whether each renewed dimension had a second text, by its new index.
  std::vector<std::pair<int32_t, bool>> hadSecond;
  return ChSelDimKind(kLev, list, [&](LevDim* d, Note* text, int32_t newDim) {
    // Noted now, before LevSecondText clears note2; after needs to know whether a second text
    // appeared or went away.
    hadSecond.emplace_back(newDim, InTable(kNoteType, d->note2));
    if ((mask & 0x2) != 0 && ValidPen(markerPen)) d->head.state = static_cast<int8_t>(markerPen);
    if ((mask & 0x8) != 0 && markerSize > 0) d->markerSize = markerSize;
    if ((mask & 0x10) != 0) d->angle = markerAngle;
    // Must precede LevSecondText, which reads the new code: a change from 8 to 5 drops the second
    // text, one from 5 to 8 creates it.
    if ((mask & 0x100) != 0 && markerCode >= 0 && markerCode <= 9) d->style = static_cast<uint8_t>(markerCode);
    if ((mask & 0x200) != 0) d->head.layer = layer;
    if ((mask & 0x800) != 0) d->frame = option1 != 0 ? 1 : 0;
    if (text != nullptr) {
      WriteText(text, tv, mask, kLevBits);
      if ((mask & 0x200) != 0) text->head.layer = layer;
    }
    const bool ok = LevSecondText(d, text, newDim, tv, mask, kLevBits);
    // LevSecondText writes the text groups but not the layer, and has already stored the text, so
    // the layer goes straight into the stored record.
    if (ok && (mask & 0x200) != 0 && InTable(kNoteType, d->note2)) GetElemRec(kNoteType, d->note2)->layer = layer;
    return ok;
  }, [&](int32_t dim) {
    bool had = false;
    for (const auto& [ind, second] : hadSecond) {
      if (ind == dim) had = second;
    }
    // Two grades of work follow. The texts are rewritten when the second text came or went, or
    // with 0x800 or 0x1000. Otherwise they are just placed again: for a new marker code or angle
    // at any style, for a new marker size (0x8) below style 5, and for a new text size (0x20) from
    // style 5 up. Style 3 with mask 0x20 does neither.
    const LevDim d = ReadElem<LevDim>(kLevDimType, dim);
    // The signed value (0x800) and the second option change what the text says.
    if (had != HasSecondText(dim) || (mask & 0x1800) != 0) {
      DimToolRoutines().updLevDimText(dim);
    } else if ((mask & 0x110) != 0 || (d.style < 5 && (mask & 0x8) != 0) || (d.style >= 5 && (mask & 0x20) != 0)) {
      PlaceLevDimTexts(dim);
    }
  });
}

bool ChElDim_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  // The single-element modes refresh the text first and the geometry after it, without looking at
  // what changed; the dialog mode chooses by mask.
  auto update = [](int32_t dim) {
    DimToolRoutines().updElDimText(dim);
    DimToolRoutines().updElDimGeom(dim);
  };
  if (mode < 0) {
    return ChOneDimKind(kEl, mode, prime, [](ElDim* d, Note* text, int32_t) {
      PenLayerToDim(&d->head, &d->pen);
      if (text != nullptr) PenToText(text, PL().pen);
      return true;
    }, update);
  }
  if (mode == 0) {
    return ChOneDimKind(kEl, mode, prime, [](ElDim* d, Note* text, int32_t) {
      const ElDimSettings& s = ElDimDefaults();
      d->head.state = s.markerPen;
      d->pen = s.pen;
      d->head.layer = s.layer;
      d->markerKind = s.markerKind;
      d->sizeSel = s.sizeSel;
      d->fill = s.fill;
      d->markerDir = s.markerDir;
      d->option2 = s.option2;
      d->markerSize = s.markerSize;
      d->extLeft = s.extLeft;
      d->extRight = s.extRight;
      if (text != nullptr) {
        WriteText(text, DefaultTextVals(), 1, kAllBits);
        text->head.layer = s.layer;
      }
      return true;
    }, update);
  }
  const int32_t primeDim = PrimeDim(kEl, prime);
  if (!InTable(kElDimType, primeDim)) return false;
  const ElDim p = ReadElem<ElDim>(kElDimType, primeDim);
  int16_t markerPen = p.head.state, auxPen = p.pen, style = p.markerKind, layer = p.head.layer;
  int16_t listChoice = p.sizeSel;
  double markerSize = p.markerSize, length1 = p.extLeft, length2 = p.extRight;
  uint8_t option1 = p.markerDir, pairChoice = p.fill, option2 = p.option2;
  TextVals tv = TextValsOf(p.note);
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    mask = OverrideBits(*ovr, 0x200, 0x20, &layer, &tv.size);
  } else {
    bool redraw = false;
    int16_t m = 0;
    if (!ElDimSettingsDlg(&markerPen, &auxPen, &tv.pen, &style, &layer, &tv.font, &markerSize, &tv.size, &tv.slant,
                          &length1, &length2, &option1, &pairChoice, &listChoice, &option2, &redraw, mode, editable,
                          &m)) {
      return false;
    }
    // The cast matters here because this dialog uses 0x8000, the sign bit of m, for the size
    // selection.
    mask = static_cast<uint16_t>(m);
  }
  LastSettingsMask() = mask;
  return ChSelDimKind(kEl, list, [&](ElDim* d, Note* text, int32_t) {
    if ((mask & 0x2) != 0 && ValidPen(markerPen)) d->head.state = static_cast<int8_t>(markerPen);
    // d->pen is a 16-bit field, so pens up to 255 fit; the marker pen above goes into a signed
    // byte and stops at 127.
    if ((mask & 0x4) != 0 && auxPen >= 1 && auxPen <= 255) d->pen = auxPen;
    if ((mask & 0x10) != 0 && markerSize > 0) d->markerSize = markerSize;
    // Choices outside 0 to 4 are ignored and the old marker kind stays.
    if ((mask & 0x100) != 0 && style >= 0 && style <= 4) d->markerKind = static_cast<uint8_t>(style);
    if ((mask & 0x200) != 0) d->head.layer = layer;
    if ((mask & 0x800) != 0) d->extLeft = length1;
    if ((mask & 0x1000) != 0) d->extRight = length2;
    if ((mask & 0x400) != 0) d->option2 = option2 != 0 ? 1 : 0;
    if ((mask & 0x2000) != 0) d->markerDir = option1 != 0 ? 1 : 0;
    if ((mask & 0x4000) != 0) d->fill = pairChoice != 0 ? 1 : 0;
    if ((mask & 0x8000) != 0 && listChoice >= 0 && listChoice <= 2) d->sizeSel = static_cast<uint8_t>(listChoice);
    if (text != nullptr) {
      WriteText(text, tv, mask, kElBits);
      if ((mask & 0x200) != 0) text->head.layer = layer;
    }
    return true;
  }, [&](int32_t dim) {
    // Just option2 (0x400) makes the text be written anew. Mask 0x820, a left extension with a
    // text size, updates the geometry alone; 0x200, the layer, needs neither and is covered by the
    // drawing in RenewDimKind.
    if ((mask & 0x400) != 0) DimToolRoutines().updElDimText(dim);
    if ((mask & 0xd932) != 0) DimToolRoutines().updElDimGeom(dim);
  });
}
