/*
 * Finds elements by layer, story range, area and optional criteria, and turns the hits into a
 * changed selection. The commands turn the selection list into one flag table per element type,
 * let the select loops set, toggle or clear flags there, and turn the flags back into the list at
 * the end. A loop puts its tests in a fixed frame, with the criteria compared last through a small
 * value record that each type fills in its own way. In the 3D window the flags first hold
 * candidates, which the loops narrow down before they are merged with the saved selection. The
 * criteria record, the change markers and the search scope are shared state, so a command clears
 * the markers before its loops run and uses them only afterwards.
 */
#include "edit/select_criteria.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "database/opening_chain.h"
#include "database/table_reads.h"
#include "tools/area_tests.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/model_sel_hooks.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/string_pools.h"
#include "dimensions/dim_services.h"
#include "edit/edit_command_services.h"
#include "geom/elem_edges.h"
#include "geom/elem_extents.h"
#include "geom/elem_ref_points.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/intl.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/story_tests.h"
#include "plandraw/selection_marks.h"
#include "database/shell_services.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "database/window_services.h"
#include "database/edit_rights.h"
#include "database/elem_ind_checks.h"
#include "base/core_hooks.h"
#include "shell/editor_hooks.h"

namespace {

constexpr int16_t k3DWinKind = 27;
constexpr double kElevEps = 0.0001;
constexpr double kVeneerMin = 0.0001;
constexpr int16_t kDefaultNameList = 1;
constexpr int16_t kMarqueePromptList = 521;
constexpr int16_t kMarqueePromptItem = 22;
// Size of the text buffers for names, terminator included, so a compared name keeps at most 255
// characters. LibPartName does not receive the size, so its callers must pass a buffer at least
// this large.
constexpr int32_t kTextBuf = 256;

// Which change markers a loop raises.
enum : uint8_t { kMarkConstr = 1, kMarkHatch = 2, kMarkRoom = 4 };

// Owned here and null until InitFindCriteria succeeds. A null record means that no criteria
// restrict anything, so the comparison functions then let every element pass.
FindCriteriaRec* gCrit = nullptr;
// The loops only raise these markers and never lower them. They therefore describe everything
// since the last ClearMarkers, which has to run before the first loop of a command.
SelChangeMarkers gMarkers{};

// What the find step of a tool works on; set by FindAndSelect, read by SelectAllTypes.
struct FindScope {
  int16_t mode;           // area mode, 0 no area test
  const AreaShape* area;
  // Layer flag bits that rule an element out, as LayerPasses reads them.
  int16_t mask;
  int16_t first, last;    // story range
  bool onStory;           // slabs, roofs and library elements that show on the story qualify
  bool inSection;         // the target is a section window
};
// These are the resting values: no area, one story, no section. FindAndSelect puts them back after
// its search because area may point into the current marquee record.
FindScope gScope{0, nullptr, 1, 0, 0, true, false};

bool In3DWindow() { return FrontWinKind() == k3DWinKind; }


// Views a table entry as its full record. Neither the index nor the match between type and T is
// checked, so callers pass an index from 1 to CountOf(type), or one that IsInElemTable accepted.
template <typename T>
const T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<const T*>(GetElemRec(type, ind));
}

void Raise(uint8_t bits) {
  if (bits & kMarkConstr) gMarkers.constrChanged = 1;
  if (bits & kMarkHatch) gMarkers.hatchChanged = 1;
  if (bits & kMarkRoom) gMarkers.roomChanged = 1;
}

// Applies the operation to flag i; true when it changed the flag (toggling always does).
bool ApplyOp(tb::Handle flags, int32_t i, int16_t op) {
  bool was = IsFlagSet(flags, i);
  switch (op) {
    // Operations 0 and 1 do the same to a single flag. They differ in what the caller loads
    // beforehand: SelectInMarquee starts from empty flags for 0 and from the current selection for
    // 1.
    case 0:
    case 1:
      SetFlag(flags, i, true);
      return !was;
    case 2:
      SetFlag(flags, i, !was);
      return true;
    case 3:
      SetFlag(flags, i, false);
      return was;
    // An unknown operation leaves the flag alone and reports no change, so no marker is raised.
    default:
      return false;
  }
}

// The layer mask test: hidden layers fail mask 1, hidden or locked ones mask 3; with mask 3 the
// edit right of the element (tested under rightType) must be granted too.
bool LayerPasses(int16_t layer, int16_t mask, const ElemHead& h, ElemTypeCode rightType) {
  // A single shared bit rejects the element. Layer flags 2 pass mask 1 (2 & 1 = 0) but fail mask 3
  // (2 & 3 = 2).
  if ((GetLayerFlags(layer) & mask) != 0) return false;
  // A result of 0 from the check means the right is granted. It is asked for only when the mask
  // contains bit 2, so a plain search also finds elements that may not be edited.
  if ((mask & 2) != 0 && CheckEditRight(layer, h.ownerId, h.lock, rightType, 1, 0, 0) != 0) return false;
  return true;
}

bool InRange(int16_t story, int16_t first, int16_t last) { return story >= first && story <= last; }

// The common frame of a select loop over one table: the 3D candidate refinement, the live test,
// then the loop's own tests, then the operation. exactOne: the type is live only with state 1.
template <typename Test>
void RunLoop(ElemTypeCode type, bool exactOne, int16_t op, uint8_t markers, Test test) {
  // A type without a flag table is skipped, since there is nowhere to record a hit.
  tb::Handle flags = GetSelFlagsOfType(type, nullptr);
  if (flags == nullptr) return;
  bool in3D = In3DWindow();
  int32_t n = CountOf(type);
  // Element indexes and their flags start at 1, so index n is included and 0 is never used.
  for (int32_t i = 1; i <= n; ++i) {
    if (in3D) {
      // In the 3D window the flags hold candidates on entry, not the selection. Elements that are
      // no candidates are passed over without looking at their records.
      if (!IsFlagSet(flags, i)) continue;
      // The candidate mark is removed before the tests, so a dead or rejected element ends up
      // unflagged. Only the operation below can set the flag again, which is why the 3D callers
      // pass operation 1: operation 3 would leave every flag clear.
      SetFlag(flags, i, false);
    }
    const ElemHead* h = GetElemRec(type, i);
    if (exactOne ? h->state != 1 : h->state <= 0) continue;
    if (!test(i, *h)) continue;
    // Markers follow real changes of a flag. Setting a flag that is already set raises nothing,
    // except in 3D, where the flag was cleared just above and each hit therefore counts as a
    // change.
    if (ApplyOp(flags, i, op)) Raise(markers);
  }
}

// The area test of one element: the projected element in the 3D window, else the plan test.
template <typename PlanTest>
bool HitsArea(int16_t mode, ElemTypeCode type, int32_t i, const AreaShape* area, PlanTest planTest) {
  // Without an area mode the element passes before the area is looked at, so a null area is fine
  // here. With a mode set, a null area rejects everything.
  if (mode == 0) return true;
  if (area == nullptr) return false;
  // In the 3D window the plan test is never called, so plan geometry and its display settings have
  // no influence there.
  if (In3DWindow()) return GetModelSelHooks().projElemHitsArea(type, i, area, mode);
  return planTest();
}

// Tests a single point as an outline of one vertex.
bool OnePointHits(int16_t mode, const Coord& pt, const AreaShape* area) {
  return ElemHitsSelRect(mode, 1, &pt, area);
}

// The points 1 .. count of a POLY block (no more than it holds).
std::vector<Coord> PolyPoints(int32_t block, int32_t count) {
  std::vector<Coord> pts;
  int32_t held = GetPolyPointCount(block);
  int32_t n = std::min(count, held);
  for (int32_t k = 1; k <= n; ++k) {
    Coord c;
    // An unreadable point is left out, so the result can be shorter than n. Callers therefore pass
    // on the size of the vector and not the stored count. A zero or negative count gives an empty
    // vector.
    if (GetPolyCoord(block, k, &c)) pts.push_back(c);
  }
  return pts;
}

bool PolyHits(int16_t mode, int32_t block, int32_t count, const AreaShape* area) {
  std::vector<Coord> pts = PolyPoints(block, count);
  return ElemHitsSelRect(mode, static_cast<int32_t>(pts.size()), pts.data(), area);
}

// ---- Criteria ----

// The values of one element that the criteria compare, by what the type has.
struct CritVals {
  // The arrays are filled without a bounds check, so each size must cover the type that adds the
  // most values. DimElemMeetsCrit uses all four pens: the dimension's state byte, its own pen and
  // one pen from each of two notes. It also fills both fonts.
  int16_t pens[4];
  int npens = 0;
  bool hasLineType = false;
  int16_t lineType = 0;
  int16_t fills[2];
  int nfills = 0;
  int16_t mats[3];
  int nmats = 0;
  // The has... switches separate a missing property from one whose value is 0. An active criterion
  // on a missing property rejects the element.
  bool hasLayer = false;
  int16_t layer = 0;
  bool hasElev = false;
  double elev = 0.0;
  int16_t fonts[2];
  int nfonts = 0;
  bool hasName = false;
  char name[kTextBuf] = {};
  bool hasId = false;
  // Sixteen characters and a terminator.
  char id[17] = {};

