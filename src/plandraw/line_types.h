// The line-type engine: solid, dashed and symbol lines drawn as the strokes of their pattern in window
// pixels (or plotter units), with the pattern phase carried from segment to segment and the strokes
// bent around polyline corners; the element entry points that clip model lines and arcs and record
// what the display list keeps of them; and the line-type samples of dialogs.
//
// Line types are attributes of kind 2 (LineTypeRec). Their items come from plan and attribute files
// and are read only after every count and offset was checked against the record's own size: an item
// that does not fit, sits elsewhere than its type's offset says, has fewer parameters than one
// instance or holds a non-finite number makes the line type invalid, and an invalid line type is
// drawn solid. A missing or deleted line type, and every index below 2, is the solid line.
//
// Units: item parameters, linePeriod and lineHeight are line-type units, paper millimetres when
// lineFlags is 1 and model metres otherwise; LineTypeFactor turns them into output units (screen
// pixels, or plotter units while a plot pass runs).
#pragma once

#include <cstddef>
#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// The pen context of line-typed drawing: 16 bytes of which only the pen width in pixels is read (the
// pen itself is already selected in the port).
struct LTPenCtx {
  int16_t reserved[6];
  int16_t width;  // 1 or less: a thin line
  int16_t reserved2;
};
static_assert(sizeof(LTPenCtx) == 16 && offsetof(LTPenCtx, width) == 12);
LTPenCtx MakeLTPen(int16_t width);

// The output units of one line-type unit: on the screen the millimetre length (paper) or 1 (model)
// divided by the metres per pixel; plotting the scale denominator (paper) or 1000 (model).
double LineTypeFactor(bool paper, bool plotting);
// The model length of one paper millimetre at the plan scale.
double GetOutputScale();
// Patterns whose period in output units is shorter than this are drawn solid: 2 pixels on the
// screen, a quarter of the millimetre length when plotting.
double GetMinDashPeriod(bool plotting);

bool IsSolidLineType(int16_t index);
bool IsPlainLineType(int16_t index);
// The period and the height of a line type in paper millimetres (the extents the clip box of
// line-typed drawing is grown by).
double GetLineTypePeriodMM(int16_t index);
double GetLineTypeHeightMM(int16_t index);

// One line type checked for use: the record fields the engine reads and the items that passed the
// checks, each as its type, its byte offset in the record and its parameter count. valid is false
// when any item failed or a field is not finite; such a line type is drawn solid.
constexpr int32_t kMaxLTItems = 24;
struct LTItemRef {
  int16_t type;
  int16_t params;
  int32_t offset;
};
struct LineTypeDef {
  int16_t index;
  int16_t lineType;   // 1 solid, 2 dashed, 3 symbol
  int16_t lineFlags;  // 1: paper lengths
  double defineScale;
  double linePeriod;
  double lineHeight;
  bool valid;
  int32_t itemCount;
  LTItemRef items[kMaxLTItems];
  const char* rec;  // the record the offsets refer to (owned by whoever read it)
  int32_t recSize;
};
// Checks a record of size bytes (the smaller of its length field and size bounds every read); false
// and def->valid false for a record too short for its fixed fields.
bool CheckLineTypeRec(const char* rec, int32_t size, LineTypeDef* def);
// The parameter j of an item of a checked line type.
double LTItemParam(const LineTypeDef& def, const LTItemRef& item, int32_t j);
// The first dash of a dashed line type when it starts the period (|x| below 0.0001, longer than
// 0.0001), in line-type units; 0 otherwise.
double LeadingDashLength(const LineTypeDef& def);
// The dash items of a line type record of size bytes: alternately the length of a dash and of the gap
// after it, in line-type units, starting with the first dash (a gap before it is added to the last
// gap, the pattern repeating with its period; a dot is a dash of length 0); at most max items. 0 for a solid or symbol line type
// and for one whose definition does not hold.
int32_t GetLineTypeDashes(const char* rec, int32_t size, double* dashes, int32_t max);

// The working state of one line-typed drawing. Coordinates are output units.
struct LineTypeState {
  const LineTypeDef* lt;
  LTPenCtx pen;
  const Coord* beg;
  const Coord* end;
  Coord* prevDir;        // the previous segment's direction storage, or nil
  const Coord* nextDir;  // the next segment's direction, or nil
  double phase;          // in: period fraction used at beg (negative: beg is the true start); out: at end
  double endExt;         // the last part drawn solid; a tiny positive value marks the true end
  double factor;         // LineTypeFactor
  double minPeriod;
  bool plotting;
  bool poll;             // poll the user break once per segment
};
// Fills a state for the line type with the factor and minimum period of the current output.
void InitLineTypeState(LineTypeState* st, const LineTypeDef* lt, const LTPenCtx* pen);

