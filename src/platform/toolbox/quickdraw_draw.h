// The drawing core shared by the standard procedures: the port's clip, its colours as pixel values,
// and the recording of regions and polygons.
#pragma once

#include <vector>

#include "platform/toolbox/quickdraw_pixels.h"
#include "platform/toolbox/quickdraw_raster.h"
#include "platform/toolbox/quickdraw_spans.h"
#include "platform/toolbox/quickdraw_types.h"

namespace tb::qdraw {

void SetQDErr(OSErr err);
GrafPtr CurrentPort();
// Sets a port's drawing state to the defaults of a new port, with portRect and visible region the
// bounds of its pixel map and the clip region wide open. Leaves the current port alone.
void ResetPortState(GrafPtr port);

// Everything one drawing call needs of its port.
struct DrawTarget {
  GrafPtr port;
  PixView view;
  SpanSet clip;  // visible region, clip region and map bounds, in local coordinates
  IRect limit;   // the clip's bounding box: shapes need not be made outside it
};

// False when the port cannot be drawn into or its clip is empty.
bool BeginDraw(GrafPtr port, DrawTarget* t);
uint32_t ForePixel(const DrawTarget& t);
uint32_t BackPixel(const DrawTarget& t);
// Clips the shape and fills it with the pattern in the mode.
void PaintMode(const DrawTarget& t, const SpanSet& shape, int16_t mode, const Pattern& pat);
// The mode and pattern a verb draws with: the pen's for frame and paint, the background pattern
// copied for erase, black in XOR for invert, the fill pattern copied for fill. False for an unknown
// verb.
bool VerbPen(GrafPtr port, GrafVerb verb, int16_t* mode, const Pattern** pat);
// Clips the shape and draws it as the verb asks: frame and paint with the pen's pattern and mode,
// erase with the background pattern, invert every colour bit, fill with the port's fill pattern.
void PaintVerb(const DrawTarget& t, const SpanSet& shape, GrafVerb verb);

// Region recording (OpenRgn .. CloseRgn): framed shapes and lines drawn meanwhile make the region.
bool IsRecordingRgn(GrafPtr port);
void RecordRgnLine(GrafPtr port, Point from, Point to);
void RecordRgnShape(GrafPtr port, const SpanSet& shape);
// Polygon recording (OpenPoly .. ClosePoly).
bool IsRecordingPoly(GrafPtr port);
void RecordPolyLine(GrafPtr port, Point from, Point to);
// Forgets any recording of a port that is being closed.
void DropRecordings(GrafPtr port);
// Forgets the port's region recording alone.
void DropRgnRecording(GrafPtr port);

// An open picture of the port (OpenPicture) records what is drawn. Each drawing record is preceded,
// when it changed since the last one, by the port's drawing state (a comment record tagged
// kPictStateTag holding a PictState): the verb of the shape that follows, the pen, the colours, the
// three patterns and the text settings, which playing the picture sets again.
bool IsRecordingPict(GrafPtr port);
void RecordPictLine(GrafPtr port, Point from, Point to);
void RecordPictShape(GrafPtr port, GrafVerb verb, bool oval, const Rect& r);
void RecordPictRRect(GrafPtr port, GrafVerb verb, const Rect& r, int16_t ovalWidth, int16_t ovalHeight);
void RecordPictArc(GrafPtr port, GrafVerb verb, const Rect& r, int16_t startAngle, int16_t arcAngle);
void RecordPictPoly(GrafPtr port, GrafVerb verb, const std::vector<Point>& pts);
void RecordPictText(GrafPtr port, Point at, const uint8_t* bytes, int16_t byteCount);
// A region drawn with a verb: a region record whose rectangles are the region's bands of spans
// (frame, paint and invert by their own record kinds; erase and fill as a fill record, the state
// record before it telling which).
void RecordPictRgn(GrafPtr port, GrafVerb verb, const SpanSet& rgn);
// Pixels copied into the port (the bits procedure): srcRect of the source as a bits record of a
// packed bitmap (one bit a pixel for a one-bit source, its colour table the port's background and
// foreground colours; 32 bits a pixel for any other), stretched onto dstRect, the transfer mode as
// the record's raster operation. A mask region is recorded as a clip region around the record.
void RecordPictBits(GrafPtr port, const BitMap* srcBits, const Rect& srcRect, const Rect& dstRect, int16_t mode,
                    RgnHandle maskRgn);
// A whole packed bitmap (size bytes, already checked) drawn onto dst as one bits record.
void RecordPictDIB(GrafPtr port, const void* dib, int64_t size, const Rect& dst, int16_t mode);
// While paused, a recording port records nothing (IsRecordingPict is false): a caller that recorded
// a drawing as one record pauses while it draws it through the lower procedures.
void PausePictRecording(GrafPtr port, bool paused);

// The raster operation of a bits record for a transfer mode (the eight boolean source modes, with or
// without the pattern and dither bits; any other mode copies) and the mode of one (unknown: copy).
uint32_t PictRopOfMode(int16_t mode);
int16_t PictModeOfRop(uint32_t rop);

// The metafile record kinds pictures are recorded in and played from.
constexpr uint32_t kEmrMoveToEx = 27;
constexpr uint32_t kEmrEllipse = 42;
constexpr uint32_t kEmrRectangle = 43;
constexpr uint32_t kEmrRoundRect = 44;
constexpr uint32_t kEmrArc = 45;
constexpr uint32_t kEmrLineTo = 54;
constexpr uint32_t kEmrGdiComment = 70;
constexpr uint32_t kEmrFillRgn = 71;
constexpr uint32_t kEmrFrameRgn = 72;
constexpr uint32_t kEmrInvertRgn = 73;
constexpr uint32_t kEmrPaintRgn = 74;
constexpr uint32_t kEmrExtSelectClipRgn = 75;
constexpr uint32_t kEmrStretchDIBits = 81;
constexpr uint32_t kEmrExtTextOutA = 83;
constexpr uint32_t kEmrPolygon16 = 86;
constexpr uint32_t kEmrPolyline16 = 87;
// A region's data: a 32-byte header, then its rectangles.
constexpr uint32_t kRgnDataHeaderSize = 32;

constexpr uint32_t kPictStateTag = 0x54534451;  // the bytes "QDST"
struct PictState {
  int16_t verb;
  Point pnSize;
  int16_t pnMode;
  RGBColor fore;
  RGBColor back;
  Pattern pnPat;
  Pattern fillPat;
  Pattern bkPat;
  int16_t txFont;
  int16_t txFace;
  int16_t txSize;
  int16_t txMode;
};
static_assert(sizeof(PictState) == 52);

// Plays the enhanced metafile of a picture (size bytes at data) into the current port through its
// bottleneck procedures, the picture's frame mapped onto dst. Every record's size is checked against
// the metafile and every count against its record; records it does not know are passed over. False
// when the metafile's header is not sound (nothing is drawn then).
bool PlayMetaPicture(const uint8_t* data, int64_t size, const Rect& frame, const Rect& dst);
void DropPictRecording(GrafPtr port);

// The points of a polygon handle (checked against its size) and its closed edge list.
bool PolyPoints(PolyHandle poly, std::vector<Point>* pts);
std::vector<Edge> PolyEdges(const std::vector<Point>& pts);

// Shape sets of the verbs' shapes in local coordinates, limited to `limit` when given.
SpanSet ShapeOfRect(GrafVerb verb, const Rect& r, Point penSize);
SpanSet ShapeOfOval(GrafVerb verb, const Rect& r, Point penSize, const IRect* limit);
SpanSet ShapeOfRRect(GrafVerb verb, const Rect& r, int16_t ow, int16_t oh, Point penSize, const IRect* limit);
SpanSet FrameOfRgn(const SpanSet& rgn, Point penSize);

// The standard procedures' ways round the span sets for a port whose clip is a rectangle: the same
// pixels written straight into the map. False when they do not apply (the caller then takes the
// general way).
bool FastRectVerb(GrafPtr port, GrafVerb verb, const Rect& r);  // paint, erase, invert and fill
bool FastLine(GrafPtr port, Point from, Point to);
// FastLine of each segment (ends: from and to of each) held with a batch's lines, for a one-pixel pen
// of one pixel value into a 32-bit map while a batch is open: false (nothing drawn) when that does
// not apply.
bool HoldLineSegments(GrafPtr port, const Point* ends, int32_t n);
// An oval in any verb, or the wedge of it from startAngle through arcAngle degrees (a whole oval
// is the wedge of 360 degrees).
bool FastOvalVerb(GrafPtr port, GrafVerb verb, const Rect& r, int32_t startAngle, int32_t arcAngle);

}  // namespace tb::qdraw
