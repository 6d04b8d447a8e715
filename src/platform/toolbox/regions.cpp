// The region calls over the span-set algebra.
#include "platform/toolbox/regions.h"

#include <vector>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_rgncodec.h"

namespace tb {

using qdraw::SetOp;
using qdraw::SpanSet;

namespace {

// The result of EncodeRgn goes to SetQDErr here, so callers return nothing themselves. A null dst
// is skipped without touching the error.
void Store(const SpanSet& s, RgnHandle dst) {
  if (dst == nullptr) return;
  qdraw::SetQDErr(qdraw::EncodeRgn(s, dst));
}

// Both sources are decoded into span sets before dst is written, so dst may be the same handle as
// a or b. If one handle is null nothing is written and no error is set.
void Combine(RgnHandle a, RgnHandle b, RgnHandle dst, SetOp op) {
  if (a == nullptr || b == nullptr || dst == nullptr) return;
  Store(qdraw::Combined(qdraw::RgnSpans(a), qdraw::RgnSpans(b), op), dst);
}

}  // namespace

// Ten bytes are the size word (2) plus the four 16-bit box sides (8). The cleared box 0,0,0,0 is
// empty, so once rgnSize is 10 the handle holds a valid empty region.
RgnHandle NewRgn() {
  Handle h = NewHandleClear(10);
  if (h == nullptr) {
    qdraw::SetQDErr(MemError());
    return nullptr;
  }
  auto rgn = reinterpret_cast<RgnHandle>(h);
  (*rgn)->rgnSize = 10;
  return rgn;
}

void DisposeRgn(RgnHandle rgn) {
  if (rgn != nullptr) DisposeHandle(reinterpret_cast<Handle>(rgn));
}

// The copy decodes and encodes again instead of moving bytes, so a source that cannot be read as a
// region gives an empty destination.
void CopyRgn(RgnHandle srcRgn, RgnHandle dstRgn) {
  if (srcRgn == nullptr || dstRgn == nullptr || srcRgn == dstRgn) return;
  Store(qdraw::RgnSpans(srcRgn), dstRgn);
}

void SetEmptyRgn(RgnHandle rgn) { Store(SpanSet{}, rgn); }

void SetRectRgn(RgnHandle rgn, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (rgn == nullptr) return;
  // IRect takes top before left, unlike the arguments of this call.
  qdraw::SetQDErr(qdraw::EncodeRectRgn(qdraw::IRect{top, left, bottom, right}, rgn));
}

void RectRgn(RgnHandle rgn, const Rect* r) {
  if (r == nullptr) return;
  SetRectRgn(rgn, r->left, r->top, r->right, r->bottom);
}

// The shift is made on a decoded copy, and the handle is written only by the final Store.
void OffsetRgn(RgnHandle rgn, int16_t dh, int16_t dv) {
  if (rgn == nullptr) return;
  SpanSet s = qdraw::RgnSpans(rgn);
  qdraw::OffsetSpans(&s, dh, dv);
  Store(s, rgn);
}

void InsetRgn(RgnHandle rgn, int16_t dh, int16_t dv) {
  if (rgn == nullptr) return;
  Store(qdraw::InsetSpans(qdraw::RgnSpans(rgn), dh, dv), rgn);
}

void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { Combine(a, b, dst, SetOp::kSect); }
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { Combine(a, b, dst, SetOp::kUnion); }
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { Combine(a, b, dst, SetOp::kDiff); }
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { Combine(a, b, dst, SetOp::kXor); }

void UnionRgns(const RgnHandle* rgns, int32_t count, RgnHandle dstRgn) {
  if (dstRgn == nullptr || (rgns == nullptr && count > 0)) return;
  std::vector<SpanSet> pieces;
  // A negative count must not reach the cast, where it would turn into a huge size_t; it leaves
  // the list empty, as zero does.
  pieces.reserve(count > 0 ? static_cast<size_t>(count) : 0);
  for (int32_t i = 0; i < count; ++i) {
    if (rgns[i] != nullptr) pieces.push_back(qdraw::RgnSpans(rgns[i]));
  }
  // All sources are decoded by now, so dstRgn may be among them.
  Store(qdraw::UnionOfAll(std::move(pieces)), dstRgn);
}

void RectsRgn(RgnHandle dstRgn, const Rect* rects, int32_t count) {
  if (dstRgn == nullptr || (rects == nullptr && count > 0)) return;
  std::vector<SpanSet> pieces;
  pieces.reserve(count > 0 ? static_cast<size_t>(count) : 0);
  for (int32_t i = 0; i < count; ++i) pieces.push_back(qdraw::RectSpans(qdraw::ToIRect(rects[i])));
  Store(qdraw::UnionOfAll(std::move(pieces)), dstRgn);
}

Boolean PtInRgn(Point pt, RgnHandle rgn) {
  return qdraw::SpansContain(qdraw::RgnSpans(rgn), pt.h, pt.v) ? kTrue : kFalse;
}

// True when the rectangle and the region share some area; the region need not contain the whole
// rectangle.
Boolean RectInRgn(const Rect* r, RgnHandle rgn) {
  if (r == nullptr) return kFalse;
  return qdraw::SectRectSpans(qdraw::RgnSpans(rgn), qdraw::ToIRect(*r)).Empty() ? kFalse : kTrue;
}

Boolean EqualRgn(RgnHandle a, RgnHandle b) {
  return qdraw::SpansEqual(qdraw::RgnSpans(a), qdraw::RgnSpans(b)) ? kTrue : kFalse;
}

Boolean EmptyRgn(RgnHandle rgn) {
  // A rectangular region (its 10-byte form) is empty when its box is: no span set is made for it.
  if (rgn != nullptr && *rgn != nullptr && GetHandleSize(reinterpret_cast<Handle>(rgn)) >= 10 && (*rgn)->rgnSize == 10) {
    return qdraw::ToIRect((*rgn)->rgnBBox).Empty() ? kTrue : kFalse;
  }
  // Larger regions, and handles that fail the size checks above, are decoded.
  return qdraw::RgnSpans(rgn).Empty() ? kTrue : kFalse;
}

void GetRegionBounds(RgnHandle rgn, Rect* bounds) {
  if (bounds == nullptr) return;
  const qdraw::IRect b = qdraw::RgnSpans(rgn).Bounds();
  *bounds = Rect{static_cast<int16_t>(b.top), static_cast<int16_t>(b.left), static_cast<int16_t>(b.bottom),
                 static_cast<int16_t>(b.right)};
}

}  // namespace tb
