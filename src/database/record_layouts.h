// The stored layouts of the 36 element record types.
//
// Element tables are written to plan files raw (count x record size bytes), so every byte offset below
// is part of the file format and is the same in memory and on disk. Each record starts with the
// 40-byte ElemHead and two int32 fields at 40 and 44; the type's own fields follow from offset 48.
//
// Several types share one layout: Wind and Door (kind byte at 65), Symb, Light and VirtSy (kind byte
// at 113), Arc and Circ. Room repeats the Symb layout in its first 216 bytes and Label the Note layout
// in its first 168 bytes, under the same field names.
//
// Naming: fields without a settled meaning are called rsvNN or bytesNN after their offset; they are
// kept, converted and copied as their width says and are zero in new records. "bytes" fields are
// single bytes that a byte-order conversion never touches.
//
// Records live inside relocatable table handles, record-heap blocks and file buffers, at offsets that
// need not suit the struct's alignment: copy a record out with memcpy before using it as a struct when
// its address is not known to be aligned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "database/elem_head.h"
#include "geom/geom_types.h"

// The polygon sub-record of Ceil, Room, NewRoof, Hatch and Wall2: names a POLY block of the record
// heap and keeps its counts beside it.
struct PolySubRec {
  int32_t poly;          // record-heap index of the POLY block
  uint8_t pen;           // Ceil and NewRoof: the element's pen; Hatch: a second pen
  uint8_t pen2;          // Hatch: the outline pen
  int16_t contourLineType;
  int16_t fill;          // the element's fill (quantity listings)
  int16_t fillOrComp;    // fill, or minus a composite index (selection criteria)
  int32_t pointCount;
  int32_t contourCount;  // the int32 16 bytes after the heap index
  int32_t arcCount;
  double area;           // the last computed area (fills keep it)
  int32_t rsv32[2];
};
static_assert(sizeof(PolySubRec) == 40);
static_assert(offsetof(PolySubRec, contourLineType) == 6 && offsetof(PolySubRec, fill) == 8 &&
              offsetof(PolySubRec, contourCount) == 16 &&
              offsetof(PolySubRec, area) == 24);

// An element reference as dimensions store it: a selection item kind, a flag byte, the picked part and
// the record index.
struct StoredElemRef {
  uint8_t kind;  // selection item kind 1..56; 0 none
  uint8_t flag;
  int16_t part;
  int32_t index;
};
static_assert(sizeof(StoredElemRef) == 8 && offsetof(StoredElemRef, index) == 4);

// The 48 bytes every record begins with are written out in each struct as `head`, `headId40` and
// `headId44`; the two int32 fields are converted like the header's ids.

struct Node {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  int16_t useCount;  // number of walls using the node
  int16_t rsv50;
  int32_t rsv52;
  Coord pos;
};

struct Wall {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char idText[16];
  Box3D box3D;          // cached 3D extent
  int16_t fillPen;
  int16_t fillInd;      // fill when positive, minus a composite index when negative or zero
  int32_t label;        // attached Label record
  int32_t begNode;
  int32_t endNode;
  int32_t conWall1;     // the wall on whose face this wall's begin rests; 0 none
  int32_t conWall2;     // the same for its end
  int32_t firstWind;
  int32_t firstDoor;
  int32_t firstGable;
  int32_t oldCeil;      // cleared when old plans are converted
  uint8_t skinOrder;    // 0 or 2: the last skin is side A; otherwise the first skin is
  uint8_t compPens;     // 1: composite skins keep their own pens
  int16_t material1;
  int16_t material2;
  int16_t material3;
  double height;
  double bottom;        // above the story level
  double thick;
  double offset;        // of the first face from the reference line
  double dirX;          // unit direction, kept by the wall geometry
  double dirY;
  double arcAngle;      // signed; curved when |arcAngle| >= 0.0001
  Coord polyCorners[4]; // outline corners 1..4 of the last outline computation
  int32_t rsv280[4];

  // The first header byte: the state byte, which holds the contour pen while the wall is live.
  int8_t contourPen() const { return head.state; }
};

