/*
 * Rebuilds the 2D drawing data of older library parts as the current record stream, inside the
 * handle they came in. Convert2DData picks one of three converters, by file version and then by
 * the version byte in the data. Each reads through an OldReader, collects records in a NewStream,
 * which takes back those the checker refuses, and fills the handle only at the end. Data found
 * damaged on the way are therefore left as they were, while very short data become an empty
 * drawing. A reader points into the handle's block, so the handle must not be resized while one is
 * in use.
 */
#include "library/old_sym2d.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "database/sym2d_layout.h"
#include "geom/angles_arcs.h"
#include "library/sym2d_data.h"
#include "plandraw/symbol_data.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kNilData = -1003;
constexpr int16_t kNoMemory = -108;
constexpr int32_t kArrayMinSize = 50;

// Bounds-checked reads of the older data: a read outside the data marks the reader bad and gives 0.
class OldReader {
 public:
  OldReader(const char* data, int64_t size) : data_(data), size_(size) {}
  template <typename T>
  T Get(int64_t at) {
    T v{};
    // The value's size is taken from the limit and not added to at, so a huge offset cannot
    // overflow: four bytes at 97 of 100 fail, since 96 is the last place that fits. The mark stays
    // set, so a converter can read on and ask Bad() once at the end.
    if (at < 0 || at > size_ - static_cast<int64_t>(sizeof v)) {
      bad_ = true;
      return v;
    }
    std::memcpy(&v, data_ + at, sizeof v);
    return v;
  }
  uint8_t U8(int64_t at) { return Get<uint8_t>(at); }
  int16_t I16(int64_t at) { return Get<int16_t>(at); }
  int32_t I32(int64_t at) { return Get<int32_t>(at); }
  double F32(int64_t at) { return static_cast<double>(Get<float>(at)); }
  double F64(int64_t at) { return Get<double>(at); }
  // Unlike Get, this only asks and does not mark the reader bad.
  bool Fits(int64_t at, int64_t bytes) const { return at >= 0 && bytes >= 0 && at <= size_ - bytes; }
  // No check is made here: the caller must have tested the range first.
  const char* At(int64_t at) const { return data_ + at; }
  int64_t Size() const { return size_; }
  bool Bad() const { return bad_; }

 private:
  const char* data_;
  int64_t size_;
  bool bad_ = false;
};

template <typename T>
void Put(std::vector<char>* rec, int64_t at, const T& v) {
  std::memcpy(rec->data() + at, &v, sizeof v);
}

// The new stream: the header record, then records appended one by one; a record that is not sound
// by the current checker is taken back, so that the converted data never hold one.
class NewStream {
 public:
  NewStream() : out_(kSym2DHeaderSize, 0) {
    Sym2DHeader head{};
    head.headerLength = kSym2DHeaderSize;
    head.one = 1;
    head.version = kSym2DVersion;
    head.byteOrder = kSym2DByteOrder;
    std::memcpy(out_.data(), &head, sizeof head);
  }
  void SetBox(double x1, double y1, double x2, double y2) {
    const double box[4] = {x1, y1, x2, y2};
    std::memcpy(out_.data() + offsetof(Sym2DHeader, box), box, sizeof box);
  }
  // Takes over the whole old header; Finish then sets the fields that must have current values.
  void SetHeaderBytes(const char* header) { std::memcpy(out_.data(), header, kSym2DHeaderSize); }
  void Add(std::vector<char> rec) {
    const int32_t length = static_cast<int32_t>(rec.size());
    Put(&rec, 0, length);
    const size_t at = out_.size();
    out_.insert(out_.end(), rec.begin(), rec.end());
    // The record is checked in its place at the end of the stream, which is why it is appended
    // first and cut off again on failure.
    if (CheckSym2DRecord(out_.data(), static_cast<int32_t>(out_.size()), static_cast<int32_t>(at)) != length) {
      out_.resize(at);
    }
  }
  // The end record, the end offset, the counts and the header's own fields.
  std::vector<char>& Finish() {
    // To be called once: it appends the end record to the stream itself, and a second call would
    // add another.
    Sym2DHeader head;
    std::memcpy(&head, out_.data(), sizeof head);
    head.headerLength = kSym2DHeaderSize;
    head.one = 1;
    head.version = kSym2DVersion;
    head.byteOrder = kSym2DByteOrder;
    std::memset(head.counts, 0, sizeof head.counts);
    // Steps from record to record by the stored lengths; this works because Add keeps only records
    // whose length the checker confirmed.
    for (size_t at = kSym2DHeaderSize; at < out_.size();) {
      int32_t length;
      std::memcpy(&length, out_.data() + at, sizeof length);
      const auto kind = static_cast<uint8_t>(out_[at + 4]);
      if (kind >= kSym2DHot && kind <= kSym2DPict) ++head.counts[kind - 2];
      at += static_cast<size_t>(length);
    }
    // Taken before the end record is appended, so it is the offset of that record.
    head.endOffset = static_cast<int32_t>(out_.size());
    std::memcpy(out_.data(), &head, sizeof head);
    const Sym2DEndRec end{kSym2DEndSize, kSym2DEnd, {0, 0, 0}};
    const char* e = reinterpret_cast<const char*>(&end);
    out_.insert(out_.end(), e, e + sizeof end);
    return out_;
  }

