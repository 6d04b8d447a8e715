/*
 * Turns drafting elements into 2D symbol records and joins them into one block of symbol data. The
 * two entry points gather elements, one through selection flags, the other from a caller's list,
 * and pass each to FromSelected, which copies it out of its table, reads its variable data and
 * calls the matching builder. A builder returns a self-contained byte vector, a head followed by
 * blocks at the offsets the head states, or an empty vector for an element to leave out. The
 * collected vectors then go to WriteSym2DRecords, the step that touches the target handle. The
 * selection flags are shared state: they must be put aside before use and put back before
 * returning.
 */
#include "library/sym2d_convert.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"

namespace {

// Arc angles are in radians; a circle is written as running from 0 to this value.
constexpr double kFullTurn = 6.283185307179586;
// Line starts are int16, so this is the longest text whose end offset still fits in one.
constexpr int32_t kMaxChars = 32767;
// No record may grow past what an int32 length can say.
constexpr int64_t kMaxRecord = 0x7fffff00;

// A null vector means no move, so builders can pass their optional argument straight through.
Coord Moved(Coord c, const Coord* by) { return by == nullptr ? c : Coord{c.x + by->x, c.y + by->y}; }

// For kinds without variable data the struct is the whole record. The caller must already have set
// its length to sizeof.
template <typename T>
std::vector<char> HeadOnly(const T& rec) {
  std::vector<char> out(sizeof rec);
  std::memcpy(out.data(), &rec, sizeof rec);
  return out;
}

// Does not grow the vector: rec must already have its final size. The test for 0 bytes keeps
// memcpy from being handed the null pointer an empty source vector may give.
template <typename T>
void Put(std::vector<char>* rec, int32_t at, const T* src, size_t bytes) {
  if (bytes > 0) std::memcpy(rec->data() + at, src, bytes);
}

// One head field does two jobs: above 0 it marks the element as live, and its value as an unsigned
// byte is the pen.
uint8_t PenOf(const ElemHead& head) { return static_cast<uint8_t>(head.state); }


// Reads the current selection flag arrays, so these must be set up for the wanted elements before
// a table is walked.
bool Live(ElemTypeCode type, int32_t ind) {
  const ElemHead* head = GetElemRec(type, ind);
  return head != nullptr && head->state > 0 && IsElemSelFlagged(type, ind);
}

// Does not test for a missing record, so callers first pass the element through Live or usable. T
// must be the layout stored for the type; circles are read as Arc. Working on a copy means no
// pointer into the table is held while variable data are read.
template <typename T>
T ElemCopy(ElemTypeCode type, int32_t ind) {
  T rec;
  std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
  return rec;
}

// A nil or emptied handle gives an empty vector. The bytes are copied, so the handle can be
// disposed right after.
std::vector<char> HandleBytes(tb::Handle h) {
  std::vector<char> out;
  if (h == nullptr || *h == nullptr) return out;
  out.assign(*h, *h + GetHdlSize(h));
  return out;
}

void Dispose(tb::Handle h) {
  if (h != nullptr) DisposeHdl(h);
}

// The characters and line starts of a Word's TEXT block; false when the block cannot be read.
bool ReadWordText(const Word& w, std::vector<char>* chars, std::vector<int16_t>* starts) {
  tb::Handle text = nullptr, lines = nullptr;
  if (!GetTextMemo(w.text, &text, &lines)) return false;
  *chars = HandleBytes(text);
  const std::vector<char> raw = HandleBytes(lines);
  // Two bytes make one line start and an odd last byte is dropped: 7 bytes give 3 starts. An empty
  // list is no failure, as Sym2DFromWord then makes the starts itself.
  starts->assign(raw.size() / 2, 0);
  if (!starts->empty()) std::memcpy(starts->data(), raw.data(), starts->size() * 2);
  Dispose(text);
  Dispose(lines);
  return true;
}

// Expects an index already checked by the caller. An empty result covers unreadable variable data,
// data the builder refuses and types with no record kind, and callers skip all of these alike.
std::vector<char> FromSelected(ElemTypeCode type, int32_t ind, const Coord* by) {
  switch (type) {
    case kHotType: return Sym2DFromHot(ElemCopy<Hot>(type, ind), by);
    case kLineType: return Sym2DFromLine(ElemCopy<Line>(type, ind), by);
    case kArcType: return Sym2DFromArc(ElemCopy<Arc>(type, ind), false, by);
    case kCircType: return Sym2DFromArc(ElemCopy<Arc>(type, ind), true, by);
    case kWordType: {
      const Word w = ElemCopy<Word>(type, ind);
      std::vector<char> chars;
      std::vector<int16_t> starts;
      if (!ReadWordText(w, &chars, &starts)) return {};
      return Sym2DFromWord(w, chars, std::move(starts), by);
    }
    case kHatchType: {
      const Hatch h = ElemCopy<Hatch>(type, ind);
      std::vector<Coord> coords;
      std::vector<int32_t> ends;
      std::vector<PolyArc> arcs;
      if (!ReadPolyMemo(h.poly.poly, &coords, &ends, &arcs)) return {};
      return Sym2DFromHatch(h, coords, ends, arcs, by);
    }
    case kSplineType: {
      const Spline s = ElemCopy<Spline>(type, ind);
      tb::Handle pts = nullptr, items = nullptr;
      if (!GetBezierMemo(s.bezier, &pts, &items)) return {};
      const std::vector<char> rawPts = HandleBytes(pts);
      // The point count comes from the block's size alone. Sym2DFromSpline then demands 24 item
      // bytes per point, so two blocks that disagree give no record.
      std::vector<Coord> points(rawPts.size() / sizeof(Coord));
      if (!points.empty()) std::memcpy(points.data(), rawPts.data(), points.size() * sizeof(Coord));
      std::vector<char> out = Sym2DFromSpline(s, points, HandleBytes(items), by);
      Dispose(pts);
      Dispose(items);
      return out;
    }
    case kPictObjType: {
      const PictObj p = ElemCopy<PictObj>(type, ind);
      tb::Handle h = nullptr;
      if (!GetPictMemo(p.pict, &h)) return {};
      std::vector<char> out = Sym2DFromPict(p, HandleBytes(h), by);
      Dispose(h);
      return out;
    }
    default: return {};
  }
}

std::string FontName(int16_t font) {
  // A Str255 holds its length in byte 0 and its characters from byte 1, with no terminator. Zeroed
  // first, it reads as an empty name if nothing is filled in.
  tb::Str255 name{};
  tb::GetFontName(font, name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

}  // namespace

std::vector<char> Sym2DFromHot(const Hot& hot, const Coord* by) {
  Sym2DHotRec r{};
  r.length = sizeof r;
  r.kind = kSym2DHot;
  r.pen = PenOf(hot.head);
  r.layer = hot.head.layer;
  const Coord p = Moved(hot.pt, by);
  r.x = p.x;
  r.y = p.y;
  return HeadOnly(r);
}

std::vector<char> Sym2DFromLine(const Line& line, const Coord* by) {
  Sym2DLineRec r{};
  r.length = sizeof r;
  r.kind = kSym2DLine;
  r.pen = PenOf(line.head);
  r.lineType = line.lineType;
  const Coord b = Moved(line.beg, by), e = Moved(line.end, by);
  r.begX = b.x;
  r.begY = b.y;
  r.endX = e.x;
  r.endY = e.y;
  r.layer = line.head.layer;
  return HeadOnly(r);
}

// The vector moves the centre and both end points; radius, axis and angles do not depend on
// position and stay as they are.
std::vector<char> Sym2DFromArc(const Arc& arc, bool isCirc, const Coord* by) {
  Sym2DArcRec r{};
  r.length = sizeof r;
  r.kind = kSym2DArc;
  r.pen = PenOf(arc.head);
  r.lineType = arc.lineType;
  const Coord c = Moved(arc.centre, by), b = Moved(arc.beg, by), e = Moved(arc.end, by);
  r.centreX = c.x;
  r.centreY = c.y;
  r.radius = arc.radius;
  r.mainAxis = arc.axisAngle;
  // The stored axis ratio counts only for an elliptic element; otherwise 1.0 is written whatever
  // the field holds.
  r.ratio = arc.elliptic != 0 ? arc.axisRatio : 1.0;
  r.begAng = isCirc ? 0.0 : arc.begAng;
  r.endAng = isCirc ? kFullTurn : arc.endAng;
  r.begX = b.x;
  r.begY = b.y;
  r.endX = e.x;
  r.endY = e.y;
  // The tolerance absorbs rounding in the difference of the two angles. From 0 to 6.2831853 falls
  // about 7e-9 short of a full turn, more than 1e-9, so that stays an open arc; an end below the
  // beginning gives a negative difference and is open too.
  r.whole = isCirc || arc.endAng - arc.begAng >= kFullTurn - 1e-9 ? 1 : 0;
  r.ellipse = arc.elliptic != 0 ? 1 : 0;
  r.byte189 = arc.clockwise;
  r.layer = arc.head.layer;
  return HeadOnly(r);
}

std::vector<char> Sym2DFromWord(const Word& word, const std::vector<char>& chars, std::vector<int16_t> starts,
                                const Coord* by) {
  // Must come before the int16 casts below, which would wrap for longer texts.
  if (chars.size() > static_cast<size_t>(kMaxChars)) return {};
  const int32_t n = static_cast<int32_t>(chars.size());
  // Line starts that do not describe the characters are made again from the line breaks.
  bool sound = starts.size() >= 2 && starts.front() == 0 && starts.back() == n;
  // Equal neighbours are accepted, a falling start is not: each line runs from its start to the
  // next one.
  for (size_t i = 1; sound && i < starts.size(); ++i) sound = starts[i] >= starts[i - 1];
  if (!sound) {
    starts.assign(1, 0);
    for (int32_t i = 0; i < n; ++i) {
      if (chars[static_cast<size_t>(i)] == '\n') starts.push_back(static_cast<int16_t>(i + 1));
    }
    starts.push_back(static_cast<int16_t>(n));
    // A break at the very end opens no further line. "ab\n" gives 0, 3, 3 and is cut to 0, 3, one
    // line; "ab\ncd" keeps 0, 3, 5, two lines. An empty text has just 0, 0, which the size test
    // protects, so it still counts as one line.
    if (starts.size() > 2 && starts[starts.size() - 2] == n) starts.pop_back();
  }
  Sym2DTextRec t{};
  t.kind = kSym2DText;
  t.pen = PenOf(word.head);
  t.layer = word.head.layer;
  t.byte125 = word.byte125;
  t.byte124 = word.byte124;
  t.byte126 = word.face;
  t.anchor = word.anchorCode;
  t.font = word.font;
  t.field114 = word.just;
  const Coord a = Moved(word.anchor, by);
  t.x = a.x;
  t.y = a.y;
  t.angle = word.angle;
  t.width = static_cast<float>(word.blockWidth);
  t.height = static_cast<float>(word.blockHeight);
  t.size = static_cast<float>(word.textSize);
  t.spacing = static_cast<float>(word.spacing);
  t.value104 = static_cast<float>(word.slant);
  t.lineCount = static_cast<int32_t>(starts.size()) - 1;
  t.charCount = n;
  t.charsOffset = sizeof t;
  t.startsBytes = static_cast<int32_t>(starts.size()) * 2;
  // Both blocks are padded to a multiple of 8 while the head keeps the exact counts. With 5
  // characters and 3 starts (6 bytes), the starts begin 8 bytes behind the head and the record
  // ends 16 bytes behind it.
  t.startsOffset = t.charsOffset + RoundUp8(n);
  t.length = t.startsOffset + RoundUp8(t.startsBytes);
  std::vector<char> rec(static_cast<size_t>(t.length), 0);
  std::memcpy(rec.data(), &t, sizeof t);
  Put(&rec, t.charsOffset, chars.data(), chars.size());
  Put(&rec, t.startsOffset, starts.data(), starts.size() * 2);
  return rec;
}

std::vector<char> Sym2DFromHatch(const Hatch& hatch, const std::vector<Coord>& coords,
                                 const std::vector<int32_t>& ends, const std::vector<PolyArc>& arcs,
                                 const Coord* by) {
  if (coords.size() < 2 || ends.empty()) return {};
  // Summed in 64 bits, because the int32 sizes computed below could overflow for a huge polygon;
  // past this test they fit.
  const int64_t bytes = 80 + 16 * static_cast<int64_t>(coords.size()) + 8 + 4 * static_cast<int64_t>(ends.size()) +
                        16 * static_cast<int64_t>(arcs.size()) + 8;
  if (bytes > kMaxRecord) return {};
  const int32_t n = static_cast<int32_t>(coords.size()) - 1;
  const int32_t m = static_cast<int32_t>(ends.size()) - 1;
  Sym2DFillRec f{};
  f.kind = kSym2DFill;
  f.pen = hatch.poly.pen2;
  f.field104 = hatch.poly.fill;
  f.layer = hatch.head.layer;
  f.areaHidden = hatch.hideArea;
  f.pen100 = hatch.poly.pen;
  f.field102 = hatch.poly.contourLineType;
  // With the area hidden, the text point is stored as it is, without the move.
  const Coord area = hatch.hideArea != 0 ? hatch.textPt : Moved(hatch.textPt, by);
  f.areaX = area.x;
  f.areaY = area.y;
  std::memcpy(f.field152, &hatch.value205, sizeof f.field152);
  f.coordCount = n;
  f.contourCount = m;
  f.coordsBytes = (n + 1) * 16;
  f.coordsOffset = sizeof f;
  f.endsBytes = m * 4 + 4;
  f.endsOffset = f.coordsOffset + f.coordsBytes;
  f.arcCount = static_cast<int32_t>(arcs.size());
  f.arcsBytes = f.arcCount * 16;
  // Offset 0 says there are no arcs. With 11 coordinates (176 bytes), 3 ends (12 bytes, padded to
  // 16) and one arc, the arcs start 192 bytes behind the head and the length is head plus 208;
  // without the arc it is head plus 192.
  f.arcsOffset = f.arcCount > 0 ? f.endsOffset + RoundUp8(f.endsBytes) : 0;
  f.length = f.endsOffset + RoundUp8(f.endsBytes) + f.arcsBytes;
  std::vector<char> rec(static_cast<size_t>(f.length), 0);
  std::memcpy(rec.data(), &f, sizeof f);
  std::vector<Coord> moved = coords;
  // Starts at 1 because entry 0 is an unused place; it is still copied, so contour ends keep
  // counting from 1.
  for (size_t i = 1; i < moved.size(); ++i) moved[i] = Moved(moved[i], by);
  Put(&rec, f.coordsOffset, moved.data(), moved.size() * sizeof(Coord));
  Put(&rec, f.endsOffset, ends.data(), ends.size() * 4);
  for (size_t i = 0; i < arcs.size(); ++i) {
    // Arcs are rebuilt one by one in the record's own 16-byte form, with the middle member 0,
    // instead of copying the PolyArc array as bytes.
    const Sym2DFillArc a{arcs[i].begInd, 0, arcs[i].arcAng};
    Put(&rec, f.arcsOffset + 16 * static_cast<int32_t>(i), &a, sizeof a);
  }
  return rec;
}

std::vector<char> Sym2DFromSpline(const Spline& spline, const std::vector<Coord>& points,
                                  const std::vector<char>& items, const Coord* by) {
  // 40 is 16 bytes of point plus 24 of item. Both are multiples of 8, so neither block needs
  // padding. No points with no items passes and gives a record that is only its head.
  if (items.size() != points.size() * 24 || points.size() * 40 + 40 > static_cast<size_t>(kMaxRecord)) return {};
  const int32_t n = static_cast<int32_t>(points.size());
  Sym2DSplineRec s{};
  s.kind = kSym2DSpline;
  s.pen = PenOf(spline.head);
  s.lineType = spline.lineType;
  s.layer = spline.head.layer;
  s.byte105 = spline.bytes104[1];
  s.closed = spline.bytes104[0];
  s.pointCount = n;
  s.pointCount2 = n;
  s.pointsBytes = n * 16;
  s.pointsOffset = sizeof s;
  s.itemsBytes = n * 24;
  s.itemsOffset = s.pointsOffset + s.pointsBytes;
  s.length = s.itemsOffset + s.itemsBytes;
  std::vector<char> rec(static_cast<size_t>(s.length), 0);
  std::memcpy(rec.data(), &s, sizeof s);
  std::vector<Coord> moved = points;
  // Only the points are moved; the items are written as they were read.
  for (Coord& c : moved) c = Moved(c, by);
  Put(&rec, s.pointsOffset, moved.data(), moved.size() * sizeof(Coord));
  Put(&rec, s.itemsOffset, items.data(), items.size());
  return rec;
}

std::vector<char> Sym2DFromPict(const PictObj& pict, const std::vector<char>& data, const Coord* by) {
  if (data.size() + 64 + 8 > static_cast<size_t>(kMaxRecord)) return {};
  Sym2DPictRec p{};
  p.kind = kSym2DPict;
  p.pen = PenOf(pict.head);
  p.mirror = pict.mirror;
  p.layer = pict.head.layer;
  const Coord a = Moved(pict.anchor, by), c = Moved(pict.corner, by);
  p.x1 = a.x;
  p.y1 = a.y;
  p.x2 = c.x;
  p.y2 = c.y;
  p.angle = pict.angle;
  p.dataBytes = static_cast<int32_t>(data.size());
  p.dataOffset = sizeof p;
  // The length is padded but dataBytes stays exact: 13 bytes of picture take 16 in the record and
  // are still stated as 13. Empty picture data give a bare head.
  p.length = p.dataOffset + RoundUp8(p.dataBytes);
  std::vector<char> rec(static_cast<size_t>(p.length), 0);
  std::memcpy(rec.data(), &p, sizeof p);
  Put(&rec, p.dataOffset, data.data(), data.size());
  return rec;
}

std::vector<char> Sym2DFontRecord(int16_t font, const char* name) {
  Sym2DFontRec r{};
  r.length = sizeof r;
  r.kind = kSym2DFont;
  r.font = font;
  // Copying one byte less than the field into a zeroed record leaves the name terminated even when
  // it is cut. A null name leaves it empty.
  if (name != nullptr) std::strncpy(r.name, name, sizeof r.name - 1);
  return HeadOnly(r);
}

namespace {

// The records written into data as one new symbol data block, sized once to the whole.
int16_t WriteSym2DRecords(tb::Handle data, const std::vector<std::vector<char>>& recs) {
  int16_t err = 0;
  // Sized once to the whole, then written record by record.
  int64_t total = kSym2DHeaderSize + kSym2DEndSize;
  for (const std::vector<char>& r : recs) total += static_cast<int64_t>(r.size());
  // Tested before the handle is touched, so a selection too large leaves the caller's data as they
  // were.
  if (total > kMaxRecord) return -108;
  if (NewSym2DData(data, false) != 0) return -108;
  SetHdlSize(data, static_cast<int32_t>(total));
  if (GetMemError() != 0 || GetHdlSize(data) != total) {
    // Back to the bare header, so a failed resize does not leave the block with room that was
    // never filled.
    SetHdlSize(data, kSym2DHeaderSize);
    return -108;
  }
  // The records are written at the end offset inside the room made; what is not yet written reads
  // as a record of length 0, where every walk stops.
  std::memset(*data + kSym2DHeaderSize, 0, static_cast<size_t>(total - kSym2DHeaderSize));
  for (const std::vector<char>& r : recs) {
    // The kind is taken from byte 4 of the record itself, so each head must keep it there. Empty
    // vectors were dropped while gathering, so that byte exists. An error returns at once, before
    // the block is closed.
    err = AddSym2DRecord(data, static_cast<uint8_t>(r[4]), r.data(), static_cast<int32_t>(r.size()));
    if (err != 0) return err;
  }
  // Room for the end record was already counted in the total, through kSym2DEndSize.
  err = CloseSym2D(data);
  return err;
}

}  // namespace

int16_t MakeSym2DFromSelection(tb::Handle data, const Coord* by, const Sym2DSelKinds* kinds, bool marked) {
  if (data == nullptr || *data == nullptr) return -1003;
  const Sym2DSelKinds want = kinds != nullptr ? *kinds : Sym2DSelKinds{};
  // The selection as flags of its own, the caller's flags kept; marked elements are those the
  // caller's flags mark.
  SelFlags saved;
  if (!marked) {
    SaveSelFlags(&saved);
    // The order matters: save the caller's flags, put an empty set in their place, then create new
    // ones. Dispose2DSelFlags below then frees the arrays made here and not the caller's, which
    // come back last.
    SelFlags cleared{};
    RestoreSelFlags(cleared);
  }
  std::vector<std::vector<char>> recs;
  int16_t err = marked ? 0 : New2DSelFlags(true);
  if (err == 0) {
    if (!marked) SelListToFlags(false, false, false, false);
    std::vector<int16_t> fonts;
    // Fonts are gathered ahead of the texts because their records are written before them. Texts
    // in fonts 4, 9, 4 give two records, 4 then 9. A text whose characters later prove unreadable
    // still contributes its font.
    if (want.texts) {
      for (int32_t i = 1; i <= CountOf(kWordType); ++i) {
        if (!Live(kWordType, i)) continue;
        const int16_t font = ElemCopy<Word>(kWordType, i).font;
        if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.push_back(font);
      }
    }
    // Element tables count from 1. The order of the calls below fixes the order of kinds in the
    // symbol.
    auto take = [&](ElemTypeCode type) {
      for (int32_t i = 1; i <= CountOf(type); ++i) {
        if (!Live(type, i)) continue;
        std::vector<char> rec = FromSelected(type, i, by);
        if (!rec.empty()) recs.push_back(std::move(rec));
      }
    };
    if (want.hotspots) take(kHotType);
    for (int16_t font : fonts) recs.push_back(Sym2DFontRecord(font, FontName(font).c_str()));
    if (want.lines) take(kLineType);
    if (want.arcs) {
      take(kArcType);
      take(kCircType);
    }
    if (want.texts) take(kWordType);
    if (want.fills) take(kHatchType);
    if (want.splines) take(kSplineType);
    if (want.pictures) take(kPictObjType);
    if (!marked) Dispose2DSelFlags(true);
  }
  // Reached also when creating the flags failed, so the caller's selection flags come back before
  // the error is returned.
  if (!marked) RestoreSelFlags(saved);
  if (err != 0) return err;
  // The records are complete copies by now, so neither the flags nor the tables are needed while
  // the handle is resized and filled.
  return WriteSym2DRecords(data, recs);
}

int16_t MakeSym2DFromElems(tb::Handle data, const Sym2DElemRef* elems, int32_t count, const Coord* by,
                           const Sym2DSelKinds* kinds) {
  if (data == nullptr || *data == nullptr) return -1003;
  // A null list or a negative count is no error: it gives a symbol without element records.
  if (elems == nullptr || count < 0) count = 0;
  const Sym2DSelKinds want = kinds != nullptr ? *kinds : Sym2DSelKinds{};
  // A listed element is taken once, when it lies inside its table and is live.
  auto usable = [](const Sym2DElemRef& e) {
    // The range is tested first, so no index outside the table is looked up; this is also what
    // makes ElemCopy valid later.
    if (e.index < 1 || e.index > CountOf(e.type)) return false;
    const ElemHead* head = GetElemRec(e.type, e.index);
    return head != nullptr && head->state > 0;
  };
  std::vector<std::vector<char>> recs;
  std::vector<int16_t> fonts;
  if (want.texts) {
    for (int32_t k = 0; k < count; ++k) {
      if (elems[k].type != kWordType || !usable(elems[k])) continue;
      const int16_t font = ElemCopy<Word>(kWordType, elems[k].index).font;
      if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.push_back(font);
    }
  }
  // The kinds in the order MakeSym2DFromSelection writes them, each in the list's order.
  auto take = [&](ElemTypeCode type) {
    for (int32_t k = 0; k < count; ++k) {
      if (elems[k].type != type || !usable(elems[k])) continue;
      std::vector<char> rec = FromSelected(type, elems[k].index, by);
      if (!rec.empty()) recs.push_back(std::move(rec));
    }
  };
  if (want.hotspots) take(kHotType);
  for (int16_t font : fonts) recs.push_back(Sym2DFontRecord(font, FontName(font).c_str()));
  if (want.lines) take(kLineType);
  if (want.arcs) {
    take(kArcType);
    take(kCircType);
  }
  if (want.texts) take(kWordType);
  if (want.fills) take(kHatchType);
  if (want.splines) take(kSplineType);
  if (want.pictures) take(kPictObjType);
  return WriteSym2DRecords(data, recs);
}
