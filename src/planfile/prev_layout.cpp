/*
 * Converts element records between the previous plan-file layout and the current one, driven in
 * both directions by one set of tables that pair an old offset with a current offset. On reading,
 * a section's old records are read straight into the grown element table at the place of the new
 * ones, their check words are tested, their bytes are swapped when the file has the other order,
 * and they are converted in place. Check words must be tested before the swap and the swap must
 * precede the conversion, since each step reads the bytes the step before it leaves. On writing,
 * the records are rebuilt in a cleared scratch block, given check words and written section by
 * section. The table of sections ties each section number to its type, both record sizes and its
 * three routines, which are thin calls of the shared range functions with that type's layout.
 */
#include "planfile/prev_layout.h"

#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "database/plan_stream.h"
#include "database/record_store.h"
#include "database/wall_node_index.h"
#include "planfile/section_readers.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

// How one previous-layout value is held, and how it becomes the current value.
enum Kind : uint8_t {
  kBytes,   // `count` single bytes, copied as they are, never swapped
  kI16,     // `count` int16
  // The two widths differ for this kind, so it always stands for one value and a row's count is
  // not looked at; a run of such values takes one row each.
  kU16Z32,  // uint16 widened without sign into an int32
  kI32,     // `count` int32
  // Swapped exactly like kI32, since only the width of 4 matters there, and copied unchanged in
  // the conversion.
  kF32,     // `count` 4-byte reals
  kF64,     // `count` 8-byte reals
  // The count is the whole field with its terminator, so a field of 16 holds at most 15 characters
  // once converted.
  kText,    // a zero-terminated text of `count` bytes
  kS8S16,   // a byte widened with its sign into an int16
  kU8U16,   // a byte widened without sign into an int16
};

// Cannot clash with a real place: current offsets of kept values start behind the element head,
// which PrevLayoutTablesSound checks.
constexpr int16_t kDropped = -1;

// One row of a type's field table: old offset, what lies there, how many, current offset (kDropped:
// the value belongs to the previous layout only). Head rows (old offsets 1, 14, 15, 24, 25) name the
// type-specific head bytes that the current record takes.
struct Row {
  int16_t old;
  Kind kind;
  int16_t count;
  int16_t cur;
};

// Gives the bytes a row covers in the old record, so six kF64 give 48. The widening kinds give the
// size of their single value whatever the count says. The plain copies in both directions use this
// as their length.
int32_t OldWidth(const Row& r) {
  switch (r.kind) {
    case kBytes:
    case kText: return r.count;
    case kI16: return 2 * r.count;
    case kU16Z32: return 2;
    case kI32:
    case kF32: return 4 * r.count;
    case kF64: return 8 * r.count;
    case kS8S16:
    case kU8U16: return 1;
  }
  return 0;
}
// Differs from OldWidth only for the three widening kinds; the others keep their size, which is
// why they can be copied byte for byte. Used to check and mark the current record, where a node's
// byte 1 takes up both 48 and 49.
int32_t CurWidth(const Row& r) {
  switch (r.kind) {
    case kU16Z32: return 4;
    case kS8S16:
    case kU8U16: return 2;
    default: return OldWidth(r);
  }
}

using Rows = std::vector<Row>;

// Which texts are translated for the script of a font the record names, rather than plainly.
enum class FontTexts : uint8_t { kNone, kNote, kCutPlane };

// Everything the range functions need to know of one type. The parts are applied one after the
// other to the same record, which lets Room build on the object's rows and Label on the note's
// rows instead of repeating them. Both sizes are strides between records in a table as well as
// record lengths.
struct Layout {
  ElemTypeCode type;
  int16_t oldSize;
  int16_t newSize;
  // Read only by SwapPrevHead. It must agree with the rows at 14 and 15: swapping two single bytes
  // as an int16 would exchange them, and leaving an int16 unswapped would garble it.
  bool bytes14;  // head slot 14 holds two single bytes (else one int16)
  bool bytes24;  // head slot 24 likewise
  FontTexts fontTexts;
  // Addresses of the row tables, not copies, so the tables have to outlive the layout; here both
  // are constants at namespace scope.
  std::vector<const Rows*> parts;
};

