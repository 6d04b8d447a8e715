/*
 * Works out the bounding extents of plan elements from their geometry and caches them in the
 * element records. The outline functions widen a caller's box by one element. The record writers
 * start from an empty box, gather the outline, add a height range where the element has one, store
 * the result and then recompute the checksum. The by-index and whole-table passes wrap these
 * writers: they lock the table, and where asked the record heap, before taking a record pointer.
 * Objects and rooms can also post their boxes through field setters, so one computation can serve
 * a loose record and its table entry.
 */
#include "geom/elem_extents.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "geom/elem_edges.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"

namespace ef = elemfields;

namespace {

// The limits are inverted, so the first point added replaces all four. A box that stays inverted
// (xMin above xMax) means that no point was added.
constexpr Box kEmptyPlanBox{1e25, 1e25, -1e25, -1e25};  // walls, columns, objects
constexpr Box kEmptyPolyBox{1e6, 1e6, -1e6, -1e6};      // slabs, roofs, rooms, fills
constexpr int16_t kBox3DField = 1243;
constexpr int16_t kRoomBoxField = 1244;

double StoryLevel(const void* rec) { return GetViewStoryLevel(static_cast<const ElemHead*>(rec)->story); }

Box3D WithHeights(const Box& plan, double zMin, double zMax) {
  return {plan.xMin, plan.yMin, plan.xMax, plan.yMax, zMin, zMax};
}

// Both sides of an axis are tested separately, without else: the first point put into an inverted
// box has to set the minimum and the maximum.
void Widen(Box* box, Coord p) {
  if (p.x < box->xMin) box->xMin = p.x;
  if (p.x > box->xMax) box->xMax = p.x;
  if (p.y < box->yMin) box->yMin = p.y;
  if (p.y > box->yMax) box->yMax = p.y;
}

// The result of AddRotatedBox is dropped, so a polygon without points comes back as the inverted
// start box.
Box PolyBox(const PolySubRec& poly) {
  Box box = kEmptyPolyBox;
  AddRotatedBox(&poly, &box, false, 0.0);
  return box;
}

// Keeps a table handle (and the record heap) locked while a pass walks it, restoring their states.
class TableLock {
 public:
  // A Toolbox block can move while its handle is unlocked, which would leave record pointers
  // dangling, so the lock must exist before the first pointer is taken. A null handle is skipped
  // here and again in the destructor.
  TableLock(int16_t slot, bool withHeap)
      : table_(ElemHdls()[slot]), heap_(withHeap ? MemoHeapHdl() : nullptr) {
    if (table_ != nullptr) tableState_ = LockHdlState(table_);
    if (heap_ != nullptr) heapState_ = LockHdlState(heap_);
  }
  // Restores the saved states instead of simply unlocking, in reverse order, so a handle that was
  // already locked outside stays locked after an inner pass.
  ~TableLock() {
    if (heap_ != nullptr) RestoreHdlState(heap_, heapState_);
    if (table_ != nullptr) RestoreHdlState(table_, tableState_);
  }
  // A copy would restore the same saved states a second time, possibly while another holder still
  // counts on the lock.
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

