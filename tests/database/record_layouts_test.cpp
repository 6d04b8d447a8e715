// Every stored field of every element record at its file offset and width, and the records tiled by
// their fields without gaps, so that a field moved, resized or forgotten shows up here.
#include "database/record_layouts.h"

#include "database/memo_layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace record_layouts_test {

namespace {

// One row holds a field's place twice: offset and width as the struct really has them, wantOffset
// and wantWidth as the stored format demands them. The first test compares the two pairs. The
// second uses only the real pair and recSize to see whether the fields cover the record. A row
// therefore serves both tests, and one row is enough to bring a field under both checks.
struct FieldRow {
  // Rows are grouped by this text, so every row of a struct must spell it alike. A row spelled
  // differently would form a group of its own, and that group would fail the tiling test unless it
  // started at 0 and filled the record.
  const char* type;
  const char* field;
  size_t offset;
  size_t width;
  // The wanted numbers must be typed in as literals. Taken from the struct, they would follow any
  // change to it, and the comparison could no longer fail.
  size_t wantOffset;
  size_t wantWidth;
  // This is sizeof of the whole struct, so it includes padding after the last field. It is the
  // same in all rows of one type, which lets the tiling test read it from whichever row comes
  // first.
  size_t recSize;
};

// Builds a row from the struct itself: F(Node, pos, 56, 16) gives the texts Node and pos, the real
// offset and size of pos, the wanted 56 and 16, and the size of Node. Neither offsetof nor sizeof
// can be applied to a bit-field, so the two marker bytes below have rows written out by hand.
#define F(T, f, off, w) {#T, #f, offsetof(T, f), sizeof(T::f), off, w, sizeof(T)}
// The start shared by the element records: a head of 40 bytes and two 4-byte fields, 48 bytes in
// all, which is why the next field of each such record is wanted at 48. It expands to three rows
// without a closing comma, so the table supplies one. The smaller sub-records and block heads do
// not use it and begin at 0 with their own first field.
#define HEAD(T) F(T, head, 0, 40), F(T, headId40, 40, 4), F(T, headId44, 44, 4)

// The marker byte of angular and radial dimensions holds two four-bit fields: the byte they share,
// found by filling them.
template <typename T>
size_t MarkerByteOf() {
  // All bytes start at zero, so the only bits set in the search below are those of the two marker
  // fields.
  T d{};
  d.markerKind = 0xF;
  // Each field fills four bits, and only together in one byte do they make 0xFF. Had they landed
  // in different bytes, each byte would hold just half of the bits and the search would find
  // nothing.
  d.textPos = 0xF;
  // Unsigned bytes are needed for the comparison with 0xFF: where plain char is signed, that byte
  // would read as -1 and never match. Looking at an object through unsigned char is also allowed
  // for every type.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&d);
  for (size_t i = 0; i < sizeof d; ++i) {
    if (bytes[i] == 0xFF) return i;
  }
  // Not found is reported as the record's size, one past its last byte. No field can start there,
  // so the row fails its offset check: AngDim would show 352 where 92 is wanted.
  return sizeof d;
}
// The table needs an expression without a comma inside template brackets or macros, and these two
// wrappers give each marker row a plain call. They run while kFields is being initialised, before
// any test starts, and depend on no other global object.
size_t AngDimMarkerByte() { return MarkerByteOf<AngDim>(); }
size_t RadDimMarkerByte() { return MarkerByteOf<RadDim>(); }

// Rows may stand in any order within a type, because the tiling test sorts them. Reserved and
// unnamed bytes need rows as much as named fields do, or a gap is reported. A field carved out of
// reserved bytes therefore takes a new row and a shorter or moved row for what is left of the
// reserve. Node shows the sum: 48 bytes of common start, then 2, 2, 4 and 16, make 72.
const FieldRow kFields[] = {
    HEAD(Node), F(Node, useCount, 48, 2), F(Node, rsv50, 50, 2), F(Node, rsv52, 52, 4),
    F(Node, pos, 56, 16),

    HEAD(Wall), F(Wall, idText, 48, 16), F(Wall, box3D, 64, 48), F(Wall, fillPen, 112, 2),
    F(Wall, fillInd, 114, 2), F(Wall, label, 116, 4), F(Wall, begNode, 120, 4),
    F(Wall, endNode, 124, 4), F(Wall, conWall1, 128, 4), F(Wall, conWall2, 132, 4),
    F(Wall, firstWind, 136, 4), F(Wall, firstDoor, 140, 4), F(Wall, firstGable, 144, 4),
    F(Wall, oldCeil, 148, 4), F(Wall, skinOrder, 152, 1), F(Wall, compPens, 153, 1),
    F(Wall, material1, 154, 2), F(Wall, material2, 156, 2), F(Wall, material3, 158, 2),
    F(Wall, height, 160, 8), F(Wall, bottom, 168, 8), F(Wall, thick, 176, 8),
    F(Wall, offset, 184, 8), F(Wall, dirX, 192, 8), F(Wall, dirY, 200, 8),
    F(Wall, arcAngle, 208, 8), F(Wall, polyCorners, 216, 64), F(Wall, rsv280, 280, 16),

    HEAD(Wall2), F(Wall2, idText, 48, 16), F(Wall2, box3D, 64, 48), F(Wall2, fillPen, 112, 2),
    F(Wall2, fillInd, 114, 2), F(Wall2, label, 116, 4), F(Wall2, begC, 120, 16),
    F(Wall2, endC, 136, 16), F(Wall2, baseOutline, 152, 40), F(Wall2, refFaceVertex, 192, 4),
    F(Wall2, faceVertex1, 196, 4), F(Wall2, faceVertex2, 200, 4),
    F(Wall2, conn, 204, 24), F(Wall2, firstWind, 228, 4), F(Wall2, firstDoor, 232, 4),
    F(Wall2, firstGable, 236, 4), F(Wall2, rsv240, 240, 4), F(Wall2, refKind, 244, 1),
    F(Wall2, byte245, 245, 1),
    F(Wall2, material1, 246, 2), F(Wall2, material2, 248, 2), F(Wall2, material3, 250, 2),
    F(Wall2, bytes252, 252, 4), F(Wall2, height, 256, 8), F(Wall2, bottom, 264, 8),
    F(Wall2, begThick, 272, 8), F(Wall2, endThick, 280, 8), F(Wall2, begOffset, 288, 8),
    F(Wall2, endOffset, 296, 8), F(Wall2, rsv304, 304, 16), F(Wall2, workOutline, 320, 40),
    F(Wall2, savedRefFaceVertex, 360, 4), F(Wall2, savedFaceVertex1, 364, 4),
    F(Wall2, savedFaceVertex2, 368, 4),
    F(Wall2, bytes372, 372, 4), F(Wall2, arcAngle, 376, 8), F(Wall2, forwardFlag, 384, 1),
    F(Wall2, outlineKind, 385, 1), F(Wall2, bytes386, 386, 2), F(Wall2, rsv388, 388, 12),

    HEAD(Colu), F(Colu, idText, 48, 16), F(Colu, box3D, 64, 48), F(Colu, coreFillPen, 112, 2),
    F(Colu, coreFill, 114, 2), F(Colu, veneerFillPen, 116, 2), F(Colu, veneerFill, 118, 2),
    F(Colu, crossLines, 120, 2), F(Colu, material, 122, 2), F(Colu, rsv124, 124, 2),
    F(Colu, bytes126, 126, 2), F(Colu, firstGable, 128, 4), F(Colu, label, 132, 4),
    F(Colu, coreSizeY, 136, 8), F(Colu, coreSizeX, 144, 8), F(Colu, veneerThick, 152, 8),
    F(Colu, height, 160, 8), F(Colu, bottom, 168, 8), F(Colu, rotCos, 176, 8),
    F(Colu, rotSin, 184, 8), F(Colu, centre, 192, 16), F(Colu, rsv208, 208, 32),

    HEAD(Gable), F(Gable, prevLink, 48, 4), F(Gable, nextLink, 52, 4), F(Gable, plane, 56, 32),
    F(Gable, ownerKind, 88, 1), F(Gable, byte89, 89, 1), F(Gable, rsv90, 90, 2),
    F(Gable, rsv92, 92, 4),

    HEAD(Wind), F(Wind, idText, 48, 16), F(Wind, byte64, 64, 1), F(Wind, kind, 65, 1),
    F(Wind, material, 66, 2), F(Wind, label, 68, 4), F(Wind, addPar, 72, 4),
    F(Wind, libInd, 76, 4), F(Wind, rsv80, 80, 4), F(Wind, ownerLink, 84, 4),
    F(Wind, nextLink, 88, 4), F(Wind, winDim, 92, 4), F(Wind, byte96, 96, 1),
    F(Wind, depthFlag, 97, 1), F(Wind, byte98, 98, 1), F(Wind, sideFlag, 99, 1),
    F(Wind, rsv100, 100, 4), F(Wind, pos, 104, 8), F(Wind, width, 112, 8),
    F(Wind, sillHeight, 120, 8), F(Wind, height, 128, 8), F(Wind, revealDepth, 136, 8),
    F(Wind, rsv144, 144, 16), F(Wind, jambStep, 160, 8), F(Wind, binSlot, 168, 4),
    F(Wind, value239, 172, 4), F(Wind, rsv176, 176, 16),

    HEAD(Symb), F(Symb, idText, 48, 16), F(Symb, box3D, 64, 48), F(Symb, byte112, 112, 1),
    F(Symb, kind, 113, 1), F(Symb, material, 114, 2), F(Symb, label, 116, 4),
    F(Symb, addPar, 120, 4), F(Symb, libInd, 124, 4), F(Symb, mirror, 128, 1),
    F(Symb, bytes129, 129, 5), F(Symb, rsv134, 134, 2), F(Symb, pos, 136, 16),
    F(Symb, angle, 152, 8), F(Symb, elev, 160, 8), F(Symb, sizeX, 168, 8), F(Symb, sizeY, 176, 8),
    F(Symb, vsTypeCode, 184, 2), F(Symb, rsv186, 186, 2), F(Symb, vsElemInd, 188, 4),
    F(Symb, symbImage, 192, 4), F(Symb, binSlot, 196, 4), F(Symb, value239, 200, 4),
    F(Symb, rsv204, 204, 12),

    HEAD(Room), F(Room, idText, 48, 16), F(Room, box3D, 64, 48), F(Room, byte112, 112, 1),
    F(Room, kind, 113, 1), F(Room, material, 114, 2), F(Room, label, 116, 4),
    F(Room, addPar, 120, 4), F(Room, libInd, 124, 4), F(Room, mirror, 128, 1),
    F(Room, bytes129, 129, 5), F(Room, rsv134, 134, 2), F(Room, pos, 136, 16),
    F(Room, angle, 152, 8), F(Room, elev, 160, 8), F(Room, sizeX, 168, 8), F(Room, sizeY, 176, 8),
    F(Room, vsTypeCode, 184, 2), F(Room, rsv186, 186, 2), F(Room, vsElemInd, 188, 4),
    F(Room, symbImage, 192, 4), F(Room, binSlot, 196, 4), F(Room, value239, 200, 4),
    F(Room, rsv204, 204, 12), F(Room, poly, 216, 40), F(Room, roomData, 256, 4),
    F(Room, rsv260, 260, 4), F(Room, box, 264, 32), F(Room, stampOffset, 296, 16),
    F(Room, bytes312, 312, 32),

    HEAD(Ceil), F(Ceil, idText, 48, 16), F(Ceil, box3D, 64, 48), F(Ceil, thick, 112, 8),
    F(Ceil, elev, 120, 8), F(Ceil, poly, 128, 40), F(Ceil, label, 168, 4),
    F(Ceil, material1, 172, 2), F(Ceil, material2, 174, 2), F(Ceil, material3, 176, 2),
    F(Ceil, bytes178, 178, 4), F(Ceil, rsv182, 182, 2), F(Ceil, rsv184, 184, 8),

    HEAD(OldRoof), F(OldRoof, idText, 48, 16), F(OldRoof, box3D, 64, 48),
    F(OldRoof, bytes112, 112, 4), F(OldRoof, label, 116, 4), F(OldRoof, levelHeights, 120, 40),
    F(OldRoof, pivotElev, 160, 8), F(OldRoof, rsv168, 168, 8), F(OldRoof, rsv176, 176, 14),
    F(OldRoof, pointCount, 190, 2), F(OldRoof, material, 192, 2), F(OldRoof, material2, 194, 2),
    F(OldRoof, pointBlock, 196, 4), F(OldRoof, rsv200, 200, 8),

    HEAD(NewRoof), F(NewRoof, idText, 48, 16), F(NewRoof, box3D, 64, 48),
    F(NewRoof, bytes112, 112, 4), F(NewRoof, label, 116, 4), F(NewRoof, slopeAngle, 120, 8),
    F(NewRoof, thick, 128, 8), F(NewRoof, pivotHeight, 136, 8), F(NewRoof, pivotBeg, 144, 16),
    F(NewRoof, pivotEnd, 160, 16), F(NewRoof, poly, 176, 40), F(NewRoof, side, 216, 2),
    F(NewRoof, material1, 218, 2), F(NewRoof, material2, 220, 2), F(NewRoof, material3, 222, 2),
    F(NewRoof, roofSide, 224, 4), F(NewRoof, rsv228, 228, 4), F(NewRoof, rsv232, 232, 8),

    HEAD(Hatch), F(Hatch, idText, 48, 16), F(Hatch, box, 64, 32), F(Hatch, poly, 96, 40),
    F(Hatch, textPt, 136, 16), F(Hatch, value205, 152, 8), F(Hatch, areaNote, 160, 4),
    F(Hatch, label, 164, 4), F(Hatch, hideArea, 168, 1), F(Hatch, byte169, 169, 1),
    F(Hatch, rsv170, 170, 2), F(Hatch, word172, 172, 4), F(Hatch, rsv176, 176, 16),

    HEAD(Note), F(Note, box, 48, 32), F(Note, pos, 80, 16), F(Note, angle, 96, 8),
    F(Note, size, 104, 4), F(Note, slant, 108, 4), F(Note, width, 112, 4), F(Note, owner, 116, 4),
    F(Note, text, 120, 26), F(Note, ownerSubKind, 146, 1), F(Note, ownerKind, 147, 1),
    F(Note, suffix, 148, 8), F(Note, font, 156, 2), F(Note, rsv158, 158, 2),
    F(Note, rsv160, 160, 8),

    HEAD(Label), F(Label, box, 48, 32), F(Label, pos, 80, 16), F(Label, angle, 96, 8),
    F(Label, size, 104, 4), F(Label, slant, 108, 4), F(Label, width, 112, 4),
    F(Label, owner, 116, 4), F(Label, text, 120, 26), F(Label, ownerSubKind, 146, 1),
    F(Label, ownerKind, 147, 1), F(Label, suffix, 148, 8), F(Label, font, 156, 2),
    F(Label, rsv158, 158, 2), F(Label, rsv160, 160, 8), F(Label, angMode, 168, 1), F(Label, markerType, 169, 1), F(Label, readable, 170, 1), F(Label, byte171, 171, 1), F(Label, turned, 172, 1), F(Label, byte173, 173, 1),
    F(Label, pen2, 174, 2), F(Label, pointerPt1, 176, 16), F(Label, elbow, 192, 16),
    F(Label, pointerPt2, 208, 16), F(Label, markerPen, 224, 1), F(Label, frame, 225, 1), F(Label, leaderKind, 226, 1),
    F(Label, textMode, 227, 1), F(Label, rsv228, 228, 4),
    F(Label, markerSize, 232, 8), F(Label, rsv240, 240, 16), F(Label, dirAng, 256, 8), F(Label, rsv264, 264, 4), F(Label, rsv268, 268, 4),
    F(Label, rsv272, 272, 8),

    HEAD(Word), F(Word, anchor, 48, 16), F(Word, blockWidth, 64, 8), F(Word, blockHeight, 72, 8),
    F(Word, textSize, 80, 8), F(Word, spacing, 88, 8), F(Word, angle, 96, 8),
    F(Word, slant, 104, 8), F(Word, font, 112, 2), F(Word, just, 114, 2),
    F(Word, lineCount, 116, 4), F(Word, text, 120, 4), F(Word, byte124, 124, 1),
    F(Word, byte125, 125, 1), F(Word, face, 126, 1), F(Word, anchorCode, 127, 1),
    F(Word, rsv128, 128, 8),

    HEAD(LevDim), F(LevDim, box, 48, 32), F(LevDim, ceil, 80, 4), F(LevDim, note1, 84, 4),
    F(LevDim, note2, 88, 4), F(LevDim, display, 92, 1), F(LevDim, style, 93, 1), F(LevDim, frame, 94, 1),
    F(LevDim, linkChanged, 95, 1), F(LevDim, level, 96, 8), F(LevDim, pt, 104, 16),
    F(LevDim, angle, 120, 8), F(LevDim, markerSize, 128, 8), F(LevDim, rsv136, 136, 4),
    F(LevDim, word140, 140, 4), F(LevDim, rsv144, 144, 16), F(LevDim, rsv160, 160, 8),

    HEAD(RadDim), F(RadDim, box, 48, 32), F(RadDim, markerSize, 80, 8), F(RadDim, note, 88, 4),
    {"RadDim", "markerKind/textPos", RadDimMarkerByte(), 1, 92, 1, sizeof(RadDim)}, F(RadDim, byte93, 93, 1),
    F(RadDim, textDir, 94, 1), F(RadDim, hasPt4, 95, 1), F(RadDim, fromBeg, 96, 1),
    F(RadDim, linkChanged, 97, 1), F(RadDim, rsv98, 98, 2), F(RadDim, refValid, 100, 4),
    F(RadDim, ref, 104, 8), F(RadDim, pt1, 112, 16), F(RadDim, pt2, 128, 16),
    F(RadDim, pt3, 144, 16), F(RadDim, pt4, 160, 16), F(RadDim, radius, 176, 8), F(RadDim, arcOffset, 184, 8),
    F(RadDim, kneeDist, 192, 8),
    F(RadDim, pen, 200, 2), F(RadDim, rsv202, 202, 2), F(RadDim, rsv204, 204, 4),
    F(RadDim, rsv208, 208, 16),

    HEAD(AngDim), F(AngDim, box, 48, 32), F(AngDim, markerSize, 80, 8), F(AngDim, noteInd, 88, 4),
    {"AngDim", "markerKind/textPos", AngDimMarkerByte(), 1, 92, 1, sizeof(AngDim)},
    F(AngDim, witnessStyle, 93, 1), F(AngDim, linkChanged, 94, 1), F(AngDim, arcMode, 95, 1),
    F(AngDim, refs, 96, 32), F(AngDim, leg1A, 128, 16), F(AngDim, leg1B, 144, 16), F(AngDim, rsv160, 160, 8),
    F(AngDim, refUnIds, 168, 16), F(AngDim, leg1End, 184, 16), F(AngDim, leg2A, 200, 16),
    F(AngDim, leg2B, 216, 16), F(AngDim, rsv232, 232, 16), F(AngDim, leg2End, 248, 16), F(AngDim, angle, 264, 8),
    F(AngDim, rsv272, 272, 8), F(AngDim, vertex, 280, 16), F(AngDim, radius, 296, 8),
    F(AngDim, leg1Sense, 304, 1), F(AngDim, leg2Sense, 305, 1), F(AngDim, belowPi, 306, 1), F(AngDim, textDir, 307, 1),
    F(AngDim, pen, 308, 2), F(AngDim, rsv310, 310, 2), F(AngDim, witnessLen, 312, 8), F(AngDim, rsv320, 320, 8),
    F(AngDim, textPt, 328, 16), F(AngDim, rsv344, 344, 8),

    HEAD(ElDim), F(ElDim, box, 48, 32), F(ElDim, note, 80, 4), F(ElDim, markerKind, 84, 1),
    F(ElDim, sizeSel, 85, 1), F(ElDim, fill, 86, 1), F(ElDim, option2, 87, 1), F(ElDim, markerDir, 88, 1), F(ElDim, byte89, 89, 1),
    F(ElDim, pen, 90, 2), F(ElDim, rsv92, 92, 4), F(ElDim, pt, 96, 16),
    F(ElDim, markerSize, 112, 8), F(ElDim, extLeft, 120, 8), F(ElDim, extRight, 128, 8), F(ElDim, rsv136, 136, 8),

    HEAD(Dim), F(Dim, box, 48, 32), F(Dim, dir, 80, 16), F(Dim, markerSize, 96, 8),
    F(Dim, firstDimElem, 104, 4), F(Dim, chainMode, 108, 1), F(Dim, firstMarkerKind, 109, 1), F(Dim, markerByte, 110, 1), F(Dim, dimKind, 111, 1), F(Dim, openingHeightSrc, 112, 1), F(Dim, byte113, 113, 1), F(Dim, pen, 114, 2),
    F(Dim, rsv116, 116, 12),

    HEAD(DimElem), F(DimElem, box, 48, 32), F(DimElem, dim, 80, 4), F(DimElem, note1, 84, 4),
    F(DimElem, note2, 88, 4), F(DimElem, prevLink, 92, 4), F(DimElem, nextLink, 96, 4),
    F(DimElem, prevLink2, 100, 4), F(DimElem, ref, 104, 8), F(DimElem, measuredPt, 112, 16), F(DimElem, witnessStart, 128, 16),
    F(DimElem, pt, 144, 16), F(DimElem, lastValue, 160, 8), F(DimElem, witnessLen, 168, 8), F(DimElem, textOffset, 176, 16), F(DimElem, witnessStyle, 192, 1),
    F(DimElem, flag193, 193, 1), F(DimElem, rsv194, 194, 2), F(DimElem, refValid, 196, 4),
    F(DimElem, linkChanged, 200, 1), F(DimElem, byte201, 201, 1), F(DimElem, rsv202, 202, 2),
    F(DimElem, rsv204, 204, 4),

    HEAD(WinDim), F(WinDim, box, 48, 32), F(WinDim, opening, 80, 4), F(WinDim, note1, 84, 4),
    F(WinDim, note2, 88, 4), F(WinDim, note3, 92, 4), F(WinDim, note4, 96, 4),
    F(WinDim, display, 100, 3), F(WinDim, byte103, 103, 1), F(WinDim, widthVal, 104, 8), F(WinDim, heightVal, 112, 8), F(WinDim, sillVal, 120, 8), F(WinDim, circleSize, 128, 8), F(WinDim, rsv136, 136, 8),
    F(WinDim, value214, 144, 8), F(WinDim, value213, 152, 8), F(WinDim, rsv160, 160, 16),
    F(WinDim, openingKind, 176, 1), F(WinDim, byte177, 177, 1), F(WinDim, rsv178, 178, 2),
    F(WinDim, rsv180, 180, 4),

    HEAD(Line), F(Line, text, 48, 16), F(Line, beg, 64, 16), F(Line, end, 80, 16),
    F(Line, arrow, 96, 4), F(Line, lineType, 100, 2), F(Line, rsv102, 102, 2),
    F(Line, word104, 104, 4), F(Line, rsv108, 108, 12),

    HEAD(Arc), F(Arc, text, 48, 16), F(Arc, box, 64, 32), F(Arc, centre, 96, 16),
    F(Arc, radius, 112, 8), F(Arc, axisAngle, 120, 8), F(Arc, axisRatio, 128, 8), F(Arc, begAng, 136, 8),
    F(Arc, endAng, 144, 8), F(Arc, beg, 152, 16), F(Arc, end, 168, 16), F(Arc, arrow, 184, 4),
    F(Arc, elliptic, 188, 1), F(Arc, clockwise, 189, 1), F(Arc, wholeFigure, 190, 1), F(Arc, pad191, 191, 1), F(Arc, lineType, 192, 2), F(Arc, rsv194, 194, 2),
    F(Arc, rsv196, 196, 12),

    HEAD(Spline), F(Spline, text, 48, 16), F(Spline, box, 64, 32), F(Spline, bezier, 96, 4),
    F(Spline, arrow, 100, 4), F(Spline, bytes104, 104, 2), F(Spline, lineType, 106, 2),
    F(Spline, rsv108, 108, 12),

    HEAD(Arrow), F(Arrow, end1, 48, 32), F(Arrow, end2, 80, 32), F(Arrow, bytes112, 112, 2),
    F(Arrow, rsv114, 114, 2), F(Arrow, rsv116, 116, 4),

    HEAD(Hot), F(Hot, pt, 48, 16), F(Hot, rsv64, 64, 8), F(Hot, rsv72, 72, 8),

    HEAD(PictObj), F(PictObj, angle, 48, 8), F(PictObj, rsv56, 56, 8), F(PictObj, anchor, 64, 16),
    F(PictObj, corner, 80, 16), F(PictObj, pict, 96, 4), F(PictObj, mirror, 100, 1),
    F(PictObj, byte101, 101, 1), F(PictObj, rsv102, 102, 2), F(PictObj, rsv104, 104, 8),

    HEAD(CutPlane), F(CutPlane, pen, 48, 2), F(CutPlane, SectFlags, 50, 2),
    F(CutPlane, lineType, 52, 2), F(CutPlane, winId, 54, 2), F(CutPlane, font, 56, 2),
    F(CutPlane, pointCount, 58, 2), F(CutPlane, bytes60, 60, 8), F(CutPlane, rsv68, 68, 4),
    F(CutPlane, markerSize, 72, 8), F(CutPlane, pts, 80, 160), F(CutPlane, depth, 240, 8),
    F(CutPlane, text, 248, 32), F(CutPlane, rsv280, 280, 8), F(CutPlane, text2, 288, 8),
    F(CutPlane, elev, 296, 8), F(CutPlane, rsv304, 304, 8), F(CutPlane, rsv312, 312, 8),

    HEAD(Camera), F(Camera, name, 48, 32), F(Camera, prevCam, 80, 4), F(Camera, nextCam, 84, 4),
    F(Camera, pos, 88, 24), F(Camera, target, 112, 24), F(Camera, rsv136, 136, 56),
    F(Camera, rsv192, 192, 2), F(Camera, kind, 194, 2), F(Camera, camSet, 196, 2),
    F(Camera, vrFlags, 198, 2), F(Camera, vrRowsPer180, 200, 2), F(Camera, vrColumns, 202, 2),
    F(Camera, rsv204, 204, 4), F(Camera, vrLowAngle, 208, 8), F(Camera, vrHighAngle, 216, 8),
    F(Camera, vrRadius, 224, 8),
    F(Camera, rsv232, 232, 8),

    HEAD(CamSet), F(CamSet, name, 48, 32), F(CamSet, rsv80, 80, 2), F(CamSet, kind, 82, 2),
    F(CamSet, link, 84, 4), F(CamSet, firstCam, 88, 4), F(CamSet, lastCam, 92, 4),
    F(CamSet, bytes96, 96, 2), F(CamSet, rsv98, 98, 2), F(CamSet, firstLimit, 100, 4),
    F(CamSet, lastLimit, 104, 4), F(CamSet, rsv108, 108, 12),

    HEAD(Group), F(Group, name, 48, 32), F(Group, box, 80, 32), F(Group, parent, 112, 4),
    F(Group, rsv116, 116, 4), F(Group, grInfo, 120, 4), F(Group, rsv124, 124, 28),

    F(PolySubRec, poly, 0, 4), F(PolySubRec, pen, 4, 1), F(PolySubRec, pen2, 5, 1),
    F(PolySubRec, contourLineType, 6, 2), F(PolySubRec, fill, 8, 2), F(PolySubRec, fillOrComp, 10, 2),
    F(PolySubRec, pointCount, 12, 4), F(PolySubRec, contourCount, 16, 4),
    F(PolySubRec, arcCount, 20, 4), F(PolySubRec, area, 24, 8), F(PolySubRec, rsv32, 32, 8),

    F(StoredElemRef, kind, 0, 1), F(StoredElemRef, flag, 1, 1), F(StoredElemRef, part, 2, 2),
    F(StoredElemRef, index, 4, 4),

    F(ArrowEnd, kind, 0, 1), F(ArrowEnd, bytes1, 1, 3), F(ArrowEnd, value, 4, 4),
    F(ArrowEnd, vals, 8, 24),

    F(MemoHeapHead, totalSize, 0, 4), F(MemoHeapHead, format, 4, 1),
    F(MemoHeapHead, compacted, 5, 1), F(MemoHeapHead, rsv6, 6, 2),

    F(MemoBlockHead, owner, 0, 4), F(MemoBlockHead, blockSize, 4, 4), F(MemoBlockHead, kind, 8, 1),
    F(MemoBlockHead, rsv9, 9, 1), F(MemoBlockHead, check, 10, 2), F(MemoBlockHead, tag, 12, 4),

    F(PolyMemoHead, nPoints, 0, 4), F(PolyMemoHead, coordOffs, 4, 4),
    F(PolyMemoHead, nContours, 8, 4), F(PolyMemoHead, endOffs, 12, 4),
    F(PolyMemoHead, nArcs, 16, 4), F(PolyMemoHead, arcOffs, 20, 4),
    F(TextMemoHead, nLines, 0, 4), F(TextMemoHead, startOffs, 4, 4),
    F(TextMemoHead, textLen, 8, 4), F(TextMemoHead, textOffs, 12, 4),
    F(AddParMemoHead, nPars, 0, 4), F(AddParMemoHead, dataOffs, 4, 4),
    F(AddParMemoHead, dataSize, 8, 4), F(AddParMemoHead, zero, 12, 4),
    F(NetMemoHead, count1, 0, 4), F(NetMemoHead, offs1, 4, 4), F(NetMemoHead, count2, 8, 4),
    F(NetMemoHead, offs2, 12, 4), F(NetMemoHead, count3, 16, 4), F(NetMemoHead, offs3, 20, 4),
    F(NetMemoHead, count4, 24, 4), F(NetMemoHead, offs4, 28, 4),
    F(SizedMemoHead, size, 0, 4), F(SizedMemoHead, offs, 4, 4),
    F(BezierMemoHead, nPoints, 0, 4), F(BezierMemoHead, pointOffs, 4, 4),
    F(BezierMemoHead, nItems, 8, 4), F(BezierMemoHead, itemOffs, 12, 4),
    F(RoomDataMemoHead, n, 0, 4), F(RoomDataMemoHead, offs, 4, 4),
    F(RoomDataMemoHead, zero8, 8, 4), F(RoomDataMemoHead, zero12, 12, 4),
    F(CountedMemoHead, n, 0, 4), F(CountedMemoHead, offs, 4, 4),
    F(LinkMemoHead, n, 0, 4), F(LinkMemoHead, offs, 4, 4), F(LinkMemoHead, value, 8, 4),
    F(LinkMemoHead, zero, 12, 4),
};

#undef HEAD
#undef F

// EXPECT lets the loop go on after a mismatch. One widened field usually pushes the later ones
// along too, so the lowest offset reported for a type is the place to look first.
TEST(RecordLayouts, EveryFieldAtItsStoredOffsetAndWidth) {
  for (const FieldRow& r : kFields) {
    EXPECT_EQ(r.offset, r.wantOffset) << r.type << "." << r.field;
    // The width is checked apart from the offset because alignment can hide a change: a field cut
    // from four bytes to two may leave its neighbour where it was, and then only the width
    // differs.
    EXPECT_EQ(r.width, r.wantWidth) << r.type << "." << r.field;
  }
}

// Walks each record from 0 and asks each field to start exactly where the previous one ended. For
// Hot the ends are 40, 44, 48, 64, 72 and 80, and 80 is the record's size. Without the row for
// rsv64 the walk would stand at 64 while the next field starts at 72, and the test would name
// rsv72.
TEST(RecordLayouts, FieldsTileEachRecordWithoutGaps) {
  std::map<std::string, std::vector<const FieldRow*>> byType;
  // The map keeps pointers into kFields, which stays in place for the whole run, so sorting moves
  // pointers and leaves the table alone.
  for (const FieldRow& r : kFields) byType[r.type].push_back(&r);
  for (auto& [type, rows] : byType) {
    // The order is that of the real offsets, not the wanted ones, so this test judges the struct
    // as it is laid out, even when the wanted numbers are mistyped.
    std::sort(rows.begin(), rows.end(),
              [](const FieldRow* a, const FieldRow* b) { return a->offset < b->offset; });
    size_t end = 0;
    for (const FieldRow* r : rows) {
      // A start beyond end is a gap, such as padding or a field without a row. A start before end
      // is an overlap, which a row entered twice also causes.
      EXPECT_EQ(r->offset, end) << type << ": gap or overlap before " << r->field;
      // The walk resumes from this field's own end instead of adding widths up, so a single gap is
      // reported once and does not spoil the checks after it.
      end = r->offset + r->width;
    }
    // Padding after the last field has no following row to expose it, so the last end is compared
    // with the record's size.
    EXPECT_EQ(end, rows.front()->recSize) << type << ": fields do not reach the record's end";
  }
}

// The marker kind is the low half of the AngDim marker byte and the text position its high half.
TEST(RecordLayouts, AngDimMarkerByteHalves) {
  // Finding the shared byte cannot tell its halves apart, since both were filled with the same
  // bits. Different values can: 3 in the low half and 1 in the high half give 1 * 16 + 3, or 0x13.
  // The language leaves the order of bit-fields to the implementation, so it has to be pinned
  // here.
  AngDim d{};
  d.markerKind = 3;
  d.textPos = 1;
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&d)[92], 0x13);
  // The other direction, from a stored byte to the fields: 0x2C splits into C, which is 12, and 2.
  // Getting 12 back also requires an unsigned field, because four signed bits would give -4.
  reinterpret_cast<unsigned char*>(&d)[92] = 0x2C;
  EXPECT_EQ(d.markerKind, 12);
  EXPECT_EQ(d.textPos, 2);
}

