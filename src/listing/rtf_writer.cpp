#include "listing/rtf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "database/shell_services.h"
#include "dialogs/font_menus.h"

namespace {

constexpr size_t kBufferSize = 1024;
constexpr double kPi = 3.14159265358979323846;
// Text sizes are paper millimetres; RTF font sizes are half points.
constexpr double kHalfPointsPerMM = 72.0 / 25.4 * 2.0;

struct RtfOutput {
  int16_t fileRef = 0;
  std::vector<char> buffer;
  int16_t error = 0;
  bool broken = false;
  int32_t objects = 0;  // the drawing-object counter: each object's z order
  bool active = false;
};

RtfOutput gOut;

int32_t Twips(double cm) {
  const double t = std::round(cm * kTwipsPerCm);
  return static_cast<int32_t>(std::clamp(t, -2.0e9, 2.0e9));
}

void Flush() {
  if (!gOut.active || gOut.buffer.empty()) return;
  if (!gOut.broken && gOut.error == 0) {
    // A break asked for while the file is written stops all further output.
    if (TestUserBreak()) {
      gOut.broken = true;
    } else {
      const int16_t err = WriteFileRef(gOut.fileRef, static_cast<int32_t>(gOut.buffer.size()), gOut.buffer.data());
      if (err != 0) gOut.error = err;
    }
  }
  gOut.buffer.clear();
}

void Put(const char* text, size_t len) {
  if (!gOut.active || gOut.broken || gOut.error != 0) return;
  while (len > 0) {
    const size_t room = kBufferSize - gOut.buffer.size();
    const size_t n = std::min(room, len);
    gOut.buffer.insert(gOut.buffer.end(), text, text + n);
    text += n;
    len -= n;
    if (gOut.buffer.size() >= kBufferSize) Flush();
  }
}

void Put(const std::string& s) { Put(s.data(), s.size()); }

void PutF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PutF(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n > 0) Put(text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1));
}

// The font table's number of a font (its place in the program's font list), 0 when it is not there.
int32_t FontNumber(int16_t fontId) {
  const int16_t at = FindFontInList(fontId);
  return at > 0 ? at - 1 : 0;
}

}  // namespace

