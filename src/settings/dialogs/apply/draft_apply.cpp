/*
 * Applies changed settings to existing lines, arcs, circles, splines, fills, hotspots, pictures
 * and cut planes. A negative mode gives one element the pen and layer of SelPenLayerChange, mode 0
 * gives one element the current tool settings, and a positive mode spreads dialog or override
 * values over the marked elements. These paths meet in RenewDraftElem, which edits a duplicate,
 * stores it and removes the old element, so the change callbacks work on the copy's record and not
 * on the original. A mask says which fields a positive mode may write; it is left in
 * LastSettingsMask before the elements are touched. The shared memory-full flag ends a run early
 * and decides its result.
 */
#include "settings/dialogs/apply/draft_apply.h"

#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/edit_dim_procs.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "geom/elem_extents.h"
#include "settings/default_settings.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/fill_dlg.h"
#include "settings/dialogs/hot_section_dlgs.h"
#include "settings/dialogs/line_dlgs.h"
#include "settings/dialogs/pict_pen_dlgs.h"
#include "tools/fill_tool.h"
#include "tools/hotspot_tool.h"
#include "tools/lin_dim_tool.h"
#include "tools/input_services.h"
#include "tools/line_services.h"
#include "tools/section_tool.h"
#include "tools/spline_tool.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/extent_services.h"
#include "database/table_reads.h"

