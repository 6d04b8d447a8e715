// Lines, arcs and walls made piece by piece: the element makers of a tangent chain, and the tracing
// of a clicked element's outline with lines (line tool) or lines and arcs (arc tool).
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"

// A new Arc about centre from `from` to `to` counter-clockwise (the two exchanged when reversed), or
// a new Line from `from` to `to`, with the arrows asked for; arcTool makes lines with the arc tool's
// settings, roof with the roof settings' pen and layer. Drawn, not logged. The index; 0 when the two
// points coincide or no record can be had.
int32_t NewLineOrArc(Coord centre, Coord from, Coord to, bool begArrow, bool endArrow, bool reversed, bool isArc,
                     bool arcTool, bool roof);

// A wall from `from` to `to` of the current wall kind, curved about centre when isArc (its sweep
// counter-clockwise from the begin, the two points exchanged when reversed), logged and drawn. The
// index; 0 when the two points coincide or no record can be had.
int32_t NewChainWall(Coord centre, Coord from, Coord to, bool reversed, bool isArc);

// Lines (tool 21) or lines and arcs (tool 22) along the n points of an outline, the closing piece too
// when closed; arcs (0-based PolyArcs keyed by their begin point, may be null) make arc pieces.
// Each element is logged. Stops with MemFullFlag set at the first failure. The number made.
int32_t MakeContourLines(int32_t n, const Coord* points, const std::vector<PolyArc>* arcs, bool closed,
                         int16_t tool);

// A chain of segments from start, each tangent to the one before: the second point gives the first
// tangent, then every further point ends a segment, an arc tangent to the current direction or a
// straight piece when the point lies on it, until a cancel or a point on the current point's pixel.
// The wall tool (3) makes walls, the line and arc tools lines and arcs (logged, in one undo step with
// the tool's command id, the first piece with the begin arrow, the last with the end arrow of the
// tool's arrow settings); the roof tool (11) makes unlogged lines and arcs whose indexes go to
// roofList (arcs +index, lines -index). The number of segments.
int32_t InputLineArcChain(Coord start, int16_t tool, std::vector<int32_t>* roofList);
// The arc tool's chain method: InputLineArcChain without a list.
void ArcToolLineArcChain(Coord click, int16_t tool);

// The end arrow of a finished line or arc chain of the line (21) or arc (22) tool: when the tool's
// arrow block asks for one, the last piece (lastInd) gets the end arrow, and the begin arrow too when
// it is the only piece (a reversed arc has its ends the other way round). It is erased, given its new
// Arrow record in place of the one it had, and drawn again. A record that cannot be had sets the
// memory flag.
void GiveChainEndArrow(int16_t tool, int32_t lastInd, bool lastIsArc, bool lastReversed, int32_t pieces);

// Hands the chain and the tracing to the arc tool.
void InstallLineArcChain();

// The tracing key's click of the line tool (21) or the arc tool (22): lines (and arcs) along the
// outline of the element under the cursor (CursorHit), its chain followed, in one undo step.
void TraceElemWithLines(int16_t tool);
