// Transf: the 3D affine transformation of library part placement, script transformations, model
// merging, primitive output and the add-on interface, with a status word that caches its kind.
//
// x' = m11*x + m12*y + m13*z + tx, and likewise for y' and z'. Bit 1 of the status marks the
// identity, which the application calls skip at no cost; the other bits are computed on demand by
// CalcTransfStatus3D (or CalcTransfStatus for the plan part). Plain 3 x 3 matrices are nine doubles
// by rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geom/geom_types.h"

enum : int16_t {
  kTransfIdentity = 1,      // unit 3x3 part and no translation
  kTransfDetOne = 2,        // determinant exactly 1
  kTransfSingular = 4,      // |determinant| below 1e-10
  kTransfUnitMatrix = 8,    // the 3x3 part is exactly the unit matrix
  kTransfScaledOnly = 16,   // scaled, not rotated, no translation
  kTransfRotatedOnly = 32,  // rotated, not scaled, no translation
  kTransfMirror = 64,       // negative determinant
  kTransfTranslated = 128,  // some translation component is not zero
  kTransfScaled = 256,      // some column length differs from 1
  kTransfRotated = 512,     // the column-normalised 3x3 part is not the unit matrix
};

struct Transf {
  int16_t status;
  int16_t reserved[3];
  double m11, m12, m13, tx;
  double m21, m22, m23, ty;
  double m31, m32, m33, tz;
};

static_assert(sizeof(Transf) == 104);
static_assert(offsetof(Transf, m11) == 8);
static_assert(offsetof(Transf, tx) == 32);
static_assert(offsetof(Transf, m21) == 40);
static_assert(offsetof(Transf, ty) == 64);
static_assert(offsetof(Transf, m31) == 72);
static_assert(offsetof(Transf, tz) == 96);

// Builders.
void InitTransf(Transf* tr);
void MakeTranslTransf(Transf* tr, double dx, double dy, double dz);
void MakeRotXTransf(Transf* tr, double angle);
void MakeRotYTransf(Transf* tr, double angle);
void MakeRotZTransf(Transf* tr, double angle);
void MakeTransfFromAxes(Transf* tr, const Coord3D* vx, const Coord3D* vy, const Coord3D* vz);
void MakeDirTransf(int16_t kind, Transf* tr, double tx, double ty, double tz, double dx, double dy,
                   double dz);
void MakeTransfFromDir(Transf* tr, Coord3D* frameX, double angle, double scale, double tx,
                       double ty, double tz, Coord3D* frameDir, double dx, double dy, double dz);
void MulTransf(Transf* out, const Transf* a, const Transf* b);  // b applied first, then a
void SetTransfScale2D(Transf* tr, double sx, double sy, double cx, double cy);
// A placed symbol's transform: scale by (sx, sy), then rotate by angle, then move to pos (none: no
// move); the status word is recomputed. Returns 0.
int16_t BuildSymbolTransf(const Coord* pos, Transf* transfOut, double angle, double sx, double sy);

// Status.
void CalcTransfStatus3D(Transf* tr);
void CalcTransfStatus(Transf* tr);

// Application: nil and identity transformations leave the values alone.
void TransfCoord3D(const Transf* tr, double* x, double* y, double* z);
void TransfCoord2D(const Transf* tr, double* x, double* y);
void InvLinTransfCoord3D(const Transf* tr, double* x, double* y, double* z);
void TransfVect3D(const Transf* tr, double* x, double* y, double* z);
void InvTransfNormal3D(const Transf* tr, double* x, double* y, double* z);
void TransfDir3D(const Transf* tr, double* x, double* y, double* z);
int16_t TransfPlaneInv(const Transf* tr, double* a, double* b, double* c, double* d);
void TransfPlaneT(const Transf* tr, double* a, double* b, double* c, double* d);

// Plain 3 x 3 matrices.
void MakeMatrixCols(double* out, const Coord3D* first, const Coord3D* second, const Coord3D* third);
void MulMatrixVect(const double* m, const Coord3D* v, Coord3D* out);
void MulMatrixCoord3D(const double* m, double* x, double* y, double* z);
void MatrixNormal3D(const double* m, double* x, double* y, double* z);
void AxisRotMatrix(const Coord3D* axis, double* out, double angle);
void RotateMatrixAxis(double* m, const Coord3D* axis, double angle);
void RotCoordAxis(double* x, double* y, double* z, double ax, double ay, double az, double angle);

// Decomposition and directions.
void DecompTransf2D(const Transf* tr, double* angle, double* sx, double* sy, double* tx,
                    double* ty);
int16_t DecompTransf3D(const Transf* tr, double* sx, double* sy, double* angle1, double* angle2);
void DirSinCos(double* cosAz, double* sinAz, double dx, double dy, double dz, double* sinEl,
               double* cosEl);
void DirAngles(double* angle1, double* angle2, double x, double y, double z);

// The one global transformation slot.
void SetGlobTransf(const Transf* tr);
void GetGlobTransf(Transf* tr);
// Keeps a copy of tr as the saved transformation (the global slot above).
void SaveTransf(const Transf* tr);