namespace {

// The length of each list is passed as a literal where the list is used, so adding a kind here
// means changing that number too.
constexpr uint8_t kLineKinds[] = {25, 26};
constexpr uint8_t kArcKinds[] = {27, 28};
constexpr uint8_t kCircKinds[] = {29, 30};
constexpr uint8_t kSplineKinds[] = {9, 44};
constexpr uint8_t kHatchKinds[] = {22, 23};
constexpr uint8_t kHotKinds[] = {32};
constexpr uint8_t kPictKinds[] = {31};

// These tool numbers go to GetArrowSettings, which takes that tool's arrow block when the prime
// element has no arrow of its own.
constexpr int16_t kLineTool = 21;
constexpr int16_t kArcTool = 22;
constexpr int16_t kSplineTool = 23;
constexpr uint8_t kFillNoteKind = 3;
// A quarter turn in radians (pi / 2): the slant of text that stands straight.
constexpr float kUpright = 1.5707963f;
constexpr int16_t kHatchAreaTextClear = 2206;

// Returns a copy of the record by value, so changes to it reach the table only through a put
// function. There is no index check here; callers test the index against 1..CountOf first, or use
// one just handed out.
template <class T>
T ReadElem(ElemTypeCode type, int32_t ind) {
  T rec;
  std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
  return rec;
}

// How one kind of drafting element is copied, stored, removed and logged.
template <class T>
struct DraftOps {
  // The change code is logged with the copy's index. The dup function returns the new index
  // through its second argument, and put writes a whole record back at an index.
  ElemTypeCode type;
  int16_t change;
  void (*dup)(int32_t, int32_t*, bool);
  T* (*put)(int32_t, T*);
  void (*rmve)(int32_t);
};

// The copy of old with its changes: change(rec, copyInd) writes the fields into the copy's record;
// then the copy is stored, the old index marked and removed undoably and the change logged. The
// index of the copy, 0 when no record could be had (the abort flag is raised then).
template <class T, class Fn>
int32_t RenewDraftElem(const DraftOps<T>& ops, int32_t old, Fn&& change) {
  // Starts at 0 so that a duplication which hands out no index is seen as a failure below.
  int32_t copy = 0;
  ops.dup(old, &copy, false);
  // The flag is tested as well as the index, so a shortage raised earlier, for instance by the
  // previous element's callback, stops here with the old element still in place.
  if (MemFullFlag() != 0 || copy == 0) {
    SetMemFullFlag();
    return 0;
  }
  // The callback edits this local record and may create or free arrow and note records linked from
  // it. The links become part of the stored copy only with the put that follows, so the put must
  // come after the callback.
  T rec = ReadElem<T>(ops.type, copy);
  change(&rec, copy);
  ops.put(copy, &rec);
  // The old element goes only after its replacement is stored. Its mark is what ChHatch_Elem later
  // uses to find the copy from the old index.
  SetElemSelFlag(ops.type, old, true);
  ops.rmve(old);
  LogElemChange(ops.change, copy);
  return copy;
}

// The single-element modes: the edit right (reported when injecting), the copy, the old image
// erased and the new one drawn unless its layer is hidden.
template <class T, class Fn>
bool ChOneDraft(const DraftOps<T>& ops, int32_t mode, int32_t prime, Fn&& change) {
  // Indexes count from 1, so 0 and negative values mean no element.
  if (prime < 1 || prime > CountOf(ops.type)) return false;
  // Any result but 0 refuses the change, before anything is drawn or copied.
  if (CheckElemEditRight(ops.type, prime, 2, mode == 0) != 0) return false;
  // The old image has to be erased while its record is still there to draw from.
  DrawElemAs(ops.type, prime, true);
  const int32_t copy = RenewDraftElem(ops, prime, change);
  if (copy == 0) return false;
  const ElemHead* head = GetElemRec(ops.type, copy);
  if (head != nullptr && !IsToolLayerHidden(head->layer)) DrawElemAs(ops.type, copy, false);
  return true;
}

// The dialog modes: marks, erases, changes every marked element in index order, draws the copies.
template <class T, class Fn>
bool ChMarkedDraft(const DraftOps<T>& ops, const uint8_t* kinds, int kindCount, tb::Handle list, Fn&& change) {
  // The count is taken once, before copies are made, so copies placed beyond it are not visited
  // and changed again.
  const int32_t count = CountOf(ops.type);
  MarkElemsToChange(ops.type, kinds, kindCount, count, list);
  DrawMarkedElems(ops.type, count, true);
  for (int32_t i = 1; i <= count; ++i) {
    if (!IsElemSelFlagged(ops.type, i)) continue;
    CheckLongOper();
    // Elements already renewed stay changed when this stops. RenewDraftElem has raised the memory
    // flag by then, so the function returns false.
    if (RenewDraftElem(ops, i, change) == 0) break;
  }
  DrawMarkedElems(ops.type, count, false);
  // Only the memory flag decides: a selection in which nothing was marked counts as success.
  return MemFullFlag() == 0;
}

const DraftOps<Line> kLineOps{kLineType, kLineChange, DupLine, PutLineRec, RmveLine};
const DraftOps<Arc> kArcOps{kArcType, kArcChange, DupArc, PutArcRec, RmveArc};
const DraftOps<Circ> kCircOps{kCircType, kCircChange, DupCirc, PutCircRec, RmveCirc};
const DraftOps<Spline> kSplineOps{kSplineType, kSplineChange, DupSpline, PutSplineRec, RmveSpline};
const DraftOps<Hatch> kHatchOps{kHatchType, kHatchChange, DupHatch, PutHatchRec, RmveHatch};
const DraftOps<Hot> kHotOps{kHotType, kHotChange, DupHot, PutHotRec, RmveHot};
const DraftOps<PictObj> kPictOps{kPictObjType, kPictObjChange, DupPictObj, PutPictObjRec, RmvePictObj};
const DraftOps<CutPlane> kCutPlaneOps{kCutPlaneType, kCutPlaneChange, DupCutPlane, PutCutPlaneRec, RmveCutPlane};
constexpr uint8_t kCutPlaneKinds[] = {6, 37};

// The arrowhead groups of the mask copied from the dialog's record.
void CopyArrowEnds(Arrow* to, const Arrow& dlg, SettingsMask mask) {
  // Bits 0x20, 0x40 and 0x80 cover the first end, and 0x100, 0x200 and 0x400 the same three fields
  // of the second. The placement bit 0x10 is left to ChangedArrow.
  if ((mask & 0x20) != 0) to->end1.kind = dlg.end1.kind;
  if ((mask & 0x100) != 0) to->end2.kind = dlg.end2.kind;
  if ((mask & 0x40) != 0) to->end1.bytes1[0] = dlg.end1.bytes1[0];
  if ((mask & 0x200) != 0) to->end2.bytes1[0] = dlg.end2.bytes1[0];
  if ((mask & 0x80) != 0) std::memcpy(to->end1.vals, dlg.end1.vals, sizeof to->end1.vals);
  if ((mask & 0x400) != 0) std::memcpy(to->end2.vals, dlg.end2.vals, sizeof to->end2.vals);
}

// An arrow as a new record would hold it: placement 1..3 in the state byte, the pen of an
// arrowhead not used cleared. False for placement 0.
bool PlacedArrow(const Arrow& a, Arrow* out) {
  // The low two bits tell which ends carry an arrowhead: 1 the first, 2 the second, 3 both. On 0
  // the output is left untouched, so callers must look at the result before using it.
  const int place = a.head.state & 3;
  if (place == 0) return false;
  *out = a;
  out->head.state = static_cast<int8_t>(place);
  // An end's kind holds the arrowhead's pen, and 0 means the end is not used. With placement 1 the
  // second end is cleared, even if the mask has just copied a pen into it.
  if (place == 1) out->end2.kind = 0;
  if (place == 2) out->end1.kind = 0;
  return true;
}

// Gives an element the arrow wanted (null: none): its copied arrow record is rewritten in place or
// freed, or a new one is made.
void SetElemArrow(int32_t* arrowField, const Arrow* want) {
  // An index outside the arrow table counts as no arrow, so a stale link is replaced and not
  // followed.
  const bool has = *arrowField > 0 && *arrowField <= CountOf(kArrowType);
  if (want == nullptr) {
    if (has) ClearArrowRec(*arrowField);
    *arrowField = 0;
    return;
  }
  if (has) {
    Arrow rec = ReadElem<Arrow>(kArrowType, *arrowField);
    // The record keeps its own head, so it stays the same arrow record with its own identity and
    // layer. Only the state comes from the wanted arrow, because that byte carries the placement.
    const ElemHead keep = rec.head;
    rec = *want;
    rec.head = keep;
    rec.head.state = want->head.state;
    PutArrowRec(*arrowField, &rec);
    return;
  }
  *arrowField = NewArrowFromLine(want, false);
}

// A null source and a source with placement 0 come to the same thing: the element ends up without
// an arrow.
void SetElemArrowFrom(int32_t* arrowField, const Arrow* src) {
  Arrow placed{};
  SetElemArrow(arrowField, src != nullptr && PlacedArrow(*src, &placed) ? &placed : nullptr);
}

// The arrow of a changed element under the mask (lines, arcs, splines alike).
void ApplyArrowMask(int32_t* arrowField, const Arrow& dlg, SettingsMask mask) {
  // ChangedArrow decides and SetElemArrow carries it out. If the mask has 0x10 and the dialog
  // placement is 0, an existing arrow is freed; if the mask has only 0x20 and there was no arrow,
  // the element stays without one.
  const bool has = *arrowField > 0 && *arrowField <= CountOf(kArrowType);
  Arrow old{};
  if (has) old = ReadElem<Arrow>(kArrowType, *arrowField);
  Arrow out{};
  if (ChangedArrow(has ? &old : nullptr, dlg, mask, &out)) SetElemArrow(arrowField, &out);
  else SetElemArrow(arrowField, nullptr);
}

// The pen and layer change of an arrow: every arrowhead pen in use takes the new pen.
void PenToArrow(int32_t* arrowField, int8_t pen) {
  // Pen 0 means the pen is not being changed. Ends whose kind is 0 are skipped below, since giving
  // them a pen would make an unused arrowhead appear.
  if (pen == 0 || *arrowField <= 0 || *arrowField > CountOf(kArrowType)) return;
  Arrow a = ReadElem<Arrow>(kArrowType, *arrowField);
  if (a.end1.kind > 0) a.end1.kind = static_cast<uint8_t>(pen);
  if (a.end2.kind > 0) a.end2.kind = static_cast<uint8_t>(pen);
  PutArrowRec(*arrowField, &a);
}

// For the elements that use this, the head's state byte is the pen. A pen or layer of 0 or less
// means that part stays as it is.
void PenLayerToHead(ElemHead* head) {
  const PenLayerChange& pl = SelPenLayerChange();
  if (pl.pen > 0) head->state = pl.pen;
  if (pl.layer > 0) head->layer = pl.layer;
}

// Works for any record with a head and a line type. The pen must lie in 1..127 because it is
// stored in a signed byte: 200 would turn into -56. An unfit pen is skipped while the other fields
// are still written. Mode 0 callers pass 0xE, that is 0x2 + 0x4 + 0x8, to write all three.
template <class T>
void WriteLineFields(T* rec, int16_t pen, int16_t lineType, int16_t layer, SettingsMask mask) {
  if ((mask & 0x2) != 0 && pen >= 1 && pen <= 127) rec->head.state = static_cast<int8_t>(pen);
  if ((mask & 0x4) != 0) rec->lineType = lineType;
  if ((mask & 0x8) != 0) rec->head.layer = layer;
}

// The override of lines, arcs, splines and hotspots: its layer only (bit given by the kind).
SettingsMask LayerOverrideMask(const SettingsOverride& ovr, SettingsMask bit, int16_t* layer) {
  // Without a layer in the override the mask is 0: the marked elements are still renewed, but with
  // their values unchanged.
  if (!ovr.setLayer) return 0;
  *layer = ovr.layer;
  return bit;
}

// The single-element modes have only an index, which could belong to the arc or the circle table;
// the kind under the cursor settles which.
bool IsCircHit() { return CursorHit().kind == 29 || CursorHit().kind == 30; }

// The extent centre of a fill, where a shown area text goes.
Coord HatchCentre(const Hatch& h) {
  // The box starts inside out so that the first extent added replaces all four limits. If nothing
  // is added, the centre comes out as (0, 0), since 1e6 and -1e6 cancel.
  Box box{1e6, 1e6, -1e6, -1e6};
  AddHatchExtent(h, &box);
  return Coord{(box.xMin + box.xMax) / 2.0, (box.yMin + box.yMax) / 2.0};
}

// A new area text of the fill copy: "???" at the fill's centre with the dimension text defaults,
// then the real area. False when no text record is free.
bool MakeHatchAreaText(int32_t hatch, Hatch* rec) {
  // The fill's own record is not stored here. The new link is set in the caller's copy and reaches
  // the table with the put in RenewDraftElem.
  const int32_t noteInd = NewNoteInd();
  if (noteInd <= 0) return false;
  const LinDimSettings& t = LinDimDefaults();
  Note note;
  std::memset(&note, 0, sizeof note);
  // The head state of a text is its pen, so an unset default becomes pen 1 and not 0.
  note.head.state = static_cast<int8_t>(t.textPen > 0 ? t.textPen : 1);
  note.head.layer = rec->head.layer;
  note.head.story = UndoCurStory();
  note.head.unId = GetNewUnId();
  note.pos = HatchCentre(*rec);
  note.angle = 0.0;
  note.size = static_cast<float>(t.textSize);
  note.slant = kUpright;
  note.font = t.font;
  // Four bytes: the three question marks and the closing zero.
  std::memcpy(note.text, "???", 4);
  // The owner is the index of the fill copy; the old index is about to be removed.
  note.owner = hatch;
  note.ownerKind = kFillNoteKind;
  PutNoteRec(noteInd, &note);
  rec->areaNote = noteInd;
  return true;
}

void FreeHatchAreaText(Hatch* rec) {
  // The note record is touched only when the index is valid, but the link is cleared in both
  // cases.
  if (rec->areaNote > 0 && rec->areaNote <= CountOf(kNoteType)) {
    GetElemRec(kNoteType, rec->areaNote)->state = 0;
  }
  rec->areaNote = 0;
}

void PlaceHatchText(Hatch* rec) {
  // A text that is shown goes to the centre of the fill and a hidden one gets the point (0, 0).
  // Any earlier position is lost, so this is called only when the area setting itself is applied.
  rec->textPt = rec->hideArea == 0 ? HatchCentre(*rec) : Coord{0.0, 0.0};
  rec->value205 = 0.0;
}

// The dialog's view of a fill. The pens are wider than the record's bytes and are range-checked
// before being written back. areaOff hides the area, while hasText says whether a separate area
// text record exists; the two have their own mask bits, 0x10 and 0x80.
struct HatchValues {
  int16_t fillPen;
  int16_t backPen;
  int16_t layer;
  char idText[kIdTextSize];
  uint8_t areaOff;
  int16_t pattern;
  uint8_t hasText;
};

}  // namespace

