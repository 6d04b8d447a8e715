// The replay of the display lists: one walk per list, one drawer per opcode.
//
// Every count and size read from a record is checked against the record's own size before it drives
// a read; the record's size is checked against the list's used bytes by the walk. A record that
// fails a check ends the walk of its list with the damaged-list alert, as a step of 0 does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/number_texts.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "base/text_measure.h"
#include "database/plan_db.h"
#include "geom/geom_tolerances.h"
#include "plandraw/constr_draw.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/plan_primitives.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_batch.h"
#include "platform/toolbox/text.h"
#include "windows/window_list.h"

namespace {

constexpr int32_t kHeadSize = static_cast<int32_t>(sizeof(DispRec));
constexpr int32_t kRgnScratchSize = 8192;
constexpr double kOneDegree = 0.017453292519943295;
constexpr double kTenDegrees = 0.17453292519943295;
constexpr uint8_t kItalicFace = 2;
constexpr tb::Pattern kBlackPat = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr tb::Pattern kGrayPat = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

// One record of a walk: its bytes and its checked size (the whole record lies in the list).
struct RecView {
  const uint8_t* p;
  int32_t size;
  DispRec h;
  template <class T>
  T As() const {
    return ReadDispRec<T>(p);
  }
  template <class T>
  T At(int32_t offset) const {
    return ReadDispRec<T>(p + offset);
  }
};

// Offered each line of a text record (font, size and pen set; the angle 0 for an unrotated one) while
// DrawDispTextRecord draws for a hook; true when it drew the line itself.
bool (*gTextLineHook)(int16_t font, const char* line, int16_t len, double size, double angle) = nullptr;

// The scratch state of one replay of the four lists.
struct ReplayState {
  tb::Handle* rgn;             // the scratch region handle
  std::vector<Coord> points;   // aligned copies of run points
};

// n items of itemSize bytes from offset fit in the record (n not negative, no overflow).
bool Fits(const RecView& r, int64_t offset, int64_t n, int64_t itemSize) {
  return n >= 0 && offset >= 0 && offset + n * itemSize <= r.size;
}

DispReplayArgs ArgsOf(const RecView& r) {
  DispReplayArgs a{};
  a.rec = r.p;
  a.size = r.size;
  a.head = r.h;
  return a;
}

bool CallHook(int16_t opcode, const DispReplayArgs& args) {
  if (DispReplayHook hook = GetDispReplayHook(opcode)) {
    hook(args);
    return true;
  }
  return false;
}

tb::Point Pt(int16_t v, int16_t h) { return tb::Point{v, h}; }
int16_t Clamp16(int32_t x) { return static_cast<int16_t>(std::clamp<int32_t>(x, -32767, 32767)); }
int16_t PixOf(double x) { return RoundPix(x); }

// Thin lines with MoveTo and LineTo, thick ones as pen lines.
void WidthLine(int16_t width, tb::Point a, tb::Point b) {
  if (width > 1) {
    DrwPenLine(width, a, b);
  } else {
    tb::MoveTo(a.h, a.v);
    tb::LineTo(b.h, b.v);
  }
}

// The segments of an outline: MoveTo and LineTo for thin lines (through the port's line procedure,
// so that a printing port gets them), pen lines otherwise.
void SegLines(const uint8_t* at, int32_t count, int16_t width) {
  for (int32_t i = 0; i < count; ++i) {
    const tb::Point from = ReadDispRec<tb::Point>(at + i * 8);
    const tb::Point to = ReadDispRec<tb::Point>(at + i * 8 + 4);
    if (width <= 1) {
      tb::MoveTo(from.h, from.v);
      tb::LineTo(to.h, to.v);
    } else {
      DrwPenLine(width, from, to);
    }
  }
}

// A closed polygon of the points filled with the pattern.
void FillPolyOf(const tb::Point* pts, int n, const tb::Pattern& pat) {
  tb::PolyHandle poly = tb::OpenPoly();
  if (poly == nullptr) return;
  tb::MoveTo(pts[0].h, pts[0].v);
  for (int i = 1; i < n; ++i) tb::LineTo(pts[i].h, pts[i].v);
  tb::LineTo(pts[0].h, pts[0].v);
  tb::ClosePoly();
  tb::FillPoly(poly, &pat);
  tb::KillPoly(poly);
}

void BlackTriangle(tb::Point a, tb::Point b, tb::Point c) {
  const tb::Point pts[3] = {a, b, c};
  FillPolyOf(pts, 3, kBlackPat);
}

// ---- Arcs and runs without a line-type drawer ------------------------------------------------------

// A solid arc about a model centre from a model begin point, turning by sweep radians
// (counter-clockwise positive), as a pen-width frame of the arc.
void SolidArc(Coord centre, Coord begin, double sweep, int16_t width) {
  const double r = std::hypot(begin.x - centre.x, begin.y - centre.y);
  if (!std::isfinite(r) || !std::isfinite(sweep)) return;
  const double startMath = std::atan2(begin.y - centre.y, begin.x - centre.x);
  const double startDeg = 90.0 - startMath * 180.0 / kPi;
  FrameArcPen(width, nullptr, centre, r, startDeg, -sweep * 180.0 / kPi);
}

// The line-typed arc of a record: the hook of opcode 2, else a solid arc.
void LineTypeArc(const RecView& r, Coord centre, Coord begin, double sweep) {
  DispReplayArgs a = ArgsOf(r);
  a.centre = centre;
  a.begin = begin;
  a.sweep = sweep;
  if (!CallHook(kDispLTArc, a)) SolidArc(centre, begin, sweep, r.h.width);
}

// One piece of a run: the hook of the record's opcode, else a solid polyline.
void RunPiece(const RecView& r, const std::vector<Coord>& pts, double phase, double factor, Coord dir) {
  DispReplayArgs a = ArgsOf(r);
  a.points = pts.data();
  a.pointCount = static_cast<int32_t>(pts.size());
  a.phase = phase;
  a.factor = factor;
  a.startDir = dir;
  if (CallHook(r.h.opcode, a)) return;
  for (size_t i = 1; i < pts.size(); ++i) {
    WidthLine(r.h.width, Pt(PixOf(pts[i - 1].y), PixOf(pts[i - 1].x)), Pt(PixOf(pts[i].y), PixOf(pts[i].x)));
  }
}

// A whole number of at most limit held in a double; -1 when it is not one.
int32_t EntryCount(double d, int32_t limit) {
  if (!std::isfinite(d) || d < 0.0 || d > limit) return -1;
  return static_cast<int32_t>(d);
}

// Draws the run that starts at entry i of count entries from at; returns the entry after it, or -1
// when the run stopped early (a piece of fewer than 2 points or one running past the entries).
int32_t DrwDLRuns(const RecView& r, const uint8_t* at, int32_t count, int32_t i, ReplayState* st) {
  if (i >= count) return -1;
  const DispRunEntry head = ReadDispRec<DispRunEntry>(at + static_cast<int64_t>(i) * 16);
  const int32_t pieces = EntryCount(head.a, count);
  if (pieces < 0) return -1;
  ++i;
  for (int32_t p = 0; p < pieces; ++p) {
    if (i >= count) return -1;
    const DispRunEntry ph = ReadDispRec<DispRunEntry>(at + static_cast<int64_t>(i) * 16);
    const int32_t k = EntryCount(ph.a, count);
    if (k < 2 || static_cast<int64_t>(i) + k + 2 > count) return -1;
    const DispRunEntry dir = ReadDispRec<DispRunEntry>(at + static_cast<int64_t>(i + 1) * 16);
    st->points.resize(static_cast<size_t>(k));
    std::memcpy(st->points.data(), at + static_cast<int64_t>(i + 2) * 16, static_cast<size_t>(k) * 16);
    RunPiece(r, st->points, ph.b, head.b, Coord{dir.a, dir.b});
    i += k + 2;
  }
  return i;
}

// Opcodes 19 and 21 repeat runs until the entries are used up.
void RepeatRuns(const RecView& r, const uint8_t* at, int32_t count, ReplayState* st) {
  int32_t i = 0;
  while (i >= 0 && i < count) i = DrwDLRuns(r, at, count, i, st);
}

// ---- Texts --------------------------------------------------------------------------------------

// Sets the port's text size so that capitals are the pixel size high, as the text drawers do.
void SetReplayTextSize(double pixels) { SetRealTextSize(pixels); }

// ---- One drawer per opcode ----------------------------------------------------------------------

bool DrwLineOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispLineRec))) return false;
  const DispLineRec rec = r.As<DispLineRec>();
  // Line type 0, like every index below 2, is the solid line: the record replays as the full redraw
  // drew it.
  WidthLine(rec.h.width, rec.from, rec.to);
  return true;
}