 private:
  tb::Handle table_;
  tb::Handle heap_;
  tb::SignedByte tableState_ = 0;
  tb::SignedByte heapState_ = 0;
};

// No range check is made here: callers test the index with InTable or loop from 1 to the table's
// count. The pointer leads into the table, so it holds while the table stays in place.
template <typename T>
T* TableRec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

// Indexes are 1-based: with 10 records, 1 to 10 pass, while 0 and negative values fail.
bool InTable(ElemTypeCode type, int32_t ind) { return ind >= 1 && ind <= GetElemCount(type, nullptr, false); }

// Walks every record of a table with the writer, the table (and the heap) locked.
template <typename T>
void UpdTable(ElemTypeCode type, int16_t slot, bool withHeap, void (*writer)(T*)) {
  TableLock lock(slot, withHeap);
  // The count is read once, so a writer must not add or remove records. The writers test the
  // record's state themselves, which is why each index is passed on unfiltered.
  const int32_t count = GetElemCount(type, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) writer(TableRec<T>(type, i));
}

Coord DimElemPt(int32_t ind) { return reinterpret_cast<const DimElem*>(GetDimElemRec(ind))->pt; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Outlines

namespace {

// The hidden bit of a layer's flag word.
constexpr int16_t kHiddenLayerFlag = 1;

void AddBand(Box* box, Coord b, Coord e, double begOff, double endOff, double begThick, double endThick,
             double arc, uint8_t side) {
  // The band's corners are used from index 1 to 4; slot 0 is not read here.
  Coord ring[6];
  CalcBandPoly(&b, &e, ring, begOff, endOff, begThick, endThick, arc, side);
  for (int i = 1; i <= 4; ++i) Widen(box, ring[i]);
  // The corners alone miss the bulge of a curved band. Its two long faces run 1 to 2 and 4 to 3,
  // the same direction, so one signed arc angle fits both.
  if (std::fabs(arc) >= kWallArcEps) {
    WidenBoxByArc(box, ring[1], ring[2], arc);
    WidenBoxByArc(box, ring[4], ring[3], arc);
  }
}

}  // namespace

bool IsExtentElemShown(const ElemHead& head, bool filter) {
  if (!filter) return true;
  if (head.story != GetCurStory()) return false;
  // Bit 0 alone decides: a flag word of 5 hides the layer, 4 does not.
  return (GetLayerFlags(head.layer) & kHiddenLayerFlag) == 0;
}

void AddWallExtent(const Wall* wall, int32_t ind, Box* box, bool filter) {
  Wall rec;
  // A given record wins and ind is then ignored. With a null record the index goes to the lookup
  // unchecked, so the caller must pass a valid one. The work then runs on a local copy, not on a
  // pointer into the table.
  std::memcpy(&rec, wall != nullptr ? static_cast<const void*>(wall) : GetWallRec(ind), sizeof rec);
  if (!IsExtentElemShown(rec.head, filter)) return;
  // The ends come from the nodes, not from the wall record, so moving a node outdates the cached
  // box of its walls until their writer runs again.
  const Coord b = NodePos(rec.begNode);
  const Coord e = NodePos(rec.endNode);
  AddBand(box, b, e, rec.offset, rec.offset, rec.thick, rec.thick, rec.arcAngle, 1);
}

void AddWall2Extent(const Wall2* wall2, int32_t ind, Box* box, bool filter) {
  Wall2 rec;
  std::memcpy(&rec, wall2 != nullptr ? static_cast<const void*>(wall2) : GetWall2Rec(ind), sizeof rec);
  if (!IsExtentElemShown(rec.head, filter)) return;
  // A positive count is not enough: if the outline's block holds no points, AddRotatedBox returns
  // false and the band below is used instead.
  if (rec.workOutline.pointCount > 0 && AddRotatedBox(&rec.workOutline, box, false, 0.0)) return;
  // Unlike a wall, the two ends can differ in offset and thickness, so both pairs are passed.
  AddBand(box, rec.begC, rec.endC, ef::Read<double>(&rec, ef::kWall2BegOffset),
          ef::Read<double>(&rec, ef::kWall2EndOffset), ef::Read<double>(&rec, ef::kWall2BegThick),
          ef::Read<double>(&rec, ef::kWall2EndThick), rec.arcAngle, ef::Read<uint8_t>(&rec, ef::kWall2Side));
}

void AddColuExtent(const Colu* colu, int32_t ind, Box* box, bool filter) {
  Colu rec;
  std::memcpy(&rec, colu != nullptr ? static_cast<const void*>(colu) : GetColuRec(ind), sizeof rec);
  if (!IsExtentElemShown(rec.head, filter)) return;
  Coord core[4], veneer[4];
  CalcColuCorners(&rec, core, veneer);
  for (const Coord& p : veneer) Widen(box, p);
}

void AddOldRoofExtent(int32_t oldRoofInd, Box* box, bool filter) {
  OldRoof rec;
  std::memcpy(&rec, GetOldRoofRec(oldRoofInd), sizeof rec);
  if (!IsExtentElemShown(rec.head, filter)) return;
  const int32_t n = GetOldRoofPointCount(&rec);
  Coord p;
  // Points are numbered from 1, and one that cannot be read is left out without ending the walk.
  for (int32_t i = 1; i <= n; ++i) {
    if (GetOldRoofPoint(&rec, i, &p)) Widen(box, p);
  }
}

// ---------------------------------------------------------------------------------------------
// Elevations

double GetWallBotElev(const Wall* wall) { return StoryLevel(wall) + wall->bottom; }

double GetWall2BotElev(const Wall2* wall2) { return StoryLevel(wall2) + wall2->bottom; }

double GetColuBotElev(const Colu* colu) { return StoryLevel(colu) + colu->bottom; }

// The height is the pivot height plus the distance from the pivot line times the slope's tangent,
// signed by side. For a pivot line from (0, 0) to (10, 0) and the point (3, 4), the cross product
// has size 40 and the distance is 40 / 10 = 4. At 45 degrees the plane there is 4 above or 4 below
// the pivot height.
void GetNewRoofElev(const NewRoof* newRoof, double* zOut, double x, double y, double* sideOut) {
  const Coord b = newRoof->pivotBeg, e = newRoof->pivotEnd;
  const Coord axis{e.x - b.x, e.y - b.y}, to{x - b.x, y - b.y};
  const double c = CrossVect(axis, to);
  const double len = std::hypot(axis.x, axis.y);
  // Distance from the infinite pivot line (from its begin point when the line has no length).
  const double d = len > LenEps ? std::fabs(c) / len : std::hypot(to.x, to.y);
  // The plane rises where the sign of the cross product agrees with the roof's side and falls
  // across the line. On a pivot line that has length, the distance is 0, so the sign chosen there
  // has no effect.
  const double s = (newRoof->side <= 0) == (c <= 0.0) ? 1.0 : -1.0;
  *zOut = StoryLevel(newRoof) + s * d * std::tan(newRoof->slopeAngle * kPi / 180.0) + newRoof->pivotHeight;
  // The raw cross product grows with the length of the pivot line; its sign gives the side, its
  // size is not a distance.
  if (sideOut != nullptr) *sideOut = c;
}

// ---------------------------------------------------------------------------------------------
// Construction elements

namespace {

// Walls, Wall2s and columns: the plan box of their outline from the empty box, and the height range
// from their bottom elevation.
template <typename T>
void UpdBodyExtent(T* rec, void (*add)(const T*, int32_t, Box*, bool), double botElev) {
  if (rec->head.state <= 0) return;
  Box box = kEmptyPlanBox;
  // The record is passed directly, so index 0 is not looked up. The filter is off because the
  // cache must also be right for elements on other stories or hidden layers.
  add(rec, 0, &box, false);
  rec->box3D = WithHeights(box, botElev, botElev + rec->height);
  // Comes after the box is stored, so that the checksum is taken from the record with its new
  // extent.
  UpdElemCheckSum(rec, false);
}

}  // namespace

void UpdWallExtent(Wall* wall) { UpdBodyExtent(wall, AddWallExtent, GetWallBotElev(wall)); }

void UpdWall2Extent(Wall2* wall2) { UpdBodyExtent(wall2, AddWall2Extent, GetWall2BotElev(wall2)); }

void UpdColuExtent(Colu* colu) { UpdBodyExtent(colu, AddColuExtent, GetColuBotElev(colu)); }

void UpdCeilExtent(Ceil* ceil) {
  if (ceil->head.state != 1) return;
  // The elevation is the top face and the thickness hangs below it: level 3, elevation 0 and
  // thickness 0.2 give heights 2.8 to 3.
  const double zMax = StoryLevel(ceil) + ceil->elev;
  ceil->box3D = WithHeights(PolyBox(ceil->poly), zMax - ceil->thick, zMax);
  UpdElemCheckSum(ceil, false);
}

void UpdNewRoofExtent(NewRoof* newRoof) {
  if (newRoof->head.state != 1) return;
  Box box = PolyBox(newRoof->poly);
  // The pivot line may lie outside the outline, so its ends are added before the corners are taken
  // for the heights.
  Widen(&box, newRoof->pivotBeg);
  Widen(&box, newRoof->pivotEnd);
  double zMin = 1e9, zMax = -1e9;
  const Coord corners[4] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax},
                            {box.xMin, box.yMax}};
  // A plane reaches its highest and lowest values over a rectangle at the corners, so four samples
  // bound it. They bound the plan box, so the range can exceed that of the outline itself.
  for (const Coord& c : corners) {
    double z;
    GetNewRoofElev(newRoof, &z, c.x, c.y, nullptr);
    zMin = std::min(zMin, z);
    zMax = std::max(zMax, z);
  }
  // The thickness is added upwards only, which makes the computed plane the underside of the roof.
  newRoof->box3D = WithHeights(box, zMin, zMax + newRoof->thick);
  UpdElemCheckSum(newRoof, false);
}

