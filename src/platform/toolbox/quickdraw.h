// QuickDraw: ports, the pen, lines and shapes, and the bottleneck procedures.
//
// A software rasteriser on the classic 16-bit coordinate plane. Every drawing call goes through the
// current port's bottleneck table (grafProcs) when it has one, else straight to the standard
// procedures (StdLine, StdRect ...), which draw into the port's pixel map. Drawing is clipped to the
// port's visible region, its clip region and the bounds of its pixel map; nothing is ever written
// outside them, however far outside the plane a shape reaches.
//
// Pixel rules: coordinates lie between pixels; the pen hangs below and to the right of its location;
// a frame lies inside its rectangle; a painted shape covers the pixels whose centres lie inside it.
// Arc angles run clockwise from 12 o'clock in degrees, measured on the rectangle squashed to a square.
// Polygons fill by the odd-even rule. Patterns are aligned to the pixel map's own pixel grid.
#pragma once

#include "platform/toolbox/color.h"
#include "platform/toolbox/patterns.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/regions.h"

namespace tb {

extern QDGlobals qd;

OSErr QDError();

// Ports.
void InitGraf(void* globalPtr);
void OpenPort(GrafPtr port);
void InitPort(GrafPtr port);
void ClosePort(GrafPtr port);
void OpenCPort(CGrafPtr port);
void InitCPort(CGrafPtr port);
void CloseCPort(CGrafPtr port);
void SetPort(GrafPtr port);
void GetPort(GrafPtr* port);
void SetOrigin(int16_t h, int16_t v);
void MovePortTo(int16_t leftGlobal, int16_t topGlobal);
void PortSize(int16_t width, int16_t height);
void ClipRect(const Rect* r);
void SetClip(RgnHandle rgn);
void GetClip(RgnHandle rgn);
void LocalToGlobal(Point* pt);
void GlobalToLocal(Point* pt);
void SetPortBits(const BitMap* bm);
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);

// The pen.
void HidePen();
void ShowPen();
void GetPen(Point* pt);
void GetPenState(PenState* pnState);
void SetPenState(const PenState* pnState);
void PenSize(int16_t width, int16_t height);
void PenMode(int16_t mode);
void PenPat(const Pattern* pat);
void PenNormal();
void MoveTo(int16_t h, int16_t v);
void Move(int16_t dh, int16_t dv);
void LineTo(int16_t h, int16_t v);
void Line(int16_t dh, int16_t dv);
void BackPat(const Pattern* pat);

// Rectangles, ovals, rounded rectangles, arcs.
void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const Pattern* pat);
void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);
void InvertOval(const Rect* r);
void FillOval(const Rect* r, const Pattern* pat);
void FrameRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void PaintRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void EraseRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void InvertRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void FillRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight, const Pattern* pat);
void FrameArc(const Rect* r, int16_t startAngle, int16_t arcAngle);
void PaintArc(const Rect* r, int16_t startAngle, int16_t arcAngle);
void EraseArc(const Rect* r, int16_t startAngle, int16_t arcAngle);
void InvertArc(const Rect* r, int16_t startAngle, int16_t arcAngle);
void FillArc(const Rect* r, int16_t startAngle, int16_t arcAngle, const Pattern* pat);
void FramePoly(PolyHandle poly);
void PaintPoly(PolyHandle poly);
void ErasePoly(PolyHandle poly);
void InvertPoly(PolyHandle poly);
void FillPoly(PolyHandle poly, const Pattern* pat);
void FrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void InvertRgn(RgnHandle rgn);
void FillRgn(RgnHandle rgn, const Pattern* pat);
void ScrollRect(const Rect* r, int16_t dh, int16_t dv, RgnHandle updateRgn);

// Rectangle and point arithmetic.
void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
void OffsetRect(Rect* r, int16_t dh, int16_t dv);
void InsetRect(Rect* r, int16_t dh, int16_t dv);
Boolean SectRect(const Rect* src1, const Rect* src2, Rect* dstRect);
void UnionRect(const Rect* src1, const Rect* src2, Rect* dstRect);
Boolean PtInRect(Point pt, const Rect* r);
void Pt2Rect(Point pt1, Point pt2, Rect* dstRect);
void PtToAngle(const Rect* r, Point pt, int16_t* angle);
Boolean EqualRect(const Rect* rect1, const Rect* rect2);
Boolean EmptyRect(const Rect* r);
void SetPt(Point* pt, int16_t h, int16_t v);
Boolean EqualPt(Point pt1, Point pt2);
void AddPt(Point src, Point* dst);
void SubPt(Point src, Point* dst);
Boolean GetPixel(int16_t h, int16_t v);

// Bottlenecks.
void SetStdProcs(QDProcs* procs);
void SetStdCProcs(CQDProcs* procs);
void StdText(int16_t byteCount, const void* textBuf, Point numer, Point denom);
void StdLine(Point newPt);
void StdRect(GrafVerb verb, const Rect* r);
void StdRRect(GrafVerb verb, const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void StdOval(GrafVerb verb, const Rect* r);
void StdArc(GrafVerb verb, const Rect* r, int16_t startAngle, int16_t arcAngle);
void StdPoly(GrafVerb verb, PolyHandle poly);
void StdRgn(GrafVerb verb, RgnHandle rgn);
void StdBits(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, int16_t mode, RgnHandle maskRgn);
void StdComment(int16_t kind, int16_t dataSize, Handle dataHandle);
int16_t StdTxMeas(int16_t byteCount, const void* textAddr, Point* numer, Point* denom, FontInfo* info);
void StdGetPic(void* dataPtr, int16_t byteCount);
void StdPutPic(const void* dataPtr, int16_t byteCount);

}  // namespace tb

// The emulation's exported flags. bPatXorMode set means patterned XOR drawing is not available (the
// program then avoids marching-ants patterns); this rasteriser draws patterned XOR exactly, so it is
// clear. bTextRotation selects how the program draws rotated text while printing; it is clear here.
namespace emu {
extern uint8_t bPatXorMode;
extern uint8_t bTextRotation;
}  // namespace emu