bool DrwLTArcOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispLTArcRec))) return false;
  const DispLTArcRec rec = r.As<DispLTArcRec>();
  LineTypeArc(r, rec.centre, rec.begin, rec.sweep);
  return true;
}

bool DrwCircleOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispCircleRec))) return false;
  const DispCircleRec rec = r.As<DispCircleRec>();
  const Coord c = rec.centre;
  const double rad = rec.radius;
  const int32_t left = XToPix(c.x - rad), top = YToPix(c.y + rad);
  const int32_t right = XToPix(c.x + rad) + 1, bottom = YToPix(c.y - rad) + 1;
  auto inside = [](int32_t x) { return x > -gPixLimit && x < gPixLimit; };
  if (inside(left) && inside(top) && inside(right) && inside(bottom) && rec.h.lineTypeInd <= 1) {
    const tb::Rect box{Clamp16(top), Clamp16(left), Clamp16(bottom), Clamp16(right)};
    FrameOvalPen(rec.h.width, &box);
  } else {
    LineTypeArc(r, c, Coord{c.x + rad, c.y}, 2.0 * kPi);
  }
  return true;
}

bool DrwNoteOp(const RecView& r) {
  if (r.size < kDispNoteTextOffset) return false;
  const DispNoteRec rec = r.As<DispNoteRec>();
  const double scaleH = ScreenMapping().scaleH;
  double s = scaleH > 0.0 ? rec.textSize * CurDrawScale().factor / scaleH : 1.0;
  if (!(s >= 1.0)) s = 1.0;
  if (rec.h.kind == 9) {
    const tb::Point o = rec.origin;
    const tb::Point a = rec.diamondA, b = rec.diamondB;
    const tb::Point pts[4] = {o, Pt(Clamp16(o.v + a.v), Clamp16(o.h + a.h)),
                              Pt(Clamp16(o.v + a.v + b.v), Clamp16(o.h + a.h + b.h)), Pt(Clamp16(o.v + b.v), Clamp16(o.h + b.h))};
    FillPolyOf(pts, 4, s > 2.0 ? kGrayPat : kBlackPat);
    return true;
  }
  // The text runs from byte 88 to its terminator, which must lie inside the record.
  const char* text = reinterpret_cast<const char*>(r.p + kDispNoteTextOffset);
  const int32_t room = r.size - kDispNoteTextOffset;
  const void* end = std::memchr(text, 0, static_cast<size_t>(room));
  if (end == nullptr) return false;
  const int32_t len = std::min<int32_t>(static_cast<int32_t>(static_cast<const char*>(end) - text), 32767);
  char raised[sizeof rec.raised + 1] = {};
  std::memcpy(raised, rec.raised, sizeof rec.raised);
  tb::MoveTo(rec.origin.h, rec.origin.v);
  const double slant = rec.slant;
  const uint8_t face = std::fabs(kPi / 2 - slant) > kTenDegrees ? kItalicFace : 0;
  SetTextFontFace(nullptr, rec.font, face, slant);
  SetReplayTextSize(s);
  if (std::fabs(rec.rotation) > kOneDegree) {
    if (gTextLineHook != nullptr && gTextLineHook(rec.font, text, static_cast<int16_t>(len), s, rec.rotation)) {
      // The hook left the pen at the text's end: the suffix follows it raised, at two thirds the size.
      if (raised[0] != 0) {
        const double up = RoundL(s / 3.0);
        tb::Move(Clamp16(RoundL(-up * std::sin(rec.rotation))), Clamp16(RoundL(-up * std::cos(rec.rotation))));
        SetReplayTextSize(s * 2.0 / 3.0);
        DrawRotText(raised, 0, static_cast<int16_t>(std::strlen(raised)), nullptr, rec.rotation, 0);
        SetReplayTextSize(s);
      }
    } else {
      DrawRotText(text, 0, static_cast<int16_t>(len), raised[0] != 0 ? raised : nullptr, rec.rotation, 0);
    }
  } else {
    if (gTextLineHook == nullptr || !gTextLineHook(rec.font, text, static_cast<int16_t>(len), s, 0.0)) {
      emu::MDrawText(text, 0, static_cast<int16_t>(len));
    }
    if (raised[0] != 0) {
      tb::Move(0, Clamp16(-RoundL(s / 3.0)));
      SetReplayTextSize(s * 2.0 / 3.0);
      emu::MDrawText(raised, 0, static_cast<int16_t>(std::strlen(raised)));
      SetReplayTextSize(s);
    }
  }
  return true;
}

