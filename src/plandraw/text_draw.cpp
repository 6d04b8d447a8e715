/*
 * Draws notes, text blocks and labels on whichever output is active. A drawer copies the element's
 * record, leaves out what is hidden or off view, registers snap points and hands over to a text
 * routine, which tries the file targets first, then the plot pass, then the screen with its
 * display list. A label is drawn as a note plus leader lines, both under its negated index. The
 * modes (target, plot pass, recording, removing, printing, miniature) are shared flags read during
 * drawing, so they must be set before a drawer runs. Sizes are paper millimetres: times the plan
 * scale they are model lengths, and divided by the units per pixel they are pixels.
 */
#include "plandraw/text_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "geom/elem_edges.h"
#include "geom/geom_tolerances.h"
#include "plandraw/export_sinks.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/disp_list.h"
#include "plandraw/display_options.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/basic_elems.h"
#include "plandraw/drawn_box.h"
#include "plandraw/line_markers.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/story_tests.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/windows.h"
#include "windows/snap_grid.h"
#include "windows/window_list.h"

namespace {

constexpr double kOneDegree = 0.017453292519943295;
constexpr double kTenDegrees = 0.17453292519943295;
constexpr int16_t kAreaCalcWinKind = 23;
constexpr int32_t kMaxNoteText = 26;
constexpr int32_t kMaxRaised = 7;

// Percent of the text size left free around a framed label: 20 makes the frame 1.4 times as high
// as the text.
int16_t gLabelMargin = 20;

// The model length of one paper millimetre at the plan scale.
double MMLen() { return CurDrawScale().factor; }

// Model units per pixel; a broken mapping counts as one.
double UnitsPerPix() {
  const double s = WinScaleX();
  return s > 0.0 && std::isfinite(s) ? s : 1.0;
}

// The texts of a note, each ending inside its buffer whatever the stored fields hold.
struct NoteStrings {
  char text[kMaxNoteText + 1];
  char raised[kMaxRaised + 1];
  int16_t textLen;
  int16_t raisedLen;
};

NoteStrings GetNoteStrings(const Note& note) {
  NoteStrings s{};
  // The length is bounded by the field's own size, so kMaxNoteText must not be less than that
  // size. The zeroed struct supplies the closing zero that strlen and the drawing calls need.
  s.textLen = static_cast<int16_t>(strnlen(note.text, sizeof note.text));
  std::memcpy(s.text, note.text, static_cast<size_t>(s.textLen));
  s.raisedLen = static_cast<int16_t>(strnlen(note.suffix, kMaxRaised));
  std::memcpy(s.raised, note.suffix, static_cast<size_t>(s.raisedLen));
  return s;
}

// An upright slant is pi/2. A slant of 85 degrees is within ten degrees of it and stays plain,
// while 75 degrees sets the italic bit.
uint8_t SlantFace(double slant) { return std::fabs(kHalfPi - slant) > kTenDegrees ? tb::italic : 0; }

// The angle brought into (-pi, pi], so that "turned by more than a degree" reads alike both ways.
double SignedAngle(double a) {
  if (!std::isfinite(a)) return 0.0;
  // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 350 degrees
  // becomes -10, and -180 becomes 180. An angle that is not finite has already become 0.
  a = std::fmod(a, kTwoPi);
  if (a > kPi) a -= kTwoPi;
  if (a <= -kPi) a += kTwoPi;
  return a;
}

bool Turned(double angle) { return std::fabs(SignedAngle(angle)) > kOneDegree; }

// Returns 0 without a current port, which does not match the area window's kind, so TextDrawMode
// then treats the port as an ordinary one.
int16_t CurWinKind() {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  return port != nullptr ? static_cast<int16_t>(GetWinKind(reinterpret_cast<tb::WindowPtr>(port))) : 0;
}

// Adding and removing build the same key and pixel point from the arguments, so a removal pass
// must call this with the values used when the point was added.
void RegisterPoint(Coord pt, uint8_t kind, int16_t sub, int32_t index) {
  const SnapKey key{kind, 0, sub};
  if (gRemoving() != 0) {
    RemoveSnapPoint(CoordToPt(pt), key, index);
  } else {
    AddSnapPoint(CoordToPt(pt), key, index);
  }
}

// Clamped before rounding because lround has no defined result beyond the range of long. A corner
// at 5e12 pixels becomes 1e9, which still fits the int32_t that SetPixPt is given.
tb::Point PixPt(double h, double v) {
  tb::Point p{};
  SetPixPt(&p, static_cast<int32_t>(std::lround(std::clamp(h, -1e9, 1e9))),
           static_cast<int32_t>(std::lround(std::clamp(v, -1e9, 1e9))));
  return p;
}

// A closed polygon of four pixel corners, filled gray above 2 pixels of text size, else black.
void FillTextBox(const Coord corners[4], double pixSize) {
  // Between OpenPoly and ClosePoly the pen moves are collected instead of drawn. The fourth step
  // wraps round to corner 0 and closes the outline, and the polygon belongs to this function until
  // KillPoly.
  tb::PolyHandle poly = tb::OpenPoly();
  const tb::Point first = PixPt(corners[0].x, corners[0].y);
  tb::MoveTo(first.h, first.v);
  for (int i = 1; i <= 4; ++i) {
    const tb::Point p = PixPt(corners[i % 4].x, corners[i % 4].y);
    tb::LineTo(p.h, p.v);
  }
  tb::ClosePoly();
  if (poly == nullptr) return;
  if (pixSize > 2.0) {
    FillPolyGray(poly);
  } else {
    FillPolyBlack(poly);
  }
  tb::KillPoly(poly);
}

// Draws a text line at the pen: turned when the angle exceeds one degree, else plainly with the
// raised text a third of the size higher at two thirds of the size.
void DrawTextAtPen(const char* text, int16_t len, const char* raised, double angle, double pixSize) {
  if (Turned(angle)) {
    // DrawRotText receives the raised text too, so returning here keeps it from being drawn a
    // second time.
    DrawRotText(text, 0, len, raised != nullptr && raised[0] != '\0' ? raised : nullptr, SignedAngle(angle), 0);
    return;
  }
  emu::MDrawText(text, 0, len);
  if (raised == nullptr || raised[0] == '\0') return;
  // The pen stands at the end of the main text, so only its height changes. At 12 pixels the
  // raised text goes 4 pixels up and is 8 pixels high; the size is set back to 12 afterwards for
  // whatever is drawn next.
  tb::Move(0, static_cast<int16_t>(-std::lround(pixSize / 3.0)));
  SetRealTextSize(pixSize * 2.0 / 3.0);
  emu::MDrawText(raised, 0, static_cast<int16_t>(std::strlen(raised)));
  SetRealTextSize(pixSize);
}

bool LayerShown(int16_t layer) { return (GetLayerFlags(layer) & kLayerHidden) == 0; }

// The box of a text block's four turned corners.
Box CornersBox(const Coord corners[4]) {
  Box b;
  CalcRotCoordsBox(4, corners, &b, false, 0.0);
  return b;
}

// A text block's characters and line starts, copied out of the record heap and checked: the line
// count is bounded by the starts present.
struct WordText {
  std::vector<char> chars;
  std::vector<int16_t> starts;
  int32_t lineCount = 0;
};

// Returns false, with out untouched, when the block has no text id or its stored parts are missing
// or have impossible lengths. Callers then draw no text.
bool LoadWordText(const Word& word, WordText* out) {
  if (word.text <= 0) return false;
  const char* chars = GetTextMemoStr(word.text);
  const int32_t len = GetTextMemoLength(word.text);
  const int16_t* starts = GetTextMemoStyles(word.text);
  // The block holds one line start more than its line count.
  const int32_t startCount = GetTextMemoStyleCount(word.text) + 1;
  if (chars == nullptr || starts == nullptr || len < 0 || startCount < 1) return false;
  out->chars.assign(chars, chars + len);
  out->starts.resize(static_cast<size_t>(startCount));
  std::memcpy(out->starts.data(), starts, static_cast<size_t>(startCount) * sizeof(int16_t));
  // With four starts present, a stored line count of 5 is cut to 3 and a negative one becomes 0.
  out->lineCount = std::clamp(word.lineCount, 0, startCount - 1);
  return true;
}

void Append(std::vector<uint8_t>* buf, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  buf->insert(buf->end(), b, b + n);
}

}  // namespace