// The second kind of wall: its body is an outline polygon of its own (a band along a straight or
// curved reference line whose thickness and face offsets may differ at the two ends, or a free
// polygon), and the Wall2s that touch it are kept in six connection lists, each link stored on both
// sides (walls/wall2_links.h).
struct Wall2 {
  ElemHead head;         // state: the contour pen while live
  int32_t headId40;
  int32_t headId44;
  char idText[16];
  Box3D box3D;           // plan box of the outline; z from the bottom elevation to bottom + height
  int16_t fillPen;       // pen of the fill pattern (a pen index 1..255)
  int16_t fillInd;       // joined Wall2s merge only when their fills are equal
  int32_t label;
  Coord begC;            // reference line
  Coord endC;
  PolySubRec baseOutline;  // the outline as made
  int32_t refFaceVertex;   // outline vertex where the face carrying the reference line starts: 1 or 3;
                           // -1 or -3 when the line lies on neither face
  int32_t faceVertex1;     // starting vertex of the first face by reference kind (1 or 3)
  int32_t faceVertex2;     // the other face's starting vertex
  int32_t conn[6];         // connection lists (record-heap indexes of CONN blocks), by Wall2ConnList
  int32_t firstWind;
  int32_t firstDoor;
  int32_t firstGable;
  int32_t rsv240;
  uint8_t refKind;         // reference kind of the settings (0..3, as the wall tool's)
  uint8_t byte245;
  int16_t material1;
  int16_t material2;
  int16_t material3;
  uint8_t bytes252[4];
  double height;
  double bottom;           // bottom elevation relative to the story level
  double begThick;         // thickness at the begin point
  double endThick;
  double begOffset;        // offset of the first face from the reference line, -begThick..0
  double endOffset;
  double rsv304[2];
  PolySubRec workOutline;  // the outline trimmed at the connections (walls/wall2_trim.h)
  int32_t savedRefFaceVertex;  // refFaceVertex, faceVertex1 and faceVertex2 as they were when the
  int32_t savedFaceVertex1;    // work outline was last made anew
  int32_t savedFaceVertex2;
  uint8_t bytes372[4];
  double arcAngle;         // signed sweep of a curved reference line; straight below 0.0001
  uint8_t forwardFlag;     // 1 entered from begin to end, 0 reversed by the tool
  uint8_t outlineKind;     // 0 band of one thickness, 1 band whose end thicknesses differ, 2 and 3
                           // polygon outlines (3 made from a fill)
  uint8_t bytes386[2];
  int32_t rsv388[3];

  // The first header byte: the state byte, which holds the contour pen while the wall is live.
  int8_t contourPen() const { return head.state; }
};

// The six connection lists of a Wall2, by their place in Wall2::conn. The join lists hold +j for
// Wall2 j's begin point and -j for its end point; the others hold +j.
enum Wall2ConnList : int {
  kBegJoins,   // Wall2s with an end point equal to this begin point
  kEndJoins,   // Wall2s with an end point equal to this end point
  kBegOnBody,  // Wall2s on whose reference line or arc this begin point lies
  kEndOnBody,  // the same for this end point
  kBegsOnMe,   // Wall2s whose begin point lies on this reference line or arc
  kEndsOnMe,   // Wall2s whose end point lies on it
  kWall2ConnLists
};

struct Colu {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char idText[16];
  Box3D box3D;
  int16_t coreFillPen;
  int16_t coreFill;
  int16_t veneerFillPen;
  int16_t veneerFill;
  int16_t crossLines;   // 1 none, 2 one diagonal, 3 both diagonals
  int16_t material;
  int16_t rsv124;
  uint8_t bytes126[2];
  int32_t firstGable;
  int32_t label;
  double coreSizeY;    // across the rotation direction (halved for the corner points)
  double coreSizeX;    // along the rotation direction
  double veneerThick;  // no veneer below 0.0001
  double height;
  double bottom;
  double rotCos;
  double rotSin;
  Coord centre;
  double rsv208[4];

  // The first header byte: the state byte, which holds the column's pen while it is live.
  int8_t contourPen() const { return head.state; }
};

struct Gable {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  int32_t prevLink;  // Gable chain of the owner
  int32_t nextLink;
  double plane[4];    // nx, ny, nz, d in the owner's frame (x along the axis from the begin, y across,
                      // z up): the plane nx x + ny y + nz z = d
  uint8_t ownerKind;  // 1 column, otherwise wall
  uint8_t byte89;
  int16_t rsv90;
  int32_t rsv92;
};

