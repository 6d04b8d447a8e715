// Plan elements to 2D symbol records: each drafting element (hotspot, line, arc or circle, text,
// fill, spline, picture) with its variable data becomes one record of symbol data
// (database/sym2d_layout.h), and the selected drafting elements of the plan become a whole symbol.
// The readers that turn records back into elements are in plandraw/symbol_data.h.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "database/sym2d_layout.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// Element to record. Each gives the whole record (its length a multiple of 8, its blocks behind the
// head), every coordinate moved by the vector when one is given; an empty vector when the variable
// data do not fit a record (more than 32767 characters, counts that disagree with the arrays).
// The pen is the element's first byte, the layer its head's layer.
std::vector<char> Sym2DFromHot(const Hot& hot, const Coord* by = nullptr);
std::vector<char> Sym2DFromLine(const Line& line, const Coord* by = nullptr);
// An Arc element, or a Circ element (circle): a circle, or an arc of a full turn, is a whole curve.
std::vector<char> Sym2DFromArc(const Arc& arc, bool isCirc, const Coord* by = nullptr);
// A Word element with its characters (lines separated by "\n") and its line count + 1 line starts;
// without line starts they are made from the line breaks.
std::vector<char> Sym2DFromWord(const Word& word, const std::vector<char>& chars, std::vector<int16_t> starts,
                                const Coord* by = nullptr);
// A Hatch element with its polygon: n + 1 coordinates (entry 0 unused), m + 1 contour ends, arcs.
std::vector<char> Sym2DFromHatch(const Hatch& hatch, const std::vector<Coord>& coords,
                                 const std::vector<int32_t>& ends, const std::vector<PolyArc>& arcs,
                                 const Coord* by = nullptr);
// A Spline element with its points and one 24-byte item per point.
std::vector<char> Sym2DFromSpline(const Spline& spline, const std::vector<Coord>& points,
                                  const std::vector<char>& items, const Coord* by = nullptr);
// A PictObj element with its picture data.
std::vector<char> Sym2DFromPict(const PictObj& pict, const std::vector<char>& data, const Coord* by = nullptr);
// The record naming font number font (the name cut to 31 characters).
std::vector<char> Sym2DFontRecord(int16_t font, const char* name);

// Which kinds MakeSym2DFromSelection writes: a kind whose flag is clear is left out.
struct Sym2DSelKinds {
  bool hotspots = true, lines = true, arcs = true, texts = true, fills = true, splines = true, pictures = true;
};

// Makes the handle symbol data of the selected drafting elements of the plan: hotspots, one font
// record per distinct font of the texts (in order of first use), lines, arcs, circles, texts, fills,
// splines, pictures, each kind in the order of its element table, then the end record; the counts
// recounted and the box computed. Every coordinate is moved by the vector when one is given. The
// data are sized once to the total before the records are written. Elements whose variable data
// cannot be read are left out. -1003 for a nil handle, -108 when memory fails (the data then hold
// the records written before). With marked the elements taken are those the current selection flag
// arrays mark (the marks of an operation), not the selection.
int16_t MakeSym2DFromSelection(tb::Handle data, const Coord* by = nullptr, const Sym2DSelKinds* kinds = nullptr,
                               bool marked = false);

// One element of the current database named by its type code and index.
struct Sym2DElemRef {
  ElemTypeCode type;
  int32_t index;
};
// MakeSym2DFromSelection for the listed elements instead of a selection: the same records in the
// same order of kinds, each kind in the list's order, without walking the tables. Entries outside
// their table or not live are left out.
int16_t MakeSym2DFromElems(tb::Handle data, const Sym2DElemRef* elems, int32_t count, const Coord* by = nullptr,
                           const Sym2DSelKinds* kinds = nullptr);
