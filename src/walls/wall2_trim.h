// Trimming a Wall2's outline at its connections (walls/wall2_links.h) so that joined Wall2s read as
// one body: faces that meet at an end-to-end joint are mitred, an end that lies on another Wall2's
// body is cut or lengthened to that body's near face, and the lines that would run across a joint
// are hidden.
//
// The result has two forms: the work outline (Wall2::workOutline), whose end corners are moved, and
// the edge spans (walls/wall2_spans.h), the visible parameter intervals of each outline edge, which
// the drawing uses to leave gaps. Faces and parameters are always taken from the untrimmed base
// outlines, so that the spans of an edge whose both ends move stay in one parameterisation.
//
// Faces: at each end of a Wall2 the two outline edges that meet that end, each taken as a face
// directed towards the end: a far point, a near point (the corner at the end), and for an arc edge
// its centre and signed sweep from far to near. A point's face parameter is its distance from the
// far point over the face length (negative behind the far point); on an arc the swept angle from the
// far point over the face's sweep. 1 is the present corner, above 1 lengthens the face.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "walls/wall2_outline.h"

struct Wall2Face {
  Coord far;
  Coord near;
  bool curved = false;
  Coord centre{};
  double sweep = 0.0;  // signed, from far to near
};

// The end faces of a Wall2 (a record and its base outline) at its begin (atEnd false) or end: vA
// starts the first face's edge (the corner of the first face), vB is the corner of the second face,
// and the edge from vB is the end cap. partner names the Wall2 at that end; for an outline made
// from a fill it decides which edges are the end's faces. False when the outline has no such end.
bool GetWall2EndFaces(const Wall2& rec, const Wall2Poly& base, bool atEnd, int32_t partner, int32_t* vA,
                      int32_t* vB, Wall2Face* first, Wall2Face* second);

double FaceParam(const Wall2Face& face, Coord p);
Coord FacePoint(const Wall2Face& face, double t);
// The crossing of two faces: false (both parameters 1) when they do not meet (straight faces within
// one degree of parallel, circles apart); of two crossings the one nearer both faces' corners.
bool IntersectFaces(const Wall2Face& f1, const Wall2Face& f2, double* t1, double* t2);
// Per face: no crossing or a parameter below 0 gives -1, above 5 gives +1; either way the parameter
// becomes 1 (the corner stays). 0 for a usable parameter.
int16_t CheckFaceParam(bool found, double* t);

// Copies the base outline into the work outline (in place while the point and arc counts agree,
// else into a new block stored in the record) and gives every edge the span [0, 1]. False when the
// Wall2 or its base outline cannot be read.
bool MakeWall2WorkOutline(int32_t wall2Ind);
// Trims the work outline and the spans at the Wall2's connections: the begin end (ends on bodies,
// else end-to-end joints), the end end likewise, then gaps where other Wall2s arrive on its body.
void TrimWall2Outline(int32_t wall2Ind);