 private:
  std::vector<char> out_;
};

// Everything but the kind byte is zero, so a builder sets only the fields it has; the length at 0
// is filled in by Add.
std::vector<char> NewRecord(int32_t length, uint8_t kind) {
  std::vector<char> rec(static_cast<size_t>(length), 0);
  rec[4] = static_cast<char>(kind);
  return rec;
}

// Replaces the handle's contents by the bytes; the handle is unchanged when memory fails.
int16_t Replace(tb::Handle data, const std::vector<char>& bytes) {
  const auto size = static_cast<int32_t>(bytes.size());
  SetHdlSize(data, size);
  const int16_t err = GetMemError();
  if (err != 0 || GetHdlSize(data) != size) return err != 0 ? err : kNoMemory;
  // The block is looked up only now, because the resize may have moved it.
  std::memcpy(*data, bytes.data(), bytes.size());
  return 0;
}

// Finish also adds an end record; empty data go without one, so the stream is cut back to the
// header and the end offset set to its length.
int16_t MakeEmpty(tb::Handle data) {
  NewStream s;
  std::vector<char> head = s.Finish();
  head.resize(kSym2DHeaderSize);  // the header alone, as empty data are made
  Sym2DHeader h;
  std::memcpy(&h, head.data(), sizeof h);
  h.endOffset = kSym2DHeaderSize;
  std::memcpy(head.data(), &h, sizeof h);
  return Replace(data, head);
}

// ---- The array form of files below version 11 ----

struct ArrayLayout {
  int32_t headerSize;
  int32_t line, circle, arc;
};

// Sizes in bytes of the header and of one line, circle and arc. They are strides through the
// arrays and can be larger than the fields read: a version 3 line takes 20 bytes, of which 18 are
// used (two bytes and four floats).
ArrayLayout ArrayLayoutOf(int16_t version) {
  if (version <= 3) return {48, 20, 16, 28};
  if (version <= 6) return {48, 28, 24, 36};
  if (version <= 8) return {48, 30, 32, 38};
  return {60, 48, 80, 80};
}

struct ArrayCounts {
  int32_t lines, circles, arcs, hots, texts, fills;
  // Offsets counted from the end of the header; lines have none, as they begin right there.
  int32_t circlesAt, arcsAt, hotsAt, textsAt, fillsAt;
  double box[4];
};

// A text of the array form: its head size and the positions of its fields, by version.
struct OldTextPlaces {
  // Offsets from the start of the record; -1 stands for a field that the layout does not have.
  int32_t head, pen, anchor, x, y, ints, angle, value, byte10, byte11, font, field114, lines, size1, size2;
};
constexpr OldTextPlaces kText7{70, 5, 12, 14, 18, 22, 38, 42, 46, -1, 48, 50, 52, 62, 66};
constexpr OldTextPlaces kText9{72, 4, -1, 12, 16, 20, 36, 40, 44, 45, 46, 48, 50, 64, 68};

struct OldFillPlaces {
  int32_t head, pen, b6, b7, b8, b9, points, ends, floats, size1, size2;
};
constexpr OldFillPlaces kFill7{70, 12, 13, 14, 15, 30, 16, 18, 32, 58, 62};
constexpr OldFillPlaces kFill9{116, 5, 44, 45, 46, 47, 48, 50, 72, 104, 108};

