#include "plandraw/symbol_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/memory_blocks.h"
#include "geom/transformations.h"

namespace {

// The record at offset when it lies whole in the handle and holds at least need bytes; its length.
int32_t RecordLength(tb::Handle symbol, int32_t offset, int32_t need) {
  if (symbol == nullptr || *symbol == nullptr) return 0;
  const int32_t size = GetHdlSize(symbol);
  if (offset < static_cast<int32_t>(sizeof(SymbolHeader)) || offset > size - need) return 0;
  int32_t length;
  std::memcpy(&length, *symbol + offset, sizeof length);
  if (length < need || length > size - offset) return 0;
  return length;
}

template <typename T>
bool ReadFixed(tb::Handle symbol, int32_t offset, T* out, int32_t* lengthOut = nullptr) {
  const int32_t length = RecordLength(symbol, offset, static_cast<int32_t>(sizeof(T)));
  if (length == 0) return false;
  std::memcpy(out, *symbol + offset, sizeof(T));
  if (lengthOut != nullptr) *lengthOut = length;
  return true;
}

Coord Apply(const Transf* tr, Coord c) {
  if (tr != nullptr) TransfCoord2D(tr, &c.x, &c.y);
  return c;
}

int16_t UsePen(int16_t given, int16_t own) {
  if (given > 0) return given;
  return own > 0 ? own : 1;
}

double TransfAngle(const Transf* tr) { return tr == nullptr ? 0.0 : std::atan2(tr->m21, tr->m11); }
bool TransfMirrors(const Transf* tr) { return tr != nullptr && tr->m11 * tr->m22 - tr->m12 * tr->m21 < 0.0; }

}  // namespace

tb::Handle SymbolBytesToHandle(const std::vector<char>& bytes) {
  const int32_t n = static_cast<int32_t>(bytes.size());
  tb::Handle h = NewHdl(n);
  if (h == nullptr) return nullptr;
  if (n > 0) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}



bool GetSymbolHeader(tb::Handle symbol, SymbolHeader* out) {
  if (symbol == nullptr || *symbol == nullptr || GetHdlSize(symbol) < static_cast<int32_t>(sizeof(SymbolHeader))) {
    return false;
  }
  std::memcpy(out, *symbol, sizeof *out);
  return true;
}

int32_t SymbolWalkStart() { return static_cast<int32_t>(sizeof(SymbolHeader)); }

bool NextSymbolRec(tb::Handle symbol, int32_t* cursor, int32_t* offsetOut, SymbolRecHead* headOut) {
  if (symbol == nullptr || *symbol == nullptr) return false;
  const int32_t size = GetHdlSize(symbol);
  const int32_t at = *cursor;
  if (at < static_cast<int32_t>(sizeof(SymbolHeader)) || at > size - static_cast<int32_t>(sizeof(SymbolRecHead))) {
    return false;
  }
  SymbolRecHead head;
  std::memcpy(&head, *symbol + at, sizeof head);
  if (head.kind == kSymbRecEnd) return false;
  if (head.length < static_cast<int32_t>(sizeof(SymbolRecHead)) || head.length > size - at) return false;
  *offsetOut = at;
  *headOut = head;
  *cursor = at + head.length;
  return true;
}

bool ReadSymbolRec(tb::Handle symbol, int32_t offset, Coord* hotspot, const Transf* tr) {
  SymbHotspotRec rec;
  if (!ReadFixed(symbol, offset, &rec) || rec.head.kind != kSymbRecHotspot) return false;
  *hotspot = Apply(tr, rec.pt);
  return true;
}

bool ReadSymbolRec(tb::Handle symbol, int32_t offset, Line* line, int16_t pen, int16_t layer, const Transf* tr) {
  SymbLineRec rec;
  if (!ReadFixed(symbol, offset, &rec) || rec.head.kind != kSymbRecLine) return false;
  std::memset(line, 0, sizeof *line);
  line->head.state = static_cast<int8_t>(std::clamp<int16_t>(UsePen(pen, rec.head.pen), 1, 127));
  line->head.layer = layer;
  line->beg = Apply(tr, rec.beg);
  line->end = Apply(tr, rec.end);
  line->lineType = rec.head.lineType > 0 ? rec.head.lineType : 1;
  return true;
}

