/*
 * Checks the tables of the plan database in use and repairs them in place: values out of range are
 * reset, and records that cannot be kept get state 0. CheckPlanDb runs the steps in a fixed order,
 * from the record heap through nodes and walls to the opening chains and label owners, because
 * later steps rely on what earlier ones killed. The steps share gCheck, which holds the limits and
 * gathers the results, and gKeepDeleted. ResetPlanCheck must run beforehand if the limits are to
 * be the plan's own. A user break stays set in breakFlag, and the steps that receive it stop
 * there.
 */
#include "database/db_check.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "attributes/attr_store.h"
#include "attributes/empty_fill.h"
#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "base/text_measure.h"
#include "database/compaction.h"
#include "database/dim_check.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/heap_check.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/points_boxes.h"
#include "database/plan_read_state.h"
#include "database/shell_services.h"
#include "database/settings_values.h"
#include "database/elem_ind_checks.h"

namespace {

constexpr int16_t kMaxLayer = 8191;
constexpr int16_t kDefaultLineTypeCount = 255;
constexpr double kCoordLimit = 1e8;
constexpr double kPosTol = 0.0001;
constexpr double kArcWallMin = 0.0001;

// Field codes of the repairs.
constexpr int16_t kSetFirstWind = 1230;
constexpr int16_t kSetFirstDoor = 1231;
constexpr int16_t kClearOpeningPos = 2210;
constexpr int16_t kClearNextOpening = 2221;
constexpr int16_t kSetFont = 1209;
constexpr int16_t kSetUnId = 1124;

// Until ResetPlanCheck reads the real counts, layers up to 8191 and line types up to 255 pass as
// existing.
PlanCheckGlobals gCheck = {0, 0, 0, kMaxLayer, kDefaultLineTypeCount};
// Set by CheckPlanDb when the undo log has entries: deleted walls (negative state) are then left
// alone and their nodes stay live, so that an undo can bring them back.
bool gKeepDeleted = false;


// Gives the record in place, not a copy. Code that changes a record either writes through this
// pointer, as CheckNodes does, or copies it first and stores the copy with the Put function of its
// table.
template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

bool Broken(const uint8_t* breakFlag) { return breakFlag != nullptr && *breakFlag != 0; }

// The records the per-type checks look at: the live ones (the wall check reads its own table).
bool Visited(const ElemHead* h) { return h->state > 0; }

void LineTypeTest(int16_t* lineType) {
  if (*lineType < 1 || *lineType > gCheck.gCheckLineTypeCount) *lineType = 1;
}

// Tests the range only, not whether the record named is live. With 12 records, 12 stays and 13 or
// -1 becomes 0, which means no reference.
void IndexTest(int32_t* ind, ElemTypeCode type) {
  if (*ind < 0 || *ind > CountOf(type)) *ind = 0;
}

// The old slab reference of a wall of an old plan: the slab's elevation joins the wall's bottom
// offset, and the reference goes. The first slab of those plans is never a wall's base.
void ConvertOldSlabRef(int32_t* ref, double* bottom, int16_t version) {
  // Versions 4501 to 4603 only lose the reference. Up to 4500 the elevation is added first: bottom
  // 0.3 on a live slab at 2.7 gives 3.0. Since the reference is then 0, a second check cannot add
  // the elevation again.
  if (*ref == 0 || version > 4603) return;
  if (version <= 4500 && *ref > 1 && IsInElemTable(kCeilType, *ref)) {
    const Ceil* c = Rec<Ceil>(kCeilType, *ref);
    if (c->head.state == 1) *bottom += c->elev;
  }
  *ref = 0;
}

// The length that opening positions are tested against. A curved wall is measured along its arc,
// radius times sweep in radians, whatever the sign: radius 5 and arcAngle -0.5 give 2.5. Below
// kArcWallMin the sweep is too flat to work out a centre, so the straight distance is used.
double OpeningWallLength(const Wall& w) {
  Coord beg{}, end{};
  NodePos(w.begNode, &beg);
  NodePos(w.endNode, &end);
  if (std::fabs(w.arcAngle) < kArcWallMin) return DistCoord(&beg, &end);
  Coord centre{};
  CalcArcCenter(&beg, &end, w.arcAngle, &centre);
  return DistCoord(&centre, &beg) * std::fabs(w.arcAngle);
}

// The opening chains of one wall (Wall or Wall2 record by type): first links and next links are
// brought into range, a chain that runs into an opening already reached is cut there, and every
// opening reached is marked.
void CheckWallChains(ElemTypeCode wallType, int32_t w, tb::Handle windMarks, tb::Handle doorMarks) {
  for (int16_t kind : {kWindKind, kDoorKind}) {
    const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
    tb::Handle marks = kind == kWindKind ? windMarks : doorMarks;
    const int16_t firstCode = kind == kWindKind ? kSetFirstWind : kSetFirstDoor;
    const int32_t count = CountOf(type);
    // Fetched again for each kind, since the pass for windows may have changed the wall through
    // its field setter.
    const ElemHead* wall = GetElemRec(wallType, w);
    int32_t first;
    if (wallType == kWallType) {
      const Wall* r = reinterpret_cast<const Wall*>(wall);
      first = kind == kWindKind ? r->firstWind : r->firstDoor;
    } else {
      const Wall2* r = reinterpret_cast<const Wall2*>(wall);
      first = kind == kWindKind ? r->firstWind : r->firstDoor;
    }
    if (first == 0) continue;
    // The marks are shared by all walls, so an opening belongs to the first wall that reaches it,
    // and a later wall starting at the same opening loses its whole chain of that kind.
    if (first < 0 || first > count || IsCheckMarked(marks, first)) {
      const int32_t zero = 0;
      if (wallType == kWallType) SetWallField(w, firstCode, &zero);
      else SetWall2Field(w, firstCode, &zero);
      // Only a link to an existing opening that was already taken counts as a repair; a link out
      // of range is cleared without setting the flag.
      if (first >= 1 && first <= count) gCheck.gCheckRepaired = 1;
      continue;
    }
    // Ends even on a ring, because each pass marks an opening not marked before. With 4 -> 7 -> 4,
    // both get marked, then the link of 7 is found to lead to a marked opening and is cut.
    for (int32_t o = first; o != 0;) {
      SetCheckMark(marks, o, true);
      // Doors are read through the Wind layout too, so nextLink, pos and width must lie at the
      // same offsets in both records.
      const int32_t next = Rec<Wind>(type, o)->nextLink;
      if (next == 0) break;
      if (next < 0 || next > count || IsCheckMarked(marks, next)) {
        SetWindDoorField(o, kClearNextOpening, nullptr, kind);
        gCheck.gCheckRepaired = 1;
        break;
      }
      o = next;
    }
  }
}

void CheckOpeningsOfWall(const Wall& w) {
  const double length = OpeningWallLength(w);
  for (int16_t kind : {kWindKind, kDoorKind}) {
    const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
    const int32_t count = CountOf(type);
    int32_t o = kind == kWindKind ? w.firstWind : w.firstDoor;
    // The step limit and range test keep this walk finite on its own, as CheckOpeningChains leaves
    // the chains uncut when its marks cannot be allocated.
    for (int32_t steps = 0; steps < count && o >= 1 && o <= count; ++steps) {
      const Wind* op = Rec<Wind>(type, o);
      // Read before the field setter below runs, so that the walk does not depend on op after the
      // record has been changed.
      const int32_t next = op->nextLink;
      // pos is the middle of the opening. Only one lying wholly off the wall is reset: on a wall
      // of 4.0 with width 1.0, pos 4.4 stays (its near edge is at 3.9) and pos 4.6 does not (4.1).
      if (op->pos - op->width / 2 > length + kPosTol || op->pos + op->width / 2 < -kPosTol) {
        SetWindDoorField(o, kClearOpeningPos, nullptr, kind);
      }
      o = next;
    }
  }
}

// The font lists count from 1, entry 0 being unused, so they need count + 1 entries. The first
// match wins and is not mapped further: with 3 -> 5 and 5 -> 8, font 3 becomes 5. A second run
// would turn it into 8, so a plan must be mapped only once.
int16_t MapFont(int16_t font, int16_t count, const int16_t* oldFonts, const int16_t* newFonts) {
  for (int32_t j = 1; j <= count; ++j) {
    if (oldFonts[j] == font) return newFonts[j];
  }
  return font;
}

void NewUnIds(int16_t version, int16_t revision) {
  if (version < 4490) {
    const int32_t cams = CountOf(kCameraType);
    for (int32_t i = 1; i <= cams; ++i) {
      // Only free slots are passed over; deleted records, whose state is negative, get an id as
      // well.
      if (GetCameraRec(i)->state == 0) continue;
      const int32_t id = GetNewUnId();
      SetCameraField(i, kSetUnId, &id);
    }
  }
  const int32_t sets = CountOf(kCamSetType);
  for (int32_t i = 1; i <= sets; ++i) {
    const ElemHead* h = GetCamSetRec(i);
    // Before version 4490 every used camera set gets a new id. From 4490 on, only sets without one
    // do, and only below revision 25: at revision 20, id 0 is replaced and id 7 is kept.
    if (h->state == 0 || (version >= 4490 && (revision >= 25 || h->unId != 0))) continue;
    const int32_t id = GetNewUnId();
    SetCamSetField(i, kSetUnId, &id);
  }
}

// Besides the new id, each used marker loses its winId and SectFlags. CheckPlanDb leaves this step
// out for merges, for skipUpdates and from version 4240 on.
void NewCutPlaneIds() {
  const int32_t n = CountOf(kCutPlaneType);
  for (int32_t i = 1; i <= n; ++i) {
    CutPlane c = *Rec<CutPlane>(kCutPlaneType, i);
    if (c.head.state == 0) continue;
    c.head.unId = GetNewUnId();
    c.winId = 0;
    c.SectFlags = 0;
    PutCutPlaneRec(i, &c);
  }
}

// Walks the live records of a table for the per-type checks: the busy cursor spins and the user
// break is polled once per record; the record check gets a copy and the copy is stored back.
template <typename T, typename F, typename P>
void CheckTable(ElemTypeCode type, uint8_t* breakFlag, F check, P put) {
  const int32_t n = CountOf(type);
  for (int32_t i = 1; i <= n; ++i) {
    // On a break the records already passed keep their repairs, and the rest of the table stays
    // unchecked.
    if (PollCheckBreak(breakFlag)) return;
    SpinBusyCursor();
    T r = *Rec<T>(type, i);
    if (!Visited(&r.head)) continue;
    check(r);
    // Stored even when the check has set the state to 0; this is how a kill reaches the table.
    put(i, &r);
  }
}

// An invalid point kills the record without counting it.
void KillIfInvalid(ElemHead* h, std::initializer_list<const Coord*> pts) {
  for (const Coord* c : pts) {
    if (!IsValidCoord(c)) {
      h->state = 0;
      return;
    }
  }
}

}  // namespace

