/*
 * Turns font settings and a capital-letter height into text widths, line heights, rotated boxes
 * and screen regions, and switches fonts on the drawing port. PlanFontFace settles the font and
 * face for both setting and measuring, so the two agree. Widths and heights come out in the units
 * of the text size; the layout functions multiply them by the drawing scale to get model lengths.
 * CalcWordBox relies on the block width and height already in the record: GetWidestTextLine stores
 * the width, NoteToWord both. The two fractional-width flags mirror what was last sent to the
 * toolbox, which lets unchanged settings be skipped.
 */
#include "base/text_measure.h"

#include <cmath>
#include <cstring>

#include "base/core_hooks.h"
#include "base/draw_modes.h"
#include "base/platform_helpers.h"
#include "base/print_state.h"
#include "base/screen_mapping.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/text.h"
#include "database/plan_db.h"

namespace {

constexpr double kItalicLimit = 0.17453292519943295;  // 10 degrees
constexpr int16_t kMeasureSize = 48;
constexpr double kSpacingEps = 0.0001;

int16_t gDefPlanFont = tb::applFont;
bool gPlanFract = false;
bool gPortFract = false;
unsigned char gEllipsis = 0x85;

// A slant of 82 degrees is 8 off upright and still counts as upright; 75 degrees is 15 off and
// does not.
bool Upright(double slant) { return std::fabs(kHalfPi - slant) <= kItalicLimit; }

// The port's text settings, kept across a measurement.
struct TextState {
  int16_t font;
  tb::Style face;
  int16_t size;
  tb::Fixed spExtra;
};

// Without a current port this returns false and leaves *s unset, so RestoreText must not be called
// then.
bool SaveText(TextState* s) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr) return false;
  *s = TextState{port->txFont, port->txFace, port->txSize, port->spExtra};
  return true;
}

void RestoreText(const TextState& s) {
  tb::TextFont(s.font);
  tb::TextFace(s.face);
  tb::TextSize(s.size);
  tb::SpaceExtra(s.spExtra);
}

// The cap height at 48 of the current port's font; without a port font -1 lets the registry choose.
double CapHeight48() {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  const double c = GetCoreHooks().getFontCapHeight48(port != nullptr ? port->txFont : int16_t{-1});
  // The result is used as a divisor, so a missing or zero cap height is replaced by 36, three
  // quarters of the 48-point size.
  return c > 0.0 ? c : 36.0;
}

// The font and face SetTextFontFace puts on a port.
void PlanFontFace(int16_t font, uint8_t face, double slant, int16_t* useFont, tb::Style* useFace) {
  *useFont = font;
  *useFace = face;
  // Below 2 the caller's face is dropped and the slant alone decides between normal and italic.
  if (font < 2) {
    *useFont = (font == -1 && !IsPictureCapture() && !IsPrinting()) ? gDefPlanFont : GetListFontNum(1);
    *useFace = Upright(slant) ? tb::normal : tb::italic;
  }
}

}  // namespace

void InitDefPlanFont() {
  const int16_t saved = tb::CurResFile();
  const int16_t app = tb::LMGetCurApRefNum();
  // Get1IndResource searches just the current resource file, hence the switch to the application's
  // file and the return to the saved one. Without a FOND there, the default font keeps its value.
  if (app > 0) {
    tb::UseResFile(app);
    tb::Handle h = tb::Get1IndResource(tb::FourCC("FOND"), 1);
    if (h != nullptr) {
      int16_t id = 0;
      tb::ResType type = 0;
      tb::GetResInfo(h, &id, &type, nullptr);
      gDefPlanFont = id;
    }
    tb::UseResFile(saved);
  }
}

void SetDefPlanFont(int16_t font) { gDefPlanFont = font; }
int16_t GetDefPlanFont() { return gDefPlanFont; }

void SetTextFontFace(tb::GrafPtr port, int16_t font, uint8_t face, double slant) {
  int16_t useFont = font;
  tb::Style useFace = face;
  PlanFontFace(font, face, slant, &useFont, &useFace);
  // A given port is changed through its fields, because TextFont and TextFace act on the current
  // port, which may be another one.
  if (port != nullptr) {
    port->txFont = useFont;
    port->txFace = useFace;
    return;
  }
  tb::TextFont(useFont);
  tb::TextFace(useFace);
}

