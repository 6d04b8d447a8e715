// Recording pictures (OpenPicture .. ClosePicture): while a picture is open on a port, the standard
// bottleneck procedures add what they draw to it as enhanced-metafile records (lines as a move and a
// line, rectangles, ovals, polygons, and picture comments as comment records), and the pen is hidden
// as QuickDraw hides it, so nothing is drawn unless the caller shows the pen. ClosePicture makes the
// picture of the metafile kind: the 24-byte header, then the metafile (its header, the records, the
// end record), its frame the picture frame at the screen's resolution.
#include <algorithm>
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
// The largest picture a recording makes; drawing past it is not recorded.
constexpr size_t kMaxPictureBytes = 64u << 20;

struct PictRecorder {
  GrafPtr port;
  PicHandle pict;
  Rect frame;
  std::vector<uint8_t> records;
  uint32_t count = 0;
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
  std::vector<uint8_t> a, b;
  Put32(&a, static_cast<uint32_t>(int32_t{from.h}));
  Put32(&a, static_cast<uint32_t>(int32_t{from.v}));
  Put32(&b, static_cast<uint32_t>(int32_t{to.h}));
  Put32(&b, static_cast<uint32_t>(int32_t{to.v}));
  AddRecord(port, kEmrMoveToEx, a);
  AddRecord(port, kEmrLineTo, b);
}

void RecordPictShape(GrafPtr port, bool oval, const Rect& r) {
  AddRecord(port, oval ? kEmrEllipse : kEmrRectangle, RectBody(r));
}

void RecordPictPoly(GrafPtr port, bool closed, const std::vector<Point>& pts) {
  if (pts.empty()) return;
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