// ---- Shared helpers ----

PlanCheckGlobals& PlanCheck() { return gCheck; }

// Clears the counters and flags, then reads the plan's layer and line type counts; a count that
// cannot be read keeps its wide default. CheckPlanDb does not call this, so results add up over
// several checks until it is called.
void ResetPlanCheck() {
  gCheck = {0, 0, 0, kMaxLayer, kDefaultLineTypeCount};
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrLayer, &max) == 0) gCheck.gCheckLayerCount = max;
  if (GetAttrMaxInd(kAttrLineType, &max) == 0) gCheck.gCheckLineTypeCount = max;
}

// Treats a bad layer in two ways. With 20 layers in the plan, layer 25 becomes 1 and the record
// lives on, while layer 0 or 9000 kills and counts it. Only the record passed in is changed, so a
// caller working on a copy must store it.
bool CheckRecLayer(ElemHead* rec) {
  if (rec->layer < 1 || rec->layer > kMaxLayer) {
    rec->layer = 1;
    rec->state = 0;
    ++gCheck.gCheckKillCount;
    return false;
  }
  if (rec->layer > gCheck.gCheckLayerCount) {
    rec->layer = 1;
    gCheck.gCheckRepaired = 1;
  }
  return true;
}

// The break stays set in the caller's byte, so once it is raised the user is not asked again and
// later steps see it too. A null breakFlag means the check cannot be interrupted.
bool PollCheckBreak(uint8_t* breakFlag) {
  if (breakFlag == nullptr) return false;
  if (*breakFlag == 0 && TestUserBreak()) *breakFlag = 1;
  return *breakFlag != 0;
}

