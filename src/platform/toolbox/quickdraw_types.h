// QuickDraw's records and constants as the system reads and writes them.
//
// These are in-memory records (they hold pointers and handles), so their layouts follow the classic
// field order with native pointer sizes; none of them is written to a file as bytes. The prefix of a
// PixMap is a BitMap, so a `BitMap*` may point at a pixel map: CopyBits tells them apart by the top
// bit of rowBytes. Black-and-white and colour ports are one record here (`GrafPort` and `CGrafPort`
// are the same type), so casts between the two pointer kinds read the same fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/cursors.h"
#include "platform/toolbox/types.h"

namespace tb {

// Text styles (TextFace); a Style is a set of these bits.
using Style = uint8_t;
using StyleParameter = int16_t;
constexpr Style normal = 0;
constexpr Style bold = 1;
constexpr Style italic = 2;
constexpr Style underline = 4;
constexpr Style outline = 8;
constexpr Style shadow = 16;
constexpr Style condense = 32;
constexpr Style extend = 64;

// Transfer modes. Source modes apply to CopyBits and text, pattern modes to lines and shapes.
constexpr int16_t srcCopy = 0;
constexpr int16_t srcOr = 1;
constexpr int16_t srcXor = 2;
constexpr int16_t srcBic = 3;
constexpr int16_t notSrcCopy = 4;
constexpr int16_t notSrcOr = 5;
constexpr int16_t notSrcXor = 6;
constexpr int16_t notSrcBic = 7;
constexpr int16_t patCopy = 8;
constexpr int16_t patOr = 9;
constexpr int16_t patXor = 10;
constexpr int16_t patBic = 11;
constexpr int16_t notPatCopy = 12;
constexpr int16_t notPatOr = 13;
constexpr int16_t notPatXor = 14;
constexpr int16_t notPatBic = 15;
constexpr int16_t blend = 32;
constexpr int16_t addPin = 33;
constexpr int16_t addOver = 34;
constexpr int16_t subPin = 35;
constexpr int16_t transparent = 36;
constexpr int16_t addMax = 37;
constexpr int16_t subOver = 38;
constexpr int16_t adMin = 39;
constexpr int16_t hilite = 50;
constexpr int16_t ditherCopy = 64;

// The eight classic colours of ForeColor and BackColor.
constexpr int32_t whiteColor = 30;
constexpr int32_t blackColor = 33;
constexpr int32_t yellowColor = 69;
constexpr int32_t magentaColor = 137;
constexpr int32_t redColor = 205;
constexpr int32_t cyanColor = 273;
constexpr int32_t greenColor = 341;
constexpr int32_t blueColor = 409;

// The verbs handed to the shape bottlenecks.
using GrafVerb = int16_t;
constexpr GrafVerb kQDGrafVerbFrame = 0;
constexpr GrafVerb kQDGrafVerbPaint = 1;
constexpr GrafVerb kQDGrafVerbErase = 2;
constexpr GrafVerb kQDGrafVerbInvert = 3;
constexpr GrafVerb kQDGrafVerbFill = 4;
constexpr GrafVerb frame = kQDGrafVerbFrame;
constexpr GrafVerb paint = kQDGrafVerbPaint;
constexpr GrafVerb erase = kQDGrafVerbErase;
constexpr GrafVerb invert = kQDGrafVerbInvert;
constexpr GrafVerb fill = kQDGrafVerbFill;

// QuickDraw result codes (QDError).
constexpr OSErr rgnOverflowErr = -147;
constexpr OSErr pixMapTooDeepErr = -148;
constexpr OSErr insufficientStackErr = -149;
constexpr OSErr cMatchErr = -150;
constexpr OSErr cTempMemErr = -151;
constexpr OSErr cNoMemErr = -152;
constexpr OSErr cRangeErr = -153;
constexpr OSErr cProtectErr = -154;
constexpr OSErr cDevErr = -155;
constexpr OSErr cResErr = -156;
constexpr OSErr cDepthErr = -157;
constexpr OSErr rgnTooBigErr = -500;

struct Pattern {
  uint8_t pat[8];
};
static_assert(sizeof(Pattern) == 8);
using PatPtr = Pattern*;
using PatHandle = Pattern**;
using ConstPatternParam = const Pattern*;

struct RGBColor {
  uint16_t red;
  uint16_t green;
  uint16_t blue;
};
static_assert(sizeof(RGBColor) == 6);

struct ColorSpec {
  int16_t value;
  RGBColor rgb;
};
static_assert(sizeof(ColorSpec) == 8);

// ctSize is the number of entries minus one. The entries follow the header in the same block.
struct ColorTable {
  int32_t ctSeed;
  int16_t ctFlags;
  int16_t ctSize;
  ColorSpec ctTable[1];
};
static_assert(offsetof(ColorTable, ctTable) == 8 && sizeof(ColorTable) == 16);
using CTabPtr = ColorTable*;
using CTabHandle = ColorTable**;

struct BitMap {
  Ptr baseAddr;
  int16_t rowBytes;  // bytes per row; the top bit set marks a PixMap
  Rect bounds;
};

// rowBytes flag bits: 0x8000 marks a pixel map; the low 14 bits are the byte count per row.
constexpr int16_t kPixMapFlag = static_cast<int16_t>(0x8000);
constexpr int16_t kRowBytesMask = 0x3FFF;

// pixelType values.
constexpr int16_t kIndexedPixel = 0;  // chunky indexed pixels through pmTable
constexpr int16_t kRGBDirect = 16;     // direct red, green, blue components

struct PixMap {
  Ptr baseAddr;
  int16_t rowBytes;
  Rect bounds;
  int16_t pmVersion;
  int16_t packType;
  int32_t packSize;
  Fixed hRes;
  Fixed vRes;
  int16_t pixelType;
  int16_t pixelSize;
  int16_t cmpCount;
  int16_t cmpSize;
  OSType pixelFormat;
  CTabHandle pmTable;
  void* pmExt;
};
static_assert(offsetof(PixMap, baseAddr) == offsetof(BitMap, baseAddr));
static_assert(offsetof(PixMap, rowBytes) == offsetof(BitMap, rowBytes));
static_assert(offsetof(PixMap, bounds) == offsetof(BitMap, bounds));
using PixMapPtr = PixMap*;
using PixMapHandle = PixMap**;

// A region: its byte size, its bounding box, then (for anything but a rectangle) the bands of spans
// described in regions.h. The whole region is one flat block without pointers.
struct Region {
  int16_t rgnSize;
  Rect rgnBBox;
};
static_assert(sizeof(Region) == 10 && offsetof(Region, rgnBBox) == 2);
using RgnPtr = Region*;
using RgnHandle = Region**;

// A polygon: its byte size (10 + 4 x points), its bounding box, then its points.
struct Polygon {
  int16_t polySize;
  Rect polyBBox;
  Point polyPoints[1];
};
static_assert(sizeof(Polygon) == 14 && offsetof(Polygon, polyPoints) == 10);
using PolyPtr = Polygon*;
using PolyHandle = Polygon**;

struct PenState {
  Point pnLoc;
  Point pnSize;
  int16_t pnMode;
  Pattern pnPat;
};

struct FontInfo {
  int16_t ascent;
  int16_t descent;
  int16_t widMax;
  int16_t leading;
};
static_assert(sizeof(FontInfo) == 8);

// The bottleneck procedures. Every drawing call of a port goes through the port's table when it has
// one, so that a program can watch or replace the drawing; the standard procedures do the work.
using QDTextProcPtr = void (*)(int16_t byteCount, const void* textBuf, Point numer, Point denom);
using QDLineProcPtr = void (*)(Point newPt);
using QDRectProcPtr = void (*)(GrafVerb verb, const Rect* r);
using QDRRectProcPtr = void (*)(GrafVerb verb, const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
using QDOvalProcPtr = void (*)(GrafVerb verb, const Rect* r);
using QDArcProcPtr = void (*)(GrafVerb verb, const Rect* r, int16_t startAngle, int16_t arcAngle);
using QDPolyProcPtr = void (*)(GrafVerb verb, PolyHandle poly);
using QDRgnProcPtr = void (*)(GrafVerb verb, RgnHandle rgn);
using QDBitsProcPtr = void (*)(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, int16_t mode,
                               RgnHandle maskRgn);
using QDCommentProcPtr = void (*)(int16_t kind, int16_t dataSize, Handle dataHandle);
using QDTxMeasProcPtr = int16_t (*)(int16_t byteCount, const void* textAddr, Point* numer, Point* denom,
                                    FontInfo* info);
using QDGetPicProcPtr = void (*)(void* dataPtr, int16_t byteCount);
using QDPutPicProcPtr = void (*)(const void* dataPtr, int16_t byteCount);
using QDOpcodeProcPtr = void (*)(const Rect* fromRect, const Rect* toRect, uint16_t opcode, int16_t version);

struct QDProcs {
  QDTextProcPtr textProc;
  QDLineProcPtr lineProc;
  QDRectProcPtr rectProc;
  QDRRectProcPtr rRectProc;
  QDOvalProcPtr ovalProc;
  QDArcProcPtr arcProc;
  QDPolyProcPtr polyProc;
  QDRgnProcPtr rgnProc;
  QDBitsProcPtr bitsProc;
  QDCommentProcPtr commentProc;
  QDTxMeasProcPtr txMeasProc;
  QDGetPicProcPtr getPicProc;
  QDPutPicProcPtr putPicProc;
};

// The colour table starts like QDProcs, so a colour table may be used where the short one is asked.
struct CQDProcs {
  QDTextProcPtr textProc;
  QDLineProcPtr lineProc;
  QDRectProcPtr rectProc;
  QDRRectProcPtr rRectProc;
  QDOvalProcPtr ovalProc;
  QDArcProcPtr arcProc;
  QDPolyProcPtr polyProc;
  QDRgnProcPtr rgnProc;
  QDBitsProcPtr bitsProc;
  QDCommentProcPtr commentProc;
  QDTxMeasProcPtr txMeasProc;
  QDGetPicProcPtr getPicProc;
  QDPutPicProcPtr putPicProc;
  QDOpcodeProcPtr opcodeProc;
  void* newProc1;
  void* glyphsProc;
  void* printerStatusProc;
  void* newProc4;
  void* newProc5;
  void* newProc6;
};
static_assert(offsetof(CQDProcs, putPicProc) == offsetof(QDProcs, putPicProc));

// A drawing port. portPixMap holds the port's pixel map; its bounds put the port's local coordinates
// on the pixels (local point (h, v) is pixel (h - bounds.left, v - bounds.top)). Drawing is clipped to
// the visible region, the clip region and the pixel map's bounds; portRect itself does not clip.
struct CGrafPort {
  int16_t device;
  PixMapHandle portPixMap;
  int16_t portVersion;  // the top two bits set mark a colour port
  Handle grafVars;
  int16_t chExtra;
  int16_t pnLocHFrac;
  Rect portRect;
  RgnHandle visRgn;
  RgnHandle clipRgn;
  Pattern bkPat;
  Pattern fillPat;
  RGBColor rgbFgColor;
  RGBColor rgbBkColor;
  Point pnLoc;
  Point pnSize;
  int16_t pnMode;
  Pattern pnPat;
  int16_t pnVis;
  int16_t txFont;
  Style txFace;
  int16_t txMode;
  int16_t txSize;
  Fixed spExtra;
  int32_t fgColor;
  int32_t bkColor;
  int16_t colrBit;
  int16_t patStretch;
  Handle picSave;
  Handle rgnSave;
  Handle polySave;
  CQDProcs* grafProcs;
};
using GrafPort = CGrafPort;
using GrafPtr = CGrafPort*;
using CGrafPtr = CGrafPort*;
using GWorldPtr = CGrafPort*;
using CWindowPtr = CGrafPort*;

// Graphics devices. gdFlags bits are the attribute numbers of TestDeviceAttribute.
struct GDevice;
using GDPtr = GDevice*;
using GDHandle = GDevice**;
struct GDevice {
  int16_t gdRefNum;
  int16_t gdID;
  int16_t gdType;
  Handle gdITable;
  int16_t gdResPref;
  Handle gdSearchProc;
  Handle gdCompProc;
  int16_t gdFlags;
  PixMapHandle gdPMap;
  int32_t gdRefCon;
  GDHandle gdNextGD;
  Rect gdRect;
  int32_t gdMode;
  int16_t gdCCBytes;
  int16_t gdCCDepth;
  Handle gdCCXData;
  Handle gdCCXMask;
  int32_t gdReserved;
};

// gdType values.
constexpr int16_t clutType = 0;
constexpr int16_t fixedType = 1;
constexpr int16_t directType = 2;

// Device attributes (bit numbers of gdFlags).
constexpr int16_t gdDevType = 0;
constexpr int16_t burstDevice = 7;
constexpr int16_t ext32Device = 8;
constexpr int16_t ramInit = 10;
constexpr int16_t mainScreen = 11;
constexpr int16_t allInit = 12;
constexpr int16_t screenDevice = 13;
constexpr int16_t noDriver = 14;
constexpr int16_t screenActive = 15;

// The QuickDraw globals.
struct QDGlobals {
  int32_t randSeed;
  BitMap screenBits;
  Pattern gray;
  Pattern dkGray;
  Pattern ltGray;
  Pattern black;
  Pattern white;
  Cursor arrow;
  GrafPtr thePort;
};

}  // namespace tb