void RtfEscapeText(const char* text, int32_t len, std::string* out) {
  if (text == nullptr) return;
  for (int32_t i = 0; i < len; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '{' || c == '}') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else if (c < 32 || c == 127) {
      continue;  // control characters have no place in a one-line text
    } else if (c > 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", c);
      out->append(hex);
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
}

bool RtfBeginOutput(int16_t, int16_t fileRef) {
  gOut = RtfOutput{};
  try {
    gOut.buffer.reserve(kBufferSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  gOut.fileRef = fileRef;
  gOut.active = true;
  return true;
}

void RtfEndOutput() {
  Flush();
  gOut.active = false;
  std::vector<char>().swap(gOut.buffer);
}

int16_t RtfOutputError() { return gOut.error; }
bool RtfOutputBroken() { return gOut.broken; }

void RtfWriteHeader(int16_t defaultFont) {
  PutF("{\\rtf1\\ansi\\ansicpg1252\\deff%d{\\fonttbl", FontNumber(defaultFont));
  int16_t available = 0;
  const int16_t count = CountFontList(&available);
  bool any = false;
  for (int16_t i = 0; i < count; ++i) {
    int16_t id = 0;
    char name[256] = {0};
    if (!GetFontListEntry(i, &id, name)) continue;
    std::string escaped;
    RtfEscapeText(name, static_cast<int32_t>(strnlen(name, sizeof name)), &escaped);
    PutF("{\\f%d\\fnil ", i);
    Put(escaped);
    Put(";}", 2);
    any = true;
  }
  if (!any) Put("{\\f0\\fnil Sans;}");
  Put("}\\margl720\\margr720\\margt1008\\margb1008\n");
}

void RtfWriteEnd() { Put("}\n", 2); }

void RtfEndBand(double height) {
  const int32_t t = Twips(std::fabs(height));
  PutF("\\sl%d \\up%d \\par\n", t, t / 10);
}

void RtfWriteLine(const Line& line, double bandTop) {
  const int32_t x1 = Twips(line.beg.x), y1 = Twips(bandTop - line.beg.y);
  const int32_t x2 = Twips(line.end.x), y2 = Twips(bandTop - line.end.y);
  const int32_t left = std::min(x1, x2), top = std::min(y1, y2);
  PutF("{\\*\\do\\dobxcolumn\\dobypara\\dodhgt%d\\dpline\\dpptx%d\\dppty%d\\dpptx%d\\dppty%d"
       "\\dpx%d\\dpy%d\\dpxsize%d\\dpysize%d\\dpline%s\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew4}\n",
       gOut.objects++, x1 - left, y1 - top, x2 - left, y2 - top, left, top, std::abs(x2 - x1), std::abs(y2 - y1),
       line.head.state == 1 ? "solid" : "dot");
}

void RtfWriteArc(const Arc& arc, double bandTop) {
  // The arc runs counter-clockwise from its begin to its end angle.
  double sweep = arc.endAng - arc.begAng;
  while (sweep <= 0.0) sweep += 2.0 * kPi;
  while (sweep > 2.0 * kPi) sweep -= 2.0 * kPi;
  const int32_t steps = std::clamp(static_cast<int32_t>(std::ceil(sweep * 180.0 / kPi)), 1, 360);
  std::vector<std::pair<int32_t, int32_t>> pts;
  pts.reserve(static_cast<size_t>(steps) + 1);
  for (int32_t i = 0; i <= steps; ++i) {
    const double a = arc.begAng + sweep * i / steps;
    pts.push_back({Twips(arc.centre.x + arc.radius * std::cos(a)), Twips(bandTop - (arc.centre.y + arc.radius * std::sin(a)))});
  }
  int32_t left = pts[0].first, top = pts[0].second, right = left, bottom = top;
  for (const auto& p : pts) {
    left = std::min(left, p.first);
    right = std::max(right, p.first);
    top = std::min(top, p.second);
    bottom = std::max(bottom, p.second);
  }
  PutF("{\\*\\do\\dobxcolumn\\dobypara\\dodhgt%d\\dppolyline\\dppolycount%d", gOut.objects++,
       static_cast<int32_t>(pts.size()));
  for (const auto& p : pts) PutF("\\dpptx%d\\dppty%d", p.first - left, p.second - top);
  PutF("\\dpx%d\\dpy%d\\dpxsize%d\\dpysize%d\\dplinesolid\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew4}\n", left,
       top, right - left, bottom - top);
}

void RtfWriteText(const Word& word, const char* text, int32_t textLen, double bandTop) {
  std::string escaped;
  RtfEscapeText(text, textLen, &escaped);
  const double sizeMM = word.textSize > 0.0 && std::isfinite(word.textSize) ? word.textSize : 2.5;
  const int32_t halfPoints = std::clamp(static_cast<int32_t>(std::lround(sizeMM * kHalfPointsPerMM)), 2, 3276);
  // The box: the measured width where there is one, else a generous estimate; one and a half lines high.
  const double widthCm =
      word.blockWidth > 0.0 && std::isfinite(word.blockWidth) ? word.blockWidth / 10.0 : textLen * sizeMM * 0.07;
  const double heightCm = sizeMM * 0.15;
  PutF("{\\*\\do\\dobxcolumn\\dobypara\\dodhgt%d\\dptxbx\\dptxbxmar0{\\dptxbxtext \\f%d \\fs%d ", gOut.objects++,
       FontNumber(word.font), halfPoints);
  Put(escaped);
  PutF("}\\dpx%d\\dpy%d\\dpxsize%d\\dpysize%d\\dplinehollow\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew5}\n",
       Twips(word.anchor.x), Twips(bandTop - word.anchor.y), Twips(widthCm + 0.2), Twips(heightCm));
}
