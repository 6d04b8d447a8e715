// The 2D symbols of library parts as the plan drawing reads them: the layout of symbol data, the
// walk over its records, the readers that turn a record into the plan's working record of its kind
// under a placement transform, and a builder of symbol data.
//
// Symbol data is a handle: a 48-byte header (the symbol's 2D box, its hotspot count and its fill
// count), then records back to back, each starting with its int32 length and its kind byte, ended by
// a record of kind 0 or by the handle's end. Coordinates are model units (metres). The same layout
// is stored in the parts, produced by their 2D scripts, and kept as the image of a virtual symbol in
// the record heap (SYIM blocks), so it is read as untrusted data: every record is checked against the
// handle's end and its kind's size before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "geom/transformations.h"
#include "platform/toolbox/types.h"

struct SymbolHeader {
  Box box;               // the symbol's 2D box
  int32_t hotspotCount;  // hotspot records
  int32_t fillCount;     // fill records
  int32_t rsv40[2];
};
static_assert(sizeof(SymbolHeader) == 48 && offsetof(SymbolHeader, hotspotCount) == 32);

enum SymbolRecKind : uint8_t {
  kSymbRecEnd = 0,
  kSymbRecHotspot = 2,
  kSymbRecLine = 3,
  kSymbRecArc = 4,
  kSymbRecText = 5,
  kSymbRecFill = 6,
  kSymbRecSpline = 7,
  kSymbRecPicture = 9,
};

struct SymbolRecHead {
  int32_t length;    // the whole record, this head included
  uint8_t kind;      // SymbolRecKind
  uint8_t flags;
  int16_t pen;       // the record's own pen
  int16_t lineType;  // lines, arcs and splines
  int16_t rsv10;
  int32_t rsv12;
};
static_assert(sizeof(SymbolRecHead) == 16 && offsetof(SymbolRecHead, kind) == 4 &&
              offsetof(SymbolRecHead, pen) == 6);

struct SymbHotspotRec {
  SymbolRecHead head;
  Coord pt;
};
static_assert(sizeof(SymbHotspotRec) == 32);

struct SymbLineRec {
  SymbolRecHead head;
  Coord beg;
  Coord end;
};
static_assert(sizeof(SymbLineRec) == 48);

// Angles in radians, counter-clockwise from begAng to endAng.
struct SymbArcRec {
  SymbolRecHead head;
  Coord centre;
  double radius;
  double begAng;
  double endAng;
};
static_assert(sizeof(SymbArcRec) == 56);

// The characters follow the fixed part (textLength bytes, no terminator needed).
struct SymbTextRec {
  SymbolRecHead head;
  Coord pos;
  double size;   // paper millimetres
  double angle;  // radians
  int16_t font;
  int16_t textLength;
  int32_t rsv52;
};
static_assert(sizeof(SymbTextRec) == 56);

// Then pointCount + 1 Coord (entry 0 unused), contourCount + 1 int32 contour ends (entry 0 is 0) and
// arcCount PolyArc, in this order.
struct SymbFillRec {
  SymbolRecHead head;
  int16_t fillInd;
  int16_t fillPen;
  int16_t backPen;
  int16_t rsv22;
  int32_t pointCount;
  int32_t contourCount;
  int32_t arcCount;
  int32_t rsv36[3];
};
static_assert(sizeof(SymbFillRec) == 48);

// Then pointCount Coord: the points of a polyline through the spline's control points.
struct SymbSplineRec {
  SymbolRecHead head;
  int32_t pointCount;
  int32_t closed;
};
static_assert(sizeof(SymbSplineRec) == 24);

// Then dataSize bytes of picture data.
struct SymbPictRec {
  SymbolRecHead head;
  Box frame;
  int32_t dataSize;
  int32_t rsv52;
};
static_assert(sizeof(SymbPictRec) == 56);

// The walk. A cursor starts with SymbolWalkStart; NextSymbolRec gives the offset and head of the next
// record and false at a record of kind 0, at a length below the head's size, or at a record that runs
// past the handle's end (or when the handle holds no header).
bool GetSymbolHeader(tb::Handle symbol, SymbolHeader* out);
int32_t SymbolWalkStart();
bool NextSymbolRec(tb::Handle symbol, int32_t* cursor, int32_t* offsetOut, SymbolRecHead* headOut);