// Returns a reference, so the same call reads and writes the background pen. A value of 0 means
// the fill has no background.
uint8_t& HatchBackPen(Hatch* hatch) { return hatch->byte169; }

// Gives a dialog its starting arrow: the element's own, else the tool's defaults, else an arrow of
// zeros, whose placement 0 means none.
Arrow GetArrowSettings(int32_t arrow, int16_t tool) {
  if (arrow > 0 && arrow <= CountOf(kArrowType)) return ReadElem<Arrow>(kArrowType, arrow);
  const Arrow* defs = GetToolArrowBlock(tool);
  Arrow a{};
  if (defs != nullptr) a = *defs;
  return a;
}

// Only computes the arrow and touches no record; false tells the caller the element should have
// none. Example: an old arrow with placement 3, mask 0x10 and dialog placement 1 gives state 1
// with the second end's pen cleared.
bool ChangedArrow(const Arrow* old, const Arrow& dlg, SettingsMask mask, Arrow* out) {
  if (old == nullptr) {
    // Only a placement chosen in the dialog makes an arrow where there was none.
    if ((mask & 0x10) == 0) return false;
    return PlacedArrow(dlg, out);
  }
  Arrow a = *old;
  // The ends are copied before the placement is settled, so that PlacedArrow can clear whatever
  // the final placement does not use.
  CopyArrowEnds(&a, dlg, mask);
  if ((mask & 0x10) != 0) a.head.state = static_cast<int8_t>(dlg.head.state & 3);
  return PlacedArrow(a, out);
}