  // A pen byte is compared after sign extension, like the criterion's own byte.
  void PenByte(int8_t b) { pens[npens++] = b; }
  // Gives both overloads the same result for the same bits: the byte 200 is stored as -56 whether
  // the record declares it signed or unsigned.
  void PenByte(uint8_t b) { pens[npens++] = static_cast<int8_t>(b); }
  void PenWord(int16_t w) { pens[npens++] = w; }
  void Fill(int16_t f) { fills[nfills++] = f; }
  void Mat(int16_t m) { mats[nmats++] = m; }
  void Layer(int16_t l) {
    hasLayer = true;
    layer = l;
  }
  void Elev(double z) {
    hasElev = true;
    elev = z;
  }
  void Font(int16_t f) { fonts[nfonts++] = f; }
  // Copies exactly 16 bytes, so the source must be a field of at least that length. The terminator
  // is added here because such a field can be filled to its last byte.
  void Id(const char* text) {
    hasId = true;
    std::memcpy(id, text, 16);
    id[16] = 0;
  }
};

// With n = 0 the result is false. This is how a type without pens, fills, materials or fonts fails
// a criterion on them.
bool AnyEqual(const int16_t* vals, int n, int16_t want) {
  for (int k = 0; k < n; ++k) {
    if (vals[k] == want) return true;
  }
  return false;
}

// Every active criterion must hold, but for a criterion with several candidate values one match is
// enough. A wall with materials 3, 7 and 9 passes a search for material 7, yet drops out if the
// layer criterion is also on and names another layer.
bool CritPasses(const CritVals& v) {
  const FindCriteriaRec* c = gCrit;
  if (c == nullptr) return true;
  if (c->penOn != 0 && !AnyEqual(v.pens, v.npens, c->pen)) return false;
  if (c->lineTypeOn != 0 && !(v.hasLineType && v.lineType == c->lineType)) return false;
  if (c->fillOn != 0 && !AnyEqual(v.fills, v.nfills, c->fill)) return false;
  if (c->materialOn != 0 && !AnyEqual(v.mats, v.nmats, c->material)) return false;
  if (c->layerOn != 0 && !(v.hasLayer && v.layer == c->layer)) return false;
  if (c->elevOn != 0 && !(v.hasElev && MatchCritElev(v.elev))) return false;
  if (c->fontOn != 0 && !AnyEqual(v.fonts, v.nfonts, c->font)) return false;
  // Names are compared without regard to case and ids with regard to it. The first argument of
  // MatchCritText makes that difference.
  if (c->nameMode != 0 && !(v.hasName && MatchCritText(false, c->nameMode, c->namePattern, v.name))) return false;
  if (c->idMode != 0 && !(v.hasId && MatchCritText(true, c->idMode, c->idPattern, v.id))) return false;
  return true;
}

// The name of a library part element: its part's title, or the default text for an element without
// a part.
void LibPartName(int32_t libInd, char* out) {
  // The default text replaces both a failed lookup and an empty title. A name search can therefore
  // find elements without a part through that text, and CollectCritNames lists the same text.
  if (!GetEditorHooks().libPartTitle(libInd, out) || out[0] == '\0') GetIndStr(out, kDefaultNameList, 1);
}

// Adds the pen and font of a note to those of its dimension, so the dimension is found by its own
// pen or by its note's. An index outside the note table adds nothing, and a font criterion then
// fails if no other note supplies one.
void NoteVals(int32_t note, CritVals* v) {
  if (!IsInElemTable(kNoteType, note)) return;
  const Note* n = Rec<Note>(kNoteType, note);
  v->PenByte(n->head.state);
  v->Font(n->font);
}

// Runs one type's fill function on a fresh value record and compares the result. Callers name T
// explicitly because it cannot be deduced from a lambda; the lambdas must stay without captures to
// convert to the plain function pointer.
template <typename T>
bool SelfCrit(const T* rec, void (*fill)(const T*, CritVals*)) {
  CritVals v;
  fill(rec, &v);
  return CritPasses(v);
}

}  // namespace

// Starts a new criteria record and discards an earlier one first, so pointers obtained from
// FindCriteria before this call are no longer valid. The record is allocated cleared, which leaves
// every criterion off. On failure false is returned and no record exists, so searches run
// unrestricted.
bool InitFindCriteria() {
  DisposeFindCriteria();
  tb::Ptr p = nullptr;
  if (NewPtrClearErr(&p, static_cast<int32_t>(sizeof(FindCriteriaRec))) != 0 || p == nullptr) return false;
  gCrit = reinterpret_cast<FindCriteriaRec*>(p);
  return true;
}

// Also runs when no record exists, since InitFindCriteria calls it each time. Resetting gCrit
// makes later comparisons treat the criteria as absent instead of reading released memory.
void DisposeFindCriteria() {
  tb::Ptr p = reinterpret_cast<tb::Ptr>(gCrit);
  KillPointer(&p);
  gCrit = nullptr;
}

// Null while no record exists. The record stays owned here, so callers fill it in but do not
// release it.
FindCriteriaRec* FindCriteria() { return gCrit; }
// Gives access to the live markers, not a copy; the next command clears them.
SelChangeMarkers& SelMarkers() { return gMarkers; }

// Compares a text with a pattern by mode: 1 contains, 2 starts with, 3 ends with, 4 equals.
// Pattern "DOOR" against "Front door" without case matches in modes 1 and 3 and fails in 2 and 4.
// An empty pattern matches any text in modes 1 to 3, but only an empty text in mode 4.
bool MatchCritText(bool caseSensitive, int16_t mode, const char* pattern, const char* text) {
  if (pattern == nullptr || text == nullptr) return false;
  char buf[kTextBuf];
  std::strncpy(buf, text, kTextBuf - 1);
  // strncpy writes no terminator when the text has 255 characters or more, so the last byte is set
  // by hand and longer texts are compared by their first 255 characters.
  buf[kTextBuf - 1] = 0;
  // Only the text is converted. For a comparison without case the pattern must already be in upper
  // case, which FindAndSelect sees to before it searches.
  if (!caseSensitive) tb::upperstring(buf, 0);
  size_t tl = std::strlen(buf), pl = std::strlen(pattern);
  switch (mode) {
    case 1: return std::strstr(buf, pattern) != nullptr;
    case 2: return tl >= pl && std::strncmp(buf, pattern, pl) == 0;
    // The length test comes first because buf + (tl - pl) would otherwise point before the buffer.
    // For "FRONT DOOR" and "DOOR" the comparison starts at 10 - 4 = 6.
    case 3: return tl >= pl && std::strcmp(buf + (tl - pl), pattern) == 0;
    case 4: return std::strcmp(buf, pattern) == 0;
    default: return false;
  }
}

// Compares an elevation with the criterion: 1 equal, 2 above, 3 below. For a criterion of 3.0,
// equal accepts about 2.9999 to 3.0001, above starts at 3.0001 and below ends at 2.9999, so small
// rounding differences still count as equal. A missing record, a switched off criterion or another
// comparison code accepts every elevation.
bool MatchCritElev(double z) {
  if (gCrit == nullptr || gCrit->elevOn == 0) return true;
  double e = gCrit->elev;
  switch (gCrit->elevCmp) {
    case 1: return e - kElevEps <= z && z <= e + kElevEps;
    case 2: return z >= e + kElevEps;
    case 3: return z <= e - kElevEps;
    default: return true;
  }
}

// Any of the wall's three materials can satisfy a material criterion, and either the contour pen
// or the fill pen a pen criterion. The elevation compared is the bottom of the wall.
bool WallMeetsCrit(const Wall* wall) {
  return SelfCrit<Wall>(wall, [](const Wall* w, CritVals* v) {
    v->PenByte(w->contourPen());
    v->PenWord(w->fillPen);
    v->Fill(w->fillInd);
    v->Mat(w->material1);
    v->Mat(w->material2);
    v->Mat(w->material3);
    v->Layer(w->head.layer);
    v->Elev(GetWallBotElev(w));
    v->Id(w->idText);
  });
}

bool Wall2MeetsCrit(const Wall2* wall2) {
  return SelfCrit<Wall2>(wall2, [](const Wall2* w, CritVals* v) {
    v->PenByte(w->contourPen());
    v->PenWord(w->fillPen);
    v->Fill(w->fillInd);
    v->Mat(w->material1);
    v->Mat(w->material2);
    v->Mat(w->material3);
    v->Layer(w->head.layer);
    v->Elev(GetWall2BotElev(w));
    v->Id(w->idText);
  });
}

bool ColuMeetsCrit(const Colu* colu) {
  return SelfCrit<Colu>(colu, [](const Colu* c, CritVals* v) {
    // A veneer no thicker than the threshold counts as absent. With a real veneer both the core
    // and the veneer pen can match, but only the veneer's fill does; without one, the core
    // supplies pen and fill.
    bool veneer = c->veneerThick > kVeneerMin;
    // The state byte has two uses: RunLoop reads a positive value as a live element, and here the
    // same byte is compared as a pen. Types whose loops insist on state 1 take their pen from the
    // polygon record instead, if they have one.
    v->PenByte(c->head.state);
    v->PenWord(c->coreFillPen);
    if (veneer) v->PenWord(c->veneerFillPen);
    v->Fill(veneer ? c->veneerFill : c->coreFill);
    v->Mat(c->material);
    v->Layer(c->head.layer);
    v->Elev(GetColuBotElev(c));
    v->Id(c->idText);
  });
}

