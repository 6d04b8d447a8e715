// The display lists of a plan window: what the element drawers drew, kept in window pixels as
// compact records, so that a repaint at the same view transform replays them without walking the
// element tables, and a changed element's records can be taken out by its index and drawn again.
//
// Four lists, replayed in this order (fills and rooms swap places when gRoomFillOrder is 3):
//   gFillDispList  opcodes 11 and 31 (fills, pictures), and 23 (construction grid) unless
//                  gRoomFillOrder is 3
//   gRoomDispList  opcodes 50 and 16 (rooms and their fills), and 23 when gRoomFillOrder is 3
//   gMainDispList  every other opcode
//   gTopDispList   opcodes 5, 6, 46, 52 (notes, texts, cameras, camera links)
// The four descriptors belong to the drawing state of the window whose context is live; the window
// context saves and loads them with the rest of its selection and drawing state.
//
// Every record starts with the 16-byte DispRec header; its size field covers the record (for a group
// record: the whole group). Records lie back to back at any byte offset, so they are always read and
// written with memcpy (the Read/Write helpers below), never through a cast pointer. Points are
// QuickDraw points (v, h) in window pixels; Coord fields are pixel doubles unless a struct says model
// coordinates. Groups start at multiples of 8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// ---- Opcodes ---------------------------------------------------------------------------------------

enum DispOpcode : uint8_t {
  kDispLine = 1,            // solid straight line
  kDispLTArc = 2,           // arc with a line type (model coordinates)
  kDispCircle = 3,          // circle (model coordinates)
  kDispDimGroup = 4,        // group: linear dimension
  kDispNote = 5,            // note text
  kDispWord = 6,            // text block
  kDispHotspot = 7,         // hotspot mark
  kDispWallLines = 8,       // line segments of a wall
  kDispWall2Lines = 9,      // line segments of a Wall2
  kDispColuLines = 10,      // line segments of a column outline
  kDispFillRgn = 11,        // filled region: fill element
  kDispWallCutRgn = 12,     // wall cut fill
  kDispWall2CutRgn = 13,    // Wall2 cut fill
  kDispColuCutRgn = 14,     // column cut fill
  kDispSymbFillRgn = 15,    // fill of a library-part symbol
  kDispRoomRgn = 16,        // room fill
  kDispWall = 17,           // wall (group record with its own drawing)
  kDispWallB = 18,          // wall, second kind (same layout)
  kDispSlab = 19,           // slab outline runs
  kDispOldRoofGroup = 20,   // group: old roof
  kDispNewRoof = 21,        // new roof runs with the pivot line
  kDispSymbGroup = 22,      // group: object
  kDispGrid = 23,           // construction grid lines
  kDispNothing24 = 24,      // draws nothing
  kDispLightGroup = 25,     // group: lamp
  kDispRoomStampGroup = 26, // group: room stamp
  kDispNothing27 = 27,      // draws nothing
  kDispWallGroup = 28,      // group: wall
  kDispWall2Group = 29,     // group: Wall2
  kDispColuGroup = 30,      // group: column
  kDispPictElem = 31,       // picture element
  kDispLevelMark = 32,      // level-dimension marker
  kDispRadDimGroup = 33,    // group: radial dimension
  kDispAngDimGroup = 34,    // group: angle dimension
  kDispElevMark = 35,       // elevation-dimension marker
  kDispWinDimMark = 36,     // window-dimension marker
  kDispLineBegCirc = 37,    // circle of the begin marker of a straight line
  kDispLineEndCirc = 38,    // circle of the end marker of a straight line
  kDispArcBegCirc = 39,     // circle of the begin marker of an arc, spline or angle dimension
  kDispArcEndCirc = 40,     // circle of the end marker of an arc, spline or angle dimension
  kDispLineBegMark = 41,    // lines of the begin marker of a straight line
  kDispLineEndMark = 42,    // lines of the end marker of a straight line
  kDispArcBegMark = 43,     // lines of the begin marker of an arc, spline or angle dimension
  kDispArcEndMark = 44,     // lines of the end marker of an arc, spline or angle dimension
  kDispSectMark = 45,       // section (cut plane) markers
  kDispCamera = 46,         // camera
  kDispSplineGroup = 47,    // group: spline
  kDispVirtSyGroup = 48,    // group: virtual symbol
  kDispPolyline = 49,       // spline or polyline run
  kDispRoomGroup = 50,      // group: room polygon
  kDispLTLine = 51,         // straight line with a line type
  kDispCamLink = 52,        // link of two cameras of a camera set
  kDispMissingPart = 53,    // missing-library-part mark
  kDispArcGroup = 54,       // group: arc or circle with its arrows
  kDispSymbPict = 55,       // picture of a library-part symbol
};
constexpr int16_t kDispMaxOpcode = 55;

