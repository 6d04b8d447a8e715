/*
 * Reads and builds packed 2D symbols: a header followed by records that start with their length
 * and kind. A walk begins at SymbolWalkStart, NextSymbolRec yields record offsets, and the
 * FromSym2D readers turn a record into a drawing element, with optional pen, layer and
 * transformation. The readers go through ReadHead and so through CheckSym2DRecord, which proves
 * the counts and block offsets before anything is copied by them. SymbolBuilder goes the other
 * way: its Add methods append records to one byte vector, and Bytes puts the finished header in
 * front.
 */
#include "plandraw/symbol_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/memory_blocks.h"
#include "geom/geom_tolerances.h"
#include "geom/transformations.h"

namespace {

int32_t DataSize(tb::Handle symbol) {
  // A null or emptied handle counts as size 0, which the range checks of the callers then refuse.
  if (symbol == nullptr || *symbol == nullptr) return 0;
  return GetHdlSize(symbol);
}

// The record at offset when it is of the kind, lies whole in the handle and holds at least its kind's
// head; its length, 0 otherwise.
int32_t RecordLength(tb::Handle symbol, int32_t offset, uint8_t kind) {
  const int32_t size = DataSize(symbol);
  // The first 8 bytes hold the length and the kind, so this range check must come before the kind
  // byte is read. Kinds without a known head size are refused here, although CheckSym2DRecord lets
  // them pass.
  if (Sym2DHeadSize(kind) == 0 || offset < kSym2DHeaderSize || offset > size - 8) return 0;
  if (static_cast<uint8_t>((*symbol)[offset + 4]) != kind) return 0;
  return CheckSym2DRecord(*symbol, size, offset);
}

template <typename T>
bool ReadHead(tb::Handle symbol, int32_t offset, uint8_t kind, T* out, int32_t* lengthOut = nullptr) {
  static_assert(sizeof(T) <= 112);
  // T must be the struct of this kind: the check guarantees the kind's head size, and sizeof(T)
  // bytes are copied on the strength of it. On failure out stays untouched.
  const int32_t length = RecordLength(symbol, offset, kind);
  if (length == 0) return false;
  std::memcpy(out, *symbol + offset, sizeof(T));
  if (lengthOut != nullptr) *lengthOut = length;
  return true;
}

// A variable block of a record: bytes at offset (from the record's start) behind the head and inside
// the record, and exactly the bytes the counts ask for.
bool BlockInside(int32_t length, int32_t headSize, int32_t offset, int32_t bytes, int64_t wanted) {
  // The wanted size comes in 64 bits, so a huge count times its item size cannot wrap round to a
  // small number that matches.
  if (bytes < 0 || int64_t{bytes} != wanted) return false;
  if (bytes == 0) return true;
  // Subtracting after offset <= length is known avoids the overflow that offset + bytes could
  // have. With length 128, head 80 and offset 112, 16 bytes fit and 17 do not.
  return offset >= headSize && offset <= length && bytes <= length - offset;
}

Coord Apply(const Transf* tr, Coord c) {
  if (tr != nullptr) TransfCoord2D(tr, &c.x, &c.y);
  return c;
}

// A positive pen from the caller wins, then a positive stored pen, then pen 1. UseLayer has no
// such last resort and hands back the stored layer as it is.
int16_t UsePen(int16_t given, int16_t own) {
  if (given > 0) return given;
  return own > 0 ? own : 1;
}

int16_t UseLayer(int16_t given, int16_t own) { return given > 0 ? given : own; }

// A negative determinant means the transformation reverses orientation: scaling by (-1, 1) gives
// -1, while scaling by (-1, -1) gives 1 and is a half turn.
bool TransfMirrors(const Transf* tr) { return tr != nullptr && tr->m11 * tr->m22 - tr->m12 * tr->m21 < 0.0; }

// The comparison is exact, so a matrix off by a rounding error takes the full transformation path.
bool IsIdentityTransf(const Transf* tr) {
  return tr == nullptr || (tr->m11 == 1.0 && tr->m12 == 0.0 && tr->m21 == 0.0 && tr->m22 == 1.0 && tr->tx == 0.0 &&
                           tr->ty == 0.0);
}

double Direction(Coord from, Coord to) { return std::atan2(to.y - from.y, to.x - from.x); }

// Takes off one turn at most, which is enough for the sum of two angles below a full turn;
// negative angles pass unchanged.
double Below2Pi(double a) { return a >= kTwoPi ? a - kTwoPi : a; }

}  // namespace

