// Plan geometry of walls, columns and openings from their stored records: the faces of straight and
// curved walls, the band outline of a wall whose offset and thickness differ at its ends, the corners
// of a column and its veneer, where a door or window sits in its wall (with its reveal notch), the
// points a window dimension measures, and the walk from an opening to the wall that holds it.
//
// Conventions: the left normal of a direction (ux, uy) is (-uy, ux), and a positive offset moves to
// the left of the travel from begin to end. A wall is curved when |arc angle| >= 0.0001; a positive
// arc angle runs counter-clockwise, so its centre lies on the left. Corner rings run: begin on the
// first face, end on the first face, end on the second face, begin on the second face. The first face
// lies at the offset from the reference line, the second at offset + thickness.
//
// These routines read records through the element accessors (they take indexes and records, so they
// sit on the database); only UpdWallDir and UpdRoomWallParams change anything. Every chain of owner
// links is walked at most as many steps as its table has records, so a damaged plan cannot hang it.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"

constexpr double kWallArcEps = 0.0001;  // |arc angle| from which a wall is curved

// Bands and wall faces.
void CalcBandCorners(const Coord* beg, const Coord* end, Coord* c1, Coord* c2, Coord* c3, Coord* c4,
                     double offset, double thickness, double arcAngle);
void CalcWallCorners(const Wall* wall, Coord corners[4], LineSeg* refLine);
// out[1..5] is the closed band ring (out[5] = out[1]); out[0] is set to (0, 0). side says which end
// of an arc longer than a half circle keeps its exact radii: 1 the begin, 0 the end.
void CalcBandPoly(const Coord* beg, const Coord* end, Coord out[6], double begOffset, double endOffset,
                  double begThickness, double endThickness, double arcAngle, uint8_t side);
// The sweep from begPt to endPt about centre: zero or negative clockwise, zero or positive otherwise.
double CalcArcSweep(const Coord* centre, const Coord* begPt, const Coord* endPt, bool clockwise);
void GetWallOffsetLine(const Wall* wall, Coord* beg, Coord* end);
// radial: pt moved amount towards centre; otherwise pt turned by amount radians about centre.
Coord OffsetArcPoint(const Coord* centre, const Coord* pt, Coord* out, double amount, bool radial);
// Stores the unit direction node1 -> node2 in the record (in memory only; the caller stores it).
void UpdWallDir(Wall* wall);
Coord GetWallFaceMid(int32_t wallInd, int16_t otherFace, Coord* out);
Coord GetWall2FaceMid(int32_t wall2Ind, int16_t otherFace, Coord* out);
void GetWallMidCoord(const Wall* wall, Coord* out);
void GetWall2MidCoord(const Wall2* wall2, Coord* out);
// A point near face otherFace (0 the first, 1 the second): along the reference line by along (at
// most its length), then tangential further along it, and outward away from the wall's body.
Coord CalcWallFacePoint(int32_t wallInd, int16_t otherFace, Coord* out, double along,
                        double tangential, double outward);

// Columns. core and veneer may each be null; the result is true when the veneer corners were
// computed as a real veneer (thickness from 0.0001).
bool CalcColuCorners(const Colu* colu, Coord core[4], Coord veneer[4]);
// which 1..4: corner of the veneer outline (the core when there is no veneer); else the centre.
Coord GetColuPoint(int32_t coluInd, int16_t which, Coord* out);

// Openings. kind 1 is a door (Door table), 2 a window (Wind table).
//
// For an opening in a curved wall: the fractions (0..1 along the wall from its begin) where the
// opening with its frames begins and ends, and the signed depth of the opening's plane. Each out may
// be null. Node points come from the floor plan's tables unless useCur is set and the floor plan is
// the current database.
void CalcOpeningPos(const Wind* opening, const Wall* wall, double* begParOut, double* endParOut,
                    double* depthOut, bool useCur);
// The four corners of the opening's piece of wall, and with count and reveal the outline to cut:
// the corners again (count 4) or, with the reveal byte, the 8-point notched outline.
void CalcOpeningCorners(int32_t openingInd, const Wall* wall, Coord corners[4], int16_t* countOut,
                        Coord reveal[8], int16_t kind);
int32_t GetDoorWall(int32_t doorInd);
int32_t GetWindWall(int32_t windInd);
int32_t GetOpeningWall(int32_t ind, int16_t kind);
// The same over the floor plan's tables while another window's database is current.
int32_t GetOpeningWallCtx(int32_t ind, int16_t kind);
// The floor plan's Wall record of GetOpeningWallCtx, or null.
const Wall* GetOpeningWallRec(int32_t ind, int16_t kind);
// For a Wind (type 11) or Door (type 12) of the floor plan by unique id: its index and its wall's;
// the wall record when both are live and the wall may be edited, else null.
const Wall* GetEditableOpeningWall(ElemTypeCode elemType, int32_t unId, int32_t* openingOut,
                                   int32_t* wallOut);
// The layer of the wall holding a window (type 11) or door (any other type); 1 without a wall.
int16_t GetOpeningWallLayer(ElemTypeCode elemType, int32_t openingInd);
// A point measured by a window dimension: which 0, 1 or 2; (0, 0) for any other. Its distances are
// paper millimetres, turned into model lengths by the database's drawing scale.
Coord CalcWinDimCoord(int32_t winDimInd, int16_t which, Coord* out);

// Writes the positions along their walls of the room polygon points whose room data entry refers to a
// wall; *changedOut becomes 1 when an entry was written. Entries naming a wall outside the table lose
// the reference (with a beep).
void UpdRoomWallParams(int32_t roomData, const PolySubRec* poly, uint8_t* changedOut);
