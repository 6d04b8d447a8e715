// Bent prisms: the contour of a CPRISM_ (loops, point statuses) bent around a cylinder whose axis is
// the line x = 0, z = -R. The faces at z = z0 and z = z1 lie on cylinders of radius R + z and are
// replaced by planar strips tangent to them (segments strips per full turn); every contour edge is
// cut where it crosses a strip border, the pieces get side faces and each strip gets one polygon per
// face (its loops as contours). It fills the MakeBPrism slot (kind 5418) and serves curved element
// bodies (kind 5414).
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

constexpr int16_t kBentPrism = 5418;
constexpr int16_t kBentElementBody = 5414;

// A positive h lies away from the axis (faces at 0 and h), a negative one towards it (faces at h
// and 0); R - |h| for a negative h, R for a positive one must be at least 0.00001. 0, or -1111 for a
// refused radius, bad arguments, more strips than the model can take, or a shortage (then status
// bit 0x8000).
int16_t MakeBPrism(int16_t kind, int16_t mode, int16_t pen, int16_t topMat, int16_t bottomMat, int16_t sideMat,
                   int32_t n, double* x, double* y, int16_t* status, double h, double radius, int16_t segments,
                   const Transf* tr, BodyBuildState* st);
