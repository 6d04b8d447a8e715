// Recording pictures (OpenPicture .. ClosePicture): while a picture is open on a port, the standard
// bottleneck procedures add what they draw to it as enhanced-metafile records (lines as a move and a
// line, rectangles, ovals, rounded rectangles, arcs, polygons, texts, and picture comments as comment
// records; before a drawing record the port's drawing state when it changed), and the pen is hidden
// as QuickDraw hides it, so nothing is drawn unless the caller shows the pen. ClosePicture makes the
// picture of the metafile kind: the 24-byte header, then the metafile (its header, the records, the
// end record), its frame the picture frame at the screen's resolution.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/metafiles.h"

namespace tb {
namespace {

constexpr int32_t kPictHeaderBytes = 24;
constexpr uint32_t kEmrPolygon16 = 86;
constexpr uint32_t kEmrPolyline16 = 87;
constexpr uint32_t kEmrMoveToEx = 27;
constexpr uint32_t kEmrLineTo = 54;
constexpr uint32_t kEmrEllipse = 42;
constexpr uint32_t kEmrRectangle = 43;
constexpr uint32_t kEmrGdiComment = 70;
constexpr uint32_t kEmrRoundRect = 44;
constexpr uint32_t kEmrArc = 45;
constexpr uint32_t kEmrExtTextOutA = 83;
// The largest picture a recording makes; drawing past it is not recorded.
constexpr size_t kMaxPictureBytes = 64u << 20;

struct PictRecorder {
  GrafPtr port;
  PicHandle pict;
  Rect frame;
  std::vector<uint8_t> records;
  uint32_t count = 0;
  bool hasState = false;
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

}  // namespace

namespace qdraw {

bool IsRecordingPict(GrafPtr port) { return port != nullptr && port->picSave != nullptr && FindPictRecorder(port); }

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
