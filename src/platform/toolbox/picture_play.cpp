// Playing a metafile picture: its records drawn in order through the current port's bottleneck
// procedures (or the standard ones), each coordinate mapped from the picture's frame onto the
// destination rectangle. The drawing state records set the port's verb, pen, colours, patterns and
// text settings for the records that follow; the port's own state is put back at the end. Region
// records go to the region procedure, bits records (their bitmap stretched onto the destination, the
// raster operation read back as a transfer mode) to the bits procedure, and a clip region record
// limits what follows to the port's clip within it until the next one clears it.
//
// The bytes may come from a clipboard file or a plan: the header must lie inside them, every record
// must be at least 8 bytes, a multiple of 4 and inside the metafile, and every count and offset a
// record gives is checked against that record before it is used.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_rgncodec.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/text.h"
#include "platform/win32/metafiles.h"

namespace tb::qdraw {
namespace {

constexpr int32_t kMaxPolyPoints = (0x7FFF - 10) / 4;
// More rectangles than this in one region record are not drawn (a region of the 16-bit plane needs
// far fewer).
constexpr int64_t kMaxRgnRects = 1 << 20;

int32_t Get32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

int16_t ClampPix(double v) { return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }

// The mapping of the picture's frame onto the destination.
struct Mapping {
  Rect frame;
  Rect dst;
  double kx = 1.0, ky = 1.0;
  int16_t H(int32_t x) const { return ClampPix(dst.left + (static_cast<double>(x) - frame.left) * kx); }
  int16_t V(int32_t y) const { return ClampPix(dst.top + (static_cast<double>(y) - frame.top) * ky); }
  Rect R(const uint8_t* p) const { return Rect{V(Get32(p + 4)), H(Get32(p)), V(Get32(p + 12)), H(Get32(p + 8))}; }
};

CQDProcs* Procs() { return qd.thePort != nullptr ? qd.thePort->grafProcs : nullptr; }

void DoRect(GrafVerb verb, const Rect& r) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->rectProc != nullptr) {
    p->rectProc(verb, &r);
  } else {
    StdRect(verb, &r);
  }
}

void DoOval(GrafVerb verb, const Rect& r) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->ovalProc != nullptr) {
    p->ovalProc(verb, &r);
  } else {
    StdOval(verb, &r);
  }
}

void DoRRect(GrafVerb verb, const Rect& r, int16_t ow, int16_t oh) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->rRectProc != nullptr) {
    p->rRectProc(verb, &r, ow, oh);
  } else {
    StdRRect(verb, &r, ow, oh);
  }
}

void DoArc(GrafVerb verb, const Rect& r, int16_t start, int16_t arc) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->arcProc != nullptr) {
    p->arcProc(verb, &r, start, arc);
  } else {
    StdArc(verb, &r, start, arc);
  }
}

void DoPoly(GrafVerb verb, PolyHandle poly) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->polyProc != nullptr) {
    p->polyProc(verb, poly);
  } else {
    StdPoly(verb, poly);
  }
}

void DoComment(int16_t kind, int16_t size, Handle data) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->commentProc != nullptr) {
    p->commentProc(kind, size, data);
  } else {
    StdComment(kind, size, data);
  }
}

void DoRgn(GrafVerb verb, RgnHandle rgn) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->rgnProc != nullptr) {
    p->rgnProc(verb, rgn);
  } else {
    StdRgn(verb, rgn);
  }
}

void DoText(int16_t n, const void* bytes, Point numer, Point denom) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->textProc != nullptr) {
    p->textProc(n, bytes, numer, denom);
  } else {
    StdText(n, bytes, numer, denom);
  }
}

// The QuickDraw angle (clockwise from twelve o'clock, on the box squashed to a square) of a radial's
// point.
int32_t RadialAngle(const Rect& box, int32_t x, int32_t y) {
  const double cx = (static_cast<double>(box.left) + box.right) / 2.0;
  const double cy = (static_cast<double>(box.top) + box.bottom) / 2.0;
  const double rx = std::max(0.5, (static_cast<double>(box.right) - box.left) / 2.0);
  const double ry = std::max(0.5, (static_cast<double>(box.bottom) - box.top) / 2.0);
  const double a = std::atan2((x - cx) / rx, -(y - cy) / ry) * 180.0 / 3.14159265358979323846;
  int32_t d = static_cast<int32_t>(std::lround(a));
  return ((d % 360) + 360) % 360;
}

struct SavedPort {
  Point pnLoc, pnSize;
  int16_t pnMode, txFont, txSize, txMode;
  Style txFace;
  RGBColor fore, back;
  Pattern pnPat, fillPat, bkPat;
};

