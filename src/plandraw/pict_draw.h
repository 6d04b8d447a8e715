// Placed pictures (PictObj elements) drawn into their turned and possibly mirrored rectangle, on the
// screen and on the printer: straight pictures are drawn scaled into the outline's pixel rectangle;
// turned or mirrored ones are rendered offscreen at no more than their pixel size, turned with the
// pixel-map rotation and copied into the outline. A printed picture is drawn marked (DrawPictMarked),
// so the page takes the bitmap at its own resolution. A pen plotter draws no pixels: a plotted
// picture is its frame, the four sides of its turned outline in the element's pen.
//
// Only bitmap pictures are drawn (metafile pictures are not played yet). The picture's frame comes from
// the record heap and is untrusted: sizes are worked out in doubles and 64-bit integers and clamped
// before any world is made.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"

// The corners (x0, y1), (x1, y1), (x0, y0), (x1, y0) of the picture rectangle from the anchor (x0, y0)
// to the opposite corner, x1 reflected about x0 when mirrored, each turned about the anchor when the
// absolute angle exceeds 0.0001.
void GetPictElemCorners(const PictObj& rec, Coord corners[4]);
// The angle in [0, 2 pi), snapped to the multiple of pi/2 within 1e-7.
double NormPictAngle(double angle);
// The pixel region of the turned outline; nil without memory.
tb::RgnHandle PictElemRgn(const Coord corners[4]);
// The picture's frame moved to the origin and given the element's proportions; on targets 0 and 1 no
// larger than the element's size in pixels. At least 1 x 1, at most 32767 a side.
void CalcPictDestRect(const tb::Rect& frame, const PictObj& rec, tb::Rect* dest);
// Whether the picture must go through the pixel turn: an angle of 1 or more, or a smaller one whose
// skew over the destination's width plus height reaches a pixel.
bool IsPictTurned(double normAngle, const tb::Rect& dest);
// The picture drawn into a new world of the destination rectangle (1 bit for a 1-bit bitmap unless
// direct is asked, else 32 bits), black on white. The world creation error; *world nil on failure.
tb::OSErr PictToGWorld(tb::PicHandle pict, const tb::Rect& dest, bool direct, tb::GWorldPtr* world);
// The 32-bit pixels of a map drawn as a bitmap picture at printer resolution into dst.
bool DrawPixMapAsPict(tb::PixMapHandle pm, const tb::Rect* dst);
// The depth of a pixel map: both results cleared, then, when the map takes its depth from a device
// (it is a device's pixel map or a port's copy of one, drawing into the device's pixels), the pixel
// size of the current device; else the map's component count times its component size (24 for a
// 32-bit direct map, 8 for an 8-bit indexed one). second stays 0. A nil map leaves both 0.
void GetPixDepth(tb::PixMapHandle pm, int16_t* depth, int32_t* second);
// Sets the marker bit of the picture header's flag byte (tb::kPictMarkedFlag) and draws the picture
// into rect with DrawPicture: a bitmap goes to the port whole. The flag byte is put back afterwards,
// so a picture shared with the screen draws there as before. Nothing for a nil or short handle.
void DrawPictMarked(tb::PicHandle pict, const tb::Rect* rect);
// The picture's frame on the plotter: the four sides of the turned outline through the plot sinks in
// the element's pen, when the running pen pass plots that pen. A failed output stops the drawing.
void PlotPictFrame(const PictObj& rec);
// Short marks along the sides of the outline (pixel corners in the order of GetPictElemCorners).
void DrwPictFrameMarks(const tb::Point corners[4]);
// Draws one placed picture into the port; pict nil reads the picture from the record heap.
void DrwPictElem(tb::GrafPtr port, tb::PicHandle pict, const PictObj& rec);

// The picture-frame display option: marks at the pictures' corners.
uint8_t& PictFrameOption();

// Sets the display-list replays of picture elements (31) and library-part pictures (55).
void InstallPictReplays();