// True for the opcodes whose record is a bare 16-byte group header (the replay enters the group).
constexpr bool IsDispGroupOpcode(int16_t opcode) {
  switch (opcode) {
    case kDispDimGroup: case kDispOldRoofGroup: case kDispSymbGroup: case kDispLightGroup:
    case kDispRoomStampGroup: case kDispWallGroup: case kDispWall2Group: case kDispColuGroup:
    case kDispRadDimGroup: case kDispAngDimGroup: case kDispSplineGroup: case kDispVirtSyGroup:
    case kDispRoomGroup: case kDispArcGroup:
      return true;
    default:
      return false;
  }
}

// ---- The header ------------------------------------------------------------------------------------

struct DispRec {
  uint8_t opcode;       // 1 to 55
  uint8_t kind;         // sub-kind or flags, per opcode
  uint8_t pen;          // 1 to 255; 101: the RGB colour stands at byte 40 (records of 46 bytes or more)
  uint8_t pen2;         // second pen (opcodes 11 to 16)
  int16_t lineTypeInd;  // line type index, or a count or flag, per opcode
  int16_t width;        // pen width in pixels; 1 or less is a thin line
  int32_t key;          // index of the element that wrote the record (1 for the construction grid)
  int32_t size;         // bytes of this record; of a group record, of the whole group
};
static_assert(sizeof(DispRec) == 16);
static_assert(offsetof(DispRec, lineTypeInd) == 4 && offsetof(DispRec, width) == 6);
static_assert(offsetof(DispRec, key) == 8 && offsetof(DispRec, size) == 12);

constexpr uint8_t kDispRGBPen = 101;     // the record carries its colour at kDispRGBOffset
constexpr int32_t kDispRGBOffset = 40;   // three uint16: red, green, blue
constexpr int32_t kDispRGBMinSize = 46;  // only records of this size or more may use pen 101

// Group records (opcodes 4, 20, 22, 25, 26, 28, 29, 30, 33, 34, 47, 48, 50, 54) and the records of
// opcodes 24, 27, 46 and 52 are the header alone.
using DispGroupRec = DispRec;

// ---- One struct per opcode (byte offsets within the record) ----------------------------------------

// 1: solid straight line; lineTypeInd 0 draws it with the program's pen pattern.
struct DispLineRec {
  DispRec h;
  tb::Point from;  // 16
  tb::Point to;    // 20
};
static_assert(sizeof(DispLineRec) == 24 && offsetof(DispLineRec, to) == 20);

// 2: arc with a line type, model coordinates.
struct DispLTArcRec {
  DispRec h;
  Coord centre;  // 16
  Coord begin;   // 32
  double sweep;  // 48, radians
};
static_assert(sizeof(DispLTArcRec) == 56 && offsetof(DispLTArcRec, begin) == 32);
static_assert(offsetof(DispLTArcRec, sweep) == 48);

// 3 and 37 to 40: circle, model coordinates.
struct DispCircleRec {
  DispRec h;
  Coord centre;   // 16
  double radius;  // 32
};
static_assert(sizeof(DispCircleRec) == 40 && offsetof(DispCircleRec, radius) == 32);