bool ReadSymbolRec(tb::Handle symbol, int32_t offset, Arc* arc, int16_t pen, int16_t layer, const Transf* tr) {
  SymbArcRec rec;
  if (!ReadFixed(symbol, offset, &rec) || rec.head.kind != kSymbRecArc) return false;
  std::memset(arc, 0, sizeof *arc);
  arc->head.state = static_cast<int8_t>(std::clamp<int16_t>(UsePen(pen, rec.head.pen), 1, 127));
  arc->head.layer = layer;
  arc->lineType = rec.head.lineType > 0 ? rec.head.lineType : 1;
  const Coord c = rec.centre;
  Coord b{c.x + rec.radius * std::cos(rec.begAng), c.y + rec.radius * std::sin(rec.begAng)};
  Coord e{c.x + rec.radius * std::cos(rec.endAng), c.y + rec.radius * std::sin(rec.endAng)};
  arc->centre = Apply(tr, c);
  b = Apply(tr, b);
  e = Apply(tr, e);
  if (TransfMirrors(tr)) std::swap(b, e);
  arc->beg = b;
  arc->end = e;
  arc->radius = std::hypot(b.x - arc->centre.x, b.y - arc->centre.y);
  arc->begAng = std::atan2(b.y - arc->centre.y, b.x - arc->centre.x);
  arc->endAng = std::atan2(e.y - arc->centre.y, e.x - arc->centre.x);
  if (std::fabs(rec.endAng - rec.begAng) >= 2.0 * 3.141592653589793 - 1e-9) arc->endAng = arc->begAng + 2.0 * 3.141592653589793;
  arc->box = Box{arc->centre.x - arc->radius, arc->centre.y - arc->radius, arc->centre.x + arc->radius,
                 arc->centre.y + arc->radius};
  return true;
}

bool ReadSymbolRec(tb::Handle symbol, int32_t offset, SymbolText* text, int16_t pen, int16_t layer, const Transf* tr) {
  SymbTextRec rec;
  int32_t length = 0;
  if (!ReadFixed(symbol, offset, &rec, &length) || rec.head.kind != kSymbRecText) return false;
  if (rec.textLength < 0 || rec.textLength > length - static_cast<int32_t>(sizeof rec)) return false;
  text->pen = UsePen(pen, rec.head.pen);
  text->layer = layer;
  text->pos = Apply(tr, rec.pos);
  text->size = rec.size;
  text->angle = rec.angle + TransfAngle(tr);
  text->font = rec.font;
  const char* chars = *symbol + offset + sizeof rec;
  text->text.assign(chars, chars + rec.textLength);
  return true;
}

bool ReadSymbolRec(tb::Handle symbol, int32_t offset, SymbolFill* fill, int16_t pen, int16_t layer, const Transf* tr) {
  SymbFillRec rec;
  int32_t length = 0;
  if (!ReadFixed(symbol, offset, &rec, &length) || rec.head.kind != kSymbRecFill) return false;
  (void)layer;
  // The three arrays must lie whole in the record; each count is checked against what is left before
  // it is multiplied, so no product can overflow.
  int64_t left = length - static_cast<int64_t>(sizeof rec);
  if (rec.pointCount < 1 || rec.contourCount < 1 || rec.arcCount < 0) return false;
  if (int64_t{rec.pointCount} + 1 > left / static_cast<int64_t>(sizeof(Coord))) return false;
  left -= (int64_t{rec.pointCount} + 1) * static_cast<int64_t>(sizeof(Coord));
  if (int64_t{rec.contourCount} + 1 > left / static_cast<int64_t>(sizeof(int32_t))) return false;
  left -= (int64_t{rec.contourCount} + 1) * static_cast<int64_t>(sizeof(int32_t));
  if (int64_t{rec.arcCount} > left / static_cast<int64_t>(sizeof(PolyArc))) return false;
  const char* p = *symbol + offset + sizeof rec;
  fill->coords.resize(static_cast<size_t>(rec.pointCount) + 1);
  std::memcpy(fill->coords.data(), p, fill->coords.size() * sizeof(Coord));
  p += fill->coords.size() * sizeof(Coord);
  fill->ends.resize(static_cast<size_t>(rec.contourCount) + 1);
  std::memcpy(fill->ends.data(), p, fill->ends.size() * sizeof(int32_t));
  p += fill->ends.size() * sizeof(int32_t);
  fill->arcs.resize(static_cast<size_t>(rec.arcCount));
  if (rec.arcCount > 0) std::memcpy(fill->arcs.data(), p, fill->arcs.size() * sizeof(PolyArc));
  // The contour ends must rise within the points, the last one closing the polygon; arcs must name
  // points of the polygon.
  if (fill->ends[0] != 0 || fill->ends.back() != rec.pointCount) return false;
  for (size_t i = 1; i < fill->ends.size(); ++i) {
    if (fill->ends[i] <= fill->ends[i - 1] || fill->ends[i] > rec.pointCount) return false;
  }
  for (const PolyArc& a : fill->arcs) {
    if (a.begInd < 1 || a.begInd > rec.pointCount || a.endInd < 1 || a.endInd > rec.pointCount) return false;
  }
  for (size_t i = 1; i < fill->coords.size(); ++i) fill->coords[i] = Apply(tr, fill->coords[i]);
  if (TransfMirrors(tr)) {
    for (PolyArc& a : fill->arcs) a.arcAng = -a.arcAng;
  }
  std::memset(&fill->desc, 0, sizeof fill->desc);
  fill->desc.pen = 0;
  fill->desc.pen2 = static_cast<uint8_t>(std::clamp<int16_t>(UsePen(pen, rec.fillPen), 1, 255));
  fill->desc.fill = rec.fillInd;
  fill->desc.fillOrComp = rec.fillInd;
  fill->desc.pointCount = rec.pointCount;
  fill->desc.contourCount = rec.contourCount;
  fill->desc.arcCount = rec.arcCount;
  fill->backPen = pen > 0 ? pen : rec.backPen;
  return true;
}

