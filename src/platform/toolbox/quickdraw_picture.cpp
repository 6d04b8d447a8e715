// Recording pictures (OpenPicture .. ClosePicture): while a picture is open on a port, the standard
// bottleneck procedures add what they draw to it as enhanced-metafile records (lines as a move and a
// line, rectangles, ovals, rounded rectangles, arcs, polygons, texts, and picture comments as comment
// records; before a drawing record the port's drawing state when it changed), and the pen is hidden
// as QuickDraw hides it, so nothing is drawn unless the caller shows the pen. Regions are recorded as
// lists of rectangles, pixels copied into the port (the bits procedure, bitmap pictures drawn) as
// stretched bitmap records, a copy's mask region as a clip region around its record. ClosePicture
// makes the picture of the metafile kind: the 24-byte header, then the metafile (its header, the records, the
// end record), its frame the picture frame at the screen's resolution.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_copy.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_rgncodec.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/metafiles.h"

namespace tb {
namespace {

using namespace qdraw;  // the record kinds

constexpr int32_t kPictHeaderBytes = 24;
constexpr uint32_t kRgnCopy = 5;
constexpr uint32_t kRdhRectangles = 1;
constexpr uint32_t kBitsRecordHead = 80;  // type, size and the fixed fields before the bitmap
// The largest picture a recording makes; drawing past it is not recorded.
constexpr size_t kMaxPictureBytes = 64u << 20;

struct PictRecorder {
  GrafPtr port;
  PicHandle pict;
  Rect frame;
  std::vector<uint8_t> records;
  uint32_t count = 0;
  bool hasState = false;
  bool paused = false;
  qdraw::PictState state{};
};

std::vector<PictRecorder> gPictRecorders;

PictRecorder* FindPictRecorder(GrafPtr port) {
  for (PictRecorder& r : gPictRecorders) {
    if (r.port == port) return &r;
  }
  return nullptr;
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out->insert(out->end(), p, p + 4);
}

void Put16(std::vector<uint8_t>* out, int16_t v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out->insert(out->end(), p, p + 2);
}

// One record: its type, its size (the body padded to 4 bytes) and the body.
void AddRecord(GrafPtr port, uint32_t type, const std::vector<uint8_t>& body) {
  PictRecorder* r = FindPictRecorder(port);
  if (r == nullptr) return;
  const size_t padded = (body.size() + 3) & ~size_t{3};
  if (r->records.size() + 8 + padded > kMaxPictureBytes) return;
  Put32(&r->records, type);
  Put32(&r->records, static_cast<uint32_t>(8 + padded));
  r->records.insert(r->records.end(), body.begin(), body.end());
  r->records.resize(r->records.size() + (padded - body.size()), 0);
  ++r->count;
}

// The port's drawing state as a comment record, when it differs from the last one recorded.
void RecordState(GrafPtr port, GrafVerb verb) {
  PictRecorder* r = FindPictRecorder(port);
  if (r == nullptr) return;
  qdraw::PictState st{};
  st.verb = verb;
  st.pnSize = port->pnSize;
  st.pnMode = port->pnMode;
  st.fore = port->rgbFgColor;
  st.back = port->rgbBkColor;
  st.pnPat = port->pnPat;
  st.fillPat = port->fillPat;
  st.bkPat = port->bkPat;
  st.txFont = port->txFont;
  st.txFace = port->txFace;
  st.txSize = port->txSize;
  st.txMode = port->txMode;
  if (r->hasState && std::memcmp(&st, &r->state, sizeof st) == 0) return;
  r->state = st;
  r->hasState = true;
  std::vector<uint8_t> b;
  Put32(&b, static_cast<uint32_t>(4 + sizeof st));
  Put32(&b, qdraw::kPictStateTag);
  const auto* p = reinterpret_cast<const uint8_t*>(&st);
  b.insert(b.end(), p, p + sizeof st);
  AddRecord(port, kEmrGdiComment, b);
}

std::vector<uint8_t> RectBody(const Rect& rect) {
  std::vector<uint8_t> b;
  for (int32_t v : {int32_t{rect.left}, int32_t{rect.top}, int32_t{rect.right}, int32_t{rect.bottom}}) {
    Put32(&b, static_cast<uint32_t>(v));
  }
  return b;
}

// Room left in the recording for a record of a body of n bytes.
bool RecordFits(GrafPtr port, size_t n) {
  const PictRecorder* r = FindPictRecorder(port);
  return r != nullptr && n <= kMaxPictureBytes && r->records.size() + 8 + n + 3 <= kMaxPictureBytes;
}

// A region's data as the metafile keeps it: a 32-byte header (its size, the rectangle kind, the
// count of rectangles, their bytes, the bounds), then the rectangles (left, top, right, bottom), one
// for each span of each band.
std::vector<uint8_t> RgnData(const qdraw::SpanSet& rgn) {
  std::vector<uint8_t> rects;
  uint32_t count = 0;
  for (const qdraw::Band& b : rgn.bands) {
    const int32_t* sp = rgn.Spans(b);
    for (int32_t k = 0; k < b.count; ++k) {
      for (int32_t v : {sp[2 * k], b.top, sp[2 * k + 1], b.bottom}) Put32(&rects, static_cast<uint32_t>(v));
      ++count;
    }
  }
  const qdraw::IRect box = rgn.Bounds();
  std::vector<uint8_t> d;
  Put32(&d, kRgnDataHeaderSize);
  Put32(&d, kRdhRectangles);
  Put32(&d, count);
  Put32(&d, static_cast<uint32_t>(rects.size()));
  for (int32_t v : {box.left, box.top, box.right, box.bottom}) Put32(&d, static_cast<uint32_t>(v));
  d.insert(d.end(), rects.begin(), rects.end());
  return d;
}

// Sets (a region) or clears (nil) the clip of the records that follow.
void RecordClipRgn(GrafPtr port, const qdraw::SpanSet* rgn) {
  std::vector<uint8_t> data;
  if (rgn != nullptr) data = RgnData(*rgn);
  if (!RecordFits(port, 8 + data.size())) return;
  std::vector<uint8_t> b;
  Put32(&b, static_cast<uint32_t>(data.size()));
  Put32(&b, kRgnCopy);
  b.insert(b.end(), data.begin(), data.end());
  AddRecord(port, kEmrExtSelectClipRgn, b);
}

// The bits record of a packed bitmap (header, table and pixels in one block of dibBytes) stretched
// onto dst.
void AddBitsRecord(GrafPtr port, const uint8_t* dib, int64_t dibBytes, int32_t tableBytes, int32_t width,
                   int32_t height, const Rect& dst, int16_t mode) {
  const int64_t bmi = emu::kDIBInfoSize + int64_t{tableBytes};
  if (dibBytes < bmi || !RecordFits(port, static_cast<size_t>(kBitsRecordHead - 8 + dibBytes))) return;
  std::vector<uint8_t> b = RectBody(dst);
  for (int32_t v : {int32_t{dst.left}, int32_t{dst.top}, 0, 0, width, height}) Put32(&b, static_cast<uint32_t>(v));
  Put32(&b, kBitsRecordHead);
  Put32(&b, static_cast<uint32_t>(bmi));
  Put32(&b, static_cast<uint32_t>(kBitsRecordHead + bmi));
  Put32(&b, static_cast<uint32_t>(dibBytes - bmi));
  Put32(&b, 0);  // the colour table holds colours
  Put32(&b, qdraw::PictRopOfMode(mode));
  Put32(&b, static_cast<uint32_t>(int32_t{dst.right} - dst.left));
  Put32(&b, static_cast<uint32_t>(int32_t{dst.bottom} - dst.top));
  b.insert(b.end(), dib, dib + dibBytes);
  AddRecord(port, kEmrStretchDIBits, b);
}

void PutColorEntry(std::vector<uint8_t>* out, const RGBColor& c) {
  out->push_back(static_cast<uint8_t>(c.blue >> 8));
  out->push_back(static_cast<uint8_t>(c.green >> 8));
  out->push_back(static_cast<uint8_t>(c.red >> 8));
  out->push_back(0);
}

}  // namespace

namespace qdraw {

bool IsRecordingPict(GrafPtr port) {
  if (port == nullptr || port->picSave == nullptr) return false;
  const PictRecorder* r = FindPictRecorder(port);
  return r != nullptr && !r->paused;
}

void PausePictRecording(GrafPtr port, bool paused) {
  if (PictRecorder* r = FindPictRecorder(port)) r->paused = paused;
}

namespace {

// The raster operations of the eight boolean source modes, for a white background: copy, the source's
// black painted (dst and src), XOR where the source is black (not (dst xor src)), the source's black
// made white (dst or not src), then the same with the source inverted.
constexpr uint32_t kModeRops[8] = {0x00CC0020, 0x008800C6, 0x00990066, 0x00BB0226,
                                   0x00330008, 0x00220326, 0x00660046, 0x00EE0086};

}  // namespace

uint32_t PictRopOfMode(int16_t mode) {
  int32_t op = mode & ~ditherCopy;
  if (op >= patCopy && op <= notPatBic) op -= patCopy;
  return op >= srcCopy && op <= notSrcBic ? kModeRops[op] : kModeRops[srcCopy];
}

int16_t PictModeOfRop(uint32_t rop) {
  for (int16_t m = srcCopy; m <= notSrcBic; ++m) {
    if (kModeRops[m] == rop) return m;
  }
  return srcCopy;
}

void RecordPictRgn(GrafPtr port, GrafVerb verb, const SpanSet& rgn) {
  if (rgn.Empty()) return;
  const std::vector<uint8_t> data = RgnData(rgn);
  if (!RecordFits(port, 40 + data.size())) return;
  RecordState(port, verb);
  const IRect box = rgn.Bounds();
  std::vector<uint8_t> b;
  for (int32_t v : {box.left, box.top, box.right, box.bottom}) Put32(&b, static_cast<uint32_t>(v));
  Put32(&b, static_cast<uint32_t>(data.size()));
  uint32_t type = kEmrPaintRgn;
  switch (verb) {
    case kQDGrafVerbFrame:
      type = kEmrFrameRgn;
      Put32(&b, 0);  // no brush object: the state's pen pattern
      Put32(&b, static_cast<uint32_t>(int32_t{port->pnSize.h}));
      Put32(&b, static_cast<uint32_t>(int32_t{port->pnSize.v}));
      break;
    case kQDGrafVerbInvert: type = kEmrInvertRgn; break;
    case kQDGrafVerbErase:
    case kQDGrafVerbFill:
      type = kEmrFillRgn;
      Put32(&b, 0);  // no brush object: the state's pattern of the verb
      break;
    default: break;
  }
  b.insert(b.end(), data.begin(), data.end());
  AddRecord(port, type, b);
}

void RecordPictDIB(GrafPtr port, const void* dib, int64_t size, const Rect& dst, int16_t mode) {
  int32_t colors = 0, tableBytes = 0, pixelOffset = 0, stored = 0;
  if (dib == nullptr || !emu::IsPackedDIBSound(dib, size) ||
      !emu::GetDIBInfo(dib, &colors, &tableBytes, nullptr, &pixelOffset, &stored, nullptr)) {
    return;
  }
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, dib, sizeof info);
  RecordState(port, kQDGrafVerbPaint);
  AddBitsRecord(port, static_cast<const uint8_t*>(dib), int64_t{pixelOffset} + stored, tableBytes, info.biWidth,
                info.biHeight < 0 ? -info.biHeight : info.biHeight, dst, mode);
}

void RecordPictBits(GrafPtr port, const BitMap* srcBits, const Rect& srcRect, const Rect& dstRect, int16_t mode,
                    RgnHandle maskRgn) {
  PixView src;
  if (!ViewOfBitMap(srcBits, &src)) return;
  // The part of the source rectangle that has pixels, and the part of the destination it goes to.
  const IRect want = ToIRect(srcRect);
  const IRect have = SectIRect(want, src.bounds);
  if (have.Empty() || ToIRect(dstRect).Empty()) return;
  const int64_t sw = int64_t{want.right} - want.left, sh = int64_t{want.bottom} - want.top;
  const int64_t dw = int64_t{dstRect.right} - dstRect.left, dh = int64_t{dstRect.bottom} - dstRect.top;
  const Rect dst{Clamp16(dstRect.top + FloorDiv((int64_t{have.top} - want.top) * dh, sh)),
                 Clamp16(dstRect.left + FloorDiv((int64_t{have.left} - want.left) * dw, sw)),
                 Clamp16(dstRect.top + FloorDiv((int64_t{have.bottom} - want.top) * dh, sh)),
                 Clamp16(dstRect.left + FloorDiv((int64_t{have.right} - want.left) * dw, sw))};
  const int32_t w = have.right - have.left, h = have.bottom - have.top;
  const bool oneBit = src.depth == 1 && !src.direct;
  const int64_t rowBytes = oneBit ? (int64_t{w} + 31) / 32 * 4 : int64_t{w} * 4;
  const int32_t tableBytes = oneBit ? 8 : 0;
  const int64_t dibBytes = emu::kDIBInfoSize + tableBytes + rowBytes * h;
  if (!RecordFits(port, static_cast<size_t>(dibBytes + kBitsRecordHead))) return;
  // The bitmap, its rows from the top down.
  std::vector<uint8_t> dib;
  const w32::BITMAPINFOHEADER info{static_cast<uint32_t>(emu::kDIBInfoSize), w, -h, 1,
                                   static_cast<uint16_t>(oneBit ? 1 : 32), w32::BI_RGB,
                                   static_cast<uint32_t>(rowBytes * h), 0, 0, oneBit ? 2u : 0u, 0};
  const auto* ip = reinterpret_cast<const uint8_t*>(&info);
  dib.insert(dib.end(), ip, ip + sizeof info);
  if (oneBit) {
    PutColorEntry(&dib, port->rgbBkColor);
    PutColorEntry(&dib, port->rgbFgColor);
  }
  const size_t pixels = dib.size();
  dib.resize(static_cast<size_t>(dibBytes), 0);
  if (oneBit) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = dib.data() + pixels + static_cast<size_t>(y) * rowBytes;
      for (int32_t x = 0; x < w; ++x) {
        if (GetPixel(src, have.left - src.bounds.left + x, have.top - src.bounds.top + y) != 0) {
          row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
        }
      }
    }
  } else {
    // Any other depth through the pixel copy into 32-bit pixels (pad, red, green, blue), then turned
    // into the bitmap's blue, green, red, pad.
    std::vector<uint8_t> work(static_cast<size_t>(rowBytes) * h, 0);
    const PixView to{work.data(), static_cast<int32_t>(rowBytes), IRect{0, 0, h, w}, 32, true, nullptr};
    CopyPixels(src, have, to, IRect{0, 0, h, w}, srcCopy, nullptr, port->rgbFgColor, port->rgbBkColor);
    for (size_t i = 0; i + 3 < work.size(); i += 4) {
      uint8_t* out = dib.data() + pixels + i;
      out[0] = work[i + 3];
      out[1] = work[i + 2];
      out[2] = work[i + 1];
      out[3] = 0;
    }
  }
  const bool masked = maskRgn != nullptr;
  SpanSet mask;
  if (masked) mask = RgnSpans(maskRgn);
  RecordState(port, kQDGrafVerbPaint);
  if (masked) RecordClipRgn(port, &mask);
  AddBitsRecord(port, dib.data(), dibBytes, tableBytes, w, h, dst, mode);
  if (masked) RecordClipRgn(port, nullptr);
}

