// Corners of the loaded wall's outline where its end meets other walls at a shared node.
//
// Two walls: each own face runs to the partner's opposite face (own face A against the partner's face
// B, own face B against its face A), which mitres an L corner. Three or more: the two dominant walls
// (thickest; ties by lower fill, then lower pen) join as if alone, and every other wall stops against
// their bodies. The walls are taken from the junction lists of walls/wall_geom_work.h, each described
// as leaving the node, so that at the end node the own wall is described backwards and its results
// are turned back with 1 - t.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "walls/wall_geom_work.h"

// One face of a junction entry, from the node outwards.
struct JunctionFace {
  Coord nearPt;
  Coord farPt;
  Coord centre;
  double arcAng;   // as seen from the node
  Circle circle;
  bool curved;
  uint8_t cw;
  const Circle* Arc() const { return curved ? &circle : nullptr; }
};
// Face A (faceB false) or face B of entry ind of the list, from the node.
JunctionFace EntryFace(const std::vector<JunctionEntry>& list, int16_t ind, Coord node, bool faceB);

void TwoWallJunctionBeg(int16_t own, int16_t partner, double* outA, double* outB);
void TwoWallJunctionEnd(int16_t own, int16_t partner, double* outA, double* outB);
// The part of the own end line (own face A near corner to own face B near corner) outside the
// partner's body, into the line-segment list; true when a line was added.
bool EndLineOutsidePartner(const JunctionFace& ownA, const JunctionFace& ownB, const JunctionFace& partA,
                           const JunctionFace& partB);
// Gaps in the own faces where further walls of the node join them.
void OtherWallsGaps(int16_t own, int16_t partner, bool atBegin, const JunctionFace& ownA, const JunctionFace& ownB,
                    JunctionFace partA, JunctionFace partB, double uA, double uB);

void ManyWallJunctionBeg(double* outA, double* outB);
void ManyWallJunctionEnd(double* outA, double* outB);
void DominantPair(const std::vector<JunctionEntry>& list, int16_t count, int16_t* first, int16_t* second);
void MinorWallCorner(int16_t first, int16_t second, int16_t own, bool atBegin, double* outA, double* outB);
// The own face (from the node) against the pair's four faces (1, 2: first's A and B; 3, 4: second's A
// and B; index 0 unused): the largest own parameter of an accepted crossing. With firstFace the pair's
// faces are first crossed with each other (count receives the crossings) and their near corners moved
// to the crossings; the second call reuses both.
bool FaceAgainstPair(JunctionFace pair[5], const JunctionFace& own, double* out, int16_t* count, bool firstFace);
