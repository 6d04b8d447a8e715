// Region handles to span sets and back.
#include "platform/toolbox/quickdraw_rgncodec.h"

#include <cstring>
#include <vector>

#include "platform/toolbox/memory.h"

namespace tb::qdraw {
namespace {

// Turns the bytes behind a region handle into a span set and writes span sets back in the same
// form. Decoding checks every band against the handle's real size before reading its spans, then
// passes it to a SpanBuilder. Encoding settles the byte count first, because the handle is resized
// and its header written before any band goes in. Both encoders share that header step.
int16_t ReadI16(const char* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

void WriteI16(char* p, int16_t v) { std::memcpy(p, &v, 2); }

// The whole usable plane: region coordinates are 16-bit.
constexpr IRect kPlane{-32768, -32768, 32767, 32767};

// Sizes the handle and writes the header: the byte count and the bounds.
OSErr WriteRgnHead(RgnHandle rgn, Size size, const IRect& bb) {
  // The resize may move the block, so *rgn is read only after it has succeeded.
  SetHandleSize(reinterpret_cast<Handle>(rgn), size);
  if (MemError() != noErr) return MemError();
  char* p = reinterpret_cast<char*>(*rgn);
  const Rect box{static_cast<int16_t>(bb.top), static_cast<int16_t>(bb.left), static_cast<int16_t>(bb.bottom),
                 static_cast<int16_t>(bb.right)};
  // The size word is a signed 16-bit value: a region of 40000 bytes stores 32767.
  WriteI16(p, static_cast<int16_t>(size > 0x7FFF ? 0x7FFF : size));
  std::memcpy(p + 2, &box, sizeof(Rect));
  return noErr;
}

}  // namespace

OSErr EncodeRectRgn(const IRect& r, RgnHandle rgn) {
  if (rgn == nullptr) return nilHandleErr;
  return WriteRgnHead(rgn, 10, SectIRect(r, kPlane));
}

bool DecodeRgn(RgnHandle rgn, SpanSet* out) {
  out->Clear();
  if (rgn == nullptr || *rgn == nullptr) return false;
  const Size size = GetHandleSize(reinterpret_cast<Handle>(rgn));
  if (size < 10) return false;
  const char* p = reinterpret_cast<const char*>(*rgn);
  const int16_t rgnSize = ReadI16(p);
  Rect bbox;
  std::memcpy(&bbox, p + 2, sizeof(Rect));
  // Here the box is the whole region. An empty box is still valid and leaves the set empty.
  if (rgnSize == 10) {
    IRect r = ToIRect(bbox);
    if (!r.Empty()) *out = RectSpans(r);
    return true;
  }
  if (rgnSize < 10) return false;
  SpanBuilder builder(out);
  std::vector<int32_t> row;
  Size off = 10;
  int32_t prevBottom = INT32_MIN;
  for (;;) {
    if (off + 2 > size) break;
    const int16_t top = ReadI16(p + off);
    // A real band cannot start at the mark's value, since its bottom would have to exceed 32767.
    if (top == kRgnEndMark) return true;
    if (off + 6 > size) break;
    const int16_t bottom = ReadI16(p + off + 2);
    const int16_t n = ReadI16(p + off + 4);
    off += 6;
    // Gaps between bands are allowed, overlaps are not. Breaking out of the loop discards the
    // bands already added.
    if (top >= bottom || top < prevBottom || n <= 0) break;
    if (int64_t{off} + int64_t{n} * 4 > size) break;
    row.resize(2 * static_cast<size_t>(n));
    bool ok = true;
    for (int32_t k = 0; k < 2 * n; ++k) {
      row[k] = ReadI16(p + off + 2 * k);
      // Touching spans pass: 2, 5, 5, 9 is accepted and AddBand joins it to 2, 9. The pair 2, 2
      // fails the next test.
      if (k > 0 && row[k] < row[k - 1]) ok = false;
      if (k % 2 == 1 && row[k] == row[k - 1]) ok = false;
    }
    if (!ok) break;
    off += 4 * n;
    builder.AddBand(top, bottom, row.data(), n);
    prevBottom = bottom;
  }
  out->Clear();
  return false;
}

SpanSet RgnSpans(RgnHandle rgn) {
  SpanSet s;
  DecodeRgn(rgn, &s);
  return s;
}

OSErr EncodeRgn(const SpanSet& in, RgnHandle rgn) {
  if (rgn == nullptr) return nilHandleErr;
  // A set that lies on the plane is written as it is; only one beyond it is cut to it first.
  const IRect bounds = in.Bounds();
  const bool onPlane = in.Empty() || (bounds.top >= kPlane.top && bounds.left >= kPlane.left &&
                                      bounds.bottom <= kPlane.bottom && bounds.right <= kPlane.right);
  SpanSet cutCopy;
  if (!onPlane) cutCopy = SectRectSpans(in, kPlane);
  const SpanSet& cut = onPlane ? in : cutCopy;
  Size size = 10;
  if (!cut.Empty() && !cut.IsRect()) {
    // Header plus end mark; bands of one and two spans add 10 and 14, giving 36.
    int64_t total = 10 + 2;
    for (const Band& b : cut.bands) {
      if (b.count > 0x7FFF) return rgnTooBigErr;
      total += 6 + 4 * int64_t{b.count};
    }
    if (total > INT32_MAX / 2) return memFullErr;
    size = static_cast<Size>(total);
  }
  // The size refusals above come first, so they leave the handle untouched.
  if (const OSErr err = WriteRgnHead(rgn, size, cut.Bounds()); err != noErr) return err;
  if (size == 10) return noErr;
  char* p = reinterpret_cast<char*>(*rgn);
  Size off = 10;
  for (const Band& b : cut.bands) {
    WriteI16(p + off, static_cast<int16_t>(b.top));
    WriteI16(p + off + 2, static_cast<int16_t>(b.bottom));
    WriteI16(p + off + 4, static_cast<int16_t>(b.count));
    off += 6;
    const int32_t* sp = cut.Spans(b);
    for (int32_t k = 0; k < 2 * b.count; ++k) WriteI16(p + off + 2 * k, static_cast<int16_t>(sp[k]));
    off += 4 * b.count;
  }
  WriteI16(p + off, kRgnEndMark);
  return noErr;
}

}  // namespace tb::qdraw