// The record sizes of the 36 tables, in table order.
TEST(RecordLayouts, RecordSizesOfTheTables) {
  // The position in this list is the table slot, and want below runs in step with it, so a new or
  // moved table changes both lists at the same index. Door, Light, Circ and VirtSy have no rows in
  // kFields and are held here by their size alone.
  const size_t sizes[36] = {sizeof(Node),   sizeof(Wall),     sizeof(Wall2),   sizeof(Colu),
                            sizeof(Gable),  sizeof(Wind),     sizeof(Door),    sizeof(Symb),
                            sizeof(Light),  sizeof(Ceil),     sizeof(OldRoof), sizeof(Room),
                            sizeof(NewRoof), sizeof(Label),   sizeof(Dim),     sizeof(DimElem),
                            sizeof(LevDim), sizeof(RadDim),   sizeof(AngDim),  sizeof(ElDim),
                            sizeof(WinDim), sizeof(Note),     sizeof(Word),    sizeof(Hatch),
                            sizeof(Line),   sizeof(Arc),      sizeof(Circ),    sizeof(Spline),
                            sizeof(Arrow),  sizeof(Hot),      sizeof(PictObj), sizeof(CutPlane),
                            sizeof(Camera), sizeof(CamSet),   sizeof(VirtSy),  sizeof(Group)};
  // For types with rows in kFields these sizes agree with the end of the last row: Wall's last
  // field starts at 280 and takes 16 bytes, giving 296. Each size is a multiple of 8, so records
  // laid end to end keep their 8-byte fields aligned if the first one is.
  const size_t want[36] = {72,  296, 400, 240, 96,  192, 192, 216, 216, 192, 208, 344,
                           240, 280, 128, 208, 168, 224, 352, 144, 184, 168, 136, 192,
                           120, 208, 208, 120, 120, 80,  112, 320, 240, 120, 216, 152};
  for (int i = 0; i < 36; ++i) EXPECT_EQ(sizes[i], want[i]) << "table slot " << i;
}