bool DrwWordOp(const RecView& r) {
  if (r.size < kDispWordDataOffset) return false;
  const DispWordRec rec = r.As<DispWordRec>();
  const int32_t n = rec.lineCount;
  if (n < 0) return false;
  const uint8_t* data = r.p + kDispWordDataOffset;
  if (rec.h.kind == 9 || rec.h.kind == 11) {
    // Greeked lines: n polygons, each led by its own byte size.
    int64_t off = kDispWordDataOffset;
    for (int32_t i = 0; i < n; ++i) {
      if (!Fits(r, off, 1, 2)) return false;
      const int16_t polySize = r.At<int16_t>(static_cast<int32_t>(off));
      if (polySize < 10 || !Fits(r, off, polySize, 1)) return false;
      tb::Handle poly = tb::NewHandle(polySize);
      if (poly != nullptr) {
        std::memcpy(*poly, r.p + off, static_cast<size_t>(polySize));
        tb::FillPoly(reinterpret_cast<tb::PolyHandle>(poly), rec.textSize > 2.0 ? &kGrayPat : &kBlackPat);
        tb::DisposeHandle(poly);
      }
      off += polySize;
    }
  } else {
    const int32_t textLen = rec.textLen;
    const int64_t startsBytes = static_cast<int64_t>(n + 1) * 2;
    if (textLen < 0 || !Fits(r, kDispWordDataOffset + startsBytes + textLen, n, 4)) return false;
    std::vector<int16_t> starts(static_cast<size_t>(n) + 1);
    std::memcpy(starts.data(), data, static_cast<size_t>(startsBytes));
    const char* text = reinterpret_cast<const char*>(data + startsBytes);
    const uint8_t* origins = data + startsBytes + textLen;
    SetTextFontFace(nullptr, rec.font, static_cast<uint8_t>(rec.face), rec.slant);
    SetReplayTextSize(rec.textSize);
    char line[256];
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t len = GetTextLine(text, textLen, starts.data(), i, rec.trim == -1, line);
      const tb::Point o = ReadDispRec<tb::Point>(origins + static_cast<int64_t>(i - 1) * 4);
      tb::MoveTo(o.h, o.v);
      const bool turned = std::fabs(rec.rotation) > kOneDegree;
      if (gTextLineHook != nullptr &&
          gTextLineHook(rec.font, line, static_cast<int16_t>(len), rec.textSize, turned ? rec.rotation : 0.0)) {
        continue;
      }
      if (turned) {
        DrawRotText(line, 0, static_cast<int16_t>(len), nullptr, rec.rotation, 0);
      } else {
        emu::MDrawText(line, 0, static_cast<int16_t>(len));
      }
    }
  }
  if (rec.h.kind == 3 || rec.h.kind == 11) DrwCornerTicks(rec.corners, rec.rotation);
  return true;
}