int16_t& LabelMargin() { return gLabelMargin; }

// Text whose pixel size is at or below this value is greeked, that is, drawn as a filled box in
// place of its letters.
int16_t GreekLimit() { return gMiniature() != 0 ? kMiniatureGreekLimit : GetDisplayOptions().greekLimit; }

// Picks the mode that is both drawn and stored in the display record. Greeked notes are not
// framed; a greeked text block is, unless the plain option, the area window or the caller asks for
// plain. Readable text follows the user's option only on an ordinary screen, since printing,
// pictures and the area window force plain.
int16_t TextDrawMode(bool greeked, bool isNote, bool plainAsked) {
  const bool areaWin = CurWinKind() == kAreaCalcWinKind;
  const int16_t option = GetDisplayOptions().textMode;
  if (greeked) {
    if (isNote) return kTextModeGreek;
    return option == kTextModePlain || areaWin || plainAsked ? kTextModeGreek : kTextModeGreekFramed;
  }
  if (plainAsked || gPrinting() != 0 || gDrawToPicture() != 0 || areaWin) return kTextModePlain;
  return option;
}

// Uses the width stored in the note, not a measured one, and leaves the raised text out. The
// position is the lower left corner: with width 30, size 3 and a scale factor of 0.1 an unturned
// note covers 3 by 0.3 model units.
Box NoteModelBox(const Note& note) {
  const double k = MMLen();
  const double w = static_cast<double>(note.width) * k, h = static_cast<double>(note.size) * k;
  const double c = std::cos(note.angle), s = std::sin(note.angle);
  const Coord p = note.pos;
  const Coord pts[4] = {p, {p.x + w * c, p.y + w * s}, {p.x + w * c - h * s, p.y + w * s + h * c}, {p.x - h * s, p.y + h * c}};
  return CornersBox(pts);
}

