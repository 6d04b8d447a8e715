/*
 * Compares the reservation a member asks for with those the other members hold, and lays the
 * request out as a record. ActiveReserves copies the list into ReserveView values, so the tests
 * that follow no longer touch the handle. A story or layer collides when the id is shared, the
 * areas are not disjoint and the lists of the other kind intersect; sections and camera paths go
 * by id alone, sections also by a lock. The Add functions apply these conditions again but collect
 * one ConflictRec per collision, which WriteConflictReport turns into text in list order.
 */
#include "shared/reserve_conflicts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "plandraw/reservation_draw.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int32_t kRcHead = static_cast<int32_t>(sizeof(ReserveRec));

// count entries of each bytes at offset, all within size; false otherwise.
bool RcArrayFits(int32_t count, int32_t offset, int32_t each, int32_t size) {
  // An empty array passes whatever its offset says, since the readers below copy nothing at a
  // count of 0.
  if (count == 0) return true;
  if (count < 0 || offset < kRcHead || offset > size) return false;
  // Taken in 64 bits so that a huge count cannot wrap to a small product. With size 112 and offset
  // 100 three 4-byte ids fit (12 <= 12), a fourth does not.
  return int64_t{count} * each <= int64_t{size} - offset;
}

// Checks nothing itself: count and offset must have passed RcArrayFits. The byte copy needs no
// alignment of the ids within the record.
std::vector<int32_t> RcIds(const char* record, int32_t count, int32_t offset) {
  std::vector<int32_t> ids(static_cast<size_t>(count));
  if (count > 0) std::memcpy(ids.data(), record + offset, static_cast<size_t>(count) * 4);
  return ids;
}

