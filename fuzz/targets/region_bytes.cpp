// Region byte forms: a region handle holding the input's bytes (as regions are copied from files and
// the clipboard) is decoded, used in every set operation with a region the program made, tested
// against points and rectangles, and written back.
#include <cstring>

#include "fuzz_target.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw_rgncodec.h"
#include "platform/toolbox/quickdraw_spans.h"
#include "platform/toolbox/regions.h"

MX_FUZZ_TARGET(region_bytes) {
  tb::RgnHandle rgn = tb::NewRgn();
  tb::RgnHandle other = tb::NewRgn();
  tb::RgnHandle dst = tb::NewRgn();
  if (rgn == nullptr || other == nullptr || dst == nullptr) return 0;
  tb::SetHandleSize(reinterpret_cast<tb::Handle>(rgn), static_cast<tb::Size>(size));
  if (size > 0) std::memcpy(*reinterpret_cast<tb::Handle>(rgn), data, size);
  tb::qdraw::SpanSet spans;
  tb::qdraw::DecodeRgn(rgn, &spans);
  tb::SetRectRgn(other, -5, -5, 40, 30);
  tb::SectRgn(rgn, other, dst);
  tb::UnionRgn(rgn, other, dst);
  tb::DiffRgn(other, rgn, dst);
  tb::XorRgn(rgn, other, dst);
  tb::CopyRgn(rgn, dst);
  tb::OffsetRgn(dst, 7, -3);
  tb::InsetRgn(dst, 2, 2);
  tb::PtInRgn(tb::Point{3, 4}, rgn);
  tb::Rect r{0, 0, 10, 10};
  tb::RectInRgn(&r, rgn);
  tb::EqualRgn(rgn, dst);
  tb::EmptyRgn(rgn);
  tb::GetRegionBounds(rgn, &r);
  tb::qdraw::EncodeRgn(spans, dst);
  tb::DisposeRgn(rgn);
  tb::DisposeRgn(other);
  tb::DisposeRgn(dst);
  return 0;
}

MX_FUZZ_SEEDS(region_bytes) {
  auto bytes = [](tb::RgnHandle rgn) {
    tb::Handle h = reinterpret_cast<tb::Handle>(rgn);
    return std::string(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  };
  tb::RgnHandle a = tb::NewRgn();
  tb::RgnHandle b = tb::NewRgn();
  tb::RgnHandle c = tb::NewRgn();
  out.Add("seed-empty", bytes(a));
  tb::SetRectRgn(a, 10, 10, 50, 40);
  out.Add("seed-rect", bytes(a));
  tb::SetRectRgn(b, 30, 0, 70, 20);
  tb::UnionRgn(a, b, c);
  out.Add("seed-union", bytes(c));
  tb::SetRectRgn(b, 20, 20, 30, 30);
  tb::DiffRgn(a, b, c);
  out.Add("seed-hole", bytes(c));
  tb::DisposeRgn(a);
  tb::DisposeRgn(b);
  tb::DisposeRgn(c);
}
