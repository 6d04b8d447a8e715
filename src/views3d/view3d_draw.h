// The spine of the 3D views' drawing: the 3D window's update (UpdateView3DWindow), which makes sure the
// model is projected, runs the view passes the drawing method asks for and draws what is left to draw
// into the window's offscreen image, and the drawing pass of every other target (DrawView3D), which
// draws the same model as vector primitives into the three callbacks of a View3DSink.
//
// Beside them the small shared pieces of the 3D line output: the output line record and its pen, the
// choice between drawing straight to pixels and drawing line records through the plan drawing layer,
// the attribute values of the body being drawn and the access hints set before each kind of pass.
//
// The passes that later modules build (the view-pass driver, the polygon output pass, the shaded
// painter, the hidden-edge pass, the sun-shadow pass, the generation step) are reached through
// View3DPassHooks, filled at start-up; an empty entry answers as stated there.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// ---- The sink ----

// One visible straight line (x1, y1)-(x2, y2) of the model plane, the pass's offsets already added.
using View3DLineProc = int16_t (*)(void* ctx, Line* rec, double x1, double y1, double x2, double y2);
// One line with its visible stretches P(tBeg[i])..P(tEnd[i]), i < *count, P(t) = P1 + t (P2 - P1).
using View3DPiecesProc = int16_t (*)(void* ctx, Line* rec, int16_t* count, double x1, double y1, double x2, double y2,
                                     double* tBeg, double* tEnd);
// One filled polygon in the shared polygon-array form: coords 1-based (element 0 unused), ends[0] = 0
// and ends[k] the last point of contour k.
using View3DPolyProc = int16_t (*)(void* ctx, int32_t nContours, const int32_t* ends, int32_t nPoints,
                                   const Coord* coords, int16_t pen, int16_t fillPen, int16_t fillInd, int16_t layer,
                                   double originX, double originY, const tb::RGBColor* colour, int16_t shade);
// The callbacks return 0 to go on, a negative code to stop. A missing callback: that kind of
// primitive is not produced. ctx is handed to every callback.
struct View3DSink {
  View3DLineProc lineProc;
  View3DPiecesProc piecesProc;
  View3DPolyProc polyProc;
  void* ctx;
};

// ---- The output line ----

// The pass's current output line: a Line element record whose first byte is the pen (255: none chosen
// yet), with the layer and line type 1 (solid) of InitOutLineRec.
Line* OutLineRec();
constexpr uint8_t kNoOutPen = 255;
uint8_t OutLinePen(const Line* rec);
void InitOutLineRec(Line* rec, int16_t layer);
// Stores the pen in the output line; a pen above 100 forgets the pen set on the port.
void SetOutPen(int16_t pen);
// Stores the pen and, when it is not the port's pen already, makes its colour the foreground.
void UseOutPen(int16_t pen);
// Lines go as line records through the plan drawing layer with the thick-lines view flag or on a
// target that is not the screen (the foreground then the colour of pen 255); else straight to pixels.
void ChooseLineOutput3D();
bool RecordsLines3D();
// Lines as line records (on) or straight to pixels for a pass that needs one form, put back after it.
void SetRecordsLines3D(bool on);
// A line of the model plane into the window: as a line record, or in the output line's pen to pixels.
void DrawLine3D(double x1, double y1, double x2, double y2);
// DrawLine3D as a line callback; 0.
int16_t DrawLine3DProc(void* ctx, Line* rec, double x1, double y1, double x2, double y2);
int16_t CallLineProc3D(View3DLineProc lineProc, void* ctx, double x1, double y1, double x2, double y2);
void SetForeRGB3D(const tb::RGBColor* colour);
void SetPenWidth3D(bool thick);

// A Line3DOut (surface_hatch.h) over a line callback: a pen other than 0 becomes the output line's
// pen, then the line goes to lineProc with the output line.
struct LineProcOut3D {
  View3DLineProc lineProc;
  void* ctx;
};
int16_t LineProcOutProc3D(void* out, int16_t pen, double x1, double y1, double x2, double y2);

// ---- Output state ----

// The shaded passes' choice of lines and fills (the drawing-method set-up sets it for method 16).
void SetShadeOutFlags(bool lines, bool fills);
bool ShadeOutLines();
bool ShadeOutFills();
// At most 1 bit per pixel: 36 shade steps, else 14.
void SetDepthShade(int16_t depth);
bool BWDepth3D();
int16_t ShadeSteps3D();

