/*
 * Keeps 2D symbol data in one resizable block: a header with counts, end offset and box, then
 * records packed one behind the other. Appends go through AddSym2DRecord, which writes at the
 * header's end offset and keeps it and the counts in step; readers and editors go through
 * WalkSym2D. Hotspot making chains these steps: box and border points, sorted records inserted
 * behind the header, a recount, then the shift of the origin. The block is held unpurgeable but
 * not locked, so *data is read again after a resize. A separate begin, add, end writer uses static
 * records instead of a block.
 */
#include "library/sym2d_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/memory_blocks.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "plandraw/symbol_data.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kNilData = -1003;
constexpr int16_t kNoMemory = -108;

// Both levels are tested because a purged block leaves a valid handle whose master pointer is nil.
bool Usable(tb::Handle h) { return h != nullptr && *h != nullptr; }

// Gives a copy, so changes reach the block only through PutHeader. Take the copy after any call
// that writes the header itself, or putting it back undoes that call's counts and offset. The
// block must hold a whole header.
Sym2DHeader HeaderOf(tb::Handle data) {
  Sym2DHeader head;
  std::memcpy(&head, *data, sizeof head);
  return head;
}

void PutHeader(tb::Handle data, const Sym2DHeader& head) { std::memcpy(*data, &head, sizeof head); }

void InitSym2DHeader(Sym2DHeader* head) {
  std::memset(head, 0, sizeof *head);
  head->headerLength = kSym2DHeaderSize;
  head->one = 1;
  head->version = kSym2DVersion;
  head->byteOrder = kSym2DByteOrder;
  head->endOffset = kSym2DHeaderSize;
}

// Checks the size reached as well as the memory error. The block may have moved, so pointers into
// it from before the call are void.
bool Resize(tb::Handle data, int32_t size) {
  SetHdlSize(data, size);
  return GetMemError() == 0 && GetHdlSize(data) == size;
}

// The walk over sound records: calls visit(offset, length, kind) for each; ends at the end record, at
// a record that is not sound, or at the end of the data. The offset where it ended.
template <typename Visit>
int32_t WalkSym2D(tb::Handle data, Visit visit) {
  // The size is taken once and a visitor gets bare offsets, so visit may patch a record in place
  // but must not resize the block or change a record's length.
  const int32_t size = GetHdlSize(data);
  int32_t at = kSym2DHeaderSize;
  while (at <= size - 8) {
    const int32_t length = CheckSym2DRecord(*data, size, at);
    if (length == 0) break;
    visit(at, length, static_cast<uint8_t>((*data)[at + 4]));
    at += length;
  }
  return at;
}

// The default room stamp: a text of seven empty lines of 256 characters.
std::vector<char> RoomStampRecord() {
  Sym2DTextRec t{};
  t.kind = kSym2DText;
  t.pen = 1;
  t.layer = 1;
  t.byte125 = 1;
  t.anchor = 1;
  t.width = 3.0f;
  t.size = 3.0f;
  t.spacing = -1.0f;
  t.value104 = static_cast<float>(5156.620156177409);
  t.lineCount = 7;
  t.charCount = 256;
  t.charsOffset = 80;
  t.startsBytes = 16;
  t.startsOffset = 80 + 256;
  // 80 bytes of head, 256 of characters and 16 of line starts make 352, a multiple of 8 as
  // AddSym2DRecord demands.
  t.length = t.startsOffset + 16;
  std::vector<char> rec(static_cast<size_t>(t.length), 0);
  std::memcpy(rec.data(), &t, sizeof t);
  // The starts are eight 16-bit entries. Seven stay 0 from the vector's zero fill, and the last,
  // at byte 14, holds the character count 256.
  const int16_t last = 256;
  std::memcpy(rec.data() + t.startsOffset + 14, &last, sizeof last);
  return rec;
}