void CalcNoteTextBox(const Note& note, NoteTextBox* out) {
  NoteTextBox b{};
  b.origin = CoordToPt(note.pos);
  double a = NormAngle(note.angle);
  // The box angle snaps to 0 within one degree and to the two upright directions within ten, so 85
  // degrees becomes 90; a half turn has no snapping. The letters themselves are drawn at
  // note.angle, so box and text may differ slightly in direction.
  if (a <= kOneDegree || kTwoPi - a <= kOneDegree) a = 0.0;
  if (std::fabs(a - kHalfPi) < kTenDegrees) a = kHalfPi;
  if (std::fabs(a - 1.5 * kPi) < kTenDegrees) a = 1.5 * kPi;
  b.angle = a;
  const double k = MMLen(), upp = UnitsPerPix();
  b.pixSize = static_cast<double>(note.size) * k / upp;
  if (!std::isfinite(b.pixSize)) b.pixSize = 0.0;
  if (gMiniature() != 0 && b.pixSize < 1.0) b.pixSize = 1.0;
  const NoteStrings s = GetNoteStrings(note);
  const uint8_t face = SlantFace(note.slant);
  // The width is measured in paper millimetres with the raised text added at two thirds of the
  // size. At a scale factor of 0.1 and 0.05 model units per pixel, 30 mm become 60 pixels.
  double mm = MeasureTextWidth(note.font, face, note.slant, note.size, s.text);
  if (s.raisedLen > 0) mm += MeasureTextWidth(note.font, face, note.slant, note.size * 2.0 / 3.0, s.raised);
  b.pixWidth = std::isfinite(mm) ? mm * k / upp : 0.0;
  const double c = std::cos(a), sn = std::sin(a);
  const double h0 = XToPixReal(note.pos.x), v0 = YToPixReal(note.pos.y);
  const double w = b.pixWidth, h = std::max(b.pixSize, 1.0);
  // Pixel v runs down: along the text is (w cos, -w sin), up is (-h sin, -h cos).
  b.corners[0] = Coord{h0, v0};
  b.corners[1] = Coord{h0 + w * c, v0 - w * sn};
  b.corners[2] = Coord{h0 + w * c - h * sn, v0 - w * sn - h * c};
  b.corners[3] = Coord{h0 - h * sn, v0 - h * c};
  *out = b;
}

// Whitens a note's surroundings and marks them for redrawing, because other elements under the
// text are wiped too. The margin is 0.3 of the text size on each side, so a 20 pixel note is
// cleared 6 pixels beyond its box.
void EraseNoteArea(const Note& note) {
  NoteTextBox b;
  CalcNoteTextBox(note, &b);
  const double grow = 0.3 * std::max(b.pixSize, 1.0);
  const double c = std::cos(b.angle), s = std::sin(b.angle);
  // Grown along the text (c, -s) and across it (-s, -c) on both sides.
  const Coord along{grow * c, -grow * s}, up{-grow * s, -grow * c};
  Coord g[4] = {{b.corners[0].x - along.x - up.x, b.corners[0].y - along.y - up.y},
                {b.corners[1].x + along.x - up.x, b.corners[1].y + along.y - up.y},
                {b.corners[2].x + along.x + up.x, b.corners[2].y + along.y + up.y},
                {b.corners[3].x - along.x + up.x, b.corners[3].y - along.y + up.y}};
  tb::RgnHandle rgn = tb::NewRgn();
  tb::RgnHandle view = tb::NewRgn();
  // Either region may be the one that failed, so the other is released before giving up.
  if (rgn == nullptr || view == nullptr) {
    if (rgn != nullptr) tb::DisposeRgn(rgn);
    if (view != nullptr) tb::DisposeRgn(view);
    return;
  }
  tb::OpenRgn();
  const tb::Point first = PixPt(g[0].x, g[0].y);
  tb::MoveTo(first.h, first.v);
  for (int i = 1; i <= 4; ++i) {
    const tb::Point p = PixPt(g[i % 4].x, g[i % 4].y);
    tb::LineTo(p.h, p.v);
  }
  tb::CloseRgn(rgn);
  const Box v = GetVisibleModelBox();
  tb::Rect r{};
  BoxToPixRect(&r, v.xMin, v.yMin, v.xMax, v.yMax);
  tb::RectRgn(view, &r);
  // Clipped to the visible part first, so a long or far-off note does not invalidate areas outside
  // the view.
  tb::SectRgn(rgn, view, rgn);
  const int16_t w = std::max<int16_t>(GetPenPixWidth(note.head.state), 1);
  // A negative inset enlarges the region, here by the pen's width and at least one pixel. It
  // follows the clipping, so the result can reach that far past the view's edge.
  tb::InsetRgn(rgn, static_cast<int16_t>(-w), static_cast<int16_t>(-w));
  tb::InvalRgn(rgn);
  FillRgnWhite(rgn);
  tb::DisposeRgn(view);
  tb::DisposeRgn(rgn);
}

// Relies on the caller having set the font, the face and the pixel size. The size changes only for
// the raised text and is put back at the end.
void DrwNoteTextPict(const Note& note, const NoteTextBox& box) {
  const NoteStrings s = GetNoteStrings(note);
  const double pix = std::max(box.pixSize, 1.0);
  tb::MoveTo(box.origin.h, box.origin.v);
  if (Turned(note.angle)) {
    DrawRotText(s.text, 0, s.textLen, s.raisedLen > 0 ? s.raised : nullptr, SignedAngle(note.angle), 0);
    return;
  }
  tb::DrawText(s.text, 0, s.textLen);
  if (s.raisedLen == 0) return;
  tb::Move(0, static_cast<int16_t>(-std::lround(pix / 3.0)));
  SetRealTextSize(pix * 2.0 / 3.0);
  tb::DrawText(s.raised, 0, s.raisedLen);
  SetRealTextSize(pix);
}