bool DrwHotspotOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispHotspotRec))) return false;
  DispReplayArgs a = ArgsOf(r);
  a.point = r.As<DispHotspotRec>().pt;
  CallHook(kDispHotspot, a);
  return true;
}

bool DrwSegsOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispSegsRec))) return false;
  const DispSegsRec rec = r.As<DispSegsRec>();
  if (!Fits(r, sizeof rec, rec.segCount, 8)) return false;
  if (rec.h.kind == 3) tb::PenSize(2, 2);
  SegLines(r.p + sizeof rec, rec.segCount, rec.h.width);
  if (rec.h.kind == 3) tb::PenSize(1, 1);
  return true;
}

// Copies region bytes into the scratch region handle (at least 8192 bytes, replaced by a larger one
// when too small); nil when memory fails.
tb::RgnHandle CopyRgnData(tb::Handle* scratch, const uint8_t* bytes, int32_t size) {
  const int32_t need = std::max(size, kRgnScratchSize);
  if (*scratch != nullptr && tb::GetHandleSize(*scratch) < need) {
    tb::DisposeHandle(*scratch);
    *scratch = nullptr;
  }
  if (*scratch == nullptr) {
    *scratch = tb::NewHandle(need);
    if (*scratch == nullptr || tb::MemError() != tb::noErr) {
      if (*scratch != nullptr) tb::DisposeHandle(*scratch);
      *scratch = nullptr;
      return nullptr;
    }
  }
  std::memcpy(**scratch, bytes, static_cast<size_t>(size));
  return reinterpret_cast<tb::RgnHandle>(*scratch);
}

bool DrwRgnOp(const RecView& r, ReplayState* st) {
  if (r.size < static_cast<int32_t>(sizeof(DispRgnRec))) return false;
  const DispRgnRec rec = r.As<DispRgnRec>();
  const int64_t firstAt = static_cast<int64_t>(sizeof rec) + rec.rgnSize;
  const int32_t second = rec.hasSecond != 0 ? rec.secondCount : 0;
  if (rec.rgnSize < 0 || rec.firstCount < 0 || second < 0 || !Fits(r, firstAt, rec.firstCount, 8) ||
      !Fits(r, firstAt + static_cast<int64_t>(rec.firstCount) * 8, second, 8)) {
    return false;
  }
  tb::RgnHandle rgn = nullptr;
  if (rec.rgnSize >= static_cast<int32_t>(sizeof(tb::Region))) rgn = CopyRgnData(st->rgn, r.p + sizeof rec, rec.rgnSize);
  if (rec.filled != 0) {
    if (rgn != nullptr) {
      const int16_t fill = rec.h.lineTypeInd;
      if (rec.fillBlack != 0 || fill == 256) {
        emu::MFillRgn(rgn, &kBlackPat);
      } else if (fill == 255) {
        emu::MFillRgn(rgn, &kGrayPat);
      } else {
        tb::Pattern pat = kBlackPat;
        if (const char* f = GetAttrRec(kAttrFill, fill)) std::memcpy(pat.pat, f + offsetof(FillRec, bitPattern), 8);
        emu::MFillRgn(rgn, &pat);
      }
    }
  } else {
    if (rgn != nullptr) FillRgnWhite(rgn);
    SegLines(r.p + firstAt, rec.firstCount, rec.firstWidth);
  }
  if (rec.hasSecond != 0) {
    SetPenFore(rec.h.pen2);
    SegLines(r.p + firstAt + static_cast<int64_t>(rec.firstCount) * 8, second, rec.secondWidth);
    SetPenFore(rec.h.pen);
  }
  if (rec.noOrientLine == 0) {
    tb::MoveTo(rec.orientFrom.h, rec.orientFrom.v);
    tb::LineTo(rec.orientTo.h, rec.orientTo.v);
    DispReplayArgs a = ArgsOf(r);
    a.point = rec.orientFrom;
    CallHook(kDispHotspot, a);
  }
  return true;
}

