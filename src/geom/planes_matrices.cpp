#include "geom/planes_matrices.h"

#include <cmath>

#include "geom/geom_tolerances.h"

static constexpr int32_t kMaxMatrixOrder = 6;

bool AreCoplanar4(Coord3D p1, Coord3D p2, Coord3D p3, Coord3D p4) {
  // Subtracting the last row from the others leaves the 3 x 3 determinant of the differences.
  double a[3] = {p1.x - p4.x, p1.y - p4.y, p1.z - p4.z};
  double b[3] = {p2.x - p4.x, p2.y - p4.y, p2.z - p4.z};
  double c[3] = {p3.x - p4.x, p3.y - p4.y, p3.z - p4.z};
  double det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0]);
  return std::fabs(det) < kAreaEps;
}

// Gauss-Jordan elimination with the pivot of each row taken in its largest column. The reduced
// matrix has a single 1 per row, at column pivot[i]; the same row operations are applied to the
// nc columns of rhs.
static bool Eliminate(int32_t n, double* m, double* rhs, int32_t nc, int32_t* pivot) {
  for (int32_t i = 0; i < n; i++) {
    double* row = m + i * n;
    int32_t p = -1;
    double best = 0.0;
    for (int32_t j = 0; j < n; j++) {
      if (std::fabs(row[j]) > best) {
        best = std::fabs(row[j]);
        p = j;
      }
    }
    if (p < 0) return false;
    pivot[i] = p;
    double div = row[p];
    for (int32_t j = 0; j < n; j++) row[j] /= div;
    for (int32_t k = 0; k < nc; k++) rhs[i * nc + k] /= div;
    row[p] = 1.0;
    for (int32_t r = 0; r < n; r++) {
      if (r == i) continue;
      double* other = m + r * n;
      double f = other[p];
      if (f == 0.0) continue;
      for (int32_t j = 0; j < n; j++) other[j] -= f * row[j];
      other[p] = 0.0;
      for (int32_t k = 0; k < nc; k++) rhs[r * nc + k] -= f * rhs[i * nc + k];
    }
  }
  return true;
}

int16_t SolveLinSys(int32_t n, double* m, double* rhs, double* x) {
  if (n < 1 || n > kMaxMatrixOrder) return kGeomNoMemErr;
  int32_t pivot[kMaxMatrixOrder];
  if (!Eliminate(n, m, rhs, 1, pivot)) return kGeomNoMemErr;
  for (int32_t i = n - 1; i >= 0; i--) x[pivot[i]] = rhs[i];
  return 0;
}

int16_t InvertMatrix(int32_t n, double* m, double* inv) {
  if (n < 1 || n > kMaxMatrixOrder) return kGeomNoMemErr;
  double work[kMaxMatrixOrder * kMaxMatrixOrder];
  for (int32_t i = 0; i < n; i++)
    for (int32_t j = 0; j < n; j++) work[i * n + j] = i == j ? 1.0 : 0.0;
  int32_t pivot[kMaxMatrixOrder];
  if (!Eliminate(n, m, work, n, pivot)) return kGeomNoMemErr;
  // Row i of the reduced identity is row pivot[i] of the inverse.
  for (int32_t i = 0; i < n; i++)
    for (int32_t j = 0; j < n; j++) inv[pivot[i] * n + j] = work[i * n + j];
  return 0;
}

static double Det3x3(const double* m) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

int16_t CalcPolyPlane(int32_t n, const double* xs, const double* ys, const double* zs, bool* planar,
                      bool* degenerate, double* a, double* b, double* c, double* d) {
  if (n < 3) {
    *planar = true;
    *degenerate = true;
    return 0;
  }
  *planar = false;
  *degenerate = false;
  double sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
  for (int32_t i = 0; i < n; i++) {
    double x = xs[i], y = ys[i], z = zs[i];
    sx += x;
    sy += y;
    sz += z;
    sxx += x * x;
    syy += y * y;
    szz += z * z;
    sxy += x * y;
    sxz += x * z;
    syz += y * z;
  }
  double cnt = n;
  // Normal equations of a*x + b*y + c*z + d = 0 with one coefficient fixed to 1, in the order
  // d = 1, a = 1, b = 1, c = 1; the unknowns are the other three in their natural order.
  double sys[4][9] = {
      {sxx, sxy, sxz, sxy, syy, syz, sxz, syz, szz},
      {syy, syz, sy, syz, szz, sz, sy, sz, cnt},
      {sxx, sxz, sx, sxz, szz, sz, sx, sz, cnt},
      {sxx, sxy, sx, sxy, syy, sy, sx, sy, cnt},
  };
  double rhs[4][3] = {
      {-sx, -sy, -sz},
      {-sxy, -sxz, -sx},
      {-sxy, -syz, -sy},
      {-sxz, -syz, -sz},
  };
  int best = 0;
  double bestDet = -1.0;
  for (int k = 0; k < 4; k++) {
    double det = std::fabs(Det3x3(sys[k]));
    if (det > bestDet) {
      bestDet = det;
      best = k;
    }
  }
  if (!(bestDet >= 1e-15)) {
    *planar = true;
    *degenerate = true;
    return 0;
  }
  double sol[3];
  if (SolveLinSys(3, sys[best], rhs[best], sol) != 0) return kGeomNoMemErr;
  double pa, pb, pc, pd;
  switch (best) {
    case 0: pa = sol[0]; pb = sol[1]; pc = sol[2]; pd = 1.0; break;
    case 1: pa = 1.0; pb = sol[0]; pc = sol[1]; pd = sol[2]; break;
    case 2: pa = sol[0]; pb = 1.0; pc = sol[1]; pd = sol[2]; break;
    default: pa = sol[0]; pb = sol[1]; pc = 1.0; pd = sol[2]; break;
  }
  double len = std::sqrt(pa * pa + pb * pb + pc * pc);
  pa /= len;
  pb /= len;
  pc /= len;
  pd = -pd / len;

  // Orient the normal by the winding of the points seen along the dominant axis.
  double dom = pa;
  int axis = 0;
  if (std::fabs(pb) > std::fabs(dom)) {
    dom = pb;
    axis = 1;
  }
  if (std::fabs(pc) > std::fabs(dom)) {
    dom = pc;
    axis = 2;
  }
  const double* u = axis == 0 ? ys : axis == 1 ? zs : xs;
  const double* v = axis == 0 ? zs : axis == 1 ? xs : ys;
  double area = 0.0;
  for (int32_t i = 0; i < n; i++) {
    int32_t prev = i == 0 ? n - 1 : i - 1;
    area += (u[i] - u[prev]) * (v[i] + v[prev]);
  }
  if ((!(area > 0.0) && dom < 0.0) || (area > 0.0 && dom > 0.0)) {
    pa = -pa;
    pb = -pb;
    pc = -pc;
    pd = -pd;
  }
  double maxDist = 0.0;
  for (int32_t i = 0; i < n; i++) {
    double dist = std::fabs(pa * xs[i] + pb * ys[i] + pc * zs[i] - pd);
    if (dist > maxDist) maxDist = dist;
  }
  *planar = n == 3 || maxDist < kFineEps;
  *a = pa;
  *b = pb;
  *c = pc;
  *d = pd;
  return 0;
}