// Wind and Door share one layout; the kind byte tells them apart.
struct Wind {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char idText[16];
  uint8_t byte64;
  uint8_t kind;        // 2 window, 1 door
  int16_t material;
  int32_t label;
  int32_t addPar;      // record-heap index of an ADDP block
  int32_t libInd;      // library part index
  int32_t rsv80;       // bit 0: the outline flag (the opening is a plain cut whose hole edges show)
  int32_t ownerLink;   // previous opening of the wall, or minus the owning wall index
  int32_t nextLink;    // next opening in the wall chain
  int32_t winDim;      // attached WinDim record
  uint8_t byte96;
  uint8_t depthFlag;   // used with the opening depth
  uint8_t byte98;
  uint8_t sideFlag;    // the reveal is measured from the other wall face
  int32_t rsv100;
  double pos;          // along the wall
  double width;
  double sillHeight;   // of the bottom above the wall bottom
  double height;       // of the opening
  double revealDepth;
  double rsv144[2];
  double jambStep;     // width of the reveal notch
  int32_t binSlot;     // evaluated-data cache slot (1-based, 0 none)
  int32_t value239;
  int32_t rsv176[4];
};
using Door = Wind;
// The opening is a plain cut through its wall, its hole's edges outlined (no part drawn in it).
inline bool OpeningOutlined(const Wind& op) { return (op.rsv80 & 1) != 0; }

// Symb, Light and VirtSy share one layout; the kind byte tells them apart.
struct Symb {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char idText[16];
  Box3D box3D;
  uint8_t byte112;
  uint8_t kind;         // 3 object, 4 lamp, 5 virtual symbol
  int16_t material;
  int32_t label;
  int32_t addPar;       // record-heap index of an ADDP block
  int32_t libInd;
  uint8_t mirror;
  uint8_t bytes129[5];
  int16_t rsv134;
  Coord pos;
  double angle;
  double elev;          // above the story level
  double sizeX;         // negated in use when mirrored
  double sizeY;
  int16_t vsTypeCode;   // VirtSy: the type code of the element it stands for
  int16_t rsv186;
  int32_t vsElemInd;    // VirtSy: the index of the element it stands for
  int32_t symbImage;    // VirtSy: record-heap index of a SYIM block
  int32_t binSlot;
  int32_t value239;
  int32_t rsv204[3];
};
using Light = Symb;
using VirtSy = Symb;

// The Symb layout, then the room's own fields.
struct Room {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char idText[16];
  Box3D box3D;
  uint8_t byte112;
  uint8_t kind;
  int16_t material;
  int32_t label;
  int32_t addPar;
  int32_t libInd;
  uint8_t mirror;
  uint8_t bytes129[5];
  int16_t rsv134;
  Coord pos;
  double angle;
  double elev;
  double sizeX;
  double sizeY;
  int16_t vsTypeCode;
  int16_t rsv186;
  int32_t vsElemInd;
  int32_t symbImage;
  int32_t binSlot;
  int32_t value239;
  int32_t rsv204[3];
  PolySubRec poly;      // the room polygon
  int32_t roomData;     // record-heap index of an RMDT block
  int16_t rsv260[2];
  Box box;              // extent
  Coord stampOffset;    // the stamp point less the centre of the polygon's box
  uint8_t bytes312[32];
};

struct Ceil {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char idText[16];
  Box3D box3D;
  double thick;
  double elev;          // of the slab top above the story level
  PolySubRec poly;
  int32_t label;
  int16_t material1;
  int16_t material2;
  int16_t material3;
  uint8_t bytes178[4];
  int16_t rsv182;
  int32_t rsv184[2];
};

struct OldRoof {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char idText[16];
  Box3D box3D;
  uint8_t bytes112[4];
  int32_t label;
  double levelHeights[5];  // their sum is the roof thickness in listings
  double pivotElev;        // of the pivot line above the story level
  double rsv168;
  int16_t rsv176[7];
  int16_t pointCount;
  int16_t material;
  int16_t material2;
  int32_t pointBlock;      // record-heap index
  int32_t rsv200[2];
};

struct NewRoof {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char idText[16];
  Box3D box3D;
  uint8_t bytes112[4];
  int32_t label;
  double slopeAngle;   // degrees
  double thick;
  double pivotHeight;  // above the story level
  Coord pivotBeg;
  Coord pivotEnd;
  PolySubRec poly;
  int16_t side;
  int16_t material1;
  int16_t material2;
  int16_t material3;
  int32_t roofSide;    // record-heap index of an RSID block
  int16_t rsv228[2];
  int32_t rsv232[2];
};

