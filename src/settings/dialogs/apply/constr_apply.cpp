/*
 * Applies settings to columns, slabs and two kinds of roof by replacing an element with a changed
 * duplicate. For each kind a Ch function picks the source by mode: a pen and layer change below 0,
 * the tool defaults at 0, and above 0 a dialog or override whose mask says which fields to write.
 * The templates ApplyToOne and ApplyToMarked carry the common sequence, with a KindOps table
 * supplying the calls for the element type. The order is fixed: duplicate, edit a local record,
 * store it, remove the old element, log the change. The memory-full flag is the shared failure
 * signal, so it is cleared after drawing and tested after the steps that count.
 */
#include "settings/dialogs/apply/constr_apply.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/story_lookups.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "geom/elem_extents.h"
#include "settings/dialogs/slab_roof_dlgs.h"
#include "settings/dialogs/wall_colu_dlgs.h"
#include "settings/elem_settings.h"
#include "tools/tool_records.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
// Level heights smaller than this count as empty when a roof is stretched to a new top.
constexpr double kEps = 0.0001;

constexpr uint8_t kColuKinds[] = {52};
constexpr uint8_t kCeilKinds[] = {11, 12};
constexpr uint8_t kOldRoofKinds[] = {13, 14};
constexpr uint8_t kNewRoofKinds[] = {15, 16, 17};