bool ReadSymbolRec(tb::Handle symbol, int32_t offset, SymbolSpline* spline, int16_t pen, int16_t layer,
                   const Transf* tr) {
  SymbSplineRec rec;
  int32_t length = 0;
  if (!ReadFixed(symbol, offset, &rec, &length) || rec.head.kind != kSymbRecSpline) return false;
  const int64_t room = (length - static_cast<int64_t>(sizeof rec)) / static_cast<int64_t>(sizeof(Coord));
  if (rec.pointCount < 2 || rec.pointCount > room) return false;
  spline->pen = UsePen(pen, rec.head.pen);
  spline->layer = layer;
  spline->lineType = rec.head.lineType > 0 ? rec.head.lineType : 1;
  spline->closed = rec.closed != 0;
  spline->points.resize(static_cast<size_t>(rec.pointCount));
  std::memcpy(spline->points.data(), *symbol + offset + sizeof rec, spline->points.size() * sizeof(Coord));
  for (Coord& c : spline->points) c = Apply(tr, c);
  return true;
}

bool ReadSymbolRec(tb::Handle symbol, int32_t offset, SymbolPicture* pict, const Transf* tr) {
  SymbPictRec rec;
  int32_t length = 0;
  pict->data = nullptr;
  if (!ReadFixed(symbol, offset, &rec, &length) || rec.head.kind != kSymbRecPicture) return false;
  if (rec.dataSize < 0 || rec.dataSize > length - static_cast<int32_t>(sizeof rec)) return false;
  const Coord c[4] = {{rec.frame.xMin, rec.frame.yMin},
                      {rec.frame.xMax, rec.frame.yMin},
                      {rec.frame.xMax, rec.frame.yMax},
                      {rec.frame.xMin, rec.frame.yMax}};
  for (int i = 0; i < 4; ++i) pict->corners[i] = Apply(tr, c[i]);
  pict->data = NewHdl(rec.dataSize);
  if (pict->data == nullptr) return false;
  if (rec.dataSize > 0) std::memcpy(*pict->data, *symbol + offset + sizeof rec, static_cast<size_t>(rec.dataSize));
  return true;
}

tb::Handle MakeDefRoomStamp(const Room* room) {
  // A 2 x 1 frame about the origin with the room's name inside it.
  SymbolBuilder b(Box{-1.0, -0.5, 1.0, 0.5});
  b.AddHotspot(Coord{0.0, 0.0});
  const Coord c[4] = {{-1.0, -0.5}, {1.0, -0.5}, {1.0, 0.5}, {-1.0, 0.5}};
  for (int i = 0; i < 4; ++i) b.AddLine(c[i], c[(i + 1) % 4]);
  char name[sizeof room->idText + 1] = {};
  std::memcpy(name, room->idText, sizeof room->idText);
  if (name[0] != '\0') b.AddText(Coord{-0.9, -0.2}, name, 2.0);
  return b.ToHandle();
}

SymbolBuilder::SymbolBuilder(const Box& box) { header_.box = box; }

void SymbolBuilder::Append(const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  recs_.insert(recs_.end(), c, c + n);
}

namespace {
SymbolRecHead Head(SymbolRecKind kind, size_t length, int16_t pen, int16_t lineType = 1) {
  SymbolRecHead h{};
  h.length = static_cast<int32_t>(length);
  h.kind = kind;
  h.pen = pen;
  h.lineType = lineType;
  return h;
}
}  // namespace

