// The drawing callback layer: one table of drawing operations between the drawing code and
// QuickDraw, filled once at start-up with the QuickDraw implementation, the pen, pattern and fill
// helpers that go through it, the panes of the 3D image, and a few picture helpers of the 3D views
// and rendering.
//
// Recording a polygon is the bracket openPoly, moveTo / lineTo steps, closePoly, then exactly one of
// killPoly, fillCurPoly, paintCurPoly, blackCurPoly or shadeCurPoly; the current polygon handle is
// the implementation's and lives only inside the bracket.
#pragma once

#include <cstdint>

#include "platform/toolbox/pictures.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/quickdraw_types.h"

struct DrawProcs {
  int16_t kind;  // 0: the QuickDraw implementation
  void (*clipRect)(const tb::Rect* rect);
  void (*foreColor)(const tb::RGBColor* color);
  void (*penWidth)(int16_t width);
  void (*penPat)(const tb::Pattern* pat);
  void (*xorMode)();
  void (*line)(int16_t h1, int16_t v1, int16_t h2, int16_t v2);
  void (*eraseRect)(const tb::Rect* rect, const tb::RGBColor* color);
  void (*fillRect)(const tb::Rect* rect, const tb::Pattern* pat);
  void (*fillPoly)(tb::PolyHandle poly, const tb::Pattern* pat);
  void (*openPoly)();
  void (*closePoly)();
  void (*killPoly)();
  void (*moveTo)(int16_t h, int16_t v);
  void (*lineTo)(int16_t h, int16_t v);
  void (*spare)();
  void (*fillCurPoly)(const tb::Pattern* pat);
  void (*paintCurPoly)(const tb::Pattern* pat);
  void (*blackCurPoly)();
  void (*shadeCurPoly)(int16_t shade);
};
const DrawProcs& GetDrawProcs();

// Stores the kind word and the 19 callbacks in table order; nothing is checked.
void SetDrawProcs(int16_t kind, decltype(DrawProcs::clipRect) clipRect, decltype(DrawProcs::foreColor) foreColor,
                  decltype(DrawProcs::penWidth) penWidth, decltype(DrawProcs::penPat) penPat,
                  decltype(DrawProcs::xorMode) xorMode, decltype(DrawProcs::line) line,
                  decltype(DrawProcs::eraseRect) eraseRect, decltype(DrawProcs::fillRect) fillRect,
                  decltype(DrawProcs::fillPoly) fillPoly, decltype(DrawProcs::openPoly) openPoly,
                  decltype(DrawProcs::closePoly) closePoly, decltype(DrawProcs::killPoly) killPoly,
                  decltype(DrawProcs::moveTo) moveTo, decltype(DrawProcs::lineTo) lineTo,
                  decltype(DrawProcs::spare) spare, decltype(DrawProcs::fillCurPoly) fillCurPoly,
                  decltype(DrawProcs::paintCurPoly) paintCurPoly, decltype(DrawProcs::blackCurPoly) blackCurPoly,
                  decltype(DrawProcs::shadeCurPoly) shadeCurPoly);
void InstallQDDrawProcs();
// Start-up hook of the emulation start: installs the QuickDraw implementation.
void InitDrawProcs();

// QuickDraw implementations also called directly.
void SetPenWidthProc(int16_t width);  // 2 x 2 for a positive width with the 3D view's wide-pen option
void PenModeXor();
void QDOpenPoly();
void QDClosePoly();
void QDMoveTo(int16_t h, int16_t v);
void QDLineTo(int16_t h, int16_t v);
void QDBlackCurPoly();
tb::PolyHandle CurDrawPoly();  // the polygon of the open bracket, or nil

// Pen and fill helpers (standard patterns 0 black, 1 dark gray, 2 gray, 3 light gray, 4 white).
void PenPatWhite();
void PenPatBlack();
void PenPatGray();
void PenPatLtGray();
void PenPatDkGray();
void PenXorBlack();
void PenXorGray();
void FillRectWhite(const tb::Rect* rect);
void FillRectBlack(const tb::Rect* rect);
void FillRectLtGray(const tb::Rect* rect);
void FillRectDkGray(const tb::Rect* rect);
void FillRectPat(int16_t left, int16_t top, int16_t right, int16_t bottom, const tb::Pattern* pat);
void FillPolyWhite(tb::PolyHandle poly);
void FillPolyBlack(tb::PolyHandle poly);
void FillPolyGray(tb::PolyHandle poly);
void FillRgnWhite(tb::RgnHandle rgn);
void FillRgnBlack(tb::RgnHandle rgn);
void FillRgnGray(tb::RgnHandle rgn);

// The panes of the 3D image.
void ClipToImageRect();
void ClipToFirstPane();
void ClipToImagePane(int16_t n);
void EraseImagePane(const tb::RGBColor* color);

// Pictures and image windows.
// Resolution 72 and the picture's frame; 0.
int16_t GetPictFrameRes(tb::PicHandle picture, int16_t* resolution, tb::Rect* frame);
// False for no handle; a handle shorter than a picture header is disposed of and false returned.
bool IsValidPicture(tb::PicHandle picture);
// The picture drawn into pixels, 4 bytes a pixel (as the offscreen world keeps them), row after row,
// on the 3D view's background colour; with fit the frame is first cut to the aspect of targetW x
// targetH about its centre. The picture is disposed of in every case. Nil (nothing left allocated)
// when the frame is empty, negative or too large, or memory is short.
tb::Handle PictToPixels(tb::PicHandle picture, int16_t targetW, int16_t targetH, bool fit, int32_t* width,
                        int32_t* height);
// The picture (kept) drawn at its own size, 72 pixels an inch, on a background colour (nil: the 3D
// view's) into pixels as PictToPixels gives them; nil as there.
tb::Handle PictToPixelsAt72(tb::PicHandle picture, const tb::RGBColor* background, int32_t* width, int32_t* height);
// Redraws a 3D or image window's image through the 3D drawing pass; true only when the pass and the
// window image both succeeded.
bool UpdImageWindow(tb::GrafPtr window, int16_t depthCode, int16_t flag, int32_t extra);
// The window's 3D drawing pass into a new image world of the window's size, made into a bitmap
// picture the caller disposes of (nil when the world or the picture cannot be made); toWindow: the
// pixels are copied into the window as well. passOk (may be nil): whether the pass succeeded.
tb::PicHandle RenderWinImage(tb::GrafPtr window, int16_t depthCode, int16_t flag, int32_t extra, bool toWindow,
                             bool* passOk);
void ResetImagePanes();
// Opens a picture window of the frame's size showing the picture; -1111 without a picture.
int16_t ShowPictInWindow(tb::PicHandle picture, const char* title, const tb::Rect* frame);
void NullWinProc(tb::GrafPtr window);
int16_t NullPictProc(tb::PicHandle picture);