void RecordPictLine(GrafPtr port, Point from, Point to) {
  RecordState(port, kQDGrafVerbFrame);
  std::vector<uint8_t> a, b;
  Put32(&a, static_cast<uint32_t>(int32_t{from.h}));
  Put32(&a, static_cast<uint32_t>(int32_t{from.v}));
  Put32(&b, static_cast<uint32_t>(int32_t{to.h}));
  Put32(&b, static_cast<uint32_t>(int32_t{to.v}));
  AddRecord(port, kEmrMoveToEx, a);
  AddRecord(port, kEmrLineTo, b);
}

void RecordPictShape(GrafPtr port, GrafVerb verb, bool oval, const Rect& r) {
  RecordState(port, verb);
  AddRecord(port, oval ? kEmrEllipse : kEmrRectangle, RectBody(r));
}

void RecordPictRRect(GrafPtr port, GrafVerb verb, const Rect& r, int16_t ovalWidth, int16_t ovalHeight) {
  RecordState(port, verb);
  std::vector<uint8_t> b = RectBody(r);
  Put32(&b, static_cast<uint32_t>(int32_t{ovalWidth}));
  Put32(&b, static_cast<uint32_t>(int32_t{ovalHeight}));
  AddRecord(port, kEmrRoundRect, b);
}