bool ChLine_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  if (mode < 0) {
    return ChOneDraft(kLineOps, mode, prime, [](Line* rec, int32_t) {
      PenLayerToHead(&rec->head);
      PenToArrow(&rec->arrow, SelPenLayerChange().pen);
    });
  }
  if (mode == 0) {
    return ChOneDraft(kLineOps, mode, prime, [](Line* rec, int32_t) {
      const LineSettings& s = LineToolSets();
      WriteLineFields(rec, s.pen, s.lineType, s.layer, 0xE);
      SetElemArrowFrom(&rec->arrow, &ToolDefaults().lineArrow);
    });
  }
  if (prime < 1 || prime > CountOf(kLineType)) return false;
  // The prime element supplies the dialog's starting values. Other marked elements take over only
  // the fields named by the mask and keep the rest of their own.
  const Line p = ReadElem<Line>(kLineType, prime);
  int16_t pen = p.head.state, lineType = p.lineType, layer = p.head.layer;
  Arrow dlg = GetArrowSettings(p.arrow, kLineTool);
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    mask = LayerOverrideMask(*ovr, 0x8, &layer);
  } else {
    bool redraw = false;
    int16_t m = 0;
    if (!LineSettingsDlg(&pen, &lineType, &layer, &dlg, &redraw, false, mode, editable, &m)) return false;
    // The cast to unsigned matters because SettingsMask is wider than 16 bits: a mask with bit
    // 0x8000 is negative as int16_t and would otherwise switch on all the higher bits as well.
    mask = static_cast<uint16_t>(m);
  }
  // Set only once the dialog was accepted or an override was given; a cancelled dialog leaves the
  // previous mask in place.
  LastSettingsMask() = mask;
  StartLongOper(120, false);
  const bool ok = ChMarkedDraft(kLineOps, kLineKinds, 2, list, [&](Line* rec, int32_t) {
    WriteLineFields(rec, pen, lineType, layer, mask);
    ApplyArrowMask(&rec->arrow, dlg, mask);
  });
  EndLongOper();
  return ok;
}