// The readers, one per kind: the record at offset as the plan's working record, transformed by the
// Transf. A pen above 0 is used for the record; otherwise the record's own pen (a record pen of 0 or
// less becomes 1). False when the record is shorter than its kind needs or its counts run past it.
bool ReadSymbolRec(tb::Handle symbol, int32_t offset, Coord* hotspot, const Transf* tr);
bool ReadSymbolRec(tb::Handle symbol, int32_t offset, Line* line, int16_t pen, int16_t layer, const Transf* tr);
// The arc's centre, radius, begin and end points and angles; a mirroring transform turns the arc
// round, so the arc still runs counter-clockwise from begin to end.
bool ReadSymbolRec(tb::Handle symbol, int32_t offset, Arc* arc, int16_t pen, int16_t layer, const Transf* tr);
// The text's position, size, angle (the transform's rotation added), font and characters.
struct SymbolText {
  int16_t pen;
  int16_t layer;
  Coord pos;
  double size;
  double angle;
  int16_t font;
  std::vector<char> text;
};
bool ReadSymbolRec(tb::Handle symbol, int32_t offset, SymbolText* text, int16_t pen, int16_t layer, const Transf* tr);
// A fill request: the polygon (1-based points, ends, arcs) transformed, its fill, fill pen and
// background pen (the given pen replaces the fill pen when above 0).
struct SymbolFill {
  PolySubRec desc;  // pen: contour pen, pen2: fill pen, fill: fill index; the counts
  int16_t backPen;
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
};
bool ReadSymbolRec(tb::Handle symbol, int32_t offset, SymbolFill* fill, int16_t pen, int16_t layer, const Transf* tr);
struct SymbolSpline {
  int16_t pen;
  int16_t layer;
  int16_t lineType;
  bool closed;
  std::vector<Coord> points;
};
bool ReadSymbolRec(tb::Handle symbol, int32_t offset, SymbolSpline* spline, int16_t pen, int16_t layer,
                   const Transf* tr);
// The picture's frame corners transformed and a new handle with its data (the caller disposes it).
struct SymbolPicture {
  Coord corners[4];
  tb::Handle data;
};
bool ReadSymbolRec(tb::Handle symbol, int32_t offset, SymbolPicture* pict, const Transf* tr);

// The stamp of a room whose stamp part is missing, from the room's own values: its box about the
// origin, a hotspot at the origin and the room's name as text; null when memory fails.
tb::Handle MakeDefRoomStamp(const Room* room);


// A new handle holding the bytes (symbol data made or kept as bytes); null when memory is short.
tb::Handle SymbolBytesToHandle(const std::vector<char>& bytes);

// Builds symbol data record by record (tests, the default room stamp).
class SymbolBuilder {
 public:
  explicit SymbolBuilder(const Box& box);
  SymbolBuilder& AddHotspot(Coord pt);
  SymbolBuilder& AddLine(Coord a, Coord b, int16_t pen = 1, int16_t lineType = 1);
  SymbolBuilder& AddArc(Coord centre, double radius, double begAng, double endAng, int16_t pen = 1);
  SymbolBuilder& AddText(Coord pos, const char* text, double size, double angle = 0.0, int16_t pen = 1);
  // One contour of points (closed by repeating the first point when it is not).
  SymbolBuilder& AddFill(const std::vector<Coord>& contour, int16_t fillInd, int16_t fillPen, int16_t backPen = 0);
  SymbolBuilder& AddSpline(const std::vector<Coord>& points, int16_t pen = 1);
  SymbolBuilder& AddPicture(const Box& frame, const std::vector<char>& data);
  // Appends raw bytes (damaged data in tests).
  SymbolBuilder& AddRaw(const std::vector<char>& bytes);
  std::vector<char> Bytes(bool endRecord = true) const;
  tb::Handle ToHandle(bool endRecord = true) const;

 private:
  void Append(const void* p, size_t n);
  SymbolHeader header_{};
  std::vector<char> recs_;
};