// The attribute values of the body being drawn (its model attribute record).
struct BodyAttrs3D {
  int16_t kindWord;   // the producer's source word
  int16_t layer;
  int16_t elemKind;   // 1: wall
  int16_t subKind;
  int32_t elemId;     // the element's unique id
  int32_t elemIndex;
  int32_t further;
};
BodyAttrs3D& CurBodyAttrs();
// The element id the line output gives the lines of the body being drawn (an opening's id for the
// lines of a wall's openings).
int32_t& CurBodyElemId();
// Fills CurBodyAttrs from the body's attribute record; false when it cannot be read.
bool LoadBodyAttrs(int32_t body);
// With the merge pass done (status slot 11 at 12), the merged polygons become current; true then.
bool UseMergedPgons3D();

// ---- Access hints ----

void SetPrimAccess3D();
void SetCurAccess3D();
void SetHiddenAccess3D(bool withEdges);
void CloseModelAccess(bool closeHidden);

// ---- Body filters ----

// The type a body is drawn as (a type of 30200 read from its extension record).
int16_t BodyDrawType(int32_t body, bool primary);
// Whether the drawing shows the body: not deleted or hidden (status 0x8000, 0x4000, 0x0800), shadow
// bodies (30600) only with shadows, 30300 only with the generation step; with edgeRange also not
// without edges.
bool BodyPassesFilters(int32_t body, bool primary, bool shadows, bool edgeRange);

// ---- The later passes ----

struct View3DPassHooks {
  // The view passes of a drawing method: the code of what is left to draw (4, 10, 11..19), 0 nothing,
  // or -1111. Empty: methods 4 and 10 need no pass and answer themselves; the others draw as the
  // wireframe (10) until the hidden-line and shaded passes are there.
  int16_t (*runViewPasses)(int16_t method, int16_t bands, bool optA, bool optB, const Box* clipBox, bool report);
  // The polygon output pass over the hidden-line polygons. Empty: -1111.
  int16_t (*hPgonsToProcs)(const Box* clipBox, bool edges, double xOff, double yOff, bool fills, bool hatch,
                           bool perBodyLayer, int16_t penFilter, const View3DSink& sink, bool byFacing, bool progress,
                           int32_t firstBody);
  // The shaded polygons into the window; fixed (nil: the polygons' own colours). Empty: -1111.
  int16_t (*fillHPgonsWindow)(bool lines, bool fills, const tb::RGBColor* fixed);
  // The hidden edges drawn dashed. Empty: nothing.
  int16_t (*hiddenEdgePass)(const Box* clipBox, bool perBodyLayer, double xOff, double yOff, int16_t layer,
                            int16_t penFilter, View3DLineProc lineProc, void* ctx);
  // The generation step (bodies, or -1111) and the sun-shadow pass (0 or negative). Empty: 1 and 0.
  int32_t (*runModelGenStep)(bool flag);
  int16_t (*sunShadowPass)();
};
void SetView3DPassHooks(const View3DPassHooks* hooks);  // nil: all empty
const View3DPassHooks& GetView3DPassHooks();

// ---- The two entries ----

// Redraws the 3D window's picture into the current port (the window's offscreen image): 0, or -1111
// on a failure or a user break.
int16_t UpdateView3DWindow(int16_t depth, bool marks, bool noPreview);
// The 3D views' hidden-line and shaded drawing driver that the model's projecting drawing
// (ProjectAndDrawModel) runs: the view passes of the method with the window's band count, flag handed
// to the passes' plan, shadows letting the shadow bodies take part. The passes' result code (what is
// left to draw) or -1111.
int16_t RunHiddenDriver3D(int16_t method, int16_t bands, uint8_t flag, int16_t shadows, int16_t spare, bool timed);
// The drawing pass into a sink. clipBox (nil: none) clips every output segment; xOff, yOff are added
// to every output point; perBodyLayer takes each body's layer into the output line, layer is the
// first one; penFilter 0 outputs all pens, else only that pen; pieces asks for the visible pieces of
// edges; polyAll hands every polygon to the polygon pass (method 14); sectionMode, openings: the body
// drawers' section rule and opening ids; fromBodyStart starts at the current generation step's first
// body. 0, or -1111 on a failure or a user break. The view's method is the same afterwards.
int16_t DrawView3D(const Box* clipBox, bool noHidden, double xOff, double yOff, bool perBodyLayer, int16_t layer,
                   int16_t penFilter, View3DLineProc lineProc, View3DPiecesProc piecesProc, View3DPolyProc polyProc,
                   bool pieces, bool polyAll, bool sectionMode, bool fromBodyStart, bool openings, void* ctx = nullptr);
// A quick wireframe before a long pass of a large model; 0 or -1111.
int16_t PreviewWireframe3D();

// The editor's 3D drawing pass: the 3D window's picture into the current port (the window's image),
// the base view fitted to it while no view is pushed. 0 or -1111.
int16_t Draw3DWindowPass(int16_t depthCode, int16_t flag, int32_t extra);
// Fills the editor's 3D drawing pass with Draw3DWindowPass.
void InstallView3DDrawing();
