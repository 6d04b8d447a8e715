#include "edit/cut_refs.h"

#include "geom/points_boxes.h"

bool IsWithinSeg(Coord pt, LineSeg seg, bool inclusive) {
  Coord a, b;
  const double d = DotVect(SubVect(&a, pt, seg.beg), SubVect(&b, pt, seg.end));
  return inclusive ? d < 1e-8 : d < -1e-8;
}