template <class T>
T ReadRec(ElemTypeCode type, int32_t ind) {
  // T must be the record struct that belongs to the type code, since its size decides how many
  // bytes are copied. The result is detached from the table and must be stored with the kind's put
  // call.
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

void CopyIdField(char* to, const char* from) {
  // Copies the full field width, so both buffers must hold kIdTextSize bytes. The last byte is
  // forced to 0, which cuts a text that fills the field.
  std::memcpy(to, from, kIdTextSize);
  to[kIdTextSize - 1] = 0;
}

// What differs between the four kinds in the write-back loop.
template <class T>
struct KindOps {
  ElemTypeCode type;
  // Used both for logging the finished change and for freeing a copy that failed.
  int16_t change;
  void (*dup)(int32_t, int32_t*, bool);
  void (*rmve)(int32_t);
  void (*extent)(T*);
  T* (*put)(int32_t, T*);
};

// Each table ties one record struct to its type code and calls, so the templates cannot mix the
// functions of two kinds.
const KindOps<Colu> kColuOps{kColuType, kColuChange, DupColu, RmveColu, UpdColuExtent, PutColuRec};
const KindOps<Ceil> kCeilOps{kCeilType, kCeilChange, DupCeil, RmveCeil, UpdCeilExtent, PutCeilRec};
const KindOps<OldRoof> kOldRoofOps{kOldRoofType, kOldRoofChange, DupOldRoof, RmveOldRoof, UpdOldRoofExtent,
                                   PutOldRoofRec};
const KindOps<NewRoof> kNewRoofOps{kNewRoofType, kNewRoofChange, DupNewRoof, RmveNewRoof, UpdNewRoofExtent,
                                   PutNewRoofRec};

// The changed copy of one element: a copy that lost the label the element had counts as failed
// (the whole step is taken back rather than a label silently dropped). 0 after a failure.
template <class T>
int32_t CopyElem(const KindOps<T>& ops, int32_t ind) {
  // Read before duplicating, to tell an element that never had a label from one whose label failed
  // to copy.
  const int32_t label = ReadRec<T>(ops.type, ind).label;
  int32_t copy = 0;
  ops.dup(ind, &copy, false);
  // With an old label of 12 and a copy showing 0, the copy is freed and 0 returned; an old label
  // of 0 passes. The flag is tested whoever raised it, so callers must not leave one set by
  // drawing.
  if (MemFullFlag() != 0 || copy == 0 || (label > 0 && ReadRec<T>(ops.type, copy).label <= 0)) {
    // The copy is not logged: the step's replay would not take it back.
    if (copy > 0 && GetElemRec(ops.type, copy) != nullptr && GetElemRec(ops.type, copy)->state > 0) {
      FreeRemovedElem(ops.change, copy);
    }
    SetMemFullFlag();
    return 0;
  }
  return copy;
}

// Stores the changed copy, takes the old element out undoably and logs the change.
template <class T>
void FinishCopy(const KindOps<T>& ops, int32_t old, int32_t copy, T* rec) {
  // The extent is updated in the local record, so it must come before put or the stored copy would
  // keep the extent of the old shape. The old element is removed only once its replacement is
  // stored.
  ops.extent(rec);
  ops.put(copy, rec);
  ops.rmve(old);
  LogElemChange(ops.change, copy);
}

void DrawUnlessHidden(ElemTypeCode type, int32_t ind) {
  const ElemHead* head = GetElemRec(type, ind);
  if (head == nullptr || IsToolLayerHidden(head->layer)) return;
  DrawElemAs(type, ind, false);
  ClearMemFullFlag();  // a drawing failure only shows; the change stands
}

// The loop of the protocol for a count above 0: mark, then erase, copy, write, store and draw each
// marked element in ascending order. write(rec, old) writes the masked fields into the copy of old.
template <class T, class Write>
bool ApplyToMarked(const KindOps<T>& ops, const uint8_t* kinds, int nKinds, tb::Handle list, Write write) {
  // Taken once, before copies are added, so copies appended beyond this count are not visited.
  const int32_t count = GetElemCount(ops.type, nullptr, false);
  StartLongOper(120, false);
  MarkElemsToChange(ops.type, kinds, nKinds, count, list);
  for (int32_t i = 1; i <= count; ++i) {
    if (!IsElemSelFlagged(ops.type, i)) continue;
    CheckLongOper();
    DrawElemAs(ops.type, i, true);
    // A failure while erasing is only visual. Left set, the flag would make CopyElem reject a good
    // copy.
    ClearMemFullFlag();
    const int32_t copy = CopyElem(ops, i);
    if (copy == 0) break;
    T rec = ReadRec<T>(ops.type, copy);
    write(&rec, i);
    FinishCopy(ops, i, copy, &rec);
    // Must be tested before drawing, because DrawUnlessHidden clears the flag and would hide a
    // failed store or removal.
    if (MemFullFlag() != 0) break;
    DrawUnlessHidden(ops.type, copy);
  }
  EndLongOper();
  // False tells the caller that the pass stopped early. Elements finished before that are not
  // restored here.
  return MemFullFlag() == 0;
}

// Inject (mode 0) and pen/layer (mode < 0) of one element: the edit right, the copy, the change.
template <class T, class Change>
bool ApplyToOne(const KindOps<T>& ops, int32_t mode, int32_t prime, Change change) {
  if (prime < 1 || prime > GetElemCount(ops.type, nullptr, false)) return false;
  if (CheckElemEditRight(ops.type, prime, 2, mode == 0) != 0) return false;
  // The copy is made before the old element is erased, so when it fails the drawing on screen is
  // untouched.
  const int32_t copy = CopyElem(ops, prime);
  if (copy == 0) return false;
  DrawElemAs(ops.type, prime, true);
  ClearMemFullFlag();
  T rec = ReadRec<T>(ops.type, copy);
  change(&rec);
  // The loop over marked elements finds this flag already set on the ones it replaces; here it is
  // set by hand, so the old element reaches FinishCopy in the same state.
  SetElemSelFlag(ops.type, prime, true);
  FinishCopy(ops, prime, copy, &rec);
  if (MemFullFlag() != 0) return false;
  DrawUnlessHidden(ops.type, copy);
  return true;
}

double StoryLevelOf(const ElemHead& head) { return GetStoryLevel(head.story); }

// A slab that is the current story's floor gives the object and lamp tools its top as their
// default elevation (above the current story).
void SetObjDefaultElev(double absolute) {
  // Turns an absolute height into one above the current story: 6.0 with the story at 3.0 gives 3.0
  // for both entries.
  const double rel = absolute - GetStoryLevel(GetCurStory());
  ToolDefaults().obj[0].elev = rel;
  ToolDefaults().obj[1].elev = rel;
}

}  // namespace

