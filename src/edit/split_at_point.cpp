#include "edit/split_at_point.h"

#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/split_log.h"
#include "database/undo_log.h"
#include "geom/points_boxes.h"
#include "tools/point_in_poly.h"

namespace {

template <class T>
bool ReadRec(ElemTypeCode type, int32_t ind, T* out) {
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  std::memcpy(out, GetElemRec(type, ind), sizeof *out);
  return out->head.state > 0;
}

}  // namespace

int32_t FindSlabPieceAt(Coord pt, int32_t slot) {
  if (SplitLogHdl() == nullptr || SplitLogCount() == 0 || slot < 0 || slot >= SplitLogCount()) return 0;
  SplitLogRec rec;
  if (!ReadSplitLogRec(slot + 1, &rec)) return 0;
  if (rec.changeCode != kCeilChange) {
    Beep(1);
    return 0;
  }
  const std::vector<int32_t> pieces = SplitLogPieces(slot + 1, nullptr);
  for (int32_t piece : pieces) {
    Ceil c;
    if (ReadRec(kCeilType, piece, &c) && PtInPolyRef(&c.poly, pt, nullptr) != kPtOutside) return piece;
  }
  // None holds it: the piece whose first contour's mean vertex is nearest.
  int32_t best = 0;
  double bestDist = 1e25;
  for (int32_t piece : pieces) {
    Ceil c;
    std::vector<Coord> coords;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    if (!ReadRec(kCeilType, piece, &c) || !ReadPolyMemo(c.poly.poly, &coords, &ends, &arcs)) continue;
    if (ends.size() < 2 || ends[1] < 2 || static_cast<size_t>(ends[1]) >= coords.size()) continue;
    Coord mean{0, 0};
    const int32_t n = ends[1] - 1;  // the distinct vertices: the closing point repeats the first
    for (int32_t i = 1; i <= n; ++i) {
      mean.x += coords[i].x / n;
      mean.y += coords[i].y / n;
    }
    const double d = DistCoord(&mean, &pt);
    if (d < bestDist) {
      bestDist = d;
      best = piece;
    }
  }
  return best;
}