SavedPort SavePort(GrafPtr port) {
  return SavedPort{port->pnLoc,   port->pnSize, port->pnMode, port->txFont, port->txSize, port->txMode,
                   port->txFace,  port->rgbFgColor, port->rgbBkColor, port->pnPat, port->fillPat, port->bkPat};
}

void RestorePort(GrafPtr port, const SavedPort& s) {
  port->pnLoc = s.pnLoc;
  port->pnSize = s.pnSize;
  port->pnMode = s.pnMode;
  port->txFont = s.txFont;
  port->txSize = s.txSize;
  port->txMode = s.txMode;
  port->txFace = s.txFace;
  port->pnPat = s.pnPat;
  port->fillPat = s.fillPat;
  port->bkPat = s.bkPat;
  RGBForeColor(&s.fore);
  RGBBackColor(&s.back);
}

// The region of a region data block (n bytes at p: its header, then its rectangles) mapped onto the
// destination, as a new region handle; nil when the block is not sound or memory is short.
RgnHandle MappedRgn(const uint8_t* p, int64_t n, const Mapping& m) {
  if (n < kRgnDataHeaderSize) return nullptr;
  const int64_t headSize = static_cast<uint32_t>(Get32(p));
  const int64_t count = static_cast<uint32_t>(Get32(p + 8));
  if (headSize < kRgnDataHeaderSize || headSize > n || count > kMaxRgnRects || count > (n - headSize) / 16) {
    return nullptr;
  }
  std::vector<SpanSet> pieces;
  pieces.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    const Rect r = m.R(p + headSize + 16 * i);
    const IRect ir{std::min(r.top, r.bottom), std::min(r.left, r.right), std::max(r.top, r.bottom),
                   std::max(r.left, r.right)};
    if (!ir.Empty()) pieces.push_back(RectSpans(ir));
  }
  RgnHandle rgn = NewRgn();
  if (rgn == nullptr) return nullptr;
  if (EncodeRgn(UnionOfAll(std::move(pieces)), rgn) != noErr) {
    DisposeRgn(rgn);
    return nullptr;
  }
  return rgn;
}

// A bits record: the packed bitmap that follows the fixed fields (its pixels right behind its header
// and colour table, the whole bitmap its source) stretched onto the mapped destination.
void PlayBits(const uint8_t* rec, int64_t len, const Mapping& m) {
  const uint8_t* p = rec + 8;
  if (len < 80) return;
  const int64_t xSrc = Get32(p + 24), ySrc = Get32(p + 28), cxSrc = Get32(p + 32), cySrc = Get32(p + 36);
  const int64_t offBmi = static_cast<uint32_t>(Get32(p + 40)), cbBmi = static_cast<uint32_t>(Get32(p + 44));
  const int64_t offBits = static_cast<uint32_t>(Get32(p + 48)), cbBits = static_cast<uint32_t>(Get32(p + 52));
  const uint32_t rop = static_cast<uint32_t>(Get32(p + 60));
  const int64_t cxDest = Get32(p + 64), cyDest = Get32(p + 68);
  if (offBmi < 80 || offBmi > len || cbBmi > len - offBmi || offBits != offBmi + cbBmi || cbBits > len - offBits) {
    return;
  }
  const uint8_t* dib = rec + offBmi;
  const int64_t size = cbBmi + cbBits;
  int32_t pixelOffset = 0;
  if (!emu::IsPackedDIBSound(dib, size) ||
      !emu::GetDIBInfo(dib, nullptr, nullptr, nullptr, &pixelOffset, nullptr, nullptr) || pixelOffset != cbBmi) {
    return;
  }
  int32_t width = 0, height = 0;
  std::memcpy(&width, dib + 4, 4);
  std::memcpy(&height, dib + 8, 4);
  if (xSrc != 0 || ySrc != 0 || cxSrc != width || cySrc != (height < 0 ? -int64_t{height} : height)) return;
  if (cxDest <= 0 || cyDest <= 0) return;
  const int32_t x = Get32(p + 16), y = Get32(p + 20);
  const Rect dst{m.V(y), m.H(x), m.V(static_cast<int32_t>(std::clamp<int64_t>(y + cyDest, INT32_MIN, INT32_MAX))),
                 m.H(static_cast<int32_t>(std::clamp<int64_t>(x + cxDest, INT32_MIN, INT32_MAX)))};
  emu::DrawPackedDIBMode(dib, size, &dst, PictModeOfRop(rop));
}

