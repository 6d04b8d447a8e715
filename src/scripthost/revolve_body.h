// Revolved bodies (REVOLVE): a profile polyline in the plane of the x axis and the distance r from it,
// turned about the x axis through a full turn or a given angle, with optional disks at the profile's
// ends and planar caps at the start and end angles. It fills the MakeRevolve slot.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/transformations.h"
#include "script/body_build_state.h"

constexpr int16_t kRevolveBodyTypeBase = 5100;  // plus the number of angular positions

// Status 0 plain, 1 smooth at the point, 2 a sharp corner inside a smooth profile. angle in radians
// (above 0; 2 pi or more is a full turn), segments the positions of a full turn. Mask bits: 0x01 disk
// at the last point, 0x02 disk at the first point, 0x04 start cap, 0x08 end cap, 0x10 and 0x20 the
// start and end boundary edges visible, 0x40 all edges sharp. 0, or -1111 for refused values (nothing
// added) or when the model refuses an item (status bit 0x8000).
int16_t MakeRevolve(int16_t mode, int16_t pen, int16_t material, int32_t n, double* x, double* r, int16_t* status,
                    double angle, int16_t mask, int16_t segments, const Transf* tr, BodyBuildState* st);

// Rewrites a profile so that each status-2 point becomes a plain point framed by a smooth point on each
// side, 0.0001 towards that neighbour in each coordinate that differs by more than that (none on a
// side where neither does; the ends have one side). The outputs are cleared first.
void SplitSharpProfilePoints(int32_t n, const double* x, const double* r, const int16_t* status,
                             std::vector<double>* outX, std::vector<double>* outR, std::vector<int16_t>* outStatus);

// A polygon from edge references with the zero ones left out; with status bit 0x10 the status becomes
// the rest combined with the shape's class. Its 0-based number within the body, or -1111 when fewer
// than three references remain or the model refuses it.
int32_t AddPgonSkipNull(int32_t n, const int32_t* refs, int16_t material, int32_t vect, uint16_t status,
                        BodyBuildState* st);