// Gives an empty vector for a text to drop. The old record has its two blocks one after the other
// behind the head; the new one starts the first at 80 and the second at the next multiple of 8,
// with their sizes and offsets in bytes 64 to 79.
std::vector<char> TextRecord(OldReader& r, int64_t at, const OldTextPlaces& p) {
  const int32_t length = r.I32(at);
  const int32_t size1 = r.I32(at + p.size1), size2 = r.I32(at + p.size2);
  // Sizes that are not both positive or do not fit the record: the text is dropped.
  if (size1 <= 0 || size2 <= 0 || int64_t{size1} + size2 > length - p.head) return {};
  // With size1 13 and size2 8 the second block starts at 80 + 16 = 96 and the record is 104 bytes
  // long.
  const int32_t startsAt = 80 + RoundUp8(size1);
  std::vector<char> rec = NewRecord(startsAt + RoundUp8(size2), kSym2DText);
  rec[5] = static_cast<char>(r.U8(at + p.pen));
  Put<int16_t>(&rec, 6, 1);
  rec[10] = static_cast<char>(r.U8(at + p.byte10));
  // Byte 11 has one source in each layout: versions 9 and 10 fill it from byte11, 7 and 8 from
  // anchor.
  if (p.byte11 >= 0) rec[11] = static_cast<char>(r.U8(at + p.byte11));
  if (p.anchor >= 0) rec[11] = static_cast<char>(r.U8(at + p.anchor));
  Put<int16_t>(&rec, 12, r.I16(at + p.font));
  Put<int16_t>(&rec, 14, r.I16(at + p.field114));
  Put<double>(&rec, 16, r.F32(at + p.x));
  Put<double>(&rec, 24, r.F32(at + p.y));
  Put<double>(&rec, 32, r.F32(at + p.angle));
  for (int i = 0; i < 4; ++i) Put<int32_t>(&rec, 40 + 4 * i, r.I32(at + p.ints + 4 * i));
  Put<int32_t>(&rec, 56, r.I32(at + p.value));
  Put<int32_t>(&rec, 60, r.I16(at + p.lines));
  Put<int32_t>(&rec, 64, size1);
  Put<int32_t>(&rec, 68, 80);
  Put<int32_t>(&rec, 72, size2);
  Put<int32_t>(&rec, 76, startsAt);
  std::memcpy(rec.data() + 80, r.At(at + p.head), static_cast<size_t>(size1));
  std::memcpy(rec.data() + startsAt, r.At(at + p.head + size1), static_cast<size_t>(size2));
  return rec;
}

// The fill record of the current form from points (n + 1 pairs, read by getPoint) and ends (m + 1).
template <typename GetPoint, typename GetEnd>
std::vector<char> FillRecord(int32_t points, int32_t ends, GetPoint getPoint, GetEnd getEnd) {
  // Both arrays hold one entry more than their count. With 4 points and 1 end the points take 80
  // bytes, the ends start at 160 and take 8, and the record ends at 168.
  const int32_t pointBytes = (points + 1) * 16, endBytes = (ends + 1) * 4;
  const int32_t endsAt = 80 + RoundUp8(pointBytes);
  const int32_t dataEnd = endsAt + RoundUp8(endBytes);
  std::vector<char> rec = NewRecord(dataEnd, kSym2DFill);
  Put<int32_t>(&rec, 40, points);
  Put<int32_t>(&rec, 44, ends);
  Put<int32_t>(&rec, 48, pointBytes);
  Put<int32_t>(&rec, 52, 80);
  Put<int32_t>(&rec, 56, endBytes);
  Put<int32_t>(&rec, 60, endsAt);
  Put<int32_t>(&rec, 72, dataEnd);
  for (int32_t i = 0; i <= points; ++i) {
    Put<double>(&rec, 80 + 16 * i, getPoint(i, 0));
    Put<double>(&rec, 80 + 16 * i + 8, getPoint(i, 1));
  }
  for (int32_t i = 0; i <= ends; ++i) Put<int32_t>(&rec, endsAt + 4 * i, getEnd(i));
  return rec;
}