struct Hatch {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char idText[16];
  Box box;
  PolySubRec poly;   // pen at 100, outline pen at 101, fill at 104
  Coord textPt;      // area text point
  double value205;
  int32_t areaNote;  // area Note record
  int32_t label;
  uint8_t hideArea;
  uint8_t byte169;
  int16_t rsv170;
  uint32_t word172;  // cleared through field code 2208
  int32_t rsv176[4];
};

struct Note {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  Box box;
  Coord pos;
  double angle;          // radians
  float size;            // paper millimetres
  float slant;           // radians; pi/2 upright
  float width;
  int32_t owner;         // owner record index
  char text[26];         // translated by the font's script
  uint8_t ownerSubKind;
  uint8_t ownerKind;     // 0 DimElem, 1 LevDim, 2 ElDim, 3 Hatch, 4 WinDim, 5 AngDim, 6 RadDim
  char suffix[8];
  int16_t font;
  int16_t rsv158;
  int32_t rsv160[2];
};

// The Note layout, then the label's own fields. ownerKind holds the owner's element type code
// (9 for a free label).
struct Label {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  Box box;
  Coord pos;
  double angle;
  float size;
  float slant;
  float width;
  int32_t owner;
  char text[26];
  uint8_t ownerSubKind;
  uint8_t ownerKind;
  char suffix[8];
  int16_t font;
  int16_t rsv158;
  int32_t rsv160[2];
  uint8_t angMode;       // direction: 0 follows the owner, 1 horizontal, 2 vertical, 3 free
  uint8_t markerType;    // line-end marker type 20..41
  uint8_t readable;      // 1 when the label direction reads from left to right
  uint8_t byte171;       // cleared when the label is detached from its element
  uint8_t turned;        // 1: the direction is turned by half a turn
  uint8_t byte173;
  int16_t pen2;          // the leader's pen
  Coord pointerPt1;      // the leader's start, at the labelled place
  Coord elbow;           // the leader's elbow: the anchor of its last segment
  Coord pointerPt2;      // the leader's end, where the text begins
  uint8_t markerPen;     // pen of the leader's start marker (0: no marker)
  uint8_t frame;         // a frame is drawn round the text
  uint8_t leaderKind;    // the label style: the leader's kind
  uint8_t textMode;      // and what the text shows
  int32_t rsv228;
  double markerSize;     // paper millimetres
  double rsv240[2];
  double dirAng;         // the label direction (radians)
  int16_t rsv264[2];
  uint32_t rsv268;
  int32_t rsv272[2];
};

struct Word {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  Coord anchor;
  double blockWidth;   // paper millimetres
  double blockHeight;
  double textSize;
  double spacing;      // -1 single, -1.5, -2 double; 0 or more an added distance
  double angle;
  double slant;        // pi/2 upright
  int16_t font;
  int16_t just;        // 0 left, 1 centre, -1 right
  int32_t lineCount;
  int32_t text;        // record-heap index of a TEXT block
  uint8_t byte124;
  uint8_t byte125;
  uint8_t face;
  uint8_t anchorCode;  // 1..9
  int32_t rsv128[2];
};

struct LevDim {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  Box box;
  int32_t ceil;         // measured slab
  int32_t note1;
  int32_t note2;
  uint8_t display;      // 3 draws the LevDim in place of its Note
  uint8_t style;        // marker figure 0..9
  uint8_t frame;        // the first note's text is framed
  uint8_t linkChanged;  // a referenced element changed: the associative update renews the dimension
  double level;         // the level value shown
  Coord pt;             // measured point
  double angle;         // radians
  double markerSize;    // paper millimetres
  int16_t rsv136[2];
  uint32_t word140;     // cleared when the slab reference becomes invalid
  Coord rsv144;
  int32_t rsv160[2];
};

