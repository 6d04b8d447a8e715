// The 3D view as vectors: the targets that take the drawing pass's lines, line pieces and polygons
// (DrawView3D's three callbacks) and turn them into something else. Each target is an adapter that
// prepares its writer, runs the pass with its callbacks and answers true on failure (PlotView3D
// answers the pass's own result):
//
//   PutView3DToPQ          the layout drawing writer (lines drawn as line records, polygons as fills)
//   DrawView3DToPort       the current port (element settings previews, window pictures)
//   PutView3DToPict        the clipboard picture recording (planfile/clip_commands.h)
//   PutView3DToPictFile    the same recording for a picture file
//   PutView3DToSection     the section window: Line elements tagged with their source element and
//                          the cut polygons collected (sect_polys.h) and flushed as fills and edges
//   PutView3DToSectionElem the same restricted to one element
//   PlotView3D             the plotter (coordinates in millimetres)
//   PrintView3D            the printer's port
//   PutView3DToSymbol      the 2D symbol of a library part being made
//   Output3DViewVectors    the line output of the plan drawing layer (codes 35 and 36: the plan file
//                          of lines, planfile/line_plan_file.h)
//
// The callbacks keep no state of their own but PictScale3D, PictHeight3D (the picture targets' scale
// and height) and SectElemFilter (sect_polys.h); the body being drawn is CurBodyElemId
// (view3d_draw.h).
#pragma once

#include <cstdint>

#include "base/dyn_arrays.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// Points per metre at drawing scale 1:1.
constexpr double kPictPointsPerMetre = 2834.6456692913;

// Points per model metre of the picture targets, and the height (yMax - yMin) of the picture's box:
// a point's picture row is (height - y) x scale.
double& PictScale3D();
double& PictHeight3D();

// The colour of shade level of model material (1-based) from a shade table of 8-byte entries (red,
// green, blue words and a spare word; 15 shades a material): entry 15 (material - 1) + level + 1; an
// index above the table's count takes the last entry, a negative one (or an empty table) gives black.
void GetShadeColor(const DynArr* table, int16_t material, int16_t level, tb::RGBColor* rgb);

// A picture coordinate in points: truncated, a value outside -32767..32767 clamped keeping its sign.
int16_t PictCoord3D(double points);

// ---- The receivers of the window pictures ----

// The colour polygons of the port target and the layout writer's polygons (views3d/output/
// view_fills.h and addons/pq_view_fills.h, installed at start-up). With the defaults (a nil table) the port draws no
// colour polygons, the layout writer writes no polygons, and each entry answers -1111.
struct ViewFillReceivers {
  // Paints the polygon (coords 1-based, ends[0] = 0) in colour with standard pattern shade on the
  // current port; nothing when hidden is set.
  int16_t (*drawViewPolygon)(int32_t nContours, const int32_t* ends, const Coord* coords, int16_t hidden,
                             const tb::RGBColor* colour, int16_t shade);
  // Writes the polygon into the layout drawing; fillInd 0: the solid fill, looked up once per run.
  int16_t (*viewPolyToLayoutFill)(int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords,
                                  int16_t pen, int16_t fillPen, int16_t fillInd, int16_t layer, double originX,
                                  double originY, const tb::RGBColor* colour);
  // Forgets the layout writer's looked-up solid fill.
  void (*resetViewFillCache)();
};
void SetViewFillReceivers(const ViewFillReceivers* receivers);  // nil: the defaults
const ViewFillReceivers& GetViewFillReceivers();

// ---- The adapters ----

// titleIndex names the progress window (started when none is shown); pieces asks for the visible
// pieces of edges instead of whole lines. clipBox (nil: none) clips every output segment.
bool PutView3DToPQ(int16_t titleIndex, int16_t layer, const Box* clipBox, bool pieces);
bool DrawView3DToPort(int16_t titleIndex, int16_t layer, const Box* clipBox, bool pieces);
// The picture at 1:scaleDen of the box's part of the drawing plane: PictScale3D and PictHeight3D are
// set from them first. A scaleDen that is not positive is taken as 1.
bool PutView3DToPict(int16_t titleIndex, double scaleDen, const Box* box, bool pieces);
// The same for a picture file: the scale is the drawing scale's (1:CurDrawScale), the height the box's.
bool PutView3DToPictFile(int16_t titleIndex, const Box* box, bool pieces);
// The section window's drawing: markerFlag also draws the marker bodies (view flag 0x20) for the
// run; after a successful pass the collected cut polygons are flushed (fills and edge lines).
bool PutView3DToSection(int16_t titleIndex, bool pieces, bool polyAll, bool fromBodyStart, bool markerFlag);
// The same restricted to element elemId (0: every element), without the polygon pass of every
// polygon; spare is not read.
bool PutView3DToSectionElem(int16_t titleIndex, int32_t elemId, bool pieces, bool spare, bool fromBodyStart);
// The plot of the view, its origin at the model's lower-left corner: the pass's result (0 or negative).
int16_t PlotView3D(bool pieces);
bool PrintView3D(int16_t titleIndex, const Box* clipBox);
// One page of a printed 3D window: the drawing plane's box tile mapped onto the page rectangle of
// the printing port (the view's image and its top transform for the run, both put back after it),
// then PrintView3D. True on failure, also for an empty page or tile.
bool PrintView3DPage(int16_t titleIndex, const tb::Rect& page, const Box& tile);
// What a printed 3D window covers of the drawing plane: the whole view (the model's projected box
// with the fitting margin) or the part the window shows now.
void GetView3DPrintExtent(bool whole, Box* box);
// The current view through the line output by code: 35 and 36 hand each line (36: each visible
// piece of an edge) as a line record to the plan drawing layer's line output, whose target the
// caller has set (the plan file of lines), and stop at the plan file's first write error; no
// polygons. True on failure: a write error, a failed or broken pass, any other code.
bool Output3DViewVectors(int16_t code);
// Lines of the view as Line elements of the current 2D output context (the symbol being made), with
// the vector options set for it during the run and the user's restored afterwards.
bool PutView3DToSymbol(int16_t layer);

