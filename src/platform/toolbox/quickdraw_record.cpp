// Recording regions (OpenRgn .. CloseRgn) and polygons (OpenPoly .. ClosePoly).
//
// While a region is open, lines add their segments as edges and framed shapes add their areas; the
// region made at the close is the odd-even fill of the edges, exclusive-or the areas, so a closed
// path of lines encloses its inside and two overlapping frames leave their overlap out. While either
// is open the pen is hidden, so nothing recorded is drawn.
#include <algorithm>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_rgncodec.h"

namespace tb {
namespace {

// Collects what is drawn between an open and a close call and turns it into a region or a polygon.
// Region recordings live in a list of these records searched by port, while a polygon grows
// directly inside the handle in port->polySave. The drawing code asks the IsRecording functions
// and then passes lines or shapes to the Record functions; the close calls finish the result,
// detach it from the port and show the pen that the open calls hid. DropRecordings abandons
// whatever a port still has open.
struct RgnRecorder {
  GrafPtr port;
  Handle marker;  // kept in port->rgnSave while open
  std::vector<qdraw::Edge> edges;
  qdraw::SpanSet shapes;
};

// Holds at most one entry per port, because OpenRgn drops an earlier one first. Adding or erasing
// entries invalidates pointers from FindRgnRecorder.
std::vector<RgnRecorder> gRgnRecorders;

RgnRecorder* FindRgnRecorder(GrafPtr port) {
  for (RgnRecorder& r : gRgnRecorders) {
    if (r.port == port) return &r;
  }
  return nullptr;
}

// polySize is a signed 16-bit byte count: (32767 - 10) / 4 allows 8189 points, which take 32766
// bytes.
constexpr int32_t kMaxPolyPoints = (0x7FFF - 10) / 4;

}  // namespace

namespace qdraw {

bool IsRecordingRgn(GrafPtr port) { return port != nullptr && port->rgnSave != nullptr && FindRgnRecorder(port); }

void RecordRgnLine(GrafPtr port, Point from, Point to) {
  RgnRecorder* r = FindRgnRecorder(port);
  if (r != nullptr) r->edges.push_back(Edge{from.h, from.v, to.h, to.v});
}

void RecordRgnShape(GrafPtr port, const SpanSet& shape) {
  RgnRecorder* r = FindRgnRecorder(port);
  // Exclusive-or also means that recording the same shape twice cancels it.
  if (r != nullptr) r->shapes = Combined(r->shapes, shape, SetOp::kXor);
}

bool IsRecordingPoly(GrafPtr port) { return port != nullptr && port->polySave != nullptr; }

// The port must be recording a polygon, as IsRecordingPoly tells, since polySave is used without a
// test here.
void RecordPolyLine(GrafPtr port, Point from, Point to) {
  auto poly = reinterpret_cast<PolyHandle>(port->polySave);
  Size size = GetHandleSize(port->polySave);
  if (size < 10) return;
  // The point count comes from the block's size: 10 bytes of size and bounding box, then 4 bytes
  // per point.
  int32_t n = (size - 10) / 4;
  auto append = [&](Point p) {
    if (n >= kMaxPolyPoints) {
      SetQDErr(rgnTooBigErr);
      return;
    }
    // Resizing may move the block, so the points are reached through the handle again afterwards.
    // If it fails, n stays as it was and polySize still matches the stored points.
    SetHandleSize(port->polySave, 10 + 4 * (n + 1));
    if (MemError() != noErr) {
      SetQDErr(MemError());
      return;
    }
    (*poly)->polyPoints[n] = p;
    ++n;
  };
  if (n == 0) {
    append(from);
  } else {
    Point last = (*poly)->polyPoints[n - 1];
    // A line that continues from the last point adds only its end: A to B and then B to C store
    // three points, with polySize 22. A line starting elsewhere stores its start too, which joins
    // the two pieces with an edge.
    if (last.h != from.h || last.v != from.v) append(from);
  }
  append(to);
  (*poly)->polySize = static_cast<int16_t>(10 + 4 * n);
}

void DropRgnRecording(GrafPtr port) {
  for (size_t i = 0; i < gRgnRecorders.size(); ++i) {
    if (gRgnRecorders[i].port == port) {
      DisposeHandle(gRgnRecorders[i].marker);
      gRgnRecorders.erase(gRgnRecorders.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (port != nullptr) port->rgnSave = nullptr;
}

void DropRecordings(GrafPtr port) {
  DropPictRecording(port);
  DropRgnRecording(port);
  if (port != nullptr && port->polySave != nullptr) {
    // This is the handle OpenPoly returned, so an unfinished polygon's caller must not use it
    // after this.
    DisposeHandle(port->polySave);
    port->polySave = nullptr;
  }
}

// False means there is no usable polygon; a valid one without points gives true and an empty list.
bool PolyPoints(PolyHandle poly, std::vector<Point>* pts) {
  pts->clear();
  if (poly == nullptr || *poly == nullptr) return false;
  const Size size = GetHandleSize(reinterpret_cast<Handle>(poly));
  if (size < 10) return false;
  int32_t n = ((*poly)->polySize - 10) / 4;
  // The smaller of the recorded and the real size wins: a polySize of 50 claims 10 points, but a
  // 30-byte block yields 5.
  n = std::min(n, (size - 10) / 4);
  if (n <= 0) return true;
  pts->assign((*poly)->polyPoints, (*poly)->polyPoints + n);
  return true;
}

std::vector<Edge> PolyEdges(const std::vector<Point>& pts) {
  std::vector<Edge> edges;
  if (pts.size() < 2) return edges;
  edges.reserve(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point& a = pts[i];
    // The modulo links the last point to the first, so three points give edges 0-1, 1-2 and 2-0.
    // If the path already ended at its start, that last edge has no length.
    const Point& b = pts[(i + 1) % pts.size()];
    edges.push_back(Edge{a.h, a.v, b.h, b.v});
  }
  return edges;
}

}  // namespace qdraw

void OpenRgn() {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return;
  // A region opened again starts afresh; a picture or polygon the port records goes on (a region
  // made while a picture records, e.g. a clip outline, must not end that picture).
  qdraw::DropRgnRecording(port);
  // The marker needs no content; it only makes rgnSave non-null while the recording is open.
  Handle marker = NewHandle(0);
  if (marker == nullptr) {
    qdraw::SetQDErr(MemError());
    return;
  }
  gRgnRecorders.push_back(RgnRecorder{port, marker, {}, {}});
  port->rgnSave = marker;
  // The pen is hidden only once the recording exists, so a failed open leaves the pen alone.
  HidePen();
}

void CloseRgn(RgnHandle dstRgn) {
  GrafPtr port = qd.thePort;
  RgnRecorder* r = FindRgnRecorder(port);
  // A null port ends here too, because OpenRgn never records one.
  if (r == nullptr) return;
  qdraw::SpanSet lines = qdraw::PolyFillSpans(r->edges, nullptr);
  qdraw::SpanSet result = qdraw::Combined(lines, r->shapes, qdraw::SetOp::kXor);
  const OSErr err = qdraw::EncodeRgn(result, dstRgn);
  // The result is stored on success as well, which replaces an earlier error. The recording is
  // closed whether or not the encoding worked.
  qdraw::SetQDErr(err);
  DisposeHandle(r->marker);
  // r points into the list, so its marker is disposed before the erase; the pointer difference
  // gives its index.
  gRgnRecorders.erase(gRgnRecorders.begin() + (r - gRgnRecorders.data()));
  port->rgnSave = nullptr;
  ShowPen();
}

// The caller owns the returned handle and frees it with KillPoly; the port only refers to it while
// recording.
PolyHandle OpenPoly() {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return nullptr;
  Handle h = NewHandleClear(10);
  if (h == nullptr) {
    qdraw::SetQDErr(MemError());
    return nullptr;
  }
  auto poly = reinterpret_cast<PolyHandle>(h);
  (*poly)->polySize = 10;
  port->polySave = h;
  HidePen();
  return poly;
}

void ClosePoly() {
  GrafPtr port = qd.thePort;
  if (port == nullptr || port->polySave == nullptr) return;
  auto poly = reinterpret_cast<PolyHandle>(port->polySave);
  std::vector<Point> pts;
  qdraw::PolyPoints(poly, &pts);
  Rect box{0, 0, 0, 0};
  if (!pts.empty()) {
    // Starting from the first point rather than zero keeps the origin out of the box. Points (h
    // 10, v 20) and (h 30, v 5) give top 5, left 10, bottom 20, right 30.
    box = Rect{pts[0].v, pts[0].h, pts[0].v, pts[0].h};
    for (const Point& p : pts) {
      box.top = std::min(box.top, p.v);
      box.left = std::min(box.left, p.h);
      box.bottom = std::max(box.bottom, p.v);
      box.right = std::max(box.right, p.h);
    }
  }
  (*poly)->polyBBox = box;
  port->polySave = nullptr;
  ShowPen();
}

void KillPoly(PolyHandle poly) {
  if (poly == nullptr) return;
  GrafPtr port = qd.thePort;
  // Killing the polygon still open in the current port first ends its recording, otherwise
  // polySave would refer to a disposed handle.
  if (port != nullptr && port->polySave == reinterpret_cast<Handle>(poly)) {
    port->polySave = nullptr;
    ShowPen();
  }
  DisposeHandle(reinterpret_cast<Handle>(poly));
}

void OffsetPoly(PolyHandle poly, int16_t dh, int16_t dv) {
  std::vector<Point> pts;
  if (!qdraw::PolyPoints(poly, &pts)) return;
  // The copied list serves only as a checked count; the points are changed in the handle itself.
  for (size_t i = 0; i < pts.size(); ++i) {
    (*poly)->polyPoints[i].h = static_cast<int16_t>((*poly)->polyPoints[i].h + dh);
    (*poly)->polyPoints[i].v = static_cast<int16_t>((*poly)->polyPoints[i].v + dv);
  }
  // The box moves with the points, so it need not be computed again.
  Rect& b = (*poly)->polyBBox;
  b.left = static_cast<int16_t>(b.left + dh);
  b.right = static_cast<int16_t>(b.right + dh);
  b.top = static_cast<int16_t>(b.top + dv);
  b.bottom = static_cast<int16_t>(b.bottom + dv);
}

}  // namespace tb
