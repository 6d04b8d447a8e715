// The layout of 2D symbol data: the plan drawing of a library part as a header followed by a stream
// of records, each a copy of one drafting element (hotspot, line, arc or circle, text, fill, spline,
// picture) with its variable data, plus records that name the fonts the texts use. The same block is
// a part file's 2DDR section, a part's symbol in memory, what a part's 2D script draws, the image of
// a virtual symbol in the record heap (SYIM) and what the evaluated-data cache keeps, so it is a file
// format: every record is read as untrusted data.
//
// Numbers are in the program's own byte order (the header's byte-order word says which). Coordinates
// are doubles in model units (metres). Records follow each other without gaps; each record's length
// is a multiple of 8 and every variable block inside a record starts at an offset, counted from the
// record's start, rounded up to a multiple of 8.
//
// Walkers go from the end of the header record by record, adding each length; they stop at a record
// of kind 0, at a length of 0 or less, or at the end of the data. Kinds other than those below are
// skipped by their length. Byte 5 of most records is the pen of the element; a placed part's pen
// replaces it when one is given.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kSym2DHeaderSize = 88;
constexpr int32_t kSym2DEndSize = 8;
constexpr uint8_t kSym2DVersion = 14;
constexpr int16_t kSym2DByteOrder = 0x5757;

enum Sym2DKind : uint8_t {
  kSym2DEnd = 0,
  kSym2DHot = 2,
  kSym2DLine = 3,
  kSym2DArc = 4,
  kSym2DText = 5,
  kSym2DFill = 6,
  kSym2DSpline = 7,
  kSym2DFont = 8,
  kSym2DPict = 9,
};

struct Sym2DHeader {
  int32_t headerLength;  // 88
  uint8_t one;           // 1
  uint8_t version;       // 14
  int16_t byteOrder;     // 0x5757
  double box[4];         // x min, y min, x max, y max
  int16_t fontsMapped;   // 0 as stored, 1 once the font numbers were mapped to the local fonts
  uint8_t reserved42[6];
  int32_t endOffset;  // where the next record is written: the end record's offset
  int32_t counts[8];  // records of kinds 2 to 9, in this order
  int32_t reserved84;
};
static_assert(sizeof(Sym2DHeader) == 88 && offsetof(Sym2DHeader, box) == 8 &&
              offsetof(Sym2DHeader, fontsMapped) == 40 && offsetof(Sym2DHeader, endOffset) == 48 &&
              offsetof(Sym2DHeader, counts) == 52 && offsetof(Sym2DHeader, reserved84) == 84);

// The head every record starts with.
struct Sym2DRecHead {
  int32_t length;  // the whole record, variable blocks included
  uint8_t kind;    // Sym2DKind
  uint8_t pen;     // the element's pen (kinds 2 to 5, 7, 9)
};

// Kind 0: int32 length 8, kind 0, 3 bytes 0.
struct Sym2DEndRec {
  int32_t length;
  uint8_t kind;
  uint8_t zero[3];
};
static_assert(sizeof(Sym2DEndRec) == kSym2DEndSize);

// Kind 2, from a Hot element. Hotspots made from a box carry pen 1 (outline point) or 2 (other).
struct Sym2DHotRec {
  int32_t length;  // 24
  uint8_t kind;
  uint8_t pen;
  int16_t layer;
  double x, y;
};
static_assert(sizeof(Sym2DHotRec) == 24);

// Kind 3, from a Line element.
struct Sym2DLineRec {
  int32_t length;  // 48
  uint8_t kind;
  uint8_t pen;
  int16_t lineType;  // the Line's field at +100; read back as at least 1
  double begX, begY;
  double endX, endY;
  int16_t layer;
  uint8_t zero42[6];
};
static_assert(sizeof(Sym2DLineRec) == 48 && offsetof(Sym2DLineRec, layer) == 40);

// Kind 4, arc, circle or ellipse, from an Arc or a Circ element.
struct Sym2DArcRec {
  int32_t length;  // 112
  uint8_t kind;
  uint8_t pen;
  int16_t lineType;  // the element's field at +192; read back as at least 1
  double centreX, centreY;
  double radius;     // of an ellipse the main half-axis
  double mainAxis;   // direction of the main axis (radians)
  double ratio;      // axis ratio of an ellipse
  double begAng, endAng;
  double begX, begY;
  double endX, endY;
  uint8_t whole;    // full circle or ellipse: becomes a Circ element
  uint8_t ellipse;  // ellipse flag
  uint8_t byte189;  // the element's byte at +189, carried unchanged
  uint8_t zero99;
  int16_t layer;
  uint8_t zero102[10];
};
static_assert(sizeof(Sym2DArcRec) == 112 && offsetof(Sym2DArcRec, whole) == 96 &&
              offsetof(Sym2DArcRec, layer) == 100);