// ---- Columns ----

void WriteColuSettings(Colu* c, const ColuSettings& set, SettingsMask mask, const SettingsOverride* ovr,
                       double level) {
  if ((mask & 0x1) != 0) c->head.state = static_cast<int8_t>(set.pen);
  if ((mask & 0x2) != 0) c->coreFillPen = set.coreFillPen;
  if ((mask & 0x4) != 0) c->crossLines = set.coluKind;
  if ((mask & 0x8) != 0) c->coreFill = set.coreFill;
  if ((mask & 0x10) != 0) c->coreSizeY = set.coreSizeY;
  if ((mask & 0x20) != 0) c->coreSizeX = set.coreSizeX;
  if (ovr == nullptr) {
    if ((mask & 0x40) != 0) c->height = set.height;
    if ((mask & 0x80) != 0) c->bottom = set.bottom;
  } else {
    // Absolute ends: the top first, then the bottom keeping that top.
    if ((mask & 0x40) != 0) c->height = ovr->top - c->bottom - level;
    if ((mask & 0x80) != 0) {
      // The height must be computed while the old bottom is still in the record. Continuing with
      // level 3, bottom 0 and height 4, a new bottom of 2.5 gives height 4.5 and bottom -0.5, so
      // the top stays at 7.
      c->height = level - ovr->bottom + c->height + c->bottom;
      c->bottom = ovr->bottom - level;
    }
  }
  if ((mask & 0x100) != 0) CopyIdField(c->idText, set.idText);
  if ((mask & 0x200) != 0) c->head.layer = set.layer;
  if ((mask & 0x400) != 0) c->material = set.material;
  if ((mask & 0x800) != 0) c->bytes126[0] = set.veneerKind;
  if ((mask & 0x1000) != 0) c->veneerThick = set.veneerThick;
  if ((mask & 0x2000) != 0) c->veneerFillPen = set.veneerFillPen;
  if ((mask & 0x4000) != 0) c->veneerFill = set.veneerFill;
  // This bit removes the column's gables. The link is zeroed with the chain, or the record would
  // go on naming freed entries.
  if ((mask & 0x8000) != 0 && c->firstGable != 0) {
    FreeGableChain(c->firstGable);
    c->firstGable = 0;
  }
}

bool ChColu_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  if (mode < 0) {
    return ApplyToOne(kColuOps, mode, prime, [](Colu* c) {
      const PenLayerChange& pl = SelPenLayerChange();
      // One pen goes to the outline and to both fills. A pen or layer of 0 leaves the present
      // value, and the label gets the same change through PenLayerToLabel.
      if (pl.pen != 0) {
        c->head.state = pl.pen;
        c->coreFillPen = pl.pen;
        c->veneerFillPen = pl.pen;
      }
      if (pl.layer != 0) c->head.layer = pl.layer;
      PenLayerToLabel(c->label);
    });
  }
  if (mode == 0) {
    return ApplyToOne(kColuOps, mode, prime, [](Colu* c) { ColuFromSettings(c, ToolDefaults().colu, false); });
  }
  if (prime < 1 || prime > GetElemCount(kColuType, nullptr, false)) return false;
  const Colu primeColu = ReadRec<Colu>(kColuType, prime);
  ColuSettings set;
  std::memset(&set, 0, sizeof set);
  // The column at prime only supplies the starting values. It is changed itself only if it is
  // among the marked elements.
  GetColuSettings(&set, primeColu, true);
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    if (ovr->setAttr) mask |= 0x8, set.coreFill = ovr->attr;
    if (ovr->setLayer) mask |= 0x200, set.layer = ovr->layer;
    // The two heights set mask bits only, because WriteColuSettings reads their values straight
    // from the override.
    if (ovr->setTop) mask |= 0x40;
    if (ovr->setBottom) mask |= 0x80;
  } else {
    bool gables = primeColu.firstGable != 0;
    bool redraw = false;
    // Cancelling returns before the shared last mask is replaced and before any element is
    // touched.
    if (!ColuSettingsDlg(&set, &gables, mode, editable, &redraw, &mask)) return false;
  }
  LastSettingsMask() = mask;
  return ApplyToMarked(kColuOps, kColuKinds, 1, list, [&](Colu* c, int32_t) {
    // The level is looked up for each column's own story, so one absolute top or bottom suits
    // columns on different stories.
    WriteColuSettings(c, set, mask, ovr, GetViewStoryLevel(c->head.story));
    if ((mask & 0x100) != 0) UpdLabelText(c->label, c->idText);
  });
}