// Serves arcs and circles together, as both are drawn with the arc tool's settings. They live in
// separate tables, so the right table must be chosen before the prime index means anything.
bool ChArc_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  if (mode <= 0) {
    if (IsCircHit()) {
      return ChOneDraft(kCircOps, mode, prime, [mode](Circ* rec, int32_t) {
        if (mode < 0) {
          PenLayerToHead(&rec->head);
          return;
        }
        const ArcSettings& s = ToolDefaults().arc;
        WriteLineFields(rec, s.pen, s.lineType, s.layer, 0xE);
      });
    }
    return ChOneDraft(kArcOps, mode, prime, [mode](Arc* rec, int32_t) {
      if (mode < 0) {
        PenLayerToHead(&rec->head);
        PenToArrow(&rec->arrow, SelPenLayerChange().pen);
        return;
      }
      const ArcSettings& s = ToolDefaults().arc;
      WriteLineFields(rec, s.pen, s.lineType, s.layer, 0xE);
      SetElemArrowFrom(&rec->arrow, &ToolDefaults().arcArrow);
    });
  }
  // The prime entry's kind says whether an arc or a circle gives the dialog's values.
  SelItem primeEntry{};
  // If the prime entry cannot be read, the element is taken to be an arc.
  const bool primeCirc = GetSelItem(SelPrimePos(), &primeEntry) && (primeEntry.kind == 29 || primeEntry.kind == 30);
  const ElemTypeCode primeType = primeCirc ? kCircType : kArcType;
  if (prime < 1 || prime > CountOf(primeType)) return false;
  const Arc p = ReadElem<Arc>(primeType, prime);
  int16_t pen = p.head.state, lineType = p.lineType, layer = p.head.layer;
  // For a circle, index 0 makes GetArrowSettings fall back to the arc tool's arrow, so the dialog
  // still has arrow values to offer for arcs in the same selection.
  Arrow dlg = GetArrowSettings(primeCirc ? 0 : p.arrow, kArcTool);
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    mask = LayerOverrideMask(*ovr, 0x8, &layer);
  } else {
    bool redraw = false;
    int16_t m = 0;
    if (!LineSettingsDlg(&pen, &lineType, &layer, &dlg, &redraw, true, mode, editable, &m)) return false;
    mask = static_cast<uint16_t>(m);
  }
  LastSettingsMask() = mask;
  StartLongOper(120, false);
  bool ok = ChMarkedDraft(kArcOps, kArcKinds, 2, list, [&](Arc* rec, int32_t) {
    WriteLineFields(rec, pen, lineType, layer, mask);
    ApplyArrowMask(&rec->arrow, dlg, mask);
  });
  // Circles are changed in the same pass; they never have an arrow.
  if (MemFullFlag() == 0) {
    // Overwriting the first result loses nothing: this pass runs only while the memory flag is
    // clear, which is exactly when the arc pass returned true.
    ok = ChMarkedDraft(kCircOps, kCircKinds, 2, list,
                       [&](Circ* rec, int32_t) { WriteLineFields(rec, pen, lineType, layer, mask); });
  }
  EndLongOper();
  return ok;
}

bool ChSpline_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  if (mode < 0) {
    return ChOneDraft(kSplineOps, mode, prime, [](Spline* rec, int32_t) {
      PenLayerToHead(&rec->head);
      PenToArrow(&rec->arrow, SelPenLayerChange().pen);
    });
  }
  if (mode == 0) {
    return ChOneDraft(kSplineOps, mode, prime, [](Spline* rec, int32_t) {
      const SplineSettings& s = SplineToolSets();
      const ToolDefaultsRec& d = ToolDefaults();
      // The tool's value field is what becomes the spline's line type.
      WriteLineFields(rec, s.pen, s.value, s.layer, 0xE);
      // The closed flag is written first because the choice of arrow just below reads it back from
      // the record.
      rec->bytes104[0] = d.closedSplineOpt != 0 ? 1 : 0;
      // A closed spline has no ends to mark.
      SetElemArrowFrom(&rec->arrow, rec->bytes104[0] == 0 ? &d.splineArrow : nullptr);
    });
  }
  if (prime < 1 || prime > CountOf(kSplineType)) return false;
  const Spline p = ReadElem<Spline>(kSplineType, prime);
  int16_t pen = p.head.state, lineType = p.lineType, layer = p.head.layer;
  // Byte 0 of this pair says whether the spline is closed, byte 1 holds the automatic direction
  // switch; their mask bits are 0x1000 and 0x800.
  uint8_t autoDir = p.bytes104[1], closed = p.bytes104[0];
  Arrow dlg = GetArrowSettings(p.arrow, kSplineTool);
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    mask = LayerOverrideMask(*ovr, 0x8, &layer);
  } else {
    bool redraw = false;
    int16_t m = 0;
    if (!SplineSettingsDlg(&pen, &lineType, &layer, &dlg, &autoDir, &closed, &redraw, mode, editable, &m)) {
      return false;
    }
    mask = static_cast<uint16_t>(m);
  }
  LastSettingsMask() = mask;
  StartLongOper(120, false);
  const bool ok = ChMarkedDraft(kSplineOps, kSplineKinds, 2, list, [&](Spline* rec, int32_t) {
    WriteLineFields(rec, pen, lineType, layer, mask);
    if ((mask & 0x800) != 0) rec->bytes104[1] = autoDir != 0 ? 1 : 0;
    if ((mask & 0x1000) != 0) rec->bytes104[0] = closed != 0 ? 1 : 0;
    ApplyArrowMask(&rec->arrow, dlg, mask);
  });
  EndLongOper();
  return ok;
}