// The level count is read by byte offset, so this stops the build if a layout change moves it away
// from the 12 bytes after rsv176.
static_assert(offsetof(OldRoof, rsv176) + 6 * sizeof(int16_t) == ef::kOldRoofLevelCount,
              "the level count follows the six level ends");

void UpdOldRoofExtent(OldRoof* oldRoof) {
  if (oldRoof->head.state <= 0) return;
  std::vector<Coord> pts;
  const int32_t n = GetOldRoofPointCount(oldRoof);
  Coord p;
  for (int32_t i = 1; i <= n; ++i) {
    if (GetOldRoofPoint(oldRoof, i, &p)) pts.push_back(p);
  }
  Box box;
  // With no readable point this yields the inverted box, which is stored as it is.
  CalcRotCoordsBox(static_cast<int32_t>(pts.size()), pts.data(), &box, false, 0.0);
  // The roof rises by its first level and each further level up to its level count (at most the
  // five heights the record holds).
  const int32_t levels = std::clamp<int32_t>(ef::Read<int16_t>(oldRoof, ef::kOldRoofLevelCount), 1, 5);
  // Two levels of 2.0 and 1.5 give a height of 3.5. A stored count of 0 is raised to 1 and a count
  // of 9 is cut to 5, which keeps the index inside the array.
  double height = 0.0;
  for (int32_t i = 0; i < levels; ++i) height += oldRoof->levelHeights[i];
  const double zMin = StoryLevel(oldRoof) + oldRoof->pivotElev;
  oldRoof->box3D = WithHeights(box, zMin, zMin + height);
  UpdElemCheckSum(oldRoof, false);
}