// Turning from begin to end about the centre: counter-clockwise in (0, 2 pi], or clockwise when the
// wall's arc angle is negative.
double ArcSweep(Coord centre, Coord begin, Coord end, double arcAngle) {
  const double a0 = std::atan2(begin.y - centre.y, begin.x - centre.x);
  const double a1 = std::atan2(end.y - centre.y, end.x - centre.x);
  double sweep = a1 - a0;
  if (arcAngle < 0.0) {
    while (sweep >= 0.0) sweep -= 2.0 * kPi;
  } else {
    while (sweep <= 0.0) sweep += 2.0 * kPi;
  }
  return sweep;
}

bool DrwWallOp(const RecView& r) {
  if (r.h.kind != 1 && r.h.kind != 2) return true;
  if (r.size < static_cast<int32_t>(sizeof(DispWallRec))) return false;
  const DispWallRec rec = r.As<DispWallRec>();
  if (rec.ownSize < static_cast<int32_t>(sizeof(DispWallRec))) return false;
  if (rec.h.kind == 1) {
    const Coord sides[2][2] = {{rec.a1, rec.a2}, {rec.b1, rec.b2}};
    for (const auto& s : sides) {
      tb::Point pa = CoordToPt(s[0]), pb = CoordToPt(s[1]);
      if (!ClipSegToWinRect(&s[0], &s[1], &pa, &pb)) DrwPenLine(rec.h.width, pa, pb);
    }
  } else {
    LineTypeArc(r, rec.centre, rec.a1, ArcSweep(rec.centre, rec.a1, rec.a2, rec.arcAngle));
    LineTypeArc(r, rec.centre, rec.b1, ArcSweep(rec.centre, rec.b1, rec.b2, rec.arcAngle));
  }
  return true;
}

bool DrwSlabOp(const RecView& r, ReplayState* st) {
  if (r.size < static_cast<int32_t>(sizeof(DispSlabRec))) return false;
  const DispSlabRec rec = r.As<DispSlabRec>();
  if (!Fits(r, sizeof rec, rec.entryCount, 16)) return false;
  const bool current = rec.h.key == GetPlanStoryData();
  tb::PenSize(current ? 2 : 1, current ? 2 : 1);
  RepeatRuns(r, r.p + sizeof rec, rec.entryCount, st);
  tb::PenSize(1, 1);
  return true;
}

bool DrwNewRoofOp(const RecView& r, ReplayState* st) {
  if (r.size < static_cast<int32_t>(sizeof(DispNewRoofRec))) return false;
  const DispNewRoofRec rec = r.As<DispNewRoofRec>();
  if (!Fits(r, sizeof rec, rec.entryCount, 16)) return false;
  RepeatRuns(r, r.p + sizeof rec, rec.entryCount, st);
  if (gShowRoofPivot() != 0) {
    tb::MoveTo(rec.pivotFrom.h, rec.pivotFrom.v);
    tb::LineTo(rec.pivotTo.h, rec.pivotTo.v);
    const int16_t mh = Clamp16((rec.pivotFrom.h + rec.pivotTo.h) / 2);
    const int16_t mv = Clamp16((rec.pivotFrom.v + rec.pivotTo.v) / 2);
    tb::MoveTo(mh, mv);
    tb::Line(rec.tickH, rec.tickV);
  }
  return true;
}

// An axis-parallel line of the grid as a pattern-filled rectangle spanning its two points.
void RasterLine(tb::Point a, tb::Point b) {
  const tb::Rect box{std::min(a.v, b.v), std::min(a.h, b.h), Clamp16(std::max(a.v, b.v) + 1),
                     Clamp16(std::max(a.h, b.h) + 1)};
  tb::FillRect(&box, &kGrayPat);
}

bool DrwGridOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispGridRec))) return false;
  const DispGridRec rec = r.As<DispGridRec>();
  if (!Fits(r, sizeof rec, rec.lineCount, 8)) return false;
  PenPatGray();
  tb::PenSize(1, 1);
  for (int32_t i = 0; i < rec.lineCount; ++i) {
    RasterLine(r.At<tb::Point>(static_cast<int32_t>(sizeof rec) + i * 8),
               r.At<tb::Point>(static_cast<int32_t>(sizeof rec) + i * 8 + 4));
  }
  PenPatBlack();
  return true;
}

// A record handed whole to its hook after its size was checked.
bool HookOp(const RecView& r, int32_t minSize) {
  if (r.size < minSize) return false;
  CallHook(r.h.opcode, ArgsOf(r));
  return true;
}

