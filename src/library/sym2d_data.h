// Operations on 2D symbol data (the layout: database/sym2d_layout.h): making empty data, appending
// records, recounting, the box, moving the origin, hotspots and fonts.
//
// Symbol data are read as untrusted: every walk checks each record (plandraw/symbol_data.h,
// CheckSym2DRecord) and stops at the first one that is not sound, at an end record, at a length of 0
// or less, or at the end of the data. A block shorter than the header is never walked.
#pragma once

#include <cstdint>
#include <vector>

#include "database/sym2d_layout.h"
#include "geom/geom_types.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/types.h"

// Keeps a handle of symbol data unpurgeable for a scope and gives it its state back.
class Sym2DHold {
 public:
  explicit Sym2DHold(tb::Handle h) : h_(h), state_(tb::HGetState(h)) { tb::HNoPurge(h); }
  ~Sym2DHold() { tb::HSetState(h_, state_); }
  Sym2DHold(const Sym2DHold&) = delete;
  Sym2DHold& operator=(const Sym2DHold&) = delete;

 private:
  tb::Handle h_;
  tb::SignedByte state_;
};

// Makes the handle empty symbol data: the header alone (88 bytes, no end record), or with an origin
// a hotspot at (0, 0) (pen byte 1, layer 1) and the end record (120 bytes, end offset 112); with an
// origin and a room stamp the default room stamp text behind the hotspot. -1003 for a nil or purged
// handle, -108 when the size cannot be had.
int16_t NewSym2DData(tb::Handle data, bool withOrigin, bool withRoomStamp = false);

// Appends one ready record of kind 2 to 9 (its length a multiple of 8, at least its kind's head) at
// the end offset: an end record there moves behind it. The kind's count and the end offset grow.
// Kind 0 writes the end record at the end offset and trims the data behind it. Data shorter than the
// header are made empty symbol data first. -1003 for a nil handle or record, -108 when memory fails,
// -1 for a record whose length or kind does not fit.
int16_t AddSym2DRecord(tb::Handle data, uint8_t kind, const void* record, int32_t length);
// Records of the simple kinds; the box grows by their points (the first record sets it).
int16_t AddSym2DHotspot(tb::Handle data, double x, double y, uint8_t pen, int16_t layer);
int16_t AddSym2DLine(tb::Handle data, double x1, double y1, double x2, double y2, uint8_t pen, int16_t layer);

// The end record behind the last record (when there is none), the counts recounted and the box
// recomputed. 0, or an error of AddSym2DRecord.
int16_t CloseSym2D(tb::Handle data);
// Sets the end offset and every count from a walk of the records.
void RecountSym2D(tb::Handle data);
// Computes the box of the records and stores it in the header. With points, every characteristic
// point within 0.05 of the box grown so far (and not within 0.0001 of one listed) is collected.
void CalcSym2DBox(tb::Handle data, std::vector<Coord>* points = nullptr);
// Moves every coordinate (and the box) by the vector.
void OffsetSym2D(tb::Handle data, Coord by);
// Replaces the font numbers of the texts by the local fonts of the same names, once per block (the
// header's flag). lookup gives the local number of a font name (nil: the names are kept).
void MapSym2DFonts(tb::Handle data, int16_t (*lookup)(const char* name));

// Adds hotspots at the characteristic points on the border of the symbol's box (and, with cornersToo
// when three or more were found, at the box's corners not already among them), right behind the
// header: pen byte 1 for the points on the box's edges (the outline), 2 for those just inside, layer
// 1, the outline first, each group in turn around the box. With an origin output the data are then
// moved so that the first hotspot added (the box's minimum corner when none was) is the origin, and
// the vector used is given back. -1003 for a nil handle, -1 for data without a header, -108 when
// memory fails (nothing changed).
int16_t AddSym2DHotspots(tb::Handle data, bool cornersToo, Coord* origin, int32_t* added);
// AddSym2DHotspots, -1 when no hotspot was added.
int16_t AddDefaultSym2DHotspots(tb::Handle data, bool cornersToo, Coord* origin);
// Replaces the fills of the data by one fill through the outline hotspots (pen byte 1, at most 18, in
// their order, closed back to the first) in the pen given; records of unknown kinds go too. With fewer
// than three outline hotspots the data stay as they were.
void FillFromSym2DHotspots(tb::Handle data, uint8_t pen);

// The kinds of the records, in order (tests and checks).
std::vector<uint8_t> Sym2DKinds(tb::Handle data);

// A new handle with a copy of the symbol data; nil when the data hold no whole header (shorter than
// 88 bytes or a header length other than 88) or memory is short.
tb::Handle CopySym2DData(tb::Handle data);

// The piecewise writer of a symbol of lines that its caller writes to a file itself: a header with
// the box, one line record changed per line, and the end record. Static blocks live from start-up
// to quit.
void BeginTmpSym2D(const Sym2DHeader** header, const Box& box);
void AddTmpSym2DLine(const Sym2DLineRec** record, uint8_t pen, double x1, double y1, double x2, double y2);
void EndTmpSym2D(const Sym2DHeader** header, const Sym2DEndRec** end, int32_t endOffset);
