/*
 * Moves one point of an old roof's net. MoveOldRoofPoint reads the net into memory, asks for the
 * new place, joins the point with another of its level that lies there, and writes the result as a
 * new memo and a new roof record that replaces the old one. Points are numbered from 1, with entry
 * 0 of the arrays as a filler, and each entry of ends is the index of a point's last neighbour.
 * EditedItem and RemovedNetPoint carry the outcome of a merge to the steps after it.
 */
#include "tools/elem_edit_hooks.h"
#include "tools/old_roof_edit.h"

#include <algorithm>
#include <cstring>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "geom/elem_extents.h"
#include "geom/points_boxes.h"
#include "plandraw/constr_draw.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "shell/point_input.h"
#include "tools/input_feedback.h"
#include "tools/poly_edit_hooks.h"
#include "tools/poly_edit_state.h"
#include "tools/rubber_band.h"
#include "tools/rubber_outline.h"
#include "tools/snap_dirs.h"
#include "tools/tool_dispatch.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int kLevelEndsHeld = 6;  // level ends at bytes 176.., the level count after them
// The number the removed point had before the merge; 0 when nothing was merged.
int16_t gRemoved = 0;

// A null handle counts as an empty array and succeeds. A block whose size is not a whole number of
// elements fails.
template <typename T>
bool ReadArray(tb::Handle h, std::vector<T>* out) {
  out->clear();
  if (h == nullptr) return true;
  const int32_t bytes = tb::GetHandleSize(h);
  if (bytes < 0 || bytes % static_cast<int32_t>(sizeof(T)) != 0) return false;
  out->resize(static_cast<size_t>(bytes) / sizeof(T));
  if (!out->empty()) std::memcpy(out->data(), *h, static_cast<size_t>(bytes));
  return true;
}

bool InRange(int32_t v, int32_t n) { return v >= 1 && v <= n; }

// The level whose range holds p (0 none).
int32_t LevelOf(const RoofNet& net, int32_t p) {
  // With level ends 0, 4, 9 the points 1 to 4 are level 1 and 5 to 9 level 2.
  for (size_t k = 1; k < net.levelEnds.size(); ++k) {
    if (p > net.levelEnds[k - 1] && p <= net.levelEnds[k]) return static_cast<int32_t>(k);
  }
  return 0;
}

// With ends 0, 2, 5 point 2 owns neighbours 3 to 5. The point must lie in 1 to the point count,
// since the entry before it is read too.
std::vector<int16_t> NeighboursOf(const RoofNet& net, int32_t p) {
  return std::vector<int16_t>(net.neighbours.begin() + net.ends[p - 1] + 1, net.neighbours.begin() + net.ends[p] + 1);
}

// Gives the new memo's number, or 0 on failure; a memo whose write failed has its owner set to 0
// first.
int32_t WriteRoofNet(const RoofNet& net) {
  const int32_t memo = NewNetMemoInd();
  if (memo <= 0) return 0;
  const void* const p[4] = {net.pts.data(), net.ends.data(), net.neighbours.data(),
                            net.pairs.empty() ? nullptr : net.pairs.data()};
  const int32_t bytes[4] = {static_cast<int32_t>(net.pts.size() * sizeof(Coord)),
                            static_cast<int32_t>(net.ends.size() * sizeof(int16_t)),
                            static_cast<int32_t>(net.neighbours.size() * sizeof(int16_t)),
                            static_cast<int32_t>(net.pairs.size() * sizeof(int16_t))};
  if (!WriteNetMemo(memo, nullptr, p, bytes)) {
    SetMemoOwner(memo, 0);
    return 0;
  }
  return memo;
}

}  // namespace

int16_t& RemovedNetPoint() { return gRemoved; }

// Checks the whole net before handing it out, because the merge and the input index its arrays
// without further tests.
bool ReadRoofNet(const OldRoof& roof, RoofNet* net) {
  *net = RoofNet{};
  const int32_t n = roof.pointCount;
  const int32_t levels = roof.rsv176[kLevelEndsHeld];
  // The level count sits in the slot just after the level ends. Entry 0 is the start, so the six
  // slots before it hold at most 5 levels.
  if (n < 1 || levels < 1 || levels >= kLevelEndsHeld) return false;
  tb::Handle h[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!GetNetMemo(roof.pointBlock, &h[0], &h[1], &h[2], &h[3])) return false;
  const bool read = ReadArray(h[0], &net->pts) && ReadArray(h[1], &net->ends) && ReadArray(h[2], &net->neighbours) &&
                    ReadArray(h[3], &net->pairs);
  // The handles are released before the checks below, so none of the later returns has to free
  // them.
  for (tb::Handle& x : h) {
    if (x != nullptr) KillHandle(&x);
  }
  if (!read || static_cast<int32_t>(net->pts.size()) != n + 1 || static_cast<int32_t>(net->ends.size()) != n + 1 ||
      net->neighbours.empty()) {
    return false;
  }
  const int32_t listEnd = static_cast<int32_t>(net->neighbours.size()) - 1;
  if (net->ends[0] < 0) return false;
  // Ends that never fall and stay inside the list make each point's slice valid, possibly empty.
  for (int32_t p = 1; p <= n; ++p) {
    if (net->ends[p] < net->ends[p - 1] || net->ends[p] > listEnd) return false;
  }
  for (int32_t i = 1; i <= net->ends[n]; ++i) {
    if (!InRange(net->neighbours[i], n)) return false;
  }
  // The values are read two by two, so an odd last one is dropped: 7 values become 6.
  net->pairs.resize(net->pairs.size() & ~size_t{1});
  for (int16_t v : net->pairs) {
    if (!InRange(v, n)) return false;
  }
  net->levelEnds.assign(roof.rsv176, roof.rsv176 + levels + 1);
  // The levels together must cover exactly the points 1 to n.
  if (net->levelEnds[0] != 0 || net->levelEnds[levels] != n) return false;
  for (int32_t k = 1; k <= levels; ++k) {
    if (net->levelEnds[k] < net->levelEnds[k - 1]) return false;
  }
  return true;
}

