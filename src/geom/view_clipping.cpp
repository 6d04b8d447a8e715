#include "geom/view_clipping.h"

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