// ---- Slabs ----

void WriteCeilSettings(Ceil* c, const CeilSettings& set, SettingsMask mask, const SettingsOverride* ovr,
                       double level) {
  if (ovr == nullptr) {
    if ((mask & 0x1) != 0) c->thick = set.thick;
    // Here topOffset is an absolute height, made so by the caller. An absolute top of 3.1 gives
    // 0.1 for a slab on a story at 3.0 and -2.9 for one at 6.0.
    if ((mask & 0x2) != 0) c->elev = set.topOffset - level;
  } else {
    // A new top keeps the bottom (the slab grows by the rise), a new bottom keeps the top.
    if ((mask & 0x2) != 0) {
      // The thickness must be updated before elev, whose old value it needs. With level 3, elev 0
      // and thickness 0.2, a top of 3.1 gives thickness 0.3 and elev 0.1; the bottom stays at 2.8.
      c->thick += ovr->top - level - c->elev;
      c->elev = ovr->top - level;
    }
    // Uses the top as just set above, so both ends can be given together. With level 3 and elev
    // 0.1, a bottom of 2.7 gives a thickness of 0.4.
    if ((mask & 0x1) != 0) c->thick = level - ovr->bottom + c->elev;
  }
  if ((mask & 0x4) != 0) c->poly.pen = set.pen;
  if ((mask & 0x8) != 0) c->head.layer = set.layer;
  if ((mask & 0x10) != 0) c->material1 = set.material[0];
  if ((mask & 0x20) != 0) c->material2 = set.material[1];
  if ((mask & 0x40) != 0) c->material3 = set.material[2];
  if ((mask & 0x80) != 0) CopyIdField(c->idText, set.idText);
  for (int k = 0; k < 3; ++k) {
    // The three bytes have consecutive mask bits, 0x100, 0x200 and 0x400, so each can be changed
    // alone.
    if ((mask & (0x100u << k)) != 0) c->bytes178[k] = set.bytes12[k];
  }
  if ((mask & 0x800) != 0) c->poly.fillOrComp = set.fillOrComp;
}