void SetNumEditFont() {
  tb::TextFont(tb::applFont);
  tb::TextSize(emu::FontSizeNumET_9);
}

void SetSmallAppFont() {
  tb::TextFont(tb::applFont);
  tb::TextSize(emu::FontSize_9);
}

void SetAppFont12() {
  tb::TextFont(tb::applFont);
  tb::TextSize(emu::FontSize_12);
}

void SetSysFont12() {
  tb::TextFont(tb::systemFont);
  tb::TextSize(emu::FontSize_12);
}

// Uses the same font choice as SetTextFontFace, but leaves the port's settings to the registry's
// measuring. A null text has width 0.
double MeasureTextWidth(int16_t font, uint8_t face, double slant, double size, const char* text) {
  if (text == nullptr) return 0.0;
  int16_t useFont = font;
  tb::Style useFace = face;
  PlanFontFace(font, face, slant, &useFont, &useFace);
  return GetCoreHooks().measureTextAtCap(text, useFont, useFace, size);
}

void SetRealTextSize(double pixels) { GetCoreHooks().setTextSizeByCap(pixels); }

// Font metrics are read at 48 points, divided by the cap height there and multiplied by size. With
// ascent 45, descent 12, leading 3, cap height 36 and size 3, single spacing gives a height of 60
// / 36 * 3 = 5 and a baseline at 3.75; double gives 10 and 8.75. In the three fixed spacings the
// part below the baseline stays at 1.25, so extra height goes above the text. Without a port both
// results are 0.
void MeasureTextLine(int16_t font, uint8_t face, double slant, double size, double spacing, double* lineHeight,
                     double* baseline) {
  TextState saved;
  double h = 0.0, b = 0.0;
  if (SaveText(&saved)) {
    SetTextFontFace(nullptr, font, face, slant);
    tb::TextSize(kMeasureSize);
    tb::FontInfo fi{};
    tb::GetFontInfo(&fi);
    // Must come before RestoreText, since it reads the font that is on the port at this moment.
    const double c = CapHeight48();
    RestoreText(saved);
    const double a = fi.ascent, d = fi.descent, l = fi.leading, s = size;
    if (spacing >= 0.0) {
      h = s + spacing;
      b = h - (d + l) / c * s;
      // When the added distance is too small for the ascent, the baseline goes halfway between the
      // two positions. With the metrics above and spacing 0, 1.75 and 3.75 give 2.75.
      if (a / c * s > b) b = (b + a / c * s) * 0.5;
    } else if (std::fabs(spacing + 1.5) < kSpacingEps) {
      h = 1.5 * (a + d + l) / c * s;
      b = (0.5 * (d + l) + 1.5 * a) / c * s;
    } else if (std::fabs(spacing + 2.0) < kSpacingEps) {
      h = 2.0 * (a + d + l) / c * s;
      b = (2.0 * a + d + l) / c * s;
    } else {
      // Single spacing, also for negative values the settings never produce.
      h = (a + d + l) / c * s;
      b = a / c * s;
    }
  }
  if (lineHeight != nullptr) *lineHeight = h;
  if (baseline != nullptr) *baseline = b;
}

int32_t GetTextLine(const char* text, int32_t textLen, const int16_t* lineStarts, int32_t n, bool trim,
                    char* buf) {
  if (buf == nullptr) return 0;
  buf[0] = '\0';
  if (text == nullptr || lineStarts == nullptr || n < 1) return 0;
  const int32_t begin = lineStarts[n - 1];
  // A line start past the text ends the line at the text's end.
  const int32_t end = lineStarts[n] < textLen ? lineStarts[n] : textLen;
  if (begin < 0 || end <= begin) return 0;
  int32_t len = end - begin;
  if (len > 255) len = 255;
  std::memcpy(buf, text + begin, static_cast<size_t>(len));
  // The return goes first, because the blanks to trim stand before it.
  if (len > 0 && buf[len - 1] == '\r') --len;
  if (trim) {
    while (len > 1 && buf[len - 1] == ' ') --len;
  }
  buf[len] = '\0';
  return len;
}

