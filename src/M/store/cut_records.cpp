#include "M/store/cut_records.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr double kMinSqLen = 0.00001;

}  // namespace

void SetPlaneRec(CutRec* rec, double a, double b, double c, double d) {
  std::memset(rec, 0, sizeof *rec);
  double q = a * a + b * b + c * c;
  if (q > kMinSqLen) {
    double k = 1.0 / std::sqrt(q);
    a *= k;
    b *= k;
    c *= k;
    d *= k;
  }
  rec->a = a;
  rec->b = b;
  rec->c = c;
  rec->d = d;
}

void SetCylinderRec(CutRec* rec, const double* axis, const double* point, const double* dir, double size) {
  Coord3D n{axis[0], axis[1], axis[2]};
  Coord3D n2{dir[0], dir[1], dir[2]};
  for (Coord3D* v : {&n, &n2}) {
    double q = v->x * v->x + v->y * v->y + v->z * v->z;
    if (q > kMinSqLen) {
      double k = 1.0 / std::sqrt(q);
      *v = Coord3D{v->x * k, v->y * k, v->z * k};
    }
  }
  std::memset(rec, 0, sizeof *rec);
  rec->kind = kCutBounded;
  rec->a = n.x;
  rec->b = n.y;
  rec->c = n.z;
  rec->point = Coord3D{point[0], point[1], point[2]};
  rec->normal2 = n2;
  rec->d = n.x * point[0] + n.y * point[1] + n.z * point[2];
  rec->d2 = n2.x * point[0] + n2.y * point[1] + n2.z * point[2];
  rec->depth = size;
  rec->edgeDir = Coord3D{n.y * n2.z - n.z * n2.y, n.z * n2.x - n.x * n2.z, n.x * n2.y - n.y * n2.x};
}

void SetPlaneRecFlags(CutRec* rec, bool all, int16_t a, int16_t b, int16_t c) {
  if (all) {
    rec->kind |= kCutBodyAttrs;
    rec->colour = 1;
    rec->material = 1;
    rec->effMaterial = c;
  } else {
    rec->colour = a;
    rec->material = b;
    rec->effMaterial = c;
  }
}