// An opening takes its layer and base elevation from its wall. Without a wall these values are
// missing, so an active layer or elevation criterion rejects it.
bool OpeningMeetsCrit(const Wind* opening, const Wall* wall) {
  CritVals v;
  v.PenByte(opening->head.state);
  v.Mat(opening->material);
  if (wall != nullptr) {
    v.Layer(wall->head.layer);
    // The sill is measured from the bottom of the wall: a wall starting at 3.0 with a sill of 0.9
    // gives 3.9.
    v.Elev(GetWallBotElev(wall) + opening->sillHeight);
  }
  v.hasName = true;
  LibPartName(opening->libInd, v.name);
  v.Id(opening->idText);
  return CritPasses(v);
}

bool LibElemMeetsCrit(const Symb* symb) {
  CritVals v;
  v.PenByte(symb->head.state);
  v.Mat(symb->material);
  v.Layer(symb->head.layer);
  // The stored elevation is relative to the element's story, so the story level is added before
  // comparing. Slabs and both roof types are treated the same way.
  v.Elev(GetViewStoryLevel(symb->head.story) + symb->elev);
  v.hasName = true;
  LibPartName(symb->libInd, v.name);
  v.Id(symb->idText);
  return CritPasses(v);
}

bool CeilMeetsCrit(const Ceil* ceil) {
  return SelfCrit<Ceil>(ceil, [](const Ceil* c, CritVals* v) {
    v->PenByte(c->poly.pen);
    v->Fill(c->poly.fillOrComp);
    v->Mat(c->material1);
    v->Mat(c->material2);
    v->Mat(c->material3);
    v->Layer(c->head.layer);
    v->Elev(GetViewStoryLevel(c->head.story) + c->elev);
    v->Id(c->idText);
  });
}

// Supplies no fill, so a search with the fill criterion on never finds this roof type.
bool OldRoofMeetsCrit(const OldRoof* roof) {
  return SelfCrit<OldRoof>(roof, [](const OldRoof* r, CritVals* v) {
    v->PenByte(r->head.state);
    v->Mat(r->material);
    v->Mat(r->material2);
    v->Layer(r->head.layer);
    v->Elev(GetViewStoryLevel(r->head.story) + r->pivotElev);
    v->Id(r->idText);
  });
}

bool NewRoofMeetsCrit(const NewRoof* roof) {
  return SelfCrit<NewRoof>(roof, [](const NewRoof* r, CritVals* v) {
    v->PenByte(r->poly.pen);
    v->Fill(r->poly.fillOrComp);
    v->Mat(r->material1);
    v->Mat(r->material2);
    v->Mat(r->material3);
    v->Layer(r->head.layer);
    v->Elev(GetViewStoryLevel(r->head.story) + r->pivotHeight);
    v->Id(r->idText);
  });
}

// A hatch can be found by either of its two pens. It has no elevation here, so an active elevation
// criterion rejects it.
bool HatchMeetsCrit(const Hatch* hatch) {
  return SelfCrit<Hatch>(hatch, [](const Hatch* h, CritVals* v) {
    v->PenByte(h->poly.pen);
    v->PenByte(h->poly.pen2);
    v->Fill(h->poly.fill);
    v->Layer(h->head.layer);
    v->Id(h->idText);
  });
}

// Takes an index and not a record because the name lookup needs the index. An index outside the
// table fails even when no criterion is on.
bool RoomMeetsCrit(int32_t room) {
  if (!IsInElemTable(kRoomType, room)) return false;
  const Room* r = Rec<Room>(kRoomType, room);
  CritVals v;
  v.PenByte(r->head.state);
  v.Layer(r->head.layer);
  v.hasName = true;
  // The buffer starts out zeroed, so a room for which nothing is written is compared with an empty
  // name.
  GetRoomName(room, v.name);
  v.Id(r->idText);
  return CritPasses(v);
}

bool LevDimMeetsCrit(const LevDim* levDim) {
  CritVals v;
  v.PenByte(levDim->head.state);
  v.Layer(levDim->head.layer);
  // A second note counts only when it exists.
  NoteVals(levDim->note1, &v);
  if (levDim->note2 > 0) NoteVals(levDim->note2, &v);
  return CritPasses(v);
}

bool RadDimMeetsCrit(const RadDim* radDim) {
  CritVals v;
  v.PenByte(radDim->head.state);
  v.PenWord(radDim->pen);
  v.Layer(radDim->head.layer);
  NoteVals(radDim->note, &v);
  return CritPasses(v);
}

bool AngDimMeetsCrit(const AngDim* angDim) {
  CritVals v;
  v.PenByte(angDim->head.state);
  // Only the low byte of the stored pen is the pen compared here: 259 (0x103) counts as 3.
  // ElDimMeetsCrit and CutPlaneMeetsCrit mask it in the same way.
  v.PenByte(static_cast<uint8_t>(angDim->pen & 0xFF));
  v.Layer(angDim->head.layer);
  NoteVals(angDim->noteInd, &v);
  return CritPasses(v);
}

bool ElDimMeetsCrit(const ElDim* elDim) {
  CritVals v;
  v.PenByte(elDim->head.state);
  v.PenByte(static_cast<uint8_t>(elDim->pen & 0xFF));
  v.Layer(elDim->head.layer);
  NoteVals(elDim->note, &v);
  return CritPasses(v);
}

// Judges one point of a dimension chain with the pens and layer of the whole dimension. A point
// without a first note fails at once, even if the dimension itself would match.
bool DimElemMeetsCrit(const Dim* dim, const DimElem* dimElem) {
  if (dimElem->note1 <= 0) return false;
  CritVals v;
  v.PenByte(dim->head.state);
  v.PenWord(dim->pen);
  v.Layer(dim->head.layer);
  NoteVals(dimElem->note1, &v);
  if (dimElem->note2 > 0) NoteVals(dimElem->note2, &v);
  return CritPasses(v);
}

bool LabelMeetsCrit(const Label* label) {
  return SelfCrit<Label>(label, [](const Label* l, CritVals* v) {
    v->PenByte(l->head.state);
    v->PenWord(l->pen2);
    v->Layer(l->head.layer);
    v->Font(l->font);
  });
}

bool WordMeetsCrit(const Word* word) {
  return SelfCrit<Word>(word, [](const Word* w, CritVals* v) {
    v->PenByte(w->head.state);
    v->Layer(w->head.layer);
    v->Font(w->font);
  });
}

bool NoteMeetsCrit(const Note* note) {
  return SelfCrit<Note>(note, [](const Note* n, CritVals* v) {
    v->PenByte(n->head.state);
    v->Layer(n->head.layer);
    v->Font(n->font);
  });
}

bool LineMeetsCrit(const Line* line) {
  return SelfCrit<Line>(line, [](const Line* l, CritVals* v) {
    v->PenByte(l->head.state);
    v->hasLineType = true;
    v->lineType = l->lineType;
    v->Layer(l->head.layer);
  });
}

bool ArcMeetsCrit(const Arc* arc) {
  return SelfCrit<Arc>(arc, [](const Arc* a, CritVals* v) {
    v->PenByte(a->head.state);
    v->hasLineType = true;
    v->lineType = a->lineType;
    v->Layer(a->head.layer);
  });
}

// A circle is compared as an arc, which relies on a Circ pointer converting to an Arc pointer. A
// value added to the arc's comparison therefore applies to circles too.
bool CircMeetsCrit(const Circ* circ) { return ArcMeetsCrit(circ); }

bool SplineMeetsCrit(const Spline* spline) {
  return SelfCrit<Spline>(spline, [](const Spline* s, CritVals* v) {
    v->PenByte(s->head.state);
    v->hasLineType = true;
    v->lineType = s->lineType;
    v->Layer(s->head.layer);
  });
}

bool HotMeetsCrit(const Hot* hot) {
  return SelfCrit<Hot>(hot, [](const Hot* h, CritVals* v) {
    v->PenByte(h->head.state);
    v->Layer(h->head.layer);
  });
}

// Has only a layer to compare, so any other active criterion rejects the picture.
bool PictObjMeetsCrit(const PictObj* pictObj) {
  return SelfCrit<PictObj>(pictObj, [](const PictObj* p, CritVals* v) { v->Layer(p->head.layer); });
}

bool CutPlaneMeetsCrit(const CutPlane* cutPlane) {
  return SelfCrit<CutPlane>(cutPlane, [](const CutPlane* c, CritVals* v) {
    v->PenByte(c->head.state);
    v->PenByte(static_cast<uint8_t>(c->pen & 0xFF));
    v->hasLineType = true;
    v->lineType = c->lineType;
    v->Layer(c->head.layer);
    // The elevation is used as stored; no story level is added, unlike for slabs and roofs.
    v->Elev(c->elev);
    v->Font(c->font);
  });
}

// Cameras supply no layer here, so an active layer criterion rejects them, although their select
// loop does test the layer. Only kind 10 has a name to compare.
bool CameraMeetsCrit(const Camera* camera) {
  CritVals v;
  v.PenByte(camera->head.state);
  v.Elev(camera->pos.z);
  if (camera->kind == 10) {
    v.hasName = true;
    // The whole field is copied and closed by hand because it may have no terminator of its own.
    // The field must stay shorter than kTextBuf for the closing byte to fit.
    std::memcpy(v.name, camera->name, sizeof camera->name);
    v.name[sizeof camera->name] = 0;
  }
  return CritPasses(v);
}