void GetWidestTextLine(Word* word, const char* text, const int16_t* lineStarts) {
  double widest = 0.0;
  char line[256];
  for (int32_t i = 1; i <= word->lineCount; ++i) {
    // The last table entry serves as the text length, so lineStarts must hold lineCount + 1
    // entries. Trailing blanks are left out just for right-justified text (-1).
    GetTextLine(text, lineStarts[word->lineCount], lineStarts, i, word->just == -1, line);
    const double w = MeasureTextWidth(word->font, word->face, word->slant, word->textSize, line);
    if (w > widest) widest = w;
  }
  word->blockWidth = widest;
}

void CalcTextLinePos(const Word* word, const Box* block, Coord* out, double sinA, double cosA, int32_t n,
                     const char* lineText) {
  const double mPerMM = CurDrawScale().factor;
  Coord p{block->xMin, 0.0};
  if (word->just != 0) {
    const double w = MeasureTextWidth(word->font, word->face, word->slant, word->textSize, lineText) * mPerMM;
    p.x = word->just == -1 ? block->xMax - w : (block->xMin + block->xMax - w) * 0.5;
  }
  double h = 0.0, b = 0.0;
  MeasureTextLine(word->font, word->face, word->slant, word->textSize, word->spacing, &h, &b);
  p.y = block->yMax - ((n - 1) * h + b) * mPerMM;
  RotCoordAround(&word->anchor, &p, out, sinA, cosA);
}

void CalcTextBox(Coord corners[4], Box* box, double scale, int16_t anchor, double width, double height,
                 double angle, const Coord* anchorPt) {
  // Millimetres on paper times the scale denominator, divided by 1000, give metres: 40 at 1:100
  // becomes 4.
  const double w = scale * width * 0.001, h = scale * height * 0.001;
  if (anchor < 1 || anchor > 9) anchor = 1;
  // Code 6 gives column 2 and row 1, so the anchor sits in the middle of the right edge: xMin is
  // p.x - w and yMax is p.y + h / 2.
  const int col = (anchor - 1) % 3;  // 0 left, 1 centre, 2 right
  const int row = (anchor - 1) / 3;  // 0 top, 1 middle, 2 bottom
  const Coord& p = *anchorPt;
  box->xMin = p.x - w * 0.5 * col;
  box->xMax = box->xMin + w;
  box->yMax = p.y + h * 0.5 * row;
  box->yMin = box->yMax - h;
  RotateCorners(box, anchorPt, angle, corners);
}

void CalcWordBox(TextBoxRec* out, const Word* word, bool withRgn) {
  CalcTextBox(out->corners, &out->box, CurDrawScale().denom, word->anchorCode, word->blockWidth, word->blockHeight,
              word->angle, &word->anchor);
  // A region already in the record is not disposed here, so release it before reusing the record.
  out->rgn = nullptr;
  if (withRgn) CalcTextBoxRgn(out);
}

void CalcTextBoxRgn(TextBoxRec* rec) {
  rec->rgn = nullptr;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr) return;
  tb::Point pts[4];
  CoordsToPts(rec->corners, pts);
  tb::RgnHandle shape = tb::NewRgn();
  tb::RgnHandle view = tb::NewRgn();
  // Either allocation can fail alone, so whichever region was made is released and rec->rgn stays
  // null.
  if (shape == nullptr || view == nullptr) {
    if (shape != nullptr) tb::DisposeRgn(shape);
    if (view != nullptr) tb::DisposeRgn(view);
    return;
  }
  // Between OpenRgn and CloseRgn the lines are collected as an outline; the last step of the loop,
  // 4 % 4 = 0, leads back to the first corner and closes it.
  tb::OpenRgn();
  tb::MoveTo(pts[0].h, pts[0].v);
  for (int i = 1; i <= 4; ++i) tb::LineTo(pts[i % 4].h, pts[i % 4].v);
  tb::CloseRgn(shape);
  const Box v = GetVisibleModelBox();
  tb::Rect r;
  BoxToPixRect(&r, v.xMin, v.yMin, v.xMax, v.yMax);
  tb::RectRgn(view, &r);
  tb::SectRgn(shape, view, shape);
  tb::DisposeRgn(view);
  // The clipped shape now belongs to the record, and whoever holds the record has to dispose it.
  rec->rgn = shape;
}