// 5: note text. kind 9 draws the diamond; the text follows the record from byte 88, zero-terminated
// (padded to an even length).
struct DispNoteRec {
  DispRec h;
  float slant;          // 16, radians (pi/2 upright)
  float textSize;       // 20
  double rotation;      // 24, radians
  tb::Point origin;     // 32
  tb::Point diamondA;   // 36, offset
  tb::Point diamondB;   // 40, offset
  uint8_t spare44[2];   // 44
  int16_t font;         // 46
  Box box;              // 48, the note's model box
  char raised[8];       // 80, zero-terminated, at most 7 characters
};
static_assert(sizeof(DispNoteRec) == 88 && offsetof(DispNoteRec, origin) == 32);
static_assert(offsetof(DispNoteRec, diamondB) == 40 && offsetof(DispNoteRec, font) == 46);
static_assert(offsetof(DispNoteRec, box) == 48 && offsetof(DispNoteRec, raised) == 80);
constexpr int32_t kDispNoteTextOffset = 88;

// 6: text block. kind 9 or 11: lineCount QuickDraw polygons follow (each led by its 16-bit byte
// size); otherwise lineCount + 1 int16 line starts, textLen bytes of text, lineCount Points.
// kind 3 or 11 also draws the frame ticks.
struct DispWordRec {
  DispRec h;
  int16_t font;       // 16
  int16_t face;       // 18
  uint8_t spare20[4]; // 20
  double slant;       // 24
  double rotation;    // 32, radians
  Coord corners[4];   // 40, the text frame, model coordinates
  double textSize;    // 104
  int16_t trim;       // 112, -1: trailing blanks trimmed
  int16_t lineCount;  // 114
  int16_t textLen;    // 116
  uint8_t spare118[2];
};
static_assert(sizeof(DispWordRec) == 120 && offsetof(DispWordRec, corners) == 40);
static_assert(offsetof(DispWordRec, textSize) == 104 && offsetof(DispWordRec, trim) == 112);
static_assert(offsetof(DispWordRec, lineCount) == 114 && offsetof(DispWordRec, textLen) == 116);
constexpr int32_t kDispWordDataOffset = 120;

// 7: hotspot.
struct DispHotspotRec {
  DispRec h;
  tb::Point pt;  // 16 (v at 16, h at 18)
  uint8_t spare20[4];
};
static_assert(sizeof(DispHotspotRec) == 24 && offsetof(DispHotspotRec, pt) == 16);

// 8, 9, 10: line segments; segCount pairs of Points (from, to) follow from byte 24. kind 3 draws
// with a 2 x 2 pen.
struct DispSegsRec {
  DispRec h;
  uint8_t spare16[4];
  int32_t segCount;  // 20
};
static_assert(sizeof(DispSegsRec) == 24 && offsetof(DispSegsRec, segCount) == 20);

// 11 to 16: filled region with outlines. Follow from byte 48: rgnSize bytes of QuickDraw region
// data, firstCount Point pairs (first outline), and with hasSecond secondCount Point pairs.
// lineTypeInd holds the fill index. For pen 101 the bytes of orientFrom and orientTo hold the RGB
// colour (and noOrientLine is set).
struct DispRgnRec {
  DispRec h;
  int16_t firstWidth;    // 16
  int16_t secondWidth;   // 18
  int32_t firstCount;    // 20
  int32_t secondCount;   // 24
  uint8_t spare28[4];
  int32_t rgnSize;       // 32
  uint8_t hasSecond;     // 36
  uint8_t filled;        // 37
  uint8_t noOrientLine;  // 38
  uint8_t fillBlack;     // 39
  tb::Point orientFrom;  // 40
  tb::Point orientTo;    // 44
};
static_assert(sizeof(DispRgnRec) == 48 && offsetof(DispRgnRec, firstCount) == 20);
static_assert(offsetof(DispRgnRec, rgnSize) == 32 && offsetof(DispRgnRec, hasSecond) == 36);
static_assert(offsetof(DispRgnRec, fillBlack) == 39 && offsetof(DispRgnRec, orientFrom) == 40);
static_assert(offsetof(DispRgnRec, orientTo) == 44);