SymbolBuilder& SymbolBuilder::AddHotspot(Coord pt) {
  SymbHotspotRec r{Head(kSymbRecHotspot, sizeof(SymbHotspotRec), 0), pt};
  Append(&r, sizeof r);
  ++header_.hotspotCount;
  return *this;
}

SymbolBuilder& SymbolBuilder::AddLine(Coord a, Coord b, int16_t pen, int16_t lineType) {
  SymbLineRec r{Head(kSymbRecLine, sizeof(SymbLineRec), pen, lineType), a, b};
  Append(&r, sizeof r);
  return *this;
}

SymbolBuilder& SymbolBuilder::AddArc(Coord centre, double radius, double begAng, double endAng, int16_t pen) {
  SymbArcRec r{Head(kSymbRecArc, sizeof(SymbArcRec), pen), centre, radius, begAng, endAng};
  Append(&r, sizeof r);
  return *this;
}

SymbolBuilder& SymbolBuilder::AddText(Coord pos, const char* text, double size, double angle, int16_t pen) {
  const size_t n = std::strlen(text);
  const size_t length = (sizeof(SymbTextRec) + n + 7) / 8 * 8;
  SymbTextRec r{};
  r.head = Head(kSymbRecText, length, pen);
  r.pos = pos;
  r.size = size;
  r.angle = angle;
  r.textLength = static_cast<int16_t>(n);
  Append(&r, sizeof r);
  Append(text, n);
  recs_.resize(recs_.size() + (length - sizeof r - n), '\0');
  return *this;
}

SymbolBuilder& SymbolBuilder::AddFill(const std::vector<Coord>& contour, int16_t fillInd, int16_t fillPen,
                                      int16_t backPen) {
  std::vector<Coord> pts(contour);
  if (!pts.empty() && (pts.front().x != pts.back().x || pts.front().y != pts.back().y)) pts.push_back(pts.front());
  const int32_t n = static_cast<int32_t>(pts.size());
  SymbFillRec r{};
  r.head = Head(kSymbRecFill, sizeof r + (n + 1) * sizeof(Coord) + 2 * sizeof(int32_t), 0);
  r.head.length = static_cast<int32_t>((r.head.length + 7) / 8 * 8);
  r.fillInd = fillInd;
  r.fillPen = fillPen;
  r.backPen = backPen;
  r.pointCount = n;
  r.contourCount = 1;
  const size_t start = recs_.size();
  Append(&r, sizeof r);
  const Coord zero{0.0, 0.0};
  Append(&zero, sizeof zero);
  Append(pts.data(), pts.size() * sizeof(Coord));
  const int32_t ends[2] = {0, n};
  Append(ends, sizeof ends);
  recs_.resize(start + static_cast<size_t>(r.head.length), '\0');
  ++header_.fillCount;
  return *this;
}

SymbolBuilder& SymbolBuilder::AddSpline(const std::vector<Coord>& points, int16_t pen) {
  SymbSplineRec r{};
  r.head = Head(kSymbRecSpline, sizeof r + points.size() * sizeof(Coord), pen);
  r.pointCount = static_cast<int32_t>(points.size());
  Append(&r, sizeof r);
  Append(points.data(), points.size() * sizeof(Coord));
  return *this;
}

SymbolBuilder& SymbolBuilder::AddPicture(const Box& frame, const std::vector<char>& data) {
  const size_t length = (sizeof(SymbPictRec) + data.size() + 7) / 8 * 8;
  SymbPictRec r{};
  r.head = Head(kSymbRecPicture, length, 0);
  r.frame = frame;
  r.dataSize = static_cast<int32_t>(data.size());
  const size_t start = recs_.size();
  Append(&r, sizeof r);
  Append(data.data(), data.size());
  recs_.resize(start + length, '\0');
  return *this;
}

SymbolBuilder& SymbolBuilder::AddRaw(const std::vector<char>& bytes) {
  recs_.insert(recs_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<char> SymbolBuilder::Bytes(bool endRecord) const {
  std::vector<char> out(sizeof header_);
  std::memcpy(out.data(), &header_, sizeof header_);
  out.insert(out.end(), recs_.begin(), recs_.end());
  if (endRecord) {
    SymbolRecHead end = Head(kSymbRecEnd, sizeof(SymbolRecHead), 0);
    const char* p = reinterpret_cast<const char*>(&end);
    out.insert(out.end(), p, p + sizeof end);
  }
  return out;
}

tb::Handle SymbolBuilder::ToHandle(bool endRecord) const { return SymbolBytesToHandle(Bytes(endRecord)); }
