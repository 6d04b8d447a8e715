// A plan of walls for the benchmarks: a square grid of k x k rooms of about n walls (2 k (k + 1)
// walls of 4 m, 0.25 m thick and 3 m high, joined at their nodes), in new element tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/wall_geometry.h"

namespace benchgrid {

// A live record of the type on layer 1 (its unique id its index); 0 when the table cannot grow.
inline int32_t NewRec(ElemTypeCode type) {
  const ElemTableInfo* info = GetElemTableInfo(type);
  const int32_t ind = NewElemIndOfType(type);
  if (info == nullptr || ind == 0) return 0;
  ElemHead head{};
  head.state = 1;
  head.tag = info->tag;
  head.recSize = info->recSize;
  head.index = ind;
  head.layer = 1;
  head.unId = ind;
  std::memcpy(GetElemRec(type, ind), &head, sizeof head);
  return ind;
}

// The grid for about n walls; the number of walls.
inline int32_t BuildWallGrid(int32_t n) {
  int32_t k = 1;
  while (2 * k * (k + 1) < n) ++k;
  NewElemTables();
  InitMemoHeap();
  std::vector<int32_t> node;
  for (int32_t y = 0; y <= k; ++y) {
    for (int32_t x = 0; x <= k; ++x) {
      const int32_t i = NewRec(kNodeType);
      reinterpret_cast<Node*>(GetElemRec(kNodeType, i))->pos = Coord{4.0 * x, 4.0 * y};
      node.push_back(i);
    }
  }
  auto wall = [](int32_t a, int32_t b) {
    const int32_t i = NewRec(kWallType);
    Wall* w = reinterpret_cast<Wall*>(GetElemRec(kWallType, i));
    w->begNode = a;
    w->endNode = b;
    w->thick = 0.25;
    w->height = 3.0;
    w->fillInd = 1;
    w->fillPen = 1;
    UpdWallDir(w);
  };
  for (int32_t y = 0; y <= k; ++y) {
    for (int32_t x = 0; x <= k; ++x) {
      const int32_t here = node[static_cast<size_t>(y * (k + 1) + x)];
      if (x < k) wall(here, node[static_cast<size_t>(y * (k + 1) + x + 1)]);
      if (y < k) wall(here, node[static_cast<size_t>((y + 1) * (k + 1) + x)]);
    }
  }
  return GetElemCount(kWallType, nullptr, false);
}

}  // namespace benchgrid