// The arrowhead of Arrow and Label: a byte, two dropped bytes, a byte, a dropped int32, three doubles.
Rows ArrowHeadRows(int16_t old, int16_t cur) {
  // Covers 32 bytes on both sides. With old 32 and cur 48, byte 32 goes to 48, byte 35 to 51 and
  // the doubles at 40 to 63 go to 56 to 79, while 33, 34 and 36 to 39 are dropped and leave zeros
  // at 49, 50 and 52 to 55.
  return {{old, kBytes, 1, cur},
          {static_cast<int16_t>(old + 1), kBytes, 2, kDropped},
          {static_cast<int16_t>(old + 3), kBytes, 1, static_cast<int16_t>(cur + 3)},
          {static_cast<int16_t>(old + 4), kI32, 1, kDropped},
          {static_cast<int16_t>(old + 8), kF64, 3, static_cast<int16_t>(cur + 8)}};
}
// Appends the lists in the order given. The order does not change the result of a conversion, as
// each row names its own bytes and no two rows of a sound table share any.
Rows Join(std::initializer_list<Rows> parts) {
  Rows all;
  for (const Rows& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The field tables. Header byte 1 is widened with its sign into Wall 112, AngDim 308, ElDim 90,
// Dim 114, CutPlane 48, Label, RadDim 200 and Colu 112, but without sign into Node 48 and Camera 192:
// files of the previous version rely on both, so a value of 200 reads -56 in a wall and 200 in a node.
const Rows kNodeRows = {{1, kU8U16, 1, 48}, {32, kF64, 2, 56}, {48, kI32, 2, kDropped}};
const Rows kHotRows = {{32, kF64, 3, 48}, {56, kI32, 2, kDropped}};
// Rows follow the old record, not the current one: the int32 at 248 fills the gap at 116, and the
// double at 256 lands at 208, between the doubles from 160 and those from 216. Current bytes 280
// to 295 have no source here and stay zero.
const Rows kWallRows = {{1, kS8S16, 1, 112},   {24, kI16, 1, 114},  {32, kText, 16, 48},      {48, kF64, 6, 64},
                        {96, kI32, 8, 120},    {128, kBytes, 2, 152}, {130, kI16, 3, 154},   {136, kF64, 6, 160},
                        {184, kF64, 8, 216},   {248, kI32, 1, 116}, {252, kI32, 1, kDropped}, {256, kF64, 1, 208}};
const Rows kGableRows = {{1, kBytes, 1, 88}, {32, kI32, 2, 48}, {40, kF64, 4, 56}, {72, kI32, 2, kDropped}};
// Byte 15 is taken alone and byte 14 is not taken, which works because the layout marks slot 14 as
// two bytes. The two uint16 at 36 and 38 become int32 without sign, so 40000 stays 40000 instead
// of turning into -25536.
const Rows kOpeningRows = {{1, kBytes, 1, 64},  {15, kBytes, 1, 65},       {32, kI32, 1, 72},  {36, kU16Z32, 1, 76},
                           {38, kU16Z32, 1, 80}, {40, kText, 16, 48},      {56, kI32, 3, 84},  {68, kBytes, 4, 96},
                           {72, kF64, 8, 104},   {136, kI32, 1, 68},       {140, kI16, 1, 66}, {142, kI16, 1, kDropped},
                           {144, kI32, 2, 168},  {152, kI32, 2, kDropped}};
// Ends at old offset 192, the size of an object record, and at 203 in the current one. Room
// records start with the same fields at the same offsets, so a change here moves the fields of
// rooms, lights and kVirtSyType records too.
const Rows kObjectRows = {{1, kBytes, 1, 112},     {14, kBytes, 1, 130},    {15, kBytes, 1, 113},
                          {24, kBytes, 2, 131},    {32, kText, 16, 48},     {48, kF64, 6, 64},
                          {96, kF64, 6, 136},      {144, kU16Z32, 1, 124},  {146, kBytes, 2, 128},
                          {148, kI32, 1, 120},     {152, kI16, 1, 114},     {154, kI16, 1, kDropped},
                          {156, kI32, 1, 196},     {160, kI32, 1, 116},     {164, kBytes, 4, kDropped},
                          {168, kI32, 1, 200},     {172, kI32, 1, 188},     {176, kI16, 1, 184},
                          {178, kI16, 1, kDropped}, {180, kI32, 1, 192},    {184, kI32, 2, kDropped}};
// Continues where kObjectRows ends, at old offset 192, with the current side starting at 216. The
// dropped runs of 48 bytes at 240 and 224 bytes at 320 are what make a room shrink from 544 to 344
// bytes.
const Rows kRoomRows = {{192, kI32, 1, 216},     {196, kBytes, 2, 220},     {198, kI16, 3, 222},
                        {204, kI32, 3, 228},     {216, kF64, 1, 240},       {224, kI32, 3, 248},
                        {236, kI16, 1, 260},     {238, kI16, 1, kDropped},  {240, kBytes, 48, kDropped},
                        {288, kF64, 4, 264},     {320, kBytes, 224, kDropped}};
const Rows kCeilRows = {{1, kBytes, 1, 178},  {24, kBytes, 2, 179}, {32, kText, 16, 48},      {48, kF64, 8, 64},
                        {112, kI32, 1, 128},  {116, kBytes, 2, 132}, {118, kI16, 3, 134},     {124, kI32, 3, 140},
                        {136, kF64, 1, 152},  {144, kI32, 3, 160},  {156, kI16, 3, 172},      {162, kI16, 1, kDropped},
                        {164, kI32, 3, kDropped}};
const Rows kOldRoofRows = {{1, kBytes, 1, 112},  {24, kBytes, 2, 113}, {32, kText, 16, 48}, {48, kF64, 6, 64},
                           {96, kF64, 7, 120},   {152, kI16, 10, 176}, {172, kI32, 1, 196}, {176, kI32, 1, 116},
                           {180, kI32, 3, kDropped}};
// The int16 values at 196 and 198 change places, going to 218 and 216, so they cannot be merged
// into one row of two.
const Rows kNewRoofRows = {{1, kBytes, 1, 112},  {24, kBytes, 2, 113}, {32, kText, 16, 48},   {48, kF64, 6, 64},
                           {96, kF64, 7, 120},   {152, kI32, 1, 176},  {156, kBytes, 2, 180}, {158, kI16, 3, 182},
                           {164, kI32, 3, 188},  {176, kF64, 1, 200},  {184, kI32, 2, 208},   {192, kI32, 1, 116},
                           {196, kI16, 1, 218},  {198, kI16, 1, 216},  {200, kI16, 2, 220},   {204, kI32, 1, 224},
                           {208, kI16, 1, 228},  {210, kI16, 1, kDropped}, {212, kI32, 1, kDropped}};
const Rows kLevDimRows = {{32, kF64, 4, 48}, {64, kI32, 3, 80}, {76, kBytes, 4, 92}, {80, kF64, 5, 96},
                          {120, kI32, 1, 140}, {124, kI32, 1, kDropped}};
const Rows kAngDimRows = {{1, kS8S16, 1, 308},  {32, kF64, 5, 48},   {72, kI32, 1, 88},   {76, kBytes, 4, 92},
                          {80, kBytes, 2, 96},  {82, kI16, 1, 98},   {84, kI32, 1, 100},  {88, kBytes, 2, 104},
                          {90, kI16, 1, 106},   {92, kI32, 1, 108},  {96, kBytes, 2, 112}, {98, kI16, 1, 114},
                          {100, kI32, 1, 116},  {104, kBytes, 2, 120}, {106, kI16, 1, 122}, {108, kI32, 1, 124},
                          {112, kF64, 4, 128},  {144, kI32, 4, 168}, {160, kF64, 15, 184}, {280, kBytes, 4, 304},
                          {284, kI32, 1, kDropped}, {288, kF64, 4, 312}, {320, kI32, 2, kDropped}};
// Only byte 24 of the head slot is taken, to 88; byte 25 has no row and is not carried. The slot
// is still marked as two bytes in the layout, or the swap would put byte 25 in its place.
const Rows kElDimRows = {{1, kS8S16, 1, 90}, {24, kBytes, 1, 88}, {32, kF64, 4, 48}, {64, kI32, 1, 80},
                         {68, kBytes, 4, 84}, {72, kF64, 5, 96}, {112, kI32, 2, kDropped}};
const Rows kDimRows = {{1, kS8S16, 1, 114}, {24, kBytes, 2, 111}, {32, kF64, 7, 48}, {88, kI32, 1, 104},
                       {92, kBytes, 3, 108}, {95, kBytes, 1, kDropped}, {96, kI32, 2, kDropped}};
// The two bytes of head slot 24 go to separate places, 193 and 200, and so need a row each.
const Rows kDimElemRows = {{1, kBytes, 1, 192}, {24, kBytes, 1, 193}, {25, kBytes, 1, 200}, {32, kF64, 4, 48},
                           {64, kI32, 6, 80},   {88, kBytes, 2, 104}, {90, kI16, 1, 106},   {92, kI32, 1, 108},
                           {96, kF64, 10, 112}, {176, kI32, 1, 196},  {180, kI32, 1, kDropped}};
const Rows kWinDimRows = {{1, kBytes, 1, 103}, {24, kBytes, 2, 176}, {32, kF64, 4, 48}, {64, kI32, 5, 80},
                          {84, kBytes, 3, 100}, {87, kBytes, 1, kDropped}, {88, kF64, 9, 104}};
const Rows kHatchRows = {{1, kBytes, 1, 168}, {32, kText, 16, 48}, {48, kF64, 4, 64},  {80, kI32, 1, 96},
                         {84, kBytes, 2, 100}, {86, kI16, 3, 102}, {92, kI32, 3, 108}, {104, kF64, 1, 120},
                         {112, kI32, 2, 128}, {120, kF64, 3, 136}, {144, kI32, 2, 160}, {152, kI32, 1, 172},
                         {156, kI32, 3, kDropped}};
const Rows kWordRows = {{1, kBytes, 1, 125},  {24, kBytes, 2, 126},       {32, kF64, 8, 48},
                        {96, kI16, 2, 112},   {100, kI32, 2, 116},        {108, kBytes, 1, 124},
                        {109, kBytes, 1, kDropped}, {110, kI16, 1, kDropped}, {112, kI32, 2, kDropped}};
const Rows kLineRows = {{24, kI16, 1, 100}, {32, kText, 16, 48}, {48, kF64, 4, 64}, {80, kI32, 1, 96},
                        {84, kI32, 1, 104}, {88, kI32, 2, kDropped}};
const Rows kArcRows = {{24, kI16, 1, 192},   {32, kText, 16, 48},       {48, kF64, 15, 64},
                       {168, kI32, 1, 184},  {172, kBytes, 3, 188},     {175, kBytes, 1, kDropped},
                       {176, kI32, 2, kDropped}};
const Rows kSplineRows = {{1, kBytes, 1, 105},  {24, kI16, 1, 106},        {32, kText, 16, 48},
                          {48, kF64, 4, 64},    {80, kI32, 2, 96},         {88, kBytes, 1, 104},
                          {89, kBytes, 1, kDropped}, {90, kI16, 1, kDropped}, {92, kI32, 3, kDropped}};
const Rows kPictObjRows = {{1, kBytes, 1, 100}, {32, kF64, 6, 48}, {80, kI32, 1, 96}, {84, kI32, 3, kDropped}};
// Two arrowheads of 32 bytes, old 32 to 63 and 64 to 95, land at 48 to 79 and 80 to 111. The
// double braces make a list holding one row, as Join takes lists.
const Rows kArrowRows =
    Join({{{1, kBytes, 1, 112}}, ArrowHeadRows(32, 48), ArrowHeadRows(64, 80), {{96, kI32, 2, kDropped}}});
// Byte 37 is widened without sign but 43 and 44 with it, so the three cannot share a kind. The
// int16 at 46 is the font number by which the texts at 224 and 264 are translated; moving any of
// these three means changing TranslateFontTexts as well.
const Rows kCutPlaneRows = {{1, kS8S16, 1, 48},  {24, kI16, 1, 50},   {32, kI16, 2, 52},    {36, kBytes, 1, 60},
                            {37, kU8U16, 1, 58}, {38, kBytes, 4, 61}, {42, kBytes, 1, 66},  {43, kS8S16, 1, 68},
                            {44, kS8S16, 1, 70}, {45, kBytes, 1, 65}, {46, kI16, 1, 56},    {48, kF64, 22, 72},
                            {224, kText, 32, 248}, {256, kF64, 1, 280}, {264, kText, 8, 288}, {272, kF64, 2, 296},
                            {288, kI32, 2, kDropped}};
const Rows kCamSetRows = {{14, kI16, 1, 82}, {24, kI16, 1, 80},  {32, kI32, 3, 84}, {44, kBytes, 2, 96},
                          {46, kI16, 1, 98}, {48, kText, 32, 48}, {80, kI32, 2, 100}};
// Also the first part of a label. The int16 in head slot 24 is the font number for the texts at
// 104 and 132, whose offsets and widths are repeated in TranslateFontTexts and have to be kept in
// step with these rows.
const Rows kNoteRows = {{24, kI16, 1, 156},   {32, kF64, 7, 48},    {88, kF32, 3, 104}, {100, kI32, 1, 116},
                        {104, kText, 26, 120}, {130, kBytes, 2, 146}, {132, kText, 8, 148}, {140, kI32, 1, kDropped}};
// Continues the note's rows: the first byte is at old 144, the size of a note record, and 168 in
// the current one, the current size of a note.
const Rows kLabelRows = Join({{{144, kBytes, 1, 168},
                               {145, kS8S16, 1, 174},
                               {146, kBytes, 4, 169},
                               {150, kI16, 1, kDropped},
                               {152, kF64, 6, 176}},
                              ArrowHeadRows(200, 224),
                              {{232, kF64, 1, 256}, {240, kI32, 1, 268}, {244, kI32, 1, kDropped}}});
// The last four doubles, old 184 to 215, belong to the previous layout only, which is why this
// record grows by just 8 bytes.
const Rows kRadDimRows = {{1, kS8S16, 1, 200}, {32, kF64, 5, 48},  {72, kI32, 1, 88},  {76, kBytes, 6, 92},
                          {82, kI16, 1, kDropped}, {84, kI32, 1, 100}, {88, kBytes, 2, 104}, {90, kI16, 1, 106},
                          {92, kI32, 1, 108},  {96, kF64, 11, 112}, {184, kF64, 4, kDropped}};
const Rows kColuRows = {{1, kS8S16, 1, 112},  {24, kI16, 1, 114},        {32, kText, 16, 48},
                        {48, kF64, 6, 64},    {96, kI16, 4, 116},        {104, kI16, 1, kDropped},
                        {106, kBytes, 1, 126}, {107, kBytes, 1, kDropped}, {108, kI32, 2, 128},
                        {116, kI32, 1, kDropped}, {120, kF64, 9, 136},   {192, kF64, 4, kDropped}};
const Rows kCameraRows = {{1, kU8U16, 1, 192}, {14, kI16, 1, 194},       {24, kI16, 1, 196},
                          {32, kText, 32, 48}, {64, kI32, 2, 80},        {72, kF64, 13, 88},
                          {176, kI32, 2, kDropped}, {184, kI16, 1, 198}, {186, kI16, 1, kDropped},
                          {188, kI16, 2, 200}, {192, kF64, 3, 208}};

// Layouts by name, shared where the sections share their routines.
const Layout kNode{kNodeType, 56, 72, false, false, FontTexts::kNone, {&kNodeRows}};
const Layout kHot{kHotType, 64, 80, false, false, FontTexts::kNone, {&kHotRows}};
const Layout kWall{kWallType, 264, 296, false, false, FontTexts::kNone, {&kWallRows}};
const Layout kGable{kGableType, 80, 96, false, false, FontTexts::kNone, {&kGableRows}};
// Named for kWindType but used for doors too: LayoutOf maps kDoorType here, and both sections use
// the opening routines.
const Layout kOpening{kWindType, 160, 192, true, false, FontTexts::kNone, {&kOpeningRows}};
const Layout kObject{kSymbType, 192, 216, true, true, FontTexts::kNone, {&kObjectRows}};
const Layout kCeil{kCeilType, 176, 192, false, true, FontTexts::kNone, {&kCeilRows}};
const Layout kOldRoof{kOldRoofType, 192, 208, false, true, FontTexts::kNone, {&kOldRoofRows}};
const Layout kNewRoof{kNewRoofType, 216, 240, false, true, FontTexts::kNone, {&kNewRoofRows}};
const Layout kLevDim{kLevDimType, 128, 168, false, false, FontTexts::kNone, {&kLevDimRows}};
const Layout kAngDim{kAngDimType, 328, 352, false, false, FontTexts::kNone, {&kAngDimRows}};
const Layout kElDim{kElDimType, 120, 144, false, true, FontTexts::kNone, {&kElDimRows}};
const Layout kDim{kDimType, 104, 128, false, true, FontTexts::kNone, {&kDimRows}};
const Layout kDimElem{kDimElemType, 184, 208, false, true, FontTexts::kNone, {&kDimElemRows}};
const Layout kWinDim{kWinDimType, 160, 184, false, true, FontTexts::kNone, {&kWinDimRows}};
const Layout kHatch{kHatchType, 168, 192, false, false, FontTexts::kNone, {&kHatchRows}};
const Layout kWord{kWordType, 120, 136, false, true, FontTexts::kNone, {&kWordRows}};
const Layout kLine{kLineType, 96, 120, false, false, FontTexts::kNone, {&kLineRows}};
const Layout kArc{kArcType, 184, 208, false, false, FontTexts::kNone, {&kArcRows}};
const Layout kSpline{kSplineType, 104, 120, false, false, FontTexts::kNone, {&kSplineRows}};
const Layout kPictObj{kPictObjType, 96, 112, false, false, FontTexts::kNone, {&kPictObjRows}};
const Layout kArrow{kArrowType, 104, 120, false, false, FontTexts::kNone, {&kArrowRows}};
const Layout kCutPlane{kCutPlaneType, 296, 320, false, false, FontTexts::kCutPlane, {&kCutPlaneRows}};
const Layout kCamSet{kCamSetType, 88, 120, false, false, FontTexts::kNone, {&kCamSetRows}};
// The one layout whose current record is smaller than the old one. ReadPrevElemRecs and
// ConvOldBlockSect need extra room and a later trim for it, and ConvPrevRange has to walk the
// records the other way.
const Layout kRoom{kRoomType, 544, 344, true, true, FontTexts::kNone, {&kObjectRows, &kRoomRows}};
const Layout kNote{kNoteType, 144, 168, false, false, FontTexts::kNote, {&kNoteRows}};
// A label carries its font number and its two texts at the offsets of a note, so it is translated
// under the same setting.
const Layout kLabel{kLabelType, 248, 280, false, false, FontTexts::kNote, {&kNoteRows, &kLabelRows}};
const Layout kRadDim{kRadDimType, 216, 224, false, false, FontTexts::kNone, {&kRadDimRows}};
const Layout kColu{kColuType, 224, 240, false, false, FontTexts::kNone, {&kColuRows}};
const Layout kCamera{kCameraType, 216, 240, false, false, FontTexts::kNone, {&kCameraRows}};

// Finds a type's layout by a plain search, after types that share a record form have been mapped
// to the one the layout is filed under. A new layout must be added to this list as well, or it is
// not found. Gives nullptr for a type the previous layout does not know.
const Layout* LayoutOf(ElemTypeCode type) {
  static const Layout* const all[] = {&kNode,   &kHot,     &kWall,  &kGable,   &kOpening, &kObject, &kCeil,
                                      &kOldRoof, &kNewRoof, &kLevDim, &kAngDim, &kElDim,   &kDim,    &kDimElem,
                                      &kWinDim, &kHatch,   &kWord,  &kLine,    &kArc,     &kSpline, &kPictObj,
                                      &kArrow,  &kCutPlane, &kCamSet, &kRoom,  &kNote,    &kLabel,  &kRadDim,
                                      &kColu,   &kCamera};
  switch (type) {
    case kDoorType: type = kWindType; break;
    case kLightType:
    case kVirtSyType: type = kSymbType; break;
    case kCircType: type = kArcType; break;
    default: break;
  }
  for (const Layout* l : all) {
    if (l->type == type) return l;
  }
  return nullptr;
}

// ---- Swapping ----

bool CharTableBuilt() {
  // Entry 1 stands for the whole table: while it is zero the table counts as not filled, and
  // SwapRows leaves texts as they are instead of running them through it.
  const CharTable* table = GetCurrentCharTable();
  return table != nullptr && table->table[1] != 0;
}

// Swaps one record's fields in place, by the old offsets only. Dropped rows are swapped too, as
// the current offset is not looked at. The single-byte kinds fall to the default, since one byte
// has no order, and the head rows are passed over because their slots are swapped by SwapPrevHead.
void SwapRows(const Rows& rows, uint8_t* old) {
  for (const Row& r : rows) {
    if (r.old < kPrevHeadSize) continue;  // the head is swapped as a whole
    uint8_t* p = old + r.old;
    switch (r.kind) {
      case kI16:
        for (int i = 0; i < r.count; ++i) SwapShort(p + 2 * i);
        break;
      case kU16Z32: SwapShort(p); break;
      case kI32:
      case kF32:
        for (int i = 0; i < r.count; ++i) SwapLong(p + 4 * i);
        break;
      case kF64:
        for (int i = 0; i < r.count; ++i) SwapDouble(p + 8 * i);
        break;
      case kText:
        if (CharTableBuilt()) TranslateChars(reinterpret_cast<char*>(p), r.count);
        break;
      default: break;
    }
  }
}

// The texts translated for a font's script, after the font number itself was swapped: they were
// translated plainly by SwapRows, so they are taken again from the bytes kept before.
void TranslateFontTexts(const Layout& l, uint8_t* old, const uint8_t* before) {
  // Where one text lies in the old record and the width of its field.
  struct FontText {
    int16_t at, width;
  };
  int16_t font = 0;
  FontText texts[2] = {};
  if (l.fontTexts == FontTexts::kNote) {
    // The number lies in head slot 24, which the rows do not swap, so SwapPrevHead must have run
    // on the record by now.
    std::memcpy(&font, old + 24, 2);
    texts[0] = {104, 26};
    texts[1] = {132, 8};
  } else if (l.fontTexts == FontTexts::kCutPlane) {
    // Here the number lies past the head, at 46, and was swapped by its own row in SwapRows.
    std::memcpy(&font, old + 46, 2);
    texts[0] = {224, 32};
    texts[1] = {264, 8};
  } else {
    return;
  }
  for (const FontText& t : texts) {
    // Going back to the untouched bytes keeps a text from being translated twice, first by the
    // plain table and then by the font's.
    std::memcpy(old + t.at, before + t.at, static_cast<size_t>(t.width));
    TranslateFontChars(reinterpret_cast<char*>(old + t.at), t.width, font);
  }
}

// Swaps the common head of 32 bytes in place. Bytes 0 and 1 are single and stay as they are. Slots
// 14 and 24 depend on the type: for an opening, swapping slot 14 would put byte 14 where the row
// at 15 expects its own value.
void SwapPrevHead(const Layout& l, uint8_t* old) {
  SwapUShort(old + 2);
  uint32_t time = 0;
  // Copied out and back because the record is a plain byte buffer, which need not be aligned for a
  // uint32.
  std::memcpy(&time, old + 4, 4);
  time = ConvMacTime(time);  // seconds from 1904 in the other order into seconds from 1970
  std::memcpy(old + 4, &time, 4);
  SwapULong(old + 8);
  SwapShort(old + 12);
  if (!l.bytes14) SwapShort(old + 14);
  SwapLong(old + 16);
  SwapShort(old + 20);
  SwapShort(old + 22);
  if (!l.bytes24) SwapShort(old + 24);
  SwapShort(old + 26);
  SwapLong(old + 28);
}

void SwapPrevRecord(const Layout& l, uint8_t* old) {
  // Kept before anything is changed, as the font texts have to start again from the file's own
  // bytes.
  std::vector<uint8_t> before(old, old + l.oldSize);
  // The head and the rows come before the font texts, because the font number lies in the head for
  // notes and labels and in a row for cut planes, and must be in this machine's order before it is
  // used.
  SwapPrevHead(l, old);
  for (const Rows* part : l.parts) SwapRows(*part, old);
  TranslateFontTexts(l, old, before.data());
}

// Swaps a run of old records inside a table and does nothing when the file already has this
// machine's order. A range reaching past the end of the table is refused as a whole. Only whole
// records are touched: for nodes of 56 bytes, a length of 130 swaps two records and leaves the
// last 18 bytes alone.
void SwapPrevRange(const Layout& l, tb::Handle table, int32_t offset, int32_t length) {
  if (!SwapOnRead() || table == nullptr || offset < 0 || length <= 0) return;
  if (int64_t{offset} + length > tb::GetHandleSize(table)) return;
  std::vector<uint8_t> rec(static_cast<size_t>(l.oldSize));
  for (int64_t at = offset; at + l.oldSize <= int64_t{offset} + length; at += l.oldSize) {
    // Each record is worked on in a local copy, and the handle is followed anew for both copies,
    // so no pointer into the table is held while a record is being swapped.
    std::memcpy(rec.data(), *table + at, rec.size());
    SwapPrevRecord(l, rec.data());
    std::memcpy(*table + at, rec.data(), rec.size());
  }
}

// ---- Converting ----

void ConvRows(const Rows& rows, uint8_t* cur, uint8_t* old) {
  // Writes only the bytes the rows name. The target must have been cleared before, because dropped
  // values, gaps between rows and the rest of a text after its zero are left as found.
  for (const Row& r : rows) {
    if (r.cur == kDropped) continue;
    const uint8_t* from = old + r.old;
    uint8_t* to = cur + r.cur;
    switch (r.kind) {
      case kU16Z32: {
        uint16_t v;
        std::memcpy(&v, from, 2);
        // Going through uint16 keeps the value from 0 to 65535; read as int16, 65535 would come
        // out as -1.
        const int32_t w = v;
        std::memcpy(to, &w, 4);
        break;
      }
      case kS8S16: {
        const int16_t v = static_cast<int8_t>(from[0]);
        std::memcpy(to, &v, 2);
        break;
      }
      case kU8U16: {
        const int16_t v = from[0];
        std::memcpy(to, &v, 2);
        break;
      }
      case kText: {
        // A text filling its whole field loses its last character to the terminator.
        old[r.old + r.count - 1] = 0;
        // The zero just set keeps n at count - 1 or less, so n + 1 bytes fit the field. A text of
        // 4 characters in a field of 16 copies 5 bytes, and whatever lay behind its zero in the
        // file is left out.
        const size_t n = strnlen(reinterpret_cast<const char*>(from), static_cast<size_t>(r.count));
        std::memcpy(to, from, n + 1);
        break;
      }
      default: std::memcpy(to, from, static_cast<size_t>(OldWidth(r))); break;
    }
  }
}

// Builds one current record from a separate old one. The two must not overlap, as the target is
// cleared before the old bytes are read. The size given to the head is the current one, so the
// record describes its new form.
void ConvPrevRecord(const Layout& l, uint8_t* cur, uint8_t* old) {
  std::memset(cur, 0, static_cast<size_t>(l.newSize));
  ConvPrevElemHead(cur, old, l.newSize);
  for (const Rows* part : l.parts) ConvRows(*part, cur, old);
}

// Converts a run of old records where it lies. The pointers name the starts of the first and last
// records, not the end, so the count is one more than the distance: for three nodes lastOld -
// first is 112, and 112 / 56 + 1 is 3. A last record before the first means an empty run.
void ConvPrevRange(const Layout& l, char* first, char* lastOld, char* lastNew) {
  if (first == nullptr || lastOld < first) return;
  const int64_t count = (lastOld - first) / l.oldSize + 1;
  (void)lastNew;
  std::vector<uint8_t> old(static_cast<size_t>(l.oldSize));
  auto one = [&](int64_t i) {
    // The old record is taken aside first, since its own new place overlaps it; for record 0 both
    // start at the same address.
    std::memcpy(old.data(), first + i * l.oldSize, old.size());
    ConvPrevRecord(l, reinterpret_cast<uint8_t*>(first + i * l.newSize), old.data());
  };
  // Records move within their own area: upwards from the last one when they grow, downwards from
  // the first when they shrink (Room), so that no record is overwritten before it was taken.
  if (l.newSize >= l.oldSize) {
    // With two nodes, record 1 moves from 56 to 111 up to 72 to 143 first. Record 0 then grows
    // over 56 to 71, which by now are no longer needed; the other way round it would destroy the
    // start of record 1.
    for (int64_t i = count - 1; i >= 0; --i) one(i);
  } else {
    // For rooms, record 1 moves from 544 down to 344 to 687, which ends before record 2 begins at
    // 1088, so later records are still whole when their turn comes.
    for (int64_t i = 0; i < count; ++i) one(i);
  }
}

// ---- Writing ----

void MakeRows(const Rows& rows, uint8_t* old, const uint8_t* cur) {
  // The reverse of ConvRows, using the same rows from right to left. It relies on a cleared target
  // in the same way, for the dropped values and for the bytes behind a text's zero.
  for (const Row& r : rows) {
    if (r.cur == kDropped) continue;  // written as zeros
    uint8_t* to = old + r.old;
    const uint8_t* from = cur + r.cur;
    switch (r.kind) {
      case kU16Z32: std::memcpy(to, from, 2); break;  // the low two bytes
      case kS8S16:
      // Undoes both widenings alike: -56 as an int16 has the low byte 200, which ConvRows turns
      // back into -56 for kS8S16 and into 200 for kU8U16.
      case kU8U16: to[0] = from[0]; break;  // the low byte
      case kText: {
        const size_t n = strnlen(reinterpret_cast<const char*>(from), static_cast<size_t>(r.count));
        // A text without a zero in its field is copied at full width and no further, so the write
        // stays inside the field. ConvRows sets the last byte to zero itself when it reads such a
        // text.
        std::memcpy(to, from, n < static_cast<size_t>(r.count) ? n + 1 : n);
        break;
      }
      default: std::memcpy(to, from, static_cast<size_t>(OldWidth(r))); break;
    }
  }
}

// Fills out with count old records made from the current ones and leaves the table unchanged. When
// either block is too small for count records, nothing is written at all. The products are taken
// in 64 bits so that a large count cannot wrap and slip past the check.
void MakePrevRange(const Layout& l, tb::Handle out, tb::Handle table, int32_t count) {
  if (out == nullptr || table == nullptr || count <= 0) return;
  if (int64_t{count} * l.oldSize > tb::GetHandleSize(out) || int64_t{count} * l.newSize > tb::GetHandleSize(table)) {
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    auto* old = reinterpret_cast<uint8_t*>(*out + int64_t{i} * l.oldSize);
    const auto* cur = reinterpret_cast<const uint8_t*>(*table + int64_t{i} * l.newSize);
    std::memset(old, 0, static_cast<size_t>(l.oldSize));
    // The head has to come before the rows: it clears the whole old head, including bytes 1, 14,
    // 15, 24 and 25, which the rows fill from fields further back in the current record.
    MakePrevElemHead(old, cur, l.oldSize);
    for (const Rows* part : l.parts) MakeRows(*part, old, cur);
  }
}

// ---- Sections ----

const PrevElemSect kSects[kPrevElemSectCount] = {
    {400, kNodeType, 56, 72, SwapPrevNodeRec, ConvPrevNodeRecs, MakePrevNodeRecs},
    {401, kHotType, 64, 80, SwapPrevHotRec, ConvPrevHotRecs, MakePrevHotRecs},
    {402, kWallType, 264, 296, SwapPrevWallRec, ConvPrevWallRecs, MakePrevWallRecs},
    {455, kColuType, 224, 240, SwapPrevColuRec, ConvPrevColuRecs, MakePrevColuRecs},
    {403, kGableType, 80, 96, SwapPrevGableRec, ConvPrevGableRecs, MakePrevGableRecs},
    {404, kWindType, 160, 192, SwapPrevOpeningRec, ConvPrevOpeningRecs, MakePrevOpeningRecs},
    {405, kDoorType, 160, 192, SwapPrevOpeningRec, ConvPrevOpeningRecs, MakePrevOpeningRecs},
    {406, kSymbType, 192, 216, SwapPrevObjectRec, ConvPrevObjectRecs, MakePrevObjectRecs},
    {407, kLightType, 192, 216, SwapPrevObjectRec, ConvPrevObjectRecs, MakePrevObjectRecs},
    {408, kCeilType, 176, 192, SwapPrevCeilRec, ConvPrevCeilRecs, MakePrevCeilRecs},
    {409, kOldRoofType, 192, 208, SwapPrevOldRoofRec, ConvPrevOldRoofRecs, MakePrevOldRoofRecs},
    {410, kNewRoofType, 216, 240, SwapPrevNewRoofRec, ConvPrevNewRoofRecs, MakePrevNewRoofRecs},
    {411, kLevDimType, 128, 168, SwapPrevLevDimRec, ConvPrevLevDimRecs, MakePrevLevDimRecs},
    {453, kRadDimType, 216, 224, SwapPrevRadDimRec, ConvPrevRadDimRecs, MakePrevRadDimRecs},
    {412, kAngDimType, 328, 352, SwapPrevAngDimRec, ConvPrevAngDimRecs, MakePrevAngDimRecs},
    {413, kElDimType, 120, 144, SwapPrevElDimRec, ConvPrevElDimRecs, MakePrevElDimRecs},
    {414, kDimType, 104, 128, SwapPrevDimRec, ConvPrevDimRecs, MakePrevDimRecs},
    {446, kRoomType, 544, 344, SwapPrevRoomRec, ConvPrevRoomRecs, MakePrevRoomRecs},
    {415, kDimElemType, 184, 208, SwapPrevDimElemRec, ConvPrevDimElemRecs, MakePrevDimElemRecs},
    {416, kWinDimType, 160, 184, SwapPrevWinDimRec, ConvPrevWinDimRecs, MakePrevWinDimRecs},
    {417, kHatchType, 168, 192, SwapPrevHatchRec, ConvPrevHatchRecs, MakePrevHatchRecs},
    {449, kNoteType, 144, 168, SwapPrevNoteRec, ConvPrevNoteRecs, MakePrevNoteRecs},
    {450, kLabelType, 248, 280, SwapPrevLabelRec, ConvPrevLabelRecs, MakePrevLabelRecs},
    {420, kWordType, 120, 136, SwapPrevWordRec, ConvPrevWordRecs, MakePrevWordRecs},
    {421, kLineType, 96, 120, SwapPrevLineRec, ConvPrevLineRecs, MakePrevLineRecs},
    {422, kArcType, 184, 208, SwapPrevArcRec, ConvPrevArcRecs, MakePrevArcRecs},
    {423, kCircType, 184, 208, SwapPrevArcRec, ConvPrevArcRecs, MakePrevArcRecs},
    {424, kSplineType, 104, 120, SwapPrevSplineRec, ConvPrevSplineRecs, MakePrevSplineRecs},
    {425, kPictObjType, 96, 112, SwapPrevPictObjRec, ConvPrevPictObjRecs, MakePrevPictObjRecs},
    {426, kArrowType, 104, 120, SwapPrevArrowRec, ConvPrevArrowRecs, MakePrevArrowRecs},
    {427, kCutPlaneType, 296, 320, SwapPrevCutPlaneRec, ConvPrevCutPlaneRecs, MakePrevCutPlaneRecs},
    {457, kCameraType, 216, 240, SwapPrevCameraRec, ConvPrevCameraRecs, MakePrevCameraRecs},
    {429, kCamSetType, 88, 120, SwapPrevCamSetRec, ConvPrevCamSetRecs, MakePrevCamSetRecs},
    {430, kVirtSyType, 192, 216, SwapPrevObjectRec, ConvPrevObjectRecs, MakePrevObjectRecs},
};

// A table grown by this many bytes at most in one section (the handle sizes are 32-bit).
constexpr int64_t kMaxPrevTableBytes = int64_t{1} << 30;

// Turns a short read into an error. StreamRead reports the bytes it got through the count, so a
// result of 0 alone does not prove that all n arrived.
int16_t ReadExactly(void* data, int32_t n) {
  int32_t got = n;
  const int16_t err = StreamRead(PlanRefNum(), &got, data);
  if (err != 0) return err;
  return got == n ? 0 : tb::eofErr;
}

}  // namespace

// Gives the first of kPrevElemSectCount entries. Their order is also the order in which
// WritePrevElemTables writes the sections, and it does not follow the section numbers.
const PrevElemSect* PrevElemSects() { return kSects; }

// Gives a pointer into the constant table, so it stays valid and is not to be freed, or nullptr
// for a number that is no element section of the previous layout.
const PrevElemSect* FindPrevElemSect(int16_t id) {
  for (const PrevElemSect& s : kSects) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

bool IsPrevElemSect(int16_t id) { return FindPrevElemSect(id) != nullptr; }

// Checks the tables against each other: the sizes in the section list, the layouts and the current
// record sizes must agree, and no two rows may claim the same byte on either side. Bytes that no
// row claims are not reported, so a gap such as byte 14 of an opening passes. Worth running after
// any change to a row.
bool PrevLayoutTablesSound() {
  for (const PrevElemSect& s : kSects) {
    const Layout* l = LayoutOf(s.type);
    if (l == nullptr || l->oldSize != s.oldSize || l->newSize != s.newSize) return false;
    if (GetElemRecSize(s.type) != s.newSize) return false;
    std::vector<uint8_t> oldUsed(static_cast<size_t>(l->oldSize), 0), curUsed(static_cast<size_t>(l->newSize), 0);
    // Head bytes count as taken already, except the five type-specific ones, which a row may claim
    // once. A row laid over the tag or the index therefore fails.
    for (int b = 0; b < kPrevHeadSize; ++b) oldUsed[static_cast<size_t>(b)] = b == 1 || b == 14 || b == 15 || b == 24 || b == 25 ? 0 : 1;
    // The current head is reserved in full, since ConvPrevElemHead fills it and the rows must stay
    // behind it.
    for (int b = 0; b < static_cast<int>(sizeof(ElemHead)); ++b) curUsed[static_cast<size_t>(b)] = 1;
    for (const Rows* part : l->parts) {
      for (const Row& r : *part) {
        if (r.old < 0 || r.old + OldWidth(r) > l->oldSize) return false;
        for (int b = r.old; b < r.old + OldWidth(r); ++b) {
          // The old count is tested and the byte marked in one step, so the second row to reach a
          // byte fails. Dropped rows take part here, as they cover old bytes too.
          if (oldUsed[static_cast<size_t>(b)]++ != 0) return false;
        }
        if (r.cur == kDropped) continue;
        if (r.cur < static_cast<int16_t>(sizeof(ElemHead)) || r.cur + CurWidth(r) > l->newSize) return false;
        for (int b = r.cur; b < r.cur + CurWidth(r); ++b) {
          if (curUsed[static_cast<size_t>(b)]++ != 0) return false;
        }
      }
    }
  }
  return true;
}

// Sets a 1 for each current byte the rows fill, at its widened size, and for the listed head
// bytes, and 0 for the rest. The mask must hold at least the type's current record size. False,
// with the mask untouched, for a type without a layout.
bool PrevLayoutCurrentMask(ElemTypeCode type, uint8_t* mask) {
  const Layout* l = LayoutOf(type);
  if (l == nullptr || mask == nullptr) return false;
  std::memset(mask, 0, static_cast<size_t>(l->newSize));
  // The head fields the previous head carries: state, time, tag, size, layer, index, story, owner, id.
  for (int b : {0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 28, 29, 30, 31}) mask[b] = 1;
  for (const Rows* part : l->parts) {
    for (const Row& r : *part) {
      if (r.cur == kDropped) continue;
      for (int b = r.cur; b < r.cur + CurWidth(r); ++b) mask[b] = 1;
    }
  }
  return true;
}

// ---- Reading ----

int16_t ReadPrevElemRecs(GrowElemTableProc grow, tb::Handle table, int32_t length, int32_t oldSize,
                         int32_t newSize, int32_t* count, int32_t* firstOffset, int32_t* handleSize) {
  // Appends room for the records to the table and reads them there, still in their old form. Any
  // result but 0 is an error: -1 for arguments or lengths that do not fit, -1001 when the table
  // could not be grown as needed, and otherwise the code of the memory or stream call.
  if (grow == nullptr || table == nullptr || oldSize <= 0 || newSize <= 0 || length < 0) return -1;
  const int32_t n = length / oldSize;
  // Set before the checks that follow, so a caller must look at the error code before it trusts
  // the count.
  if (count != nullptr) *count = n;
  // The section must hold whole records: 130 bytes of 56-byte nodes give n = 2 and 112, which does
  // not match.
  if (int64_t{n} * oldSize != length) return -1;
  // The growth is computed in 64 bits and kept within what a table can hold.
  const int64_t grown = int64_t{n} * newSize;
  // The bytes by which the old records exceed the new ones. Two rooms read 1088 bytes but grow the
  // table by only 688, so 400 more are needed for a while; for all other types this is 0.
  const int64_t extra = newSize < oldSize ? int64_t{n} * (oldSize - newSize) : 0;
  if (grown + extra > kMaxPrevTableBytes || int64_t{tb::GetHandleSize(table)} + grown + extra > kMaxPrevTableBytes) {
    return -1;
  }
  int32_t left = 0;
  // A length beyond what the file still holds is turned down before the table is grown. When the
  // remaining length cannot be had, the check is passed over and ReadExactly reports the short
  // read.
  if (PlanBytesLeft(PlanRefNum(), &left) == 0 && length > left) return -1;
  // An empty section is no error: the table stays as it is and the offset given is its end.
  if (n == 0) {
    if (firstOffset != nullptr) *firstOffset = tb::GetHandleSize(table);
    if (handleSize != nullptr) *handleSize = tb::GetHandleSize(table);
    return 0;
  }
  // The proc takes a number of bytes and gives the number of the first new record, counted from 1,
  // so 0 or less means failure.
  const int32_t first = grow(static_cast<int32_t>(grown));
  if (first <= 0) return -1001;
  // Taken after the growth but before the extra room is added. This is the size the table must
  // have at the end, and ConvOldBlockSect trims it back to that.
  const int32_t size = tb::GetHandleSize(table);
  if (handleSize != nullptr) *handleSize = size;
  if (extra > 0) {
    // Room: the old records are larger than the new ones, and must fit before they are converted.
    tb::HUnlock(table);
    // A handle block may have to move to grow, which a locked one cannot do, hence the unlock
    // first.
    tb::SetHandleSize(table, size + static_cast<int32_t>(extra));
    if (tb::MemError() != tb::noErr) return tb::MemError();
    if (tb::GetHandleSize(table) != size + extra) return -108;
  }
  // Record numbers start at 1: with ten nodes already in the table, first is 11 and the new ones
  // start at 10 * 72 = 720. The old records are read to the very place where the current ones will
  // begin.
  const int64_t at = int64_t{first - 1} * newSize;
  if (at + length > tb::GetHandleSize(table)) return -1001;
  if (firstOffset != nullptr) *firstOffset = static_cast<int32_t>(at);
  // The block is locked while the stream writes through a plain pointer into it, and the earlier
  // lock state is put back whether or not the read succeeded.
  const int8_t state = tb::HGetState(table);
  tb::HLock(table);
  const int16_t err = ReadExactly(*table + at, length);
  tb::HSetState(table, state);
  return err;
}

// Reads the records, tests their check words and swaps them, leaving them in the old layout for
// the caller to convert. Bad check words are only noted and do not make the read fail.
int16_t ReadPrevElemBlock(GrowElemTableProc grow, SwapPrevProc swap, tb::Handle table, int32_t length,
                          int32_t oldSize, int32_t newSize, int32_t* count, int32_t* firstOffset,
                          int32_t* handleSize) {
  int32_t offset = 0;
  int16_t err = ReadPrevElemRecs(grow, table, length, oldSize, newSize, count, &offset, handleSize);
  // Passed on even after an error, when it is still 0 unless the read had got as far as placing
  // the records; only the return value tells whether it counts.
  if (firstOffset != nullptr) *firstOffset = offset;
  if (err != 0 || length == 0) return err;
  // The check words as they were written, in the file's byte order; free slots carry none.
  if (CountBadCheckSums(table, oldSize, offset, length, SwapOnRead()) > 0) NoteBadCheckSumTable();
  if (SwapOnRead() && swap != nullptr) swap(table, offset, length);
  return 0;
}

// Reads one section and appends its records, converted, to the element table of its type. Records
// already there are kept, and the returned offset marks where the new ones begin. A number that is
// not in the list is skipped by its length, so the stream stands at the next section.
int16_t ConvOldBlockSect(int16_t id, int32_t length) {
  const PrevElemSect* s = FindPrevElemSect(id);
  if (s == nullptr) return StreamSkip(length);
  const ElemTableInfo* info = GetElemTableInfo(s->type);
  // A reference into the global array, so a handle made below is at once the type's table.
  tb::Handle& table = ElemHdls()[info->slot];
  // Done before the table changes, so that the index is not left describing the walls and nodes as
  // they were, even if the read then fails.
  if (s->type == kWallType || s->type == kNodeType) InvalidateWallIndex();
  if (table == nullptr) {
    table = tb::NewHandle(0);
    if (table == nullptr) return tb::memFullErr;
  }
  int32_t count = 0, offset = 0, handleSize = 0;
  const int16_t err = ReadPrevElemBlock(GetGrowElemTableProc(s->type), s->swap, table, length, s->oldSize, s->newSize,
                                        &count, &offset, &handleSize);
  if (err != 0 || count == 0) return err;
  const int8_t state = tb::HGetState(table);
  tb::HLock(table);
  char* first = *table + offset;
  // The records lie at the old stride from offset on, so the last old and last new record start at
  // different places though they are the same record. The block is locked because the conversion
  // works on plain pointers into it.
  s->conv(first, first + int64_t{count - 1} * s->oldSize, first + int64_t{count - 1} * s->newSize);
  tb::HSetState(table, state);
  // Cuts off the extra room a shrinking type needed for its old records. It must wait until after
  // the conversion, as the last old records reach into it.
  if (s->newSize < s->oldSize) tb::SetHandleSize(table, handleSize);
  // The words that came with the file were made over the old bytes, so they are made anew over the
  // converted records, and only over the range just added.
  UpdRangeCheckSums(table, s->newSize, offset, count * s->newSize);
  return 0;
}

int16_t ReadOldBlockSect(int16_t id, int32_t length) {
  if (!IsPrevElemSect(id)) return StreamSkip(length);
  return ConvOldBlockSect(id, length);
}

// Fills the common head of a current record. The layer moves from 20 to 14, the story from 22 to
// 20 and the owner from 26 to 22; time, tag, index and id keep their places. Bytes 1, 14, 15, 24
// and 25 of the old head are not taken here, because their meaning depends on the type and the
// rows bring them over.
void ConvPrevElemHead(void* current, const void* old, int32_t currentSize) {
  auto* c = static_cast<uint8_t*>(current);
  const auto* o = static_cast<const uint8_t*>(old);
  std::memset(c, 0, sizeof(ElemHead));
  c[0] = o[0];
  std::memcpy(c + 4, o + 4, 4);    // modification time
  std::memcpy(c + 8, o + 8, 4);    // tag
  // Set from the argument rather than copied: an old node says 56, and its current record must say
  // 72.
  const auto size = static_cast<int16_t>(currentSize);
  std::memcpy(c + 12, &size, 2);
  std::memcpy(c + 16, o + 16, 4);  // index
  std::memcpy(c + 14, o + 20, 2);  // layer
  std::memcpy(c + 20, o + 22, 2);  // story
  std::memcpy(c + 22, o + 26, 2);  // owner
  std::memcpy(c + 28, o + 28, 4);  // unique id
}

// The reverse of ConvPrevElemHead for the fields the previous version keeps. It clears all of the
// old head first, so it must run before MakeRows puts the type-specific bytes in.
void MakePrevElemHead(void* old, const void* current, int32_t oldSize) {
  auto* o = static_cast<uint8_t*>(old);
  const auto* c = static_cast<const uint8_t*>(current);
  std::memset(o, 0, kPrevHeadSize);
  o[0] = c[0];
  std::memcpy(o + 4, c + 4, 4);
  std::memcpy(o + 8, c + 8, 4);
  const auto size = static_cast<int16_t>(oldSize);
  std::memcpy(o + 12, &size, 2);
  std::memcpy(o + 16, c + 16, 4);
  std::memcpy(o + 20, c + 14, 2);
  std::memcpy(o + 22, c + 20, 2);
  std::memcpy(o + 28, c + 28, 4);  // the owner at 26 stays 0: the previous version does not keep it
}

// The swaps.
void SwapPrevNodeRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kNode, t, o, n); }
void SwapPrevHotRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kHot, t, o, n); }
void SwapPrevWallRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kWall, t, o, n); }
void SwapPrevGableRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kGable, t, o, n); }
void SwapPrevOpeningRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kOpening, t, o, n); }
// Serves the sections of objects, lights and kVirtSyType alike, as all three have the object's
// record form.
void SwapPrevObjectRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kObject, t, o, n); }
void SwapPrevCeilRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kCeil, t, o, n); }
void SwapPrevOldRoofRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kOldRoof, t, o, n); }
void SwapPrevNewRoofRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kNewRoof, t, o, n); }
void SwapPrevLevDimRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kLevDim, t, o, n); }
void SwapPrevAngDimRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kAngDim, t, o, n); }
void SwapPrevElDimRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kElDim, t, o, n); }
void SwapPrevDimRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kDim, t, o, n); }
void SwapPrevDimElemRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kDimElem, t, o, n); }
void SwapPrevWinDimRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kWinDim, t, o, n); }
void SwapPrevHatchRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kHatch, t, o, n); }
void SwapPrevWordRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kWord, t, o, n); }
void SwapPrevLineRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kLine, t, o, n); }
void SwapPrevArcRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kArc, t, o, n); }
void SwapPrevSplineRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kSpline, t, o, n); }
void SwapPrevPictObjRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kPictObj, t, o, n); }
void SwapPrevArrowRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kArrow, t, o, n); }
void SwapPrevCutPlaneRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kCutPlane, t, o, n); }
void SwapPrevCamSetRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kCamSet, t, o, n); }
void SwapPrevRoomRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kRoom, t, o, n); }
void SwapPrevNoteRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kNote, t, o, n); }
void SwapPrevLabelRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kLabel, t, o, n); }
void SwapPrevRadDimRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kRadDim, t, o, n); }
void SwapPrevColuRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kColu, t, o, n); }
void SwapPrevCameraRec(tb::Handle t, int32_t o, int32_t n) { SwapPrevRange(kCamera, t, o, n); }