// True when a note belongs to an opening's dimension and that part of the dimension is switched
// off. Notes of other owner kinds give false.
bool IsHiddenWinDimNote(const Note* note) {
  if (note->ownerKind != 4) return false;
  int32_t owner = note->owner;
  // A note whose owner is not in the table counts as hidden and so cannot be selected.
  if (!IsInElemTable(kWinDimType, owner)) return true;
  const WinDim* d = Rec<WinDim>(kWinDimType, owner);
  switch (note->ownerSubKind) {
    case 1: return d->display[0] == 0;
    // Sub kinds 2 and 3 share one display switch, so the notes of both appear and disappear
    // together.
    case 2:
    case 3: return d->display[1] == 0;
    case 4: return d->display[2] == 0;
    default:
      // An unexpected sub kind beeps and hides the note. SelNotesByCrit asks once for each live
      // opening note it reaches, so several such notes beep several times.
      Beep(1);
      return true;
  }
}

// ---- The select loops ----

void SelWallsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                    bool withCriteria, int16_t op) {
  // The tests run from cheap to costly and stop at the first failure: layer and story, then the
  // area, then the criteria. The other loops keep the same order.
  RunLoop(kWallType, false, op, kMarkConstr | kMarkHatch, [&](int32_t i, const ElemHead& h) {
    const Wall* w = Rec<Wall>(kWallType, i);
    return LayerPasses(h.layer, mask, h, kWallType) && InRange(h.story, first, last) &&
           HitsArea(mode, kWallType, i, area, [&] { return WallHitsArea(w, area, mode); }) &&
           (!withCriteria || WallMeetsCrit(w));
  });
}

void SelWall2sByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                     bool withCriteria, int16_t op) {
  RunLoop(kWall2Type, false, op, kMarkConstr | kMarkHatch, [&](int32_t i, const ElemHead& h) {
    const Wall2* w = Rec<Wall2>(kWall2Type, i);
    return LayerPasses(h.layer, mask, h, kWall2Type) && InRange(h.story, first, last) &&
           HitsArea(mode, kWall2Type, i, area,
                    [&] {
                      // Outline kinds above 1 are tested by their stored base polygon; the others
                      // go through the wall's own geometry test.
                      if (w->outlineKind <= 1) return Wall2HitsArea(w, area, mode);
                      return PolyHits(mode, w->baseOutline.poly, w->baseOutline.pointCount, area);
                    }) &&
           (!withCriteria || Wall2MeetsCrit(w));
  });
}

void SelColusByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                    bool withCriteria, int16_t op) {
  RunLoop(kColuType, false, op, kMarkConstr | kMarkHatch, [&](int32_t i, const ElemHead& h) {
    const Colu* c = Rec<Colu>(kColuType, i);
    return LayerPasses(h.layer, mask, h, kColuType) && InRange(h.story, first, last) &&
           HitsArea(mode, kColuType, i, area, [&] { return ColuHitsArea(c, area, mode); }) &&
           (!withCriteria || ColuMeetsCrit(c));
  });
}

// One loop serves three tables, chosen by kind: 3 symbols, 4 lights, 5 virtual symbols. Any other
// kind selects nothing.
void SelLibElemsByCrit(int16_t kind, int16_t mode, const AreaShape* area, int16_t mask, int16_t first,
                       int16_t last, bool withCriteria, int16_t op, bool onStory, int16_t vsSubtype,
                       int16_t partKind) {
  ElemTypeCode type = kind == 3 ? kSymbType : kind == 4 ? kLightType : kind == 5 ? kVirtSyType : 0;
  if (type == 0) return;
  // Virtual symbol subtypes 3 .. 11 stand for these element types.
  static constexpr ElemTypeCode kSubtypeTypes[9] = {kWallType, kColuType, kWindType, kDoorType, kSymbType,
                                                    kLightType, kCeilType, kOldRoofType, kNewRoofType};
  // The subtype numbers equal the tool numbers that FindStep passes. Subtype 9 gives index 9 - 3 =
  // 6, the slab type. Subtype 0, or one outside 3 to 11, means no restriction.
  ElemTypeCode wantVs = kind == 5 && vsSubtype >= 3 && vsSubtype <= 11 ? kSubtypeTypes[vsSubtype - 3] : 0;
  RunLoop(type, false, op, kMarkConstr | kMarkHatch, [&](int32_t i, const ElemHead& h) {
    const Symb* s = Rec<Symb>(type, i);
    if (wantVs != 0 && s->vsTypeCode != wantVs) return false;
    // The edit right is checked under the symbol type for all three kinds, so lights and virtual
    // symbols follow the symbol right.
    if (!LayerPasses(h.layer, mask, h, kSymbType)) return false;
    // An element from another story still qualifies when onStory is set and it shows on the first
    // story of the range. With range 2 to 2, an element of story 1 that shows on story 2 is
    // accepted. Slabs and roofs use the same rule.
    if (!InRange(h.story, first, last) && !(onStory && IsLibElemOnStory(i, kind, first))) return false;
    if (partKind != 0) {
      // Starts at 0 so that a lookup that writes nothing cannot match the wanted kind, which is
      // not zero here.
      int16_t k = 0;
      GetCoreHooks().getLibPartKind(s->libInd, 0, &k, nullptr);
      if (k != partKind) return false;
    }
    return HitsArea(mode, type, i, area, [&] { return LibElemHitsArea(mode, area, i, kind); }) &&
           (!withCriteria || LibElemMeetsCrit(s));
  });
}

// Reaches openings through the walls instead of running over their own table, because story and
// layer come from the wall. Openings of a dead wall or of one outside the story range are never
// visited. Kind 2 means windows, any other value doors.
void SelOpeningsByCrit(int16_t kind, int16_t mode, const AreaShape* area, int16_t mask, int16_t first,
                       int16_t last, bool withCriteria, int16_t op, int16_t partKind) {
  ElemTypeCode type = kind == 2 ? kWindType : kDoorType;
  tb::Handle flags = GetSelFlagsOfType(type, nullptr);
  if (flags == nullptr) return;
  bool in3D = In3DWindow();
  int32_t walls = CountOf(kWallType);
  for (int32_t w = 1; w <= walls; ++w) {
    const Wall* wall = Rec<Wall>(kWallType, w);
    if (wall->head.state <= 0 || !InRange(wall->head.story, first, last)) continue;
    ForEachChainOpening(type, kind == 2 ? wall->firstWind : wall->firstDoor, [&](int32_t i, const Wind& rec) {
      // Treats the flags as 3D candidates in the same way as RunLoop, which this function cannot
      // use because it walks chains.
      if (in3D) {
        if (!IsFlagSet(flags, i)) return;
        SetFlag(flags, i, false);
      }
      if (rec.head.state <= 0) return;
      // The layer is the wall's, while owner and lock come from the opening itself.
      if (!LayerPasses(wall->head.layer, mask, rec.head, type)) return;
      if (partKind != 0) {
        int16_t k = 0;
        GetCoreHooks().getLibPartKind(rec.libInd, 0, &k, nullptr);
        if (k != partKind) return;
      }
      bool hit = HitsArea(mode, type, i, area, [&] {
        Coord corners[4];
        int16_t count = 0;
        CalcOpeningCorners(i, wall, corners, &count, nullptr, kind);
        return ElemHitsSelRect(mode, 4, corners, area);
      });
      // The wall goes along because layer and elevation are compared through it.
      if (!hit || (withCriteria && !OpeningMeetsCrit(&rec, wall))) return;
      if (ApplyOp(flags, i, op)) Raise(kMarkConstr | kMarkHatch);
    });
  }
}

void SelCeilsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                    bool withCriteria, int16_t op, bool onStory) {
  // The second argument asks for state 1 exactly. Slabs, new roofs, hatches and picture objects
  // use it; the other loops accept any positive state.
  RunLoop(kCeilType, true, op, kMarkConstr | kMarkHatch, [&](int32_t i, const ElemHead& h) {
    const Ceil* c = Rec<Ceil>(kCeilType, i);
    if (!LayerPasses(h.layer, mask, h, kCeilType)) return false;
    if (!InRange(h.story, first, last) && !(onStory && IsCeilOnStory(i, first))) return false;
    return HitsArea(mode, kCeilType, i, area,
                    [&] {
                      std::vector<Coord> pts = PolyPoints(c->poly.poly, c->poly.pointCount);
                      // Needs the polygon record besides the points, unlike the plain outline test
                      // in PolyHits.
                      return PolyElemHitsArea(mode, static_cast<int32_t>(pts.size()), pts.data(), &c->poly, area);
                    }) &&
           (!withCriteria || CeilMeetsCrit(c));
  });
}

void SelOldRoofsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                       bool withCriteria, int16_t op, bool onStory) {
  RunLoop(kOldRoofType, false, op, kMarkConstr | kMarkHatch, [&](int32_t i, const ElemHead& h) {
    const OldRoof* r = Rec<OldRoof>(kOldRoofType, i);
    if (!LayerPasses(h.layer, mask, h, kOldRoofType)) return false;
    if (!InRange(h.story, first, last) && !(onStory && IsOldRoofOnStory(i, first))) return false;
    return HitsArea(mode, kOldRoofType, i, area,
                    [&] {
                      std::vector<Coord> pts;
                      // This roof type delivers its outline point by point through its own
                      // functions, not from a POLY block. Points that cannot be read are left out.
                      int32_t n = GetOldRoofPointCount(r);
                      for (int32_t k = 1; k <= n; ++k) {
                        Coord c;
                        if (GetOldRoofPoint(r, k, &c)) pts.push_back(c);
                      }
                      return ElemHitsSelRect(mode, static_cast<int32_t>(pts.size()), pts.data(), area);
                    }) &&
           (!withCriteria || OldRoofMeetsCrit(r));
  });
}

void SelNewRoofsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                       bool withCriteria, int16_t op, bool onStory) {
  RunLoop(kNewRoofType, true, op, kMarkConstr | kMarkHatch, [&](int32_t i, const ElemHead& h) {
    const NewRoof* r = Rec<NewRoof>(kNewRoofType, i);
    if (!LayerPasses(h.layer, mask, h, kNewRoofType)) return false;
    if (!InRange(h.story, first, last) && !(onStory && IsNewRoofOnStory(i, first))) return false;
    return HitsArea(mode, kNewRoofType, i, area,
                    [&] {
                      std::vector<Coord> pts = PolyPoints(r->poly.poly, r->poly.pointCount);
                      return PolyElemHitsArea(mode, static_cast<int32_t>(pts.size()), pts.data(), &r->poly, area);
                    }) &&
           (!withCriteria || NewRoofMeetsCrit(r));
  });
}

void SelHatchesByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op) {
  // Raises only the hatch marker, so MarkFoundViews leaves the plan state that depends on
  // construction changes alone.
  RunLoop(kHatchType, true, op, kMarkHatch, [&](int32_t i, const ElemHead& h) {
    const Hatch* ha = Rec<Hatch>(kHatchType, i);
    return LayerPasses(h.layer, mask, h, kHatchType) && InRange(h.story, first, last) &&
           HitsArea(mode, kHatchType, i, area, [&] { return PolyHits(mode, ha->poly.poly, ha->poly.pointCount, area); }) &&
           (!withCriteria || HatchMeetsCrit(ha));
  });
}

void SelRoomsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                    bool withCriteria, int16_t op) {
  RunLoop(kRoomType, false, op, kMarkRoom, [&](int32_t i, const ElemHead& h) {
    const Room* r = Rec<Room>(kRoomType, i);
    return LayerPasses(h.layer, mask, h, kRoomType) && InRange(h.story, first, last) &&
           HitsArea(mode, kRoomType, i, area,
                    [&] {
                      // A room can be hit in two ways. Its outline counts unless the room display
                      // is 1; if that does not hit, the library element test with kind 6 decides.
                      // With display 1 only the second way is left.
                      if (PlanViewSettings().roomDisplay != 1 && PolyHits(mode, r->poly.poly, r->poly.pointCount, area)) {
                        return true;
                      }
                      return LibElemHitsArea(mode, area, i, 6);
                    }) &&
           (!withCriteria || RoomMeetsCrit(i));
  });
}

void SelDimsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                   bool withCriteria, int16_t op) {
  RunLoop(kDimType, false, op, 0, [&](int32_t i, const ElemHead& h) {
    if (!LayerPasses(h.layer, mask, h, kDimType) || !InRange(h.story, first, last)) return false;
    const Dim* d = Rec<Dim>(kDimType, i);
    bool in3D = In3DWindow();
    // In 3D the dimension is tested once as a whole. After that every point of the chain counts as
    // hit and only the criteria are left to decide.
    if (in3D && mode != 0 && !GetModelSelHooks().projElemHitsArea(kDimType, i, area, mode)) return false;
    // Some point of the chain must both lie in the area and meet the criteria.
    bool met = false;
    // One point has to satisfy both tests: a point inside the area and a different one with the
    // right pen do not add up. A dimension with an empty chain is never selected, even without
    // area and criteria.
    ForEachChainDimElem(d->firstDimElem, [&](int32_t, const DimElem& de) {
      const bool hit = mode == 0 || in3D || (area != nullptr && OnePointHits(mode, de.pt, area));
      met = hit && (!withCriteria || DimElemMeetsCrit(d, &de));
      // Returning false ends the walk at the first success. This matters because met is
      // overwritten at each point, and a later miss would erase the hit.
      return !met;
    });
    return met;
  });
}

void SelLevDimsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op) {
  RunLoop(kLevDimType, false, op, 0, [&](int32_t i, const ElemHead& h) {
    const LevDim* d = Rec<LevDim>(kLevDimType, i);
    return LayerPasses(h.layer, mask, h, kLevDimType) && InRange(h.story, first, last) &&
           HitsArea(mode, kLevDimType, i, area, [&] { return OnePointHits(mode, d->pt, area); }) &&
           (!withCriteria || LevDimMeetsCrit(d));
  });
}

void SelRadDimsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op) {
  RunLoop(kRadDimType, false, op, 0, [&](int32_t i, const ElemHead& h) {
    const RadDim* d = Rec<RadDim>(kRadDimType, i);
    return LayerPasses(h.layer, mask, h, kRadDimType) && InRange(h.story, first, last) &&
           HitsArea(mode, kRadDimType, i, area, [&] { return RadDimHitsArea(d, area, mode); }) &&
           (!withCriteria || RadDimMeetsCrit(d));
  });
}

void SelAngDimsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op) {
  RunLoop(kAngDimType, false, op, 0, [&](int32_t i, const ElemHead& h) {
    const AngDim* d = Rec<AngDim>(kAngDimType, i);
    return LayerPasses(h.layer, mask, h, kAngDimType) && InRange(h.story, first, last) &&
           HitsArea(mode, kAngDimType, i, area, [&] { return AngDimHitsArea(d, area, mode); }) &&
           (!withCriteria || AngDimMeetsCrit(d));
  });
}

void SelElDimsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                     bool withCriteria, int16_t op) {
  RunLoop(kElDimType, false, op, 0, [&](int32_t i, const ElemHead& h) {
    const ElDim* d = Rec<ElDim>(kElDimType, i);
    return LayerPasses(h.layer, mask, h, kElDimType) && InRange(h.story, first, last) &&
           HitsArea(mode, kElDimType, i, area, [&] { return OnePointHits(mode, d->pt, area); }) &&
           (!withCriteria || ElDimMeetsCrit(d));
  });
}

void SelLabelsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                     bool withCriteria, int16_t op) {
  RunLoop(kLabelType, false, op, 0, [&](int32_t i, const ElemHead& h) {
    const Label* l = Rec<Label>(kLabelType, i);
    // Labels of doors and windows are not shown while openings are shown without them.
    if ((l->ownerKind == kWindType || l->ownerKind == kDoorType) && PlanViewSettings().doorWindowDisplay <= 0) {
      return false;
    }
    // The label's own layer and its owner's layer must both pass the mask. The edit right is
    // checked only for the label.
    if (!LayerPasses(h.layer, mask, h, kLabelType) || (GetLayerFlags(GetLabelOwnerLayer(i)) & mask) != 0) {
      return false;
    }
    return InRange(h.story, first, last) &&
           HitsArea(mode, kLabelType, i, area, [&] { return LabelHitsArea(l, area, mode); }) &&
           (!withCriteria || LabelMeetsCrit(l));
  });
}

// The select loop of a drafting type whose records are tested as they stand: layer, story range, area
// and the type's criteria.
template <typename T>
void SelPlainByCrit(ElemTypeCode type, bool (*hits)(const T*, const AreaShape*, int16_t), bool (*meets)(const T*),
                    int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                    bool withCriteria, int16_t op) {
  // The element type, area test and criteria function are passed in together and must belong to
  // the same record type T. The marker argument is 0, so selecting these types never marks a view
  // for an update.
  RunLoop(type, false, op, 0, [&](int32_t i, const ElemHead& h) {
    const T* r = Rec<T>(type, i);
    return LayerPasses(h.layer, mask, h, type) && InRange(h.story, first, last) &&
           HitsArea(mode, type, i, area, [&] { return hits(r, area, mode); }) && (!withCriteria || meets(r));
  });
}

void SelWordsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op) {
  SelPlainByCrit<Word>(kWordType, WordHitsArea, WordMeetsCrit, mode, area, mask, first, last, withCriteria, op);
}

void SelLinesByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op) {
  SelPlainByCrit<Line>(kLineType, LineHitsArea, LineMeetsCrit, mode, area, mask, first, last, withCriteria, op);
}

void SelArcsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                     bool withCriteria, int16_t op) {
  SelPlainByCrit<Arc>(kArcType, ArcHitsArea, ArcMeetsCrit, mode, area, mask, first, last, withCriteria, op);
}

void SelCircsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op) {
  SelPlainByCrit<Circ>(kCircType, CircHitsArea, CircMeetsCrit, mode, area, mask, first, last, withCriteria, op);
}

void SelSplinesByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                      bool withCriteria, int16_t op) {
  RunLoop(kSplineType, false, op, 0, [&](int32_t i, const ElemHead& h) {
    const Spline* s = Rec<Spline>(kSplineType, i);
    return LayerPasses(h.layer, mask, h, kSplineType) && InRange(h.story, first, last) &&
           HitsArea(mode, kSplineType, i, area,
                    [&] {
                      // A spline is tested as the outline through its stored points, and one
                      // without points is never hit. This matters only with an area, since mode 0
                      // accepts the spline before this step.
                      int32_t n = GetBezierMemoNum(s->bezier);
                      const Coord* pts = GetBezierMemoCoords(s->bezier);
                      if (pts == nullptr || n < 1) return false;
                      std::vector<Coord> copy(pts, pts + n);
                      return ElemHitsSelRect(mode, n, copy.data(), area);
                    }) &&
           (!withCriteria || SplineMeetsCrit(s));
  });
}

void SelHotsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                   bool withCriteria, int16_t op) {
  RunLoop(kHotType, false, op, 0, [&](int32_t i, const ElemHead& h) {
    const Hot* ho = Rec<Hot>(kHotType, i);
    return LayerPasses(h.layer, mask, h, kHotType) && InRange(h.story, first, last) &&
           HitsArea(mode, kHotType, i, area, [&] { return OnePointHits(mode, ho->pt, area); }) &&
           (!withCriteria || HotMeetsCrit(ho));
  });
}

void SelPictObjsByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t first, int16_t last,
                       bool withCriteria, int16_t op) {
  RunLoop(kPictObjType, true, op, 0, [&](int32_t i, const ElemHead& h) {
    const PictObj* p = Rec<PictObj>(kPictObjType, i);
    return LayerPasses(h.layer, mask, h, kPictObjType) && InRange(h.story, first, last) &&
           HitsArea(mode, kPictObjType, i, area, [&] { return PictObjHitsArea(p, area, mode); }) &&
           (!withCriteria || PictObjMeetsCrit(p));
  });
}

// Takes a single story, not a range. Notes of opening dimensions are skipped while openings are
// not displayed or while their own part of the dimension is switched off.
void SelNotesByCrit(int16_t mode, const AreaShape* area, int16_t mask, int16_t story, bool withCriteria,
                    int16_t op) {
  RunLoop(kNoteType, false, op, 0, [&](int32_t i, const ElemHead& h) {
    const Note* n = Rec<Note>(kNoteType, i);
    if (n->ownerKind == 4 && (PlanViewSettings().doorWindowDisplay <= 0 || IsHiddenWinDimNote(n))) return false;
    // A note goes with its owner's layer.
    if ((GetLayerFlags(GetNoteOwnerLayer(i)) & mask) != 0) return false;
    // Repeats the edit right check of LayerPasses, because here the layer is the owner's and not
    // the one in the note's head.
    if ((mask & 2) != 0 && CheckEditRight(GetNoteOwnerLayer(i), h.ownerId, h.lock, kNoteType, 1, 0, 0) != 0) {
      return false;
    }
    return h.story == story && HitsArea(mode, kNoteType, i, area, [&] { return OnePointHits(mode, n->pos, area); }) &&
           (!withCriteria || NoteMeetsCrit(n));
  });
}

// Has no story argument, so cut planes on every story are considered. Callers that go through the
// stories one by one must take care to call it once.
void SelCutPlanesByCrit(int16_t mode, const AreaShape* area, int16_t mask, bool withCriteria, int16_t op) {
  RunLoop(kCutPlaneType, false, op, 0, [&](int32_t i, const ElemHead& h) {
    const CutPlane* c = Rec<CutPlane>(kCutPlaneType, i);
    return LayerPasses(h.layer, mask, h, kCutPlaneType) &&
           HitsArea(mode, kCutPlaneType, i, area,
                    [&] {
                      std::vector<Coord> pts;
                      // At most ten points are read whatever the record's count says, and a
                      // negative count reads none.
                      int32_t n = std::clamp<int32_t>(c->pointCount, 0, 10);
                      for (int32_t k = 0; k < n; ++k) {
                        pts.push_back(c->pts[k]);
                        if (k + 1 < n) {
                          Coord m;
                          MidCoord(&c->pts[k], &c->pts[k + 1], &m);
                          pts.push_back(m);
                        }
                      }
                      Coord b, e;
                      CalcCutPlaneDepthLine(c, &b, &e);
                      pts.push_back(b);
                      pts.push_back(e);
                      return ElemHitsSelRect(mode, static_cast<int32_t>(pts.size()), pts.data(), area);
                    }) &&
           (!withCriteria || CutPlaneMeetsCrit(c));
  });
}

// Only cameras of the current set take part. Without a valid current set nothing is selected, and
// no story test is made.
void SelCamerasByCrit(int16_t mode, const AreaShape* area, int16_t mask, bool withCriteria, int16_t op) {
  int32_t set = GetCurCamSet();
  if (!IsInElemTable(kCamSetType, set)) return;
  int16_t shownInSet;
  // Reads a 16-bit field by its byte offset in the set's record, so this line depends on the
  // layout of that record. Copying the bytes avoids any demand on alignment.
  std::memcpy(&shownInSet, reinterpret_cast<const char*>(GetCamSetRec(set)) + 82, sizeof shownInSet);
  // Either switch is enough to make cameras selectable: the plan view setting or the one stored in
  // the set. Only when both are 0 is the loop skipped.
  if (PlanViewSettings().camerasShown == 0 && shownInSet == 0) return;
  RunLoop(kCameraType, false, op, 0, [&](int32_t i, const ElemHead& h) {
    const Camera* c = Rec<Camera>(kCameraType, i);
    if (c->camSet != set || !IsCamInRange(i)) return false;
    return LayerPasses(h.layer, mask, h, kCameraType) &&
           HitsArea(mode, kCameraType, i, area,
                    [&] {
                      // The camera is tested by its position, its direction point and its angle
                      // point.
                      Coord pts[3];
                      pts[0] = {c->pos.x, c->pos.y};
                      CalcCamDirCoord(&pts[1], c);
                      CalcCamAngleCoord(&pts[2], c);
                      return ElemHitsSelRect(mode, 3, pts, area);
                    }) &&
           (!withCriteria || CameraMeetsCrit(c));
  });
}

// ---- Kind sets and the commands ----

void PlanKindSet(TypeSet* set) {
  // SelectByCriteria runs a loop only if one of that loop's codes is in the set, so removing a
  // type's codes here takes the type out of the plan marquee.
  static constexpr int16_t kKinds[] = {1,  2,  3,  55, 21, 56, 52, 7,  8,  4,  5,  10, 39, 45, 11, 12, 15, 16,
                                       17, 13, 14, 47, 33, 18, 35, 53, 46, 19, 50, 20, 49, 48, 40, 36, 54, 22,
                                       23, 25, 26, 27, 28, 29, 30, 44, 9,  31, 32, 37, 6,  38};
  EmptyTypeSet(set);
  for (int16_t k : kKinds) AddToTypeSet(set, k);
}

// The narrower set for the 3D marquee. Rooms, dimensions, texts, lines, cut planes and cameras are
// absent, so their loops do not run there.
void ModelKindSet(TypeSet* set) {
  static constexpr int16_t kKinds[] = {1, 2, 3, 55, 21, 56, 52, 7, 8, 4, 5, 10, 39, 11, 12, 15, 16, 13, 14};
  EmptyTypeSet(set);
  for (int16_t k : kKinds) AddToTypeSet(set, k);
}

namespace {

// One member is enough. Where several codes stand for one type, a caller can put any of them in
// the set to start the loop.
bool AnyKind(const TypeSet& set, std::initializer_list<int16_t> kinds) {
  for (int16_t k : kinds) {
    if (InTypeSet(&set, k)) return true;
  }
  return false;
}

int16_t LowestStory() { return PlanStoryInfo().first; }
int16_t HighestStory() { return PlanStoryInfo().last; }

// The find step of one tool over gScope.
void FindStep(int16_t tool, bool withOpenings, bool withCriteria, int16_t op) {
  const FindScope& s = gScope;
  // In a section window building elements are looked up as virtual symbols. The tool number
  // doubles as the subtype, so tool 9 finds those that stand for slabs.
  auto vs = [&](int16_t subtype) {
    SelLibElemsByCrit(5, s.mode, s.area, s.mask, s.first, s.last, withCriteria, op, s.onStory, subtype, 0);
  };
  switch (tool) {
    // SelectAllTypes calls back into this function for single tools. Tool 1 must stay out of its
    // list, or the two would call each other without end.
    case 1: SelectAllTypes(withOpenings, withCriteria, op); break;
    case 2: SelPictObjsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 3:
      // Outside a section the switch picks one of the two wall tables. SelectAllTypes searches
      // both without asking it.
      if (s.inSection) vs(3);
      else if (Wall2Switch() != 0) SelWall2sByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op);
      else SelWallsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op);
      break;
    case 4:
      if (s.inSection) vs(4);
      else SelColusByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op);
      break;
    case 5:
    case 6:
      // Tool 5 becomes kind 2, windows, and tool 6 kind 1, doors.
      if (s.inSection) vs(tool);
      else SelOpeningsByCrit(tool == 5 ? 2 : 1, s.mode, s.area, s.mask, s.first, s.last, withCriteria, op, 0);
      break;
    case 7:
      // Has no else on purpose of control flow: in a section both the virtual symbols of subtype 7
      // and the ordinary symbols are searched, while the neighbouring tools search one or the
      // other.
      if (s.inSection) vs(7);
      SelLibElemsByCrit(3, s.mode, s.area, s.mask, s.first, s.last, withCriteria, op, s.onStory, 0, 0);
      break;
    case 8:
      if (s.inSection) vs(8);
      else SelLibElemsByCrit(4, s.mode, s.area, s.mask, s.first, s.last, withCriteria, op, s.onStory, 0, 0);
      break;
    case 9:
      if (s.inSection) vs(9);
      else SelCeilsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op, s.onStory);
      break;
    case 10:
      if (s.inSection) vs(10);
      else SelOldRoofsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op, s.onStory);
      break;
    case 11:
      if (s.inSection) vs(11);
      else SelNewRoofsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op, s.onStory);
      break;
    case 12: SelDimsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 13: SelRadDimsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 14: SelLevDimsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 15: SelElDimsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 16: SelAngDimsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 17: SelWordsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 18: SelLabelsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 19: SelRoomsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 20: SelHatchesByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 21: SelLinesByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 22:
      // Arcs and circles share a tool but lie in separate tables, so two loops are needed.
      SelArcsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op);
      SelCircsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op);
      break;
    case 23: SelSplinesByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 24: SelHotsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op); break;
    case 25: SelCutPlanesByCrit(s.mode, s.area, s.mask, withCriteria, op); break;
    case 26: SelCamerasByCrit(s.mode, s.area, s.mask, withCriteria, op); break;
    // Subtype 0 sets no restriction, so virtual symbols of every subtype are searched.
    case 406: vs(0); break;
    default: break;
  }
}