bool DrwLevelMarkOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispLevelMarkRec))) return false;
  const DispLevelMarkRec rec = r.As<DispLevelMarkRec>();
  const int16_t w = rec.h.width;
  const int kind = rec.h.kind;
  const int16_t v = rec.centre.v, h = rec.centre.h;
  if (kind < 6) {
    const tb::Point end1 = kind == 4 ? rec.p48 : Pt(Clamp16(v - rec.b), Clamp16(h + rec.a));
    WidthLine(w, Pt(Clamp16(v + rec.b), Clamp16(h - rec.a)), end1);
    const tb::Point from2 = kind == 1 ? rec.centre : Pt(Clamp16(v + rec.a), Clamp16(h + rec.b));
    WidthLine(w, from2, Pt(Clamp16(v - rec.a), Clamp16(h - rec.b)));
  }
  auto circleRect = [&](int16_t rad) {
    return tb::Rect{Clamp16(v - rad), Clamp16(h - rad), Clamp16(v + rad + 1), Clamp16(h + rad + 1)};
  };
  const tb::Rect c1 = circleRect(rec.r1);
  if (kind == 0 || kind == 4 || kind == 5 || kind == 7 || kind == 8 || kind == 9) {
    FrameOvalPen(w, &c1);
    if (kind == 9) {
      const tb::Rect c2 = circleRect(GetLevelMarkR2(rec));
      FrameOvalPen(w, &c2);
    }
  } else if (kind == 1) {
    FrameLevelMarkHalf(rec);
  }
  if (kind == 3) {
    WidthLine(w, rec.centre, rec.p48);
    WidthLine(w, rec.p48, rec.p52);
  }
  if (kind == 0 || kind == 1) tb::FillArc(&c1, Clamp16(rec.angle - 90), 90, &kBlackPat);
  if (kind == 0) tb::FillArc(&c1, Clamp16(rec.angle + 90), 90, &kBlackPat);
  if (rec.h.lineTypeInd > 0) {
    for (int i = 0; i < 4; ++i) WidthLine(w, rec.quad[i], rec.quad[(i + 1) % 4]);
  }
  return true;
}

bool DrwElevMarkOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispElevMarkRec))) return false;
  const DispElevMarkRec rec = r.As<DispElevMarkRec>();
  const int16_t v = rec.apex.v, h = rec.apex.h;
  if (rec.refLeft + rec.refRight > 0) {
    SetPenFore(rec.refPen);
    WidthLine(rec.refWidth, Pt(v, Clamp16(h - rec.refLeft)), Pt(v, Clamp16(h + rec.refRight)));
    SetPenFore(rec.h.pen);
  }
  const int16_t w = rec.outlineWidth;
  const int16_t base = Clamp16(v - rec.dy);
  const tb::Point left = Pt(base, Clamp16(h - rec.dx));
  const tb::Point right = Pt(base, Clamp16(h + rec.dx));
  switch (rec.h.kind) {
    case 0: case 1: case 2:
      WidthLine(w, rec.apex, left);
      WidthLine(w, left, right);
      WidthLine(w, right, rec.apex);
      break;
    case 3: {
      const tb::Point shelf = Pt(Clamp16(v - rec.f), Clamp16(h + rec.e));
      WidthLine(w, rec.apex, left);
      WidthLine(w, left, right);
      WidthLine(w, rec.apex, shelf);
      WidthLine(w, shelf, Pt(shelf.v, Clamp16(shelf.h + rec.g)));
      break;
    }
    case 4:
      WidthLine(w, rec.apex, left);
      WidthLine(w, left, Pt(base, Clamp16(h + rec.g)));
      WidthLine(w, rec.apex, Pt(Clamp16(v - rec.f), h));
      break;
    default:
      break;
  }
  if (rec.h.lineTypeInd > 0) BlackTriangle(rec.apex, left, rec.h.kind == 4 ? Pt(base, h) : right);
  return true;
}

bool DrwWinDimMarkOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispWinDimMarkRec))) return false;
  const DispWinDimMarkRec rec = r.As<DispWinDimMarkRec>();
  if (rec.line != 0) DrwPenLine(rec.h.width, rec.from, rec.to);
  if (rec.circle != 0) FrameOvalPen(rec.h.width, &rec.circleRect);
  return true;
}

bool DrwMarkerOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispMarkerRec))) return false;
  const DispMarkerRec rec = r.As<DispMarkerRec>();
  if (rec.lineCount < 0 || rec.lineCount > 3) return false;
  for (int i = 0; i < rec.lineCount; ++i) DrwPenLine(rec.h.width, rec.p[2 * i], rec.p[2 * i + 1]);
  const tb::Rect box = r.At<tb::Rect>(kDispMarkerRectOffset);
  switch (rec.h.kind) {
    case 22:
      tb::FillOval(&box, &kBlackPat);
      break;
    case 26: case 30: case 34: case 38:
      BlackTriangle(rec.p[0], rec.p[1], rec.p[3]);
      break;
    case 40:
      tb::FillArc(&box, Clamp16(rec.angle - 90), 90, &kBlackPat);
      tb::FillArc(&box, Clamp16(rec.angle + 90), 90, &kBlackPat);
      break;
    default:
      break;
  }
  return true;
}

