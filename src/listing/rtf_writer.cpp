/*
 * Writes a drawing as RTF, one channel line at a time: a writer formats its piece, stores it as
 * the channel's line, and PutRTFLine sends and empties that line. The line, arc and text writers
 * turn drawing units into twips and measure y down from the `top` they are given. They share one
 * object counter, which WriteRTFHeader resets and which numbers each object's stacking height. The
 * header leaves the document's brace group open, so the output is complete only once WriteRTFEnd
 * has run.
 */
#include "listing/rtf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/number_texts.h"
#include "database/heap_blocks.h"
#include "dialogs/font_menus.h"
#include "geom/angles_arcs.h"
#include "listing/list_cells.h"
#include "listing/list_output.h"
#include "platform/toolbox/memory.h"
#include "tools/text_tool.h"

namespace {

constexpr double kRtfPi = 3.14159265358979323846;
constexpr int32_t kRtfMaxSegments = 512;
constexpr int32_t kRtfWordLineMax = 255;
constexpr double kRtfDefaultCapHeight = 36.0;
constexpr double kRtfDefaultTextSize = 2.5;

// Written as \dodhgt and raised after an object is finished, so an arc that is left out uses up no
// number.
int16_t gRTFObjCount = 0;

// The channel's line becomes the formatted text (dropped when it would not fit the line).
void SetRTFLineF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetRTFLineF(const char* format, ...) {
  char text[kListLineSize + 64];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, even if the buffer cut it, so this
  // test sees the true length. A dropped text leaves the channel's line as it was.
  if (n < 0 || n > kListLineMax) return;
  SetListLine(text);
}

// For example 2.54 cm gives 1440 twips, one inch.
int32_t RtfTwips(double cm) { return RoundL(cm * kTwipsPerCm); }

}  // namespace

// The limit applies to the whole of `out`, including what the caller put there before. Byte 0xE9
// becomes the four characters \'e9, or is not taken if fewer than four are left. Dropped control
// characters still count in the result, which is an index into `text`.
int32_t RtfEscapeText(const char* text, int32_t len, std::string* out, size_t maxLen) {
  if (text == nullptr) return 0;
  int32_t i = 0;
  for (; i < len; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    char piece[8];
    if (c == '\\' || c == '{' || c == '}') {
      piece[0] = '\\';
      piece[1] = static_cast<char>(c);
      piece[2] = '\0';
    } else if (c < 32 || c == 127) {
      continue;  // control characters have no place in a one-line text
    } else if (c > 127) {
      std::snprintf(piece, sizeof piece, "\\'%02x", c);
    } else {
      piece[0] = static_cast<char>(c);
      piece[1] = '\0';
    }
    const size_t n = std::strlen(piece);
    if (out->size() + n > maxLen) break;  // never half an escape
    out->append(piece, n);
  }
  return i;
}

// The caller owns the new handle and must dispose of it. On failure the outs hold nil and 0, so
// nothing is left to free.
bool ArcToPoly(Coord centre, Coord begin, double angle, tb::Handle* points, int32_t* count, double tolerance) {
  if (points == nullptr || count == nullptr) return false;
  *points = nullptr;
  *count = 0;
  const double radius = std::hypot(begin.x - centre.x, begin.y - centre.y);
  const double a = std::isfinite(angle) ? std::fabs(angle) : 0.0;
  double segs = 1.0;
  // A segment of angle s lies about r*s*s/8 off the arc; solving that for half the tolerance gives
  // this count. With radius 5, a quarter circle and tolerance 0.01764 it is 8.42 * 1.571 + 1 =
  // 14.2, so 14 segments and 15 points.
  if (tolerance > 0.0 && std::isfinite(radius)) segs = std::sqrt(radius / (tolerance * 0.5) * 0.125) * a + 1.0;
  if (!std::isfinite(segs)) segs = kRtfMaxSegments;
  // The cap is applied while the value is still a double, so the cast cannot overflow.
  int32_t n = static_cast<int32_t>(std::min<double>(segs, kRtfMaxSegments));
  n = std::max<int32_t>(n, RoundL(4.0 * a / kRtfPi));
  n = std::clamp<int32_t>(n, 1, kRtfMaxSegments);
  // Rounding up to a multiple of 4 (13 becomes 16) puts a point at every quarter turn from the
  // begin point. The cap of 512 is itself such a multiple, so the limit below does not undo this.
  if (a >= 2.0 * kRtfPi - 1e-9) n = (n + 3) / 4 * 4;
  n = std::min<int32_t>(n, kRtfMaxSegments);
  const int32_t k = n + 1;
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(k * sizeof(Coord)));
  if (h == nullptr) return false;
  const double a0 = std::atan2(begin.y - centre.y, begin.x - centre.x);
  const double step = (std::isfinite(angle) ? angle : 0.0) / n;
  // Point 0 is the begin point itself, free of rounding. The others are computed from the start
  // angle and not from their predecessor, so errors do not add up.
  for (int32_t i = 0; i < k; ++i) {
    Coord c = begin;
    if (i > 0) {
      const double t = a0 + step * i;
      c = Coord{centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)};
    }
    std::memcpy(*h + i * sizeof(Coord), &c, sizeof c);
  }
  *points = h;
  *count = k;
  return true;
}