void PlotNoteText(const Note& note) {
  const NoteStrings s = GetNoteStrings(note);
  const double k = MMLen();
  // Paper millimetres to full-size millimetres of the plot.
  const double full = k * 1000.0;
  // The pen's own width, as the plotter draws with it (the screen may show every pen a hairline).
  const double pen = PenAttrWidthMM(note.head.state) * full;
  if (s.textLen > 0) {
    // A nonzero result stops the output: the abort flag is raised for the callers, and the raised
    // text is not sent after a main text that failed.
    if (GetPlotSinks().plotText(s.text, note.font, SlantFace(note.slant), ModelToPlotUnits(note.pos), note.size * full,
                                note.angle, note.slant, pen) != 0) {
      gOpAborted() = 1;
      return;
    }
  }
  if (s.raisedLen == 0) return;
  // The raised text follows the main text and stands a third of the size higher.
  const double c = std::cos(note.angle), sn = std::sin(note.angle);
  const uint8_t face = SlantFace(note.slant);
  // The raised text starts at the measured end of the main text. Along is (cos, sin) and up is
  // (-sin, cos), so for size 3 at a scale factor of 0.1 it is lifted 0.1 model units and plotted
  // at size 2.
  const double along = MeasureTextWidth(note.font, face, note.slant, note.size, s.text) * k;
  const double up = note.size / 3.0 * k;
  const Coord p{note.pos.x + along * c - up * sn, note.pos.y + along * sn + up * c};
  if (GetPlotSinks().plotText(s.raised, note.font, face, ModelToPlotUnits(p), note.size * 2.0 / 3.0 * full, note.angle,
                              note.slant, pen) != 0) {
    gOpAborted() = 1;
  }
}

void PlotWordText(const Word& word, const TextBoxRec& box, const char* chars, int32_t textLen,
                  const int16_t* lineStarts, int32_t lineCount) {
  const double sn = std::sin(word.angle), c = std::cos(word.angle);
  const double full = MMLen() * 1000.0;
  const double pen = PenAttrWidthMM(word.head.state) * full;
  char line[256];
  for (int32_t n = 1; n <= lineCount; ++n) {
    // Empty lines are not sent to the plotter, yet they keep their place, since the position of a
    // line is worked out from its number n.
    if (GetTextLine(chars, textLen, lineStarts, n, word.just == -1, line) <= 0) continue;
    Coord org{};
    CalcTextLinePos(&word, &box.box, &org, sn, c, n, line);
    // The slant's italic bit is joined to the stored face, so the text is italic when either of
    // them asks for it.
    if (GetPlotSinks().plotText(line, word.font, static_cast<uint8_t>(word.face | SlantFace(word.slant)), ModelToPlotUnits(org), word.textSize * full, word.angle,
                                word.slant, pen) != 0) {
      gOpAborted() = 1;
      return;
    }
  }
}

// Sends one note text to the active output. The file targets and the plot pass return early, so
// pixel sizes, greeking and display records concern only what follows them. An index of 0 draws
// without recording; a negative one, as labels pass, is recorded under that negative key and
// cannot be mixed up with the note of the same number.
void DrwNoteText(const Note& note, int32_t index) {
  if (gMiniature() != 0 && MiniatureSwitch(kMiniTexts) == 0) return;
  const NoteStrings s = GetNoteStrings(note);
  switch (gDrawTarget()) {
    case kTargetExport: {
      if (s.textLen == 0) return;
      GetDxfSinks().dxfPutText(s.text, note.head.state, note.pos, note.font, note.size, note.width, note.angle,
                               SlantFace(note.slant), 7, s.raisedLen > 0 ? 9 : 7);
      if (s.raisedLen > 0) {
        // After the main text (a third of the size spread over its characters further on) and a third of
        // the size higher, at two thirds of the size.
        const double k = MMLen();
        const double c = std::cos(note.angle), sn = std::sin(note.angle);
        // With width 30, size 3, six characters and a scale factor of 0.1 the raised text starts 3
        // + 0.0167 model units along the baseline and 0.1 above it.
        const double along = static_cast<double>(note.width) * k + 0.3333 * note.size * k / std::max<int16_t>(s.textLen, 1);
        const double up = note.size * k / 3.0;
        const Coord p{note.pos.x + along * c - up * sn, note.pos.y + along * sn + up * c};
        GetDxfSinks().dxfPutText(s.raised, note.head.state, p, note.font, 0.6667 * note.size, 0.0, note.angle,
                                 SlantFace(note.slant), 7, 7);
      }
      return;
    }
    case kTargetPagemonde: {
      if (s.textLen == 0 && s.raisedLen == 0) return;
      GetPagemondeSinks().putPQNoteText(s.text, note);
      return;
    }
    case kTargetNone: return;
    case kTargetQzl: {
      if (s.textLen == 0 && s.raisedLen == 0) return;
      GetQzlSinks().qzlPutNoteText(0, note, s.text);
      return;
    }
    default: break;
  }
  if (gPlotPass() != 0) {
    // Tested here as well as in DrwNoteCore, because this function can also be called directly.
    if (GetPlotSinks().activePen(note.head.state, 0.0)) PlotNoteText(note);
    return;
  }

  NoteTextBox box;
  CalcNoteTextBox(note, &box);
  const double pix = std::max(box.pixSize, 1.0);
  const bool greeked = pix <= GreekLimit();
  const int16_t mode = TextDrawMode(greeked, true, false);
  // The record is handled before any drawing, so the early returns below for pictures and prints
  // still leave it in the list.
  if (gRecording() != 0 && index != 0) {
    if (gRemoving() != 0) {
      RemoveDispRecs(kDispNote, index);
    } else {
      DispNoteRec rec{};
      rec.h.opcode = kDispNote;
      rec.h.kind = static_cast<uint8_t>(mode);
      rec.h.pen = static_cast<uint8_t>(note.head.state);
      rec.h.key = index;
      rec.slant = note.slant;
      rec.textSize = note.size;
      rec.rotation = SignedAngle(note.angle);
      rec.origin = box.origin;
      // Both are offsets from corner 0, along the text and up across it. An unturned box 60 pixels
      // wide and 20 high gives (60, 0) and (0, -20), as v runs down.
      rec.diamondA = PixPt(box.corners[1].x - box.corners[0].x, box.corners[1].y - box.corners[0].y);
      rec.diamondB = PixPt(box.corners[3].x - box.corners[0].x, box.corners[3].y - box.corners[0].y);
      rec.font = note.font;
      rec.box = NoteModelBox(note);
      std::memcpy(rec.raised, s.raised, static_cast<size_t>(s.raisedLen) + 1);
      std::vector<uint8_t> buf;
      int32_t size = kDispNoteTextOffset;
      // Four characters take 6 bytes with their zero and a filler; five also take 6, with no
      // filler. A greeked record ends at the text offset and holds no letters.
      if (!greeked) size += (s.textLen + 2) & ~1;  // the text and its zero, to an even length
      rec.h.size = size;
      Append(&buf, &rec, sizeof rec);
      if (!greeked) {
        // The buffer must have its full size before the copy, because the text goes to a fixed
        // offset and is not appended behind the struct.
        buf.resize(static_cast<size_t>(size), 0);
        std::memcpy(buf.data() + kDispNoteTextOffset, s.text, static_cast<size_t>(s.textLen));
      }
      AddDispRec(&DispListOf(kDispNote), buf.data(), size, true);
    }
  }
  // Removing ends here: the record is already gone, and clearing the area replaces drawing.
  if (gRemoving() != 0) {
    EraseNoteArea(note);
    return;
  }
  SetPenFore(note.head.state);
  if (greeked) {
    FillTextBox(box.corners, pix);
    return;
  }
  SetTextFontFace(nullptr, note.font, SlantFace(note.slant), note.slant);
  // The size is set after the font and before any drawing path, because both the picture and the
  // screen routine take it as given and return to it after the raised text.
  SetRealTextSize(pix);
  if (gDrawToPicture() != 0) {
    DrwNoteTextPict(note, box);
    return;
  }
  if (gPrinting() != 0) return;  // prints draw from the display list
  emu::MMoveTo(box.origin.h, box.origin.v);
  DrawTextAtPen(s.text, s.textLen, s.raised, note.angle, pix);
}