// ---- The callbacks (exposed for the tests of each target) ----

int16_t PQLine3D(void* ctx, Line* rec, double x1, double y1, double x2, double y2);
int16_t PQPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2, double* tBeg,
                   double* tEnd);
int16_t PQPoly3D(void* ctx, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords, int16_t pen,
                 int16_t fillPen, int16_t fillInd, int16_t layer, double originX, double originY,
                 const tb::RGBColor* colour, int16_t shade);
int16_t PortLine3D(void* ctx, Line* rec, double x1, double y1, double x2, double y2);
int16_t PortPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2, double* tBeg,
                     double* tEnd);
int16_t PortPoly3D(void* ctx, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords,
                   int16_t pen, int16_t fillPen, int16_t fillInd, int16_t layer, double originX, double originY,
                   const tb::RGBColor* colour, int16_t shade);
int16_t PictLine3D(void* ctx, Line* rec, double x1, double y1, double x2, double y2);
int16_t PictPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2, double* tBeg,
                     double* tEnd);
int16_t PictPoly3D(void* ctx, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords,
                   int16_t pen, int16_t fillPen, int16_t fillInd, int16_t layer, double originX, double originY,
                   const tb::RGBColor* colour, int16_t shade);
int16_t SectLine3D(void* ctx, Line* rec, double x1, double y1, double x2, double y2);
int16_t SectPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2, double* tBeg,
                     double* tEnd);
int16_t SectPoly3D(void* ctx, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords,
                   int16_t pen, int16_t fillPen, int16_t fillInd, int16_t layer, double originX, double originY,
                   const tb::RGBColor* colour, int16_t shade);
int16_t SectElemLine3D(void* ctx, Line* rec, double x1, double y1, double x2, double y2);
int16_t SectElemPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2,
                         double* tBeg, double* tEnd);
int16_t PlotLine3D(void* ctx, Line* rec, double x1, double y1, double x2, double y2);
int16_t PlotPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2, double* tBeg,
                     double* tEnd);
int16_t PlotPoly3D(void* ctx, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords,
                   int16_t pen, int16_t fillPen, int16_t fillInd, int16_t layer, double originX, double originY,
                   const tb::RGBColor* colour, int16_t shade);
int16_t PrintLine3D(void* ctx, Line* rec, double x1, double y1, double x2, double y2);
int16_t PrintPoly3D(void* ctx, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords,
                    int16_t pen, int16_t fillPen, int16_t fillInd, int16_t layer, double originX, double originY,
                    const tb::RGBColor* colour, int16_t shade);
int16_t PlanFileLine3D(void* ctx, Line* rec, double x1, double y1, double x2, double y2);
int16_t PlanFilePieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2,
                         double* tBeg, double* tEnd);
int16_t SymbLine3D(void* ctx, Line* rec, double x1, double y1, double x2, double y2);
int16_t SymbPieces3D(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2, double* tBeg,
                     double* tEnd);

// ---- Start-up ----

// The clipboard copy of the 3D window: the window's pixel rectangle area (nil or empty: the whole
// image) into the picture recording at 1:scaleDen (0: at the window's own pixel size). box receives
// the part of the drawing plane drawn, scale and height the picture's PictScale3D and PictHeight3D.
// 0, or -1111 when the pass failed.
int16_t CopyView3DToPict(const tb::Rect* area, double scaleDen, Box* box, double* scale, double* height);
// The model's body output to a section (the model's view procedures' emitModelBodies): every cut
// face of the processed model turned towards target (three doubles: the cut line's normal on the
// side the section shows), split by its element's layers, goes into the section polygon
// collection (sect_polys.h) with its fill, pens, layer and element id, to become a fill of the
// section window when the collection is flushed. kind and mode are not used. 0, or -1111 without a
// target.
int16_t EmitSectCutFaces(void* target, int16_t kind, int16_t mode);
// Fills the drawing layer's 3D vector hooks (plot and copy) and hands the cut-face fills of the hidden-line output (M/cut_face_hatch.h) to the polygon
// callback of the target running.
void InstallVectOut3D();