// An arc as the metafile keeps it: the box and the points of two radials, the arc running
// counterclockwise from the first to the second, which is QuickDraw's clockwise arc from the second.
// The radials' points lie 256 times the box's half sizes out, so that the angles read back exactly.
void RecordPictArc(GrafPtr port, GrafVerb verb, const Rect& r, int16_t startAngle, int16_t arcAngle) {
  RecordState(port, verb);
  const double cx = (static_cast<double>(r.left) + r.right) / 2.0, cy = (static_cast<double>(r.top) + r.bottom) / 2.0;
  const double rx = std::max(1.0, (static_cast<double>(r.right) - r.left) / 2.0) * 256.0;
  const double ry = std::max(1.0, (static_cast<double>(r.bottom) - r.top) / 2.0) * 256.0;
  auto radial = [&](int32_t angle, std::vector<uint8_t>* b) {
    const double a = angle * 3.14159265358979323846 / 180.0;
    Put32(b, static_cast<uint32_t>(static_cast<int32_t>(std::lround(cx + std::sin(a) * rx))));
    Put32(b, static_cast<uint32_t>(static_cast<int32_t>(std::lround(cy - std::cos(a) * ry))));
  };
  std::vector<uint8_t> b = RectBody(r);
  const int32_t from = startAngle, to = int32_t{startAngle} + arcAngle;
  radial(arcAngle >= 0 ? to : from, &b);
  radial(arcAngle >= 0 ? from : to, &b);
  AddRecord(port, kEmrArc, b);
}