std::vector<char> ArrayFillRecord(OldReader& r, int64_t at, const OldFillPlaces& p) {
  const int32_t length = r.I32(at);
  const int32_t points = r.I16(at + p.points), ends = r.I16(at + p.ends);
  const int32_t size1 = r.I32(at + p.size1), size2 = r.I32(at + p.size2);
  // The stored sizes must agree exactly with the counts, since the counts drive the copy: 4 points
  // need 40 bytes (five float pairs) and 1 end needs 4 (two shorts). Anything else drops the fill.
  if (points < 0 || ends < 0 || size1 != (points + 1) * 8 || size2 != ends * 2 + 2) return {};
  if (int64_t{size1} + size2 > length - p.head) return {};
  const int64_t pointsAt = at + p.head, endsAt = pointsAt + size1;
  std::vector<char> rec = FillRecord(
      points, ends, [&](int32_t i, int k) { return r.F32(pointsAt + 8 * i + 4 * k); },
      [&](int32_t i) { return static_cast<int32_t>(r.I16(endsAt + 2 * i)); });
  rec[5] = static_cast<char>(r.U8(at + p.pen));
  Put<int16_t>(&rec, 6, r.U8(at + p.b6));
  // The array form has no layer to read; its fills get 1, as those of version 11 do in
  // ConvertFloatStream.
  Put<int16_t>(&rec, 8, 1);
  rec[10] = static_cast<char>(r.U8(at + p.b9));
  rec[11] = static_cast<char>(r.U8(at + p.b7));
  Put<int16_t>(&rec, 12, r.U8(at + p.b8));
  for (int i = 0; i < 3; ++i) Put<double>(&rec, 16 + 8 * i, r.F32(at + p.floats + 4 * i));
  return rec;
}

// Walks an array of records that carry their own length; false when one does not fit the area.
template <typename Visit>
bool WalkSized(OldReader& r, int64_t from, int32_t count, int32_t minHead, Visit visit) {
  int64_t at = from;
  for (int32_t i = 0; i < count; ++i) {
    if (!r.Fits(at, 4)) return false;
    const int32_t length = r.I32(at);
    // The minimum keeps the head fields readable for visit and, being above 0, makes sure that the
    // walk moves on.
    if (length < minHead || !r.Fits(at, length)) return false;
    visit(at);
    at += length;
  }
  return true;
}

