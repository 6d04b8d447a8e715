// Shared pieces of the element geometry tests: point comparisons and small record builders over the
// fresh plan database of CoreDatabaseFixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/wall_geometry.h"
#include "support/core_database_fixture.h"

#define EXPECT_COORD(a, b)                 \
  do {                                     \
    Coord a_ = (a), b_ = (b);              \
    EXPECT_NEAR(a_.x, b_.x, 1e-9) << #a;   \
    EXPECT_NEAR(a_.y, b_.y, 1e-9) << #a;   \
  } while (0)

// A table record by type as its layout.
template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

// A live node at p.
inline int32_t AddNodeAt(Coord p) {
  struct Access : CoreDatabaseFixture {
    static int32_t Add() { return AddRecord(kNodeType, 1); }
  };
  int32_t n = Access::Add();
  Rec<Node>(kNodeType, n)->pos = p;
  return n;
}

// A live wall from b to e with its direction kept.
inline int32_t AddWallAt(Coord b, Coord e, double offset, double thick, double arc, int16_t story = 0) {
  struct Access : CoreDatabaseFixture {
    static int32_t Add(int16_t s) { return AddRecord(kWallType, 1, 0, s); }
  };
  int32_t w = Access::Add(story);
  Wall* wall = Rec<Wall>(kWallType, w);
  wall->begNode = AddNodeAt(b);
  wall->endNode = AddNodeAt(e);
  wall->offset = offset;
  wall->thick = thick;
  wall->arcAngle = arc;
  UpdWallDir(wall);
  return w;
}

// An old roof's point block: a NET_ block of the points (entry 0 unused).
inline int32_t AddPointBlock(const Coord* pts, int32_t n) {
  int32_t net = NewNetMemoInd();
  const void* p[4] = {pts, nullptr, nullptr, nullptr};
  const int32_t bytes[4] = {static_cast<int32_t>(n * sizeof(Coord)), 0, 0, 0};
  const tb::Handle none[4] = {nullptr, nullptr, nullptr, nullptr};
  EXPECT_TRUE(WriteNetMemo(net, none, p, bytes));
  return net;
}