// Kind 5, text: this head, then the characters (lines separated by "\n"), then n + 1 int16 line
// starts, the last one the number of characters.
struct Sym2DTextRec {
  int32_t length;
  uint8_t kind;
  uint8_t pen;
  int16_t layer;
  uint8_t byte125;   // the Word's byte at +125
  uint8_t byte124;   // +124
  uint8_t byte126;   // +126
  uint8_t anchor;    // anchor code 1 to 9 (+127)
  int16_t font;      // +112
  int16_t field114;  // +114
  double x, y;       // anchor point
  double angle;      // radians
  float width;       // block width (+64)
  float height;      // block height (+72)
  float size;        // character size (+80)
  float spacing;     // line spacing (+88): -1, -1.5, -2 single, one and a half, double; else as given
  float value104;    // the Word's double at +104
  int32_t lineCount;
  int32_t charCount;
  int32_t charsOffset;   // 80
  int32_t startsBytes;   // (lineCount + 1) * 2
  int32_t startsOffset;  // 80 + characters rounded up to 8
};
static_assert(sizeof(Sym2DTextRec) == 80 && offsetof(Sym2DTextRec, font) == 12 &&
              offsetof(Sym2DTextRec, width) == 40 && offsetof(Sym2DTextRec, lineCount) == 60);

// Kind 6, fill: this head, then n + 1 coordinates (entry 0 present and unused), m + 1 int32 contour
// ends as in a POLY block, and k arcs.
struct Sym2DFillRec {
  int32_t length;
  uint8_t kind;
  uint8_t pen;       // the Hatch's pen byte at +101
  int16_t field104;  // the Hatch's field at +104
  int16_t layer;
  uint8_t areaHidden;  // the area text is hidden: its point is not moved or transformed
  uint8_t pen100;      // the Hatch's pen byte at +100; a placed part's pen replaces it only when not 0
  int16_t field102;    // the Hatch's field at +102
  uint8_t zero14[2];
  double areaX, areaY;
  uint8_t field152[8];  // the Hatch's field at +152
  int32_t coordCount;   // n
  int32_t contourCount; // m
  int32_t coordsBytes;  // (n + 1) * 16
  int32_t coordsOffset; // 80
  int32_t endsBytes;    // m * 4 + 4
  int32_t endsOffset;
  int32_t arcCount;  // k
  int32_t arcsBytes; // k * 16
  int32_t arcsOffset;
  int32_t zero76;
};
static_assert(sizeof(Sym2DFillRec) == 80 && offsetof(Sym2DFillRec, areaX) == 16 &&
              offsetof(Sym2DFillRec, coordCount) == 40 && offsetof(Sym2DFillRec, arcsOffset) == 72);

// One arc of a fill: the arc begins at coordinate begInd and runs to the next one.
struct Sym2DFillArc {
  int32_t begInd;
  int32_t zero4;
  double angle;  // signed, radians
};
static_assert(sizeof(Sym2DFillArc) == 16);

// Kind 7, spline: this head, then n points and n items (as in a BEZI block).
struct Sym2DSplineRec {
  int32_t length;
  uint8_t kind;
  uint8_t pen;
  int16_t lineType;  // the Spline's field at +106; read back as at least 1
  int16_t layer;
  uint8_t byte105;  // the Spline's byte at +105
  uint8_t closed;   // adds the segment from the last point back to the first
  uint8_t zero12[4];
  int32_t pointCount;
  int32_t pointCount2;
  int32_t pointsBytes;   // n * 16
  int32_t pointsOffset;  // 40
  int32_t itemsBytes;    // n * 24
  int32_t itemsOffset;
};
static_assert(sizeof(Sym2DSplineRec) == 40 && offsetof(Sym2DSplineRec, pointCount) == 16);

// One item of a spline: the directions and lengths at its point.
struct Sym2DSplineItem {
  double lenPrev;
  double lenNext;
  double dirAng;
};
static_assert(sizeof(Sym2DSplineItem) == 24);

// Kind 8, font: the number the texts use and the font's name.
struct Sym2DFontRec {
  int32_t length;  // 40
  uint8_t kind;
  uint8_t zero5;
  int16_t font;
  char name[32];  // a C string of at most 31 characters
};
static_assert(sizeof(Sym2DFontRec) == 40);

// Kind 9, picture: this head, then the picture data.
struct Sym2DPictRec {
  int32_t length;
  uint8_t kind;
  uint8_t pen;
  uint8_t mirror;
  uint8_t zero7;
  int16_t layer;
  uint8_t zero10[6];
  double x1, y1;  // anchor corner
  double x2, y2;  // opposite corner
  double angle;   // radians
  int32_t dataBytes;
  int32_t dataOffset;  // 64
};
static_assert(sizeof(Sym2DPictRec) == 64 && offsetof(Sym2DPictRec, dataBytes) == 56);

// The fixed part of each kind's record; 0 for kinds without one.
constexpr int32_t Sym2DHeadSize(uint8_t kind) {
  switch (kind) {
    case kSym2DEnd: return kSym2DEndSize;
    case kSym2DHot: return 24;
    case kSym2DLine: return 48;
    case kSym2DArc: return 112;
    case kSym2DText: return 80;
    case kSym2DFill: return 80;
    case kSym2DSpline: return 40;
    case kSym2DFont: return 40;
    case kSym2DPict: return 64;
    default: return 0;
  }
}

constexpr int32_t RoundUp8(int32_t n) { return (n + 7) / 8 * 8; }