bool DrwSectMarkOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispSectMarkRec))) return false;
  const DispSectMarkRec rec = r.As<DispSectMarkRec>();
  if (rec.begFilled != 0) BlackTriangle(rec.t1[0], rec.t1[1], rec.t1[2]);
  if (rec.endFilled != 0) BlackTriangle(rec.t2[0], rec.t2[1], rec.t2[2]);
  return true;
}

bool DrwPolylineOp(const RecView& r, ReplayState* st) {
  if (r.size < static_cast<int32_t>(sizeof(DispPolylineRec))) return false;
  const DispPolylineRec rec = r.As<DispPolylineRec>();
  if (!Fits(r, sizeof rec, rec.entryCount, 16)) return false;
  DrwDLRuns(r, r.p + sizeof rec, rec.entryCount, 0, st);
  return true;
}

bool DrwLTLineOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispLTLineRec))) return false;
  if (CallHook(kDispLTLine, ArgsOf(r))) return true;
  const DispLTLineRec rec = r.As<DispLTLineRec>();
  WidthLine(rec.h.width, Pt(PixOf(rec.begin.y), PixOf(rec.begin.x)), Pt(PixOf(rec.end.y), PixOf(rec.end.x)));
  return true;
}

bool DrwMissingPartOp(const RecView& r) {
  if (r.size < static_cast<int32_t>(sizeof(DispMissingPartRec))) return false;
  const DispMissingPartRec rec = r.As<DispMissingPartRec>();
  tb::FillOval(&rec.rect, &kBlackPat);
  return true;
}

// Draws one record. False when a size or count inside it is bad.
bool ReplayRecord(const RecView& r, ReplayState* st) {
  switch (r.h.opcode) {
    case kDispLine: return DrwLineOp(r);
    case kDispLTArc: return DrwLTArcOp(r);
    case kDispCircle:
    case kDispLineBegCirc: case kDispLineEndCirc: case kDispArcBegCirc: case kDispArcEndCirc:
      return DrwCircleOp(r);
    case kDispNote:
    case kDispWord:
      // A text record goes to its hook when one is set (the printer's text rules).
      if (GetDispReplayHook(r.h.opcode) != nullptr) return HookOp(r, kHeadSize);
      return r.h.opcode == kDispNote ? DrwNoteOp(r) : DrwWordOp(r);
    case kDispHotspot: return DrwHotspotOp(r);
    case kDispWallLines: case kDispWall2Lines: case kDispColuLines: return DrwSegsOp(r);
    case kDispFillRgn: case kDispWallCutRgn: case kDispWall2CutRgn: case kDispColuCutRgn:
    case kDispSymbFillRgn: case kDispRoomRgn:
      return DrwRgnOp(r, st);
    case kDispWall: case kDispWallB: return DrwWallOp(r);
    case kDispSlab: return DrwSlabOp(r, st);
    case kDispNewRoof: return DrwNewRoofOp(r, st);
    case kDispGrid: return DrwGridOp(r);
    case kDispPictElem: return HookOp(r, sizeof(DispPictElemRec));
    case kDispLevelMark: return DrwLevelMarkOp(r);
    case kDispElevMark: return DrwElevMarkOp(r);
    case kDispWinDimMark: return DrwWinDimMarkOp(r);
    case kDispLineBegMark: case kDispLineEndMark: case kDispArcBegMark: case kDispArcEndMark:
      return DrwMarkerOp(r);
    case kDispSectMark: return DrwSectMarkOp(r);
    case kDispCamera: case kDispCamLink: return HookOp(r, kHeadSize);
    case kDispPolyline: return DrwPolylineOp(r, st);
    case kDispLTLine: return DrwLTLineOp(r);
    case kDispMissingPart: return DrwMissingPartOp(r);
    case kDispSymbPict: return HookOp(r, sizeof(DispSymbPictRec));
    default:
      return true;  // groups enter, 24 and 27 draw nothing, unknown opcodes are stepped over
  }
}

// Selects the record's pen; a pen-101 record first puts its colour into the colour of pen 101. A
// colour that differs from the one in use makes the pen be set again even when pen 101 is current,
// so that consecutive records of pen 101 in different colours each show their own.
void SelectRecordPen(const RecView& r) {
  if (r.h.pen == kDispRGBPen && r.size >= kDispRGBMinSize) {
    tb::RGBColor c;
    std::memcpy(&c, r.p + kDispRGBOffset, sizeof c);
    tb::RGBColor cur;
    GetProgramPenColor(kDispRGBPen, &cur);
    if (cur.red != c.red || cur.green != c.green || cur.blue != c.blue) {
      SetProgramPenColor(kDispRGBPen, c);
      if (GetCurPenFore() == kDispRGBPen) ForgetPenFore();
    }
  }
  SetPenFore(r.h.pen);  // which does nothing when the pen is the one in use
}