tb::Handle SymbolBytesToHandle(const std::vector<char>& bytes) {
  const int32_t n = static_cast<int32_t>(bytes.size());
  tb::Handle h = NewHdl(n);
  if (h == nullptr) return nullptr;
  // An empty vector's data() may be null, hence the test. The new handle belongs to the caller.
  if (n > 0) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

bool GetSymbolHeader(tb::Handle symbol, SymbolHeader* out) {
  if (DataSize(symbol) < kSym2DHeaderSize) return false;
  Sym2DHeader head;
  std::memcpy(&head, *symbol, sizeof head);
  out->box = Box{head.box[0], head.box[1], head.box[2], head.box[3]};
  // The count slots begin at kind 2, as in SymbolBuilder::Count. The numbers are the header's own
  // claim, not a count of the records, and negative ones read as 0.
  out->hotspotCount = std::max(head.counts[kSym2DHot - 2], 0);
  out->fillCount = std::max(head.counts[kSym2DFill - 2], 0);
  return true;
}

int32_t SymbolWalkStart() { return kSym2DHeaderSize; }

int32_t CheckSym2DRecord(const char* data, int32_t size, int32_t offset) {
  if (data == nullptr || offset < kSym2DHeaderSize || offset > size - 8) return 0;
  const char* rec = data + offset;
  int32_t length;
  std::memcpy(&length, rec, sizeof length);
  const auto kind = static_cast<uint8_t>(rec[4]);
  // The end record yields 0 like a damaged one, so 0 means there is nothing to read here.
  if (kind == kSym2DEnd || length < 8 || length > size - offset) return 0;
  const int32_t head = Sym2DHeadSize(kind);
  if (head == 0) return length;  // an unknown kind, skipped by its length
  if (length < head) return 0;
  switch (kind) {
    case kSym2DText: {
      Sym2DTextRec t;
      std::memcpy(&t, rec, sizeof t);
      // Line starts are stored as 16-bit numbers, which caps the character count at 32767.
      if (t.charCount < 0 || t.charCount > 32767 || t.lineCount < 0 || t.lineCount > 32766) return 0;
      if (!BlockInside(length, 80, t.charsOffset, t.charCount, t.charCount)) return 0;
      // There is one start more than there are lines; the last entry closes the last line.
      if (!BlockInside(length, 80, t.startsOffset, t.startsBytes, (int64_t{t.lineCount} + 1) * 2)) return 0;
      int16_t prev = 0;
      for (int32_t i = 0; i <= t.lineCount; ++i) {
        int16_t start;
        std::memcpy(&start, rec + t.startsOffset + 2 * i, sizeof start);
        // Equal neighbours are allowed, so empty lines pass. The text "ab\ncd" has the starts 0,
        // 3, 5 for 2 lines.
        if (start < prev || start > t.charCount) return 0;
        prev = start;
      }
      return length;
    }
    case kSym2DFill: {
      Sym2DFillRec f;
      std::memcpy(&f, rec, sizeof f);
      if (f.coordCount < 1 || f.contourCount < 1 || f.arcCount < 0) return 0;
      // No count may exceed what the record's length could hold, which also bounds the vectors
      // that HatchFromSym2D sizes from them.
      if (f.coordCount > length / 16 || f.contourCount > length / 4 || f.arcCount > length / 16) return 0;
      // Points are numbered from 1, so the block holds a filler at index 0 and one coordinate more
      // than the count.
      if (!BlockInside(length, 80, f.coordsOffset, f.coordsBytes, (int64_t{f.coordCount} + 1) * 16)) return 0;
      if (!BlockInside(length, 80, f.endsOffset, f.endsBytes, int64_t{f.contourCount} * 4 + 4)) return 0;
      if (!BlockInside(length, 80, f.arcsOffset, f.arcsBytes, int64_t{f.arcCount} * 16)) return 0;
      int32_t prev = -1;
      for (int32_t i = 0; i <= f.contourCount; ++i) {
        int32_t end;
        std::memcpy(&end, rec + f.endsOffset + 4 * i, sizeof end);
        // Ends must rise strictly from 0 to the point count, so each contour has at least one
        // point. Contours of 5 and 4 points give 0, 5, 9 with a point count of 9.
        if (end <= prev || end > f.coordCount || (i == 0 && end != 0)) return 0;
        prev = end;
      }
      if (prev != f.coordCount) return 0;
      for (int32_t i = 0; i < f.arcCount; ++i) {
        int32_t beg;
        std::memcpy(&beg, rec + f.arcsOffset + 16 * i, sizeof beg);
        if (beg < 1 || beg > f.coordCount) return 0;
      }
      return length;
    }
    case kSym2DSpline: {
      Sym2DSplineRec sp;
      std::memcpy(&sp, rec, sizeof sp);
      if (sp.pointCount < 0 || sp.pointCount > length / 16) return 0;
      if (!BlockInside(length, 40, sp.pointsOffset, sp.pointsBytes, int64_t{sp.pointCount} * 16)) return 0;
      // The block of 24-byte items must be present and of the right size even though
      // SplineFromSym2D reads the points alone.
      if (!BlockInside(length, 40, sp.itemsOffset, sp.itemsBytes, int64_t{sp.pointCount} * 24)) return 0;
      return length;
    }
    case kSym2DPict: {
      Sym2DPictRec pr;
      std::memcpy(&pr, rec, sizeof pr);
      // The byte count is compared with itself, so this tests just its sign and the block's place.
      if (!BlockInside(length, 64, pr.dataOffset, pr.dataBytes, pr.dataBytes)) return 0;
      return length;
    }
    // Kinds that reach this point have no variable blocks checked here; the head size was enough.
    default: return length;
  }
}

// Checks the framing but not the contents, so a walk can step over a record that its reader
// refuses. On false the cursor and the outputs are unchanged.
bool NextSymbolRec(tb::Handle symbol, int32_t* cursor, int32_t* offsetOut, SymbolRecHead* headOut) {
  const int32_t size = DataSize(symbol);
  const int32_t at = *cursor;
  if (at < kSym2DHeaderSize || at > size - 8) return false;
  SymbolRecHead head{};
  std::memcpy(&head.length, *symbol + at, sizeof head.length);
  head.kind = static_cast<uint8_t>((*symbol)[at + 4]);
  head.pen = static_cast<uint8_t>((*symbol)[at + 5]);
  // A length below the end record's size would stall the cursor or move it backwards, so the walk
  // ends there, as it does at a record that runs past the handle.
  if (head.kind == kSym2DEnd || head.length < kSym2DEndSize || head.length > size - at) return false;
  *offsetOut = at;
  *headOut = head;
  *cursor = at + head.length;
  return true;
}

bool HotFromSym2D(tb::Handle symbol, int32_t offset, Coord* hotspot, const Transf* tr) {
  Sym2DHotRec rec;
  if (!ReadHead(symbol, offset, kSym2DHot, &rec)) return false;
  *hotspot = Apply(tr, Coord{rec.x, rec.y});
  return true;
}

bool HotFromSym2D(tb::Handle symbol, int32_t offset, Hot* hot, int16_t pen, int16_t layer, const Transf* tr) {
  Sym2DHotRec rec;
  if (!ReadHead(symbol, offset, kSym2DHot, &rec)) return false;
  std::memset(hot, 0, sizeof *hot);
  // The pen is kept in a signed byte, so it is held to 1..127: pen 200 becomes 127.
  hot->head.state = static_cast<int8_t>(std::clamp<int16_t>(UsePen(pen, rec.pen), 1, 127));
  hot->head.layer = UseLayer(layer, rec.layer);
  hot->pt = Apply(tr, Coord{rec.x, rec.y});
  return true;
}

bool LineFromSym2D(tb::Handle symbol, int32_t offset, Line* line, int16_t pen, int16_t layer, const Transf* tr) {
  Sym2DLineRec rec;
  if (!ReadHead(symbol, offset, kSym2DLine, &rec)) return false;
  std::memset(line, 0, sizeof *line);
  line->head.state = static_cast<int8_t>(std::clamp<int16_t>(UsePen(pen, rec.pen), 1, 127));
  line->head.layer = UseLayer(layer, rec.layer);
  line->beg = Apply(tr, Coord{rec.begX, rec.begY});
  line->end = Apply(tr, Coord{rec.endX, rec.endY});
  line->lineType = rec.lineType > 0 ? rec.lineType : 1;
  return true;
}

// Without a transformation the stored values are copied nearly as they are; otherwise the numbered
// steps rework them from the decomposed matrix. The step order matters, because step 3 may turn a
// circle into an ellipse and steps 4 and 5 act on that result. The Arc is already partly written
// when the radius test fails, so use it only after true.
bool ArcFromSym2D(tb::Handle symbol, int32_t offset, Arc* arc, int16_t pen, int16_t layer, const Transf* tr) {
  Sym2DArcRec rec;
  if (!ReadHead(symbol, offset, kSym2DArc, &rec)) return false;
  std::memset(arc, 0, sizeof *arc);
  arc->head.state = static_cast<int8_t>(std::clamp<int16_t>(UsePen(pen, rec.pen), 1, 127));
  arc->head.layer = UseLayer(layer, rec.layer);
  arc->lineType = rec.lineType > 0 ? rec.lineType : 1;
  const Coord centre{rec.centreX, rec.centreY};
  const Coord beg{rec.begX, rec.begY}, end{rec.endX, rec.endY};
  const bool whole = rec.whole != 0;
  bool ellipse = rec.ellipse != 0;
  double radius = rec.radius, mainAxis = rec.mainAxis, ratio = rec.ratio;
  double begAng = rec.begAng, endAng = rec.endAng;
  // A whole circle gets the angles 0 to a full turn whatever is stored; a whole ellipse keeps its
  // stored ones.
  if (whole && !ellipse) {
    begAng = 0.0;
    endAng = kTwoPi;
  }
  Coord outBeg = beg, outEnd = end;
  if (!IsIdentityTransf(tr)) {
    double rot = 0.0, sx = 1.0, sy = 1.0, tx = 0.0, ty = 0.0;
    DecompTransf2D(tr, &rot, &sx, &sy, &tx, &ty);
    const bool mirror = TransfMirrors(tr);
    // (1) A mirroring turns the arc round: the stored end point begins it.
    const Coord firstPt = mirror ? end : beg, lastPt = mirror ? beg : end;
    // (2) The angles.
    if (!ellipse) {
      if (!whole) {
        // The span comes from the unswapped points, so a mirroring does not change it. From 170 to
        // -170 degrees the difference is -340, and adding a turn gives 20.
        double span = Direction(centre, end) - Direction(centre, beg);
        if (span < 0.0) span += kTwoPi;
        begAng = Direction(centre, firstPt);
        endAng = Below2Pi(begAng + span);
      }
    } else if (mirror) {
      double span = rec.endAng - rec.begAng;
      if (span < 0.0) span += kTwoPi;
      // Mirroring sends an angle a to 180 degrees - a, and the old end becomes the begin: 30..90
      // turns into 90..150. The 3 pi form keeps the result from going negative when the end lies
      // beyond 180.
      begAng = rec.endAng > kPi ? 3.0 * kPi - rec.endAng : kPi - rec.endAng;
      endAng = Below2Pi(begAng + span);
      // As a line, an axis at 30 degrees mirrored to 150 is the same as one at 330.
      mainAxis = kTwoPi - mainAxis;
    }
    // (3) Centre, radius, ratio.
    const Coord newCentre = Apply(tr, centre);
    radius *= std::fabs(sx);
    // The ratio is the radius divided by the other half axis. A circle of radius 2 scaled by 3 in
    // x and 1 in y gets radius 6 and ratio 3, so the other half axis stays 6 / 3 = 2.
    const double scaleRatio = std::fabs(sy) > 0.0 ? std::fabs(sx / sy) : 1.0;
    const bool scales = std::fabs(std::fabs(sx) - 1.0) > 1e-12 || std::fabs(std::fabs(sy) - 1.0) > 1e-12;
    if (!ellipse) {
      ratio = scaleRatio;
      // Even equal scales make the arc elliptic, with ratio 1; pure turns, shifts and mirrorings
      // leave it a circle.
      if (scales) {
        ellipse = true;
        mainAxis = 0.0;
      }
    } else {
      ratio *= scaleRatio;
    }
    // (4) The rotation turns the main axis.
    if (rot != 0.0) mainAxis = Below2Pi(mainAxis + rot);
    // (5) The end points.
    if (whole || !ellipse) {
      outBeg = Apply(tr, firstPt);
      outEnd = Apply(tr, lastPt);
    } else {
      // The end points of a partial ellipse are scaled about the centre but not turned; the
      // rotation is carried by the main axis alone.
      outBeg = Coord{newCentre.x + (firstPt.x - centre.x) * sx, newCentre.y + (firstPt.y - centre.y) * sy};
      outEnd = Coord{newCentre.x + (lastPt.x - centre.x) * sx, newCentre.y + (lastPt.y - centre.y) * sy};
    }
    arc->centre = newCentre;
  } else {
    arc->centre = centre;
  }
  if (!std::isfinite(radius) || radius < 0.0) return false;
  arc->radius = radius;
  arc->begAng = begAng;
  arc->endAng = endAng;
  arc->beg = outBeg;
  arc->end = outEnd;
  arc->axisAngle = mainAxis;
  arc->axisRatio = ellipse ? ratio : 1.0;
  arc->elliptic = ellipse ? 1 : 0;
  arc->clockwise = rec.byte189;
  if (!ellipse && whole) arc->endAng = arc->begAng + kTwoPi;
  // The larger half axis makes a square box that holds the ellipse at any rotation: radius 2 with
  // ratio 0.5 gives max(2, 4) = 4. Tiny ratios skip the division. For a partial arc the box is
  // wider than needed.
  const double reach = ellipse && std::fabs(ratio) >= 0.0001 ? std::max(radius, radius / std::fabs(ratio)) : radius;
  arc->box = Box{arc->centre.x - reach, arc->centre.y - reach, arc->centre.x + reach, arc->centre.y + reach};
  return true;
}

// ArcFromSym2D does not pass the whole flag on in the Arc, so a caller that needs it asks here
// with the same offset.
bool SymbolArcIsWhole(tb::Handle symbol, int32_t offset) {
  Sym2DArcRec rec;
  return ReadHead(symbol, offset, kSym2DArc, &rec) && rec.whole != 0;
}

bool WordFromSym2D(tb::Handle symbol, int32_t offset, SymbolText* text, int16_t pen, int16_t layer, const Transf* tr) {
  Sym2DTextRec rec;
  if (!ReadHead(symbol, offset, kSym2DText, &rec)) return false;
  text->pen = UsePen(pen, rec.pen);
  text->layer = UseLayer(layer, rec.layer);
  text->pos = Apply(tr, Coord{rec.x, rec.y});
  double size = std::isfinite(rec.size) ? rec.size : 0.0;
  double angle = std::isfinite(rec.angle) ? rec.angle : 0.0;
  double scale = 1.0;
  if (!IsIdentityTransf(tr)) {
    double rot = 0.0, sx = 1.0, sy = 1.0, tx = 0.0, ty = 0.0;
    DecompTransf2D(tr, &rot, &sx, &sy, &tx, &ty);
    // Sizes scale across the text's direction.
    const double across = angle + kPi / 2.0;
    scale = std::sqrt(std::pow(std::cos(across) * sy, 2) + std::pow(std::sin(across) * std::fabs(sx), 2));
    size *= scale;
    // The direction is that of the transformed base line.
    const Coord o = Apply(tr, Coord{0.0, 0.0}), d = Apply(tr, Coord{std::cos(angle), std::sin(angle)});
    angle = std::atan2(d.y - o.y, d.x - o.x);
    // atan2 can give a negative angle; adding a turn makes -90 degrees 270.
    if (angle < 0.0) angle += kTwoPi;
  }
  text->size = size;
  text->angle = angle;
  text->font = rec.font;
  text->anchor = rec.anchor >= 1 && rec.anchor <= 9 ? rec.anchor : 1;
  const auto finite = [](float v) { return std::isfinite(v) ? static_cast<double>(v) : 0.0; };
  text->width = finite(rec.width) * scale;
  text->height = finite(rec.height) * scale;
  // A positive spacing is a length and scales with the text, a negative one is kept unscaled, and
  // 0 becomes -1, the value AddText writes.
  text->spacing = rec.spacing > 0.0f ? finite(rec.spacing) * scale : (rec.spacing < 0.0f ? finite(rec.spacing) : -1.0);
  // A slant outside (0, pi) is not one (records from scripts leave it 0): upright.
  text->slant = rec.value104 > 0.0f && rec.value104 < 3.14159f ? finite(rec.value104) : kPi / 2.0;
  text->just = rec.field114;
  const char* chars = *symbol + offset + rec.charsOffset;
  text->text.assign(chars, chars + rec.charCount);
  return true;
}

bool HatchFromSym2D(tb::Handle symbol, int32_t offset, SymbolFill* fill, int16_t pen, int16_t layer, const Transf* tr) {
  Sym2DFillRec rec;
  if (!ReadHead(symbol, offset, kSym2DFill, &rec)) return false;
  (void)layer;
  const char* base = *symbol + offset;
  // The filler at index 0 is copied too, so that the 1-based indices in ends and arcs fit the
  // vector directly.
  fill->coords.resize(static_cast<size_t>(rec.coordCount) + 1);
  std::memcpy(fill->coords.data(), base + rec.coordsOffset, fill->coords.size() * sizeof(Coord));
  fill->ends.resize(static_cast<size_t>(rec.contourCount) + 1);
  std::memcpy(fill->ends.data(), base + rec.endsOffset, fill->ends.size() * sizeof(int32_t));
  fill->arcs.resize(static_cast<size_t>(rec.arcCount));
  for (size_t i = 0; i < fill->arcs.size(); ++i) {
    Sym2DFillArc a;
    std::memcpy(&a, base + rec.arcsOffset + 16 * static_cast<int32_t>(i), sizeof a);
    // An arc runs to the next point, and one that begins at the last point ends at point 1: with 5
    // points, begin 5 gives end 1.
    fill->arcs[i] = PolyArc{a.begInd, a.begInd < rec.coordCount ? a.begInd + 1 : 1, a.angle};
  }
  if (!IsIdentityTransf(tr)) {
    for (size_t i = 1; i < fill->coords.size(); ++i) fill->coords[i] = Apply(tr, fill->coords[i]);
    if (TransfMirrors(tr)) {
      // Mirroring reverses the sense of rotation, so without the sign change the arcs would bulge
      // to the other side of their chords.
      for (PolyArc& a : fill->arcs) a.arcAng = -a.arcAng;
    }
  }
  std::memset(&fill->desc, 0, sizeof fill->desc);
  fill->desc.pen2 = static_cast<uint8_t>(std::clamp<int16_t>(UsePen(pen, rec.pen), 1, 255));
  // The caller's pen replaces the background pen only where one is stored: pen 5 turns a stored 3
  // into 5, but a stored 0 stays 0.
  fill->desc.pen = static_cast<uint8_t>(pen > 0 && rec.pen100 > 0 ? std::clamp<int16_t>(pen, 1, 255) : rec.pen100);
  fill->desc.fill = rec.field104;
  fill->desc.fillOrComp = rec.field104;
  fill->desc.pointCount = rec.coordCount;
  fill->desc.contourCount = rec.contourCount;
  fill->desc.arcCount = rec.arcCount;
  fill->backPen = fill->desc.pen;
  return true;
}

bool SplineFromSym2D(tb::Handle symbol, int32_t offset, SymbolSpline* spline, int16_t pen, int16_t layer,
                   const Transf* tr) {
  Sym2DSplineRec rec;
  if (!ReadHead(symbol, offset, kSym2DSpline, &rec)) return false;
  // CheckSym2DRecord accepts 0 or 1 points; a curve needs two.
  if (rec.pointCount < 2) return false;
  spline->pen = UsePen(pen, rec.pen);
  spline->layer = UseLayer(layer, rec.layer);
  spline->lineType = rec.lineType > 0 ? rec.lineType : 1;
  spline->closed = rec.closed != 0;
  spline->points.resize(static_cast<size_t>(rec.pointCount));
  std::memcpy(spline->points.data(), *symbol + offset + rec.pointsOffset, spline->points.size() * sizeof(Coord));
  for (Coord& c : spline->points) c = Apply(tr, c);
  return true;
}

bool PictFromSym2D(tb::Handle symbol, int32_t offset, SymbolPicture* pict, const Transf* tr) {
  Sym2DPictRec rec;
  // Cleared before the first check, so data is null after every failure. On success the new handle
  // belongs to the caller.
  pict->data = nullptr;
  if (!ReadHead(symbol, offset, kSym2DPict, &rec)) return false;
  // The rectangle from the anchor to the opposite corner, mirrored in x about the anchor when the flag
  // is set, turned by the angle about the anchor.
  const double w = rec.x2 - rec.x1, h = rec.y2 - rec.y1;
  const double mx = rec.mirror != 0 ? -1.0 : 1.0;
  const double ca = std::cos(rec.angle), sa = std::sin(rec.angle);
  // Corners run from the anchor along x, to the opposite corner, then back along y. Anchor (1, 1),
  // opposite (3, 2), mirrored, angle 0 gives (1, 1), (-1, 1), (-1, 2), (1, 2).
  const Coord local[4] = {{0.0, 0.0}, {mx * w, 0.0}, {mx * w, h}, {0.0, h}};
  for (int i = 0; i < 4; ++i) {
    const Coord c{rec.x1 + local[i].x * ca - local[i].y * sa, rec.y1 + local[i].x * sa + local[i].y * ca};
    pict->corners[i] = Apply(tr, c);
  }
  pict->data = NewHdl(rec.dataBytes);
  if (pict->data == nullptr) return false;
  // The symbol is dereferenced after NewHdl has returned, so the copy does not depend on where its
  // block lay before the allocation.
  if (rec.dataBytes > 0) std::memcpy(*pict->data, *symbol + offset + rec.dataOffset, static_cast<size_t>(rec.dataBytes));
  return true;
}

SymbolBuilder::SymbolBuilder(const Box& box) {
  header_.headerLength = kSym2DHeaderSize;
  header_.one = 1;
  header_.version = kSym2DVersion;
  header_.byteOrder = kSym2DByteOrder;
  header_.box[0] = box.xMin;
  header_.box[1] = box.yMin;
  header_.box[2] = box.xMax;
  header_.box[3] = box.yMax;
}

void SymbolBuilder::Append(const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  recs_.insert(recs_.end(), c, c + n);
}

// The kind must be 2 or more, since slot 0 belongs to kind 2.
void SymbolBuilder::Count(uint8_t kind) { ++header_.counts[kind - 2]; }

SymbolBuilder& SymbolBuilder::AddHotspot(Coord pt, int16_t pen) {
  Sym2DHotRec r{};
  r.length = sizeof r;
  r.kind = kSym2DHot;
  r.pen = static_cast<uint8_t>(pen);
  r.layer = 1;
  r.x = pt.x;
  r.y = pt.y;
  Append(&r, sizeof r);
  Count(kSym2DHot);
  return *this;
}

SymbolBuilder& SymbolBuilder::AddLine(Coord a, Coord b, int16_t pen, int16_t lineType) {
  Sym2DLineRec r{};
  r.length = sizeof r;
  r.kind = kSym2DLine;
  r.pen = static_cast<uint8_t>(pen);
  r.lineType = lineType;
  r.begX = a.x;
  r.begY = a.y;
  r.endX = b.x;
  r.endY = b.y;
  r.layer = 1;
  Append(&r, sizeof r);
  Count(kSym2DLine);
  return *this;
}

SymbolBuilder& SymbolBuilder::AddArc(Coord centre, double radius, double begAng, double endAng, int16_t pen) {
  Sym2DArcRec r{};
  r.length = sizeof r;
  r.kind = kSym2DArc;
  r.pen = static_cast<uint8_t>(pen);
  r.lineType = 1;
  r.centreX = centre.x;
  r.centreY = centre.y;
  r.radius = radius;
  r.ratio = 1.0;
  // A span within 1e-9 of a full turn counts as whole, so rounding in the caller's angles does not
  // leave a gap. The end points below are computed from the angles after this choice.
  r.whole = std::fabs(endAng - begAng) >= kTwoPi - 1e-9 ? 1 : 0;
  r.begAng = r.whole != 0 ? 0.0 : begAng;
  r.endAng = r.whole != 0 ? kTwoPi : endAng;
  r.begX = centre.x + radius * std::cos(r.begAng);
  r.begY = centre.y + radius * std::sin(r.begAng);
  r.endX = centre.x + radius * std::cos(r.endAng);
  r.endY = centre.y + radius * std::sin(r.endAng);
  r.layer = 1;
  Append(&r, sizeof r);
  Count(kSym2DArc);
  return *this;
}

// The text must end in a null byte and hold at most 32767 characters, the limit CheckSym2DRecord
// sets. Newlines stay among the characters, and an empty text still makes one line, with the
// starts 0, 0.
SymbolBuilder& SymbolBuilder::AddText(Coord pos, const char* text, double size, double angle, int16_t pen) {
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  std::vector<int16_t> starts{0};
  for (int32_t i = 0; i < n; ++i) {
    if (text[i] == '\n') starts.push_back(static_cast<int16_t>(i + 1));
  }
  starts.push_back(static_cast<int16_t>(n));
  Sym2DTextRec r{};
  r.kind = kSym2DText;
  r.pen = static_cast<uint8_t>(pen);
  r.layer = 1;
  r.anchor = 1;
  r.x = pos.x;
  r.y = pos.y;
  r.angle = angle;
  r.size = static_cast<float>(size);
  r.spacing = -1.0f;
  r.lineCount = static_cast<int32_t>(starts.size()) - 1;
  r.charCount = n;
  r.charsOffset = 80;
  r.startsBytes = static_cast<int32_t>(starts.size()) * 2;
  // The starts follow the characters at the next multiple of 8. For "ab\ncd" the 5 characters at
  // 80 put the starts at 88, and their 6 bytes are padded to a length of 96.
  r.startsOffset = 80 + RoundUp8(n);
  r.length = r.startsOffset + RoundUp8(r.startsBytes);
  const size_t start = recs_.size();
  Append(&r, sizeof r);
  Append(text, static_cast<size_t>(n));
  // Padding is measured from the record's own start, because recs_ may already hold other records.
  recs_.resize(start + static_cast<size_t>(r.startsOffset), '\0');
  Append(starts.data(), starts.size() * sizeof(int16_t));
  recs_.resize(start + static_cast<size_t>(r.length), '\0');
  Count(kSym2DText);
  return *this;
}

SymbolBuilder& SymbolBuilder::AddFill(const std::vector<Coord>& contour, int16_t fillInd, int16_t fillPen,
                                      int16_t backPen) {
  std::vector<Coord> pts(contour);
  // Closes the contour by repeating the first point unless the ends already match exactly. An
  // empty contour stays empty and makes a record that CheckSym2DRecord refuses.
  if (!pts.empty() && (pts.front().x != pts.back().x || pts.front().y != pts.back().y)) pts.push_back(pts.front());
  const int32_t n = static_cast<int32_t>(pts.size());
  Sym2DFillRec r{};
  r.kind = kSym2DFill;
  r.pen = static_cast<uint8_t>(fillPen);
  r.field104 = fillInd;
  r.layer = 1;
  r.areaHidden = 1;
  r.pen100 = static_cast<uint8_t>(backPen);
  r.coordCount = n;
  r.contourCount = 1;
  // Four corners become 5 points, so 6 coordinates take 96 bytes, the ends begin at 176 and the
  // record is 184 long.
  r.coordsBytes = (n + 1) * 16;
  r.coordsOffset = 80;
  r.endsBytes = 8;
  r.endsOffset = 80 + r.coordsBytes;
  r.arcsOffset = RoundUp8(r.endsOffset + r.endsBytes);
  r.length = r.arcsOffset;
  const size_t start = recs_.size();
  Append(&r, sizeof r);
  const Coord zero{0.0, 0.0};
  // This is the filler at index 0; without it the points would sit one place too low for the
  // 1-based numbering.
  Append(&zero, sizeof zero);
  Append(pts.data(), pts.size() * sizeof(Coord));
  const int32_t ends[2] = {0, n};
  Append(ends, sizeof ends);
  recs_.resize(start + static_cast<size_t>(r.length), '\0');
  Count(kSym2DFill);
  return *this;
}

SymbolBuilder& SymbolBuilder::AddSpline(const std::vector<Coord>& points, int16_t pen) {
  const int32_t n = static_cast<int32_t>(points.size());
  Sym2DSplineRec r{};
  r.kind = kSym2DSpline;
  r.pen = static_cast<uint8_t>(pen);
  r.lineType = 1;
  r.layer = 1;
  r.pointCount = r.pointCount2 = n;
  r.pointsBytes = n * 16;
  r.pointsOffset = 40;
  r.itemsBytes = n * 24;
  r.itemsOffset = 40 + r.pointsBytes;
  r.length = r.itemsOffset + r.itemsBytes;
  const size_t start = recs_.size();
  Append(&r, sizeof r);
  Append(points.data(), points.size() * sizeof(Coord));
  // The resize also creates the item block, filled with zeros. Three points give 48 bytes of
  // points, items at 88 and a length of 160.
  recs_.resize(start + static_cast<size_t>(r.length), '\0');
  Count(kSym2DSpline);
  return *this;
}

SymbolBuilder& SymbolBuilder::AddPicture(const Box& frame, const std::vector<char>& data) {
  Sym2DPictRec r{};
  r.kind = kSym2DPict;
  r.pen = 1;
  r.layer = 1;
  r.x1 = frame.xMin;
  r.y1 = frame.yMin;
  r.x2 = frame.xMax;
  r.y2 = frame.yMax;
  r.dataBytes = static_cast<int32_t>(data.size());
  r.dataOffset = 64;
  // The length is padded while dataBytes keeps the true size: 10 bytes of data give a length of
  // 80.
  r.length = 64 + RoundUp8(r.dataBytes);
  const size_t start = recs_.size();
  Append(&r, sizeof r);
  Append(data.data(), data.size());
  recs_.resize(start + static_cast<size_t>(r.length), '\0');
  Count(kSym2DPict);
  return *this;
}

// Adds the bytes unchecked and leaves the header's counts alone, so a test can place records of
// its own making.
SymbolBuilder& SymbolBuilder::AddRaw(const std::vector<char>& bytes) {
  recs_.insert(recs_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<char> SymbolBuilder::Bytes(bool endRecord) const {
  // Works on a copy of the header, so the builder can take more records and be asked again.
  Sym2DHeader head = header_;
  head.endOffset = kSym2DHeaderSize + static_cast<int32_t>(recs_.size());
  std::vector<char> out(sizeof head);
  std::memcpy(out.data(), &head, sizeof head);
  out.insert(out.end(), recs_.begin(), recs_.end());
  // Without the end record a walk still stops, because fewer than 8 bytes remain after the last
  // record.
  if (endRecord) {
    const Sym2DEndRec end{kSym2DEndSize, kSym2DEnd, {0, 0, 0}};
    const char* p = reinterpret_cast<const char*>(&end);
    out.insert(out.end(), p, p + sizeof end);
  }
  return out;
}

tb::Handle SymbolBuilder::ToHandle(bool endRecord) const { return SymbolBytesToHandle(Bytes(endRecord)); }