void NoteToWord(const Note* note, Word* word, uint8_t* abort) {
  if (abort != nullptr && *abort) return;
  // Fields not set below stay zero, including the text index if storing the text fails.
  std::memset(word, 0, sizeof *word);
  word->head.state = note->head.state;
  word->head.story = note->head.story;
  word->head.layer = 1;
  word->anchorCode = 7;
  word->lineCount = 1;
  word->just = 0;
  word->spacing = -1.0;
  word->textSize = note->size;
  word->slant = note->slant;
  word->angle = note->angle;
  word->font = note->font;
  // This face matters for font ids from 2 up; below that PlanFontFace works it out from the slant
  // again.
  word->face = std::fabs(note->slant - kHalfPi) > kItalicLimit ? tb::italic : 0;
  double h = 0.0, b = 0.0;
  MeasureTextLine(word->font, word->face, word->slant, word->textSize, word->spacing, &h, &b);
  word->blockHeight = h;
  word->blockWidth = static_cast<double>(note->width) + note->size;
  // The block is anchored at its bottom left (code 7), so the anchor moves from the note's
  // position by the depth below the baseline, at right angles to the text. At angle 0 that is
  // straight down by d.
  const double d = (h - b) * CurDrawScale().factor;
  word->anchor = Coord{note->pos.x + std::sin(note->angle) * d, note->pos.y - std::cos(note->angle) * d};
  // The stored texts need not end with a zero: take no more than their fields hold.
  char text[sizeof note->text + sizeof note->suffix + 1];
  const size_t textLen = strnlen(note->text, sizeof note->text);
  const size_t suffixLen = strnlen(note->suffix, sizeof note->suffix);
  std::memcpy(text, note->text, textLen);
  std::memcpy(text + textLen, note->suffix, suffixLen);
  const auto len = static_cast<int16_t>(textLen + suffixLen);
  // One line needs two starts, its beginning and the end of the text.
  const int16_t starts[2] = {0, len};
  const int32_t ind = NewTextMemoInd();
  if (ind <= 0 || !PutTextMemoData(ind, text, starts, len, sizeof starts)) {
    if (abort != nullptr) *abort = 1;
    return;
  }
  word->text = ind;
}

// Sets both flags, whereas SetFractFonts changes the port's alone; the plan's setting thus remains
// available through PlanFractFonts.
bool SetPlanFractFonts(bool on) {
  if (on == gPlanFract) return false;
  tb::SetFractEnable(on);
  tb::SetOutlinePreferred(on);
  gPlanFract = on;
  gPortFract = on;
  return true;
}

bool PlanFractFonts() { return gPlanFract; }

bool SetFractFonts(bool on) {
  if (on == gPortFract) return false;
  tb::SetFractEnable(on);
  tb::SetOutlinePreferred(on);
  gPortFract = on;
  return true;
}

// Calls the toolbox without comparing first, so flags and toolbox agree whatever was set before.
void ResetFractFonts() {
  gPlanFract = gPortFract = false;
  tb::SetFractEnable(false);
  tb::SetOutlinePreferred(false);
}

void SetEllipsisChar(unsigned char c) { gEllipsis = c; }
unsigned char GetEllipsisChar() { return gEllipsis; }

void TruncStrWidth(char* text, int16_t width) {
  if (text == nullptr) return;
  auto widthOf = [](const char* s) {
    const size_t n = std::strlen(s);
    // TextWidth takes a 16-bit count, so longer strings are measured by their first 32767 bytes.
    return tb::TextWidth(s, 0, static_cast<int16_t>(n > 32767 ? 32767 : n));
  };
  if (IsDoubleByteScript()) {
    int32_t len = static_cast<int32_t>(std::strlen(text));
    while (len > 0 && widthOf(text) > width) len = TruncStrBytes(text, len - 1);
    return;
  }
  size_t len = std::strlen(text);
  // Each pass overwrites the character before the previous ellipsis and shortens the text by one:
  // "Kitchen" becomes "Kitch" plus the mark, then "Kitc" plus the mark. It stops at two characters
  // even if they are still too wide.
  while (len > 2 && widthOf(text) > width) {
    text[len - 2] = static_cast<char>(gEllipsis);
    text[len - 1] = '\0';
    --len;
  }
}