namespace {

// Type 0 marks an unknown kind, and ObjExtent then leaves without writing anything.
ElemTypeCode ObjType(int16_t kind) {
  switch (kind) {
    case 3: return kSymbType;
    case 4: return kLightType;
    case 5: return kVirtSyType;
    case 6: return kRoomType;
    default: return 0;
  }
}

// The extent of a library-part element into rec (when given) and, with post, into the table record
// ind through the field setter.
void ObjExtent(int32_t ind, void* rec, int16_t kind, bool post) {
  const ElemTypeCode type = ObjType(kind);
  if (type == 0) return;
  const bool inTable = InTable(type, ind);
  if (rec == nullptr && !inTable) return;
  const void* src = rec != nullptr ? rec : GetElemRec(type, ind);
  Symb obj;
  // All four kinds are read through the Symb layout, so their records must keep the head, the
  // elevation and the 3D box at the same offsets as Symb.
  std::memcpy(&obj, src, sizeof obj);
  if (obj.head.state <= 0) return;
  Coord corners[4];
  CalcVisObjCorners(ind, src, kind, corners);
  Box box;
  CalcRotCoordsBox(4, corners, &box, false, 0.0);
  // A virtual symbol stands in a section or elevation, which has no story levels.
  const double z = kind == 5 ? 0.0 : StoryLevel(&obj) + obj.elev;
  // Both heights are equal, so the extent is flat: level 3 and elevation 0.8 give 3.8 for both.
  const Box3D box3D = WithHeights(box, z, z);
  if (rec != nullptr) {
    std::memcpy(static_cast<char*>(rec) + offsetof(Symb, box3D), &box3D, sizeof box3D);
    UpdElemCheckSum(rec, false);
  }
  // An index outside the table is not posted, though a given record has already been updated by
  // then.
  if (post && inTable) SetSymbKindField(ind, kBox3DField, &box3D, kind);
}

}  // namespace