bool KeepDeletedRecords() { return gKeepDeleted; }

bool IsValidCoord(const void* coord) {
  Coord c;
  // Copied bytewise, so the argument may point anywhere inside a record without being aligned for
  // a double.
  std::memcpy(&c, coord, sizeof c);
  for (double v : {c.x, c.y}) {
    // The class test is needed beside the limit, because a NaN compares false with any limit and
    // would pass. A value of exactly 1e8 is still valid.
    if (ClassifyReal(v) < 3 || std::fabs(v) > kCoordLimit) return false;
  }
  return true;
}

// Makes one cleared byte per record plus an unused byte 0, so that record numbers serve as
// indices. Refusing INT32_MAX keeps count + 1 from overflowing. Returns null with MemFullFlag set
// on failure; otherwise the caller disposes of the handle.
tb::Handle NewCheckMarks(int32_t count) {
  tb::Handle h = nullptr;
  if (count < 0 || count >= INT32_MAX || NewHandleClearErr(&h, count + 1) != 0) {
    SetMemFullFlag();
    return nullptr;
  }
  return h;
}

// A null handle or an index outside it reads as not marked, and SetCheckMark ignores both, so
// callers must test the range themselves where it matters.
bool IsCheckMarked(tb::Handle marks, int32_t ind) {
  return marks != nullptr && ind >= 0 && ind < GetHdlSize(marks) && (*marks)[ind] != 0;
}