// A box grown point by point that can also collect the points lying on its border. Until any is
// set, box is all zeros and means no extent, not a point at the origin.
struct BoxGrow {
  Box box{0, 0, 0, 0};
  bool any = false;
  std::vector<Coord>* points = nullptr;
  void Add(Coord c) {
    // A NaN taken as the first point would stay in the box for good, since comparisons with it are
    // false, so such a point is dropped whole.
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
    if (!any) {
      box = Box{c.x, c.y, c.x, c.y};
      any = true;
    } else {
      box.xMin = std::min(box.xMin, c.x);
      box.yMin = std::min(box.yMin, c.y);
      box.xMax = std::max(box.xMax, c.x);
      box.yMax = std::max(box.yMax, c.y);
    }
    if (points == nullptr) return;
    // The test runs against the box already grown by c, so a point that widens the box is always
    // collected. With (0,0), (5,5), (10,10) the middle one is collected as the maximum of its
    // moment and ends up inside; AddSym2DHotspots removes such points later.
    const bool onBorder = std::fabs(c.x - box.xMin) <= 0.05 || std::fabs(c.x - box.xMax) <= 0.05 ||
                          std::fabs(c.y - box.yMin) <= 0.05 || std::fabs(c.y - box.yMax) <= 0.05;
    if (!onBorder) return;
    for (const Coord& p : *points) {
      if (std::fabs(p.x - c.x) <= 0.0001 && std::fabs(p.y - c.y) <= 0.0001) return;
    }
    points->push_back(c);
  }
  void AddBox(const Box& b) {
    // The corners of a part's box are no characteristic points.
    std::vector<Coord>* saved = points;
    // With the list switched off Add only grows the box; the pointer is put back afterwards for
    // the points that follow.
    points = nullptr;
    Add(Coord{b.xMin, b.yMin});
    Add(Coord{b.xMax, b.yMax});
    points = saved;
  }
};

// Records are copied out and in by bytes, so no alignment of the block is assumed. T must be
// trivially copyable.
template <typename T>
T Read(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void Write(char* p, const T& v) {
  std::memcpy(p, &v, sizeof v);
}

// Curves grow the box by their true extent, but only real points of the curve (ends, or the four
// quadrant points of a whole circle) can become hotspots.
void AddArcBox(BoxGrow* g, const Sym2DArcRec& a) {
  const Coord c{a.centreX, a.centreY};
  const Coord beg{a.begX, a.begY}, end{a.endX, a.endY};
  const double r = std::fabs(a.radius);
  if (a.ellipse != 0) {
    // The box of the whole ellipse about its turned axes.
    const double ratio = std::fabs(a.ratio) >= 0.0001 ? std::fabs(a.ratio) : 1.0;
    const double ax = r, by = r / ratio;
    const double ca = std::cos(a.mainAxis), sa = std::sin(a.mainAxis);
    // Half the width of a turned ellipse is the root of a²cos² + b²sin². Radius 10 with ratio 2
    // gives half axes 10 and 5: unturned the halves are 10 and 5, at a quarter turn 5 and 10. A
    // partial ellipse gets this whole box too, so its box can be larger than the part drawn.
    const double hx = std::sqrt(ax * ax * ca * ca + by * by * sa * sa);
    const double hy = std::sqrt(ax * ax * sa * sa + by * by * ca * ca);
    g->AddBox(Box{c.x - hx, c.y - hy, c.x + hx, c.y + hy});
    if (a.whole == 0) {
      g->Add(beg);
      g->Add(end);
    }
    return;
  }
  if (a.whole != 0) {
    g->Add(Coord{c.x + r, c.y});
    g->Add(Coord{c.x, c.y + r});
    g->Add(Coord{c.x - r, c.y});
    g->Add(Coord{c.x, c.y - r});
    return;
  }
  Box b{};
  CalcArcBox(&beg, &end, &c, &b);
  // The arc's box goes in before its ends, so the ends are tested against the full extent of the
  // arc and are not collected when they lie inside it.
  g->AddBox(b);
  g->Add(beg);
  g->Add(end);
}

// Grows the header's box by the points of the record just added (the first record sets it).
void GrowHeaderBox(tb::Handle data, std::initializer_list<Coord> points) {
  Sym2DHeader head = HeaderOf(data);
  // The counts already include the new record, so a sum of 1 means it is the first and its first
  // point replaces the zero box. Otherwise a lone point at (50, 50) would give a box reaching back
  // to the origin.
  int32_t records = 0;
  for (int32_t c : head.counts) records += c;
  bool first = records <= 1;
  for (const Coord& p : points) {
    if (first) {
      head.box[0] = head.box[2] = p.x;
      head.box[1] = head.box[3] = p.y;
      first = false;
      continue;
    }
    head.box[0] = std::min(head.box[0], p.x);
    head.box[1] = std::min(head.box[1], p.y);
    head.box[2] = std::max(head.box[2], p.x);
    head.box[3] = std::max(head.box[3], p.y);
  }
  PutHeader(data, head);
}

}  // namespace