bool MergeNetPoints(RoofNet* net, int32_t p, int32_t* keep, int32_t* gone) {
  const int32_t n = net->Count();
  // Only the point's own level is searched; a point at the same place in another level stays
  // separate.
  const int32_t level = LevelOf(*net, p);
  if (level == 0) return false;
  int32_t other = 0;
  for (int32_t i = net->levelEnds[level - 1] + 1; i <= net->levelEnds[level]; ++i) {
    if (i != p && EqualCoord(&net->pts[i], &net->pts[p])) {
      other = i;
      break;
    }
  }
  if (other == 0) return false;
  *keep = std::min(other, p);
  *gone = std::max(other, p);
  // With 2 kept and 5 removed, 5 becomes 2, 6 becomes 5, and 4 stays.
  auto renumber = [&](int16_t v) -> int16_t {
    if (v == *gone) return static_cast<int16_t>(*keep);
    return v > *gone ? static_cast<int16_t>(v - 1) : v;
  };
  // Each point's neighbours, renumbered; the removed point's pass to the kept one.
  std::vector<std::vector<int16_t>> lists(static_cast<size_t>(n) + 1);
  for (int32_t v = 1; v <= n; ++v) {
    for (int16_t q : NeighboursOf(*net, v)) lists[static_cast<size_t>(v)].push_back(renumber(q));
  }
  lists[static_cast<size_t>(*keep)].insert(lists[static_cast<size_t>(*keep)].end(), lists[static_cast<size_t>(*gone)].begin(),
                                           lists[static_cast<size_t>(*gone)].end());
  // Entry 0 is still in place here, so the offset equals the point number and the later lists move
  // down to their new numbers.
  lists.erase(lists.begin() + *gone);
  net->pts.erase(net->pts.begin() + *gone);
  for (int16_t& v : net->pairs) v = renumber(v);
  for (size_t k = 1; k < net->levelEnds.size(); ++k) {
    // Removing point 3 turns level ends 0, 4, 9 into 0, 3, 8.
    if (net->levelEnds[k] >= *gone) --net->levelEnds[k];
  }
  // Sorted, without repeats and without the point itself.
  net->neighbours.assign(1, 0);
  // Both arrays restart with the filler entry, so the size less one is the last neighbour's index:
  // two neighbours for point 1 give an end of 2.
  net->ends.assign(1, 0);
  for (int32_t v = 1; v < static_cast<int32_t>(lists.size()); ++v) {
    std::vector<int16_t>& l = lists[static_cast<size_t>(v)];
    // Sorting brings repeats together, which unique needs. Repeats arise when both merged points
    // had the same neighbour, and a point lists itself when the two were neighbours of each other.
    std::sort(l.begin(), l.end());
    l.erase(std::unique(l.begin(), l.end()), l.end());
    l.erase(std::remove(l.begin(), l.end(), static_cast<int16_t>(v)), l.end());
    net->neighbours.insert(net->neighbours.end(), l.begin(), l.end());
    net->ends.push_back(static_cast<int16_t>(net->neighbours.size() - 1));
  }
  return true;
}