void SetCheckMark(tb::Handle marks, int32_t ind, bool on) {
  if (marks != nullptr && ind >= 0 && ind < GetHdlSize(marks)) (*marks)[ind] = on ? 1 : 0;
}

// ---- Steps ----

void CheckNodes(uint8_t* breakFlag) {
  if (Broken(breakFlag)) return;
  const int32_t n = CountOf(kNodeType);
  for (int32_t i = 1; i <= n; ++i) {
    if (PollCheckBreak(breakFlag)) return;
    SpinBusyCursor();
    Node* node = Rec<Node>(kNodeType, i);
    // Written straight into the table. This has to happen before CheckWalls, which kills the walls
    // standing on a dead node.
    if (node->head.state != 0 && !IsValidCoord(&node->pos)) node->head.state = 0;
  }
}

void CheckWalls(int16_t version, uint8_t* breakFlag) {
  if (Broken(breakFlag)) return;
  const int32_t n = CountOf(kWallType);
  const int32_t nodes = CountOf(kNodeType);
  for (int32_t i = 1; i <= n; ++i) {
    // Leaves the loop rather than the function, so that the node uses are still recounted after a
    // break.
    if (PollCheckBreak(breakFlag)) break;
    SpinBusyCursor();
    Wall w = *Rec<Wall>(kWallType, i);
    // Without undo entries, deleted walls are checked like live ones and freed if they are bad.
    if (w.head.state == 0 || (w.head.state < 0 && gKeepDeleted)) continue;
    bool kill = !CheckRecLayer(&w.head);
    if (!kill) {
      // A wall needs two distinct live nodes that walls use.
      kill = w.begNode < 1 || w.begNode > nodes || w.endNode < 1 || w.endNode > nodes || w.begNode == w.endNode;
      if (!kill) {
        Node a{}, b{};
        ReadNodeRec(w.begNode, &a);
        ReadNodeRec(w.endNode, &b);
        // The use counts are still the stored ones here, as the recount follows the loop. Two
        // different nodes at the same point also kill the wall, since it would have no length.
        kill = a.useCount == 0 || b.useCount == 0 || a.head.state == 0 || b.head.state == 0 || EqualCoord(&a.pos, &b.pos);
      }
    }
    if (kill) {
      w.head.state = 0;
      w.firstGable = 0;
      // FreeWall gets only the index, so the dead state and the cleared firstGable must be in the
      // table before the call.
      PutWallRec(i, &w);
      FreeWall(i, true);
      continue;
    }
    ConvertOldSlabRef(&w.oldCeil, &w.bottom, version);
    PutWallRec(i, &w);
  }
  // Walls killed above no longer count, so nodes that only they used become free here.
  RecountNodeUses(gKeepDeleted);
}

