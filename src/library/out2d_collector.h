// The receivers of everything a 2D drawing source produces (a part's 2D script run, a master script):
// one call per hotspot, line, circle, arc, text, fill, spline or picture. Where an item goes depends on the
// mode of the current output context: in collect mode it becomes one record of 2D symbol data
// (library/sym2d_data.h) in a handle the context owns; in measure mode lines, circles and arcs are
// kept as bare geometry with the largest extent seen; in element mode (neither) it becomes a new
// drafting element of the plan on the current story. Contexts nest (a run may start another run) in
// a stack of five levels; each keeps a stack of the parts being run, so that the fragment replay
// finds the running part's stored symbol.
//
// The script host reaches these receivers through its table (scripthost/part_receivers.h), which
// InstallOut2DReceivers fills at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "database/sym2d_layout.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

constexpr int16_t kOut2DStackFull = -1111;
constexpr int kOut2DLevels = 5;

// Sets up the stack (no context open). 0.
int16_t InitOut2DStack();
// Pops every open context.
void DisposeOut2DStack();
// Opens a context: toData set gives collect mode with a new empty symbol handle. With all five levels
// open the push is refused with kOut2DStackFull and the stack stays as it was; -108 when memory fails.
int16_t PushOut2DContext(bool toData, bool paperUnits, int16_t callerCode, const char* name, int16_t folderKind);
// Closes the current context, disposing what it still owns (its symbol data unless taken).
void PopOut2DContext();
// True when the current context refused an item because its symbol grew past its ceiling (100,000
// records or 16 MB): the run that drew it ran away.
bool Out2DOverflowed();
// Open contexts, 0 to 5.
int Out2DDepth();
// The current context's symbol data as a new handle the caller owns (nil when memory is short or the
// context collects none): the header and the records, no end record (CloseSym2D adds it). Without
// copy the context's records are handed over and it starts empty.
tb::Handle TakeOut2DData(bool copy);

// The call stack of the current context: the part being run (its index in the library, or data that
// stand for it: owned by the entry from then on). False without a context or when it cannot grow.
bool PushOut2DCall(tb::Handle sym2D, int32_t partIndex);
void PopOut2DCall();
// The stored 2D symbol data of the innermost running part (owned by its call entry), or nil.
tb::Handle GetCallerSym2D();

// The receivers. Each answers 0 or an error; without a context, -1111.
int16_t Out2DHotspot(uint8_t pen, int16_t layer, double x, double y);
int16_t Out2DLine(uint8_t pen, int16_t lineType, int16_t layer, double x1, double y1, double x2, double y2);
// A whole Line record (library/out2d_elements.h): in element mode a new Line element that keeps the
// record's source element id; in collect and measure mode the line as Out2DLine takes it.
int16_t Out2DLineRec(const Line* rec);
// A radius below 0.0001 (or not a number) draws nothing.
int16_t Out2DCircle(uint8_t pen, int16_t lineType, int16_t layer, double cx, double cy, double radius);
// Counterclockwise from the first point to the direction of the second; radius from the first point.
int16_t Out2DArc(uint8_t pen, int16_t lineType, int16_t layer, double cx, double cy, Coord first, Coord second);
// A text: lines separated by CR, LF or CR LF when the width is smaller than the size or the line count
// is above 0. An empty text draws nothing.
int16_t Out2DText(uint8_t pen, int16_t layer, uint8_t anchor, int16_t value114, uint8_t face, int16_t font, double x,
                  double y, double size, double width, double angle, double slant, const char* text, int32_t lineCount);
// One contour of count points (closed by the first point when it is not), angles: one arc angle per
// edge or nil.
int16_t Out2DPolyFill(uint8_t pen100, uint8_t pen101, int16_t layer, int16_t fill104, int32_t count,
                      const Coord* points, const double* angles);
// Several contours: coords 0..count (1-based, entry 0 unused), contour ends (contours + 1 values,
// the first 0, the last count), angles 0..count (the arc from coordinate i to i + 1) or nil.
int16_t Out2DFill(uint8_t pen100, uint8_t pen101, int16_t layer, int16_t fill104, int32_t contours,
                  const int32_t* ends, int32_t count, const Coord* coords, const double* angles);
// A spline of n points with their items (directions); flags bit 0 closed.
int16_t Out2DSpline(uint8_t pen, int16_t layer, int16_t lineType, int16_t flags, int32_t n, const Coord* points,
                    const Sym2DSplineItem* items);