bool InputNetPointMove(const RoofNet& net, int32_t p, Coord* point) {
  *point = net.pts[static_cast<size_t>(p)];
  const Coord old = *point;
  // Entry 0 is the point's old place; the neighbours that IsNewEdge accepts follow, and the guide
  // lines and rays below count from 1 for that reason.
  std::vector<Coord> buf{old};
  const int32_t pairCount = static_cast<int32_t>(net.pairs.size() / 2);
  for (int16_t q : NeighboursOf(net, p)) {
    if (!IsNewEdge(static_cast<int16_t>(p), q, net.pairs.data(), pairCount)) continue;
    buf.push_back(net.pts[static_cast<size_t>(q)]);
  }
  if (!AllocCoordBuf(static_cast<int16_t>(buf.size()))) return false;
  PutCoordBuf(static_cast<int16_t>(buf.size()), buf.data());
  for (size_t i = 1; i < buf.size(); ++i) AddGuideLine(buf[i], old, nullptr, nullptr, true, false, 0);
  for (size_t i = 1; i < buf.size(); ++i) AddGuideLine(old, buf[i], nullptr, nullptr, true, i == 1, 0);
  VertexRayArcs().assign(buf.size() - 1, 0.0);
  RubberModes().vertexRays = 1;
  PointInputKind() = 2;
  PushPrompt(522, 16, 0);
  SnapInfo snap{};
  const bool done = InputPointFrom(old, point, SnapInfo{}, &snap, nullptr) != 0;
  // All the input state is taken down before the result is tested, so a cancel leaves no prompt,
  // guide line or ray behind.
  PopPrompt();
  PointInputKind() = 0;
  RubberModes().vertexRays = 0;
  VertexRayArcs().clear();
  ClearGuideLines();
  FreeCoordBuf();
  // A point put back on its old place counts as no move, so the caller makes no new record for it.
  return done && MemFullFlag() == 0 && !EqualCoord(point, &old);
}

bool MergeNetPoint(int32_t roof, RoofNet* net, int32_t p) {
  int32_t keep = 0, gone = 0;
  // Cleared first, so that a call without a merge does not leave the values of an earlier one.
  RemovedNetPoint() = 0;
  VertexShift() = 0;
  if (!MergeNetPoints(net, p, &keep, &gone)) return false;
  EditedItem().index = roof;
  EditedItem().part = static_cast<int16_t>(keep);
  RemovedNetPoint() = static_cast<int16_t>(gone);
  return true;
}

void DrwNetPointMove(int32_t oldInd, int32_t newInd) {
  const uint8_t saved = EraseMode();
  // The old roof is erased before the new one is drawn; the other way round, the erasing would
  // also wipe lines that both share.
  EraseMode() = 1;
  DrwElem(kOldRoofType, oldInd);
  EraseMode() = saved;
  DrwElem(kOldRoofType, newInd);
}

void MoveOldRoofPoint(const SelItem& hit, int32_t index) {
  if (index < 1 || index > GetElemCount(kOldRoofType, nullptr, false)) return;
  const ElemHead* head = GetElemRec(kOldRoofType, index);
  if (head == nullptr || head->state <= 0) return;
  OldRoof rec;
  // The edit works on this copy, and the old record stays in the table until the new one is
  // stored.
  std::memcpy(&rec, head, sizeof rec);
  RoofNet net;
  if (!ReadRoofNet(rec, &net)) {
    tb::SysBeep(1);
    return;
  }
  const int32_t p = hit.part;
  if (!InRange(p, net.Count())) return;
  Coord point{};
  if (!InputNetPointMove(net, p, &point)) return;
  const int32_t now = NewOldRoofInd();
  if (now <= 0) {
    SetMemFullFlag();
    return;
  }
  // The point must have its new place before the merge, which finds its partner by equal
  // coordinates.
  net.pts[static_cast<size_t>(p)] = point;
  // Set before the merge, which replaces the part with the kept point's number.
  EditedItem() = hit;
  EditedItem().index = index;
  const bool merged = MergeNetPoint(index, &net, p);
  const int32_t memo = WriteRoofNet(net);
  if (memo <= 0) {
    SetMemFullFlag();
    return;
  }
  rec.pointBlock = memo;
  rec.pointCount = static_cast<int16_t>(net.Count());
  // The number of levels is unchanged: a merge joins two points of one level, so that level keeps
  // at least one.
  for (size_t k = 0; k < net.levelEnds.size(); ++k) rec.rsv176[k] = net.levelEnds[k];
  if (rec.label > 0) {
    PolyEditHooks& hooks = PolyEditRoutines();
    // The new record gets its own copy of the label, or none when no routine for copying is
    // installed.
    rec.label = hooks.dupLabel != nullptr ? hooks.dupLabel(rec.label, now, rec.head.unId) : 0;
  }
  UpdOldRoofExtent(&rec);
  PutOldRoofRec(now, &rec);
  if (merged) {
    // The selection's marks of the net's points follow: the removed point's mark goes, the marks
    // above it move down by one.
    const int16_t gone = RemovedNetPoint();
    for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
      SelItem* s = GetSelItemPtr(pos);
      if (s == nullptr || s->kind != hit.kind || s->index != index || s->inHole == 0) continue;
      // With point 5 removed, a mark on 5 is cleared and a mark on 7 becomes 6.
      if (s->part == gone) s->inHole = 0;
      else if (s->part > gone) --s->part;
    }
  }
  // Drawn while the old record still exists, since erasing it needs its shape; it is removed
  // further down.
  DrwNetPointMove(index, now);
  MapStepIndex(kOldRoofType, index, now);
  SetElemSelFlag(kOldRoofType, index, true);
  RmveOldRoof(index);
  LogElemChange(kOldRoofChange, now);
  // The edited item now names the new record, as the old index no longer stands for the roof.
  EditedItem().index = now;
}