void CheckWall2s(int16_t version, uint8_t* breakFlag) {
  if (Broken(breakFlag)) return;
  const int32_t n = CountOf(kWall2Type);
  for (int32_t i = 1; i <= n; ++i) {
    if (PollCheckBreak(breakFlag)) return;
    SpinBusyCursor();
    Wall2 w = *Rec<Wall2>(kWall2Type, i);
    if (!Visited(&w.head)) continue;
    // A Wall2 carries its own end points, so there are no nodes to test or recount. Coinciding
    // ends kill it without raising the kill count.
    if (!CheckRecLayer(&w.head) || EqualCoord(&w.begC, &w.endC)) {
      w.head.state = 0;
      w.firstGable = 0;
      PutWall2Rec(i, &w);
      FreeWall2(i, true);
      continue;
    }
    // In a Wall2 the old slab reference lies in rsv240. It is converted just as in a Wall.
    ConvertOldSlabRef(&w.rsv240, &w.bottom, version);
    PutWall2Rec(i, &w);
  }
}

void CheckColus(uint8_t* breakFlag) {
  if (Broken(breakFlag)) return;
  const int32_t n = CountOf(kColuType);
  for (int32_t i = 1; i <= n; ++i) {
    if (PollCheckBreak(breakFlag)) return;
    SpinBusyCursor();
    Colu c = *Rec<Colu>(kColuType, i);
    if (!Visited(&c.head)) continue;
    // On failure the state in the copy is already 0, so only firstGable is left to clear before
    // storing.
    if (!CheckRecLayer(&c.head)) {
      c.firstGable = 0;
      PutColuRec(i, &c);
      FreeColu(i);
      continue;
    }
    PutColuRec(i, &c);
  }
}

void CheckElemRecords(int16_t revision, uint8_t* breakFlag) {
  if (Broken(breakFlag)) return;
  // The three tables share the Symb layout; the kind number is passed on so that the store goes to
  // the right one.
  for (int16_t kind : {3, 4, 5}) {
    const ElemTypeCode type = kind == 3 ? kSymbType : kind == 4 ? kLightType : kVirtSyType;
    CheckTable<Symb>(type, breakFlag,
                     [](Symb& r) {
                       KillIfInvalid(&r.head, {&r.pos});
                       // The state is tested again so that a record just killed for its point is
                       // not also counted as a layer kill.
                       if (r.head.state > 0) CheckRecLayer(&r.head);
                     },
                     [kind](int32_t i, Symb* r) { PutSymbKindRec(i, r, kind); });
  }
  CheckTable<Ceil>(kCeilType, breakFlag,
                   [](Ceil& r) {
                     CheckRecLayer(&r.head);
                     IndexTest(&r.label, kLabelType);
                   },
                   PutCeilRec);
  CheckTable<NewRoof>(kNewRoofType, breakFlag,
                      [](NewRoof& r) {
                        CheckRecLayer(&r.head);
                        IndexTest(&r.label, kLabelType);
                      },
                      PutNewRoofRec);
  CheckTable<OldRoof>(kOldRoofType, breakFlag,
                      [](OldRoof& r) {
                        CheckRecLayer(&r.head);
                        IndexTest(&r.label, kLabelType);
                      },
                      PutOldRoofRec);
  CheckTable<Label>(kLabelType, breakFlag,
                    [](Label& r) {
                      KillIfInvalid(&r.head, {&r.pointerPt1, &r.elbow, &r.pointerPt2});
                      if (r.head.state > 0) CheckRecLayer(&r.head);
                    },
                    PutLabelRec);
  CheckTable<Line>(kLineType, breakFlag,
                   [](Line& r) {
                     KillIfInvalid(&r.head, {&r.beg, &r.end});
                     if (r.head.state > 0) CheckRecLayer(&r.head);
                     IndexTest(&r.arrow, kArrowType);
                     LineTypeTest(&r.lineType);
                   },
                   PutLineRec);
  CheckTable<Arc>(kArcType, breakFlag,
                  [revision](Arc& r) {
                    KillIfInvalid(&r.head, {&r.centre, &r.beg, &r.end});
                    if (r.head.state > 0) CheckRecLayer(&r.head);
                    LineTypeTest(&r.lineType);
                    // For old revisions the stored angles and radius are replaced by values worked
                    // out from the points: centre (0, 0) and beg (3, 4) give radius 5. This must
                    // follow the validity test, as the points are used in the calculation.
                    if (revision < 4 && r.head.state > 0) {
                      r.begAng = CalcAng(&r.centre, &r.beg);
                      r.endAng = CalcAng(&r.centre, &r.end);
                      r.radius = DistCoord(&r.centre, &r.beg);
                    }
                  },
                  PutArcRec);
  CheckTable<Circ>(kCircType, breakFlag,
                   [](Circ& r) {
                     KillIfInvalid(&r.head, {&r.centre});
                     if (r.head.state > 0) CheckRecLayer(&r.head);
                     LineTypeTest(&r.lineType);
                   },
                   PutCircRec);
  CheckTable<Spline>(kSplineType, breakFlag,
                     [](Spline& r) {
                       CheckRecLayer(&r.head);
                       IndexTest(&r.arrow, kArrowType);
                       LineTypeTest(&r.lineType);
                     },
                     PutSplineRec);
  CheckTable<Hot>(kHotType, breakFlag,
                  [](Hot& r) {
                    KillIfInvalid(&r.head, {&r.pt});
                    if (r.head.state > 0) CheckRecLayer(&r.head);
                  },
                  PutHotRec);
  CheckTable<Hatch>(kHatchType, breakFlag, [](Hatch& r) { CheckRecLayer(&r.head); }, PutHatchRec);
  CheckTable<Word>(kWordType, breakFlag,
                   [](Word& r) {
                     KillIfInvalid(&r.head, {&r.anchor});
                     if (r.head.state > 0) CheckRecLayer(&r.head);
                   },
                   PutWordRec);
  // A layer above the plan's own count is left as it is here: with 20 layers, 25 stays and 9000
  // becomes 1.
  CheckTable<CutPlane>(kCutPlaneType, breakFlag,
                       [](CutPlane& r) {
                         // A section marker is never killed: a bad layer only becomes layer 1.
                         if (r.head.layer < 1 || r.head.layer > kMaxLayer) r.head.layer = 1;
                       },
                       PutCutPlaneRec);
  CheckTable<Room>(kRoomType, breakFlag, [](Room& r) { CheckRecLayer(&r.head); }, PutRoomRec);
}