int16_t ConvertArrayForm(tb::Handle data, int16_t version) {
  const int32_t size = GetHdlSize(data);
  if (size < kArrayMinSize) return MakeEmpty(data);
  const ArrayLayout lay = ArrayLayoutOf(version);
  if (size < lay.headerSize) return kOldSym2DDamaged;
  // One reader serves the header and a second, r, the record area behind it, because the stored
  // offsets count from there.
  OldReader h(*data, size);
  ArrayCounts c{};
  // Up to version 8 the counts are shorts and the box starts at 12; later headers hold the counts
  // as longs and the box at 24.
  if (version <= 8) {
    c = {h.I16(0), h.I16(2), h.I16(4), h.I16(6), h.I16(8), h.I16(10), h.I32(28), h.I32(32), h.I32(36), h.I32(40), h.I32(44),
         {h.F32(12), h.F32(16), h.F32(20), h.F32(24)}};
  } else {
    c = {h.I32(0), h.I32(4), h.I32(8), h.I32(12), h.I32(16), h.I32(20), h.I32(40), h.I32(44), h.I32(48), h.I32(52), h.I32(56),
         {h.F32(24), h.F32(28), h.F32(32), h.F32(36)}};
  }
  OldReader r(*data + lay.headerSize, size - lay.headerSize);
  // Every fixed-size array inside the record area.
  const struct {
    int32_t count, at, each;
  } arrays[] = {{c.lines, 0, lay.line}, {c.circles, c.circlesAt, lay.circle}, {c.arcs, c.arcsAt, lay.arc}, {c.hots, c.hotsAt, 8}};
  for (const auto& a : arrays) {
    // The offset of an empty array is not looked at. Ten version 3 lines need 200 bytes from the
    // start of the area.
    if (a.count < 0 || (a.count > 0 && !r.Fits(a.at, int64_t{a.count} * a.each))) return kOldSym2DDamaged;
  }
  // Texts and fills vary in length, so only their counts can be tested here; WalkSized checks each
  // record later.
  if (c.texts < 0 || c.fills < 0) return kOldSym2DDamaged;

  NewStream s;
  s.SetBox(c.box[0], c.box[1], c.box[2], c.box[3]);
  for (int32_t i = 0; i < c.hots; ++i) {
    std::vector<char> rec = NewRecord(24, kSym2DHot);
    // An old hotspot is just two floats, so these two fields get the fixed value 1.
    rec[5] = 1;
    Put<int16_t>(&rec, 6, 1);
    Put<double>(&rec, 8, r.F32(c.hotsAt + 8 * i));
    Put<double>(&rec, 16, r.F32(c.hotsAt + 8 * i + 4));
    s.Add(std::move(rec));
  }
  const int32_t linePts = version <= 8 ? 2 : 24;
  for (int32_t i = 0; i < c.lines; ++i) {
    const int64_t at = int64_t{lay.line} * i;
    std::vector<char> rec = NewRecord(48, kSym2DLine);
    rec[5] = static_cast<char>(r.U8(at));
    Put<int16_t>(&rec, 6, r.U8(at + 1));
    for (int k = 0; k < 4; ++k) Put<double>(&rec, 8 + 8 * k, r.F32(at + linePts + 4 * k));
    Put<int16_t>(&rec, 40, 1);
    s.Add(std::move(rec));
  }
  auto arcRecord = [&](int64_t at, bool circle) {
    std::vector<char> rec = NewRecord(112, kSym2DArc);
    rec[5] = static_cast<char>(r.U8(at));
    Put<int16_t>(&rec, 6, r.U8(at + 1));
    Put<int16_t>(&rec, 100, 1);
    // Versions 9 and 10 store circles and arcs alike, with all eleven values present, so circle
    // makes no difference here.
    if (version >= 9) {
      for (int k = 0; k < 11; ++k) Put<double>(&rec, 8 + 8 * k, r.F32(at + 24 + 4 * k));
      rec[97] = static_cast<char>(r.U8(at + 68));
      rec[98] = static_cast<char>(r.U8(at + 69));
      rec[96] = static_cast<char>(r.U8(at + 70));
      return rec;
    }
    // The older layouts give a centre with either a radius or two points; the other values are
    // worked out from these.
    const Coord centre{r.F32(at + 2), r.F32(at + 6)};
    Put<double>(&rec, 8, centre.x);
    Put<double>(&rec, 16, centre.y);
    Put<double>(&rec, 40, 1.0);
    if (circle) {
      // As circles are written today: the whole turn, both end points on the circle to the right of
      // its centre (the drawing takes the points as they stand).
      const double radius = r.F32(at + 10);
      Put<double>(&rec, 24, radius);
      // The start angle at 48 stays 0 from NewRecord, so the angles run from 0 to a whole turn.
      Put<double>(&rec, 56, 2.0 * 3.141592653589793);
      Put<double>(&rec, 64, centre.x + radius);
      Put<double>(&rec, 72, centre.y);
      Put<double>(&rec, 80, centre.x + radius);
      Put<double>(&rec, 88, centre.y);
      rec[96] = 1;
      return rec;
    }
    // An arc keeps its two points; its radius and angles follow from them.
    const Coord beg{r.F32(at + 10), r.F32(at + 14)}, end{r.F32(at + 18), r.F32(at + 22)};
    // The distance from the centre to the first point alone: centre (1, 1) and point (4, 5) give
    // 5.
    Put<double>(&rec, 24, std::hypot(beg.x - centre.x, beg.y - centre.y));
    Put<double>(&rec, 48, CalcAng(&centre, &beg));
    Put<double>(&rec, 56, CalcAng(&centre, &end));
    Put<double>(&rec, 64, beg.x);
    Put<double>(&rec, 72, beg.y);
    Put<double>(&rec, 80, end.x);
    Put<double>(&rec, 88, end.y);
    return rec;
  };
  for (int32_t i = 0; i < c.circles; ++i) s.Add(arcRecord(c.circlesAt + int64_t{lay.circle} * i, true));
  for (int32_t i = 0; i < c.arcs; ++i) s.Add(arcRecord(c.arcsAt + int64_t{lay.arc} * i, false));
  // Texts and fills below version 7 have heads of other layouts; they are not converted.
  if (version >= 7) {
    const OldTextPlaces& tp = version >= 9 ? kText9 : kText7;
    const OldFillPlaces& fp = version >= 9 ? kFill9 : kFill7;
    // A text that cannot be used is skipped inside the visit; only a record length that does not
    // fit makes the walk fail and the data count as damaged.
    bool ok = c.texts == 0 || WalkSized(r, c.textsAt, c.texts, tp.head, [&](int64_t at) {
      std::vector<char> rec = TextRecord(r, at, tp);
      if (!rec.empty()) s.Add(std::move(rec));
    });
    ok = ok && (c.fills == 0 || WalkSized(r, c.fillsAt, c.fills, fp.head, [&](int64_t at) {
      std::vector<char> rec = ArrayFillRecord(r, at, fp);
      if (!rec.empty()) s.Add(std::move(rec));
    }));
    if (!ok) return kOldSym2DDamaged;
  }
  // Must come before Replace: a read outside the data gave zeros, and records made of them must
  // not reach the handle.
  if (r.Bad() || h.Bad()) return kOldSym2DDamaged;
  const int16_t err = Replace(data, s.Finish());
  // The box is worked out anew for versions below 5, and for 5 and 6 when there are arcs or
  // circles. The call gets the converted data, so it waits for a successful Replace.
  if (err == 0 && (version < 5 || (version <= 6 && c.arcs + c.circles > 0))) CalcSym2DBox(data);
  return err;
}