bool ChCeil_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  if (mode < 0) {
    return ApplyToOne(kCeilOps, mode, prime, [](Ceil* c) {
      const PenLayerChange& pl = SelPenLayerChange();
      if (pl.pen != 0) c->poly.pen = static_cast<uint8_t>(pl.pen);
      if (pl.layer != 0) c->head.layer = pl.layer;
      PenLayerToLabel(c->label);
    });
  }
  if (mode == 0) {
    return ApplyToOne(kCeilOps, mode, prime, [](Ceil* c) {
      CeilFromSettings(c, ToolDefaults().ceil, false);
      // The default is relative to the current story but the slab may belong to another. With the
      // current story at 3.0 and the slab's at 0, a default of 0 becomes 3.0, the same absolute
      // height.
      c->elev += GetStoryLevel(GetCurStory()) - StoryLevelOf(c->head);
    });
  }
  if (prime < 1 || prime > GetElemCount(kCeilType, nullptr, false)) return false;
  const Ceil primeCeil = ReadRec<Ceil>(kCeilType, prime);
  CeilSettings set;
  std::memset(&set, 0, sizeof set);
  GetCeilSettings(&set, primeCeil, true);
  // Raised to an absolute height by the prime slab's level; WriteCeilSettings subtracts each
  // slab's own level again.
  set.topOffset += StoryLevelOf(primeCeil.head);
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    if (ovr->setAttr) mask |= 0x800, set.fillOrComp = ovr->attr;
    if (ovr->setLayer) mask |= 0x8, set.layer = ovr->layer;
    if (ovr->setTop) mask |= 0x2;
    if (ovr->setBottom) mask |= 0x1;
  } else {
    bool redraw = false;
    if (!CeilSettingsDlg(&set, mode, editable, &redraw, &mask)) return false;
  }
  LastSettingsMask() = mask;
  // Fetched before the loop, since changing a slab replaces it by a copy with another index.
  const int32_t floorSlab = GetPlanStoryData();
  return ApplyToMarked(kCeilOps, kCeilKinds, 2, list, [&](Ceil* c, int32_t old) {
    const double level = StoryLevelOf(c->head);
    WriteCeilSettings(c, set, mask, ovr, level);
    if ((mask & 0x80) != 0) UpdLabelText(c->label, c->idText);
    // The comparison uses the old index for that reason, and runs after the write so that the new
    // top is passed on. Only a changed top moves the defaults.
    if ((mask & 0x2) != 0 && floorSlab > 0 && old == floorSlab) SetObjDefaultElev(c->elev + level);
  });
}

// ---- Roofs with stacked levels ----

void WriteOldRoofSettings(OldRoof* r, const OldRoofSettings& set, SettingsMask mask, const SettingsOverride* ovr,
                          double level) {
  if ((mask & 0x2) != 0) r->head.state = static_cast<int8_t>(set.pen);
  if ((mask & 0x4) != 0) CopyIdField(r->idText, set.idText);
  if ((mask & 0x8) != 0) r->head.layer = set.layer;
  if ((mask & 0x40) != 0) r->material = set.material[0];
  if ((mask & 0x80) != 0) r->material2 = set.material[1];
  for (int k = 0; k < 3; ++k) {
    if ((mask & (0x1000u << k)) != 0) r->bytes112[k] = set.bytes10[k];
  }
  // The number of levels this roof really has; it limits both the mask writes and the fitting to a
  // top.
  const int16_t levels = OldRoofLevels(*r);
  if (ovr == nullptr) {
    if ((mask & 0x10) != 0) r->rsv168 = set.value64;
    if ((mask & 0x20) != 0) r->pivotElev = set.pivotElev - level;
    // The heights of the second to fifth level; the list never grows past the roof's own levels.
    for (int16_t k = 1; k < 5; ++k) {
      // Bit 0x100 belongs to index 1 and 0x800 to index 4. On a roof with three levels, indexes 3
      // and 4 are skipped even if their bits are set.
      if ((mask & (0x100u << (k - 1))) != 0 && k < levels) r->levelHeights[k] = set.levelHeights[k];
    }
    return;
  }
  // Set before the top is handled, because the fitting measures from the new pivot. A bottom given
  // alone shifts the whole roof, as the level heights are relative.
  if (ovr->setBottom) r->pivotElev = ovr->bottom - level;
  // Only a top given brings the levels to it.
  if (!ovr->setTop) return;
  const double top = ovr->top;
  const double base = r->pivotElev + level;
  double z = base + r->rsv168;
  if (z > top) {
    // When even this first rise passes the top it is cut to what fits, or to 0 if the top lies
    // below the pivot.
    r->rsv168 = std::max(0.0, top - base);
    z = base + r->rsv168;
  }
  // The levels above are cut to the top, the lowest first, never below 0.
  for (int16_t k = 1; k < levels; ++k) {
    // With the pivot at 3, rsv168 at 2, two further heights of 2 and a top of 6, z starts at 5:
    // the first is cut to 1, the second to 0.
    if (z + r->levelHeights[k] > top) r->levelHeights[k] = std::max(0.0, top - z);
    z += r->levelHeights[k];
  }
  // A roof below the top reaches it through its first empty level, or else its last one.
  if (top > z && levels > 1) {
    int16_t grow = static_cast<int16_t>(levels - 1);
    for (int16_t k = 1; k < levels; ++k) {
      if (std::fabs(r->levelHeights[k]) < kEps) {
        grow = k;
        break;
      }
    }
    r->levelHeights[grow] += top - z;
  }
}