void CheckOpeningChains() {
  tb::Handle windMarks = NewCheckMarks(CountOf(kWindType));
  tb::Handle doorMarks = NewCheckMarks(CountOf(kDoorType));
  // Without the marks nothing could tell a reached opening from a stray one: nothing is killed then.
  if (windMarks != nullptr && doorMarks != nullptr) {
    // Wall chains are walked before those of Wall2, so an opening claimed by both stays with the
    // Wall.
    for (ElemTypeCode wallType : {kWallType, kWall2Type}) {
      const int32_t n = CountOf(wallType);
      for (int32_t w = 1; w <= n; ++w) {
        // Chains of dead walls are not walked, so their openings stay unmarked and are killed
        // below unless a live wall reaches them.
        if (GetElemRec(wallType, w)->state > 0) CheckWallChains(wallType, w, windMarks, doorMarks);
      }
    }
    for (ElemTypeCode type : {kWindType, kDoorType}) {
      tb::Handle marks = type == kWindType ? windMarks : doorMarks;
      const int32_t n = CountOf(type);
      for (int32_t i = 1; i <= n; ++i) {
        ElemHead* h = GetElemRec(type, i);
        if (h->state > 0 && !IsCheckMarked(marks, i)) h->state = 0;
      }
    }
  }
  KillHandle(&windMarks);
  KillHandle(&doorMarks);
}

void CheckOpeningPositions() {
  const int32_t n = CountOf(kWallType);
  for (int32_t w = 1; w <= n; ++w) {
    const Wall wall = *Rec<Wall>(kWallType, w);
    if (wall.head.state <= 0 || (wall.firstWind == 0 && wall.firstDoor == 0)) continue;
    CheckOpeningsOfWall(wall);
  }
}

