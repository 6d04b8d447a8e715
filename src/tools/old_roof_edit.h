// The old roof tool on a point of a selected old roof's net: the point is dragged with rubber lines
// to its neighbours; dropped on another point of its level the two become one. The roof is replaced
// by a new record that carries the changed net.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "database/sel_item.h"
#include "geom/geom_types.h"

// An old roof's net as its block keeps it: points 1..n (entry 0 unused), for each point the end of
// its part of the neighbour list (entry p-1 its start), the neighbour list (entry 0 unused), the
// excluded pairs (two point numbers each) and the record's level ends (entry k the last point of
// level k, entry 0 zero).
struct RoofNet {
  std::vector<Coord> pts;
  std::vector<int16_t> ends;
  std::vector<int16_t> neighbours;
  std::vector<int16_t> pairs;
  std::vector<int16_t> levelEnds;
  int32_t Count() const { return static_cast<int32_t>(pts.size()) - 1; }
};

// Reads and checks the net of a roof: sizes that agree with the point count, neighbour ranges that
// never fall, neighbour and pair numbers within 1..n, level ends rising to n. False for a damaged net.
bool ReadRoofNet(const OldRoof& roof, RoofNet* net);
// Joins p (already at its new place) with another point of its level at the same place: the higher
// number of the two goes, its neighbours pass to the kept one and the numbers above it move down by
// one. False (nothing changed) when no such point is there; *keep and *gone the two numbers.
bool MergeNetPoints(RoofNet* net, int32_t p, int32_t* keep, int32_t* gone);

void MoveOldRoofPoint(const SelItem& hit, int32_t index);
// The new place of point p, with rubber lines to the neighbours that are shown (not excluded); true
// when given and moved.
bool InputNetPointMove(const RoofNet& net, int32_t p, Coord* point);
// After the move: the merge on the new roof's net, EditedItem's part the kept point and the removed
// point's number in RemovedNetPoint.
bool MergeNetPoint(int32_t roof, RoofNet* net, int32_t p);
void DrwNetPointMove(int32_t oldInd, int32_t newInd);
// The number of the point that the last merge removed (0 none): the vertex references of the roof
// above it move down by one and those to it name the kept point.
int16_t& RemovedNetPoint();
