// The polygon and roof side blocks of a damaged plan as the polygon edits read them: a POLY block
// with whatever counts and arrays the input gives and the polygon descriptor that names it, checked
// by the edits' reader; a polygon that passes is offset at an edge or as a whole contour (the
// overlap removal included); an RSID block of any size has a side kind set in it through the check
// of its entry count against the polygon.
#include <cstring>
#include <string>
#include <vector>

#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "db_image.h"
#include "fuzz_target.h"
#include "tools/poly_edge_offset.h"
#include "tools/roof_sides.h"

namespace {

// Input: int32 point, contour and arc counts of the descriptor; uint16 byte sizes of the coordinate,
// end and arc arrays and of the side data; int32 vertex; double distance; byte flags; the arrays.
std::string Encode(const std::vector<Coord>& coords, const std::vector<int32_t>& ends, const std::vector<PolyArc>& arcs,
                   const std::vector<uint8_t>& sides, int32_t vertex, double distance, uint8_t flags) {
  std::string s;
  auto put = [&](const void* p, size_t n) { s.append(reinterpret_cast<const char*>(p), n); };
  const int32_t counts[3] = {static_cast<int32_t>(coords.size()) - 1, static_cast<int32_t>(ends.size()) - 1,
                             static_cast<int32_t>(arcs.size())};
  put(counts, sizeof counts);
  const uint16_t sizes[4] = {static_cast<uint16_t>(coords.size() * sizeof(Coord)),
                             static_cast<uint16_t>(ends.size() * sizeof(int32_t)),
                             static_cast<uint16_t>(arcs.size() * sizeof(PolyArc)), static_cast<uint16_t>(sides.size())};
  put(sizes, sizeof sizes);
  put(&vertex, sizeof vertex);
  put(&distance, sizeof distance);
  put(&flags, 1);
  put(coords.data(), coords.size() * sizeof(Coord));
  put(ends.data(), ends.size() * sizeof(int32_t));
  put(arcs.data(), arcs.size() * sizeof(PolyArc));
  put(sides.data(), sides.size());
  return s;
}

}  // namespace

MX_FUZZ_TARGET(poly_edit_blocks) {
  mxfuzz::BeginPlanDb();
  mxfuzz::Input in(data, size);
  PolySubRec desc{};
  desc.pointCount = in.Take<int32_t>();
  desc.contourCount = in.Take<int32_t>();
  desc.arcCount = in.Take<int32_t>();
  const uint16_t coordBytes = in.Take<uint16_t>(), endBytes = in.Take<uint16_t>(), arcBytes = in.Take<uint16_t>(),
                 sideBytes = in.Take<uint16_t>();
  const int32_t vertex = in.Take<int32_t>();
  double distance = in.Take<double>();
  const uint8_t flags = in.Take<uint8_t>();
  const std::string coords = in.Bytes(coordBytes), ends = in.Bytes(endBytes), arcs = in.Bytes(arcBytes);
  const std::string sides = in.Bytes(sideBytes);
  desc.poly = NewPolyMemoInd();
  if (desc.poly > 0 &&
      WritePolyMemo(desc.poly, nullptr, nullptr, nullptr, coords.data(), ends.data(), arcs.data(),
                    static_cast<int32_t>(coords.size()), static_cast<int32_t>(ends.size()),
                    static_cast<int32_t>(arcs.size()), false)) {
    PolyBufs bufs;
    if (ReadPolyBufs(desc, &bufs)) {
      // Offsets far beyond the polygon only grow the numbers: keep them in a sane range.
      if (!(distance > -1e6 && distance < 1e6)) distance = 1.0;
      PolySubRec work = desc;
      OffsetPolyEdge(&work, vertex, (flags & 1) != 0, distance, (flags & 2) != 0);
      const int32_t memo = NewPolyMemoInd();
      const int32_t n = static_cast<int32_t>(sides.size()) / 16 - 1;
      if (memo > 0 && n >= 0 && PutRoofSideMemoFrom(memo, sides.data(), n)) {
        int16_t summary = 0;
        const SelItem hit{16, static_cast<uint8_t>(flags >> 7), static_cast<int16_t>(vertex), 1};
        SetRoofSideKind(memo, &summary, hit, desc, static_cast<int16_t>((flags >> 2) & 3), 45.0, (flags & 16) != 0);
      }
    }
  }
  mxfuzz::EndPlanDb();
  return 0;
}

MX_FUZZ_SEEDS(poly_edit_blocks) {
  const std::vector<Coord> square{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  const std::vector<Coord> withHole{{0, 0},  {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0},
                                    {2, 2},  {4, 2}, {4, 4},  {2, 4},   {2, 2}};
  std::vector<uint8_t> sides(6 * 16, 0);
  const int16_t kind = 3;
  std::memcpy(sides.data() + 2 * 16 + 6, &kind, 2);
  out.Add("seed-square-edge", Encode(square, {0, 5}, {}, sides, 2, 1.5, 1));
  out.Add("seed-square-contour-inward", Encode(square, {0, 5}, {}, sides, 1, -2.0, 16));
  out.Add("seed-arc-edge", Encode(square, {0, 5}, {{2, 3, 1.0}}, sides, 3, 0.5, 1));
  out.Add("seed-hole", Encode(withHole, {0, 5, 10}, {}, std::vector<uint8_t>(11 * 16, 0), 7, 0.5, 0x80 | 16));
  out.Add("seed-short-sides", Encode(square, {0, 5}, {}, std::vector<uint8_t>(3 * 16, 0), 2, 1.0, 1));
}