// Has to follow the steps that kill elements: a label whose owner has died stays live but is
// detached, with owner 0. Owner kinds not listed in the switch are left untouched.
void CheckLabelOwners() {
  const int32_t n = CountOf(kLabelType);
  for (int32_t i = 1; i <= n; ++i) {
    Label l = *Rec<Label>(kLabelType, i);
    if (l.head.state <= 0) continue;
    switch (l.ownerKind) {
      case kWallType: case kWall2Type: case kWindType: case kDoorType: case kSymbType: case kLightType:
      case kCeilType: case kOldRoofType: case kNewRoofType: case kHatchType: case kVirtSyType:
      case kColuType:
        break;
      default:
        continue;
    }
    if (IsLiveElem(l.ownerKind, l.owner)) continue;
    l.ownerKind = 9;
    l.owner = 0;
    l.byte171 = 0;
    PutLabelRec(i, &l);
    gCheck.gCheckLabelsFreed = 1;
  }
}

// Changes the fonts of live notes, labels, section markers and words, and the three fonts in the
// plan settings. Does nothing when either list is missing or the count is not positive.
void RemapFonts(int16_t count, const int16_t* oldFonts, const int16_t* newFonts) {
  if (count <= 0 || oldFonts == nullptr || newFonts == nullptr) return;
  for (ElemTypeCode type : {kNoteType, kLabelType}) {
    const int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      const Note* note = Rec<Note>(type, i);  // Label repeats the Note layout
      if (note->head.state <= 0) continue;
      const int16_t font = MapFont(note->font, count, oldFonts, newFonts);
      if (font == note->font) continue;
      if (type == kNoteType) SetNoteField(i, kSetFont, &font);
      else SetLabelField(i, kSetFont, &font);
    }
  }
  int32_t n = CountOf(kCutPlaneType);
  for (int32_t i = 1; i <= n; ++i) {
    CutPlane c = *Rec<CutPlane>(kCutPlaneType, i);
    if (c.head.state <= 0) continue;
    const int16_t font = MapFont(c.font, count, oldFonts, newFonts);
    if (font == c.font) continue;
    c.font = font;
    PutCutPlaneRec(i, &c);
  }
  n = CountOf(kWordType);
  for (int32_t i = 1; i <= n; ++i) {
    Word w = *Rec<Word>(kWordType, i);
    if (w.head.state <= 0) continue;
    const int16_t font = MapFont(w.font, count, oldFonts, newFonts);
    if (font == w.font) continue;
    w.font = font;
    PutWordRec(i, &w);
  }
  // The hook returns the settings' own array, so the new fonts are written in place.
  int16_t* planFonts = GetDbSettingsHooks().planFonts();
  for (int16_t k = 0; k < 3; ++k) planFonts[k] = MapFont(planFonts[k], count, oldFonts, newFonts);
}

// ---- The whole check ----

// Text metrics of the Words of old plans, measured again with fractional widths: a line wider than its
// block scales the character size down, and a text height that does not match the measured lines
// gives the leading that makes it match.
void UpdWordMetrics(uint8_t* breakFlag) {
  if (Broken(breakFlag)) return;
  const bool wasFract = SetPlanFractFonts(true);
  const int32_t n = CountOf(kWordType);
  for (int32_t i = 1; i <= n; ++i) {
    // Breaks out instead of returning, so that the former font width setting is restored at the
    // end.
    if (PollCheckBreak(breakFlag)) break;
    Word w = *Rec<Word>(kWordType, i);
    if (w.head.state <= 0) continue;
    const char* text = GetTextMemoStr(w.text);
    const int16_t* starts = GetTextMemoStyles(w.text);
    const int32_t len = GetTextMemoLength(w.text);
    const int32_t lines = GetTextMemoStyleCount(w.text);
    if (text == nullptr || starts == nullptr || lines < 1 || w.textSize <= 0.0) continue;
    double widest = 0.0;
    char line[256];
    for (int32_t k = 1; k <= lines; ++k) {
      GetTextLine(text, len, starts, k, false, line);
      const double width = MeasureTextWidth(w.font, w.face, w.slant, w.textSize, line);
      if (width > widest) widest = width;
    }
    // The size shrinks in proportion: a widest line of 12 in a block of 10 turns size 3 into 2.5.
    // The line height is measured only afterwards, because it depends on the new size.
    if (widest > w.blockWidth && widest > 0.0 && w.blockWidth > 0.0) w.textSize *= w.blockWidth / widest;
    double lineHeight = 0.0, baseline = 0.0;
    MeasureTextLine(w.font, w.face, w.slant, w.textSize, w.spacing, &lineHeight, &baseline);
    // A return at the end of the text opens one more, empty line, which takes up height too.
    const int32_t lineCount = w.lineCount + ((len > 0 && text[len - 1] == '\r') ? 1 : 0);
    if (lineCount > 0 && std::fabs(lineCount * lineHeight - w.blockHeight) > 0.0001) {
      lineHeight = w.blockHeight / lineCount;
      // With 4 lines, block height 20 and size 4, the line height becomes 5 and the spacing 1.
      w.spacing = lineHeight - w.textSize;
      // The block is too low for its text: height 10 for 4 lines of size 4 would need a spacing of
      // -1.5. The spacing is set to 0 and the block height follows the measured lines instead.
      if (w.spacing < 0.0) {
        w.spacing = 0.0;
        MeasureTextLine(w.font, w.face, w.slant, w.textSize, w.spacing, &lineHeight, &baseline);
        w.blockHeight = lineCount * lineHeight;
      }
    }
    PutWordRec(i, &w);
  }
  SetPlanFractFonts(wasFract);
}