// Swaps the object fields of a single old record without its head, and without asking SwapOnRead,
// so the caller decides whether a swap is due. Calling it twice undoes the numbers.
void SwapPrevObjectFields(uint8_t* old) { SwapRows(kObjectRows, old); }
// The head is left alone, yet the font number is read from slot 24, so that slot must already be
// in this machine's order. The record must have at least the 144 bytes of an old note.
void SwapPrevNoteFields(uint8_t* old) {
  std::vector<uint8_t> before(old, old + kNote.oldSize);
  SwapRows(kNoteRows, old);
  TranslateFontTexts(kNote, old, before.data());
}
// SwapRows does not look at the current offset, so 0 will do for it. The base must lie past the
// head, as rows inside the head are passed over.
void SwapPrevArrowHead(uint8_t* old, int32_t oldBase) {
  SwapRows(ArrowHeadRows(static_cast<int16_t>(oldBase), 0), old);
}

// The conversions.
void ConvPrevNodeRecs(char* f, char* lo, char* ln) { ConvPrevRange(kNode, f, lo, ln); }
void ConvPrevHotRecs(char* f, char* lo, char* ln) { ConvPrevRange(kHot, f, lo, ln); }
void ConvPrevWallRecs(char* f, char* lo, char* ln) { ConvPrevRange(kWall, f, lo, ln); }
void ConvPrevGableRecs(char* f, char* lo, char* ln) { ConvPrevRange(kGable, f, lo, ln); }
void ConvPrevOpeningRecs(char* f, char* lo, char* ln) { ConvPrevRange(kOpening, f, lo, ln); }
void ConvPrevObjectRecs(char* f, char* lo, char* ln) { ConvPrevRange(kObject, f, lo, ln); }
void ConvPrevCeilRecs(char* f, char* lo, char* ln) { ConvPrevRange(kCeil, f, lo, ln); }
void ConvPrevOldRoofRecs(char* f, char* lo, char* ln) { ConvPrevRange(kOldRoof, f, lo, ln); }
void ConvPrevNewRoofRecs(char* f, char* lo, char* ln) { ConvPrevRange(kNewRoof, f, lo, ln); }
void ConvPrevLevDimRecs(char* f, char* lo, char* ln) { ConvPrevRange(kLevDim, f, lo, ln); }
void ConvPrevAngDimRecs(char* f, char* lo, char* ln) { ConvPrevRange(kAngDim, f, lo, ln); }
void ConvPrevElDimRecs(char* f, char* lo, char* ln) { ConvPrevRange(kElDim, f, lo, ln); }
void ConvPrevDimRecs(char* f, char* lo, char* ln) { ConvPrevRange(kDim, f, lo, ln); }
void ConvPrevDimElemRecs(char* f, char* lo, char* ln) { ConvPrevRange(kDimElem, f, lo, ln); }
void ConvPrevWinDimRecs(char* f, char* lo, char* ln) { ConvPrevRange(kWinDim, f, lo, ln); }
void ConvPrevHatchRecs(char* f, char* lo, char* ln) { ConvPrevRange(kHatch, f, lo, ln); }
void ConvPrevWordRecs(char* f, char* lo, char* ln) { ConvPrevRange(kWord, f, lo, ln); }
void ConvPrevLineRecs(char* f, char* lo, char* ln) { ConvPrevRange(kLine, f, lo, ln); }
void ConvPrevArcRecs(char* f, char* lo, char* ln) { ConvPrevRange(kArc, f, lo, ln); }
void ConvPrevSplineRecs(char* f, char* lo, char* ln) { ConvPrevRange(kSpline, f, lo, ln); }
void ConvPrevPictObjRecs(char* f, char* lo, char* ln) { ConvPrevRange(kPictObj, f, lo, ln); }
void ConvPrevArrowRecs(char* f, char* lo, char* ln) { ConvPrevRange(kArrow, f, lo, ln); }
void ConvPrevCutPlaneRecs(char* f, char* lo, char* ln) { ConvPrevRange(kCutPlane, f, lo, ln); }
void ConvPrevCamSetRecs(char* f, char* lo, char* ln) { ConvPrevRange(kCamSet, f, lo, ln); }
// The area from f must hold all records in their old size of 544 bytes, which is more than the
// converted ones need in the end.
void ConvPrevRoomRecs(char* f, char* lo, char* ln) { ConvPrevRange(kRoom, f, lo, ln); }
void ConvPrevNoteRecs(char* f, char* lo, char* ln) { ConvPrevRange(kNote, f, lo, ln); }
void ConvPrevLabelRecs(char* f, char* lo, char* ln) { ConvPrevRange(kLabel, f, lo, ln); }
void ConvPrevRadDimRecs(char* f, char* lo, char* ln) { ConvPrevRange(kRadDim, f, lo, ln); }
void ConvPrevColuRecs(char* f, char* lo, char* ln) { ConvPrevRange(kColu, f, lo, ln); }
void ConvPrevCameraRecs(char* f, char* lo, char* ln) { ConvPrevRange(kCamera, f, lo, ln); }