// The common gate for notes and label texts, with the cheap tests ahead of the measuring. A state
// of 0 or less draws nothing, and a user break is passed on through a flag because there is no
// return value.
void DrwNoteCore(const Note& note, int32_t index) {
  if (note.head.state <= 0) return;
  if (CheckUserBreak()) {
    gDrawInterrupted() = 1;
    return;
  }
  if (gPlotPass() != 0) {
    if (!GetPlotSinks().activePen(note.head.state, 0.0)) return;
  } else if (IsScreenTarget()) {
    const Box b = NoteModelBox(note);
    const Box view = GetVisibleModelBox();
    if (IsBoxOutside(&b, &view)) return;
  }
  // Label texts arrive with a negative index and get no point here; DrwLabel registers its own
  // points under the label kind.
  if (index > 0 && gRecording() != 0) RegisterPoint(note.pos, kSnapKindNote, 1, index);
  DrwNoteText(note, index);
}

void DrwDimNote(int32_t noteIndex) {
  if (gDrawTarget() == kTargetDump) return;
  if (noteIndex < 1 || noteIndex > GetElemCount(kNoteType, nullptr, false)) return;
  Note note;
  // Works on a copy, so the owner's layer put in below reaches the sink but not the stored note.
  std::memcpy(&note, GetElemRec(kNoteType, noteIndex), sizeof note);
  if (gDrawTarget() == kTargetPagemonde) {
    note.head.layer = GetNoteOwnerLayer(noteIndex);
    GetPagemondeSinks().putPQBegGroup(kNoteType, &note);
  }
  DrwNoteCore(note, noteIndex);
}

// Draws only the outline, which is all that a miniature shows of a text block. Starting at corner
// 3 lets four strokes, to corners 0, 1, 2 and 3, close the frame.
void DrwWordFrame(const Word& word) {
  SetPenFore(word.head.state);
  TextBoxRec box{};
  CalcWordBox(&box, &word, false);
  const tb::Point last = CoordToPt(box.corners[3]);
  emu::MMoveTo(last.h, last.v);
  for (int i = 0; i < 4; ++i) {
    const tb::Point p = CoordToPt(box.corners[i]);
    emu::MLineTo(p.h, p.v);
  }
}

