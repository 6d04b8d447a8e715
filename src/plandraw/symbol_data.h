// The 2D symbols of library parts as the plan drawing reads them: the layout of symbol data, the
// walk over its records, the readers that turn a record into the plan's working record of its kind
// under a placement transform, and a builder of symbol data.
//
// Symbol data is a handle holding 2D symbol data (database/sym2d_layout.h): the 88-byte header, then
// records back to back, ended by a record of kind 0, a length of 0 or less, or the handle's end. The
// same layout is stored in the parts, produced by their 2D scripts, and kept as the image of a
// virtual symbol in the record heap (SYIM blocks), so it is read as untrusted data: every record and
// each of its variable blocks is checked against the handle's end and its kind's size before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "database/sym2d_layout.h"
#include "geom/geom_types.h"
#include "geom/transformations.h"
#include "platform/toolbox/types.h"

// What the drawing needs of the header: the box and the counts of hotspots and fills.
struct SymbolHeader {
  Box box;               // the symbol's 2D box
  int32_t hotspotCount;  // hotspot records
  int32_t fillCount;     // fill records
};

// The head of a record as the walk hands it on.
struct SymbolRecHead {
  int32_t length;  // the whole record, its variable blocks included
  uint8_t kind;    // Sym2DKind
  uint8_t pen;     // byte 5: the pen of most kinds
};

// The walk. A cursor starts with SymbolWalkStart; NextSymbolRec gives the offset and head of the next
// record and false at a record of kind 0, at a length of 0 or less, or at a record that runs past the
// handle's end (or when the handle holds no header). Records of unknown kinds are handed on too.
bool GetSymbolHeader(tb::Handle symbol, SymbolHeader* out);
// The length of the record at offset in data[0, size) when it is sound, else 0: it lies behind the
// header and whole in the data, is at least its kind's head (8 bytes for kinds without one), and
// every variable block lies inside it and holds exactly what the counts say (text: at most 32767
// characters, line starts ascending up to the characters; fill: contour ends ascending up to the
// coordinates, arc indices 1..n; spline and picture byte counts). An end record is not sound here.
int32_t CheckSym2DRecord(const char* data, int32_t size, int32_t offset);
int32_t SymbolWalkStart();
bool NextSymbolRec(tb::Handle symbol, int32_t* cursor, int32_t* offsetOut, SymbolRecHead* headOut);

// The readers, one per kind: the record at offset as the plan's working record, transformed by the
// Transf. A pen above 0 is used for the record; otherwise the record's own pen (a record pen of 0 or
// less becomes 1); a layer above 0 likewise. False when the record is not of the kind, is shorter
// than its kind's head, or one of its blocks does not lie within it or disagrees with its count.
bool HotFromSym2D(tb::Handle symbol, int32_t offset, Coord* hotspot, const Transf* tr);
// The hotspot as a Hot element: its point, its pen and its layer as for the other kinds.
bool HotFromSym2D(tb::Handle symbol, int32_t offset, Hot* hot, int16_t pen, int16_t layer, const Transf* tr);
bool LineFromSym2D(tb::Handle symbol, int32_t offset, Line* line, int16_t pen, int16_t layer, const Transf* tr);
// The arc's centre, radius, begin and end points and angles; a mirroring transform turns the arc
// round, so the arc still runs counter-clockwise from begin to end.
// Under a scaling transform a circle or arc becomes an ellipse (ratio at +128, flag at +188).
bool ArcFromSym2D(tb::Handle symbol, int32_t offset, Arc* arc, int16_t pen, int16_t layer, const Transf* tr);
// True when the arc record at offset is a whole circle or ellipse (placed as a Circ element).
bool SymbolArcIsWhole(tb::Handle symbol, int32_t offset);
// The text's position, size, angle (the transform's rotation added), font and characters.
struct SymbolText {
  int16_t pen;
  int16_t layer;
  Coord pos;
  double size;
  double angle;
  int16_t font;
  std::vector<char> text;
  // The rest of the Word the text came from: anchor code 1..9, block width and height and line
  // spacing (scaled like the size; negative spacings are factors and kept), slant, justification.
  uint8_t anchor = 1;
  double width = 0.0;
  double height = 0.0;
  double spacing = -1.0;
  double slant = 0.0;
  int16_t just = 0;
};
bool WordFromSym2D(tb::Handle symbol, int32_t offset, SymbolText* text, int16_t pen, int16_t layer, const Transf* tr);
// A fill request: the polygon (1-based points, ends, arcs) transformed, its fill, fill pen and
// background pen (the given pen replaces the fill pen when above 0).
struct SymbolFill {
  PolySubRec desc;  // pen: contour pen, pen2: fill pen, fill: fill index; the counts
  int16_t backPen;
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
};
bool HatchFromSym2D(tb::Handle symbol, int32_t offset, SymbolFill* fill, int16_t pen, int16_t layer, const Transf* tr);
struct SymbolSpline {
  int16_t pen;
  int16_t layer;
  int16_t lineType;
  bool closed;
  std::vector<Coord> points;
};
bool SplineFromSym2D(tb::Handle symbol, int32_t offset, SymbolSpline* spline, int16_t pen, int16_t layer,
                   const Transf* tr);
// The picture's frame corners transformed and a new handle with its data (the caller disposes it).
struct SymbolPicture {
  Coord corners[4];
  tb::Handle data;
};
bool PictFromSym2D(tb::Handle symbol, int32_t offset, SymbolPicture* pict, const Transf* tr);


// A new handle holding the bytes (symbol data made or kept as bytes); null when memory is short.
tb::Handle SymbolBytesToHandle(const std::vector<char>& bytes);

// Builds symbol data record by record.
class SymbolBuilder {
 public:
  explicit SymbolBuilder(const Box& box);
  SymbolBuilder& AddHotspot(Coord pt, int16_t pen = 2);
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
  void Count(uint8_t kind);
  Sym2DHeader header_{};
  std::vector<char> recs_;
};