// ---- Record streams of data versions 11 to 13 ----

// Walks the records behind the old header; false when a record does not fit the data.
template <typename Visit>
bool WalkStream(OldReader& r, int32_t from, Visit visit) {
  int64_t at = from;
  // Running out of data also ends the walk well, so an end record is not required; a rest of fewer
  // than 8 bytes is ignored.
  while (r.Fits(at, 8)) {
    const int32_t length = r.I32(at);
    const uint8_t kind = r.U8(at + 4);
    if (kind == kSym2DEnd || length <= 0) return true;
    if (length < 8 || !r.Fits(at, length)) return false;
    // False from visit means damaged data; a visitor that just drops a record returns true.
    if (!visit(at, length, kind)) return false;
    at += length;
  }
  return true;
}

// The block [offset, offset + bytes) of a record lies inside it.
bool BlockIn(int32_t length, int32_t offset, int32_t bytes) {
  return offset >= 0 && bytes >= 0 && int64_t{offset} + bytes <= length;
}

int16_t ConvertFloatStream(tb::Handle data) {
  const int32_t size = GetHdlSize(data);
  OldReader r(*data, size);
  const int32_t headLength = size >= 8 ? r.I32(0) : 0;
  // Too few bytes, or a header that claims fewer than 76, count as empty; a header longer than the
  // data is damage.
  if (size < 76 || headLength < 76) return MakeEmpty(data);
  if (headLength > size) return kOldSym2DDamaged;
  // Data below version 12 have no layer fields, so layer gives 1 for them and reads the record
  // otherwise.
  const bool v11 = r.U8(5) < 12;
  auto layer = [&](int64_t at) { return v11 ? int16_t{1} : r.I16(at); };
  NewStream s;
  s.SetBox(r.F32(8), r.F32(12), r.F32(16), r.F32(20));
  const bool ok = WalkStream(r, headLength, [&](int64_t at, int32_t length, uint8_t kind) {
    switch (kind) {
      case kSym2DHot: {
        // The minimum covers the fields read below, 8 bytes of head and two floats. A shorter
        // record condemns the whole data and is not just dropped.
        if (length < 16) return false;
        std::vector<char> rec = NewRecord(24, kSym2DHot);
        rec[5] = static_cast<char>(r.U8(at + 5));
        Put<int16_t>(&rec, 6, layer(at + 6));
        Put<double>(&rec, 8, r.F32(at + 8));
        Put<double>(&rec, 16, r.F32(at + 12));
        s.Add(std::move(rec));
        return true;
      }
      case kSym2DLine: {
        if (length < 26) return false;
        std::vector<char> rec = NewRecord(48, kSym2DLine);
        rec[5] = static_cast<char>(r.U8(at + 5));
        Put<int16_t>(&rec, 6, r.U8(at + 6));
        for (int k = 0; k < 4; ++k) Put<double>(&rec, 8 + 8 * k, r.F32(at + 8 + 4 * k));
        Put<int16_t>(&rec, 40, layer(at + 24));
        s.Add(std::move(rec));
        return true;
      }
      case kSym2DArc: {
        if (length < 56) return false;
        std::vector<char> rec = NewRecord(112, kSym2DArc);
        rec[5] = static_cast<char>(r.U8(at + 5));
        Put<int16_t>(&rec, 6, r.U8(at + 6));
        // Eleven floats from 8 to 51 become doubles from 8 to 95; the bytes at 7, 52 and 53 move
        // behind them to 96, 97 and 98.
        for (int k = 0; k < 11; ++k) Put<double>(&rec, 8 + 8 * k, r.F32(at + 8 + 4 * k));
        rec[96] = static_cast<char>(r.U8(at + 7));
        rec[97] = static_cast<char>(r.U8(at + 52));
        rec[98] = static_cast<char>(r.U8(at + 53));
        Put<int16_t>(&rec, 100, layer(at + 54));
        s.Add(std::move(rec));
        return true;
      }
      case kSym2DText: {
        if (length < 64) return false;
        // Here the record names the places of its two blocks, so each needs its own test; in the
        // array form they follow the head in a fixed order.
        const int32_t size1 = r.I32(at + 48), at1 = r.I32(at + 52), size2 = r.I32(at + 56), at2 = r.I32(at + 60);
        if (!BlockIn(length, at1, size1) || !BlockIn(length, at2, size2)) return true;  // dropped
        const int32_t startsAt = 80 + RoundUp8(size1);
        std::vector<char> rec = NewRecord(startsAt + RoundUp8(size2), kSym2DText);
        rec[5] = static_cast<char>(r.U8(at + 5));
        Put<int16_t>(&rec, 6, layer(at + 6));
        rec[10] = static_cast<char>(r.U8(at + 40));
        rec[11] = static_cast<char>(r.U8(at + 41));
        Put<int16_t>(&rec, 12, r.I16(at + 42));
        Put<int16_t>(&rec, 14, r.I16(at + 44));
        Put<double>(&rec, 16, r.F32(at + 8));
        Put<double>(&rec, 24, r.F32(at + 12));
        Put<double>(&rec, 32, r.F32(at + 32));
        for (int k = 0; k < 4; ++k) Put<int32_t>(&rec, 40 + 4 * k, r.I32(at + 16 + 4 * k));
        Put<int32_t>(&rec, 56, r.I32(at + 36));
        Put<int32_t>(&rec, 60, r.I16(at + 46));
        Put<int32_t>(&rec, 64, size1);
        Put<int32_t>(&rec, 68, 80);
        Put<int32_t>(&rec, 72, size2);
        Put<int32_t>(&rec, 76, startsAt);
        std::memcpy(rec.data() + 80, r.At(at + at1), static_cast<size_t>(size1));
        std::memcpy(rec.data() + startsAt, r.At(at + at2), static_cast<size_t>(size2));
        s.Add(std::move(rec));
        return true;
      }
      case kSym2DFill: {
        if (length < 54) return false;
        const int32_t points = r.I16(at + 10), ends = r.I16(at + 12);
        const int32_t size1 = r.I32(at + 28), at1 = r.I32(at + 32), size2 = r.I32(at + 36), at2 = r.I32(at + 40);
        // Sizes and counts must agree as in ArrayFillRecord. The counts come from shorts, so the
        // products cannot overflow.
        if (points < 0 || ends < 0 || size1 != (points + 1) * 8 || size2 != ends * 2 + 2) return true;  // dropped
        if (!BlockIn(length, at1, size1) || !BlockIn(length, at2, size2)) return true;
        std::vector<char> rec = FillRecord(
            points, ends, [&](int32_t i, int k) { return r.F32(at + at1 + 8 * i + 4 * k); },
            [&](int32_t i) { return static_cast<int32_t>(r.I16(at + at2 + 2 * i)); });
        rec[5] = static_cast<char>(r.U8(at + 5));
        Put<int16_t>(&rec, 6, r.U8(at + 6));
        Put<int16_t>(&rec, 8, layer(at + 52));
        rec[10] = static_cast<char>(r.U8(at + 9));
        rec[11] = static_cast<char>(r.U8(at + 7));
        Put<int16_t>(&rec, 12, r.U8(at + 8));
        for (int k = 0; k < 3; ++k) Put<double>(&rec, 16 + 8 * k, r.F32(at + 16 + 4 * k));
        s.Add(std::move(rec));
        return true;
      }
      default: return true;  // splines, fonts, pictures and unknown kinds are dropped
    }
  });
  if (!ok || r.Bad()) return kOldSym2DDamaged;
  return Replace(data, s.Finish());
}