// Draws a text block line by line. startCount is one more than the number of lines the starts can
// describe, so the line count is cut to startCount - 1 whatever the record says. The box must
// already be calculated, because the line positions are derived from it.
void DrwWordText(const Word& word, int32_t index, const TextBoxRec& box, bool plain, const char* chars,
                 int32_t textLen, const int16_t* lineStarts, int32_t startCount) {
  if (chars == nullptr || lineStarts == nullptr || startCount < 1 || textLen < 0) return;
  const int32_t lineCount = std::clamp(word.lineCount, 0, startCount - 1);
  const double sn = std::sin(word.angle), c = std::cos(word.angle);
  char line[256];
  switch (gDrawTarget()) {
    case kTargetExport:
      // Each line becomes a text of its own at its own origin. Empty lines are written as well, as
      // the returned length is not tested.
      for (int32_t n = 1; n <= lineCount; ++n) {
        GetTextLine(chars, textLen, lineStarts, n, word.just == -1, line);
        Coord org{};
        CalcTextLinePos(&word, &box.box, &org, sn, c, n, line);
        GetDxfSinks().dxfPutText(line, word.head.state, org, word.font, word.textSize, 0.0, word.angle, word.face,
                                 word.anchorCode, 7);
      }
      return;
    case kTargetPagemonde: GetPagemondeSinks().putPQText(word, box.corners, chars, textLen); return;
    case kTargetQzl: GetQzlSinks().qzlPutTextBlock(word, box, chars, textLen, lineStarts, startCount); return;
    case kTargetNone: return;
    default: break;
  }
  if (gPlotPass() != 0) {
    if (GetPlotSinks().activePen(word.head.state, 0.0)) PlotWordText(word, box, chars, textLen, lineStarts, lineCount);
    return;
  }

  const double k = MMLen(), upp = UnitsPerPix();
  double pix = word.textSize * k / upp;
  if (!std::isfinite(pix)) pix = 0.0;
  const bool greeked = pix <= GreekLimit();
  const int16_t mode = TextDrawMode(greeked, false, plain);
  const bool record = gRecording() != 0 && index != 0;
  // Old records go first. With removal on, writing stays false, but the loop below still runs to
  // paint the text over in white.
  if (record && gRemoving() != 0) RemoveDispRecs(kDispWord, index);
  const bool writing = record && gRemoving() == 0;

  // The record: header, then for plain text the line starts, the text and one origin per line; for
  // greeked text one polygon per line.
  DispWordRec rec{};
  rec.h.opcode = kDispWord;
  rec.h.kind = static_cast<uint8_t>(mode);
  rec.h.pen = static_cast<uint8_t>(word.head.state);
  rec.h.key = index;
  rec.font = word.font;
  rec.face = word.face;
  rec.slant = word.slant;
  rec.rotation = SignedAngle(word.angle);
  std::memcpy(rec.corners, box.corners, sizeof rec.corners);
  // Held in pixels here, whereas the note record keeps its size in paper millimetres.
  rec.textSize = pix;
  rec.trim = word.just == -1 ? -1 : 0;
  // The record's count has 16 bits. The drawing loop uses this capped value, so the origins or
  // polygons stored always match the lines announced.
  rec.lineCount = static_cast<int16_t>(std::min(lineCount, 32767));
  std::vector<uint8_t> data;
  std::vector<tb::Point> origins;
  if (writing && !greeked) {
    const int32_t textBytes = std::min(textLen, 32767);
    rec.textLen = static_cast<int16_t>(textBytes);
    Append(&data, lineStarts, static_cast<size_t>(rec.lineCount + 1) * sizeof(int16_t));
    Append(&data, chars, static_cast<size_t>(textBytes));
  }

  // The white pattern makes the same strokes erase the text. It has to be set back to black after
  // the loop, or later elements would be drawn white too.
  if (gRemoving() != 0) PenPatWhite();
  SetPenFore(word.head.state);
  SetTextFontFace(nullptr, word.font, word.face, word.slant);
  SetRealTextSize(std::max(pix, 1.0));
  for (int32_t n = 1; n <= rec.lineCount; ++n) {
    const int32_t len = GetTextLine(chars, textLen, lineStarts, n, word.just == -1, line);
    Coord org{};
    CalcTextLinePos(&word, &box.box, &org, sn, c, n, line);
    if (greeked) {
      const double w = MeasureTextWidth(word.font, word.face, word.slant, word.textSize, line) * k / upp;
      const double h = std::max(pix, 1.0);
      const double h0 = XToPixReal(org.x), v0 = YToPixReal(org.y);
      // Signs differ from the model formula because pixel v runs down: with 60 by 6 pixels
      // unturned, the top right corner is (h0 + 60, v0 - 6).
      const Coord corners[4] = {{h0, v0}, {h0 + w * c, v0 - w * sn}, {h0 + w * c - h * sn, v0 - w * sn - h * c},
                                {h0 - h * sn, v0 - h * c}};
      if (writing) {
        // FillTextBox builds and frees a polygon of its own, so the one for the record is made
        // separately, and also when printing, where nothing is filled.
        tb::PolyHandle poly = tb::OpenPoly();
        const tb::Point first = PixPt(corners[0].x, corners[0].y);
        tb::MoveTo(first.h, first.v);
        for (int i = 1; i <= 4; ++i) {
          const tb::Point p = PixPt(corners[i % 4].x, corners[i % 4].y);
          tb::LineTo(p.h, p.v);
        }
        tb::ClosePoly();
        if (poly != nullptr) {
          int16_t polySize = 0;
          // A QuickDraw polygon begins with its own length in bytes, so copying that many takes
          // the whole structure, points included.
          std::memcpy(&polySize, *poly, sizeof polySize);
          Append(&data, *poly, static_cast<size_t>(std::max<int16_t>(polySize, 0)));
          tb::KillPoly(poly);
        }
      }
      if (gPrinting() == 0) FillTextBox(corners, pix);
      continue;
    }
    const tb::Point p = CoordToPt(org);
    // Kept before the printing test, because a print is replayed from the record and needs the
    // origins there.
    origins.push_back(p);
    if (gPrinting() != 0) continue;  // prints draw from the display list
    emu::MMoveTo(p.h, p.v);
    DrawTextAtPen(line, static_cast<int16_t>(len), nullptr, word.angle, pix);
  }
  // Modes 3 and 11 mark the text's frame at its corners, as their replay does.
  if ((mode == 3 || mode == kTextModeGreekFramed) && gPrinting() == 0) DrwCornerTicks(box.corners, word.angle);
  if (gRemoving() != 0) PenPatBlack();
  if (!writing) return;
  // The origins are known only after the loop, which is why they come last in the data, behind the
  // starts and the text. Greeked lines add none, as their polygons have been appended already.
  for (const tb::Point& p : origins) Append(&data, &p, sizeof p);
  std::vector<uint8_t> buf;
  rec.h.size = static_cast<int32_t>(sizeof rec + data.size());
  Append(&buf, &rec, sizeof rec);
  buf.insert(buf.end(), data.begin(), data.end());
  AddDispRec(&DispListOf(kDispWord), buf.data(), rec.h.size, true);
}

