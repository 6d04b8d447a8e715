// Tidying a body a cutter has just built: the points a cutter adds where an edge crosses its plane or
// prism can fall on a vertex that is already there (a plane through a corner of the body), which
// leaves two vertices at one place, edges of no length between them, cut edges lying on an edge the
// body already has, and faces that fold onto themselves without area. This pass merges such added
// vertices into the vertex they lie on and rebuilds the body without what then has no length or area.
#pragma once

#include <cstdint>

#include "M/store/body_build.h"
#include "M/store/cut_records.h"

namespace m3d {

enum CutMergeResult : int16_t {
  kCutMergeFailed = -1111,  // memory short or a writer failed (ctx marked failed by the writer)
  kCutMergeNone = 0,        // no added vertex lies on another: the body is as it was
  kCutMergeDone = 1,        // the body was rebuilt, its ranges and texture-axis references renumbered
  kCutMergeEmpty = 2,       // every polygon folded away: nothing of the body keeps an area
};

// The ctx's body lies in dst (its ranges at the end of their arrays, as the writers left them).
// Vertices from offset firstAdded on are the cutter's own; each that lies within tol of a vertex of
// a lower offset is merged into the lowest such vertex. Then: edges whose two ends became one vertex
// go; an edge with a merged end that joins the same two vertices as another edge becomes that edge
// (its polygon references fill the places the other one lacks); in every contour an edge walked
// forward and at once back is taken out, and a contour left with fewer than three edges or with an
// area below tol times its length goes; a polygon whose outer contour goes goes with its holes; an
// edge no kept polygon uses any more goes when polygons used it before. Vectors are kept as they
// were. Edge polygon references are renumbered (-1 for a polygon that went).
CutMergeResult MergeCutVertices(const CutTarget& dst, BodyCtx* ctx, int32_t firstAdded, double tol);

}  // namespace m3d