// A radial dimension: a line from a point on a circular edge out along the radius to a knee, a leader
// from the knee in the text direction, and a value Note. Its place on the arc is kept as an angle
// from the nearer end of the arc, so that it stays in place when the arc changes.
struct RadDim {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  Box box;
  double markerSize;    // paper millimetres
  int32_t note;
  uint8_t markerKind : 4;  // low four bits: dimension marker kind 0..13
  uint8_t textPos : 4;     // high four bits: 0 text above the leader, 1 in its line, 2 below it
  uint8_t byte93;
  uint8_t textDir;      // leader and text: 1 horizontal, 2 vertical, 4 along the radius
  uint8_t hasPt4;       // the centre pt4 is part of the dimension: its centre mark is drawn
  uint8_t fromBeg;      // 1: arcOffset counts from the begin of the arc; 0: from its end
  uint8_t linkChanged;  // a referenced element changed: the associative update renews the dimension
  int16_t rsv98;
  uint32_t refValid;    // unique id of the referenced element
  StoredElemRef ref;
  Coord pt1;            // the measured point on the arc (marker end)
  Coord pt2;            // the knee: on the radius through pt1, kneeDist beyond the arc
  Coord pt3;            // the end of the leader
  Coord pt4;            // the centre of the arc
  double radius;        // the measured radius
  double arcOffset;     // angular distance of pt1 from the arc end that fromBeg names
  double kneeDist;      // distance of the knee beyond the arc
  int16_t pen;          // line pen (the state byte is the marker pen)
  int16_t rsv202;
  int32_t rsv204;
  Coord rsv208;
};

// An angular dimension: an arc about `vertex` between the two legs with a marker at each end and a
// value Note. Each leg is the line through its two defining points (leg?A, leg?B; in arc mode both are
// the arc's end); leg?End is the end of the dimension arc on that leg, where its witness line runs.
struct AngDim {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  Box box;               // from the two arc ends and the text point
  double markerSize;     // paper millimetres
  int32_t noteInd;       // the value Note
  uint8_t markerKind : 4;  // low four bits: marker kind 0..13
  uint8_t textPos : 4;     // high four bits: 0 above the arc (outside), 1 on it (in a gap), 2 below it
  uint8_t witnessStyle;  // 0..3
  uint8_t linkChanged;   // a referenced element changed: the associative update renews the dimension
  uint8_t arcMode;       // 1: the central angle of the arc of refs[0]; 0: the angle between two legs
  StoredElemRef refs[4]; // of leg1A, leg1B, leg2A, leg2B (arc mode: refs[0] the measured arc)
  Coord leg1A;
  Coord leg1B;
  int16_t rsv160[4];
  uint32_t refUnIds[4];  // unique id of each reference's element
  Coord leg1End;         // end of the arc on leg 1
  Coord leg2A;
  Coord leg2B;
  Coord rsv232;
  Coord leg2End;         // end of the arc on leg 2
  double angle;          // measured angle in radians, 0 .. 2 pi
  double rsv272;
  Coord vertex;          // crossing of the legs, or the arc's centre
  double radius;         // of the dimension arc, model units
  uint8_t leg1Sense;     // 1: leg 1 runs from the vertex the way from leg1A to leg1B; 0: the opposite way
  uint8_t leg2Sense;
  uint8_t belowPi;       // 1: the angle below pi is measured; 0: the reflex angle
  uint8_t textDir;       // value text direction: 0 along the arc, 1 horizontal, 4 radial
  int16_t pen;           // line pen (the state byte is the marker pen)
  int16_t rsv310;
  double witnessLen;     // g of the witness lines
  double rsv320;
  Coord textPt;          // centre of the value text's placement (the arc point)
  int32_t rsv344[2];
};

struct ElDim {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  Box box;
  int32_t note;
  uint8_t markerKind; // marker style 0..4
  uint8_t sizeSel;    // 0, 1 or 2: the triangle's width
  uint8_t fill;       // the triangle is filled
  uint8_t option2;    // the settings dialog's second option, carried for the drawing
  uint8_t markerDir;  // flipped: the marker stands below its point
  uint8_t byte89;
  int16_t pen;        // line pen of the reference line (the state byte is the marker pen)
  int32_t rsv92;
  Coord pt;           // measured point
  double markerSize;  // paper millimetres
  double extLeft;     // paper millimetres of the reference line left and right of the point
  double extRight;
  int32_t rsv136[2];
};

struct Dim {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  Box box;
  Coord dir;              // unit vector along the dimension line
  double markerSize;      // paper millimetres
  int32_t firstDimElem;
  uint8_t chainMode;      // 0, 1 or 2
  uint8_t firstMarkerKind;  // marker kind of the chain's first point in modes 1 and 2
  uint8_t markerByte;     // low four bits the marker kind, high four bits the text placement
  uint8_t dimKind;        // 1 with chain mode 0: openings are measured jamb to jamb
  uint8_t openingHeightSrc;  // the second text of an opening shows its record height (else nominal)
  uint8_t byte113;
  int16_t pen;            // line pen (the state byte is the marker pen)
  int32_t rsv116[3];
};

