/*
 * Applies new settings to placed doors, windows, objects and lamps, coming from a dialog, an
 * override, the tool defaults or a pen and layer change. ChSymb_Elem and ChWindDoor_Elem collect
 * the values once, with a mask of the fields to write, then mark the elements concerned and change
 * them one by one. An element is not edited in place: it is copied or renewed, a local record is
 * filled and put back under the new index. The memory-full flag is the shared failure signal,
 * cleared after mere drawing and tested after each real step. InstallLibSettingsApply hooks the
 * commands up.
 */
#include "library/lib_settings_apply.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/string_compare.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "geom/elem_extents.h"
#include "geom/elem_record_fields.h"
#include "geom/wall_geometry.h"
#include "library/lib_par_list.h"
#include "library/lib_settings_dlgs.h"
#include "library/par_lists.h"
#include "library/room_settings.h"
#include "settings/dialogs/tool_settings_dlg.h"
#include "shell/settings_handover.h"
#include "settings/elem_settings.h"
#include "settings/lib_default_recs.h"
#include "tools/opening_place.h"
#include "tools/tool_records.h"
#include "windows/toolbox_pal.h"

namespace {

namespace ef = elemfields;
constexpr double kSame = 0.0001;
// Elements with a story number from here up have no story level added to or taken from their
// elevation.
constexpr int16_t kSectionStories = 15000;
constexpr int16_t kWindowMisfit = 684;
constexpr int16_t kDoorMisfit = 685;

int32_t Size(tb::Handle h) { return h != nullptr && *h != nullptr ? GetHdlSize(h) : 0; }

int32_t ReadI32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Returns a copy, so the values stay usable while later calls add or move records. The pointer is
// not tested, so the index must name an existing record.
template <class T>
T ReadRec(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

// Both sides must have 16 bytes. The last is forced to zero, so at most 15 characters survive.
void CopyIdField(char* to, const char* from) {
  std::memcpy(to, from, 16);
  to[15] = 0;
}

// The indices (ended by -1) of the elements the running library-part dialog edits; nil while none
// runs. The caller's handle: it is only lent for the dialog's run.
tb::Handle gEditList = nullptr;

// Lends the settings command's index list to the dialog's run.
struct EditListScope {
  explicit EditListScope(tb::Handle list) { gEditList = list; }
  // Sets nil instead of restoring an earlier list, so these scopes must not be nested.
  ~EditListScope() { gEditList = nullptr; }
  EditListScope(const EditListScope&) = delete;
  EditListScope& operator=(const EditListScope&) = delete;
};

void DrawUnlessHidden(ElemTypeCode type, int32_t ind) {
  const ElemHead* head = GetElemRec(type, ind);
  // A hidden layer means no drawing at all; callers have already tested the memory-full flag
  // before they come here.
  if (head == nullptr || IsToolLayerHidden(head->layer)) return;
  DrawElemAs(type, ind, false);
  ClearMemFullFlag();  // a drawing failure only shows; the change stands
}

// ---- Objects and lamps ----

struct SymbChange {
  int16_t kind;
  SymbSettings set;
  // Says which members of set are written; a field whose bit is off keeps each element's own
  // value.
  SettingsMask mask;
  ParChangeFlags flags;
  int32_t part;        // the chosen part
  double absA, absB;   // the absolute sizes the dialog shows
  tb::Handle pars;     // the working parameters without A and B
  // The level of the current story, which the elevation in set is measured from.
  double curLevel;
};

void WriteSymbFields(Symb* r, const SymbChange& c) {
  const SettingsMask m = c.mask;
  // A new part brings its whole package: both size factors are worked out for it, and the
  // parameter block is replaced instead of merged.
  if ((m & 0x2) != 0) {
    r->libInd = c.part;
    r->sizeX = SizeToScaleA(c.part, c.absA);
    r->sizeY = SizeToScaleB(c.part, c.absB);
    StoreHandleMemo(&r->addPar, c.pars);
  }
  // Each element's own part gives its factor for the same absolute size.
  if ((m & 0x4) != 0) r->sizeX = std::fmax(kSame, SizeToScaleA(r->libInd, c.absA));
  // The factor is held at 0.0001 or more, so a size of zero or below cannot collapse or flip the
  // part.
  if ((m & 0x8) != 0) r->sizeY = std::fmax(kSame, SizeToScaleB(r->libInd, c.absB));
  if ((m & 0x10) != 0) r->angle = c.set.angle;
  if ((m & 0x20) != 0) {
    r->elev = c.set.elev;
    // Moves the elevation from the current story's level to the element's own, keeping the
    // absolute height. With 1.0 entered, the current story at 3.0 and the element's at 6.0, it
    // stores 1.0 + 3.0 - 6.0 = -2.0, which is again 4.0 in all.
    if (r->head.story < kSectionStories) r->elev += c.curLevel - GetViewStoryLevel(r->head.story);
  }
  if ((m & 0x40) != 0) r->head.state = static_cast<int8_t>(c.set.pen);
  if ((m & 0x80) != 0) r->byte112 = c.set.penUse;
  if ((m & 0x100) != 0) r->material = c.set.material;
  if ((m & 0x200) != 0) {
    std::memset(r->idText, 0, sizeof r->idText);
    // Bounded on both sides: strnlen stops at the end of the source, and the last byte of idText
    // stays the zero set above.
    std::memcpy(r->idText, c.set.name.text, std::min(sizeof r->idText - 1, strnlen(c.set.name.text, sizeof c.set.name.text)));
  }
  if ((m & 0x400) != 0) r->head.layer = c.set.layer;
  if ((m & 0x800) != 0) r->mirror = c.set.mirror;
  // Bits 0x2000, 0x4000 and 0x8000 stand for the three flags in turn, so each can change alone.
  for (int k = 0; k < 3; ++k) {
    if ((m & (0x2000u << k)) != 0) r->bytes129[k] = c.set.name.flags[k];
  }
}

// The changed copy of one object or lamp: a copy that lost its label counts as failed.
int32_t CopySymb(int16_t kind, ElemTypeCode type, int16_t change, int32_t ind) {
  // The label is read from the original first, because only a copy of a labelled element is
  // required to have one.
  const int32_t label = ReadRec<Symb>(type, ind).label;
  int32_t copy = 0;
  DupSymbKind(ind, &copy, false, kind);
  if (MemFullFlag() != 0 || copy == 0 || (label > 0 && ReadRec<Symb>(type, copy).label <= 0)) {
    if (copy > 0 && GetElemRec(type, copy) != nullptr && GetElemRec(type, copy)->state > 0) {
      FreeRemovedElem(change, copy);
    }
    // Set here too because the copy can fail without a memory error, and callers judge the whole
    // command by this flag.
    SetMemFullFlag();
    return 0;
  }
  return copy;
}

// Replaces one element by a changed copy. With c it takes the dialog's or override's values,
// without c and with inject the tool's defaults, and otherwise only the pen and layer change. A
// false result ends the caller's loop.
bool ChangeOneSymb(int16_t kind, int32_t ind, const SymbChange* c, bool inject) {
  const ElemTypeCode type = kind == 4 ? kLightType : kSymbType;
  const int16_t change = kind == 4 ? kLightChange : kSymbChange;
  DrawElemAs(type, ind, true);
  // A memory failure in the drawing just done must not be taken for a failed copy below.
  ClearMemFullFlag();
  const int32_t copy = CopySymb(kind, type, change, ind);
  if (copy == 0) return false;
  Symb rec = ReadRec<Symb>(type, copy);
  if (c != nullptr) {
    WriteSymbFields(&rec, *c);
    if ((c->mask & 0x200) != 0) UpdLabelText(rec.label, rec.idText);
    // Skipped when the part itself was changed, since WriteSymbFields has then stored the complete
    // parameter list already.
    if ((c->mask & 0x2) == 0 && c->flags.any != 0) MergeChangedPars(&rec.addPar, c->flags, c->pars);
  } else if (inject) {
    const int16_t story = rec.head.story;
    const double elev = rec.elev;
    LibElemFromSettings(&rec, ToolDefaults().obj[kind == 4 ? 1 : 0], false);
    // The defaults overwrite the elevation. It is put back for an element outside the ordinary
    // stories, where the tool's elevation does not apply.
    if (story >= kSectionStories) rec.elev = elev;
    // The tool's part with the tool's parameter values.
    tb::Handle params = nullptr;
    int32_t part = 0;
    if (GetLibDefault(kind, &params, &part, nullptr)) {
      rec.libInd = part;
      if (params != nullptr) StoreHandleMemo(&rec.addPar, params);
    }
  } else {
    const PenLayerChange& pl = SelPenLayerChange();
    // Zero stands for "no change" in both pen and layer.
    if (pl.pen != 0) rec.head.state = pl.pen;
    if (pl.layer != 0) rec.head.layer = pl.layer;
    PenLayerToLabel(rec.label);
  }
  // The extent follows from the fields just written, so it is worked out before the record goes
  // into the table.
  UpdObjExtent(0, &rec, kind);
  PutSymbKindRec(copy, &rec, kind);
  // References to the old index are led to the copy while the original still exists; only then is
  // the original removed and the change logged.
  MapElemIndex(type, ind, copy);
  RmveSymbKind(ind, kind);
  LogElemChange(change, copy);
  if (MemFullFlag() != 0) return false;
  DrawUnlessHidden(type, copy);
  return true;
}

// ---- Doors and windows ----

struct OpeningChange {
  int16_t kind;
  OpeningSettings set;
  SettingsMask mask;
  ParChangeFlags flags;
  int32_t part;
  tb::Handle pars;
  bool turn;  // turn each opening around: both of its mirror flags inverted
};

void WriteOpeningFields(Wind* r, const OpeningChange& c) {
  // A local mask, because choosing a part switches on further fields: 0x1 becomes 0x207, which
  // adds width, height and the flag bits.
  SettingsMask m = c.mask;
  if ((m & 0x1) != 0) {
    r->libInd = c.part;
    if (c.part != 0) {
      m |= 0x2 | 0x4 | 0x200;
      StoreHandleMemo(&r->addPar, c.pars);
    } else {
      tb::Handle none = nullptr;
      // No part means no parameters either, so a nil handle is stored.
      StoreHandleMemo(&r->addPar, none);
    }
  }
  if ((m & 0x2) != 0) r->width = c.set.width;
  // Must come before the head rule below, which reads the opening's height. With height 2.1 and
  // sill 0.9 in the dialog the head lies at 3.0, so an opening that keeps its own height of 1.5
  // gets its sill at 1.5.
  if ((m & 0x4) != 0) r->height = c.set.height;
  if ((m & 0x8) != 0) r->sillHeight = c.set.sill;
  // The head stays where the dialog put it, for each opening of its own height.
  if ((m & 0x800) != 0) r->sillHeight = c.set.height + c.set.sill - r->height;
  if ((m & 0x10) != 0) r->revealDepth = c.set.insetDepth;
  if ((m & 0x20) != 0) r->head.state = static_cast<int8_t>(c.set.pen);
  if ((m & 0x40) != 0) ef::Write<uint8_t>(r, ef::kOpeningPenUse, c.set.penMode);
  if ((m & 0x80) != 0) r->material = c.set.value7;
  if ((m & 0x100) != 0) CopyIdField(r->idText, c.set.id);
  // The three flag bits the dialog carries; the others of the word stay.
  if ((m & 0x200) != 0) r->rsv80 = (r->rsv80 & ~0x7) | (c.set.flags & 0x7);
  // A shaped inset is the opening's reveal: chosen now, it takes the three values the dialog showed;
  // else each shape value the user changed becomes its depth.
  if ((m & 0x10000) != 0) {
    PutOpeningReveal(r, c.set.insetShaped != 0, c.set.insetV1, c.set.insetV2, c.set.insetH);
  } else if (ef::Read<uint8_t>(r, ef::kOpeningReveal) != 0) {
    if ((m & 0x40000) != 0) r->rsv144[0] = c.set.insetV1;
    if ((m & 0x80000) != 0) r->rsv144[1] = c.set.insetV2;
    if ((m & 0x100000) != 0) r->jambStep = c.set.insetH;
  }
  if (c.turn) {
    for (int at : {ef::kOpeningMirror, ef::kOpeningSide}) ef::Write<uint8_t>(r, at, ef::Read<uint8_t>(r, at) == 0 ? 1 : 0);
  }
}

// The caution of an opening that does not fit its wall; true when the user goes on.
bool AskOpeningMisfit(int16_t kind) {
  char question[256] = "";
  GetCStr(question, kind == 2 ? kWindowMisfit : kDoorMisfit);
  return DoAlertText(kQuestionAlertId, kCautionAlertKind, question, "", "", true) == 1;
}

// Inject (mode 0) or the pen and layer change (mode < 0) of one opening.
bool ChangeOneOpening(int16_t kind, int32_t ind, bool inject) {
  const ElemTypeCode type = kind == 2 ? kWindType : kDoorType;
  // Only the single-element modes come through here, and the edit right is checked before anything
  // is drawn or asked.
  if (CheckElemEditRight(type, ind, 2, inject) != 0) return false;
  OpeningSettings def{};
  int32_t part = 0;
  tb::Handle defPars = nullptr;
  // 0 or below means no wall was found; the fit test and the wall's redrawing are then left out.
  const int32_t wall = GetOpeningWall(ind, kind);
  if (inject) {
    GetLibDefault(kind, &defPars, &part, &def);
    // The tool's sizes at the opening's place: a misfit asks first, and Cancel changes nothing.
    const Wind now = ReadRec<Wind>(type, ind);
    if (wall > 0 && !OpeningFits(wall, now.pos, def.width, def.sill, def.height) && !AskOpeningMisfit(kind)) {
      return false;
    }
  }
  SetElemSelFlag(type, ind, true);
  if (wall > 0) {
    // The wall is drawn, not the opening, and a memory failure in doing so is forgotten before the
    // renewal is judged.
    DrawElemAs(kWallType, wall, true);
    ClearMemFullFlag();
  }
  const int32_t label = ReadRec<Wind>(type, ind).label;
  int32_t renewed = 0;
  RenewOpening(ind, &renewed, kind);
  // A copy that lost its label is a failed copy: the step is taken back.
  if (MemFullFlag() != 0 || renewed == 0 || (label > 0 && ReadRec<Wind>(type, renewed).label <= 0)) {
    SetMemFullFlag();
    return false;
  }
  Wind rec = ReadRec<Wind>(type, renewed);
  if (inject) {
    StoreHandleMemo(&rec.addPar, defPars);
    // Does not touch the parameter block, which is why it was stored just before.
    SetWindDoorFromDefaults(&rec, part, def);
  } else {
    // Openings have no layer of their own: they keep their wall's.
    const PenLayerChange& pl = SelPenLayerChange();
    if (pl.pen != 0) rec.head.state = pl.pen;
    PenLayerToLabel(rec.label);
  }
  PutWindDoorRec(renewed, &rec, kind);
  if (MemFullFlag() != 0) return false;
  if (wall > 0) DrawUnlessHidden(kWallType, wall);
  return true;
}

}  // namespace

// Position, label, id text, mirror flags and parameter block stay as they are; a caller that
// changes the part must store matching parameters itself.
void SetWindDoorFromDefaults(Wind* rec, int32_t part, const OpeningSettings& def) {
  rec->width = def.width;
  rec->sillHeight = def.sill;
  rec->height = def.height;
  // Mode 0 has no inset, so its depth is 0. Only mode 2 turns the shaped reveal on; any other mode
  // keeps just the depth.
  rec->revealDepth = def.insetMode == 0 ? 0.0 : def.insetDepth;
  PutOpeningReveal(rec, def.insetMode == 2, def.insetV1, def.insetV2, def.insetH);
  // Replaces the whole word, whereas WriteOpeningFields changes only its three lowest bits.
  rec->rsv80 = static_cast<uint16_t>(def.flags);
  rec->libInd = part;
  rec->head.state = static_cast<int8_t>(def.pen);
  ef::Write<uint8_t>(rec, ef::kOpeningPenUse, def.penMode);
  rec->material = def.value7;
}

// Walks both parameter lists in step and builds the result in a separate string, so elem keeps its
// content until everything is ready. True only when at least one record was taken over and the
// handle could be resized.
bool MergeParRecords(tb::Handle elem, const ParChangeFlags& flags, tb::Handle pars) {
  const int32_t elemSize = Size(elem), parsSize = Size(pars);
  if (elemSize <= 0 || parsSize <= 0) return false;
  std::string out;
  bool changed = false;
  int32_t at = 0;
  for (int32_t i = 0;; ++i) {
    // Length 0 ends the walk; whatever bytes are left are carried over unchanged after the loop.
    if (ParRecordLength(*elem, elemSize, at) == 0) break;
    const char* own = *elem + at;
    const int32_t ownLen = ReadI32(own);
    std::string take(own, static_cast<size_t>(ownLen));
    // Flag positions count the sizes A and B, which neither list keeps.
    const int32_t position = i + 2;
    const int32_t eAt = FindParAtPosition(*pars, parsSize, i);
    if (eAt < 0) {
      // The working list ends: the element keeps the rest as it is.
      out.append(*elem + at, static_cast<size_t>(elemSize - at));
      // Marks the element's list as used up, so that the rest is not appended a second time after
      // the loop.
      at = elemSize;
      break;
    }
    const char* edited = *pars + eAt;
    // Elements of different parts can be changed together, so the same position may hold another
    // parameter. The record is taken only when type and name agree too; the name is compared
    // without regard to case.
    if (position < kParFlagPositions && flags.edited[position] != 0 && ParRecordType(edited) == ParRecordType(own) &&
        EqualStrNoCase(ParRecordName(edited), ParRecordName(own))) {
      // The edited record comes with its own length, so the list can grow or shrink.
      take.assign(edited, static_cast<size_t>(ReadI32(edited)));
      changed = true;
    }
    out += take;
    at += ownLen;
  }
  if (at < elemSize) out.append(*elem + at, static_cast<size_t>(elemSize - at));
  if (!changed) return false;
  if (SetHandleSizeErr(elem, static_cast<int32_t>(out.size())) != 0) return false;
  std::memcpy(*elem, out.data(), out.size());
  return true;
}

void MergeChangedPars(int32_t* memoInd, const ParChangeFlags& flags, tb::Handle pars) {
  if (memoInd == nullptr || *memoInd <= 0 || Size(pars) <= 0) return;
  tb::Handle elem = nullptr;
  CopyMemoToHandle(*memoInd, &elem);
  // The merge works on a copy of the memo, which is written back only when something changed.
  if (Size(elem) > 0 && MergeParRecords(elem, flags, pars)) StoreHandleMemo(memoInd, elem);
  KillHdl(&elem);
}

// With mode 0 or below only prime is changed, after a check of the edit right. A positive mode
// reads the starting values from prime, then changes all marked elements; list limits the set and
// is lent to the dialog.
bool ChSymb_Elem(int16_t kind, int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr,
                 tb::Handle list) {
  if (kind != 3 && kind != 4) return false;
  const ElemTypeCode type = kind == 4 ? kLightType : kSymbType;
  const int32_t count = GetElemCount(type, nullptr, false);
  if (prime < 1 || prime > count) return false;
  if (mode <= 0) {
    if (CheckElemEditRight(type, prime, 2, mode == 0) != 0) return false;
    SetElemSelFlag(type, prime, true);
    return ChangeOneSymb(kind, prime, nullptr, mode == 0);
  }
  const Symb primeRec = ReadRec<Symb>(type, prime);
  SymbChange c{};
  c.kind = kind;
  c.curLevel = GetCurStoryLevel();
  CopyMemoToHandle(primeRec.addPar, &c.pars);
  if (c.pars == nullptr) return false;
  c.part = primeRec.libInd;
  GetSymbSettings(&c.set, primeRec, true);
  if (ovr != nullptr) {
    if (ovr->setLayer) c.mask |= 0x400, c.set.layer = ovr->layer;
    if (ovr->setBottom) {
      c.mask |= 0x20;
      c.set.elev = ovr->bottom;
      // WriteSymbFields adds the current level back later. A bottom of 5.0 with the current story
      // at 3.0 is kept as 2.0, and an element on a story at 6.0 ends with 2.0 + 3.0 - 6.0 = -1.0.
      if (primeRec.head.story < kSectionStories) c.set.elev -= GetCurStoryLevel();
    }
  } else {
    bool ok = false;
    {
      // The inner block ends the lending as soon as the dialog closes, before any element is
      // changed.
      const EditListScope edited(list);
      ok = LibPartSettingsDlg(kind, &c.part, &c.set, c.pars, mode, editable, &c.mask, &c.flags);
    }
    if (!ok) {
      KillHdl(&c.pars);
      return false;
    }
  }
  double a = 1.0, b = 1.0;
  GetLibPartNominalSizes(c.part, &a, &b);
  // The settings hold a factor, so it is multiplied by the chosen part's nominal size: 1.5 times
  // 0.8 gives 1.2, the size that the changed elements then share.
  c.absA = c.set.sizeX * a;
  c.absB = c.set.sizeY * b;
  // WriteSymbFields does not read this bit; it only records in LastSettingsMask that parameters
  // changed. The merging itself goes by flags.any.
  if (c.flags.any != 0) c.mask |= 0x1000;
  LastSettingsMask() = c.mask;
  StartLongOper(120, false);
  const uint8_t kinds[] = {static_cast<uint8_t>(kind == 4 ? 39 : 10)};
  MarkElemsToChange(type, kinds, 1, count, list);
  bool ok = true;
  // The bound is the count from before the loop, so copies appended behind it are not changed
  // again. The first failure ends the loop.
  for (int32_t i = 1; i <= count && ok; ++i) {
    if (!IsElemSelFlagged(type, i)) continue;
    CheckLongOper();
    ok = ChangeOneSymb(kind, i, &c, false);
  }
  EndLongOper();
  KillHdl(&c.pars);
  return ok && MemFullFlag() == 0;
}

bool ChWindDoor_Elem(int16_t kind, int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr,
                     tb::Handle list) {
  if (kind != 1 && kind != 2) return false;
  const ElemTypeCode type = kind == 2 ? kWindType : kDoorType;
  const int32_t count = GetElemCount(type, nullptr, false);
  if (prime < 1 || prime > count) return false;
  if (mode <= 0) return ChangeOneOpening(kind, prime, mode == 0);
  const Wind primeRec = ReadRec<Wind>(type, prime);
  OpeningChange c{};
  c.kind = kind;
  c.part = primeRec.libInd;
  CopyMemoToHandle(primeRec.addPar, &c.pars);
  // Without a working parameter list there is nothing for the dialog to edit, so the command stops
  // before any change.
  if (c.pars == nullptr) return false;
  c.set.pen = primeRec.head.state;
  c.set.width = primeRec.width;
  c.set.height = primeRec.height;
  c.set.sill = primeRec.sillHeight;
  c.set.insetDepth = primeRec.revealDepth;
  TakeOpeningReveal(primeRec, &c.set.insetShaped, &c.set.insetV1, &c.set.insetV2, &c.set.insetH);
  c.set.flags = static_cast<int16_t>(primeRec.rsv80 & 0x7);
  c.set.value7 = primeRec.material;
  c.set.penMode = ef::Read<uint8_t>(&primeRec, ef::kOpeningPenUse);
  CopyIdField(c.set.id, primeRec.idText);
  if (ovr != nullptr) {
    if (ovr->setTop) c.mask |= 0x4, c.set.height = ovr->top;
    if (ovr->setBottom) c.mask |= 0x8, c.set.sill = ovr->bottom;
  } else {
    bool ok = false;
    {
      const EditListScope edited(list);
      ok = OpeningSettingsDlg(kind, &c.part, &c.set, c.pars, mode, editable, &c.mask, &c.flags, &c.turn);
    }
    if (!ok) {
      KillHdl(&c.pars);
      return false;
    }
  }
  if (c.flags.any != 0) c.mask |= 0x20000;
  LastSettingsMask() = c.mask;
  StartLongOper(120, false);
  // Each kind of opening goes by two selection kinds, 4 and 5 for windows, 7 and 8 for doors;
  // CountLibPartUsers uses the same pairs.
  const uint8_t kinds[] = {static_cast<uint8_t>(kind == 2 ? 4 : 7), static_cast<uint8_t>(kind == 2 ? 5 : 8)};
  MarkElemsToChange(type, kinds, 2, count, list);
  bool ok = true;
  for (int32_t i = 1; i <= count && ok; ++i) {
    if (!IsElemSelFlagged(type, i)) continue;
    CheckLongOper();
    const int32_t wall = GetOpeningWall(i, kind);
    if (wall > 0) {
      DrawElemAs(kWallType, wall, true);
      ClearMemFullFlag();
    }
    const int32_t label = ReadRec<Wind>(type, i).label;
    int32_t renewed = 0;
    RenewOpening(i, &renewed, kind);
    // A copy that lost its label is a failed copy: the step is taken back.
    if (MemFullFlag() != 0 || renewed == 0 || (label > 0 && ReadRec<Wind>(type, renewed).label <= 0)) {
      SetMemFullFlag();
      ok = false;
      // Leaves by break, not return, so that EndLongOper and KillHdl still run.
      break;
    }
    // The new sizes must fit the wall; an opening the user keeps is taken back exactly as it was.
    Wind trial = ReadRec<Wind>(type, renewed);
    // The trial leaves out the part bit and gets no parameter handle, so no memo is stored for an
    // opening that may be taken back.
    WriteOpeningFields(&trial, OpeningChange{c.kind, c.set, c.mask & ~0x1u, c.flags, c.part, nullptr, false});
    // Without the part bit the function above does not switch on the sizes a new part brings, so
    // they are set by hand for the fit test.
    if ((c.mask & 0x1) != 0 && c.part != 0) trial.width = c.set.width, trial.height = c.set.height;
    if (wall > 0 && !OpeningFits(wall, trial.pos, trial.width, trial.sillHeight, trial.height) &&
        !AskOpeningMisfit(kind)) {
      // Declining affects this opening only; the loop goes on with the next one.
      RevertRenewedOpening(i, renewed, kind);
      DrawUnlessHidden(kWallType, wall);
      continue;
    }
    Wind rec = ReadRec<Wind>(type, renewed);
    WriteOpeningFields(&rec, c);
    if ((c.mask & 0x100) != 0) UpdLabelText(rec.label, rec.idText);
    if ((c.mask & 0x1) == 0 && c.flags.any != 0) MergeChangedPars(&rec.addPar, c.flags, c.pars);
    PutWindDoorRec(renewed, &rec, kind);
    if (wall > 0) DrawUnlessHidden(kWallType, wall);
  }
  EndLongOper();
  KillHdl(&c.pars);
  return ok && MemFullFlag() == 0;
}

int32_t CountLibPartUsers(int16_t kind, int32_t partIndex, bool includeDeleted, bool countOnly, int32_t tableCount,
                          tb::Handle* flags) {
  if (flags != nullptr) *flags = nullptr;
  // INT32_MAX is refused because one more than tableCount is allocated below.
  if (kind < 1 || kind > 4 || tableCount < 0 || tableCount == INT32_MAX) return 0;
  const ElemTypeCode type = kind == 1 ? kDoorType : kind == 2 ? kWindType : kind == 3 ? kSymbType : kLightType;
  // One byte per element, used from index 1 to tableCount; byte 0 stays unused.
  tb::Handle marks = NewHdlClear(tableCount + 1);
  if (marks == nullptr) return 0;
  const int32_t live = GetElemCount(type, nullptr, false);
  int32_t users = 0;
  // The mark doubles as the guard against duplicates: a list of 5, 9, 5, -1 whose elements both
  // use the part gives 2 users, with bytes 5 and 9 set.
  auto consider = [&](int32_t ind) {
    if (ind < 1 || ind > tableCount || ind > live || (*marks)[ind] != 0) return;
    const ElemHead* head = GetElemRec(type, ind);
    if (head == nullptr || (head->state <= 0 && !includeDeleted)) return;
    const int32_t part = kind <= 2 ? ReadRec<Wind>(type, ind).libInd : ReadRec<Symb>(type, ind).libInd;
    if (part != partIndex) return;
    (*marks)[ind] = 1;
    ++users;
  };
  if (gEditList != nullptr && *gEditList != nullptr) {
    // The handle's size bounds the walk even when the closing -1 is absent.
    const int32_t n = GetHdlSize(gEditList) / static_cast<int32_t>(sizeof(int32_t));
    for (int32_t i = 0; i < n; ++i) {
      int32_t ind;
      std::memcpy(&ind, *gEditList + i * sizeof(int32_t), sizeof ind);
      if (ind == -1) break;
      consider(ind);
    }
  } else {
    const uint8_t first = kind == 1 ? 7 : kind == 2 ? 4 : kind == 3 ? 10 : 39;
    // Objects and lamps have a single selection kind, so the second repeats the first.
    const uint8_t second = kind == 1 ? 8 : kind == 2 ? 5 : first;
    for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
      SelItem e{};
      if (GetSelItem(pos, &e) && e.kind != 0 && (e.kind == first || e.kind == second)) consider(e.index);
    }
  }
  // The marks pass to the caller, who must dispose of them, only when users were found and flags
  // were asked for; in every other case *flags stays nil.
  if (users == 0 || countOnly || flags == nullptr) {
    DisposeHdl(marks);
  } else {
    *flags = marks;
  }
  return users;
}

namespace {

// These four fix the part kind, so that the shared functions fit the hooks' common signature.
bool ChWind(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  return ChWindDoor_Elem(2, mode, editable, prime, ovr, list);
}
bool ChDoor(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  return ChWindDoor_Elem(1, mode, editable, prime, ovr, list);
}
bool ChObject(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  return ChSymb_Elem(3, mode, editable, prime, ovr, list);
}
bool ChLamp(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  return ChSymb_Elem(4, mode, editable, prime, ovr, list);
}

}  // namespace

void InstallLibSettingsApply() {
  // The hooks are filled by position, so their order here must follow the members of
  // LibApplyHooks.
  SetLibApplyHooks(LibApplyHooks{ChWind, ChDoor, ChObject, ChLamp, ChRoom_Elem});
  SetLibToolSettingsProc(LibToolSettings);
  // The settings-dialog library asks for the part pop-up's entries through slot 16.
  ZuntCallbackTable().objSelCallBack = ObjSelCallBack;
  // The layer list shows the layers' modes for the type of element the current tool places.
  SetToolChangeProc([](int16_t tool) { SetObjSelElemType(tool, 0); });
}
