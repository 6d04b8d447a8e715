/*
 * Moves dimension and area texts to new records with changed values, and splits a typed text into
 * its main part and raised tail. For a selection, ChNote_Elem takes starting values from the prime
 * entry's first text, gets new ones from the override or the dialog, then walks each entry's texts
 * with GetSelNote and NextSelNote. Each live text goes through RenewNote, which applies
 * WriteNoteValues to a copy and relinks the owner. A typed text passes through SplitNoteTail,
 * which follows the dimension standard in the plan settings. The abort flag ends the walk and
 * decides the result.
 */
#include "settings/dialogs/apply/note_apply.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/number_texts.h"
#include "base/string_lists.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "attributes/attr_layouts.h"
#include "edit/edit_dim_procs.h"
#include "edit/elem_dup.h"
#include "edit/undo_redo.h"
#include "edit/split_at_point.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/text_draw.h"
#include "shell/editor_hooks.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/label_dlg.h"
#include "tools/lin_dim_tool.h"

namespace {

constexpr int16_t kAreaUnitList = 533;  // 1 the exponent, 2 .. 4 the metric area units
// The three limits fit together: 25 main characters, a blank and 7 raised ones make 33.
constexpr size_t kDlgTextMax = 33;
constexpr size_t kNoteTextMax = 25;
constexpr size_t kNoteRaisedMax = 7;
// The dimension standard in the plan settings: section 459 from offset 88, one 12-byte unit entry
// per use.
constexpr int16_t kDimStdSect = 459;
constexpr int32_t kDimStdOffset = 88;
// Positions of the unit entries within the section: use 4 starts at 88 + 4 * 12 = 136, so the
// section must hold at least 148 bytes.
enum : int { kUseLinear = 0, kUseLevel = 3, kUseElevation = 4, kUseOpeningSize = 5, kUseArea = 7 };

// A missing, short or oversized section gives an all-zero entry. Its norm 0 leaves length texts
// unsplit, while SplitAreaExponent treats it like norm 1.
DimStdEntry DimStdEntryOf(int use) {
  DimStdEntry e{};
  const EditorHooks& hooks = GetEditorHooks();
  uint8_t sect[512] = {};
  const int32_t size = hooks.settingSectSize != nullptr ? hooks.settingSectSize(kDimStdSect) : 0;
  const int32_t at = kDimStdOffset + use * static_cast<int32_t>(sizeof e);
  if (size >= at + static_cast<int32_t>(sizeof e) && size <= static_cast<int32_t>(sizeof sect) &&
      hooks.getSettingSect != nullptr && hooks.getSettingSect(kDimStdSect, sect)) {
    std::memcpy(&e, sect + at, sizeof e);
  }
  return e;
}

bool InTable(ElemTypeCode type, int32_t ind) { return ind >= 1 && ind <= CountOf(type); }

// The index is not checked, so test it with InTable first; T must be the record layout of the
// type.
template <class T>
T ReadElem(ElemTypeCode type, int32_t ind) {
  T rec;
  std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
  return rec;
}

// The entry of the dimension standard that formats an owner kind's texts.
int EntryOfOwner(uint8_t ownerKind) {
  switch (ownerKind) {
    case 0: return kUseLinear;
    case 1: return kUseLevel;
    case 2: return kUseElevation;
    case 4: return kUseOpeningSize;
    default: return -1;
  }
}

// The point is the starting value, which SetDecimalChar may replace in place.
char DecimalChar() {
  char s[2] = ".";
  SetDecimalChar(s);
  return s[0];
}

// Cuts to tailSize - 1 characters and always terminates a tail that has room for a byte.
void SetTail(char* tail, size_t tailSize, const char* from) {
  if (tailSize == 0) return;
  const size_t n = strnlen(from, tailSize - 1);
  std::memcpy(tail, from, n);
  tail[n] = 0;
}

bool EndsWith(const std::string& s, const char* end) {
  const size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only digits beyond the standard's lenDecimals can be raised. With lenDecimals 2 and showSmall5
// 1, "2.135" has the rest "5" and becomes "2.13" with tail "5"; "2.5" has no rest and stays whole,
// as does a text without a decimal character.
void SplitMetric(const DimStdEntry& fmt, char* text, char* tail, size_t tailSize) {
  const char* dec = std::strchr(text, DecimalChar());
  if (dec == nullptr) return;
  size_t restAt = static_cast<size_t>(dec - text) + 1;
  const size_t len = std::strlen(text);
  for (int d = 0; d < fmt.lenDecimals && restAt < len; ++d) ++restAt;
  const std::string rest(text + restAt);
  size_t cut = std::string::npos;
  switch (fmt.showSmall5) {
    case 1:
    case 2:
      // The two-digit endings are tested first, since they end in 5 as well and would otherwise
      // lose just their last digit.
      if (EndsWith(rest, "25") || EndsWith(rest, "75")) cut = len - 2;
      else if (EndsWith(rest, "5")) cut = len - 1;
      break;
    case 3:
      // Any single digit is raised here, not just a 5: with lenDecimals 2, "2.137" gives the tail
      // "7".
      if (rest.size() == 1 && IsDigit(rest[0])) cut = restAt;
      break;
    case 4:
      if (rest.size() == 2 && IsDigit(rest[0]) && IsDigit(rest[1])) cut = restAt;
      break;
    default:
      break;
  }
  if (cut == std::string::npos) return;
  SetTail(tail, tailSize, text + cut);
  text[cut] = 0;
}

// Accepts a proper fraction at the end of the text, closed by an inch mark. For 3 1/2" the
// denominator is 2, the numerator starts at position 2 after a blank, and the text becomes 3 with
// the tail 1/2". Whatever does not fit the pattern leaves the text untouched.
void SplitInchFraction(char* text, char* tail, size_t tailSize) {
  const size_t len = std::strlen(text);
  if (len < 4 || text[len - 1] != '"') return;
  const char* slashPtr = std::strrchr(text, '/');
  if (slashPtr == nullptr) return;
  const size_t slash = static_cast<size_t>(slashPtr - text), inch = len - 1;
  int den = 0;
  if (inch == slash + 2 && IsDigit(text[slash + 1])) {
    den = text[slash + 1] - '0';
    if (den != 2 && den != 4 && den != 8) return;
  } else if (inch == slash + 3 && IsDigit(text[slash + 1]) && IsDigit(text[slash + 2])) {
    den = (text[slash + 1] - '0') * 10 + (text[slash + 2] - '0');
    if (den != 16 && den != 32 && den != 64) return;
  } else {
    return;
  }
  // The numerator: one digit, or one or two before a two-digit denominator.
  if (slash == 0 || !IsDigit(text[slash - 1])) return;
  size_t numAt = slash - 1;
  // A second numerator digit is taken only before a two-digit denominator: 11/16 is read whole,
  // while in 11/8 the digit left of the numerator makes the next test refuse it.
  if (den >= 10 && numAt >= 1 && IsDigit(text[numAt - 1])) --numAt;
  // A fraction with nothing before it stays in the main text, which would otherwise be empty.
  if (numAt == 0) return;
  const char before = text[numAt - 1];
  if (before != ' ' && before != '-' && before != '\'') return;
  int num = 0;
  for (size_t k = numAt; k < slash; ++k) num = num * 10 + (text[k] - '0');
  if (num >= den) return;
  SetTail(tail, tailSize, text + numAt);
  // A blank or hyphen before the fraction is dropped, a foot mark stays.
  text[before == '\'' ? numAt : numAt - 1] = 0;
}

void SplitAreaExponent(char* text, char* tail, size_t tailSize) {
  const int16_t norm = DimStdEntryOf(kUseArea).norm;
  if (norm >= 5) return;
  // Norm 2 takes list item 3, norm 3 item 4, and the other norms below 5 item 2.
  const int16_t unitItem = norm == 2 ? 3 : norm == 3 ? 4 : 2;
  char unit[256] = {0}, exponent[256] = {0};
  GetIndStr(unit, kAreaUnitList, unitItem);
  GetIndStr(exponent, kAreaUnitList, 1);
  if (std::strlen(exponent) != 1 || unit[0] == 0) return;
  const std::string pattern = std::string(unit) + exponent;
  const std::string s(text);
  // The unit with its exponent must occur in the text, and the text must end in the exponent. The
  // search comes first, so back() is not reached with an empty text. With a unit "m" and an
  // exponent "2", "12 m2" becomes "12 m" and the tail "2".
  if (s.find(pattern) == std::string::npos || s.back() != exponent[0]) return;
  SetTail(tail, tailSize, exponent);
  text[s.size() - 1] = 0;
}

// Level dimensions drawn as a whole are taken off and drawn whole.
void DrawNoteAs(int32_t note, bool erase) {
  const Note n = ReadElem<Note>(kNoteType, note);
  if (n.ownerKind == 1 && InTable(kLevDimType, n.owner) && ReadElem<LevDim>(kLevDimType, n.owner).display == 3) {
    DrawElemAs(kLevDimType, n.owner, erase);
    return;
  }
  // DrwDimNote gets no erase argument and depends on this global mode, which is put back for later
  // drawing.
  const uint8_t savedErase = EraseMode();
  EraseMode() = erase ? 1 : 0;
  DrwDimNote(note);
  EraseMode() = savedErase;
}

struct NoteValues {
  int16_t font;
  char text[kDlgTextMax + 2];
  int16_t pen;
  double size;
  double slant;
  double angle;
};

// Writes only the masked fields. A size must be above 0 and a pen within 1 to 127: the pen lives
// in the signed state byte, where a value of 0 or below would mark the record as not live.
void WriteNoteValues(Note* n, const NoteValues& v, SettingsMask mask) {
  if ((mask & 0x2) != 0 && v.size > 0) n->size = static_cast<float>(v.size);
  if ((mask & 0x4) != 0) n->angle = v.angle;
  if ((mask & 0x8) != 0) n->slant = static_cast<float>(v.slant);
  if ((mask & 0x10) != 0 && v.pen >= 1 && v.pen <= 127) n->head.state = static_cast<int8_t>(v.pen);
  if ((mask & 0x40) != 0) {
    char main[kDlgTextMax + 2], tail[kNoteRaisedMax + 1] = {0};
    std::memcpy(main, v.text, sizeof main);
    main[kDlgTextMax] = 0;
    // The split needs the owner kind of this very text, so one typed text can be divided
    // differently across a mixed selection.
    SplitNoteTail(n->ownerKind, main, tail, sizeof tail);
    std::memset(n->text, 0, sizeof n->text);
    // What exceeds 25 main or 7 raised characters is dropped; the fields were zeroed so no old
    // characters remain.
    std::memcpy(n->text, main, strnlen(main, kNoteTextMax));
    std::memset(n->suffix, 0, sizeof n->suffix);
    std::memcpy(n->suffix, tail, strnlen(tail, kNoteRaisedMax));
  }
  if ((mask & 0x80) != 0) n->font = v.font;
  if ((mask & (0x2 | 0x40 | 0x80)) != 0) EditCalcNoteWidth(n);
}

// The text moves to a new record written by write; the owner names the new one. 0 when no record
// is free (the abort flag is raised then).
template <class Fn>
int32_t RenewNote(int32_t old, Fn&& write) {
  // The new index is had before anything is touched, so a full table leaves the old text as it
  // was. The old text is erased while its owner still names it, and the new one is drawn after
  // LinkNoteToOwner, because a level dimension drawn as a whole finds its texts through the owner.
  const int32_t ind = NewNoteInd();
  if (ind == 0) {
    SetMemFullFlag();
    return 0;
  }
  DrawNoteAs(old, true);
  Note n = ReadElem<Note>(kNoteType, old);
  write(&n);
  PutNoteRec(ind, &n);
  LinkNoteToOwner(ind);
  SetElemSelFlag(kNoteType, old, true);
  MapElemIndex(kNoteType, old, ind);
  RmveNote(old);
  LogElemChange(kNoteChange, ind);
  DrawNoteAs(ind, false);
  return ind;
}

// The next text of a selection entry after note (of point) was done.
int32_t NextSelNote(uint8_t kind, int32_t note, int32_t* point) {
  // Dimensions go from a point's first text to its second, then to the next point, and point is
  // moved along. A single dimension point (48) ends after its own texts, and a point whose first
  // text is 0 ends the walk.
  if (kind == 20 || kind == 48) {
    if (!InTable(kDimElemType, *point)) return 0;
    const DimElem p = ReadElem<DimElem>(kDimElemType, *point);
    if (note == p.note1 && p.note2 > 0) return p.note2;
    if (kind == 48) return 0;
    *point = p.nextLink;
    return InTable(kDimElemType, *point) ? ReadElem<DimElem>(kDimElemType, *point).note1 : 0;
  }
  if (kind == 35 && InTable(kLevDimType, *point)) {
    const LevDim d = ReadElem<LevDim>(kLevDimType, *point);
    return note == d.note1 ? d.note2 : 0;
  }
  return 0;
}

}  // namespace

// Norms 1 to 4 are split as metric values, norms 6 and 7 as inch fractions if showSmall5 is 10;
// other standards keep the text whole.
void SplitNoteTail(uint8_t ownerKind, char* text, char* tail, size_t tailSize) {
  if (tail != nullptr && tailSize > 0) tail[0] = 0;
  if (text == nullptr || tail == nullptr || ownerKind > 4) return;
  if (ownerKind == 3) {
    SplitAreaExponent(text, tail, tailSize);
    return;
  }
  const int entry = EntryOfOwner(ownerKind);
  if (entry < 0) return;
  const DimStdEntry fmt = DimStdEntryOf(entry);
  if (fmt.norm >= 1 && fmt.norm <= 4) SplitMetric(fmt, text, tail, tailSize);
  else if ((fmt.norm == 6 || fmt.norm == 7) && fmt.showSmall5 == 10) SplitInchFraction(text, tail, tailSize);
}

// Each index read from a record is tested before it is followed, but the text index returned is
// not, so callers check it against the text table.
int32_t GetSelNote(uint8_t kind, int32_t index, int32_t* point, bool* more) {
  *point = 0;
  *more = false;
  switch (kind) {
    case 20: {
      if (!InTable(kDimType, index)) return 0;
      const int32_t first = ReadElem<Dim>(kDimType, index).firstDimElem;
      if (!InTable(kDimElemType, first)) return 0;
      // The walk starts at the second point; the first one is used only for its link.
      const int32_t second = ReadElem<DimElem>(kDimElemType, first).nextLink;
      if (!InTable(kDimElemType, second)) return 0;
      *point = second;
      *more = true;
      return ReadElem<DimElem>(kDimElemType, second).note1;
    }
    case 48: {
      if (!InTable(kDimElemType, index)) return 0;
      const DimElem p = ReadElem<DimElem>(kDimElemType, index);
      *point = index;
      *more = p.note2 > 0;
      return p.note1;
    }
    case 35: {
      if (!InTable(kLevDimType, index)) return 0;
      const LevDim d = ReadElem<LevDim>(kLevDimType, index);
      *point = index;
      *more = d.note2 > 0;
      return d.note1;
    }
    case 19:
    case 46: return InTable(kAngDimType, index) ? ReadElem<AngDim>(kAngDimType, index).noteInd : 0;
    case 50: return InTable(kElDimType, index) ? ReadElem<ElDim>(kElDimType, index).note : 0;
    case 53: return InTable(kRadDimType, index) ? ReadElem<RadDim>(kRadDimType, index).note : 0;
    case 22:
    case 23: return InTable(kHatchType, index) ? ReadElem<Hatch>(kHatchType, index).areaNote : 0;
    case 36: return InTable(kNoteType, index) ? index : 0;
    default: return 0;
  }
}

// Mode 0 gives one text the linear dimension defaults, a negative mode the changed pen, and a
// positive mode works on the selection.
bool ChNote_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle) {
  if (mode <= 0) {
    if (!InTable(kNoteType, prime) || GetElemRec(kNoteType, prime)->state <= 0) return false;
    if (CheckElemEditRight(kNoteType, prime, 2, mode == 0) != 0) return false;
    return RenewNote(prime, [mode](Note* n) {
      if (mode == 0) {
        const LinDimSettings& t = LinDimDefaults();
        if (t.textPen >= 1) n->head.state = t.textPen;
        n->size = static_cast<float>(t.textSize);
        n->font = t.font;
        EditCalcNoteWidth(n);
      } else if (SelPenLayerChange().pen > 0) {
        // Texts have no layer of their own.
        n->head.state = SelPenLayerChange().pen;
      }
    }) != 0;
  }
  SelItem primeEntry{};
  int32_t point = 0;
  bool more = false;
  // Unlike the labels, there is no fallback to the element under the cursor: without a prime entry
  // nothing happens.
  if (!GetSelItem(SelPrimePos(), &primeEntry)) return false;
  const int32_t primeNote = GetSelNote(primeEntry.kind, primeEntry.index, &point, &more);
  if (!InTable(kNoteType, primeNote)) return false;
  const Note p = ReadElem<Note>(kNoteType, primeNote);
  NoteValues v{};
  v.font = p.font;
  v.pen = p.head.state;
  v.size = p.size;
  v.slant = p.slant;
  v.angle = p.angle;
  // The stored fields may be full without a closing zero, hence the bounded lengths.
  std::string shown(p.text, strnlen(p.text, sizeof p.text));
  const std::string raised(p.suffix, strnlen(p.suffix, sizeof p.suffix));
  // Joins the parts so that SplitNoteTail can take them apart again: an inch fraction needs the
  // blank before it, 3 and 1/2" giving 3 1/2", while "2.13" and "5" join directly to "2.135".
  if (!raised.empty()) shown += (raised.find('"') != std::string::npos ? " " : "") + raised;
  std::memcpy(v.text, shown.c_str(), std::min(shown.size(), sizeof v.text - 1));
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    if (ovr->setBottom) mask |= 0x2, v.size = ovr->bottom;
  } else {
    bool redraw = false;
    int16_t m = 0;
    if (!NoteSettingsDlg(&v.font, v.text, sizeof v.text, &v.pen, &v.size, &v.slant, &v.angle, &redraw, &m, mode,
                         editable)) {
      return false;
    }
    mask = static_cast<uint16_t>(m);
  }
  // The buffer can hold 34 characters, one more than the limit.
  v.text[kDlgTextMax] = 0;
  LastSettingsMask() = mask;
  StartLongOper(120, false);
  // Counted before the loop adds records, so the bound does not grow with the texts made here.
  const int32_t noteCount = CountOf(kNoteType);
  for (int32_t pos = 1; pos <= SelListCount() && MemFullFlag() == 0; ++pos) {
    SelItem e{};
    if (!GetSelItem(pos, &e) || e.kind == 0 || CheckSelEditRight(e, 2, false) != 0) continue;
    int32_t at = 0;
    bool hasMore = false;
    int32_t note = GetSelNote(e.kind, e.index, &at, &hasMore);
    // A chain from a file may loop: no more texts than the table holds.
    for (int32_t steps = 0; note >= 1 && note <= noteCount && steps < noteCount && MemFullFlag() == 0; ++steps) {
      CheckLongOper();
      // Must be read before the renewal: NextSelNote compares note with the owner's links, and
      // RenewNote makes the owner name the new record.
      const int32_t next = NextSelNote(e.kind, note, &at);
      // A text that is not live is skipped and the walk goes on. A failed renewal leaves this
      // loop, and the abort flag it raised ends the outer one.
      if (GetElemRec(kNoteType, note)->state > 0 && RenewNote(note, [&](Note* n) { WriteNoteValues(n, v, mask); }) == 0) {
        break;
      }
      note = next;
    }
  }
  EndLongOper();
  return MemFullFlag() == 0;
}