struct DimElem {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  Box box;
  int32_t dim;         // owning Dim record
  int32_t note1;
  int32_t note2;
  int32_t prevLink;
  int32_t nextLink;
  int32_t prevLink2;   // -1000 in the first element of a copied chain
  StoredElemRef ref;
  Coord measuredPt;    // the measured point
  Coord witnessStart;  // where the witness line starts (the measured end)
  Coord pt;            // dimension point: the measured point projected on the dimension line
  double lastValue;    // the value the text was last written for; -1 forces a new text
  double witnessLen;   // witness gap (mode 2) or length (mode 3)
  double textOffset[2];  // the user's offset of the value text along and across the line
  uint8_t witnessStyle;  // 0 none, 1 short, 2 stops short of the element, 3 fixed length
  uint8_t flag193;       // the user's text offset applies
  int16_t rsv194;
  uint32_t refValid;
  uint8_t linkChanged;  // a referenced element changed: the associative update renews the dimension
  uint8_t byte201;
  int16_t rsv202;
  int32_t rsv204;
};

struct WinDim {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  Box box;
  int32_t opening;      // Wind or Door index
  int32_t note1;
  int32_t note2;
  int32_t note3;
  int32_t note4;
  uint8_t display[3];   // first Note; second and third; fourth
  uint8_t byte103;
  double widthVal;      // the opening's width, height and sill value that the texts show
  double heightVal;
  double sillVal;
  double circleSize;    // paper millimetres
  double rsv136;
  double value214;
  double value213;
  double rsv160[2];
  uint8_t openingKind;  // not 0 window, 0 door
  uint8_t byte177;
  int16_t rsv178;
  int32_t rsv180;
};

struct Line {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char text[16];
  Coord beg;
  Coord end;
  int32_t arrow;     // attached Arrow record
  int16_t lineType;
  int16_t rsv102;
  uint32_t word104;  // cleared through field code 2208
  int32_t rsv108[3];
};

// Arc and Circ share one layout.
struct Arc {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char text[16];
  Box box;
  Coord centre;
  double radius;
  double axisAngle;  // of the main axis, radians (elliptic figures)
  double axisRatio;  // radius along the main axis over radius across it; 0 or 1 (|x| < 0.0001) circular
  double begAng;
  double endAng;
  Coord beg;
  Coord end;
  int32_t arrow;
  uint8_t elliptic;     // 188: axisAngle and axisRatio make the figure an ellipse
  uint8_t clockwise;    // 189: the arc runs clockwise from beg to end (edge records; carried as stored)
  uint8_t wholeFigure;  // 190: a whole circle or ellipse (a converted or made circle has it set)
  uint8_t pad191;
  int16_t lineType;
  int16_t rsv194;
  int32_t rsv196[3];
};
using Circ = Arc;

struct Spline {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char text[16];
  Box box;
  int32_t bezier;    // record-heap index of a BEZI block
  int32_t arrow;
  uint8_t bytes104[2];
  int16_t lineType;
  int32_t rsv108[3];
};

// One end of an Arrow record.
struct ArrowEnd {
  uint8_t kind;
  uint8_t bytes1[3];
  int32_t value;
  double vals[3];
};
static_assert(sizeof(ArrowEnd) == 32 && offsetof(ArrowEnd, vals) == 8);

// The state byte of an Arrow holds its kind 1..3.
struct Arrow {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  ArrowEnd end1;
  ArrowEnd end2;
  uint8_t bytes112[2];
  int16_t rsv114;
  int32_t rsv116;
};

struct Hot {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  Coord pt;
  double rsv64;
  int32_t rsv72[2];
};

struct PictObj {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  double angle;
  double rsv56;
  Coord anchor;
  Coord corner;   // opposite corner
  int32_t pict;   // record-heap index of a PICT block
  uint8_t mirror;
  uint8_t byte101;
  int16_t rsv102;
  int32_t rsv104[2];
};