bool ChOldRoof_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  if (mode < 0) {
    return ApplyToOne(kOldRoofOps, mode, prime, [](OldRoof* r) {
      const PenLayerChange& pl = SelPenLayerChange();
      if (pl.pen != 0) r->head.state = pl.pen;
      if (pl.layer != 0) r->head.layer = pl.layer;
      PenLayerToLabel(r->label);
    });
  }
  if (mode == 0) {
    return ApplyToOne(kOldRoofOps, mode, prime, [](OldRoof* r) {
      OldRoofFromSettings(r, ToolDefaults().oldRoof, false);
      r->pivotElev += GetStoryLevel(GetCurStory()) - StoryLevelOf(r->head);
    });
  }
  if (prime < 1 || prime > GetElemCount(kOldRoofType, nullptr, false)) return false;
  const OldRoof primeRoof = ReadRec<OldRoof>(kOldRoofType, prime);
  OldRoofSettings set;
  std::memset(&set, 0, sizeof set);
  GetOldRoofSettings(&set, primeRoof, true);
  // Held as an absolute height while the dialog is open, so roofs on different stories receive the
  // same pivot height.
  set.pivotElev += StoryLevelOf(primeRoof.head);
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    if (ovr->setLayer) mask |= 0x8, set.layer = ovr->layer;
    if (ovr->setBottom) mask |= 0x20;
    // With an override these height bits only feed LastSettingsMask: WriteOldRoofSettings decides
    // by setTop and setBottom instead.
    if (ovr->setTop) mask |= 0x10 | 0x100 | 0x200 | 0x400 | 0x800;
  } else {
    bool redraw = false;
    if (!OldRoofSettingsDlg(&set, mode, editable, &redraw, &mask)) return false;
  }
  LastSettingsMask() = mask;
  return ApplyToMarked(kOldRoofOps, kOldRoofKinds, 2, list, [&](OldRoof* r, int32_t) {
    WriteOldRoofSettings(r, set, mask, ovr, StoryLevelOf(r->head));
    if ((mask & 0x4) != 0) UpdLabelText(r->label, r->idText);
  });
}

// ---- Roofs with a pivot line ----