// One solid segment in output units to the current target.
void DrwSolidSeg(const Coord* beg, const Coord* end, const LTPenCtx* pen);

// Results of DrwLineTypeSeg; callers draw the segment solid on any result below 1.
constexpr int16_t kLTDrawn = 1;
constexpr int16_t kLTNoPieces = 2;     // the whole-period window holds nothing: the segment ends there
constexpr int16_t kLTBreak = 3;        // user break
constexpr int16_t kLTTooShort = 0;     // not longer than the end extension
constexpr int16_t kLTTooDense = -4;    // period below the minimum
constexpr int16_t kLTBadFactor = -5;   // factor below 1e-12
constexpr int16_t kLTInvalid = -1;     // invalid items or output failure
int16_t DrwLineTypeSeg(LineTypeState* st);

// One model straight line within the clip box (nil: no clipping). Answers whether any of it is
// visible; the outputs are what the display list keeps of it (output ends, start phase, end
// extension). With noDraw only the outputs are computed.
bool DrwLineTypeLine(Coord beg, Coord end, const Box* clip, int16_t lineType, const LTPenCtx* pen,
                     bool noDraw, Coord* outBeg, Coord* outEnd, double* outPhase, double* outEndExt);
// Redraws a line recorded by DrwLineTypeLine.
void DrwCachedLTSeg(Coord beg, Coord end, int16_t lineType, const LTPenCtx* pen, double phase,
                    double endExt);
// One connected polyline of output points; the phase runs on across its vertices. factor 0 or less
// takes the line type's own factor; startDir (or nil) is the direction the line came from.
void DrwLineTypePoly(int32_t count, const Coord* pts, int16_t lineType, const LTPenCtx* pen, double phase,
                     double factor, const Coord* startDir);
// Model points drawn as one polyline (polyline set) or as separate segments (points in pairs), and
// recorded as runs into runBuf (capacity entries of two doubles; nil records nothing). Returns the
// entries written. With noDraw it only records.
//
// A run: a header entry (piece count, factor), then per piece a header (point count, start phase), its
// start direction and its points in output units.
int32_t DrwLineTypeRun(int32_t count, const Coord* pts, const Box* clip, int16_t lineType, const LTPenCtx* pen,
                       bool noDraw, bool polyline, int32_t capacity, Coord* runBuf);
// An arc of model coordinates from begin about centre by sweep radians.
void DrwLineTypeArc(Coord centre, Coord begin, double sweep, int16_t lineType, const LTPenCtx* pen,
                    const Box* clip);

// A line-type sample for dialogs: kind 2 a sample across the rectangle, kind 3 one period of it.
struct LTSampleRec {
  int16_t kind;
  tb::GrafPtr port;  // drawn into (nil: the current port)
  int16_t lineType;
  tb::Rect rect;
  const char* ltRec;  // a line type record to draw instead of the attribute (nil: the attribute)
  int32_t ltRecSize;
  double scale;       // sample scale in millimetres
};
bool DrwLineTypeSample(const LTSampleRec* sample);
// The line-type editor's picture: the line type of a record of size bytes drawn along the line from
// left to right at height base, in the current port, at scale (1 / (mm per pixel x points per mm)),
// not fitted to any height. False, with nothing drawn, for a record that is unreadable, solid or
// whose period is too short at that scale.
bool DrawLineTypePreview(const char* rec, int32_t size, int16_t left, int16_t right, int16_t base, double scale);

// One segment of a line record (its pen, ends and line type) to the current target: the exchange
// writers of targets 4, 5, 7 and 9, nothing for 6, else the port (line-typed through DrwLineTypeLine, or
// solid) or the plotter. While recording with a key (not 0) it appends the line's display-list record
// (opcode 51 line-typed, 1 solid); while removing with removeRecs it takes the key's records back.
// With pixEnds, a solid line drawn on the port leaves there its ends in pixels before any clipping
// (CoordToPt of beg and end) and the call answers true; otherwise it answers false.
bool DrwLineRec(const Line* line, int32_t key, bool removeRecs, int16_t pixWidth, tb::Point pixEnds[2] = nullptr);

// Sets the display-list replays of line-typed records: arcs (2), runs of slabs, roofs and polylines
// (19, 21, 49) and straight lines (51).
void InstallLineTypeReplays();