struct CutPlane {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  int16_t pen;
  uint16_t SectFlags;   // the section window's flags (bit 0 SectFrozen), kept with its number
  int16_t lineType;
  int16_t winId;        // section window number; 0 none
  int16_t font;
  int16_t pointCount;   // at most 10
  uint8_t bytes60[8];
  int16_t rsv68[2];
  double markerSize;    // the extent adds 1.2 times it around the first and last points
  Coord pts[10];        // point n is pts[n - 1]
  double depth;
  char text[32];        // translated by the font's script
  double rsv280;
  char text2[8];
  double elev;
  double rsv304;
  int32_t rsv312[2];
};

struct Camera {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char name[32];
  int32_t prevCam;
  int32_t nextCam;
  Coord3D pos;       // z is the elevation
  Coord3D target;
  double rsv136[7];
  int16_t rsv192;
  int16_t kind;      // 10: a named camera whose name is the text at 48
  int16_t camSet;    // CamSet index
  // Orbit cameras (a set of kind 11): bit 0 of vrFlags turns the sun with the view, bit 1 looks
  // outward from the target point; rows per 180 degrees of height and views per full turn; the
  // lowest and highest view height (degrees) and the eye's distance from the target.
  int16_t vrFlags;
  int16_t vrRowsPer180;
  int16_t vrColumns;
  int32_t rsv204;
  double vrLowAngle;
  double vrHighAngle;
  double vrRadius;
  int32_t rsv232[2];
};

struct CamSet {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char name[32];
  int16_t rsv80;
  int16_t kind;       // kind 10 sets have a LINK block
  int32_t link;       // record-heap index of a LINK block
  int32_t firstCam;
  int32_t lastCam;
  uint8_t bytes96[2];
  int16_t rsv98;
  // The frame range a movie of the set runs over: its first and last camera positions (1-based along
  // the chain); 0 does not restrict. Adding a camera raises a last limit that is set (field code 227).
  int32_t firstLimit;
  int32_t lastLimit;
  int32_t rsv108[3];
};

struct Group {
  ElemHead head;
  int32_t headId40;
  int32_t headId44;
  char name[32];
  Box box;
  int32_t parent;   // id of the group directly containing it; 0 for a top group
  int32_t rsv116;
  int32_t grInfo;   // record-heap index of a GRIN block
  int32_t rsv124[7];
};

// Sizes are part of the file format.
static_assert(sizeof(Node) == 72);
static_assert(sizeof(Wall) == 296);
static_assert(sizeof(Wall2) == 400);
static_assert(sizeof(Colu) == 240);
static_assert(offsetof(Colu, crossLines) == 120 && offsetof(Colu, material) == 122);
static_assert(sizeof(Gable) == 96);
static_assert(sizeof(Wind) == 192);
static_assert(sizeof(Symb) == 216);
static_assert(sizeof(Room) == 344);
static_assert(sizeof(Ceil) == 192);
static_assert(sizeof(OldRoof) == 208);
static_assert(sizeof(NewRoof) == 240);
static_assert(sizeof(Hatch) == 192);
static_assert(sizeof(Note) == 168);
static_assert(sizeof(Label) == 280);
static_assert(sizeof(Word) == 136);
static_assert(sizeof(LevDim) == 168);
static_assert(sizeof(RadDim) == 224);
static_assert(sizeof(AngDim) == 352);
static_assert(sizeof(ElDim) == 144);
static_assert(sizeof(Dim) == 128);
static_assert(sizeof(DimElem) == 208);
static_assert(sizeof(WinDim) == 184);
static_assert(sizeof(Line) == 120);
static_assert(sizeof(Arc) == 208);
static_assert(sizeof(Spline) == 120);
static_assert(sizeof(Arrow) == 120);
static_assert(offsetof(WinDim, widthVal) == 104 && offsetof(WinDim, heightVal) == 112 && offsetof(WinDim, sillVal) == 120 &&
              offsetof(WinDim, circleSize) == 128);
static_assert(sizeof(Hot) == 80);
static_assert(sizeof(PictObj) == 112);
static_assert(sizeof(CutPlane) == 320);
static_assert(sizeof(Camera) == 240 && offsetof(Camera, kind) == 194 && offsetof(Camera, vrFlags) == 198 &&
              offsetof(Camera, vrColumns) == 202 && offsetof(Camera, vrLowAngle) == 208 && offsetof(Camera, vrRadius) == 224);
static_assert(sizeof(CamSet) == 120);
static_assert(sizeof(Group) == 152);