int16_t NewSym2DData(tb::Handle data, bool withOrigin, bool withRoomStamp) {
  if (!Usable(data)) return kNilData;
  Sym2DHold hold(data);
  // A longer block is cut to the header, which drops whatever records it held.
  if (!Resize(data, kSym2DHeaderSize)) return kNoMemory;
  Sym2DHeader head;
  InitSym2DHeader(&head);
  PutHeader(data, head);
  if (!withOrigin) return 0;
  int16_t err = AddSym2DHotspot(data, 0.0, 0.0, 1, 1);
  if (err == 0 && withRoomStamp) {
    const std::vector<char> stamp = RoomStampRecord();
    // The stamp goes in without growing the box, which stays at the hotspot's point (0, 0).
    err = AddSym2DRecord(data, kSym2DText, stamp.data(), static_cast<int32_t>(stamp.size()));
  }
  if (err == 0) err = AddSym2DRecord(data, kSym2DEnd, nullptr, 0);
  if (err == 0) RecountSym2D(data);
  return err;
}

// With the end record at 112 in a block of 120 bytes, adding a hotspot of 24 bytes resizes to 144,
// writes the hotspot at 112 and the end record at 136, and sets the end offset to 136.
int16_t AddSym2DRecord(tb::Handle data, uint8_t kind, const void* record, int32_t length) {
  if (!Usable(data) || (kind != kSym2DEnd && record == nullptr)) return kNilData;
  // Lengths in steps of 8 keep the records behind this one on 8-byte steps. A kind without a head
  // size is refused here, before it can index the counts.
  if (kind != kSym2DEnd && (Sym2DHeadSize(kind) == 0 || length < Sym2DHeadSize(kind) || length % 8 != 0)) return -1;
  Sym2DHold hold(data);
  if (GetHdlSize(data) < kSym2DHeaderSize) {
    // Called without an origin, NewSym2DData adds no records, so the two functions do not call
    // each other in a circle.
    if (const int16_t err = NewSym2DData(data, false); err != 0) return err;
  }
  const int32_t size = GetHdlSize(data);
  Sym2DHeader head = HeaderOf(data);
  int32_t at = head.endOffset > 0 ? head.endOffset : size;
  // An end offset inside the header or beyond the data is not used; the record then goes at the
  // end of the block.
  if (at < kSym2DHeaderSize || at > size) at = size;
  if (kind == kSym2DEnd) {
    if (!Resize(data, at + kSym2DEndSize)) return kNoMemory;
    const Sym2DEndRec end{kSym2DEndSize, kSym2DEnd, {0, 0, 0}};
    std::memcpy(*data + at, &end, sizeof end);
    head.endOffset = at;
    PutHeader(data, head);
    return 0;
  }
  // An end record at the end offset moves behind the new record.
  const bool ended = at <= size - kSym2DEndSize && (*data)[at + 4] == kSym2DEnd && Read<int32_t>(*data + at) == 8;
  // Tested before the sum below is formed, so at + length + 8 cannot wrap.
  if (length > INT32_MAX - at - kSym2DEndSize) return -1;
  // With an end record the block ends right behind the moved one. Without it the block never
  // shrinks, and bytes behind the new record stay.
  const int32_t newSize = std::max(at + length + (ended ? kSym2DEndSize : 0), ended ? 0 : size);
  if (!Resize(data, newSize)) return kNoMemory;
  std::memcpy(*data + at, record, static_cast<size_t>(length));
  // The length and kind passed in win over those in the caller's record, so the walk steps by the
  // length that was checked.
  Write<int32_t>(*data + at, length);
  (*data)[at + 4] = static_cast<char>(kind);
  if (ended) {
    const Sym2DEndRec end{kSym2DEndSize, kSym2DEnd, {0, 0, 0}};
    std::memcpy(*data + at + length, &end, sizeof end);
  }
  // Counts start at kind 2, so kind 2 uses slot 0.
  head.counts[kind - 2] += 1;
  head.endOffset = at + length;
  PutHeader(data, head);
  return 0;
}

int16_t AddSym2DHotspot(tb::Handle data, double x, double y, uint8_t pen, int16_t layer) {
  Sym2DHotRec r{};
  r.length = sizeof r;
  r.kind = kSym2DHot;
  r.pen = pen;
  r.layer = layer;
  r.x = x;
  r.y = y;
  const int16_t err = AddSym2DRecord(data, kSym2DHot, &r, sizeof r);
  // The box follows the append because GrowHeaderBox finds the first record by the count that
  // AddSym2DRecord has just raised.
  if (err == 0) GrowHeaderBox(data, {Coord{x, y}});
  return err;
}