// Index 0 serves a record that has no table entry yet: the box goes into rec and nothing is
// posted.
void UpdObjExtent(int32_t ind, void* rec, int16_t kind) { ObjExtent(ind, rec, kind, ind > 0); }

void UpdRoomExtent(int32_t roomInd, Room* room) {
  const bool inTable = InTable(kRoomType, roomInd);
  if (room == nullptr && !inTable) return;
  const Room* src = room != nullptr ? room : TableRec<Room>(kRoomType, roomInd);
  if (src->head.state <= 0) return;
  UpdObjExtent(roomInd, room, 6);
  PolySubRec poly;
  std::memcpy(&poly, &src->poly, sizeof poly);
  // This plan box follows the room's polygon, whereas the 3D extent above comes from the object's
  // corners; the two can differ.
  const Box box = PolyBox(poly);
  if (room != nullptr) {
    room->box = box;
    // UpdObjExtent already refreshed the checksum, but the plan box has changed since, so it is
    // computed again.
    UpdElemCheckSum(room, false);
  }
  if (inTable) SetRoomField(roomInd, kRoomBoxField, &box);
}

// ---------------------------------------------------------------------------------------------
// Drafting elements

void UpdHatchBox(Hatch* hatch) {
  if (hatch->head.state != 1) return;
  Box box = PolyBox(hatch->poly);
  // The text point counts towards the box only while the area text is not hidden.
  if (hatch->hideArea == 0) Widen(&box, hatch->textPt);
  hatch->box = box;
  UpdElemCheckSum(hatch, false);
}

void UpdDimBox(int32_t dimInd) {
  // Both tables are locked because CalcDimBox holds a pointer into one while it walks the other.
  TableLock dims(kDimSlot, false);
  TableLock elems(kDimElemSlot, false);
  if (InTable(kDimType, dimInd)) CalcDimBox(TableRec<Dim>(kDimType, dimInd));
}

void CalcDimBox(Dim* dim) {
  if (dim->head.state <= 0) return;
  const int32_t count = GetElemCount(kDimElemType, nullptr, false);
  int32_t cur = dim->firstDimElem;
  // A dimension with no valid first element keeps its old box and checksum.
  if (cur < 1 || cur > count) return;
  const Coord first = DimElemPt(cur);
  // The last element of the chain, walked at most once over the table.
  for (int32_t steps = 0; steps < count; ++steps) {
    // A link outside 1 to count ends the chain. The step limit also ends a chain that loops back
    // on itself.
    const int32_t next = reinterpret_cast<const DimElem*>(GetDimElemRec(cur))->nextLink;
    if (next < 1 || next > count) break;
    cur = next;
  }
  const Coord last = DimElemPt(cur);
  // The ends may come in either order, so each axis is sorted: (5, 2) and (1, 2) give x from 1 to
  // 5 and y from 2 to 2. Points between the two ends are not consulted.
  dim->box = {std::min(first.x, last.x), std::min(first.y, last.y), std::max(first.x, last.x),
              std::max(first.y, last.y)};
  UpdElemCheckSum(dim, false);
}

void UpdAngDimBox(AngDim* angDim) {
  const Coord l1 = angDim->leg1End, l2 = angDim->leg2End;
  Box box{std::min(l1.x, l2.x), std::min(l1.y, l2.y), std::max(l1.x, l2.x), std::max(l1.y, l2.y)};
  Widen(&box, angDim->textPt);
  angDim->box = box;
  UpdElemCheckSum(angDim, false);
}

void UpdRadDimBox(RadDim* radDim) {
  // The fourth point is part of the dimension only when its byte says so.
  const Coord pts[4] = {radDim->pt1, radDim->pt2, radDim->pt3, radDim->pt4};
  // The optional point stands last in the array, so a count of 3 leaves it out.
  CalcRotCoordsBox(radDim->hasPt4 != 0 ? 4 : 3, pts, &radDim->box, false, 0.0);
  UpdElemCheckSum(radDim, false);
}