// Key offsets (the complete table of field offsets is checked by the layout test).
static_assert(offsetof(Node, pos) == 56);
static_assert(offsetof(Wall, height) == 160 && offsetof(Wall, arcAngle) == 208);
static_assert(offsetof(Wall, conWall1) == 128 && offsetof(Wall, skinOrder) == 152 && offsetof(Wall, compPens) == 153 &&
              offsetof(Wall, polyCorners) == 216);
static_assert(offsetof(Wall2, baseOutline) == 152 && offsetof(Wall2, refFaceVertex) == 192 &&
              offsetof(Wall2, conn) == 204 && offsetof(Wall2, refKind) == 244 &&
              offsetof(Wall2, begThick) == 272 && offsetof(Wall2, endOffset) == 296 &&
              offsetof(Wall2, workOutline) == 320 && offsetof(Wall2, savedRefFaceVertex) == 360 &&
              offsetof(Wall2, arcAngle) == 376 && offsetof(Wall2, forwardFlag) == 384 &&
              offsetof(Wall2, outlineKind) == 385);
static_assert(offsetof(Wind, kind) == 65 && offsetof(Wind, pos) == 104);
static_assert(offsetof(Symb, kind) == 113 && offsetof(Symb, pos) == 136);
static_assert(offsetof(Room, poly) == 216 && offsetof(Room, box) == 264);
static_assert(offsetof(Ceil, poly) == 128 && offsetof(NewRoof, poly) == 176 &&
              offsetof(Hatch, poly) == 96);
static_assert(offsetof(Note, text) == 120 && offsetof(Note, font) == 156);
static_assert(offsetof(Label, pen2) == 174 && offsetof(Label, pointerPt2) == 208);
static_assert(offsetof(Label, angMode) == 168 && offsetof(Label, readable) == 170 && offsetof(Label, turned) == 172 &&
              offsetof(Label, elbow) == 192 && offsetof(Label, markerPen) == 224 && offsetof(Label, dirAng) == 256);
static_assert(offsetof(RadDim, ref) == 104 && offsetof(AngDim, refs) == 96 &&
              offsetof(DimElem, ref) == 104);
static_assert(offsetof(RadDim, textDir) == 94 && offsetof(RadDim, hasPt4) == 95 && offsetof(RadDim, fromBeg) == 96 &&
              offsetof(RadDim, linkChanged) == 97 && offsetof(RadDim, refValid) == 100 &&
              offsetof(RadDim, pt1) == 112 && offsetof(RadDim, pt4) == 160 && offsetof(RadDim, radius) == 176 &&
              offsetof(RadDim, arcOffset) == 184 && offsetof(RadDim, kneeDist) == 192 && offsetof(RadDim, pen) == 200);
static_assert(offsetof(AngDim, noteInd) == 88 && offsetof(AngDim, witnessStyle) == 93 &&
              offsetof(AngDim, linkChanged) == 94 && offsetof(AngDim, arcMode) == 95 &&
              offsetof(AngDim, leg1A) == 128 && offsetof(AngDim, leg1B) == 144 &&
              offsetof(AngDim, refUnIds) == 168 && offsetof(AngDim, leg1End) == 184 &&
              offsetof(AngDim, leg2A) == 200 && offsetof(AngDim, leg2B) == 216 &&
              offsetof(AngDim, leg2End) == 248 && offsetof(AngDim, angle) == 264 &&
              offsetof(AngDim, vertex) == 280 && offsetof(AngDim, radius) == 296 &&
              offsetof(AngDim, leg1Sense) == 304 && offsetof(AngDim, leg2Sense) == 305 &&
              offsetof(AngDim, belowPi) == 306 && offsetof(AngDim, textDir) == 307 &&
              offsetof(AngDim, pen) == 308 && offsetof(AngDim, witnessLen) == 312 &&
              offsetof(AngDim, textPt) == 328);
static_assert(offsetof(Arc, axisAngle) == 120 && offsetof(Arc, axisRatio) == 128 && offsetof(Arc, begAng) == 136 &&
              offsetof(Arc, beg) == 152);
static_assert(offsetof(CutPlane, pts) == 80 && offsetof(CutPlane, text) == 248);
static_assert(offsetof(Camera, camSet) == 196 && offsetof(CamSet, firstLimit) == 100 &&
              offsetof(CamSet, lastLimit) == 104);
static_assert(offsetof(Group, grInfo) == 120);