int16_t AddSym2DLine(tb::Handle data, double x1, double y1, double x2, double y2, uint8_t pen, int16_t layer) {
  Sym2DLineRec r{};
  r.length = sizeof r;
  r.kind = kSym2DLine;
  r.pen = pen;
  r.lineType = 1;
  r.begX = x1;
  r.begY = y1;
  r.endX = x2;
  r.endY = y2;
  r.layer = layer;
  const int16_t err = AddSym2DRecord(data, kSym2DLine, &r, sizeof r);
  if (err == 0) GrowHeaderBox(data, {Coord{x1, y1}, Coord{x2, y2}});
  return err;
}

void RecountSym2D(tb::Handle data) {
  if (!Usable(data) || GetHdlSize(data) < kSym2DHeaderSize) return;
  Sym2DHold hold(data);
  Sym2DHeader head = HeaderOf(data);
  std::fill(std::begin(head.counts), std::end(head.counts), 0);
  const int32_t end = WalkSym2D(data, [&](int32_t, int32_t, uint8_t kind) {
    if (kind >= kSym2DHot && kind <= kSym2DPict) ++head.counts[kind - 2];
  });
  // The end offset is where the walk stopped. In damaged data that is the first unsound record, so
  // the next append overwrites from there.
  head.endOffset = end;
  PutHeader(data, head);
}

int16_t CloseSym2D(tb::Handle data) {
  if (!Usable(data)) return kNilData;
  // The recount must come first: writing the end record cuts the block at the end offset, and a
  // stale offset would cut off sound records or leave bad ones in.
  RecountSym2D(data);
  const int16_t err = AddSym2DRecord(data, kSym2DEnd, nullptr, 0);
  if (err == 0) CalcSym2DBox(data);
  return err;
}