bool ChHatch_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  if (mode < 0) {
    return ChOneDraft(kHatchOps, mode, prime, [](Hatch* rec, int32_t) {
      const PenLayerChange& pl = SelPenLayerChange();
      if (pl.pen > 0) {
        // A fill keeps its pen in the polygon part and not in the head state, so PenLayerToHead
        // cannot be used here.
        rec->poly.pen = static_cast<uint8_t>(pl.pen);
        // A fill without background stays transparent.
        if (HatchBackPen(rec) != 0) HatchBackPen(rec) = static_cast<uint8_t>(pl.pen);
        if (rec->areaNote > 0 && rec->areaNote <= CountOf(kNoteType)) {
          GetElemRec(kNoteType, rec->areaNote)->state = pl.pen;
          // The note is edited in place and not through PutNoteRec, so its checksum is brought up
          // to date by hand.
          UpdElemCheckSum(GetElemRec(kNoteType, rec->areaNote), false);
        }
      }
      if (pl.layer > 0) rec->head.layer = pl.layer;
      PenLayerToLabel(rec->label);
    });
  }
  if (mode == 0) {
    return ChOneDraft(kHatchOps, mode, prime, [](Hatch* rec, int32_t) {
      const FillSettings& f = FillDefaults();
      // The head state is not the fill's pen, so it gets a fixed nonzero value; the real pens go
      // into the fields below.
      rec->head.state = 1;
      rec->head.layer = f.layer;
      rec->hideArea = f.areaTextOff != 0 ? 1 : 0;
      rec->poly.pen = f.pen;
      HatchBackPen(rec) = f.backPen;
      rec->poly.fill = f.pattern;
      UpdHatchBox(rec);
      PlaceHatchText(rec);
      // Only an area text that already exists is restyled; this mode neither makes nor frees one.
      if (rec->areaNote > 0 && rec->areaNote <= CountOf(kNoteType)) {
        const LinDimSettings& t = LinDimDefaults();
        Note n = ReadElem<Note>(kNoteType, rec->areaNote);
        n.head.state = static_cast<int8_t>(t.textPen > 0 ? t.textPen : 1);
        n.size = static_cast<float>(t.textSize);
        n.slant = kUpright;
        n.font = t.font;
        // The width depends on the size and font just set, so it is worked out after them and
        // before the note is stored.
        EditCalcNoteWidth(&n);
        PutNoteRec(rec->areaNote, &n);
      }
    });
  }
  if (prime < 1 || prime > CountOf(kHatchType)) return false;
  // Not const, because HatchBackPen takes a pointer to a record it may change.
  Hatch p = ReadElem<Hatch>(kHatchType, prime);
  HatchValues v{};
  v.fillPen = p.poly.pen;
  v.backPen = HatchBackPen(&p);
  v.layer = p.head.layer;
  std::memcpy(v.idText, p.idText, sizeof v.idText);
  // Forces an end to the text, since the callback below measures it with strlen.
  v.idText[sizeof v.idText - 1] = 0;
  v.areaOff = p.hideArea;
  v.pattern = p.poly.fill;
  v.hasText = p.areaNote > 0 ? 1 : 0;
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    // The bit and its value are set together. For fills the layer is bit 0x4; bit 0x8, the layer
    // of lines, stands for the ID text here.
    if (ovr->setLayer) mask |= 0x4, v.layer = ovr->layer;
    if (ovr->setAttr) mask |= 0x40, v.pattern = ovr->attr;
  } else {
    bool redraw = false;
    int16_t m = 0;
    if (!HatchSettingsDlg(&v.fillPen, &v.backPen, &v.layer, v.idText, &v.areaOff, &v.pattern, &redraw, mode, editable,
                          &v.hasText, &m)) {
      return false;
    }
    mask = static_cast<uint16_t>(m);
  }
  LastSettingsMask() = mask;
  StartLongOper(120, false);
  const bool ok = ChMarkedDraft(kHatchOps, kHatchKinds, 2, list, [&](Hatch* rec, int32_t copy) {
    if ((mask & 0x4) != 0) rec->head.layer = v.layer;
    if ((mask & 0x8) != 0) {
      // Clearing the whole field first leaves no tail of a longer old text behind the new one. The
      // label shows the same text and is updated with it.
      std::memset(rec->idText, 0, sizeof rec->idText);
      std::memcpy(rec->idText, v.idText, std::strlen(v.idText));
      UpdLabelText(rec->label, rec->idText);
    }
    if ((mask & 0x2) != 0 && v.fillPen >= 1 && v.fillPen <= 255) rec->poly.pen = static_cast<uint8_t>(v.fillPen);
    // Unlike the fill pen, which starts at 1, the background pen may be 0, which makes the fill
    // transparent.
    if ((mask & 0x20) != 0 && v.backPen >= 0 && v.backPen <= 255) HatchBackPen(rec) = static_cast<uint8_t>(v.backPen);
    if ((mask & 0x40) != 0) rec->poly.fill = v.pattern;
    UpdHatchBox(rec);
    if ((mask & 0x10) != 0) {
      rec->hideArea = v.areaOff != 0 ? 1 : 0;
      PlaceHatchText(rec);
    }
    if ((mask & 0x80) != 0) {
      // A text is made or freed only where the fill differs from what is wanted; a fill that
      // already has its text keeps it, along with its style.
      if (v.hasText != 0 && rec->areaNote == 0) {
        // Raising the flag does not undo this fill: its copy is still stored without the text. The
        // run stops when the next marked fill is tried, and the result is false.
        if (!MakeHatchAreaText(copy, rec)) SetMemFullFlag();
      } else if (v.hasText == 0 && rec->areaNote != 0) {
        FreeHatchAreaText(rec);
      }
    }
  });
  // The new area texts read "???" until the areas are measured, now that the fills are stored.
  if ((mask & 0x80) != 0 && MemFullFlag() == 0) {
    const int32_t count = CountOf(kHatchType);
    for (int32_t i = 1; i <= count; ++i) {
      if (!IsElemSelFlagged(kHatchType, i)) continue;
      // The marks sit on the old indexes, so each one is translated to the fill that replaced it.
      const int32_t copy = MappedElemIndex(kHatchType, i);
      if (copy > 0) EditUpdHatchAreaText(copy);
    }
  }
  EndLongOper();
  return ok;
}