// A text as a text-out record of one-byte characters at the pen's place.
void RecordPictText(GrafPtr port, Point at, const uint8_t* bytes, int16_t byteCount) {
  if (bytes == nullptr || byteCount <= 0) return;
  RecordState(port, kQDGrafVerbFrame);
  std::vector<uint8_t> b = RectBody(Rect{at.v, at.h, at.v, at.h});
  Put32(&b, 1);  // graphics mode
  const float one = 1.0f;
  uint32_t oneBits = 0;
  std::memcpy(&oneBits, &one, 4);
  Put32(&b, oneBits);
  Put32(&b, oneBits);
  Put32(&b, static_cast<uint32_t>(int32_t{at.h}));
  Put32(&b, static_cast<uint32_t>(int32_t{at.v}));
  Put32(&b, static_cast<uint32_t>(byteCount));
  Put32(&b, 76);  // the characters' offset in the record
  Put32(&b, 0);
  const std::vector<uint8_t> box = RectBody(Rect{at.v, at.h, at.v, at.h});
  b.insert(b.end(), box.begin(), box.end());
  Put32(&b, 0);  // no advances
  b.insert(b.end(), bytes, bytes + byteCount);
  AddRecord(port, kEmrExtTextOutA, b);
}

void RecordPictPoly(GrafPtr port, GrafVerb verb, const std::vector<Point>& pts) {
  if (pts.empty()) return;
  const bool closed = verb != kQDGrafVerbFrame;
  RecordState(port, verb);
  Rect box{pts[0].v, pts[0].h, pts[0].v, pts[0].h};
  for (const Point& p : pts) {
    box.top = std::min(box.top, p.v);
    box.left = std::min(box.left, p.h);
    box.bottom = std::max(box.bottom, p.v);
    box.right = std::max(box.right, p.h);
  }
  std::vector<uint8_t> b = RectBody(box);
  Put32(&b, static_cast<uint32_t>(pts.size()));
  for (const Point& p : pts) {
    Put16(&b, p.h);
    Put16(&b, p.v);
  }
  AddRecord(port, closed ? kEmrPolygon16 : kEmrPolyline16, b);
}