int16_t RTFObjCount() { return gRTFObjCount; }

void PutRTFLine() {
  char* line = ListLine();
  if (line == nullptr) return;
  ListOutput& out = ListOut();
  // The break flag stays set once raised, so all later lines are discarded too. The line is
  // emptied on both paths, so no writer starts on leftovers.
  if (out.breakFlag != 0 || CheckUserBreak()) {
    out.breakFlag = 1;
    line[0] = '\0';
    return;
  }
  if (out.noWrite == 0 && out.fileRef != 0) WriteLineCRLF(&out.fileRef, line);
  line[0] = '\0';
  SpinBusyCursor();
}

void WriteRTFHeader() {
  gRTFObjCount = 0;
  // Opens two groups: the font table, closed by the lone brace after the loop, and the document,
  // closed by WriteRTFEnd.
  SetRTFLineF("{\\rtf1\\ansi\\ansicpg1252\\deff%d{\\fonttbl", WordToolSets().font);
  PutRTFLine();
  int16_t available = 0;
  const int16_t count = CountFontList(&available);
  for (int16_t i = 0; i < count; ++i) {
    int16_t id = 0;
    char name[256] = {0};
    if (!GetFontListEntry(i, &id, name)) continue;
    char head[32];
    std::snprintf(head, sizeof head, "{\\f%d\\fnil ", id);
    std::string entry = head;
    // Two characters are kept back for the ";}" that closes the entry, so a long name is cut and
    // the braces still balance.
    RtfEscapeText(name, static_cast<int32_t>(strnlen(name, sizeof name)), &entry, kListLineMax - 2);
    entry += ";}";
    SetListLine(entry.c_str());
    PutRTFLine();
  }
  SetListLine("}");
  PutRTFLine();
  SetListLine("\\margl720\\margr720\\margt1008\\margb1008");
  PutRTFLine();
}

void PutRTFLineObj(const Line& line, double top) {
  // Subtracting from `top` turns the upward y of the drawing downward: with top 10 and y 7.5 the
  // point lies 2.5 cm down, 1417 twips.
  const int32_t x1 = RtfTwips(line.beg.x), y1 = RtfTwips(top - line.beg.y);
  const int32_t x2 = RtfTwips(line.end.x), y2 = RtfTwips(top - line.end.y);
  // The size is taken after adding 1 (1 - 5 + 1 gives 3).
  const int64_t xsize = std::llabs(static_cast<int64_t>(x2) - x1 + 1);
  const int64_t ysize = std::llabs(static_cast<int64_t>(y2) - y1 + 1);
  SetRTFLineF("{\\*\\do\\dobxcolumn\\dobypara\\dodhgt%d\\dpline\\dpptx%d\\dppty%d\\dpptx%d\\dppty%d\\dpx0\\dpy0"
              "\\dpxsize%lld\\dpysize%lld\\dpline%s\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew4}",
              gRTFObjCount, x1, y1, x2, y2, static_cast<long long>(xsize), static_cast<long long>(ysize),
              line.head.state == 1 ? "solid" : "dot");
  PutRTFLine();
  ++gRTFObjCount;
}

