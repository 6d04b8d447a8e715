// The outline of a wall: its four corners after both ends were fitted to the walls that meet it, the
// points of the separator lines between the skins of a composite wall, and on request the columns
// that touch it. Depending on the draw target the wall is also drawn (every target but 2, compute
// only, and 3, model conversion); the corners are cached in the wall's record on every target.
//
// Corners (1-based, index 0 unused): 1 face A at the begin, 2 face A at the end, 3 face B at the end,
// 4 face B at the begin; then two points per skin separator (5 and 6 the first, 7 and 8 the
// second ...), written only as far as the caller's array reaches.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "walls/wall_geom_work.h"

// Start-up and quit: the work buffers of the outline.
void InitWallGeomWork();
void FreeWallGeomWork();

// cornerCount: entries of corners (at least 5). coluConnsOut and coluConnCountOut, when both are
// given, receive the handle of the ColuConn records (the caller disposes it) and their count; with
// only one given nothing is handed out. liveOnly refuses deleted walls.
void CalcWallPoly(int32_t wallInd, Coord* corners, tb::Handle* coluConnsOut, int32_t* coluConnCountOut,
                  uint8_t liveOnly, int32_t cornerCount = 5);

// Range repair of the begin (range -4..1, reset to 0) and of the end (range 0..5, reset to 1): pA and
// pB are tested; a parameter outside its range resets the matching output, one inside leaves it.
// With isOther and a partner meeting roughly at right angles (45..135 or 225..315 degrees between
// the two walls' directions from the node) nothing is reset.
void CheckBegParams(Coord nodePt, Coord otherPt, const JunctionEntry* partner, double pA, double pB, double* outA,
                    double* outB, bool isOther);
void CheckEndParams(Coord nodePt, Coord otherPt, const JunctionEntry* partner, double pA, double pB, double* outA,
                    double* outB, bool isOther);

// After ResolveWallEnds: the range repairs of both ends' face parameters (with their partners), then
// corners[1..4] of the loaded wall at its face parameters (corners[0] set to (0, 0)).
void FitLoadedWallCorners(Coord* corners);

// A point on a face of the loaded curved wall: radial clear turns facePt about the arc centre by
// t x arc angle; radial set moves it towards the centre by arcSign x t.
void ArcFacePoint(const Coord* facePt, bool radial, Coord* out, double t);
void LerpCoord(const Coord* a, const Coord* b, double t, Coord* out);
// The point at parameter t on face A (faceB false) or face B of the loaded wall.
Coord FacePoint(bool faceB, double t);

void CalcSkinSepPoints(int32_t wallInd, Coord* corners, int32_t cornerCount);
void RegWallCornerSnaps(int32_t wallInd, Coord begPt, Coord endPt, const Coord* corners);
