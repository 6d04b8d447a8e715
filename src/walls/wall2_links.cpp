/*
 * Finds where Wall2s touch and keeps the result as lists of signed indices, one entry in each of
 * the two records involved. A recomputation first uses the old lists to reach the partners and
 * take the element out of theirs, then searches the table by vertical range, boxes and exact
 * geometry. List changes go through a read, modify and rewrite of the whole block, and the
 * record's field must take the index that comes back. The table stays locked while record pointers
 * are in use.
 */
#include "walls/wall2_links.h"

#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/memo_layouts.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/elem_extents.h"
#include "database/table_reads.h"

namespace {

bool InTable(int32_t ind) { return ind >= 1 && ind <= CountOf(kWall2Type); }
Wall2* TableRec(int32_t ind) { return reinterpret_cast<Wall2*>(GetWall2Rec(ind)); }

// Keeps the Wall2 table handle locked while pointers into it are held, restoring its state.
class Wall2TableLock {
 public:
  Wall2TableLock() : table_(ElemHdls()[kWall2Slot]) {
    if (table_ != nullptr) state_ = LockHdlState(table_);
  }
  // Locks nest: UpdWall2Links holds one while the functions it calls take their own. Putting back
  // the saved state, rather than simply unlocking, keeps the outer lock in force.
  ~Wall2TableLock() {
    if (table_ != nullptr) RestoreHdlState(table_, state_);
  }
  Wall2TableLock(const Wall2TableLock&) = delete;
  Wall2TableLock& operator=(const Wall2TableLock&) = delete;

 private:
  tb::Handle table_;
  tb::SignedByte state_ = 0;
};

// Writes entries 1..n of a list into block ind (entry 0 holds the count, as the block's header).
bool WriteList(int32_t ind, const std::vector<int32_t>& entries) {
  // The entries 5 and -7 are stored as 2, 5, -7, which is 12 bytes.
  std::vector<int32_t> data(entries.size() + 1);
  data[0] = static_cast<int32_t>(entries.size());
  if (!entries.empty()) std::memcpy(data.data() + 1, entries.data(), entries.size() * sizeof(int32_t));
  return PutMemoBlock(ind, nullptr, data.data(), static_cast<int32_t>(data.size() * sizeof(int32_t)), kMemoConn);
}

Box Widened(const Box3D& b, double d) { return Box{b.xMin - d, b.yMin - d, b.xMax + d, b.yMax + d}; }
Box SegBox(Coord a, Coord b, double d) {
  return Box{std::fmin(a.x, b.x) - d, std::fmin(a.y, b.y) - d, std::fmax(a.x, b.x) + d, std::fmax(a.y, b.y) + d};
}
bool InBox(Coord p, const Box& b) { return p.x >= b.xMin && p.x <= b.xMax && p.y >= b.yMin && p.y <= b.yMax; }
bool SamePoint(Coord a, Coord b) { return std::fabs(a.x - b.x) < kWall2Eps && std::fabs(a.y - b.y) < kWall2Eps; }

// p lies on the reference line or arc of w.
bool OnBody(const Wall2& w, Coord p) {
  if (std::fabs(w.arcAngle) >= kWall2Eps) {
    ElemEdge edge{};
    if (!CalcArcCenter(&w.begC, &w.endC, w.arcAngle, &edge.centre)) return false;
    // Taken counter-clockwise: from the end point when the sweep is negative.
    edge.begPt = w.arcAngle > 0.0 ? w.begC : w.endC;
    edge.endPt = w.arcAngle > 0.0 ? w.endC : w.begC;
    edge.radius = std::hypot(edge.begPt.x - edge.centre.x, edge.begPt.y - edge.centre.y);
    return IsCoordOnArc(&edge, &p);
  }
  // The distance test below measures to the endless line, so this box is what keeps out points
  // beyond the two ends.
  if (!InBox(p, SegBox(w.begC, w.endC, kWall2Eps))) return false;
  const double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y;
  const double len = std::hypot(dx, dy);
  if (len < kWall2Eps) return SamePoint(p, w.begC);
  // The cross product over the length is the perpendicular distance. For a line from (0,0) to
  // (10,0), the point (4, 0.00005) gives -0.0005 / 10 = -0.00005 and counts as on it.
  return std::fabs(((p.x - w.begC.x) * dy - (p.y - w.begC.y) * dx) / len) < kWall2Eps;
}

void Mark(Wall2* rec) { UpdElemCheckSum(rec, false); }

// Adds entry to list of rec (the field takes the list's new memo index).
void AddTo(Wall2* rec, int list, int32_t entry) { rec->conn[list] = AddWall2Link(rec->conn[list], entry); }

// The list of the partner that holds the link named by an entry of the removed element's list.
int PartnerList(int list, int32_t entry) {
  switch (list) {
    case kBegJoins:
    case kEndJoins: return entry > 0 ? kBegJoins : kEndJoins;
    case kBegOnBody: return kBegsOnMe;
    case kEndOnBody: return kEndsOnMe;
    case kBegsOnMe: return kBegOnBody;
    default: return kEndOnBody;
  }
}

}  // namespace

