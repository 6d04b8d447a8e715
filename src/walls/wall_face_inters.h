// Crossings of wall face lines, expressed as parameters along each face: 0 at the face's begin
// corner, 1 at its end corner, negative before the begin, above 1 beyond the end. A face runs from
// its begin corner to its end corner, straight, or along a circle (when a Circle is given) in its
// turning sense (cw set: clockwise).
//
// Straight faces within one degree of parallel do not meet; circles are cut with the tolerance 0.0001
// and concentric circles do not meet. pick chooses between two crossings of a curved face: 1 the one
// nearer face 1's begin corner, 2 nearer face 2's, 0 the one nearer either.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "walls/wall_geom_work.h"

// Face 1 runs p to q, face 2 r to s. 1 when they meet (t1Out on face 1, t2Out on face 2), else 0 with
// both outputs 0.
int16_t IntersectWallFaces(const Coord* p, const Coord* q, const Coord* r, const Coord* s, double* t1Out,
                           double* t2Out, const Circle* arc1, const Circle* arc2, bool cw1, bool cw2, int16_t pick);
// Parameter of a point on the line of seg; negative before its begin (anySide: whenever the point is
// farther from the end than the segment is long).
double SegParam(const LineSeg* seg, const Coord* pt, bool anySide);
// Angular parameter of a point about the arc's centre, from the begin corner towards the end corner
// in the turning sense; 0 for an arc shorter than 0.0001 radians.
double ArcParam(bool cw, const LineSeg* seg, const Circle* arc, const Coord* pt);
// Of two candidate crossings, the one that pick chooses; ties go to the one on the arcs.
Coord PickCircleInters(const LineSeg* seg1, const LineSeg* seg2, Coord* out, const Coord cand[2],
                       const Circle* arc1, const Circle* arc2, bool cw1, bool cw2, int16_t pick);
// A straight face against a curved one; pick 1 means the straight face's begin, 2 the curved face's.
bool IntersectLineArcFaces(bool cw, int16_t pick, const LineSeg* lineSeg, const Circle* arc, const LineSeg* arcSeg,
                           double* tLineOut, double* tArcOut);
// The circle of a face through facePt about centre when the wall is curved (circleOut then points at
// circleBuf), else circleOut null; cwOut: the arc angle is negative.
void FaceArc(const Coord* centre, const Coord* facePt, double arcAng, uint8_t* cwOut, Circle* circleBuf,
             const Circle** circleOut);
// The same for the wall of junction list entry entryInd.
void EntryFaceArc(int16_t entryInd, const std::vector<JunctionEntry>& list, const Coord* facePt, uint8_t* cwOut,
                  Circle* circleBuf, const Circle** circleOut);
// Whether a wall resting on the wall described by the first six arguments lies against its face A.
// The resting wall is given by one of its faces: nearPt at the end that rests on the wall, farPt at its
// far end, with its arc centre and arc angle.
bool TWallOnFaceA(Coord faceABeg, Coord faceAEnd, Coord faceBBeg, Coord faceBEnd, Coord centre, double arcAng,
                  Coord nearPt, Coord farPt, Coord tCentre, double tArcAng);