void PutRTFArcObj(const Arc& arc, double top) {
  Coord centre = arc.centre, beg = arc.beg, end = arc.end;
  // The difference can be negative: from 350 to 10 degrees it is -340, and one full turn added
  // gives the 20 degrees meant.
  double angle = CalcAng(&centre, &end) - CalcAng(&centre, &beg);
  // Into [0, 2 pi]; values within 0.0001 of 0 become 0.
  while (angle < 0.0) angle += 2.0 * kRtfPi;
  while (angle > 2.0 * kRtfPi) angle -= 2.0 * kRtfPi;
  if (std::fabs(angle) < 0.0001) angle = 0.0;
  tb::Handle points = nullptr;
  int32_t n = 0;
  if (!ArcToPoly(centre, beg, angle, &points, &n, kRtfArcTolerance)) return;
  // The object is spread over several lines, a head, one line per point and a tail with the
  // extent, because up to 513 points would not fit one line. The extent is gathered while the
  // points are written.
  SetRTFLineF("{\\*\\do\\dobxcolumn\\dobypara\\dodhgt%d\\dppolyline\\dppolycount%d", gRTFObjCount, n);
  PutRTFLine();
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int32_t i = 0; i < n; ++i) {
    Coord c;
    std::memcpy(&c, *points + i * sizeof(Coord), sizeof c);
    if (i == 0 || c.x < minX) minX = c.x;
    if (i == 0 || c.x > maxX) maxX = c.x;
    if (i == 0 || c.y < minY) minY = c.y;
    if (i == 0 || c.y > maxY) maxY = c.y;
    SetRTFLineF("\\dpptx%d\\dppty%d", RtfTwips(c.x), -RtfTwips(c.y - top));
    PutRTFLine();
  }
  tb::DisposeHandle(points);
  SetRTFLineF("\\dpx0\\dpy0\\dpxsize%d\\dpysize%d\\dplinesolid\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew4}",
              RtfTwips(maxX - minX), RtfTwips(maxY - minY));
  PutRTFLine();
  ++gRTFObjCount;
}

void PutRTFTextObj(const Word& word, double top) {
  const int32_t x = RtfTwips(word.anchor.x), y = RtfTwips(top - word.anchor.y);
  // The box is 4 mm wider than the text block: a block of 30 mm gives 34 mm, 1928 twips.
  const int32_t xsize = RoundL((word.blockWidth + 4.0) * kTwipsPerMM);
  const int32_t ysize = RoundL(word.blockHeight * kTwipsPerMM);
  // Line 1 of the text, at most 255 characters, without its return (and trailing blanks for -1).
  char text[kRtfWordLineMax + 1];
  int32_t len = 0;
  if (const char* memo = GetTextMemoStr(word.text); memo != nullptr) {
    const int32_t total = std::max(GetTextMemoLength(word.text), 0);
    while (len < total && len < kRtfWordLineMax && memo[len] != '\r' && memo[len] != '\n' && memo[len] != '\0') {
      text[len] = memo[len];
      ++len;
    }
  }
  if (word.just == -1) {
    while (len > 0 && text[len - 1] == ' ') --len;
  }
  // The font's cap height at 48 points, from the font cache (through the core's hooks).
  double cap = GetCoreHooks().getFontCapHeight48(word.font);
  // The negated comparison also catches NaN, which would otherwise reach the division below.
  if (!(cap > 0.0) || !std::isfinite(cap)) cap = kRtfDefaultCapHeight;
  double size = word.textSize;
  if (!(size > 0.0) || !std::isfinite(size)) size = kRtfDefaultTextSize;
  // With the defaults, 2.5 * 272.126 / 36 = 18.9, cut to 18 half points, a 9 point font.
  const double fsReal = size * kRtfCapFactor / cap;
  const int32_t fs = static_cast<int32_t>(std::clamp(fsReal, 1.0, 32767.0));
  char head[160];
  std::snprintf(head, sizeof head, "{\\*\\do\\dobxcolumn\\dobypara\\dodhgt%d\\dptxbx\\dptxbxmar{\\dptxbxtext \\f%d \\fs%d ",
                gRTFObjCount, word.font, fs);
  char tail[200];
  std::snprintf(tail, sizeof tail,
                "}\\dpx%d\\dpy%d\\dpxsize%d\\dpysize%d\\dplinehollow\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew5}", x, y,
                xsize, ysize);
  std::string obj = head;
  // The tail's length is set aside first, so a long text loses characters and never the closing
  // braces. The head needs no allowance, since RtfEscapeText counts what `obj` already holds.
  const size_t room = kListLineMax - std::strlen(tail);
  RtfEscapeText(text, len, &obj, room);
  obj += tail;
  SetListLine(obj.c_str());
  PutRTFLine();
  ++gRTFObjCount;
}

void PutRTFPara(double height) {
  const double t = height * kTwipsPerCm;
  const int32_t sl = std::isfinite(t) ? static_cast<int32_t>(std::clamp(t, -2.0e9, 2.0e9)) : 0;
  SetRTFLineF("\\sl%d \\up%d \\par", sl, sl / 10);
  PutRTFLine();
}

void WriteRTFEnd() {
  SetListLine("}");
  PutRTFLine();
}