// A picture element's record: the picture (a copy of its bytes), its box (set in order: the anchor its
// smaller corner), mirrored in x about the anchor when mirror is set, turned by angle (radians) about
// the anchor. A nil or empty picture or a box or angle that is no number draws nothing; a picture
// larger than a symbol holds, -19.
int16_t Out2DPicture(uint8_t pen, int16_t layer, tb::Handle picture, const Box& box, uint8_t mirror, double angle);
// Fills from the 3D view's output: vertices[1..count] (entry 0 unused), contour ends as for Out2DFill,
// no arcs. Fewer than 3 points draw nothing. The pen at +100 is kept only while the hatch option of
// the 3D vector output is on (its hatch flag set, code 1); the area text is hidden. value172 is the
// Hatch's word at +172, kept by plan elements (symbol records have no place for it).
int16_t Out2DViewFill(uint8_t pen100, uint8_t pen101, int16_t layer, int32_t value172, int16_t fill104,
                      int32_t contours, const int32_t* ends, int32_t count, const Coord* vertices);
// The same with the pen at +100 always kept, value172 only outside collect mode and the area text as
// given: with areaHidden clear the
// point is kept and the text's angle is pi for angleCode 1, 0 for -1 and pi/2 for any other code;
// with it set point and angle are 0.
int16_t Out2DViewFillEx(uint8_t pen100, uint8_t pen101, int16_t layer, int32_t value172, int16_t fill104,
                        int32_t contours, const int32_t* ends, int32_t count, const Coord* vertices,
                        bool areaHidden, int16_t angleCode, Coord areaPt);

// One ready record (kind 2 to 9) to the current context: a symbol record in collect mode, bare
// geometry in measure mode, a plan element in element mode (library/out2d_elements.h: the record's
// layer, the current story, a new unique id, the open group's id in both group fields). A failure is
// shown with AlertOut2DError and returned; a symbol that outgrew its ceiling (a runaway run, named by
// whoever ran it) and a call without a context (-1111) are returned without an alert.
int16_t Out2DElement(uint8_t kind, const void* record, int32_t length);
// The stop alert of a drawing item that could not be taken, naming the code.
void AlertOut2DError(int16_t code);
// Replays the running part's stored records of the fragment (0: all) into the current context, with
// the pen, line type and fill when useAttrs is set. A record that cannot be taken is left out and the
// rest replayed; the part's damaged symbol is reported once in a run of the program (a report line
// naming its file, never an alert that waits: the symbol is read at every redraw) until the library
// is loaded again (ForgetDamagedSymbolReports). Only a symbol that outgrew its ceiling or a lost
// context stops the replay with its code.
int16_t ReplaySym2DFragments(bool useAttrs, int16_t fragment, int16_t pen, int16_t lineType, int16_t fill);
void ForgetDamagedSymbolReports();

// Measure mode of the current context: only lines, circles and arcs, and the largest extent.
int16_t BeginOut2DMeasure();
void EndOut2DMeasure();
double GetOut2DMeasExtent();
// The bare geometry measured since BeginOut2DMeasure (nil counts when not measuring): lines as
// (x1, y1, x2, y2), circles as (x, y, r), arcs as (x, y, r, begin, end) doubles.
void GetOut2DMeasured(const std::vector<double>** lines, const std::vector<double>** circles,
                      const std::vector<double>** arcs);

// The current context's mode and settings as an import switches them: collect mode (toData) with a
// new empty symbol when set, element mode when cleared (the records collected are dropped). False
// without a context.
bool SetOut2DCollect(bool toData);
bool Out2DCollecting();
bool Out2DPaperUnits();
int16_t Out2DFolderKind();
// The context's name (a folder's name for an import), at most 31 characters.
const char* Out2DContextName();
void SetOut2DContextName(const char* name);

// Groups of the drawing received (an import): the first begin of the current context makes a Group
// record of the plan under the next free id (its name cut to 31 characters, its info block the 14
// values and the text, cut to 255 characters); nested begins only count, so that every item received
// until the outermost end carries that id in both group fields. 0, -108 when the group cannot be made,
// -1111 without a context.
int16_t BeginOut2DGroup(const char* groupName, const char* infoText, const int32_t info[14]);
void EndOut2DGroup();
// The id of the group items now receive, 0 none.
int32_t Out2DGroupId();

// A called object part's default box and file name: partName an object's title. 0, or -1111 for a
// missing argument, an unknown title or a part without a box. The file name is copied as a C text
// cut to fileNameRoom - 1 characters.
int16_t GetObjPartBoxAndFile(const char* partName, Box* box, char* fileName, size_t fileNameRoom);

// Fills the script host's receiver table with these receivers (the program's start-up).
void InstallOut2DReceivers();
