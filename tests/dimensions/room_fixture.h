// Plans of walls and rooms for the room tests: the wall fixture's plan (nodes and walls put in by
// hand, outlines computed by the wall geometry) with rooms whose polygon and parameter list are
// written into the record heap.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/par_records.h"
#include "support/polygon_shapes.h"
#include "walls/wall_fixture.h"

// The room parameters that the quantities fill, and the two texts.
inline const char* const kRoomQuantNames[] = {
    "ROOM_AREA",      "ROOM_PERIM",      "ROOM_HOLES_PRM", "ROOM_CORNERS",    "ROOM_CONCAVES", "ROOM_WALLS_PRM",
    "ROOM_WALLS_SURF", "ROOM_DOORS_WID", "ROOM_DOORS_SURF", "ROOM_WINDS_WID", "ROOM_WINDS_SURF",
};

class RoomFixture : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    InitMemoHeap();
  }

  // Writes a POLY block; its heap index, 0 on failure.
  static int32_t PolyMemo(const shapes::Poly& p, const std::vector<PolyArc>& arcs = {}) {
    const int32_t ind = NewPolyMemoInd();
    if (ind == 0) return 0;
    const bool ok = WritePolyMemoFromPtrs(ind, p.coords.data(), p.ends.data(), arcs.empty() ? nullptr : arcs.data(),
                                          p.nPoints(), p.nContours(), static_cast<int32_t>(arcs.size()));
    return ok ? ind : 0;
  }

  // A parameter list with every quantity at -1 and, when given, the name and number texts.
  static int32_t ParMemo(const char* name, const char* number) {
    tb::Handle list = nullptr;
    for (const char* q : kRoomQuantNames) AppendParRecord(&list, nullptr, q, 1, -1.0, nullptr, nullptr);
    if (name != nullptr) AppendParRecord(&list, nullptr, "ROOM_NAME", kParString, 0.0, name, nullptr);
    if (number != nullptr) AppendParRecord(&list, nullptr, "ROOM_NUMBER", kParString, 0.0, number, nullptr);
    const int32_t ind = NewAddParMemoInd();
    if (ind == 0 || !PutAddParMemo(ind, &list, true)) {
      KillHandle(&list);
      return 0;
    }
    return ind;
  }

  // A live room on the story with the polygon and (withPars) a parameter list.
  static int32_t AddRoom(const shapes::Poly& p, const std::vector<PolyArc>& arcs = {}, int16_t story = 0,
                         bool withPars = true, const char* name = "Kitchen", const char* number = "12") {
    const int32_t r = AddRecord(kRoomType, 1, 0, story);
    Room* room = Rec<Room>(kRoomType, r);
    room->poly.poly = PolyMemo(p, arcs);
    room->poly.pointCount = p.nPoints();
    room->poly.contourCount = p.nContours();
    room->poly.arcCount = static_cast<int32_t>(arcs.size());
    if (withPars) Rec<Room>(kRoomType, r)->addPar = ParMemo(name, number);
    return r;
  }

  static Room RoomCopy(int32_t r) {
    Room copy;
    std::memcpy(&copy, Rec<Room>(kRoomType, r), sizeof copy);
    return copy;
  }

  // The number parameter of the room's list; NaN when it cannot be read.
  static double Par(int32_t r, const char* name) {
    tb::Handle list = nullptr;
    int32_t count = 0;
    if (!GetAddParMemo(Rec<Room>(kRoomType, r)->addPar, &list, &count, false)) return std::nan("");
    const int32_t len = GetHdlSize(list);
    const int32_t off = FindParOffset(*list, len, name);
    double v = std::nan("");
    if (off < 0 || !ReadParRecord(*list, len, off, nullptr, &v, nullptr, nullptr)) v = std::nan("");
    KillHandle(&list);
    return v;
  }

  // A closed ring of straight walls through the points, outlines computed. With counter-clockwise
  // points the second faces (offset + thickness to the left of each wall) face the inside.
  static std::vector<int32_t> WallRing(const std::vector<Coord>& pts, double offset, double thick) {
    std::vector<int32_t> nodes, walls;
    for (const Coord& p : pts) nodes.push_back(Node(p));
    for (size_t i = 0; i < pts.size(); ++i) walls.push_back(WallOn(nodes[i], nodes[(i + 1) % pts.size()], offset, thick));
    for (int32_t w : walls) Outline(w);
    return walls;
  }

  // The records of a handle.
  template <typename T>
  static std::vector<T> Records(tb::Handle h) {
    std::vector<T> out(static_cast<size_t>(GetHdlSize(h)) / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), *h, out.size() * sizeof(T));
    return out;
  }
};

inline shapes::Poly PolyOf(const std::vector<std::vector<Coord>>& contours) {
  shapes::Poly p;
  for (const auto& c : contours) p.Add(c);
  return p;
}