// ---------------------------------------------------------------------------------------------
// By index

void UpdWallExtentInd(int32_t wallInd) {
  TableLock lock(kWallSlot, false);
  if (InTable(kWallType, wallInd)) UpdWallExtent(TableRec<Wall>(kWallType, wallInd));
}

void UpdWall2ExtentInd(int32_t wall2Ind) {
  // The heap is locked too for types whose writer reads a stored polygon or point block; walls and
  // columns need just their table.
  TableLock lock(kWall2Slot, true);
  if (InTable(kWall2Type, wall2Ind)) UpdWall2Extent(TableRec<Wall2>(kWall2Type, wall2Ind));
}

void UpdHatchBoxInd(int32_t hatchInd) {
  TableLock lock(kHatchSlot, true);
  if (InTable(kHatchType, hatchInd)) UpdHatchBox(TableRec<Hatch>(kHatchType, hatchInd));
}

// ---------------------------------------------------------------------------------------------
// Whole plan

void UpdAllWallExtents() { UpdTable<Wall>(kWallType, kWallSlot, false, UpdWallExtent); }

void UpdAllColuExtents() { UpdTable<Colu>(kColuType, kColuSlot, false, UpdColuExtent); }

void UpdAllObjExtents(int16_t kind) {
  // Rooms (kind 6) are turned away here although ObjType knows them; they have their own writer
  // with a second box.
  if (kind < 3 || kind > 5) return;
  const ElemTypeCode type = ObjType(kind);
  TableLock lock(kind == 3 ? kSymbSlot : kind == 4 ? kLightSlot : kVirtSySlot, false);
  const int32_t count = GetElemCount(type, nullptr, false);
  // A whole-plan refresh writes the table records directly; it posts no field changes.
  for (int32_t i = 1; i <= count; ++i) ObjExtent(i, GetElemRec(type, i), kind, false);
}

void UpdAllCeilExtents() { UpdTable<Ceil>(kCeilType, kCeilSlot, true, UpdCeilExtent); }

void UpdAllNewRoofExtents() { UpdTable<NewRoof>(kNewRoofType, kNewRoofSlot, true, UpdNewRoofExtent); }

void UpdAllOldRoofExtents() { UpdTable<OldRoof>(kOldRoofType, kOldRoofSlot, true, UpdOldRoofExtent); }

// Each pass takes and releases its own locks, so the tables are locked one after another, not all
// at once.
void UpdAllExtents() {
  UpdAllWallExtents();
  UpdAllColuExtents();
  UpdAllObjExtents(3);
  UpdAllObjExtents(4);
  UpdAllObjExtents(5);
  UpdAllCeilExtents();
  UpdAllNewRoofExtents();
  UpdAllOldRoofExtents();
}

void UpdAllDimBoxes() {
  // UpdTable locks just the dimension table, so the element table is locked around the whole pass.
  TableLock elems(kDimElemSlot, false);
  UpdTable<Dim>(kDimType, kDimSlot, false, CalcDimBox);
}

void UpdAllExtentsAndBoxes() {
  UpdAllExtents();
  UpdAllDimBoxes();
  UpdTable<Hatch>(kHatchType, kHatchSlot, true, UpdHatchBox);
}

// ---------------------------------------------------------------------------------------------
// Centres

void GetPolyBoxCenter(const PolySubRec* poly, Coord* out) {
  // This is the middle of the bounding box, not the centroid, so for an L-shaped outline it can
  // fall outside the polygon. Without points the inverted limits cancel out and give (0, 0).
  const Box box = PolyBox(*poly);
  *out = {(box.xMin + box.xMax) / 2.0, (box.yMin + box.yMax) / 2.0};
}

void GetOldRoofCenter(int32_t oldRoofInd, Coord* out) {
  Box box = kEmptyPlanBox;
  // The filter is off, so the centre is found whatever the story or layer of the roof. The index
  // must be valid, as it is not checked here.
  AddOldRoofExtent(oldRoofInd, &box, false);
  *out = {(box.xMin + box.xMax) / 2.0, (box.yMin + box.yMax) / 2.0};
}