void ClearMarkers() { gMarkers = SelChangeMarkers{}; }

}  // namespace

// Runs the select loops for the kinds in the set. The flags must exist beforehand, and the result
// stays in them: turning them into the selection list is the caller's task. Story mode 2 covers
// all stories, mode 1 the given story plus slabs, roofs and library elements that show on it, and
// any other mode the given story alone. A null area selects nothing.
void SelectByCriteria(const AreaShape* area, const TypeSet& kindSet, int16_t story, int16_t storyMode,
                      bool editableOnly, bool withCriteria, int16_t op) {
  if (area == nullptr) return;
  const int16_t mode = kAreaModeInside;
  int16_t mask = editableOnly ? 3 : 1;
  int16_t first = story, last = story;
  if (storyMode == 2) {
    first = LowestStory();
    last = HighestStory();
  }
  bool onStory = storyMode == 1;
  const TypeSet& k = kindSet;
  if (AnyKind(k, {1, 2, 3})) SelWallsByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {55, 21, 56})) SelWall2sByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {52})) SelColusByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {10})) SelLibElemsByCrit(3, mode, area, mask, first, last, withCriteria, op, onStory, 0, 0);
  if (AnyKind(k, {39})) SelLibElemsByCrit(4, mode, area, mask, first, last, withCriteria, op, onStory, 0, 0);
  if (AnyKind(k, {45})) SelLibElemsByCrit(5, mode, area, mask, first, last, withCriteria, op, onStory, 0, 0);
  if (AnyKind(k, {11, 12})) SelCeilsByCrit(mode, area, mask, first, last, withCriteria, op, onStory);
  // Any roof code starts the loops for both roof types; the codes do not separate them.
  if (AnyKind(k, {15, 16, 17, 13, 14})) {
    SelOldRoofsByCrit(mode, area, mask, first, last, withCriteria, op, onStory);
    SelNewRoofsByCrit(mode, area, mask, first, last, withCriteria, op, onStory);
  }
  if (AnyKind(k, {47, 33, 18})) SelRoomsByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {40})) SelLabelsByCrit(mode, area, mask, first, last, withCriteria, op);
  // These two loops know no story. When a caller goes through single stories, they run only for
  // the lowest one, so that toggling does not flip the same element several times.
  if (storyMode == 1 || storyMode == 2 || story == LowestStory()) {
    if (AnyKind(k, {37})) SelCutPlanesByCrit(mode, area, mask, withCriteria, op);
    if (AnyKind(k, {38})) SelCamerasByCrit(mode, area, mask, withCriteria, op);
  }
  if (AnyKind(k, {54})) SelWordsByCrit(mode, area, mask, first, last, withCriteria, op);
  // Notes are matched against the given story even when the other loops cover all of them.
  if (AnyKind(k, {36})) SelNotesByCrit(mode, area, mask, story, withCriteria, op);
  if (AnyKind(k, {20, 49, 48})) SelDimsByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {35})) SelLevDimsByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {53})) SelRadDimsByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {46, 19})) SelAngDimsByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {50})) SelElDimsByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {22, 23})) SelHatchesByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {25, 26})) SelLinesByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {27, 28})) SelArcsByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {29, 30})) SelCircsByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {44, 9})) SelSplinesByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {32})) SelHotsByCrit(mode, area, mask, first, last, withCriteria, op);
  if (AnyKind(k, {31})) SelPictObjsByCrit(mode, area, mask, first, last, withCriteria, op);
  // Both calls come after the loops because a note or label can be judged against its owner only
  // when the flags of both are settled.
  DropNotesOfSelOwners();
  DeselDependentLabels();
}

void SelectAllTypes(bool withOpenings, bool withCriteria, int16_t op) {
  // Tool numbers in the order of the search. Negative entries mark special cases: -3 is the second
  // wall table, -5 and -6 are the openings, which take part only on request.
  static constexpr int16_t kOrder[] = {3, -3, -5, -6, 4, 7, 8, 406, 9, 10, 11, 19, 14, 12, 13, 16, 15, 20,
                                       18, 17, 21, 22, 23, 24, 2, 25, 26};
  const FindScope& s = gScope;
  for (int16_t t : kOrder) {
    switch (t) {
      case 3:
        // In a section one search for virtual symbols replaces both wall loops, so entry -3 does
        // nothing there. Elsewhere both tables are searched.
        if (s.inSection) FindStep(3, false, withCriteria, op);
        else SelWallsByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op);
        break;
      case -3:
        if (!s.inSection) SelWall2sByCrit(s.mode, s.area, s.mask, s.first, s.last, withCriteria, op);
        break;
      case -5:
      case -6:
        // The sign is removed again, so -5 runs tool 5 and -6 tool 6.
        if (withOpenings) FindStep(static_cast<int16_t>(-t), false, withCriteria, op);
        break;
      case 7:
        if (s.inSection) FindStep(7, false, withCriteria, op);
        else SelLibElemsByCrit(3, s.mode, s.area, s.mask, s.first, s.last, withCriteria, op, s.onStory, 0, 0);
        break;
      case 18:
        FindStep(18, false, withCriteria, op);
        // Labels come after the building elements in the list, so the flags of those elements are
        // already set when dependent labels are dropped.
        DeselDependentLabels();
        break;
      default:
        FindStep(t, false, withCriteria, op);
        break;
    }
  }
}

// Flags every text, line, arc and circle of the current story on visible layers. Mode 0 skips the
// area test, so the null area is allowed. The caller must have set up the flags and must turn them
// into the list afterwards.
void SelectAllLinesAndTexts() {
  int16_t story = GetCurStory();
  SelWordsByCrit(0, nullptr, 1, story, story, false, 1);
  SelLinesByCrit(0, nullptr, 1, story, story, false, 1);
  SelArcsByCrit(0, nullptr, 1, story, story, false, 1);
  SelCircsByCrit(0, nullptr, 1, story, story, false, 1);
}

void MarkFoundViews() {
  FoundViewsRec& v = FoundViews();
  // The plan is marked only in state 3 and only when no update is pending, so a value already set
  // is not overwritten.
  if (gMarkers.constrChanged != 0 && v.planState == 3 && v.planUpdate == 0) v.planUpdate = 1;
  for (int k = 0; k < 3; ++k) {
    if (v.displayState[k] != 2 || v.displayUpdate[k] != 0) continue;
    // The first display depends on hatch changes, the other two on room changes. A changed room
    // therefore marks entries 1 and 2 but leaves 0 as it was.
    uint8_t marker = k == 0 ? gMarkers.hatchChanged : gMarkers.roomChanged;
    if (marker != 0) v.displayUpdate[k] = 1;
  }
}