std::vector<int32_t> GetWall2LinkList(int32_t listMemo) {
  std::vector<int32_t> out;
  if (listMemo <= 0) return out;
  const int32_t* data = GetConnMemoData(listMemo);
  const int32_t n = GetConnMemoCount(listMemo);
  if (data == nullptr || n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  std::memcpy(out.data(), data + 1, static_cast<size_t>(n) * sizeof(int32_t));
  return out;
}

bool HasWall2Links(const Wall2& rec) {
  for (int32_t c : rec.conn) {
    if (c != 0) return true;
  }
  return false;
}

// The returned index must replace the caller's field, since it differs from listMemo when a new
// block was made or the store failed. A failed store loses the earlier entries too, not just the
// new one.
int32_t AddWall2Link(int32_t listMemo, int32_t entry) {
  std::vector<int32_t> entries = GetWall2LinkList(listMemo);
  int32_t ind = listMemo;
  if (entries.empty()) {
    // A field that names no sound CONN block is not ours to dispose: a new block takes its place.
    ind = NewConnMemoInd();
    if (ind <= 0) {
      SetMemFullFlag();
      return 0;
    }
  }
  entries.push_back(entry);
  if (!WriteList(ind, entries)) {
    DisposeConnMemo(ind);
    SetMemFullFlag();
    return 0;
  }
  return ind;
}

bool RemoveWall2Link(int32_t* listMemo, int32_t key) {
  if (listMemo == nullptr || *listMemo <= 0) return false;
  std::vector<int32_t> entries = GetWall2LinkList(*listMemo);
  // Either sign matches, so the caller need not know which of its ends was recorded. The first
  // match is enough because the search stores at most one link per pair.
  size_t at = 0;
  while (at < entries.size() && entries[at] != key && entries[at] != -key) ++at;
  if (at == entries.size()) return false;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
  if (entries.empty()) {
    DisposeConnMemo(*listMemo);
    *listMemo = 0;
  } else if (!WriteList(*listMemo, entries)) {
    DisposeConnMemo(*listMemo);
    *listMemo = 0;
    SetMemFullFlag();
  }
  // Also true when the rewrite failed: the entry is gone then, along with the rest of the list.
  return true;
}

void DisposeWall2Links(Wall2* rec) {
  if (rec == nullptr) return;
  for (int32_t& c : rec->conn) {
    // A negative field names no block, so it is only cleared.
    if (c > 0) DisposeConnMemo(c);
    c = 0;
  }
}

void UnlinkWall2(int32_t wall2Ind) {
  if (!InTable(wall2Ind)) return;
  Wall2TableLock lock;
  Wall2 rec;
  std::memcpy(&rec, TableRec(wall2Ind), sizeof rec);
  // A Wall2 without lists is left as it is (not stored again with a new time stamp).
  if (!HasWall2Links(rec)) return;
  // Partners are changed directly in the locked table, while this element's own lists are read
  // through the copy. Its blocks can be disposed only after the loop, because they are the only
  // guide to the partners.
  for (int list = 0; list < kWall2ConnLists; ++list) {
    for (int32_t entry : GetWall2LinkList(rec.conn[list])) {
      const int32_t partner = std::abs(entry);
      if (partner == wall2Ind || !InTable(partner)) continue;
      Wall2* p = TableRec(partner);
      const int pl = PartnerList(list, entry);
      // One side of a link can be missing, for instance after a failed store emptied the partner's
      // list, so an absent counterpart is passed over.
      if (p->head.state <= 0 || p->conn[pl] == 0) continue;
      if (RemoveWall2Link(&p->conn[pl], wall2Ind)) Mark(p);
    }
  }
  DisposeWall2Links(&rec);
  PutWall2Rec(wall2Ind, &rec);
}

// Partners in the table are changed at once, so a caller that passes a copy and does not store it
// leaves them with one-sided links. The record's box3D must already match its geometry, as it
// decides which Wall2s are looked at.
void FindWall2Links(int32_t wall2Ind, int32_t fromInd, int32_t skipInd, Wall2* rec) {
  if (rec == nullptr || !InTable(wall2Ind)) return;
  Wall2TableLock lock;
  Wall2* A = rec;
  const double aBot = GetWall2BotElev(A), aTop = aBot + A->height;
  const Box s = Widened(A->box3D, kWall2Eps);
  const int32_t count = CountOf(kWall2Type);
  for (int32_t b = std::max(fromInd, 1); b <= count; ++b) {
    if (b == wall2Ind || b == skipInd) continue;
    Wall2* B = TableRec(b);
    if (B->head.state <= 0) continue;
    const double bBot = GetWall2BotElev(B), bTop = bBot + B->height;
    // Strict comparisons: a Wall2 from 0 to 3 and another starting at 3 only touch, and are not
    // linked.
    if (!(bBot < aTop && bTop > aBot)) continue;
    const Box q = Widened(B->box3D, kWall2Eps);
    // A cheap filter before the exact tests: which ends of A fall in B's box, and which ends of B
    // fall in A's.
    const bool bi = InBox(A->begC, q), ei = InBox(A->endC, q);
    const bool Bb = InBox(B->begC, s), Be = InBox(B->endC, s);
    if (!bi && !ei && !Bb && !Be) continue;

    // Ends that coincide.
    struct Joint {
      bool test;
      Coord a, b;
      int aList, bList;
      int32_t aEntry, bEntry;
    };
    // An entry's sign names the end of the Wall2 it points to. If the end of Wall2 3 meets the
    // begin of Wall2 7, then 3 gets +7 in endJoins and 7 gets -3 in begJoins.
    const Joint joints[4] = {
        {bi, A->begC, B->begC, kBegJoins, kBegJoins, b, wall2Ind},
        {bi, A->begC, B->endC, kBegJoins, kEndJoins, -b, wall2Ind},
        {ei, A->endC, B->begC, kEndJoins, kBegJoins, b, -wall2Ind},
        {ei, A->endC, B->endC, kEndJoins, kEndJoins, -b, -wall2Ind},
    };
    // Coinciding ends have to be tried first, because OnBody also accepts the end points of a
    // straight line and would record a corner as an end on a body.
    bool linked = false;
    for (const Joint& j : joints) {
      if (!j.test || !SamePoint(j.a, j.b)) continue;
      AddTo(A, j.aList, j.aEntry);
      AddTo(B, j.bList, j.bEntry);
      linked = true;
      // Two arcs that share both end points therefore get one joint, the one at A's begin.
      break;
    }
    // An end of A on B's body, else an end of B on A's body.
    if (!linked && bi && OnBody(*B, A->begC)) {
      AddTo(A, kBegOnBody, b);
      AddTo(B, kBegsOnMe, wall2Ind);
      linked = true;
    } else if (!linked && ei && OnBody(*B, A->endC)) {
      AddTo(A, kEndOnBody, b);
      AddTo(B, kEndsOnMe, wall2Ind);
      linked = true;
    } else if (!linked && Bb && OnBody(*A, B->begC)) {
      AddTo(B, kBegOnBody, wall2Ind);
      AddTo(A, kBegsOnMe, b);
      linked = true;
    } else if (!linked && Be && OnBody(*A, B->endC)) {
      AddTo(B, kEndOnBody, wall2Ind);
      AddTo(A, kEndsOnMe, b);
      linked = true;
    }
    if (linked) {
      Mark(A);
      Mark(B);
    }
  }
}

void UpdWall2Links(int32_t wall2Ind, int32_t fromInd, int32_t skipInd) {
  if (!InTable(wall2Ind) || !InTable(fromInd)) return;
  if (TableRec(wall2Ind)->head.state <= 0) return;
  Wall2TableLock lock;
  if (HasWall2Links(*TableRec(wall2Ind))) UnlinkWall2(wall2Ind);
  // The record is fetched from the table again, since UnlinkWall2 cleared the lists in a copy and
  // stored that.
  FindWall2Links(wall2Ind, fromInd, skipInd, TableRec(wall2Ind));
}

bool IsWall2OnStory(int32_t wall2Ind, int16_t story) {
  if (!InTable(wall2Ind)) return false;
  const Wall2* w = TableRec(wall2Ind);
  if (w->head.story == story) return true;
  // With story levels at 3 and 6, a range of 0 to 3 only touches the lower story and does not show
  // there, while 0 to 3.2 does. A range starting at 6 fails the next test in the same way.
  if (GetViewStoryLevel(story) >= w->box3D.zMax) return false;
  if (story < GetViewLastStory() && !(GetViewStoryLevel(static_cast<int16_t>(story + 1)) > w->box3D.zMin)) {
    return false;
  }
  return true;
}
