/*
 * Ties each element table's type to its section id and record size in one constant table.
 * PlanTableSects gives the table's first entry, to be walked for kPlanTableSects entries in order;
 * FindPlanTableSect searches it by section id. Both return pointers into the constant table, so
 * the caller must not free them.
 */
#include "planfile/plan_format.h"

#include "database/element_tables.h"

namespace {

// The ids do not rise steadily: 522 stands between 493 and 495, so a binary search would not work.
// When a table is added, kPlanTableSects must grow with it; a count larger than the list would
// leave zeroed entries at the end.
constexpr PlanTableSect kTables[kPlanTableSects] = {
    {kNodeType, 481, kNodeRecSize},       {kHotType, 482, kHotRecSize},
    {kWallType, 483, kWallRecSize},       {kColuType, 484, kColuRecSize},
    {kGableType, 485, kGableRecSize},     {kWindType, 486, kWindRecSize},
    {kDoorType, 487, kDoorRecSize},       {kSymbType, 488, kSymbRecSize},
    {kLightType, 489, kLightRecSize},     {kCeilType, 490, kCeilRecSize},
    {kOldRoofType, 491, kOldRoofRecSize}, {kNewRoofType, 492, kNewRoofRecSize},
    {kRoomType, 493, kRoomRecSize},       {kLevDimType, 522, kLevDimRecSize},
    {kRadDimType, 495, kRadDimRecSize},   {kAngDimType, 496, kAngDimRecSize},
    {kElDimType, 497, kElDimRecSize},     {kDimType, 498, kDimRecSize},
    {kDimElemType, 499, kDimElemRecSize}, {kWinDimType, 500, kWinDimRecSize},
    {kHatchType, 501, kHatchRecSize},     {kNoteType, 502, kNoteRecSize},
    {kLabelType, 503, kLabelRecSize},     {kWordType, 504, kWordRecSize},
    {kLineType, 505, kLineRecSize},       {kArcType, 506, kArcRecSize},
    {kCircType, 507, kCircRecSize},       {kSplineType, 508, kSplineRecSize},
    {kPictObjType, 509, kPictObjRecSize}, {kArrowType, 510, kArrowRecSize},
    {kCutPlaneType, 511, kCutPlaneRecSize}, {kCameraType, 512, kCameraRecSize},
    {kCamSetType, 513, kCamSetRecSize},   {kVirtSyType, 514, kVirtSyRecSize},
    {kGroupType, 516, kGroupRecSize},     {kWall2Type, 517, kWall2RecSize},
};

// The sizes the format fixes for some tables agree with the tables' own.
static_assert(kLevDimRecSize == 168 && kRadDimRecSize == 224 && kAngDimRecSize == 352 && kElDimRecSize == 144 &&
              kDimElemRecSize == 208 && kWinDimRecSize == 184 && kLabelRecSize == 280 && kCutPlaneRecSize == 320 &&
              kCameraRecSize == 240 && kCamSetRecSize == 120 && kGroupRecSize == 152);

}  // namespace

const PlanTableSect* PlanTableSects() { return kTables; }

const PlanTableSect* FindPlanTableSect(int16_t sectId) {
  // Compares entry by entry; 522 is found at the 14th entry, while 494 runs through the whole
  // table and gives nil.
  for (const PlanTableSect& t : kTables) {
    if (t.sectId == sectId) return &t;
  }
  return nullptr;
}