// True when all four corners fall on one pixel column or one pixel row, as with an unturned text
// of width 0. A thin box turned by 45 degrees usually spans several of both and gives false.
bool TextBoxCoversNoPixel(const Coord corners[4]) {
  tb::Point pts[4];
  CoordsToPts(corners, pts);
  bool sameH = true, sameV = true;
  for (int i = 1; i < 4; ++i) {
    sameH = sameH && pts[i].h == pts[0].h;
    sameV = sameV && pts[i].v == pts[0].v;
  }
  return sameH || sameV;
}

// Draws one text block: frame only in miniatures, otherwise box, view test, snap points and text
// in that order. The region made on the way belongs to this function and is freed at the end; the
// earlier returns all come before it exists.
void DrwWord(int32_t index) {
  if (gDrawTarget() == kTargetDump) return;
  Word word;
  if (!BeginElemDraw(kWordType, index, &word, sizeof word, nullptr)) return;
  if (gMiniature() != 0) {
    DrwWordFrame(word);
    return;
  }
  TextBoxRec box{};
  CalcWordBox(&box, &word, false);
  const uint8_t target = gDrawTarget();
  // These targets write out the whole plan, so neither the visible area nor a pixel region may
  // decide what they receive.
  const bool writer = target == kTargetExport || target == kTargetPagemonde || target == kTargetNone ||
                      target == kTargetQzl;
  bool regionEmpty = false;
  if (!writer && gPlotPass() == 0) {
    if (IsScreenTarget()) {
      const Box b = CornersBox(box.corners);
      // Added ahead of the view test, so blocks outside the view still count in the drawn extent.
      if (gRecording() != 0 && gRemoving() == 0) AddToDrawnBox(&b);
      const Box view = GetVisibleModelBox();
      if (IsBoxOutside(&b, &view)) return;
    }
    // A box without pixel width or height (an empty text) has an empty region: none is made.
    if (TextBoxCoversNoPixel(box.corners)) {
      regionEmpty = true;
    } else {
      CalcTextBoxRgn(&box);
      regionEmpty = box.rgn == nullptr || tb::EmptyRgn(box.rgn);
    }
  }
  if (gRecording() != 0) {
    Coord centre{0.0, 0.0};
    for (int i = 0; i < 4; ++i) {
      centre.x += box.corners[i].x * 0.25;
      // A quarter of each corner sums to the middle: (0, 0), (4, 0), (4, 2) and (0, 2) give (2,
      // 1).
      centre.y += box.corners[i].y * 0.25;
      if (!regionEmpty) RegisterPoint(box.corners[i], kSnapKindWord, static_cast<int16_t>(i + 1), index);
    }
    // The centre is registered even with an empty region, so an empty block keeps one point to
    // snap to. The corners have the numbers 1 to 4, the centre 5.
    RegisterPoint(centre, kSnapKindWord, 5, index);
  }
  if (writer || gPlotPass() != 0 || !regionEmpty) {
    WordText text;
    if (LoadWordText(word, &text)) {
      DrwWordText(word, index, box, false, text.chars.data(), static_cast<int32_t>(text.chars.size()),
                  text.starts.data(), static_cast<int32_t>(text.starts.size()));
    }
  }
  if (box.rgn != nullptr) tb::DisposeRgn(box.rgn);
}