// Twice the signed area of the triangle o, a, b: the sign tells on which side of the line o-a the
// point b lies, 0 means all three are in line.
double RcCross(Coord o, Coord a, Coord b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Strictly inside: a point on an edge is not inside.
bool RcInside(Coord p, const std::vector<Coord>& poly) {
  const size_t n = poly.size();
  if (n < 3) return false;
  bool in = false;
  // j trails i by one and starts at the last point, so the closing edge is tested too.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Coord a = poly[j], b = poly[i];
    // On the edge: neither inside nor outside counts.
    if (std::fabs(RcCross(a, b, p)) < 1e-12 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
        p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y)) {
      return false;
    }
    // Counts the edges crossed by a ray from p towards larger x; an odd number means inside. The
    // two y comparisons must differ, which leaves out horizontal edges, so the division never
    // meets a zero height, and counts a corner shared by two edges consistently.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Two edges cross at a point inside both (touching ends do not count).
bool RcEdgesCross(Coord a, Coord b, Coord c, Coord d) {
  // Each edge's ends must lie on opposite sides of the other edge. A zero, from an end on the
  // other line or from collinear edges, fails the strict comparisons.
  const double d1 = RcCross(c, d, a), d2 = RcCross(c, d, b), d3 = RcCross(a, b, c), d4 = RcCross(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

}  // namespace

bool ReadReserveView(const char* record, int32_t size, ReserveView* out) {
  if (record == nullptr || out == nullptr || size < kRcHead) return false;
  ReserveRec h;
  std::memcpy(&h, record, sizeof h);
  if (!RcArrayFits(h.nPoints, h.pointsOff, 16, size) || !RcArrayFits(h.nStories, h.storiesOff, 4, size) ||
      !RcArrayFits(h.nLayers, h.layersOff, 4, size) || !RcArrayFits(h.nCutPlanes, h.cutPlanesOff, 4, size) ||
      !RcArrayFits(h.nCamSets, h.camSetsOff, 4, size)) {
    return false;
  }
  // Written only after all five arrays have passed, so a refused record leaves out untouched.
  out->head = h;
  out->points.resize(static_cast<size_t>(h.nPoints));
  if (h.nPoints > 0) std::memcpy(out->points.data(), record + h.pointsOff, static_cast<size_t>(h.nPoints) * 16);
  out->stories = RcIds(record, h.nStories, h.storiesOff);
  out->layers = RcIds(record, h.nLayers, h.layersOff);
  out->cutPlanes = RcIds(record, h.nCutPlanes, h.cutPlanesOff);
  out->camSets = RcIds(record, h.nCamSets, h.camSetsOff);
  return true;
}

std::vector<ReserveView> ActiveReserves(tb::Handle list) {
  std::vector<ReserveView> out;
  if (list == nullptr || *list == nullptr) return out;
  int32_t offset = 0;
  // A size of 0 ends the walk. The offset advances by the record's own size, so after an
  // unreadable record there is no reliable start for the next one and the loop stops, keeping what
  // it has read.
  while (const int32_t size = ReservationRecSize(list, offset)) {
    ReserveView v;
    if (!ReadReserveView(*list + offset, size, &v)) break;
    // A negated owner marks a member who is not signed in; his record is stepped over, not treated
    // as the end.
    if (v.head.owner >= 0) out.push_back(std::move(v));
    offset += size;
  }
  return out;
}

bool IdInReserveList(const std::vector<int32_t>& list, int32_t id) {
  if (list.empty()) return false;
  // The all value counts only as the first entry of the list. Asking for the all value itself
  // matches every list that is not empty.
  if (list.front() == kReserveAll || id == kReserveAll) return true;
  return std::find(list.begin(), list.end(), id) != list.end();
}

bool ReserveListsIntersect(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  if (a.empty() || b.empty()) return false;
  if (a.front() == kReserveAll || b.front() == kReserveAll) return true;
  return std::any_of(a.begin(), a.end(), [&](int32_t id) { return std::find(b.begin(), b.end(), id) != b.end(); });
}

std::vector<Coord> ReserveOutline(const ReserveView& r) {
  if (r.head.hasArea == 0) return {};
  if (r.head.method == kPolyBox) return r.points;
  const Box& b = r.head.box;
  std::vector<Coord> c = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
  // Turns each corner about the origin, not about the box's centre: at 90 degrees (2, 1) becomes
  // (-1, 2). Angles up to 0.0001 leave the box as it is.
  if (r.head.method == kRotBox && std::fabs(r.head.angle) > 0.0001) {
    const double s = std::sin(r.head.angle), k = std::cos(r.head.angle);
    for (Coord& p : c) p = Coord{p.x * k - p.y * s, p.x * s + p.y * k};
  }
  return c;
}

bool AreasDisjoint(const ReserveView& a, const ReserveView& b) {
  const std::vector<Coord> pa = ReserveOutline(a), pb = ReserveOutline(b);
  // Without a usable outline the area cannot separate the two reservations, so the callers decide
  // by their story and layer lists alone.
  if (pa.size() < 3 || pb.size() < 3) return false;
  for (const Coord& p : pa) {
    if (RcInside(p, pb)) return false;
  }
  // Both directions are needed: when one area lies wholly within the other no edges cross, and
  // only the inner one's corners reveal it.
  for (const Coord& p : pb) {
    if (RcInside(p, pa)) return false;
  }
  // Catches shapes that overlap with no corner inside the other, such as two long boxes forming a
  // plus sign.
  for (size_t i = 0; i < pa.size(); ++i) {
    for (size_t j = 0; j < pb.size(); ++j) {
      if (RcEdgesCross(pa[i], pa[(i + 1) % pa.size()], pb[j], pb[(j + 1) % pb.size()])) return false;
    }
  }
  return true;
}

bool StoryConflicts(int32_t story, const ReserveView& request, const std::vector<ReserveView>& others) {
  // Assumes the story is one the request wants or may want; it is not looked up in
  // request.stories. An empty layer list on either side means no conflict.
  return std::any_of(others.begin(), others.end(), [&](const ReserveView& r) {
    return IdInReserveList(r.stories, story) && !AreasDisjoint(request, r) && ReserveListsIntersect(request.layers, r.layers);
  });
}

bool LayerConflicts(int32_t layer, const ReserveView& request, const std::vector<ReserveView>& others) {
  return std::any_of(others.begin(), others.end(), [&](const ReserveView& r) {
    return IdInReserveList(r.layers, layer) && !AreasDisjoint(request, r) && ReserveListsIntersect(request.stories, r.stories);
  });
}

bool SectionConflicts(int32_t unId, int16_t lockedBy, int16_t me, const std::vector<ReserveView>& others) {
  // A lock held by another member is a conflict even when no reservation lists the section; 0 or
  // the member's own id is not.
  if (lockedBy > 0 && lockedBy != me) return true;
  return std::any_of(others.begin(), others.end(), [&](const ReserveView& r) { return IdInReserveList(r.cutPlanes, unId); });
}

bool CamPathConflicts(int32_t unId, const std::vector<ReserveView>& others) {
  return std::any_of(others.begin(), others.end(), [&](const ReserveView& r) { return IdInReserveList(r.camSets, unId); });
}

int32_t RequestRoom(int32_t stories, int32_t layers, int32_t cutPlanes, int32_t camSets) {
  const int64_t n = int64_t{stories} + layers + cutPlanes + camSets;
  // Adding 103 before rounding down gives the 96-byte head plus the lists rounded up to 8: three
  // entries give 115 / 8 * 8 = 112 for the 108 needed. Polygon points are not counted here;
  // LayOutRequest grows the handle for them.
  return static_cast<int32_t>((n * 4 + 103) / 8 * 8);
}

bool LayOutRequest(tb::Handle request, const std::vector<Coord>& points, const std::vector<int32_t>& stories,
                   const std::vector<int32_t>& layers, const std::vector<int32_t>& cutPlanes,
                   const std::vector<int32_t>& camSets) {
  if (request == nullptr || *request == nullptr || tb::GetHandleSize(request) < kRcHead) return false;
  const int64_t need = kRcHead + int64_t{16} * static_cast<int64_t>(points.size()) +
                       4 * static_cast<int64_t>(stories.size() + layers.size() + cutPlanes.size() + camSets.size());
  // Keeps the 32-bit offsets and the rounding below far from overflow.
  if (need > INT32_MAX / 2) return false;
  if (tb::GetHandleSize(request) < need) {
    tb::SetHandleSize(request, static_cast<int32_t>((need + 7) / 8 * 8));
    if (tb::MemError() != tb::noErr || tb::GetHandleSize(request) < need) return false;
  }
  // The head is copied after the resize, which may move the block, and is written back last.
  // Fields other than counts, offsets and size keep the values the caller set.
  ReserveRec h;
  std::memcpy(&h, *request, sizeof h);
  int32_t at = kRcHead;
  h.nPoints = static_cast<int32_t>(points.size());
  h.pointsOff = at;
  if (!points.empty()) std::memcpy(*request + at, points.data(), points.size() * 16);
  at += h.nPoints * 16;
  // Appends one list at the running offset and moves it on, so the order of the calls fixes the
  // order in the record. An empty list still gets an offset, equal to the next list's.
  auto put = [&](const std::vector<int32_t>& ids, int32_t* count, int32_t* off) {
    *count = static_cast<int32_t>(ids.size());
    *off = at;
    if (!ids.empty()) std::memcpy(*request + at, ids.data(), ids.size() * 4);
    at += *count * 4;
  };
  put(stories, &h.nStories, &h.storiesOff);
  put(layers, &h.nLayers, &h.layersOff);
  put(cutPlanes, &h.nCutPlanes, &h.cutPlanesOff);
  put(camSets, &h.nCamSets, &h.camSetsOff);
  // One point and three stories end at 96 + 16 + 12 = 124, giving 128. If the handle has only 124
  // bytes, the exact end is used so that the size never exceeds the block.
  h.size = (at + 7) / 8 * 8;
  if (h.size > tb::GetHandleSize(request)) h.size = at;
  std::memcpy(*request, &h, sizeof h);
  return true;
}

int32_t ConflictKind(const ConflictRec& c) { return (c.code >> 24) & 0xFF; }
int32_t ConflictFlag(const ConflictRec& c) { return (c.code >> 16) & 0xFF; }
// The narrowing restores the sign of a member id: 0xFFFF reads back as -1.
int16_t ConflictMember(const ConflictRec& c) { return static_cast<int16_t>(c.code & 0xFFFF); }

void AddConflictRec(std::vector<ConflictRec>* list, int32_t kind, int16_t member, int32_t item, int32_t partner,
                    int32_t flag) {
  // The masks keep a negative member from spilling into the flag and kind: kind 1, flag 1, member
  // 5 gives 0x01010005.
  list->push_back(ConflictRec{(kind & 0xFF) << 24 | (flag & 0xFF) << 16 | (member & 0xFFFF), item, partner});
}

void AddStoryConflicts(std::vector<ConflictRec>* list, int32_t story, const ReserveView& request,
                       const std::vector<ReserveView>& others) {
  if (!IdInReserveList(request.stories, story)) return;
  for (const ReserveView& r : others) {
    if (!IdInReserveList(r.stories, story) || AreasDisjoint(request, r)) continue;
    const int32_t flag = request.head.hasArea != 0 && r.head.hasArea != 0 ? 1 : 0;
    for (int32_t layer : request.layers) {
      // If the request begins with the all value, a holder with layers yields a record whose
      // partner is that value rather than one per layer.
      if (IdInReserveList(r.layers, layer)) AddConflictRec(list, 1, r.head.owner, story, layer, flag);
    }
  }
}

void AddLayerConflicts(std::vector<ConflictRec>* list, int32_t layer, const ReserveView& request,
                       const std::vector<ReserveView>& others) {
  if (!IdInReserveList(request.layers, layer)) return;
  for (const ReserveView& r : others) {
    if (!IdInReserveList(r.layers, layer) || AreasDisjoint(request, r)) continue;
    const int32_t flag = request.head.hasArea != 0 && r.head.hasArea != 0 ? 1 : 0;
    for (int32_t story : request.stories) {
      if (IdInReserveList(r.stories, story)) AddConflictRec(list, 2, r.head.owner, layer, story, flag);
    }
  }
}

void AddSectionConflicts(std::vector<ConflictRec>* list, int32_t unId, int16_t lockedBy, int16_t me,
                         const std::vector<ReserveView>& others) {
  // A member who both locks the marker and lists the section gets two records, told apart by the
  // flag.
  if (lockedBy > 0 && lockedBy != me) AddConflictRec(list, 3, lockedBy, unId, 0, 1);
  for (const ReserveView& r : others) {
    if (IdInReserveList(r.cutPlanes, unId)) AddConflictRec(list, 3, r.head.owner, unId, 0, 0);
  }
}

void AddCamPathConflicts(std::vector<ConflictRec>* list, int32_t unId, const ReserveView& request,
                         const std::vector<ReserveView>& others) {
  if (!IdInReserveList(request.camSets, unId)) return;
  for (const ReserveView& r : others) {
    if (IdInReserveList(r.camSets, unId)) AddConflictRec(list, 4, r.head.owner, unId, 0, 0);
  }
}

std::string WriteConflictReport(const std::vector<ConflictRec>& list, const ConflictNames& names) {
  std::string text;
  if (list.empty() || names.item == nullptr || names.member == nullptr) return text;
  auto line = [&](std::string s) {
    if (s.size() > 255) s.resize(255);
    text += s;
    text += '\r';
  };
  // The kind starts equal to the first record's, so no dashed line opens the report; member and
  // item start one off, so the first of each is written.
  int32_t lastKind = ConflictKind(list.front());
  int32_t lastMember = ConflictMember(list.front()) - 1;
  int32_t lastItem = list.front().item - 1;
  for (const ConflictRec& c : list) {
    const int32_t kind = ConflictKind(c);
    if (kind != lastKind) {
      line("--------------------");
      lastKind = kind;
    }
    if (c.item != lastItem) {
      line(names.item(kind, c.item));
      lastItem = c.item;
    }
    const std::string who = names.member(ConflictMember(c));
    // These kinds have no partner item, so the line is finished here.
    if (kind == 3 || kind == 4) {
      if (ConflictFlag(c) != 0) {
        std::string t = names.lockedBy;
        const size_t at = t.find("^0");
        if (at != std::string::npos) t.replace(at, 2, who);
        line(t);
      } else {
        line(who);
      }
      continue;
    }
    if (ConflictMember(c) != lastMember) {
      line("    " + who);
      lastMember = ConflictMember(c);
    }
    // The partner is of the opposite kind: a story's partner is named as a layer (2), a layer's as
    // a story (1).
    line("        " + names.item(kind == 1 ? 2 : 1, c.partner) + (ConflictFlag(c) != 0 ? names.inArea : std::string()));
  }
  return text;
}