// Works on a copy because ConvRows closes texts by writing into the old record, which is const
// here. The head is not converted, and current should have been cleared, as only the bytes named
// by the rows are written.
void ConvPrevObjectFields(uint8_t* current, const uint8_t* old) {
  std::vector<uint8_t> copy(old, old + kObject.oldSize);
  ConvRows(kObjectRows, current, copy.data());
}
void ConvPrevNoteFields(uint8_t* current, const uint8_t* old) {
  std::vector<uint8_t> copy(old, old + kNote.oldSize);
  ConvRows(kNoteRows, current, copy.data());
}

// ---- Writing ----

int16_t WritePrevElemSection(int16_t id, tb::Handle table, int32_t oldSize, int32_t count, MakePrevProc make) {
  // No table or no records means no section is written, and that counts as success.
  if (table == nullptr || count < 1 || make == nullptr || oldSize <= 0) return 0;
  const int64_t bytes = int64_t{count} * oldSize;
  if (bytes > kMaxPrevTableBytes) return tb::memFullErr;
  // Cleared memory, so should MakePrevRange turn the range down, the block holds zeros and not
  // chance bytes.
  tb::Handle scratch = tb::NewHandleClear(static_cast<int32_t>(bytes));
  // The allocation can fail without an error being set, so -108, the toolbox's code for a full
  // memory, stands in; otherwise the failure would be returned as 0.
  if (scratch == nullptr) return tb::MemError() != tb::noErr ? tb::MemError() : int16_t{-108};
  const int8_t tableState = tb::HGetState(table);
  tb::HLock(table);
  tb::HLock(scratch);
  make(scratch, table, count);
  tb::HSetState(table, tableState);
  // Made over the finished old records and with the old size, since these are the bytes the
  // section will hold. Both blocks stay locked until the records are made, because make works
  // through plain pointers.
  UpdRangeCheckSums(scratch, oldSize, 0, static_cast<int32_t>(bytes));
  tb::HUnlock(scratch);
  const int16_t err = WriteElemTable(id, scratch, oldSize, count, false);
  // The scratch block belongs to this function and is released whether or not the write succeeded.
  tb::DisposeHandle(scratch);
  return err;
}