// 17, 18: wall, model coordinates; also a group record (its records follow up to h.size).
// kind 1: two straight sides a1-a2 and b1-b2; kind 2: two arcs around centre from a1 to a2 and
// from b1 to b2, clockwise when arcAngle is negative.
struct DispWallRec {
  DispRec h;
  int32_t ownSize;   // 16, this record's own size (the replay steps by it)
  uint8_t spare20[4];
  double arcAngle;   // 24
  Coord centre;      // 32
  Coord a1;          // 48
  Coord a2;          // 64
  Coord b1;          // 80
  Coord b2;          // 96
};
static_assert(sizeof(DispWallRec) == 112 && offsetof(DispWallRec, arcAngle) == 24);
static_assert(offsetof(DispWallRec, centre) == 32 && offsetof(DispWallRec, a1) == 48);
static_assert(offsetof(DispWallRec, b1) == 80 && offsetof(DispWallRec, b2) == 96);

// 19: slab outline; entryCount 16-byte run entries follow from byte 24.
struct DispSlabRec {
  DispRec h;
  int16_t entryCount;  // 16
  uint8_t spare18[6];
};
static_assert(sizeof(DispSlabRec) == 24 && offsetof(DispSlabRec, entryCount) == 16);

// 21: new roof; entryCount run entries follow from byte 32.
struct DispNewRoofRec {
  DispRec h;
  int16_t entryCount;   // 16
  uint8_t spare18[2];
  tb::Point pivotFrom;  // 20
  tb::Point pivotTo;    // 24
  int16_t tickV;        // 28
  int16_t tickH;        // 30
};
static_assert(sizeof(DispNewRoofRec) == 32 && offsetof(DispNewRoofRec, pivotFrom) == 20);
static_assert(offsetof(DispNewRoofRec, tickV) == 28 && offsetof(DispNewRoofRec, tickH) == 30);

// 23: construction grid lines; lineCount Point pairs follow from byte 24.
struct DispGridRec {
  DispRec h;
  uint8_t spare16[4];
  int32_t lineCount;  // 20
};
static_assert(sizeof(DispGridRec) == 24 && offsetof(DispGridRec, lineCount) == 20);

// 31: picture element; key is the picture element's index.
struct DispPictElemRec {
  DispRec h;
  tb::Rect box;  // 16, pixels
};
static_assert(sizeof(DispPictElemRec) == 24 && offsetof(DispPictElemRec, box) == 16);

// 32: level-dimension marker, kind 0 to 9 (the style); lineTypeInd > 0 draws the frame quadrilateral.
struct DispLevelMarkRec {
  DispRec h;
  tb::Point centre;    // 16
  int16_t a;           // 20
  int16_t b;           // 22
  int16_t r1;          // 24
  int16_t angle;       // 26, degrees
  uint8_t spare28[4];
  tb::Point quad[4];   // 32
  tb::Point p48;       // 48, kinds 3 and 4
  tb::Point p52;       // 52, kind 3
};
static_assert(sizeof(DispLevelMarkRec) == 56 && offsetof(DispLevelMarkRec, a) == 20);
static_assert(offsetof(DispLevelMarkRec, r1) == 24 && offsetof(DispLevelMarkRec, angle) == 26);
static_assert(offsetof(DispLevelMarkRec, quad) == 32 && offsetof(DispLevelMarkRec, p48) == 48);
static_assert(offsetof(DispLevelMarkRec, p52) == 52);
constexpr int32_t kDispLevelR2Offset = 50;  // kind 9: the outer radius (int16), inside p48
int16_t GetLevelMarkR2(const DispLevelMarkRec& rec);
void SetLevelMarkR2(DispLevelMarkRec* rec, int16_t r2);
// The half circle of a level mark of style 1 as its record gives it (centre, r1, angle): the frame,
// in the port's pen, of the half turn clockwise from angle - 180. The drawer and the replay both draw
// it here so that the two give the same pixels.
void FrameLevelMarkHalf(const DispLevelMarkRec& rec);