// A Room's first 216 bytes read as a Symb record, a Label's first 168 bytes as a Note record.
TEST(RecordLayouts, ExtendedLayoutsReadAsTheirBase) {
  // The fields set here lie between 113 and 200, so the copy is probed near the end of the shared
  // part as well as inside it. Each has a different value, so a field read from a neighbour's
  // place would show. Room's own fields start with poly at 216, right where Symb stops.
  Room room{};
  room.kind = 3;
  room.pos = {1.5, -2.5};
  room.angle = 0.75;
  room.addPar = 17;
  room.binSlot = 99;
  Symb symb;
  // The bytes are copied rather than the Room being read through a Symb pointer, which the
  // language does not allow for unrelated types. The copy fills the whole Symb, so it needs no
  // initial value.
  std::memcpy(&symb, &room, sizeof(Symb));
  EXPECT_EQ(symb.kind, 3);
  EXPECT_EQ(symb.pos.x, 1.5);
  EXPECT_EQ(symb.pos.y, -2.5);
  EXPECT_EQ(symb.angle, 0.75);
  EXPECT_EQ(symb.addPar, 17);
  EXPECT_EQ(symb.binSlot, 99);

  Label label{};
  // Six bytes are the five letters and the closing zero, well inside the 26 bytes of text. The
  // comparison below relies on that zero to stop.
  std::memcpy(label.text, "north", 6);
  label.ownerKind = 10;
  label.font = 7;
  // 2.5 is exact in a 4-byte float, so plain equality is enough after the copy.
  label.size = 2.5f;
  Note note;
  // Only the first 168 bytes are taken. Label's own fields, from angMode at 168 on, stay behind.
  std::memcpy(&note, &label, sizeof(Note));
  EXPECT_STREQ(note.text, "north");
  EXPECT_EQ(note.ownerKind, 10);
  EXPECT_EQ(note.font, 7);
  EXPECT_EQ(note.size, 2.5f);
}

// A tag is four letters packed into one number with the first letter in the highest byte: F is
// 0x46, R is 0x52 and E is 0x45, giving 0x46524545. The number is compared, not its bytes in
// memory, which a little-endian machine keeps in the opposite order.
TEST(RecordLayouts, BlockTagsInReadingOrder) {
  EXPECT_EQ(MemoKindTag(kMemoFree), 0x46524545u);  // FREE
  EXPECT_EQ(MemoKindTag(kMemoPoly), 0x504F4C59u);  // POLY
  // A name of three letters is filled up to four with an underscore, 0x5F.
  EXPECT_EQ(MemoKindTag(kMemoNet), 0x4E45545Fu);   // NET_
  EXPECT_EQ(MemoKindTag(kMemoGrIn), 0x4752494Eu);  // GRIN
  // Kinds without a tag, here one above and one below the known range, give 0. No tag made of
  // letters can equal 0, so a caller can tell the two apart.
  EXPECT_EQ(MemoKindTag(13), 0u);
  EXPECT_EQ(MemoKindTag(-1), 0u);
}

}  // namespace

}  // namespace record_layouts_test