bool ChHot_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  // A hotspot has a pen and a layer but no arrow or line type to follow them.
  if (mode < 0) return ChOneDraft(kHotOps, mode, prime, [](Hot* rec, int32_t) { PenLayerToHead(&rec->head); });
  if (mode == 0) {
    return ChOneDraft(kHotOps, mode, prime, [](Hot* rec, int32_t) {
      const HotSettings& s = HotToolSets();
      if (s.pen >= 1 && s.pen <= 127) rec->head.state = static_cast<int8_t>(s.pen);
      rec->head.layer = s.layer;
    });
  }
  if (prime < 1 || prime > CountOf(kHotType)) return false;
  const Hot p = ReadElem<Hot>(kHotType, prime);
  int16_t pen = p.head.state, layer = p.head.layer;
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    // For hotspots the layer is bit 0x4, because there is no line type to take that place.
    mask = LayerOverrideMask(*ovr, 0x4, &layer);
  } else {
    bool redraw = false;
    int16_t m = 0;
    if (!HotSettingsDlg(&pen, &layer, &redraw, mode, editable, &m)) return false;
    mask = static_cast<uint16_t>(m);
  }
  LastSettingsMask() = mask;
  StartLongOper(120, false);
  const bool ok = ChMarkedDraft(kHotOps, kHotKinds, 1, list, [&](Hot* rec, int32_t) {
    if ((mask & 0x2) != 0 && pen >= 1 && pen <= 127) rec->head.state = static_cast<int8_t>(pen);
    if ((mask & 0x4) != 0) rec->head.layer = layer;
  });
  EndLongOper();
  return ok;
}

// The override is not used for pictures: a positive mode goes through the dialog even when one is
// passed.
bool ChPictObj_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride*, tb::Handle list) {
  if (mode < 0) {
    return ChOneDraft(kPictOps, mode, prime, [](PictObj* rec, int32_t) {
      // Pictures have no pen.
      if (SelPenLayerChange().layer > 0) rec->head.layer = SelPenLayerChange().layer;
    });
  }
  if (mode == 0) {
    return ChOneDraft(kPictOps, mode, prime, [](PictObj* rec, int32_t) { rec->head.layer = ToolDefaults().pictLayer; });
  }
  if (prime < 1 || prime > CountOf(kPictObjType)) return false;
  int16_t layer = ReadElem<PictObj>(kPictObjType, prime).head.layer;
  bool redraw = false;
  int16_t m = 0;
  if (!PictSettingsDlg(&layer, &redraw, mode, editable, &m)) return false;
  const SettingsMask mask = static_cast<uint16_t>(m);
  LastSettingsMask() = mask;
  StartLongOper(120, false);
  const bool ok = ChMarkedDraft(kPictOps, kPictKinds, 1, list, [&](PictObj* rec, int32_t) {
    // Bit 0x2 is the layer here, not a pen as in the other dialogs.
    if ((mask & 0x2) != 0) rec->head.layer = layer;
  });
  EndLongOper();
  return ok;
}

// The reverse of ApplyCutPlaneSettings. Both must pair the same record field with the same
// setting, or a value shown in the dialog would be written back somewhere else.
CutPlaneSettings GetCutPlaneSettings(const CutPlane& rec) {
  CutPlaneSettings s{};
  s.pen = static_cast<uint8_t>(rec.head.state);
  s.lineType = rec.lineType;
  s.layer = rec.head.layer;
  s.pen3 = rec.rsv68[0];
  s.pen4 = rec.rsv68[1];
  s.pen2 = rec.pen;
  s.font = rec.font;
  s.size1 = rec.rsv280;
  s.size2 = rec.markerSize;
  s.markerKind = rec.bytes60[6];
  s.flag1 = rec.bytes60[3];
  s.flag2 = rec.bytes60[4];
  s.sideFlag = rec.bytes60[1];
  s.rangeOn = rec.bytes60[5];
  s.rangeBottom = rec.elev;
  s.rangeTop = rec.rsv304;
  CopyStrMax(s.name, rec.text, static_cast<int32_t>(sizeof s.name));
  CopyStrMax(s.idText, rec.text2, static_cast<int32_t>(sizeof s.idText));
  return s;
}