// 35: elevation-dimension marker, kind 0 to 4; lineTypeInd > 0 fills the triangle.
struct DispElevMarkRec {
  DispRec h;
  int16_t refWidth;     // 16
  int16_t outlineWidth; // 18
  tb::Point apex;       // 20
  int16_t dx;           // 24
  int16_t dy;           // 26
  int16_t e;            // 28
  int16_t f;            // 30
  int16_t g;            // 32
  int16_t refPen;       // 34
  int16_t refLeft;      // 36
  int16_t refRight;     // 38
};
static_assert(sizeof(DispElevMarkRec) == 40 && offsetof(DispElevMarkRec, apex) == 20);
static_assert(offsetof(DispElevMarkRec, g) == 32 && offsetof(DispElevMarkRec, refPen) == 34);
static_assert(offsetof(DispElevMarkRec, refRight) == 38);

// 36: window-dimension marker.
struct DispWinDimMarkRec {
  DispRec h;
  uint8_t circle;      // 16
  uint8_t line;        // 17
  uint8_t spare18[6];
  tb::Rect circleRect; // 24
  tb::Point from;      // 32
  tb::Point to;        // 36
};
static_assert(sizeof(DispWinDimMarkRec) == 40 && offsetof(DispWinDimMarkRec, circleRect) == 24);
static_assert(offsetof(DispWinDimMarkRec, from) == 32 && offsetof(DispWinDimMarkRec, to) == 36);

// 41 to 44: lines of a line-end marker; kind is the marker type. lineCount (0 to 3) lines p[0]-p[1],
// p[2]-p[3], p[4]-p[5]; kinds 22 and 40 use the rectangle over p[4] and p[5] (byte 36).
struct DispMarkerRec {
  DispRec h;
  int16_t angle;       // 16, degrees (kind 40)
  int16_t lineCount;   // 18
  tb::Point p[6];      // 20, 24, 28, 32, 36, 40
  uint8_t spare44[4];
};
static_assert(sizeof(DispMarkerRec) == 48 && offsetof(DispMarkerRec, lineCount) == 18);
static_assert(offsetof(DispMarkerRec, p) == 20);
constexpr int32_t kDispMarkerRectOffset = 36;

// 45: section markers, triangles t1 (when begFilled) and t2 (when endFilled).
struct DispSectMarkRec {
  DispRec h;
  uint8_t begFilled;  // 16
  uint8_t endFilled;  // 17
  uint8_t spare18[2];
  tb::Point t1[3];    // 20
  tb::Point t2[3];    // 32
  uint8_t spare44[4];
};
static_assert(sizeof(DispSectMarkRec) == 48 && offsetof(DispSectMarkRec, t1) == 20);
static_assert(offsetof(DispSectMarkRec, t2) == 32);

// 46: camera; key is the camera's index, kind bit 0 and bit 1 the two drawer flags. 52: camera
// link; key is the link number. Both are the header alone.
using DispCameraRec = DispRec;
using DispCamLinkRec = DispRec;

// 49: spline or polyline; entryCount run entries follow from byte 24.
struct DispPolylineRec {
  DispRec h;
  uint8_t spare16[4];
  int32_t entryCount;  // 20
};
static_assert(sizeof(DispPolylineRec) == 24 && offsetof(DispPolylineRec, entryCount) == 20);

// 51: straight line with a line type, pixel doubles.
struct DispLTLineRec {
  DispRec h;
  double phase;    // 16, start phase
  double endMark;  // 24
  Coord begin;     // 32
  Coord end;       // 48
};
static_assert(sizeof(DispLTLineRec) == 64 && offsetof(DispLTLineRec, endMark) == 24);
static_assert(offsetof(DispLTLineRec, begin) == 32 && offsetof(DispLTLineRec, end) == 48);