// Version 13 already stores doubles. Apart from the fills, whose ends grow from 16 to 32 bits, the
// kinds that are kept are copied whole and pass only the check in Add.
int16_t ConvertVersion13(tb::Handle data) {
  const int32_t size = GetHdlSize(data);
  if (size < kSym2DHeaderSize) return MakeEmpty(data);
  OldReader r(*data, size);
  const int32_t headLength = r.I32(0);
  if (headLength < kSym2DHeaderSize || headLength > size) return kOldSym2DDamaged;
  NewStream s;
  s.SetHeaderBytes(*data);
  const bool ok = WalkStream(r, headLength, [&](int64_t at, int32_t length, uint8_t kind) {
    if ((kind >= kSym2DHot && kind <= kSym2DText) || kind == kSym2DSpline) {
      s.Add(std::vector<char>(r.At(at), r.At(at) + length));
      return true;
    }
    if (kind != kSym2DFill) return true;  // kinds above 7 are dropped
    if (length < 64) return false;
    const int32_t points = r.I32(at + 40), ends = r.I32(at + 44);
    const int32_t size1 = r.I32(at + 48), at1 = r.I32(at + 52), size2 = r.I32(at + 56), at2 = r.I32(at + 60);
    // Bounding the counts by the record length first keeps the products in the next test from
    // overflowing.
    if (points < 0 || ends < 0 || points > length / 16 || ends > length / 2) return true;
    if (size1 != (points + 1) * 16 || size2 != ends * 2 + 2) return true;  // dropped
    if (!BlockIn(length, at1, size1) || !BlockIn(length, at2, size2)) return true;
    std::vector<char> rec = FillRecord(
        points, ends, [&](int32_t i, int k) { return r.F64(at + at1 + 16 * i + 8 * k); },
        [&](int32_t i) { return static_cast<int32_t>(r.I16(at + at2 + 2 * i)); });
    // Bytes 5 to 39 are taken over as they are; FillRecord has already set the kind at 4 and the
    // counts, sizes and offsets from 40 on.
    std::memcpy(rec.data() + 5, r.At(at + 5), 35);  // the first 64 bytes but counts and blocks
    s.Add(std::move(rec));
    return true;
  });
  if (!ok || r.Bad()) return kOldSym2DDamaged;
  return Replace(data, s.Finish());
}

}  // namespace