// Searches by the current tool, or by the criteria when called from the palette, and applies the
// result to the selection. The order matters: list to flags, search, merge in 3D, groups, then
// flags back to the list. If the flags cannot be set up, the selection stays as it was.
void FindAndSelect(bool fromPalette) {
  if (NewSelFlags() != 0) {
    DisposeSelFlags();
    return;
  }
  // The existing selection is loaded first because the operation adds to it, toggles it or removes
  // from it.
  SelListToFlags(false, false, false, true);
  ClearSelMarks();
  ClearMarkers();
  int16_t op = 1;
  bool withCriteria = false;
  int16_t tool = BaseTool(ToolCode());
  if (fromPalette && gCrit != nullptr) {
    op = static_cast<int16_t>(gCrit->op);
    withCriteria = true;
    // With the type criterion off, tool 1 searches all types.
    tool = gCrit->typeOn != 0 ? gCrit->tool : 1;
  }
  bool in3D = In3DWindow();
  int16_t loopOp = op;
  SelFlags saved{};
  if (in3D) {
    SaveSelFlags(&saved);
    // The saved record now holds these handles. Clearing them here lets NewSelFlags build a
    // separate set for the candidates without touching the selection.
    for (tb::Handle& h : CurSelFlags().flags) h = nullptr;
    NewSelFlags();
    GetModelSelHooks().markModelCandidates(tool);
    // The loops only narrow down the candidates and keep the hits flagged. The requested operation
    // is applied later by MergeSelFlags.
    loopOp = 1;
  }
  // Groups that lose members are found from a copy of the flags before deselecting.
  tb::Handle groupArray = nullptr;
  SelFlags before{};
  bool splitGroups = false;
  if (op == 3 && !in3D && GroupsInForce() && AnySelFlag(CurSelFlags().flags[kSfGroup], CountOf(kGroupType))) {
    // One extra byte because group indexes start at 1. If the allocation fails, the search still
    // runs, but the step that splits groups is left out.
    if (NewHandleClearErr(&groupArray, CountOf(kGroupType) + 1) == 0) {
      DupSelFlags(&before);
      splitGroups = true;
    }
  }
  char savedPattern[sizeof gCrit->namePattern] = {};
  if (gCrit != nullptr) {
    std::memcpy(savedPattern, gCrit->namePattern, sizeof savedPattern);
    gCrit->namePattern[sizeof gCrit->namePattern - 1] = 0;
    // The pattern is converted in place because MatchCritText converts only the text. The copy
    // saved above brings back the spelling as entered once the search is done.
    tb::upperstring(gCrit->namePattern, 0);
  }
  // A drawn marquee limits the search to its area (drawn: left by the marquee tool, not only while
  // its point input runs).
  const MarqueeRec& marquee = CurMarquee();
  const bool inMarquee = IsMarqueeDrawn() && marquee.area.empty == 0;
  gScope.mode = inMarquee ? kAreaModeInside : 0;
  gScope.area = inMarquee ? &marquee.area : nullptr;
  gScope.mask = 1;
  gScope.inSection = DbWinKind() == kSectionWinKind;
  if (in3D) {
    // The 3D search covers all stories, so the extra test for elements that merely show on a story
    // is not needed.
    gScope.first = LowestStory();
    gScope.last = HighestStory();
    gScope.onStory = false;
  } else {
    gScope.first = gScope.last = GetCurStory();
    gScope.onStory = true;
  }
  // The second argument makes a search for all types include doors and windows only when it comes
  // from the palette.
  FindStep(tool, fromPalette, withCriteria, loopOp);
  gScope = FindScope{0, nullptr, 1, 0, 0, true, false};
  if (gCrit != nullptr) std::memcpy(gCrit->namePattern, savedPattern, sizeof savedPattern);
  if (in3D) {
    // The hits are combined with the saved selection while both sets exist. Only then is the
    // candidate set released and the saved set made current again. Another order would lose one of
    // the two.
    MergeSelFlags(&saved, op);
    DisposeSelFlags();
    RestoreSelFlags(saved);
  }
  if (splitGroups) SplitRemovedSelFlags(groupArray, &before);
  // Receives the markers because selecting whole groups can change further elements.
  // MarkFoundViews must therefore wait until this is done.
  PropagateGroupSel(false, &gMarkers.constrChanged, &gMarkers.hatchChanged, &gMarkers.roomChanged, groupArray);
  SelFlagsToList();
  DisposeSelFlags();
  KillHandle(&groupArray);
  if (DbWinKind() == kFloorPlanWinKind) MarkFoundViews();
  UpdSelMarks();
}

// Lets the user drag a rectangle and selects what lies inside. Returns 0 also when nothing was
// dragged, which leaves the selection unchanged, and -108 when memory cannot be obtained.
int16_t SelectInMarquee(tb::Point clickPoint) {
  // Without a modifier the operation is 0 and the new hits replace the selection. The extend key
  // toggles (2), and together with the command key it adds (1).
  int16_t op = 0;
  if (ExtendSelModifier() != 0) op = CommandKeyHeld() != 0 ? 1 : 2;
  PushPrompt(kMarqueePromptList, kMarqueePromptItem, 0);
  tb::Rect pix{};
  bool dragged = DragSelRect(clickPoint, &pix);
  PopPrompt();
  if (!dragged) return 0;
  NormalizePixRect(&pix, nullptr);
  AreaShape area{};
  area.kind = 1;
  area.count = 4;
  PixRectToBox(&pix, &area.box);
  area.points = NewHdl(4 * static_cast<int32_t>(sizeof(Coord)));
  if (area.points == nullptr) return -108;
  Coord corners[4];
  // The corners are first worked out from the box into a local array and then copied into the
  // handle, so the area has its box and its points in agreement.
  GetAreaShapeCoords(corners, &area);
  std::memcpy(*area.points, corners, sizeof corners);
  if (NewSelFlags() != 0) {
    DisposeSelFlags();
    DisposeHdl(area.points);
    return -108;
  }
  tb::Handle groupArray = nullptr;
  // For operation 0 nothing is loaded. The flags start empty, and so the old selection is gone
  // when they are turned back into the list.
  if (op == 1) {
    SelListToFlags(false, false, false, true);
  } else if (op == 2) {
    if (SelListToFlags(false, false, false, false)) SelGroupsOfSel(&groupArray);
  }
  ClearSelMarks();
  ClearMarkers();
  if (In3DWindow()) {
    SelFlags saved{};
    SaveSelFlags(&saved);
    for (tb::Handle& h : CurSelFlags().flags) h = nullptr;
    NewSelFlags();
    GetModelSelHooks().markModelCandidates(1);
    TypeSet kinds;
    ModelKindSet(&kinds);
    // Operation 1 keeps the candidates that are hit, over all stories. The operation chosen by the
    // modifier keys follows in the merge.
    SelectByCriteria(&area, kinds, LowestStory(), 2, false, false, 1);
    MergeSelFlags(&saved, op);
    DisposeSelFlags();
    RestoreSelFlags(saved);
  } else {
    TypeSet kinds;
    PlanKindSet(&kinds);
    // Story mode 1 also catches slabs, roofs and library elements of other stories that show on
    // the current one. Here the chosen operation works directly on the flags.
    SelectByCriteria(&area, kinds, GetCurStory(), 1, false, false, op);
  }
  PropagateGroupSel(false, &gMarkers.constrChanged, &gMarkers.hatchChanged, &gMarkers.roomChanged, groupArray);
  SelFlagsToList();
  DisposeSelFlags();
  KillHandle(&groupArray);
  DisposeHdl(area.points);
  UpdSelMarks();
  if (DbWinKind() == kFloorPlanWinKind) MarkFoundViews();
  return 0;
}

// Collects the names a search could look for, sorted without regard to case. Tool 0 covers all
// kinds, any other value only its own. Library part names appear once each, while rooms, cameras
// and cut planes are listed one by one even when names repeat.
std::vector<std::string> CollectCritNames(int16_t tool) {
  const auto wants = [tool](int16_t kind) { return tool == 0 || tool == kind; };
  const int16_t story = GetCurStory();
  const auto shown = [](int16_t layer) { return (GetLayerFlags(layer) & 1) == 0; };
  std::vector<std::string> parts, names;
  char text[kTextBuf] = {};
  const auto addPart = [&](int32_t libInd) {
    LibPartName(libInd, text);
    text[kTextBuf - 1] = '\0';
    // The comparison is exact, so titles that differ only in case are both kept.
    if (std::find(parts.begin(), parts.end(), text) == parts.end()) parts.emplace_back(text);
  };
  // Openings stand on their wall's story and layer.
  for (int16_t kind : {int16_t{5}, int16_t{6}}) {
    if (!wants(kind)) continue;
    const ElemTypeCode type = kind == 5 ? kWindType : kDoorType;
    const int32_t walls = CountOf(kWallType);
    for (int32_t w = 1; w <= walls; ++w) {
      const Wall* wall = Rec<Wall>(kWallType, w);
      if (wall->head.state <= 0 || wall->head.story != story || !shown(wall->head.layer)) continue;
      ForEachChainOpening(type, kind == 5 ? wall->firstWind : wall->firstDoor, [&](int32_t, const Wind& opening) {
        if (opening.head.state > 0) addPart(opening.libInd);
      });
    }
  }
  for (int16_t kind : {int16_t{7}, int16_t{8}}) {
    if (!wants(kind)) continue;
    const ElemTypeCode type = kind == 7 ? kSymbType : kLightType;
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      const Symb* s = Rec<Symb>(type, i);
      if (s->head.state > 0 && s->head.story == story && shown(s->head.layer)) addPart(s->libInd);
    }
  }
  // Rooms, cameras and cut planes are added only while the floor plan is the target window.
  if (DbWinKind() == kFloorPlanWinKind) {
    if (wants(19)) {
      for (int32_t i = 1, n = CountOf(kRoomType); i <= n; ++i) {
        const Room* r = Rec<Room>(kRoomType, i);
        if (r->head.state <= 0 || r->head.story != story || !shown(r->head.layer)) continue;
        text[0] = '\0';
        if (GetRoomName(i, text)) names.emplace_back(text);
      }
    }
    const int32_t set = GetCurCamSet();
    if (wants(26) && IsInElemTable(kCamSetType, set)) {
      for (int32_t i = 1, n = CountOf(kCameraType); i <= n; ++i) {
        const Camera* c = Rec<Camera>(kCameraType, i);
        // Only kind 10 is listed, in step with CameraMeetsCrit, which compares a name for that
        // kind alone.
        if (c->head.state <= 0 || c->camSet != set || c->kind != 10) continue;
        // The field may be filled to its end without a terminator, so the length is limited to the
        // field's size.
        names.emplace_back(c->name, strnlen(c->name, sizeof c->name));
      }
    }
    if (wants(25)) {
      for (int32_t i = 1, n = CountOf(kCutPlaneType); i <= n; ++i) {
        const CutPlane* c = Rec<CutPlane>(kCutPlaneType, i);
        if (c->head.state > 0) names.emplace_back(c->text, strnlen(c->text, sizeof c->text));
      }
    }
  }
  names.insert(names.end(), parts.begin(), parts.end());
  const auto upper = [](const std::string& s) {
    std::string u = s;
    // The cast to unsigned char is required because toupper is undefined for negative values,
    // which characters above 127 have where char is signed.
    for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return u;
  };
  // Names that are equal apart from case keep the order in which they were collected, so a room
  // called "Hall" stays ahead of a library part called "HALL".
  std::stable_sort(names.begin(), names.end(),
                   [&](const std::string& a, const std::string& b) { return upper(a) < upper(b); });
  return names;
}