void DropPictRecording(GrafPtr port) {
  for (size_t i = 0; i < gPictRecorders.size(); ++i) {
    if (gPictRecorders[i].port == port) {
      DisposeHandle(port->picSave);
      port->picSave = nullptr;
      gPictRecorders.erase(gPictRecorders.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

}  // namespace qdraw

PicHandle OpenPicture(const Rect* picFrame) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || picFrame == nullptr || port->picSave != nullptr) return nullptr;
  Handle pict = NewHandleClear(kPictHeaderBytes);
  Handle marker = NewHandle(0);
  if (pict == nullptr || marker == nullptr) {
    if (pict != nullptr) DisposeHandle(pict);
    if (marker != nullptr) DisposeHandle(marker);
    return nullptr;
  }
  port->picSave = marker;
  gPictRecorders.push_back(PictRecorder{port, reinterpret_cast<PicHandle>(pict), *picFrame, {}, 0});
  HidePen();
  return reinterpret_cast<PicHandle>(pict);
}

void PicComment(int16_t kind, int16_t dataSize, Handle dataHandle) {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return;
  if (port->grafProcs != nullptr && port->grafProcs->commentProc != nullptr) {
    port->grafProcs->commentProc(kind, dataSize, dataHandle);
  } else {
    StdComment(kind, dataSize, dataHandle);
  }
}

void RecordPictComment(int16_t kind, int16_t dataSize, Handle dataHandle) {
  GrafPtr port = qd.thePort;
  if (!qdraw::IsRecordingPict(port)) return;
  // The comment's data: the kind, the size and the bytes (within the handle) behind a tag.
  int32_t size = dataSize > 0 && dataHandle != nullptr && *dataHandle != nullptr
                     ? std::min<int32_t>(dataSize, GetHandleSize(dataHandle))
                     : 0;
  if (size < 0) size = 0;
  std::vector<uint8_t> b;
  Put32(&b, static_cast<uint32_t>(8 + size));
  Put32(&b, kQDCommentTag);
  Put16(&b, kind);
  Put16(&b, static_cast<int16_t>(size));
  if (size > 0) b.insert(b.end(), *dataHandle, *dataHandle + size);
  AddRecord(port, kEmrGdiComment, b);
}

void ClosePicture() {
  GrafPtr port = qd.thePort;
  PictRecorder* r = FindPictRecorder(port);
  if (r == nullptr) return;
  PictRecorder rec = std::move(*r);
  qdraw::DropPictRecording(port);
  ShowPen();
  w32::HDC dc = w32::GetScreenDC();
  const int64_t horzRes = std::max(1, w32::GetDeviceCaps(dc, w32::HORZRES));
  const int64_t vertRes = std::max(1, w32::GetDeviceCaps(dc, w32::VERTRES));
  const int64_t horzSize = w32::GetDeviceCaps(dc, w32::HORZSIZE), vertSize = w32::GetDeviceCaps(dc, w32::VERTSIZE);
  w32::ENHMETAHEADER h{};
  h.iType = w32::EMR_HEADER;
  h.nSize = sizeof h;
  h.rclBounds = w32::RECTL{rec.frame.left, rec.frame.top, rec.frame.right, rec.frame.bottom};
  h.rclFrame = w32::RECTL{static_cast<w32::LONG>(rec.frame.left * horzSize * 100 / horzRes),
                          static_cast<w32::LONG>(rec.frame.top * vertSize * 100 / vertRes),
                          static_cast<w32::LONG>(rec.frame.right * horzSize * 100 / horzRes),
                          static_cast<w32::LONG>(rec.frame.bottom * vertSize * 100 / vertRes)};
  h.dSignature = w32::ENHMETA_SIGNATURE;
  h.nVersion = 0x10000;
  h.nRecords = rec.count + 2;
  h.nHandles = 1;
  h.szlDevice = w32::SIZEL{static_cast<w32::LONG>(horzRes), static_cast<w32::LONG>(vertRes)};
  h.szlMillimeters = w32::SIZEL{static_cast<w32::LONG>(horzSize), static_cast<w32::LONG>(vertSize)};
  constexpr uint32_t kEofSize = 20;
  h.nBytes = static_cast<w32::DWORD>(sizeof h + rec.records.size() + kEofSize);
  std::vector<uint8_t> bits(reinterpret_cast<const uint8_t*>(&h), reinterpret_cast<const uint8_t*>(&h) + sizeof h);
  bits.insert(bits.end(), rec.records.begin(), rec.records.end());
  for (uint32_t v : {w32::EMR_EOF, kEofSize, 0u, 16u, kEofSize}) Put32(&bits, v);
  Handle pict = reinterpret_cast<Handle>(rec.pict);
  SetHandleSize(pict, static_cast<Size>(kPictHeaderBytes + bits.size()));
  if (MemError() != 0 || GetHandleSize(pict) != static_cast<Size>(kPictHeaderBytes + bits.size())) {
    // No room for the drawing: the picture is its frame alone.
    SetHandleSize(pict, kPictHeaderBytes);
    bits.clear();
  }
  Picture head{};
  head.picFrame = rec.frame;
  head.kind = kMetaPictKind;
  head.dataOffset = kPictHeaderBytes;
  std::memcpy(*pict, &head, sizeof head);
  if (!bits.empty()) std::memcpy(*pict + kPictHeaderBytes, bits.data(), bits.size());
}

}  // namespace tb