// Starts from an empty box, so it can shrink as well as grow. Without a finite point the stored
// box is all zeros.
void CalcSym2DBox(tb::Handle data, std::vector<Coord>* points) {
  if (!Usable(data) || GetHdlSize(data) < kSym2DHeaderSize) return;
  Sym2DHold hold(data);
  BoxGrow g;
  g.points = points;
  WalkSym2D(data, [&](int32_t at, int32_t, uint8_t kind) {
    const char* rec = *data + at;
    switch (kind) {
      case kSym2DHot: {
        const auto h = Read<Sym2DHotRec>(rec);
        g.Add(Coord{h.x, h.y});
        break;
      }
      case kSym2DLine: {
        const auto l = Read<Sym2DLineRec>(rec);
        g.Add(Coord{l.begX, l.begY});
        g.Add(Coord{l.endX, l.endY});
        break;
      }
      case kSym2DArc: AddArcBox(&g, Read<Sym2DArcRec>(rec)); break;
      case kSym2DText: {
        const auto t = Read<Sym2DTextRec>(rec);
        // A text counts by its insertion point alone; the extent of its lines is not in the box.
        g.Add(Coord{t.x, t.y});
        break;
      }
      case kSym2DFill: {
        const auto f = Read<Sym2DFillRec>(rec);
        // Fill coordinates are numbered from 1, hence one slot more than coordCount. The angle of
        // a curved edge is filed under the coordinate it starts from, and 0 means a straight edge.
        // begInd is used directly as an index, so it must lie within 0 to coordCount.
        std::vector<double> arcAt(static_cast<size_t>(f.coordCount) + 1, 0.0);
        for (int32_t i = 0; i < f.arcCount; ++i) {
          const auto a = Read<Sym2DFillArc>(rec + f.arcsOffset + 16 * i);
          arcAt[static_cast<size_t>(a.begInd)] = a.angle;
        }
        for (int32_t i = 1; i <= f.coordCount; ++i) {
          const Coord c = Read<Coord>(rec + f.coordsOffset + 16 * i);
          // The edge from the last coordinate leads back to number 1.
          const Coord next = Read<Coord>(rec + f.coordsOffset + 16 * (i < f.coordCount ? i + 1 : 1));
          Coord centre{};
          if (arcAt[static_cast<size_t>(i)] != 0.0 && CalcArcCenter(&c, &next, arcAt[static_cast<size_t>(i)], &centre)) {
            Box b{};
            // A negative angle swaps the two ends, so CalcArcBox gets the arc in the same sense of
            // turn either way.
            if (arcAt[static_cast<size_t>(i)] > 0.0) CalcArcBox(&c, &next, &centre, &b);
            else CalcArcBox(&next, &c, &centre, &b);
            g.AddBox(b);
          }
          g.Add(c);
        }
        break;
      }
      case kSym2DSpline: {
        const auto sp = Read<Sym2DSplineRec>(rec);
        for (int32_t i = 0; i < sp.pointCount; ++i) g.Add(Read<Coord>(rec + sp.pointsOffset + 16 * i));
        break;
      }
      case kSym2DPict: {
        const auto p = Read<Sym2DPictRec>(rec);
        // The corners are built relative to (x1, y1), mirrored by a negative width and then turned
        // about that point. Corners (10, 0) and (14, 2), mirrored and unturned, give w = -4 and so
        // x from 6 to 10.
        const double w = (p.mirror != 0 ? -1.0 : 1.0) * (p.x2 - p.x1), h = p.y2 - p.y1;
        const double ca = std::cos(p.angle), sa = std::sin(p.angle);
        const Coord local[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        for (const Coord& l : local) g.Add(Coord{p.x1 + l.x * ca - l.y * sa, p.y1 + l.x * sa + l.y * ca});
        break;
      }
      default: break;
    }
  });
  // The header is read only now and just its box is replaced, so counts and end offset stay as
  // stored.
  Sym2DHeader head = HeaderOf(data);
  head.box[0] = g.box.xMin;
  head.box[1] = g.box.yMin;
  head.box[2] = g.box.xMax;
  head.box[3] = g.box.yMax;
  PutHeader(data, head);
}

void OffsetSym2D(tb::Handle data, Coord by) {
  if (!Usable(data) || GetHdlSize(data) < kSym2DHeaderSize) return;
  Sym2DHold hold(data);
  // Moves the pair of doubles at p, so offsetof is given for the x of a point whose y follows it
  // directly.
  auto move = [&](char* p) {
    Coord c = Read<Coord>(p);
    c.x += by.x;
    c.y += by.y;
    Write(p, c);
  };
  WalkSym2D(data, [&](int32_t at, int32_t, uint8_t kind) {
    char* rec = *data + at;
    switch (kind) {
      case kSym2DHot: move(rec + offsetof(Sym2DHotRec, x)); break;
      case kSym2DLine:
        move(rec + offsetof(Sym2DLineRec, begX));
        move(rec + offsetof(Sym2DLineRec, endX));
        break;
      case kSym2DArc:
        move(rec + offsetof(Sym2DArcRec, centreX));
        move(rec + offsetof(Sym2DArcRec, begX));
        move(rec + offsetof(Sym2DArcRec, endX));
        break;
      case kSym2DText: move(rec + offsetof(Sym2DTextRec, x)); break;
      case kSym2DFill: {
        const auto f = Read<Sym2DFillRec>(rec);
        // The area position is left alone while it is hidden, as in the fill that
        // FillFromSym2DHotspots makes.
        if (f.areaHidden == 0) move(rec + offsetof(Sym2DFillRec, areaX));
        // Slot 0 is no coordinate and is not moved; spline points, below, count from 0.
        for (int32_t i = 1; i <= f.coordCount; ++i) move(rec + f.coordsOffset + 16 * i);
        break;
      }
      case kSym2DSpline: {
        const auto sp = Read<Sym2DSplineRec>(rec);
        for (int32_t i = 0; i < sp.pointCount; ++i) move(rec + sp.pointsOffset + 16 * i);
        break;
      }
      case kSym2DPict:
        // Moving both corners by the same vector keeps size, mirroring and angle.
        move(rec + offsetof(Sym2DPictRec, x1));
        move(rec + offsetof(Sym2DPictRec, x2));
        break;
      default: break;
    }
  });
  Sym2DHeader head = HeaderOf(data);
  // The box is shifted, not computed anew, so it is only as current as it was before the call.
  head.box[0] += by.x;
  head.box[1] += by.y;
  head.box[2] += by.x;
  head.box[3] += by.y;
  PutHeader(data, head);
}

// Works in two passes, since a font record may stand behind the texts that use it: the first pairs
// stored with local numbers, the second rewrites the texts.
void MapSym2DFonts(tb::Handle data, int16_t (*lookup)(const char* name)) {
  if (!Usable(data) || GetHdlSize(data) < kSym2DHeaderSize || lookup == nullptr) return;
  Sym2DHold hold(data);
  Sym2DHeader head = HeaderOf(data);
  // Without texts or fonts the flag stays clear, so a later call can still map once both are
  // there. The stored counts decide this, so they must be current.
  if (head.fontsMapped != 0 || head.counts[kSym2DText - 2] <= 0 || head.counts[kSym2DFont - 2] <= 0) return;
  std::vector<std::pair<int16_t, int16_t>> pairs;
  WalkSym2D(data, [&](int32_t at, int32_t, uint8_t kind) {
    if (kind != kSym2DFont) return;
    auto f = Read<Sym2DFontRec>(*data + at);
    // Ends the name in the local copy in case it fills its whole field; the block itself is not
    // changed.
    f.name[sizeof f.name - 1] = 0;
    if (f.name[0] == 0) return;
    const int16_t local = lookup(f.name);
    if (local != f.font) pairs.emplace_back(f.font, local);
  });
  // Set even when no number differs. A second mapping would take local numbers for stored ones and
  // change them again.
  head.fontsMapped = 1;
  PutHeader(data, head);
  if (pairs.empty()) return;
  WalkSym2D(data, [&](int32_t at, int32_t, uint8_t kind) {
    if (kind != kSym2DText) return;
    char* fontAt = *data + at + offsetof(Sym2DTextRec, font);
    const auto font = Read<int16_t>(fontAt);
    // The number read before the loop is compared, and the first match ends it. With the pairs 3
    // to 5 and 5 to 7, a text with font 3 gets 5 and does not go on to 7.
    for (const auto& [stored, local] : pairs) {
      if (stored == font) {
        Write(fontAt, local);
        break;
      }
    }
  });
}

std::vector<uint8_t> Sym2DKinds(tb::Handle data) {
  std::vector<uint8_t> kinds;
  if (!Usable(data) || GetHdlSize(data) < kSym2DHeaderSize) return kinds;
  WalkSym2D(data, [&](int32_t, int32_t, uint8_t kind) { kinds.push_back(kind); });
  return kinds;
}

tb::Handle CopySym2DData(tb::Handle data) {
  if (!Usable(data) || GetHdlSize(data) < kSym2DHeaderSize) return nullptr;
  if (HeaderOf(data).headerLength != kSym2DHeaderSize) return nullptr;
  // HandToHand puts the new handle in place of the one it is given, so it works on a local
  // variable. The caller owns the result.
  tb::Handle copy = data;
  if (tb::HandToHand(&copy) != tb::noErr) return nullptr;
  return copy;
}

namespace {
// One set serves every symbol written this way, so two cannot be in progress at once.
Sym2DHeader gTmpHeader;
Sym2DLineRec gTmpLine;
Sym2DEndRec gTmpEnd;
}  // namespace

// Must come before the first line of each symbol: it clears the counts left by the last one. The
// header given here still has zero counts and end offset 88; the final values are there only after
// EndTmpSym2D.
void BeginTmpSym2D(const Sym2DHeader** header, const Box& box) {
  std::memset(&gTmpLine, 0, sizeof gTmpLine);
  gTmpLine.length = sizeof gTmpLine;
  gTmpLine.kind = kSym2DLine;
  gTmpLine.lineType = 1;
  gTmpLine.layer = 1;
  InitSym2DHeader(&gTmpHeader);
  gTmpHeader.box[0] = box.xMin;
  gTmpHeader.box[1] = box.yMin;
  gTmpHeader.box[2] = box.xMax;
  gTmpHeader.box[3] = box.yMax;
  if (header != nullptr) *header = &gTmpHeader;
}

// Every call overwrites the same record, so the caller must write it out before adding the next
// line. The layer and line type come from BeginTmpSym2D.
void AddTmpSym2DLine(const Sym2DLineRec** record, uint8_t pen, double x1, double y1, double x2, double y2) {
  gTmpLine.pen = pen;
  gTmpLine.begX = x1;
  gTmpLine.begY = y1;
  gTmpLine.endX = x2;
  gTmpLine.endY = y2;
  ++gTmpHeader.counts[kSym2DLine - 2];
  if (record != nullptr) *record = &gTmpLine;
}

// The caller does the writing, so it must also supply the offset at which the end record will
// stand.
void EndTmpSym2D(const Sym2DHeader** header, const Sym2DEndRec** end, int32_t endOffset) {
  gTmpEnd = Sym2DEndRec{kSym2DEndSize, kSym2DEnd, {0, 0, 0}};
  gTmpHeader.endOffset = endOffset;
  if (header != nullptr) *header = &gTmpHeader;
  if (end != nullptr) *end = &gTmpEnd;
}

namespace {

// The hotspot records of the points, pen byte 1 for the first outlineCount, 2 for the others.
std::vector<char> HotspotRecords(const std::vector<Coord>& points, size_t outlineCount) {
  std::vector<char> out;
  for (size_t i = 0; i < points.size(); ++i) {
    Sym2DHotRec r{};
    r.length = sizeof r;
    r.kind = kSym2DHot;
    // FillFromSym2DHotspots later finds the outline by this byte.
    r.pen = i < outlineCount ? 1 : 2;
    r.layer = 1;
    r.x = points[i].x;
    r.y = points[i].y;
    const char* p = reinterpret_cast<const char*>(&r);
    out.insert(out.end(), p, p + sizeof r);
  }
  return out;
}

// Compares each axis by itself, with the tolerance BoxGrow uses for duplicates.
bool Near(Coord a, Coord b) { return std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001; }

}  // namespace

int16_t AddSym2DHotspots(tb::Handle data, bool cornersToo, Coord* origin, int32_t* added) {
  // The outputs are set before the checks, so they are defined on an error too.
  if (added != nullptr) *added = 0;
  if (origin != nullptr) *origin = Coord{0.0, 0.0};
  if (!Usable(data)) return kNilData;
  if (GetHdlSize(data) < kSym2DHeaderSize) return -1;
  Sym2DHold hold(data);
  std::vector<Coord> points;
  // This also stores the fresh box in the header, which is read right after; the points are
  // useless without that final box.
  CalcSym2DBox(data, &points);
  Sym2DHeader head = HeaderOf(data);
  const Box box{head.box[0], head.box[1], head.box[2], head.box[3]};
  // Points collected while the box was still growing may lie inside the final one: only those on
  // its border are kept.
  const auto onBorder = [&](Coord c) {
    return std::fabs(c.x - box.xMin) <= 0.05 || std::fabs(c.x - box.xMax) <= 0.05 ||
           std::fabs(c.y - box.yMin) <= 0.05 || std::fabs(c.y - box.yMax) <= 0.05;
  };
  points.erase(std::remove_if(points.begin(), points.end(), [&](Coord c) { return !onBorder(c); }), points.end());
  if (cornersToo && points.size() >= 3) {
    for (Coord c : {Coord{box.xMin, box.yMin}, Coord{box.xMax, box.yMin}, Coord{box.xMax, box.yMax},
                    Coord{box.xMin, box.yMax}}) {
      // The list searched grows with the corners added, so a box without width does not get the
      // same corner twice.
      if (std::none_of(points.begin(), points.end(), [&](Coord p) { return Near(p, c); })) points.push_back(c);
    }
  }
  // Around the box counter-clockwise from its minimum corner's direction; the points on the box's
  // edges themselves (the outline) first.
  const Coord mid{(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
  // This tolerance is finer than the 0.05 of onBorder: a point 0.03 inside the edge is kept but
  // gets pen byte 2, while one on the edge gets 1.
  const auto onEdge = [&](Coord c) {
    return std::fabs(c.x - box.xMin) <= 0.0001 || std::fabs(c.x - box.xMax) <= 0.0001 ||
           std::fabs(c.y - box.yMin) <= 0.0001 || std::fabs(c.y - box.yMax) <= 0.0001;
  };
  const double start = std::atan2(box.yMin - mid.y, box.xMin - mid.x);
  // The turn from the minimum corner, made non-negative. In a box from (0,0) to (10,10) that
  // corner has 0 degrees, (10,0) has 90, (10,10) has 180, (0,10) has 270 and (0,5) has 315.
  const auto turn = [&](Coord c) {
    double a = std::atan2(c.y - mid.y, c.x - mid.x) - start;
    while (a < 0.0) a += 2.0 * 3.141592653589793;
    return a;
  };
  std::stable_sort(points.begin(), points.end(), [&](Coord a, Coord b) {
    if (onEdge(a) != onEdge(b)) return onEdge(a);
    return turn(a) < turn(b);
  });
  // The sort put the edge points first, so their number is also the index where the others start.
  const size_t outline = static_cast<size_t>(std::count_if(points.begin(), points.end(), onEdge));
  if (!points.empty()) {
    const std::vector<char> recs = HotspotRecords(points, outline);
    const int32_t size = GetHdlSize(data);
    const int32_t grow = static_cast<int32_t>(recs.size());
    if (grow > INT32_MAX - size || !Resize(data, size + grow)) return kNoMemory;
    // The records slide back over themselves, so the ranges can overlap and memcpy would not do.
    std::memmove(*data + kSym2DHeaderSize + grow, *data + kSym2DHeaderSize,
                 static_cast<size_t>(size - kSym2DHeaderSize));
    // The new points lie within the box just computed, so it needs no second pass.
    std::memcpy(*data + kSym2DHeaderSize, recs.data(), recs.size());
    // The counts and the end offset from the records as they now are (stored ones may be damaged).
    RecountSym2D(data);
    if (added != nullptr) *added = static_cast<int32_t>(points.size());
  }
  if (origin != nullptr) {
    // A first hotspot at (3, 4) gives the vector (-3, -4) and then lies at the origin itself.
    const Coord first = points.empty() ? Coord{box.xMin, box.yMin} : points.front();
    *origin = Coord{-first.x, -first.y};
    OffsetSym2D(data, *origin);
  }
  return 0;
}

int16_t AddDefaultSym2DHotspots(tb::Handle data, bool cornersToo, Coord* origin) {
  int32_t added = 0;
  const int16_t err = AddSym2DHotspots(data, cornersToo, origin, &added);
  if (err != 0) return err;
  // -1 does not mean untouched data: a lone whole ellipse yields a box but no points, and with an
  // origin output the data have still been moved.
  return added > 0 ? 0 : -1;
}

// Builds the new block in kept and writes it back at the end, so the early returns leave the
// records alone.
void FillFromSym2DHotspots(tb::Handle data, uint8_t pen) {
  if (!Usable(data) || GetHdlSize(data) < kSym2DHeaderSize) return;
  Sym2DHold hold(data);
  std::vector<char> kept(*data, *data + kSym2DHeaderSize);
  std::vector<Coord> outline;
  WalkSym2D(data, [&](int32_t at, int32_t length, uint8_t kind) {
    if (kind == kSym2DFill || kind >= 10) return;
    kept.insert(kept.end(), *data + at, *data + at + length);
    // Byte 5 of a record is its pen. Hotspots beyond the eighteenth are still kept as records but
    // do not enter the contour.
    if (kind == kSym2DHot && static_cast<uint8_t>((*data)[at + 5]) == 1 && outline.size() < 18) {
      const auto h = Read<Sym2DHotRec>(*data + at);
      outline.push_back(Coord{h.x, h.y});
    }
  });
  if (outline.size() < 3) return;
  // One contour through the outline points and back to the first.
  const int32_t n = static_cast<int32_t>(outline.size()) + 1;
  Sym2DFillRec f{};
  f.kind = kSym2DFill;
  f.pen = pen;
  f.field104 = 255;
  f.layer = 1;
  f.areaHidden = 1;
  f.field102 = 1;
  f.coordCount = n;
  f.contourCount = 1;
  // One coordinate more than n, as slot 0 stays zero. Four outline points give n = 5 and 6 × 16 =
  // 96 bytes.
  f.coordsBytes = (n + 1) * 16;
  f.coordsOffset = sizeof f;
  f.endsBytes = 8;
  f.endsOffset = f.coordsOffset + f.coordsBytes;
  f.length = f.endsOffset + 8;
  std::vector<char> rec(static_cast<size_t>(f.length), 0);
  std::memcpy(rec.data(), &f, sizeof f);
  for (int32_t i = 1; i <= n; ++i) {
    // With n = 5, coordinates 1 to 4 take points 0 to 3 and coordinate 5 takes point 0 again,
    // which closes the contour.
    const Coord c = outline[static_cast<size_t>(i <= n - 1 ? i - 1 : 0)];
    std::memcpy(rec.data() + f.coordsOffset + 16 * i, &c, sizeof c);
  }
  // Entry 0 is a leading zero, and entry 1 is the last coordinate of the one contour.
  const int32_t ends[2] = {0, n};
  std::memcpy(rec.data() + f.endsOffset, ends, sizeof ends);
  kept.insert(kept.end(), rec.begin(), rec.end());
  const Sym2DEndRec end{kSym2DEndSize, kSym2DEnd, {0, 0, 0}};
  const char* e = reinterpret_cast<const char*>(&end);
  kept.insert(kept.end(), e, e + sizeof end);
  if (!Resize(data, static_cast<int32_t>(kept.size()))) return;
  std::memcpy(*data, kept.data(), kept.size());
  // The header copied into kept still has the old fill count and end offset, so both are taken
  // anew from the records before the box is computed.
  RecountSym2D(data);
  CalcSym2DBox(data);
}