// Fills segs in drawing order and returns how many are used: one or two leader segments, then four
// for a frame, so six entries are enough. margin is a percentage of the text size and k turns
// paper millimetres into model units.
int32_t CalcLabelLeader(const Label& label, double margin, double k, LeaderSeg segs[6]) {
  int32_t n = 0;
  const Coord start = label.pointerPt1, elbow = label.elbow, end = label.pointerPt2;
  const bool marker = label.markerPen > 0;
  auto differ = [](Coord a, Coord b) { return std::fabs(a.x - b.x) > 0.0001 || std::fabs(a.y - b.y) > 0.0001; };
  bool markerLeft = marker;
  if (differ(start, elbow)) {
    // The marker goes to the first segment that has a length. If the pointer and the elbow
    // coincide it moves on to the second one, and if that is a point too there is no marker.
    segs[n++] = LeaderSeg{start, elbow, markerLeft};
    markerLeft = false;
  }
  segs[n++] = LeaderSeg{elbow, end, markerLeft && differ(elbow, end)};
  if (label.frame != 0) {
    const double m = margin / 100.0;
    const double size = label.size;
    // The margin counts twice, once for each side. With margin 20, size 3, width 30 and a scale
    // factor of 0.1 the frame is 0.42 high and 3.12 wide.
    const double hgt = size * (1.0 + 2.0 * m) * k;
    const double wid = (static_cast<double>(label.width) + 2.0 * m * size) * k;
    const double a = label.dirAng;
    const double sp = std::sin(label.slant);
    // A slant without a sine (stored 0 or pi) counts as upright.
    const double cotP = std::fabs(sp) < 1e-6 || !std::isfinite(sp) ? 0.0 : std::cos(label.slant) / sp;
    const Coord along{wid * std::cos(a), wid * std::sin(a)};
    // The frame leans with the letters: the side goes up by hgt and along the text by hgt times
    // the cotangent of the slant. At 45 degrees both parts are equal, and an upright slant leaves
    // only the height.
    const Coord up{hgt * (cotP * std::cos(a) - std::sin(a)), hgt * (cotP * std::sin(a) + std::cos(a))};
    // Half the side is taken off, so the leader ends at the middle of the frame's starting side.
    const Coord c0{end.x - up.x / 2.0, end.y - up.y / 2.0};
    const Coord c1{c0.x + along.x, c0.y + along.y};
    const Coord c2{c1.x + up.x, c1.y + up.y};
    const Coord c3{c0.x + up.x, c0.y + up.y};
    segs[n++] = LeaderSeg{c0, c1, false};
    segs[n++] = LeaderSeg{c1, c2, false};
    segs[n++] = LeaderSeg{c2, c3, false};
    segs[n++] = LeaderSeg{c3, c0, false};
  }
  return n;
}

void DrwLabel(int32_t index) {
  if (gDrawTarget() == kTargetDump) return;
  if (index < 1 || index > GetElemCount(kLabelType, nullptr, false)) return;
  Label label;
  std::memcpy(&label, GetElemRec(kLabelType, index), sizeof label);
  if (label.head.state <= 0 || !IsLabelOnStory(index, GetCurStory()) || !LayerShown(label.head.layer) ||
      gMiniature() != 0) {
    return;
  }
  if (CheckUserBreak()) {
    gDrawInterrupted() = 1;
    return;
  }
  // The label is skipped only when none of its text, leader and marker pens is being plotted,
  // because its parts may be plotted in different pen passes.
  if (gPlotPass() != 0 && !GetPlotSinks().activePen(label.head.state, 0.0) && !GetPlotSinks().activePen(label.pen2, 0.0) &&
      !GetPlotSinks().activePen(label.markerPen, 0.0)) {
    return;
  }
  const uint8_t target = gDrawTarget();
  // When this option is on, the sink takes the label as a whole, so the return keeps its text and
  // lines from being written again one by one.
  if (target == kTargetExport && GetDxfSinks().dxfExportOpts().labels != 0) {
    GetDxfSinks().dxfPutLabel(index);
    return;
  }
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQBegGroup(kLabelType, &label);
  const Coord pts[3] = {label.pointerPt1, label.elbow, label.pointerPt2};
  if (IsScreenTarget() && gPlotPass() == 0 && !IsCoordsInView(3, pts)) return;
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQBegAutoGroup();

  Note note;
  // Depends on Label beginning with the same fields in the same layout as Note. Changing either
  // struct's leading part breaks the label's text.
  std::memcpy(&note, &label, sizeof note);
  // The negated index keeps the label's records apart from those of real notes and lines, and also
  // stops DrwNoteCore from registering a note point.
  DrwNoteCore(note, -index);

  // The start marker as a marker record of its begin end.
  Arrow marker{};
  marker.head.state = 1;
  marker.end1.kind = label.markerPen;
  marker.end1.bytes1[0] = label.markerType;
  marker.end1.vals[0] = label.markerSize;
  // The pen is narrowed to a byte, so values outside 0 to 255 are held at the limits and do not
  // wrap round to another pen.
  const auto leaderPen = static_cast<uint8_t>(std::clamp<int16_t>(label.pen2, 0, 255));
  LeaderSeg segs[6];
  const int32_t n = CalcLabelLeader(label, LabelMargin(), MMLen(), segs);
  for (int32_t i = 0; i < n; ++i) {
    const Line line = MakeLineRec(leaderPen, label.head.layer, segs[i].from, segs[i].to, 1);
    DrwLineWithMarkers(&line, segs[i].marker ? &marker : nullptr, -index);
  }
  tb::PenNormal();
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQEndAutoGroup();
  if (gRecording() != 0) {
    // Registered under the label's own positive index. The numbers follow the leader from pointer
    // to elbow to end as 1, 2 and 3, not the order of these calls.
    RegisterPoint(label.pointerPt1, kSnapKindLabel, 1, index);
    RegisterPoint(label.pointerPt2, kSnapKindLabel, 3, index);
    RegisterPoint(label.elbow, kSnapKindLabel, 2, index);
  }
}

// Must run before elements of these types are drawn through the drawer table. The lambdas drop the
// second argument, which none of the three drawers uses.
void InstallTextDrawers() {
  SetElemDrawer(kWordType, [](int32_t index, int16_t) { DrwWord(index); });
  SetElemDrawer(kLabelType, [](int32_t index, int16_t) { DrwLabel(index); });
  SetElemDrawer(kNoteType, [](int32_t index, int16_t) { DrwDimNote(index); });
}