// The step to the next record: 16 into a group, the own size of a wall record, else the size. 0 for
// a bad one.
int32_t RecordStep(const RecView& r) {
  if (IsDispGroupOpcode(r.h.opcode)) return kHeadSize;
  if (r.h.opcode == kDispWall || r.h.opcode == kDispWallB) {
    if (r.size < kHeadSize + 4) return 0;
    const int32_t own = r.At<int32_t>(offsetof(DispWallRec, ownSize));
    return own > 0 && own <= r.size ? own : 0;
  }
  return r.size;
}

}  // namespace

void FrameLevelMarkHalf(const DispLevelMarkRec& rec) {
  const int16_t v = rec.centre.v, h = rec.centre.h, r = rec.r1;
  const tb::Rect box{Clamp16(v - r), Clamp16(h - r), Clamp16(v + r + 1), Clamp16(h + r + 1)};
  tb::FrameArc(&box, Clamp16(rec.angle - 180), 180);
}

namespace {
uint64_t gSkippedOpcodes = 0;
}  // namespace

bool DrawDispTextRecord(const uint8_t* rec, int32_t size,
                        bool (*drawLine)(int16_t font, const char* line, int16_t len, double size, double angle)) {
  if (rec == nullptr || size < kHeadSize) return false;
  const RecView r{rec, size, ReadDispRec<DispRec>(rec)};
  gTextLineHook = drawLine;
  bool drawn = false;
  if (r.h.opcode == kDispNote) drawn = DrwNoteOp(r);
  else if (r.h.opcode == kDispWord) drawn = DrwWordOp(r);
  gTextLineHook = nullptr;
  return drawn;
}

void SetDispReplaySkipped(uint64_t opcodeBits) { gSkippedOpcodes = opcodeBits; }
uint64_t GetDispReplaySkipped() { return gSkippedOpcodes; }

bool DrwDispList(tb::GrafPtr window, tb::Handle* rgn, DispList* list) {
  (void)window;
  if (list == nullptr || list->data == nullptr || *list->data == nullptr || list->used < 1) return true;
  if (tb::GetHandleSize(list->data) < list->used) {
    DispBadRecordAlert();
    return false;
  }
  bool sound = true;
  tb::Handle localRgn = nullptr;
  ReplayState st{rgn != nullptr ? rgn : &localRgn, {}};
  const tb::SignedByte state = tb::HGetState(list->data);
  tb::HLock(list->data);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(*list->data);
  const int32_t used = list->used;
  int32_t offset = 0;
  // The break is polled at the first record and every 32nd after it: reading the clock costs more
  // than drawing a short line, and 32 records take a few microseconds.
  uint32_t records = 0;
  // Line records in a row are drawn in one batch (their one-pixel lines in one colour written
  // together); any other record ends it before it draws.
  std::optional<tb::qdraw::LineBatch> lines;
  while (offset < used) {
    if ((records++ & 31u) == 0 && CheckUserBreak()) break;
    if (offset > used - kHeadSize) {
      DispBadRecordAlert();
      sound = false;
      break;
    }
    RecView r{base + offset, 0, ReadDispRec<DispRec>(base + offset)};
    if (r.h.size <= 0 || r.h.size > used - offset) {
      DispBadRecordAlert();
      sound = false;
      break;
    }
    r.size = r.h.size;
    if (r.h.opcode < 64 && (gSkippedOpcodes >> r.h.opcode & 1u) != 0 && !IsDispGroupOpcode(r.h.opcode)) {
      lines.reset();
      offset += r.size;
      continue;
    }
    if (r.h.opcode != kDispLine) {
      lines.reset();
    } else if (!lines) {
      lines.emplace();
    }
    SelectRecordPen(r);
    const int32_t step = RecordStep(r);
    if (step <= 0 || !ReplayRecord(r, &st)) {
      DispBadRecordAlert();
      sound = false;
      break;
    }
    offset += step;
  }
  tb::HSetState(list->data, state);
  if (localRgn != nullptr) tb::DisposeHandle(localRgn);
  return sound;
}

void DrwDispLists(tb::GrafPtr window) {
  const int16_t oldPen = GetCurPenFore();
  SetPenFore(255);
  const bool fractChanged = SetPlanFractFonts(true);
  PushCursor(kWatchCursorKind);
  const WinKind kind = GetWinKind(window);
  if (kind == 21 || kind == 24) {
    DrwOpeningRef(window);
  } else if (kind == 20) {
    DrwCamPath();
  }
  tb::Handle rgn = nullptr;
  const bool roomsFirst = gRoomFillOrder() == 3;
  DrwDispList(window, &rgn, roomsFirst ? &gRoomDispList() : &gFillDispList());
  DrwDispList(window, &rgn, roomsFirst ? &gFillDispList() : &gRoomDispList());
  DrwDispList(window, &rgn, &gMainDispList());
  DrwDispList(window, &rgn, &gTopDispList());
  PopCursor();
  if (fractChanged) SetPlanFractFonts(false);
  SetPenFore(oldPen);
  if (rgn != nullptr) tb::DisposeHandle(rgn);
}