// Returns 0 when the check ran or was skipped, otherwise an error with MemFullFlag set. A user
// break also gives 0, so the caller must look at breakFlag to tell whether all records were seen.
int16_t CheckPlanDb(bool mergeMode, bool fromFile, bool skipUpdates, uint8_t* breakFlag, int16_t version,
                    int16_t revision, int16_t fontCount, const int16_t* oldFonts, const int16_t* newFonts) {
  if (SkipPlanCheck() != 0) return 0;
  // Must come first, since the walks below trust the counts and would otherwise run past the end
  // of a table.
  FitCountsToTables();
  gKeepDeleted = CurUndoLog().count > 0;
  int16_t err = CheckMemoHeap();
  if (err != 0) {
    SetMemFullFlag();
    return err;
  }
  // Built once and handed to the reference checks. ReleaseUnclaimedMemos gets it last, after
  // CheckLateMemoRefs, the final check to use it.
  tb::Handle kinds = nullptr;
  if (BuildMemoKindTable(&kinds) != 0) {
    SetMemFullFlag();
    return -108;
  }
  int16_t emptyFill = 0;
  if (version < 4230 && (CountOf(kCeilType) > 0 || CountOf(kNewRoofType) > 0)) emptyFill = FindEmptyFill();
  CheckPolyRefs(kinds, emptyFill);
  PushCursor(kBusyCursorKind);
  CheckAddParRefs(kinds);
  CheckVirtSyRefs(kinds);
  CheckGroupRefs(kinds);
  if (version >= 4100 && fromFile && !Broken(breakFlag)) GetCoreHooks().bindPlanLibParts(0, breakFlag);
  CheckNodes(breakFlag);
  CheckWalls(version, breakFlag);
  CheckWall2s(version, breakFlag);
  CheckColus(breakFlag);
  CheckElemRecords(revision, breakFlag);
  // This step and the next take no breakFlag, so they run over the whole tables even after a
  // break.
  CheckOpeningChains();
  CheckOpeningPositions();
  CheckDimRefs();
  CheckLabelOwners();
  CheckDimsAndNotes(version, revision, breakFlag);
  if (version >= 4100 && fromFile) RemapFonts(fontCount, oldFonts, newFonts);
  PopCursor();
  CheckLateMemoRefs(kinds);
  // Comes after RemapFonts, because the words are measured with the font they refer to.
  if (version <= 4160) UpdWordMetrics(breakFlag);
  const DbSettingsHooks& settings = GetDbSettingsHooks();
  if (version < 4240) settings.setArcFitTol(0.01);
  // Also catches a tolerance read from a newer plan: 0.0005 becomes 0.05, while plans before 4240
  // have just been given 0.01 and keep it.
  if (settings.arcFitTol() < 0.001) settings.setArcFitTol(0.05);
  NewUnIds(version, revision);
  if (!mergeMode && !skipUpdates && version < 4240) NewCutPlaneIds();
  if (version < 4490 && !skipUpdates) UpdAllExtentsAndBoxes();
  ReleaseUnclaimedMemos(kinds);
  gKeepDeleted = false;
  return 0;
}