// 53: missing-library-part mark.
struct DispMissingPartRec {
  DispRec h;
  tb::Rect rect;  // 16
};
static_assert(sizeof(DispMissingPartRec) == 24 && offsetof(DispMissingPartRec, rect) == 16);

// 55: picture of a library-part symbol, with its 112-byte picture element record and the picture
// resource id.
struct DispSymbPictRec {
  DispRec h;
  uint8_t pictObj[112];  // 16
  uint8_t spare128[8];
  int16_t imageId;       // 136
  int16_t subIndex;      // 138
  uint8_t spare140[4];
};
static_assert(sizeof(DispSymbPictRec) == 144 && offsetof(DispSymbPictRec, imageId) == 136);

// Run entries of opcodes 19, 21 and 49: 16 bytes each (two doubles). A run: a header entry (piece
// count m, line-type factor, 0 = the line type's own); then m pieces, each a header entry (point
// count k >= 2, start phase in periods), a start-direction entry (unit Coord) and k pixel Coords.
struct DispRunEntry {
  double a;
  double b;
};
static_assert(sizeof(DispRunEntry) == 16);

// ---- Reading and writing records at any offset ----------------------------------------------------

template <class T>
T ReadDispRec(const void* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
template <class T>
void WriteDispRec(void* at, const T& v) {
  std::memcpy(at, &v, sizeof v);
}

// ---- The lists -------------------------------------------------------------------------------------

// One list: bytes allocated, bytes of records stored, offset of the group opened last (-1 when its
// padding was given up), and the records.
struct DispList {
  int32_t capacity;
  int32_t used;
  int32_t openGroup;
  tb::Handle data;
};

DispList& gFillDispList();
DispList& gRoomDispList();
DispList& gMainDispList();
DispList& gTopDispList();
constexpr int kDispListCount = 4;
// The four descriptors in the order fill, room, main, top (saved and loaded with a window's context).
void GetDispLists(DispList out[kDispListCount]);
void PutDispLists(const DispList in[kDispListCount]);

// The list that holds records of the opcode (23 follows gRoomFillOrder).
DispList& DispListOf(int16_t opcode);

// Step in which lists grow and shrink.
constexpr int32_t kDispGrowStep = 10240;

// ---- Container operations -------------------------------------------------------------------------

// Empty lists with zero sizes (a window's new drawing state); the first append makes the handle.
void InitDispLists();
// Releases the pictures, then empties the four lists (a list without a handle gets a new empty one).
void ClearDispLists();
// Releases the pictures, then disposes the four handles and zeroes the descriptors.
void DisposeDispLists();
// Zeroes the four descriptors without disposing anything (the lists in use belong to a stored
// window context).
void ForgetDispLists();
// Releases the picture resource of every opcode-55 record of gMainDispList.
void ReleaseDispPictures();

// Appends size bytes of rec. With startGroup, the open group is padded first and the record becomes
// the open group. 0, or the memory error (-1 when the handle did not take the size); on failure the
// list is emptied, the memory alert shown and the drawing aborted.
int16_t AddDispRecGrowing(DispList* list, const void* rec, int32_t size, bool startGroup);
// Inline for a record that fits in the capacity and opens no group, which most records are (the
// copy then has the record's own size); AddDispRecGrowing does the rest.
inline int16_t AddDispRec(DispList* list, const void* rec, int32_t size, bool startGroup) {
  if (!startGroup && list != nullptr && rec != nullptr && size > 0 && list->data != nullptr &&
      static_cast<int64_t>(list->used) + size <= list->capacity) {
    std::memcpy(*list->data + list->used, rec, static_cast<size_t>(size));
    list->used += size;
    return 0;
  }
  return AddDispRecGrowing(list, rec, size, startGroup);
}
// Appends a line-segment record (opcodes 8, 9, 10) of the pixel pairs pix (from, to) to the main
// display list, keyed by key; nothing for an empty list. 0, or the memory error of AddDispRec.
int16_t AddDispSegs(uint8_t opcode, uint8_t kind, int16_t pen, int16_t width, int32_t key, const tb::Point* pix,
                    int32_t pointCount);
// Appends size bytes of src from offset, without group handling (region data).
int16_t AddDispData(DispList* list, tb::Handle src, int32_t offset, int32_t size);
// Closes the group opened at offset: copies length bytes of rec over its start (when rec is given
// and length is above 0), pads the list to a multiple of 8 and sets the group's size.
void CloseDispGroup(DispList* list, const void* rec, int32_t length, int32_t offset);
// Removes the first record or group of the opcode and key from its list, then shrinks the list.
void RemoveDispRecs(int16_t opcode, int32_t key);
// The stop alert of a damaged list (a record whose size is 0 or less or runs past the list): the
// memory alert with error -1002. Its walk ends there.
void DispBadRecordAlert();

// ---- Replay ---------------------------------------------------------------------------------------

// Replays the four lists into the current port.
void DrwDispLists(tb::GrafPtr window);
// Replays one list; *rgn is the scratch region handle shared by the region records of one replay.
// False when a bad record stopped it (after the alert of the bad record).
bool DrwDispList(tb::GrafPtr window, tb::Handle* rgn, DispList* list);
// Opcodes (bit n: opcode n) whose records the replay passes over without drawing (printing leaves
// out the marks that only the screen shows); group records are always entered. 0 at the start.
void SetDispReplaySkipped(uint64_t opcodeBits);
uint64_t GetDispReplaySkipped();

// Replays whose drawing belongs to other modules go through hooks. A hook gets the record's bytes
// (rec, size: the whole record lies inside the list) and its header; the hooks of opcodes 2, 19,
// 21 and 49 get the decoded geometry as well:
//   2      one line-typed arc (also the line-typed arcs of circles at the pixel limit, opcodes 3 and
//          37 to 40, and of curved walls, 17 and 18, whose records are passed): model centre, model
//          begin point, sweep in radians; line type, pen and width from the header
//   19, 21, 49  one piece of a run: pointCount pixel Coords, the piece's start phase, the run's
//          line-type factor and the piece's start direction
//   51, 7, 31, 46, 52, 55  the record alone
// Without a hook, opcodes 2, 19, 21, 49 and 51 draw solid lines and the others draw nothing.
//   7      the hotspot mark at point (also the mark at the start of a region record's hatch
//          orientation line, whose record is passed)
struct DispReplayArgs {
  const uint8_t* rec;
  int32_t size;
  DispRec head;
  Coord centre;  // opcode 2
  Coord begin;
  double sweep;
  const Coord* points;  // opcodes 19, 21, 49 (aligned copies)
  int32_t pointCount;
  double phase;
  double factor;
  Coord startDir;
  tb::Point point;  // opcode 7
};
using DispReplayHook = void (*)(const DispReplayArgs& args);
void SetDispReplayHook(int16_t opcode, DispReplayHook hook);  // nullptr restores the default
DispReplayHook GetDispReplayHook(int16_t opcode);
// A hook of the text records (opcodes 5 and 6) gets the record whole; it may draw it as the replay
// would without a hook through DrawDispTextRecord (false for a record that does not hold together).
// drawLine (may be nil) is offered each line, with the font, size and pen set (the line's font, bytes,
// length, size in pixels and baseline angle in radians, 0 for an unrotated line) and answers true when
// it drew the line itself, leaving the pen at the line's end.
bool DrawDispTextRecord(const uint8_t* rec, int32_t size,
                        bool (*drawLine)(int16_t font, const char* line, int16_t len, double size, double angle));

// Releases a window image resource by id (the window images install it; none: nothing to release).
using DispImageReleaseProc = void (*)(int16_t imageId);
void SetDispImageReleaseProc(DispImageReleaseProc proc);

// Back to the start (tests): the four descriptors zeroed (handles not disposed), no hooks, nothing
// skipped.
void ResetDispListModule();