// Writes the masked settings, then checks the range whatever the mask holds, since changing either
// limit alone can upset the pair. The range bits lie above 0x8000, which is why this dialog fills
// a full SettingsMask and not a 16-bit one. Bit 0x1 belongs to pen4.
void ApplyCutPlaneSettings(CutPlane* rec, const CutPlaneSettings& s, SettingsMask mask, bool fromOverride) {
  if ((mask & 0x2) != 0 && s.pen >= 1 && s.pen <= 127) rec->head.state = static_cast<int8_t>(s.pen);
  if ((mask & 0x4) != 0) rec->lineType = s.lineType;
  if ((mask & 0x8) != 0) rec->head.layer = s.layer;
  if ((mask & 0x10) != 0) rec->bytes60[6] = static_cast<uint8_t>(s.markerKind & 0xFF);
  if ((mask & 0x20) != 0) rec->markerSize = s.size2;
  if ((mask & 0x40) != 0) rec->bytes60[3] = s.flag1;
  if ((mask & 0x80) != 0) rec->bytes60[4] = s.flag2;
  if ((mask & 0x100) != 0) rec->font = s.font;
  if ((mask & 0x200) != 0) rec->rsv280 = s.size1;
  if ((mask & 0x400) != 0) rec->pen = s.pen2;
  if ((mask & 0x800) != 0) rec->bytes60[1] = s.sideFlag;
  if ((mask & 0x2000) != 0) CopyStrMax(rec->text, s.name, static_cast<int32_t>(sizeof rec->text));
  if ((mask & 0x4000) != 0) CopyStrMax(rec->text2, s.idText, static_cast<int32_t>(sizeof rec->text2));
  if ((mask & 0x8000) != 0) rec->rsv68[0] = s.pen3;
  if ((mask & 0x1) != 0) rec->rsv68[1] = s.pen4;
  if ((mask & 0x10000) != 0) rec->bytes60[5] = s.rangeOn;
  if ((mask & 0x20000) != 0) rec->elev = s.rangeBottom;
  if ((mask & 0x40000) != 0) rec->rsv304 = s.rangeTop;
  // A range whose bottom is not below its top is switched off, its top at its bottom.
  if (rec->elev + 0.0001 > rec->rsv304) {
    // The small margin makes nearly equal limits count as empty: bottom 2.0 with top 2.00005 is
    // switched off and the top becomes 2.0, while bottom 0 with top 3 stays a range.
    rec->bytes60[5] = 0;
    rec->rsv304 = rec->elev;
  } else if (fromOverride) {
    // An override never sets bit 0x10000, so a usable range is switched on here. After the dialog,
    // the user's own on or off choice stands.
    rec->bytes60[5] = 1;
  }
}

bool ChCutPlane_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  // Called from the change callback in all modes, so the flag is raised as soon as one cut plane
  // is altered, even if the run stops later.
  auto changed = [](CutPlane*, int32_t) { SetSectionMarkersChanged(true); };
  if (mode < 0) {
    return ChOneDraft(kCutPlaneOps, mode, prime, [&](CutPlane* rec, int32_t ind) {
      PenLayerToHead(&rec->head);
      changed(rec, ind);
    });
  }
  if (mode == 0) {
    return ChOneDraft(kCutPlaneOps, mode, prime, [&](CutPlane* rec, int32_t ind) {
      // The tool's settings without its name and marker ID, which name this marker.
      SetCutPlaneFromSettings(rec, SectionToolSets(), false);
      changed(rec, ind);
    });
  }
  if (prime < 1 || prime > CountOf(kCutPlaneType)) return false;
  CutPlaneSettings s = GetCutPlaneSettings(ReadElem<CutPlane>(kCutPlaneType, prime));
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    // Top and bottom are separate, so an override may move just one of them; ApplyCutPlaneSettings
    // then compares it with the other.
    if (ovr->setLayer) mask |= 0x8, s.layer = ovr->layer;
    if (ovr->setTop) mask |= 0x40000, s.rangeTop = ovr->top;
    if (ovr->setBottom) mask |= 0x20000, s.rangeBottom = ovr->bottom;
  } else {
    bool redraw = false;
    if (!CutPlaneSettingsDlg(&s, &redraw, mode, editable, &mask)) return false;
  }
  LastSettingsMask() = mask;
  StartLongOper(120, false);
  const bool ok = ChMarkedDraft(kCutPlaneOps, kCutPlaneKinds, 2, list, [&](CutPlane* rec, int32_t ind) {
    // The limits in s come from the prime element or the override, but unmasked ones are not
    // written, so each cut plane's range is checked against its own remaining limit.
    ApplyCutPlaneSettings(rec, s, mask, ovr != nullptr);
    changed(rec, ind);
  });
  EndLongOper();
  return ok;
}
