/*
 * Clips segments to a box and widens a box to a given aspect ratio. Both ClipSegToBox overloads
 * classify the ends by side codes and move outside ends along the segment to the boundary, but
 * their results are opposite: the one taking doubles returns true when nothing is left, the one
 * taking Coord pointers returns true when something is.
 */
#include "geom/view_clipping.h"

#include <cmath>

// One bit per side, so ANDing the codes of two ends finds a side both lie beyond. Points exactly
// on the boundary get code 0.
enum : int { kLeft = 1, kRight = 2, kBelow = 4, kAbove = 8 };

static int XCode(const Box* box, double x) {
  if (x < box->xMin) return kLeft;
  if (x > box->xMax) return kRight;
  return 0;
}

static int YCode(const Box* box, double y) {
  if (y < box->yMin) return kBelow;
  if (y > box->yMax) return kAbove;
  return 0;
}

bool ClipSegToBox(const Box* box, double* x1, double* y1, double* x2, double* y2) {
  int c1 = XCode(box, *x1) | YCode(box, *y1);
  int c2 = XCode(box, *x2) | YCode(box, *y2);
  if (c1 & c2) return true;
  if ((c1 | c2) == 0) return false;

  if ((c1 | c2) & (kLeft | kRight)) {
    // The ends lie on different sides in x (a common side was rejected), so x2 != x1.
    double s = (*y2 - *y1) / (*x2 - *x1);
    // Only one end can be left, but the other may be right, hence two separate tests. In a box of
    // 0..10 by 0..10, (-5,0)-(15,20) becomes (0,5)-(10,15) here, and the y step then ends it at
    // (5,10).
    if (c1 & kLeft) {
      *y1 += s * (box->xMin - *x1);
      *x1 = box->xMin;
    } else if (c2 & kLeft) {
      *y2 += s * (box->xMin - *x2);
      *x2 = box->xMin;
    }
    if (c1 & kRight) {
      *y1 += s * (box->xMax - *x1);
      *x1 = box->xMax;
    } else if (c2 & kRight) {
      *y2 += s * (box->xMax - *x2);
      *x2 = box->xMax;
    }
  }

  // The x step moved the y values, so the codes are taken afresh. A rejection here leaves the
  // caller's ends already changed.
  c1 = YCode(box, *y1);
  c2 = YCode(box, *y2);
  if (c1 & c2) return true;
  if ((c1 | c2) == 0) return false;
  double s = (*x2 - *x1) / (*y2 - *y1);
  if (c1 & kBelow) {
    *x1 += s * (box->yMin - *y1);
    *y1 = box->yMin;
  } else if (c2 & kBelow) {
    *x2 += s * (box->yMin - *y2);
    *y2 = box->yMin;
  }
  if (c1 & kAbove) {
    *x1 += s * (box->yMax - *y1);
    *y1 = box->yMax;
  } else if (c2 & kAbove) {
    *x2 += s * (box->yMax - *y2);
    *y2 = box->yMax;
  }
  return false;
}

void FitBoxToAspect(double* xMin, double* yMin, double* xMax, double* yMax, int16_t w, int16_t h) {
  if (w <= 0) return;
  double c = static_cast<double>(h) / w;
  double width = *xMax - *xMin;
  double height = *yMax - *yMin;
  // Only the side that is too short grows, equally both ways, so the centre stays. For w = 200, h
  // = 100 and a 10 by 10 box, c = 0.5 and the width becomes 20.
  if (c * width >= height) {
    double grow = (c * width - height) / 2.0;
    *yMin -= grow;
    *yMax += grow;
  } else {
    double grow = (height / c - width) / 2.0;
    *xMin -= grow;
    *xMax += grow;
  }
}

bool ClipSegToBox(Coord* a, Coord* b, const Box* box, bool shrink, bool writeBack) {
  if (a == nullptr || b == nullptr || box == nullptr) return false;
  Box bx = *box;
  if (shrink) {
    const double sw = (bx.xMax - bx.xMin) * 0.002, sh = (bx.yMax - bx.yMin) * 0.002;
    bx.xMin += sw;
    bx.xMax -= sw;
    bx.yMin += sh;
    bx.yMax -= sh;
  }
  // Work is done on copies, so the caller's ends change only on success with writeBack set.
  Coord p = *a, q = *b;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return false;
  int cp = XCode(&bx, p.x) | YCode(&bx, p.y), cq = XCode(&bx, q.x) | YCode(&bx, q.y);
  // Each pass puts one end on one boundary; a segment needs at most four, rounding aside.
  for (int pass = 0; pass < 8 && (cp | cq) != 0; ++pass) {
    if ((cp & cq) != 0) return false;
    const bool first = cp != 0;
    Coord& pt = first ? p : q;
    const int code = first ? cp : cq;
    const Coord o = first ? q : p;
    // The other end is not beyond the same side, so the divisor cannot be zero. The crossing
    // coordinate is computed first because it needs the old position of pt.
    if (code & kLeft) {
      pt.y = pt.y + (o.y - pt.y) * (bx.xMin - pt.x) / (o.x - pt.x);
      pt.x = bx.xMin;
    } else if (code & kRight) {
      pt.y = pt.y + (o.y - pt.y) * (bx.xMax - pt.x) / (o.x - pt.x);
      pt.x = bx.xMax;
    } else if (code & kBelow) {
      pt.x = pt.x + (o.x - pt.x) * (bx.yMin - pt.y) / (o.y - pt.y);
      pt.y = bx.yMin;
    } else {
      pt.x = pt.x + (o.x - pt.x) * (bx.yMax - pt.y) / (o.y - pt.y);
      pt.y = bx.yMax;
    }
    if (first) {
      cp = XCode(&bx, p.x) | YCode(&bx, p.y);
    } else {
      cq = XCode(&bx, q.x) | YCode(&bx, q.y);
    }
  }
  if ((cp | cq) != 0) return false;  // no progress (rounding): nothing is drawn
  if (writeBack) {
    *a = p;
    *b = q;
  }
  return true;
}
