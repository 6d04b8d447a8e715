// The gaps in the faces of the loaded wall and the line segments of its drawing.
//
// Windows, doors and columns interrupt a wall's faces. The gap list (GapEntry, walls/
// wall_geom_work.h) holds two entries per opening or column, in face parameters; the face gap lists
// (gapAList, gapBList: pairs lo, hi) hold the parameter intervals where each face is not drawn, to
// which the walls ending on a face add theirs. The visible face pieces, jamb lines and end lines are
// collected as line segments (segList) and drawn together at the end of the wall, grouped by pen.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// Fields of Wind and Door records that the wall drawing reads beyond the named ones (byte offsets;
// the orientation bytes, the second-jamb byte and the swap byte are those of geom/
// elem_record_fields.h: mirror 96, side 97, reveal notch 98, reveal side 99).
constexpr int kOpeningFlagWord = 100;   // int16: 2 the gap ends take the wall's pen; 4 jamb lines drawn
constexpr int kOpeningWinValue = 128;   // double: the window value compared between touching openings
constexpr int kOpeningJambDepth = 144;  // double: windows draw jamb lines only when it is above 0.0001
constexpr int16_t kOpeningGapPenFlag = 2;
constexpr int16_t kOpeningJambFlag = 4;

// How the openings of walls are shown: -1 every opening gets its two jamb lines and nothing else
// (no symbols, window dimensions or labels); 1 (the default) symbols, dimensions and labels, jamb
// lines where the opening asks for them; 0 neither symbols nor forced jamb lines.
int16_t& OpeningDispMode();

// Appends the gaps of the loaded wall's doors, then its windows, then its column connections.
void BuildGapList(int32_t wallInd);
// kind 1 door, 2 window. False when no gap was added.
bool AddOpeningGaps(const Wind* opening, int16_t kind);
bool AddColumnGaps(int32_t connInd);
// Snaps entries whose t lies within 0.0001 of the next entry's to it, then sorts the pairs by the t
// of their first entry.
void SortGapPairs();
// Sorts the pairs (lo, hi) of a face gap list by lo and merges overlapping and touching ones.
void MergeIntervals(std::vector<double>* list);
// Collects the pieces of the face from faceBeg over t0..t1 that no interval of list covers.
void DrawFaceSegs(Coord faceBeg, std::vector<double>* list, double t0, double t1, int16_t pen);
// The parameter of gap entry i to use: kind 1 the entry's t, 12 its face A parameter, 34 its face B
// parameter, 0 the one at depth x from face A.
double GapParam(int32_t i, int16_t kind, double x);
// The face from facePt over t0..t1 interrupted at the gaps (kind and x as GapParam).
void DrwThinFace(int16_t kind, int16_t pen, Coord facePt, double t0, double t1, double x);
void AddFacePiece(Coord facePt, double t0, double t1, double lo, double hi, int16_t pen);
// The face point of facePt's face at parameter t (straight or curved).
Coord FaceParamPoint(Coord facePt, double t);
// Appends to segs the chords of the arc about the wall's arc centre from `from` by sweep, tessellated
// at the pixel size (the first point is `from`).
void ArcChordPoints(Coord from, double sweep, std::vector<Coord>* pts);
// The same about any centre.
void ArcChordPointsAbout(Coord centre, Coord from, double sweep, std::vector<Coord>* pts);

// Sets the pen of segments from .. to - 1 to 0 (not drawn).
void ClearSegPens(int32_t from, int32_t to);
// Draws the collected segments: mode 3 with a 2 x 2 pixel pen; while recording, runs of one pen
// become display-list records of opcode key.
void DrwSegList(int32_t wallInd, int16_t mode, int16_t key);