int16_t Convert2DData(tb::Handle data, int16_t fileVersion) {
  if (data == nullptr || *data == nullptr) return kNilData;
  Sym2DHold hold(data);
  // A negative file version is treated as 0 and so gets the oldest layout.
  if (fileVersion < 11) return ConvertArrayForm(data, fileVersion < 0 ? int16_t{0} : fileVersion);
  const int32_t size = GetHdlSize(data);
  // Data too short to have a version byte read as 0 and go to ConvertFloatStream, which makes them
  // empty.
  const uint8_t version = size > 5 ? static_cast<uint8_t>((*data)[5]) : 0;
  if (version >= kSym2DVersion) return 0;
  if (version < 13) return ConvertFloatStream(data);
  return ConvertVersion13(data);
}

// The floats at 12 to 27 are the box in array headers up to version 8. Versions 9 and 10 keep it
// at 24, so this is for the older data only; data of fewer than 50 bytes give a box of zeros.
void GetOld2DDataBox(tb::Handle data, Box* boxOut) {
  if (boxOut == nullptr) return;
  *boxOut = Box{0, 0, 0, 0};
  if (data == nullptr || *data == nullptr || GetHdlSize(data) < kArrayMinSize) return;
  OldReader r(*data, GetHdlSize(data));
  *boxOut = Box{r.F32(12), r.F32(16), r.F32(20), r.F32(24)};
}
