// Sets of pixels as sorted horizontal bands of spans: the working form of regions and of every shape
// QuickDraw draws.
//
// A band covers the rows top..bottom-1 and holds sorted, disjoint, non-touching spans [left, right)
// that are the same on each of its rows. Bands are sorted, do not overlap, and two touching bands
// never hold the same spans (they are merged), so equal sets have equal representations. Coordinates
// are 32-bit so that shapes near the edge of the 16-bit plane (a wide pen, an offset) never overflow;
// they are cut back to the plane only when stored in a region handle.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/toolbox/types.h"

namespace tb::qdraw {

// Integer division rounding down and up (b > 0), and narrowing that saturates.
inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
inline int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
inline int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

struct IRect {
  int32_t top;
  int32_t left;
  int32_t bottom;
  int32_t right;
  bool Empty() const { return bottom <= top || right <= left; }
};

inline IRect ToIRect(const Rect& r) { return IRect{r.top, r.left, r.bottom, r.right}; }
// The intersection; (0,0,0,0) when it is empty.
inline IRect SectIRect(const IRect& a, const IRect& b) {
  const IRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                std::min(a.right, b.right)};
  return r.Empty() ? IRect{0, 0, 0, 0} : r;
}

struct Band {
  int32_t top;
  int32_t bottom;
  int32_t first;  // index of the band's first span in SpanSet::xs (in spans, not values)
  int32_t count;  // number of spans
};

struct SpanSet {
  std::vector<Band> bands;
  std::vector<int32_t> xs;  // left, right of each span in turn

  bool Empty() const { return bands.empty(); }
  IRect Bounds() const;  // (0,0,0,0) when empty
  bool IsRect() const { return bands.size() == 1 && bands[0].count == 1; }
  const int32_t* Spans(const Band& b) const { return xs.data() + 2 * b.first; }
  void Clear() {
    bands.clear();
    xs.clear();
  }
};

// Appends rows or bands in increasing order, merging touching bands that hold the same spans.
class SpanBuilder {
 public:
  explicit SpanBuilder(SpanSet* out) : out_(out) { out_->Clear(); }
  // Spans are pairs [left, right); they must be sorted and disjoint. Empty spans are dropped and
  // touching ones joined. top must not be above the bottom of the previous band.
  void AddBand(int32_t top, int32_t bottom, const int32_t* spans, int32_t count);
  void AddRow(int32_t y, const int32_t* spans, int32_t count) { AddBand(y, y + 1, spans, count); }
  void AddRowSpan(int32_t y, int32_t left, int32_t right) {
    int32_t s[2] = {left, right};
    AddBand(y, y + 1, s, 1);
  }

 private:
  SpanSet* out_;
};

enum class SetOp { kUnion, kSect, kDiff, kXor };

SpanSet RectSpans(const IRect& r);
void CombineSpans(const SpanSet& a, const SpanSet& b, SetOp op, SpanSet* out);
SpanSet Combined(const SpanSet& a, const SpanSet& b, SetOp op);
// The union of many sets: in the order of their tops, runs of sets whose rows overlap are each taken as
// a balanced tree of unions (neighbours in pairs, then the pairs in pairs ...) and the runs joined by
// copying, so that n pieces cost at most about n log n span operations instead of the n^2 of adding
// them one by one, and about n when they lie in many separate rows. The pieces are used up.
SpanSet UnionOfAll(std::vector<SpanSet> pieces);
SpanSet SectRectSpans(const SpanSet& a, const IRect& r);
void OffsetSpans(SpanSet* s, int32_t dh, int32_t dv);
// Positive dh, dv shrink the set (a pixel stays when the whole (2dh+1) x (2dv+1) box around it is
// inside); negative values grow it by the same box.
SpanSet InsetSpans(const SpanSet& s, int32_t dh, int32_t dv);
bool SpansContain(const SpanSet& s, int32_t h, int32_t v);
bool SpansEqual(const SpanSet& a, const SpanSet& b);
int64_t SpansArea(const SpanSet& s);
// Sorts and merges an arbitrary list of spans (pairs) in place; returns the new span count.
int32_t NormalizeSpans(int32_t* spans, int32_t count);

}  // namespace tb::qdraw