void ApplyState(GrafPtr port, const PictState& st, const Mapping& m) {
  port->pnSize = Point{static_cast<int16_t>(std::clamp<int>(st.pnSize.v, 0, 255)),
                       static_cast<int16_t>(std::clamp<int>(st.pnSize.h, 0, 255))};
  port->pnMode = st.pnMode;
  port->pnPat = st.pnPat;
  port->fillPat = st.fillPat;
  port->bkPat = st.bkPat;
  port->txFont = st.txFont;
  port->txFace = static_cast<Style>(st.txFace);
  port->txMode = st.txMode;
  port->txSize = ClampPix(std::clamp<int>(st.txSize, 0, 32767) * m.ky);
  RGBForeColor(&st.fore);
  RGBBackColor(&st.back);
}

}  // namespace

bool PlayMetaPicture(const uint8_t* data, int64_t size, const Rect& frame, const Rect& dst) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || data == nullptr || size < static_cast<int64_t>(sizeof(w32::ENHMETAHEADER))) return false;
  w32::ENHMETAHEADER head;
  std::memcpy(&head, data, sizeof head);
  if (head.iType != w32::EMR_HEADER || head.dSignature != w32::ENHMETA_SIGNATURE ||
      head.nSize < sizeof head || head.nSize > head.nBytes || head.nBytes > size) {
    return false;
  }
  const int64_t end = head.nBytes;
  Mapping m{frame, dst};
  const int32_t fw = int32_t{frame.right} - frame.left, fh = int32_t{frame.bottom} - frame.top;
  if (fw > 0) m.kx = (static_cast<double>(dst.right) - dst.left) / fw;
  if (fh > 0) m.ky = (static_cast<double>(dst.bottom) - dst.top) / fh;
  const SavedPort saved = SavePort(port);
  // The port's clip, put back when a clip region record clears its own and at the end.
  RgnHandle savedClip = NewRgn();
  bool clipped = false;
  if (savedClip != nullptr) GetClip(savedClip);
  GrafVerb verb = kQDGrafVerbFrame;
  for (int64_t at = head.nSize; at + 8 <= end;) {
    const uint32_t type = static_cast<uint32_t>(Get32(data + at));
    const uint32_t len = static_cast<uint32_t>(Get32(data + at + 4));
    if (len < 8 || (len & 3) != 0 || len > end - at) break;
    const uint8_t* p = data + at + 8;
    const int64_t body = len - 8;
    at += len;
    if (type == w32::EMR_EOF) break;
    switch (type) {
      case kEmrMoveToEx:
        if (body >= 8) MoveTo(m.H(Get32(p)), m.V(Get32(p + 4)));
        break;
      case kEmrLineTo:
        if (body >= 8) LineTo(m.H(Get32(p)), m.V(Get32(p + 4)));
        break;
      case kEmrRectangle:
        if (body >= 16) DoRect(verb, m.R(p));
        break;
      case kEmrEllipse:
        if (body >= 16) DoOval(verb, m.R(p));
        break;
      case kEmrRoundRect:
        if (body >= 24) {
          const int16_t ow = ClampPix(std::fabs(static_cast<double>(Get32(p + 16))) * std::fabs(m.kx));
          const int16_t oh = ClampPix(std::fabs(static_cast<double>(Get32(p + 20))) * std::fabs(m.ky));
          DoRRect(verb, m.R(p), ow, oh);
        }
        break;
      case kEmrArc:
        if (body >= 32) {
          const Rect box{static_cast<int16_t>(std::clamp(Get32(p + 4), -32768, 32767)),
                         static_cast<int16_t>(std::clamp(Get32(p), -32768, 32767)),
                         static_cast<int16_t>(std::clamp(Get32(p + 12), -32768, 32767)),
                         static_cast<int16_t>(std::clamp(Get32(p + 8), -32768, 32767))};
          const int32_t a1 = RadialAngle(box, Get32(p + 16), Get32(p + 20));
          const int32_t a2 = RadialAngle(box, Get32(p + 24), Get32(p + 28));
          // Counterclockwise from the first radial to the second: clockwise from the second.
          int32_t sweep = ((a1 - a2) % 360 + 360) % 360;
          if (sweep == 0) sweep = 360;
          DoArc(verb, m.R(p), static_cast<int16_t>(a2), static_cast<int16_t>(sweep));
        }
        break;
      case kEmrPolygon16:
      case kEmrPolyline16: {
        if (body < 20) break;
        const int64_t n = static_cast<uint32_t>(Get32(p + 16));
        if (n <= 0 || n > kMaxPolyPoints || n > (body - 20) / 4) break;
        Handle h = NewHandleClear(static_cast<Size>(10 + 4 * n));
        if (h == nullptr) break;
        auto poly = reinterpret_cast<PolyHandle>(h);
        Rect box{32767, 32767, -32768, -32768};
        for (int64_t i = 0; i < n; ++i) {
          int16_t xy[2];
          std::memcpy(xy, p + 20 + 4 * i, 4);
          const Point pt{m.V(xy[1]), m.H(xy[0])};
          (*poly)->polyPoints[i] = pt;
          box = Rect{std::min(box.top, pt.v), std::min(box.left, pt.h), std::max(box.bottom, pt.v),
                     std::max(box.right, pt.h)};
        }
        (*poly)->polySize = static_cast<int16_t>(10 + 4 * n);
        (*poly)->polyBBox = box;
        DoPoly(type == kEmrPolyline16 ? kQDGrafVerbFrame : verb, poly);
        DisposeHandle(h);
        break;
      }
      case kEmrGdiComment: {
        if (body < 8) break;
        const int64_t cb = static_cast<uint32_t>(Get32(p));
        if (cb < 4 || cb > body - 4) break;
        const uint32_t tag = static_cast<uint32_t>(Get32(p + 4));
        if (tag == kPictStateTag && cb >= 4 + static_cast<int64_t>(sizeof(PictState))) {
          PictState st;
          std::memcpy(&st, p + 8, sizeof st);
          verb = st.verb >= kQDGrafVerbFrame && st.verb <= kQDGrafVerbFill ? st.verb : kQDGrafVerbFrame;
          ApplyState(port, st, m);
        } else if (tag == kQDCommentTag && cb >= 8) {
          int16_t kind = 0, n = 0;
          std::memcpy(&kind, p + 8, 2);
          std::memcpy(&n, p + 10, 2);
          if (n < 0 || n > cb - 8) break;
          Handle h = NewHandle(n);
          if (h == nullptr) break;
          if (n > 0) std::memcpy(*h, p + 12, static_cast<size_t>(n));
          DoComment(kind, n, h);
          DisposeHandle(h);
        }
        break;
      }
      case kEmrFillRgn:
      case kEmrFrameRgn:
      case kEmrInvertRgn:
      case kEmrPaintRgn: {
        // The bounds, the data's size, for fill and frame a brush, for frame the stroke's size.
        const int64_t fixed = type == kEmrFrameRgn ? 32 : type == kEmrFillRgn ? 24 : 20;
        if (body < fixed) break;
        const int64_t cb = static_cast<uint32_t>(Get32(p + 16));
        if (cb > body - fixed) break;
        RgnHandle rgn = MappedRgn(p + fixed, cb, m);
        if (rgn == nullptr) break;
        GrafVerb v = kQDGrafVerbPaint;
        if (type == kEmrFrameRgn) v = kQDGrafVerbFrame;
        else if (type == kEmrInvertRgn) v = kQDGrafVerbInvert;
        else if (type == kEmrFillRgn) v = verb == kQDGrafVerbErase ? kQDGrafVerbErase : kQDGrafVerbFill;
        DoRgn(v, rgn);
        DisposeRgn(rgn);
        break;
      }
      case kEmrExtSelectClipRgn: {
        if (body < 8 || savedClip == nullptr) break;
        const int64_t cb = static_cast<uint32_t>(Get32(p));
        if (cb > body - 8) break;
        if (cb == 0) {
          SetClip(savedClip);
          clipped = false;
          break;
        }
        RgnHandle rgn = MappedRgn(p + 8, cb, m);
        if (rgn == nullptr) break;
        SectRgn(rgn, savedClip, rgn);
        SetClip(rgn);
        DisposeRgn(rgn);
        clipped = true;
        break;
      }
      case kEmrStretchDIBits:
        PlayBits(p - 8, len, m);
        break;
      case kEmrExtTextOutA: {
        if (body < 68) break;
        const int64_t n = static_cast<uint32_t>(Get32(p + 36));
        const int64_t off = static_cast<uint32_t>(Get32(p + 40));
        if (n <= 0 || n > 32767 || off < 8 || off > len || n > len - off) break;
        MoveTo(m.H(Get32(p + 28)), m.V(Get32(p + 32)));
        const Point one{1, 1};
        DoText(static_cast<int16_t>(n), p - 8 + off, one, one);
        break;
      }
      default:
        break;
    }
  }
  if (savedClip != nullptr) {
    if (clipped) SetClip(savedClip);
    DisposeRgn(savedClip);
  }
  RestorePort(port, saved);
  return true;
}

}  // namespace tb::qdraw