void WriteNewRoofSettings(NewRoof* r, const NewRoofSettings& set, SettingsMask mask, double level) {
  if ((mask & 0x2) != 0) r->poly.pen = set.pen;
  if ((mask & 0x4) != 0) CopyIdField(r->idText, set.idText);
  // Precedes the thickness step below, which reads the slope from the record. When both are
  // changed the two cosines cancel and the thickness is taken as given.
  if ((mask & 0x8) != 0) r->slopeAngle = set.slope;
  if ((mask & 0x10) != 0) r->thick = set.thick;
  if ((mask & 0x8000) != 0) {
    // The thickness measured across the roof stays: the vertical one follows the roof's own slope.
    const double c = std::cos(r->slopeAngle * kDegToRad);
    // A thickness of 0.4 at 60 degrees is 0.2 across the roof, so a roof at 45 degrees gets about
    // 0.283. A nearly vertical roof is skipped, as the division would blow up.
    if (std::fabs(c) > 1e-12) r->thick = set.thick * std::cos(set.slope * kDegToRad) / c;
  }
  if ((mask & 0x20) != 0) r->pivotHeight = set.pivotHeight - level;
  if ((mask & 0x40) != 0) r->material1 = set.material[0];
  if ((mask & 0x80) != 0) r->material2 = set.material[1];
  if ((mask & 0x100) != 0) r->material3 = set.material[2];
  if ((mask & 0x200) != 0) r->head.layer = set.layer;
  for (int k = 0; k < 3; ++k) {
    if ((mask & (0x400u << k)) != 0) r->bytes112[k] = set.bytes6[k];
  }
  if ((mask & 0x2000) != 0) r->poly.fillOrComp = set.fillOrComp;
  if ((mask & 0x4000) != 0) {
    // Only 0 and 1 are stored as they are; other values, 3 included, become 0, and for 3 the kept
    // side memo carries the custom sides.
    r->rsv228[0] = set.word4 == 0 || set.word4 == 1 ? set.word4 : 0;
    // Mode 3 keeps the custom sides the roof has; the others drop them.
    if (set.word4 != 3 && r->roofSide > 0) {
      DisposeRoofSideMemo(r->roofSide);
      // Zeroed together with the disposal, so the record no longer refers to a memo that is gone.
      r->roofSide = 0;
    }
  }
}

bool ChNewRoof_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  if (mode < 0) {
    return ApplyToOne(kNewRoofOps, mode, prime, [](NewRoof* r) {
      const PenLayerChange& pl = SelPenLayerChange();
      if (pl.pen != 0) r->poly.pen = static_cast<uint8_t>(pl.pen);
      if (pl.layer != 0) r->head.layer = pl.layer;
      PenLayerToLabel(r->label);
    });
  }
  if (mode == 0) {
    return ApplyToOne(kNewRoofOps, mode, prime, [](NewRoof* r) {
      NewRoofFromSettings(r, ToolDefaults().newRoof, false);
      // Moves the default from the current story's level to the roof's own, which keeps its
      // absolute height.
      r->pivotHeight += GetStoryLevel(GetCurStory()) - StoryLevelOf(r->head);
      if (r->rsv228[0] != 0 && r->rsv228[0] != 1) r->rsv228[0] = 0;
      // The inject click gives the roof plain sides, so a custom side memo is dropped whatever the
      // tool defaults hold.
      if (r->roofSide > 0) {
        DisposeRoofSideMemo(r->roofSide);
        r->roofSide = 0;
      }
    });
  }
  if (prime < 1 || prime > GetElemCount(kNewRoofType, nullptr, false)) return false;
  const NewRoof primeRoof = ReadRec<NewRoof>(kNewRoofType, prime);
  NewRoofSettings set;
  std::memset(&set, 0, sizeof set);
  GetNewRoofSettings(&set, primeRoof, true);
  set.pivotHeight += StoryLevelOf(primeRoof.head);
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    if (ovr->setAttr) mask |= 0x2000, set.fillOrComp = ovr->attr;
    if (ovr->setLayer) mask |= 0x200, set.layer = ovr->layer;
    // For this kind the override's top carries a slope in degrees and not a height. Both values
    // fit into the settings record, so WriteNewRoofSettings needs no override argument.
    if (ovr->setTop) mask |= 0x8, set.slope = ovr->top;
    if (ovr->setBottom) mask |= 0x20, set.pivotHeight = ovr->bottom;
  } else {
    bool redraw = false;
    if (!NewRoofSettingsDlg(&set, mode, editable, &redraw, &mask)) return false;
  }
  LastSettingsMask() = mask;
  return ApplyToMarked(kNewRoofOps, kNewRoofKinds, 3, list, [&](NewRoof* r, int32_t) {
    WriteNewRoofSettings(r, set, mask, StoryLevelOf(r->head));
    // Follows the write because the label text is taken from the id just stored in the copy.
    if ((mask & 0x4) != 0) UpdLabelText(r->label, r->idText);
  });
}