// Writes one section for each entry of the section list, in its order, skipping empty tables
// through WritePrevElemSection. It stops at the first error, and the sections before it have been
// written by then.
int16_t WritePrevElemTables() {
  for (const PrevElemSect& s : kSects) {
    const ElemTableInfo* info = GetElemTableInfo(s.type);
    const int32_t count = ElemCounts()[info->countWord];
    const int16_t err = WritePrevElemSection(s.id, ElemHdls()[info->slot], s.oldSize, count, s.make);
    if (err != 0) return err;
  }
  return 0;
}

// Counts the records that saving in the previous layout leaves out, as kWall2Type and kGroupType
// have no entry in the section list. Either pointer may be null when only the sum is wanted.
int32_t CountRecsWithoutPrevLayout(int32_t* wall2s, int32_t* groups) {
  auto live = [](ElemTypeCode type) {
    int32_t n = 0;
    const int32_t count = GetElemCount(type, nullptr, false);
    for (int32_t i = 1; i <= count; ++i) {
      // Records are numbered from 1. Only those with a state above 0 count, so free slots in the
      // table do not raise the number.
      const ElemHead* h = GetElemRec(type, i);
      if (h != nullptr && h->state > 0) ++n;
    }
    return n;
  };
  const int32_t w = live(kWall2Type);
  const int32_t g = live(kGroupType);
  if (wall2s != nullptr) *wall2s = w;
  if (groups != nullptr) *groups = g;
  return w + g;
}

void MakePrevNodeRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kNode, out, t, n); }
void MakePrevHotRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kHot, out, t, n); }
void MakePrevWallRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kWall, out, t, n); }
void MakePrevColuRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kColu, out, t, n); }
void MakePrevGableRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kGable, out, t, n); }
void MakePrevOpeningRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kOpening, out, t, n); }
void MakePrevObjectRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kObject, out, t, n); }
// Each record grows from 344 back to 544 bytes, and the runs dropped on reading are written as
// zeros.
void MakePrevRoomRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kRoom, out, t, n); }
void MakePrevCeilRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kCeil, out, t, n); }
void MakePrevOldRoofRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kOldRoof, out, t, n); }
void MakePrevNewRoofRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kNewRoof, out, t, n); }
void MakePrevLevDimRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kLevDim, out, t, n); }
void MakePrevRadDimRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kRadDim, out, t, n); }
void MakePrevAngDimRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kAngDim, out, t, n); }
void MakePrevElDimRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kElDim, out, t, n); }
void MakePrevDimRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kDim, out, t, n); }
void MakePrevDimElemRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kDimElem, out, t, n); }
void MakePrevWinDimRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kWinDim, out, t, n); }
void MakePrevHatchRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kHatch, out, t, n); }
void MakePrevNoteRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kNote, out, t, n); }
void MakePrevLabelRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kLabel, out, t, n); }
void MakePrevWordRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kWord, out, t, n); }
void MakePrevLineRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kLine, out, t, n); }
void MakePrevArcRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kArc, out, t, n); }
void MakePrevSplineRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kSpline, out, t, n); }
void MakePrevPictObjRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kPictObj, out, t, n); }
void MakePrevArrowRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kArrow, out, t, n); }
void MakePrevCutPlaneRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kCutPlane, out, t, n); }
void MakePrevCameraRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kCamera, out, t, n); }
void MakePrevCamSetRecs(tb::Handle out, tb::Handle t, int32_t n) { MakePrevRange(kCamSet, out, t, n); }

// Writes only the bytes the rows name, among them 1, 14, 15, 24 and 25 in the head. The rest of
// the head is left to the caller, who must also clear old first, since dropped fields and the
// space behind a text are not written.
void MakePrevObjectFields(uint8_t* old, const uint8_t* current) { MakeRows(kObjectRows, old, current); }
void MakePrevNoteFields(uint8_t* old, const uint8_t* current) { MakeRows(kNoteRows, old, current); }
