// The small QuickDraw-level operations the element drawers use between the element records and the
// port: text at an angle, pen widths in pixels, wide lines, ovals and arcs, arcs as point lists, the
// point-list appends, clip save and restore, segment clipping to boxes and pixel rectangles, framed
// polygons, corner ticks and the wall around a door or window symbol being edited.
//
// Model coordinates are metres (Coord); pixels are 16-bit QuickDraw points of the current port,
// converted with base/screen_mapping.h. Every conversion of a double to an integer is clamped first.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// Text.
// Draws length characters of text from start at the pen with the baseline turned by angle (radians,
// counter-clockwise); raised (may be nil) follows raised and at two thirds of the size; barHeight > 0
// draws a bar of the text's width instead of the characters.
void DrawRotText(const char* text, int16_t start, int16_t length, const char* raised, double angle,
                 int16_t barHeight);
// The bounding rectangle of rect turned by angle about the pixel origin, grown by 2 on each side.
tb::Rect RotRectBounds(const tb::Rect& rect, double angle);
// The angle brought into [0, 2 pi]; within 0.0001 of 0 gives 0, above 2 pi gives 2 pi.
double NormAngle(double angle);

// Pens.
int16_t GetPenPixWidth(int16_t pen);  // 0 for a hairline; from the pen table while it is loaded
int16_t LookupPenPixWidth(int16_t pen);  // the same from the pen attribute
double GetPenWidthMM(int16_t pen);  // printed millimetres; from the pen table while it is loaded
double LookupPenWidthMM(int16_t pen);  // the same from the pen attribute
// The width (millimetres) of pen 1 ... 99 as its attribute defines it, whatever the screen shows:
// the width a plotter's pen draws with; 0 for another pen or one without a width.
double PenAttrWidthMM(int16_t pen);
void SetPenPatStd();  // the program's standard pen pattern (resource 30300)

// Lines, ovals, arcs.
void DrwPenLine(int16_t width, tb::Point p1, tb::Point p2);
void DrwThickSeg(Coord p1, Coord p2, double width);  // pixel coordinates as reals
void FrameOvalPen(int16_t width, const tb::Rect* rect);
// rect may be nil: it is then made from the model centre and radius. Angles in degrees as QuickDraw
// counts them (clockwise from 12 o'clock).
void FrameArcPen(int16_t width, const tb::Rect* rect, Coord centre, double radius, double startDeg, double arcDeg);
// Appends the arc about centre from begin turned by arcAngle (radians) to a Coord list: begin, then one
// point per step. A failed resize returns the memory error and leaves the list and count unchanged.
tb::OSErr ArcToCoords(Coord centre, Coord begin, double arcAngle, tb::Handle* coordList, int32_t* count,
                      double pixelSize);

// Point lists: handles with a count kept by the caller. The appends return the memory error of a
// failed resize and leave the count unchanged; AddPairToHdl then shows the memory-full alert and sets
// the count to 0.
tb::OSErr AddCoordToHdl(tb::Handle* list, int32_t* count, Coord coord);
tb::OSErr AddLongToHdl(tb::Handle* list, int32_t* count, int32_t value);
tb::OSErr AddPairToHdl(tb::Handle* list, int32_t* count, int32_t a, int32_t b);
// AddPairToHdl of n pairs (2 n values) in one resize.
tb::OSErr AddPairsToHdl(tb::Handle* list, int32_t* count, const int32_t* pairs, int32_t n);

// Clipping.
void SaveClipEmpty(tb::RgnHandle* holder);
void RestoreClip(tb::RgnHandle* holder, const tb::Rect* rect);
// Model segment a-b against a pixel rectangle; ptA, ptB hold its pixel ends and get the clipped ones.
// True when nothing is left to draw.
bool ClipSegToPixRect(const tb::Rect* rect, const Coord* a, const Coord* b, tb::Point* ptA, tb::Point* ptB);
bool ClipSegToPort(const Coord* a, const Coord* b, tb::Point* ptA, tb::Point* ptB, int16_t margin);
bool ClipSegToWinRect(const Coord* a, const Coord* b, tb::Point* ptA, tb::Point* ptB);
// Frames the polygon of model points (handle size / 16 points, the last closing it) clipped to the
// visible model box.
void FramePolyClipped(tb::Handle coordHdl);
// Short ticks at the four corners of a turned rectangle (model corners).
void DrwCornerTicks(const Coord corners[4], double angle);

// The wall around the opening of a door or window symbol being edited, in a plan window linked to its
// library-part editor.
void DrwOpeningRef(tb::GrafPtr window);
